#include <cstdio>

#include "core/base/file/core_file.h"

namespace {

constexpr int MAX_UNIQUE_NUMBER = 9999;

// 1 or 0, or the status of a check that failed: a name must never be taken
// as free only because the check could not be made.
int FileExists(const uni_char* path) {
  CoreFile file;
  Status status = file.Construct(path, FOLDER_ID_FULL_PATH);
  if (status.IsError()) return status;
  bool exists = false;
  status = file.GetPortFile()->Exists(&exists);
  // A read-only file answers -5 with the flag set.
  if (status.IsError() && !(status == STATUS_NOT_ALLOWED && exists)) return status;
  return exists ? 1 : 0;
}

// Where the extension begins: the last "." of the file-name part that is not
// its first character, or the end.
int ExtensionStart(const UniString& path) {
  const uni_char* text = path.CStr();
  const int length = path.Length();
  for (int i = length - 1; i > 0; --i) {
    if (text[i] == u'\\' || text[i] == u'/') return length;
    if (text[i] == u'.') return text[i - 1] == u'\\' || text[i - 1] == u'/' ? length : i;
  }
  return length;
}

}  // namespace

Status MakeUniqueFileName(UniString* path) {
  int exists = FileExists(path->CStr());
  if (exists <= 0) return exists;
  const int dot = ExtensionStart(*path);
  for (int number = 1; number <= MAX_UNIQUE_NUMBER; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " (%d)", number);
    UniString candidate;
    Status status = candidate.Set(path->CStr(), dot);
    if (status.IsOk()) status = candidate.Append8(suffix);
    if (status.IsOk()) status = candidate.Append(path->CStr() + dot);
    if (status.IsError()) return status;
    exists = FileExists(candidate.CStr());
    if (exists < 0) return exists;
    if (!exists) {
      *path = static_cast<UniString&&>(candidate);
      return STATUS_OK;
    }
  }
  return STATUS_ERROR;
}
