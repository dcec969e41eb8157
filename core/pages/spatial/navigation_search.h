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
#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/spatial/navigation_scorer.h"
#include "core/pages/spatial/navigation_setup.h"
#include "core/pages/spatial/placed_rect_traversal.h"

class NavigationSearch : public PlacedRectTraversal, private SvgCandidateSink {
 public:
  using Setup = NavigationSearchSetup;

  NavigationSearch(LayoutPageDocument* document, const Setup& setup) noexcept;

  // 0, or the walk's failure (-2 out of memory).
  int32_t Run(MarkupNode* root) noexcept;

  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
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
};
