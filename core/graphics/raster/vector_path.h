// VectorPath: the one path type of the vector graphics. It holds straight
// segments only (curves and arcs are flattened as they are added) in blocks
// of 128 points that never move once written, each point with a flag byte
// saying what the segment ending there is. It carries the stroke parameters
// for the stroker.
//
// Segment i runs from the point before point i (the start point for i = 0)
// to point i, handed out as four consecutive floats {x0, y0, x1, y1}.
// Building calls answer -1 without a current point or storage, and for a
// coordinate, radius or tolerance that is not finite; -2 when memory runs out.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/graphics/raster/affine_transform.h"

// Point flags.
inline constexpr uint8_t PATH_HIDDEN = 1;      // filled, neither stroked nor dashed
inline constexpr uint8_t PATH_MOVE = 2;        // a jump: not filled, not stroked
inline constexpr uint8_t PATH_FIGURE_END = 4;  // the last point of a closed figure

inline constexpr int32_t LINE_JOIN_MITER = 0;
inline constexpr int32_t LINE_JOIN_ROUND = 1;
inline constexpr int32_t LINE_JOIN_BEVEL = 2;
inline constexpr int32_t LINE_CAP_BUTT = 0;
inline constexpr int32_t LINE_CAP_ROUND = 1;
inline constexpr int32_t LINE_CAP_SQUARE = 2;

// Where the line through p0, p1 meets the line through p2, p3; bounded:
// strictly inside both segments. False when parallel or not crossing.
bool IntersectLines(const float* p0, const float* p1, const float* p2, const float* p3, float* out, bool unbounded);

struct PointBlock {
  static constexpr uint32_t POINTS = 128;
  // coords[0], coords[1]: the point before the block's first point (the
  // path's start point in block 0); then the 128 points.
  float coords[2 + 2 * POINTS];
  uint8_t flags[POINTS];
  float lengths[POINTS];
  uint32_t lengthCount;
};

class VectorPath {
 public:
  VectorPath() = default;
  ~VectorPath() { FreeBlocks(); }
  VectorPath(const VectorPath&) = delete;
  VectorPath& operator=(const VectorPath&) = delete;

  Status MoveTo(float x, float y);
  Status LineTo(float x, float y);
  // A hidden move inside the current figure.
  Status JumpTo(float x, float y);
  Status QuadTo(float x, float y, float cx, float cy, float tolerance);
  Status CubicTo(float x, float y, float c1x, float c1y, float c2x, float c2y, float tolerance);
  Status FlattenCubic(float x, float y, float c1x, float c1y, float c2x, float c2y, float tolerance, int32_t depth);
  // The elliptical arc of SVG path data from the current point to (x, y).
  Status ArcTo(float x, float y, float rx, float ry, float x_axis_rotation_degrees, bool large_arc, bool sweep,
               float tolerance);
  // stroked: an explicit close (a visible closing edge); otherwise the
  // implicit close that ends a figure before a move, a fill or a stroke.
  Status CloseFigure(bool stroked);
  int32_t RemoveLastPoint();
  // Empties the path, keeping (and growing to min_points) its storage.
  Status Reset(uint32_t min_points);
  void FreeBlocks();
  // A deep copy; on failure this path is left empty without storage.
  Status CopyFrom(const VectorPath& other);
  Status AddBlock();

  uint32_t GetPointCount() const { return pointCount; }
  bool HasSeveralFigures() const { return hasSeveralFigures; }
  bool HasCurrentPoint() const { return hasCurrentPoint; }
  const float* GetSegment(uint32_t i);
  // Null when point i is a move.
  const float* GetFillSegment(uint32_t i);
  float GetSegmentLength(uint32_t i);
  int32_t IsSegmentStroked(uint32_t i) const { return (Flags(i) & PATH_HIDDEN) ? 0 : 1; }
  int32_t IsMoveSegment(uint32_t i) const { return (Flags(i) & PATH_MOVE) ? 1 : 0; }
  uint8_t GetFlags(uint32_t i) const { return Flags(i); }
  int32_t IsFigureClosed() const;
  void GetBounds(float* x, float* y, float* width, float* height) const;
  bool ContainsPoint(float px, float py, bool even_odd) const;
  bool IntersectsRect(float left, float top, float right, float bottom, bool even_odd) const;
  bool IsInsideRect(float left, float top, float right, float bottom) const;
  // -1, and unchanged, for a transform with an entry that is not finite.
  Status Transform(const AffineTransform& m);

  // The outline of this path's stroke with its width, join, cap and miter
  // limit, as a path to fill: one loop for an open figure, two of opposite
  // direction for a closed one. -1 without a segment from first on.
  Status StrokeToOutline(VectorPath* outline, float tolerance, uint32_t first);
  // This path cut into dashes; dashes (count entries) are scaled in place
  // when path_length > 0. -1 for a count below 1, entries that are negative,
  // not finite or all 0, an offset that is not finite, or a path length of 0;
  // -2 when the dashes would be too many to hold.
  Status ApplyDashes(VectorPath* out, float offset, int32_t count, float* dashes, float path_length);

  // Of segment [a, b]: the normal and the tangent of length lineWidth / 2;
  // false, leaving *x and *y, for a segment of length 0.
  bool GetSegmentNormal(const float* segment, float length, float* x, float* y) const;
  bool GetSegmentTangent(const float* segment, float length, float* x, float* y) const;
  // For the joint between [a, b] and [b, c]: whether the outer side is +n.
  static bool IsOuterTurnForward(const float* next, const float* segment);
  static bool IsOuterTurnBackward(const float* previous, const float* segment);
  // A miter at the joint of first and second, offset by o1 and o2; -1 when
  // none is drawn (no crossing, or beyond the miter limit).
  Status AddMiterJoin(VectorPath* outline, const float* first, const float* second, const float* o1,
                      const float* o2) const;

  // The stroke parameters: read by the stroker, written by the owner.
  int32_t lineJoin = LINE_JOIN_BEVEL;
  int32_t lineCap = LINE_CAP_BUTT;
  float miterLimit = 0;
  float lineWidth = 1;

 private:
  // The point before point i: the start point for i = 0.
  const float* Before(uint32_t i) const;
  const float* Point(uint32_t i) const;
  float* MutablePoint(uint32_t i);
  uint8_t Flags(uint32_t i) const { return blocks_[i / PointBlock::POINTS]->flags[i % PointBlock::POINTS]; }
  uint8_t& MutableFlags(uint32_t i) { return blocks_[i / PointBlock::POINTS]->flags[i % PointBlock::POINTS]; }
  const float* LastPoint() const { return pointCount ? Point(pointCount - 1) : blocks_[0]->coords; }
  Status AppendPoint(float x, float y, uint8_t flags);
  Status Flatten(float x, float y, float c1x, float c1y, float c2x, float c2y, float tolerance, int32_t depth,
                 int64_t* budget);
  // Refreshes block k's copy of the point before it.
  void SyncBefore(uint32_t i);
  float* MutableBefore(uint32_t i) { return i == 0 ? blocks_[0]->coords : MutablePoint(i - 1); }
  Status StrokeFigure(VectorPath* outline, uint32_t b, uint32_t e);
  float strokeTolerance_ = 0.25f;  // of the stroke being built

  uint32_t figureStart = 0;
  uint32_t pointCount = 0;
  PointBlock** blocks_ = nullptr;
  uint32_t blockCount = 0;
  bool hasCurrentPoint = false;
  bool hasSeveralFigures = false;
};
