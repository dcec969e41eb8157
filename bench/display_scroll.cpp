// The display benchmarks' page, two screens tall, in a 480 x 640 top-level
// view scrolled by one line (16 px) down and up again: through the view
// tree, the port's child view and the compositor into an RGB565 screen
// buffer. Against cairo copying its RGB16_565 surface by one line and
// drawing the uncovered strip of the same page. Target: within 1.5x of
// cairo. painted_rows_per_scroll is the height the page was asked to paint.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/display_bench_page.h"
#include "core/base/module/core.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/tree/port_view_platform_factory.h"
#include "core/port/compositor_view.h"
#include "core/port/font_engine.h"
#include "core/port/port_window.h"
#include "platforms/winmob/port/views/compositor_window_tree.h"
#include "platforms/winmob/port/views/screen_view.h"
#include "platforms/winmob/port/windows/window_view_tree.h"

namespace {

using namespace display_bench;

constexpr int32_t LINE = LINE_HEIGHT;

// The page's screens that reach the rows asked for, and how many rows
// were asked.
class ScrolledDocument : public ViewPageDocument {
 public:
  Status Display(int32_t, int32_t top, int32_t, int32_t bottom, DocumentView* view) override {
    int32_t x = 0, y = 0;
    view->GetViewPosition(&x, &y);
    rows += bottom - top + 1;
    DrawPageThroughView(view, &pictures, top + y, bottom + y);
    return STATUS_OK;
  }
  void ClearFixedContentFlags() override {}
  PageBitmaps pictures;
  int64_t rows = 0;
};

class ShownManager : public ViewNavigationManager {
 public:
  ViewWindow* GetWindow() override { return nullptr; }
  int32_t GetLoadState() override { return VIEW_LOAD_STATE_SHOWN; }
  bool IsTopDocument() override { return true; }
  ViewPageDocument* GetCurrentDocument() override { return &document; }
  ScrolledDocument document;
};

// The core with the device's font engine, the port's window tree and child
// views, and a view on a window of the screen.
struct ScreenSetup {
  ScreenSetup() : font(&TheDevice().engine, TheDevice().font), cache(&font) {
    ok = Core::Create().IsOk();
    if (!ok) return;
    fonts.EngineSlot().reset(&TheDevice().engine);  // lent: released below
    ok = g_core.InstallModule(FontEngineModule::SLOT, &fonts).IsOk();
    WindowViewTree::Install(CompositorWindowTree::Get());
    previous_factory = ContainerViewNode::GetPlatformFactory();
    ContainerViewNode::SetPlatformFactory(&platform_views);
    screen = MakeOwn<ScreenView>(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(pixels.data()));
    ok = ok && PortWindow::Create(&window).IsOk() &&
         window->Init(1, 0, nullptr, nullptr, screen.get()).IsOk();
    if (!ok) return;
    window->SetSize(W, H);
    window->Show(1);
    view = DocumentView::CreateDocumentView(window.get(), &manager, VIEW_SCROLLING_AUTO);
    ok = view != nullptr;
    if (!ok) return;
    view->SetFontCache(&cache);
    view->SetSize(W, H);
    view->SetContentSizeAndScroll(W, 2 * H, 0, 0, 0, false, true);
    view->InvalidateAll();
    Show();
  }
  ~ScreenSetup() {
    if (view) view->SetFontCache(nullptr);
    view.reset();
    window.reset();
    WindowViewTree::Install(nullptr);
    screen.reset();
    ContainerViewNode::SetPlatformFactory(previous_factory);
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    (void)fonts.EngineSlot().release();
  }
  void Show() {
    view->GetViewNode()->UpdateNow();
    CompositorView::PaintNow(screen.get(), true);
  }

  bool ok = false;
  std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(W) * H);
  EngineFont font;
  OneFontCache cache;
  FontEngineModule fonts;
  PortViewPlatformFactory platform_views;
  ViewPlatformFactory* previous_factory = nullptr;
  Own<ScreenView> screen;
  Own<PortWindow> window;
  ShownManager manager;
  Own<DocumentView> view;
};

void BM_ViewScrollOneLine(benchmark::State& state) {
  if (TheDevice().font == nullptr) {
    state.SkipWithError("no DejaVu Sans font");
    return;
  }
  ScreenSetup setup;
  if (!setup.ok) {
    state.SkipWithError("the screen could not be set up");
    return;
  }
  int32_t y = 0;
  setup.manager.document.rows = 0;
  for (auto _ : state) {
    y = y == 0 ? LINE : 0;
    setup.view->ScrollTo(0, y, true, false);
    setup.Show();
    benchmark::DoNotOptimize(setup.pixels.data());
  }
  state.counters["painted_rows_per_scroll"] =
      double(setup.manager.document.rows) / double(state.iterations() ? state.iterations() : 1);
}

void BM_CairoScrollOneLine(benchmark::State& state) {
  CairoFont font;
  CairoPictures pictures;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, W, H);
  cairo_t* cr = cairo_create(surface);
  font.Use(cr);
  DrawPageWithCairo(cr, pictures, 0, 0, H - 1);
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const size_t moved = size_t(stride) * (H - LINE);
  int32_t y = 0;
  for (auto _ : state) {
    const bool down = y == 0;
    y = down ? LINE : 0;
    // Scrolling down moves the pixels up and uncovers the bottom strip.
    if (down) {
      std::memmove(data, data + size_t(stride) * LINE, moved);
    } else {
      std::memmove(data + size_t(stride) * LINE, data, moved);
    }
    cairo_surface_mark_dirty(surface);
    const int32_t strip_top = down ? H - LINE : 0;
    cairo_save(cr);
    cairo_rectangle(cr, 0, strip_top, W, LINE);
    cairo_clip(cr);
    DrawPageWithCairo(cr, pictures, y, y + strip_top, y + strip_top + LINE - 1);
    cairo_restore(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(data);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

BENCHMARK(BM_ViewScrollOneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CairoScrollOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace
