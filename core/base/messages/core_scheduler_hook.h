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
  // Runs one slice now, nested in the caller; STATUS_OK, or STATUS_NO_MEMORY /
  // STATUS_ERROR when the host could not.
  virtual Status RunNow() = 0;

  // What RunNow answers for the host's answer to its run request:
  // STATUS_NO_MEMORY for the host's -1 (it ran short of memory), STATUS_ERROR
  // for any other non-zero answer, else STATUS_OK.
  [[nodiscard]] static Status StatusFromHostAnswer(intptr_t host_answer);
};
