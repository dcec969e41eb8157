// LayoutItem: what stands in a container's vertical list: lines, block
// boxes (which carry it as a second interface and are only linked, owned by
// their parents in the box tree), vertical spaces and page breaks (small
// items the list owns). The operations keep this order.
//
// BlockItem is the block box as the container places it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/layout/content/box_content.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

class MarkupNode;

class LayoutItem : public ListItem {
 public:
  ~LayoutItem() override;
  // Answered false by every item.
  virtual bool IsReservedItem() const noexcept { return false; }
  virtual bool IsLine() const noexcept { return false; }
  virtual bool IsFirstLineStyled() const noexcept { return false; }
  virtual bool IsBlockBox() const noexcept { return false; }
  virtual bool IsPageBreak() const noexcept { return false; }
  virtual bool IsVerticalSpace() const noexcept { return false; }
  virtual bool HasContent(bool count_empty_lines) const noexcept = 0;
  virtual int32_t GetHeight() const noexcept = 0;
  virtual int32_t GetBaselineOffset() const noexcept { return 0; }
  // The baseline of the last line with content inside the item, from the
  // container's top; -1 without one.
  virtual int32_t GetLastLineBaseline() noexcept { return -1; }
  virtual int32_t GetY() const noexcept = 0;
  virtual int32_t CollapseBottomMargin(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                       MarginAccumulators* /*margins*/,
                                       bool /*include_own*/) noexcept {
    return CONTENT_STOP;
  }
  virtual int32_t CollapseTopMargin(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                    MarginAccumulators* /*margins*/,
                                    bool /*include_own*/) noexcept {
    return CONTENT_STOP;
  }
  virtual void Traverse(BoxTraversal* /*traversal*/, CascadeNode* /*node*/,
                        ContainerContent* /*container*/, MarkupNode* /*end*/) noexcept {}
  // The vertical reach in the container, [top, bottom), outside which a
  // walk culled by a rectangle passes the item by; false for an item that
  // is walked wherever it lies.
  virtual bool GetCulledExtent(int64_t* /*top*/, int64_t* /*bottom*/) noexcept { return false; }
  virtual int32_t OnPagedLayout(LayoutContext* /*context*/, int32_t /*kind*/, bool /*flag*/,
                                int32_t /*page_top*/, int32_t /*page_bottom*/) noexcept {
    return CONTENT_UNCHANGED;
  }
  virtual void SetBreakBefore(bool /*on*/) noexcept {}
  virtual bool HasBreakBefore() const noexcept { return false; }
  virtual bool AllowsBreakAfter() const noexcept { return false; }
  virtual int32_t GetContentClass() const noexcept { return 1; }
  virtual bool IsAutomaticBreak() const noexcept { return false; }
  virtual bool IsBreakBeforeItem() const noexcept { return false; }

  LayoutItem* NextItem() const noexcept { return static_cast<LayoutItem*>(Next()); }
  LayoutItem* PreviousItem() const noexcept { return static_cast<LayoutItem*>(Previous()); }
};

class BlockItem : public LayoutItem {
 public:
  bool IsBlockBox() const noexcept override { return true; }
  virtual const ComputedStyle* GetItemStyle() noexcept = 0;
  // The child's content is a container.
  virtual bool IsContainerItem() noexcept { return true; }
  virtual bool IsFloatRootItem() noexcept { return false; }
  virtual int32_t GetX() const noexcept = 0;
  virtual void SetPosition(int32_t x, int32_t y) noexcept = 0;
  // The border-box width, known once the child is sized.
  virtual int32_t GetItemWidth() noexcept = 0;
  virtual void MarkMovedByClearance() noexcept {}
  virtual void SetBreakMarks(bool /*before*/, bool /*after*/) noexcept {}
  virtual int32_t GetItemFitPercent() noexcept { return 100; }
  // Floats: a float too wide for its band may stand over the band's left
  // edge; a pending float may be placed as soon as a child takes it.
  virtual bool AllowsFloatOverlap() noexcept { return false; }
  virtual bool CanPlaceNow() noexcept { return true; }
  // An out-of-flow child's place in the line it would have stood on.
  virtual void SetStaticX(int32_t /*x*/) noexcept {}
  // The element the box shows.
  virtual MarkupNode* GetItemElement() noexcept { return nullptr; }

  bool IsFloatItem() noexcept {
    const ComputedStyle* style = GetItemStyle();
    return style && style->cssFloat != CSS_KW_NONE;
  }
  // Also once the child's pass is over and its style gone with its record.
  virtual bool IsFloatBox() noexcept { return IsFloatItem(); }
};
