// Fills on a 1024 x 768 ARGB surface at quality 4, against cairo with its
// default antialiasing given the same flattened points: 10,000 small
// triangles, 1,000 circles and 200 stars and glyph-like outlines in a solid
// colour; 200 circles with linear and radial gradients and with a bilinear
// image pattern; 1,000 polylines stroked 3 pixels wide with round joins
// (outline and fill against cairo_stroke). Target: within 1.5x of cairo.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/graphics/raster/gradient_paint.h"
#include "core/graphics/raster/pattern_paint.h"
#include "core/graphics/raster/vector_rasterizer.h"

namespace {

// Builds scenes of flattened figures from fixed seeds, then times VectorRasterizer and cairo on
// the same points. The fill and paint benchmarks draw from the one list kept by AllScenes, and the
// stroke pair calls Polylines, whose seed gives both sides equal lines. On the rasterizer's side
// the paths are built before the timed loop, so the loop holds just the fill, or the outline and
// fill. Cairo empties its current path at each fill or stroke, so its points are added again
// inside the loop. The benchmark argument picks a scene or a paint kind, and must mean the same on
// both sides.
constexpr int W = 1024, H = 768;

// One figure's flattened points.
using Figure = std::vector<std::pair<float, float>>;

// Corners start at least 12 pixels from the right and bottom edges and the offsets reach at most
// 12, so no triangle leaves the surface: the furthest x is 1012 + 12 = 1024.
std::vector<Figure> Triangles() {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> x(0, W - 12), y(0, H - 12), d(1, 12);
  std::vector<Figure> out;
  for (int i = 0; i < 10000; ++i) {
    const float x0 = x(random), y0 = y(random);
    // Braced lists are evaluated from left to right, so the four draws of d go to the same
    // coordinates whatever the compiler.
    out.push_back({{x0, y0}, {x0 + d(random), y0 + d(random) * 0.3f}, {x0 + d(random) * 0.4f, y0 + d(random)}});
  }
  return out;
}

// Turns the path that build makes into plain points: elements 0 and 1 of segment 0 are the start,
// and elements 2 and 3 of each segment are its end, so a count of n gives n + 1 points. The path
// needs at least one segment, and only one figure: a second MoveTo would be joined on as an
// ordinary point, which is why Scenes splits the glyphs itself.
Figure Flattened(void (*build)(VectorPath*, float, float, float), float cx, float cy, float size) {
  VectorPath path;
  build(&path, cx, cy, size);
  (void)path.CloseFigure(false).IsOk();
  Figure figure;
  figure.push_back({path.GetSegment(0)[0], path.GetSegment(0)[1]});
  for (uint32_t i = 0; i < path.GetPointCount(); ++i) figure.push_back({path.GetSegment(i)[2], path.GetSegment(i)[3]});
  return figure;
}

// Two half turns, since an arc given by its end points cannot come back to its own start. With
// centre (100, 100) and radius 50 it runs from (150, 100) to (50, 100) and back.
void Circle(VectorPath* p, float cx, float cy, float r) {
  (void)p->MoveTo(cx + r, cy).IsOk();
  (void)p->ArcTo(cx - r, cy, r, r, 0, false, true, 0.1f).IsOk();
  (void)p->ArcTo(cx + r, cy, r, r, 0, false, true, 0.1f).IsOk();
}

// Steps 144 degrees at a time round the circle, so each edge skips a corner: the angles are -90,
// 54, 198, 342 and 486. The edges cross and wind twice round the middle. The last edge is left to
// the caller, and Flattened closes it.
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

// The name is shown as the benchmark's label. A scene is known to the benchmarks by its place in
// the list that Scenes returns.
struct Scene {
  const char* name;
  std::vector<std::vector<Figure>> shapes;  // one entry per fill; a fill may hold several figures
};

// Centres keep 60 pixels from each edge and sizes stay within 50, so the shapes lie at least 10
// pixels inside the surface. The order of the result matters: the paint benchmarks take entry 1 as
// the circles.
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
    // Odd turns add a star and even ones a glyph, 100 of each.
    if (i % 2) {
      outlines.shapes.push_back({Flattened(Star, cx, cy, size)});
    } else {
      VectorPath path;
      Glyph(&path, cx, cy, size);
      std::vector<Figure> figures(1);
      // The loop below adds end points only, so the first start point goes in by hand.
      figures[0].push_back({path.GetSegment(0)[0], path.GetSegment(0)[1]});
      for (uint32_t k = 0; k < path.GetPointCount(); ++k) {
        // A move opens a new figure, and the point it moves to becomes that figure's first.
        if (path.IsMoveSegment(k)) figures.emplace_back();
        figures.back().push_back({path.GetSegment(k)[2], path.GetSegment(k)[3]});
      }
      // Both contours go into one fill. The bowl runs top, right, bottom, left and the counter
      // runs the other way, so their windings cancel and the hole stays empty.
      outlines.shapes.push_back(figures);
    }
  }
  return {triangles, circles, outlines};
}

// Built at the first call and kept, so both rasterizers get the very same figures. Callers fetch
// it before their timed loop, which keeps the building out of the times.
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
  // One path for each fill: the figures of a glyph share a path, each starting with its own
  // MoveTo.
  std::vector<VectorPath> paths(scene.shapes.size());
  for (size_t i = 0; i < scene.shapes.size(); ++i) {
    for (const Figure& f : scene.shapes[i]) {
      (void)paths[i].MoveTo(f[0].first, f[0].second).IsOk();
      for (size_t k = 1; k < f.size(); ++k) (void)paths[i].LineTo(f[k].first, f[k].second).IsOk();
    }
  }
  // The surface is not cleared between iterations; the colour is opaque, so later rounds paint the
  // same pixels over again.
  for (auto _ : state) {
    for (VectorPath& path : paths) benchmark::DoNotOptimize(r.FillPath(&path, nullptr));
  }
}

void BM_CairoFill(benchmark::State& state) {
  const Scene& scene = AllScenes()[size_t(state.range(0))];
  state.SetLabel(scene.name);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  // The same colour as 0xFF3366CC on the other side: 0x33 is 51, and 51 / 255 = 0.2; likewise 102
  // gives 0.4 and 204 gives 0.8.
  cairo_set_source_rgba(cr, 0.2, 0.4, 0.8, 1);
  for (auto _ : state) {
    for (const std::vector<Figure>& figures : scene.shapes) {
      for (const Figure& f : figures) {
        cairo_move_to(cr, f[0].first, f[0].second);
        for (size_t k = 1; k < f.size(); ++k) cairo_line_to(cr, f[k].first, f[k].second);
        cairo_close_path(cr);
      }
      // Called after all figures of the shape are in the path; filling them one by one would paint
      // over a glyph's counter.
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Paint kinds: 0 linear gradient, 1 radial gradient, 2 bilinear pattern.
constexpr int PATTERN_SIZE = 64;
// Offsets and colours are paired by index, and both sides read these arrays, so the gradients
// cannot drift apart.
const float STOP_OFFSETS[3] = {0, 0.5f, 1};
const uint32_t STOP_COLORS[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};

// Scatters colours by multiplying the index and keeping the low 24 bits: pixel 1 is 0xFF9E3779,
// pixel 2 is 0xFF3C6EF2. Every pixel is opaque, so it reads the same whether colours are taken as
// premultiplied, as cairo does, or not.
std::vector<uint32_t> PatternImage() {
  std::vector<uint32_t> image(PATTERN_SIZE * PATTERN_SIZE);
  for (int i = 0; i < PATTERN_SIZE * PATTERN_SIZE; ++i) image[i] = 0xFF000000u | (uint32_t(i) * 0x9E3779u & 0xFFFFFF);
  return image;
}

// Device to pattern space of the pattern fills: a scale by 1 / 1.7 with a turn.
const AffineTransform PATTERN_FROM_DEVICE{0.55f, 0.15f, 3, -0.15f, 0.55f, 7};

// Any kind other than 0 and 1 gets the pattern. The rasterizer receives a bare pointer to the
// paint, while gradient or pattern owns it, so these locals have to live until the last fill.
void BM_NimboPaintFill(benchmark::State& state) {
  const int kind = int(state.range(0));
  const Scene& scene = AllScenes()[1];
  VectorRasterizer r;
  MemorySurface surface;
  if (r.Init(W, H, 4).IsError() || surface.Allocate(W, H, SURFACE_ARGB).IsError()) return state.SkipWithError("no memory");
  std::memset(surface.GetPixels(), 0, size_t(W) * H * 4);
  r.SetTarget(&surface);
  Own<GradientPaint> gradient;
  Own<PatternPaint> pattern;
  std::vector<uint32_t> image = PatternImage();
  PaintServer* paint = nullptr;
  if (kind == 0) {
    (void)r.CreateLinearGradient(&gradient, 100, 100, 900, 600, 3, STOP_OFFSETS, STOP_COLORS).IsOk();
    paint = gradient.get();
  } else if (kind == 1) {
    (void)r.CreateRadialGradient(&gradient, 450, 350, 512, 384, 400, 3, STOP_OFFSETS, STOP_COLORS).IsOk();
    paint = gradient.get();
  } else {
    pattern = MakeOwn<PatternPaint>();
    (void)pattern->SetPixels(image.data(), PATTERN_SIZE, PATTERN_SIZE, PATTERN_SIZE * 4, false, true).IsOk();
    // The image is 64 pixels wide and the circles lie all over the surface, so it has to repeat;
    // cairo's side sets the same extend mode.
    pattern->spreadX = pattern->spreadY = SPREAD_REPEAT;
    pattern->fromDevice = PATTERN_FROM_DEVICE;
    paint = pattern.get();
  }
  r.SetPaint(paint);
  // The first 200 circles, a count repeated in the cairo loop. A circle's fill holds one figure,
  // so entry 0 is the whole of it.
  std::vector<VectorPath> paths(200);
  for (size_t i = 0; i < paths.size(); ++i) {
    const Figure& f = scene.shapes[i][0];
    (void)paths[i].MoveTo(f[0].first, f[0].second).IsOk();
    for (size_t k = 1; k < f.size(); ++k) (void)paths[i].LineTo(f[k].first, f[k].second).IsOk();
  }
  for (auto _ : state) {
    for (VectorPath& path : paths) benchmark::DoNotOptimize(r.FillPath(&path, nullptr));
  }
}

void BM_CairoPaintFill(benchmark::State& state) {
  const int kind = int(state.range(0));
  const Scene& scene = AllScenes()[1];
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  std::vector<uint32_t> image = PatternImage();
  cairo_surface_t* image_surface = nullptr;
  cairo_pattern_t* pattern;
  if (kind == 2) {
    // Cairo draws from these bytes without copying them, so image must outlive the surface.
    image_surface = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(image.data()), CAIRO_FORMAT_ARGB32,
                                                        PATTERN_SIZE, PATTERN_SIZE, PATTERN_SIZE * 4);
    pattern = cairo_pattern_create_for_surface(image_surface);
    cairo_matrix_t m;
    const AffineTransform& t = PATTERN_FROM_DEVICE;
    // Cairo's pattern matrix also maps from user space to pattern space, and no other transform is
    // set here, so the matrix goes in without being inverted.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  } else {
    // Cairo asks for a radius for both circles; 0 makes the first a point, matching the other
    // side's call, which gives (450, 350) no radius.
    pattern = kind == 0 ? cairo_pattern_create_linear(100, 100, 900, 600)
                        : cairo_pattern_create_radial(450, 350, 0, 512, 384, 400);
    for (int i = 0; i < 3; ++i) {
      // Splits 0xAARRGGBB into fractions: 0xFF00FF00 gives 0, 255 / 255 = 1 and 0. Alpha is passed
      // as 1 because all the stops are opaque.
      cairo_pattern_add_color_stop_rgba(pattern, STOP_OFFSETS[i], ((STOP_COLORS[i] >> 16) & 255) / 255.0,
                                        ((STOP_COLORS[i] >> 8) & 255) / 255.0, (STOP_COLORS[i] & 255) / 255.0, 1);
    }
  }
  cairo_set_source(cr, pattern);
  for (auto _ : state) {
    for (size_t i = 0; i < 200; ++i) {
      const Figure& f = scene.shapes[i][0];
      cairo_move_to(cr, f[0].first, f[0].second);
      for (size_t k = 1; k < f.size(); ++k) cairo_line_to(cr, f[k].first, f[k].second);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
  }
  // Cairo counts references, so the context may still hold the pattern here; it lets go when it is
  // destroyed below, while image is still alive.
  cairo_pattern_destroy(pattern);
  if (image_surface) cairo_surface_destroy(image_surface);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Six points to a line, each up to 30 pixels from the last on either axis. A line may leave the
// surface: five steps can cover 150 pixels, and a start may lie 20 from the edge.
std::vector<Figure> Polylines() {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> x(20, W - 20), y(20, H - 20), step(-30, 30);
  std::vector<Figure> out;
  for (int i = 0; i < 1000; ++i) {
    Figure f{{x(random), y(random)}};
    for (int k = 0; k < 5; ++k) f.push_back({f.back().first + step(random), f.back().second + step(random)});
    out.push_back(f);
  }
  return out;
}

// Times both steps of a stroke. One outline object serves all the paths: StrokeToOutline writes it
// and FillPath reads it before the next path's turn. The lines stay open, with no closing call on
// either side.
void BM_NimboStroke(benchmark::State& state) {
  const std::vector<Figure> lines = Polylines();
  VectorRasterizer r;
  MemorySurface surface;
  if (r.Init(W, H, 4).IsError() || surface.Allocate(W, H, SURFACE_ARGB).IsError()) return state.SkipWithError("no memory");
  std::memset(surface.GetPixels(), 0, size_t(W) * H * 4);
  r.SetTarget(&surface);
  r.SetColor(0xFF204060u);
  std::vector<VectorPath> paths(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    (void)paths[i].MoveTo(lines[i][0].first, lines[i][0].second).IsOk();
    for (size_t k = 1; k < lines[i].size(); ++k) (void)paths[i].LineTo(lines[i][k].first, lines[i][k].second).IsOk();
    paths[i].lineWidth = 3;
    paths[i].lineJoin = LINE_JOIN_ROUND;
  }
  VectorPath outline;
  for (auto _ : state) {
    for (VectorPath& path : paths) {
      benchmark::DoNotOptimize(path.StrokeToOutline(&outline, 0.1f, 0));
      benchmark::DoNotOptimize(r.FillPath(&outline, nullptr));
    }
  }
}

void BM_CairoStroke(benchmark::State& state) {
  const std::vector<Figure> lines = Polylines();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  // Close to 0xFF204060 on the other side: 32, 64 and 96 out of 256.
  cairo_set_source_rgba(cr, 0.125, 0.25, 0.375, 1);
  cairo_set_line_width(cr, 3);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (auto _ : state) {
    for (const Figure& f : lines) {
      cairo_move_to(cr, f[0].first, f[0].second);
      for (size_t k = 1; k < f.size(); ++k) cairo_line_to(cr, f[k].first, f[k].second);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

// Arguments 0 to 2 index the three scenes without a bounds check, so this range has to follow the
// list in Scenes.
BENCHMARK(BM_NimboFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Here the argument is the paint kind. A new kind needs a branch on both sides: a 3 would now draw
// the pattern in one and the radial gradient in the other.
BENCHMARK(BM_NimboPaintFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPaintFill)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NimboStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStroke)->Unit(benchmark::kMillisecond);
