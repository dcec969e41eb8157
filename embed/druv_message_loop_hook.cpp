/*
 * Turns the core's scheduling requests into host messages. Without a callback Send answers 0, so
 * RunNow reports success although no slice ran.
 */
#include "embed/druv_message_loop_hook.h"

#include "embed/druv_numbers.h"

intptr_t DruvMessageLoopHook::Send(intptr_t delay) {
  if (!callback_) return 0;
  DruvHostMessage message;
  message.words[0] = delay;
  return callback_(instance_, nullptr, DRUV_HOST_RUN_REQUEST, &message);
}

void DruvMessageLoopHook::RequestRun(int32_t delay_ms) { static_cast<void>(Send(delay_ms)); }

Status DruvMessageLoopHook::RunNow() { return StatusFromHostAnswer(Send(-1)); }
