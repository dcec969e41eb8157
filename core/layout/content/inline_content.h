// InlineContent: the content of inline and run-in boxes. Its one word keeps
// the width laid out so far (31 bits, signed) and the reflow-pending mark
// (bit 31).
#pragma once

#include <cstdint>

#include "core/layout/content/box_content.h"

class InlineContent : public BoxContent {
 public:
  InlineContent() noexcept = default;

  bool IsReflowPending() const noexcept override { return (word_ & PENDING_BIT) != 0; }
  void SetReflowPending(bool pending) noexcept override {
    word_ = pending ? word_ | PENDING_BIT : word_ & ~PENDING_BIT;
  }
  // The 31-bit width, sign-extended.
  int32_t GetWidth() const noexcept override { return static_cast<int32_t>(word_ << 1) >> 1; }
  void SetWidth(int32_t width) noexcept {
    word_ = (word_ & PENDING_BIT) | (static_cast<uint32_t>(width) & ~PENDING_BIT);
  }
  void AddWidth(int32_t delta) noexcept { SetWidth(GetWidth() + delta); }
  int32_t GetHeight() const noexcept override { return 0; }
  bool IsInline() const noexcept override { return true; }

 private:
  static constexpr uint32_t PENDING_BIT = 0x80000000u;
  uint32_t word_ = 0;
};
