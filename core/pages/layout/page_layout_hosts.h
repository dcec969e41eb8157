// PageLayoutHosts: what lays out one page document's tree. It keeps the
// page's layout state and its style sheets (those of the tree's style
// elements, above the browser's and the user's sheets the composition
// gives), answers the layout state, the restyling, the cascade chain and
// the box layer for the page, and drives the state's pass over the root:
// the cascade chain from the root, the root's boxes built and laid out in
// the page's view. Its helpers answer the cascade's box and document
// questions, the style steps, image contents and box rectangles.
//
// The box layer's and the cascade's hosts are global: Install puts this
// page's in place (each pass does) and Uninstall takes them away again, so
// one page is laid out at a time; painting or querying a page installs its
// hosts first. The page document owns it (PageDocument::AdoptLayout).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/own.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/layout/page_layout_host.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/layout/restyle_host.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/factory/cascade_factory_chain.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/lines/container_line_adapter.h"
#include "core/layout/reflow/positioned_box.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/pages/layout/page_box_rects.h"
#include "core/pages/layout/page_cascade_boxes.h"
#include "core/pages/layout/page_cascade_document.h"
#include "core/pages/layout/page_element_layout.h"
#include "core/pages/layout/page_image_content.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_invalidation.h"
#include "core/pages/layout/page_layout_pages.h"
#include "core/pages/layout/page_layout_paint.h"
#include "core/pages/layout/page_layout_pointer.h"
#include "core/pages/layout/page_list_markers.h"
#include "core/pages/layout/page_match_host.h"
#include "core/pages/layout/page_plugin_host.h"
#include "core/pages/layout/page_restyle.h"
#include "core/pages/layout/page_style_defaults.h"
#include "core/pages/layout/page_style_steps.h"
#include "core/pages/layout/page_tree_view.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/style/computed/style_item_compiler.h"

class BlockBox;
class LayoutView;
class PageDocument;

class PageLayoutHosts final : public PageTreeLayout,
                              public PageLayoutHost,
                              public LayoutPageDocument,
                              public CascadeChainHost,
                              public StyleCompilerHost,
                              public BoxFactoryHost,
                              public ReflowHost,
                              public TraversalDocumentHost,
                              public InlineLineResolver,
                              public LineAdapterHost,
                              public PositionedViewport {
 public:
  explicit PageLayoutHosts(PageDocument* page) noexcept;
  ~PageLayoutHosts() override;
  PageLayoutHosts(const PageLayoutHosts&) = delete;
  PageLayoutHosts& operator=(const PageLayoutHosts&) = delete;

  // The hosts of the box layer and the cascade become this page's.
  void Install() noexcept;
  // They go again if they are this page's.
  void Uninstall() noexcept;
  bool IsInstalled() const noexcept;

  // The view text is measured in; not owned. Null measures in the page's
  // document view, or nothing without one.
  void SetView(LayoutView* view) noexcept;
  LayoutView* MeasuringView() const noexcept;
  // The browser's and the user's sheets, as the composition keeps them; not
  // owned. The next pass styles with them.
  void SetGlobalSheets(GlobalStyleSheets* sheets) noexcept { document_.SetGlobalSheets(sheets); }
  // What the cascade asks of the page.
  PageCascadeDocument* CascadeDocumentOf() noexcept { return &document_; }
  PageDocument* Page() const noexcept { return page_; }
  // What the page's tree tells the page as it changes; the markup document
  // takes it as its view.
  PageDocumentView* TreeView() noexcept override { return &tree_view_; }
  // The node's own box goes; a node leaving the tree has each of its
  // subtree's nodes released in turn.
  void ReleaseNodeBox(MarkupNode* node) noexcept;
  // What restyling asks of the page.
  PageRestyle* RestyleOf() noexcept { return &restyle_; }
  PageBoxRects* BoxRects() noexcept { return &rects_; }
  // What the tree asks of the page's boxes for its element rectangles.
  ElementLayoutHost* ElementLayout() noexcept { return &element_layout_; }
  // The page's interactive side: pointer, hover, press and focus.
  PageInteractiveHost* Interaction() noexcept { return &interaction_; }
  // The page's pointer side: its text selection, links and frame borders.
  PageLayoutPointer* Pointer() noexcept { return &pointer_; }
  // What paints the page and answers its size; the page takes it as its
  // interactive side.
  PageLayoutPaint* Painting() noexcept { return &paint_; }
  // What the plug-in contents of the page's boxes ask of the page.
  PagePluginHost* Plugins() noexcept { return &plugins_; }
  // The last pass ran out of memory.
  bool PassRanOutOfMemory() const noexcept { return out_of_memory_; }
  PageLayoutState* LayoutState() noexcept { return &state_; }
  DocStyleSheetSet* Sheets() noexcept { return &sheets_; }
  StyleStepHost* StyleSteps() noexcept { return &steps_; }
  // The root's document box; null before the first pass.
  LayoutNode* RootBox() const noexcept;
  // The document's extent after the last pass.
  int32_t DocumentHeight() const noexcept;

  // Every box of the tree goes, and the chain with them (the next pass
  // builds them again).
  void ReleaseBoxes() noexcept;
  // The boxes and the sheets of the tree's style elements go.
  void ReleaseTree() noexcept override;
  void StyleSheetsChanged() noexcept override;
  void ImageLoaded(MarkupNode* element) noexcept override;
  DocumentStyleSource* StyleSource() noexcept override { return &style_defaults_; }
  int32_t CanvasBackgroundColor() const noexcept override { return canvas_.color; }
  Status ActivateContents(MarkupNode* root) override;

  // PageTreeLayout.
  Status ReflowTree(MarkupNode* root, bool reason, bool layout) override;
  void RestyleForLayoutMode(MarkupNode* root, bool text_sizes_changed, bool images_kept,
                            bool ttt_changed) override;
  void MarkRootForReflow(MarkupNode* root) override;
  void InvalidateBlinkingText(MarkupNode* root, int32_t x, int32_t y, int32_t width,
                              int32_t height) override;

  // PageLayoutHost.
  LayoutPageDocument* LayoutDocument() override { return this; }
  PageDocumentView* View() override { return &tree_view_; }
  MarkupNode* Root() override;
  bool IsRootReady() override;
  double NowMilliseconds() override;
  bool RootHasBox() override;
  bool RootNeedsLayout() override;
  int32_t BuildRootBoxes(LayoutContext* context) override;
  int32_t LayOutRoot(LayoutContext* context, MarkupNode* resume_after) override;
  int32_t LayOutAtParsePosition(CascadeLayoutHost*) override { return 0; }
  void FinishCascade(CascadeLayoutHost*) override {}
  Status RecomputeCascade(CascadeNode*) override { return STATUS_OK; }
  int32_t GetPositionedWidthHint(LayoutNode*, CascadeNode*) override { return 0; }
  bool IncrementalLayoutStarted() override { return false; }
  void StartIncrementalLayout() override {}
  void GetParseTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void ResetViewPaintState() override {}
  void MoveViewTranslation(int32_t, int32_t) override {}
  void ResetViewTranslation() override {}
  void RecordPassOutOfMemory() override;
  int32_t RootBoxWidth() override;
  int32_t RootBoxHeight() override;
  void BeginFramePass() override {}
  void FinishFramePass() override {}
  void UpdateViews() override;
  void ClearReflowMarker() override {}
  void PostReflow() override;
  void RequestUpdate() override {}
  void FinishFrameLayout() override {}
  int32_t Width() override;
  int32_t Height() override;
  int32_t ViewHeight() override;
  int32_t LayoutMode() override;
  bool IsTopDocument() override;
  int32_t WindowFitWidth() override { return 0; }
  int32_t HostLayoutWidth() override { return -1; }
  int32_t FlexRootMinWidth() override { return 0; }
  int32_t MediaType() override { return GetMediaType(); }
  void SwitchToHandheld(bool) override {}
  int32_t SubFrameCount() override { return 0; }
  PageLayoutState* SubFrameLayoutState(int32_t) override { return nullptr; }
  bool IsSubFrameLaidOutWithin(int32_t) override { return false; }
  Status ReflowSubFrame(int32_t) override { return STATUS_OK; }
  PageLayoutState* ParentLayoutState() override { return nullptr; }
  void NotifyFrameElement(bool) override {}
  void ParseViewport(const std::u16string_view*, ViewportSettings*) override {}
  void SetViewportScales(int32_t, int32_t, int32_t, int32_t) override {}
  void NotifyContentChanged(MarkupNode* element) override;
  void ClearRowMarks(MarkupNode*) override {}
  void DeleteKeptContent(BoxContent* content) override;
  bool GetProbeSize(int32_t, int32_t, int32_t*, int32_t*) override { return false; }
  void TraverseRect(int32_t, int32_t, int32_t, int32_t, int32_t) override {}

  // LayoutPageDocument.
  int32_t GetLayoutMode() override { return LayoutMode(); }
  LayoutView* GetDocumentView() override { return MeasuringView(); }
  MarkupDocState* GetParseState() override;
  SelectionRange* GetSelection() override { return pointer_.Selection(); }
  bool IsSelectionEmpty(const SelectionRange* range) override { return !range || range->IsEmpty(); }
  // List-style images show where the page shows images.
  uint32_t GetFlags() override;
  // A page shown in a paged medium lays out in pages; any other medium
  // lays out as the screen.
  int32_t GetMediaType() override;
  bool WindowAsksNarrowing() override { return false; }
  int32_t GetWindowLayoutMode() override { return LayoutMode(); }
  bool TopDeclinesNarrowing() override { return false; }
  int32_t GetPlatformNarrowWidth() override { return -1; }
  int32_t GetTopViewWidth() override { return Width(); }
  void SetBlinking() override;
  LayoutPageDocument* GetParentDocument() override { return nullptr; }
  bool IsCollectingPlugins() override { return false; }
  bool KeepPluginContent(BoxContent*) override { return false; }

  // CascadeChainHost.
  CascadeDocument* GetDocument(MarkupDocState*) override { return &document_; }
  StyleDocumentView* GetView(MarkupDocState*) override;
  void SaveFontState(MarkupDocState*) override {}
  void RestoreFontState(MarkupDocState*) override {}
  void ResetPaintState(MarkupDocState*) override {}
  int32_t GetMediaType(MarkupDocState*) override;
  bool IsLayoutSuspended(LayoutContext*) override;
  MarkupNode* GetActiveElement(MarkupDocState*) override { return nullptr; }
  bool GetActiveElementSkin(int32_t*, int32_t*) override { return false; }
  bool GetLayoutMode(MarkupDocState*, bool* in_effect) override;
  bool GetViewportSize(MarkupDocState*, int32_t* width, int32_t* height) override;
  void SetModeFromTop(MarkupDocState*, int32_t mode) override;
  void UpdateDeclarations(MarkupDocState*) override {}
  bool EnsurePlaceholderBoxes(MarkupNode* element, LayoutContext*) override {
    return EnsurePlaceholderBoxes(element);
  }
  MarkupNode* SetCurrentElement(LayoutContext*, MarkupNode* element) override;

  // StyleCompilerHost.
  void CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                  StyleWinnerRecord* winners, int32_t media_type, uint32_t pseudo,
                                  uint32_t* dependencies) override;

  // BoxFactoryHost: images and object data load as the page's inline
  // loads; frames, plug-ins and controls keep their safe answers.
  int32_t LoadInline(MarkupNode* element, const UrlHandle& url, int32_t kind, bool flag) override;
  // The element and each box-less ancestor up to the first with a box get
  // a placeholder box, so what closes inside them finds a parent box.
  bool EnsurePlaceholderBoxes(MarkupNode* element) override;
  Status ResolveUrl(MarkupNode* element, int32_t attribute, UrlHandle* out) override;
  // The page decides what an object shows (PageObjectTypes).
  int32_t ResolveObjectType(MarkupNode* element, bool root_not_ready, int32_t* type) override;
  // Frames are the exception: an iframe shows its frame where the page has
  // the frames code and the host's "IFrames" setting is on, for every
  // source the page's parser takes.
  bool DisplayPreference(int32_t index) override;
  bool IsFrameUrlAllowed(const UrlHandle&) override { return true; }
  // A URL against the element's base; a skin part's name is none.
  Status ResolveImageWord(MarkupNode* element, uint32_t word, UrlHandle* out) override;
  bool ShowsImages() override { return image_content_.ShowsImages(); }
  bool IsImageAvailable(MarkupNode* element) override;
  bool IsReflowing() override { return reflowing_; }
  // A ::first-letter rule splits the first letter off while the
  // container has placed nothing on its line.
  bool IsFirstLetterPending(ContainerContent* container) override;
  bool CompileFirstLetterStyle(MarkupNode* part) override;
  // The ends of the page's selection, so text rebuilt inside it stays
  // selected.
  bool GetSelectionEnds(SelectionRange* selection, MarkupNode** start, MarkupNode** end) override;
  RootCanvasRecord* GetRootCanvas(MarkupDocState*) override { return &canvas_; }
  const RootCanvasRecord& RootCanvas() const noexcept { return canvas_; }

  // ReflowHost.
  bool ApplyElementStyle(LayoutContext* context, MarkupNode* element) override;
  void MarkDirty(MarkupNode* element, LayoutPageDocument* document) override;
  void MarkStructureDirty(MarkupNode* element, LayoutPageDocument* document) override;
  // The page's own page list, while a pass lays the page out in pages.
  LayoutPageList* GetPageList() override;

  // TraversalDocumentHost.
  bool IsLayoutSuspended(LayoutPageDocument* document) override;
  bool NeedsReflow(LayoutPageDocument* document, MarkupNode* root) override;
  int32_t Reflow(LayoutPageDocument* document) override;
  bool GetWindowOrigin(LayoutPageDocument*, int32_t* x, int32_t* y) override;
  void GetScrollPosition(LayoutPageDocument* document, int32_t* x, int32_t* y) override;
  bool KeepsOriginXZero(LayoutPageDocument*) override { return false; }
  void ResetViewPaintState(LayoutPageDocument*) override {}
  void ResetRootStyle(LayoutPageDocument*, ComputedStyle* style) override;

  // PositionedViewport: fixed boxes take the page's view; a page of its
  // own window has no frame record.
  int32_t GetViewportWidth() override;
  int32_t GetViewportHeight() override;
  bool FrameAsksNoHeight() override { return false; }
  bool GetFrameRecord(uint32_t*, int32_t*, int32_t*) override { return false; }

  // InlineLineResolver.
  InlineLineContainer* GetLineContainer(CascadeNode* node) override;

  // LineAdapterHost.
  int32_t LayOutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                         int32_t limit) override;
  int32_t GetNarrowElementLimit() override { return 0; }
  void MoveOrigin(int32_t, int32_t) override {}
  void GetSavedTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void SetSavedTranslation(int32_t, int32_t) override {}
  void GetViewTranslation(int32_t* x, int32_t* y) override { *x = *y = 0; }
  const StyleDocumentView* GetView() override;

 private:
  // The style sheets of the tree's style elements and of its links whose
  // sheets arrived, in document order.
  Status CollectStyleSheets(MarkupNode* root) noexcept;
  // Every sheet collected goes, and the import links forget theirs.
  void DropStyleSheets() noexcept;
  void DropChain() noexcept;
  // The helpers measure in the view of the moment.
  void ShareView() noexcept;
  // The root's node at the head of a fresh chain; null when out of memory.
  CascadeNode* RootNode(LayoutContext* context) noexcept;
  int32_t RunRootPass(LayoutContext* context, MarkupNode* resume) noexcept;
  int32_t LayOutDocumentBox(BlockBox* box, BoxContent* content, CascadeNode* node,
                            LayoutContext* context, MarkupNode* resume) noexcept;
  void Fill(LayoutContext* context) noexcept;

  PageDocument* page_;
  LayoutView* view_ = nullptr;
  PageLayoutState state_;
  PageCascadeDocument document_{page_, this};
  PageMatchHost match_host_{page_};
  DocStyleSheetSet sheets_;
  // The cascade chain of the last pass.
  ListHead chain_;
  PageCascadeBoxes boxes_;
  PageStyleSteps steps_{page_, &document_};
  PageImageContent image_content_{page_};
  PageBoxRects rects_{page_, this};
  PageRestyle restyle_{page_, this};
  PageInteractiveHost interaction_{page_, this};
  PageLayoutPointer pointer_{page_, this};
  PageStyleDefaults style_defaults_{this};
  PageTreeView tree_view_{page_, this};
  PageLayoutPaint paint_{page_, this};
  PageElementLayout element_layout_{page_, this};
  PageInvalidation invalidation_{page_};
  PageLayoutPages pages_{page_, &invalidation_};
  PageListMarkers list_markers_{page_};
  PagePluginHost plugins_{page_};
  ChainLayoutCascade layout_cascade_;
  CascadeFactoryChain factory_chain_;
  RootCanvasRecord canvas_;
  // The line adapters of the pass, one a container.
  struct LineAdapterEntry : ListItem {
    LineAdapterEntry(ContainerContent* container, LayoutContext* context,
                     LineAdapterHost* host) noexcept
        : container(container), adapter(container, context, host) {}
    ContainerContent* container;
    ContainerLineAdapter adapter;
  };
  ListHead adapters_;
  // The same entries by container: a page has thousands of them.
  PtrHashTable adapter_index_;
  LayoutContext* pass_context_ = nullptr;
  MarkupNode* current_element_ = nullptr;
  bool sheets_collected_ = false;
  bool reflowing_ = false;
  bool out_of_memory_ = false;
  bool installed_ = false;
};
