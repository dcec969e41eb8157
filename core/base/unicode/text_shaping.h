// Text shaping for fonts without shaping tables of their own: Arabic letters
// become their positional presentation forms (with the lam-alef ligatures),
// and the Devanagari pre-base vowel signs move before their consonant cluster.
#pragma once

#include <cstddef>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/unicode/text_shaping_buffer.h"

// What shaping one letter at a time needs to know of the letters before it.
struct ArabicShapingContext {
  bool previous_joins = false;
  void Reset() noexcept { previous_joins = false; }
};

// The shaped form of the letter at text[0] with the remaining units after it
// (remaining at least 1), and in *consumed how many source units that form
// stands for: 1, or for a lam-alef ligature the lam, the marks between and
// the alef. Letters without a form answer themselves.
[[nodiscard]] uni_char ShapeArabicText(ArabicShapingContext& context, const uni_char* text,
                                       size_t remaining, size_t* consumed) noexcept;

// Whether the text holds anything ShapeTextRun would change or that depends
// on its neighbours: Arabic, Syriac, Devanagari, ZWNJ and ZWJ.
[[nodiscard]] bool NeedsTextShaping(const uni_char* text, size_t length);

// Shapes the run into buffer and points *shaped and *shaped_length at the
// result, valid until the buffer is next used. The output is never longer
// than the input but is not bound to it: the buffer grows as needed. Answers
// STATUS_NO_MEMORY when it cannot grow and STATUS_ERROR for missing
// arguments; on failure *shaped is null, *shaped_length 0 and the buffer
// empty.
[[nodiscard]] Status ShapeTextRun(TextShapingBuffer& buffer, const uni_char* text, size_t length,
                                  const uni_char** shaped, size_t* shaped_length);

// The same into the text module's shared buffer, which the utilities module (4)
// owns; STATUS_ERROR while that module is not initialised. Core thread only.
[[nodiscard]] Status ShapeTextRun(const uni_char* text, size_t length, const uni_char** shaped,
                                  size_t* shaped_length);
