// A fixed canvas program of 10,000 calls on an 800 x 600 canvas: rectangles
// filled and stroked, arcs, quadratic and cubic curves filled and stroked,
// linear and radial gradient fills and a scaled image, through the 2D state;
// the same program through cairo's API beside it. Ours also runs with
// destination-over, whose cost is reported beside source-over. Target:
// within 1.5x of cairo for source-over.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/canvas/canvas.h"
#include "core/canvas/canvas_2d_state.h"
#include "core/canvas/canvas_element_host.h"
#include "core/canvas/canvas_gradient_data.h"
#include "core/graphics/testing/memory_bitmap.h"

namespace {

constexpr int32_t W = 800, H = 600;
constexpr int32_t IMAGE = 64;
// Every five steps make 16 calls: 3,125 steps are 10,000 calls.
constexpr int32_t STEPS = 3125;
// The five cases make 3, 4, 6, 2 and 1 calls, setters included, which is 16, and 3,125 / 5 x 16 =
// 10,000. It is a plain constant, so it must be changed along with STEPS or the cases.
constexpr int64_t CALLS = 10000;

// Positions and colours of one step, the same for both sides.
struct Step {
  // The colour has red in its lowest byte and alpha in its highest, unlike the image words, which
  // have blue lowest.
  double x, y, size;
  uint32_t abgr;
};

// A small generator with a fixed start value, so each run draws the same program. It relies on
// unsigned wrap-around and drops the low 8 bits, which repeat soonest in a generator of this kind.
std::vector<Step> MakeSteps() {
  std::vector<Step> out;
  uint32_t state = 3;
  auto next = [&](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int32_t i = 0; i < STEPS; ++i) {
    Step s;
    // The fractions put edges between pixels, so edge coverage has to be computed. Shapes may
    // leave the canvas: x reaches 739.25 and size 47, so a curve can end at 739.25 + 141 = 880.25,
    // beyond the width of 800, and clipping is part of the work.
    s.x = next(W - 60) + 0.25;
    s.y = next(H - 60) + 0.5;
    s.size = 8 + next(40);
    // Alpha is either 0x80 or 0xFF, so about half of the steps must blend with what lies below.
    s.abgr = 0x80000000u | next(0xFFFFFF) | (next(2) ? 0x7F000000u : 0);
    out.push_back(s);
  }
  return out;
}

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = MakeSteps();
  return steps;
}

// The image as the platform's bitmap, and as cairo's premultiplied words.
std::vector<uint32_t> ImageWords(bool premultiplied) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < IMAGE; ++y) {
    for (int32_t x = 0; x < IMAGE; ++x) {
      const uint32_t a = (x + y) % 3 ? 255 : 160;
      uint32_t r = uint32_t(x * 4), g = uint32_t(y * 4), b = uint32_t((x ^ y) * 4) & 255;
      // Cairo's ARGB32 expects colours already multiplied by alpha. At x = 10, y = 2 the alpha is
      // 160, and red goes from 40 to 40 * 160 / 255 = 25.
      if (premultiplied) r = r * a / 255, g = g * a / 255, b = b * a / 255;
      out.push_back((a << 24) | (r << 16) | (g << 8) | b);
    }
  }
  return out;
}

// Stands in for the document: it reports no size attributes and ignores repaint requests, so only
// the drawing is measured.
class Host : public CanvasElementHost {
 public:
  int32_t GetSizeAttribute(MarkupNode*, bool) override { return 0; }
  void RepaintElement(MarkupNode*) override {}
};

// The address serves as an identity only. There is an int behind it, so nothing may use it as a
// real node.
MarkupNode* Element() {
  static int marker;
  return reinterpret_cast<MarkupNode*>(&marker);
}

// Marks the run as failed but does not leave the caller's loop; the remaining calls of the
// iteration are still made.
void Check(benchmark::State& state, Status status) {
  if (status != STATUS_OK) state.SkipWithError("a canvas call failed");
}

void RunOurs(benchmark::State& state, int32_t mode) {
  // The bitmap implementation is installed before the canvas and the image, which need bitmaps.
  MemoryBitmap::Install();
  Host host;
  Canvas canvas(Element(), &host);
  if (canvas.SetSize(W, H) != STATUS_OK) return state.SkipWithError("no canvas");
  Canvas2DState* c = canvas.GetContext2D();
  Own<MemoryBitmap> image = MemoryBitmap::Make(IMAGE, IMAGE, true, false, 0, false);
  if (!c || !image) return state.SkipWithError("no context");
  const std::vector<uint32_t> words = ImageWords(false);
  for (int32_t y = 0; y < IMAGE; ++y) image->SetLine(words.data() + y * IMAGE, y);
  CanvasGradientData linear, radial;
  linear.SetLinear(0, 0, W, H);
  radial.SetRadial(W / 2.0, H / 2.0, 10, W / 2.0, H / 2.0, 300);
  for (CanvasGradientData* g : {&linear, &radial}) {
    // Stops are in the same byte order as the steps' colours: 0xFF2080FF is opaque with red FF,
    // green 80 and blue 20, matching the first stop on the cairo side.
    Check(state, g->AddColorStop(0, 0xFF2080FF));
    Check(state, g->AddColorStop(1, 0x80FF4000));
  }
  const std::vector<Step>& steps = Steps();
  for (auto _ : state) {
    // Each iteration starts from an empty canvas. This matters most for destination-over, where
    // pixels left from the last round would cover the new drawing. The clear comes before the mode
    // is set, and the mode is put back after the steps.
    Check(state, c->ClearRect(0, 0, W, H));
    c->SetCompositeMode(mode);
    c->SetLineWidth(3);
    for (int32_t i = 0; i < STEPS; ++i) {
      const Step& s = steps[size_t(i)];
      switch (i % 5) {
        case 0:  // rectangles filled and stroked
          c->SetFillColor(s.abgr);
          Check(state, c->FillRect(s.x, s.y, s.size, s.size * 0.75));
          // No stroke colour is set here, so the outline takes the one from the latest curve step.
          Check(state, c->StrokeRect(s.x + 2, s.y + 2, s.size, s.size));
          break;
        case 1:  // an arc filled
          c->SetFillColor(s.abgr);
          Check(state, c->BeginPath());
          Check(state, c->Arc(s.x + s.size, s.y + s.size, s.size, 0, 2 * M_PI, false));
          Check(state, c->Fill());
          break;
        case 2:  // curves stroked
          c->SetStrokeColor(s.abgr);
          Check(state, c->BeginPath());
          Check(state, c->MoveTo(s.x, s.y));
          Check(state, c->BezierCurveTo(s.x + s.size, s.y - s.size, s.x + 2 * s.size,
                                        s.y + 2 * s.size, s.x + 3 * s.size, s.y));
          // The quadratic runs from the end of the cubic back to the starting point, so the
          // outline meets itself.
          Check(state, c->QuadraticCurveTo(s.x + s.size, s.y + 2 * s.size, s.x, s.y));
          Check(state, c->Stroke());
          break;
        case 3:  // a gradient fill
          // Steps of this case are five apart and so alternate between odd and even: step 3 uses
          // the linear gradient, step 8 the radial one.
          c->SetFillGradient(i % 2 ? &linear : &radial);
          Check(state, c->FillRect(s.x, s.y, s.size * 1.5, s.size));
          break;
        default:  // a scaled image
          // The 64 x 64 image is drawn from 12 x 8 up to 70.5 x 47, so it is mostly reduced.
          Check(state, c->DrawImage(image.get(), false, 0, 0, IMAGE, IMAGE, s.x, s.y, s.size * 1.5,
                                    s.size));
          break;
      }
    }
    c->SetCompositeMode(CANVAS_SOURCE_OVER);
    benchmark::DoNotOptimize(canvas.GetSurface()->GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * CALLS);
}

void BM_CanvasSourceOver(benchmark::State& state) { RunOurs(state, CANVAS_SOURCE_OVER); }
BENCHMARK(BM_CanvasSourceOver)->Unit(benchmark::kMillisecond);

void BM_CanvasDestinationOver(benchmark::State& state) { RunOurs(state, CANVAS_DESTINATION_OVER); }
BENCHMARK(BM_CanvasDestinationOver)->Unit(benchmark::kMillisecond);

// Cairo takes components from 0 to 1, not multiplied by alpha: 0x80FF4000 becomes red 0, green
// 0.25, blue 1 and alpha 0.5, roughly.
void Source(cairo_t* cr, uint32_t abgr) {
  cairo_set_source_rgba(cr, (abgr & 255) / 255.0, ((abgr >> 8) & 255) / 255.0,
                        ((abgr >> 16) & 255) / 255.0, (abgr >> 24) / 255.0);
}

void BM_CairoSourceOver(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  std::vector<uint32_t> words = ImageWords(true);
  // Cairo uses this memory in place, so words must stay alive and unmoved until the image surface
  // is destroyed.
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      reinterpret_cast<uint8_t*>(words.data()), CAIRO_FORMAT_ARGB32, IMAGE, IMAGE, IMAGE * 4);
  cairo_pattern_t* linear = cairo_pattern_create_linear(0, 0, W, H);
  cairo_pattern_t* radial =
      cairo_pattern_create_radial(W / 2.0, H / 2.0, 10, W / 2.0, H / 2.0, 300);
  for (cairo_pattern_t* g : {linear, radial}) {
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0x80 / 255.0, 0x20 / 255.0, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0x40 / 255.0, 1, 0x80 / 255.0);
  }
  const std::vector<Step>& steps = Steps();
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    // Save and restore keep the clear operator to this one paint; left set, it would make the
    // later fills erase.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_line_width(cr, 3);
    // Rectangles are stroked in the colour the curves last set, as on a canvas.
    uint32_t stroke = 0xFF000000;
    for (int32_t i = 0; i < STEPS; ++i) {
      const Step& s = steps[size_t(i)];
      switch (i % 5) {
        case 0:
          Source(cr, s.abgr);
          cairo_rectangle(cr, s.x, s.y, s.size, s.size * 0.75);
          cairo_fill(cr);
          Source(cr, stroke);
          cairo_rectangle(cr, s.x + 2, s.y + 2, s.size, s.size);
          cairo_stroke(cr);
          break;
        case 1:
          Source(cr, s.abgr);
          // An arc is joined by a line to the current point if there is one, so the path has to
          // start empty.
          cairo_new_path(cr);
          cairo_arc(cr, s.x + s.size, s.y + s.size, s.size, 0, 2 * M_PI);
          cairo_fill(cr);
          break;
        case 2: {
          stroke = s.abgr;
          Source(cr, stroke);
          cairo_new_path(cr);
          cairo_move_to(cr, s.x, s.y);
          cairo_curve_to(cr, s.x + s.size, s.y - s.size, s.x + 2 * s.size, s.y + 2 * s.size,
                         s.x + 3 * s.size, s.y);
          // The quadratic as its cubic.
          const double x0 = s.x + 3 * s.size, y0 = s.y, qx = s.x + s.size, qy = s.y + 2 * s.size;
          // A quadratic equals a cubic whose control points lie two thirds of the way from each
          // end to its own control point. From (90, 0) by way of (30, 60) to (0, 0), they are (50,
          // 40) and (20, 40).
          cairo_curve_to(cr, x0 + 2.0 / 3 * (qx - x0), y0 + 2.0 / 3 * (qy - y0),
                         s.x + 2.0 / 3 * (qx - s.x), s.y + 2.0 / 3 * (qy - s.y), s.x, s.y);
          cairo_stroke(cr);
          break;
        }
        case 3:
          cairo_set_source(cr, i % 2 ? linear : radial);
          cairo_rectangle(cr, s.x, s.y, s.size * 1.5, s.size);
          cairo_fill(cr);
          break;
        default:
          cairo_save(cr);
          cairo_translate(cr, s.x, s.y);
          // The scale maps the 64 x 64 image to 1.5 size by size. It must come before the source
          // is set, because cairo fixes a pattern to the transformation in force at that moment.
          cairo_scale(cr, s.size * 1.5 / IMAGE, s.size / IMAGE);
          cairo_set_source_surface(cr, image, 0, 0);
          // The filter belongs to the pattern made by the line above, so it has to be set again
          // for each image.
          cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
          cairo_rectangle(cr, 0, 0, IMAGE, IMAGE);
          cairo_fill(cr);
          cairo_restore(cr);
          break;
      }
    }
    // Cairo requires a flush before the pixels of a surface are read directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_pattern_destroy(linear);
  cairo_pattern_destroy(radial);
  cairo_surface_destroy(image);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * CALLS);
}
BENCHMARK(BM_CairoSourceOver)->Unit(benchmark::kMillisecond);

}  // namespace
