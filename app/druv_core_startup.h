// DruvCoreStartup: what stands behind the embedding calls until the
// embedding layer builds its own globals and instance. The globals are the
// device clock and g_core; the instance is the program's start-up over the
// profile folders, the language file, the three preference files and the
// real modules, and its destruction commits the preferences and destroys
// the modules. Calls without a body answer 1 (not available).
//
// Threads: as DruvImplementation: the calling thread in direct mode, the
// core thread afterwards.
#pragma once

#include "app/core_startup.h"
#include "core/base/memory/own.h"
#include "embed/druv_implementation.h"
#include "platforms/winmob/port/port_time.h"

class DruvCoreStartup : public DruvImplementation {
 public:
  // Device set-up between the folders and the language (the program makes
  // its profile folders and installs its shipped files there); may be null.
  using PrepareDevice = Status (*)(const FolderTable& folders);

  explicit DruvCoreStartup(PrepareDevice prepare = nullptr) noexcept : prepare_(prepare) {}
  ~DruvCoreStartup() override;

  int32_t InitGlobals() override;
  int32_t DestroyGlobals() override;
  int32_t CreateInstance(void** out, DruvHostCallback callback, const void* startup_info) override;
  int32_t DestroyInstance(void* instance) override;
  int32_t RunCoreSlice(void* instance, bool* handled) override;
  void Run(DruvCallRecord* record) override;

  // The status of the last instance's preference commit.
  Status CommitStatus() const { return commit_status_; }

 private:
  // The core's answer for a failed step: -1 for memory, else 1.
  static int32_t Answer(Status status);

  PrepareDevice prepare_;
  Own<DeviceClock> clock_;
  bool clock_running_ = false;
  Own<CoreStartup> startup_;
  DruvHostCallback host_callback_ = nullptr;
  Status commit_status_ = STATUS_OK;
};
