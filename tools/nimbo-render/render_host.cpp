/*
 * Counts the core's messages under one mutex and wakes the waiters in WaitUntil, which test the
 * counters and so cannot miss a message that came before they began to wait.
 */
#include "tools/nimbo-render/render_host.h"

#include "platforms/winmob/port/views/screen_view.h"

RenderHost& RenderHost::Get() {
  static RenderHost host;
  return host;
}

int32_t RenderHost::OnHostMessage(void*, void*, int32_t code, DruvHostMessage* message) noexcept {
  RenderHost& host = Get();
  {
    std::lock_guard<std::mutex> guard(host.lock_);
    ++host.state_.messages;
    // A code 8 with a null message or a non-zero message id raises only the total; last_phase
    // stays as it was.
    if (code == HOST_LOADING_FINISHED && message &&
        message->words[LOADING_WORD_MESSAGE_ID] == 0) {
      ++host.state_.loads_finished;
      host.state_.last_phase = message->words[LOADING_WORD_PHASE];
    } else if (code == HOST_PAINT_DONE) {
      ++host.state_.paints_done;
    } else if (code == HOST_MESSAGE_SCREEN_PAINT_REQUEST) {
      ++host.state_.paint_requests;
    }
  }
  host.wake_.notify_all();
  // A URL handed out (code 8 with a message id) is not taken: non-zero.
  return code == HOST_LOADING_FINISHED ? 1 : 0;
}

RenderHostState RenderHost::State() {
  std::lock_guard<std::mutex> guard(lock_);
  return state_;
}

void RenderHost::Reset() {
  std::lock_guard<std::mutex> guard(lock_);
  state_ = RenderHostState{};
}
