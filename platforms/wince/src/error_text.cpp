// The system's texts for the last-error values the stand-in reports.
#include <string_view>

#include "wince/kernel.h"

namespace wince {

namespace {

// Looks up the message text of a system error by its number in a fixed table and copies it out
// with a line end. FormatMessageW supports system messages only and signals failure by answering 0
// with the last error set.
struct ErrorText {
  DWORD id;
  std::u16string_view text;
};

// The view's length counts the text alone; the line end and the closing zero are added during the
// copy, so entries must not bring their own. The search takes the first entry with a matching id.
constexpr ErrorText kTexts[] = {
    {ERROR_SUCCESS, u"The operation completed."},
    {ERROR_INVALID_FUNCTION, u"The function is not valid."},
    {ERROR_FILE_NOT_FOUND, u"The file was not found."},
    {ERROR_PATH_NOT_FOUND, u"The path was not found."},
    {ERROR_ACCESS_DENIED, u"Access is denied."},
    {ERROR_INVALID_HANDLE, u"The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory for this operation."},
    {ERROR_NO_MORE_FILES, u"There are no more files."},
    {ERROR_WRITE_FAULT, u"The device cannot be written to."},
    {ERROR_READ_FAULT, u"The device cannot be read from."},
    {ERROR_SHARING_VIOLATION, u"The file is in use by another process."},
    {ERROR_LOCK_VIOLATION, u"A part of the file is locked by another process."},
    {ERROR_WRONG_DISK, u"The wrong storage card is in the slot."},
    {ERROR_NOT_SUPPORTED, u"The request is not supported."},
    {ERROR_FILE_EXISTS, u"The file already exists."},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid."},
    {ERROR_DISK_FULL, u"There is not enough space on the storage."},
    {ERROR_INSUFFICIENT_BUFFER, u"The buffer is too small for the data."},
    {ERROR_INVALID_NAME, u"The file name, folder name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, u"The library was not found."},
    {ERROR_PROC_NOT_FOUND, u"The procedure was not found in the library."},
    {ERROR_DIR_NOT_EMPTY, u"The folder is not empty."},
    {ERROR_ALREADY_EXISTS, u"The object already exists."},
    {ERROR_MORE_DATA, u"More data is available."},
    {ERROR_NO_MORE_ITEMS, u"There are no more items."},
    {ERROR_INVALID_WINDOW_HANDLE, u"The window handle is not valid."},
    {ERROR_CLASS_ALREADY_EXISTS, u"The window class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, u"The window class does not exist."},
};

}  // namespace

DWORD FormatMessageW(DWORD flags, const void* source, DWORD message_id, DWORD, LPWSTR buffer,
                     DWORD size, void*) noexcept {
  // The caller must supply the buffer and ask for a system message; a message source of its own is
  // refused.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || source || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const ErrorText& entry : kTexts) {
    if (entry.id != message_id) continue;
    // The two extra units are the carriage return and line feed. "Access is denied." has 17 units,
    // so the length is 19 and the buffer must hold at least 20 with the closing zero; the answer
    // is 19.
    const size_t length = entry.text.size() + 2;
    // Checked before the first unit is written, so a buffer that is too small stays untouched.
    if (length + 1 > size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::copy(entry.text.begin(), entry.text.end(), buffer);
    buffer[length - 2] = u'\r';
    buffer[length - 1] = u'\n';
    buffer[length] = 0;
    return static_cast<DWORD>(length);
  }
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}

}  // namespace wince
