// The pieces of a line by direction: the bidi runs that cover the line, cut
// to it, and their visual order (each maximal sequence at a level or higher
// reversed, from the highest level down to the lowest odd one).
#pragma once

#include <cstdint>

class LineItem;
class ListHead;
class MarkupNode;

struct LineSegment {
  int32_t start = 0;
  int32_t width = 0;
  MarkupNode* element = nullptr;
  int32_t level = 0;
  int32_t visual_x = 0;
};

// A line with more segments than this is visited in logical order.
inline constexpr int32_t MAX_LINE_SEGMENTS = 64;

// In logical order; 0 without runs, -1 when there are more than capacity.
int32_t BuildLineSegments(ListHead* runs, const LineItem* line, LineSegment* segments,
                          int32_t capacity) noexcept;
// Into visual order, each with its offset from the line's start.
void ReorderSegments(LineSegment* segments, int32_t count) noexcept;
