// SpatialNavigator: a window's keypad highlight, moved from element to
// element in a direction (0 right, 90 up, 180 left, 270 down) under a
// filter, across frameset frames and inline frames, and scrolling the
// page or a scroll container when nothing more lies that way. A move is
// transactional: when it fails, the frame stack and the highlight are put
// back where they were.
//
// One per window, made on first use. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/display/view/view_hosts.h"
#include "core/pages/spatial/frame_stack.h"
#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/spatial/spatial_hosts.h"

// Direction keys.
inline constexpr int32_t SPATIAL_KEY_RIGHT = 123;
inline constexpr int32_t SPATIAL_KEY_LEFT = 124;
inline constexpr int32_t SPATIAL_KEY_UP = 125;
inline constexpr int32_t SPATIAL_KEY_DOWN = 126;

// The answers of one document's search.
inline constexpr int32_t SPATIAL_FIND_NOTHING = 0;
inline constexpr int32_t SPATIAL_FIND_FOUND = 1;
inline constexpr int32_t SPATIAL_FIND_SCROLLED_CONTAINER = 2;
inline constexpr int32_t SPATIAL_FIND_CUT_OFF = 3;
inline constexpr int32_t SPATIAL_FIND_NOT_SHOWN = 4;
inline constexpr int32_t SPATIAL_FIND_ENTER_FAILED = 5;

struct SpatialPoint {
  int32_t x = 0;
  int32_t y = 0;
};

class SpatialNavigator final : public ViewSpatialNavigator {
 public:
  SpatialNavigator(SpatialWindow* window, NavigationElementFacts* facts) noexcept
      : window(window), facts_(facts) {}
  SpatialNavigator(const SpatialNavigator&) = delete;
  SpatialNavigator& operator=(const SpatialNavigator&) = delete;

  // The default filter and the step percents; STATUS_NO_MEMORY.
  [[nodiscard]] Status Init() noexcept;
  int32_t HandleKey(int32_t key) noexcept;
  // 1 when the highlight moved or a document scrolled, else 0.
  int32_t Move(int32_t direction, const SpatialPoint* start, bool allow_scrolling) noexcept;
  int32_t MoveToHeading(int32_t direction, const SpatialPoint* start,
                        bool allow_scrolling) noexcept;
  int32_t MoveToParagraph(int32_t direction, const SpatialPoint* start,
                          bool allow_scrolling) noexcept;
  int32_t MoveToNonLink(int32_t direction, const SpatialPoint* start,
                        bool allow_scrolling) noexcept;
  int32_t MoveToFormControl(int32_t direction, const SpatialPoint* start,
                            bool allow_scrolling) noexcept;
  int32_t MoveToLink(int32_t direction, const SpatialPoint* start, bool allow_scrolling) noexcept;
  int32_t MoveToImage(int32_t direction, const SpatialPoint* start, bool allow_scrolling) noexcept;
  // Keeps the current filter; a non-zero step percent replaces both.
  int32_t Navigate(int32_t direction, const SpatialPoint* start, bool allow_scrolling,
                   int32_t step_percent) noexcept;

  // The view's side: direction actions 123 to 126 are keys; the form
  // focus and unfocus actions start editing the highlighted field and show
  // its highlight again once editing ends.
  bool Navigate(int32_t action_id) override { return HandleKey(action_id) != 0; }
  bool FocusForm() override;
  bool UnfocusForm() override;
  // The navigator keeps nothing in view coordinates.
  void OnViewScrolled(DocumentView*, int32_t, int32_t) override {}

  // Scrolls the navigated inline frame, else the current document, by the
  // amount in the direction; 1 when something moved.
  int32_t Scroll(int32_t direction, int32_t amount) noexcept;
  // The current document, then each parent in turn, until one moves.
  int32_t ScrollFrames(int32_t direction, int32_t amount) noexcept;
  // The highlight of the document (or the current one) goes.
  void RemoveHighlight(SpatialDocument* document) noexcept;
  // A loaded page whose window has no focused element gets its first
  // element highlighted, once selecting on load is asked for.
  void OnDocumentLoaded(bool has_focused_element) noexcept;
  void SetSelectOnLoad(bool on) noexcept { selectOnLoad = on; }
  void SetStoredValue(int32_t value) noexcept { storedValue = value; }

  void ForgetDocument(SpatialDocument* document) noexcept;
  void ForgetElement(MarkupNode* element) noexcept;
  MarkupNode* GetCurrentElement() noexcept;
  uint32_t GetElementFlags() noexcept;
  // 1 the default filter, 2 to 64 one filter, other masks a combination;
  // null when memory runs out (the filter in use stays).
  NavigationFilter* SetFilterType(uint32_t mask) noexcept;
  uint32_t GetFilterType() const noexcept { return filterType; }
  // Null restores the default filter.
  void SetFilter(NavigationFilter* filter) noexcept;
  NavigationFilter* GetFilter() const noexcept { return currentFilter; }
  SpatialDocument* GetDocument() const noexcept { return currentDocument; }

  SpatialWindow* window;
  SpatialDocument* topDocument = nullptr;
  SpatialDocument* currentDocument = nullptr;
  bool selectOnLoad = true;
  int32_t horizontalStepPercent = 50;
  int32_t verticalStepPercent = 50;
  bool scrollOnHighlight = false;
  bool scrolled = false;
  int32_t storedValue = 0;
  NavigationFilter* currentFilter = nullptr;
  MarkupNode* foundElement = nullptr;
  SpatialDocument* foundDocument = nullptr;
  NavRect currentRect;
  uint32_t filterType = NAV_FILTER_DEFAULT;
  FrameStack frameStack;
  bool svgNavigationFlag = true;
  MarkupNode* rememberedElement = nullptr;
  MarkupNode* startElement = nullptr;
  NavRect rememberedRect;
  MarkupNode* startOverride = nullptr;

 private:
  int32_t MoveWith(uint32_t mask, int32_t direction, const SpatialPoint* start,
                   bool allow_scrolling) noexcept;
  int32_t RunMove(int32_t direction, const SpatialPoint* start, bool allow_scrolling,
                  int32_t step_percent) noexcept;
  int32_t MoveInDirection(int32_t direction, const SpatialPoint* start,
                          bool allow_scrolling) noexcept;
  bool BuildStack() noexcept;
  bool DescendIntoFrames(SpatialDocument* document) noexcept;
  SpatialFrame* FindNextFrame(int32_t direction, SpatialDocument* frameset,
                              SpatialFrame* current) noexcept;
  int32_t FindInDocument(int32_t direction, const SpatialPoint* start, bool allow_scrolling,
                         int32_t depth) noexcept;
  int32_t SearchInFrame(int32_t direction, bool allow_scrolling, int32_t depth) noexcept;
  bool PushInlineFrame(MarkupNode* element, SpatialDocument* parent, const NavRect& rect) noexcept;
  bool PushFrame(SpatialFrame* frame) noexcept;
  void PopToParent(bool activate) noexcept;
  bool ScrollForMove(int32_t direction, FrameStackEntry* entry) noexcept;
  bool ScrollByStep(int32_t direction, SpatialDocument* document) noexcept;
  static bool ScrollDocument(int32_t direction, SpatialDocument* document, int32_t amount) noexcept;
  void RestoreStart() noexcept;
  void Finish() noexcept;
  void SetCurrentDocument(SpatialDocument* document) noexcept;

  NavigationElementFacts* facts_;
  Own<NavigationFilter> defaultFilter_;
  // The filters SetFilterType made: the six single ones by bit, and the
  // last combination.
  Own<NavigationFilter> singleFilters_[6];
  Own<NavigationFilter> combination_;
  uint32_t combinationMask_ = 0;
};
