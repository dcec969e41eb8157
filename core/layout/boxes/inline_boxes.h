// The inline-level boxes: inline elements, inline blocks and tables, their
// relatively positioned and stacking variants, and run-in and compact boxes
// placed inline into the following block.
#pragma once

#include <cstdint>

#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"

class BoxPaintDocument;
class BoxPaintView;
class InlineLayoutRecord;
class InlineLineContainer;
class StyleDocumentView;
struct InlineLineRecord;
struct PixelRect;

class InlineBox : public LayoutBox {
 public:
  using LayoutBox::GetLayoutRecord;
  using LayoutBox::LayoutBox;

  // The record, made on first use for the node; null when out of memory.
  // An inline box attaches no other record.
  InlineLayoutRecord* GetLayoutRecord(CascadeNode* node) noexcept;
  InlineLayoutRecord* GetInlineRecord() const noexcept;
  // The record's extents for the style: plain content from the line height
  // and font, atomic content from its margin box and baseline (negative:
  // none). The parent element's box is told the result.
  void ComputeVerticalMetrics(InlineLayoutRecord* record, const ComputedStyle* style,
                              const StyleDocumentView* view, int32_t content_baseline) noexcept;
  // The line's extra space for this box's justification points, added to
  // the line record's running offset.
  void AddJustification(InlineLineRecord* line) noexcept;
  // The element's children from the line's current element on, while each
  // answers nonzero; answers the last answer.
  int32_t TraverseChildren(BoxTraversal* traversal, CascadeNode* node, InlineLineRecord* line,
                           int32_t limit) noexcept;

  // Opens the element in its line and lays out its children (plain
  // content), or lays out an atomic content as one piece.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                 int32_t limit) noexcept override;
  // Closes the element in the line (plain) or reserves the atomic box;
  // LAYOUT_CONTINUE, LAYOUT_RESTART (the line was broken and the box goes
  // on the next) or LAYOUT_ABORT.
  int32_t FinishLayout(LayoutContext* context, int32_t limit) noexcept override;
  void ShiftRecordPosition(int32_t delta) noexcept override;
  // As every box; an inline box in the middle of its layout also has its
  // element's structure made again.
  void NotifyContentChanged(LayoutPageDocument* document) noexcept override;
  // The content takes the open element's position, and the parent's box
  // is shifted by it.
  void InvalidateChanges(LayoutContext* context, int32_t value) noexcept override;
  // The width of the element's inline children (its own while its end tag
  // is not placed apart).
  int32_t ChildrenWidth() const noexcept;
  // A container or table content's overflow grows to hold the rectangle
  // (box coordinates; a width of 0x7FFF or a height of 0x7FFFFFFF is
  // unlimited); 1 when it grew.
  int32_t ExtendBounds(const LayoutRect& rect, int32_t extra) noexcept override;
  // The record's right and bottom overflow come down by dx and dy, as the
  // box grows by as much.
  void ResetBounds(int32_t dx, int32_t dy, int32_t minimum) noexcept override;
  // Where the element starts in its line.
  int32_t GetLineStart() const noexcept { return inline_word_; }
  void SetLineStart(int32_t x) noexcept { inline_word_ = x; }
  // An atomic box's border-box top from the line's baseline, or which of
  // the line's edges it is aligned with (INLINE_BOX_AT_TOP, _AT_BOTTOM).
  int32_t GetBaselineTop() const noexcept { return baseline_top_; }
  int32_t GetLineEdge() const noexcept { return line_edge_; }

  void GetInlineExtents(int16_t* ascent, int16_t* descent, int16_t* height, int16_t* top_extra,
                        int16_t* bottom_extra, int16_t* shift,
                        int32_t* line_aligned) noexcept override;
  void ExtendInlineExtents(int16_t ascent, int16_t descent, int16_t top_extra, int16_t bottom_extra,
                           bool top_or_bottom) noexcept override;
  void ResetInlineExtents() noexcept override;
  int32_t CountJustificationPoints(int32_t start, int32_t end,
                                   int32_t white_space) noexcept override;
  bool IsInline() const noexcept override { return true; }
  bool IsAtomicInline() const noexcept override { return GetContent() && GetContent()->IsAtomic(); }
  int32_t IsLineBoxMember() const noexcept override { return 1; }
  bool IsBlockFormattingBox() const noexcept override { return false; }
  // Background and borders of one line fragment (a rectangle in the view's
  // current translation) lying offset into the element: only the first
  // has a left border and only the last a right one.
  int32_t PaintFragmentBackground(BoxPaintDocument* document, CascadeNode* node, BoxPaintView* view,
                                  const PixelRect& fragment, int32_t offset, bool first, bool last,
                                  uint32_t paint_flags) noexcept;

 protected:
  // An atomic content laid out as one piece and reserved in the line.
  int32_t LayOutAtomic(CascadeNode* node, LayoutContext* context) noexcept;
  virtual void EnterRelativeOffset(InlineLayoutRecord* /*record*/, const ComputedStyle* /*style*/,
                                   InlineLineContainer* /*line*/) noexcept {}
  virtual void LeaveRelativeOffset(LayoutContext* /*context*/, InlineLayoutRecord* /*record*/,
                                   const ComputedStyle* /*style*/,
                                   InlineLineContainer* /*line*/) noexcept {}

  int32_t inline_word_ = 0;
  int16_t baseline_top_ = 0;
  int8_t line_edge_ = 0;
};

class RunInBox : public InlineBox {
 public:
  using InlineBox::InlineBox;
  bool IsRunInInline() const noexcept override { return true; }

 private:
  // The run-in record's second zero word; nothing reads it yet.
  [[maybe_unused]] int32_t run_in_word_ = 0;
};

class CompactRunInBox : public RunInBox {
 public:
  using RunInBox::RunInBox;
  bool IsCompactInline() const noexcept override { return true; }
};

class InlineBlockBox : public InlineBox {
 public:
  using InlineBox::InlineBox;
  bool IsInlineBlock() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return true; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};

class RelativeInlineBox : public InlineBox {
 public:
  RelativeInlineBox(MarkupNode* element, Own<BoxContent> content) noexcept
      : InlineBox(element, std::move(content)), entry_(element) {}
  bool IsPositioned() const noexcept override { return true; }
  ZOrderEntry* GetListEntry() noexcept override { return &entry_; }
  // Joins the z-order list of the node's stacking context (z 0), then
  // lays out as an inline box.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  void SetMeasuredPosition(int32_t x, int32_t y) noexcept {
    measured_x_ = x;
    measured_y_ = y;
  }

 protected:
  // The origin moves to the measured top-left plus the relative offset
  // while the element is laid out, and back after.
  void EnterRelativeOffset(InlineLayoutRecord* record, const ComputedStyle* style,
                           InlineLineContainer* line) noexcept override;
  void LeaveRelativeOffset(LayoutContext* context, InlineLayoutRecord* record,
                           const ComputedStyle* style, InlineLineContainer* line) noexcept override;

 protected:
  ZOrderEntry entry_;
  int32_t list_part_[4] = {};
  // The element's top-left as a traversal last measured it.
  int32_t measured_x_ = 0;
  int32_t measured_y_ = 0;
};

class RelativeStackingInlineBox : public RelativeInlineBox {
 public:
  using RelativeInlineBox::RelativeInlineBox;
  ZOrderList* GetStackingContext() noexcept override { return &stacking_; }
  // Its entry takes the style's z-index.
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;

 private:
  ZOrderList stacking_;
};

class RelativeInlineBlockBox : public RelativeInlineBox {
 public:
  using RelativeInlineBox::RelativeInlineBox;
  bool IsInlineBlock() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return true; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};

class RelativeStackingInlineBlockBox : public RelativeStackingInlineBox {
 public:
  using RelativeStackingInlineBox::RelativeStackingInlineBox;
  bool IsInlineBlock() const noexcept override { return true; }
  bool IsBlockFormattingBox() const noexcept override { return true; }
  FormattingContextLists* GetFormattingContext() noexcept override { return &context_; }

 private:
  FormattingContextLists context_;
};
