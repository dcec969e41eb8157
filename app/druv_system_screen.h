// DruvSystemScreen: the screen's device over the system: its critical
// sections for the screen lock and the device screen's size. The system
// metrics of the screen are the display's resolution as the screen's
// device context reports it. While it lives, host views paint through the
// platform's screens and bitmap views are sections of the system's drawing;
// the ones installed before come back when it goes.
//
// Threads: any thread.
#pragma once

#include "app/druv_bitmap_surfaces.h"
#include "embed/druv_host_view.h"
#include "embed/screen/druv_screen_device.h"
#include "platforms/winmob/port/views/screen_thumbnail.h"
#include "platforms/winmob/port/views/screen_view.h"

class DruvSystemScreen : public DruvScreenDevice {
 public:
  DruvSystemScreen() noexcept;
  ~DruvSystemScreen() override;
  DruvSystemScreen(const DruvSystemScreen&) = delete;
  DruvSystemScreen& operator=(const DruvSystemScreen&) = delete;

  void* CreateLock() override;
  void EnterLock(void* lock) override;
  void LeaveLock(void* lock) override;
  void DeleteLock(void* lock) override;
  int32_t GetSystemMetrics(int32_t index) override;

 private:
  DruvGdiBitmapSurfaces bitmap_surfaces_;
  DruvPlatformViewScreens<ScreenView> view_screens_;
  // What was installed before, given back when this one goes.
  DruvBitmapSurfaceFactory* previous_surfaces_ = nullptr;
  DruvViewScreenFactory* previous_screens_ = nullptr;
};
