#include "app/core_startup.h"

#include "core/base/module/core.h"
#include "core/base/file/core_file.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "app/core_composition.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/ini_file.h"
#include "platforms/winmob/port/language_file.h"

CoreStartup::~CoreStartup() { delete info_.preference_file; }

Status CoreStartup::BuildFolders(const uni_char* root) {
  Status status = folders_.SetDefaults(root);
  if (status.IsError()) return status;
  for (int32_t id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) info_.folders[id] = folders_.GetPath(id);
  return STATUS_OK;
}

Status CoreStartup::ChooseLanguage() {
  const uni_char* locale = folders_.GetPath(CoreStartupInfo::LANGUAGE_FOLDER);
  UniString wanted;
  UniString path;
  Status status = GetLanguageFileName(&wanted);
  if (status.IsOk()) status = ChooseLanguageFile(locale, wanted.CStr(), &path);
  // The choice is the locale folder followed by the file's name.
  if (status.IsOk()) status = language_name_.Set(path.CStr() + UniStrLen(locale));
  if (status.IsError()) return status;
  info_.language_folder = CoreStartupInfo::LANGUAGE_FOLDER;
  info_.language_file_name = language_name_.CStr();
  return STATUS_OK;
}

Status CoreStartup::OpenPreferences() {
  delete info_.preference_file;
  info_.preference_file = nullptr;
  IniFile* ini = new (std::nothrow) IniFile();
  if (!ini) return STATUS_NO_MEMORY;
  Status status = RecoveryFrame::Run([&] {
    UniString path;
    CoreFile user;
    CoreFile global;
    CoreFile fixed;
    RaiseIfFailed(folders_.MakePath(FOLDER_USER_PREFS, USER_PREFERENCES, &path)).Ignore();
    RaiseIfFailed(user.Construct(path.CStr(), FOLDER_ID_FULL_PATH)).Ignore();
    RaiseIfFailed(folders_.MakePath(FOLDER_GLOBAL_PREFS, GLOBAL_PREFERENCES, &path)).Ignore();
    RaiseIfFailed(global.Construct(path.CStr(), FOLDER_ID_FULL_PATH)).Ignore();
    RaiseIfFailed(folders_.MakePath(FOLDER_GLOBAL_PREFS, FIXED_PREFERENCES, &path)).Ignore();
    RaiseIfFailed(fixed.Construct(path.CStr(), FOLDER_ID_FULL_PATH)).Ignore();
    ini->CreateParts();
    ini->SetFile(user);
    ini->SetGlobalFile(global);
    ini->SetFixedFile(fixed);
    return ini->Load();
  });
  if (status.IsError()) {
    delete ini;
    return status;
  }
  info_.preference_file = ini;
  return STATUS_OK;
}

Status CoreStartup::InitCore() {
  Status status = InstallCoreModules();
  if (status.IsError()) return status;
  // The preference module takes the file over as its Init begins; a start
  // that fails before it gets there leaves the file to us.
  CoreStartupInfo info = info_;
  info_.preference_file = nullptr;
  status = RecoveryFrame::Run([&info] { g_core.InitModules(info); });
  if (status.IsError() && g_core.InitIndex() < PrefModule::SLOT) delete info.preference_file;
  return status;
}

Status CoreStartup::ShutDown() {
  Status status = CommitCorePreferences();
  g_core.DestroyModules();
  return status;
}
