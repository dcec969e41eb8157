// DruvCoreStartup: the program's implementation behind the embedding calls:
// the embedding layer's own globals, instance and routed calls over the
// device's setup (clock, g_core, font engine, profile folders, language,
// real modules and window controls). At the program's end the core's
// storage goes too, and the last preference commit is kept for the caller.
//
// Threads: as DruvImplementation: the calling thread in direct mode, the
// core thread afterwards.
#pragma once

#include "app/druv_device_core_setup.h"
#include "app/druv_device_instance_setup.h"
#include "embed/druv_embedding.h"
#include "embed/druv_implementation.h"

class DruvCoreStartup : public DruvImplementation {
 public:
  // Device set-up between the folders and the language (the program makes
  // its profile folders and installs its shipped files there); may be null.
  using PrepareDevice = DruvDeviceInstanceSetup::PrepareDevice;

  explicit DruvCoreStartup(PrepareDevice prepare = nullptr) noexcept
      : instance_setup_(prepare), embedding_(&core_setup_, &instance_setup_) {}

  int32_t InitGlobals() override { return embedding_.InitGlobals(); }
  int32_t DestroyGlobals() override;
  int32_t CreateInstance(void** out, DruvHostCallback callback, const void* startup_info) override {
    return embedding_.CreateInstance(out, callback, startup_info);
  }
  int32_t DestroyInstance(void* instance) override;
  int32_t RunCoreSlice(void* instance, bool* handled) override {
    return embedding_.RunCoreSlice(instance, handled);
  }
  // Key events go to the input manager; pointer events go to the views and
  // then to the manager's gesture tracking.
  void Run(DruvCallRecord* record) override;

  // The program's input manager while an instance lives; null otherwise.
  InputRouter* Router() const noexcept { return instance_setup_.Router(); }

  // The status of the last instance's preference commit.
  Status CommitStatus() const { return commit_status_; }

 private:
  DruvDeviceCoreSetup core_setup_;
  DruvDeviceInstanceSetup instance_setup_;
  DruvEmbedding embedding_;
  Status commit_status_ = STATUS_OK;
};
