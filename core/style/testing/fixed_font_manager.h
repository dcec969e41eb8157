// FixedFontManager: a font database of a fixed table of faces, for the
// registry's tests: by default 60 faces (Latin, Cyrillic, Georgian and CJK
// faces, a hidden symbol face, a face literally named "SERIF" and Latin
// filler faces), or the first n of them. It can be told to fail its listing
// or the record of one face. It makes no fonts unless its plan says so; then
// they are box fonts that keep what they were made from.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/font_manager.h"

class FixedFontManager : public FontManager {
 public:
  static constexpr int32_t FACE_COUNT = 60;
  // Faces of the table by number.
  static constexpr int32_t MARLETT = 0;    // hidden, covers every block
  static constexpr int32_t TAHOMA = 1;     // the sans-serif family's
  static constexpr int32_t COURIER = 2;    // monospace
  static constexpr int32_t TIMES = 3;      // serif
  static constexpr int32_t COMIC = 4;      // cursive
  static constexpr int32_t IMPACT = 5;     // fantasy
  static constexpr int32_t GOTHIC = 6;     // Japanese, monospaced
  static constexpr int32_t SIMSUN = 7;     // simplified Chinese, preferred for it
  static constexpr int32_t MINGLIU = 8;    // traditional Chinese
  static constexpr int32_t GULIM = 9;      // Korean
  static constexpr int32_t MTAVRULI = 10;  // Georgian only
  static constexpr int32_t LITERAL_SERIF = 11;

  // What the next managers made through Install's maker do.
  struct Plan {
    int32_t face_count = FACE_COUNT;
    Status init_status = STATUS_OK;
    int32_t failing_record = -1;  // GetFontInfo of this number fails
    bool make_fonts = false;
  };
  // Every character of a box font is half its size wide.
  class BoxFont : public CoreFont {
   public:
    BoxFont(const uni_char* face, int32_t size, int32_t weight, bool italic);
    ~BoxFont() override;
    int32_t GetAscent() override { return size - size / 5; }
    int32_t GetDescent() override { return size / 5; }
    int32_t GetHeight() override { return size; }
    int32_t GetInternalLeading() override { return 0; }
    int32_t GetAverageWidth() override { return size / 2; }
    int32_t GetExtraMetric() override { return 0; }
    int32_t GetStringWidth(PortPainter*, const uni_char* text, int32_t length,
                           int32_t spacing) override {
      return GetStringWidth(text, length, spacing);
    }
    int32_t GetStringWidth(const uni_char*, int32_t length, int32_t spacing) override {
      return length * (size / 2 + spacing);
    }
    // The face's first characters, for the tests to read.
    uni_char face[16] = {};
    int32_t size;
    int32_t weight;
    bool italic;
  };
  // Box fonts alive now.
  static int32_t LiveBoxFonts();
  // Makes the managers FontManager::Create answers; Uninstall takes the maker
  // away again.
  static void Install();
  static void Install(const Plan& plan);
  static void Uninstall();

  explicit FixedFontManager(const Plan& plan) noexcept : plan_(plan) {}

  Own<CoreFont> CreateFont(const uni_char* face, int32_t pixel_size, int32_t weight, bool italic,
                           bool probe) override;
  int32_t GetFontCount() override { return listed_ ? plan_.face_count : 0; }
  [[nodiscard]] Status GetFontInfo(int32_t number, FontInfo* info) override;
  [[nodiscard]] Status Init() override;
  [[nodiscard]] Status Reset() override;
  const uni_char* GetGenericFont(int32_t family) override;
  [[nodiscard]] Status SetGenericFonts(const FontGenericNames& names) override;

  // The record the table holds for a face.
  static FontInfo Face(int32_t number);

 private:
  Plan plan_;
  bool listed_ = false;
};
