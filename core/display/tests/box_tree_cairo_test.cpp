// A box tree painted by a layout double through DocumentView::Paint onto a
// 480 x 640 buffer, against cairo drawing the same boxes (no antialiasing,
// images through the nearest filter) at the rectangles the view's scale maps
// them to. Backgrounds and solid borders match pixel for pixel at every
// zoom, and images too wherever they are scaled by a power of two. The
// painter's scaling steps in 16.16 from the left edge where the nearest
// filter samples pixel centres, so at other factors an image pixel may be
// the one cairo shows a pixel to its left or above; at 50 % it may be
// either of a pair, so there images need only cover the same pixels in the
// image's own colours. Text runs reach the font engine at the mapped points
// and sizes.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/display/tests/box_tree_document.h"

namespace {

using namespace box_tree;

constexpr int W = 480, H = 640;

PixelRect Mapped(const DocumentView& view, int32_t x, int32_t y, int32_t w, int32_t h) {
  PixelRect s;
  view.ScaleRectToScreen(&s, x, y, w, h);
  return s;
}

cairo_surface_t* ImageSurface() {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
  uint8_t* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(data + y * stride)[x] = IMAGE[y][x];
  cairo_surface_mark_dirty(image);
  return image;
}

void SetColor(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, (c & 255) / 255.0, (c >> 8 & 255) / 255.0, (c >> 16 & 255) / 255.0);
}

// The image's 4 x 4 pixels into a screen rectangle, or repeated from a
// screen origin over it.
void CairoImage(cairo_t* cr, cairo_surface_t* image, const PixelRect& rect, double scale,
                double origin_x, double origin_y, bool repeat) {
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, 1 / scale, 1 / scale);
  cairo_matrix_translate(&matrix, -origin_x, -origin_y);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr);
}

// What cairo draws of BOXES at the view's scale, as 0xFFRRGGBB words, and
// where each image lies.
std::vector<uint32_t> CairoTree(const DocumentView& view, int32_t percent,
                                std::vector<PixelRect>* image_rects) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_surface_t* image = ImageSurface();
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const double scale = percent / 100.0;
  for (const Box& box : BOXES) {
    const PixelRect outer = Mapped(view, box.x, box.y, box.width, box.height);
    const PixelRect inner = Mapped(view, box.x + box.border, box.y + box.border,
                                   box.width - 2 * box.border, box.height - 2 * box.border);
    SetColor(cr, box.color);
    cairo_rectangle(cr, outer.x, outer.y, outer.width, outer.height);
    cairo_fill(cr);
    if (box.picture == Picture::TILED) {
      // Tiles start at the padding box's corner, inside the border.
      CairoImage(cr, image, outer, scale, inner.x, inner.y, true);
      image_rects->push_back(outer);
    }
    if (box.border > 0) {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      SetColor(cr, box.border_color);
      cairo_rectangle(cr, outer.x, outer.y, outer.width, outer.height);
      cairo_rectangle(cr, inner.x, inner.y, inner.width, inner.height);
      cairo_fill(cr);
    }
    if (box.picture == Picture::PLAIN || box.picture == Picture::DOUBLED) {
      const int32_t factor = box.picture == Picture::DOUBLED ? 2 : 1;
      const PixelRect place =
          Mapped(view, box.x + box.border, box.y + box.border, 4 * factor, 4 * factor);
      CairoImage(cr, image, place, scale * factor, place.x, place.y, false);
      image_rects->push_back(place);
    }
  }
  cairo_surface_flush(surface);
  std::vector<uint32_t> words(size_t(W) * H);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      words[size_t(y) * W + x] =
          0xFF000000u | reinterpret_cast<const uint32_t*>(data + y * stride)[x];
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_destroy(surface);
  return words;
}

bool IsImageColour(uint32_t word) {
  for (const auto& row : IMAGE)
    for (uint32_t c : row)
      if (c == word) return true;
  return false;
}

class BoxTreeCairoTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene_.Make());
    manager_view_.document = &scene_.document;
    manager_view_.window = &window_;
  }
  void TearDown() override { scene_.Free(); }

  TestPixelRoutines routines_;
  RecordingFontEngine fonts_;
  SizedFontCache cache_;
  BoxTreeScene scene_;
  RecordingWindow window_;
  FixedNavigationManager manager_view_;
};

TEST_F(BoxTreeCairoTest, ThePaintedTreeMatchesCairoAtEachZoom) {
  for (int32_t percent : {100, 150, 300, 50}) {
    SCOPED_TRACE(percent);
    std::vector<uint32_t> pixels(size_t(W) * H, 0);
    PixelBuffer buffer;
    PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
    BitmapPainter painter(&fonts_);
    painter.Attach(&buffer);
    fonts_.calls.clear();
    DocumentView view;
    view.SetNavigationManager(&manager_view_);
    view.SetFontCache(&cache_);
    view.SetViewSize(W, H);
    (void)view.SetScalePercent(percent);
    ASSERT_EQ(view.Paint(PixelRect{0, 0, W, H}, &painter), STATUS_OK);
    painter.Detach();
    view.SetFontCache(nullptr);
    EXPECT_TRUE(window_.raised.empty());

    std::vector<PixelRect> image_rects;
    const std::vector<uint32_t> expected = CairoTree(view, percent, &image_rects);
    auto cairo_at = [&](int x, int y) {
      return x < 0 || y < 0 ? 0u : expected[size_t(y) * W + x] & 0xFFFFFFu;
    };
    auto in_image = [&](int x, int y) {
      for (const PixelRect& r : image_rects)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
      return false;
    };
    // Text pixels are the engine's to draw; the recording engine draws none.
    int64_t differences = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t ours = pixels[size_t(y) * W + x] & 0xFFFFFFu,
                       theirs = expected[size_t(y) * W + x] & 0xFFFFFFu;
        bool same = ours == theirs;
        if (!same && in_image(x, y)) {
          if (percent < 100) {
            same = IsImageColour(0xFF000000u | ours);
          } else if (percent != 100) {
            same = ours == cairo_at(x - 1, y) || ours == cairo_at(x, y - 1) ||
                   ours == cairo_at(x - 1, y - 1);
          }
        }
        if (!same && ++differences <= 3)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << ours << " cairo " << theirs;
      }
    EXPECT_EQ(differences, 0);

    ASSERT_EQ(fonts_.calls.size(), std::size(RUNS));
    for (size_t i = 0; i < std::size(RUNS); ++i) {
      EXPECT_EQ(fonts_.calls[i].text, RUNS[i].text);
      EXPECT_EQ(fonts_.calls[i].x, RUNS[i].x * percent / 100);
      EXPECT_EQ(fonts_.calls[i].font->height, RUNS[i].size * percent / 100);
      EXPECT_EQ(fonts_.calls[i].spacing, 0);
    }
  }
}

}  // namespace
