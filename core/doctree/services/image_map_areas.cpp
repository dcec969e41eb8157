// Hit tests of image-map areas. Coordinates come from the page: the point
// is scaled in 64 bits, products of differences are taken in 128 so that
// none overflows, and a scale factor of 0 or below counts as unscaled.
#include <cstdint>

#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t SHAPE_RECT = 1;
constexpr int32_t SHAPE_CIRCLE = 2;
constexpr int32_t SHAPE_POLYGON = 3;
constexpr int64_t UNSCALED = 1000;

using Product = __int128;

int64_t ScaleFactor(const MarkupNode* image, int32_t code) noexcept {
  if (!image) return UNSCALED;
  const auto factor = static_cast<int32_t>(
      image->GetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(UNSCALED), ATTR_GROUP_IMAGE, true));
  return factor > 0 ? factor : UNSCALED;
}

bool Between(int64_t value, int64_t a, int64_t b) noexcept {
  return a <= b ? value >= a && value <= b : value >= b && value <= a;
}

// Even-odd crossings of a ray to the right of the point.
bool InPolygon(int64_t x, int64_t y, const int32_t* items, int32_t vertices) noexcept {
  bool inside = false;
  for (int32_t i = 0, j = vertices - 1; i < vertices; j = i++) {
    const int64_t xi = items[2 * i], yi = items[2 * i + 1];
    const int64_t xj = items[2 * j], yj = items[2 * j + 1];
    if ((yi > y) == (yj > y)) continue;
    // x < xi + (y - yi) * (xj - xi) / (yj - yi), without the division.
    const Product lhs = static_cast<Product>(x - xi) * (yj - yi);
    const Product rhs = static_cast<Product>(y - yi) * (xj - xi);
    if (yj > yi ? lhs < rhs : lhs > rhs) inside = !inside;
  }
  return inside;
}

}  // namespace

bool MarkupNode::AreaContainsPoint(int32_t x, int32_t y, const MarkupNode* image, UrlHandle* out,
                                   const MarkupDocState* state) const noexcept {
  bool inside = false;
  const auto* coords = reinterpret_cast<const IntListValue*>(
      GetAttribute(HTML_ATTRIBUTE_COORDS, ATTR_NUMBER_LIST, 0, XML_NS_INDEX_HTML, false));
  if (!coords) return false;
  const int32_t count = coords->Count();
  const int32_t* items = coords->Items();
  const int64_t px = static_cast<int64_t>(x) * UNSCALED / ScaleFactor(image, ATTR_PRIVATE_IMAGE_SCALE_X);
  const int64_t py = static_cast<int64_t>(y) * UNSCALED / ScaleFactor(image, ATTR_PRIVATE_IMAGE_SCALE_Y);
  switch (static_cast<int32_t>(GetAttribute(HTML_ATTRIBUTE_SHAPE, ATTR_NUMBER, SHAPE_RECT, XML_NS_INDEX_HTML, false))) {
    case SHAPE_CIRCLE: {
      if (count < 3) return false;
      const Product dx = px - items[0];
      const Product dy = py - items[1];
      const Product r = items[2];
      inside = dx * dx + dy * dy <= r * r;
      break;
    }
    case SHAPE_POLYGON:
      if (count < 2) return false;
      inside = InPolygon(px, py, items, count / 2);
      break;
    default:
      if (count < 4) return false;
      inside = Between(px, items[0], items[2]) && Between(py, items[1], items[3]);
      break;
  }
  if (!inside || !out || HasAttribute(HTML_ATTRIBUTE_NOHREF, XML_NS_INDEX_HTML, false)) return inside;
  if (const UrlHandle* href = GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false, state))
    *out = *href;
  return true;
}
