// NavigationSearch: the walk that finds where a keypad move goes inside one
// document. It walks the boxes that meet the search area (document
// coordinates), judges each element the filter may take, scores it against
// the start area and keeps the best candidate and a fallback; each better
// candidate pulls the far edge of the search area in, so that boxes too
// far to win are not visited. A box with scroll bars is one candidate
// unless it is the remembered container being searched inside.
//
// Lives on the stack of the move. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/traversal/rect_traversal.h"
#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/spatial/navigation_scorer.h"

class SpatialDocument;

// Where the target of a nav-up, nav-down, nav-left or nav-right value lies:
// the window's frames, found by name, or all its documents from the top
// for "root". The window implements it.
class NavigationTargetFinder {
 public:
  virtual ~NavigationTargetFinder();
  // The first element whose id (or name) is the id: in the frame of the
  // name (the current document when none has it), in the top document and
  // its frames in tree order with root, else in the current document.
  virtual MarkupNode* FindTarget(const uni_char* id, const uni_char* frame_name, bool root,
                                 SpatialDocument** document) = 0;
};

// What the SVG side lists for keypad moves inside its content.
class SvgCandidateSink {
 public:
  virtual ~SvgCandidateSink();
  virtual void AddCandidate(MarkupNode* element, const NavRect& rect) = 0;
};

// The SVG module's share of a search: the next SVG element from an SVG
// start in a direction, and the focusable elements inside an svg element's
// visible part. Without one an svg box is searched like any other.
class SpatialSvgService {
 public:
  virtual ~SpatialSvgService();
  // Mode 4 on the first search of a move, else 2; the rectangle as x, y,
  // width and height.
  virtual bool FindNextInDirection(MarkupNode* start, int32_t direction, int32_t mode,
                                   MarkupNode** found, int32_t* x, int32_t* y, int32_t* width,
                                   int32_t* height) = 0;
  virtual void ListFocusable(MarkupNode* svg, const NavRect& area, SvgCandidateSink* sink) = 0;
};

class NavigationSearch : public RectTraversal, private SvgCandidateSink {
 public:
  struct Setup {
    // The part of the document searched, and the visible part of it
    // (document coordinates, inclusive).
    NavRect searchArea;
    NavRect visibleArea;
    int32_t direction = NAV_DIRECTION_DOWN;
    NavigationFilter* filter = nullptr;
    NavigationElementFacts* facts = nullptr;
    MarkupNode* startElement = nullptr;
    NavRect startArea;
    bool startIsUnion = false;
    // A scroll container to search inside.
    MarkupNode* rememberedElement = nullptr;
    // Without one a nav- target is looked for in the start element's tree.
    NavigationTargetFinder* targets = nullptr;
    SpatialSvgService* svg = nullptr;
    bool svgNavigationFlag = true;
  };

  NavigationSearch(LayoutPageDocument* document, const Setup& setup) noexcept;

  // 0, or the walk's failure (-2 out of memory).
  int32_t Run(MarkupNode* root) noexcept;

  bool IgnoresPaintOrder() noexcept override { return true; }
  int32_t GetTranslationX() noexcept override { return x_; }
  int32_t GetTranslationY() noexcept override { return y_; }
  void Translate(int32_t dx, int32_t dy) noexcept override {
    x_ += dx;
    y_ += dy;
  }
  void GetRectOffset(int32_t* x, int32_t* y) noexcept override {
    *x = x_;
    *y = y_;
  }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;

  MarkupNode* bestCandidate = nullptr;
  NavRect bestRect;
  // The scroll container the caller is to remember.
  MarkupNode* rememberResult = nullptr;
  MarkupNode* fallbackCandidate = nullptr;
  NavRect fallbackRect;
  // Boxes and fragments judged.
  int32_t judged = 0;
  // The element a nav- value of the start element named, with its
  // document (null when it is the start element's own tree).
  MarkupNode* namedTarget = nullptr;
  SpatialDocument* namedDocument = nullptr;
  bool hadNavValue = false;
  bool passedRemembered = false;
  // The far edge of the search area stays where it is (for comparisons).
  int32_t narrowOff = 0;
  NavigationScorer scorer;

 private:
  // 0 not a candidate, 1 scored, 2 continues the best candidate.
  int32_t Eligibility(MarkupNode* element, CascadeNode* node) noexcept;
  void Judge(MarkupNode* element, CascadeNode* node, const NavRect& rect) noexcept;
  void ScoreCandidate(MarkupNode* element, const NavRect& rect, bool container) noexcept;
  void ScoreMapAreas(MarkupNode* element, const NavRect& image_rect) noexcept;
  void Narrow() noexcept;
  void ResolveNavValue(CascadeNode* node) noexcept;
  // An svg element's box: the SVG side lists its candidates.
  bool SearchSvg(MarkupNode* element, const NavRect& rect) noexcept;
  void AddCandidate(MarkupNode* element, const NavRect& rect) override;
  bool Overlaps(const NavRect& rect) const noexcept;
  // The element or its nearest ancestor with a pointer handler.
  MarkupNode* HandlerElementOf(MarkupNode* element) noexcept;
  bool Judging() const noexcept { return !setup_.rememberedElement || passedRemembered; }

  Setup setup_;
  MarkupNode* startHandlerElement_ = nullptr;
  MarkupNode* root_ = nullptr;
  int32_t x_ = 0;
  int32_t y_ = 0;
};
