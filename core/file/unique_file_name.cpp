#include <cstdio>

#include "core/file/core_file.h"

namespace {

constexpr int MAX_UNIQUE_NUMBER = 9999;

// STATUS_OK with the answer, or the status of a check that failed: a name
// must never be taken as free only because the check could not be made.
Status FileExists(const uni_char* path, bool* exists) {
  *exists = false;
  CoreFile file;
  RETURN_IF_ERROR(file.Construct(path, FOLDER_ID_FULL_PATH));
  const Status status = file.GetPortFile()->Exists(exists);
  // A read-only file answers STATUS_NOT_ALLOWED with the flag set.
  if (status.IsError() && !(status == STATUS_NOT_ALLOWED && *exists)) return status;
  return STATUS_OK;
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
  bool exists = false;
  RETURN_IF_ERROR(FileExists(path->CStr(), &exists));
  if (!exists) return STATUS_OK;
  const int dot = ExtensionStart(*path);
  for (int number = 1; number <= MAX_UNIQUE_NUMBER; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " (%d)", number);
    UniString candidate;
    RETURN_IF_ERROR(candidate.Set(path->CStr(), dot));
    RETURN_IF_ERROR(candidate.Append8(suffix));
    RETURN_IF_ERROR(candidate.Append(path->CStr() + dot));
    RETURN_IF_ERROR(FileExists(candidate.CStr(), &exists));
    if (!exists) {
      *path = static_cast<UniString&&>(candidate);
      return STATUS_OK;
    }
  }
  return STATUS_ERROR;
}
