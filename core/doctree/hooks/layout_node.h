// LayoutNode: what an element's layout-box link holds. Every box of the box
// tree derives from it: text, rows and other light nodes directly, boxes with
// a content object through layout's LayoutBox. It has no data; its virtual
// operations keep one fixed order, and each answers its default here until
// a box class decides otherwise. Layout lies above the tree, so every layout
// type is only named here.
//
// Nodes are made with new (std::nothrow) and counted in the document memory
// budget by their own size: creation charges it and deletion refunds it, so
// a node destroyed without being freed leaves the budget alone.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class BoxContent;
class BoxTraversal;
class ButtonContent;
class CascadeNode;
class ComputedStyle;
class ContainerContent;
class FormattingContextLists;
class LayoutPageDocument;
struct ListMarker;
class MarkupNode;
class PageDocumentHost;
class ScrollableContent;
class SelectContent;
class SelectionPoint;
class SvgImageContent;
class TableContent;
class ZOrderEntry;
class ZOrderList;
struct LayoutContext;

// Statuses of LayoutNode::Layout and of the layout and finishing operations.
inline constexpr int32_t LAYOUT_STOPPED = 0;   // the child loop reached the stop element
inline constexpr int32_t LAYOUT_CONTINUE = 1;  // laid out; go on with the next sibling
inline constexpr int32_t LAYOUT_RESTART = 2;   // lay out again from a recorded element
inline constexpr int32_t LAYOUT_ABORT = 3;     // out of memory or another failure
inline constexpr int32_t LAYOUT_SUSPEND = 4;   // a box cannot be built yet; resume later

// GetStackingInfo of a node that is in no stacking context.
inline constexpr uint32_t STACKING_INFO_NONE = 0x80000000u;

// A rectangle in document coordinates.
struct LayoutRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const LayoutRect&) const noexcept = default;
};

// Takes the rectangles a box lists; false stops the listing.
class LayoutRectSink {
 public:
  virtual ~LayoutRectSink();
  virtual bool Add(const LayoutRect& rect) noexcept = 0;
};

// Kinds of LayoutNode::GetRect.
inline constexpr int32_t BOX_RECT_BOUNDING = 0;
inline constexpr int32_t BOX_RECT_CLIENT = 2;
inline constexpr int32_t BOX_RECT_CONTENT = 3;
inline constexpr int32_t BOX_RECT_OFFSET = 4;
inline constexpr int32_t BOX_RECT_SCROLL = 5;
inline constexpr int32_t BOX_RECT_BORDER = 6;

// A table content with this flag has the parse go on in incremental layout.
inline constexpr int32_t TABLE_CONTENT_INCREMENTAL = 4;

class LayoutNode {
 public:
  LayoutNode() noexcept = default;
  LayoutNode(const LayoutNode&) = delete;
  LayoutNode& operator=(const LayoutNode&) = delete;

  // The budget charge and refund: sized delete sees the most derived size.
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
  // Constructors do not raise; this only pairs the nothrow form.
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  virtual void ReleaseLayoutRecord() noexcept {}
  virtual void DropLayoutRecords() noexcept { ReleaseLayoutRecord(); }
  virtual ~LayoutNode();

  // Valid only while the node has its layout record, that is during layout.
  virtual ComputedStyle* GetLayoutStyle() const noexcept { return nullptr; }
  virtual ContainerContent* GetContainerContent() const noexcept { return nullptr; }
  virtual BoxContent* GetContent() const noexcept { return nullptr; }
  virtual TableContent* GetTableContent() const noexcept { return nullptr; }
  // A select or key-generator control's content.
  virtual SelectContent* GetSelectContent() const noexcept { return nullptr; }
  virtual ScrollableContent* GetScrollableContent() const noexcept { return nullptr; }
  virtual ButtonContent* GetButtonContent() const noexcept { return nullptr; }
  // The tree's holding query: the element's extent is decided by layout,
  // not by its end tag. No box class answers yes.
  virtual bool HoldsContent(int32_t /*namespace_index*/) const noexcept { return false; }
  // Something the box shows changed (an image or an object's content came).
  virtual void NotifyContentChanged(LayoutPageDocument* /*document*/) noexcept {}
  virtual int32_t ApplyHeightChange(BoxTraversal* /*traversal*/, int32_t /*a*/, int32_t /*b*/,
                                    int32_t /*c*/, int32_t /*d*/) noexcept {
    return 0;
  }
  virtual void ReportExtentToContainer(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                                       int32_t /*d*/) noexcept {}
  virtual void ReportBoundsToContainer(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                                       int32_t /*d*/) noexcept {}
  virtual void ShiftRecordPosition(int32_t /*delta*/) noexcept {}
  virtual uint32_t GetStackingInfo() const noexcept { return STACKING_INFO_NONE; }
  // The embedded list parts: the node's own entry in its stacking
  // context's z-order list, the floats and deferred boxes of the formatting
  // context it heads, and the z-order list of the stacking context it heads.
  virtual ZOrderEntry* GetListEntry() noexcept { return nullptr; }
  virtual FormattingContextLists* GetFormattingContext() noexcept { return nullptr; }
  virtual ZOrderList* GetStackingContext() noexcept { return nullptr; }
  virtual int32_t GetHeight() const noexcept { return 0; }
  virtual int32_t GetWidth() const noexcept { return 0; }
  virtual int16_t GetWidth16() const noexcept { return 0; }
  virtual int32_t GetLayoutHeight() const noexcept { return 0; }
  // LAYOUT_STOPPED ... LAYOUT_SUSPEND. Layout's base layout is every
  // class's default (it needs the computed style, which lies above the
  // tree). resume is the element an interrupted reflow continues at.
  virtual int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                         int32_t resume_value) noexcept = 0;
  virtual int32_t CountJustificationPoints(int32_t /*start*/, int32_t /*end*/,
                                           int32_t /*white_space*/) noexcept {
    return -1;
  }
  virtual int32_t FinishLayout(LayoutContext* /*context*/, int32_t /*value*/) noexcept {
    return LAYOUT_CONTINUE;
  }
  virtual void InvalidateChanges(LayoutContext* /*context*/, int32_t /*value*/) noexcept {}
  virtual void InvalidateArea(LayoutContext* /*context*/) noexcept {}
  virtual bool IsRunInInline() const noexcept { return false; }
  virtual bool IsBlockContainer() const noexcept { return false; }
  virtual bool IsFloat() const noexcept { return false; }
  virtual bool IsInline() const noexcept { return false; }
  virtual bool IsInlineBlock() const noexcept { return false; }
  virtual bool HasPlainContent() const noexcept { return false; }
  virtual bool IsCompactInline() const noexcept { return false; }
  virtual bool IsCompactBlock() const noexcept { return false; }
  virtual bool IsText() const noexcept { return false; }
  virtual bool IsEmptyText() const noexcept { return false; }
  virtual bool IsTableOrPart() const noexcept { return false; }
  virtual bool IsTableCell() const noexcept { return false; }
  virtual bool IsTableRow() const noexcept { return false; }
  virtual bool IsTableRowGroup() const noexcept { return false; }
  virtual bool IsTableColumn() const noexcept { return false; }
  virtual bool IsTableCaption() const noexcept { return false; }
  virtual bool IsPositioned() const noexcept { return false; }
  virtual bool IsAbsolutelyPositioned() const noexcept { return false; }
  virtual bool IsFixedPositioned() const noexcept { return false; }
  // A box with a content object.
  virtual bool HasContent() const noexcept { return false; }
  virtual bool IsOption() const noexcept { return false; }
  // Walks that look for the parent element's box pass over these.
  virtual bool IsPassThrough() const noexcept { return false; }
  // A box standing in for an element not laid out yet (an object's
  // content still to come).
  virtual bool IsPlaceholder() const noexcept { return false; }
  virtual bool IsReplaced() const noexcept { return false; }
  virtual bool IsAtomicInline() const noexcept { return false; }
  // The box lays its image out, with the element's client-side map when it
  // has one.
  virtual bool IsImageContent() const noexcept { return false; }
  virtual bool IsPluginContent() const noexcept { return false; }
  virtual bool IsDetachableContent() const noexcept { return false; }
  virtual bool IsObjectContent() const noexcept { return false; }
  // What changing the document's plug-in setting asks of a box: whether
  // what it shows depends on the document, whether its content shows a
  // document of its own, and whether its background holds an image.
  virtual bool DependsOnDocument() const noexcept { return false; }
  virtual bool ShowsInlineDocument() const noexcept { return false; }
  virtual bool HasBackgroundImage() const noexcept { return false; }
  // A change of the window's display settings changes what the box shows.
  virtual bool DependsOnDisplaySettings() const noexcept { return false; }
  // The box shows a scroll widget of its own.
  virtual bool HasScrollWidget() const noexcept { return false; }
  // The element, also while the node holds a layout record.
  virtual MarkupNode* GetElement() const noexcept = 0;
  virtual void GetInlineExtents(int16_t* ascent, int16_t* descent, int16_t* height,
                                int16_t* top_extra, int16_t* bottom_extra, int16_t* shift,
                                int32_t* line_aligned) noexcept;
  virtual void ExtendInlineExtents(int16_t /*ascent*/, int16_t /*descent*/, int16_t /*top_extra*/,
                                   int16_t /*bottom_extra*/, bool /*top_or_bottom*/) noexcept {}
  virtual void ResetInlineExtents() noexcept {}
  // Plug-ins, objects and form controls make their platform object.
  virtual int32_t CreateEmbeddedObject(LayoutPageDocument* /*document*/) noexcept { return 0; }
  virtual void MarkForRebuild(LayoutPageDocument* /*document*/) noexcept {}
  // What the box holds of the document goes; a plug-in content the page
  // layout state keeps for re-use is answered (null otherwise).
  virtual BoxContent* ReleaseResources(LayoutPageDocument* /*document*/) noexcept {
    return nullptr;
  }
  // The form-control operations, in the content's order.
  virtual void ParkWidget() noexcept {}
  virtual void AdoptWidget() noexcept {}
  // The option's index, or a negative value when it cannot be added.
  virtual int32_t AddOption(MarkupNode* /*option*/) noexcept { return -1; }
  virtual void RemoveOption(MarkupNode* /*option*/) noexcept {}
  virtual void GetOptionGroup(MarkupNode* /*option*/) noexcept {}
  virtual void BeginOptionGroup(MarkupNode* /*group*/) noexcept {}
  virtual void EndOptionGroup(MarkupNode* /*group*/) noexcept {}
  // The option at the index is shown again; STATUS_NO_MEMORY's value when
  // that fails.
  virtual int32_t UpdateOption(LayoutPageDocument* /*document*/, int32_t /*index*/) noexcept {
    return 0;
  }
  virtual int32_t RegisterWithWml(LayoutPageDocument* /*document*/) noexcept { return 0; }
  virtual int32_t GetRecordOffset() const noexcept { return 0; }
  virtual void NotifyTableChanged() noexcept {}
  virtual int32_t GetContentInfo() const noexcept { return 0; }
  // The replaced-content query for an element type (an embed asks as an
  // img). Every content answers no until the replaced contents decide.
  virtual bool IsReplacedContent(int32_t /*element_type*/) const noexcept { return false; }
  virtual int32_t Traverse(BoxTraversal* /*traversal*/, CascadeNode* /*node*/,
                           int32_t /*flags*/) noexcept {
    return 1;
  }
  virtual int32_t MeasureLineExtent(BoxTraversal* /*traversal*/, CascadeNode* /*node*/,
                                    int32_t /*position*/, int32_t /*limit*/,
                                    MarkupNode* /*element*/, int32_t* /*top*/,
                                    int32_t* /*bottom*/) noexcept {
    return 1;
  }
  virtual bool IsFormControlContent() const noexcept { return false; }
  // What the box offers scripts and the boxes around it: a form control's
  // widget binding; null by default.
  virtual void* GetOfferedObject() noexcept { return nullptr; }
  virtual void ClearRowMarks() noexcept {}
  virtual void ResetContainerState() noexcept {}
  // Answers 1; kept for its place.
  virtual int32_t ReservedQuery() const noexcept { return 1; }
  virtual int32_t RepositionAfterMove(LayoutContext* /*context*/, int32_t /*value*/) noexcept {
    return 1;
  }
  virtual void RepositionIfPending(LayoutContext* /*context*/) noexcept {}
  virtual int32_t GetRecordBorderLeft() const noexcept { return 0; }
  virtual int32_t GetRecordBorderRight() const noexcept { return 0; }
  virtual int32_t GetRecordBorderTop() const noexcept { return 0; }
  virtual int32_t GetRecordBorderBottom() const noexcept { return 0; }
  virtual int32_t GetScalePercent() const noexcept { return 100; }
  virtual int32_t GetPositionedWidthHint() const noexcept { return 0; }
  virtual int32_t IsLineBoxMember() const noexcept { return 0; }
  virtual int32_t GetBlockMark() const noexcept { return 0; }
  // The element's first and last selection points; false when the node
  // cannot say (text boxes decide).
  virtual bool GetSelectionStart(SelectionPoint* /*point*/, int32_t /*value*/) noexcept {
    return false;
  }
  virtual bool GetSelectionEnd(SelectionPoint* /*point*/, int32_t /*value*/) noexcept {
    return false;
  }
  virtual bool HasWidthChanged() const noexcept { return false; }
  virtual bool HasHeightChanged() const noexcept { return false; }
  virtual void SetRecordFixedHeight(bool /*on*/) noexcept {}
  virtual ListMarker* GetListMarker() noexcept { return nullptr; }

  // What the tree asks besides: the containing-block query of its
  // containing-element walk, the flags of a table content, and the
  // element's rectangles of a kind for the part from first to second (0
  // and -1: all of it; false leaves them all zero).
  virtual bool IsContainingBlock() const noexcept { return false; }
  virtual int32_t GetTableContentFlags() const noexcept { return 0; }
  virtual bool GetRect(PageDocumentHost* /*document*/, int32_t /*kind*/, LayoutRect* out,
                       int32_t /*first*/, int32_t /*second*/) noexcept {
    *out = LayoutRect{};
    return false;
  }

  // The element's rectangles of a kind, one a fragment, in order; false
  // when they are not known. A box in one piece lists its one rectangle.
  virtual bool ListRects(PageDocumentHost* document, int32_t kind, LayoutRectSink* sink) noexcept;
  // The element's computed style changed: the box takes what it keeps of
  // it again. STATUS_NO_MEMORY's value, or 0.
  virtual int32_t OnStyleChanged(LayoutPageDocument* /*document*/) noexcept { return 0; }
  // The box's content is an SVG image.
  virtual bool IsSvgImageContent() const noexcept { return false; }
  // The element's has-box mark (its state bit 20), kept through the box.
  bool GetElementMark() const noexcept;
  // Sets or clears it; answers the element.
  MarkupNode* SetElementMark(bool on) noexcept;
};

// Six signed 16-bit outputs and one 32-bit output set to 0: the default of
// the inline-extent queries.
void ZeroSevenOutputs(int16_t* a, int16_t* b, int16_t* c, int16_t* d, int16_t* e, int16_t* f,
                      int32_t* g) noexcept;
