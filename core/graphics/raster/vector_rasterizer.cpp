/*
 * Turns paths and rectangles into rows of coverage and composites those rows into the target
 * surface. FillPath converts path segments into edges listed by starting pixel row, ResolveRow
 * sweeps one row from left to right and sums its samples into coverage_, and BlendSpan applies
 * mask, paint or colour. FillRect skips the sweep and hands BlendSpan a row of full coverage,
 * while ClearRect either borrows FillPath or writes pixels directly. Init has to succeed first,
 * since it makes the shared buffers, and SetTarget has to follow because Init drops the target. A
 * fill relies on the buffers being clear and clears what it used.
 */
#include "core/graphics/raster/vector_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/raster_filter.h"
#include "core/graphics/raster/raster_math.h"

namespace {

// The largest size any buffer of the rasterizer is made for.
constexpr uint32_t MAX_SIZE = 1u << 20;

// For quality q the two logarithms add up to q, so a pixel holds 2^q samples: quality 5 gives 8 by
// 4, which is 32. BlendSpan depends on this when it divides coverage by shifting right by quality.
constexpr int32_t LOG2_XS[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
constexpr int32_t LOG2_YS[9] = {0, 0, 1, 1, 2, 2, 3, 3, 4};

// A sample counts 255 rather than 1, so a pixel's sum shifted by quality is already an alpha. The
// largest sum, 256 samples at quality 8, is 65280 and still fits 16 bits.
uint32_t Inside(uint16_t counter) { return counter ? 255u : 0u; }

// The stride is in bytes, so it is applied before the cast, and the product is formed in 64 bits.
uint32_t* Row32(RasterSurface* surface, int32_t y) {
  return reinterpret_cast<uint32_t*>(surface->GetPixels() + int64_t{y} * surface->GetBytesPerLine());
}

}  // namespace

float SegmentXAtY(const float* s, float y, float slope) {
  // The slope is x per unit of y, so a value this large means an almost horizontal segment, where
  // a tiny change in y moves x a long way. The midpoint stays between the two ends.
  if (slope >= 10000) return (s[0] + s[2]) * 0.5f;
  return (y - s[1]) * slope + s[0];
}

// Colours are not premultiplied. The destination's alpha picks the case: transparent takes the
// source as it is, opaque needs only a linear mix, and anything between has to weigh both colours
// by their alphas.
uint32_t BlendArgb(uint32_t r, uint32_t g, uint32_t b, uint32_t alpha, uint32_t dst) {
  const int32_t da = static_cast<int32_t>(dst >> 24);
  if (da == 0) return alpha << 24 | r << 16 | g << 8 | b;
  const int32_t source[3] = {static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b)};
  const int32_t a = static_cast<int32_t>(alpha);
  uint32_t out;
  if (da == 255) {
    out = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
      const int32_t d = static_cast<int32_t>((dst >> (16 - 8 * i)) & 0xFF);
      // Shifting by 8 divides by 256, so alpha 255 does not quite reach the source: 0 towards 255
      // gives 254. BlendSpan therefore stores fully covered opaque pixels itself.
      out |= static_cast<uint32_t>(d + (((source[i] - d) * a) >> 8)) << (16 - 8 * i);
    }
    return out;
  }
  // Combined alpha of both layers: 128 over 128 gives 256 - 64 = 192. Rounding can push it to 256,
  // as for 254 over 254, hence the limit of 255 below. It is at least da, so the division cannot
  // be by zero.
  const int32_t total = da + a - ((da * a) >> 8);
  out = static_cast<uint32_t>(std::min(total, 255)) << 24;
  for (int i = 0; i < 3; ++i) {
    const int32_t d = static_cast<int32_t>((dst >> (16 - 8 * i)) & 0xFF);
    // Mixes the alpha-weighted colours and divides the weight out again. Source 255 over 0 with
    // both alphas 128 gives 255 * 128 / 192 = 170.
    const int32_t c = ((source[i] - ((d * da) >> 8)) * a + d * da) / total;
    out |= static_cast<uint32_t>(c) << (16 - 8 * i);
  }
  return out;
}

VectorRasterizer::~VectorRasterizer() {
  CoreFree(edges_);
  CoreFree(coverage_);
  CoreFree(sampleGrid_);
  CoreFree(rowEdgeHeads_);
  CoreFree(columnEdgeHeads_);
}

// New buffers are all obtained before an old one is freed, and buffers that already have the right
// size are kept. Success also resets the clip to the whole area and clears the target.
Status VectorRasterizer::Init(uint32_t new_width, uint32_t new_height, int32_t new_quality) {
  if (new_width > MAX_SIZE || new_height > MAX_SIZE) return STATUS_NO_MEMORY;
  // The grid does not depend on the size or quality: 16 by 16 holds the finest sampling, so it is
  // made once.
  if (!sampleGrid_) {
    sampleGrid_ = static_cast<uint16_t*>(CoreAlloc(16 * 16 * sizeof(uint16_t)));
    if (!sampleGrid_) return STATUS_NO_MEMORY;
    std::memset(sampleGrid_, 0, 16 * 16 * sizeof(uint16_t));
  }
  uint16_t* coverage = nullptr;
  int32_t* rows = nullptr;
  int32_t* columns = nullptr;
  const bool new_coverage = !coverage_ || new_width != width;
  const bool new_heads = !rowEdgeHeads_ || !columnEdgeHeads_ || new_width != width || new_height != height;
  // Room for 2 * width + 2 entries: the row ResolveRow sums into, then a scratch row starting at
  // coverage_ + width that BlendSpan uses for masked or faded coverage.
  if (new_coverage) coverage = static_cast<uint16_t*>(CoreAlloc(4 * size_t{new_width} + 4));
  if (new_heads) {
    rows = static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * (size_t{new_height} + 1)));
    columns = static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * (size_t{new_width} + 1)));
  }
  if ((new_coverage && !coverage) || (new_heads && (!rows || !columns))) {
    CoreFree(coverage);
    CoreFree(rows);
    CoreFree(columns);
    return STATUS_NO_MEMORY;
  }
  if (new_coverage) {
    // Clears only the first width + 1 entries. BlendSpan writes the scratch entries before it
    // reads them.
    std::memset(coverage, 0, 2 * size_t{new_width} + 2);
    CoreFree(coverage_);
    coverage_ = coverage;
  }
  if (new_heads) {
    // -1 ends an edge list, so every bucket starts empty.
    std::fill(rows, rows + new_height + 1, -1);
    std::fill(columns, columns + new_width + 1, -1);
    CoreFree(rowEdgeHeads_);
    CoreFree(columnEdgeHeads_);
    rowEdgeHeads_ = rows;
    columnEdgeHeads_ = columns;
  }
  target = nullptr;
  // Quality indexes the LOG2 tables and serves as a shift count, so it must stay within 0 to 8.
  quality = std::clamp(new_quality, 0, MAX_QUALITY);
  width = new_width;
  height = new_height;
  SetClip(0, 0, static_cast<float>(width), static_cast<float>(height));
  return STATUS_OK;
}

// The coverage row and the edge buckets are indexed by target pixels without further checks, so a
// surface larger than the Init size is refused. With a null target the fills return STATUS_ERROR.
void VectorRasterizer::SetTarget(RasterSurface* surface) {
  const bool fits = surface && surface->GetWidth() >= 0 && surface->GetHeight() >= 0 &&
                    uint32_t(surface->GetWidth()) <= width && uint32_t(surface->GetHeight()) <= height;
  target = fits ? surface : nullptr;
}

// Intersects the rectangle with the rasterizer's area, taking the far ends from the unclamped
// origin: x = -10 with w = 50 leaves 0 to 40. A rectangle outside can leave the ends reversed,
// which the fills treat as empty.
void VectorRasterizer::SetClip(float x, float y, float w, float h) {
  // Written so that NaN falls back to the whole area.
  clipX0 = x >= 0 ? x : 0;
  clipY0 = y >= 0 ? y : 0;
  clipX1 = x + w <= static_cast<float>(width) ? x + w : static_cast<float>(width);
  clipY1 = y + h <= static_cast<float>(height) ? y + h : static_cast<float>(height);
}

// The mask's first pixel sits at (offsetX, offsetY) in the target. It must cover the whole target,
// so that BlendSpan can read it without bounds checks: a target 100 wide with offset -20 needs a
// mask at least 120 wide. A mask that fails is ignored and the fill goes ahead unmasked.
RasterSurface* VectorRasterizer::UsableMask(RasterSurface* mask) const {
  if (!mask || !target || !mask->GetPixels()) return nullptr;
  if (mask->offsetX > 0 || mask->offsetY > 0) return nullptr;
  if (int64_t{mask->GetWidth()} + mask->offsetX < target->GetWidth()) return nullptr;
  if (int64_t{mask->GetHeight()} + mask->offsetY < target->GetHeight()) return nullptr;
  return mask;
}

void VectorRasterizer::WidenDirty(int32_t x0, int32_t x1, int32_t y) {
  dirtyX0 = std::min(dirtyX0, uint32_t(x0));
  dirtyX1 = std::max(dirtyX1, uint32_t(x1));
  dirtyY0 = std::min(dirtyY0, uint32_t(y));
  dirtyY1 = std::max(dirtyY1, uint32_t(y));
}

Status VectorRasterizer::FillPath(VectorPath* path, RasterSurface* mask) {
  if (!target) return STATUS_ERROR;
  mask = UsableMask(mask);
  if (!target->GetPixels()) return STATUS_ERROR;
  // The box starts at the far corner with its ends at 0, so the first span passed to WidenDirty
  // sets it exactly.
  dirtyX0 = width - 1;
  dirtyY0 = height - 1;
  dirtyX1 = dirtyY1 = 0;

  float right = std::min(static_cast<float>(target->GetWidth()), clipX1);
  float bottom = std::min(static_cast<float>(target->GetHeight()), clipY1);
  float left = clipX0, top = clipY0;
  if (mask) {
    if (mask->dirtyX1 < mask->dirtyX0 || mask->dirtyY1 < mask->dirtyY0) return STATUS_OK;
    left = std::max(left, static_cast<float>(int64_t{mask->dirtyX0} + mask->offsetX));
    // The mask's dirty box has inclusive ends, while right and bottom are exclusive, hence the 1
    // added. A dirtyX1 of 9 with offset -2 gives a right end of 8.
    right = std::min(right, static_cast<float>(int64_t{mask->dirtyX1} + mask->offsetX + 1));
    top = std::max(top, static_cast<float>(int64_t{mask->dirtyY0} + mask->offsetY));
    bottom = std::min(bottom, static_cast<float>(int64_t{mask->dirtyY1} + mask->offsetY + 1));
  }
  // The negated comparisons also treat a NaN bound as empty.
  if (!(right > left) || !(bottom > top) || path->GetPointCount() == 0) return STATUS_OK;
  mask_ = mask;

  RETURN_IF_ERROR(path->CloseFigure(false));
  // Counted after closing, so the table is sized for the closed path. A segment adds at most one
  // edge, so one entry per point is enough.
  const uint32_t point_count = path->GetPointCount();
  if (point_count > edgeCapacity_ || !edges_) {
    // The old edges are not needed, so they are freed before the larger table is requested.
    // Pointer and capacity are reset first, which keeps them consistent if the allocation fails.
    CoreFree(edges_);
    edges_ = nullptr;
    edgeCapacity_ = 0;
    if (uint64_t{point_count} * sizeof(RasterEdge) > INT32_MAX) return STATUS_NO_MEMORY;
    edges_ = static_cast<RasterEdge*>(CoreAlloc(sizeof(RasterEdge) * point_count));
    if (!edges_) return STATUS_NO_MEMORY;
    edgeCapacity_ = point_count;
  }

  const int32_t log2_xs = LOG2_XS[quality], log2_ys = LOG2_YS[quality];
  const int32_t xs = 1 << log2_xs, ys = 1 << log2_ys;
  firstColumn_ = FloorToInt(left);
  // Only columns that end within the clip are filled at the far side: a right end of 10.5 makes
  // column 9 the last, while a left end of 2.5 starts at column 2.
  lastColumn_ = FloorToInt(right) - 1;
  const int32_t first_row = FloorToInt(top);
  const int32_t last_row = FloorToInt(bottom) - 1;
  // A clip narrower than a pixel that holds no pixel column or row.
  if (last_row < first_row || lastColumn_ < firstColumn_) return STATUS_OK;
  firstSampleColumn_ = firstColumn_ * xs;
  lastSampleColumn_ = (lastColumn_ + 1) * xs - 1;
  const int32_t first_sub = first_row * ys;
  const int32_t last_sub = (last_row + 1) * ys - 1;

  int32_t min_row = last_row, max_row = first_row;
  int32_t edge_count = 0;
  for (uint32_t i = 0; i < point_count; ++i) {
    const float* s = path->GetFillSegment(i);
    // A horizontal segment crosses no sub-scanline and cannot change the winding.
    if (!s || s[1] == s[3]) continue;
    if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]) || !std::isfinite(s[3])) continue;
    const bool upward = s[1] > s[3];
    const float ya = upward ? s[3] : s[1], yb = upward ? s[1] : s[3];
    // Sub-scanline k has its centre at (k + 0.5) / ys, and rounding picks the first centre past
    // the end. With ys = 4, a segment from y 1.0 to 2.5 covers 4 to 9. Because sub_end is
    // exclusive, segments that share an end do not both count the same sub-scanline.
    const int32_t sub_first = TruncToInt(ya * static_cast<float>(ys) + 0.5f);
    const int32_t sub_end = TruncToInt(yb * static_cast<float>(ys) + 0.5f);
    const int32_t start = std::max(sub_first, first_sub);
    // Drops segments that lie outside the clip vertically or pass between two centres.
    if (start > last_sub || start > sub_end - 1) continue;
    RasterEdge& e = edges_[edge_count];
    e.first = start;
    // The last sub-scanline is not clipped to the bottom. It is never negative here, as it is at
    // least start, so bit 31 is free for the direction.
    e.last = uint32_t(sub_end - 1) | (upward ? UPWARD : 0);
    const float slope = (s[2] - s[0]) / (s[3] - s[1]);
    e.x = SegmentXAtY(s, (static_cast<float>(start) + 0.5f) / static_cast<float>(ys), slope) * static_cast<float>(xs);
    e.step = slope * (static_cast<float>(xs) / static_cast<float>(ys));
    // ResolveRow adds ys steps before it uses an edge, so x is moved back by that much plus the
    // offset of start within its row. With ys = 4 and start = 6 that is 6 steps: adding 4 gives x
    // at sub-scanline 4, and 2 more give x at 6.
    e.x = e.x - static_cast<float>(ys + (start & (ys - 1))) * e.step;
    const int32_t row = start >> log2_ys;
    e.next = rowEdgeHeads_[row];
    rowEdgeHeads_[row] = edge_count++;
    min_row = std::min(min_row, row);
    max_row = std::max(max_row, (sub_end - 1) >> log2_ys);
  }
  // Edges may run on below the clip, but rows past last_row must not be resolved.
  max_row = std::min(max_row, last_row);

  int32_t active = -1;
  // Visiting every row from the first to the last also empties the row buckets, which the next
  // fill expects.
  for (int32_t r = min_row; r <= max_row; ++r) ResolveRow(r, &active);
  // Edges still active ended below the clip or lay right of it.
  if (dirtyX1 >= dirtyX0 && dirtyY1 >= dirtyY0) {
    target->MarkDirty(int32_t(dirtyX0), int32_t(dirtyX1), int32_t(dirtyY0), int32_t(dirtyY1));
  }
  return STATUS_OK;
}

// Adds the edges that start in this row to the active list, buckets the active edges by column,
// then sweeps the columns while keeping a winding count per sub-scanline. The finished span is
// blended and its coverage cleared. Edges are relinked through their single next index, so an edge
// is in one list at a time.
void VectorRasterizer::ResolveRow(int32_t r, int32_t* active) {
  const int32_t log2_xs = LOG2_XS[quality], log2_ys = LOG2_YS[quality];
  const int32_t xs = 1 << log2_xs, ys = 1 << log2_ys;
  const int32_t row_sub = r * ys;

  for (int32_t e = rowEdgeHeads_[r]; e >= 0;) {
    const int32_t next = edges_[e].next;
    edges_[e].next = *active;
    *active = e;
    e = next;
  }
  rowEdgeHeads_[r] = -1;

  // Advance every active edge to this row and bucket it by its leftmost
  // column.
  int32_t left_end = INT32_MAX, right_end = INT32_MIN;
  // Points at the index that leads to the current edge, so an edge can be unlinked without
  // tracking its predecessor.
  int32_t* link = active;
  while (*link >= 0) {
    RasterEdge& e = edges_[*link];
    const int32_t index = *link;
    if (int32_t(e.last & ~UPWARD) < row_sub) {
      *link = e.next;
      continue;
    }
    // From here x belongs to the row's first sub-scanline, even for an edge that starts further
    // down in the row.
    e.x += static_cast<float>(ys) * e.step;
    const int32_t a = std::max(e.first - row_sub, 0);
    const int32_t b = std::min(int32_t(e.last & ~UPWARD) - row_sub, ys - 1);
    const float xa = e.x + static_cast<float>(a) * e.step, xb = e.x + static_cast<float>(b) * e.step;
    const float smallest = e.step < 0 ? xb : xa, largest = e.step < 0 ? xa : xb;
    const int32_t min_sample = FloorToInt(smallest);
    // An edge wholly right of the clip stays active because it may slant back in on a later row.
    // The span is stretched to the last column, since the shape may be filled all the way up to
    // this edge.
    if (min_sample > lastSampleColumn_) {
      left_end = std::min(left_end, lastColumn_);
      right_end = lastColumn_;
      link = &e.next;
      continue;
    }
    // Edges left of the clip are pulled into the first column instead of being dropped, because
    // they still set the winding for everything to their right.
    const int32_t column = std::max(min_sample, firstSampleColumn_) >> log2_xs;
    const int32_t max_column = std::min(TruncToInt(largest + 0.5f) >> log2_xs, lastColumn_);
    *link = e.next;
    e.next = columnEdgeHeads_[column];
    columnEdgeHeads_[column] = index;
    left_end = std::min(left_end, column);
    right_end = std::max({right_end, column, max_column});
  }
  if (left_end > right_end) return;

  // One winding count per sub-scanline, kept across columns. Carry is the coverage of a pixel that
  // no edge touches, given the current counts.
  uint16_t counters[16] = {};
  uint32_t carry = 0;
  int32_t pending = -1;
  for (int32_t c = left_end; c <= right_end; ++c) {
    // The pixel's edges: those bucketed here, then those pending from the left.
    int32_t list = columnEdgeHeads_[c];
    columnEdgeHeads_[c] = -1;
    if (list < 0) {
      list = pending;
    } else {
      int32_t tail = list;
      while (edges_[tail].next >= 0) tail = edges_[tail].next;
      edges_[tail].next = pending;
    }
    pending = -1;
    if (list < 0) {
      // Without edges in the pixel its coverage equals the carry, so the interior of a shape costs
      // one addition per pixel.
      coverage_[c] = uint16_t(coverage_[c] + carry);
      continue;
    }
    const int32_t column_sample = c * xs;
    // With a single edge the sample grid is not needed: coverage starts from the carry and is
    // corrected at each crossing.
    const bool single = edges_[list].next < 0;
    if (single) coverage_[c] = uint16_t(coverage_[c] + carry);
    for (int32_t e = list; e >= 0; e = edges_[e].next) {
      const RasterEdge& edge = edges_[e];
      const int32_t a = std::max(edge.first - row_sub, 0);
      const int32_t b = std::min(int32_t(edge.last & ~UPWARD) - row_sub, ys - 1);
      // 0xFFFF acts as -1 in the wrapping 16-bit counts, so opposite directions cancel out.
      const uint16_t delta = (edge.last & UPWARD) ? 1 : 0xFFFF;
      for (int32_t j = a; j <= b; ++j) {
        int32_t sample = TruncToInt(edge.x + static_cast<float>(j) * edge.step + 0.5f) - column_sample;
        if (sample >= xs) continue;
        // A crossing left of this pixel was already counted in an earlier column. In the first
        // column there was none, so it counts from the pixel's left border.
        if (sample < 0) {
          if (c != left_end) continue;
          sample = 0;
        }
        if (single) {
          const uint32_t before = Inside(counters[j]);
          counters[j] = evenOdd ? uint16_t(counters[j] ^ 1) : uint16_t(counters[j] + delta);
          const uint32_t after = Inside(counters[j]);
          // The crossing changes every sample from here to the pixel's right border. With xs = 4
          // and sample = 1, entering the shape adds 3 * 255 = 765 here and 4 * 255 = 1020 to the
          // carry. Leaving it makes the difference wrap as unsigned, which works out as a
          // subtraction.
          coverage_[c] = uint16_t(coverage_[c] + uint32_t(xs - sample) * (after - before));
          carry += uint32_t(xs) * (after - before);
        } else {
          uint16_t& cell = sampleGrid_[j * 16 + sample];
          cell = evenOdd ? uint16_t(cell ^ 1) : uint16_t(cell + delta);
        }
      }
    }
    // Several edges may cross in any order, so their changes were first gathered in the grid.
    // Summing them from left to right gives each sample's winding. Cells are zeroed as they are
    // read, and the carry is rebuilt from the final counts.
    if (!single) {
      carry = 0;
      for (int32_t j = 0; j < ys; ++j) {
        for (int32_t k = 0; k < xs; ++k) {
          uint16_t& cell = sampleGrid_[j * 16 + k];
          counters[j] = evenOdd ? uint16_t(counters[j] ^ cell) : uint16_t(counters[j] + cell);
          cell = 0;
          coverage_[c] = uint16_t(coverage_[c] + Inside(counters[j]));
        }
        carry += uint32_t(xs) * Inside(counters[j]);
      }
    }
    // Edges with crossings right of this pixel wait for the next column; the
    // others go back to the active list.
    const int32_t next_column_sample = column_sample + xs;
    for (int32_t e = list; e >= 0;) {
      RasterEdge& edge = edges_[e];
      const int32_t next = edge.next;
      const int32_t a = std::max(edge.first - row_sub, 0);
      const int32_t b = std::min(int32_t(edge.last & ~UPWARD) - row_sub, ys - 1);
      const float largest = std::max(edge.x + static_cast<float>(a) * edge.step,
                                     edge.x + static_cast<float>(b) * edge.step);
      // At the last column every edge goes back to the active list, as edges left in pending would
      // be lost when the sweep ends.
      const bool further = c < right_end && TruncToInt(largest + 0.5f) >= next_column_sample;
      int32_t* head = further ? &pending : active;
      edge.next = *head;
      *head = e;
      e = next;
    }
  }

  // BlendSpan may narrow the span, so it gets copies. The clearing below must still cover every
  // column the sweep wrote.
  int32_t x0 = left_end, x1 = right_end;
  BlendSpan(r, &x0, &x1, mask_).Ignore();
  if (x0 <= x1) WidenDirty(x0, x1, r);
  std::memset(coverage_ + left_end, 0, sizeof(uint16_t) * size_t(right_end - left_end + 1));
}

// Coverage comes in as 0 to 255 << quality and is shifted down only when a pixel is written. The
// mask is applied first, then the target format, paint and blendOver choose how the span is
// stored.
Status VectorRasterizer::BlendSpan(int32_t y, int32_t* x0, int32_t* x1, RasterSurface* mask) {
  const int32_t shift = quality;
  uint16_t* cover = coverage_;
  if (mask) {
    // Masked coverage goes to the scratch row so that the first row stays intact, which lets
    // FillRect reuse it for all its rows.
    uint16_t* weighted = coverage_ + width;
    const uint8_t* mask_row = mask->GetPixels() + int64_t{y - mask->offsetY} * mask->GetBytesPerLine();
    for (int32_t x = *x0; x <= *x1; ++x) {
      const int32_t mx = x - mask->offsetX;
      uint32_t weight;
      if (mask->GetFormat() == SURFACE_ALPHA) {
        weight = mask_row[mx];
      } else {
        uint32_t m;
        std::memcpy(&m, mask_row + 4 * int64_t{mx}, 4);
        const uint32_t r = (m >> 16) & 0xFF, g = (m >> 8) & 0xFF, b = m & 0xFF, a = m >> 24;
        // Luminance times alpha. The weights add up to 255, so opaque white gives 255 * 255 * 255
        // / 65025 = 255.
        weight = (54 * r + 183 * g + 18 * b) * a / 65025;
      }
      weighted[x] = uint16_t(uint32_t(coverage_[x]) * weight / 255);
    }
    cover = weighted;
    while (*x0 <= *x1 && cover[*x0] == 0) ++*x0;
    while (*x1 >= *x0 && cover[*x1] == 0) --*x1;
    if (*x0 > *x1) return STATUS_OK;
  }
  if (*x0 > *x1) return STATUS_OK;

  // An alpha surface stores coverage alone and ignores colour and paint. At quality 4, 8 of 16
  // samples give 2040 >> 4 = 127.
  if (target->GetFormat() == SURFACE_ALPHA) {
    uint8_t* row = target->GetPixels() + int64_t{y} * target->GetBytesPerLine();
    for (int32_t x = *x0; x <= *x1; ++x) {
      const uint32_t c = uint32_t(cover[x]) >> shift;
      row[x] = uint8_t(blendOver ? std::min<uint32_t>(255, row[x] + c) : c);
    }
    return STATUS_OK;
  }

  uint32_t* row = Row32(target, y);
  if (paint && blendOver) {
    if (paint->opacity == 0) return STATUS_OK;
    if (paint->opacity < 255) {
      uint16_t* faded = coverage_ + width;
      // Adding 1 to the opacity makes up for dividing by 256: opacity 127 turns a full 4080 into
      // 2040. With a mask, cover is already this scratch row, and each entry is read before it is
      // overwritten.
      for (int32_t x = *x0; x <= *x1; ++x) faded[x] = uint16_t(((paint->opacity + 1u) * cover[x]) >> 8);
      cover = faded;
    }
    paint->FillSpan(row, y, *x0, *x1, cover, shift);
    return STATUS_OK;
  }

  const uint32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  const uint32_t alpha = color >> 24;
  if (blendOver) {
    if (alpha == 0) return STATUS_OK;
    for (int32_t x = *x0; x <= *x1; ++x) {
      const uint32_t c = uint32_t(cover[x]) >> shift;
      if (alpha == 255) {
        if (c >= 255) {
          row[x] = color;
        } else if (c > 0) {
          row[x] = BlendArgb(r, g, b, c, row[x]);
        }
      } else {
        // Full coverage keeps the colour's alpha exactly, since 256 * alpha >> 8 is alpha, and
        // zero coverage yields 0 and leaves the pixel alone.
        const uint32_t faded = ((c + 1) * alpha) >> 8;
        if (faded > 0) row[x] = BlendArgb(r, g, b, faded, row[x]);
      }
    }
    return STATUS_OK;
  }
  for (int32_t x = *x0; x <= *x1; ++x) {
    const uint32_t c = uint32_t(cover[x]) >> shift;
    // A pixel the shape does not touch keeps what it holds.
    if (c == 0) continue;
    const uint32_t pixel = row[x];
    // Replacing swaps the roles: what remains of the old pixel is laid over the new colour.
    // Coverage 127 on an opaque pixel leaves 128 * 255 >> 8 = 127 of it, so clearing to
    // transparent fades the border pixels.
    const uint32_t left = ((255 - std::min<uint32_t>(c, 255)) * (pixel >> 24)) >> 8;
    if (left == 0) {
      row[x] = color;
    } else {
      row[x] = BlendArgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF, left, color);
    }
  }
  return STATUS_OK;
}

Status VectorRasterizer::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, RasterSurface* mask) {
  if (!target) return STATUS_ERROR;
  mask = UsableMask(mask);
  if (!target->GetPixels()) return STATUS_ERROR;
  // Clip borders are rounded outwards here, so a pixel the clip only partly covers is filled
  // whole.
  const int64_t right = CeilToInt(std::min(clipX1, static_cast<float>(target->GetWidth())));
  const int64_t bottom = CeilToInt(std::min(clipY1, static_cast<float>(target->GetHeight())));
  const int64_t left = FloorToInt(clipX0), top = FloorToInt(clipY0);
  if (x >= right || y >= bottom || int64_t{x} + w < left || int64_t{y} + h < top) return STATUS_OK;
  const int32_t x0 = int32_t(std::max<int64_t>(x, left)), x1 = int32_t(std::min<int64_t>(int64_t{x} + w, right) - 1);
  const int32_t y0 = int32_t(std::max<int64_t>(y, top)), y1 = int32_t(std::min<int64_t>(int64_t{y} + h, bottom) - 1);
  if (x1 < x0 || y1 < y0) return STATUS_OK;

  // An opaque colour at full coverage overwrites the pixel whether or not blendOver is set, so the
  // rows can be filled directly.
  if (!mask && !paint && (color >> 24) == 255 && target->GetFormat() == SURFACE_ARGB) {
    for (int32_t row = y0; row <= y1; ++row) std::fill(Row32(target, row) + x0, Row32(target, row) + x1 + 1, color);
    target->MarkDirty(x0, x1, y0, y1);
    return STATUS_OK;
  }
  // Every pixel of the rectangle is fully covered, so one row of coverage serves all rows.
  std::fill(coverage_ + x0, coverage_ + x1 + 1, uint16_t(255u << quality));
  dirtyX0 = width - 1;
  dirtyY0 = height - 1;
  dirtyX1 = dirtyY1 = 0;
  for (int32_t row = y0; row <= y1; ++row) {
    int32_t span0 = x0, span1 = x1;
    BlendSpan(row, &span0, &span1, mask).Ignore();
    if (span0 <= span1) WidenDirty(span0, span1, row);
  }
  if (dirtyX1 >= dirtyX0 && dirtyY1 >= dirtyY0) {
    target->MarkDirty(int32_t(dirtyX0), int32_t(dirtyX1), int32_t(dirtyY0), int32_t(dirtyY1));
  }
  // ResolveRow adds to what coverage_ holds, so the entries must be zero again before the next
  // path.
  std::fill(coverage_ + x0, coverage_ + x1 + 1, uint16_t(0));
  return STATUS_OK;
}

Status VectorRasterizer::ClearRect(float x, float y, float w, float h, uint32_t argb,
                                   const AffineTransform* transform) {
  if (!target) return STATUS_OK;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return STATUS_ERROR;
  // These cases go through FillPath, which handles rotated shapes and 8-bit targets. The path is
  // complete before any state changes, so an early return has nothing to restore.
  if (target->GetFormat() == SURFACE_ALPHA || transform) {
    VectorPath path;
    RETURN_IF_ERROR(path.MoveTo(x, y));
    RETURN_IF_ERROR(path.LineTo(x + w, y));
    RETURN_IF_ERROR(path.LineTo(x + w, y + h));
    RETURN_IF_ERROR(path.LineTo(x, y + h));
    RETURN_IF_ERROR(path.CloseFigure(true));
    if (transform) RETURN_IF_ERROR(path.Transform(*transform));
    const uint32_t saved_color = color;
    PaintServer* saved_paint = paint;
    const bool saved_blend = blendOver;
    color = argb;
    paint = nullptr;
    blendOver = false;
    // The status is held back so that colour, paint and blendOver are restored even when the fill
    // fails.
    const Status status = FillPath(&path, nullptr);
    color = saved_color;
    paint = saved_paint;
    blendOver = saved_blend;
    return status;
  }
  if (!target->GetPixels()) return STATUS_ERROR;
  // The direct route drops fractions, so x = 2.7 starts at pixel 2, and stores argb as it is,
  // without blending.
  const int32_t ix = TruncToInt(x), iy = TruncToInt(y), iw = TruncToInt(w), ih = TruncToInt(h);
  const int64_t top = std::max<int64_t>(FloorToInt(clipY0), iy);
  const int64_t bottom = std::min<int64_t>(int64_t{iy} + ih, CeilToInt(std::min(clipY1, float(target->GetHeight()))));
  const int64_t left = std::max<int64_t>(FloorToInt(clipX0), ix);
  const int64_t right = std::min<int64_t>(int64_t{ix} + iw, CeilToInt(std::min(clipX1, float(target->GetWidth()))));
  // The test on left and right keeps std::fill from getting a reversed range when the clip leaves
  // no columns.
  for (int64_t row = top; row < bottom && left < right; ++row) {
    uint32_t* pixels = Row32(target, int32_t(row));
    std::fill(pixels + left, pixels + right, argb);
  }
  target->MarkDirty(ix, int32_t(std::clamp<int64_t>(int64_t{ix} + iw - 1, INT32_MIN, INT32_MAX)), iy,
                    int32_t(std::clamp<int64_t>(int64_t{iy} + ih - 1, INT32_MIN, INT32_MAX)));
  return STATUS_OK;
}

Status VectorRasterizer::MoveBlock(int32_t x, int32_t y, int32_t w, int32_t n, int32_t dx, int32_t dy) {
  if (!target || !target->GetPixels() || target->GetFormat() != SURFACE_ARGB) return STATUS_OK;
  if (dx == 0 && dy == 0) return STATUS_OK;
  // Both the block and where it goes must lie inside the target.
  int64_t x0 = std::max<int64_t>({x, 0, int64_t{-dx}});
  int64_t y0 = std::max<int64_t>({y, 0, int64_t{-dy}});
  // The source is limited so that its destination fits too: on a target 100 wide, dx = 30 ends the
  // source at 70.
  int64_t x1 = std::min<int64_t>({int64_t{x} + w, target->GetWidth(), int64_t{target->GetWidth()} - dx});
  int64_t y1 = std::min<int64_t>({int64_t{y} + n, target->GetHeight(), int64_t{target->GetHeight()} - dy});
  if (x1 <= x0 || y1 <= y0) return STATUS_OK;
  const int64_t pixels_per_line = target->GetBytesPerLine() / 4;
  uint32_t* pixels = reinterpret_cast<uint32_t*>(target->GetPixels());
  const int64_t rows = y1 - y0;
  for (int64_t i = 0; i < rows; ++i) {
    // Moving down copies the bottom row first, so no source row is overwritten before it is read.
    // Overlap within a row is handled by memmove.
    const int64_t row = dy > 0 ? y1 - 1 - i : y0 + i;
    std::memmove(pixels + (row + dy) * pixels_per_line + x0 + dx, pixels + row * pixels_per_line + x0,
                 size_t(x1 - x0) * 4);
  }
  return STATUS_OK;
}

Status VectorRasterizer::ApplyFilter(RasterFilter* filter, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!target || !target->GetPixels()) return STATUS_ERROR;
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, target->GetWidth());
  const int64_t y1 = std::min<int64_t>(int64_t{y} + h, target->GetHeight());
  if (x1 <= x0 || y1 <= y0) return STATUS_OK;
  filter->Apply(target->GetPixels(), target->GetWidth(), target->GetHeight(), target->GetBytesPerLine(),
                int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0))
      .Ignore();
  // The filter takes a width and height, whereas MarkDirty takes inclusive ends, hence the 1
  // subtracted.
  target->MarkDirty(int32_t(x0), int32_t(x1 - 1), int32_t(y0), int32_t(y1 - 1));
  return STATUS_OK;
}

// Call only after a successful Init, as the buffers are read without null checks. The scratch half
// of coverage_ is left out because it may hold old values between calls.
bool VectorRasterizer::BuffersAreClear() const {
  for (uint32_t x = 0; x < width; ++x) {
    if (coverage_[x] != 0 || columnEdgeHeads_[x] != -1) return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    if (rowEdgeHeads_[y] != -1) return false;
  }
  for (int i = 0; i < 256; ++i) {
    if (sampleGrid_[i] != 0) return false;
  }
  return true;
}
