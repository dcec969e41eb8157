// RenderHost: the tool's host callback. It only records what the core
// reports and wakes the main thread; it never calls back into the
// embedding interface, which would deadlock the core thread.
//
// Threads: OnHostMessage runs on the core thread; everything else on the
// main thread. One host per process: the callback carries no host data.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "embed/druv_host_message.h"

// Host messages the tool waits for.
inline constexpr int32_t HOST_LOADING_FINISHED = 8;
inline constexpr int32_t HOST_PAINT_DONE = 64;
// The loading record's phase word for code 8: 3 when the load was stopped
// or failed. A code 8 whose message-id word is set hands out a URL instead.
inline constexpr int LOADING_WORD_MESSAGE_ID = 5;
inline constexpr int LOADING_WORD_PHASE = 7;
inline constexpr intptr_t LOADING_PHASE_FAILED = 3;

struct RenderHostState {
  int32_t messages = 0;
  int32_t loads_finished = 0;
  intptr_t last_phase = 0;
  int32_t paints_done = 0;
  // The screen's asks to be painted: something shown changed.
  int32_t paint_requests = 0;
};

class RenderHost {
 public:
  using Clock = std::chrono::steady_clock;

  static RenderHost& Get();
  static int32_t OnHostMessage(void* instance, void* window, int32_t code,
                               DruvHostMessage* message) noexcept;

  // Waits until the predicate holds for the state or the deadline passes;
  // the last state seen either way. False at the deadline.
  template <typename Predicate>
  bool WaitUntil(Predicate holds, Clock::time_point deadline, RenderHostState* seen) {
    std::unique_lock<std::mutex> lock(lock_);
    bool held = wake_.wait_until(lock, deadline, [&] { return holds(state_); });
    *seen = state_;
    return held;
  }
  RenderHostState State();
  void Reset();

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  RenderHostState state_;
};
