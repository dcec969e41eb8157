#include "app/druv_device_instance_setup.h"

#include <wince/file.h>

#include "app/core_composition.h"
#include "core/base/module/core.h"
#include "platforms/winmob/port/language_file.h"

DruvDeviceInstanceSetup::~DruvDeviceInstanceSetup() { FoldersGone(); }

Status DruvDeviceInstanceSetup::PrepareFolders(const FolderTable& folders) {
  folders_ = &folders;
  environment_ = MakeOwn<DruvDevicePortEnvironment>(&folders);
  if (!environment_) return STATUS_NO_MEMORY;
  SetPortEnvironment(environment_.get());
  return prepare_ ? prepare_(folders) : STATUS_OK;
}

Status DruvDeviceInstanceSetup::ChooseLanguageFile(UniString* name) {
  return GetLanguageFileName(name);
}

bool DruvDeviceInstanceSetup::FileExists(const uni_char* path) {
  return wince::GetFileAttributesW(path) != wince::INVALID_FILE_ATTRIBUTES;
}

Status DruvDeviceInstanceSetup::InstallModules() {
  RETURN_IF_ERROR(InstallCoreModules());
  RETURN_IF_ERROR(input_.Create());
  return g_core.InstallModule(HostInterfaceModule::SLOT, &host_interface_);
}

Status DruvDeviceInstanceSetup::ModulesReady() {
  RETURN_IF_ERROR(RegisterCoreInternalSources());
  // Started with the core rather than by the first page, so the engine's
  // service watches its heap and hears the collect message from the start.
  RETURN_IF_ERROR(StartCoreScriptEngine());
  if (folders_) RETURN_IF_ERROR(input_.LoadShortcuts(*folders_));
  WindowControlManager* manager = host_interface_.Manager();
  if (!manager || !manager->Register()) return STATUS_ERROR;
  return STATUS_OK;
}

void DruvDeviceInstanceSetup::FoldersGone() {
  // The windows and modules that kept targets in the router are gone.
  input_.Destroy();
  folders_ = nullptr;
  if (environment_ && GetPortEnvironment() == environment_.get()) SetPortEnvironment(nullptr);
  environment_.reset();
}
