// LayoutBox: a layout node with a content object (block containers, table
// cells and captions, inline elements). Its element field is tagged: it
// names the element, or during a layout pass the box's layout record (bit 0
// set), which keeps the element and the element's cascade node for the pass.
// The box owns its content and its record.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/lines/float_list_bands.h"

class LayoutBox;
class LayoutView;
class ListHead;

// The base of every per-pass record a node attaches to itself. Records are
// not counted in the document memory budget.
class LayoutRecord {
 public:
  LayoutRecord(MarkupNode* element, CascadeNode* node) noexcept : element_(element), node_(node) {}
  LayoutRecord(const LayoutRecord&) = delete;
  LayoutRecord& operator=(const LayoutRecord&) = delete;
  virtual ~LayoutRecord();

  MarkupNode* GetElement() const noexcept { return element_; }
  CascadeNode* GetCascadeNode() const noexcept { return node_; }

 private:
  friend class TaggedElement;
  MarkupNode* element_;
  CascadeNode* node_;
};

// The element or the record standing for it; a record is never at an odd
// address, so bit 0 tells them apart.
class TaggedElement {
 public:
  explicit TaggedElement(MarkupNode* element) noexcept
      : word_(reinterpret_cast<uintptr_t>(element)) {}
  TaggedElement(const TaggedElement&) = delete;
  TaggedElement& operator=(const TaggedElement&) = delete;
  // Frees a record still attached.
  ~TaggedElement() { Release(); }

  MarkupNode* GetElement() const noexcept {
    const LayoutRecord* record = GetRecord();
    return record ? record->element_ : reinterpret_cast<MarkupNode*>(word_);
  }
  LayoutRecord* GetRecord() const noexcept {
    return (word_ & 1) ? reinterpret_cast<LayoutRecord*>(word_ & ~uintptr_t(1)) : nullptr;
  }
  // Takes the record, which takes over the element; a record already
  // attached is released first.
  void Attach(Own<LayoutRecord> record) noexcept;
  // The element comes back into the field and the record is freed.
  void Release() noexcept;

 private:
  uintptr_t word_;
};

// The box as its content sees it: the queries read the box's kind and its
// style, and the results land in the box.
class LayoutBoxSide final : public ContentBoxSide {
 public:
  explicit LayoutBoxSide(LayoutBox* box) noexcept : box_(box) {}

  MarkupNode* GetElement() noexcept override;
  const ComputedStyle* GetStyle() noexcept override;
  int32_t ReflowChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  bool IsFloatRoot() noexcept override;
  bool IsTableCell() noexcept override;
  // The pages of the document being laid out.
  LayoutPageList* GetPageList() noexcept override;
  bool IsFloatingOrPositioned() noexcept override;
  bool IsFloat() noexcept override;
  bool IsRightFloat() noexcept override;
  bool IsAbsolutelyPositioned() noexcept override;
  bool AdmitsFloats() noexcept override;
  bool TracksAbsolutePositions() noexcept override;
  bool SitsOnLine() noexcept override;
  bool MarginCollapses() noexcept override;
  int32_t GetCellFixedWidth() noexcept override;
  bool CellHasNowrap() noexcept override;
  ContainerContent* GetParentContainer() noexcept override;
  // The float list of the nearest box, itself included, that heads one.
  FloatBands* GetFloatBands() noexcept override;
  bool GetHeightAncestor(int32_t index, HeightAncestor* ancestor) noexcept override;
  void GetStrut(int32_t* line_height, int32_t* ascent, int32_t* descent) noexcept override;
  int32_t GetSpaceWidth() noexcept override;
  int32_t GetBoxWidth() noexcept override;
  bool IsDocumentRoot() noexcept override;
  bool IsQuirksMode() noexcept override;
  void RecordOverflow(const TraversalRect& rect) noexcept override;
  void ResizeBy(int32_t delta) noexcept override { resized_ += delta; }
  // A float placed before it measured is measured beside its line at its
  // new width; a right one keeps its right edge where it was placed.
  void WidenBy(int32_t delta) noexcept override;
  void ReceiveWidths(LayoutContext* context, int32_t flags, int32_t narrow_minimum, int32_t minimum,
                     int32_t maximum, int32_t width) noexcept override;
  void ReceivePendingMargin(int32_t positive, int32_t negative, int32_t kept,
                            int32_t quirk) noexcept override;
  void ReceiveTopMargin(int32_t positive, int32_t negative, int32_t kept,
                        int32_t quirk) noexcept override;
  // The window's width as the page being laid out gives it; 0 without one.
  int32_t GetViewportWidth() noexcept override;
  // Absolutely positioned boxes take it from their positioned ancestor.
  int32_t GetContainingBlockWidth() noexcept override;
  int32_t GetOffsetsRoom() noexcept override;
  void MarkDirty() noexcept override;
  void RecordForReflow() noexcept override;
  // The widget layer's factory, for scroll bars and button faces.
  ContentWidgetFactory* GetWidgetFactory() noexcept override;
  // The line's elements are the children of the box's element; the visit
  // of one reports its words and enters the inline elements around them,
  // and passes over floats and out-of-flow boxes beside the line.
  MarkupNode* NextLineElement(MarkupNode* element) noexcept override;
  bool VisitLineElement(BoxTraversal* traversal, CascadeNode* node, LineItem* line,
                        MarkupNode* element, LineJustification* justification,
                        const LineWindow* window) noexcept override;
  void CountLineGaps(BoxTraversal* traversal, LineItem* line, MarkupNode* element,
                     int32_t white_space, LineJustification* justification) noexcept override;

  // The width the box was given (a cell answers its own); the content asks
  // it back.
  void SetBoxWidth(int32_t width) noexcept { width_ = width; }

  // What the content handed over in the last layout.
  int32_t GetResized() const noexcept { return resized_; }
  const MarginAccumulators& GetPendingMargin() const noexcept { return pending_; }
  const MarginAccumulators& GetTopMargin() const noexcept { return top_; }
  void ClearResults() noexcept;

 private:
  LayoutBox* box_;
  // The document's view, known only while the box walks its children.
  LayoutView* view_ = nullptr;
  FloatListBands bands_{nullptr, nullptr, true};
  int32_t width_ = 0;
  int32_t resized_ = 0;
  MarginAccumulators pending_;
  MarginAccumulators top_;
};

class LayoutBox : public LayoutNode {
 public:
  // The box takes the content (which may be null) and links it to itself.
  LayoutBox(MarkupNode* element, Own<BoxContent> content) noexcept;
  // Clears the element's mark and its link to this box, frees a record
  // still attached, and deletes the content.
  ~LayoutBox() override;

  void AttachLayoutRecord(Own<LayoutRecord> record) noexcept { element_.Attach(std::move(record)); }
  LayoutRecord* GetLayoutRecord() const noexcept { return element_.GetRecord(); }

  void ReleaseLayoutRecord() noexcept override { element_.Release(); }
  void DropLayoutRecords() noexcept override;
  ComputedStyle* GetLayoutStyle() const noexcept override;
  ContainerContent* GetContainerContent() const noexcept override;
  BoxContent* GetContent() const noexcept override { return content_; }
  void* GetOfferedObject() noexcept override {
    return content_ ? content_->GetFormWidget(nullptr, 0) : nullptr;
  }
  LayoutBoxSide* GetBoxSide() noexcept { return &side_; }
  TableContent* GetTableContent() const noexcept override;
  // The flag word of the box's table content; 0 without one.
  int32_t GetTableContentFlags() const noexcept override;
  SelectContent* GetSelectContent() const noexcept override;
  ScrollableContent* GetScrollableContent() const noexcept override;
  ButtonContent* GetButtonContent() const noexcept override;
  int32_t GetHeight() const noexcept override { return content_ ? content_->GetHeight() : 0; }
  int32_t GetWidth() const noexcept override { return content_ ? content_->GetWidth() : 0; }
  int32_t Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                 int32_t resume_value) noexcept override;
  // A load or a change of what the box shows: the content completes it,
  // and the element is marked dirty when its size changed.
  void NotifyContentChanged(LayoutPageDocument* document) noexcept override;
  bool HasPlainContent() const noexcept override { return content_ && content_->IsInline(); }
  bool IsTableOrPart() const noexcept override { return GetTableContent() != nullptr; }
  bool HasContent() const noexcept override { return true; }
  bool IsReplaced() const noexcept override { return content_ && content_->IsReplaced(); }
  bool IsImageContent() const noexcept override { return content_ && content_->IsImage(); }
  bool IsPluginContent() const noexcept override { return content_ && content_->IsPlugin(); }
  bool IsDetachableContent() const noexcept override {
    return content_ && content_->IsDetachable();
  }
  bool IsObjectContent() const noexcept override { return content_ && content_->IsActiveX(); }
  // An embedded object shows what the document's plug-in setting lets it.
  bool DependsOnDocument() const noexcept override {
    return content_ && content_->IsEmbeddedObject();
  }
  bool ShowsInlineDocument() const noexcept override {
    return content_ && content_->IsInlineFrame();
  }
  // The element's background image load stands for its background record
  // outside layout, where the box keeps no style.
  bool HasBackgroundImage() const noexcept override;
  // Pictures (the images setting), form controls (the styling of forms)
  // and background images.
  bool DependsOnDisplaySettings() const noexcept override;
  bool HasScrollWidget() const noexcept override {
    return content_ && content_->HasScrollWidget(0, 0);
  }
  MarkupNode* GetElement() const noexcept override { return element_.GetElement(); }
  int32_t CreateEmbeddedObject(LayoutPageDocument* document) noexcept override;
  void MarkForRebuild(LayoutPageDocument* document) noexcept override;
  BoxContent* ReleaseResources(LayoutPageDocument* document) noexcept override;
  void ParkWidget() noexcept override;
  void AdoptWidget() noexcept override;
  int32_t AddOption(MarkupNode* option) noexcept override;
  void RemoveOption(MarkupNode* option) noexcept override;
  void GetOptionGroup(MarkupNode* option) noexcept override;
  void BeginOptionGroup(MarkupNode* group) noexcept override;
  void EndOptionGroup(MarkupNode* group) noexcept override;
  int32_t UpdateOption(LayoutPageDocument* document, int32_t index) noexcept override;
  int32_t RegisterWithWml(LayoutPageDocument* document) noexcept override;
  void NotifyTableChanged() noexcept override;
  int32_t GetContentInfo() const noexcept override;
  bool IsReplacedContent(int32_t element_type) const noexcept override;
  bool IsFormControlContent() const noexcept override;
  void ResetContainerState() noexcept override;
  // The right and bottom widths answer -1 without a record; the left and
  // top ones are only asked during layout.
  int32_t GetRecordBorderLeft() const noexcept override;
  int32_t GetRecordBorderRight() const noexcept override;
  int32_t GetRecordBorderTop() const noexcept override;
  int32_t GetRecordBorderBottom() const noexcept override;
  int32_t GetScalePercent() const noexcept override;

  // Slots of its own, in this order.
  virtual void ResetStackingList() noexcept {}
  virtual SvgImageContent* GetSvgContent() const noexcept;
  virtual void ReportHorizontalExtent(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/,
                                      int32_t /*d*/) noexcept {}
  // The box's minimum and maximum widths (and with which bit 1 an extra
  // value) to the container that measures it.
  virtual void ReportContentWidths(LayoutContext* context, int32_t which, int32_t minimum,
                                   int32_t maximum, int32_t offset, int32_t extra) noexcept;
  // The box's measured width, margins added, to the container that sizes
  // itself to fit its widest child.
  void ReportMeasuredWidth(LayoutContext* context, int32_t width) noexcept;
  virtual bool IsBlockFormattingBox() const noexcept { return true; }
  virtual int32_t ApplyContainerOffset(LayoutContext* /*context*/, int32_t /*a*/) noexcept {
    return 1;
  }
  virtual int32_t ExtendBounds(const LayoutRect& /*rect*/, int32_t /*extra*/) noexcept { return 0; }
  virtual void ResetBounds(int32_t /*dx*/, int32_t /*dy*/, int32_t /*minimum*/) noexcept {}
  virtual void LayoutOutOfFlow(CascadeNode* /*node*/, int32_t* /*width*/,
                               LayoutContext* /*context*/) noexcept {}
  virtual void ComputeOutOfFlowHeight(CascadeNode* /*node*/, int32_t* /*height*/,
                                      LayoutContext* /*context*/) noexcept {}
  virtual void GetBorderWidths(const ComputedStyle* style, int32_t* top, int32_t* left,
                               int32_t* right, int32_t* bottom) const noexcept;
  virtual void ApplyRelativeOffset(LayoutContext* /*context*/, CascadeNode* /*node*/) noexcept {}

  // Lays out the children of the box's element one after the other, from
  // the child that holds the resume element when there is one (the resume
  // element and value go to that first child only). Children whose
  // structure changed get their boxes again, missing boxes are made.
  // LAYOUT_STOPPED at the context's stop element, LAYOUT_CONTINUE when
  // every child is laid out, any other status of a child as it came.
  static int32_t ReflowChildren(LayoutNode* box, CascadeNode* node, LayoutContext* context,
                                MarkupNode* resume, int32_t resume_value) noexcept;

  // The box's rectangle of a kind (BOX_RECT_ ..., 1 also bounding) in
  // document coordinates, for the part from first to second (0 and -1:
  // all); with a list, one rectangle a fragment. False leaves it all zero.
  bool ComputeRect(int32_t kind, LayoutRect* out, ListHead* list, int32_t first,
                   int32_t second) noexcept;
  bool GetRect(PageDocumentHost* document, int32_t kind, LayoutRect* out, int32_t first,
               int32_t second) noexcept override;
  // At least one rectangle joins the list when the rectangle is known; the
  // caller owns the items.
  bool GetRects(int32_t kind, ListHead* list) noexcept;
  bool ListRects(PageDocumentHost* document, int32_t kind, LayoutRectSink* sink) noexcept override;
  bool IsSvgImageContent() const noexcept override { return GetSvgContent() != nullptr; }
  // Adds to x and y the box's offset from the ancestor element (null: the
  // root); answers OFFSET_PASSED_ bits.
  int32_t GetOffsetFromAncestor(int32_t* x, int32_t* y, const MarkupNode* ancestor,
                                int32_t flags) noexcept;

  // Where the second box lies in the first box's coordinates, through the
  // block containers between them and their common ancestor; crossed tells
  // that the walk from the second left a container closed to outer floats.
  static void GetOffsetBetween(const LayoutNode* from, const LayoutNode* to, int32_t* x, int32_t* y,
                               bool* crossed) noexcept;

  // The container's line space for the box, as the content answers it.
  void QueryContentSpace(LayoutPageDocument* document, int32_t* a, int32_t* b, int32_t* c) noexcept;

 private:
  CascadeNode* RecordNode() const noexcept;

  TaggedElement element_;
  BoxContent* content_;
  LayoutBoxSide side_{this};
};
