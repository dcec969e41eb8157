// The rectangle an image-map area covers on its image: from the image's
// laid-out rectangle, its scale factors (per mille of its own size) and
// the area's coordinates, by the area's shape code.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/pages/spatial/navigation_scorer.h"

class MarkupNode;

inline constexpr int32_t MAP_SHAPE_DEFAULT = 0;
inline constexpr int32_t MAP_SHAPE_RECT = 1;
inline constexpr int32_t MAP_SHAPE_CIRCLE = 2;
inline constexpr int32_t MAP_SHAPE_POLYGON = 3;

// False when the shape has no rectangle (unknown code, too few values).
// Coordinates far outside the page are kept at the 32-bit limits.
bool ComputeMapAreaRect(const NavRect& image, int32_t scale_x, int32_t scale_y, int32_t shape,
                        const int32_t* coords, int32_t count, NavRect* out) noexcept;

// The same for an area or a element of a map shown by the image.
bool GetMapAreaRect(const MarkupNode* area, const MarkupNode* image, const NavRect& image_rect,
                    NavRect* out) noexcept;
