/*
 * Builds an outline of straight segments in an array of fixed-size point blocks and answers
 * questions about it. Segment i runs from the point before i to point i; the start set by the
 * first MoveTo sits in the leading coordinates of block 0 and is not counted as a point. Arcs and
 * quadratics are turned into cubics, and cubics are subdivided into LineTo calls. MoveTo has to
 * come first, because the drawing methods fail without a current point. Jumps between figures are
 * stored as points flagged PATH_MOVE, which the bounds and hit tests skip.
 */
#include "core/graphics/raster/vector_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/raster_math.h"

namespace {

constexpr uint32_t BLOCK_POINTS = PointBlock::POINTS;
// Subdivision stops at this depth, and after as many segments as the
// curve's control polygon is long in tolerances.
constexpr int32_t MAX_FLATTEN_DEPTH = 16;
// 2 to the power 16, or 65536 segments for one curve.
constexpr int64_t MAX_FLATTEN_SEGMENTS = int64_t{1} << MAX_FLATTEN_DEPTH;

bool Finite(float v) { return std::isfinite(v); }
template <class... More>
bool Finite(float v, More... more) {
  return std::isfinite(v) && Finite(more...);
}

float Distance(float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0, dy = y1 - y0;
  return RasterSqrt(dx * dx + dy * dy);
}

float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Whether segment p crosses segment e strictly inside both.
bool CrossesStrictly(const float* p, float e0x, float e0y, float e1x, float e1y) {
  const float px = p[2] - p[0], py = p[3] - p[1];
  const float ex = e1x - e0x, ey = e1y - e0y;
  // The crossing lies at s / denom along p and u / denom along e; comparing s and u with denom
  // avoids the division. For p from (0, 0) to (2, 2) and e from (0, 2) to (2, 0), denom is -8 and
  // s and u are -4; after the sign flip 4 lies between 0 and 8, so they cross halfway.
  float denom = Cross(px, py, ex, ey);
  // Parallel segments, overlapping ones included, count as not crossing.
  if (denom == 0) return false;
  float s = Cross(e0x - p[0], e0y - p[1], ex, ey);
  float u = Cross(e0x - p[0], e0y - p[1], px, py);
  if (denom < 0) {
    denom = -denom;
    s = -s;
    u = -u;
  }
  return s > 0 && s < denom && u > 0 && u < denom;
}

}  // namespace

// Reads the real previous point, not the copy at the head of i's block, so it needs no SyncBefore.
// At least one block must exist.
const float* VectorPath::Before(uint32_t i) const { return i == 0 ? blocks_[0]->coords : Point(i - 1); }

const float* VectorPath::Point(uint32_t i) const {
  // The first two floats of a block repeat the point before it, so the block's own first point
  // starts at coords[2].
  return blocks_[i / BLOCK_POINTS]->coords + 2 + 2 * (i % BLOCK_POINTS);
}

float* VectorPath::MutablePoint(uint32_t i) { return blocks_[i / BLOCK_POINTS]->coords + 2 + 2 * (i % BLOCK_POINTS); }

Status VectorPath::AddBlock() {
  auto* block = static_cast<PointBlock*>(CoreAlloc(sizeof(PointBlock)));
  if (!block) return STATUS_NO_MEMORY;
  // Both allocations are made before the path is touched, so running out of memory leaves it as it
  // was.
  auto* blocks = static_cast<PointBlock**>(CoreAlloc(sizeof(PointBlock*) * (blockCount + 1)));
  if (!blocks) {
    CoreFree(block);
    return STATUS_NO_MEMORY;
  }
  std::memset(block, 0, sizeof(PointBlock));
  if (blockCount) {
    std::memcpy(blocks, blocks_, sizeof(PointBlock*) * blockCount);
    // The last point of the previous block is repeated at the head of the new one, so that a
    // segment crossing the border still has its two ends side by side. If that point is set later,
    // as after Reset has added blocks, SyncBefore refreshes the copy.
    const float* last = blocks_[blockCount - 1]->coords + 2 * BLOCK_POINTS;
    block->coords[0] = last[0];
    block->coords[1] = last[1];
  }
  CoreFree(blocks_);
  blocks_ = blocks;
  blocks_[blockCount++] = block;
  return STATUS_OK;
}

void VectorPath::FreeBlocks() {
  for (uint32_t k = 0; k < blockCount; ++k) CoreFree(blocks_[k]);
  CoreFree(blocks_);
  blocks_ = nullptr;
  blockCount = 0;
  pointCount = 0;
  figureStart = 0;
  hasCurrentPoint = false;
  hasSeveralFigures = false;
}

// Keeps the blocks for reuse and clears their cached lengths. Blocks are added until min_points
// fit, so that many points can be appended without another allocation.
Status VectorPath::Reset(uint32_t min_points) {
  hasCurrentPoint = false;
  hasSeveralFigures = false;
  pointCount = 0;
  figureStart = 0;
  for (uint32_t k = 0; k < blockCount; ++k) blocks_[k]->lengthCount = 0;
  while (uint64_t{BLOCK_POINTS} * blockCount < min_points) RETURN_IF_ERROR(AddBlock());
  return STATUS_OK;
}

Status VectorPath::CopyFrom(const VectorPath& other) {
  // The own blocks go first, so other must be a different path, and a failure below leaves this
  // path empty with its old line style.
  FreeBlocks();
  if (other.blockCount == 0) {
    lineJoin = other.lineJoin;
    lineCap = other.lineCap;
    miterLimit = other.miterLimit;
    lineWidth = other.lineWidth;
    return STATUS_OK;
  }
  auto* blocks = static_cast<PointBlock**>(CoreAlloc(sizeof(PointBlock*) * other.blockCount));
  if (!blocks) return STATUS_NO_MEMORY;
  for (uint32_t k = 0; k < other.blockCount; ++k) {
    blocks[k] = static_cast<PointBlock*>(CoreAlloc(sizeof(PointBlock)));
    if (!blocks[k]) {
      // Frees the k blocks already copied; blocks_ is still null, so the path stays consistent.
      for (uint32_t j = 0; j < k; ++j) CoreFree(blocks[j]);
      CoreFree(blocks);
      return STATUS_NO_MEMORY;
    }
    std::memcpy(blocks[k], other.blocks_[k], sizeof(PointBlock));
  }
  blocks_ = blocks;
  blockCount = other.blockCount;
  pointCount = other.pointCount;
  hasCurrentPoint = other.hasCurrentPoint;
  figureStart = other.figureStart;
  hasSeveralFigures = other.hasSeveralFigures;
  lineJoin = other.lineJoin;
  lineCap = other.lineCap;
  miterLimit = other.miterLimit;
  lineWidth = other.lineWidth;
  return STATUS_OK;
}

// Blocks left by Reset are filled again before new ones are added. The flags are assigned, not
// merged, which wipes what a removed or earlier point left in the slot.
Status VectorPath::AppendPoint(float x, float y, uint8_t flags) {
  while (pointCount >= uint64_t{BLOCK_POINTS} * blockCount) RETURN_IF_ERROR(AddBlock());
  float* point = MutablePoint(pointCount);
  point[0] = x;
  point[1] = y;
  PointBlock* block = blocks_[pointCount / BLOCK_POINTS];
  block->flags[pointCount % BLOCK_POINTS] = flags;
  // A rewritten point invalidates its cached length.
  block->lengthCount = std::min(block->lengthCount, pointCount % BLOCK_POINTS);
  ++pointCount;
  return STATUS_OK;
}

Status VectorPath::MoveTo(float x, float y) {
  if (!Finite(x, y)) return STATUS_ERROR;
  // The first MoveTo just records the start ahead of point 0; pointCount stays 0.
  if (!hasCurrentPoint) {
    if (!blockCount) RETURN_IF_ERROR(AddBlock());
    blocks_[0]->coords[0] = x;
    blocks_[0]->coords[1] = y;
    blocks_[0]->lengthCount = 0;
    hasCurrentPoint = true;
    return STATUS_OK;
  }
  if (!blockCount) return STATUS_ERROR;
  // The old figure is closed with a hidden line so that it can be filled although no closing line
  // was asked for.
  RETURN_IF_ERROR(CloseFigure(false));
  RETURN_IF_ERROR(JumpTo(x, y));
  hasSeveralFigures = true;
  // Set after the jump, so that Before(figureStart) is the start of the new figure, which
  // CloseFigure and IsFigureClosed rely on.
  figureStart = pointCount;
  return STATUS_OK;
}

Status VectorPath::LineTo(float x, float y) {
  if (!blockCount || !hasCurrentPoint || !Finite(x, y)) return STATUS_ERROR;
  const float* last = LastPoint();
  // A repeated point succeeds without adding anything, so callers cannot count on pointCount
  // growing.
  if (last[0] == x && last[1] == y) return STATUS_OK;
  return AppendPoint(x, y, 0);
}

Status VectorPath::JumpTo(float x, float y) {
  if (!blockCount || !hasCurrentPoint || !Finite(x, y)) return STATUS_ERROR;
  const float* last = LastPoint();
  if (last[0] == x && last[1] == y) return STATUS_OK;
  // Of several jumps in a row just the last matters, so the previous jump is moved rather than
  // followed by another. Its cached length is dropped with it.
  if (pointCount && (Flags(pointCount - 1) & PATH_MOVE)) {
    float* point = MutablePoint(pointCount - 1);
    point[0] = x;
    point[1] = y;
    PointBlock* block = blocks_[(pointCount - 1) / BLOCK_POINTS];
    block->lengthCount = std::min(block->lengthCount, (pointCount - 1) % BLOCK_POINTS);
    return STATUS_OK;
  }
  return AppendPoint(x, y, PATH_HIDDEN | PATH_MOVE);
}

Status VectorPath::CloseFigure(bool stroked) {
  // A figure without segments has nothing to close.
  if (figureStart == pointCount) return STATUS_OK;
  const float* first = Before(figureStart);
  const float fx = first[0], fy = first[1];
  const float* last = LastPoint();
  if (fx != last[0] || fy != last[1]) {
    RETURN_IF_ERROR(LineTo(fx, fy));
    // The ends differ, so LineTo did add a point and the flag lands on the closing segment, not on
    // the one before it.
    if (!stroked) MutableFlags(pointCount - 1) |= PATH_HIDDEN;
  } else if (!stroked && !(Flags(pointCount - 1) & PATH_FIGURE_END)) {
    // Past the duplicate filter of LineTo, then back onto the first point.
    RETURN_IF_ERROR(AppendPoint(fx, fy, PATH_HIDDEN));
  }
  // The mark also stops a second unstroked close from appending another hidden point.
  MutableFlags(pointCount - 1) |= PATH_FIGURE_END;
  return STATUS_OK;
}

int32_t VectorPath::RemoveLastPoint() {
  // Points of earlier figures and the figure's own start are never removed; 0 says that nothing
  // was left to take.
  if (figureStart >= pointCount) return 0;
  --pointCount;
  return 1;
}

Status VectorPath::FlattenCubic(float x, float y, float c1x, float c1y, float c2x, float c2y, float tolerance,
                                int32_t depth) {
  if (!blockCount || !hasCurrentPoint) return STATUS_ERROR;
  if (!Finite(x, y, c1x, c1y, c2x, c2y, tolerance)) return STATUS_ERROR;
  const float* p0 = LastPoint();
  const float length = Distance(p0[0], p0[1], c1x, c1y) + Distance(c1x, c1y, c2x, c2y) + Distance(c2x, c2y, x, y);
  // A control polygon 50 long with tolerance 0.25 allows 200 segments. A zero tolerance gives
  // infinity or NaN here and falls to the fixed maximum.
  const double segments = std::ceil(static_cast<double>(length) / std::fabs(static_cast<double>(tolerance)));
  int64_t budget = std::isfinite(segments) && segments < double(MAX_FLATTEN_SEGMENTS)
                       ? std::max<int64_t>(1, static_cast<int64_t>(segments))
                       : MAX_FLATTEN_SEGMENTS;
  return Flatten(x, y, c1x, c1y, c2x, c2y, tolerance, depth, &budget);
}

Status VectorPath::Flatten(float x, float y, float c1x, float c1y, float c2x, float c2y, float tolerance,
                           int32_t depth, int64_t* budget) {
  const float* p0 = LastPoint();
  // Copied because LastPoint moves on as soon as a piece is emitted.
  const float p0x = p0[0], p0y = p0[1];
  // Each term is the square of three times the offset of a control point from the chord's nearer
  // third. For a curve from (0, 0) to (3, 0) with controls (1, 1) and (2, 1) the sum is 9:
  // tolerance 1 gives a limit of 16 and one line, tolerance 0.5 a limit of 4 and a split.
  const float ux = (3 * c1x - 2 * p0x - x) * (3 * c1x - 2 * p0x - x);
  const float uy = (3 * c1y - 2 * p0y - y) * (3 * c1y - 2 * p0y - y);
  const float vx = (3 * c2x - 2 * x - p0x) * (3 * c2x - 2 * x - p0x);
  const float vy = (3 * c2y - 2 * y - p0y) * (3 * c2y - 2 * y - p0y);
  const float limit = 16 * tolerance * tolerance;
  // A tolerance too close to zero draws the chord at once instead of subdividing to the full
  // depth. An exhausted budget also ends in a chord, so the curve still reaches its end point.
  if (std::max(ux, vx) + std::max(uy, vy) <= limit || limit < GEOMETRY_EPSILON || depth >= MAX_FLATTEN_DEPTH ||
      *budget <= 1) {
    --*budget;
    return LineTo(x, y);
  }
  // Splits the curve at its middle by repeated halving: the first half has the controls m12 and
  // l2, the second r1 and m34, and they meet at mid.
  const float m12x = (p0x + c1x) * 0.5f, m12y = (p0y + c1y) * 0.5f;
  const float m23x = (c1x + c2x) * 0.5f, m23y = (c1y + c2y) * 0.5f;
  const float m34x = (c2x + x) * 0.5f, m34y = (c2y + y) * 0.5f;
  const float l2x = (m12x + m23x) * 0.5f, l2y = (m12y + m23y) * 0.5f;
  const float r1x = (m23x + m34x) * 0.5f, r1y = (m23y + m34y) * 0.5f;
  const float midx = (l2x + r1x) * 0.5f, midy = (l2y + r1y) * 0.5f;
  // An S-shaped curve can pass through the middle of its chord without being flat, so this cheaper
  // test waits until the curve has been split three times.
  if (depth > 2) {
    const float dx = midx - (p0x + x) * 0.5f, dy = midy - (p0y + y) * 0.5f;
    if (dx * dx + dy * dy < tolerance * tolerance) {
      --*budget;
      return LineTo(x, y);
    }
  }
  // The first half must be emitted first: the second takes its start from LastPoint, which is then
  // mid. Both draw on the same budget.
  RETURN_IF_ERROR(Flatten(midx, midy, m12x, m12y, l2x, l2y, tolerance, depth + 1, budget));
  return Flatten(x, y, r1x, r1y, m34x, m34y, tolerance, depth + 1, budget);
}

Status VectorPath::CubicTo(float x, float y, float c1x, float c1y, float c2x, float c2y, float tolerance) {
  return FlattenCubic(x, y, c1x, c1y, c2x, c2y, tolerance, 0);
}

Status VectorPath::QuadTo(float x, float y, float cx, float cy, float tolerance) {
  if (!blockCount || !hasCurrentPoint) return STATUS_ERROR;
  if (!Finite(x, y, cx, cy, tolerance)) return STATUS_ERROR;
  const float* p0 = LastPoint();
  // The same curve written as a cubic: from 0 through control 3 to 6, the controls become 2 and 4.
  const float c1x = p0[0] + (cx - p0[0]) * 0.6666667f, c1y = p0[1] + (cy - p0[1]) * 0.6666667f;
  const float c2x = cx + (x - cx) * 0.3333333f, c2y = cy + (y - cy) * 0.3333333f;
  return FlattenCubic(x, y, c1x, c1y, c2x, c2y, tolerance, 0);
}

Status VectorPath::ArcTo(float x, float y, float rx, float ry, float phi, bool large_arc, bool sweep,
                         float tolerance) {
  if (!blockCount || !hasCurrentPoint) return STATUS_ERROR;
  if (!Finite(x, y, rx, ry, phi, tolerance)) return STATUS_ERROR;
  // The squares are tested because they are divided by below, and a tiny radius can square to
  // zero.
  if (rx * rx == 0 || ry * ry == 0) return LineTo(x, y);
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  const float* p0 = LastPoint();
  const float p0x = p0[0], p0y = p0[1];
  // With equal ends the ellipse is not determined, so nothing is drawn, whatever large_arc says.
  if (p0x - x == 0 && p0y - y == 0) return STATUS_OK;
  const float dx = (p0x - x) * 0.5f, dy = (p0y - y) * 0.5f;
  const float cos_phi = RasterCos(phi * DEGREES_TO_RADIANS), sin_phi = RasterSin(phi * DEGREES_TO_RADIANS);
  // Half the chord, turned into the ellipse's own axes.
  const float x1 = cos_phi * dx + sin_phi * dy;
  const float y1 = cos_phi * dy - sin_phi * dx;
  const float l = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // The radii are too small to span the chord, so both grow by the same factor until they just do.
  // With radii 1 and ends 4 apart, l is 4 and the radii become 2.
  if (l > 1) {
    const float root = RasterSqrt(l);
    rx *= root;
    ry *= root;
  }
  const float e = y1 * y1 * rx * rx + x1 * x1 * ry * ry;
  if (e == 0) return LineTo(x, y);
  // After the radii have grown the numerator is about zero and rounding may make it negative,
  // hence fabs before the root.
  float k = RasterSqrt(std::fabs((rx * rx * ry * ry - e) / e));
  // Two ellipses pass through both ends; the sign picks the centre that suits the two flags.
  if (large_arc == sweep) k = -k;
  const float ccx = k * rx * y1 / ry, ccy = -k * ry * x1 / rx;
  const float cx = cos_phi * ccx - sin_phi * ccy + (p0x + x) * 0.5f;
  const float cy = sin_phi * ccx + cos_phi * ccy + (p0y + y) * 0.5f;
  const float ux = (x1 - ccx) / rx, uy = (y1 - ccy) / ry;
  const float vx = (-x1 - ccx) / rx, vy = (-y1 - ccy) / ry;
  const float u_length = RasterSqrt(ux * ux + uy * uy);
  const float v_length = RasterSqrt(vx * vx + vy * vy);
  // Rounding can push the cosine slightly past 1, where acos gives NaN, so it is clamped.
  float theta = RasterAcos(std::clamp(ux / u_length, -1.0f, 1.0f)) * RADIANS_TO_DEGREES;
  if (uy < 0) theta = -theta;
  float delta = RasterAcos(std::clamp((ux * vx + uy * vy) / (u_length * v_length), -1.0f, 1.0f)) * RADIANS_TO_DEGREES;
  // delta counts downwards: a positive value runs towards smaller angles. A sweep arc must end up
  // negative and any other positive, so without sweep -90 becomes 270.
  if (ux * vy - uy * vx > 0) delta = -delta;
  if (!sweep && delta < 0) delta += 360;
  if (sweep && delta > 0) delta -= 360;
  // A NaN here (a degenerate ellipse) draws the chord.
  if (!Finite(theta, delta, cx, cy)) return LineTo(x, y);

  AffineTransform rotate_phi;
  rotate_phi.SetRotation(phi);
  // Cuts the arc into pieces of at most 90 degrees, so 200 is drawn as 90, 90 and 20. A rest of
  // one degree or less is left to the closing LineTo.
  while (delta > 1 || delta < -1) {
    float piece, m, next_theta = theta, rest = 0;
    bool forward;
    if (delta > 90) {
      piece = 90, m = theta - 45, next_theta = theta - 90, rest = delta - 90, forward = true;
    } else if (delta < -90) {
      piece = 90, m = theta + 45, next_theta = theta + 90, rest = delta + 90, forward = false;
    } else if (delta > 0) {
      piece = delta, m = theta - delta / 2, forward = true;
    } else {
      piece = -delta, m = theta + piece / 2, forward = false;
    }
    const float half = piece / 2 * DEGREES_TO_RADIANS;
    const float ca = RasterCos(half), sa = RasterSin(half);
    // Controls for a unit-circle arc lying evenly about the x axis. For 90 degrees they are about
    // (1.098, 0.317) and its mirror image.
    const float control_x = (4 - ca) / 3;
    const float control_y = (1 - ca) * (3 - ca) / (3 * sa);
    float pts[4][2] = {{ca, sa}, {control_x, control_y}, {control_x, -control_y}, {ca, -sa}};
    AffineTransform rotate_m;
    rotate_m.SetRotation(m);
    for (auto& p : pts) {
      // The order matters: the piece is turned to its place on the unit circle, stretched by the
      // radii along the ellipse's own axes, and only then tilted by phi and moved to the centre.
      rotate_m.TransformPoint(&p[0], &p[1]);
      p[0] *= rx;
      p[1] *= ry;
      rotate_phi.TransformPoint(&p[0], &p[1]);
      p[0] += cx;
      p[1] += cy;
    }
    // The points run towards smaller angles, so a piece going the other way is taken from back to
    // front.
    const float* end = forward ? pts[3] : pts[0];
    const float* first = forward ? pts[1] : pts[2];
    const float* second = forward ? pts[2] : pts[1];
    // The last piece ends exactly on (x, y) instead of a rounded value, and the LineTo after the
    // loop is then dropped as a repeat.
    const float end_x = rest == 0 ? x : end[0], end_y = rest == 0 ? y : end[1];
    RETURN_IF_ERROR(CubicTo(end_x, end_y, first[0], first[1], second[0], second[1], tolerance));
    theta = next_theta;
    delta = rest;
  }
  return LineTo(x, y);
}

void VectorPath::SyncBefore(uint32_t i) {
  // Only the first point of a later block has a copied predecessor; block 0 starts with the path's
  // own start.
  if (i == 0 || i % BLOCK_POINTS != 0) return;
  const float* last = Point(i - 1);
  float* before = blocks_[i / BLOCK_POINTS]->coords;
  before[0] = last[0];
  before[1] = last[1];
}

// The result points at four floats inside the block, start x and y and then end x and y, and dies
// with the block.
const float* VectorPath::GetSegment(uint32_t i) {
  SyncBefore(i);
  return blocks_[i / BLOCK_POINTS]->coords + 2 * (i % BLOCK_POINTS);
}

const float* VectorPath::GetFillSegment(uint32_t i) { return (Flags(i) & PATH_MOVE) ? nullptr : GetSegment(i); }

float VectorPath::GetSegmentLength(uint32_t i) {
  // lengths[0] is measured from the copied point, so that copy is refreshed first.
  SyncBefore(i - i % BLOCK_POINTS);
  PointBlock* block = blocks_[i / BLOCK_POINTS];
  const uint32_t position = i % BLOCK_POINTS;
  // Lengths are cached as an unbroken run from the front of the block. With two known, asking for
  // position 5 computes 2 to 5 and leaves six.
  for (uint32_t p = block->lengthCount; p <= position; ++p) {
    const float* s = block->coords + 2 * p;
    block->lengths[p] = Distance(s[0], s[1], s[2], s[3]);
  }
  block->lengthCount = std::max(block->lengthCount, position + 1);
  return block->lengths[position];
}

int32_t VectorPath::IsFigureClosed() const {
  // A figure without segments counts as closed.
  if (figureStart >= pointCount) return 1;
  const float* first = Before(figureStart);
  const float* last = LastPoint();
  return first[0] == last[0] && first[1] == last[1] ? 1 : 0;
}

void VectorPath::GetBounds(float* x, float* y, float* width, float* height) const {
  // The box starts inside out, so a path without a drawn segment answers (10000, 10000) with width
  // and height -20000.
  float min_x = 10000, min_y = 10000, max_x = -10000, max_y = -10000;
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (Flags(i) & PATH_MOVE) continue;
    for (const float* p : {Before(i), Point(i)}) {
      min_x = std::min(min_x, p[0]);
      min_y = std::min(min_y, p[1]);
      max_x = std::max(max_x, p[0]);
      max_y = std::max(max_y, p[1]);
    }
  }
  *x = min_x;
  *y = min_y;
  *width = max_x - min_x;
  *height = max_y - min_y;
}

bool VectorPath::ContainsPoint(float px, float py, bool even_odd) const {
  int32_t down = 0, up = 0;
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (Flags(i) & PATH_MOVE) continue;
    const float* p = Before(i);
    const float* q = Point(i);
    const float x0 = p[0], y0 = p[1], x1 = q[0], y1 = q[1];
    // One end belongs to the segment and the other does not, so a vertex shared by two segments at
    // height py is not counted twice. Horizontal segments drop out.
    if (!((y0 < py && y1 >= py) || (y0 >= py && y1 < py))) continue;
    const bool first_higher = y0 > y1;
    const float hx = first_higher ? x0 : x1, hy = first_higher ? y0 : y1;
    const float lx = first_higher ? x1 : x0, ly = first_higher ? y1 : y0;
    // Skips segments to the left of the point, which leaves those crossed by a ray towards larger
    // x. A point exactly on the segment counts.
    if ((py - hy) * (lx - hx) - (px - hx) * (ly - hy) > 0) continue;
    if (y0 > y1) {
      ++down;
    } else {
      ++up;
    }
  }
  // For two nested squares drawn the same way, a point in the inner one meets two crossings in one
  // direction: outside by even-odd, inside by winding.
  return even_odd ? ((down + up) & 1) != 0 : down != up;
}

bool VectorPath::IntersectsRect(float left, float top, float right, float bottom, bool even_odd) const {
  auto outcode = [&](float x, float y) {
    // Bits 1 and 2 stand for left and right, 4 and 8 for above and below; 0 is inside or on the
    // border.
    int32_t code = x < left ? 1 : x > right ? 2 : 0;
    return code | (y < top ? 4 : y > bottom ? 8 : 0);
  };
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (Flags(i) & PATH_MOVE) continue;
    const float* p = Before(i);
    const float* q = Point(i);
    const float segment[4] = {p[0], p[1], q[0], q[1]};
    const int32_t code0 = outcode(segment[0], segment[1]);
    const int32_t code1 = outcode(segment[2], segment[3]);
    // Both ends lie beyond the same side, so the segment cannot touch the rectangle.
    if (code0 & code1) continue;
    if (code0 == 0 || code1 == 0) return true;
    const int32_t c = code0 | code1;
    if (c & 3) {
      const float edge_x = (c & 1) ? left : right;
      if (CrossesStrictly(segment, edge_x, top, edge_x, bottom)) return true;
    }
    if (c & 12) {
      const float edge_y = (c & 4) ? top : bottom;
      if (CrossesStrictly(segment, left, edge_y, right, edge_y)) return true;
    }
  }
  // A rectangle lying wholly inside the path meets no segment, so one corner is tested against the
  // fill.
  return ContainsPoint(left, top, even_odd);
}

bool VectorPath::IsInsideRect(float left, float top, float right, float bottom) const {
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (Flags(i) & PATH_MOVE) continue;
    for (const float* p : {Before(i), Point(i)}) {
      // Points on the border count as inside, and a path with no drawn segment is inside any
      // rectangle.
      if (p[0] < left || p[0] > right || p[1] < top || p[1] > bottom) return false;
    }
  }
  return true;
}

Status VectorPath::Transform(const AffineTransform& m) {
  // Checked before any point changes, so a refused matrix leaves the path untouched.
  if (!m.IsFinite()) return STATUS_ERROR;
  if (!hasCurrentPoint || !blockCount) return STATUS_OK;
  for (uint32_t k = 0; k < blockCount; ++k) {
    // Blocks beyond the last point hold nothing in use. Block 0 is still handled when there are no
    // points, because it holds the start.
    if (k > 0 && uint64_t{k} * BLOCK_POINTS >= pointCount) break;
    PointBlock* block = blocks_[k];
    block->lengthCount = 0;
    // The copied point at the head of each block is transformed along with the points, and cached
    // lengths no longer hold.
    m.TransformPoint(&block->coords[0], &block->coords[1]);
    const uint32_t first = k * BLOCK_POINTS;
    const uint32_t end = std::min<uint32_t>(pointCount, first + BLOCK_POINTS);
    for (uint32_t i = first; i < end; ++i) {
      float* point = MutablePoint(i);
      m.TransformPoint(&point[0], &point[1]);
    }
  }
  return STATUS_OK;
}
