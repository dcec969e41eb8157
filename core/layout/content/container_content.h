// The container family: contents that lay their children out in lines and
// blocks. ContainerContent serves table cells and captions; BlockContent
// block containers; ShrinkToFitContent blocks that size to fit and the
// button, root, scrollable and marquee contents built on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/content/layout_item.h"
#include "core/prefs/input/input_target.h"

class BidiResolver;
class ComputedStyle;
class ContentBoxSide;
class ItemExtentIndex;
class LayoutPageList;
class LineItem;
class ListHead;
struct ContainerReflowState;
struct ListMarkerGeometry;
struct TraversalRect;

// CloseLine's reasons.
inline constexpr int32_t CLOSE_NEW_LINE = 0;
inline constexpr int32_t CLOSE_BEFORE_BLOCK = 1;
inline constexpr int32_t CLOSE_END_OF_BLOCK = 2;

// The width the parent container of a box's element lays it in: the
// parent's content width while it is laid out, its line width outside a
// pass; -1 without a parent.
int32_t ParentContentWidth(ContentBoxSide* side) noexcept;

class ContainerContent : public BoxContent {
 public:
  // Width word A.
  static constexpr uint32_t NARROW_MINIMUM_MASK = 0x7FFF;
  static constexpr int MINIMUM_SHIFT = 15;
  static constexpr uint32_t MINIMUM_MASK = 0x7FFFu << MINIMUM_SHIFT;
  static constexpr uint32_t EMPTY_SO_FAR = 1u << 30;
  static constexpr uint32_t TOP_SEPARATED = 1u << 31;
  // Width word B.
  static constexpr uint32_t MAXIMUM_MASK = 0x7FFFFFFF;
  static constexpr uint32_t MAY_BREAK_INSIDE = 1u << 31;
  // The height is a signed 30-bit value beside the 2-bit content class.
  static constexpr int32_t HEIGHT_MAX = (1 << 29) - 1;
  static constexpr int32_t HEIGHT_MIN = -(1 << 29);

  ContainerContent() noexcept;
  ~ContainerContent() override;

  // Common operations.
  void ClearLayoutState() noexcept override;
  int32_t FinishLayout(LayoutContext* context) noexcept override;
  void AfterChildrenLayout(LayoutContext* context, MarkupNode* element) noexcept override;
  int32_t GetWidth() const noexcept override;
  int32_t GetHeight() const noexcept override;
  void GetLastChildOrigin(int16_t* x, int32_t* y) const noexcept override;
  void AddHeight(int32_t delta) noexcept override;
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  ContainerContent* GetContainerContent() noexcept override { return this; }
  int32_t GetTopBaseline(CascadeNode* node, bool flag) noexcept override;
  int32_t GetBaseline() noexcept override;
  // The baseline of the last line with content, looking into block
  // children; -1 without one.
  int32_t GetLastLineBaseline() noexcept;
  bool IsRunInPending() const noexcept override;
  int32_t CollapseBottomMargin(CascadeNode* node, LayoutContext* context,
                               MarginAccumulators* margins, bool include_own) noexcept override;
  int32_t CollapseTopMargin(CascadeNode* node, LayoutContext* context, MarginAccumulators* margins,
                            bool include_own) noexcept override;
  int32_t OnLoadProgress(LayoutPageDocument* document) noexcept override;
  void Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  bool GetNarrowWidths(int32_t layout_mode, int16_t* narrow_minimum, int16_t* minimum,
                       int32_t* maximum) noexcept override;
  void ResetMinMaxWidths() noexcept override;
  bool IsEmpty() const noexcept override;
  // Something of its flow, or of the blocks in it, was placed by the
  // floats' bands: a line, a box kept beside them, a block clearing them.
  bool FlowMeetsFloats() noexcept;
  int32_t GetContentClass() const noexcept override { return static_cast<int32_t>(content_class_); }
  int32_t GetFitPercent() const noexcept override;

  // The container family's operations, in this order.
  virtual bool HasVerticalScrollbar() const noexcept { return false; }
  // What a shown vertical bar takes from the lines, not from the box.
  virtual int32_t ShownBarWidth() const noexcept { return 0; }
  virtual void AdjustAutoWidth(LayoutContext* /*context*/) noexcept {}
  virtual void SetContentHeight(LayoutContext* context, const ComputedStyle* style,
                                int32_t content_height) noexcept;
  virtual void PropagateWidths(LayoutContext* context, int32_t flags) noexcept;
  // A box kept as laid out, its content not laid out again, reports the
  // widths that content found then to the containers that ask, as its
  // layout would have.
  void ReportKeptWidths(LayoutContext* context) noexcept;
  virtual void PlaceChild(LayoutContext* context, int32_t positive, int32_t negative,
                          int32_t clearance, int32_t quirk, const TraversalRect* overflow) noexcept;
  // True when the container took the child's bottom; false leaves it to
  // the box.
  virtual bool AddChildBottom(CascadeNode* child, int32_t bottom, const TraversalRect* overflow,
                              bool is_float) noexcept;
  virtual void SetPercentageMinimum(LayoutContext* context, int32_t fixed, int32_t width,
                                    int32_t percent) noexcept;
  virtual void AddOverflow(const TraversalRect& rect) noexcept;
  // The narrowest container a child of width at percent leaves room for;
  // the smallest value for a percent outside 0 to 100 (exclusive).
  static int64_t PercentageNeeds(int64_t width, int64_t percent) noexcept;
  virtual int32_t GetLineWidth(const ComputedStyle* style) noexcept;
  virtual LayoutBox* GetPositionedBoxAt(int32_t x, int32_t y) noexcept;
  virtual void ApplyMeasuredWidth(LayoutContext* /*context*/, int32_t /*width*/) noexcept {}
  virtual bool SettlesAutoWidth() const noexcept { return false; }

  // Width reports of the children while the container measures them, the
  // margins already added.
  virtual bool IsMeasuring() const noexcept;
  // The box is in the pass that measures it at a new room.
  virtual bool MeasuresItself() const noexcept { return false; }
  // A child placed while the box measures itself, where the child's reach
  // past the box cannot be told yet.
  virtual void NoteReachWhileMeasuring(const TraversalRect& /*rect*/) noexcept {}
  // A child's content reaches down to this edge, past the child.
  void NoteChildReach(int32_t bottom) noexcept;
  // Where a float inside reaches, in the box's coordinates.
  void AddFloatOverflow(const TraversalRect& rect) noexcept;
  // A percentage width inside took the room the box measures itself in.
  virtual void NoteRoomWidthsWhileMeasuring() noexcept {}
  // A percentage width inside waits for the width the box settles on.
  virtual void NotePercentageWaiting() noexcept {}
  // A float placed while the box measures itself grew past the room where
  // it stands, beside a line or beside other floats.
  virtual void NoteFloatOutgrewPlace() noexcept {}
  // A box inside widened once this box had measured itself, by a bar
  // found only at the width this box settled on, or narrowed by a bar
  // it measured beside and dropped there.
  virtual void NoteWidenedAfterMeasure(LayoutContext* /*context*/) noexcept {}
  // The box took all its room and clips: laid out again, it widens to
  // its narrowest content without measuring again.
  virtual bool WidensToNarrowest() const noexcept { return false; }
  virtual void AddChildWidths(int32_t narrow_minimum, int32_t minimum, int32_t maximum) noexcept;
  virtual void AddLineWidths(LayoutContext* context, int32_t flags, int32_t narrow_minimum,
                             int32_t minimum, int32_t maximum, bool is_float, bool left) noexcept;
  // A box's extra value of its width report: kept with the maximum.
  virtual void AddExtraWidth(int32_t width) noexcept;

  // Block children.
  int32_t BeginBlockChild(LayoutContext* context, CascadeNode* child_node,
                          BlockItem* child) noexcept;
  int32_t PlaceBlockHorizontally(LayoutContext* context, CascadeNode* child_node,
                                 BlockItem* child) noexcept;
  // Before its content is laid out a child stands where its margins put it
  // beside no float, so floats outside it are measured from its own edge.
  void PlaceBlockProvisionally(BlockItem* child, int32_t width) noexcept;
  // What placing a child changes in the container: a child that tries
  // where it would land and then lays out after all is placed again from
  // here, so its margins and the floats beside it count once.
  struct PlacementMark {
    uint32_t width_a = 0;
    int16_t pending_positive = 0;
    int16_t pending_negative = 0;
    int16_t pending_quirk = 0;
    int16_t float_intrusion = 0;
  };
  PlacementMark MarkPlacement() const noexcept;
  void ReturnToMark(const PlacementMark& mark) noexcept;
  void MergeChildTopMargin(LayoutContext* context, int32_t positive, int32_t negative, int32_t kept,
                           int32_t quirk, bool no_move) noexcept;
  int32_t RestartAtLineStart(LayoutContext* context, CascadeNode* node) noexcept;
  void MoveRunInTarget(LayoutPageDocument* document) noexcept;
  // The used pixels of a height value of the style (auto: HEIGHT_AUTO).
  int32_t ResolveHeight(int32_t value) noexcept;

  // Lines.
  int32_t AddWord(MarkupNode* element, LayoutContext* context, int32_t width, int32_t minimum,
                  int32_t ascent, int32_t descent, int32_t line_height, int32_t top_extent,
                  int32_t bottom_extent, int32_t left_overhang, int32_t right_overhang,
                  const char16_t* first_character, bool flush_before, bool keep) noexcept;
  bool AddSpace(LayoutContext* context, int32_t width, MarkupNode* element) noexcept;
  bool AddInlineBox(MarkupNode* element, int32_t width, int32_t minimum, int32_t left_overhang,
                    int32_t top_extent, int32_t bottom_extent, int32_t descent,
                    int32_t right_overhang) noexcept;
  void AddUnbreakableWidth(MarkupNode* element, int32_t width, bool flag,
                           bool start_edge = false) noexcept;
  int32_t GetAvailableWidth(bool whole_line) const noexcept;
  bool GetLinePosition(CascadeNode* node, LayoutContext* context, int32_t* position) noexcept;
  bool CanBreakBefore(uint32_t character) const noexcept;
  int32_t NextTabStop() const noexcept;
  int32_t FlushLine(LayoutContext* context, bool end_line, bool keep_minimum) noexcept;
  // A flush at a break before the next piece: start edges that came
  // after the last space are kept for that piece.
  int32_t FlushAtBreak(LayoutContext* context, bool keep_minimum) noexcept;
  int32_t BreakLine(LayoutContext* context, MarkupNode* element, bool flag) noexcept;
  int32_t EnsureLine(LayoutContext* context) noexcept;
  // A soft end: what is pending is placed and the next content starts a
  // new line, which does not end the paragraph.
  int32_t WrapLine(LayoutContext* context) noexcept;
  int32_t EndInline(LayoutContext* context) noexcept;
  bool CheckBidi() const noexcept;
  bool PushDirection(LayoutContext* context, bool right_to_left, bool override_flag) noexcept;
  bool PopDirection(LayoutContext* context) noexcept;
  LineItem* FindLineAtPosition(int32_t position) const noexcept;
  MarkupNode* GetLineStartElement(MarkupNode* element, int32_t position) const noexcept;
  int32_t CloseLine(LayoutContext* context, int32_t reason) noexcept;
  // Whether the open line holds nothing but what the box layer may still
  // move (no committed or pending width).
  bool IsLineNearlyEmpty() const noexcept;
  // Nothing on the open line but the start edges of inline elements.
  bool HoldsOnlyEdges() const noexcept;
  bool IsFirstLetterPending() const noexcept;
  // Before a relatively positioned child: a restart the line asked for is
  // answered first (LAYOUT_RESTART), else CONTENT_DONE.
  int32_t PrepareRelativeChild(LayoutContext* context) noexcept;
  // What waits on the open line is placed before the element's own layout
  // is skipped; CONTENT_STOP on failure.
  int32_t FlushPendingRun(CascadeNode* node, LayoutContext* context, MarkupNode* element,
                          bool keep_minimum) noexcept;
  // Width that may shrink away at a line end, counted like whitespace.
  void AddShrinkable(int32_t width) noexcept;
  // A positioned child's bottom as it extends the container's overflow;
  // held when a scrolling box around holds it, which then scrolls to it.
  void ReportPositionedExtent(int32_t bottom, const TraversalRect* overflow,
                              bool held) noexcept;

  // Floats, clearance and out-of-flow children.
  int32_t BeginFloat(LayoutContext* context, CascadeNode* float_node,
                     BlockItem* float_box) noexcept;
  void PlaceFloat(LayoutContext* context, CascadeNode* float_node, BlockItem* float_box) noexcept;
  void ReplaceFloat(LayoutContext* context, CascadeNode* float_node, BlockItem* float_box) noexcept;
  BlockItem* TakePendingFloat(LayoutContext* context) noexcept;
  // A float of this box, shown shift_y below where it was placed, grew by
  // delta as it measured; counted beside the open line, the line counts it
  // wider.
  void WidenCountedFloat(BlockItem* float_box, int32_t delta, int32_t shift_y) noexcept;
  // A float of this box is laid out: one of no height counted beside the
  // open line gives the line back the room it took.
  void FinishCountedFloat(BlockItem* float_box) noexcept;
  // A child block hands over the float it could not place.
  void SetPendingFloat(BlockItem* float_box) noexcept;
  // CONTENT_DONE, LAYOUT_RESTART (from the element again) or LAYOUT_ABORT.
  int32_t AddClearance(LayoutContext* context, MarkupNode* element, int32_t clear,
                       int32_t extra_space) noexcept;
  int32_t PlaceOutOfFlowBox(LayoutContext* context, BlockItem* box) noexcept;
  int32_t GetStaticX(bool flag) const noexcept;
  int32_t GetStaticY(bool flag) const noexcept;

  // Paged layout: kind 0 to 3 and a flag of 0, 1 or 2 (2: the walk does
  // not break after a block at its first item). 0 a break was inserted, 1
  // the content may stay, 2 nothing applies, 3 inserting failed.
  int32_t OnPagedLayout(LayoutContext* context, int32_t kind, bool flag, int32_t page_top,
                        int32_t page_bottom) noexcept override;
  int32_t PagedLayout(LayoutContext* context, int32_t kind, int32_t flag, int32_t page_top,
                      int32_t page_bottom) noexcept;
  // False when out of memory. Without a further page nothing is inserted.
  bool InsertBreakBefore(LayoutContext* context, LayoutItem* item) noexcept;
  // Automatic breaks after the current item until the current page holds
  // y; y rises to a new page's top. False when out of memory or when no
  // further page can be made.
  bool InsertPageBreaksDownTo(LayoutContext* context, int32_t* y) noexcept;
  // The breaks page-break-before or page-break-after asks for (always,
  // left, right); false on failure. A page that holds nothing yet is not
  // ended: always makes no break there, left and right only those that
  // reach a page of their side.
  bool InsertKeywordBreaks(LayoutContext* context, int32_t keyword) noexcept;
  // Nothing stands on the current page yet above the flow of this
  // container: no item with content of it or of the containers it is
  // laid out in reaches below the page's top, nor a top border or padding
  // of one that starts on it.
  bool CurrentPageHoldsNothing(LayoutPageList* pages) noexcept;
  // Breaks left after the current item from an earlier layout are dropped
  // (paginating) or kept while they still match (re-paginating).
  bool HandleStalePageBreaks(LayoutContext* context) noexcept;
  // An item that closed across the page bottom: kinds 0 to 3 are tried
  // until one inserts a break (kind 0 only for a new line).
  int32_t BreakAcrossPageBottom(LayoutContext* context, LayoutItem* item, int32_t reason) noexcept;

  bool EnsureBidiResolver(LayoutContext* context, bool at_start) noexcept;
  BidiResolver* GetBidiResolver() const noexcept;
  ListHead* GetBidiRuns() const noexcept { return bidi_runs_; }

  // Held only while the container is laid out.
  ContainerReflowState* GetReflowState() const noexcept { return reflow_state_; }
  ListHead& Items() noexcept { return items_; }
  uint32_t GetWidthWordA() const noexcept { return width_a_; }
  uint32_t GetWidthWordB() const noexcept { return width_b_; }
  void SetContentClass(int32_t value) noexcept;

 protected:
  ContentBoxSide* Side() const noexcept { return GetBoxSide(); }
  const ComputedStyle* Style() const noexcept;
  void SetStoredHeight(int32_t height) noexcept;
  // The content's height with the last child's margin kept inside and the
  // floats it holds, then the box's height from it: SetContentHeight's two
  // halves, for a box that adds its own between them.
  int64_t ClosingHeight(const ComputedStyle* style, int64_t content_height) noexcept;
  void ApplyContentHeight(LayoutContext* context, const ComputedStyle* style, int64_t h) noexcept;

  // The border-box height, kept between HEIGHT_MIN and HEIGHT_MAX.
  int32_t height_ = 0;
  void RaiseWidths(int32_t narrow, int32_t minimum, int32_t maximum) noexcept;
  // The widths become these, whatever was gathered before.
  void ReplaceWidths(int32_t narrow, int32_t minimum, int32_t maximum) noexcept;

 private:
  void ElementSetup(LayoutContext* context, bool flags_only) noexcept;
  // What this content's widths are asked for: by itself (shrinking, a cell
  // or a float or positioned box) and, with_parent, by the parent passing
  // its own requests down.
  int32_t WidthRequestFlags(bool with_parent) noexcept;
  void RemoveItems(LayoutContext* context) noexcept;
  void ResetLineState() noexcept;
  void CommitPendingWord() noexcept;
  int32_t FlushKeepingStartEdges(LayoutContext* context, bool end_line, bool keep_minimum) noexcept;
  int32_t NewLine(LayoutContext* context, MarkupNode* first_element, int32_t length) noexcept;
  void StoreLineOverflow(LineItem* line) noexcept;
  void CountLine() noexcept;
  void InsertItem(LayoutItem* item) noexcept;
  // Where an item goes: after the current item and the floats after it.
  LayoutItem* InsertionPoint(const LayoutItem* item) const noexcept;
  // A placed float still has room at its width beside the other floats
  // of its band.
  bool FitsInItsBand(BlockItem* float_box, int32_t shift_y) noexcept;
  // The waiting float and the floats after it go below the closed line.
  void MoveWaitingFloat(LayoutContext* context, LineItem* line) noexcept;
  LayoutItem* LastItemWithContent() const noexcept;
  // A body or table cell, which drops a quirks document's default margins
  // at its start and end.
  bool IsQuirkContainer() noexcept;
  int32_t PushBidi(LayoutContext* context, int32_t bidi_class, int32_t width,
                   MarkupNode* element) noexcept;

  ListHead items_;
  ListHead* bidi_runs_ = nullptr;
  uint32_t width_a_ = 0;
  uint32_t width_b_ = 0;
  uint32_t content_class_ = 0;
  // A block child with a clear keyword was laid out since the flow began.
  bool holds_cleared_child_ = false;
  ContainerReflowState* reflow_state_ = nullptr;
  BidiResolver* bidi_ = nullptr;
  // Extra values of width reports, not part of the packed words.
  int32_t extra_width_ = 0;
  // Made by the first culled walk of a long list of items
  // (traversal/container_walk.cpp).
  Own<ItemExtentIndex> extent_index_;
};

// Block containers: the width follows the style and the containing block.
// The width word: bits 0 to 15 the border-box width (-1 not computed yet),
// 16 to 28 the measured width for a shrink-to-fit ancestor, 29 a reflow is
// pending, 30 the height is a percentage, 31 the element has size
// constraints.
class BlockContent : public ContainerContent {
 public:
  static constexpr int16_t WIDTH_UNKNOWN = -1;
  static constexpr int32_t WIDTH_LIMIT = 32767;
  static constexpr int32_t MEASURED_LIMIT = 8191;
  static constexpr int MEASURED_SHIFT = 16;
  static constexpr uint32_t MEASURED_MASK = 0x1FFFu << MEASURED_SHIFT;
  static constexpr uint32_t REFLOW_PENDING = 1u << 29;
  static constexpr uint32_t HEIGHT_PERCENTAGE = 1u << 30;
  static constexpr uint32_t SIZE_CONSTRAINED = 1u << 31;

  bool IsReflowPending() const noexcept override { return (flags_ & REFLOW_PENDING) != 0; }
  void SetReflowPending(bool pending) noexcept override;
  // A width not yet computed reads as 0 to the box; GetCachedWidth and
  // the shrink-to-fit family see the -1.
  int32_t GetWidth() const noexcept override { return width_ < 0 ? 0 : width_; }
  bool IsHeightPercentage() const noexcept override { return (flags_ & HEIGHT_PERCENTAGE) != 0; }
  bool IsBlockContainer() const noexcept override { return true; }
  // 3 when the width changed or the children must be laid out again, 2
  // when nothing changed.
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  void PropagateWidths(LayoutContext* context, int32_t flags) noexcept override;
  void ApplyMeasuredWidth(LayoutContext* context, int32_t width) noexcept override;
  int32_t TraverseInLine(BoxTraversal* traversal, CascadeNode* node, const TraversalRect* clip,
                         int32_t position) noexcept override;

  int16_t GetCachedWidth() const noexcept { return static_cast<int16_t>(width_); }
  uint32_t GetWidthWord() const noexcept {
    return static_cast<uint16_t>(width_) | (flags_ & ~0xFFFFu);
  }
  // A width reported to a shrinking ancestor, within the field that
  // keeps it: a kept box reports what its layout did.
  static int32_t MeasuredReport(int32_t width) noexcept {
    return width < MEASURED_LIMIT ? width : MEASURED_LIMIT;
  }
  int32_t GetMeasuredWidth() const noexcept {
    return static_cast<int32_t>((flags_ & MEASURED_MASK) >> MEASURED_SHIFT);
  }

 protected:
  // The width the content's parent lays it in, or -1 without a parent.
  int32_t ParentContentWidth() const noexcept;
  // min-width and max-width on a width.
  static int32_t LimitWidth(const ComputedStyle* style, int32_t width) noexcept;
  // Whether a percentage height resolves against an ancestor.
  bool PercentageHeightResolves() noexcept;
  void SetStoredWidth(int32_t width) noexcept;

  // The width, -1 until computed; kept within -1 and 32767.
  int32_t width_ = WIDTH_UNKNOWN;
  // Bits 16 to 31 of the width word.
  uint32_t flags_ = 0;
};

// A block that sizes to fit: the first layout at a new available width
// stores it and measures the lines against it, the second keeps the
// measured width. The auto-width word: bits 0 to 15 the available width of
// the last computation, 16 the width is automatic, 17 the content was
// measured at this width, 18 an available width is known.
class ShrinkToFitContent : public BlockContent {
 public:
  static constexpr uint32_t AVAILABLE_MASK = 0xFFFF;
  static constexpr uint32_t AUTO_WIDTH = 1u << 16;
  static constexpr uint32_t MEASURED = 1u << 17;
  static constexpr uint32_t AVAILABLE_KNOWN = 1u << 18;
  // The widths the measure at this room found are kept.
  static constexpr uint32_t WIDTHS_KEPT = 1u << 19;
  // A child reached past the room while the box measured itself.
  static constexpr uint32_t REACH_UNTOLD = 1u << 20;
  // The widths the measure found follow the room: a percentage width took it.
  static constexpr uint32_t ROOM_WIDTHS = 1u << 21;
  // A percentage width inside took no width while the box measured.
  static constexpr uint32_t PERCENTAGE_WAITING = 1u << 22;

  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  bool IsShrinkToFit(bool only_when_auto) const noexcept override {
    return !only_when_auto || (auto_word_ & AUTO_WIDTH) != 0;
  }
  bool MeasuresItself() const noexcept override {
    return IsShrinkToFit(true) && !(auto_word_ & MEASURED);
  }
  void NoteReachWhileMeasuring(const TraversalRect& rect) noexcept override;
  void NoteRoomWidthsWhileMeasuring() noexcept override { auto_word_ |= ROOM_WIDTHS; }
  void NotePercentageWaiting() noexcept override { auto_word_ |= PERCENTAGE_WAITING; }
  void NoteFloatOutgrewPlace() noexcept override;
  void NoteWidenedAfterMeasure(LayoutContext* context) noexcept override;
  bool WidensToNarrowest() const noexcept override;
  void ResetMinMaxWidths() noexcept override;
  int32_t OnLoadProgress(LayoutPageDocument* document) noexcept override;
  void AdjustAutoWidth(LayoutContext* context) noexcept override;
  int32_t GetLineWidth(const ComputedStyle* style) noexcept override;
  // The width, or INT_MAX before it is known.
  virtual int32_t GetUsedWidth() const noexcept;

  int16_t GetSecondCachedWidth() const noexcept { return static_cast<int16_t>(auto_word_); }
  uint32_t GetAutoWidthWord() const noexcept { return auto_word_; }

 protected:
  int32_t ShrinkToFitLayout(CascadeNode* node, LayoutContext* context) noexcept;
  // AdjustAutoWidth, the narrowest content taken only as far as
  // `narrowest_limit`: MEASURED_LIMIT, or past it by a bar counted in
  // that content, which stands beside what the field keeps.
  void AdjustAutoWidthWithin(LayoutContext* context, int32_t narrowest_limit) noexcept;
  // The container is told that this box lays out at a width it will not
  // keep in this pass.
  static void NoteSettling(ContainerContent* parent) noexcept;
  int32_t BlockLayout(CascadeNode* node, LayoutContext* context) noexcept {
    return BlockContent::Layout(node, context);
  }

  uint32_t auto_word_ = 0xFFFF;
  // What the measure at this room gathered, with WIDTHS_KEPT.
  int32_t kept_maximum_ = 0;
  int16_t kept_narrow_ = 0;
  int16_t kept_minimum_ = 0;
  // The width a box around measured this one at, when this one measures
  // again for a box inside that widened after it measured; -1 otherwise.
  int32_t widened_from_ = -1;
  // The width this box had in the last measure of the box around; -1
  // before any.
  int32_t holder_measured_ = -1;
};

class ContentButtonFace;
class ContentWidgetFactory;
class ContentScrollbar;

// A button element's content inside the widget that draws its face.
class ButtonContent : public ShrinkToFitContent {
 public:
  static constexpr uint32_t BUTTON_AUTO_WIDTH = 1u << 16;

  ~ButtonContent() override;
  ButtonContent* GetButtonContent() noexcept override { return this; }
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  bool IsShrinkToFit(bool only_when_auto) const noexcept override;
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  void Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  // The paint traversal draws the face, with the walk's style when the box
  // keeps no record; hit tests reach it in the face's own coordinates.
  void PaintFace(const ComputedStyle* walk_style) noexcept;
  bool HandleFacePointer(int32_t event, int32_t x, int32_t y) noexcept;
  void SetDocumentPosition(int32_t x, int32_t y) noexcept {
    document_x_ = x;
    document_y_ = y;
  }

  ContentButtonFace* GetWidget() const noexcept { return widget_; }
  int32_t GetSecondWord() const noexcept { return static_cast<int32_t>(button_word_); }

 private:
  ContentButtonFace* widget_ = nullptr;
  ContentWidgetFactory* factory_ = nullptr;
  size_t widget_size_ = 0;
  bool widget_tried_ = false;
  int32_t document_x_ = 0;
  int32_t document_y_ = 0;
  uint32_t button_word_ = 0;
};

// The document root's content: it may shrink to fit the window and keeps
// the document's extent for scrolling.
class RootContent : public ShrinkToFitContent {
 public:
  RootContent() noexcept = default;
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  bool IsShrinkToFit(bool only_when_auto) const noexcept override;
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  void SetContentHeight(LayoutContext* context, const ComputedStyle* style,
                        int32_t content_height) noexcept override;
  void PlaceChild(LayoutContext* context, int32_t positive, int32_t negative, int32_t clearance,
                  int32_t quirk, const TraversalRect* overflow) noexcept override;
  bool AddChildBottom(CascadeNode* child, int32_t bottom, const TraversalRect* overflow,
                      bool is_float) noexcept override;
  void SetPercentageMinimum(LayoutContext* context, int32_t fixed, int32_t width,
                            int32_t percent) noexcept override;
  void AddOverflow(const TraversalRect& rect) noexcept override;
  int32_t GetDocumentHeight() const noexcept { return document_height_; }
  int32_t GetChildExtent() const noexcept { return child_extent_; }
  // The flexible flag, set by Layout.
  int32_t GetSecondWord() const noexcept { return flexible_; }

 private:
  void RaiseExtents(int32_t bottom, bool child) noexcept;

  int32_t document_height_ = 0;
  int32_t child_extent_ = 0;
  int32_t flexible_ = 1;
};

// What a scroll bar tells the content it scrolls.
class ScrollListener {
 public:
  virtual ~ScrollListener();
  // The name the scroll bars report; null when the listener has none.
  virtual const char* GetListenerName() const noexcept { return nullptr; }
};

class ScrollableContent;

// The keyboard side of a scrollable box.
class ScrollInputTarget : public InputTarget {
 public:
  explicit ScrollInputTarget(ScrollableContent* content) noexcept : content_(content) {}
  bool HandleInputAction(InputCommand* action) override;
  bool GetContentArea(InputRect* rect) override;

 private:
  ScrollableContent* content_;
};

// Tells the box of its bars' moves.
class ScrollableBarListener : public ScrollbarListener {
 public:
  explicit ScrollableBarListener(ScrollableContent* content) noexcept : content_(content) {}
  void OnScrollbarChanged(ContentScrollbar* bar, bool from_user) noexcept override;

 private:
  ScrollableContent* content_;
};

// A block whose overflow scrolls: its children are laid out in a scroll
// area beside two bars and shown shifted by the scroll position.
class ScrollableContent : public ShrinkToFitContent, public ScrollListener {
 public:
  static constexpr uint32_t VERTICAL_SHOWN = 1u << 0;
  static constexpr uint32_t VERTICAL_NEEDED = 1u << 1;
  static constexpr uint32_t HORIZONTAL_SHOWN = 1u << 2;
  static constexpr uint32_t X_AUTO = 1u << 3;
  static constexpr uint32_t Y_AUTO = 1u << 4;
  static constexpr uint32_t SIZES_TO_FIT = 1u << 5;
  static constexpr uint32_t VERTICAL_FOUND = 1u << 6;
  static constexpr int CONTENT_TOP_SHIFT = 7;
  static constexpr uint32_t CONTENT_TOP_MASK = 0xFFFFu << CONTENT_TOP_SHIFT;
  // A bar asked for while a box inside was still measuring was not kept;
  // only once, so a bar that changes what it holds cannot swing for ever.
  static constexpr uint32_t VERTICAL_WITHHELD = 1u << 23;
  // A box that sizes to fit found its bar only after it had measured
  // itself and measured again beside it; once for a room.
  static constexpr uint32_t MEASURED_AGAIN = 1u << 24;
  // Wider than its room, it widened by a bar found after it measured.
  static constexpr uint32_t BAR_BESIDE = 1u << 25;
  // Its bar was found while it measured itself in a room wider than it
  // takes, where percentages inside resolved against that room, or
  // narrower than its content, which wrapped there in less than it has.
  static constexpr uint32_t BAR_FROM_ROOM = 1u << 26;
  // An absolute box inside held its reach back while the box measured
  // itself: the bar that reach asks for is found only in the pass after.
  static constexpr uint32_t REACH_WITHHELD = 1u << 27;
  // In this pass an absolute box inside, placed against a width its
  // containing block no longer has, did not tell its reach.
  static constexpr uint32_t REACH_UNTOLD_IN_PASS = 1u << 28;
  // The reach withheld while the box measured asked for the bar once told
  // at the settled width: the measure again, where the reach is withheld
  // again, measures beside that bar.
  static constexpr uint32_t BAR_FROM_REACH = 1u << 29;
  // In this pass an absolute box inside told a reach styled against a
  // width its containing block no longer has.
  static constexpr uint32_t REACH_STALE_IN_PASS = 1u << 30;
  // A scrolling block had the box around that sizes to fit measure again
  // for the bar a withheld reach asked for; once, until the bar is in.
  static constexpr uint32_t HOLDER_MEASURED_AGAIN = 1u << 31;

  ScrollableContent() noexcept;
  ~ScrollableContent() override;
  ScrollableContent* GetScrollableContent() noexcept override { return this; }
  const char* GetListenerName() const noexcept override { return "Scrollable Container"; }
  bool HasVerticalScrollbar() const noexcept override { return (scroll_flags_ & VERTICAL_SHOWN); }
  int32_t ShownBarWidth() const noexcept override {
    return (scroll_flags_ & VERTICAL_SHOWN) ? VerticalWidth() : 0;
  }
  bool HasHorizontalScrollbar() const noexcept { return (scroll_flags_ & HORIZONTAL_SHOWN); }
  // The horizontal bar of the box's last sizing: it lies below the
  // padding box, outside the room the box's absolute boxes take their
  // heights and bottoms from.
  int32_t ShownBarHeight() const noexcept { return sized_bar_height_; }
  void NoteReachWithheld() noexcept { scroll_flags_ |= REACH_WITHHELD; }
  void NoteReachUntold() noexcept { scroll_flags_ |= REACH_UNTOLD_IN_PASS; }
  void NoteReachStale() noexcept { scroll_flags_ |= REACH_STALE_IN_PASS; }
  void ClearScrollbarFound() noexcept {
    scroll_flags_ &= ~(VERTICAL_FOUND | VERTICAL_WITHHELD | BAR_FROM_ROOM);
  }
  bool HasScrollWidget(int32_t which, int32_t flags) const noexcept override;

  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  bool IsShrinkToFit(bool only_when_auto) const noexcept override;
  void ResetMinMaxWidths() noexcept override;
  int32_t GetLineWidth(const ComputedStyle* style) noexcept override;
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  int32_t FinishLayout(LayoutContext* context) noexcept override;
  // A layout that stopped gives the view its translation back too.
  void ClearLayoutState() noexcept override;
  void AfterChildrenLayout(LayoutContext* context, MarkupNode* element) noexcept override;
  void SetContentHeight(LayoutContext* context, const ComputedStyle* style,
                        int32_t content_height) noexcept override;
  void AdjustAutoWidth(LayoutContext* context) noexcept override;
  void Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  void PlaceChild(LayoutContext* context, int32_t positive, int32_t negative, int32_t clearance,
                  int32_t quirk, const TraversalRect* overflow) noexcept override;
  bool AddChildBottom(CascadeNode* child, int32_t bottom, const TraversalRect* overflow,
                      bool is_float) noexcept override;
  void AddOverflow(const TraversalRect& rect) noexcept override;
  int32_t OnLoadProgress(LayoutPageDocument* document) noexcept override;

  // The document is being closed: the bars let go of its view.
  void DetachFromView() noexcept;
  // The paint traversal places and paints the bars in the view; the
  // square between two bars is the skin's corner.
  void PaintScrollbars(void* view) noexcept;
  // A pointer event at a document point; true when a bar took it.
  bool HandleScrollbarPointer(int32_t event, int32_t x, int32_t y) noexcept;
  // A keyboard action with its amount; true when a value changed.
  bool HandleAction(int32_t action, int32_t amount) noexcept;
  // The visible area in view coordinates, less the bars.
  bool GetScrollArea(InputRect* rect) noexcept;
  void OnBarChanged(ContentScrollbar* bar, bool from_user) noexcept;

  InputTarget* GetInputTarget() noexcept { return &input_; }
  uint32_t GetScrollFlags() const noexcept { return scroll_flags_; }
  int32_t GetContentTop() const noexcept {
    return static_cast<int32_t>((scroll_flags_ & CONTENT_TOP_MASK) >> CONTENT_TOP_SHIFT);
  }
  int32_t GetScrollContentWidth() const noexcept { return static_cast<int16_t>(content_width_); }
  int32_t GetScrollContentHeight() const noexcept { return content_height_; }
  ContentScrollbar* GetVerticalBar() const noexcept { return vertical_; }
  ContentScrollbar* GetHorizontalBar() const noexcept { return horizontal_; }
  // Whether the vertical bar stands on the left of the box.
  bool VerticalBarOnLeft() const noexcept;
  // Whether the content is laid out while this box, or one that sizes to
  // fit around it, measures itself: in a room it will not keep.
  bool LaysOutToMeasure() noexcept { return IsShrinkToFit(true) || InsideMeasure(); }
  // The bottom margin of the last layout: an inline block holding the
  // box sits on its margin edge, read after the style has gone.
  int32_t GetMarginBottom() const noexcept { return margin_bottom_; }

 private:
  int32_t VerticalWidth() const noexcept;
  int32_t HorizontalHeight() const noexcept;
  void RaiseExtents(const TraversalRect& rect) noexcept;
  bool MakeBars() noexcept;
  // A plain scrolling block laid out while the nearest box around it that
  // sizes to fit measures itself.
  bool InsideMeasure() noexcept;
  // The nearest box around that sizes to fit, or null.
  ContainerContent* SizingHolder() noexcept;
  // The box widened past the width `before` by a bar that a reach held
  // back from its measure asked for: the room of that measure is kept.
  void NoteLateReachBar(int32_t before) noexcept;

  ScrollInputTarget input_;
  ScrollableBarListener bar_listener_;
  uint32_t scroll_flags_ = 0;
  int32_t content_height_ = 0;
  int32_t content_width_ = 0;
  int16_t document_x_ = 0;
  int16_t document_y_ = 0;
  int16_t margin_bottom_ = 0;
  ContentScrollbar* vertical_ = nullptr;
  ContentScrollbar* horizontal_ = nullptr;
  ContentWidgetFactory* factory_ = nullptr;
  size_t bars_size_ = 0;
  LayoutPageDocument* document_ = nullptr;
  void* bound_view_ = nullptr;
  bool in_setup_ = false;
  // The height the vertical bar was last weighed against, HEIGHT_AUTO for
  // none; INT32_MAX before the first weighing.
  int32_t bar_bound_ = INT32_MAX;
  // The horizontal bar shown when the box's height was last set.
  int32_t sized_bar_height_ = 0;
  // The width the content was last laid out at.
  int32_t laid_width_ = INT32_MAX;
  // The room of the last measure, and the one whose dropped bar last had
  // the box around measure again.
  int32_t measure_room_ = -1;
  int32_t narrowed_room_ = -1;
  // The room of the last measure whose width such a bar widened since.
  int32_t late_bar_room_ = -1;
  // The width of such a measure that was wider than its room, kept until
  // the content fits without the bar at its settled width; -1 for none.
  int32_t late_bar_width_ = -1;
  // The room of the last measure whose box around was told to measure
  // again for the bar a reach held back from that measure asked for.
  int32_t reach_holder_room_ = -1;
  // The room of the last measure whose flow, laid out at the width the
  // box took there, outgrew the box: the measures in that room take the
  // bar the flow asked for from the start.
  int32_t flow_bar_room_ = -1;
  // The width the box had when it set out to measure again beside a bar
  // found after measuring; -1 when it is not measuring again.
  int32_t again_width_ = -1;
  // The width the last measure found while an absolute box inside held
  // its reach back; -1 when none was held back.
  int32_t withheld_width_ = -1;
  // The box around was told of such a widening. It is told once: told
  // again, the two would go on measuring each other, at one width or at
  // widths going back and forth.
  bool withheld_told_ = false;
  // A measure again took the bar a withheld reach asked for: the measures
  // after, where the reach is withheld again, take it from the start, so
  // that the box around measures this box as wide as it stays.
  bool reach_bar_kept_ = false;
  // A plain scrolling block had the box around measure again for the bar
  // a withheld reach asked for: that measure withholds the reach again,
  // and takes the bar in its place.
  bool holder_reach_bar_ = false;
  // The measure again in this room went by a reach told styled against
  // the room of the measure before.
  bool again_stale_ = false;
  // The box around measured this block beside a bar asked for only while
  // a box inside still measured; and it was told once to measure again
  // where the settled content dropped that bar.
  bool unsettled_bar_measured_ = false;
  bool unsettled_bar_told_ = false;
  // The view's translation was moved back by the bars.
  int32_t translated_x_ = 0;
  int32_t translated_y_ = 0;
};

// A box that moves its content on a timer, one line across or one column
// down.
class MarqueeContent : public ShrinkToFitContent, public MessageListener {
 public:
  static constexpr uint32_t TICK_PENDING = 1u << 16;
  static constexpr uint32_t VERTICAL = 1u << 17;

  MarqueeContent() noexcept;
  ~MarqueeContent() override;
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  void PropagateWidths(LayoutContext* context, int32_t flags) noexcept override;
  void SetContentHeight(LayoutContext* context, const ComputedStyle* style,
                        int32_t content_height) noexcept override;
  void AdjustAutoWidth(LayoutContext* context) noexcept override;
  void Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  bool IsShrinkToFit(bool only_when_auto) const noexcept override;
  bool SettlesAutoWidth() const noexcept override { return !IsVertical(); }
  int32_t GetUsedWidth() const noexcept override { return content_length_; }
  int32_t GetLineWidth(const ComputedStyle* style) noexcept override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  // Run by the paint traversal each time the marquee is painted, at the
  // box's position in the document.
  void Step(int32_t document_x, int32_t document_y) noexcept;
  bool IsVertical() const noexcept { return (marquee_flags_ & VERTICAL) != 0; }
  bool IsTickPending() const noexcept { return (marquee_flags_ & TICK_PENDING) != 0; }
  int32_t GetContentLength() const noexcept { return content_length_; }

 private:
  int32_t ScrollAmount() const noexcept;

  int32_t content_length_ = 0;
  double next_tick_ = 0;
  uint32_t marquee_flags_ = 0;
  int32_t document_x_ = 0;
  int32_t document_y_ = 0;
  bool registered_ = false;
};
