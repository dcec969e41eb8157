// A fresh g_core on a manual clock for each test, torn down after it.
#pragma once

#include <gtest/gtest.h>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCoreClock(&clock_);
    ASSERT_TRUE(Core::Create().IsOk());
  }
  void TearDown() override {
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    SetCoreClock(nullptr);
  }
  Status InitCore() {
    return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); });
  }
  // Runs slices until nothing is due now; answers the messages handled.
  int RunDue() {
    int handled_count = 0;
    for (;;) {
      bool handled = false;
      int32_t wait = g_core.RunSlice(&handled);
      if (handled) ++handled_count;
      if (wait != 0) return handled_count;
    }
  }

  ManualClock clock_{1000, 1.6e12};
};
