// DruvHostSender: how a listener reaches the host: the instance's callback
// with the instance as data, and the UTF-8 copies of the core's texts that
// a message carries for the length of the call.
//
// Threads: the core thread (the thread that runs implementations).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/byte_string.h"
#include "embed/druv_host_message.h"

class DruvInstance;

class DruvHostSender {
 public:
  explicit DruvHostSender(DruvInstance* instance) noexcept : instance_(instance) {}

  // The host's answer; 0 without instance or callback.
  int32_t Send(void* window, int32_t code, DruvHostMessage* message) const;
  DruvInstance* Instance() const { return instance_; }

 private:
  DruvInstance* instance_;
};

// A UTF-8 copy of a core text for one message. A text that cannot be
// converted is the shared empty text, or "OOM" where the message asks so.
class HostText {
 public:
  explicit HostText(std::u16string_view text, bool oom_on_failure = false);
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  const char* CStr() const { return failed_ ? failure_text_ : text_.CStr(); }
  intptr_t Word() const { return reinterpret_cast<intptr_t>(CStr()); }
  bool Failed() const { return failed_; }

 private:
  ByteString text_;
  bool failed_ = false;
  const char* failure_text_ = "";
};
