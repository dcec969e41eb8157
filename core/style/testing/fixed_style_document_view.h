// FixedStyleDocumentView: a StyleDocumentView for tests, with fixed metrics
// and advances that tests may change, the font state the style code set on
// it, and a count of the calls that changed that state (a setter given the
// value the view already has is not counted, as a real view would not
// re-create its font).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/style/computed/style_document_view.h"

class FixedStyleDocumentView : public StyleDocumentView {
 public:
  void SetFontNumber(int32_t face_number) override { Change(&font_number, face_number); }
  void SetFontSize(int32_t px) override { Change(&font_size, px); }
  void SetFontWeight(int32_t weight) override { Change(&font_weight, weight); }
  void SetItalic(bool value) override { Change(&italic, value); }
  void SetSmallCaps(bool value) override { Change(&small_caps, value); }
  void SetLetterSpacing(int32_t px) override { Change(&letter_spacing, px); }

  int32_t GetFontAscent() override { return ascent; }
  int32_t GetFontDescent() override { return descent; }
  int32_t GetFontInternalLeading() override { return internal_leading; }
  int32_t GetFontAverageCharWidth() override { return average_width; }
  int32_t GetHorizontalResolution() const override { return resolution_x; }
  int32_t GetVerticalResolution() const override { return resolution_y; }
  int32_t GetTextScale() const override { return text_scale; }

  // The width of a text in the fixed advance, with letter spacing after
  // every character.
  int32_t MeasureText(std::u16string_view text) const {
    return static_cast<int32_t>(text.size()) * (advance + letter_spacing);
  }

  // Metrics and settings the view answers.
  int32_t ascent = 10;
  int32_t descent = 3;
  int32_t internal_leading = 1;
  int32_t average_width = 6;
  int32_t advance = 6;
  int32_t resolution_x = 96;
  int32_t resolution_y = 96;
  int32_t text_scale = 100;

  // The font state set on the view.
  int32_t font_number = -1;
  int32_t font_size = 0;
  int32_t font_weight = 4;
  bool italic = false;
  bool small_caps = false;
  int32_t letter_spacing = 0;
  // Setter calls that changed the font state.
  int32_t change_count = 0;

 private:
  template <class T>
  void Change(T* field, T value) {
    if (*field == value) return;
    *field = value;
    ++change_count;
  }
};
