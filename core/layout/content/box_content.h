// BoxContent: what lays out the inside of a LayoutBox (inline runs, block
// containers, tables, replaced things). A box owns exactly one and forwards
// to it; the content keeps a link back to its box, and to the box's side of
// the layout (ContentBoxSide) once the box layer gives it one. This base
// holds what the box forwards, in a fixed order, each with the answer of a
// content that does not decide otherwise; the content families override
// what they decide.
//
// Contents are made with new (std::nothrow) and counted in the document
// memory budget by their own size, as layout nodes are.
//
// Core thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

class BoxTraversal;
class ButtonContent;
class CascadeNode;
class ContainerContent;
class ContentBoxSide;
class LayoutBox;
class LayoutPageDocument;
class MarkupNode;
class ScrollableContent;
class SelectContent;
class SvgImageContent;
class TableContent;
struct LayoutContext;
struct TraversalRect;

// Answers of the layout operations of every content.
inline constexpr int32_t CONTENT_DONE = 1;
inline constexpr int32_t CONTENT_UNCHANGED = 2;
inline constexpr int32_t CONTENT_STOP = 3;
inline constexpr int32_t CONTENT_NO_MEMORY = -2;

// LayoutChildren's start position for a layout from the top.
inline constexpr int32_t CONTENT_FROM_START = INT32_MIN;

// The margins a collapsing walk folds: the largest positive, the largest
// negative (held positive), the largest kept-apart margin and the largest
// positive margin a quirks document's defaults gave, which the start of a
// body or cell drops.
struct MarginAccumulators {
  int16_t positive = 0;
  int16_t negative = 0;
  int16_t kept = 0;
  int16_t quirk = 0;

  // A collapsing margin joins by its sign; a default one of a quirks
  // document stays apart while it is positive.
  void Fold(int32_t margin, bool from_defaults) noexcept {
    const auto value = static_cast<int16_t>(std::clamp<int32_t>(margin, -INT16_MAX, INT16_MAX));
    int16_t* raised = from_defaults ? &quirk : &positive;
    if (value > *raised) *raised = value;
    if (-value > negative) negative = static_cast<int16_t>(-value);
  }

  bool operator==(const MarginAccumulators&) const noexcept = default;
};

class BoxContent {
 public:
  BoxContent() noexcept = default;
  BoxContent(const BoxContent&) = delete;
  BoxContent& operator=(const BoxContent&) = delete;

  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  LayoutBox* GetBox() const noexcept { return box_; }
  void SetBox(LayoutBox* box) noexcept { box_ = box; }
  ContentBoxSide* GetBoxSide() const noexcept { return box_side_; }
  void SetBoxSide(ContentBoxSide* side) noexcept { box_side_ = side; }

  // What exists only while the element is laid out goes.
  virtual void ClearLayoutState() noexcept {}
  virtual bool IsReflowPending() const noexcept { return false; }
  virtual void SetReflowPending(bool /*pending*/) noexcept {}
  virtual ~BoxContent();
  virtual int32_t FinishLayout(LayoutContext* /*context*/) noexcept { return CONTENT_DONE; }
  virtual void AfterChildrenLayout(LayoutContext* /*context*/, MarkupNode* /*element*/) noexcept {}
  virtual void AddWidth(int32_t /*delta*/) noexcept {}
  virtual int32_t GetWidth() const noexcept { return 0; }
  virtual int32_t GetHeight() const noexcept = 0;
  virtual void GetLastChildOrigin(int16_t* x, int32_t* y) const noexcept {
    *x = 0;
    *y = 0;
  }
  virtual void AddHeight(int32_t /*delta*/) noexcept {}
  // CONTENT_UNCHANGED when the size stayed, CONTENT_STOP when the children
  // must be laid out.
  virtual int32_t Layout(CascadeNode* /*node*/, LayoutContext* /*context*/) noexcept {
    return CONTENT_STOP;
  }
  // start is the resume element or null; position CONTENT_FROM_START starts
  // from the top.
  virtual int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                                 int32_t position) noexcept = 0;
  virtual int32_t Paint(BoxTraversal* /*traversal*/, CascadeNode* /*node*/) noexcept { return 0; }

  virtual ContainerContent* GetContainerContent() noexcept { return nullptr; }
  virtual TableContent* GetTableContent() noexcept { return nullptr; }
  virtual SelectContent* GetSelectContent() noexcept { return nullptr; }
  virtual ButtonContent* GetButtonContent() noexcept { return nullptr; }
  virtual ScrollableContent* GetScrollableContent() noexcept { return nullptr; }
  virtual SvgImageContent* GetSvgImageContent() noexcept { return nullptr; }

  virtual int32_t GetTopBaseline(CascadeNode* /*node*/, bool /*flag*/) noexcept {
    return GetBaseline();
  }
  virtual int32_t GetBaseline() noexcept = 0;
  virtual LayoutBox* GetFirstBlockBox() noexcept { return nullptr; }

  // True for the container subclasses, not for ContainerContent itself.
  virtual bool IsBlockContainer() const noexcept { return false; }
  virtual bool IsInline() const noexcept { return false; }
  virtual bool IsReplaced() const noexcept { return false; }
  virtual bool HasEditableText() const noexcept { return false; }
  virtual bool IsImage() const noexcept { return false; }
  virtual bool IsEmbeddedObject() const noexcept { return false; }
  virtual bool IsPlugin() const noexcept { return false; }
  // Answered false by every content.
  virtual bool IsDetachable() const noexcept { return false; }
  virtual bool IsActiveX() const noexcept { return false; }
  virtual bool IsShrinkToFit(bool /*only_when_auto*/) const noexcept { return false; }
  virtual bool IsRunInPending() const noexcept { return false; }
  virtual bool IsInlineFrame() const noexcept { return false; }
  virtual bool IsAtomic() const noexcept { return false; }

  virtual int32_t Activate(LayoutPageDocument* /*document*/) noexcept { return 0; }
  virtual void RequestWidgetRecreate() noexcept {}
  // The document lets go of the content's resources (widgets, plug-ins).
  virtual void Deactivate(LayoutPageDocument* /*document*/) noexcept {}

  // The form-control operations, in this order.
  virtual void ParkWidget() noexcept {}
  virtual void AdoptWidget() noexcept {}
  virtual int32_t AddOption(MarkupNode* /*option*/) noexcept { return -1; }
  virtual void RemoveOption(MarkupNode* /*option*/) noexcept {}
  virtual void GetOptionGroup(MarkupNode* /*option*/) noexcept {}
  virtual void BeginOptionGroup(MarkupNode* /*group*/) noexcept {}
  virtual void EndOptionGroup(MarkupNode* /*group*/) noexcept {}
  virtual int32_t UpdateOption(CascadeNode* /*node*/, LayoutPageDocument* /*document*/,
                               int32_t /*index*/) noexcept {
    return 0;
  }
  virtual int32_t RegisterWithWml(CascadeNode* /*node*/,
                                  LayoutPageDocument* /*document*/) noexcept {
    return 0;
  }

  // A form control's object: by default the first child element of the
  // same type that has one, for input, select, keygen and textarea.
  virtual void* GetFormWidget(LayoutContext* context, int32_t position) noexcept;
  virtual uintptr_t GetPlatformWindow() noexcept { return 0; }
  // Answered 0 by every content.
  virtual int32_t GetContentInfo() const noexcept { return 0; }

  // Fold the element's own margin into the accumulators when include_own
  // is set; CONTENT_STOP ends the walk here.
  virtual int32_t CollapseBottomMargin(CascadeNode* node, LayoutContext* context,
                                       MarginAccumulators* margins, bool include_own) noexcept;
  virtual int32_t CollapseTopMargin(CascadeNode* node, LayoutContext* context,
                                    MarginAccumulators* margins, bool include_own) noexcept;
  // Containers answer a status; the others answer CONTENT_DONE.
  virtual int32_t OnLoadProgress(LayoutPageDocument* /*document*/) noexcept { return CONTENT_DONE; }
  virtual void Traverse(BoxTraversal* /*traversal*/, CascadeNode* /*node*/) noexcept {}
  // By default the box's plain child traversal.
  virtual int32_t TraverseInLine(BoxTraversal* traversal, CascadeNode* node,
                                 const TraversalRect* clip, int32_t position) noexcept;
  virtual bool GetNarrowWidths(int32_t /*layout_mode*/, int16_t* /*narrow_minimum*/,
                               int16_t* /*minimum*/, int32_t* /*maximum*/) noexcept {
    return false;
  }
  virtual void ResetMinMaxWidths() noexcept {}
  virtual int32_t OnPagedLayout(LayoutContext* /*context*/, int32_t /*kind*/, bool /*flag*/,
                                int32_t /*page_top*/, int32_t /*page_bottom*/) noexcept {
    return CONTENT_UNCHANGED;
  }
  virtual bool IsEmpty() const noexcept { return false; }
  virtual bool IsHeightPercentage() const noexcept { return false; }
  // 0 to 3, the class tables sort a cell's content by.
  virtual int32_t GetContentClass() const noexcept { return 2; }
  virtual int32_t GetFitPercent() const noexcept { return 100; }
  virtual bool ShrinksPaddingInNarrowMode() const noexcept { return false; }
  virtual bool HasFormWidget() const noexcept { return false; }
  virtual void InvalidateTableLayout() noexcept {}

  // Asked by the box beyond the common operations.
  virtual bool IsReplacedOfType(int32_t /*element_type*/) const noexcept { return false; }
  virtual int32_t CreateEmbeddedObject(LayoutPageDocument* /*document*/) noexcept { return 0; }
  virtual void PrepareRebuild(LayoutPageDocument* /*document*/) noexcept {}
  virtual bool HasScrollWidget(int32_t /*which*/, int32_t /*flags*/) const noexcept {
    return false;
  }
  // The container's line space for the box: three outputs, all 0 here.
  virtual void QueryContentSpace(LayoutPageDocument* /*document*/, int32_t* a, int32_t* b,
                                 int32_t* c) noexcept {
    *a = *b = *c = 0;
  }

  // The box's question after a load changed the content: the content
  // completes the change, and true tells that its size changed (the mark
  // is taken, so the next question starts clean).
  bool TakeSizeChange(LayoutPageDocument* document) noexcept;

 private:
  LayoutBox* box_ = nullptr;
  ContentBoxSide* box_side_ = nullptr;
};
