// The program's entry point: starts the clock, builds the core and its
// start-up record on the device, initialises the modules, runs the core's
// messages until nothing is due and takes it all down again.
#include <cstdio>

#include <wince/window.h>

#include "core/base/module/core.h"
#include "core/base/time/core_clock.h"
#include "app/core_startup.h"
#include "platforms/winmob/port/port_time.h"
#include "platforms/winmob/tavik/start_core.h"

namespace {

bool PumpWindowMessages() {
  bool any = false;
  wince::MSG message;
  while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) {
    wince::DispatchMessageW(&message);
    any = true;
  }
  return any;
}

// Runs window messages and slices until neither has anything due; the
// memory monitor's timer stays queued for as long as the core lives, so an
// empty queue never comes.
void RunUntilIdle() {
  for (;;) {
    bool pumped = PumpWindowMessages();
    bool handled = false;
    int32_t wait = g_core.RunSlice(&handled);
    if (!pumped && !handled && wait != 0) return;
  }
}

int RunNimbo() {
  if (Core::Create().IsError()) return 1;
  Status status = STATUS_OK;
  {
    CoreStartup startup;
    status = StartCore(&startup);
    if (status.IsOk()) RunUntilIdle();
    Status shut_down = startup.ShutDown();
    if (shut_down.IsError()) std::fprintf(stderr, "Nimbo could not save its preferences (%d)\n", shut_down.Value());
  }
  Core::Delete();
  return status.IsOk() ? 0 : 1;
}

}  // namespace

int main() {
  // Before any timer: the core reads the device's calibrated clock.
  StartClockCalibration();
  DeviceClock clock;
  SetCoreClock(&clock);
  int code = RunNimbo();
  SetCoreClock(nullptr);
  StopClockCalibration();
  if (code != 0) std::fprintf(stderr, "Could not initialize Nimbo\n");
  return code;
}
