// DruvDevicePlatform: the embedding layer's platform over the device's
// kernel objects, threads and window messages, with the core thread's own
// steps: its network window as it starts (before the modules, so that the
// connection manager finds it) and the core message window "NBMAINTHREAD"
// once its start-up loop ends.
#pragma once

#include "embed/druv_platform.h"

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
};
