// DruvScreenDevice: what the screen needs of the device: a recursive lock
// that the UI thread and the core thread share, and the device screen's
// size as the system metrics give it. app/ installs one over the platform
// before the screen's module starts; tests install a double.
//
// Threads: any thread; Install before the core starts and after it ends.
#pragma once

#include <cstdint>

class DruvScreenDevice {
 public:
  static constexpr int32_t SM_CXSCREEN = 0;
  static constexpr int32_t SM_CYSCREEN = 1;

  virtual ~DruvScreenDevice() = default;

  // A recursive lock; null when it cannot be made.
  virtual void* CreateLock() = 0;
  virtual void EnterLock(void* lock) = 0;
  virtual void LeaveLock(void* lock) = 0;
  virtual void DeleteLock(void* lock) = 0;
  // The system metric of that index (pixels for the two above).
  virtual int32_t GetSystemMetrics(int32_t index) = 0;

  // The device the screen and the screen information use; null for none.
  static void Install(DruvScreenDevice* device) noexcept;
  static DruvScreenDevice* Installed() noexcept;
};
