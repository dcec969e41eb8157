// PageContextMenu: what a page answers when a context menu is asked for at
// a document point: its selected text, the images of img and object
// elements, the area of an image map under the point, and the resolved
// links of a and area elements. Made for one request.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"
#include "core/pages/interactive/context_target.h"

class PageDocument;

class PageContextMenu final : public ContextMenuHost {
 public:
  PageContextMenu(PageDocument* page, int32_t x, int32_t y) noexcept : page_(page), x_(x), y_(y) {}

  bool GetSelectedText(UniString* out) override;
  // An object shows an image when its type says so.
  bool ShowsImage(MarkupNode* object) override;
  const uni_char* GetImageUrl(MarkupNode* image) override;
  MarkupNode* GetAreaAtPoint(MarkupNode* image) override;
  const uni_char* GetLinkUrl(MarkupNode* element) override;

 private:
  // The display name of the element's resolved URL attribute, kept in
  // *into; null without one.
  const uni_char* ResolvedName(MarkupNode* element, int32_t attribute, UniString* into);

  PageDocument* page_;
  int32_t x_;
  int32_t y_;
  UniString image_url_;
  UniString link_url_;
};
