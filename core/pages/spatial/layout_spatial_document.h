// LayoutSpatialDocument: the layout share of a searched document: its
// candidate search and its element rectangles come from the boxes laid out
// for it, walked by NavigationSearch and ElementUnionTraversal. The page's
// own side (visible area, scrolling, frames, the interactive document's
// highlight and focus) is left to the page document that derives from it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/spatial/navigation_search.h"
#include "core/pages/spatial/placed_rect_traversal.h"
#include "core/pages/spatial/spatial_hosts.h"

class LayoutPageDocument;

// The union of one element's boxes and line fragments inside an area.
class ElementUnionTraversal : public PlacedRectTraversal {
 public:
  ElementUnionTraversal(LayoutPageDocument* document, MarkupNode* element,
                        const NavRect& area) noexcept;

  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;

  // How many rectangles were joined (0: none inside the area).
  int32_t count = 0;
  NavRect result;

 private:
  void Add(const NavRect& rect) noexcept;

  MarkupNode* element_;
  NavRect area_;
};

class LayoutSpatialDocument : public SpatialDocument {
 public:
  // Both borrowed; the page lives longer than any move.
  LayoutSpatialDocument(LayoutPageDocument* layout, MarkupNode* root) noexcept
      : layout_(layout), root_(root) {}

  MarkupNode* GetRoot() override { return root_; }
  int32_t Search(const NavigationSearch::Setup& setup, SpatialSearchResult* out) override;
  bool GetElementRect(MarkupNode* element, const NavRect& area, NavRect* out,
                      bool* joined) override;

  // Boxes judged by the last search.
  int32_t lastJudged = 0;

 protected:
  // What a search or a union walk over the boxes found; their callers may
  // wrap the walks.
  int32_t TakeSearch(NavigationSearch* search, int32_t status, SpatialSearchResult* out) noexcept;
  // The element whose boxes an element's rectangle is measured on: an
  // area's image (in *image), else the element; null for an area without.
  static MarkupNode* MeasuredElement(MarkupNode* element, MarkupNode** image) noexcept;
  static bool TakeUnion(const ElementUnionTraversal* walk, int32_t status, MarkupNode* element,
                        MarkupNode* image, NavRect* out, bool* joined) noexcept;

  LayoutPageDocument* layout_;
  MarkupNode* root_;
};
