// The shape tests of image-map areas, over an area's list of coordinates:
// centre x, centre y and radius for a circle; x and y of each point for a
// polygon. The point is already in the area's coordinates. Both answer 1
// inside and 0 outside.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

int32_t PointInCircleArea(const int32_t* coords, int32_t x, int32_t y);
int32_t PointInPolygonArea(const int32_t* coords, int32_t point_count, int32_t x, int32_t y);

// The outline an area's shape draws over its image, placed at the image's
// rectangle and scaled by the image's factors (thousandths; 0 or below
// counts as unscaled). A default area (shape 0) is the whole image; a
// rectangle is kept to the image; a circle is the square round it; a
// polygon's bounds run from the image's corner to its furthest point.
inline constexpr int32_t AREA_OUTLINE_NONE = 0;
inline constexpr int32_t AREA_OUTLINE_RECT = 1;
inline constexpr int32_t AREA_OUTLINE_ELLIPSE = 2;
inline constexpr int32_t AREA_OUTLINE_POLYGON = 3;

struct AreaOutlineShape {
  int32_t shape = 1;  // 0 default, 1 rect, 2 circle, 3 poly
  const int32_t* coords = nullptr;
  int32_t count = 0;
  int32_t scale_x = 1000;
  int32_t scale_y = 1000;
};

// The kind drawn (AREA_OUTLINE_NONE for an unknown shape, too few numbers
// or an empty outline) and its bounds.
int32_t GetAreaOutline(const AreaOutlineShape& area, const PixelRect& image, PixelRect* bounds);
// The i-th point of a polygon outline, scaled and placed.
void GetAreaOutlinePoint(const AreaOutlineShape& area, const PixelRect& image, int32_t i,
                         int32_t* x, int32_t* y);
