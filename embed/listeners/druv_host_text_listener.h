// DruvHostTextListener: a page's texts for the host (66) and its question
// for one (65). The host's answer in w1 is read only when it set one: a
// null word is no text, and the bytes are UTF-8.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "embed/listeners/druv_host_sender.h"
#include "embed/window_control/window_listeners.h"

class DruvHostTextListener final : public WindowHostTextListener {
 public:
  static constexpr int32_t CODE_TEXT_QUERY = 65;
  static constexpr int32_t CODE_TEXT_PAIR = 66;

  DruvHostTextListener(DruvInstance* instance, void* window) noexcept : sender_(instance), window_(window) {}

  Status QueryText(std::u16string_view text, UniString* out) override;
  void TextPair(std::u16string_view first, std::u16string_view second) override;

 private:
  DruvHostSender sender_;
  void* window_;
};
