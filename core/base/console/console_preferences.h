// ConsolePreferences: what the console module needs of the preferences,
// which are built above the core's base library. The preference module
// installs an implementation on the console module before its Init; it reads
// the values and tells a registered ErrorLogSettingsWatcher of changes in the
// core group (id 0) and of file preferences of the folder group (id 7).
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class CoreFile;
class ErrorLogSettingsWatcher;
class UniString;

// The group ids as the preferences number them (named apart, since the
// preference headers own the plain names).
inline constexpr int32_t CONSOLE_PREF_GROUP_CORE = 0;
inline constexpr int32_t CONSOLE_PREF_GROUP_FOLDERS = 7;
// [User Prefs] "Console Error Log Enabled", integer, default 0.
inline constexpr int32_t PREF_CONSOLE_ERROR_LOG_ENABLED = 6;
// [User Prefs] "Max Console Messages", integer, default 512.
inline constexpr int32_t PREF_MAX_CONSOLE_MESSAGES = 11;
// [User Prefs] "Console Error Log Filter", string, default "javascript".
inline constexpr int32_t PREF_CONSOLE_ERROR_LOG_FILTER = 15;
// [User Prefs] "Console Error Log", file of the folder group, default
// "error.log" in the profile folder.
inline constexpr int32_t FILE_PREF_CONSOLE_ERROR_LOG = 8;

class ConsolePreferences {
 public:
  virtual ~ConsolePreferences();

  virtual int32_t GetIntegerPref(int32_t group_id, int32_t index) = 0;
  // Raises STATUS_NO_MEMORY when out of memory.
  virtual void GetStringPrefOrRaise(int32_t group_id, int32_t index, UniString* value) = 0;
  // Constructs the file object on the file preference's path; raises.
  virtual void GetFilePrefOrRaise(int32_t index, CoreFile* file) = 0;

  // From then on the watcher's OnIntegerChanged, OnStringChanged and
  // OnFileChanged are called. Registering twice is once; STATUS_NO_MEMORY
  // when out of memory.
  virtual Status AddWatcher(ErrorLogSettingsWatcher* watcher) = 0;
  virtual void RemoveWatcher(ErrorLogSettingsWatcher* watcher) = 0;
};
