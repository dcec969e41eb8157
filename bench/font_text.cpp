// Text through the port's font engine over the stand-in against cairo with
// cairo-ft on the same DejaVu Sans file at 13 px: the widths of 10,000 words
// (target: at least as fast as cairo_text_extents) and the words drawn onto a
// 480 x 640 RGB565 buffer (target: within 1.5x of cairo_show_text on an
// RGB16_565 surface).
#include <benchmark/benchmark.h>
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
#include "core/graphics/raster/pixel_buffer.h"
#include "platforms/winmob/port/fonts/gdi_font_engine.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "wince/stand_in.h"

namespace {

constexpr const char* FONT_FILE = bench_support::DEJAVU_SANS_FILE;
// SIZE goes to both the engine's font and cairo's, so the two sides work at the same pixel size.
constexpr int W = 480, H = 640, SIZE = 13, WORDS = 10000;

// Words of 2 to 10 letters from a fixed generator, in UTF-16 and UTF-8.
struct Words {
  // The fixed seed gives the same words on each run. The first step makes seed 3554416254, whose
  // upper half is 54236; 54236 % 9 is 2, so the first word has 4 letters.
  Words() {
    uint32_t seed = 12345;
    for (int i = 0; i < WORDS; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int length = 2 + int(seed >> 16) % 9;
      std::u16string word;
      std::string narrow;
      for (int k = 0; k < length; ++k) {
        seed = seed * 1103515245u + 12345u;
        // Only the first letter can be a capital, when bit 0x100 of the seed is set. For the first
        // word that bit is set and the upper half, 42756, leaves 12 modulo 26, giving 'M'.
        const char c = char((k == 0 && (seed & 0x100) ? 'A' : 'a') + (seed >> 16) % 26);
        // The letters are plain ASCII, so one UTF-16 unit matches one UTF-8 byte and both forms
        // have the same length.
        word.push_back(char16_t(c));
        narrow.push_back(c);
      }
      wide.push_back(word);
      utf8.push_back(narrow);
    }
  }
  std::vector<std::u16string> wide;
  std::vector<std::string> utf8;
};

const Words& TheWords() {
  static const Words words;
  return words;
}

using Device = bench_support::FontDevice;

// Built on the first call, before the timed loops, and kept until exit, when its destructor
// deletes the temporary folder.
Device& TheDevice() {
  static Device device(SIZE);
  return device;
}

struct CairoFont {
  CairoFont() {
    FT_Init_FreeType(&library);
    FT_New_Face(library, FONT_FILE, 0, &face);
    font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  }
  // Released in reverse order of creation: the cairo face uses the FreeType face, which in turn
  // belongs to the library.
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
    // cairo_set_font_options keeps its own copy, so the options can go at once.
    cairo_font_options_destroy(options);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font_face = nullptr;
};

void BM_EngineStringWidths(benchmark::State& state) {
  Device& device = TheDevice();
  const Words& words = TheWords();
  if (device.font == nullptr) {
    state.SkipWithError("no DejaVu Sans font");
    return;
  }
  for (auto _ : state) {
    int64_t total = 0;
    for (const std::u16string& word : words.wide) {
      total += device.engine.GetStringWidth(device.font, word.data(), int32_t(word.size()), 0);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * WORDS);
}

void BM_CairoTextExtents(benchmark::State& state) {
  const Words& words = TheWords();
  CairoFont font;
  // Nothing is drawn here; cairo just needs a surface to make a context, so a tiny one will do.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, 16, 16);
  cairo_t* cr = cairo_create(surface);
  font.Use(cr);
  for (auto _ : state) {
    double total = 0;
    for (const std::string& word : words.utf8) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, word.c_str(), &extents);
      // The advance is how far the pen moves, not the width of the inked area.
      total += extents.x_advance;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * WORDS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Words flow in lines of 16 px, wrapping at the right edge and the bottom.
template <class Draw>
void FlowWords(const Words& words, Draw&& draw) {
  int x = 0, y = 0;
  for (size_t i = 0; i < words.wide.size(); ++i) {
    // An estimate of 8 px a letter, not a measured width, so both renderers get identical
    // positions.
    const int guess = int(words.wide[i].size()) * 8;
    // A 10-letter word counts as 80 px: at x = 400 it ends exactly at 480 and stays, at 404 it
    // moves to the next line.
    if (x + guess > W) x = 0, y += 16;
    // The last line starts at 624, since 624 + 16 is exactly 640; the next one returns to the top
    // and draws over earlier words.
    if (y + 16 > H) y = 0;
    draw(i, x, y);
    x += guess + 4;
  }
}

void BM_EngineDrawString(benchmark::State& state) {
  Device& device = TheDevice();
  const Words& words = TheWords();
  if (device.font == nullptr) {
    state.SkipWithError("no DejaVu Sans font");
    return;
  }
  std::vector<uint16_t> screen(W * H, 0xFFFF);
  PixelBuffer target;
  // Each pixel is one uint16_t, so a row takes W * 2 = 960 bytes.
  PixelBuffer::Init(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(screen.data()), nullptr, &target);
  target.fillColor = 0xFF000000u;
  for (auto _ : state) {
    FlowWords(words, [&](size_t i, int x, int y) {
      const std::u16string& word = words.wide[i];
      device.engine.DrawString(device.font, word.data(), int32_t(word.size()), x, y, 0, &target);
    });
    benchmark::DoNotOptimize(screen.data());
  }
  state.SetItemsProcessed(state.iterations() * WORDS);
}

void BM_CairoShowText(benchmark::State& state) {
  const Words& words = TheWords();
  CairoFont font;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, W, H);
  cairo_t* cr = cairo_create(surface);
  // White ground and black text, set up before timing. The surface is not cleared between
  // iterations, and neither is the engine's buffer.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  font.Use(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (auto _ : state) {
    FlowWords(words, [&](size_t i, int x, int y) {
      // cairo places text by its baseline, so the pen goes 12 px below the top of the line.
      cairo_move_to(cr, x, y + 12);
      cairo_show_text(cr, words.utf8[i].c_str());
    });
    // Finishes any pending drawing inside the timed loop, before the pixels are read.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.SetItemsProcessed(state.iterations() * WORDS);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// One iteration covers all 10,000 words, so 1 ms here means 100 ns a word.
BENCHMARK(BM_EngineStringWidths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoTextExtents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDrawString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoShowText)->Unit(benchmark::kMillisecond);

}  // namespace
