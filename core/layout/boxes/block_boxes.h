// The block-level boxes: block containers with their positioned, floated,
// scrolled and list-item variants, and table cells and captions. Each class
// embeds exactly the records its positioning needs (box_records.h); the
// list-item twins add the marker. A block is also the item of its
// container's list of blocks: deleting it through that item deletes the
// whole box.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/layout/boxes/border_set.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/content/layout_item.h"

class BoxPaintDocument;
class BoxPaintView;
struct BorderRecord;
struct PixelRect;
struct CellTableGeometry;
struct TablePartBackground;
class TableContent;
class TableRowBox;

class BlockLevelBox : public LayoutBox {
 public:
  using LayoutBox::LayoutBox;
  const OverflowBounds& GetOverflowBounds() const noexcept { return overflow_; }
  // The bounds grow to the rectangle (right minus left 0xFFFF or more, or
  // bottom minus top 0x7FFFFFFF or more, reach without limit); 1 when they
  // grew.
  int32_t ExtendBounds(const LayoutRect& rect, int32_t extra) noexcept override;
  void ResetBounds(int32_t dx, int32_t dy, int32_t minimum) noexcept override;
  void ClearBounds() noexcept { overflow_ = OverflowBounds{}; }
  // With overflow: what the content covers around the box; without: the
  // box itself at (0, 0).
  virtual void GetBoundingRect(BoxRect* out, bool with_overflow) const noexcept;
  // Background and borders before the content, in the view translated to
  // the box; the document's root box paints the canvas first. Answers the
  // last drawing call's result.
  virtual int32_t PaintBackground(CascadeNode* node, BoxPaintDocument* document, BoxPaintView* view,
                                  uint32_t paint_flags) noexcept;

 protected:
  // The last step of a part's layout: unless it must lay out, an
  // unchanged box keeps its subtree (its floats placed again when asked);
  // otherwise its content lays out from the start. Then the box finishes.
  int32_t LayOutContentOrKeep(CascadeNode* node, LayoutContext* context, bool must_lay_out,
                              bool replace_floats) noexcept;

  OverflowBounds overflow_;
};

class BlockLayoutRecord;

class BlockBox : public BlockLevelBox, public BlockItem {
 public:
  // Bit 18 of the horizontal word: the width is not a percentage.
  static constexpr uint32_t HORIZONTAL_FIXED_WIDTH = 1u << 18;
  // Bits 20 and 21: laid out by a pass before the point the current one
  // resumed at; bit 22: laid out at least once.
  static constexpr uint32_t HORIZONTAL_BIT_20 = 1u << 20;
  static constexpr uint32_t HORIZONTAL_BEFORE_RESUME = 1u << 21;
  static constexpr uint32_t HORIZONTAL_LAID_OUT = 1u << 22;
  // Bit 23: its position holds its relative shift, which the flow around
  // it does not see.
  static constexpr uint32_t HORIZONTAL_SHOWN_SHIFTED = 1u << 23;

  BlockBox(MarkupNode* element, Own<BoxContent> content) noexcept
      : BlockLevelBox(element, std::move(content)) {}

  using LayoutBox::GetLayoutRecord;
  // The block's record, made on first use for the node; null when out of
  // memory. A block attaches no other record.
  BlockLayoutRecord* GetLayoutRecord(CascadeNode* node) noexcept;
  BlockLayoutRecord* GetBlockRecord() const noexcept;
  void SetRecordFixedHeight(bool on) noexcept override;
  int32_t GetRecordOffset() const noexcept override;
  // A size report of the box's containing block; positioned boxes that
  // depend on its size take it.
  virtual void ReportSizeChange(LayoutContext* /*context*/, bool /*width_changed*/,
                                bool /*height_changed*/) noexcept {}
  // The view paints again where the box and its content's overflow lie.
  void InvalidateArea(LayoutContext* context) noexcept override;
  // Walked at its position, from its container's list or from a list of
  // boxes (traversal/block_box_walk.cpp).
  void Traverse(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                MarkupNode* end) noexcept override;
  int32_t Traverse(BoxTraversal* traversal, CascadeNode* node, int32_t flags) noexcept override;
  bool GetCulledExtent(int64_t* top, int64_t* bottom) noexcept override;

  // Opens the block in its container, lays out its children through its
  // content (or skips them when nothing under it changed and it did not
  // move), then finishes. A resume element inside it continues there.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  // After the children: the content finishes, the block takes its margins
  // and place in the container, the view is told what changed and the
  // record goes.
  int32_t FinishLayout(LayoutContext* context, int32_t value) noexcept override;
  // Compares the geometry with the record's and invalidates what changed
  // in view coordinates; the record then holds the new geometry.
  void InvalidateChanges(LayoutContext* context, int32_t value) noexcept override;
  // The relative offsets the box is shown at, zero for a static box.
  virtual void GetRelativeShift(int16_t* dx, int32_t* dy) const noexcept {
    *dx = 0;
    *dy = 0;
  }

  bool IsBlockContainer() const noexcept override { return true; }
  int32_t GetBlockMark() const noexcept override {
    return (horizontal_ & HORIZONTAL_FIXED_WIDTH) ? 1 : 0;
  }
  int16_t GetWidth16() const noexcept override { return static_cast<int16_t>(GetWidth()); }
  void SetHorizontalPosition(int16_t x) noexcept {
    horizontal_ = (horizontal_ & 0xFFFF0000u) | static_cast<uint16_t>(x);
  }
  int16_t GetHorizontalPosition() const noexcept {
    return static_cast<int16_t>(horizontal_ & 0xFFFF);
  }
  void SetVerticalPosition(int32_t y) noexcept { y_ = y; }
  int32_t GetVerticalPosition() const noexcept { return y_; }
  uint32_t GetHorizontalWord() const noexcept { return horizontal_; }

  // As an item of its container's list: placed at its position, measured
  // by its content, with its style's margins.
  using LayoutBox::HasContent;
  bool HasContent(bool count_empty_lines) const noexcept override;
  int32_t GetHeight() const noexcept override { return LayoutBox::GetHeight(); }
  int32_t GetY() const noexcept override { return y_; }
  int32_t GetX() const noexcept override { return GetHorizontalPosition(); }
  void SetPosition(int32_t x, int32_t y) noexcept override {
    // Clamped into the field: a float pushed out by a huge margin stays
    // on its side.
    SetHorizontalPosition(static_cast<int16_t>(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX)));
    y_ = y;
    horizontal_ &= ~HORIZONTAL_SHOWN_SHIFTED;
  }
  const ComputedStyle* GetItemStyle() noexcept override { return GetLayoutStyle(); }
  // The class says it, where the style goes with the pass's record.
  bool IsFloatBox() noexcept override { return IsFloat(); }
  bool IsContainerItem() noexcept override { return GetContainerContent() != nullptr; }
  bool IsFloatRootItem() noexcept override { return GetBoxSide()->IsFloatRoot(); }
  MarkupNode* GetItemElement() noexcept override { return GetElement(); }
  int32_t GetItemWidth() noexcept override { return GetWidth(); }
  int32_t GetLastLineBaseline() noexcept override;
  int32_t CollapseTopMargin(CascadeNode* node, LayoutContext* context, MarginAccumulators* margins,
                            bool include_own) noexcept override;
  int32_t CollapseBottomMargin(CascadeNode* node, LayoutContext* context,
                               MarginAccumulators* margins, bool include_own) noexcept override;
  // Adds the box's position to two running values.
  void AddPosition(int32_t* x, int32_t* y) const noexcept {
    *x += static_cast<int16_t>(horizontal_ & 0xFFFF);
    *y += y_;
  }
  // Where the flow placed the box: its position less the relative shift
  // it is shown at.
  void AddFlowPosition(int64_t* x, int64_t* y) const noexcept {
    *x += GetHorizontalPosition();
    *y += y_;
    if (!(horizontal_ & HORIZONTAL_SHOWN_SHIFTED)) return;
    int16_t dx = 0;
    int32_t dy = 0;
    GetRelativeShift(&dx, &dy);
    *x -= dx;
    *y -= dy;
  }

  int32_t LayOutBlock(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                      int32_t resume_value) noexcept;

 protected:
  // Once the content is done: a block takes its margins and place in the
  // container and shows at its relative offset.
  virtual int32_t PlaceAfterContent(CascadeNode* node, LayoutContext* context) noexcept;
  // The record takes the geometry invalidation compares against (and the
  // context's resume offset, for a box heading a formatting context); the
  // width marks are set again. True when the box was laid out before.
  bool SaveGeometry(BlockLayoutRecord* record, LayoutContext* context,
                    const ComputedStyle& style) noexcept;
  // Laid out in pages: a positioned block's content breaks against the
  // pages from the first one, and once the block is done the flow's page
  // is current again (for a box out of the flow the page at the
  // container's place, for a container the page at the box's bottom).
  void StartOnFirstPage(CascadeNode* node, LayoutContext* context) noexcept;
  void ReturnToFlowPage(CascadeNode* node, LayoutContext* context) noexcept;

 private:
  // The end of a layout whose subtree was skipped.
  int32_t SkipLayout(CascadeNode* node, LayoutContext* context) noexcept;
  // The margins and place in the container once the content is done.
  int32_t PlaceInContainer(CascadeNode* node, LayoutContext* context) noexcept;
  void ReportOverflowTo(CascadeNode* node, ContainerContent* container) noexcept;
  bool ShowAtRelativeOffset() noexcept;

 protected:
  uint32_t horizontal_ = 0;
  int32_t y_ = 0;
};

class CompactBox : public BlockBox {
 public:
  using BlockBox::BlockBox;
  bool IsCompactBlock() const noexcept override { return true; }
};

class ScrollBlockBox : public BlockBox {
 public:
  using BlockBox::BlockBox;
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};

class RelativeBlockBox : public BlockBox {
 public:
  RelativeBlockBox(MarkupNode* element, Own<BoxContent> content) noexcept
      : BlockBox(element, std::move(content)), entry_(element) {}
  bool IsPositioned() const noexcept override { return true; }
  ZOrderEntry* GetListEntry() noexcept override { return &entry_; }
  const RelativeOffsets& GetRelativeOffsets() const noexcept { return offsets_; }
  void SetRelativeOffsets(int32_t vertical, int16_t horizontal) noexcept {
    offsets_.vertical = vertical;
    offsets_.horizontal = horizontal;
  }
  // The flow position moved by the vertical offset.
  void SetFlowY(int32_t y) noexcept { y_ = y + offsets_.vertical; }
  // Takes the offsets of the style's left, right, top and bottom.
  void ApplyRelativeOffset(LayoutContext* context, CascadeNode* node) noexcept override;
  void GetRelativeShift(int16_t* dx, int32_t* dy) const noexcept override {
    *dx = offsets_.horizontal;
    *dy = offsets_.vertical;
  }
  // Joins the node's z-order list (z 0), lets the line answer a restart
  // first, then lays out as a block.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;

 private:
  RelativeOffsets offsets_;
  ZOrderEntry entry_;
  int32_t words_[3] = {};
};

class RelativeScrollBlockBox : public RelativeBlockBox {
 public:
  using RelativeBlockBox::RelativeBlockBox;
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};

class RelativeStackingBlockBox : public RelativeBlockBox {
 public:
  using RelativeBlockBox::RelativeBlockBox;
  ZOrderList* GetStackingContext() noexcept override { return &stacking_; }
  // Its entry takes the style's z-index first.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;

 private:
  ZOrderList stacking_;
};

class RelativeStackingScrollBlockBox : public RelativeStackingBlockBox {
 public:
  using RelativeStackingBlockBox::RelativeStackingBlockBox;
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};

class AbsoluteBlockBox : public BlockBox {
 public:
  AbsoluteBlockBox(MarkupNode* element, Own<BoxContent> content) noexcept
      : BlockBox(element, std::move(content)), entry_(element) {}
  bool IsPositioned() const noexcept override { return true; }
  bool IsAbsolutelyPositioned() const noexcept override { return true; }
  bool IsFixedPositioned() const noexcept override { return absolute_.IsFixed(); }
  ZOrderEntry* GetListEntry() noexcept override { return &entry_; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }
  AbsolutePositionRecord* GetAbsoluteRecord() noexcept { return &absolute_; }

  // Placement word A (the record's first word): right and bottom anchors
  // with the containing block's right and bottom border widths.
  static constexpr uint32_t ANCHOR_RIGHT = 1u << 0;
  static constexpr uint32_t ANCHOR_BOTTOM = 1u << 15;
  // Placement word B (the second): what the box depends on.
  static constexpr uint32_t WIDTH_IS_LENGTH = 1u << 1;
  static constexpr uint32_t WIDTH_FROM_CONTAINING = 1u << 2;
  static constexpr uint32_t HEIGHT_FROM_CONTAINING = 1u << 3;
  static constexpr uint32_t SIDES_SET = 1u << 4;
  static constexpr uint32_t IN_INLINE_ANCESTOR = 1u << 5;
  static constexpr uint32_t REGISTERED = 1u << 6;
  static constexpr uint32_t STATIC_SIDES = 1u << 7;
  // The horizontal offset's mark in word B for a left edge at its static
  // place, and the vertical offset's for a top at its static place.
  static constexpr int16_t STATIC_LEFT = INT16_MIN;
  static constexpr int32_t STATIC_TOP = INT32_MIN;

  // Taken out of the flow: placed against its containing block (or the
  // view when fixed), its content laid out like a block's, entered in its
  // stacking context's z-order list, and registered to move again when
  // anchored to the right or bottom of a block still being laid out.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  int32_t FinishLayout(LayoutContext* context, int32_t value) noexcept override;
  // The horizontal position and width (in: the width it is given; out: the
  // border-box width) and the vertical position and height.
  void LayoutOutOfFlow(CascadeNode* node, int32_t* width, LayoutContext* context) noexcept override;
  void ComputeOutOfFlowHeight(CascadeNode* node, int32_t* height,
                              LayoutContext* context) noexcept override;
  // A bottom-anchored box takes its place from its containing block's
  // height; true when it moved.
  bool UpdateBottomAnchor(LayoutContext* context) noexcept;
  // After the containing block changed size: right and bottom anchors
  // place the box again.
  bool RepositionAfterMove(LayoutContext* context) noexcept;
  // Kept with a skipped subtree (value KEPT_IN_SUBTREE): a box anchored to
  // or sized by a containing block laid out in this pass waits to move
  // until that block knows its size, as a box laid out there does.
  static constexpr int32_t KEPT_IN_SUBTREE = 1;
  int32_t RepositionAfterMove(LayoutContext* context, int32_t value) noexcept override;
  void RepositionIfPending(LayoutContext* context) noexcept override;
  // Anchored to an edge of a block still being laid out, or sized by it:
  // the box waits in that block's change chain to move again when the
  // block knows its size. False when out of memory.
  bool RegisterWithContainingBlock() noexcept;
  // Sized by or anchored to the right of an inline block that measures
  // itself, the box took a width that block does not have yet, and no
  // change chain tells it the settled one (an inline block keeps none):
  // the next pass lays it out again, even where that block, measured in a
  // room of its own width, is kept.
  void WaitForSettledInlineBlock() noexcept;

 private:
  int32_t LayOutPositioned(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                           int32_t resume_value) noexcept;
  // A width not set as a length follows the containing block's, which
  // may still change in the pass that sized the box.
  bool SizedByContainingWidth() const noexcept { return !(GetPlacementB() & WIDTH_IS_LENGTH); }
  void ReportExtent(CascadeNode* node) noexcept;
  // From the origin of the block the box is laid out in to the one its
  // placement counts from, per direction: a side at its static place
  // counts from that block, a set or anchored one from the containing
  // block. Nothing for a fixed box, which the view places.
  void ContainerToPlacementOrigin(int32_t* dx, int32_t* dy) noexcept;

 public:
  void ReportSizeChange(LayoutContext* context, bool width_changed,
                        bool height_changed) noexcept override;
  // An item of the container it would have stood in, which no line,
  // margin or baseline of that container counts.
  using BlockBox::HasContent;
  bool HasContent(bool /*count_empty_lines*/) const noexcept override { return false; }
  // Walked from that container at its place against its containing
  // block, or the view when fixed (traversal/positioned_box_walk.cpp).
  void Traverse(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                MarkupNode* end) noexcept override;
  int32_t Traverse(BoxTraversal* traversal, CascadeNode* node, int32_t flags) noexcept override;
  uint32_t GetPlacementA() const noexcept { return static_cast<uint32_t>(absolute_.first); }
  uint32_t GetPlacementB() const noexcept { return static_cast<uint32_t>(absolute_.second); }
  int16_t GetHorizontalOffset() const noexcept {
    return static_cast<int16_t>((absolute_.second >> 8) & 0xFFFF);
  }
  int32_t GetVerticalOffset() const noexcept { return absolute_.offset; }
  // What its offsets take from its containing block's width when it
  // shrinks to fit: its left, its right where left is auto, its place in
  // the flow where both are.
  int32_t GetOffsetsRoom() const noexcept { return offsets_room_; }

 private:
  ZOrderEntry entry_;
  int32_t words_[3] = {};
  FormattingContextLists context_;
  AbsolutePositionRecord absolute_;
  // The containing block's width the box was last sized against.
  int32_t sized_against_ = -1;
  int32_t offsets_room_ = 0;
};

class AbsoluteStackingBlockBox : public AbsoluteBlockBox {
 public:
  using AbsoluteBlockBox::AbsoluteBlockBox;
  ZOrderList* GetStackingContext() noexcept override { return &stacking_; }

 private:
  ZOrderList stacking_;
};

class FloatBox : public BlockBox {
 public:
  FloatBox(MarkupNode* element, Own<BoxContent> content) noexcept
      : BlockBox(element, std::move(content)), float_entry_(this) {}
  // The floats placed after it no longer count it.
  ~FloatBox() override;
  bool IsFloat() const noexcept override { return true; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }
  // The placement flags. Set together with an outer edge in the low 16
  // bits; the edge itself is kept apart.
  static constexpr uint32_t FLOAT_MAY_SHRINK = 1u << 16;
  static constexpr uint32_t FLOAT_LEFT = 1u << 17;
  static constexpr uint32_t FLOAT_CLEARS = 1u << 20;
  // Its container has a set width, which the float may overflow.
  static constexpr uint32_t FLOAT_IN_SET_WIDTH = 1u << 21;
  // Held down by its clearance past floats inside blocks of set width
  // only, or at the top of a float so held: their reach while a box
  // measures is no part of the width found, nor is where this float
  // stands below them.
  static constexpr uint32_t FLOAT_HELD_UNMEASURED = 1u << 22;

  FloatEntry* GetFloatEntry() noexcept { return &float_entry_; }
  uint32_t GetFloatFlags() const noexcept { return float_flags_; }
  void SetFloatFlags(uint32_t flags) noexcept {
    float_flags_ = flags & 0xFFFF0000u;
    outer_edge_ = static_cast<int16_t>(flags & 0xFFFF);
  }
  void SetHeldUnmeasured(bool held) noexcept {
    float_flags_ =
        held ? float_flags_ | FLOAT_HELD_UNMEASURED : float_flags_ & ~FLOAT_HELD_UNMEASURED;
  }
  int32_t GetOuterEdge() const noexcept { return outer_edge_; }
  int16_t GetMarginTop() const noexcept { return margin_top_; }
  int16_t GetMarginSum() const noexcept { return margin_sum_; }
  int16_t GetMarginRight() const noexcept { return margin_right_; }
  int16_t GetMarginLeft() const noexcept { return margin_left_; }
  // The content box of its container it was placed in, in the
  // container's coordinates: placed again once the container's style went
  // with its pass, the float finds its band there.
  int32_t GetPlacedLeft() const noexcept { return placed_left_; }
  int32_t GetPlacedWidth() const noexcept { return placed_width_; }
  void SetMargins(int16_t top, int16_t sum) noexcept {
    margin_top_ = top;
    margin_sum_ = sum;
  }
  FloatRecord* GetFloatRecord() noexcept { return &record_; }

  // Opened in its container as a float and placed beside the floats and
  // lines before it, then its content is laid out like a block's (or
  // skipped when nothing under it changed); the outer edge is completed
  // once the width is final.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;

 protected:
  // A float takes no place in the flow: it completes its outer edge and
  // tells the container where it reaches.
  int32_t PlaceAfterContent(CascadeNode* node, LayoutContext* context) noexcept override;

 private:
  int32_t LayOutFloat(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                      int32_t resume_value) noexcept;
  // The end of a layout whose subtree was skipped.
  int32_t SkipFloatLayout(CascadeNode* node, LayoutContext* context) noexcept;
  // The placement word before the container places the float.
  uint32_t PlacementFlags(const ComputedStyle& style) noexcept;
  // The margin and content widths go into the outer edge.
  void CompleteOuterEdge(const ComputedStyle& style) noexcept;

  uint32_t float_flags_ = 0;
  // From where the float is shown to its outer edge where it was placed:
  // a far relative shift and a far margin together pass 16 bits.
  int32_t outer_edge_ = 0;
  FormattingContextLists context_;
  int16_t margin_top_ = 0;
  int16_t margin_sum_ = 0;
  int16_t margin_right_ = 0;
  int16_t margin_left_ = 0;
  int32_t placed_left_ = 0;
  int32_t placed_width_ = 0;
  FloatRecord record_;
  FloatEntry float_entry_;
};

class RelativeFloatBox : public FloatBox {
 public:
  RelativeFloatBox(MarkupNode* element, Own<BoxContent> content) noexcept
      : FloatBox(element, std::move(content)), entry_(element) {}
  bool IsPositioned() const noexcept override { return true; }
  ZOrderEntry* GetListEntry() noexcept override { return &entry_; }
  const RelativeOffsets& GetRelativeOffsets() const noexcept { return offsets_; }
  // Takes the offsets of the style's left, right, top and bottom.
  void ApplyRelativeOffset(LayoutContext* context, CascadeNode* node) noexcept override;
  void GetRelativeShift(int16_t* dx, int32_t* dy) const noexcept override {
    *dx = offsets_.horizontal;
    *dy = offsets_.vertical;
  }
  // Joins the node's z-order list (z 0), then lays out as a float.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;

 private:
  RelativeOffsets offsets_;
  ZOrderEntry entry_;
  int32_t words_[3] = {};
};

class RelativeStackingFloatBox : public RelativeFloatBox {
 public:
  using RelativeFloatBox::RelativeFloatBox;
  ZOrderList* GetStackingContext() noexcept override { return &stacking_; }
  // Its entry takes the style's z-index first.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;

 private:
  ZOrderList stacking_;
};

// A block variant shown as a list item: the same box with its marker.
template <class Block>
class ListItemOf : public Block {
 public:
  using Block::Block;
  ListMarker* GetListMarker() noexcept override { return &marker_; }

 private:
  ListMarker marker_;
};

using ListItemBox = ListItemOf<BlockBox>;
using ScrollListItemBox = ListItemOf<ScrollBlockBox>;
using RelativeListItemBox = ListItemOf<RelativeBlockBox>;
using RelativeStackingListItemBox = ListItemOf<RelativeStackingBlockBox>;
using AbsoluteListItemBox = ListItemOf<AbsoluteBlockBox>;
using AbsoluteStackingListItemBox = ListItemOf<AbsoluteStackingBlockBox>;
using FloatListItemBox = ListItemOf<FloatBox>;
using RelativeFloatListItemBox = ListItemOf<RelativeFloatBox>;
using RelativeStackingFloatListItemBox = ListItemOf<RelativeStackingFloatBox>;

class TableCellBox : public BlockLevelBox, public ListItem {
 public:
  static constexpr int16_t WIDTH_UNSET = -32768;
  // Column word: the first column, the vertical alignment, redo the
  // alignment.
  static constexpr uint32_t FIRST_COLUMN_MASK = 0x1FFF;
  static constexpr int ALIGN_SHIFT = 13;
  static constexpr uint32_t ALIGN_MASK = 3u << ALIGN_SHIFT;
  static constexpr uint32_t REALIGN = 1u << 15;
  // Vertical alignments of the column word.
  static constexpr int32_t ALIGN_TOP = 0;
  static constexpr int32_t ALIGN_BASELINE = 1;
  static constexpr int32_t ALIGN_MIDDLE = 2;
  static constexpr int32_t ALIGN_BOTTOM = 3;
  // Spans past these are cut.
  static constexpr int32_t MAX_COLSPAN = 8191;
  static constexpr int32_t MAX_ROWSPAN = 32767;

  using BlockLevelBox::BlockLevelBox;
  bool IsTableOrPart() const noexcept override { return true; }
  bool IsTableCell() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return false; }
  // The cell's own width, not its content's.
  int32_t GetWidth() const noexcept override { return width_; }
  // A cell's floats stay in the cell.
  FormattingContextLists* GetFormattingContext() noexcept override { return &float_owner_; }

  // The colspan attribute, 1 when absent or 0; the rowspan attribute, 1
  // when absent and 0 for the rest of the group.
  int32_t GetColspan() const noexcept;
  int32_t GetRowspan() const noexcept;
  int32_t GetX() const noexcept { return x_; }
  void SetPlacement(int32_t x, int32_t width) noexcept;
  int32_t GetFirstColumn() const noexcept {
    return static_cast<int32_t>(column_word_ & FIRST_COLUMN_MASK);
  }
  void SetFirstColumn(int32_t column) noexcept;
  int32_t GetAlignment() const noexcept {
    return static_cast<int32_t>((column_word_ & ALIGN_MASK) >> ALIGN_SHIFT);
  }
  void SetAlignment(int32_t alignment) noexcept;
  // The alignment a vertical-align keyword gives a cell.
  static int32_t AlignmentFor(int32_t vertical_align) noexcept;
  // How far the content moves down in the available height.
  static int32_t AlignOffset(int32_t alignment, int32_t available, int32_t content_height,
                             int32_t row_baseline, int32_t content_baseline) noexcept;

  // Placed at the row's next free column by its table, its content laid
  // out like a block's at the width of its columns (or skipped when
  // nothing under it changed); the row then aligns it.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  // The content finishes and the row grows to hold it.
  int32_t FinishLayout(LayoutContext* context, int32_t value) noexcept override;
  // Once placed in its row: a cell of a table with rules takes them, a
  // cell of a collapsed table resolves its borders against every border
  // that meets it; false when out of memory.
  virtual bool ResolveBorders(const ComputedStyle& /*style*/, TableRowBox* /*row*/,
                              TableContent* /*table*/) noexcept {
    return true;
  }
  // What its content measures: its height (not below 0) and baseline.
  int32_t GetContentHeight() const noexcept;
  int32_t GetContentBaseline() const noexcept;
  // The height the cell covers: its row's, the rows it spans, or in a
  // wrapped row the tallest content of its line of cells; the content's
  // own height outside a row.
  int32_t GetCellHeight() const noexcept;
  int32_t GetHeight() const noexcept override { return GetCellHeight(); }
  // The content's widths go to the cell's columns.
  void ReportContentWidths(LayoutContext* context, int32_t which, int32_t minimum, int32_t maximum,
                           int32_t offset, int32_t extra) noexcept override;
  // Walked at its place in its row, its content moved down by its
  // alignment; 1, or -2 when memory ran out.
  int32_t Traverse(BoxTraversal* traversal, CascadeNode* node, int32_t flags) noexcept override;
  // How far the content stands below the cell's top, set when its row
  // aligns it.
  int32_t GetAlignOffset() const noexcept { return align_offset_; }
  void SetAlignOffset(int32_t offset) noexcept { align_offset_ = offset < 0 ? 0 : offset; }

  // A plain cell paints with its style's borders.
  int32_t PaintBackground(CascadeNode* node, BoxPaintDocument* document, BoxPaintView* view,
                          uint32_t paint_flags) noexcept override;
  // The backgrounds of the parts under the cell, then the cell's own with
  // the borders (or none); with collapsed widths (top, left, right, bottom)
  // the area shrinks inside their halves.
  int32_t PaintBackground(CascadeNode* node, BoxPaintDocument* document, BoxPaintView* view,
                          uint32_t paint_flags, const BorderRecord* borders,
                          const int32_t* collapsed) noexcept;
  // A column (group) or row (group) background over the cell's area,
  // positioned over the whole part.
  int32_t PaintColumnBackground(BoxPaintDocument* document, BoxPaintView* view,
                                const TablePartBackground& part, const CellTableGeometry& table,
                                uint32_t paint_flags) noexcept;
  int32_t PaintRowBackground(BoxPaintDocument* document, BoxPaintView* view,
                             const TablePartBackground& part, const CellTableGeometry& table,
                             uint32_t paint_flags) noexcept;
  // The cell's rules reach across the spacing where the neighbour facing
  // them has no border.
  int32_t PaintSeparatedRules(BoxPaintView* view, const BorderRecord& borders,
                              const CellTableGeometry& table) noexcept;

 protected:
  FormattingContextLists float_owner_;
  int32_t words_[4] = {};
  uint32_t column_word_ = 0;
  int16_t x_ = 0;
  int16_t width_ = WIDTH_UNSET;
  int32_t align_offset_ = 0;

 private:
  int32_t LayOutCell(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                     int32_t resume_value) noexcept;
};

// A cell of a table with frame or rules settings of its own.
// Where a cell stands for the rules of its table.
struct CellRulePosition {
  bool first_row_in_group = false;
  bool first_column = false;
  // A column group starts at the cell, or ends after it.
  bool group_starts = false;
  bool group_ends = false;
};

// The borders that meet a collapsed cell's sides, each null when none
// does: the neighbour cell's facing side, the column (group), the row
// (group) and the table edge the cell touches.
struct CollapsedBorderSources {
  const BorderEdge* top[4] = {};
  const BorderEdge* left[4] = {};
  const BorderEdge* right[4] = {};
  const BorderEdge* bottom[4] = {};
};

class RuledTableCellBox : public TableCellBox {
 public:
  // A rule: 1 px inset in light grey.
  static constexpr int16_t RULE_WIDTH = 1;
  static constexpr int32_t RULE_COLOR = 0xC8C8C8;

  using TableCellBox::TableCellBox;
  const BorderSet& GetBorders() const noexcept { return borders_; }
  // The style's borders with the table's frame and rules drawn in where
  // they fall on the cell.
  void ApplyRules(const BorderSet& style_borders, uint32_t frame, uint32_t rules,
                  const CellRulePosition& position) noexcept;
  // The rules of its table's frame and rules codes where the cell stands.
  bool ResolveBorders(const ComputedStyle& style, TableRowBox* row,
                      TableContent* table) noexcept override;
  using TableCellBox::PaintBackground;
  // With the cell's own borders, then the spacing rules.
  int32_t PaintBackground(CascadeNode* node, BoxPaintDocument* document, BoxPaintView* view,
                          uint32_t paint_flags) noexcept override;

 protected:
  BorderSet borders_;
};

class CollapsingTableCellBox : public RuledTableCellBox {
 public:
  // Bit 15 of the collapsed word: the borders must be resolved again.
  static constexpr uint32_t RESOLVE_AGAIN = 1u << 15;

  using RuledTableCellBox::RuledTableCellBox;
  void MarkBordersToResolve() noexcept { collapsed_flags_ |= RESOLVE_AGAIN; }
  uint32_t GetCollapsedFlags() const noexcept { return collapsed_flags_; }
  BorderSet* MutableBorders() noexcept { return &borders_; }
  // The cell's own borders against every border that meets each side;
  // a side that ends hidden is 0 wide.
  void ResolveCollapsedBorders(const BorderSet& own,
                               const CollapsedBorderSources& sources) noexcept;
  // Against the cell before it and the cell above it, its columns, its row
  // and group, and the table's edges where it touches them.
  bool ResolveBorders(const ComputedStyle& style, TableRowBox* row,
                      TableContent* table) noexcept override;
  // The parts of the resolved borders inside the cell: the top and left
  // round up, the right and bottom down, so a neighbour's halves add up to
  // the whole width.
  void GetBorderHalves(int32_t* top, int32_t* left, int32_t* right, int32_t* bottom) const noexcept;
  // What the cell paints around itself: its box and the outer halves.
  void GetPaintRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const noexcept;
  // While laid out, the style its content reads carries the inner halves
  // of the resolved borders; false when out of memory.
  bool TakeHalfBorders(const ComputedStyle& style) noexcept;
  // A cell laid out the first time asked its columns for the halves of its
  // own borders; where the resolved ones are wider, a fixed-layout first
  // row widens its column by the difference.
  void WidenForResolvedEdges(const ComputedStyle& style, TableContent* table) noexcept;
  ComputedStyle* GetLayoutStyle() const noexcept override;
  // A cell below asks for the line under this one with its own top; when
  // that line differs from the one this cell was laid out with, its row
  // must be laid out again (true).
  bool AskLineBelow(const BorderEdge& top) noexcept;
  // The top as the cell's side of the line above has it, before the cells
  // above it meet it there.
  const BorderEdge& GetOwnTop() const noexcept { return top_own_; }
  // The line the cells below asked for, which this pass resolves with;
  // they ask again as they are laid out.
  BorderEdge TakeLineBelow() noexcept {
    const BorderEdge asked = line_below_;
    line_below_ = {};
    return asked;
  }
  // The corner word: a 3-bit code for each corner (top-left in bits 0-2,
  // top-right 3-5, bottom-left 6-8, bottom-right 9-11) naming, as seen
  // from the corner, the cell that covers it.
  enum Corner {
    CORNER_TOP_LEFT = 0,
    CORNER_TOP_RIGHT = 1,
    CORNER_BOTTOM_LEFT = 2,
    CORNER_BOTTOM_RIGHT = 3
  };
  static constexpr int32_t CORNER_NONE = 0;
  static constexpr int32_t CORNER_ABOVE_LEFT = 1;
  static constexpr int32_t CORNER_ABOVE_RIGHT = 2;
  static constexpr int32_t CORNER_BELOW_LEFT = 3;
  static constexpr int32_t CORNER_BELOW_RIGHT = 4;
  uint32_t GetCornerWord() const noexcept { return corner_word_; }
  int32_t GetCornerCode(Corner corner) const noexcept {
    return static_cast<int32_t>((corner_word_ >> (3 * corner)) & 7u);
  }
  void SetCornerCode(Corner corner, int32_t code) noexcept {
    const uint32_t shift = 3u * corner;
    corner_word_ = static_cast<uint16_t>((corner_word_ & ~(7u << shift)) |
                                         ((static_cast<uint32_t>(code) & 7u) << shift));
  }
  // Sides of a piece of the grid on the table's outer edge.
  static constexpr uint32_t OUTER_TOP = 1;
  static constexpr uint32_t OUTER_LEFT = 2;
  static constexpr uint32_t OUTER_RIGHT = 4;
  static constexpr uint32_t OUTER_BOTTOM = 8;
  // How a collapsed side draws its style: inside the grid inset as groove
  // and outset as ridge; on the table's outer edge groove as inset and
  // ridge as outset.
  static int32_t DrawnStyle(int32_t style, bool outer) noexcept;
  // The cell's part of the grid in one row, in the row's coordinates: its
  // columns across the row's band, which of its sides it draws there (the
  // top only in its first row), and at each corner the code of the cell
  // that covers it and the widest lines that cross it.
  struct GridPiece {
    struct Meeting {
      int32_t code = CORNER_NONE;
      int32_t vertical = 0;
      int32_t horizontal = 0;
      // The widths of the two lines of the cell that covers the corner:
      // the wider of them goes over it.
      int32_t owner_vertical = 0;
      int32_t owner_horizontal = 0;
    };
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The lines on the piece's sides as both cells beside each resolved
    // them.
    BorderSet lines;
    bool top = true;
    bool left = true;
    bool right = false;
    bool bottom = false;
    // Sides on the table's outer edge (OUTER_TOP ...), which draw groove
    // as inset and ridge as outset.
    uint32_t outer = 0;
    Meeting corners[4];
  };
  // The piece's left line, and its top, right and bottom where asked, each
  // on its grid line with its outer half outside the cell; a side reaches
  // over a corner when the corner's cell is one of the two it parts and
  // its other line there is not wider, and stops short of the lines
  // crossing there otherwise. Inset draws as
  // groove and outset as ridge. Only strips that meet the paint rectangle
  // are drawn. Answers the last drawing call's result, or the bottom width
  // when nothing was drawn.
  static int32_t PaintCollapsedBorders(BoxPaintView* view, const GridPiece& piece,
                                       const PixelRect& paint_rect) noexcept;
  using RuledTableCellBox::PaintBackground;
  // Inside the halves of the collapsed borders, which the table paints.
  int32_t PaintBackground(CascadeNode* node, BoxPaintDocument* document, BoxPaintView* view,
                          uint32_t paint_flags) noexcept override;

 private:
  uint32_t collapsed_flags_ = 0;
  // The top and bottom as the cell's own side resolves them, and the
  // widest top line the cells below asked for in the last pass, which the
  // next pass takes.
  BorderEdge top_own_;
  BorderEdge bottom_own_;
  BorderEdge line_below_;
  uint16_t corner_word_ = 0;
  int16_t first_half_ = 0;
  int16_t second_half_ = 0;
};

class TableCaptionBox : public BlockLevelBox, public ListItem {
 public:
  using BlockLevelBox::BlockLevelBox;
  bool IsTableOrPart() const noexcept override { return true; }
  bool IsTableCaption() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return false; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &float_owner_; }
  static constexpr uint32_t CAPTION_TOP = 1u << 31;
  static constexpr int MARGIN_SHIFT = 16;
  static constexpr uint32_t MARGIN_MASK = 0x7FFFu << MARGIN_SHIFT;

  // The low half of the width word.
  int32_t GetWidth() const noexcept override { return static_cast<int32_t>(width_word_ & 0xFFFF); }
  // The width, margin-left and side of the caption in its width word.
  void SetPlacement(int32_t width, int32_t margin_left, int32_t caption_side) noexcept;
  int32_t GetMarginLeft() const noexcept {
    return static_cast<int32_t>((width_word_ & MARGIN_MASK) >> MARGIN_SHIFT);
  }
  // Laid out across its table's width, above or below its rows as its
  // caption side says, its content like a block's (or skipped when
  // nothing under it changed).
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  int32_t FinishLayout(LayoutContext* context, int32_t value) noexcept override;
  bool IsTopCaption() const noexcept { return (width_word_ & CAPTION_TOP) != 0; }
  uint32_t GetWidthWord() const noexcept { return width_word_; }
  // Where the table stacked it, and the vertical margins it stacks with.
  int32_t GetY() const noexcept { return y_; }
  void SetY(int32_t y) noexcept { y_ = y; }
  int32_t GetMarginTop() const noexcept { return margin_top_; }
  int32_t GetMarginBottom() const noexcept { return margin_bottom_; }

 protected:
  FormattingContextLists float_owner_;
  uint32_t width_word_ = 0xFFFF;
  int32_t y_ = 0;
  int16_t margin_top_ = 0;
  int16_t margin_bottom_ = 0;

 private:
  int32_t LayOutCaption(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                        int32_t resume_value) noexcept;
};

// The caption of an element made by layout.
class TableCaptionBoxVariant : public TableCaptionBox {
 public:
  using TableCaptionBox::TableCaptionBox;
};
