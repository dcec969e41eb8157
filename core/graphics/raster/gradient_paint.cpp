/*
 * Paints horizontal spans with a linear or radial colour gradient. SetLinear or SetRadial stores
 * the geometry and allocates the stop arrays, the caller fills those in, and FillSpan then sends
 * each span to the matching fill. Both fills turn pixel centres into a parameter t, fold or pad it
 * by spreadX, look up the surrounding stops with FindInterval and blend the mixed colour through
 * WritePaintPixel. Stop offsets must ascend, because FindInterval walks them in order.
 */
#include "core/graphics/raster/gradient_paint.h"

#include <algorithm>
#include <cmath>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/raster_math.h"
#include "core/graphics/raster/vector_rasterizer.h"

namespace {

constexpr float ONE_OVER_255 = 0.003921569f;  // 0x3B808081
// A Newton step is kept while its square lies within this fraction of the
// radicand: the root is then off by under 1/512, below one colour level.
constexpr float NEWTON_SLACK = 1.0f / 256;

uint32_t Coverage(const uint16_t* coverage, int32_t x, int32_t shift) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, so that case counts as no coverage.
  return shift >= 32 ? 0 : uint32_t(coverage[x]) >> shift;
}

}  // namespace

// Combines the colour's alpha with coverage k: alpha 128 and k 127 give e = 128 × 128 >> 8 = 64. A
// full e overwrites the pixel, and e = 0 leaves it alone.
void WritePaintPixel(uint32_t* pixel, uint32_t c, uint32_t k) {
  const uint32_t e = ((c >> 24) * (k + 1)) >> 8;
  if (e >= 255) {
    *pixel = c | 0xFF000000u;
  } else if (e >= 1) {
    *pixel = BlendArgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, e, *pixel);
  }
}

// Mixes two channels per word, from c0 at w = 0 to nearly c1 at 255. A falling channel wraps in
// unsigned arithmetic and the mask brings it back: 200 to 100 at w = 128 gives 150.
uint32_t InterpolateColor(uint32_t c0, uint32_t c1, uint32_t w) {
  const uint32_t rb0 = c0 & 0x00FF00FFu, rb1 = c1 & 0x00FF00FFu;
  const uint32_t ag0 = (c0 >> 8) & 0x00FF00FFu, ag1 = (c1 >> 8) & 0x00FF00FFu;
  const uint32_t rb = (rb0 + (((rb1 - rb0) * w) >> 8)) & 0x00FF00FFu;
  const uint32_t ag = (ag0 + (((ag1 - ag0) * w) >> 8)) & 0x00FF00FFu;
  return rb | ag << 8;
}

GradientPaint::~GradientPaint() {
  CoreFree(stopOffsets);
  CoreFree(stopColors);
}

Status GradientPaint::AllocateStops(uint32_t count) {
  opacity = 255;
  CoreFree(stopOffsets);
  CoreFree(stopColors);
  stopOffsets = nullptr;
  stopColors = nullptr;
  // Stays 0 until both arrays exist, so after a failed allocation FillSpan draws nothing; the
  // destructor frees whichever array was obtained.
  stopCount = 0;
  if (uint64_t{count} * 4 > INT32_MAX) return STATUS_NO_MEMORY;
  const size_t bytes = std::max<size_t>(size_t{count} * 4, 1);
  stopOffsets = static_cast<float*>(CoreAlloc(bytes));
  stopColors = static_cast<uint32_t*>(CoreAlloc(bytes));
  if (!stopOffsets || !stopColors) return STATUS_NO_MEMORY;
  stopCount = count;
  return STATUS_OK;
}

Status GradientPaint::SetLinear(uint32_t count, float x1, float y1, float x2, float y2) {
  RETURN_IF_ERROR(AllocateStops(count));
  isLinear = true;
  const float dx = x2 - x1, dy = y2 - y1;
  const float l = dx * dx + dy * dy;
  // t is the projection on the axis, 0 at the first point and 1 at the second: from (10, 0) to
  // (110, 0), dirX is 0.01 and dirOffset -0.1, so x = 60 gives 0.5. Equal points make t 0
  // everywhere.
  dirX = l == 0 ? 0 : dx / l;
  dirY = l == 0 ? 0 : dy / l;
  dirOffset = -(dirX * x1 + dirY * y1);
  return STATUS_OK;
}

Status GradientPaint::SetRadial(uint32_t count, float center_x, float center_y, float r,
                                float focus_x, float focus_y) {
  RETURN_IF_ERROR(AllocateStops(count));
  isLinear = false;
  centerX = center_x;
  centerY = center_y;
  radius = r;
  focusX = focus_x;
  focusY = focus_y;
  return STATUS_OK;
}

// On return cursor counts the stops before t: offsets 0, 0.5 and 1 with t = 0.7 give cursor 2,
// prev 0.5 and next 1. It carries over between calls, so neighbouring pixels need few steps.
void GradientPaint::FindInterval(float t, uint32_t* cursor, float* prev, float* next) const {
  uint32_t i = *cursor;
  while (i > 0 && stopOffsets[i - 1] > t) --i;
  while (i < stopCount && stopOffsets[i] < t) ++i;
  *cursor = i;
  *prev = i == 0 ? 0 : stopOffsets[i - 1];
  *next = i == stopCount ? 1 : stopOffsets[i];
}

void GradientPaint::FillSpan(uint32_t* row, int32_t y, int32_t x0, int32_t x1,
                             const uint16_t* coverage, int32_t shift) {
  if (x1 < x0 || stopCount == 0) return;
  if (isLinear) {
    FillLinear(row, y, x0, x1, coverage, shift);
  } else {
    FillRadial(row, y, x0, x1, coverage, shift);
  }
}

// Cuts the span into runs over which the colour is constant or changes evenly between two stops,
// so the inner loop only adds a 16.16 step to a stop index.
void GradientPaint::FillLinear(uint32_t* row, int32_t y, int32_t x0, int32_t x1,
                               const uint16_t* coverage, int32_t shift) {
  auto parameter = [&](int32_t x) {
    return dirX * (static_cast<float>(x) + 0.5f) + dirY * (static_cast<float>(y) + 0.5f) +
           dirOffset;
  };
  float t = parameter(x0);
  float dt = x1 > x0 ? (parameter(x1) - t) / static_cast<float>(x1 - x0) : 0;
  const int64_t last_index = int64_t{stopCount - 1} << 16;
  uint32_t cursor = 0;
  int32_t x = x0;
  while (x <= x1) {
    const int32_t left = x1 - x + 1;
    int32_t n = left;
    int64_t index = 0, step = 0;
    const uint32_t* colors = stopColors;
    uint32_t outside = outsideColor;
    const bool wraps = spreadX == SPREAD_REPEAT || spreadX == SPREAD_REFLECT;
    const bool out_of_range = !(t >= 0 && t < 1);
    if (out_of_range && !wraps) {
      // One colour up to where t enters [0, 1).
      if (spreadX == SPREAD_NONE) {
        colors = &outside;
      } else if (t > 0) {
        index = last_index;
      }
      // With t = -0.5 and dt = 0.125 the run lasts 4 pixels and the next one starts at t = 0.
      if (t <= 0 && dt > 0) n = TruncToInt(std::min(std::floor(-t / dt), static_cast<float>(left)));
      if (t >= 1 && dt < 0)
        n = TruncToInt(std::min(std::floor((1 - t) / dt), static_cast<float>(left)));
      n = std::clamp(n, 1, left);
    } else {
      int32_t k = 0;
      if (out_of_range) {
        const float whole = std::floor(t);
        k = TruncToInt(whole);
        t -= whole;
        // Just below a whole number t rounds up to 1: the next period starts.
        if (t >= 1) {
          t = 0;
          ++k;
        }
        if (!(t >= 0)) t = 0, k = 0;  // NaN
      }
      // The mirrored t and dt carry on into later runs. When t then falls to -0.25, k is -1, t
      // becomes 0.75 and then 0.25, and dt turns round again.
      if (spreadX == SPREAD_REFLECT && (k & 1)) {
        t = 1 - t;
        dt = -dt;
      }
      float prev, next;
      FindInterval(t, &cursor, &prev, &next);
      float o = 0;
      if (dt > 0) o = (next - t) / dt;
      if (dt < 0) o = (prev - t) / dt;
      // o is the distance in pixels to the stop ahead, where the run has to end.
      if (dt != 0 && o < static_cast<float>(n)) n = TruncToInt(std::floor(o) + 0.5f);
      n = std::clamp(n, 1, left);
      if (cursor == stopCount) {
        index = last_index;
      } else if (cursor > 0) {
        // Two stops at one offset leave no width to divide by; f = 1 takes the later one.
        const float f = next > prev ? (t - prev) / (next - prev) : 1;
        index = (int64_t{cursor - 1} << 16) + TruncToInt(std::floor(f * 65536) + 0.5f);
        if (n > 1 && dt != 0) {
          const float s = dt > 0 ? (1 - f) / o : -f / o;
          step = TruncToInt(std::floor(s * 65536) + 0.5f);
        }
      }
    }
    for (int32_t i = 0; i < n; ++i, ++x, index += step) {
      const uint32_t k = Coverage(coverage, x, shift);
      if (k == 0) continue;
      // Rounded steps can drift past either end, hence the clamp; the single outside colour has
      // only entry 0.
      const int64_t at = colors == stopColors ? std::clamp<int64_t>(index, 0, last_index) : 0;
      uint32_t c = colors[at >> 16];
      const uint32_t w = uint32_t(at >> 8) & 255;
      if (w && at < last_index) c = InterpolateColor(c, colors[(at >> 16) + 1], w);
      WritePaintPixel(&row[x], c, k);
    }
    t += static_cast<float>(n) * dt;
  }
}

// Works with the focus as origin and the radius as unit. t is the size of the circle through the
// pixel whose centre slides from focus to centre: with the centre at (0.5, 0) and the pixel at
// (1.5, 0), q is 1.5 and t = 2.25 / (0.75 + 1.5) = 1, the outer edge.
void GradientPaint::FillRadial(uint32_t* row, int32_t y, int32_t x0, int32_t x1,
                               const uint16_t* coverage, int32_t shift) {
  const uint32_t last = stopColors[stopCount - 1];
  if (radius < GEOMETRY_EPSILON) {
    for (int32_t x = x0; x <= x1; ++x) {
      row[x] = (last >> 24) == 255 ? last
                                   : BlendArgb((last >> 16) & 0xFF, (last >> 8) & 0xFF, last & 0xFF,
                                               last >> 24, row[x]);
    }
    return;
  }
  float px = static_cast<float>(x0) + 0.5f, py = static_cast<float>(y) + 0.5f;
  fromDevice.TransformPoint(&px, &py);
  float dx = (px - focusX) / radius, dy = (py - focusY) / radius;
  float ddx = 0, ddy = 0;
  // Just the span's two ends are transformed; the pixels between are stepped in equal parts.
  if (x1 > x0) {
    float ex = static_cast<float>(x1) + 0.5f, ey = static_cast<float>(y) + 0.5f;
    fromDevice.TransformPoint(&ex, &ey);
    ddx = ((ex - focusX) / radius - dx) / static_cast<float>(x1 - x0);
    ddy = ((ey - focusY) / radius - dy) / static_cast<float>(x1 - x0);
  }
  const float cx = (centerX - focusX) / radius, cy = (centerY - focusY) / radius;
  const bool coincident = std::fabs(focusX - centerX) < GEOMETRY_EPSILON &&
                          std::fabs(focusY - centerY) < GEOMETRY_EPSILON;
  const bool far_focus = cx * cx + cy * cy > 0.81f;
  float q = RasterSqrt(dx * dx + dy * dy);
  uint32_t cursor = 0;
  for (int32_t x = x0; x <= x1; ++x, dx += ddx, dy += ddy) {
    const uint32_t k = Coverage(coverage, x, shift);
    if (k == 0) continue;
    const float length2 = dx * dx + dy * dy;
    const float cross = cx * dy - cy * dx;
    const float radicand = coincident ? length2 : std::max(0.0f, length2 - cross * cross);
    if (std::fabs(q) <= GEOMETRY_EPSILON || (!coincident && far_focus && radicand < 0.01f)) {
      q = RasterSqrt(radicand);
    } else {
      // One Newton step from the previous root: q = 2 and radicand 4.2 give 1.05 + 1 = 2.05. Apart
      // from rounding it cannot land below the true root, so the test after it is one-sided.
      q = radicand / (2 * q) + q / 2;
      // Near the focus the root moves fast from pixel to pixel and one step
      // from the last pixel's root lands too far out: a visible ring.
      if (q * q - radicand > radicand * NEWTON_SLACK) q = RasterSqrt(radicand);
    }
    float t;
    if (coincident) {
      t = q;
    } else {
      const float denominator = cx * dx + cy * dy + q;
      t = denominator <= GEOMETRY_EPSILON ? 1 : length2 / denominator;
    }
    uint32_t c;
    if (!(t < 1) && spreadX != SPREAD_REPEAT && spreadX != SPREAD_REFLECT) {
      c = spreadX == SPREAD_NONE ? outsideColor : last;
    } else {
      if (!(t < 1)) {
        const float whole = std::floor(t);
        int32_t wraps = TruncToInt(whole);
        t -= whole;
        if (t >= 1) {
          t = 0;
          ++wraps;
        }
        if (!(t >= 0)) t = 0, wraps = 0;
        if (spreadX == SPREAD_REFLECT && (wraps & 1)) t = 1 - t;
      }
      float prev, next;
      FindInterval(t, &cursor, &prev, &next);
      if (cursor == 0) {
        c = stopColors[0];
      } else if (cursor == stopCount) {
        c = last;
      } else {
        const float f = next > prev ? (t - prev) / (next - prev) : 1;
        if (f < ONE_OVER_255) {
          c = stopColors[cursor - 1];
        } else if (f >= 1) {
          c = stopColors[cursor];
        } else {
          c = InterpolateColor(stopColors[cursor - 1], stopColors[cursor],
                               uint32_t(TruncToInt(std::floor(256 * f) + 0.5f)));
        }
      }
    }
    WritePaintPixel(&row[x], c, k);
  }
}
