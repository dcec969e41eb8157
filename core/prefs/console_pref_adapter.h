// ConsolePrefAdapter: the console module's view of the preferences. It reads
// the error-log settings from the core group and the folder group of the
// current preference module, and passes their changes on to the registered
// error-log watchers. Without a preference module the reads answer the
// tables' defaults. It looks the groups up on every call, so it may outlive
// the preference module and serve the next one.
#pragma once

#include <cstdint>

#include "core/base/console/console_preferences.h"
#include "core/base/containers/ptr_vector.h"
#include "core/prefs/folder_pref_group.h"
#include "core/prefs/listener_list.h"
#include "core/prefs/pref_group.h"

class ConsolePrefAdapter : public ConsolePreferences, public PrefListener, public FilePrefListener {
 public:
  ConsolePrefAdapter() noexcept = default;
  ~ConsolePrefAdapter() override;
  ConsolePrefAdapter(const ConsolePrefAdapter&) = delete;
  ConsolePrefAdapter& operator=(const ConsolePrefAdapter&) = delete;

  int32_t GetIntegerPref(int32_t group_id, int32_t index) override;
  void GetStringPrefOrRaise(int32_t group_id, int32_t index, UniString* value) override;
  void GetFilePrefOrRaise(int32_t index, CoreFile* file) override;
  // The first watcher has the adapter listen to both groups.
  Status AddWatcher(ErrorLogSettingsWatcher* watcher) override;
  void RemoveWatcher(ErrorLogSettingsWatcher* watcher) override;
  int32_t WatcherCount() const noexcept { return watchers_.Count(); }

  void PrefStringChanged(int32_t group_id, int32_t index, const uni_char* value) override;
  void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;
  void FilePrefChanged(int32_t index, FolderPrefGroup* group) override;

 private:
  Status Listen();
  void StopListening() noexcept;

  ListenerList<ErrorLogSettingsWatcher> watchers_;
};
