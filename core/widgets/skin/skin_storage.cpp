/*
 * Checks skin file names, spots zip data and serves skin files from memory. Bytes pass through
 * CopySkinBytes on the way in and on the way out, so a reader gets its own terminated copy plus a
 * length that counts embedded NULs.
 */
#include "core/widgets/skin/skin_storage.h"

#include <cstring>

#include "core/base/strings/cstring8.h"

bool IsPlainSkinFileName(const char* name) noexcept {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') return false;
  }
  return true;
}

Status CopySkinBytes(const char* bytes, int32_t length, ByteString* out) {
  if (length < 0) return STATUS_ERROR;
  char* buffer = out->ReserveBuffer(length);
  if (buffer == nullptr) return STATUS_NO_MEMORY;
  // An empty file skips the copy, so bytes may be null when length is 0; the terminator is still
  // written.
  if (length > 0) std::memcpy(buffer, bytes, static_cast<size_t>(length));
  buffer[length] = '\0';
  return STATUS_OK;
}

bool IsZipArchiveStart(const uint8_t* bytes, int32_t length) noexcept {
  if (bytes == nullptr || length < 4) return false;
  // Joined lowest byte first, so 50 4B 03 04 gives 0x04034B50 on a host of either byte order.
  const uint32_t word = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                        uint32_t{bytes[3]} << 24;
  return word == 0x04034B50u || word == 0x06054B50u;
}

Status MemorySkinStorage::AddFile(const char* name, const char* bytes, int32_t length) {
  Own<File> file = MakeOwn<File>();
  if (file == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->name.Set(name));
  RETURN_IF_ERROR(CopySkinBytes(bytes, length, &file->bytes));
  file->length = length;
  return files_.Add(std::move(file));
}

Status MemorySkinStorage::ReadWhole(const char* name, ByteString* out, int32_t* length) {
  ++read_count_;
  *length = 0;
  // Names match exactly, case included, and the first match wins: a second file added under the
  // same name is never reached.
  for (File* file : files_) {
    if (std::strcmp(file->name.CStr(), name) != 0) continue;
    RETURN_IF_ERROR(CopySkinBytes(file->bytes.Data(), file->length, out));
    *length = file->length;
    return STATUS_OK;
  }
  return STATUS_FILE_NOT_FOUND;
}
