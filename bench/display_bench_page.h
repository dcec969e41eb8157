// The page of the display benchmarks: 40 lines of 13 px DejaVu Sans
// words, bordered boxes with backgrounds and six images in a 480 x 640
// screen, drawn through a document view or by cairo (cairo-ft on the same
// font file, grey antialiasing) onto RGB565. Either draw can be limited to
// the items that reach a band of rows and moved down by whole screens, so
// that a scrolled page shows the same thing at every screen.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/font_device.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/port/core_font.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/fonts/font_cache.h"
#include "platforms/winmob/port/fonts/gdi_font_engine.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "wince/stand_in.h"

namespace display_bench {

inline constexpr const char* FONT_FILE = bench_support::DEJAVU_SANS_FILE;
inline constexpr int W = 480, H = 640, SIZE = 13, LINES = 40, LINE_HEIGHT = 16;
inline constexpr int IMAGE = 48;

struct Word {
  int32_t x, y;
  std::u16string wide;
  std::string utf8;
};

struct Box {
  int32_t x, y, width, height, border;
  uint32_t color, border_color;  // 0x00BBGGRR
};

// The page: words of 2 to 9 letters from a fixed generator, flowed in the
// text column; boxes and images in the column beside it.
struct Page {
  Page() {
    uint32_t seed = 4242;
    int x = 0, line = 0;
    while (line < LINES) {
      seed = seed * 1103515245u + 12345u;
      const int length = 2 + int(seed >> 16) % 8;
      Word word;
      for (int k = 0; k < length; ++k) {
        seed = seed * 1103515245u + 12345u;
        const char c = char('a' + (seed >> 16) % 26);
        word.wide.push_back(char16_t(c));
        word.utf8.push_back(c);
      }
      const int guess = length * 7;
      if (x + guess > 300) {
        x = 0;
        if (++line == LINES) break;
      }
      word.x = 4 + x;
      word.y = 4 + line * LINE_HEIGHT;
      words.push_back(word);
      x += guess + 4;
    }
    for (int i = 0; i < 6; ++i) {
      boxes.push_back(
          {320, 8 + i * 104, 150, 96, 2, 0x00E0E0E0u + uint32_t(i) * 0x00000A05u, 0x00402010u});
    }
  }
  std::vector<Word> words;
  std::vector<Box> boxes;
};

inline const Page& ThePage() {
  static const Page page;
  return page;
}

using Device = bench_support::FontDevice;

inline Device& TheDevice() {
  static Device device(SIZE);
  return device;
}

// The device's one font at 13 px, whatever the request.
class EngineFont : public CoreFont {
 public:
  EngineFont(GdiFontEngine* engine, PortEngineFont* font) : engine_(engine) { engine_font_ = font; }
  int32_t GetAscent() override { return engine_font_->ascent; }
  int32_t GetDescent() override { return engine_font_->descent; }
  int32_t GetHeight() override { return engine_font_->height; }
  int32_t GetInternalLeading() override { return engine_font_->internal_leading; }
  int32_t GetAverageWidth() override { return engine_->GetStringWidth(engine_font_, u"x", 1, 0); }
  int32_t GetExtraMetric() override { return 0; }
  int32_t GetStringWidth(PortPainter*, const uni_char* text, int32_t length,
                         int32_t spacing) override {
    return engine_->GetStringWidth(engine_font_, text, length, spacing);
  }
  int32_t GetStringWidth(const uni_char* text, int32_t length, int32_t spacing) override {
    return engine_->GetStringWidth(engine_font_, text, length, spacing);
  }

 private:
  GdiFontEngine* engine_;
};

class OneFontCache : public FontCache {
 public:
  explicit OneFontCache(CoreFont* font) : font_(font) {}
  CoreFont* GetFont(const FontSpec&, int32_t, FontDocument*) override { return font_; }
  void ReleaseFont(CoreFont*) override {}

 private:
  CoreFont* font_;
};

// The same 48 x 48 picture for our bitmaps and cairo's surfaces, RGB565.
inline uint16_t ImagePixel(int image, int x, int y) {
  return uint16_t(((x * 5 + image * 3) & 31) << 11 | ((y * 9) & 63) << 5 | ((x ^ y) & 31));
}

// The six pictures as our bitmaps.
struct PageBitmaps {
  PageBitmaps() {
    for (int i = 0; i < 6; ++i) {
      bitmaps[i] = MemoryBitmap::Make(IMAGE, IMAGE, false, false, 0, false);
      PixelBuffer* store = bitmaps[i]->GetPixelStore();
      for (int y = 0; y < IMAGE; ++y)
        for (int x = 0; x < IMAGE; ++x)
          reinterpret_cast<uint16_t*>(store->data + y * store->stride)[x] = ImagePixel(i, x, y);
    }
  }
  Own<MemoryBitmap> bitmaps[6];
};

// Whether rows [y, y + height) of a screen placed at top reach [from, to].
inline bool Reaches(int32_t top, int32_t y, int32_t height, int32_t from, int32_t to) {
  return top + y <= to && top + y + height > from;
}

// The screens of the page that reach document rows [from, to], each drawn
// at its own top (a multiple of H); only items reaching the rows are drawn.
inline void DrawPageThroughView(DocumentView* view, PageBitmaps* pictures, int32_t from,
                                int32_t to) {
  const Page& page = ThePage();
  for (int32_t top = from / H * H; top <= to; top += H) {
    view->SetColorRgb(255, 255, 255);
    view->FillRect(PixelRect{0, top, W, H});
    for (size_t i = 0; i < page.boxes.size(); ++i) {
      const Box& box = page.boxes[i];
      if (!Reaches(top, box.y, box.height, from, to)) continue;
      const int32_t y = top + box.y;
      view->FillRectColored(box.x, y, box.width, box.height, box.color);
      view->SetColor(box.border_color);
      view->DrawBorderEdge(box.x, y, box.width, box.border, CSS_KW_SOLID, VIEW_COLOR_CURRENT, true,
                           true, box.border, box.border);
      view->DrawBorderEdge(box.x, y, box.height, box.border, CSS_KW_SOLID, VIEW_COLOR_CURRENT,
                           false, true, box.border, box.border);
      view->DrawBorderEdge(box.x, y + box.height - 1, box.width, box.border, CSS_KW_SOLID,
                           VIEW_COLOR_CURRENT, true, false, box.border, box.border);
      view->DrawBorderEdge(box.x + box.width - 1, y, box.height, box.border, CSS_KW_SOLID,
                           VIEW_COLOR_CURRENT, false, false, box.border, box.border);
      (void)view->DrawBitmap(pictures->bitmaps[i].get(), PixelRect{0, 0, IMAGE, IMAGE},
                             PixelRect{box.x + 8, y + 8, IMAGE, IMAGE}, true);
    }
    view->SetColorRgb(0, 0, 0);
    view->SetFontSize(SIZE);
    for (const Word& word : page.words) {
      if (!Reaches(top, word.y, LINE_HEIGHT, from, to)) continue;
      view->DrawString(word.x, top + word.y, word.wide.data(), int32_t(word.wide.size()));
    }
  }
}

struct CairoFont {
  CairoFont() {
    FT_Init_FreeType(&library);
    FT_New_Face(library, FONT_FILE, 0, &face);
    font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  }
  ~CairoFont() {
    cairo_font_face_destroy(font_face);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  void Use(cairo_t* cr) const {
    cairo_set_font_face(cr, font_face);
    cairo_set_font_size(cr, SIZE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font_face = nullptr;
};

inline void SetColor(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, (c & 255) / 255.0, (c >> 8 & 255) / 255.0, (c >> 16 & 255) / 255.0);
}

// The pictures as cairo surfaces.
struct CairoPictures {
  CairoPictures() {
    for (int i = 0; i < 6; ++i) {
      images[i] = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, IMAGE, IMAGE);
      uint8_t* data = cairo_image_surface_get_data(images[i]);
      const int stride = cairo_image_surface_get_stride(images[i]);
      for (int y = 0; y < IMAGE; ++y)
        for (int x = 0; x < IMAGE; ++x)
          reinterpret_cast<uint16_t*>(data + y * stride)[x] = ImagePixel(i, x, y);
      cairo_surface_mark_dirty(images[i]);
    }
  }
  ~CairoPictures() {
    for (cairo_surface_t* image : images) cairo_surface_destroy(image);
  }
  cairo_surface_t* images[6];
};

// What DrawPageThroughView draws, by cairo onto a surface whose row 0 is
// document row origin.
inline void DrawPageWithCairo(cairo_t* cr, const CairoPictures& pictures, int32_t origin,
                              int32_t from, int32_t to) {
  const Page& page = ThePage();
  for (int32_t top = from / H * H; top <= to; top += H) {
    const int32_t shift = top - origin;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, shift, W, H);
    cairo_fill(cr);
    for (size_t i = 0; i < page.boxes.size(); ++i) {
      const Box& box = page.boxes[i];
      if (!Reaches(top, box.y, box.height, from, to)) continue;
      const int32_t y = shift + box.y;
      SetColor(cr, box.color);
      cairo_rectangle(cr, box.x, y, box.width, box.height);
      cairo_fill(cr);
      SetColor(cr, box.border_color);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_rectangle(cr, box.x, y, box.width, box.height);
      cairo_rectangle(cr, box.x + box.border, y + box.border, box.width - 2 * box.border,
                      box.height - 2 * box.border);
      cairo_fill(cr);
      cairo_set_source_surface(cr, pictures.images[i], box.x + 8, y + 8);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_rectangle(cr, box.x + 8, y + 8, IMAGE, IMAGE);
      cairo_fill(cr);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const Word& word : page.words) {
      if (!Reaches(top, word.y, LINE_HEIGHT, from, to)) continue;
      cairo_move_to(cr, word.x, shift + word.y + 12);
      cairo_show_text(cr, word.utf8.c_str());
    }
  }
}

}  // namespace display_bench
