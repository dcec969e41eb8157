// DruvSystemScreen: the screen's device over the system: its critical
// sections for the screen lock and the device screen's size. The system
// metrics of the screen are the display's resolution as the screen's
// device context reports it.
//
// Threads: any thread.
#pragma once

#include "embed/screen/druv_screen_device.h"

class DruvSystemScreen : public DruvScreenDevice {
 public:
  void* CreateLock() override;
  void EnterLock(void* lock) override;
  void LeaveLock(void* lock) override;
  void DeleteLock(void* lock) override;
  int32_t GetSystemMetrics(int32_t index) override;
};
