// DruvInstanceSetup: the device's part in building and tearing down the
// instance: what it does with the profile folders once they are built, the
// language file of the system's user-interface language, whether a file
// exists, the composition of the real modules, and the window controls.
// app/ fills it; tests use a double.
//
// Threads: the thread that runs implementations.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class DruvWindowControlManager;
class FolderTable;

class DruvInstanceSetup {
 public:
  virtual ~DruvInstanceSetup() = default;

  // After the folders are built (the device answers its folder questions
  // from them, and installs its shipped files there).
  [[nodiscard]] virtual Status PrepareFolders(const FolderTable& folders) = 0;
  // The file name for the system's user-interface language.
  [[nodiscard]] virtual Status ChooseLanguageFile(UniString* name) = 0;
  virtual bool FileExists(const uni_char* path) = 0;
  // The real modules into g_core's slots, just before they are initialised.
  [[nodiscard]] virtual Status InstallModules() = 0;
  // Once every module is initialised.
  [[nodiscard]] virtual Status ModulesReady() = 0;
  // After the modules are destroyed: takes back what PrepareFolders set up.
  virtual void FoldersGone() = 0;
  // Not owned; null while the core has no window controls.
  virtual DruvWindowControlManager* WindowControls() = 0;
};
