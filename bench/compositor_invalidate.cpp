// Frames of 200 scattered small invalidations painted at once on a 480 x 640
// RGB565 screen whose views fill their areas, against pixman_fill of the
// same rectangles straight into a buffer. Target: within 1.25x of pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/compositor_view.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

// Measures what the view tree adds to plain rectangle fills. For each of a frame's 200 rectangles
// the compositor run finds the view holding its top left corner and invalidates it there, then
// paints once for the whole frame; the pixman run fills the rectangles one by one. Both walk the
// same seeded list of 64 x 200 = 12,800 rectangles and wrap round at its end.
constexpr int W = 480, H = 640, FRAMES = 64, PER_FRAME = 200;

class FillView : public CompositorView {
 public:
  FillView(uint32_t colour, const PixelRect& r) : colour_(colour) { rect = r; }
  void Paint(const PixelRect& bounds, PixelBuffer* target) override {
    FillPixelBufferRect(target, bounds, colour_);
  }

 private:
  uint32_t colour_;
};

// The frames' rectangles, screen coordinates, the same for both sides.
std::vector<PixelRect> Invalidations() {
  std::mt19937 random(3);
  std::vector<PixelRect> out;
  for (int i = 0; i < FRAMES * PER_FRAME; ++i) {
    // Every rectangle stays on the screen, which pixman_fill relies on as it does no clipping: x
    // is at most 463 and the width at most 15, so the right edge is at most 478 of 480.
    out.push_back(PixelRect{int32_t(random() % (W - 16)), int32_t(random() % (H - 16)),
                            int32_t(4 + random() % 12), int32_t(4 + random() % 12)});
  }
  return out;
}

void BM_CompositorFrame(benchmark::State& state) {
  PortPixelRoutines::Install();
  std::vector<uint16_t> pixels(W * H);
  auto* screen = new ScreenView(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(pixels.data()));
  // A window of four by four views covering the screen.
  auto* window = new FillView(0xFF204060, PixelRect{0, 0, W, H});
  CompositorView::AddChild(screen->GetDesktopView(), window, nullptr);
  for (int i = 0; i < 16; ++i) {
    auto* v = new FillView(0xFF000000 | (i * 0x0F0F0F),
                           PixelRect{(i % 4) * W / 4, (i / 4) * H / 4, W / 4, H / 4});
    CompositorView::AddChild(window, v, nullptr);
  }
  // Paints the new tree before the callback is set, so this first paint is neither timed nor
  // counted.
  CompositorView::PaintNow(screen, true);
  const std::vector<PixelRect> rects = Invalidations();
  size_t next = 0;
  int64_t painted = 0;
  // A static pointer lets the callback reach the count without a capture; it is set again on each
  // run because painted is a local.
  static int64_t* sink;
  sink = &painted;
  screen->SetPaintCallback([](const PixelRect* r, int32_t count, ScreenView*) {
    for (int32_t i = 0; i < count; ++i) *sink += int64_t{r[i].width} * r[i].height;
  });
  for (auto _ : state) {
    for (int i = 0; i < PER_FRAME; ++i, ++next) {
      const PixelRect& r = rects[next % rects.size()];
      // The sixteen views tile the window, so the search always ends at one of them.
      CompositorView* v = window->firstChild;
      while (!PixelRect::ContainsPoint(v->rect, r.x, r.y)) v = v->nextSibling;
      // Invalidate takes the view's own coordinates: x 130 in the view starting at 120 becomes 10.
      CompositorView::Invalidate(v, PixelRect{r.x - v->rect.x, r.y - v->rect.y, r.width, r.height},
                                 false);
    }
    CompositorView::PaintNow(screen, true);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * PER_FRAME);
  state.counters["pixels_per_frame"] = double(painted) / double(state.iterations());
  delete screen;
}
BENCHMARK(BM_CompositorFrame);

void BM_PixmanFill(benchmark::State& state) {
  std::vector<uint16_t> pixels(W * H);
  const std::vector<PixelRect> rects = Invalidations();
  size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < PER_FRAME; ++i, ++next) {
      const PixelRect& r = rects[next % rects.size()];
      // The stride is counted in 32-bit words: 480 pixels of 2 bytes are 960 bytes, or 240 words.
      pixman_fill(reinterpret_cast<uint32_t*>(pixels.data()), W * 2 / 4, 16, r.x, r.y, r.width,
                  r.height, 0x1234);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * PER_FRAME);
}
BENCHMARK(BM_PixmanFill);

}  // namespace
