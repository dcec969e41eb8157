// DruvDeviceInstanceSetup: the device's part in the embedding instance: the
// port learns the profile folders (and the device installs its shipped
// files there) and reaches the host through the instance, the language of the system's user
// interface, the real modules with the host interface module in slot 20, and the window controls of
// its manager, and the input manager that lives beside them.
//
// Threads: the thread that runs implementations.
#pragma once

#include "app/druv_device_port_environment.h"
#include "app/druv_host_input.h"
#include "core/base/memory/own.h"
#include "embed/druv_instance_setup.h"
#include "embed/window_control/window_control_manager.h"

class DruvDeviceInstanceSetup final : public DruvInstanceSetup {
 public:
  // Device set-up once the folders are known; may be null.
  using PrepareDevice = Status (*)(const FolderTable& folders);

  explicit DruvDeviceInstanceSetup(PrepareDevice prepare = nullptr) noexcept : prepare_(prepare) {}
  ~DruvDeviceInstanceSetup() override;
  DruvDeviceInstanceSetup(const DruvDeviceInstanceSetup&) = delete;
  DruvDeviceInstanceSetup& operator=(const DruvDeviceInstanceSetup&) = delete;

  [[nodiscard]] Status PrepareFolders(const FolderTable& folders) override;
  [[nodiscard]] Status ChooseLanguageFile(UniString* name) override;
  bool FileExists(const uni_char* path) override;
  [[nodiscard]] Status InstallModules() override;
  [[nodiscard]] Status ModulesReady() override;
  void FoldersGone() override;
  DruvWindowControlManager* WindowControls() override { return host_interface_.Manager(); }
  // The program's input manager; null while another router is current.
  InputRouter* Router() const noexcept { return input_.Router(); }

 private:
  PrepareDevice prepare_;
  Own<DruvDevicePortEnvironment> environment_;
  HostInterfaceModule host_interface_;
  const FolderTable* folders_ = nullptr;
  DruvHostInput input_;
};
