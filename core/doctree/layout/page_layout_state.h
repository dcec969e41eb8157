// PageLayoutState: the document's side of layout. It drives the reflow of
// the document (paced across interruptions), lays out the parsed part of a
// page while parsing goes on, keeps the elements and box contents to deal
// with after a pass, holds the viewport meta element's settings and
// answers the widths the cascade, media queries and boxes use, switches the
// document to handheld layout and passes the frame-tree mode down the
// frames. What it does with boxes, the cascade and the page document goes
// through its PageLayoutHost. The markup document calls it through the
// virtual functions below; test doubles override them.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/doctree/layout/css_counters.h"
#include "core/doctree/layout/page_layout_host.h"
#include "core/doctree/layout/restyle_host.h"

class BoxContent;
class CascadeLayoutHost;
class CascadeNode;
class LayoutNode;
class LayoutPageDocument;
class MarkupNode;
struct LayoutContext;

// A list item that watches an object for another part (script threads, the
// asynchronous call port, plug-in objects, DOM bindings). It leaves its
// list when it goes.
class ElementWatch : public ListItem {
 public:
  ~ElementWatch() override;
  virtual int32_t Query() { return 0; }
  virtual void Notify() = 0;
};

class PageLayoutState {
 public:
  // A pending element, held for processing after a pass.
  class ElementReference : public ListItem {
   public:
    explicit ElementReference(MarkupNode* element) noexcept : element(element) {}
    MarkupNode* element;
  };
  // A box content kept during a pass for the element's new box.
  class KeptContent : public ListItem {
   public:
    KeptContent(MarkupNode* element, BoxContent* content) noexcept
        : element(element), content(content) {}
    MarkupNode* element;
    BoxContent* content;
  };

  // Consecutive interruptions after which the yield pacing doubles.
  static constexpr int32_t YIELD_COUNT_LIMIT = 20;

  explicit PageLayoutState(PageLayoutHost* host = nullptr) noexcept : host_(host) {}
  PageLayoutState(const PageLayoutState&) = delete;
  PageLayoutState& operator=(const PageLayoutState&) = delete;
  virtual ~PageLayoutState();

  void SetHost(PageLayoutHost* host) noexcept { host_ = host; }
  PageLayoutHost* Host() const noexcept { return host_; }
  void SetRestyleHost(RestyleHost* restyle) noexcept { restyle_ = restyle; }
  RestyleHost* Restyle() const noexcept { return restyle_; }

  // Reflow. 0, STATUS_NO_MEMORY's value or LAYOUT_INTERRUPTED.
  int32_t ReflowDocument(bool* reflowed, bool restyle_all, bool interruptible) noexcept;
  // LAYOUT_PASS_NOTHING, LAYOUT_PASS_DONE, LAYOUT_INTERRUPTED or -2.
  int32_t LayoutPass(LayoutContext* context) noexcept;

  // As the markup document calls it.
  virtual LayoutPageDocument* GetLayoutDocument();
  // 1, raised to 2 once right-to-left or bidi-override content is met.
  virtual int32_t GetBidiLevel() { return bidi_level_; }
  // An incremental layout step while the document is parsed.
  virtual void Reflow();
  [[nodiscard]] virtual Status RecomputeCascade(CascadeNode* from);
  virtual int32_t GetPositionedWidthHint(LayoutNode* box, CascadeNode* initial);
  [[nodiscard]] virtual Status EndIncrementalStep();
  [[nodiscard]] virtual Status IncrementalStep(CascadeLayoutHost* context);
  virtual void FinishCascadeAfterPass(CascadeLayoutHost* context);
  // The resume translation follows the parse.
  virtual void RefreshResumeOffset();
  virtual bool WantsIncrementalLayout() { return incremental_again_; }
  virtual void PrepareViewForStep();
  virtual void MoveViewToResumeOffset();
  virtual void SetViewportMeta(std::u16string_view content);
  virtual void SetHandheldDocument(bool value);
  // 1 when the relayout element was marked for a new layout, else 0.
  virtual int32_t ProcessElementReferences();
  virtual void DropElementReferences();

  // Pending elements and kept contents; a failed allocation drops the item.
  void AddElementReference(MarkupNode* element, bool only_once) noexcept;
  void RemoveElementReference(const MarkupNode* element) noexcept;
  void SetRelayoutElement(MarkupNode* element) noexcept { relayout_element_ = element; }
  // False when out of memory.
  bool KeepContent(MarkupNode* element, BoxContent* content) noexcept;
  BoxContent* TakeKeptContent(const MarkupNode* element) noexcept;
  void DropKeptContents() noexcept;
  bool IsKeepingContents() const noexcept { return kept_contents_active_; }
  // The element leaves the tree: a resume point on it moves to its parent.
  void ForgetResumeElement(const MarkupNode* element) noexcept;
  void SetResumeElement(MarkupNode* element) noexcept { resume_element_ = element; }
  MarkupNode* ResumeElement() const noexcept { return resume_element_; }

  // Viewport and widths.
  bool FitsToWindowWidth() noexcept;
  int16_t GetViewportWidth() noexcept;
  int32_t GetMediaWidth() noexcept;
  int32_t GetMinimumWidth() noexcept;
  int32_t GetViewportHeight() noexcept;
  const ViewportSettings& Viewport() const noexcept { return viewport_; }
  bool HasViewportSettings() const noexcept { return viewport_.effective_width != 0; }

  // Modes.
  bool IsHandheldDocument() const noexcept { return handheld_; }
  void SetModeInFrames(bool value) noexcept;
  void SetModeFromTop(bool value) noexcept;
  bool IsInFrameTreeMode() const noexcept { return frame_tree_mode_; }
  bool HasFramesNeedingLayout() noexcept;
  void NotifyFrameElement(bool from_dirty) noexcept;

  // The matched declarations applied to one element's computed style for
  // the document's media: STATUS_NO_MEMORY's value when the document ran
  // out of memory, else 0.
  int32_t ApplyElementStyle(MarkupNode* element) noexcept;
  // Restyling. Change flags become dirty marks on the element.
  void ApplyChangeFlags(MarkupNode* element, uint32_t flags) noexcept;
  // The styles of the document before layout (only_dirty: the subtrees of
  // elements whose structure is dirty are left to the rebuild).
  [[nodiscard]] Status RecomputeStyles(bool only_dirty) noexcept;
  // The canvas properties from the html or body element.
  [[nodiscard]] Status UpdateCanvasStyle(MarkupNode* element) noexcept;
  // After the rules changed: every box checked against its element's
  // display, float and position.
  void CheckBoxKinds(bool check, bool display_only, bool table_flag) noexcept;
  // 1 when an element whose box holds plug-in content was marked.
  int32_t RebuildPluginBoxes() noexcept;

  // -1 without a view.
  int32_t TraverseAroundPoint(int32_t x, int32_t y) noexcept;

  CounterSet* Counters() noexcept { return &counters_; }
  int32_t ReflowCount() const noexcept { return reflow_count_; }
  double ReflowTime() const noexcept { return reflow_time_; }
  int32_t YieldPacing() const noexcept { return yield_pacing_; }
  int32_t YieldCount() const noexcept { return yield_count_; }
  bool IsBuildingStructure() const noexcept { return building_structure_; }
  bool IsInIncrementalStep() const noexcept { return in_incremental_step_; }
  bool WantsAnotherPass() const noexcept { return another_pass_; }
  int32_t PendingCount() const noexcept { return pending_elements_.Count(); }
  void SetBidiLevel(int32_t level) noexcept { bidi_level_ = level; }
  void SetPluginRebuild(bool on) noexcept { plugin_rebuild_ = on; }
  bool IsPluginRebuild() const noexcept { return plugin_rebuild_; }

 private:
  void ClearElementDirtyMarks() noexcept;
  void NoteInterruption() noexcept;

  PageLayoutHost* host_ = nullptr;
  // Not a field of its own in the record: the page document's restyling
  // side, set beside the host.
  RestyleHost* restyle_ = nullptr;
  ListHead pending_elements_;
  int32_t reflow_count_ = 0;
  double reflow_time_ = 0;
  double reflow_start_ = 0;
  MarkupNode* relayout_element_ = nullptr;
  bool another_pass_ = false;
  CounterSet counters_;
  bool building_structure_ = false;
  int32_t bidi_level_ = 1;
  int32_t body_right_to_left_ = 0;
  int32_t mode_value_ = 0;
  int32_t mode_counter_ = 0;
  bool kept_contents_active_ = false;
  ListHead kept_contents_;
  int16_t resume_translation_x_ = 0;
  int32_t resume_translation_y_ = 0;
  int16_t pass_offset_x_ = 0;
  int32_t pass_offset_y_ = 0;
  MarkupNode* resume_element_ = nullptr;
  bool frame_tree_mode_ = false;
  int32_t keeps_origin_x_zero_ = 0;
  int32_t frames_pending_reflow_ = 0;
  int32_t saved_resume_offset_ = 0;
  int32_t yield_pacing_ = 0;
  int32_t yield_count_ = 0;
  bool in_incremental_step_ = false;
  bool incremental_again_ = false;
  bool handheld_ = false;
  bool plugin_rebuild_ = false;
  ViewportSettings viewport_;
};

// The element's size attribute as a number (3 when absent), low 8 bits.
int32_t GetFontSizeAttribute(const MarkupNode* element) noexcept;

// A navigation's load flags record: a 16-bit value and five flags in its
// first word; Set also clears bit 0 of the fourth.
struct NavigationLoadFlags {
  uint32_t words[4] = {};
  void Set(uint16_t value, bool flag0, bool flag1, bool flag2, bool flag3, bool flag4) noexcept;
};
