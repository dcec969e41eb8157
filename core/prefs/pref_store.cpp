#include "core/prefs/pref_store.h"

#include <utility>

#include "core/base/status/raise.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"

PrefStore::~PrefStore() = default;

void PrefStore::SetFile(IniFile* file) noexcept {
  if (file != file_.get()) file_.reset(file);
}

void PrefStore::SetSecondFile(IniFile* file) noexcept {
  if (file != second_file_.get()) second_file_.reset(file);
}

Status PrefStore::SetGroup(int32_t id, PrefGroup* group) noexcept {
  Own<PrefGroup> taken(group);
  if (id < 0 || id >= PREF_GROUP_SLOTS || id == 5) return STATUS_OUT_OF_RANGE;
  groups_[id] = std::move(taken);
  return STATUS_OK;
}

namespace {

Own<PrefGroup> MakeGroup(int32_t id, FolderTable* folders) {
  switch (id) {
    case PREF_GROUP_CORE: return MakeOwn<CorePrefGroup>();
    case PREF_GROUP_NETWORK: return MakeOwn<NetworkPrefGroup>();
    case PREF_GROUP_DISPLAY: return MakeOwn<DisplayPrefGroup>();
    case PREF_GROUP_UI: return MakeOwn<UiPrefGroup>();
    case PREF_GROUP_FONT_COLOR: return MakeOwn<FontColorPrefGroup>();
    case PREF_GROUP_INSTALL: return MakeOwn<InstallPrefGroup>();
    case PREF_GROUP_FOLDERS: return MakeOwn<FolderPrefGroup>(folders);
    case PREF_GROUP_SCRIPT: return MakeOwn<ScriptPrefGroup>();
    case PREF_GROUP_DEBUGGER: return MakeOwn<DebuggerPrefGroup>();
    default: return nullptr;
  }
}

}  // namespace

Status PrefStore::CreateGroups(FolderTable* folders) {
  for (int32_t id = 0; id < PREF_GROUP_SLOTS; ++id) {
    if (id == 5 || groups_[id]) continue;
    groups_[id] = MakeGroup(id, folders);
    if (!groups_[id]) return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

Status PrefStore::LoadGroups() {
  if (!file_) {
    file_ = MakeOwn<IniFile>();
    if (!file_) return STATUS_NO_MEMORY;
  }
  for (const Own<PrefGroup>& group : groups_) {
    if (group) RETURN_IF_ERROR(group->Load(file_.get()));
  }
  return STATUS_OK;
}

PrefGroup* PrefStore::Group(int32_t id) const noexcept {
  return id >= 0 && id < PREF_GROUP_SLOTS ? groups_[id].get() : nullptr;
}

bool PrefStore::GetPrefByKey(const char* section, const char* key, UniString* out, bool use_default, int32_t) {
  for (const Own<PrefGroup>& group : groups_) {
    if (group && group->GetPrefByKey(section, key, out, use_default)) return true;
  }
  return false;
}

bool PrefStore::WritePrefByKey(const char* section, const char* key, const uni_char* value) {
  for (const Own<PrefGroup>& group : groups_) {
    if (group && group->WritePrefByKey(section, key, value)) return true;
  }
  return false;
}

void PrefStore::CommitFiles() {
  Status first = file_ ? file_->Commit() : STATUS_OK;
  Status second = second_file_ ? second_file_->Commit() : STATUS_OK;
  if (first.IsError()) RaiseFailure(first);
  if (second.IsError()) RaiseFailure(second);
}
