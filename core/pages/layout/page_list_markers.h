// PageListMarkers: what a page's list markers ask of the page. The
// pictures of list-style-image come from the page's inline loads of their
// URLs, and an item counts on from the item before it in its list (the
// nearest ol, ul, menu or dir around it), wherever in the list it stands,
// so an item inside a div of an ol takes the ol's count, and an item laid
// out again alone keeps the number the items before it gave.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/layout/markers/list_marker.h"

class MarkupNode;
class PageDocument;

class PageListMarkers final : public ListCounterHost, public ListMarkerImages {
 public:
  explicit PageListMarkers(PageDocument* page) noexcept : page_(page) {}

  // ListCounterHost.
  int32_t* GetListCounter(CascadeNode* node, LayoutContext* context) override;

  // ListMarkerImages: a page has no skin, and no SVG documents to render.
  std::u16string_view GetReferenceText(uint32_t reference) override;
  ImageHandle GetSkinElementImage(std::u16string_view) override { return ImageHandle(); }
  ImageHandle GetImageForUrl(const UrlHandle& url) override;
  bool RenderSvgImage(const UrlHandle&, int32_t, int32_t*, int32_t*) override { return false; }

  // The list the item counts in: its nearest list element, else its parent.
  static MarkupNode* ListOf(MarkupNode* item) noexcept;
  // The item of the list before this one in document order, items of
  // lists inside it left out; null for the first.
  static MarkupNode* PreviousItem(MarkupNode* item, MarkupNode* list) noexcept;

 private:
  PageDocument* page_;
  // The count the marker moves on from; it keeps nothing between items.
  int32_t counter_ = 0;
};
