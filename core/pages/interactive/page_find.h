// PageFind: the selection and find model of a laid-out page. Its
// PageSelection finds through the page's own walks of the layout (the find
// and find-all traversals, the text collector, the point search and the
// flagging walk), each styling the boxes it enters; the range it selects is
// shown as the page's one painted selection, a find's match in the colours
// of a current match. Text inputs and text areas find in their own text
// (passwords never). The page's interactive host owns it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/strings/uni_string.h"
#include "core/layout/traversal/selection_point.h"
#include "core/pages/interactive/page_selection.h"

class InteractiveDocument;
class PageDocument;
class PageLayoutHosts;
class UiControl;

// The options of one find in page.
struct PageFindOptions {
  bool forward = true;
  bool matchCase = false;
  bool wholeWord = false;
  // The same text searched again: the last match is not found again.
  bool repeat = false;
  bool wrap = true;
};

class PageFind final : public SelectionLayout, public SelectionDocumentHost {
 public:
  PageFind(PageDocument* page, PageLayoutHosts* hosts, InteractiveDocument* document) noexcept;
  ~PageFind() override;
  PageFind(const PageFind&) = delete;
  PageFind& operator=(const PageFind&) = delete;

  PageSelection* Selection() noexcept { return &selection_; }

  // The next match, from the page's selection (a drag's or the last
  // match) on: 3 found, 2 not, -2 out of memory. The match becomes the
  // page's selection and the view scrolls until it shows, centred on each
  // axis where it lay outside; *out (when given) holds its rectangle in
  // document coordinates, inclusive.
  int32_t FindText(const uni_char* text, int32_t length, const PageFindOptions& options,
                   SelectionRect* out) noexcept;
  // Every match at once, then one after another.
  int32_t FindAll(SearchOptions* options) noexcept;
  int32_t FindNextHit(SearchOptions* options) noexcept;
  // The page's selection (a drag's too), its search selection and its
  // hits go.
  void Clear() noexcept;
  // Nothing in the subtree stays held; called before it leaves the tree.
  void ForgetSubtree(MarkupNode* node) noexcept;
  // The tree goes as a whole.
  void ForgetTree() noexcept;

  // SelectionLayout.
  bool HasLaidOutRoot() override;
  Status PointAt(int32_t x, int32_t y, TextPoint* out) override;
  Status ElementContents(MarkupNode* element, TextPoint* start, TextPoint* end) override;
  bool IsBefore(const TextPoint& first, const TextPoint& second) override;
  int32_t GetText(const TextPoint& start, const TextPoint& end, uni_char* buffer,
                  int32_t size) override;
  bool GetRect(const TextPoint& start, const TextPoint& end, SelectionRect* out) override;
  void MarkRange(const TextPoint& start, const TextPoint& end, bool on) override;
  void UpdateMarks(const TextPoint& start, const TextPoint& end, int32_t kind) override;
  Status Find(const FindRequest& request, FindMatch* match) override;
  Status FindAll(const FindRequest& request, SearchHitSink* sink) override;
  void MarkHits(const TextPoint* starts, const TextPoint* ends, int32_t count, bool on) override;
  FindTextObject* ObjectOf(MarkupNode* element) override;

  // SelectionDocumentHost.
  MarkupNode* GetKeyboardFormElement() override;
  void SetFocusedFormElement(MarkupNode* element) override;
  MarkupNode* GetFocusedElement() override;
  int32_t UpdateHighlightDisplay() override;
  void Repaint(const SelectionRect* rect) override;
  void ScrollRectIntoView(const SelectionRect& rect) override;
  void GetScrollPosition(int32_t* x, int32_t* y) override;
  void MoveNavigationHighlight(MarkupNode* element) override;
  void CleanUpElement(MarkupNode* element) override;

 private:
  class ControlObject;

  // The page's drag selection, when it differs, is where a find goes on.
  void AdoptPageSelection() noexcept;
  // The element's text control, made on first use; null for others.
  ControlObject* ControlOf(MarkupNode* element, bool make) noexcept;
  // The bounds of the range as the last flagging walk over it found them.
  bool CachedBounds(const TextPoint& start, const TextPoint& end, SelectionRect* out) noexcept;
  // Flags (or clears) the range's elements, the bounds kept; false when
  // the walk could not run.
  bool FlagRange(const TextPoint& start, const TextPoint& end, bool on) noexcept;

  PageDocument* page_;
  PageLayoutHosts* hosts_;
  InteractiveDocument* document_;
  PageSelection selection_{this, this};
  // The painted kind of the range marked next.
  int32_t mark_kind_ = 0;
  ListHead controls_;
  TextPoint bounds_start_;
  TextPoint bounds_end_;
  SelectionRect bounds_;
  bool has_bounds_ = false;
  UniString pattern_;
};
