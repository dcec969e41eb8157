// What the page layout state asks of the layers above the tree: the page
// document and its window, view and frames, the cascade chain and the root
// box's pass, the viewport record's parser, the embedding host's widths
// and the box traversal. The page document implements it; a test double
// records the calls.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"

class BoxContent;
class CascadeLayoutHost;
class CascadeNode;
class LayoutNode;
class LayoutPageDocument;
class MarkupNode;
class PageDocumentView;
class PageLayoutState;
struct LayoutContext;

// The viewport meta element's settings, as the viewport record keeps them.
struct ViewportSettings {
  int32_t given_width = 0;
  int32_t given_height = 0;
  // 0 when there are no settings.
  int32_t effective_width = 0;
  int32_t effective_height = 0;
  double minimum_scale = 0;
  double maximum_scale = 0;
  double initial_scale = 0;
  int32_t user_scalable = 1;
};

// Answers of a layout pass and of the root box's work.
inline constexpr int32_t LAYOUT_PASS_NOTHING = 2;
inline constexpr int32_t LAYOUT_PASS_DONE = 3;
inline constexpr int32_t LAYOUT_INTERRUPTED = -13;

class PageLayoutHost {
 public:
  virtual ~PageLayoutHost();

  virtual LayoutPageDocument* LayoutDocument() = 0;
  // The view's tree listener (dirty marking); null without a view.
  virtual PageDocumentView* View() = 0;
  // The document's root node; null before parsing made one.
  virtual MarkupNode* Root() = 0;
  virtual bool IsRootReady() = 0;
  virtual double NowMilliseconds() = 0;

  virtual bool RootHasBox() = 0;
  virtual bool RootNeedsLayout() = 0;
  // The root's boxes built (the cascade from its first node): 3 done, -13
  // interrupted, -2.
  virtual int32_t BuildRootBoxes(LayoutContext* context) = 0;
  // The root box laid out, resuming after the element (null: from the
  // start): 3 done, -13 interrupted, -2.
  virtual int32_t LayOutRoot(LayoutContext* context, MarkupNode* resume_after) = 0;
  // The content at the parse position lays itself out: 3 asks for another
  // step, -2, else done.
  virtual int32_t LayOutAtParsePosition(CascadeLayoutHost* context) = 0;
  // After a pass the cascade chain lets go of what is laid out.
  virtual void FinishCascade(CascadeLayoutHost* context) = 0;
  [[nodiscard]] virtual Status RecomputeCascade(CascadeNode* from) = 0;
  virtual int32_t GetPositionedWidthHint(LayoutNode* box, CascadeNode* initial) = 0;
  // The parse state's incremental layout has started / starts (with discard).
  virtual bool IncrementalLayoutStarted() = 0;
  virtual void StartIncrementalLayout() = 0;
  // The view's translation where the parse stands.
  virtual void GetParseTranslation(int32_t* x, int32_t* y) = 0;
  // The view's paint state reset and its translation moved.
  virtual void ResetViewPaintState() = 0;
  virtual void MoveViewTranslation(int32_t x, int32_t y) = 0;
  virtual void ResetViewTranslation() = 0;
  // Out of memory in a pass: the parse state records it and the boxes
  // whose content asks for it leave their elements.
  virtual void RecordPassOutOfMemory() = 0;

  // The root box's size.
  virtual int32_t RootBoxWidth() = 0;
  virtual int32_t RootBoxHeight() = 0;
  // Frame sizing around a pass: a frame sized by its parent takes the
  // frame view's size, one that grows to its content the root box's
  // height. Finish restores the sizes and tells the parent when they
  // changed.
  virtual void BeginFramePass() = 0;
  virtual void FinishFramePass() = 0;

  // The page document.
  virtual void UpdateViews() = 0;
  virtual void ClearReflowMarker() = 0;
  // A reflow posted at once (an interrupted pass goes on).
  virtual void PostReflow() = 0;
  virtual void RequestUpdate() = 0;
  // After a completed reflow that changed the layout: frames finish theirs.
  virtual void FinishFrameLayout() = 0;
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
  virtual int32_t ViewHeight() = 0;
  // 0 normal, 1-3 the narrow render modes.
  virtual int32_t LayoutMode() = 0;
  virtual bool IsTopDocument() = 0;
  // The window's fit width; 0 for none.
  virtual int32_t WindowFitWidth() = 0;
  // The embedding host's layout width for the window; -1 when it gives
  // none.
  virtual int32_t HostLayoutWidth() = 0;
  // The display setting "FlexRoot Min Width".
  virtual int32_t FlexRootMinWidth() = 0;
  // One of the MEDIUM_ bits.
  virtual int32_t MediaType() = 0;
  // The page document switches to its handheld layout.
  virtual void SwitchToHandheld(bool value) = 0;

  // Sub-frames: their count, each one's current document's layout state
  // (null for none) and whether it is laid out within this document.
  virtual int32_t SubFrameCount() = 0;
  virtual PageLayoutState* SubFrameLayoutState(int32_t index) = 0;
  virtual bool IsSubFrameLaidOutWithin(int32_t index) = 0;
  [[nodiscard]] virtual Status ReflowSubFrame(int32_t index) = 0;
  // The layout state of the document whose frame shows this one; null at
  // the top of a frame tree.
  virtual PageLayoutState* ParentLayoutState() = 0;
  // The frame element's box in the parent lays out again (NotifyFrameElement).
  virtual void NotifyFrameElement(bool from_dirty) = 0;

  // The viewport text parsed into the settings and normalised; normalise
  // alone when text is null.
  virtual void ParseViewport(const std::u16string_view* text, ViewportSettings* settings) = 0;
  // The window's mode listener learns the scales (whole percentages); false
  // without a listener.
  virtual void SetViewportScales(int32_t initial, int32_t minimum, int32_t maximum,
                                 int32_t user_scalable) = 0;

  // Boxes: a pending element's box learns its content changed; a relayout
  // element's box clears its row marks; a kept content is detached from
  // the document and deleted.
  virtual void NotifyContentChanged(MarkupNode* element) = 0;
  virtual void ClearRowMarks(MarkupNode* element) = 0;
  virtual void DeleteKeptContent(BoxContent* content) = 0;

  // The document view's probe size around a point, in document units;
  // false without a view.
  virtual bool GetProbeSize(int32_t x, int32_t y, int32_t* width, int32_t* height) = 0;
  // The traversal kept for point probes over the rectangle.
  virtual void TraverseRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t x) = 0;
};
