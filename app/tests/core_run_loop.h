// The composition tests' main loop: window messages go to their procedures
// and the core runs its due messages, as the program's own loop does,
// until neither has anything left to do now.
#pragma once

#include <wince/window.h>

#include <chrono>

#include "core/base/module/core.h"

namespace app_test {

// Window messages, then every due core message, until both are idle.
inline void RunCoreUntilIdle() {
  for (;;) {
    wince::MSG message;
    bool pumped = false;
    while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) {
      wince::DispatchMessageW(&message);
      pumped = true;
    }
    bool handled = false;
    const int32_t wait = g_core.RunSlice(&handled);
    if (!pumped && !handled && wait != 0) return;
  }
}

// Waits for input in short steps and runs the loop until `done` holds or
// the time is up; answers `done` at the end.
template <class Done>
bool RunCoreUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, 10, wince::QS_ALLINPUT);
    RunCoreUntilIdle();
  }
  return done();
}

}  // namespace app_test
