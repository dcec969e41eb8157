// DruvDevicePlatform: the embedding layer's platform over the device's
// kernel objects, threads and window messages, with the core thread's own
// steps: its network window as it starts (before the modules, so that the
// connection manager finds it) and the core message window "NBMAINTHREAD"
// once its start-up loop ends. While the core thread runs, the device's
// power manager is the embedding layer's backlight, the device's DRM
// store keeps the local files it is handed and its volumes tell their room.
#pragma once

#include "embed/calls/druv_call_services.h"
#include "embed/druv_platform.h"

class DruvDeviceBacklight final : public DruvBacklight {
 public:
  void AddUser(int32_t power_state) override;
  void Release(bool all) override;
  void ResetIdleTimer() override;
};

class DruvDeviceDrmStore final : public DruvLocalDrmStore {
 public:
  bool Store(std::u16string_view file, std::string_view mime_type, bool force) override;
};

// The free bytes of the volume a file would be written to.
class DruvDeviceStoreSpace final : public DruvStoreSpace {
 public:
  int64_t FreeBytes(std::u16string_view path) override;
};

class DruvDevicePlatform : public DruvPlatform {
 public:
  void* CreateEvent(const char16_t* name) override;
  void SetEvent(void* event) override;
  bool WaitForEvent(void* event) override;
  void CloseHandle(void* handle) override;
  void* StartThread(ThreadEntry entry, void* parameter, uint32_t* thread_id) override;
  void* DuplicateCurrentThread() override;
  void WaitForThread(void* thread) override;
  uint32_t CurrentThreadId() override;
  void SetThreadPriority(void* thread, int priority) override;
  uint32_t TickCount() override;
  bool DispatchWindowMessage() override;
  void WaitForEventOrInput(void* event, int32_t timeout_ms) override;
  Status StartCoreThreadServices() override;
  Status CreateCoreMessageWindow() override;
  void EndCoreThreadServices() override;

 private:
  DruvDeviceBacklight backlight_;
  DruvDeviceDrmStore drm_store_;
  DruvDeviceStoreSpace store_space_;
};
