#include <cstdio>

#include "core/base/file/core_file.h"

namespace {

constexpr int MAX_UNIQUE_NUMBER = 9999;

// -1 when the check itself failed.
int FileExists(const uni_char* path) {
  CoreFile file;
  const Status status = file.Construct(path, FOLDER_ID_FULL_PATH);
  if (status.IsError()) return status == STATUS_NO_MEMORY ? -2 : -1;
  return file.Exists() ? 1 : 0;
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
