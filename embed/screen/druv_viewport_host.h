// DruvViewportHost: what the embedding layer gives the pan-and-zoom views of
// its windows: the shared screen's lock, its zoom limits and sizes as one
// record, the two requests to the core (scroll the window's document, set
// its zoom), the clock, the core thread and where a window lies. The
// screen's module installs it while the screen exists.
//
// Threads: the UI thread and the core thread. The screen record is read
// under the screen's lock into a copy of the calling thread's own, so
// neither thread sees the other's half-made record.
#pragma once

#include "core/port/port_view.h"

class DruvScreen;

class DruvViewportHost : public PortViewHost {
 public:
  explicit DruvViewportHost(DruvScreen* screen) noexcept : screen_(screen) {}

  void Lock() override;
  void Unlock() override;
  const PortViewScreen& GetScreen() override;
  // Marshalled to the core thread; 0, or the call's failure.
  int32_t ScrollCore(PortWindow* window, int32_t x, int32_t y) override;
  int32_t ZoomCore(PortWindow* window, int32_t percent) override;
  void GetTickTime(uint32_t* seconds, uint32_t* milliseconds) override;
  void* GetCoreThread() override;
  // On the core thread: the instance's windows are its own.
  bool GetWindowPosition(PortWindow* window, int32_t* x, int32_t* y) override;

  // The record as the screen holds it now.
  static void Fill(DruvScreen* screen, PortViewScreen* out);

 private:
  DruvScreen* screen_;
};
