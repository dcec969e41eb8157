// Byte-coded raster filters (every kind, deviations 0, huge and NaN, kernel
// orders and targets, radii, small maps, odd rectangles) applied to random
// inputs and destinations: nothing is read or written outside the buffers,
// and every filter but the offset blend leaves the destination outside its
// rectangle alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/graphics/raster/filters/blend_filter.h"
#include "core/graphics/raster/filters/blur_filter.h"
#include "core/graphics/raster/filters/color_filter.h"
#include "core/graphics/raster/filters/convolve_filter.h"
#include "core/graphics/raster/filters/displacement_filter.h"
#include "core/graphics/raster/filters/lighting_filter.h"
#include "core/graphics/raster/filters/morphology_filter.h"
#include "core/graphics/raster/raster_surface.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "fuzz/fuzz_support.h"

namespace {

// Builds up to four filters from the input bytes and applies each to one shared target. Input,
// target and map are filled with a byte pattern first; each round then takes a copy of the target,
// applies the filter and compares the pixels outside the requested rectangle with the copy. The
// target is not reset between rounds, so later filters work on earlier results. The input and map
// outlive each filter that is handed their addresses.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Gives -range to range inclusive: with range 4, byte 8 becomes 8 % 9 - 4 = 4. Exhausted input
  // gives -range.
  int32_t Small(int range) { return int32_t(Byte() % (2 * range + 1)) - range; }
  // Three selector values in eight give extreme integers, which overflow 32-bit sums easily; the
  // others give -40 to 40. Exhausted input gives INT32_MAX.
  int32_t Int() {
    switch (Byte() % 8) {
      case 0: return INT32_MAX;
      case 1: return INT32_MIN;
      case 2: return 1000000000;
      default: return Small(40);
    }
  }
  // Ordinary bytes map to -6.1 up to 6.35 in steps of 0.05, with 128 as zero. Exhausted input
  // gives NaN.
  float Number() {
    switch (const uint8_t b = Byte()) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return std::numeric_limits<float>::infinity();
      case 2: return -std::numeric_limits<float>::infinity();
      case 3: return 1e30f;
      case 4: return -1e30f;
      case 5: return 0;
      default: return (b - 128) * 0.05f;
    }
  }
};

// Covers whole lines, padding included. The sum is cut to its low byte: seed 1 at index 8 gives 31
// + 56 + 1 = 88.
void Fill(Reader& in, RasterSurface* surface) {
  const size_t bytes = size_t(surface->GetBytesPerLine()) * size_t(surface->GetHeight());
  uint8_t* p = surface->GetPixels();
  const uint8_t seed = in.Byte();
  for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(seed * 31 + i * 7 + (i >> 3));
}

// Returns an empty pointer when the convolve or colour-space factory refuses its arguments, and
// the caller then skips the round. The other factories must accept whatever the bytes hold, NaN
// and extreme integers included. The moves flag is set for the blend family alone, whose offset
// exempts it from the comparison outside the rectangle.
Own<RasterFilter> MakeFilter(Reader& in, const VectorRasterizer& r, RasterSurface* map, bool* moves) {
  *moves = false;
  switch (in.Byte() % 8) {
    case 0: {
      Own<BlendFilter> f;
      const uint8_t kind = in.Byte() % 3;
      if (kind == 0) fuzz::Check(r.CreateBlendFilter(&f, in.Small(16)) == STATUS_OK);
      if (kind == 1) fuzz::Check(r.CreateOpacityFilter(&f, in.Byte()) == STATUS_OK);
      if (kind == 2) {
        // Coefficients are read one by one into locals, because reads placed in the call could
        // happen in any order.
        const float k4 = in.Number();
        const float k3 = in.Number();
        const float k2 = in.Number();
        const float k1 = in.Number();
        fuzz::Check(r.CreateArithmeticFilter(&f, k1, k2, k3, k4) == STATUS_OK);
      }
      const int32_t dy = in.Int();
      const int32_t dx = in.Int();
      f->SetInputOffset(dx, dy);
      *moves = true;
      return f;
    }
    case 1: {
      Own<BlurFilter> f;
      const int32_t edge_mode = in.Byte() % 3;
      const float std_dev_y = in.Number();
      const float std_dev_x = in.Number();
      fuzz::Check(r.CreateBlurFilter(&f, std_dev_x, std_dev_y, edge_mode) == STATUS_OK);
      return f;
    }
    case 2: {
      const int32_t ox = in.Small(6), oy = in.Small(6);
      // Orders run from -6 to 6, so 49 entries exceed the 36 that the largest kernel can need, and
      // zero or negative orders are offered as well.
      std::vector<float> kernel(49);
      for (float& k : kernel) k = in.Number();
      Own<ConvolveFilter> f;
      const uint8_t preserve_alpha = in.Byte();
      const int32_t edge_mode = in.Byte() % 4;
      const float bias = in.Number();
      const float divisor = in.Number();
      const int32_t target_y = in.Small(4);
      const int32_t target_x = in.Small(4);
      const Status s = r.CreateConvolveFilter(&f, kernel.data(), ox, oy, target_x, target_y,
                                              divisor, bias, edge_mode, preserve_alpha);
      // A refusal must also leave the pointer empty, otherwise the caller would apply a filter
      // that was never set up.
      fuzz::Check(s == STATUS_OK || (s == STATUS_ERROR && !f));
      return f;
    }
    case 3: {
      Own<MorphologyFilter> f;
      const bool wrap = in.Byte() & 1;
      const int32_t radius_y = in.Int();
      const int32_t radius_x = in.Int();
      const int32_t op = in.Small(2);
      fuzz::Check(r.CreateMorphologyFilter(&f, op, radius_x, radius_y, wrap) == STATUS_OK);
      return f;
    }
    case 4: {
      Own<ColorFilter> f;
      std::vector<float> values(1 + in.Byte() % 6);
      for (float& v : values) v = in.Number();
      // The count runs from 0 to the number of values inclusive, so it never claims more than the
      // array holds: three values allow 0 to 3. All four channels share this array and count.
      const int32_t count = int32_t(in.Byte() % (values.size() + 1));
      switch (in.Byte() % 4) {
        case 0: {
          std::vector<float> given(20);
          for (float& v : given) v = in.Number();
          // A null matrix is pointed at the filter's own, filled afterwards.
          float* matrix = in.Byte() & 1 ? nullptr : given.data();
          fuzz::Check(r.CreateColorMatrixFilter(&f, &matrix) == STATUS_OK);
          // The pointer is passed by address so the factory can redirect it. When it no longer
          // points at the local array, the 20 values are copied to the new place.
          if (matrix != given.data()) std::copy(given.begin(), given.end(), matrix);
          break;
        }
        case 1: fuzz::Check(r.CreateLuminanceFilter(&f) == STATUS_OK); break;
        case 2: {
          const int32_t type_a = in.Small(5);
          const int32_t type_b = in.Small(5);
          const int32_t type_g = in.Small(5);
          const int32_t type_r = in.Small(5);
          fuzz::Check(r.CreateComponentTransferFilter(
                          &f, type_r, values.data(), count, type_g, values.data(), count, type_b,
                          values.data(), count, type_a, values.data(), count) == STATUS_OK);
          break;
        }
        default: {
          const int32_t to = in.Small(1);
          const int32_t from = in.Small(1);
          const Status s = r.CreateColorSpaceFilter(&f, from, to);
          fuzz::Check(s == STATUS_OK || (s == STATUS_ERROR && !f));
          break;
        }
      }
      return f;
    }
    case 5: {
      Own<LightingFilter> f;
      // The braced list fixes the order of the reads. The colour is opaque, with its low byte
      // alone taken from the input.
      const LightingRecord record{in.Byte() & 1, in.Number(), in.Number(), in.Number(), 0xFF000000u | in.Byte()};
      const float x = in.Number(), y = in.Number(), z = in.Number();
      switch (in.Byte() % 3) {
        case 0: fuzz::Check(r.CreateDistantLightFilter(&f, record, x, y, z) == STATUS_OK); break;
        case 1: fuzz::Check(r.CreatePointLightFilter(&f, record, x, y, z) == STATUS_OK); break;
        default: {
          const float cone_degrees = in.Number();
          const float spot_exponent = in.Number();
          const float points_at_z = in.Number();
          const float points_at_y = in.Number();
          const float points_at_x = in.Number();
          fuzz::Check(r.CreateSpotLightFilter(&f, record, x, y, z, points_at_x, points_at_y,
                                              points_at_z, spot_exponent,
                                              cone_degrees) == STATUS_OK);
          break;
        }
      }
      return f;
    }
    // Selector values 6 and 7 both land here.
    default: {
      Own<DisplacementFilter> f;
      const int32_t y_selector = in.Small(4);
      const int32_t x_selector = in.Small(4);
      const float scale = in.Number();
      fuzz::Check(r.CreateDisplacementFilter(&f, map, scale, x_selector, y_selector) == STATUS_OK);
      return f;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  MemorySurface input, target, map;
  const auto input_format = in.Byte() % 4 == 0 ? SURFACE_ALPHA : SURFACE_ARGB;
  const int32_t input_height = 1 + in.Byte() % 24;
  const int32_t input_width = 1 + in.Byte() % 24;
  if (input.Allocate(input_width, input_height, input_format).IsError()) return 0;
  const int32_t target_height = 1 + in.Byte() % 24;
  const int32_t target_width = 1 + in.Byte() % 24;
  if (target.Allocate(target_width, target_height, SURFACE_ARGB).IsError()) return 0;
  const auto map_format = in.Byte() % 4 == 0 ? SURFACE_ALPHA : SURFACE_ARGB;
  // The map is at most 8 pixels a side while the target may have 24, so lookups can easily fall
  // beyond it.
  const int32_t map_height = 1 + in.Byte() % 8;
  const int32_t map_width = 1 + in.Byte() % 8;
  if (map.Allocate(map_width, map_height, map_format).IsError()) return 0;
  Fill(in, &input);
  Fill(in, &target);
  Fill(in, &map);
  VectorRasterizer r;
  for (int round = 0; round < 4 && in.More(); ++round) {
    bool moves = false;
    Own<RasterFilter> filter = MakeFilter(in, r, &map, &moves);
    if (!filter) continue;
    filter->SetInput(&input, in.Byte() & 1);
    // Any of the four may be negative or an extreme integer, so the rectangle may be empty, or lie
    // partly or wholly off the target.
    const int32_t x = in.Int(), y = in.Int(), w = in.Int(), h = in.Int();
    const int32_t tw = target.GetWidth(), th = target.GetHeight(), line = target.GetBytesPerLine();
    // Taken anew each round, because the previous filter has already changed the target.
    const std::vector<uint8_t> before(target.GetPixels(), target.GetPixels() + size_t(line) * size_t(th));
    const Status s = filter->Apply(target.GetPixels(), tw, th, line, x, y, w, h);
    fuzz::Check(s == STATUS_OK || s == STATUS_ERROR);
    if (moves) continue;
    for (int32_t py = 0; py < th; ++py) {
      for (int32_t px = 0; px < tw; ++px) {
        // Sums are made in 64 bits: x = 1000000000 with w = INT32_MAX would overflow 32. After an
        // error no pixel counts as inside, so a failed call must leave the whole target unchanged.
        // A negative width or height also leaves nothing inside.
        const bool inside = s == STATUS_OK && int64_t{px} >= x && int64_t{px} < int64_t{x} + w && int64_t{py} >= y &&
                            int64_t{py} < int64_t{y} + h;
        if (inside) continue;
        // Four bytes per pixel holds because the target is allocated as ARGB whatever the input's
        // format; line padding is not compared.
        fuzz::Check(std::memcmp(before.data() + py * line + px * 4, target.GetPixels() + py * line + px * 4, 4) == 0);
      }
    }
  }
  return 0;
}
