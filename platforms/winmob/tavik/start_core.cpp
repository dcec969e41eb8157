#include "platforms/winmob/tavik/start_core.h"

#include "app/core_composition.h"
#include "platforms/winmob/port/port_objects_module.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/tavik/shipped_files.h"

Status StartCore(CoreStartup* startup) {
  RETURN_IF_ERROR(startup->BuildFolders());
  RETURN_IF_ERROR(PrepareDevice(startup->Folders()));
  RETURN_IF_ERROR(startup->ChooseLanguage());
  RETURN_IF_ERROR(startup->OpenPreferences());
  // The network window exists before the modules start, so the connection
  // manager's module finds it and subclasses it.
  RETURN_IF_ERROR(CreateNetworkWindow());
  Status status = startup->InitCore();
  if (status.IsError()) {
    // A start that failed before the network module never takes the window over.
    DestroyNetworkWindow();
    return status;
  }
  // Other threads reach the core through its message window from here on.
  return CorePortObjects()->MainThread()->CreateWindow();
}

Status PrepareDevice(const FolderTable& folders) {
  RETURN_IF_ERROR(CreateProfileFolders(folders));
  return InstallShippedFiles(folders, SHIPPED_DATA_FOLDER);
}
