// Stroke outlines and dashes of vector paths.
#include <algorithm>
#include <cmath>

#include "core/graphics/raster/raster_math.h"
#include "core/graphics/raster/vector_path.h"

namespace {

// The most points a dashed path may take.
constexpr double MAX_DASH_POINTS = double(1 << 22);

struct Vec {
  float x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

// Solves by cross products: u / den is the crossing's position along p0-p1 and v / den its
// position along p2-p3. With (0,0)-(4,0) and (1,-1)-(1,1), den is 8, u is 2 and v is 4, so the
// crossing lies a quarter along the first and halfway along the second, at (1,0). out is written
// only on success.
bool IntersectLines(const float* p0, const float* p1, const float* p2, const float* p3, float* out, bool unbounded) {
  // Segments that already share p1 = p2 or p0 = p3 count as not crossing, even unbounded, so a
  // straight joint yields no miter tip.
  if ((p1[0] == p2[0] && p1[1] == p2[1]) || (p0[0] == p3[0] && p0[1] == p3[1])) return false;
  const float d1x = p1[0] - p0[0], d1y = p1[1] - p0[1];
  const float d2x = p3[0] - p2[0], d2y = p3[1] - p2[1];
  float den = d2y * d1x - d2x * d1y;
  if (den == 0) return false;
  float u = (p0[1] - p2[1]) * d2x - (p0[0] - p2[0]) * d2y;
  float v = (p0[1] - p2[1]) * d1x - (p0[0] - p2[0]) * d1y;
  if (!unbounded) {
    // Flipping all three signs keeps both ratios and makes den positive, so the range test below
    // needs no division.
    if (den < 0) {
      u = -u;
      v = -v;
      den = -den;
    }
    if (u <= 0 || u >= den || v <= 0 || v >= den) return false;
  }
  out[0] = p0[0] + d1x * (u / den);
  out[1] = p0[1] + d1y * (u / den);
  return true;
}

// The normal is (dy, -dx) scaled to half the line width: (0,0)-(10,0) at width 2 gives (0,-1). The
// caller passes the segment's own length, which is divided by here.
bool VectorPath::GetSegmentNormal(const float* s, float length, float* x, float* y) const {
  if (length == 0) return false;
  const float h = lineWidth / 2;
  *x = (s[3] - s[1]) * h / length;
  *y = (s[0] - s[2]) * h / length;
  return true;
}

bool VectorPath::GetSegmentTangent(const float* s, float length, float* x, float* y) const {
  if (length == 0) return false;
  const float h = lineWidth / 2;
  *x = (s[2] - s[0]) * h / length;
  *y = (s[3] - s[1]) * h / length;
  return true;
}

// Sign of the cross product of s and next. From (0,0)-(10,0) into (10,0)-(10,10) it is 100, so +n,
// here pointing to (0,-1), is the outside of the turn. A straight joint gives 0 and counts as
// outer.
bool VectorPath::IsOuterTurnForward(const float* next, const float* s) {
  return (s[2] - s[0]) * (next[3] - next[1]) - (s[3] - s[1]) * (next[2] - next[0]) >= 0;
}

// Strictly below 0, the complement of the forward test, so at each joint exactly one of the two
// passes draws the join and the other treats its side as inner.
bool VectorPath::IsOuterTurnBackward(const float* previous, const float* s) {
  return (previous[2] - previous[0]) * (s[3] - s[1]) - (previous[3] - previous[1]) * (s[2] - s[0]) < 0;
}

// Extends the two offset edges to their crossing and adds that tip to the outline. STATUS_ERROR
// here tells the caller to fall back to a bevel, not to give up.
Status VectorPath::AddMiterJoin(VectorPath* outline, const float* first, const float* second, const float* o1,
                                const float* o2) const {
  const float a[2] = {first[0] + o1[0], first[1] + o1[1]}, j1[2] = {first[2] + o1[0], first[3] + o1[1]};
  const float j2[2] = {second[0] + o2[0], second[1] + o2[1]}, c[2] = {second[2] + o2[0], second[3] + o2[1]};
  float x[2];
  if (!IntersectLines(a, j1, j2, c, x, true)) return STATUS_ERROR;
  const float dx = x[0] - first[2], dy = x[1] - first[3];
  // Compares squares to avoid a root: twice the tip's distance from the joint, over the line
  // width, against the limit. A right angle at width 2 has its tip at squared distance 2, giving 4
  // * 2 / 4 = 2, so a limit of 1.5 (2.25) passes and 1.4 (1.96) does not.
  if (4 * (dx * dx + dy * dy) / (lineWidth * lineWidth) > miterLimit * miterLimit) return STATUS_ERROR;
  return outline->LineTo(x[0], x[1]);
}

Status VectorPath::StrokeToOutline(VectorPath* outline, float tolerance, uint32_t first) {
  if (pointCount <= first) return STATUS_ERROR;
  // StrokeFigure reads the tolerance from this member for its round joins and caps, so it has to
  // be set before the loop.
  strokeTolerance_ = tolerance;
  // This changes the path being stroked: an open figure gets a hidden closing edge, which is how
  // StrokeFigure recognises the two ends that need caps. It runs before pointCount is used below,
  // since closing can add a point.
  if (pointCount > 1) RETURN_IF_ERROR(CloseFigure(false));
  // With a nonzero first, the new outlines are appended to what outline already holds, and its
  // stroke parameters stay as they are.
  if (first == 0) {
    RETURN_IF_ERROR(outline->Reset(2 * pointCount));
    outline->lineJoin = lineJoin;
    outline->lineCap = lineCap;
    outline->miterLimit = miterLimit;
    outline->lineWidth = lineWidth;
  }
  const float h = lineWidth / 2;
  uint32_t b = first;
  while (true) {
    while (b < pointCount && (Flags(b) & PATH_MOVE)) ++b;
    if (b >= pointCount) return STATUS_OK;
    uint32_t e = pointCount;
    if (hasSeveralFigures) {
      e = b + 1;
      while (e < pointCount && !(Flags(e) & PATH_MOVE)) ++e;
    }
    // A lone segment has no joints, so its outline is written directly as a box around it. Square
    // caps push the corners out by t: (0,0)-(10,0) at width 2 gives (-1,-1), (11,-1), (11,1),
    // (-1,1). For the other caps t stays zero.
    if (e == b + 1) {
      if (!(Flags(b) & PATH_HIDDEN)) {
        const float* s = GetSegment(b);
        const float length = GetSegmentLength(b);
        if (length == 0) return STATUS_OK;
        Vec n{0, 0}, t{0, 0};
        GetSegmentNormal(s, length, &n.x, &n.y);
        if (lineCap == LINE_CAP_SQUARE) GetSegmentTangent(s, length, &t.x, &t.y);
        const Vec a{s[0], s[1]}, bb{s[2], s[3]};
        const Vec p0 = a - t + n, p1 = bb + t + n, p2 = bb + t - n, p3 = a - t - n;
        RETURN_IF_ERROR(outline->MoveTo(p0.x, p0.y));
        RETURN_IF_ERROR(outline->LineTo(p1.x, p1.y));
        if (lineCap == LINE_CAP_ROUND) {
          const Vec end = bb - n;
          RETURN_IF_ERROR(outline->ArcTo(end.x, end.y, h, h, 0, true, true, tolerance));
        } else {
          RETURN_IF_ERROR(outline->LineTo(p2.x, p2.y));
        }
        RETURN_IF_ERROR(outline->LineTo(p3.x, p3.y));
        // The second half circle ends on the starting corner itself, so only the straight-edged
        // caps need an explicit close.
        if (lineCap == LINE_CAP_ROUND) {
          const Vec start = a + n;
          RETURN_IF_ERROR(outline->ArcTo(start.x, start.y, h, h, 0, true, true, tolerance));
        } else {
          RETURN_IF_ERROR(outline->CloseFigure(true));
        }
      }
    } else {
      RETURN_IF_ERROR(StrokeFigure(outline, b, e));
    }
    // Point e is either a move or past the end, so nothing to stroke is skipped.
    b = e + 1;
  }
}

// Walks points b to e - 1 twice: forward along the +n side, then backward along the -n side. At a
// hidden neighbour a cap carries the outline across to the other side, so an open figure becomes
// one loop; a closed one gives two loops of opposite direction. Neighbours wrap around within the
// figure.
Status VectorPath::StrokeFigure(VectorPath* outline, uint32_t b, uint32_t e) {
  const float h = lineWidth / 2;
  auto prev = [&](uint32_t i) { return i == b ? e - 1 : i - 1; };
  auto next = [&](uint32_t i) { return i == e - 1 ? b : i + 1; };
  auto hidden = [&](uint32_t i) { return (Flags(i) & PATH_HIDDEN) != 0; };
  // Segment i as four floats that stay valid while the outline grows.
  struct Seg {
    float p[4];
    Vec n, t;
    Vec a() const { return {p[0], p[1]}; }
    Vec b() const { return {p[2], p[3]}; }
  };
  auto segment = [&](uint32_t i) {
    Seg s;
    const float* raw = GetSegment(i);
    std::copy(raw, raw + 4, s.p);
    const float length = GetSegmentLength(i);
    // Zeroed first because the two calls below leave their outputs alone for a segment of length
    // 0.
    s.n = {0, 0};
    s.t = {0, 0};
    GetSegmentNormal(s.p, length, &s.n.x, &s.n.y);
    GetSegmentTangent(s.p, length, &s.t.x, &s.t.y);
    return s;
  };
  auto line = [&](Vec v) { return outline->LineTo(v.x, v.y); };
  auto arc = [&](Vec v, bool large) { return outline->ArcTo(v.x, v.y, h, h, 0, large, true, strokeTolerance_); };
  auto bounded = [](Vec p0, Vec p1, Vec p2, Vec p3, Vec* out) {
    const float a[2] = {p0.x, p0.y}, b1[2] = {p1.x, p1.y}, c[2] = {p2.x, p2.y}, d[2] = {p3.x, p3.y};
    float x[2];
    if (!IntersectLines(a, b1, c, d, x, false)) return false;
    *out = {x[0], x[1]};
    return true;
  };

  const Seg first = segment(b);
  // A provisional start. In a closed figure the true start is known only once the last joint has
  // been worked out, and it is patched in after the pass.
  RETURN_IF_ERROR(outline->MoveTo(first.p[0] + first.n.x, first.p[1] + first.n.y));
  // The point before index s1 is the one just set, even when it is the path's start point and s1
  // is 0.
  const uint32_t s1 = outline->pointCount;

  for (uint32_t i = b; i < e; ++i) {
    if (hidden(i)) continue;
    const Seg s = segment(i);
    const Vec A = s.a(), B = s.b(), n = s.n, t = s.t;
    if (hidden(prev(i))) RETURN_IF_ERROR(outline->JumpTo((A + n).x, (A + n).y));
    if (hidden(next(i))) {
      if (lineCap == LINE_CAP_SQUARE) {
        RETURN_IF_ERROR(line(B + t + n));
        RETURN_IF_ERROR(line(B + t - n));
        RETURN_IF_ERROR(line(B - n));
      } else if (lineCap == LINE_CAP_ROUND) {
        RETURN_IF_ERROR(line(B + n));
        RETURN_IF_ERROR(arc(B - n, true));
      } else {
        RETURN_IF_ERROR(line(B + n));
        RETURN_IF_ERROR(line(B - n));
      }
      continue;
    }
    const Seg o = segment(next(i));
    const Vec C = o.b(), n2 = o.n;
    if (IsOuterTurnForward(o.p, s.p)) {
      if (lineJoin == LINE_JOIN_ROUND) {
        RETURN_IF_ERROR(line(B + n));
        RETURN_IF_ERROR(arc(B + n2, false));
      } else {
        bool mitred = false;
        if (lineJoin == LINE_JOIN_MITER) {
          const float o1[2] = {n.x, n.y}, o2[2] = {n2.x, n2.y};
          const Status miter = AddMiterJoin(outline, s.p, o.p, o1, o2);
          // STATUS_ERROR only means that no miter was drawn; other errors, such as running out of
          // memory, end the stroke.
          if (miter.IsError() && miter != STATUS_ERROR) return miter;
          mitred = miter.IsOk();
        }
        if (!mitred) {
          RETURN_IF_ERROR(line(B + n));
          RETURN_IF_ERROR(line(B + n2));
        }
      }
      continue;
    }
    Vec x;
    // On the inner side the two offset edges normally cross, and the crossing alone replaces both
    // ends. At width 10 with A (0,0), B (20,0), C (20,-20), they meet at (15,-5). With C at
    // (20,-3) the second edge is too short to reach, and the cases below apply.
    if (bounded(A + n, B + n, B + n2, C + n2, &x)) {
      RETURN_IF_ERROR(line(x));
      continue;
    }
    Vec p = B + n;
    const float along = (C.x - B.x) * n.x + (C.y - B.y) * n.y;
    // along is near 0 when C lies on the line through A and B; no end edge is then tried.
    if (std::fabs(along) > 1.1920899e-5f) {
      Vec y, z;
      // This segment is too short: the next offset edge leaves through the end edge at A, so the
      // outline turns there.
      if (bounded(A + n, A - n, B + n2, C + n2, &y)) {
        p = y;
      } else if (bounded(A + n, B + n, C + n2, C - n2, &z)) {
        RETURN_IF_ERROR(line(B + n));
        RETURN_IF_ERROR(line(z));
        continue;
      }
    }
    RETURN_IF_ERROR(line(p));
    RETURN_IF_ERROR(line(B + n2));
  }

  const bool last_visible = !hidden(e - 1), first_visible = !hidden(b);
  uint32_t s2 = 0;
  if (last_visible) {
    if (first_visible) {
      // The joint between the last and first segments ended the pass, so its final point is where
      // the loop really begins. For a mitred 10 by 10 square from (0,0) at width 2, the start
      // moves from (0,-1) to (-1,-1).
      const float* last = outline->LastPoint();
      float* start = outline->MutableBefore(s1);
      start[0] = last[0];
      start[1] = last[1];
    }
    const Seg l = segment(e - 1);
    // Opens the second loop with a hidden edge, again at a provisional point that is patched after
    // the backward pass.
    RETURN_IF_ERROR(outline->JumpTo(l.p[2] - l.n.x, l.p[3] - l.n.y));
    s2 = outline->pointCount;
  }

  // The test reads i before decrementing it, so the unsigned index stops correctly even when b is
  // 0.
  for (uint32_t i = e; i-- > b;) {
    if (hidden(i)) continue;
    const Seg s = segment(i);
    const Vec A = s.a(), B = s.b(), n = s.n, t = s.t;
    if (hidden(next(i))) RETURN_IF_ERROR(outline->JumpTo((B - n).x, (B - n).y));
    if (hidden(prev(i))) {
      if (lineCap == LINE_CAP_SQUARE) {
        RETURN_IF_ERROR(line(A - t - n));
        RETURN_IF_ERROR(line(A - t + n));
        RETURN_IF_ERROR(line(A + n));
      } else if (lineCap == LINE_CAP_ROUND) {
        RETURN_IF_ERROR(line(A - n));
        RETURN_IF_ERROR(arc(A + n, true));
      } else {
        RETURN_IF_ERROR(line(A - n));
        RETURN_IF_ERROR(line(A + n));
      }
      continue;
    }
    const Seg o = segment(prev(i));
    const Vec P = o.a(), np = o.n;
    if (IsOuterTurnBackward(o.p, s.p)) {
      if (lineJoin == LINE_JOIN_ROUND) {
        RETURN_IF_ERROR(line(A - n));
        RETURN_IF_ERROR(arc(A - np, false));
      } else {
        bool mitred = false;
        if (lineJoin == LINE_JOIN_MITER) {
          // The -n side uses negated normals; the segments stay in path order, as the tip is the
          // same either way.
          const float o1[2] = {-np.x, -np.y}, o2[2] = {-n.x, -n.y};
          const Status miter = AddMiterJoin(outline, o.p, s.p, o1, o2);
          if (miter.IsError() && miter != STATUS_ERROR) return miter;
          mitred = miter.IsOk();
        }
        if (!mitred) {
          RETURN_IF_ERROR(line(A - n));
          RETURN_IF_ERROR(line(A - np));
        }
      }
      continue;
    }
    Vec x;
    if (bounded(A - n, B - n, P - np, A - np, &x)) {
      RETURN_IF_ERROR(line(x));
      continue;
    }
    Vec q = A - n;
    const float along = (A.x - P.x) * n.x + (A.y - P.y) * n.y;
    if (std::fabs(along) > 1.1920899e-5f) {
      Vec y, z;
      if (bounded(B + n, B - n, P - np, A - np, &y)) {
        q = y;
      } else if (bounded(A - n, B - n, P - np, P + np, &z)) {
        RETURN_IF_ERROR(line(A - n));
        RETURN_IF_ERROR(line(z));
        continue;
      }
    }
    RETURN_IF_ERROR(line(q));
    RETURN_IF_ERROR(line(A - np));
  }

  if (last_visible && first_visible) {
    const float* last = outline->LastPoint();
    float* start = outline->MutableBefore(s2);
    start[0] = last[0];
    start[1] = last[1];
  }
  // Returns to the start of the first loop by a hidden edge. For a closed figure this retraces the
  // jump between the loops in reverse, so the two bridging edges cancel in the fill.
  const float* start = outline->Before(s1);
  const float sx = start[0], sy = start[1];
  return outline->JumpTo(sx, sy);
}

Status VectorPath::ApplyDashes(VectorPath* out, float offset, int32_t count, float* dashes, float path_length) {
  if (count < 1 || !std::isfinite(offset) || !std::isfinite(path_length)) return STATUS_ERROR;
  double sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(dashes[i]) || dashes[i] < 0) return STATUS_ERROR;
    sum += dashes[i];
  }
  if (sum <= 0) return STATUS_ERROR;
  // Failures before this point leave out untouched; later ones leave it reset or partly built.
  RETURN_IF_ERROR(out->Reset(pointCount));
  out->lineJoin = lineJoin;
  out->lineCap = lineCap;
  out->miterLimit = miterLimit;
  out->lineWidth = lineWidth;
  if (pointCount == 0 || !hasCurrentPoint) return STATUS_OK;
  RETURN_IF_ERROR(out->MoveTo(blocks_[0]->coords[0], blocks_[0]->coords[1]));
  if (path_length == 0) return STATUS_ERROR;
  double total = 0;
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (!(Flags(i) & PATH_HIDDEN)) total += GetSegmentLength(i);
  }
  // path_length is the length the dashes were written for. If the visible length is 200 and
  // path_length is 100, k is 2 and dashes of 5 and 3 become 10 and 6. They are overwritten, so
  // passing the same array again scales it again. A path with no visible length makes the sum 0
  // and fails.
  if (path_length > 0) {
    const float k = static_cast<float>(total / path_length);
    offset *= k;
    sum = 0;
    for (int32_t i = 0; i < count; ++i) {
      dashes[i] *= k;
      sum += dashes[i];
    }
    if (!(sum > 0) || !std::isfinite(sum)) return STATUS_ERROR;
  }
  // Every dash boundary is a point: refuse what memory could never hold.
  if (total / sum * count + pointCount > MAX_DASH_POINTS) return STATUS_NO_MEMORY;

  // Whole periods of the pattern change nothing (two rounds when the count
  // is odd, since each entry flips drawing).
  const double period = (count & 1) ? 2 * sum : sum;
  // fmod keeps the sign, so the offset may still be negative. With dashes 10 and 6, an offset of
  // 40 becomes 8 and starts in the first dash with 2 left; -4 steps back into the gap and starts
  // with 4 of it left.
  offset = static_cast<float>(std::fmod(static_cast<double>(offset), period));
  int32_t c = 0;
  float r = dashes[0];
  bool drawing = true;
  while (offset < 0) {
    c = c == 0 ? count - 1 : c - 1;
    r = dashes[c];
    offset += r;
    drawing = !drawing;
  }
  while (offset > 0) {
    if (offset < r) {
      r -= offset;
      break;
    }
    offset -= r;
    c = c + 1 == count ? 0 : c + 1;
    r = dashes[c];
    drawing = !drawing;
  }
  // Kept because each hidden segment restarts the pattern from this phase.
  const int32_t start_index = c;
  const float start_remaining = r;
  const bool start_drawing = drawing;

  int32_t index = start_index;
  float remaining = start_remaining;
  bool draw = start_drawing;
  auto emit = [&](float x, float y) { return draw ? out->LineTo(x, y) : out->JumpTo(x, y); };
  for (uint32_t i = 0; i < pointCount; ++i) {
    const float* s = GetSegment(i);
    const float x0 = s[0], y0 = s[1], x1 = s[2], y1 = s[3];
    if (Flags(i) & PATH_HIDDEN) {
      RETURN_IF_ERROR(out->JumpTo(x1, y1));
      index = start_index;
      remaining = start_remaining;
      draw = start_drawing;
      continue;
    }
    const float l = GetSegmentLength(i);
    // When the entry ends exactly at the segment's end, remaining becomes 0 and the switch waits
    // for the next segment of nonzero length, which first emits its own start point.
    if (remaining >= l) {
      RETURN_IF_ERROR(emit(x1, y1));
      remaining -= l;
    } else {
      // m is what is left of the segment and done what is covered. A length of 10 with dashes 4
      // and 3 gives points at 4, 7 and 10, leaving 1 of the second dash for the next segment.
      float m = l, done = 0;
      while (m > 0) {
        float px, py;
        if (remaining >= m) {
          // The end point is copied rather than interpolated, so corners stay exactly on the
          // original points.
          px = x1;
          py = y1;
          remaining -= m;
          m = 0;
        } else {
          m -= remaining;
          px = x0 + (x1 - x0) * (done + remaining) / l;
          py = y0 + (y1 - y0) * (done + remaining) / l;
          done += remaining;
          remaining = 0;
        }
        RETURN_IF_ERROR(emit(px, py));
        if (remaining <= 0) {
          index = index + 1 == count ? 0 : index + 1;
          remaining = dashes[index];
          draw = !draw;
        }
      }
    }
  }
  // The closing edge is visible only if the output begins with a drawn segment. The count is
  // tested first because Flags needs a stored point.
  if (IsFigureClosed()) RETURN_IF_ERROR(out->CloseFigure(out->pointCount > 0 && !(out->Flags(0) & PATH_HIDDEN)));
  return STATUS_OK;
}
