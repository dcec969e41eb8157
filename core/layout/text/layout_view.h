// LayoutView: what layout asks of the view a document is shown in, beyond
// the style code's font state and metrics: the face the view has selected
// now, and the width of text in that face. The display's document view
// implements it; text tests use FixedAdvanceView.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/style/computed/style_document_view.h"

// Flags of GetTextRunWidth and GetTextWidth.
inline constexpr int32_t TEXT_MEASURE_CAPITALIZE = 1;
inline constexpr int32_t TEXT_MEASURE_UPPERCASE = 2;
inline constexpr int32_t TEXT_MEASURE_LOWERCASE = 4;
inline constexpr int32_t TEXT_MEASURE_SMALL_CAPS = 32;
// The run starts a word: under capitalisation its first letter is raised
// too, since words are measured and drawn one at a time.
inline constexpr int32_t TEXT_MEASURE_ALTERNATE = 64;
inline constexpr int32_t TEXT_MEASURE_RIGHT_TO_LEFT = 128;

class LayoutView : public StyleDocumentView {
 public:
  ~LayoutView() override;

  // The face SetFontNumber selected last.
  virtual int32_t GetFontNumber() const = 0;
  // The width of a run of one face, in document units.
  virtual int32_t GetTextRunWidth(const uni_char* text, int32_t length, int32_t flags) = 0;
  // The width of text that may need several faces.
  virtual int32_t GetTextWidth(const uni_char* text, int32_t length, int32_t flags) = 0;
};
