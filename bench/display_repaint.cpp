// Full-screen repaints of a 480 x 640 view through DocumentView::Paint onto
// an RGB565 buffer: 40 lines of 13 px DejaVu Sans words, bordered boxes with
// backgrounds and six images; against cairo (cairo-ft on the same font
// file, grey antialiasing) drawing the same onto an RGB16_565 surface.
// Target: within 1.5x of cairo. A second pair measures the page's words
// through the view, which must allocate nothing (allocations_per_pass).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/display_bench_page.h"
#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/bitmap_painter.h"

namespace {

using namespace display_bench;

// Stands in for a loaded page: the dirty rectangle is ignored and the whole screen is drawn on
// each call, so a pass costs the same whatever Paint asks for.
class PageDocument : public ViewPageDocument {
 public:
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView* view) override {
    // Rows are inclusive, so the last one is H - 1 = 639. Passing 640 would make the loop in
    // DrawPageThroughView start a second screen at top 640.
    DrawPageThroughView(view, &pictures, 0, H - 1);
    return STATUS_OK;
  }
  void ClearFixedContentFlags() override {}
  PageBitmaps pictures;
};

class ShownManager : public ViewNavigationManager {
 public:
  ViewWindow* GetWindow() override { return nullptr; }
  int32_t GetLoadState() override { return VIEW_LOAD_STATE_SHOWN; }
  bool IsTopDocument() override { return true; }
  ViewPageDocument* GetCurrentDocument() override { return &document; }
  PageDocument document;
};

// Wires a view to a plain memory buffer without a window. Member order matters: cache points to
// font, and view is declared last so that it is destroyed before the manager, cache and font it
// was given.
struct ViewSetup {
  ViewSetup() : font(&TheDevice().engine, TheDevice().font), cache(&font) {
    // The stride is in bytes, W * 2 = 960 for two-byte pixels. The buffer draws straight into the
    // vector's storage, so screen must not be resized while buffer is in use.
    PixelBuffer::Init(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(screen.data()), nullptr, &buffer);
    painter.Attach(&buffer);
    view.SetNavigationManager(&manager);
    view.SetFontCache(&cache);
    view.SetViewSize(W, H);
  }
  ~ViewSetup() {
    view.SetFontCache(nullptr);
    painter.Detach();
  }
  std::vector<uint16_t> screen = std::vector<uint16_t>(size_t(W) * H);
  PixelBuffer buffer;
  BitmapPainter painter{&TheDevice().engine};
  EngineFont font;
  OneFontCache cache;
  ShownManager manager;
  DocumentView view;
};

void BM_ViewRepaint(benchmark::State& state) {
  // Checked before ViewSetup is built, because EngineFont dereferences this font for its metrics.
  if (TheDevice().font == nullptr) {
    state.SkipWithError("no DejaVu Sans font");
    return;
  }
  ViewSetup setup;
  for (auto _ : state) {
    (void)setup.view.Paint(PixelRect{0, 0, W, H}, &setup.painter);
    benchmark::DoNotOptimize(setup.screen.data());
  }
}

void BM_CairoRepaint(benchmark::State& state) {
  CairoFont font;
  CairoPictures pictures;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, W, H);
  cairo_t* cr = cairo_create(surface);
  // Font face, size and options stay in the context, so setting them once outside the timed loop
  // serves every pass.
  font.Use(cr);
  for (auto _ : state) {
    DrawPageWithCairo(cr, pictures, 0, 0, H - 1);
    // The flush is timed too, so that drawing cairo still holds back is finished within the pass.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  // The context holds a reference to the font face, so it goes before the CairoFont destructor
  // closes the FreeType face.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Every word of the page measured through the view, as layout measures it.
void BM_ViewMeasureWords(benchmark::State& state) {
  if (TheDevice().font == nullptr) {
    state.SkipWithError("no DejaVu Sans font");
    return;
  }
  ViewSetup setup;
  // No page is drawn here, so the size that DrawPageThroughView would set has to be set by hand
  // before measuring.
  setup.view.SetFontSize(SIZE);
  const Page& page = ThePage();
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = CoreAllocator::AllocationCount();
    int64_t total = 0;
    for (const Word& word : page.words) {
      total += setup.view.GetTextWidth(word.wide.data(), int32_t(word.wide.size()), false);
    }
    // The counter is read on both sides of the word loop, so allocations made by the setup stay
    // out of the sum.
    allocations += CoreAllocator::AllocationCount() - before;
    benchmark::DoNotOptimize(total);
  }
  state.counters["allocations_per_pass"] =
      double(allocations) / double(state.iterations() ? state.iterations() : 1);
  state.SetItemsProcessed(state.iterations() * int64_t(page.words.size()));
}

void BM_CairoMeasureWords(benchmark::State& state) {
  const Page& page = ThePage();
  CairoFont font;
  // Nothing is drawn on it; the surface exists only because a cairo context needs a target, so 16
  // x 16 is enough.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, 16, 16);
  cairo_t* cr = cairo_create(surface);
  font.Use(cr);
  for (auto _ : state) {
    double total = 0;
    for (const Word& word : page.words) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, word.utf8.c_str(), &extents);
      // The advance is summed, not the ink width, since it is what moves the pen to the next word.
      total += extents.x_advance;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(page.words.size()));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_ViewRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewMeasureWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoMeasureWords)->Unit(benchmark::kMicrosecond);

}  // namespace
