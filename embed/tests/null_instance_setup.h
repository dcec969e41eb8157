// A device setup with nothing behind it but the window controls it is
// given (none by default): for an instance made without a core, as the
// listener tests and fuzz targets that only need its callback and its
// pending requests make it, or over a core whose modules are already in.
#pragma once

#include "embed/druv_instance_setup.h"

class NullInstanceSetup final : public DruvInstanceSetup {
 public:
  Status PrepareFolders(const FolderTable&) override { return STATUS_OK; }
  Status ChooseLanguageFile(UniString* name) override { return name->Set(u""); }
  bool FileExists(const uni_char*) override { return false; }
  Status InstallModules() override { return STATUS_OK; }
  Status ModulesReady() override { return STATUS_OK; }
  void FoldersGone() override {}
  DruvWindowControlManager* WindowControls() override { return manager; }

  DruvWindowControlManager* manager = nullptr;
};
