// Copies, alpha blends and 2x scalings onto a 240 x 320 RGB565 pixel buffer
// through the bitmap painter, against pixman_image_composite with the
// nearest filter, over the platform's row routines. Target: within 1.25x of
// pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"

namespace {

// The bitmaps a painter copy would make: memory ones here.
const bool installed = (MemoryBitmap::Install(), true);

// The offsets below are taken modulo W - SOURCE = 140 and H - SOURCE = 220, so a 100-pixel square
// ends at column 239 and row 319 at the latest and is never clipped.
constexpr int W = 240, H = 320, SOURCE = 100;

// The values are the benchmark arguments and also index NAMES, so the two lists must keep the same
// order.
enum Kind { COPY_565, COPY_ARGB, BLEND_ARGB, SCALE_2X };
const char* const NAMES[] = {"copy 565", "copy argb", "alpha blend argb", "scale 2x 565"};

// Both bitmaps get the same rows. Alpha and red follow x and green follows y: the pixel at x = 50,
// y = 10 is 0x64641440. Alpha runs from 0 to 198, so a blend never meets a fully opaque pixel.
struct Sources {
  Sources() {
    opaque = MemoryBitmap::Make(SOURCE, SOURCE, false, false, 0, false);  // RGB565
    alpha = MemoryBitmap::Make(SOURCE, SOURCE, true, false, 0, false);    // ARGB, drawn with alpha
    std::vector<uint32_t> row(SOURCE);
    for (int y = 0; y < SOURCE; ++y) {
      for (int x = 0; x < SOURCE; ++x) row[x] = uint32_t(x * 2) << 24 | uint32_t(x * 2) << 16 | uint32_t(y * 2) << 8 | 0x40;
      (void)opaque->SetLine(row.data(), y);
      (void)alpha->SetLine(row.data(), y);
    }
  }
  Own<MemoryBitmap> opaque, alpha;
};

void BM_PainterBlit(benchmark::State& state) {
  const Kind kind = Kind(state.range(0));
  PortPixelRoutines::Install();
  state.SetLabel(NAMES[kind]);
  std::vector<uint16_t> screen(W * H, 0x1234);
  PixelBuffer target;
  // The buffer draws straight into the vector's memory, with a stride of W * 2 = 480 bytes, so
  // screen has to outlive it.
  PixelBuffer::Init(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(screen.data()), nullptr, &target);
  Sources sources;
  RecordingFontEngine fonts;
  BitmapPainter painter(&fonts);
  painter.Attach(&target);
  const PixelRect whole{0, 0, SOURCE, SOURCE};
  for (auto _ : state) {
    // One iteration is eight blits, and the reported time covers all eight. The positions match
    // the pixman loop's: i = 4 gives x = 148 % 140 = 8 and y = 212.
    for (int i = 0; i < 8; ++i) {
      const int x = (i * 37) % (W - SOURCE), y = (i * 53) % (H - SOURCE);
      switch (kind) {
        case COPY_565: painter.DrawBitmap(sources.opaque.get(), whole, x, y); break;
        case COPY_ARGB: painter.DrawBitmap(sources.alpha.get(), PixelRect{0, 0, SOURCE, SOURCE}, x, y); break;
        case BLEND_ARGB: painter.DrawBitmapAlpha(sources.alpha.get(), whole, x, y); break;
        // The top left 50 x 50 pixels are stretched to 100 x 100, so the scaled case writes as
        // many pixels as the others.
        case SCALE_2X: painter.StretchBitmap(sources.opaque.get(), PixelRect{0, 0, SOURCE / 2, SOURCE / 2}, PixelRect{x, y, SOURCE, SOURCE}); break;
      }
    }
    benchmark::DoNotOptimize(screen.data());
  }
  painter.Detach();
}

void BM_PixmanBlit(benchmark::State& state) {
  const Kind kind = Kind(state.range(0));
  state.SetLabel(NAMES[kind]);
  std::vector<uint16_t> screen(W * H, 0x1234);
  pixman_image_t* target = pixman_image_create_bits(PIXMAN_r5g6b5, W, H, reinterpret_cast<uint32_t*>(screen.data()), W * 2);
  Sources sources;
  // pixman uses the bitmap's own pixels here without copying them, so sources must stay alive
  // until the images are released.
  pixman_image_t* opaque = pixman_image_create_bits(PIXMAN_r5g6b5, SOURCE, SOURCE,
                                                    reinterpret_cast<uint32_t*>(sources.opaque->GetPixels()),
                                                    sources.opaque->GetStride());
  // pixman composites premultiplied pixels: the same bits serve the timing.
  pixman_image_t* alpha = pixman_image_create_bits(PIXMAN_a8r8g8b8, SOURCE, SOURCE,
                                                   reinterpret_cast<uint32_t*>(sources.alpha->GetPixels()),
                                                   sources.alpha->GetStride());
  pixman_transform_t half;
  // A pixman transform maps target positions back to the source, so doubling the size takes a
  // factor of 0.5: target column 60 reads source column 30.
  pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  // The transform and filter belong to the image, so scaling gets its own image over the same
  // pixels and the plain 565 copy stays unscaled.
  pixman_image_t* scaled = pixman_image_create_bits(PIXMAN_r5g6b5, SOURCE, SOURCE,
                                                    reinterpret_cast<uint32_t*>(sources.opaque->GetPixels()),
                                                    sources.opaque->GetStride());
  pixman_image_set_transform(scaled, &half);
  pixman_image_set_filter(scaled, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    for (int i = 0; i < 8; ++i) {
      const int x = (i * 37) % (W - SOURCE), y = (i * 53) % (H - SOURCE);
      switch (kind) {
        case COPY_565: pixman_image_composite32(PIXMAN_OP_SRC, opaque, nullptr, target, 0, 0, 0, 0, x, y, SOURCE, SOURCE); break;
        case COPY_ARGB: pixman_image_composite32(PIXMAN_OP_SRC, alpha, nullptr, target, 0, 0, 0, 0, x, y, SOURCE, SOURCE); break;
        // OVER mixes the source with what is already on the screen, where the SRC cases simply
        // replace it.
        case BLEND_ARGB: pixman_image_composite32(PIXMAN_OP_OVER, alpha, nullptr, target, 0, 0, 0, 0, x, y, SOURCE, SOURCE); break;
        case SCALE_2X: pixman_image_composite32(PIXMAN_OP_SRC, scaled, nullptr, target, 0, 0, 0, 0, x, y, SOURCE, SOURCE); break;
      }
    }
    benchmark::DoNotOptimize(screen.data());
  }
  pixman_image_unref(scaled);
  pixman_image_unref(alpha);
  pixman_image_unref(opaque);
  pixman_image_unref(target);
}

}  // namespace

// The range includes both ends and so covers the four kinds. A new kind needs a name, a case in
// both switches and a wider range in both registrations.
BENCHMARK(BM_PainterBlit)->DenseRange(0, 3);
BENCHMARK(BM_PixmanBlit)->DenseRange(0, 3);
