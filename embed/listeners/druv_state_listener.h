// DruvStateListener: a window's state values as host message 27 (one word
// of eight set) and the memory notices 36 and 37.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "embed/listeners/druv_host_sender.h"
#include "embed/window_control/window_listeners.h"

class DruvStateListener final : public WindowStateListener {
 public:
  static constexpr int32_t CODE_STATE = 27;
  static constexpr int32_t CODE_OUT_OF_MEMORY = 36;
  static constexpr int32_t CODE_MEMORY_LOW = 37;

  DruvStateListener(DruvInstance* instance, void* window) noexcept : sender_(instance), window_(window) {}

  // Methods 1 to 7; a value out of the method's range sends nothing.
  void OnStateValue(int32_t method, int32_t value) override;
  void OnStateReset() override;
  int32_t OnOutOfMemory() override { return sender_.Send(nullptr, CODE_OUT_OF_MEMORY, nullptr); }
  int32_t OnMemoryLow() override { return sender_.Send(nullptr, CODE_MEMORY_LOW, nullptr); }

 private:
  DruvHostSender sender_;
  void* window_;
};
