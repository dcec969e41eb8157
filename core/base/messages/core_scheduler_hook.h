// CoreSchedulerHook: how the core asks its host for run slices. The embedding
// layer installs one and clears it before its instance goes.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class CoreSchedulerHook {
 public:
  virtual ~CoreSchedulerHook();
  // Asks for a run slice within delay_ms (0: as soon as possible).
  virtual void RequestRun(int32_t delay_ms) = 0;
  // Runs one slice now, nested in the caller; 0, or -2 / -1 when the host
  // could not.
  virtual Status RunNow() = 0;

  // What RunNow answers for the host's answer to its run request: -2 for the
  // host's -1 (it ran short of memory), -1 for any other non-zero answer,
  // else 0.
  [[nodiscard]] static Status StatusFromHostAnswer(intptr_t host_answer);
};
