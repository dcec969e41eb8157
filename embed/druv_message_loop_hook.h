// DruvMessageLoopHook: the core's scheduler hook while an instance lives. It
// asks the host for run slices with host message 58, whose first word is the
// delay in milliseconds or -1 for a slice at once.
//
// Threads: called by the core, on whichever thread runs it.
#pragma once

#include <cstdint>

#include "core/base/messages/core_scheduler_hook.h"
#include "embed/druv_host_message.h"

class DruvMessageLoopHook : public CoreSchedulerHook {
 public:
  DruvMessageLoopHook(void* instance, DruvHostCallback callback) noexcept
      : instance_(instance), callback_(callback) {}

  void RequestRun(int32_t delay_ms) override;
  // The host's -1 is STATUS_NO_MEMORY, any other non-zero answer STATUS_ERROR.
  Status RunNow() override;

 private:
  intptr_t Send(intptr_t delay);

  void* instance_;
  DruvHostCallback callback_;
};
