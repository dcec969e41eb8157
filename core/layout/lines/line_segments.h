// The pieces of a line by direction: the bidi runs that cover the line, cut
// to it, and their visual order (each maximal sequence at a level or higher
// reversed, from the highest level down to the lowest odd one).
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

class LineItem;
class ListHead;
class MarkupNode;

struct LineSegment {
  int32_t start = 0;
  int32_t width = 0;
  MarkupNode* element = nullptr;
  int32_t level = 0;
  int32_t visual_x = 0;
  // On a justified line: the gaps the segment holds, and those the line
  // shows before it.
  int32_t gaps = 0;
  int32_t first_gap = 0;
};

// Room for the segments of a line held by a caller's own buffer.
inline constexpr int32_t MAX_LINE_SEGMENTS = 64;

// The segments of one line, as BuildLineSegments gives them. The few most
// lines have stand in the table; a line of more grows a buffer.
class LineSegmentTable {
 public:
  // Their count, 0 without runs, or -1 when memory runs out.
  int32_t Build(ListHead* runs, const LineItem* line) noexcept;
  LineSegment* Get() noexcept { return grown_ ? grown_.get() : fixed_; }

 private:
  static constexpr int32_t KEPT = 16;
  LineSegment fixed_[KEPT];
  Own<LineSegment[]> grown_;
};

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
