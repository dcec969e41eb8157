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
  // Wraps within the 31 bits, as the word does.
  void AddWidth(int32_t delta) noexcept override {
    SetWidth(
        static_cast<int32_t>(static_cast<uint32_t>(GetWidth()) + static_cast<uint32_t>(delta)));
  }
  int32_t GetHeight() const noexcept override { return 0; }
  int32_t GetBaseline() noexcept override { return 0; }
  bool IsInline() const noexcept override { return true; }
  // From the start the width begins again at 0; the box's child walk does
  // the rest.
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  int32_t OnLoadProgress(LayoutPageDocument* document) noexcept override;

 private:
  static constexpr uint32_t PENDING_BIT = 0x80000000u;
  uint32_t word_ = 0;
};

// The image-map rule inline and container contents share: an image, input
// or object with a usemap whose size became known is laid out again as an
// image when the window keeps maps as images. True when it marked.
bool MarkImageMapForImage(MarkupNode* element, LayoutPageDocument* document) noexcept;
