#include "platforms/winmob/tavik/start_core.h"

#include "app/core_composition.h"
#include "platforms/winmob/port/port_objects_module.h"
#include "platforms/winmob/tavik/shipped_files.h"

Status StartCore(CoreStartup* startup) {
  RETURN_IF_ERROR(startup->BuildFolders());
  RETURN_IF_ERROR(CreateProfileFolders(startup->Folders()));
  RETURN_IF_ERROR(InstallShippedFiles(startup->Folders(), SHIPPED_DATA_FOLDER));
  RETURN_IF_ERROR(startup->ChooseLanguage());
  RETURN_IF_ERROR(startup->OpenPreferences());
  RETURN_IF_ERROR(startup->InitCore());
  // Other threads reach the core through its message window from here on.
  return CorePortObjects()->MainThread()->CreateWindow();
}
