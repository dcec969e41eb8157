// FreeTypeView: a LayoutView that measures with FreeType over Debian's
// DejaVu Sans (DejaVu Sans Mono for face 5), so pages laid out here can be
// set against a browser using the same fonts. Advances are the unhinted
// ones in 1/64 px, summed over a run and rounded once, without kerning;
// ascent and descent are the font's own, each rounded to whole pixels.
// For tests and benchmarks; counts its measuring calls.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "core/layout/text/layout_view.h"

class FreeTypeView : public LayoutView {
 public:
  FreeTypeView() { ok_ = FT_Init_FreeType(&library_) == 0; }
  ~FreeTypeView() override {
    for (auto& [key, face] : faces_) FT_Done_Face(face);
    if (ok_) FT_Done_FreeType(library_);
  }
  FreeTypeView(const FreeTypeView&) = delete;
  FreeTypeView& operator=(const FreeTypeView&) = delete;

  // False when FreeType or a font file could not be opened.
  bool IsUsable() { return ok_ && Face() != nullptr; }

  void SetFontNumber(int32_t face_number) override { font_number_ = face_number; }
  void SetFontSize(int32_t px) override { size_ = px > 0 ? px : 0; }
  void SetFontWeight(int32_t weight) override { weight_ = weight; }
  void SetItalic(bool italic) override { italic_ = italic; }
  void SetSmallCaps(bool) override {}
  void SetLetterSpacing(int32_t px) override { letter_spacing_ = px; }

  int32_t GetFontAscent() override { return Round(Metric(true)); }
  int32_t GetFontDescent() override { return Round(Metric(false)); }
  int32_t GetFontInternalLeading() override {
    return std::max(0, GetFontAscent() + GetFontDescent() - size_);
  }
  int32_t GetFontAverageCharWidth() override {
    FT_Face face = Face();
    if (!face) return 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (!os2) return size_ / 2;
    return Round(static_cast<double>(os2->xAvgCharWidth) * size_ / face->units_per_EM);
  }
  int32_t GetHorizontalResolution() const override { return 96; }
  int32_t GetVerticalResolution() const override { return 96; }
  int32_t GetTextScale() const override { return 100; }

  int32_t GetFontNumber() const override { return font_number_; }
  int32_t GetTextRunWidth(const uni_char* text, int32_t length, int32_t) override {
    ++measure_calls;
    return Measure(text, length);
  }
  int32_t GetTextWidth(const uni_char* text, int32_t length, int32_t) override {
    ++measure_calls;
    return Measure(text, length);
  }

  // The run's width: advances in 1/64 px summed, then rounded.
  int32_t Measure(const uni_char* text, int32_t length) {
    FT_Face face = Face();
    if (!face || length <= 0 || size_ == 0) return 0;
    int64_t sum = 0;
    for (int32_t i = 0; i < length; ++i) {
      uint32_t code = text[i];
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      }
      sum += Advance(face, code) + int64_t{letter_spacing_} * 64;
    }
    return static_cast<int32_t>((sum + 32) >> 6);
  }

  int32_t measure_calls = 0;

 private:
  static int32_t Round(double value) { return static_cast<int32_t>(std::lround(value)); }

  // The font's ascent or descent at the size, in pixels.
  double Metric(bool ascent) {
    FT_Face face = Face();
    if (!face) return 0;
    const double units = ascent ? face->ascender : -face->descender;
    return units * size_ / face->units_per_EM;
  }

  // The glyph's unhinted advance at the size, in 1/64 px.
  int64_t Advance(FT_Face face, uint32_t code) {
    const auto key = std::make_pair(FaceKey(), (int64_t{size_} << 32) | code);
    auto found = advances_.find(key);
    if (found != advances_.end()) return found->second;
    int64_t advance = 0;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size_)) == 0 &&
        FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      // Linear advances are 16.16; the sum is kept in 26.6.
      advance = (face->glyph->linearHoriAdvance + 512) >> 10;
    }
    advances_[key] = advance;
    return advance;
  }

  int32_t FaceKey() const {
    const bool mono = font_number_ == 5;
    const bool bold = weight_ >= 6;
    return (mono ? 4 : 0) | (bold ? 2 : 0) | (italic_ ? 1 : 0);
  }

  FT_Face Face() {
    if (!ok_) return nullptr;
    const int32_t key = FaceKey();
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    static const char* const kFiles[] = {
        "DejaVuSans.ttf",     "DejaVuSans-Oblique.ttf",     "DejaVuSans-Bold.ttf",
        "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Oblique.ttf",
        "DejaVuSansMono-Bold.ttf",    "DejaVuSansMono-BoldOblique.ttf"};
    const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + kFiles[key];
    FT_Face face = nullptr;
    if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) face = nullptr;
    faces_[key] = face;
    return face;
  }

  FT_Library library_ = nullptr;
  bool ok_ = false;
  std::map<int32_t, FT_Face> faces_;
  std::map<std::pair<int32_t, int64_t>, int64_t> advances_;
  int32_t font_number_ = 0;
  int32_t size_ = 16;
  int32_t weight_ = 4;
  bool italic_ = false;
  int32_t letter_spacing_ = 0;
};
