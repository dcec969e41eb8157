/*
 * Answers the console's preference reads and fans preference changes out to the error-log
 * watchers. A read asks the current group first and falls back to the core table where it can. The
 * adapter listens to the groups on behalf of its watchers: the first AddWatcher leads to Listen,
 * and removing the last one, or destroying the adapter, leads to StopListening. Changes then
 * arrive in the three callbacks, which pass on which preference changed but not its new value.
 */
#include "core/prefs/console_pref_adapter.h"

#include "core/base/status/raise.h"
#include "core/file/error_log_settings_watcher.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_tables.h"

static_assert(CONSOLE_PREF_GROUP_CORE == PREF_GROUP_CORE && CONSOLE_PREF_GROUP_FOLDERS == PREF_GROUP_FOLDERS,
              "the console numbers the groups as the preferences do");

namespace {

// The cast relies on the group with this id being a FolderPrefGroup. A null group stays null
// through it, so callers test the result.
FolderPrefGroup* FolderGroup() noexcept { return static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS)); }

}  // namespace

ConsolePrefAdapter::~ConsolePrefAdapter() { StopListening(); }

int32_t ConsolePrefAdapter::GetIntegerPref(int32_t group_id, int32_t index) {
  if (PrefGroup* group = CurrentPrefGroup(group_id)) return group->GetInt(index);
  // The console may start before (or without) the preferences.
  if (group_id == PREF_GROUP_CORE && index >= 0 && index < CORE_PREF_TABLE.int_count) {
    return CORE_PREF_TABLE.ints[index].default_value;
  }
  // Reached without a group when the id is not the core group's or the index lies outside its
  // table.
  return 0;
}

void ConsolePrefAdapter::GetStringPrefOrRaise(int32_t group_id, int32_t index, UniString* value) {
  if (PrefGroup* group = CurrentPrefGroup(group_id)) {
    RaiseIfError(group->GetString(value, index));
    return;
  }
  const char* text = "";
  if (group_id == PREF_GROUP_CORE && index >= 0 && index < CORE_PREF_TABLE.string_count) {
    text = CORE_PREF_TABLE.strings[index].default_value;
  }
  // A table row may have a null default; it is read as an empty text.
  RaiseIfError(value->SetFrom8(text ? text : ""));
}

void ConsolePrefAdapter::GetFilePrefOrRaise(int32_t index, CoreFile* file) {
  FolderPrefGroup* folders = FolderGroup();
  // A file has no table default to fall back on, so a missing folder group is an error here, and
  // the next line relies on folders not being null.
  if (!folders) RaiseFailure(STATUS_ERROR);
  folders->GetFileCopy(index, file);
}

Status ConsolePrefAdapter::AddWatcher(ErrorLogSettingsWatcher* watcher) {
  int32_t before = watchers_.Count();
  Status status = watchers_.Add(watcher);
  // Goes on to Listen just for the step from no watcher to the first; with before at 1 or more,
  // Listen has already run for an earlier one.
  if (status.IsError() || before > 0 || watchers_.Count() == 0) return status;
  status = Listen();
  // Taking the watcher out again brings the count back to 0, so the next AddWatcher tries Listen
  // once more.
  if (status.IsError()) watchers_.Remove(watcher);
  return status;
}

void ConsolePrefAdapter::RemoveWatcher(ErrorLogSettingsWatcher* watcher) {
  int32_t before = watchers_.Count();
  watchers_.Remove(watcher);
  // Testing before keeps a removal from an already empty list from ending in StopListening.
  if (before > 0 && watchers_.Count() == 0) StopListening();
}

Status ConsolePrefAdapter::Listen() {
  Status status = STATUS_OK;
  // A group that does not exist is skipped and counts as success, so watchers can be added without
  // a preference module.
  if (PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE)) status = core->AddListener(this);
  if (status.IsError()) return status;
  if (FolderPrefGroup* folders = FolderGroup()) status = folders->AddFileListener(this);
  // Undoes the core registration when the folder group fails, so the adapter is not left listening
  // to one group after an error.
  if (status.IsError()) StopListening();
  return status;
}

void ConsolePrefAdapter::StopListening() noexcept {
  if (PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE)) core->RemoveListener(this);
  if (FolderPrefGroup* folders = FolderGroup()) folders->RemoveFileListener(this);
}

void ConsolePrefAdapter::PrefStringChanged(int32_t group_id, int32_t index, const uni_char*) {
  watchers_.ForEach([&](ErrorLogSettingsWatcher* watcher) { watcher->OnStringChanged(group_id, index); });
}

void ConsolePrefAdapter::PrefIntChanged(int32_t group_id, int32_t index, int32_t) {
  watchers_.ForEach([&](ErrorLogSettingsWatcher* watcher) { watcher->OnIntegerChanged(group_id, index); });
}

void ConsolePrefAdapter::FilePrefChanged(int32_t index, FolderPrefGroup*) {
  watchers_.ForEach([&](ErrorLogSettingsWatcher* watcher) { watcher->OnFileChanged(index); });
}
