#include "app/druv_core_startup.h"

#include "core/base/module/core.h"
#include "embed/calls/druv_call_router.h"

DruvCoreStartup::~DruvCoreStartup() {
  // A host that never shut down: leave no clock behind that reads a freed object.
  if (clock_ && CurrentCoreClock() == clock_.get()) SetCoreClock(nullptr);
  if (clock_running_) StopClockCalibration();
}

int32_t DruvCoreStartup::Answer(Status status) { return status == STATUS_NO_MEMORY ? -1 : 1; }

int32_t DruvCoreStartup::InitGlobals() {
  if (clock_) return 1;
  clock_ = MakeOwn<DeviceClock>();
  if (!clock_) return -1;
  // Before any timer: the core reads the device's calibrated clock.
  StartClockCalibration();
  clock_running_ = true;
  SetCoreClock(clock_.get());
  Status status = Core::Create();
  if (status.IsOk()) return 0;
  SetCoreClock(nullptr);
  StopClockCalibration();
  clock_running_ = false;
  clock_.reset();
  return Answer(status);
}

int32_t DruvCoreStartup::DestroyGlobals() {
  if (!clock_) return -2;
  if (Core::Exists()) Core::Delete();
  SetCoreClock(nullptr);
  StopClockCalibration();
  clock_running_ = false;
  clock_.reset();
  return 0;
}

int32_t DruvCoreStartup::CreateInstance(void** out, DruvHostCallback callback, const void*) {
  *out = nullptr;
  if (!Core::Exists()) return -2;
  if (startup_) return 1;
  Own<CoreStartup> startup = MakeOwn<CoreStartup>();
  if (!startup) return -1;
  Status status = startup->BuildFolders();
  if (status.IsOk() && prepare_) status = prepare_(startup->Folders());
  if (status.IsOk()) status = startup->ChooseLanguage();
  if (status.IsOk()) status = startup->OpenPreferences();
  if (status.IsOk()) status = startup->InitCore();
  if (status.IsError()) {
    // Whatever the modules built comes down again.
    static_cast<void>(startup->ShutDown());
    return Answer(status);
  }
  host_callback_ = callback;
  startup_ = std::move(startup);
  *out = startup_.get();
  return 0;
}

int32_t DruvCoreStartup::DestroyInstance(void* instance) {
  if (!instance || instance != startup_.get()) return -2;
  commit_status_ = startup_->ShutDown();
  startup_.reset();
  host_callback_ = nullptr;
  return 0;
}

int32_t DruvCoreStartup::RunCoreSlice(void*, bool* handled) { return g_core.RunSlice(handled); }

void DruvCoreStartup::Run(DruvCallRecord* record) {
  // Each call's row makes its checks first (20 for a missing window of
  // type 271); a call whose body has not landed answers 1.
  DruvRouteCall(record);
}
