#include "core/prefs/core_file_ini_source.h"

#include <climits>
#include <cstring>

#include "core/base/file/core_safe_file.h"

namespace {

// The text read is handed on up to its first NUL byte, so a line holding
// one is blanked instead: the parser drops it and keeps the lines after it.
void BlankLinesWithNul(char* bytes, int64_t length) noexcept {
  int64_t start = 0;
  while (start < length) {
    int64_t end = start;
    bool has_nul = false;
    for (; end < length && bytes[end] != '\r' && bytes[end] != '\n'; ++end) has_nul = has_nul || bytes[end] == 0;
    if (has_nul) std::memset(bytes + start, ' ', static_cast<size_t>(end - start));
    start = end + 1;
  }
}

}  // namespace

Status CoreFileIniSource::Construct(const CoreFile& file) { return file_.CopyFrom(file); }

Status CoreFileIniSource::Construct(const uni_char* name, int32_t folder_id) {
  return file_.Construct(name, folder_id);
}

Status CoreFileIniSource::ReadAll(ByteString* out) {
  if (!file_.HasPortFile()) return STATUS_ERROR;
  // A check that failed is no proof of absence: an empty layer taken for a
  // missing file would be written over the real one at the next commit.
  bool exists = false;
  Status checked = file_.GetPortFile()->Exists(&exists);
  if (checked == STATUS_NO_MEMORY) return checked;
  if (!exists) return checked.IsError() && checked != STATUS_NOT_ALLOWED ? checked : STATUS_FILE_NOT_FOUND;
  Status status = file_.Open(FILE_MODE_READ);
  if (status.IsError()) return status;
  int64_t length = 0;
  status = file_.GetLength(&length);
  if (status.IsOk() && (length < 0 || length >= INT_MAX)) status = STATUS_BAD_FORMAT;
  char* buffer = status.IsOk() ? out->ReserveBuffer(static_cast<int>(length)) : nullptr;
  if (status.IsOk() && !buffer) status = STATUS_NO_MEMORY;
  int64_t count = 0;
  if (status.IsOk()) status = file_.Read(buffer, length, &count);
  // A file cut short gives what is there.
  if (status.IsOk()) {
    if (count > length) count = length;
    BlankLinesWithNul(buffer, count);
    buffer[count] = '\0';
  }
  Status closed = file_.Close();
  return status.IsError() ? status : closed;
}

Status CoreFileIniSource::WriteAll(const char* bytes, int32_t length) {
  CoreSafeFile safe;
  RETURN_IF_ERROR(safe.Construct(file_.GetFullPath(), FOLDER_ID_FULL_PATH));
  RETURN_IF_ERROR(safe.Open(FILE_MODE_WRITE));
  if (length > 0) RETURN_IF_ERROR(safe.Write(bytes, length));
  // Without a commit the safe file deletes its temporary file.
  return safe.Commit();
}
