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
// Whether the line is walked by its segments: they differ in level, or
// read right to left.
bool SegmentsReorder(const LineSegment* segments, int32_t count) noexcept;
// How far a piece of the line at start (in the running inline position),
// advance wide, stands from its place in reading order once the line's
// runs are reordered; 0 on a line walked as one.
int32_t SegmentShift(ListHead* runs, const LineItem* line, int32_t start, int32_t advance) noexcept;
