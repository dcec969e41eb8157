/*
 * Draws on a Canvas2DState and checks the pixels it leaves, in part against cairo making the same
 * drawing and in part against values worked out by hand. For the cairo comparisons a Program holds
 * both versions of a drawing; ExpectLikeCairo runs each on its own blank surface and compares them
 * channel by channel within a tolerance. The other tests read single pixels, path points, statuses
 * and the clip straight from the canvas. Colours given to the state have red in the low byte,
 * while pixels read back through Sized::At have blue there, so constants differ in byte order
 * between the two. The last tests force allocation failures and pass NaN or infinities, and expect
 * the drawing to stay as it was.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/canvas/canvas_gradient_data.h"
#include "core/canvas/canvas_pattern_data.h"
#include "core/canvas/tests/canvas_test_support.h"

namespace {

using canvas_test::Sized;

// The two sizes differ, so code that swaps rows and columns gives a wrong picture instead of
// passing.
constexpr int32_t W = 40, H = 32;

// The shift is 0, 8, 16 or 24. Which colour it picks depends on the word: 0 is red in a colour
// given to the state and blue in a pixel read from the bitmap.
int Ch(uint32_t p, int shift) { return int((p >> shift) & 255); }

// Cairo's ARGB32 stores colours already multiplied by alpha, the canvas pixels read here do not.
// Each colour byte becomes round(c * a / 255) and alpha stays: 0x80FFFF00 has a = 128, so its two
// full bytes become 128 and the word 0x80808000.
uint32_t Premultiplied(uint32_t p) {
  const uint32_t a = p >> 24;
  auto c = [&](int shift) { return uint32_t(std::lround(Ch(p, shift) * a / 255.0)); };
  return (a << 24) | (c(16) << 16) | (c(8) << 8) | c(0);
}

// One program written twice: through the canvas state, and through cairo's
// API with the same calls. Colours to the state are 0xAABBGGRR.
struct Program {
  const char* name;
  std::function<void(Canvas2DState*)> ours;
  // Draws on a context that RunCairo creates and destroys; a callback destroys only the patterns
  // it makes itself.
  std::function<void(cairo_t*)> theirs;
};

// Cairo draws straight into the vector's memory, so the vector must not be resized or freed while
// the surface exists. The row stride is W * 4 = 160 bytes, which leaves no gap between rows and
// lets the caller index pixels as y * W + x.
std::vector<uint32_t> RunCairo(const Program& p) {
  // Zero words are transparent black, the blank state that a canvas starts from as well.
  std::vector<uint32_t> pixels(size_t(W * H), 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<uint8_t*>(pixels.data()), CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_t* cr = cairo_create(surface);
  // Half of cairo's default tolerance, so its curves are flattened more finely and add less to the
  // difference at the edges.
  cairo_set_tolerance(cr, 0.05);
  p.theirs(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing until a flush, so the memory may only be read after this call.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return pixels;
}

// Antialiased edges are sampled differently: any pixel may differ by the
// edge tolerance, but the mean difference stays below a level.
void ExpectLikeCairo(const Program& p, int edge_tolerance, double mean_tolerance) {
  // A new canvas for each program keeps state such as the transform, the clip or the composite
  // mode from reaching the next one.
  Sized s(W, H);
  p.ours(s.ctx);
  const std::vector<uint32_t> theirs = RunCairo(p);
  double total = 0;
  int worst = 0;
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      // Premultiplying our side also makes fully transparent pixels equal whatever colour bytes
      // they carry, since all of these become 0.
      const uint32_t a = Premultiplied(s.At(x, y)), b = theirs[size_t(y * W + x)];
      for (int shift = 0; shift < 32; shift += 8) {
        const int diff = std::abs(Ch(a, shift) - Ch(b, shift));
        worst = std::max(worst, diff);
        total += diff;
        EXPECT_LE(diff, edge_tolerance)
            << p.name << " at " << x << "," << y << std::hex << " ours " << a << " cairo " << b;
      }
    }
  }
  // The mean runs over all W * H * 4 = 5120 channel values, untouched pixels included. With a
  // tolerance of 0.5 the differences may add up to 2560, so a few edge pixels can be far off but a
  // whole area that is slightly wrong fails.
  EXPECT_LE(total / (W * H * 4), mean_tolerance) << p.name << " worst " << worst;
}

// Takes the state's byte order, so one constant serves both sides: 0xFF2040E0 gives red 0xE0,
// green 0x40 and blue 0x20. The alpha is passed unmultiplied, as cairo_set_source_rgba expects.
void Rgba(cairo_t* cr, uint32_t abgr) {
  cairo_set_source_rgba(cr, Ch(abgr, 0) / 255.0, Ch(abgr, 8) / 255.0, Ch(abgr, 16) / 255.0,
                        Ch(abgr, 24) / 255.0);
}

// A failure is recorded but does not stop the drawing, so the pixel comparison still runs and
// reports too.
void Expect(Status s) { EXPECT_EQ(s, STATUS_OK); }

TEST(CanvasDrawingTest, FillsAndStrokesMatchCairo) {
  const Program programs[] = {
      {"rectangle",
       [](Canvas2DState* c) {
         c->SetFillColor(0xFF2040E0);
         Expect(c->FillRect(1.5, 2.25, 20, 17.5));
       },
       [](cairo_t* cr) {
         Rgba(cr, 0xFF2040E0);
         cairo_rectangle(cr, 1.5, 2.25, 20, 17.5);
         cairo_fill(cr);
       }},
      {"circle",
       [](Canvas2DState* c) {
         c->SetFillColor(0xC0FF8000);
         Expect(c->Arc(20, 16, 11, 0, 2 * M_PI, false));
         Expect(c->Fill());
       },
       [](cairo_t* cr) {
         Rgba(cr, 0xC0FF8000);
         cairo_arc(cr, 20, 16, 11, 0, 2 * M_PI);
         cairo_fill(cr);
       }},
      {"curves",
       [](Canvas2DState* c) {
         c->SetFillColor(0xFF00A000);
         Expect(c->MoveTo(2, 30));
         Expect(c->BezierCurveTo(10, -10, 30, 40, 38, 4));
         Expect(c->QuadraticCurveTo(20, 20, 2, 30));
         Expect(c->Fill());
       },
       [](cairo_t* cr) {
         Rgba(cr, 0xFF00A000);
         cairo_move_to(cr, 2, 30);
         cairo_curve_to(cr, 10, -10, 30, 40, 38, 4);
         // The quadratic as its cubic.
         cairo_curve_to(cr, 38 + 2.0 / 3 * (20 - 38), 4 + 2.0 / 3 * (20 - 4),
                        2 + 2.0 / 3 * (20 - 2), 30 + 2.0 / 3 * (20 - 30), 2, 30);
         cairo_fill(cr);
       }},
      {"transformed rectangle",
       [](Canvas2DState* c) {
         // Both sides must apply these in the same order: a later call acts inside the earlier
         // ones, so the rectangle is scaled first, then rotated, then moved to (20, 4).
         c->Translate(20, 4);
         c->Rotate(0.5);
         c->Scale(1.5, 0.75);
         c->SetFillColor(0xFF0000FF);
         Expect(c->FillRect(0, 0, 12, 20));
       },
       [](cairo_t* cr) {
         cairo_translate(cr, 20, 4);
         cairo_rotate(cr, 0.5);
         cairo_scale(cr, 1.5, 0.75);
         Rgba(cr, 0xFF0000FF);
         cairo_rectangle(cr, 0, 0, 12, 20);
         cairo_fill(cr);
       }},
      {"alpha",
       [](Canvas2DState* c) {
         c->SetGlobalAlpha(0.5);
         c->SetFillColor(0xFF0000FF);
         Expect(c->FillRect(4, 4, 20, 20));
       },
       [](cairo_t* cr) {
         Rgba(cr, 0xFF0000FF);
         cairo_rectangle(cr, 4, 4, 20, 20);
         cairo_clip(cr);
         cairo_paint_with_alpha(cr, 126 / 255.0);
       }},
  };
  for (const Program& p : programs) ExpectLikeCairo(p, 32, 0.5);

  // Pairs the state's numbers with cairo's constants: 2 is a butt cap and a miter join, 0 is round
  // for both, 1 is a square cap and a bevel join. Caps and joins have separate fields although
  // their numbers agree in each row.
  struct Line {
    int32_t cap, join;
    cairo_line_cap_t cairo_cap;
    cairo_line_join_t cairo_join;
  } const lines[] = {{2, 2, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER},
                     {0, 0, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND},
                     {1, 1, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_BEVEL}};
  for (const Line& l : lines) {
    // The callbacks hold l by reference, which is sound because ExpectLikeCairo runs them before
    // this pass of the loop ends.
    const Program stroke{"stroke",
                         [&](Canvas2DState* c) {
                           c->SetStrokeColor(0xFF802010);
                           c->SetLineWidth(5);
                           c->SetLineCap(l.cap);
                           c->SetLineJoin(l.join);
                           Expect(c->MoveTo(6, 26));
                           Expect(c->LineTo(18, 6));
                           Expect(c->LineTo(34, 24));
                           Expect(c->Stroke());
                         },
                         [&](cairo_t* cr) {
                           Rgba(cr, 0xFF802010);
                           cairo_set_line_width(cr, 5);
                           cairo_set_line_cap(cr, l.cairo_cap);
                           cairo_set_line_join(cr, l.cairo_join);
                           cairo_move_to(cr, 6, 26);
                           cairo_line_to(cr, 18, 6);
                           cairo_line_to(cr, 34, 24);
                           cairo_stroke(cr);
                         }};
    ExpectLikeCairo(stroke, 24, 0.5);
  }
}

TEST(CanvasDrawingTest, CompositeModesMatchCairoOperators) {
  struct Mode {
    int32_t id;
    cairo_operator_t op;
  } const modes[] = {
      {CANVAS_SOURCE_ATOP, CAIRO_OPERATOR_ATOP},
      {CANVAS_SOURCE_IN, CAIRO_OPERATOR_IN},
      {CANVAS_SOURCE_OUT, CAIRO_OPERATOR_OUT},
      {CANVAS_SOURCE_OVER, CAIRO_OPERATOR_OVER},
      {CANVAS_DESTINATION_ATOP, CAIRO_OPERATOR_DEST_ATOP},
      {CANVAS_DESTINATION_IN, CAIRO_OPERATOR_DEST_IN},
      {CANVAS_DESTINATION_OUT, CAIRO_OPERATOR_DEST_OUT},
      {CANVAS_DESTINATION_OVER, CAIRO_OPERATOR_DEST_OVER},
      {CANVAS_LIGHTER, CAIRO_OPERATOR_ADD},
      {CANVAS_COPY, CAIRO_OPERATOR_SOURCE},
      {CANVAS_XOR, CAIRO_OPERATOR_XOR},
  };
  for (const Mode& m : modes) {
    // The first rectangle covers x 4 to 24 and y 4 to 20, the second x 12 to 36 and y 10 to 28.
    // They overlap in x 12 to 24 and y 10 to 20, so the picture has pixels with only the old
    // shape, only the new one, both and neither, the four cases in which the operators differ.
    const Program p{"composite",
                    [&](Canvas2DState* c) {
                      // Red at alpha 192, then blue at alpha 128. With both partly transparent, a
                      // mode that mixes up the two alphas gives a different result, which opaque
                      // colours could hide.
                      c->SetFillColor(0xC00000FF);
                      Expect(c->FillRect(4, 4, 20, 16));
                      c->SetCompositeMode(m.id);
                      c->SetFillColor(0x80FF0000);
                      Expect(c->FillRect(12, 10, 24, 18));
                    },
                    [&](cairo_t* cr) {
                      Rgba(cr, 0xC00000FF);
                      cairo_rectangle(cr, 4, 4, 20, 16);
                      cairo_fill(cr);
                      // Copy empties the whole canvas first, as the web's canvas does;
                      // cairo's source operator keeps what lies outside the shape.
                      if (m.id == CANVAS_COPY) {
                        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                        cairo_paint(cr);
                      }
                      cairo_set_operator(cr, m.op);
                      Rgba(cr, 0x80FF0000);
                      cairo_rectangle(cr, 12, 10, 24, 18);
                      cairo_fill(cr);
                    }};
    SCOPED_TRACE(m.id);
    // Every edge lies on a whole pixel, so no anti-aliasing is involved and the tolerance of 3
    // only has to cover rounding.
    ExpectLikeCairo(p, 3, 0.5);
  }
}

TEST(CanvasDrawingTest, ClipsAndGradientsMatchCairo) {
  const Program clipped{"clip",
                        [](Canvas2DState* c) {
                          // The arc is used up as the clip region and the rectangle then fills the
                          // top 20 rows. The result is the disc cut off at y = 20, with a curved
                          // edge from the clip and a straight one from the fill.
                          Expect(c->Arc(20, 16, 12, 0, 2 * M_PI, false));
                          Expect(c->Clip());
                          c->SetFillColor(0xFF00FF00);
                          Expect(c->FillRect(0, 0, 40, 20));
                        },
                        [](cairo_t* cr) {
                          cairo_arc(cr, 20, 16, 12, 0, 2 * M_PI);
                          cairo_clip(cr);
                          Rgba(cr, 0xFF00FF00);
                          cairo_rectangle(cr, 0, 0, 40, 20);
                          cairo_fill(cr);
                        }};
  ExpectLikeCairo(clipped, 24, 0.5);
  CanvasGradientData gradient;
  // The axis runs from x = 4 to x = 36 while the fill is 40 wide, so the columns beyond each end
  // test that the end colours carry on, as cairo's gradients do by default.
  gradient.SetLinear(4, 0, 36, 0);
  ASSERT_EQ(gradient.AddColorStop(0, 0xFF0000FF), STATUS_OK);
  // In the state's byte order this is blue 0xFF, green 0x80 and red 0, which is the 0, 0.5, 1
  // given to cairo below.
  ASSERT_EQ(gradient.AddColorStop(1, 0xFFFF8000), STATUS_OK);
  const Program linear{"linear gradient",
                       [&](Canvas2DState* c) {
                         c->SetFillGradient(&gradient);
                         Expect(c->FillRect(0, 0, 40, 32));
                       },
                       [](cairo_t* cr) {
                         cairo_pattern_t* g = cairo_pattern_create_linear(4, 0, 36, 0);
                         cairo_pattern_add_color_stop_rgba(g, 0, 1, 0, 0, 1);
                         cairo_pattern_add_color_stop_rgba(g, 1, 0, 0.5, 1, 1);
                         cairo_set_source(cr, g);
                         cairo_paint(cr);
                         cairo_pattern_destroy(g);
                       }};
  ExpectLikeCairo(linear, 3, 1.0);
}

// A small image of four coloured quarters, in the platform's bitmap and as
// cairo's premultiplied words.
struct Quarters {
  Own<MemoryBitmap> bitmap;
  // Patterns made by Pattern read this memory without copying it, so the Quarters must outlive
  // them and the vector must not grow once one exists.
  std::vector<uint32_t> cairo_words;
  Quarters() {
    MemoryBitmap::Install();
    bitmap = MemoryBitmap::Make(4, 4, true, false, 0, false);
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFF00};
    for (int y = 0; y < 4; ++y) {
      uint32_t row[4];
      // Halving the coordinates picks the quarter: x = 3, y = 1 gives 0 * 2 + 1 = 1, the upper
      // right colour, and x = 0, y = 2 gives 1 * 2 + 0 = 2, the lower left one.
      for (int x = 0; x < 4; ++x) row[x] = colours[(y / 2) * 2 + x / 2];
      bitmap->SetLine(row, y);
      for (uint32_t p : row) cairo_words.push_back(Premultiplied(p));
    }
  }
  // The caller owns the pattern returned and must destroy it. The stride of 16 is four pixels of
  // four bytes.
  cairo_pattern_t* Pattern(cairo_extend_t extend, cairo_filter_t filter) {
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<uint8_t*>(cairo_words.data()), CAIRO_FORMAT_ARGB32, 4, 4, 16);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    // The pattern keeps its own reference to the surface, so this only gives up ours and the image
    // lives as long as the pattern.
    cairo_surface_destroy(image);
    cairo_pattern_set_extend(pattern, extend);
    cairo_pattern_set_filter(pattern, filter);
    return pattern;
  }
};

TEST(CanvasDrawingTest, RadialGradientsPatternsAndImagesMatchCairo) {
  CanvasGradientData radial;
  // Both circles share the centre (20, 16), with radius 4 at the first stop and 14 at the last.
  // Pixels nearer than 4 take the first colour and those beyond 14, such as the corners, the last
  // one at alpha 128.
  radial.SetRadial(20, 16, 4, 20, 16, 14);
  ASSERT_EQ(radial.AddColorStop(0, 0xFF00FFFF), STATUS_OK);
  ASSERT_EQ(radial.AddColorStop(1, 0x80FF0000), STATUS_OK);
  const Program gradient{"radial gradient",
                         [&](Canvas2DState* c) {
                           c->SetFillGradient(&radial);
                           Expect(c->FillRect(0, 0, W, H));
                         },
                         [](cairo_t* cr) {
                           cairo_pattern_t* g = cairo_pattern_create_radial(20, 16, 4, 20, 16, 14);
                           cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0, 1);
                           cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 1, 128 / 255.0);
                           cairo_set_source(cr, g);
                           cairo_paint(cr);
                           cairo_pattern_destroy(g);
                         }};
  ExpectLikeCairo(gradient, 2, 0.25);

  Quarters image;
  for (const bool repeat : {true, false}) {
    CanvasPatternData pattern;
    // For each axis 2 repeats the image and 1 draws it once.
    ASSERT_EQ(pattern.SetImage(image.bitmap.get(), repeat ? 2 : 1, repeat ? 2 : 1), STATUS_OK);
    const Program tiles{repeat ? "repeating pattern" : "single pattern",
                        [&](Canvas2DState* c) {
                          // The pattern starts from the moved origin, so its first pixel lands on
                          // (3, 5). Drawn once, it paints only a 4 by 4 patch there and the rest
                          // of the rectangle stays transparent.
                          c->Translate(3, 5);
                          c->SetFillPattern(&pattern);
                          Expect(c->FillRect(0, 0, 30, 20));
                        },
                        [&](cairo_t* cr) {
                          cairo_translate(cr, 3, 5);
                          cairo_pattern_t* p =
                              image.Pattern(repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE,
                                            CAIRO_FILTER_NEAREST);
                          cairo_set_source(cr, p);
                          cairo_rectangle(cr, 0, 0, 30, 20);
                          cairo_fill(cr);
                          cairo_pattern_destroy(p);
                        }};
    ExpectLikeCairo(tiles, 2, 0.5);
  }

  // Scaled three times from the image's lower right part; bilinear inside,
  // so only the blend between quarters may differ.
  const Program scaled{"scaled image",
                       [&](Canvas2DState* c) {
                         Expect(c->DrawImage(image.bitmap.get(), false, 1, 1, 3, 3, 4, 2, 9, 9));
                       },
                       [&](cairo_t* cr) {
                         // The clip is set before the transform, so it is in canvas pixels. It
                         // limits the paint below to the target rectangle, as the padded pattern
                         // would otherwise cover the whole surface.
                         cairo_rectangle(cr, 4, 2, 9, 9);
                         cairo_clip(cr);
                         // These three calls take image point (1, 1) to (4, 2) and scale by 9 / 3
                         // = 3 around it: image point (4, 4) becomes (3 * 3 + 4, 3 * 3 + 2) = (13,
                         // 11), the far corner of the target.
                         cairo_translate(cr, 4, 2);
                         cairo_scale(cr, 3, 3);
                         cairo_translate(cr, -1, -1);
                         cairo_pattern_t* p =
                             image.Pattern(CAIRO_EXTEND_PAD, CAIRO_FILTER_BILINEAR);
                         cairo_set_source(cr, p);
                         cairo_paint(cr);
                         cairo_pattern_destroy(p);
                       }};
  ExpectLikeCairo(scaled, 64, 2.0);
}

// Repeat on one axis only: cairo has no such extend; outside the image on the
// other axis the pattern is transparent.
TEST(CanvasDrawingTest, PatternsRepeatOnTheirOwnAxes) {
  Quarters image;
  struct Case {
    int32_t repeat_x, repeat_y;
    bool right, below;
  } const cases[] = {
      {2, 1, true, false}, {1, 2, false, true}, {2, 2, true, true}, {1, 1, false, false}};
  // The image is 4 pixels wide and high, so (4, 0) and (0, 4) are the first pixels past it on each
  // axis. Where that axis repeats they show the image's first pixel again, opaque red.
  for (const Case& k : cases) {
    Sized s(W, H);
    CanvasPatternData pattern;
    ASSERT_EQ(pattern.SetImage(image.bitmap.get(), k.repeat_x, k.repeat_y), STATUS_OK);
    s.ctx->SetFillPattern(&pattern);
    ASSERT_EQ(s.ctx->FillRect(0, 0, W, H), STATUS_OK);
    EXPECT_EQ(s.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(s.At(4, 0) == 0xFFFF0000u, k.right) << k.repeat_x << "," << k.repeat_y;
    EXPECT_EQ(s.At(0, 4) == 0xFFFF0000u, k.below) << k.repeat_x << "," << k.repeat_y;
    // Not being red is too weak a check, as another quarter's colour would pass it; the pixel must
    // be fully transparent.
    if (!k.right) {
      EXPECT_EQ(s.At(5, 0), 0u);
    }
  }
}

// Older canvases drew arcTo as a plain arc from (x1, y1): a new figure there,
// the shorter arc of the radius to (x2, y2).
TEST(CanvasDrawingTest, ArcToIsAPlainArcFromItsFirstPoint) {
  Sized s(W, H);
  Canvas2DState* c = s.ctx;
  ASSERT_EQ(c->MoveTo(0, 0), STATUS_OK);
  ASSERT_EQ(c->LineTo(2, 30), STATUS_OK);
  // The count is taken after an unrelated line, and the call must add more than four points to it,
  // which a straight line to either given point could not do.
  const uint32_t before = c->GetPath().GetPointCount();
  ASSERT_EQ(c->ArcTo(10, 16, 30, 16, 10), STATUS_OK);
  EXPECT_GT(c->GetPath().GetPointCount(), before + 4);
  // A half circle of radius 10 over the chord (10, 16) to (30, 16): its
  // middle point lies 10 from the chord, on the side the sweep leaves.
  c->SetStrokeColor(0xFFFFFFFF);
  // Starts over with only a lone point at (0, 0) before the arc. An arc joined to that point would
  // stretch the filled shape towards the corner, which the last check looks at.
  ASSERT_EQ(c->BeginPath(), STATUS_OK);
  ASSERT_EQ(c->MoveTo(0, 0), STATUS_OK);
  ASSERT_EQ(c->ArcTo(10, 16, 30, 16, 10), STATUS_OK);
  ASSERT_EQ(c->Fill(), STATUS_OK);
  // The two pixels lie 6 above and 6 below the chord at y = 16, both within the radius of 10.
  // Exactly one must be opaque: both would mean a full circle, neither an empty shape.
  EXPECT_NE(s.At(20, 10) >> 24 == 255, s.At(20, 22) >> 24 == 255);
  EXPECT_EQ(s.At(0, 0), 0u);
}

TEST(CanvasDrawingTest, ClearRectUnderAClipKeepsEverythingOutsideIt) {
  Sized s(W, H);
  Canvas2DState* c = s.ctx;
  c->SetFillColor(0x80336699);
  ASSERT_EQ(c->FillRect(0, 0, W, H), STATUS_OK);
  // Read back from the canvas, so the comparisons below use the value as it is stored, with any
  // rounding of a partly transparent colour already in it.
  const uint32_t painted = s.At(0, 0);
  ASSERT_EQ(c->Rect(10, 10, 10, 10), STATUS_OK);
  ASSERT_EQ(c->Clip(), STATUS_OK);
  // The cleared rectangle reaches from 0 to 15 and the clip from 10 to 20, so only pixels 10 to 14
  // on each axis may change.
  ASSERT_EQ(c->ClearRect(0, 0, 15, 15), STATUS_OK);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const bool cleared = x >= 10 && x < 15 && y >= 10 && y < 15;
      EXPECT_EQ(s.At(x, y), cleared ? 0u : painted) << x << "," << y;
    }
  }
  // Copy empties the whole canvas, clip or not, then draws inside the clip.
  c->SetCompositeMode(CANVAS_COPY);
  // (12, 12) was cleared above and gets the same fill colour again, so it must return to its first
  // value, while (0, 0) lies outside the clip and is emptied.
  ASSERT_EQ(c->FillRect(0, 0, W, H), STATUS_OK);
  EXPECT_EQ(s.At(0, 0), 0u);
  EXPECT_EQ(s.At(12, 12), painted);
}

TEST(CanvasDrawingTest, ClearRectUnderAFlippingTransformOrdersItsCorners) {
  Sized s(W, H);
  Canvas2DState* c = s.ctx;
  ASSERT_EQ(c->FillRect(0, 0, W, H), STATUS_OK);
  // Maps (x, y) to (40 - x, 32 - y), so the rectangle from (0, 0) to (10, 8) lands on x 30 to 40
  // and y 24 to 32 with its corners swapped. Pixel (30, 24) is the innermost one cleared and (29,
  // 23) the first one kept.
  c->SetTransform(-1, 0, 0, -1, W, H);
  ASSERT_EQ(c->ClearRect(0, 0, 10, 8), STATUS_OK);
  EXPECT_EQ(s.At(W - 1, H - 1), 0u);
  EXPECT_EQ(s.At(W - 10, H - 8), 0u);
  EXPECT_EQ(s.At(W - 11, H - 9), 0xFF000000u);
  ASSERT_EQ(c->ClearRect(NAN, 0, 100, 100), STATUS_OK);
  // Ends at -1e30 + 1e30 = 0 on both axes, which the transform maps to (40, 32), so the whole
  // rectangle lies past the lower right corner. Its far corner is also much too large for a 32-bit
  // integer.
  ASSERT_EQ(c->ClearRect(-1e30, -1e30, 1e30, 1e30), STATUS_OK);
  EXPECT_EQ(s.At(0, 0), 0xFF000000u);
}

TEST(CanvasDrawingTest, PathRules) {
  Sized s(W, H);
  Canvas2DState* c = s.ctx;
  // Nothing to continue from: ignored.
  ASSERT_EQ(c->LineTo(5, 5), STATUS_OK);
  // This departs from the web standard's canvas, where these calls would start a path at their
  // first point.
  ASSERT_EQ(c->QuadraticCurveTo(1, 1, 5, 5), STATUS_OK);
  ASSERT_EQ(c->BezierCurveTo(1, 1, 2, 2, 5, 5), STATUS_OK);
  ASSERT_EQ(c->ArcTo(1, 1, 5, 5, 3), STATUS_OK);
  EXPECT_EQ(c->GetPath().GetPointCount(), 0u);
  // Start equal to end: the start point only; anticlockwise: a whole circle.
  ASSERT_EQ(c->Arc(20, 16, 5, 1, 1, false), STATUS_OK);
  EXPECT_LE(c->GetPath().GetPointCount(), 1u);
  const uint32_t after_arc = c->GetPath().GetPointCount();
  ASSERT_EQ(c->LineTo(30, 30), STATUS_OK);
  // A line on an empty path is ignored, as shown above, so this growth also proves that the arc
  // left a point to continue from.
  EXPECT_EQ(c->GetPath().GetPointCount(), after_arc + 1);
  ASSERT_EQ(c->BeginPath(), STATUS_OK);
  ASSERT_EQ(c->Arc(20, 16, 5, 1, 1, true), STATUS_OK);
  EXPECT_GT(c->GetPath().GetPointCount(), 8u);
  EXPECT_TRUE(c->IsPointInPath(20, 16));
  EXPECT_TRUE(c->IsPointInPath(20, 12));
  // The radius is 5 around (20, 16): (20, 12) is 4 away and inside, (20, 10) is 6 away and
  // outside.
  EXPECT_FALSE(c->IsPointInPath(20, 10));
  // The transform maps the path, not the point.
  c->Translate(100, 0);
  // The path is kept in its own coordinates and gets the current transform when it is tested, so a
  // later Translate moves the circle to centre (120, 16), while the point asked about is taken as
  // a canvas pixel.
  EXPECT_FALSE(c->IsPointInPath(20, 16));
  EXPECT_TRUE(c->IsPointInPath(120, 16));
  EXPECT_FALSE(c->IsPointInPath(NAN, 16));
  c->SetTransform(1, 0, 0, 1, 0, 0);
  // Stroking leaves the path as it was: open.
  ASSERT_EQ(c->BeginPath(), STATUS_OK);
  ASSERT_EQ(c->MoveTo(2, 2), STATUS_OK);
  ASSERT_EQ(c->LineTo(30, 2), STATUS_OK);
  ASSERT_EQ(c->LineTo(30, 30), STATUS_OK);
  const uint32_t points = c->GetPath().GetPointCount();
  ASSERT_EQ(c->Stroke(), STATUS_OK);
  // Closing the figure for the stroke would add a segment back to (2, 2) and raise the count.
  EXPECT_EQ(c->GetPath().GetPointCount(), points);
  // Non-finite numbers change nothing.
  ASSERT_EQ(c->LineTo(INFINITY, 3), STATUS_OK);
  ASSERT_EQ(c->Arc(NAN, 0, 1, 0, 1, false), STATUS_OK);
  // 1e300 is a finite double but too large for the floats that hold path points, so it counts as
  // non-finite here.
  ASSERT_EQ(c->Rect(0, 0, 1e300, 1), STATUS_OK);
  EXPECT_EQ(c->GetPath().GetPointCount(), points);
  // Huge angles cost no more than small ones.
  ASSERT_EQ(c->Arc(20, 16, 5, 0, 1e30, false), STATUS_OK);
}

// A whole turn goes in two halves that meet opposite the start, and ends
// where it began, whichever way round and from whichever angle.
TEST(CanvasDrawingTest, WholeTurnsEndAtTheirStartThroughTheOppositePoint) {
  struct Turn {
    double start, end;
    bool anticlockwise;
  };
  const Turn turns[] = {{0, 2 * M_PI, false},
                        {M_PI / 2, M_PI / 2 + 2 * M_PI, false},
                        {-3, -3 - 2 * M_PI, true},
                        // Start equal to end anticlockwise: a whole turn.
                        {1, 1, true},
                        // Past a whole turn either way: the whole circle.
                        {0, 3 * M_PI, false},
                        {2, 102, false},
                        {2, -98, true}};
  constexpr double CX = 20, CY = 16, R = 10;
  for (const Turn& t : turns) {
    SCOPED_TRACE(testing::Message()
                 << t.start << " to " << t.end << (t.anticlockwise ? " anticlockwise" : ""));
    Sized s(W, H);
    Canvas2DState* c = s.ctx;
    ASSERT_EQ(c->Arc(CX, CY, R, t.start, t.end, t.anticlockwise), STATUS_OK);
    VectorPath path;
    ASSERT_EQ(path.CopyFrom(c->GetPath()), STATUS_OK);
    const uint32_t count = path.GetPointCount();
    ASSERT_GT(count, 8u);
    // A figure's first point is where the segment before its first ends.
    const float* first = path.GetSegment(0);
    const float sx = first[0], sy = first[1];
    EXPECT_NEAR(sx, CX + R * std::cos(t.start), 1e-3);
    EXPECT_NEAR(sy, CY + R * std::sin(t.start), 1e-3);
    const float* last = path.GetSegment(count - 1) + 2;
    EXPECT_NEAR(last[0], sx, 1e-3);
    EXPECT_NEAR(last[1], sy, 1e-3);
    // The halves meet on the far side of the centre.
    bool opposite = false;
    // The first and last points are left out, as they are the start itself. The opposite point is
    // the start mirrored in the centre: for a start angle of 0 that is (30, 16) turned into (40 -
    // 30, 32 - 16) = (10, 16).
    for (uint32_t i = 1; i + 1 < count; ++i) {
      const float* p = path.GetSegment(i) + 2;
      opposite |= std::abs(p[0] - (2 * CX - sx)) < 1e-3 && std::abs(p[1] - (2 * CY - sy)) < 1e-3;
    }
    EXPECT_TRUE(opposite);
    // Every point lies on the circle.
    for (uint32_t i = 0; i < count; ++i) {
      const float* p = path.GetSegment(i) + 2;
      EXPECT_NEAR(std::hypot(p[0] - CX, p[1] - CY), R, 0.02) << i;
    }
  }
}

// An angle that has grown over many turns, as an animation's does, puts its
// points where its own sine and cosine do: taking whole turns of 360 of the
// rounded degrees off would turn them by a little more at every turn.
TEST(CanvasDrawingTest, AnglesManyTurnsOnPlaceTheirPointsByTheirOwnSineAndCosine) {
  // The radius is large so that a small error in the angle shows as a distance: one float step of
  // 5e-4 radians moves a point by 0.05, which is still within the tolerance of 0.1. The circle
  // lies off the small canvas, but only the path is looked at.
  constexpr double CX = 200, CY = 160, R = 100;
  for (const double start : {6000.0, -6000.0, 100.0, 7.5}) {
    SCOPED_TRACE(start);
    Sized s(W, H);
    Canvas2DState* c = s.ctx;
    ASSERT_EQ(c->Arc(CX, CY, R, start, start + 1, false), STATUS_OK);
    VectorPath path;
    ASSERT_EQ(path.CopyFrom(c->GetPath()), STATUS_OK);
    const uint32_t count = path.GetPointCount();
    ASSERT_GT(count, 2u);
    // A figure's first point is where the segment before its first ends.
    const float* first = path.GetSegment(0);
    const float* last = path.GetSegment(count - 1) + 2;
    // The degrees are floats: at 6000 radians a step of theirs is 5e-4 radians.
    EXPECT_NEAR(first[0], CX + R * std::cos(start), 0.1);
    EXPECT_NEAR(first[1], CY + R * std::sin(start), 0.1);
    EXPECT_NEAR(last[0], CX + R * std::cos(start + 1), 0.1);
    EXPECT_NEAR(last[1], CY + R * std::sin(start + 1), 0.1);
  }
  // Radians a float holds whose degrees it does not: nothing is added.
  Sized s(W, H);
  // 1e37 radians are about 5.7e38 degrees, above the largest float of about 3.4e38. The first call
  // has this at both angles and the second only at its end, and neither may leave even a start
  // point.
  ASSERT_EQ(s.ctx->Arc(CX, CY, R, 1e37, 2e37, false), STATUS_OK);
  ASSERT_EQ(s.ctx->Arc(CX, CY, R, 0, -1e37, true), STATUS_OK);
  EXPECT_EQ(s.ctx->GetPath().GetPointCount(), 0u);
}

TEST(CanvasDrawingTest, StrokeRectOfZeroSizes) {
  Sized s(W, H);
  Canvas2DState* c = s.ctx;
  c->SetLineWidth(4);
  // With both sizes zero there is no line to stroke, so not even a dot of the line width may
  // appear.
  ASSERT_EQ(c->StrokeRect(10, 10, 0, 0), STATUS_OK);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) ASSERT_EQ(s.At(x, y), 0u);
  }
  c->SetLineCap(1);  // square: the line grows by half the width at each end
  // A zero width leaves a vertical line from y = 10 to 20. At width 4 it covers x 8 to 12, and the
  // square caps add 2 at each end, so rows 8 to 21 are painted and column 15 is not.
  ASSERT_EQ(c->StrokeRect(10, 10, 0, 10), STATUS_OK);
  EXPECT_EQ(s.At(10, 15), 0xFF000000u);
  EXPECT_EQ(s.At(10, 8), 0xFF000000u);
  EXPECT_EQ(s.At(10, 21), 0xFF000000u);
  EXPECT_EQ(s.At(15, 15), 0u);
}

TEST(CanvasDrawingTest, PixelsAndOriginCleanliness) {
  Sized s(W, H);
  Canvas2DState* c = s.ctx;
  // The state's calls have red in the low byte and the bitmap has blue there, so the outer colour
  // bytes trade places in At, and GetPixel must swap them back.
  c->SetPixel(3, 4, 0x80112233);
  EXPECT_EQ(s.At(3, 4), 0x80332211u);
  uint32_t got = 0;
  ASSERT_EQ(c->GetPixel(3, 4, &got), STATUS_OK);
  EXPECT_EQ(got, 0x80112233u);
  // One pixel past each edge. Writing there is ignored, and reading there succeeds with 0; got
  // still holds a colour from the read above, so the call must really set it.
  for (auto at : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{W, 0}, std::pair{0, H}}) {
    c->SetPixel(at.first, at.second, 0xFFFFFFFF);
    ASSERT_EQ(c->GetPixel(at.first, at.second, &got), STATUS_OK);
    EXPECT_EQ(got, 0u);
  }
  Own<MemoryBitmap> image = MemoryBitmap::Make(4, 4, true, false, 0, false);
  ASSERT_NE(image, nullptr);
  const uint32_t row[4] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
  for (int y = 0; y < 4; ++y) image->SetLine(row, y);
  // Scaled twice; a zero source size draws nothing.
  ASSERT_EQ(c->DrawImage(image.get(), false, 0, 0, 0, 4, 0, 0, 8, 8), STATUS_OK);
  EXPECT_EQ(s.At(1, 1), 0u);
  // Canvas column 11 falls on image column (11.5 - 10) / 2 = 0.75, in the red half, and column 16
  // on 3.25, in the blue half. Column 19 lies past the target, which ends at 18.
  ASSERT_EQ(c->DrawImage(image.get(), false, 0, 0, 4, 4, 10, 10, 8, 8), STATUS_OK);
  EXPECT_EQ(s.At(11, 11), 0xFFFF0000u);
  EXPECT_EQ(s.At(16, 16), 0xFF0000FFu);
  EXPECT_EQ(s.At(19, 19), 0u);
  EXPECT_TRUE(s.canvas.IsOriginClean());
  // The flag marks the whole canvas, not the pixels drawn: (3, 4) lies outside this image and
  // could be read before, but is refused afterwards.
  ASSERT_EQ(c->DrawImage(image.get(), true, 0, 0, 4, 4, 20, 20, 4, 4), STATUS_OK);
  EXPECT_FALSE(s.canvas.IsOriginClean());
  EXPECT_EQ(c->GetPixel(3, 4, &got), STATUS_NOT_ALLOWED);
  ByteString url;
  EXPECT_EQ(s.canvas.ToDataUrl(&url), STATUS_NOT_ALLOWED);
}

TEST(CanvasDrawingTest, OutOfMemoryInDrawingLeavesPixelsAndStateAlone) {
  Sized s(16, 16);
  Canvas2DState* c = s.ctx;
  c->SetFillColor(0xFF00FF00);
  ASSERT_EQ(c->FillRect(0, 0, 16, 16), STATUS_OK);
  c->SetFillColor(0x80FF0000);
  // Two areas of different colour, so a drawing that was half done or undone wrongly is less
  // likely to match what was there before.
  ASSERT_EQ(c->FillRect(0, 0, 6, 16), STATUS_OK);
  ASSERT_EQ(c->MoveTo(1, 2), STATUS_OK);
  ASSERT_EQ(c->BezierCurveTo(14, 0, 0, 15, 14, 14), STATUS_OK);
  ASSERT_EQ(c->Arc(8, 8, 5, 0, 6, false), STATUS_OK);
  c->SetLineWidth(3);
  c->SetLineCap(0);
  // Held on the stack: the sweep fails heap allocations of the test too.
  auto pixels = [&] {
    std::array<uint32_t, 16 * 16> out;
    for (int32_t i = 0; i < 16 * 16; ++i) out[size_t(i)] = s.At(i % 16, i / 16);
    return out;
  };
  Own<MemoryBitmap> image = MemoryBitmap::Make(4, 4, true, false, 0, false);
  ASSERT_NE(image, nullptr);
  const uint32_t row[4] = {0xFFFF0000, 0x80FF0000, 0xFF0000FF, 0x400000FF};
  for (int y = 0; y < 4; ++y) image->SetLine(row, y);
  // Each drawing call that runs out of memory answers so and leaves every
  // pixel, the state depth and the clip as they were.
  const std::function<Status()> calls[] = {
      [&] { return c->Fill(); },
      [&] { return c->Stroke(); },
      [&] { return c->DrawImage(image.get(), false, 0.5, 0, 3, 4, 1, 1, 13, 9); },
      [&] {
        CanvasPatternData pattern;
        // Returns before the fill style is touched, so a failure here leaves the state as it was.
        RETURN_IF_ERROR(pattern.SetImage(image.get(), 2, 2));
        c->SetFillPattern(&pattern);
        const Status filled = c->FillRect(2, 3, 11, 7);
        // The plain colour goes back whether or not the fill succeeded, and before the pattern is
        // destroyed at the end of this function. The status is kept first so that the fill's own
        // result is returned.
        c->SetFillColor(0x80FF0000);
        return filled;
      },
      [&] {
        // If Save fails there is nothing to undo and the call returns at once. After it succeeds
        // every path must reach Restore, or the depth and clip checks below would fail, so the
        // later errors are carried in status instead of returned early.
        RETURN_IF_ERROR(c->Save());
        Status status = c->Clip();
        if (status.IsOk()) status = c->ClearRect(0, 0, 9, 9);
        c->Restore();
        return status;
      },
  };
  for (int32_t mode = 0; mode <= 11; ++mode) {
    for (size_t call = 0; call < std::size(calls); ++call) {
      c->SetCompositeMode(mode);
      const uint64_t failures = SweepAllocationFailures([&] {
        // Taken again in every run, because a run that succeeds changes the pixels and becomes the
        // starting picture of the next sweep.
        const std::array<uint32_t, 16 * 16> before = pixels();
        const Status status = calls[call]();
        EXPECT_EQ(c->GetStateDepth(), 1);
        EXPECT_EQ(c->GetClipMask(), nullptr);
        // The depth and the clip must be right after success too, but only a failed call has to
        // leave the pixels alone.
        if (status.IsOk()) return;
        EXPECT_EQ(status, STATUS_NO_MEMORY) << mode << " " << call;
        EXPECT_TRUE(pixels() == before) << "mode " << mode << " call " << call;
      });
      // Without a single failure the checks above would have proved nothing about running out of
      // memory.
      EXPECT_GT(failures, 0u) << "mode " << mode << " call " << call;
    }
  }
}

}  // namespace

namespace {

// Modes that leave the canvas alone outside the shape touch no pixel there,
// partly transparent ones included (a round trip through premultiplied
// bytes would move them), with and without a clip; a second shape drawn
// later finds the layer clean around it.
TEST(CanvasDrawingTest, ModesThatKeepTheOutsideLeaveItExactly) {
  const int32_t modes[] = {CANVAS_SOURCE_ATOP, CANVAS_DESTINATION_OUT, CANVAS_DESTINATION_OVER,
                           CANVAS_DARKER,      CANVAS_LIGHTER,         CANVAS_XOR};
  for (const int32_t mode : modes) {
    for (const bool clipped : {false, true}) {
      Sized s(W, H);
      // Alpha runs from 20 to 219, so no pixel is opaque or empty. The largest value still fits
      // the top byte, and adding the three colour bytes carries nothing into it.
      for (int32_t i = 0; i < W * H; ++i)
        s.ctx->SetPixel(i % W, i / W, 0x01000000u * uint32_t(i % 200 + 20) + 0x3070A0u);
      std::vector<uint32_t> before;
      for (int32_t i = 0; i < W * H; ++i) before.push_back(s.At(i % W, i / W));
      if (clipped) {
        // The clip ends at x = 30, inside the first rectangle, which spans 24 to 34, while the
        // second one lies wholly within the clip.
        Expect(s.ctx->Rect(0, 0, 30, H));
        Expect(s.ctx->Clip());
      }
      s.ctx->SetCompositeMode(mode);
      s.ctx->SetFillColor(0xC04080FF);
      Expect(s.ctx->FillRect(24, 2, 10, 8));
      Expect(s.ctx->FillRect(4, 20, 8, 8));
      for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
          // The first shape covers x 24 to 33 and y 2 to 9, the second x 4 to 11 and y 20 to 27.
          // Each box is one pixel wider on every side, and all pixels outside both must match
          // exactly, with no tolerance.
          const bool near_first = x >= 23 && x <= 34 && y >= 1 && y <= 10;
          const bool near_second = x >= 3 && x <= 12 && y >= 19 && y <= 28;
          if (near_first || near_second) continue;
          ASSERT_EQ(s.At(x, y), before[size_t(y * W + x)])
              << "mode " << mode << " clipped " << clipped << " at " << x << "," << y;
        }
      }
      // Inside the shapes the mode did change something.
      EXPECT_NE(s.At(6, 22), before[size_t(22 * W + 6)]) << "mode " << mode;
    }
  }
}

}  // namespace

namespace {

// Every call with numbers, given NaN or an infinity in any one of them, does
// nothing: the pixels, the path and every later drawing (which shows the
// transform, the alpha and the line settings) come out as without the call.
TEST(CanvasDrawingTest, NonFiniteArgumentsInAnyPlaceDoNothing) {
  MemoryBitmap::Install();
  Own<MemoryBitmap> image = MemoryBitmap::Make(4, 4, true, false, 0, false);
  ASSERT_NE(image, nullptr);
  const uint32_t row[4] = {0xFFFF0000, 0x80FF0000, 0xFF0000FF, 0xFF00FF00};
  for (int y = 0; y < 4; ++y) image->SetLine(row, y);
  struct Call {
    const char* name;
    // Its length also says how many numbers run may read, so the list and the indices used in the
    // function must agree.
    std::vector<double> valid;
    std::function<void(Canvas2DState*, const double*)> run;
  };
  const Call calls[] = {
      {"scale", {1.5, 0.75}, [](Canvas2DState* c, const double* a) { c->Scale(a[0], a[1]); }},
      {"rotate", {0.4}, [](Canvas2DState* c, const double* a) { c->Rotate(a[0]); }},
      {"translate", {3, 2}, [](Canvas2DState* c, const double* a) { c->Translate(a[0], a[1]); }},
      {"transform",
       {1, 0.2, 0.1, 1, 2, 1},
       [](Canvas2DState* c, const double* a) { c->Transform(a[0], a[1], a[2], a[3], a[4], a[5]); }},
      {"set transform",
       {0.9, 0, 0.3, 1.1, 1, 2},
       [](Canvas2DState* c, const double* a) {
         c->SetTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
       }},
      {"global alpha", {0.5}, [](Canvas2DState* c, const double* a) { c->SetGlobalAlpha(a[0]); }},
      {"line width", {4}, [](Canvas2DState* c, const double* a) { c->SetLineWidth(a[0]); }},
      {"miter limit", {1.2}, [](Canvas2DState* c, const double* a) { c->SetMiterLimit(a[0]); }},
      {"move to",
       {30, 4},
       [](Canvas2DState* c, const double* a) { Expect(c->MoveTo(a[0], a[1])); }},
      {"line to",
       {36, 28},
       [](Canvas2DState* c, const double* a) { Expect(c->LineTo(a[0], a[1])); }},
      {"quadratic curve",
       {30, 2, 36, 20},
       [](Canvas2DState* c, const double* a) {
         Expect(c->QuadraticCurveTo(a[0], a[1], a[2], a[3]));
       }},
      {"bezier curve",
       {20, 0, 40, 10, 30, 30},
       [](Canvas2DState* c, const double* a) {
         Expect(c->BezierCurveTo(a[0], a[1], a[2], a[3], a[4], a[5]));
       }},
      {"arc to",
       {30, 4, 36, 14, 6},
       [](Canvas2DState* c, const double* a) { Expect(c->ArcTo(a[0], a[1], a[2], a[3], a[4])); }},
      {"rect",
       {26, 2, 8, 6},
       [](Canvas2DState* c, const double* a) { Expect(c->Rect(a[0], a[1], a[2], a[3])); }},
      {"arc",
       {30, 22, 6, 0.5, 4},
       [](Canvas2DState* c, const double* a) {
         Expect(c->Arc(a[0], a[1], a[2], a[3], a[4], false));
       }},
      {"fill rect",
       {2, 20, 9, 7},
       [](Canvas2DState* c, const double* a) { Expect(c->FillRect(a[0], a[1], a[2], a[3])); }},
      {"stroke rect",
       {3, 19, 8, 6},
       [](Canvas2DState* c, const double* a) { Expect(c->StrokeRect(a[0], a[1], a[2], a[3])); }},
      {"clear rect",
       {1, 1, 12, 10},
       [](Canvas2DState* c, const double* a) { Expect(c->ClearRect(a[0], a[1], a[2], a[3])); }},
      {"draw image",
       {0.5, 0, 3, 4, 20, 18, 12, 9},
       [&image](Canvas2DState* c, const double* a) {
         Expect(c->DrawImage(image.get(), false, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
       }},
  };
  auto setup = [](Canvas2DState* c) {
    c->SetFillColor(0xFF30C0F0);
    Expect(c->FillRect(0, 0, W, H));
    Expect(c->MoveTo(4, 4));
    Expect(c->LineTo(20, 6));
    // Leaves the path open, with a corner of about 66 degrees at (20, 6). Its miter is about 1.8
    // times the line width, so the miter limit of 1.2 in the table cuts it off and shows in the
    // stroke.
    Expect(c->LineTo(14, 16));
    // A call that fills must stand out from the background, so the colour changes here. The probe
    // sets its own colours and does not depend on this one.
    c->SetFillColor(0xFF800000);
  };
  // Draws what the state now holds: a rectangle, the path filled and stroked.
  auto probe = [](Canvas2DState* c) {
    c->SetFillColor(0xFF2040E0);
    Expect(c->FillRect(6, 8, 10, 10));
    c->SetFillColor(0xC000A000);
    Expect(c->Fill());
    c->SetStrokeColor(0xFF000080);
    Expect(c->Stroke());
  };
  auto pixels = [](Sized& s) {
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < W * H; ++i) out.push_back(s.At(i % W, i / W));
    return out;
  };
  Sized plain(W, H);
  setup(plain.ctx);
  // Counted before the probe, at the same moment as in the cases below.
  const uint32_t points = plain.ctx->GetPath().GetPointCount();
  probe(plain.ctx);
  const std::vector<uint32_t> expected = pixels(plain);
  for (const Call& call : calls) {
    // The valid arguments do change the drawing, so the cases below see it.
    Sized changed(W, H);
    setup(changed.ctx);
    call.run(changed.ctx, call.valid.data());
    // Either sign is enough, as neither covers all calls: a transform or a line width leaves the
    // number of points alone, and a lone MoveTo need not mark the canvas.
    const bool moved = changed.ctx->GetPath().GetPointCount() != points;
    probe(changed.ctx);
    EXPECT_TRUE(moved || pixels(changed) != expected) << call.name;
    for (size_t at = 0; at < call.valid.size(); ++at) {
      // Only one argument is bad at a time and the others stay valid, so a check that misses one
      // position fails for that position. The infinities are tried apart from NaN because they
      // compare as ordinary large numbers, while every ordered comparison with NaN is false.
      for (const double bad : {double(NAN), double(INFINITY), -double(INFINITY)}) {
        // A new canvas for each case, so whatever one bad argument did cannot reach the next.
        Sized s(W, H);
        setup(s.ctx);
        std::vector<double> arguments = call.valid;
        arguments[at] = bad;
        call.run(s.ctx, arguments.data());
        EXPECT_EQ(s.ctx->GetPath().GetPointCount(), points) << call.name << " " << at << " " << bad;
        // Draws with the state the call left behind, which brings out a damaged transform, alpha
        // or line setting that the call itself would not have shown in the pixels.
        probe(s.ctx);
        EXPECT_EQ(pixels(s), expected) << call.name << " argument " << at << " " << bad;
      }
    }
  }
}

}  // namespace
