#include "core/prefs/core_file_ini_source.h"

#include <climits>
#include <string_view>

#include "core/file/core_safe_file.h"

namespace {

// "nimbo.ini" -> "nimbo damaged.ini": the mark goes before the extension so
// the copy still opens as what it is.
Status DamagedCopyName(const uni_char* path, UniString* out) {
  std::u16string_view text(path);
  size_t name_start = text.find_last_of(u"\\/");
  name_start = name_start == std::u16string_view::npos ? 0 : name_start + 1;
  size_t dot = text.rfind(u'.');
  if (dot == std::u16string_view::npos || dot <= name_start) dot = text.size();
  RETURN_IF_ERROR(out->Set(path, static_cast<int>(dot)));
  RETURN_IF_ERROR(out->Append8(" damaged"));
  return out->Append(path + dot);
}

}  // namespace

Status CoreFileIniSource::Construct(const CoreFile& file) { return file_.CopyFrom(file); }

Status CoreFileIniSource::Construct(const uni_char* name, int32_t folder_id) {
  return file_.Construct(name, folder_id);
}

Status CoreFileIniSource::ReadAll(ByteString* out, int32_t* read) {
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
    buffer[count] = '\0';
    *read = static_cast<int32_t>(count);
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

Status CoreFileIniSource::KeepAside(UniString* kept_as) {
  if (!file_.HasPortFile()) return STATUS_ERROR;
  UniString name;
  RETURN_IF_ERROR(DamagedCopyName(file_.GetFullPath(), &name));
  RETURN_IF_ERROR(MakeUniqueFileName(&name));
  CoreFile copy;
  RETURN_IF_ERROR(copy.Construct(name.CStr(), FOLDER_ID_FULL_PATH));
  RETURN_IF_ERROR(copy.GetPortFile()->CopyFrom(file_.GetPortFile()));
  return kept_as->Set(name.CStr());
}

const uni_char* CoreFileIniSource::Path() const noexcept {
  return file_.HasPortFile() ? file_.GetFullPath() : nullptr;
}
