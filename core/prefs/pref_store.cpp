#include "core/prefs/pref_store.h"

#include <new>

#include "core/base/status/raise.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_groups.h"

PrefStore::~PrefStore() {
  for (PrefGroup*& group : groups_) {
    delete group;
    group = nullptr;
  }
  delete second_file_;
  delete file_;
}

void PrefStore::SetFile(IniFile* file) noexcept {
  if (file == file_) return;
  delete file_;
  file_ = file;
}

void PrefStore::SetSecondFile(IniFile* file) noexcept {
  if (file == second_file_) return;
  delete second_file_;
  second_file_ = file;
}

Status PrefStore::SetGroup(int32_t id, PrefGroup* group) noexcept {
  if (id < 0 || id >= PREF_GROUP_SLOTS || id == 5) {
    delete group;
    return STATUS_OUT_OF_RANGE;
  }
  delete groups_[id];
  groups_[id] = group;
  return STATUS_OK;
}

namespace {

PrefGroup* MakeGroup(int32_t id, FolderTable* folders) {
  switch (id) {
    case PREF_GROUP_CORE: return new (std::nothrow) CorePrefGroup();
    case PREF_GROUP_NETWORK: return new (std::nothrow) NetworkPrefGroup();
    case PREF_GROUP_DISPLAY: return new (std::nothrow) DisplayPrefGroup();
    case PREF_GROUP_UI: return new (std::nothrow) UiPrefGroup();
    case PREF_GROUP_FONT_COLOR: return new (std::nothrow) FontColorPrefGroup();
    case PREF_GROUP_INSTALL: return new (std::nothrow) InstallPrefGroup();
    case PREF_GROUP_FOLDERS: return new (std::nothrow) FolderPrefGroup(folders);
    case PREF_GROUP_SCRIPT: return new (std::nothrow) ScriptPrefGroup();
    case PREF_GROUP_DEBUGGER: return new (std::nothrow) DebuggerPrefGroup();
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
    file_ = new (std::nothrow) IniFile();
    if (!file_) return STATUS_NO_MEMORY;
  }
  for (PrefGroup* group : groups_) {
    if (!group) continue;
    Status status = group->Load(file_);
    if (status.IsError()) return status;
  }
  return STATUS_OK;
}

PrefGroup* PrefStore::Group(int32_t id) const noexcept {
  return id >= 0 && id < PREF_GROUP_SLOTS ? groups_[id] : nullptr;
}

bool PrefStore::GetPrefByKey(const char* section, const char* key, UniString* out, bool use_default, int32_t) {
  for (PrefGroup* group : groups_) {
    if (group && group->GetPrefByKey(section, key, out, use_default)) return true;
  }
  return false;
}

bool PrefStore::WritePrefByKey(const char* section, const char* key, const uni_char* value) {
  for (PrefGroup* group : groups_) {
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
