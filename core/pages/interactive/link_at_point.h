// LinkAtPoint: the link under a document point: the hit element and its
// ancestors are examined in turn; an image with a map answers the area
// under the point, other HTML elements their link, with the target from
// the element or the document's base target. The caller resolves the link
// text against the document's base.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/pages/spatial/navigation_scorer.h"

class InteractiveDocument;
class MarkupNode;

class LinkPointHost {
 public:
  virtual ~LinkPointHost();
  virtual MarkupNode* ElementAtPoint(int32_t x, int32_t y) = 0;
  virtual bool GetElementRect(MarkupNode* element, NavRect* out) = 0;
  virtual const uni_char* GetBaseTarget() = 0;
};

struct LinkTarget {
  MarkupNode* element = nullptr;
  const uni_char* href = nullptr;
  const uni_char* target = nullptr;
  // -1 when the link came from an HTML element.
  int32_t flag = 0;
};

class LinkAtPoint {
 public:
  // False when no link lies under the point.
  static bool Find(LinkPointHost* host, MarkupNode* root, int32_t x, int32_t y,
                   LinkTarget* out) noexcept;
  // The area of the image's map under the document point, links or not;
  // null off the map or for an image without one.
  static MarkupNode* MapAreaAt(MarkupNode* root, MarkupNode* image, const NavRect& image_rect,
                               int32_t x, int32_t y) noexcept;
  // The link behind the highlight: the activated area's, else the focused
  // element's; false without either.
  static bool Highlighted(LinkPointHost* host, MarkupNode* area, MarkupNode* focused,
                          LinkTarget* out) noexcept;
};

// The link the document's highlight stands on, which the "Open link"
// actions open: its activated area while an area is highlighted, else its
// focused element; false without a link there.
bool GetHighlightedLink(const InteractiveDocument& document, LinkPointHost* host,
                        LinkTarget* out) noexcept;
