// Solid borders of unequal widths, mitred where they meet, against cairo
// filling the same ring without antialiasing: the edges must tile the ring
// exactly, with no gap at a corner and nothing outside, at every scale.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr int W = 200, H = 160;

// The outer box in document units, then the widths of its four sides.
struct Box {
  int32_t x, y, width, height;
  int32_t top, right, bottom, left;
};

// Takes a document rectangle to the screen the way the view does: scale it, add the view's origin,
// take off the scaled scroll position. The origin passed in must match the one given to
// SetViewOrigin.
PixelRect Mapped(const DocumentView& view, int32_t origin_x, int32_t origin_y,
                 const PixelRect& doc) {
  PixelRect s;
  view.ScaleRectToScreen(&s, doc.x, doc.y, doc.width, doc.height);
  return PixelRect{s.x + origin_x - view.GetScaledViewX(), s.y + origin_y - view.GetScaledViewY(),
                   s.width, s.height};
}

std::vector<bool> CairoRing(const PixelRect& outer, const PixelRect& inner) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // The inner rectangle lies within the outer one, so its pixels are covered twice and even-odd
  // leaves them out, which makes the ring.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, outer.x, outer.y, outer.width, outer.height);
  cairo_rectangle(cr, inner.x, inner.y, inner.width, inner.height);
  cairo_fill(cr);
  // Cairo asks for a flush before the pixels are read directly.
  cairo_surface_flush(surface);
  std::vector<bool> inked(W * H);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The stride counts bytes and may exceed W * 4, so the row is found before the cast to
      // words. A new surface is zeroed, so anything else was filled.
      inked[size_t(y) * W + x] = reinterpret_cast<const uint32_t*>(data + y * stride)[x] != 0;
    }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return inked;
}

TEST(BorderAgainstCairo, MitredSolidEdgesTileTheRing) {
  TestPixelRoutines routines;
  RecordingFontEngine fonts;
  const std::vector<Box> boxes = {
      {3, 2, 40, 30, 3, 5, 2, 4},
      {6, 4, 30, 20, 1, 1, 7, 2},
      {2, 8, 24, 26, 6, 2, 4, 8},
  };
  // Below 100 % a one-unit line keeps a pixel where the ring's own mapping
  // would lose it; even edges halve exactly.
  const std::vector<Box> even_boxes = {
      {4, 2, 40, 30, 2, 4, 2, 6},
      {6, 4, 30, 20, 2, 2, 8, 4},
  };
  for (int32_t percent : {100, 150, 300, 125, 50}) {
    for (const Box& b : percent < 100 ? even_boxes : boxes) {
      // Zeroed anew for each box, as any nonzero word below counts as drawn.
      std::vector<uint32_t> pixels(W * H, 0);
      PixelBuffer buffer;
      PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr,
                        &buffer);
      BitmapPainter painter(&fonts);
      painter.Attach(&buffer);
      DocumentView view;
      (void)view.SetScalePercent(percent);
      view.SetViewOrigin(3, 1);
      view.SetViewPosition(2, 4);
      view.SetViewSize(W, H);
      view.SetPainter(&painter);
      view.SetColorRgb(255, 0, 0);
      // Each edge is given the widths of the two sides it meets, which set the slant of its
      // mitres.
      view.DrawBorderEdge(b.x, b.y, b.width, b.top, CSS_KW_SOLID, VIEW_COLOR_CURRENT, true, true,
                          b.left, b.right);
      view.DrawBorderEdge(b.x, b.y, b.height, b.left, CSS_KW_SOLID, VIEW_COLOR_CURRENT, false, true,
                          b.top, b.bottom);
      // Bottom and right edges start from their outermost line and grow inwards: a box at y 2 of
      // height 30 has its bottom edge start at 31.
      view.DrawBorderEdge(b.x, b.y + b.height - 1, b.width, b.bottom, CSS_KW_SOLID,
                          VIEW_COLOR_CURRENT, true, false, b.left, b.right);
      view.DrawBorderEdge(b.x + b.width - 1, b.y, b.height, b.right, CSS_KW_SOLID,
                          VIEW_COLOR_CURRENT, false, false, b.top, b.bottom);
      painter.Detach();

      const PixelRect outer = Mapped(view, 3, 1, PixelRect{b.x, b.y, b.width, b.height});
      // The hole left by the four widths: the first box, 40 by 30 at (3, 2), leaves 31 by 25 at
      // (7, 5).
      const PixelRect inner =
          Mapped(view, 3, 1,
                 PixelRect{b.x + b.left, b.y + b.top, b.width - b.left - b.right,
                           b.height - b.top - b.bottom});
      const std::vector<bool> expected = CairoRing(outer, inner);
      int64_t differences = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // Only coverage is compared, not colour.
          const bool ours = pixels[size_t(y) * W + x] != 0;
          if (ours != expected[size_t(y) * W + x]) {
            // Names the first three stray pixels; the total is checked after the loops.
            if (++differences <= 3)
              ADD_FAILURE() << percent << "% box " << b.x << " at " << x << "," << y;
          }
        }
      EXPECT_EQ(differences, 0) << percent << "% box at " << b.x << "," << b.y;
    }
  }
}

}  // namespace
