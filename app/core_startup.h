// CoreStartup: the program's steps between Core::Create and the first run
// slice, and after the last one. It fills the start-up record: the profile
// folders from the profile root, the language file for the UI language and
// the preference file over its three layers; it installs and initialises
// the modules, and at the end commits the preferences and destroys the
// modules.
#pragma once

#include "app/device_port_environment.h"
#include "core/base/memory/own.h"
#include "core/base/module/core_module.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"

class CoreStartup {
 public:
  CoreStartup() noexcept = default;
  // Deletes a preference file that InitModules never took and takes the
  // port environment back.
  ~CoreStartup();
  CoreStartup(const CoreStartup&) = delete;
  CoreStartup& operator=(const CoreStartup&) = delete;

  // Every folder from the profile root, and the port environment that
  // answers them; STATUS_NO_MEMORY when memory runs out.
  Status BuildFolders(const uni_char* root = FolderTable::PROFILE_ROOT);
  // The UI language's file in the locale folder (13), or "english.lng"
  // when that file is not there.
  Status ChooseLanguage();
  // "nimbo.ini" of the user folder (9) over "nimborc" and under
  // "nimborc.fixed" of the global folder (11), read. A missing file is an
  // empty layer, no failure.
  Status OpenPreferences();
  // Installs the real modules and runs InitModules; the preference file
  // belongs to the core from here on. Answers the raised status.
  Status InitCore();
  // The final commit of the preferences, then DestroyModules. A failed
  // commit does not stop the teardown; its status is answered.
  Status ShutDown();

  const FolderTable& Folders() const noexcept { return folders_; }
  const CoreStartupInfo& Info() const noexcept { return info_; }

 private:
  FolderTable folders_;
  DevicePortEnvironment environment_{&folders_};
  UniString language_name_;
  CoreStartupInfo info_;
  // Behind info_.preference_file until InitCore hands it to the core.
  Own<IniFile> preference_file_;
};
