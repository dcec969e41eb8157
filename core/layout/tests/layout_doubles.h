// Doubles for box tests: a page document that answers what it is set to
// and records what it is told, a layout cascade over fixed styles, a
// content that counts what the box forwards to it, and a window of a set
// size installed for as long as it lives.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/page_document_host.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/container_content.h"
#include "core/layout/reflow/positioned_box.h"

namespace layout_test {

// Implements the interfaces layout code calls with plain public fields: a test sets the answers
// before the call and reads counters and recorded arguments after it. PageLayoutStateDouble passes
// on the document it was built with, which is how a LayoutContext comes to read the fields of
// PageDocumentDouble. InstalledViewport is reached by registration instead, from its construction
// to its destruction. The pointers kept here are borrowed, so what they point to must outlive
// their use.
class PageDocumentDouble : public LayoutPageDocument {
 public:
  int32_t GetLayoutMode() override { return layout_mode; }
  LayoutView* GetDocumentView() override { return view; }
  MarkupDocState* GetParseState() override { return parse_state; }
  SelectionRange* GetSelection() override { return selection; }
  // Goes by the flag alone and ignores the range, so a test may set selection to an address that
  // holds no real range.
  bool IsSelectionEmpty(const SelectionRange*) override { return selection_empty; }
  uint32_t GetFlags() override { return flags; }
  int32_t GetMediaType() override { return media; }
  bool WindowAsksNarrowing() override { return asks_narrowing; }
  int32_t GetWindowLayoutMode() override { return window_layout_mode; }
  bool TopDeclinesNarrowing() override { return top_declines; }
  int32_t GetPlatformNarrowWidth() override { return platform_narrow_width; }
  int32_t GetTopViewWidth() override { return top_view_width; }
  void SetBlinking() override { ++blinking; }
  LayoutPageDocument* GetParentDocument() override { return parent; }
  bool IsCollectingPlugins() override { return collecting_plugins; }
  // With keeps_plugins off the content is refused and nothing is recorded. With it on, the pointer
  // is appended on each call, so content handed over twice appears twice.
  bool KeepPluginContent(BoxContent* content) override {
    if (!keeps_plugins) return false;
    kept.push_back(content);
    return true;
  }

  int32_t layout_mode = 0;
  LayoutView* view = nullptr;
  MarkupDocState* parse_state = nullptr;
  SelectionRange* selection = nullptr;
  bool selection_empty = false;
  uint32_t flags = 0;
  int32_t media = MEDIUM_SCREEN;
  bool asks_narrowing = false;
  int32_t window_layout_mode = 0;
  bool top_declines = false;
  // At -1 the context works out a width from top_view_width; a value such as 200 is used
  // unchanged.
  int32_t platform_narrow_width = -1;
  int32_t top_view_width = 0;
  int blinking = 0;
  LayoutPageDocument* parent = nullptr;
  bool collecting_plugins = false;
  bool keeps_plugins = false;
  std::vector<BoxContent*> kept;
};

// Only the document and the bidi level carry information. The other overrides do nothing and
// answer success, zero or false, so code that relies on a reflow or a cascade update gets no
// effect from this state.
class PageLayoutStateDouble : public PageLayoutState {
 public:
  // The document may be null, which gives a context without a document. It is not owned.
  explicit PageLayoutStateDouble(LayoutPageDocument* document) : document_(document) {}
  LayoutPageDocument* GetLayoutDocument() override { return document_; }
  int32_t GetBidiLevel() override { return bidi_level; }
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
  int32_t ProcessElementReferences() override { return 0; }
  void DropElementReferences() override {}

  int32_t bidi_level = 1;

 private:
  LayoutPageDocument* document_;
};

// Counts what a box forwards; answers what it is set to.
class ContentDouble : public BoxContent {
 public:
  int32_t GetHeight() const noexcept override { return height; }
  int32_t GetWidth() const noexcept override { return width; }
  // Reports completion at once without visiting a child or touching the context, so the height and
  // width stay what the test set.
  int32_t LayoutChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    return CONTENT_DONE;
  }
  int32_t GetBaseline() noexcept override { return 0; }
  void ClearLayoutState() noexcept override { ++cleared; }
  bool IsPlugin() const noexcept override { return plugin; }
  void Deactivate(LayoutPageDocument*) noexcept override { ++deactivated; }
  // Keeps the arguments of the last call only; a second call overwrites them.
  int32_t UpdateOption(CascadeNode* node, LayoutPageDocument*, int32_t index) noexcept override {
    updated_node = node;
    updated_index = index;
    return update_answer;
  }
  int32_t AddOption(MarkupNode*) noexcept override { return add_answer; }

  int32_t height = 0;
  int32_t width = 0;
  int cleared = 0;
  int deactivated = 0;
  bool plugin = false;
  CascadeNode* updated_node = nullptr;
  // Stays at -100 until UpdateOption is called, which tells no call at all from a call with index
  // 0 or -1.
  int32_t updated_index = -100;
  int32_t update_answer = 0;
  int32_t add_answer = 0;
};

// Use one at a time: the destructor installs null and does not bring back a viewport that was
// installed before it.
class InstalledViewport : public PositionedViewport {
 public:
  InstalledViewport(int32_t width, int32_t height) : width_(width), height_(height) {
    PositionedViewport::Install(this);
  }
  ~InstalledViewport() override { PositionedViewport::Install(nullptr); }
  int32_t GetViewportWidth() override { return width_; }
  int32_t GetViewportHeight() override { return height_; }
  bool FrameAsksNoHeight() override { return false; }
  // The three outputs are left unwritten, so a caller has to go by the false and must not read
  // them.
  bool GetFrameRecord(uint32_t*, int32_t*, int32_t*) override { return false; }

 private:
  int32_t width_;
  int32_t height_;
};

}  // namespace layout_test
