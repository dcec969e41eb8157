#include "core/prefs/profile_preferences.h"

#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/ini_file.h"

Status LoadProfilePreferences(const FolderTable& folders, IniFile* ini) {
  return RecoveryFrame::Run([&] {
    auto open = [&folders](int32_t folder, const uni_char* name, CoreFile* file) {
      UniString path;
      RaiseIfError(folders.MakePath(folder, name, &path));
      RaiseIfError(file->Construct(path.CStr(), FOLDER_ID_FULL_PATH));
    };
    CoreFile user;
    CoreFile global;
    CoreFile fixed;
    open(FOLDER_USER_PREFS, USER_PREFERENCES_FILE, &user);
    open(FOLDER_GLOBAL_PREFS, GLOBAL_PREFERENCES_FILE, &global);
    open(FOLDER_GLOBAL_PREFS, FIXED_PREFERENCES_FILE, &fixed);
    ini->CreateParts();
    ini->SetFile(user);
    ini->SetGlobalFile(global);
    ini->SetFixedFile(fixed);
    return ini->Load();
  });
}
