// GeometryHarness: a page laid out as a browser window of width W and
// height 600 would lay it out, so that its boxes can be set against
// another browser's. The page is parsed by the document tree, its style
// elements and attributes go through the style cascade (author sheets
// only), and every element's computed style is kept; the element layout
// entry then builds and lays out the boxes over a page document in layout
// mode 0 (or the mode SetWindow gives) on the screen medium (or the
// handheld one SetWindow asks for), measuring text with FreeTypeView.
// Each element with an id answers its border box in document coordinates.
//
// The caller's core runs the console, URL, markup, style, cascade pools
// and style item pool modules (GeometryModules installs them); the
// harness is made once they have started, as its sheet set lives in the
// running core. One harness at a time. For tests, fuzz targets and
// benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/containers/ptr_hash_table.h"
#include "core/base/module/core.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/testing/page_layout_host_double.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/cascade/html_defaults.h"
#include "core/layout/cascade/render_mode.h"
#include "core/layout/cascade/style_fixups.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/lines/container_line_adapter.h"
#include "core/layout/lines/line_atomic_boxes.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/reflow/positioned_box.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/replaced/image_content_host.h"
#include "core/layout/testing/author_sheet_doubles.h"
#include "core/layout/testing/cascade_document_double.h"
#include "core/layout/testing/freetype_view.h"
#include "core/layout/testing/style_only_environment.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/declarations/style_attr_value.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

namespace geometry_testing {

// An element's border box: left, top, width and height in px.
struct ElementBox {
  std::string id;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const ElementBox&) const = default;
};

// The modules a harness needs, installed into the running core.
struct GeometryModules {
  ConsoleModule console;
  UrlModule urls;
  MarkupModule markup;
  StyleModule style;
  CascadePoolsModule pools;
  StyleItemPoolModule items;

  Status Install() {
    RETURN_IF_ERROR(g_core.InstallModule(ConsoleModule::SLOT, &console));
    RETURN_IF_ERROR(g_core.InstallModule(UrlModule::SLOT, &urls));
    RETURN_IF_ERROR(g_core.InstallModule(MarkupModule::SLOT, &markup));
    RETURN_IF_ERROR(g_core.InstallModule(StyleModule::SLOT, &style));
    RETURN_IF_ERROR(g_core.InstallModule(CascadePoolsModule::SLOT, &pools));
    return g_core.InstallModule(StyleItemPoolModule::SLOT, &items);
  }
};

namespace internal {

using cascade_testing::NoGlobalSheets;
using cascade_testing::SheetCompilerHost;
using cascade_testing::StyleOnlyEnvironment;

// The cascade's view of the window: the measuring view, the screen, no
// active element, the viewport of the page.
class ChainHost : public CascadeChainHost {
 public:
  CascadeDocument* GetDocument(MarkupDocState*) override { return document; }
  StyleDocumentView* GetView(MarkupDocState*) override { return view; }
  void SaveFontState(MarkupDocState*) override {}
  void RestoreFontState(MarkupDocState*) override {}
  void ResetPaintState(MarkupDocState*) override {}
  int32_t GetMediaType(MarkupDocState*) override { return medium; }
  bool IsLayoutSuspended(LayoutContext*) override { return false; }
  MarkupNode* GetActiveElement(MarkupDocState*) override { return nullptr; }
  bool GetActiveElementSkin(int32_t*, int32_t*) override { return false; }
  bool GetLayoutMode(MarkupDocState*, bool* in_effect) override {
    *in_effect = false;
    return false;
  }
  bool GetViewportSize(MarkupDocState*, int32_t* width, int32_t* height) override {
    *width = viewport_width;
    *height = viewport_height;
    return true;
  }
  void SetModeFromTop(MarkupDocState*, int32_t) override {}
  void UpdateDeclarations(MarkupDocState*) override {}
  bool EnsurePlaceholderBoxes(MarkupNode*, LayoutContext*) override { return true; }
  bool CreateAfterContent(MarkupNode*, CascadeNode*, LayoutContext*) override { return true; }
  MarkupNode* SetCurrentElement(LayoutContext*, MarkupNode* element) override {
    MarkupNode* old = current;
    current = element;
    return old;
  }

  CascadeDocument* document = nullptr;
  StyleDocumentView* view = nullptr;
  MarkupNode* current = nullptr;
  int32_t medium = CSS_MEDIA_SCREEN;
  int32_t viewport_width = 0;
  int32_t viewport_height = 0;
};

// The factory's chain over the styles the cascade computed, one per node
// of the tree (a text node has its parent's, displayed inline); it is
// also the cascade boxes read.
class StyledChain : public FactoryChain, public LayoutCascade {
 public:
  StyledChain() {
    FactoryChain::Install(this);
    LayoutCascade::Install(this);
  }
  ~StyledChain() override {
    FactoryChain::Install(nullptr);
    LayoutCascade::Install(nullptr);
  }
  StyledChain(const StyledChain&) = delete;
  StyledChain& operator=(const StyledChain&) = delete;

  // False when the record could not be copied whole.
  bool Keep(MarkupNode* node, const ComputedStyle& style) {
    // A restyle copies into the records the last one left.
    Slot& slot = SlotFor(node);
    if (!slot.style) {
      records_.push_back(std::make_unique<ComputedStyle>());
      slot.style = records_.back().get();
    }
    slot.generation = 0;
    if (!slot.style->CopyFrom(style)) return false;
    slot.generation = generation_;
    return true;
  }
  ComputedStyle* StyleOf(const MarkupNode* node) {
    if (index_.empty()) return nullptr;
    for (size_t i = SlotOf(node);; i = (i + 1) & (index_.size() - 1)) {
      const Slot& slot = index_[i];
      if (slot.node == node) return slot.generation == generation_ ? slot.style : nullptr;
      if (!slot.node) return nullptr;
    }
  }
  // Every kept style goes stale; the records stay for the next restyle
  // until the page goes (Clear).
  void Forget() {
    if (++generation_ == 0) {
      Clear();
      generation_ = 1;
    }
  }
  void Clear() {
    index_.clear();
    records_.clear();
    indexed_ = 0;
  }

  ComputedStyle* GetStyle(CascadeNode* node) override {
    return node && node->Element() ? StyleOf(node->Element()) : nullptr;
  }
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return GetStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode*) override { return false; }
  // As the cascade sets a node's links: the container, formatting context
  // and stacking context of the nearest parent element's box that has one;
  // a table's parts lay out in no container.
  ContainerContent* GetContainer(CascadeNode* node) override {
    for (CascadeNode* at = GetParentElementNode(node); at; at = GetParentElementNode(at)) {
      LayoutNode* box = at->Element()->GetLayoutBox();
      if (!box) continue;
      if (box->GetTableContent()) return nullptr;
      if (ContainerContent* container = box->GetContainerContent()) return container;
    }
    return nullptr;
  }
  ZOrderList* GetStackingContext(CascadeNode* node) override {
    for (CascadeNode* at = GetParentElementNode(node); at; at = GetParentElementNode(at)) {
      LayoutNode* box = at->Element()->GetLayoutBox();
      if (ZOrderList* list = box ? box->GetStackingContext() : nullptr) return list;
    }
    return nullptr;
  }
  FormattingContextLists* GetFormattingContext(CascadeNode* node) override {
    for (CascadeNode* at = GetParentElementNode(node); at; at = GetParentElementNode(at)) {
      LayoutNode* box = at->Element()->GetLayoutBox();
      if (FormattingContextLists* lists = box ? box->GetFormattingContext() : nullptr) {
        return lists;
      }
    }
    return nullptr;
  }
  CascadeNode* GetParentElementNode(CascadeNode* node) override {
    for (CascadeNode* at = node ? node->Previous() : nullptr; at; at = at->Previous()) {
      if (at->Element()) return at;
    }
    return nullptr;
  }
  void Clear(CascadeNode* node) override { node->SetElement(nullptr); }
  void ClearAfter(CascadeNode* node) override { node->ClearFollowing(); }
  // As the page's chain does, the elements a push moves past end first,
  // the deepest first: an inline adds its end edge to its line then.
  CascadeNode* PushChild(CascadeNode* node, LayoutContext* context, MarkupNode* child) override {
    if (context && !EndElementsFrom(node->Next(), context)) return nullptr;
    CascadeNode* pushed = node->PushChild(child);
    if (pushed && context && on_push) on_push(child);
    return pushed;
  }
  // Told of each element the pass pushes, before its box lays out.
  std::function<void(MarkupNode*)> on_push;
  TableContent* FindEnclosingTable(CascadeNode* node) override {
    for (CascadeNode* at = GetParentElementNode(node); at; at = GetParentElementNode(at)) {
      LayoutNode* box = at->Element()->GetLayoutBox();
      if (box && box->GetTableContent()) return box->GetTableContent();
    }
    return nullptr;
  }

 private:
  // The records by node in an open table of linear probes: every walk
  // asks a style for each element and text it passes, and chained
  // buckets made that look-up most of a find over a long page.
  struct Slot {
    const MarkupNode* node = nullptr;
    ComputedStyle* style = nullptr;
    uint32_t generation = 0;
  };
  size_t SlotOf(const MarkupNode* node) const {
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (index_.size() - 1);
  }
  // The node's slot, taken when it has none; at half full the table
  // doubles first.
  Slot& SlotFor(const MarkupNode* node) {
    if ((indexed_ + 1) * 2 > index_.size()) {
      std::vector<Slot> old = std::move(index_);
      index_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
      for (const Slot& slot : old) {
        if (!slot.node) continue;
        size_t i = SlotOf(slot.node);
        while (index_[i].node) i = (i + 1) & (index_.size() - 1);
        index_[i] = slot;
      }
    }
    size_t i = SlotOf(node);
    while (index_[i].node && index_[i].node != node) i = (i + 1) & (index_.size() - 1);
    if (!index_[i].node) {
      index_[i].node = node;
      ++indexed_;
    }
    return index_[i];
  }

  // Deepest first, by recursion: the sweep of failed allocations runs
  // through here, and the chain is as deep as the tree.
  static bool EndElementsFrom(CascadeNode* at, LayoutContext* context) {
    if (!at || !at->Element()) return true;
    if (!EndElementsFrom(at->Next(), context)) return false;
    LayoutNode* box = at->Element()->GetLayoutBox();
    auto* inline_box = box && box->IsInline() ? static_cast<InlineBox*>(box) : nullptr;
    if (!inline_box || !inline_box->GetInlineRecord()) return true;
    int32_t ended = inline_box->FinishLayout(context, 0);
    if (ended == LAYOUT_RESTART) ended = inline_box->FinishLayout(context, 0);
    return ended == LAYOUT_CONTINUE;
  }

  std::vector<Slot> index_;
  size_t indexed_ = 0;
  std::vector<std::unique_ptr<ComputedStyle>> records_;
  uint32_t generation_ = 1;
};

// What box rectangles read: the kept styles, a standards-mode window of
// the harness's size that is not scrolled, no scrolling boxes.
class RectHost : public BoxRectHost {
 public:
  const ComputedStyle* GetElementStyle(MarkupNode* element) override {
    return chain ? chain->StyleOf(element) : nullptr;
  }
  bool IsQuirksMode() override { return false; }
  void GetViewportSize(int32_t* width, int32_t* height) override {
    *width = viewport_width;
    *height = viewport_height;
  }
  void GetDocumentSize(int32_t* width, int32_t* height) override {
    *width = viewport_width;
    *height = viewport_height;
  }
  void GetViewPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  bool GetScrollState(LayoutNode*, BoxScrollState*) override { return false; }
  bool GetInlinePosition(LayoutNode*, int32_t*, int32_t*) override { return false; }
  MarkupNode* FindOffsetParent(MarkupNode*) override { return nullptr; }
  // Atomic boxes are found on their container's lines; text and inline
  // elements are not.
  int32_t FindElementBounds(LayoutNode* container, MarkupNode* element, int32_t, int32_t, int32_t,
                            LayoutRect* out, ListHead*) override {
    ContainerContent* content = container ? container->GetContainerContent() : nullptr;
    if (!content || !chain) return 0;
    return FindAtomicBoxOnLines(content, chain->StyleOf(container->GetElement()), element,
                                chain->StyleOf(element), out)
               ? 1
               : 0;
  }

  StyledChain* chain = nullptr;
  int32_t viewport_width = 0;
  int32_t viewport_height = 0;
};

// The style steps' page: fonts are selected on the measuring view and
// their metrics kept; no skin, no render mode, no WML, no plug-ins.
class StepHost : public StyleStepHost {
 public:
  bool GetActiveHighlightSkin(int32_t*, int32_t*) override { return false; }
  bool GetSkinBackgroundSize(uint32_t, int32_t*, int32_t*) override { return false; }
  int32_t GetSkinBorderColor() override { return 0; }
  bool IsFormStylingEnabled() override { return true; }
  bool GetFlexibleRootWidths(int32_t*, int32_t*) override { return false; }
  void RecordBodyStyle(int32_t, uint32_t) override {}
  void SetBodyRightToLeft(bool) override {}
  void RaiseBidiLevel() override {}
  bool IsInTableRowGroupBox(const MarkupNode* element) override {
    const MarkupNode* parent = element->ParentNode();
    return element->GetLayoutBox() && parent && parent->GetLayoutBox() &&
           parent->GetLayoutBox()->IsTableRowGroup();
  }
  bool HasTvImage(const MarkupNode*) override { return false; }
  Status ResolveObjectType(MarkupNode* element, int32_t* type) override {
    *type = element->Type();
    return STATUS_OK;
  }
  int32_t GetWmlCardState(const MarkupNode*) override { return -1; }
  Status ApplySvgPresentation(ComputedStyle*, MarkupNode*) override { return STATUS_OK; }
  bool HasTableContent(const MarkupNode* table) override {
    return table->GetLayoutBox() && table->GetLayoutBox()->GetTableContent();
  }
  bool IsTableCellBox(const MarkupNode* cell) override {
    return cell->GetLayoutBox() && cell->GetLayoutBox()->IsTableCell();
  }
  int32_t GetCellColumn(const MarkupNode*) override { return -1; }
  const MarkupNode* GetColumnElement(const MarkupNode*, int32_t) override { return nullptr; }
  int32_t GetRecordedBodyColor() override { return -1; }
  uint32_t GetNormalTextColor() override { return 0; }
  RenderModeState GetRenderModeState() override { return RenderModeState(); }
  void GetImageSize(const MarkupNode*, int32_t* width, int32_t* height) override {
    *width = *height = 0;
  }
  CascadeDocument* GetCascadeDocument() override { return document; }
  StyleDocumentView* GetStyleView() override { return view; }
  RenderModeContentLists GetContentLists() override { return RenderModeContentLists(); }
  int32_t GetArialFace() override { return -1; }

  // The one harness's host: pages are styled one harness at a time.
  static StepHost*& Installed() {
    static StepHost* host = nullptr;
    return host;
  }
  static StyleStepHost* Resolve(MarkupDocState*) { return Installed(); }

  CascadeDocument* document = nullptr;
  StyleDocumentView* view = nullptr;
};

// The page document boxes see: the measuring view on the window's
// medium, in its layout mode (0 unless the caller sets another),
// narrowing when the window asks it.
class HarnessPageDocument : public LayoutPageDocument {
 public:
  int32_t GetLayoutMode() override { return layout_mode; }
  LayoutView* GetDocumentView() override { return view; }
  MarkupDocState* GetParseState() override { return parse_state; }
  SelectionRange* GetSelection() override { return nullptr; }
  bool IsSelectionEmpty(const SelectionRange*) override { return true; }
  uint32_t GetFlags() override { return flags; }
  int32_t GetMediaType() override { return medium; }
  bool WindowAsksNarrowing() override { return narrows; }
  int32_t GetWindowLayoutMode() override { return layout_mode; }
  bool TopDeclinesNarrowing() override { return false; }
  int32_t GetPlatformNarrowWidth() override { return -1; }
  int32_t GetTopViewWidth() override { return top_view_width; }
  void SetBlinking() override {}
  LayoutPageDocument* GetParentDocument() override { return nullptr; }
  bool IsCollectingPlugins() override { return false; }
  bool KeepPluginContent(BoxContent*) override { return false; }

  LayoutView* view = nullptr;
  MarkupDocState* parse_state = nullptr;
  int32_t top_view_width = 0;
  int32_t layout_mode = 0;
  bool narrows = false;
  uint32_t flags = 0;
  int32_t medium = MEDIUM_SCREEN;
};

// The page layout state over a host of the window's size; nothing of the
// incremental or frame machinery is used.
class HarnessLayoutState : public PageLayoutState {
 public:
  HarnessLayoutState(PageLayoutHost* host, LayoutPageDocument* document)
      : PageLayoutState(host), document_(document) {}
  LayoutPageDocument* GetLayoutDocument() override { return document_; }
  void Reflow() override {}
  Status RecomputeCascade(CascadeNode*) override { return STATUS_OK; }
  int32_t GetPositionedWidthHint(LayoutNode*, CascadeNode*) override { return 0; }
  Status EndIncrementalStep() override { return STATUS_OK; }
  Status IncrementalStep(CascadeLayoutHost*) override { return STATUS_OK; }
  void FinishCascadeAfterPass(CascadeLayoutHost*) override {}
  void RefreshResumeOffset() override {}
  bool WantsIncrementalLayout() override { return false; }
  void PrepareViewForStep() override {}
  void MoveViewToResumeOffset() override {}
  void SetViewportMeta(std::u16string_view) override {}
  void SetHandheldDocument(bool) override {}

 private:
  LayoutPageDocument* document_;
};

// The window as the page's layout state gives it, installed while a pass
// runs; the page is never in a frame.
class StateViewport : public PositionedViewport {
 public:
  explicit StateViewport(PageLayoutState* state) : state_(state) {
    PositionedViewport::Install(this);
  }
  ~StateViewport() override { PositionedViewport::Install(nullptr); }
  int32_t GetViewportWidth() override { return state_->GetViewportWidth(); }
  int32_t GetViewportHeight() override { return state_->GetViewportHeight(); }
  bool FrameAsksNoHeight() override { return false; }
  bool GetFrameRecord(uint32_t*, int32_t*, int32_t*) override { return false; }

 private:
  PageLayoutState* state_;
};

// Scroll bars as thick as the oracle's (15 px), holding their range and
// value; nothing is drawn.
class PlainScrollbar : public ContentScrollbar {
 public:
  static constexpr int32_t THICKNESS = 15;
  size_t GetBudgetSize() const noexcept override { return sizeof(*this); }
  int32_t GetThickness() const noexcept override { return THICKNESS; }
  void SetListener(ScrollbarListener* listener) noexcept override { listener_ = listener; }
  void SetColors(const int32_t*, int32_t) noexcept override {}
  void SetRange(int32_t minimum, int32_t maximum, int32_t, int32_t, int32_t) noexcept override {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    value_ = std::clamp(value_, minimum_, maximum_);
  }
  int32_t GetValue() const noexcept override { return value_; }
  bool SetValue(int32_t value, bool) noexcept override {
    value = std::clamp(value, minimum_, maximum_);
    if (value == value_) return false;
    value_ = value;
    if (listener_) listener_->OnScrollbarChanged(this, false);
    return true;
  }
  bool CanScroll() const noexcept override { return maximum_ > minimum_; }
  void Place(int32_t, int32_t, int32_t, int32_t) noexcept override {}
  void Paint() noexcept override {}
  void RepaintArea() noexcept override {}
  void* BindView(void* view) noexcept override {
    void* old = view_;
    view_ = view;
    return old;
  }
  bool HandlePointer(int32_t, int32_t, int32_t) noexcept override { return false; }

 private:
  ScrollbarListener* listener_ = nullptr;
  void* view_ = nullptr;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  int32_t value_ = 0;
};

// A button face that takes its place and is never pressed.
class PlainButton : public ContentButtonFace {
 public:
  size_t GetBudgetSize() const noexcept override { return sizeof(*this); }
  void SetInnerPadding(int32_t, int32_t, int32_t, int32_t) noexcept override {}
  bool IsPressed() const noexcept override { return false; }
  bool IsDisabled() const noexcept override { return false; }
  void Place(int32_t, int32_t, int32_t, int32_t) noexcept override {}
  void Paint(const ButtonFaceLook&) noexcept override {}
  bool HandlePointer(int32_t, int32_t, int32_t) noexcept override { return false; }
};

// The widget layer's part for the page's boxes, installed while the
// harness lives; it owns what it made until the contents give it back.
class PlainWidgetFactory : public ContentWidgetFactory {
 public:
  PlainWidgetFactory() { ContentWidgetFactory::Install(this); }
  ~PlainWidgetFactory() override { ContentWidgetFactory::Install(nullptr); }
  ContentButtonFace* MakeButton() noexcept override {
    buttons_.push_back(std::make_unique<PlainButton>());
    return buttons_.back().get();
  }
  ContentScrollbar* MakeScrollbar(bool) noexcept override {
    bars_.push_back(std::make_unique<PlainScrollbar>());
    return bars_.back().get();
  }
  void Delete(ContentButtonFace* widget) noexcept override { Drop(&buttons_, widget); }
  void Delete(ContentScrollbar* widget) noexcept override { Drop(&bars_, widget); }

 private:
  template <class T, class W>
  static void Drop(std::vector<std::unique_ptr<T>>* made, W* widget) {
    made->erase(
        std::remove_if(made->begin(), made->end(),
                       [widget](const std::unique_ptr<T>& item) { return item.get() == widget; }),
        made->end());
  }
  std::vector<std::unique_ptr<PlainButton>> buttons_;
  std::vector<std::unique_ptr<PlainScrollbar>> bars_;
};

// The page's images: files the caller gives by name, found by an
// element's src text. A BMP or PNG file's header gives the size; a file
// that is not there, or whose header is neither, has failed to load.
class ImageFiles : public ImageContentHost {
 public:
  // The width and height from a BMP or PNG header; false for neither.
  static bool SizeOf(const std::string& file, int32_t* width, int32_t* height) {
    auto u32le = [&](size_t at) {
      return uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 |
             uint32_t(uint8_t(file[at + 2])) << 16 | uint32_t(uint8_t(file[at + 3])) << 24;
    };
    auto u32be = [&](size_t at) {
      return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
             uint32_t(uint8_t(file[at + 2])) << 8 | uint32_t(uint8_t(file[at + 3]));
    };
    if (file.size() >= 26 && file.compare(0, 2, "BM") == 0) {
      *width = static_cast<int32_t>(u32le(18));
      const int32_t rows = static_cast<int32_t>(u32le(22));
      *height = rows < 0 ? -rows : rows;
      return *width > 0 && *height > 0;
    }
    if (file.size() >= 24 && file.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
      *width = static_cast<int32_t>(u32be(16));
      *height = static_cast<int32_t>(u32be(20));
      return *width > 0 && *height > 0;
    }
    return false;
  }

  // The element's src text; null without one.
  static const uni_char* SourceOf(MarkupNode* element) {
    return element ? element->GetAttributeAsString(HTML_ATTRIBUTE_SRC, element->NamespaceIndex(),
                                                   false, false, nullptr)
                   : nullptr;
  }
  // The file the element's src text names; null for none. Allocates
  // nothing, so a pass may fail at any allocation of its own.
  const std::string* FileOf(MarkupNode* element) const {
    const uni_char* src = SourceOf(element);
    if (!src) return nullptr;
    for (const auto& [name, file] : files) {
      size_t i = 0;
      while (i < name.size() && src[i] == static_cast<uni_char>(name[i])) ++i;
      if (i == name.size() && src[i] == 0) return &file;
    }
    return nullptr;
  }
  static bool HasSource(MarkupNode* element) {
    const uni_char* src = SourceOf(element);
    return src && *src;
  }

  bool ShowsImages() override { return true; }
  ImageFacts GetRecordImage(MarkupNode* element) override {
    ImageFacts facts;
    if (!HasSource(element)) return facts;
    facts.empty = false;
    const std::string* file = FileOf(element);
    if (!file || !SizeOf(*file, &facts.width, &facts.height)) {
      facts.width = facts.height = 0;
      facts.failed = true;
      return facts;
    }
    facts.fully_decoded = true;
    facts.last_row = facts.height;
    return facts;
  }
  bool IsNewUrlLoading(MarkupNode*) override { return false; }
  Status SwitchToElementUrl(MarkupNode*) override { return STATUS_OK; }
  int32_t MeasureText(const ComputedStyle* style, std::u16string_view text) override {
    if (!view || !style || text.empty()) return 0;
    style->ApplyFontToView(view);
    return view->GetTextWidth(text.data(), static_cast<int32_t>(text.size()), 0);
  }
  bool SetOnScreenPosition(MarkupNode*, const ImagePaintBox&) override { return true; }
  void FillColor(MarkupNode*, const ImagePaintBox&) override {}
  void DrawRows(MarkupNode* element, const ImagePaintBox& box, const ImageRows&) override {
    drawn.push_back({element, box});
  }
  void DrawAltTextBox(const ImagePaintBox&, std::u16string_view, uint32_t, uint32_t) override {}

  std::map<std::string, std::string> files;
  // The pictures painted, in order.
  std::vector<std::pair<MarkupNode*, ImagePaintBox>> drawn;
  FreeTypeView* view = nullptr;
};

// The factory's page: images load from the caller's files at once (they
// are in the cache), nothing else loads, no plug-ins or frames; boxes go
// with their elements.
class QuietFactoryHost : public BoxFactoryHost {
 public:
  RootCanvasRecord* GetRootCanvas(MarkupDocState*) override { return &canvas; }
  int32_t LoadInline(MarkupNode* element, const UrlHandle&, int32_t kind, bool) override {
    if (kind != INLINE_LOAD_IMAGE || !images) return -1;
    return images->FileOf(element) ? INLINE_LOAD_IN_CACHE : -1;
  }
  Status ResolveUrl(MarkupNode* element, int32_t attribute, UrlHandle* out) override {
    *out = UrlHandle();
    const uni_char* text =
        element ? element->GetAttributeAsString(attribute, XML_NS_INDEX_HTML, false, false, nullptr)
                : nullptr;
    if (!text || !*text) return STATUS_OK;
    // Names relative to the page's folder, as the oracle loads them.
    UrlModule* urls = UrlModule::Current();
    if (!urls) return STATUS_OK;
    char name[512] = "http://geometry.test/page/";
    size_t at = std::strlen(name);
    for (; *text && at + 1 < sizeof(name); ++text) name[at++] = static_cast<char>(*text);
    name[at] = 0;
    return urls->Service()->MakeUrlNarrow(out, nullptr, name, false);
  }
  bool IsImageAvailable(MarkupNode* element) override {
    if (!images) return false;
    const ImageFacts image = images->GetRecordImage(element);
    return !image.empty && image.width > 0 && image.height > 0;
  }
  bool ShowsImages() override { return images != nullptr; }
  // As the oracle: scripts may draw on canvases and inline frames are
  // shown (empty, as nothing loads).
  bool IsScriptingAllowed() override { return true; }
  bool DisplayPreference(int32_t index) override {
    return index == FACTORY_PREF_ENABLE_CANVAS || index == FACTORY_PREF_IFRAMES;
  }
  bool IsFrameUrlAllowed(const UrlHandle&) override { return true; }
  RootCanvasRecord canvas;
  ImageFiles* images = nullptr;
  MarkupDocState* parse_state = nullptr;
};

// What reflow asks of the page: an element marked dirty has its own box
// and every box around it laid out again by the next pass.
class DirtyMarks : public ReflowHost {
 public:
  DirtyMarks() { ReflowHost::Install(this); }
  ~DirtyMarks() override { ReflowHost::Install(nullptr); }
  DirtyMarks(const DirtyMarks&) = delete;
  DirtyMarks& operator=(const DirtyMarks&) = delete;
  void MarkDirty(MarkupNode* element, LayoutPageDocument*) override {
    for (MarkupNode* at = element; at; at = at->ParentNode()) {
      at->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    }
  }
};

// The lines of the container a node flows in, while a pass runs: an
// adapter a container, made on first use.
class PassLines : public InlineLineResolver, public LineAdapterHost {
 public:
  PassLines() { InlineLineResolver::Install(this); }
  ~PassLines() override {
    EndPass();
    InlineLineResolver::Install(nullptr);
  }
  PassLines(const PassLines&) = delete;
  PassLines& operator=(const PassLines&) = delete;

  InlineLineContainer* GetLineContainer(CascadeNode* node) override {
    LayoutCascade* cascade = LayoutCascade::Current();
    ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
    if (!container || !context) return nullptr;
    Entry* found = nullptr;
    if (by_container_.GetData(container, &found).IsOk()) return &found->adapter;
    // Made as the page makes it: none when memory runs out.
    auto* made = new (std::nothrow)
        Entry{container, ContainerLineAdapter(container, context, this), adapters_};
    if (!made) return nullptr;
    if (!by_container_.Add(container, made).IsOk()) {
      delete made;
      return nullptr;
    }
    adapters_ = made;
    return &made->adapter;
  }
  // The pass's adapters go with it.
  void EndPass() {
    by_container_.DeleteBackend();
    while (Entry* at = adapters_) {
      adapters_ = at->next;
      delete at;
    }
    context = nullptr;
  }

  int32_t LayOutChildren(CascadeNode* node, LayoutContext* pass, MarkupNode* stop,
                         int32_t limit) override {
    MarkupNode* element = node ? node->Element() : nullptr;
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    if (!box) return LAYOUT_ABORT;
    return LayoutBox::ReflowChildren(box, node, pass, stop, limit);
  }
  int32_t GetNarrowElementLimit() override { return 0; }
  void MoveOrigin(int32_t, int32_t) override {}
  void GetSavedTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void SetSavedTranslation(int32_t, int32_t) override {}
  void GetViewTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  const StyleDocumentView* GetView() override { return view; }

  LayoutContext* context = nullptr;
  const StyleDocumentView* view = nullptr;

 private:
  struct Entry {
    ContainerContent* container;
    ContainerLineAdapter adapter;
    Entry* next;
  };
  Entry* adapters_ = nullptr;
  PtrHashTable by_container_;
};

// The cascade's questions about boxes, answered by the boxes of the last
// pass. Installed only while the kept styles are computed again after a
// pass, so that percentages of positioned boxes take the size of their
// containing block as they do when the page's chain computes them in its
// pass; the first styles are computed before any box is made.
class KeptBoxes : public CascadeBoxes {
 public:
  KeptBoxes() : before_(CascadeBoxes::Current()) { CascadeBoxes::Install(this); }
  // A page's own hosts may be installed around the harness: they come back.
  ~KeptBoxes() override { CascadeBoxes::Install(before_); }
  KeptBoxes(const KeptBoxes&) = delete;
  KeptBoxes& operator=(const KeptBoxes&) = delete;

  bool IsRunIn(LayoutNode* box) override { return box && box->IsRunInInline(); }
  bool IsBlockBox(LayoutNode* box) override { return box && box->IsBlockContainer(); }
  bool IsInlineBox(LayoutNode* box) override { return box && box->IsInline(); }
  bool IsInlineBlockBox(LayoutNode* box) override { return box && box->IsInlineBlock(); }
  bool IsTextBox(LayoutNode* box) override { return box && box->IsText(); }
  bool IsPassThrough(LayoutNode* box) override { return box && box->IsPassThrough(); }
  bool IsTableObject(LayoutNode* box) override { return box && box->IsTableOrPart(); }
  bool IsTableRowGroup(LayoutNode* box) override { return box && box->IsTableRowGroup(); }
  bool IsTableCell(LayoutNode* box) override { return box && box->IsTableCell(); }
  bool IsPositioned(LayoutNode* box) override { return box && box->IsPositioned(); }
  bool IsAbsolutePositioned(LayoutNode* box) override {
    return box && box->IsAbsolutelyPositioned();
  }
  bool IsFullBox(LayoutNode* box) override { return box && box->HasContent(); }
  bool IsContainerBox(LayoutNode* box) override {
    return box && box->GetContainerContent() != nullptr;
  }
  TableContent* GetTableContent(LayoutNode* box) override {
    return box ? box->GetTableContent() : nullptr;
  }
  // The styles stay as the harness first computed them in every other
  // way: the kept chain gives no container (StyledChain answers those in
  // the pass), so widths offered in the flow are not asked here.
  ContainerContent* GetContainer(LayoutNode*) override { return nullptr; }
  FormattingContextLists* GetFormattingContext(LayoutNode*) override { return nullptr; }
  ZOrderList* GetStackingContext(LayoutNode*) override { return nullptr; }
  // The document box takes the window's width in the pass: before its
  // first pass, and before the pass after the window changed, it answers
  // that width already.
  int32_t GetWidth(LayoutNode* box) override {
    if (!box) return 0;
    return box == document_box ? window_width : box->GetWidth();
  }
  int32_t GetHeight(LayoutNode* box) override { return box ? box->GetHeight() : 0; }
  uint32_t GetBoxFlags(LayoutNode*) override { return 0; }
  bool GetAbsoluteRecord(LayoutNode*, uint32_t*, uint32_t*, int32_t*) override { return false; }
  int32_t GetCellColumn(LayoutNode*) override { return -1; }
  int32_t GetColumnX(TableContent*, int32_t, int32_t) override { return 0; }
  // Outside a pass no element is open: each has ended, nothing is left
  // to drop, bring up to date, end or flush.
  int32_t EndElement(LayoutNode*, LayoutContext*) override { return END_ELEMENT_DONE; }
  void DropReflowState(LayoutNode*) override {}
  void UpdateOpenLayout(LayoutNode*, LayoutContext*) override {}
  void EndLine(ContainerContent*, LayoutContext*) override {}
  void GetAvailableSize(ContainerContent*, const ComputedStyle*, int32_t* width,
                        int32_t* height) override {
    *width = 0;
    *height = 0;
  }
  bool IsMeasuring(ContainerContent*) override { return false; }
  bool IsBeingLaidOut(ContainerContent*) override { return false; }
  bool FlushDeferredInside(FormattingContextLists*, MarkupNode*, LayoutContext*) override {
    return true;
  }
  bool FlushStackingInside(ZOrderList*, MarkupNode*, LayoutContext*) override { return true; }

  LayoutNode* document_box = nullptr;
  int32_t window_width = 0;

 private:
  CascadeBoxes* before_;
};

// The cascade's questions asked in a pass, when an element's container is
// laying it out: its styles take the widths the container offers, as the
// page's chain computes them in its pass.
class PassBoxes : public KeptBoxes {
 public:
  ContainerContent* GetContainer(LayoutNode* box) override {
    return box ? box->GetContainerContent() : nullptr;
  }
  void GetAvailableSize(ContainerContent* container, const ComputedStyle* parent, int32_t* width,
                        int32_t* height) override {
    *width = container && parent ? container->GetLineWidth(parent) : 0;
    *height = 0;
  }
};

}  // namespace internal

class GeometryHarness {
 public:
  static constexpr int32_t VIEW_HEIGHT = 600;
  // The page's bound on the passes of one reflow.
  static constexpr int32_t MAX_PASSES = 64;
  // Restyles after a reflow, one per level of nested positioned boxes.
  static constexpr int32_t MAX_RESTYLES = 4;

  GeometryHarness() {
    cascade_document_.host = u"localhost";
    cascade_document_.prefs[CascadePref::IFRAMES] = true;
    chain_host_.document = &cascade_document_;
    chain_host_.view = &view_;
    compiler_.set = &sheets_;
    rects_.chain = &chain_;
    page_.view = &view_;
    layout_host_.height = VIEW_HEIGHT;
    layout_host_.view_height = VIEW_HEIGHT;
    layout_host_.top = true;
    layout_host_.host_width = -1;
    step_host_.document = &cascade_document_;
    step_host_.view = &view_;
    internal::StepHost::Installed() = &step_host_;
    SetStyleStepHostResolver(&internal::StepHost::Resolve);
    SetStyleCompilerHost(&compiler_);
    CascadeChainHost::Install(&chain_host_);
    BoxRectHost::Install(&rects_);
    BoxFactoryHost::Install(&factory_host_);
    images_.view = &view_;
    lines_.view = &view_;
    chain_.on_push = [this](MarkupNode* element) { ResolveInFlowPercentages(element); };
  }
  ~GeometryHarness() {
    Unload();
    SetImageContentHost(nullptr);
    BoxFactoryHost::Install(nullptr);
    BoxRectHost::Install(nullptr);
    CascadeChainHost::Install(nullptr);
    SetStyleCompilerHost(nullptr);
    SetStyleStepHostResolver(nullptr);
    internal::StepHost::Installed() = nullptr;
  }
  GeometryHarness(const GeometryHarness&) = delete;
  GeometryHarness& operator=(const GeometryHarness&) = delete;

  // False when FreeType or DejaVu Sans is missing.
  bool IsUsable() { return view_.IsUsable(); }
  FreeTypeView* View() { return &view_; }
  MarkupDocument* Document() { return document_.get(); }
  // The page document the boxes were laid out for; traversals walk it.
  LayoutPageDocument* Page() { return &page_; }

  // The page's images by src text (BMP or PNG files); from the next Load
  // on they load at once, and a src not among them fails to load. Without
  // any the page shows no images.
  void SetImages(std::map<std::string, std::string> files) {
    images_.files = std::move(files);
    const bool shown = !images_.files.empty();
    factory_host_.images = shown ? &images_ : nullptr;
    SetImageContentHost(shown ? &images_ : nullptr);
  }

  // One more image, there from now on (as a load that finished).
  void AddImage(const std::string& name, std::string file) {
    images_.files[name] = std::move(file);
  }
  // What the paint walks drew of the images.
  const std::vector<std::pair<MarkupNode*, ImagePaintBox>>& DrawnImages() const {
    return images_.drawn;
  }

  // The window the next Load lays pages out for: its layout mode (0
  // normal, 1 and 2 the small-screen modes, 3 and 4 the others), whether
  // it asks for narrowed content, and the page document's flag word
  // (DOCUMENT_FLAG_TEXT_SHRINK lets long words split), and whether it
  // shows the handheld medium: its styles and the boxes' medium are then
  // the handheld ones, else the screen's.
  struct Window {
    int32_t layout_mode = 0;
    bool narrows = false;
    uint32_t document_flags = 0;
    bool handheld = false;
  };
  void SetWindow(const Window& window) {
    page_.layout_mode = window.layout_mode;
    page_.narrows = window.narrows;
    page_.flags = window.document_flags;
    page_.medium = window.handheld ? MEDIUM_HANDHELD : MEDIUM_SCREEN;
    chain_host_.medium = window.handheld ? CSS_MEDIA_HANDHELD : CSS_MEDIA_SCREEN;
  }

  // Parses the page and computes every node's style for a window of the
  // width. Error says what failed.
  bool Load(const std::string& html, int32_t width) {
    Unload();
    SetWidth(width);
    most_passes_ = 0;
    document_ = std::make_unique<MarkupDocument>(&quiet_page_, nullptr, nullptr, nullptr);
    environment_ = std::make_unique<internal::StyleOnlyEnvironment>(document_->State());
    document_->State()->SetEnvironment(environment_.get());
    document_->State()->SetLayoutMode(page_.layout_mode);
    // Boxes that ask for a follow-up pass name their element to it.
    document_->SetLayoutState(&state_);
    doctree_testing::Utf8PageLoader loader(4096);
    if (!loader.Load(document_.get(), html)) return Fail("the page did not load");
    page_.parse_state = document_->State();
    factory_host_.parse_state = document_->State();

    for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      if (!element->IsElement() || element->Type() != HTML_ELEMENT_STYLE) continue;
      StyleSheetBuildRequest request;
      request.element = element;
      request.doc_state = document_->State();
      Own<StyleSheet> sheet;
      if (!CssBuildStyleSheet(request, &sheet).IsOk()) return Fail("a style sheet did not build");
      if (!sheet) continue;
      sheets_.AddSheet(sheet.release(), true);
      sheet_elements_.push_back(element);
    }
    styles_stale_ = false;
    if (!ComputeStyles()) return false;
    // Every element is compared after a restyle: a percentage below a
    // positioned box takes its size from the box's containing block too.
    size_t elements = 0;
    positioned_ = false;
    positioned_boxes_.clear();
    above_positioned_.clear();
    for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      const ComputedStyle* style = chain_.StyleOf(element);
      if (!element->IsElement() || !style) continue;
      ++elements;
      if (style->position == CSS_KW_ABSOLUTE || style->position == CSS_KW_FIXED) {
        positioned_ = true;
        positioned_boxes_.insert(element);
        for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
          if (!above_positioned_.insert(up).second) break;
        }
      }
    }
    kept_.clear();
    kept_.reserve(positioned_ ? elements : 0);
    // In-flow percentage margins and paddings take their container's
    // width in the pass, inside a positioned box too, as the page's chain
    // gives them; only a positioned box's own take its containing block.
    in_flow_percentages_.clear();
    for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      const ComputedStyle* style = element->IsElement() ? chain_.StyleOf(element) : nullptr;
      if (!style || !(style->layoutFlags & PERCENT_BOX_SIDES)) continue;
      if (!positioned_boxes_.count(element)) in_flow_percentages_.insert(element);
    }
    return true;
  }

  // Builds the boxes and lays the page out at the width given last. The
  // first styles are computed before any box exists: once the document
  // box is made, positioned boxes take their containing blocks from it
  // before the pass, as the page's pass computes their styles with the
  // document box there.
  bool LayOut() {
    if (!document_) return Fail("no page");
    if (!laid_out_) {
      if (!MakeBoxes()) return false;
      bool moved = false;
      if (!RestyleAgainstBoxes(&moved)) return Fail("a style could not be computed");
    }
    return Reflow();
  }

  // The boxes laid out again for a window of another width, as a resized
  // window does; positioned boxes take their containing blocks from the
  // new window before the pass, as the page's pass computes their styles.
  bool Relayout(int32_t width) {
    SetWidth(width);
    if (!laid_out_) return LayOut();
    bool moved = false;
    if (!RestyleAgainstBoxes(&moved)) return Fail("a style could not be computed");
    return Reflow();
  }

  // The boxes laid out again for a window of another width with the
  // styles they have, as the program's own relayout after a resize: no
  // style is computed again.
  bool RelayoutKeepingStyles(int32_t width) {
    SetWidth(width);
    if (!laid_out_) return LayOut();
    return ReflowPasses();
  }

  // The most passes one reflow took since the page was loaded: a reflow
  // that keeps asking for another runs up to MAX_PASSES.
  int32_t MostReflowPasses() const { return most_passes_; }

  // Every element with an id, in document order, with its border box;
  // an element without a box is left out.
  std::vector<ElementBox> Boxes() {
    std::vector<ElementBox> boxes;
    if (!document_) return boxes;
    for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      if (!element->IsElement()) continue;
      const uni_char* id = element->GetIdValue();
      LayoutNode* box = element->GetLayoutBox();
      if (!id || !*id || !box) continue;
      LayoutRect rect;
      // The tree's own rectangle query: light nodes answer none.
      if (!box->GetRect(nullptr, BOX_RECT_BORDER, &rect, 0, -1)) continue;
      ElementBox item;
      for (; *id; ++id) item.id += static_cast<char>(*id);
      item.x = rect.left;
      item.y = rect.top;
      item.width = rect.right - rect.left;
      item.height = rect.bottom - rect.top;
      boxes.push_back(item);
    }
    return boxes;
  }

  // Every node's style computed again from the page's sheets.
  bool Restyle() {
    if (!document_) return Fail("no page");
    chain_.Forget();
    return ComputeStyles();
  }

  // The boxes go; the page stays.
  void ReleaseBoxes() {
    if (document_ && document_->Root() && laid_out_) {
      factory_host_.ReleaseLayoutBoxes(document_->Root());
    }
    laid_out_ = false;
  }

  void Unload() {
    ReleaseBoxes();
    for (MarkupNode* element : sheet_elements_) sheets_.RemoveSheetOfElement(element);
    sheet_elements_.clear();
    chain_.Clear();
    positioned_ = false;
    positioned_boxes_.clear();
    above_positioned_.clear();
    in_flow_percentages_.clear();
    state_.DropElementReferences();
    layout_host_.changed.clear();
    if (document_) document_->SetLayoutState(nullptr);
    document_.reset();
    environment_.reset();
  }

  // The page's element of the id; null for none.
  MarkupNode* ElementById(const std::string& id) {
    for (TreeNode* walk = document_ ? document_->Root() : nullptr; walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      const uni_char* own = element->IsElement() ? element->GetIdValue() : nullptr;
      size_t i = 0;
      while (own && i < id.size() && own[i] == static_cast<uni_char>(id[i])) ++i;
      if (own && i == id.size() && own[i] == 0) return element;
    }
    return nullptr;
  }

  const std::string& Error() const { return error_; }
  int32_t Width() const { return width_; }
  // The style the node was laid out with; null for none.
  const ComputedStyle* StyleOf(const MarkupNode* node) { return chain_.StyleOf(node); }

 private:
  // The document box is made first; the pass makes the others as it
  // meets their elements, as the page's pass does.
  bool MakeBoxes() {
    internal::StateViewport viewport(&state_);
    LayoutContext context = Context(&state_);
    CascadeNode chain_root;
    CascadeNode* node = chain_root.PushChild(document_->Root());
    if (!node) return Fail("no chain");
    for (TreeNode* at = document_->Root(); at; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      element->SetState(MarkupNode::STATE_STRUCTURE_DIRTY, false);
      element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    }
    const int32_t made = LayOutElement(node, &context, ELEMENT_LAYOUT_MAKE_BOX);
    chain_root.ClearFollowing();
    laid_out_ = true;
    if (made != ELEMENT_LAYOUT_DONE || !document_->Root()->GetLayoutBox()) {
      return Fail("the boxes were not made: " + std::to_string(made));
    }
    return true;
  }

  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }

  void SetWidth(int32_t width) {
    width_ = width;
    chain_host_.viewport_width = width;
    chain_host_.viewport_height = VIEW_HEIGHT;
    rects_.viewport_width = width;
    rects_.viewport_height = VIEW_HEIGHT;
    layout_host_.width = width;
    page_.top_view_width = width;
  }

  LayoutContext Context(PageLayoutState* state) {
    LayoutContext context(state);
    context.document = &page_;
    context.view = &view_;
    context.parse_state = document_->State();
    return context;
  }

  // As the page's reflow runs its passes: while boxes of a pass ask for
  // a follow-up (a shrink-to-fit box that has measured its content lays
  // it out across its own width next), their elements hear their content
  // changed and another pass runs, at most as many as the page's.
  bool Reflow() {
    if (styles_stale_) {
      chain_.Forget();
      if (!ComputeStyles()) return Fail("a style could not be computed");
      styles_stale_ = false;
    }
    if (!ReflowPasses()) return false;
    // Each round settles one more level of boxes positioned in
    // positioned boxes.
    for (int32_t round = 0; round < MAX_RESTYLES; ++round) {
      bool changed = false;
      if (!RestyleAgainstBoxes(&changed)) return Fail("a style could not be computed");
      if (!changed) return true;
      if (!ReflowPasses()) return false;
    }
    return true;
  }

  // On a page with absolutely positioned or fixed boxes, the offsets and
  // margins computed again against the boxes just laid out and the window
  // of the pass, as the page's chain computes them in its pass; changed
  // says whether any moved. The records reuse what the first styles took,
  // so the restyle asks no more memory of the test's heap; out of memory,
  // every style is computed afresh before the next pass.
  bool RestyleAgainstBoxes(bool* changed) {
    *changed = false;
    kept_.clear();
    if (!positioned_) return true;
    if (!styles_stale_) {
      // Only the positioned boxes, what they hold and the elements above
      // them take anything from the boxes; the rest keep their styles, and
      // the walk compares each restyled element as it goes.
      internal::KeptBoxes boxes;
      boxes.document_box = document_->Root()->GetLayoutBox();
      boxes.window_width = width_;
      if (ComputeStyles(true, changed)) return true;
      styles_stale_ = true;
      return false;
    }
    for (TreeNode* walk = document_->Root(); walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      const ComputedStyle* style = element->IsElement() ? chain_.StyleOf(element) : nullptr;
      if (!style) continue;
      if (kept_.size() == kept_.capacity()) break;
      kept_.push_back({element, {}});
      ValuesOf(*style, kept_.back().values);
    }
    if (kept_.empty()) return true;
    // A failed computation left the styles stale: every one is computed
    // again and compared with what it was.
    chain_.Forget();
    bool computed = false;
    {
      internal::KeptBoxes boxes;
      boxes.document_box = document_->Root()->GetLayoutBox();
      boxes.window_width = width_;
      computed = ComputeStyles();
    }
    if (computed) styles_stale_ = false;
    if (!computed) {
      styles_stale_ = true;
      return false;
    }
    // As the page's restyle of an element does, a box whose values moved
    // is laid out again with the boxes around it.
    for (const KeptOffsets& before : kept_) {
      const ComputedStyle* style = chain_.StyleOf(before.element);
      int32_t now[VALUES] = {};
      if (style) ValuesOf(*style, now);
      if (style && std::equal(now, now + VALUES, before.values)) continue;
      *changed = true;
      dirty_marks_.MarkDirty(before.element, &page_);
    }
    return true;
  }

  // Margins and paddings given as percentages of the containing width.
  static constexpr uint32_t PERCENT_BOX_SIDES = ComputedStyle::LAYOUT_MARGIN_LEFT_PERCENTAGE |
                                                ComputedStyle::LAYOUT_PADDING_LEFT_PERCENTAGE |
                                                ComputedStyle::LAYOUT_MARGIN_RIGHT_PERCENTAGE |
                                                ComputedStyle::LAYOUT_PADDING_RIGHT_PERCENTAGE |
                                                ComputedStyle::LAYOUT_DEPENDS_ON_WIDTH | 0x800000u;

  // As the page's chain computes an element's style when its container
  // pushes it: the percentage sides of its kept style take the width the
  // container offers now. Out of memory they keep what they had.
  void ResolveInFlowPercentages(MarkupNode* element) {
    if (!in_flow_percentages_.count(element)) return;
    ComputedStyle* kept = chain_.StyleOf(element);
    if (!kept) return;
    internal::PassBoxes boxes;
    boxes.document_box = document_->Root()->GetLayoutBox();
    boxes.window_width = width_;
    ListHead chain;
    bool forced = false;
    CascadeNode* node =
        BuildCascadeChain(element, nullptr, &chain, document_->State(), &forced, false);
    if (node && node->Style()) BoxSides::Of(*node->Style()).To(kept);
    chain.DeleteAll();
  }

  struct BoxSides {
    int16_t margins[4] = {};
    int16_t paddings[4] = {};
    static BoxSides Of(const ComputedStyle& s) {
      return {{s.marginLeft, s.marginTop, s.marginRight, s.marginBottom},
              {s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom}};
    }
    void To(ComputedStyle* s) const {
      s->marginLeft = margins[0];
      s->marginTop = margins[1];
      s->marginRight = margins[2];
      s->marginBottom = margins[3];
      s->paddingLeft = paddings[0];
      s->paddingTop = paddings[1];
      s->paddingRight = paddings[2];
      s->paddingBottom = paddings[3];
    }
  };

  static constexpr int32_t VALUES = 10;
  struct KeptOffsets {
    MarkupNode* element;
    int32_t values[VALUES];
  };
  // What a box's place is computed from; a positioned box's offsets of
  // whole pixels keep their values when its containing block changes.
  static void ValuesOf(const ComputedStyle& s, int32_t* out) {
    const bool positioned = s.position == CSS_KW_ABSOLUTE || s.position == CSS_KW_FIXED;
    const int32_t all[VALUES] = {s.left,
                                 s.right,
                                 s.top,
                                 s.bottom,
                                 s.marginLeft,
                                 s.marginRight,
                                 s.marginTop,
                                 s.marginBottom,
                                 positioned ? s.containingBlockWidth : 0,
                                 positioned ? s.containingBlockHeight : 0};
    std::copy(all, all + VALUES, out);
  }

  bool ReflowPasses() {
    for (int32_t pass = 0; pass < MAX_PASSES; ++pass) {
      most_passes_ = std::max(most_passes_, pass + 1);
      if (!ReflowOnce()) return false;
      (void)state_.ProcessElementReferences();
      if (layout_host_.changed.empty()) return true;
      std::vector<MarkupNode*> changed;
      changed.swap(layout_host_.changed);
      for (MarkupNode* element : changed) {
        if (LayoutNode* box = element->GetLayoutBox()) box->NotifyContentChanged(&page_);
      }
    }
    return true;
  }

  // One pass as the page's runs the document box: its content takes the
  // window's width, lays its children out and the box finishes.
  bool ReflowOnce() {
    LayoutNode* root_box = document_->Root()->GetLayoutBox();
    if (!root_box || !root_box->IsBlockContainer()) return Fail("no document box");
    internal::StateViewport viewport(&state_);
    LayoutContext context = Context(&state_);
    CascadeNode chain_root;
    CascadeNode* node = chain_root.PushChild(document_->Root());
    if (!node) return Fail("no chain");
    auto* document_box = static_cast<BlockBox*>(root_box);
    BoxContent* content = document_box->GetContent();
    int32_t answer = LAYOUT_ABORT;
    lines_.context = &context;
    if (content && document_box->GetLayoutRecord(node) &&
        content->Layout(node, &context) != CONTENT_NO_MEMORY) {
      answer = content->LayoutChildren(node, &context, nullptr, CONTENT_FROM_START);
      if (answer == LAYOUT_CONTINUE) answer = document_box->FinishLayout(&context, 0);
    }
    lines_.EndPass();
    ReleaseOpenRecords(&chain_root);
    chain_root.ClearFollowing();
    if (answer != LAYOUT_CONTINUE) return Fail("the pass answered " + std::to_string(answer));
    return true;
  }

  // The chain ends each inline element as a push moves past it, and a box
  // lets its record go as it finishes; what the pass leaves open is the
  // chain's last run of elements, whose records would otherwise name nodes
  // the pass hands back to its pool. Walking only that run keeps a pass
  // over a long page from touching every box again.
  static void ReleaseOpenRecords(CascadeNode* chain_root) {
    for (CascadeNode* at = chain_root->Next(); at; at = at->Next()) {
      MarkupNode* element = at->Element();
      if (!element) continue;
      if (LayoutNode* box = element->GetLayoutBox()) box->ReleaseLayoutRecord();
    }
  }

  // Each element's style pushed below its parent's in document order, the
  // chain kept by depth; text takes its parent's style as an inline run.
  // With only_positioned, elements outside the positioned boxes and not
  // above one keep the styles they have, their subtrees unwalked.
  // With moved, each restyled element whose place values changed is
  // marked for the next pass and moved says so; the elements' matched
  // declarations stay as the last full computation found them, as
  // neither the tree nor the sheets change between passes.
  bool ComputeStyles(bool only_positioned = false, bool* moved = nullptr) {
    ListHead chain;
    CascadeNode* root =
        GetCascadeForElement(document_->Root(), nullptr, &chain, document_->State(), false);
    if (!root) return Fail("no style for the root");
    // Kept from the first styles on, so that a restyle of the same page
    // takes no more memory.
    std::vector<CascadeNode*>& levels = levels_;
    levels.assign(1, root);
    bool ok = chain_.Keep(document_->Root(), *root->Style());
    TreeNode* walk = document_->Root()->Next();
    // The depth of the positioned box whose subtree is being walked.
    size_t inside = SIZE_MAX;
    for (TreeNode* next = nullptr; walk && ok; walk = next) {
      next = walk->Next();
      auto* node = static_cast<MarkupNode*>(walk);
      size_t depth = 0;
      for (TreeNode* up = walk->Parent(); up; up = up->Parent()) ++depth;
      if (depth == 0 || depth > levels.size()) {
        ok = false;
        break;
      }
      levels.resize(depth);
      if (depth <= inside) inside = SIZE_MAX;
      if (only_positioned && inside == SIZE_MAX && node->IsElement()) {
        if (positioned_boxes_.count(node)) {
          inside = depth;
        } else if (!above_positioned_.count(node)) {
          next = walk->NextAfterSubtree();
          continue;
        }
      }
      CascadeNode* parent = levels.back();
      if (!node->IsElement()) {
        ok = chain_.Keep(node, *parent->Style());
        if (ok) chain_.StyleOf(node)->display = CSS_KW_INLINE;
        // The pieces of a text group take the same style as the group.
        levels.push_back(parent);
        continue;
      }
      // Pushing computes the style from the element's compiled items,
      // which a page never laid out has not got yet.
      if (!moved) UpdateStyleProperties(node, document_->State(), chain_host_.medium, 0, false);
      CascadeNode* pushed = parent->PushElement(document_->State(), node, nullptr);
      if (!pushed || !pushed->Style()) {
        ok = false;
        break;
      }
      int32_t before[VALUES] = {};
      const ComputedStyle* old = moved ? chain_.StyleOf(node) : nullptr;
      if (old) ValuesOf(*old, before);
      // The in-flow percentages the last pass gave stay: the pass gives
      // them again from the container, which no restyle outside it sees.
      const bool in_flow = old && in_flow_percentages_.count(node) != 0;
      const BoxSides sides = in_flow ? BoxSides::Of(*old) : BoxSides{};
      ok = chain_.Keep(node, *pushed->Style());
      if (ok && in_flow) sides.To(chain_.StyleOf(node));
      if (moved && ok) {
        int32_t now[VALUES] = {};
        ValuesOf(*chain_.StyleOf(node), now);
        // As the page's restyle of an element does, a box whose values
        // moved is laid out again with the boxes around it.
        if (!old || !std::equal(now, now + VALUES, before)) {
          *moved = true;
          dirty_marks_.MarkDirty(node, &page_);
        }
      }
      levels.push_back(pushed);
    }
    chain.DeleteAll();
    return ok || Fail("a style could not be computed");
  }

  FreeTypeView view_;
  cascade_testing::CascadeDocumentDouble cascade_document_;
  internal::NoGlobalSheets globals_;
  DocStyleSheetSet sheets_{&cascade_document_, &globals_, nullptr};
  internal::SheetCompilerHost compiler_;
  internal::ChainHost chain_host_;
  internal::StepHost step_host_;
  internal::StyledChain chain_;
  internal::RectHost rects_;
  internal::QuietFactoryHost factory_host_;
  internal::ImageFiles images_;
  internal::PassLines lines_;
  internal::DirtyMarks dirty_marks_;
  internal::PlainWidgetFactory widgets_;
  internal::HarnessPageDocument page_;
  doctree_test::PageLayoutHostDouble layout_host_;
  internal::HarnessLayoutState state_{&layout_host_, &page_};
  doctree_testing::QuietPage quiet_page_;
  std::unique_ptr<MarkupDocument> document_;
  std::unique_ptr<internal::StyleOnlyEnvironment> environment_;
  std::vector<MarkupNode*> sheet_elements_;
  std::vector<CascadeNode*> levels_;
  std::vector<KeptOffsets> kept_;
  bool styles_stale_ = false;
  // Whether the page has absolutely positioned or fixed boxes; those
  // boxes and the elements above them.
  bool positioned_ = false;
  std::unordered_set<const MarkupNode*> positioned_boxes_;
  std::unordered_set<const MarkupNode*> above_positioned_;
  std::unordered_set<const MarkupNode*> in_flow_percentages_;
  std::string error_;
  int32_t width_ = 0;
  bool laid_out_ = false;
  int32_t most_passes_ = 0;
};

}  // namespace geometry_testing
