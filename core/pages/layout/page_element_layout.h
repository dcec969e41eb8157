// PageElementLayout: the page's answers to the tree's element-rectangle
// questions (what scripts and form controls ask of an element's boxes):
// the page's reflow, whether it still parses, the view's visible area,
// the box walks run by layout's visitors and an element's computed
// position. The page's layout hosts own it and hand it to the tree.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/doctree/lookups/element_bounds.h"

class PageDocument;
class PageLayoutHosts;

class PageElementLayout final : public ElementLayoutHost {
 public:
  PageElementLayout(PageDocument* page, PageLayoutHosts* hosts) noexcept
      : page_(page), hosts_(hosts) {}

  Status Reflow() override;
  void ReportOutOfMemory() override;
  bool IsParsing() override;
  LayoutRect VisibleArea() override;
  Status TraverseBoxes(ElementBoxWalk* traversal, MarkupNode* root) override;
  Status GetComputedPosition(MarkupNode* element, int32_t* keyword) override;
  // The offset walk of layout, down the way to the box's element.
  Status GetBoxOffset(MarkupNode* root, const LayoutNode* box, LayoutRect* out,
                      bool* found) override;
  // Through the scroll containers around the element, the page's view
  // and the frames the page is shown in.
  Status ScrollElementIntoView(MarkupNode* element, int32_t alignment) override;

 private:
  PageDocument* page_;
  PageLayoutHosts* hosts_;
};
