// The records boxes are assembled from: their entry in a stacking context's
// z-order list, the z-order list of a context they head, their entry in a
// formatting context's float list, the float and deferred-box lists of a
// context they head, the offsets of relative boxes, the record of
// absolutely positioned boxes and the marker of list items. Each entry
// leaves its list when destroyed; each list lets go of its entries. The
// operations on the lists come with float and positioned layout.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"

class LayoutNode;
class MarkupNode;

// A box's entry in the z-ordered list of its stacking context.
class ZOrderEntry : public ListItem {
 public:
  explicit ZOrderEntry(MarkupNode* element) noexcept : element_(element) {}

  MarkupNode* GetElement() const noexcept { return element_; }
  int32_t GetZ() const noexcept { return z_; }
  void SetZ(int32_t z) noexcept { z_ = z; }

 private:
  MarkupNode* element_;
  int32_t z_ = 0;
};

// The z-order list a stacking context heads: its entries by ascending z,
// and those waiting to be put back in order.
class ZOrderList {
 public:
  ListHead* Ordered() noexcept { return &ordered_; }
  ListHead* Pending() noexcept { return &pending_; }
  int32_t GetWord() const noexcept { return word_; }

 private:
  ListHead ordered_;
  ListHead pending_;
  int32_t word_ = 0;
};

// A float's entry in its formatting context's float list.
class FloatEntry : public ListItem {
 public:
  explicit FloatEntry(LayoutNode* box) noexcept : box_(box) {}
  LayoutNode* GetBox() const noexcept { return box_; }

 private:
  LayoutNode* box_;
};

// The lists a formatting context heads: its placed floats, and the boxes
// whose layout waits until an element inside the context ends.
class FormattingContextLists {
 public:
  ListHead* Floats() noexcept { return &floats_; }
  ListHead* Deferred() noexcept { return &deferred_; }

 private:
  ListHead floats_;
  ListHead deferred_;
};

// The offsets of a relatively positioned block, set together.
struct RelativeOffsets {
  int32_t vertical = 0;
  int16_t horizontal = 0;
};

// The record of an absolutely positioned block; the top bit of its first
// word marks a fixed one.
struct AbsolutePositionRecord {
  static constexpr uintptr_t FIXED_BIT = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 1);

  uintptr_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
  int32_t offset = INT32_MIN;
  int16_t fourth = 0;
  int16_t fifth = 0;

  bool IsFixed() const noexcept { return (first & FIXED_BIT) != 0; }
};

// The marker of a list item: its size and the ordinal it shows.
struct ListMarker {
  static constexpr uint32_t ORDINAL_MASK = 0x3FFFFFFF;
  static constexpr uint32_t HAS_IMAGE = 1u << 30;
  static constexpr uint32_t IMAGE_SIZE_KNOWN = 1u << 31;

  // Negative when the marker sits inside the first line.
  int16_t width = 0;
  int16_t height = 0;
  uint32_t ordinal_and_flags = 0;
};
