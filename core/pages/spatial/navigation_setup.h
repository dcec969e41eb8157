// What a keypad search in one document is given: the areas, direction,
// filter and start, and the window's services for nav- targets and SVG
// content. Light enough for the window's headers.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/pages/spatial/navigation_scorer.h"

class MarkupNode;
class NavigationElementFacts;
class NavigationFilter;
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

struct NavigationSearchSetup {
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
