/*
 * Takes the core from a root folder to running modules and back down. BuildFolders must come
 * first, since ChooseLanguage and OpenPreferences read folders_; each of the three fills part of
 * info_, which InitCore passes to the modules. The language name and preference file in info_ are
 * bare pointers to what other members own.
 */
#include "app/core_startup.h"

#include <utility>

#include "app/core_composition.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/profile_preferences.h"
#include "platforms/winmob/port/language_file.h"

CoreStartup::~CoreStartup() {
  // An environment that has since replaced this one is left in place.
  if (GetPortEnvironment() == &environment_) SetPortEnvironment(nullptr);
}

Status CoreStartup::BuildFolders(const uni_char* root) {
  RETURN_IF_ERROR(folders_.SetDefaults(root));
  SetPortEnvironment(&environment_);
  for (int32_t id = 0; id < CoreStartupInfo::FOLDER_COUNT; ++id) info_.folders[id] = folders_.GetPath(id);
  return STATUS_OK;
}

Status CoreStartup::ChooseLanguage() {
  const uni_char* locale = folders_.GetPath(CoreStartupInfo::LANGUAGE_FOLDER);
  UniString wanted;
  UniString path;
  RETURN_IF_ERROR(GetLanguageFileName(&wanted));
  RETURN_IF_ERROR(ChooseLanguageFile(locale, wanted.CStr(), &path));
  // The choice is the locale folder followed by the file's name.
  RETURN_IF_ERROR(language_name_.Set(path.CStr() + UniStrLen(locale)));
  info_.language_folder = CoreStartupInfo::LANGUAGE_FOLDER;
  // Points into language_name_, not into path, which ends with this call.
  info_.language_file_name = language_name_.CStr();
  return STATUS_OK;
}

Status CoreStartup::OpenPreferences() {
  // Cleared before the old file is freed, so a failed load leaves null here and not a dangling
  // pointer.
  info_.preference_file = nullptr;
  preference_file_.reset();
  Own<IniFile> ini = MakeOwn<IniFile>();
  if (!ini) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(LoadProfilePreferences(folders_, ini.get()));
  info_.preference_file = ini.get();
  preference_file_ = std::move(ini);
  return STATUS_OK;
}

Status CoreStartup::InitCore() {
  RETURN_IF_ERROR(InstallCoreModules());
  // The copy keeps the file pointer for this start, while info_ drops it because ownership is
  // about to leave. Another InitCore needs OpenPreferences again to have a file.
  CoreStartupInfo info = info_;
  info_.preference_file = nullptr;
  Own<IniFile> file = std::move(preference_file_);
  const Status status = RecoveryFrame::Run([&info] { g_core.InitModules(info); });
  // The preference module takes the file over as its Init begins; a start
  // that fails before it gets there leaves the file to us.
  if (status.IsOk() || g_core.InitIndex() >= PrefModule::SLOT) static_cast<void>(file.release());
  // A file that was not taken over is still owned here and is freed on return.
  RETURN_IF_ERROR(status);
  return RegisterCoreInternalSources();
}

Status CoreStartup::ShutDown() {
  // Committing needs the preference module's store, so it precedes the teardown, which runs even
  // if a write failed.
  Status status = CommitCorePreferences();
  g_core.DestroyModules();
  return status;
}
