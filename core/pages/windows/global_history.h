// GlobalHistory: the user's record of the pages visited in every window,
// which the user-data layer keeps. Windows add to it as titles arrive; with
// none installed nothing is recorded.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class GlobalHistory {
 public:
  virtual ~GlobalHistory() = default;
  // One visit: the address (never with its password), the page's title,
  // the time in seconds and the two words the entry carries.
  virtual Status AddEntry(std::u16string_view url, std::u16string_view title, uint32_t seconds,
                          int32_t first, int32_t second) = 0;

  // Not owned; null: none.
  static GlobalHistory* Current() noexcept { return current_; }
  static void Install(GlobalHistory* history) noexcept { current_ = history; }

 private:
  static inline GlobalHistory* current_ = nullptr;
};
