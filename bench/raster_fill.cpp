// Solid fills on a 1024 x 768 ARGB surface at quality 4, against cairo_fill
// with its default antialiasing given the same flattened points: 10,000
// small triangles, 1,000 circles and 200 stars and glyph-like outlines per
// iteration. Target: within 1.5x of cairo.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/graphics/raster/vector_rasterizer.h"

namespace {

constexpr int W = 1024, H = 768;

// One figure's flattened points.
using Figure = std::vector<std::pair<float, float>>;

std::vector<Figure> Triangles() {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> x(0, W - 12), y(0, H - 12), d(1, 12);
  std::vector<Figure> out;
  for (int i = 0; i < 10000; ++i) {
    const float x0 = x(random), y0 = y(random);
    out.push_back({{x0, y0}, {x0 + d(random), y0 + d(random) * 0.3f}, {x0 + d(random) * 0.4f, y0 + d(random)}});
  }
  return out;
}

Figure Flattened(void (*build)(VectorPath*, float, float, float), float cx, float cy, float size) {
  VectorPath path;
  build(&path, cx, cy, size);
  (void)path.CloseFigure(false).IsOk();
  Figure figure;
  figure.push_back({path.GetSegment(0)[0], path.GetSegment(0)[1]});
  for (uint32_t i = 0; i < path.GetPointCount(); ++i) figure.push_back({path.GetSegment(i)[2], path.GetSegment(i)[3]});
  return figure;
}

void Circle(VectorPath* p, float cx, float cy, float r) {
  (void)p->MoveTo(cx + r, cy).IsOk();
  (void)p->ArcTo(cx - r, cy, r, r, 0, false, true, 0.1f).IsOk();
  (void)p->ArcTo(cx + r, cy, r, r, 0, false, true, 0.1f).IsOk();
}

void Star(VectorPath* p, float cx, float cy, float r) {
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    const float x = cx + r * float(std::cos(a)), y = cy + r * float(std::sin(a));
    (void)(i == 0 ? p->MoveTo(x, y) : p->LineTo(x, y)).IsOk();
  }
}

// A bowl with a counter, like a letter "o" with a serif stroke.
void Glyph(VectorPath* p, float cx, float cy, float r) {
  (void)p->MoveTo(cx, cy - r).IsOk();
  (void)p->CubicTo(cx + r, cy, cx + r * 0.6f, cy - r, cx + r, cy - r * 0.6f, 0.1f).IsOk();
  (void)p->CubicTo(cx, cy + r, cx + r, cy + r * 0.6f, cx + r * 0.6f, cy + r, 0.1f).IsOk();
  (void)p->CubicTo(cx - r, cy, cx - r * 0.6f, cy + r, cx - r, cy + r * 0.6f, 0.1f).IsOk();
  (void)p->CubicTo(cx, cy - r, cx - r, cy - r * 0.6f, cx - r * 0.6f, cy - r, 0.1f).IsOk();
  (void)p->CloseFigure(false).IsOk();
  (void)p->MoveTo(cx, cy - r * 0.5f).IsOk();
  (void)p->CubicTo(cx - r * 0.5f, cy, cx - r * 0.3f, cy - r * 0.5f, cx - r * 0.5f, cy - r * 0.3f, 0.1f).IsOk();
  (void)p->CubicTo(cx, cy + r * 0.5f, cx - r * 0.5f, cy + r * 0.3f, cx - r * 0.3f, cy + r * 0.5f, 0.1f).IsOk();
  (void)p->CubicTo(cx + r * 0.5f, cy, cx + r * 0.3f, cy + r * 0.5f, cx + r * 0.5f, cy + r * 0.3f, 0.1f).IsOk();
  (void)p->CubicTo(cx, cy - r * 0.5f, cx + r * 0.5f, cy - r * 0.3f, cx + r * 0.3f, cy - r * 0.5f, 0.1f).IsOk();
}

struct Scene {
  const char* name;
  std::vector<std::vector<Figure>> shapes;  // one entry per fill; a fill may hold several figures
};

std::vector<Scene> Scenes() {
  std::mt19937 random(2);
  std::uniform_real_distribution<float> x(60, W - 60), y(60, H - 60), r(4, 50);
  Scene triangles{"triangles", {}};
  for (Figure& f : Triangles()) triangles.shapes.push_back({f});
  Scene circles{"circles", {}};
  for (int i = 0; i < 1000; ++i) circles.shapes.push_back({Flattened(Circle, x(random), y(random), r(random))});
  Scene outlines{"stars and glyphs", {}};
  for (int i = 0; i < 200; ++i) {
    const float cx = x(random), cy = y(random), size = r(random);
    if (i % 2) {
      outlines.shapes.push_back({Flattened(Star, cx, cy, size)});
    } else {
      VectorPath path;
      Glyph(&path, cx, cy, size);
      std::vector<Figure> figures(1);
      figures[0].push_back({path.GetSegment(0)[0], path.GetSegment(0)[1]});
      for (uint32_t k = 0; k < path.GetPointCount(); ++k) {
        if (path.IsMoveSegment(k)) figures.emplace_back();
        figures.back().push_back({path.GetSegment(k)[2], path.GetSegment(k)[3]});
      }
      outlines.shapes.push_back(figures);
    }
  }
  return {triangles, circles, outlines};
}

const std::vector<Scene>& AllScenes() {
  static const std::vector<Scene> scenes = Scenes();
  return scenes;
}

void BM_NimboFill(benchmark::State& state) {
  const Scene& scene = AllScenes()[size_t(state.range(0))];
  state.SetLabel(scene.name);
  VectorRasterizer r;
  MemorySurface surface;
  if (r.Init(W, H, 4).IsError() || surface.Allocate(W, H, SURFACE_ARGB).IsError()) {
    state.SkipWithError("no memory");
    return;
  }
  std::memset(surface.GetPixels(), 0, size_t(W) * H * 4);
  r.SetTarget(&surface);
  r.SetColor(0xFF3366CCu);
  std::vector<VectorPath> paths(scene.shapes.size());
  for (size_t i = 0; i < scene.shapes.size(); ++i) {
    for (const Figure& f : scene.shapes[i]) {
      (void)paths[i].MoveTo(f[0].first, f[0].second).IsOk();
      for (size_t k = 1; k < f.size(); ++k) (void)paths[i].LineTo(f[k].first, f[k].second).IsOk();
    }
  }
  for (auto _ : state) {
    for (VectorPath& path : paths) benchmark::DoNotOptimize(r.FillPath(&path, nullptr));
  }
}

void BM_CairoFill(benchmark::State& state) {
  const Scene& scene = AllScenes()[size_t(state.range(0))];
  state.SetLabel(scene.name);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.8, 1);
  for (auto _ : state) {
    for (const std::vector<Figure>& figures : scene.shapes) {
      for (const Figure& f : figures) {
        cairo_move_to(cr, f[0].first, f[0].second);
        for (size_t k = 1; k < f.size(); ++k) cairo_line_to(cr, f[k].first, f[k].second);
        cairo_close_path(cr);
      }
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

BENCHMARK(BM_NimboFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
