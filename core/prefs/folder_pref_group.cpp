/*
 * Resolves file preferences to full paths and file objects, and lets folder preferences move the
 * folders those paths are built from. GetFile builds on GetFileCopy, which builds on GetFilePath,
 * and the result is kept in files_, or in host_file_ for a host's override. A changed value
 * arrives in OnStringChanged, which drops the stale objects before listeners hear of a file row.
 * The folder table is to be filled before Load: SetDefaults or SetFrom run later would overwrite
 * the paths Load has moved.
 */
#include "core/prefs/folder_pref_group.h"

#include <utility>

#include "core/base/status/raise.h"
#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_tables.h"

FilePrefListener::~FilePrefListener() = default;

FolderPrefGroup::FolderPrefGroup(FolderTable* folders) noexcept
    : HostPrefGroup(PREF_GROUP_FOLDERS, FOLDER_PREF_TABLE), folders_(folders) {}

FolderPrefGroup::~FolderPrefGroup() { DropFiles(); }

void FolderPrefGroup::DropFiles() noexcept {
  for (Own<CoreFile>& file : files_) file.reset();
  host_file_.reset();
}

bool FolderPrefGroup::IsFilePref(int32_t index) const noexcept {
  // The bounds come first because they guard the table read here and files_[index] in the callers.
  // A row without a key is no preference.
  return index >= 0 && index < FILE_PREF_NONE && Table().strings[index].key;
}

bool FolderPrefGroup::IsFolderPref(int32_t index) const noexcept {
  return index >= FOLDER_PREF_FIRST && index < StringCount() && Table().strings[index].key;
}

int32_t FolderPrefGroup::FolderOf(int32_t index) const noexcept {
  if (!IsFilePref(index) && !IsFolderPref(index)) return -1;
  return Table().strings[index].folder;
}

Status FolderPrefGroup::ApplyFolder(int32_t index, const uni_char* value) {
  // An empty value moves nothing, so at load an unset row leaves the folder where the table
  // already has it.
  if (!folders_ || !IsFolderPref(index) || !value || !*value) return STATUS_OK;
  return folders_->SetPath(FolderOf(index), value);
}

Status FolderPrefGroup::Load(IniFile* file) {
  // Objects named after the old rows go first, so a load that fails halfway cannot leave one
  // behind.
  DropFiles();
  RETURN_IF_ERROR(PrefGroup::Load(file));
  for (int32_t i = FOLDER_PREF_FIRST; i < StringCount(); ++i) RETURN_IF_ERROR(ApplyFolder(i, StringValue(i)));
  return STATUS_OK;
}

namespace {

// A path of its own: from the root, or with a drive.
bool IsOwnPath(const uni_char* text) noexcept {
  if (text[0] == u'\\' || text[0] == u'/') return true;
  for (; *text; ++text) {
    if (*text == u':') return true;
  }
  return false;
}

}  // namespace

Status FolderPrefGroup::GetFilePath(int32_t index, UniString* out, const uni_char* host) const {
  if (!IsFilePref(index)) return STATUS_OUT_OF_RANGE;
  if (host && folders_) {
    // A host's own file lies inside a style folder (checked when read).
    UniString name;
    int32_t folder = 0;
    Status status = GetFileOverride(index, host, &name, &folder);
    // Only lack of memory ends the search here; after another error the shared value below is
    // used.
    if (status == STATUS_NO_MEMORY) return status;
    if (status.IsOk()) return out->SetConcat(folders_->GetPath(folder), name.CStr());
  }
  const uni_char* value = StringValue(index);
  UniString fallback;
  if (!*value) {
    Status status = fallback.SetFromUtf8(DefaultString(index));
    if (status.IsError()) return status;
    value = fallback.CStr();
  }
  if (IsOwnPath(value) || !folders_) return out->Set(value);
  return out->SetConcat(folders_->GetPath(FolderOf(index)), value);
}

Status FolderPrefGroup::AddFileListener(FilePrefListener* listener) { return file_listeners_.Add(listener); }

void FolderPrefGroup::RemoveFileListener(FilePrefListener* listener) noexcept { file_listeners_.Remove(listener); }

void FolderPrefGroup::NotifyFileChanged(int32_t index) {
  file_listeners_.ForEach([&](FilePrefListener* listener) { listener->FilePrefChanged(index, this); });
}

void FolderPrefGroup::OnStringChanged(int32_t index, const uni_char* value) {
  if (IsFolderPref(index)) {
    // Kept objects hold full paths and several rows may share the moved folder, so all of them are
    // dropped, not just one.
    DropFiles();
    // The value is stored; a folder that cannot be moved for lack of memory
    // keeps its old path until the next start.
    ApplyFolder(index, value).Ignore();
    return;
  }
  // The reset precedes the call to the listeners, so one that asks GetFile at once gets an object
  // with the new name.
  if (IsFilePref(index)) files_[index].reset();
  NotifyFileChanged(index);
}

void FolderPrefGroup::GetFileCopy(int32_t index, CoreFile* out, const uni_char* host) const {
  UniString path;
  RaiseIfError(GetFilePath(index, &path, host));
  RaiseIfError(out->Construct(path.CStr(), FOLDER_ID_FULL_PATH));
}

const CoreFile* FolderPrefGroup::GetFile(int32_t index, const uni_char* host, CoreFile* out) {
  if (!IsFilePref(index)) RaiseFailure(STATUS_OUT_OF_RANGE);
  bool host_file = host && HasStringOverride(index, host);
  Own<CoreFile>& held = host_file ? host_file_ : files_[index];
  // A host's file is built anew on each call, since host_file_ does not record which host or row
  // it was made for. This ends the life of the pointer handed out for the previous host.
  if (!held || host_file) {
    Own<CoreFile> file = MakeOwn<CoreFile>();
    if (!file) RaiseNoMemory();
    GetFileCopy(index, file.get(), host);
    held = std::move(file);
  }
  if (out) RaiseIfError(out->CopyFrom(*held));
  return held.get();
}

Status FolderPrefGroup::WriteFile(int32_t index, const CoreFile& file) {
  if (!file.HasPortFile()) return STATUS_ERROR;
  return WriteString(index, file.GetFullPath());
}

Status FolderPrefGroup::SetUserStyleSheetFlag(int32_t index, int32_t flag) {
  bool changed = false;
  Status status = user_style_sheets_.SetFlag(index, flag, &changed);
  if (!changed) return status;
  NotifyFileChanged(USER_STYLE_SHEET_FLAGS);
  return status;
}
