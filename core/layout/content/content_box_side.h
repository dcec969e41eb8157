// ContentBoxSide: what a content asks of the box that owns it while it lays
// out, traverses and measures: the element and its style, the box's child
// walk, the box queries that depend on the box's kind, and the places the
// content hands its results to (height changes, overflow, widths, pending
// margins). The box layer answers it for every box with a content; tests
// answer it from a script.
//
// FloatBands is the float list's side: the band beside the floats at a y
// and where a clearance ends.
//
// Core thread only.
#pragma once

#include <cstdint>

class BlockItem;
class BoxTraversal;
class CascadeNode;
class ComputedStyle;
class ContainerContent;
class ContentWidgetFactory;
class ScrollableContent;
class InputTarget;
class LayoutPageList;
class LineItem;
struct LineSegment;
struct ButtonFaceLook;
class MarkupNode;
struct LayoutContext;
struct TraversalRect;

// The band at a y where something of a width and height fits beside the
// floats: its left edge and width in the container, and how far down it
// keeps that width.
struct FloatBand {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0x7FFF;
  // Room right of the right floats that narrow it: they belong to a
  // narrower block inside, and a shrinking box needs none of it.
  int32_t right_gap = 0;
  // What floats inside a block of set width take: that block's width is
  // what a shrinking box measures of it.
  int32_t unmeasured = 0;
  // What the floats take of the given width, for a shrinking box's measure.
  int32_t Intrusion(int32_t content_width) const noexcept {
    return content_width - width - right_gap - unmeasured;
  }
};

// The part of a line one direction run holds, in the container's running
// inline position; a run of odd level reads right to left, so its words are
// placed from the window's right edge.
struct LineWindow {
  int32_t start = 0;
  int32_t end = 0;
  bool mirrored = false;
};

// What a line's elements need to justify their words: the free space, the
// line's opportunities and the index of the next one (advanced by the
// element that uses it).
//
// A line walked by its direction runs shares its space among its gaps
// (the white space before each word but the line's first) in the order the
// line shows them. One walk over the line first counts the gaps each run
// holds into `counting` (the runs in reading order); each run is then
// walked knowing the gaps shown before it, its own, and those it has
// passed in reading order.
struct LineJustification {
  int32_t free_space = 0;
  int32_t opportunities = 0;
  int32_t next_index = 0;
  bool active = false;
  bool by_runs = false;
  LineSegment* counting = nullptr;
  int32_t counting_count = 0;
  // Where the line's first word begins, once the count has met it.
  int64_t first_word = INT64_MIN;
  int32_t run_first_gap = 0;
  int32_t run_gaps = 0;
  int32_t run_passed = 0;
  // Counting, for what stands on the line between words, the gaps whose
  // words begin after query_from and before query_to.
  bool querying = false;
  int64_t query_from = INT64_MIN;
  int64_t query_to = 0;
  int32_t query_gaps = 0;
};

class FloatBands {
 public:
  virtual ~FloatBands();
  // The band at or below y (in container coordinates) where width and
  // height fit; left and width are the container's content box.
  virtual FloatBand GetBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                            int32_t height) noexcept = 0;
  // The band as GetBand gives it, without the floats inside element: a
  // block placed once its content is laid out holds floats of its own.
  virtual FloatBand GetBandBefore(const MarkupNode* /*element*/, int32_t y, int32_t left,
                                  int32_t content_width, int32_t width, int32_t height) noexcept {
    return GetBand(y, left, content_width, width, height);
  }
  // The band for a line whose first piece is as wide as width: floats
  // wider than the room leave a piece of no width room all the same.
  virtual FloatBand GetLineBand(int32_t y, int32_t left, int32_t content_width, int32_t width,
                                int32_t height) noexcept {
    return GetBand(y, left, content_width, width, height);
  }
  // The y below the floats a clear keyword passes (CSS_KW_LEFT, _RIGHT or
  // BOTH), or y itself when none is in the way.
  virtual int32_t GetClearanceY(int32_t clear, int32_t y) noexcept = 0;
  // The lowest top a new float may take: the top of the last float.
  virtual int32_t GetLowestFloatTop() noexcept { return 0; }
  // Whether the last float has a clear of its own.
  virtual bool LastFloatClears() noexcept { return false; }
  // A float is placed at y, held down there by its clear keyword, by the
  // top of the last float or by neither. Held only by floats that take
  // nothing of a shrinking box's measure, or at the top of one so held,
  // it takes nothing of that measure beside the lines either: where they
  // reach while the box measures is no part of the width found. True when
  // so held.
  virtual bool NoteHeldDown(BlockItem* /*float_item*/, int32_t /*clear*/, int32_t /*y*/,
                            bool /*cleared*/, bool /*at_last_top*/) noexcept {
    return false;
  }
  // A placed float joins the list, or its record follows its new place.
  virtual void RegisterFloat(BlockItem* /*float_item*/) noexcept {}
  // The block holding the last floats placed moved down or up with them.
  virtual void MovedWithin(const MarkupNode* /*element*/) noexcept {}
  // The block holding the last floats placed moved up with them: those
  // now above the floats before them are placed again (left and width
  // are the block's content box), unless they take height beside content
  // of the block in the flow.
  virtual void SettleRaisedFloats(const MarkupNode* /*element*/, int32_t /*left*/,
                                  int32_t /*content_width*/, bool /*beside_flow*/) noexcept {}
};

// One ancestor as ResolveHeight sees it, from the element's containing
// container outward.
struct HeightAncestor {
  enum Kind : uint8_t { CONTAINER, TABLE_CELL, TABLE_PART };
  Kind kind = CONTAINER;
  int32_t element_type = 0;
  // 0x80000000 when its height is not known.
  int32_t specified_height = INT32_MIN;
  int32_t vertical_borders_paddings = 0;
  int32_t vertical_margins = 0;
  bool float_root = false;
  bool width_auto = true;
  // Table cells: the table's own height is auto; the row's fixed-height
  // flag; the height of the rows the cell spans (0x80000000 none).
  bool table_height_auto = true;
  bool row_fixed_height = false;
  int32_t row_height = INT32_MIN;
};

// A marquee's progress, kept on its element so it outlives the content:
// the position in pixels, the loops run, whether it finished or runs in
// reverse, and the stop its script methods set.
struct MarqueeProgress {
  int32_t position = 0;
  int32_t loops = 0;
  bool finished = false;
  bool reverse = false;
  bool stopped = false;
};

class ContentBoxSide {
 public:
  virtual ~ContentBoxSide();

  virtual MarkupNode* GetElement() noexcept = 0;
  // The style in effect for the element; never null while it is laid out.
  virtual const ComputedStyle* GetStyle() noexcept = 0;

  // The box's child walk from start (null: the first child) and position.
  virtual int32_t ReflowChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                                 int32_t position) noexcept = 0;
  // The box's plain child traversal.
  virtual int32_t TraverseChildren(BoxTraversal* /*traversal*/, CascadeNode* /*node*/,
                                   const TraversalRect* /*clip*/, int32_t /*position*/) noexcept {
    return 0;
  }

  // Box queries.
  virtual bool IsFloatRoot() noexcept { return false; }
  virtual bool IsTableCell() noexcept { return false; }
  virtual bool IsFloatingOrPositioned() noexcept { return false; }
  virtual bool IsFloat() noexcept { return false; }
  // A right float: where it stands follows from its own width.
  virtual bool IsRightFloat() noexcept { return false; }
  virtual bool IsAbsolutelyPositioned() noexcept { return false; }
  // Floats may wrap beside its first line.
  virtual bool AdmitsFloats() noexcept { return true; }
  virtual bool AllowsNarrowing() noexcept { return true; }
  // Its content may make it taller than a fixed height (quirks only).
  virtual bool Stretches() noexcept { return false; }
  virtual bool TracksAbsolutePositions() noexcept { return false; }
  virtual bool KeepsNegativeHeights() noexcept { return false; }
  // It sits on a line as an inline block.
  virtual bool SitsOnLine() noexcept { return false; }
  // It hands its parent's width request flags on to its content.
  virtual bool PassesWidthFlags() noexcept { return true; }
  // Whether the element's own margin collapses (split by sign) or is kept
  // apart.
  virtual bool MarginCollapses() noexcept { return true; }
  virtual bool IsQuirksMode() noexcept { return false; }
  // The document's layout mode (0 normal, 1 to 4 the narrowing modes).
  virtual int32_t GetLayoutMode() noexcept { return 0; }

  // Table cells: the fixed width of the cell's width attribute, or of its
  // column, less the cell's horizontal extras (-1 none), and whether a td
  // or th has nowrap.
  virtual int32_t GetCellFixedWidth() noexcept { return -1; }
  virtual bool CellHasNowrap() noexcept { return false; }

  // The container the element flows in, or null.
  virtual ContainerContent* GetParentContainer() noexcept { return nullptr; }
  // Ancestors for percentage heights, from the nearest; false past the last.
  virtual bool GetHeightAncestor(int32_t /*index*/, HeightAncestor* /*ancestor*/) noexcept {
    return false;
  }
  virtual FloatBands* GetFloatBands() noexcept { return nullptr; }

  // The strut: the element's line height and its font's ascent and descent.
  virtual void GetStrut(int32_t* line_height, int32_t* ascent, int32_t* descent) noexcept {
    *line_height = *ascent = *descent = 0;
  }
  // The width of a space in the element's font.
  virtual int32_t GetSpaceWidth() noexcept { return 0; }

  // The box's width (a cell box knows its own).
  virtual int32_t GetBoxWidth() noexcept { return 0; }
  virtual bool IsDocumentRoot() noexcept { return false; }

  // Results handed to the box.
  virtual void ResizeBy(int32_t /*delta*/) noexcept {}
  virtual void RecordOverflow(const TraversalRect& /*rect*/) noexcept {}
  virtual void SetHeightAuto(bool /*is_auto*/) noexcept {}
  // The content's widths; the box adds its margins and reports them up.
  virtual void ReceiveWidths(LayoutContext* /*context*/, int32_t /*flags*/,
                             int32_t /*narrow_minimum*/, int32_t /*minimum*/, int32_t /*maximum*/,
                             int32_t /*width*/) noexcept {}
  virtual void ReceivePendingMargin(int32_t /*positive*/, int32_t /*negative*/, int32_t /*kept*/,
                                    int32_t /*quirk*/) noexcept {}
  // Top margins of the first child that collapse with the box's own.
  virtual void ReceiveTopMargin(int32_t /*positive*/, int32_t /*negative*/, int32_t /*kept*/,
                                int32_t /*quirk*/) noexcept {}
  virtual void ReceivePercentageMinimum(int32_t /*fixed*/, int32_t /*width*/,
                                        int32_t /*percent*/) noexcept {}
  virtual void UpdateShrinkToFit(LayoutContext* /*context*/) noexcept {}
  virtual void PlaceAbsolutely(LayoutContext* /*context*/) noexcept {}
  // A line's words, for a traversal: the element after element in document
  // order inside the container (null past its end), and the visit of one
  // element of the line; false when the element is not inline, which ends
  // the line's visit. With a window only the words inside it are visited.
  virtual MarkupNode* NextLineElement(MarkupNode* /*element*/) noexcept { return nullptr; }
  virtual bool VisitLineElement(BoxTraversal* /*traversal*/, CascadeNode* /*node*/,
                                LineItem* /*line*/, MarkupNode* /*element*/,
                                LineJustification* /*justification*/,
                                const LineWindow* /*window*/) noexcept {
    return false;
  }
  // Counts the gaps of a justified line walked by its runs into the runs
  // that hold them, or those a query asks for, from the line's first
  // element on (see LineJustification); the traversal may be null.
  virtual void CountLineGaps(BoxTraversal* /*traversal*/, LineItem* /*line*/,
                             MarkupNode* /*element*/, int32_t /*white_space*/,
                             LineJustification* /*justification*/) noexcept {}
  // The document view repaints an area of the container.
  virtual void Repaint(const TraversalRect& /*rect*/) noexcept {}

  // Widths: the viewport's, and the containing block's for an absolutely
  // positioned box (its containing element's box less its side borders).
  virtual int32_t GetViewportWidth() noexcept { return 0; }
  virtual int32_t GetContainingBlockWidth() noexcept { return GetViewportWidth(); }
  // Of that width, what an absolutely positioned box's offsets take.
  virtual int32_t GetOffsetsRoom() noexcept { return 0; }
  // A percentage width the box lays out as automatic.
  virtual bool TreatsPercentageAsAuto() noexcept { return false; }
  // The box's last say on a used width.
  virtual int32_t AdjustUsedWidth(int32_t width) noexcept { return width; }
  // The window lets the root shrink to fit and the document does not
  // forbid it.
  virtual bool AllowsFlexibleRoot() noexcept { return false; }
  // The element is laid out again: marked dirty, or recorded with the
  // document for the next reflow pass.
  virtual void MarkDirty() noexcept {}
  virtual void RecordForReflow() noexcept {}

  // Widgets: the factory (null: contents go without widgets), what a
  // button face is drawn with, and whether another widget holds the
  // pointer.
  virtual ContentWidgetFactory* GetWidgetFactory() noexcept { return nullptr; }
  virtual void GetButtonFaceLook(ButtonFaceLook* /*look*/) noexcept {}
  virtual bool IsPointerCapturedElsewhere() noexcept { return false; }
  // The box's position in the document view, less the view's scroll.
  virtual void GetViewPosition(int32_t* x, int32_t* y) noexcept { *x = *y = 0; }
  // The input target of the document view, the parent of a scrollable
  // box's own when no ancestor scrolls.
  virtual InputTarget* GetViewInputTarget() noexcept { return nullptr; }
  // The element hears a scroll event the user caused.
  virtual void SendScrollEvent() noexcept {}
  // Scrolling: the content of the nearest ancestor that scrolls; the bar
  // sizes recorded on the element; the scrollbar colours of the element
  // (their count); the document view's translation moved; the corner
  // between two bars filled with the skin's colour.
  virtual ScrollableContent* GetAncestorScrollable() noexcept { return nullptr; }
  virtual void RecordScrollbarSizes(int32_t /*horizontal_height*/,
                                    int32_t /*vertical_width*/) noexcept {}
  virtual int32_t GetScrollbarColors(int32_t* /*colors*/, int32_t /*capacity*/) noexcept {
    return 0;
  }
  virtual void TranslateView(int32_t /*dx*/, int32_t /*dy*/) noexcept {}
  virtual void FillScrollbarCorner(const TraversalRect& /*rect*/) noexcept {}
  // A float the parent announced is laid out again inside this block.
  virtual int32_t RelayoutFloat(LayoutContext* /*context*/, BlockItem* /*float_item*/) noexcept {
    return 1;  // done
  }
  // Paged layout: the document's pages (null when not paged), and the
  // box's own page-break answer for a kind (2: nothing applies).
  virtual LayoutPageList* GetPageList() noexcept { return nullptr; }
  virtual int32_t BreakBoxForPage(LayoutContext* /*context*/, int32_t /*kind*/,
                                  int32_t /*page_top*/, int32_t /*page_bottom*/) noexcept {
    return 2;
  }
  // The marquee's progress on the element; null when it cannot be kept.
  virtual MarqueeProgress* GetMarqueeProgress() noexcept { return nullptr; }
  // The box grows across by delta.
  virtual void WidenBy(int32_t /*delta*/) noexcept {}
  // The traversal walks the box as a whole (the content traverses its
  // items) rather than child by child.
  virtual bool IsCoveredBy(BoxTraversal* /*traversal*/) noexcept { return false; }
};
