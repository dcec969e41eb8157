// FixedAdvanceView: a LayoutView for text tests, fuzzing and benchmarks:
// every character is the same advance wide (wide characters, Hiragana to
// Hangul, twice that), metrics are fixed, and every measurement is counted
// with the flags it was asked with.
#pragma once

#include <cstdint>

#include "core/layout/text/layout_view.h"
#include "core/style/testing/fixed_style_document_view.h"

// The font state and metrics of the style's view double, for any view
// interface that derives from LayoutView.
template <typename View>
class FixedFontStateView : public View {
 public:
  void SetFontNumber(int32_t face_number) override { fixed.SetFontNumber(face_number); }
  void SetFontSize(int32_t px) override { fixed.SetFontSize(px); }
  void SetFontWeight(int32_t weight) override { fixed.SetFontWeight(weight); }
  void SetItalic(bool italic) override { fixed.SetItalic(italic); }
  void SetSmallCaps(bool small_caps) override { fixed.SetSmallCaps(small_caps); }
  void SetLetterSpacing(int32_t px) override { fixed.SetLetterSpacing(px); }
  int32_t GetFontAscent() override { return fixed.GetFontAscent(); }
  int32_t GetFontDescent() override { return fixed.GetFontDescent(); }
  int32_t GetFontInternalLeading() override { return fixed.GetFontInternalLeading(); }
  int32_t GetFontAverageCharWidth() override { return fixed.GetFontAverageCharWidth(); }
  int32_t GetHorizontalResolution() const override { return fixed.GetHorizontalResolution(); }
  int32_t GetVerticalResolution() const override { return fixed.GetVerticalResolution(); }
  int32_t GetTextScale() const override { return fixed.GetTextScale(); }
  int32_t GetFontNumber() const override { return fixed.font_number; }

  // The font state, metrics and set-call count of the style's view.
  FixedStyleDocumentView fixed;
};

class FixedAdvanceView : public FixedFontStateView<LayoutView> {
 public:
  int32_t GetTextRunWidth(const uni_char* text, int32_t length, int32_t flags) override {
    ++run_calls;
    last_flags = flags;
    return Measure(text, length);
  }
  int32_t GetTextWidth(const uni_char* text, int32_t length, int32_t flags) override {
    ++text_calls;
    last_flags = flags;
    return Measure(text, length);
  }

  int32_t Measure(const uni_char* text, int32_t length) const {
    int32_t width = 0;
    for (int32_t i = 0; i < length; ++i) {
      const bool wide = text[i] >= 0x3040 && text[i] <= 0xD7A3;
      width += (wide ? 2 * advance : advance) + fixed.letter_spacing;
    }
    return width;
  }

  int32_t advance = 6;
  int32_t run_calls = 0;
  int32_t text_calls = 0;
  int32_t last_flags = -1;
};
