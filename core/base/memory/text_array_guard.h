// TextArrayGuard: frees the texts a caller copied while it builds a list
// value, should a raise pass before the texts are handed on. The record is
// the caller's; on the normal path the caller pops the guard and frees the
// texts itself (FreeTexts), once the value that copied them is made.
#pragma once

#include <cstdint>
#include <exception>

#include "core/base/strings/uni_char.h"

struct TextArrayRecord {
  static constexpr int32_t CAPACITY = 30;

  uni_char* texts[CAPACITY] = {};
  int32_t count = 0;

  // False when the record is full; the caller then keeps the text.
  bool Add(uni_char* text) noexcept {
    if (count >= CAPACITY) return false;
    texts[count++] = text;
    return true;
  }
  // Frees the first count texts (CoreFree) and empties the record.
  void FreeTexts() noexcept;
};

class TextArrayGuard {
 public:
  explicit TextArrayGuard(TextArrayRecord* record) noexcept
      : record_(record), pending_(std::uncaught_exceptions()) {}
  TextArrayGuard(const TextArrayGuard&) = delete;
  TextArrayGuard& operator=(const TextArrayGuard&) = delete;
  ~TextArrayGuard() {
    if (record_ && std::uncaught_exceptions() > pending_) record_->FreeTexts();
  }
  void Pop() noexcept { record_ = nullptr; }

 private:
  TextArrayRecord* record_;
  int pending_;
};
