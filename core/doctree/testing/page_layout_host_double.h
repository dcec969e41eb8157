// A page document for the page layout state: it answers what it is set to
// and records what the state asks (passes, views, frames, boxes).
#pragma once

#include <string>
#include <vector>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/layout/page_layout_host.h"
#include "core/doctree/layout/page_layout_state.h"

namespace doctree_test {

// A layout document with a parse state and a window layout mode.
class LayoutPageDocumentDouble final : public LayoutPageDocument {
 public:
  // The document's mode and the window's mode both come from window_mode, so a test cannot set
  // them apart.
  int32_t GetLayoutMode() override { return window_mode; }
  LayoutView* GetDocumentView() override { return nullptr; }
  MarkupDocState* GetParseState() override { return parse_state; }
  SelectionRange* GetSelection() override { return nullptr; }
  bool IsSelectionEmpty(const SelectionRange*) override { return true; }
  uint32_t GetFlags() override { return 0; }
  int32_t GetMediaType() override { return MEDIUM_SCREEN; }
  bool WindowAsksNarrowing() override { return false; }
  int32_t GetWindowLayoutMode() override { return window_mode; }
  bool TopDeclinesNarrowing() override { return false; }
  int32_t GetPlatformNarrowWidth() override { return -1; }
  int32_t GetTopViewWidth() override { return 0; }
  void SetBlinking() override {}
  LayoutPageDocument* GetParentDocument() override { return nullptr; }
  bool IsCollectingPlugins() override { return false; }
  bool KeepPluginContent(BoxContent*) override { return false; }

  MarkupDocState* parse_state = nullptr;
  int32_t window_mode = 0;
};

class PageLayoutHostDouble final : public PageLayoutHost {
 public:
  // The arguments of one TraverseRect call: four edges, then the separate x that came with them.
  struct Rect {
    int32_t left, top, right, bottom, x;
  };

  LayoutPageDocument* LayoutDocument() override { return layout_document; }
  PageDocumentView* View() override { return view; }
  MarkupNode* Root() override { return root; }
  bool IsRootReady() override { return root_ready; }
  // Time passes by the number of readings, not by the real clock: from 0 the first two readings
  // give 1 and 2. Runs are therefore repeatable, and a test can start later by setting now.
  double NowMilliseconds() override { return now += 1; }
  bool RootHasBox() override { return root_has_box; }
  bool RootNeedsLayout() override { return root_needs_layout; }
  // This draws on the same answers list as LayOutRoot, so when the boxes are built first,
  // answers[0] goes to the build and answers[1] to the layout pass. The root counts as having a
  // box afterwards, whatever the answer is.
  int32_t BuildRootBoxes(LayoutContext*) override {
    log += 'B';
    root_has_box = true;
    return Next();
  }
  int32_t LayOutRoot(LayoutContext* context, MarkupNode* resume_after) override {
    log += 'L';
    // A null resume point is recorded too, so the list has one entry for each L in the log.
    resumed_after.push_back(resume_after);
    const int32_t answer = Next();
    // Only an interrupted pass names a stop element; after other answers the context is left as it
    // was.
    if (answer == LAYOUT_INTERRUPTED) context->stop_element = stop_at;
    return answer;
  }
  int32_t LayOutAtParsePosition(CascadeLayoutHost*) override {
    log += 'I';
    // The answer does not go through Next(), so a step uses up no entry of answers and leaves
    // root_needs_layout alone.
    return step_answer;
  }
  void FinishCascade(CascadeLayoutHost*) override { log += 'F'; }
  Status RecomputeCascade(CascadeNode*) override { return STATUS_OK; }
  int32_t GetPositionedWidthHint(LayoutNode*, CascadeNode*) override { return 0; }
  bool IncrementalLayoutStarted() override { return incremental_started; }
  void StartIncrementalLayout() override { incremental_started = true; }
  void GetParseTranslation(int32_t* x, int32_t* y) override {
    *x = parse_x;
    *y = parse_y;
  }
  void ResetViewPaintState() override {}
  void MoveViewTranslation(int32_t x, int32_t y) override { moves.push_back({x, y}); }
  void ResetViewTranslation() override {}
  void RecordPassOutOfMemory() override { log += 'M'; }
  int32_t RootBoxWidth() override { return root_width; }
  int32_t RootBoxHeight() override { return 0; }
  void BeginFramePass() override {}
  void FinishFramePass() override {}
  void UpdateViews() override { ++views_updated; }
  void ClearReflowMarker() override { ++markers_cleared; }
  void PostReflow() override { ++reflows_posted; }
  void RequestUpdate() override {}
  void FinishFrameLayout() override {}
  int32_t Width() override { return width; }
  int32_t Height() override { return height; }
  int32_t ViewHeight() override { return view_height; }
  int32_t LayoutMode() override { return layout_mode; }
  bool IsTopDocument() override { return top; }
  int32_t WindowFitWidth() override { return fit_width; }
  int32_t HostLayoutWidth() override { return host_width; }
  int32_t FlexRootMinWidth() override { return flex_min_width; }
  int32_t MediaType() override { return MEDIUM_SCREEN; }
  void SwitchToHandheld(bool) override { ++handheld_switches; }
  int32_t SubFrameCount() override { return int32_t(frames.size()); }
  // The index is not checked; it must be from 0 to SubFrameCount() - 1.
  PageLayoutState* SubFrameLayoutState(int32_t index) override { return frames[size_t(index)]; }
  bool IsSubFrameLaidOutWithin(int32_t) override { return true; }
  Status ReflowSubFrame(int32_t) override { return STATUS_OK; }
  PageLayoutState* ParentLayoutState() override { return parent; }
  void NotifyFrameElement(bool) override {}
  void ParseViewport(const std::u16string_view* text, ViewportSettings* settings) override {
    // The text itself is not read, only whether there is one. With null the settings keep what the
    // caller had in them.
    if (text) *settings = parsed;
  }
  void SetViewportScales(int32_t initial, int32_t minimum, int32_t maximum,
                         int32_t user_scalable) override {
    // Each call replaces all four numbers, so the last call is what remains; an empty vector means
    // there was no call.
    scales = {initial, minimum, maximum, user_scalable};
  }
  void NotifyContentChanged(MarkupNode* element) override { changed.push_back(element); }
  void ClearRowMarks(MarkupNode* element) override { rows_cleared.push_back(element); }
  void DeleteKeptContent(BoxContent* content) override { deleted.push_back(content); }
  bool GetProbeSize(int32_t, int32_t, int32_t* probe_width, int32_t* probe_height) override {
    *probe_width = probe_w;
    *probe_height = probe_h;
    // The sizes are written even when the answer is false, so the caller has to go by the result
    // and not by the numbers.
    return has_view;
  }
  void TraverseRect(int32_t left, int32_t top_edge, int32_t right, int32_t bottom,
                    int32_t x) override {
    traversed.push_back({left, top_edge, right, bottom, x});
  }

  // The root box's answers in turn; the last one repeats.
  std::vector<int32_t> answers = {LAYOUT_PASS_DONE};
  size_t next_answer = 0;
  int32_t Next() {
    // With two answers, successive calls read indexes 0, 1, 1 and so on. The list must hold at
    // least one entry, because size() - 1 is unsigned and has no valid index to give for an empty
    // list.
    const int32_t answer = answers[std::min(next_answer, answers.size() - 1)];
    ++next_answer;
    // An interrupted pass leaves the root still in need of layout. With clears_layout off the need
    // stays after other answers too, which lets a test show a root that is never satisfied.
    if (answer != LAYOUT_INTERRUPTED && clears_layout) root_needs_layout = false;
    return answer;
  }

  PageDocumentView* view = nullptr;
  MarkupNode* root = nullptr;
  LayoutPageDocument* layout_document = nullptr;
  MarkupNode* stop_at = nullptr;
  bool root_ready = false, root_has_box = true, root_needs_layout = true, clears_layout = true;
  bool incremental_started = false, top = true, has_view = true;
  int32_t step_answer = 0;
  int32_t parse_x = 0, parse_y = 0;
  int32_t root_width = 0, width = 0, height = 0, view_height = 0, layout_mode = 0, fit_width = 0;
  int32_t host_width = -1, flex_min_width = 0, probe_w = 0, probe_h = 0;
  double now = 0;
  ViewportSettings parsed;
  std::vector<int32_t> scales;
  std::vector<PageLayoutState*> frames;
  PageLayoutState* parent = nullptr;
  std::string log;
  std::vector<std::pair<int32_t, int32_t>> moves;
  std::vector<MarkupNode*> resumed_after, changed, rows_cleared;
  std::vector<BoxContent*> deleted;
  std::vector<Rect> traversed;
  int views_updated = 0, markers_cleared = 0, reflows_posted = 0, handheld_switches = 0;
};

}  // namespace doctree_test
