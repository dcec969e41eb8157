// A fresh device root and a fresh g_core on a manual core clock per test.
#pragma once

#include <gtest/gtest.h>
#include <wince/testing/device_fixture.h>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "platforms/winmob/port/port_time.h"

// Setup goes from device to clock to core, and teardown runs the other way, so modules are
// destroyed while the core, the clock and the device still exist.
class PortFixture : public wince::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    ForgetClockState();
    SetCoreClock(&clock_);
    ASSERT_TRUE(Core::Create().IsOk());
  }
  void TearDown() override {
    StopTimeZoneRefresher();
    ForgetClockState();
    // Teardown also runs after a failed SetUp, when there may be no core to destroy.
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    SetCoreClock(nullptr);
    DeviceFixture::TearDown();
  }
  Status InitCore() {
    // InitModules reports failure by raising; the frame turns that into a Status.
    return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); });
  }
  // Counts the slices that handled something and stops at the first non-zero wait. The clock is
  // manual, so work due later stays pending.
  int RunDue() {
    int count = 0;
    for (;;) {
      bool handled = false;
      int32_t wait = g_core.RunSlice(&handled);
      if (handled) ++count;
      if (wait != 0) return count;
    }
  }

  ManualClock clock_{1000, 1.6e12};
};
