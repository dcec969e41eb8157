// VerticalSpaceItem: the space a line break with extra space or clearance
// leaves in a container's item list, at a y, with the element that caused
// it (a br or the block that ended). The list owns it; it is charged to the
// document budget while it lives.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/layout/content/layout_item.h"

class MarkupNode;

class VerticalSpaceItem : public LayoutItem {
 public:
  static constexpr uint32_t Y_MASK = 0x7FFFFFFF;
  static constexpr uint32_t BREAK_BEFORE = 1u << 31;

  VerticalSpaceItem(MarkupNode* element, int32_t y) noexcept;
  ~VerticalSpaceItem() override;
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  bool IsVerticalSpace() const noexcept override { return true; }
  bool HasContent(bool /*count_empty_lines*/) const noexcept override { return true; }
  int32_t GetHeight() const noexcept override { return 0; }
  int32_t GetY() const noexcept override { return static_cast<int32_t>(word_ & Y_MASK); }
  void SetBreakBefore(bool on) noexcept override {
    word_ = on ? word_ | BREAK_BEFORE : word_ & ~BREAK_BEFORE;
  }
  bool HasBreakBefore() const noexcept override { return (word_ & BREAK_BEFORE) != 0; }
  // The element is visited where the break stood: after the content of a
  // line that goes on, moved for right and centred text.
  void Traverse(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                MarkupNode* end) noexcept override;

  MarkupNode* GetElement() const noexcept { return element_; }

 private:
  MarkupNode* element_;
  uint32_t word_;
};
