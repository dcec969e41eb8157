/*
 * Turns an image's laid-out rectangle and an area's shape and coordinates into the rectangle the
 * area covers. GetMapAreaRect reads the attributes and the two scale factors, then hands plain
 * numbers to ComputeMapAreaRect, which does the geometry without touching the tree. Positions are
 * scaled in 64 bits and brought back to 32 bits only when the result is stored.
 */
#include "core/pages/spatial/map_area_rect.h"

#include <algorithm>
#include <limits>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int64_t UNSCALED = 1000;

int32_t Clamp(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// With scale 1000 the value is unchanged; origin 10, scale 1500 and value 20 give 10 + 30000 /
// 1000 = 40. The 64-bit product of two 32-bit inputs cannot overflow.
int64_t Scaled(int64_t origin, int64_t scale, int64_t value) noexcept {
  return origin + scale * value / UNSCALED;
}

int32_t ScaleOf(const MarkupNode* image, int32_t code) noexcept {
  if (!image) return UNSCALED;
  const auto factor = static_cast<int32_t>(image->GetAttribute(
      code, ATTR_NUMBER, static_cast<uintptr_t>(UNSCALED), ATTR_GROUP_IMAGE, true));
  // A zero or negative factor reads as unscaled, so it can neither collapse nor mirror the areas.
  return factor > 0 ? factor : UNSCALED;
}

}  // namespace

bool ComputeMapAreaRect(const NavRect& image, int32_t scale_x, int32_t scale_y, int32_t shape,
                        const int32_t* coords, int32_t count, NavRect* out) noexcept {
  const int64_t x = image.left;
  const int64_t y = image.top;
  switch (shape) {
    case MAP_SHAPE_DEFAULT:
      *out = image;
      return true;
    case MAP_SHAPE_RECT:
      // The two corners may come in either order, as min and max sort them; values after the
      // fourth are ignored.
      if (count < 4) return false;
      *out = NavRect{Clamp(Scaled(x, scale_x, std::min(coords[0], coords[2]))),
                     Clamp(Scaled(y, scale_y, std::min(coords[1], coords[3]))),
                     Clamp(Scaled(x, scale_x, std::max(coords[0], coords[2]))),
                     Clamp(Scaled(y, scale_y, std::max(coords[1], coords[3])))};
      return true;
    case MAP_SHAPE_CIRCLE: {
      if (count < 3) return false;
      // The radius follows the smaller factor, so the box stays square: radius 5 at scales 2000
      // and 1000 stays 5.
      const int64_t r = int64_t{coords[2]} * std::min(scale_x, scale_y) / UNSCALED;
      const int64_t cx = Scaled(x, scale_x, coords[0]);
      const int64_t cy = Scaled(y, scale_y, coords[1]);
      *out = NavRect{Clamp(cx - r), Clamp(cy - r), Clamp(cx + r), Clamp(cy + r)};
      return true;
    }
    case MAP_SHAPE_POLYGON: {
      if (count < 2) return false;
      int32_t left = coords[0], right = coords[0], top = coords[1], bottom = coords[1];
      // Values are read in pairs and an odd last one is dropped: with count 5, the pairs at 0 and
      // 2 are used and index 4 is not.
      for (int32_t i = 2; i + 1 < count; i += 2) {
        left = std::min(left, coords[i]);
        right = std::max(right, coords[i]);
        top = std::min(top, coords[i + 1]);
        bottom = std::max(bottom, coords[i + 1]);
      }
      *out = NavRect{Clamp(Scaled(x, scale_x, left)), Clamp(Scaled(y, scale_y, top)),
                     Clamp(Scaled(x, scale_x, right)), Clamp(Scaled(y, scale_y, bottom))};
      return true;
    }
    default:
      return false;
  }
}

bool GetMapAreaRect(const MarkupNode* area, const MarkupNode* image, const NavRect& image_rect,
                    NavRect* out) noexcept {
  const auto shape = static_cast<int32_t>(
      area->GetAttribute(HTML_ATTRIBUTE_SHAPE, ATTR_NUMBER, MAP_SHAPE_RECT, XML_NS_INDEX_HTML, false));
  const auto* coords = reinterpret_cast<const IntListValue*>(
      area->GetAttribute(HTML_ATTRIBUTE_COORDS, ATTR_NUMBER_LIST, 0, XML_NS_INDEX_HTML, false));
  // Without coordinates the count is 0, so only the default shape still yields a rectangle and the
  // null pointer passed on is not read.
  const int32_t count = coords ? coords->Count() : 0;
  return ComputeMapAreaRect(image_rect, ScaleOf(image, ATTR_PRIVATE_IMAGE_SCALE_X),
                            ScaleOf(image, ATTR_PRIVATE_IMAGE_SCALE_Y), shape,
                            coords ? coords->Items() : nullptr, count, out);
}
