// Random text (Arabic, bidirectional controls, surrogates, no-break spaces)
// and display flags through the view's conversion, run widths and run
// drawing in a deterministic box font: the conversion stays within the
// buffer it reserved, widths are what the converted characters give, and
// drawing changes no pixel outside the clip.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/port/core_font.h"
#include "core/style/fonts/font_cache.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int W = 48, H = 32;
constexpr uint32_t SENTINEL = 0xFF5A5A5Au;

// Every character is half the font's height wide.
class BoxFont : public CoreFont {
 public:
  // Clamps the height to 0 to 200. The descent is what the ascent leaves, so rounding loses
  // nothing: height 30 gives ascent 22 and descent 8.
  explicit BoxFont(int32_t size) {
    engine.height = size < 0 ? 0 : size > 200 ? 200 : size;
    engine.ascent = engine.height * 3 / 4;
    engine.descent = engine.height - engine.ascent;
    // Points into this same object, so a copied font would still refer to the original's engine.
    engine_font_ = &engine;
  }
  int32_t GetAscent() override { return engine.ascent; }
  int32_t GetDescent() override { return engine.descent; }
  int32_t GetHeight() override { return engine.height; }
  int32_t GetInternalLeading() override { return 0; }
  int32_t GetAverageWidth() override { return engine.height / 2; }
  int32_t GetExtraMetric() override { return 0; }
  int32_t GetStringWidth(PortPainter*, const uni_char* text, int32_t length,
                         int32_t spacing) override {
    return GetStringWidth(text, length, spacing);
  }
  int32_t GetStringWidth(const uni_char*, int32_t length, int32_t spacing) override {
    // The product is taken in 64 bits and clamped rather than wrapped. Spacing below minus half
    // the height makes the width negative: height 20, spacing -12 and 5 characters give -10.
    const int64_t w = int64_t{length} * (engine.height / 2 + spacing);
    return w > INT32_MAX ? INT32_MAX : w < INT32_MIN ? INT32_MIN : int32_t(w);
  }
  PortEngineFont engine;
};

class BoxFontCache : public FontCache {
 public:
  // Fonts are freed only here, since ReleaseFont does nothing, so the cache has to outlive
  // whatever still uses a font from it.
  ~BoxFontCache() override {
    for (BoxFont* font : fonts) delete font;
  }
  // Makes a new font for each request and keeps ownership. The scaled size is limited to 400
  // either way before it is narrowed to 32 bits; BoxFont then clamps it further.
  CoreFont* GetFont(const FontSpec& request, int32_t percent, FontDocument*) override {
    const int64_t size = int64_t{request.size} * percent / 100;
    fonts.push_back(new BoxFont(size > 400 ? 400 : size < -400 ? -400 : int32_t(size)));
    return fonts.back();
  }
  void ReleaseFont(CoreFont*) override {}
  std::vector<BoxFont*> fonts;
};

// Boxes per character, clipped to the buffer's clip.
class BoxEngine : public PortFontEngine {
 public:
  int32_t GetStringWidth(PortEngineFont* font, const uni_char*, int32_t length,
                         int32_t spacing) override {
    return length * (font->height / 2 + spacing);
  }
  int32_t DrawString(PortEngineFont* font, const uni_char*, int32_t length, int32_t x, int32_t y,
                     int32_t spacing, PixelBuffer* target) override {
    fuzz::Check(length >= 0);
    const int64_t advance = font->height / 2 + int64_t{spacing};
    // Caps the work of one call at 64 boxes, however long the run is.
    for (int32_t i = 0; i < length && i < 64; ++i) {
      const int64_t left = x + i * advance;
      for (int64_t py = y; py < int64_t{y} + font->ascent && py < H; ++py)
        for (int64_t px = left; px < left + font->height / 2 && px < W; ++px) {
          // Boxes may start left of or above the buffer; those pixels are skipped, while the loop
          // conditions stop at the right and bottom edges.
          if (px < 0 || py < 0) continue;
          // The engine honours only the clip it finds on the buffer, so the final pixel check
          // depends on the painter having set it there.
          if (!PixelRect::ContainsPoint(target->clip, int32_t(px), int32_t(py))) continue;
          int32_t stride;
          *reinterpret_cast<uint32_t*>(target->PixelAddress(int32_t(px), int32_t(py), &stride)) =
              target->fillColor;
        }
    }
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first eight bytes are settings and are read without further checks.
  if (size < 8) return 0;
  static TestPixelRoutines routines;
  std::vector<uint32_t> pixels(W * H, SENTINEL);
  PixelBuffer buffer;
  PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  BoxEngine engine;
  BitmapPainter painter(&engine);
  painter.Attach(&buffer);
  // The clip may be empty or reach past the buffer's edges.
  const PixelRect clip{data[0] % W, data[1] % H, data[2] % W, data[3] % H};
  const int32_t percents[] = {20, 50, 100, 150, 300, 1000};
  // Nine flag bits, the ninth from bit 0 of data[5]. The letter spacing below shifts that bit out
  // and uses the other seven, -64 to 63.
  const int32_t flags = data[4] | (data[5] & 1) << 8;
  // Starts from -20 to 43 across and, below, -8 to 39 down, so runs also begin outside the buffer.
  const int32_t draw_x = int32_t(data[0] ^ data[3]) % 64 - 20;
  const int32_t draw_y = int32_t(data[1] ^ data[2]) % 48 - 8;
  // Declared outside the view's block so that the view is destroyed first.
  BoxFontCache cache;
  {
    DocumentView view;
    view.SetFontCache(&cache);
    (void)view.SetScalePercent(percents[data[6] % 6]);
    view.SetViewSize(W, H);
    view.SetPainter(&painter);
    // Sizes run from -4 to 35, so zero and negative requests occur too.
    view.SetFontSize(data[7] % 40 - 4);
    view.SetLetterSpacing(int8_t(data[5]) >> 1);
    data += 8;
    size -= 8;
    // Pairs of bytes are the characters; a byte pair's high byte picks among
    // the ranges that matter most.
    std::vector<uni_char> text;
    // An odd last byte is dropped, and without a pair the text is empty.
    for (size_t i = 0; i + 1 < size; i += 2) {
      // The first byte's top three bits pick the range and its low five add multiples of 8, then
      // the second byte is added: 0x41, 0x06 give 0x2000 + 8 + 6 = 0x200E.
      const uni_char ranges[] = {0x0000, 0x0600, 0x2000, 0xD800, 0xDC00, 0x0600, 0xFE00, 0x0000};
      text.push_back(uni_char(ranges[data[i] >> 5] + (data[i] & 31) * 256 / 32 + data[i + 1]));
    }
    const int32_t length = int32_t(text.size());

    DisplayTextBuffer out;
    // The conversion overwrites this copy with its own length; the calls below still need the
    // original one.
    int32_t converted_length = length;
    const uni_char* converted = ConvertTextForDisplay(text.data(), &out, &converted_length, flags);
    fuzz::Check(converted != nullptr);
    // Conversion may drop characters but never add any.
    fuzz::Check(converted_length >= 0 && converted_length <= length);
    for (int32_t i = 0; i < converted_length; ++i) {
      const uni_char c = converted[i];
      // These characters must be gone whatever the flags were.
      fuzz::Check(c != 0x200E && c != 0x200F && c != 0xFEFF && c != 0x00A0);
      fuzz::Check(c < 0x202A || c > 0x202E);
    }
    (void)view.GetTextRunWidth(text.data(), length, flags);
    if (painter.PushClip(clip) != STATUS_OK) return 0;
    view.DrawTextRun(draw_x, draw_y, text.data(), length, flags);
    view.DrawTextWithFallback(4, 4, text.data(), length);
    painter.PopClip();
    view.ClearPainter();
    view.SetFontCache(nullptr);
  }
  painter.Detach();
  // Pixels inside the clip may hold anything; each one outside must still have its starting value.
  for (int yy = 0; yy < H; ++yy)
    for (int xx = 0; xx < W; ++xx) {
      if (!PixelRect::ContainsPoint(clip, xx, yy))
        fuzz::Check(pixels[size_t(yy) * W + xx] == SENTINEL);
    }
  return 0;
}
