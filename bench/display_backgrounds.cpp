// A 480 x 640 page of nested opaque backgrounds (the body, a table, its
// cells and a block in each cell) repainted whole through the document
// view into a 32-bit buffer: with the deferred backgrounds, which fill each
// pixel once, and with every background filled at once; against cairo
// filling every layer in order. The pixels each way fills are reported.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/layout/paint/box_painter.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"

namespace {

// Paints one set of nested boxes through the document view, with and without background deferral,
// and through cairo as the peer. ShownManager offers the view a PageDocument, whose Display sends
// each box to BoxPainter; CountingBitmapPainter adds up the visible area of the fills that result.
// Page supplies the boxes to both sides in back-to-front order, which the painting must keep.
constexpr int W = 480, H = 640;

struct Box {
  int32_t x, y, w, h;
  uint32_t color;
};

// Gives 122 boxes: the body, the table, and 60 cells with a block in each. Their areas add up to
// 307,200 + 285,200 + 246,240 + 188,160 = 1,026,800 pixels, against 307,200 if each pixel is
// filled once.
std::vector<Box> Page() {
  std::vector<Box> boxes{{0, 0, W, H, 0x00FFFFFFu}, {10, 10, W - 20, H - 20, 0x00E0E0E0u}};
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 6; ++column) {
      const int32_t x = 14 + column * 76, y = 14 + row * 61;
      // Each cell gets its own shade. The largest step is 59, which brings the low byte to 64 +
      // 177 = 241, so no channel carries into the next.
      const uint32_t shade = 0x00404040u + uint32_t(row * 6 + column) * 0x00010203u;
      boxes.push_back({x, y, 72, 57, shade});
      // Flips the low and the third byte and keeps the middle one, so a block always differs in
      // color from its cell.
      boxes.push_back({x + 4, y + 4, 64, 49, shade ^ 0x00FF00FFu});
    }
  }
  return boxes;
}

// The software painter, counting the pixels its fills reach.
class CountingBitmapPainter : public BitmapPainter {
 public:
  CountingBitmapPainter() : BitmapPainter(nullptr) {}
  // Counts only the part inside the current clip, then passes the whole rectangle on, so counting
  // does not change what is painted.
  void FillRect(const PixelRect& rect) override {
    PixelRect clip, shown;
    GetClip(&clip);
    PixelRect::Intersection(&shown, rect, clip);
    filled += int64_t{shown.width} * shown.height;
    BitmapPainter::FillRect(rect);
  }
  int64_t filled = 0;
};

class PageDocument : public ViewPageDocument {
 public:
  // Ignores the requested area and submits every box.
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView* view) override {
    for (const Box& box : boxes) {
      BackgroundPaintRequest request;
      request.color = int32_t(box.color);
      request.width = request.area_width = box.w;
      request.height = request.area_height = box.h;
      // The request carries sizes only; the position of the box comes from the translation.
      view->SetTranslation(box.x, box.y);
      (void)BoxPainter::PaintBackgroundAndBorders(nullptr, view, nullptr, nullptr, request);
    }
    view->SetTranslation(0, 0);
    return STATUS_OK;
  }
  void ClearFixedContentFlags() override {}
  std::vector<Box> boxes = Page();
};

class ShownManager : public ViewNavigationManager {
 public:
  ViewWindow* GetWindow() override { return nullptr; }
  int32_t GetLoadState() override { return VIEW_LOAD_STATE_SHOWN; }
  bool IsTopDocument() override { return true; }
  ViewPageDocument* GetCurrentDocument() override { return &document; }
  PageDocument document;
};

void RepaintThroughTheView(benchmark::State& state, bool deferred) {
  // The program's own pixel routines, as the device paints with them.
  PortPixelRoutines::Install();
  std::vector<uint32_t> pixels(size_t(W) * H);
  PixelBuffer buffer;
  // The third argument is the length of a line in bytes, four for each pixel.
  PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  CountingBitmapPainter painter;
  painter.Attach(&buffer);
  ShownManager manager;
  DocumentView view;
  view.SetNavigationManager(&manager);
  view.SetViewSize(W, H);
  // Must come before the first Paint; the other run keeps the deferral the view was built with.
  if (!deferred) view.SetBackgroundDeferral(nullptr);
  int64_t paints = 0;
  for (auto _ : state) {
    (void)view.Paint(PixelRect{0, 0, W, H}, &painter);
    benchmark::DoNotOptimize(pixels.data());
    ++paints;
  }
  // An average per repaint, with a guard against dividing by zero when no iteration ran.
  state.counters["pixels_filled"] = double(painter.filled) / double(paints ? paints : 1);
  // Lets go of the buffer while it and the pixels still exist.
  painter.Detach();
}

void BM_ViewDeferred(benchmark::State& state) { RepaintThroughTheView(state, true); }
void BM_ViewAtOnce(benchmark::State& state) { RepaintThroughTheView(state, false); }

void BM_CairoEveryLayer(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const std::vector<Box> boxes = Page();
  int64_t filled = 0;
  for (auto _ : state) {
    for (const Box& box : boxes) {
      // Red sits in the low byte: 0x00414243 gives red 67, green 66 and blue 65.
      cairo_set_source_rgb(cr, (box.color & 255) / 255.0, (box.color >> 8 & 255) / 255.0,
                           (box.color >> 16 & 255) / 255.0);
      cairo_rectangle(cr, box.x, box.y, box.w, box.h);
      cairo_fill(cr);
      // No clipping is needed for this count, since every box lies inside the surface.
      filled += int64_t{box.w} * box.h;
    }
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.counters["pixels_filled"] = double(filled) / double(state.iterations());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_ViewDeferred)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewAtOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoEveryLayer)->Unit(benchmark::kMicrosecond);

}  // namespace
