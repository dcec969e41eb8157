// The shape tests of image-map areas, over an area's list of coordinates:
// centre x, centre y and radius for a circle; x and y of each point for a
// polygon. The point is already in the area's coordinates. Both answer 1
// inside and 0 outside.
#pragma once

#include <cstdint>

int32_t PointInCircleArea(const int32_t* coords, int32_t x, int32_t y);
int32_t PointInPolygonArea(const int32_t* coords, int32_t point_count, int32_t x, int32_t y);
