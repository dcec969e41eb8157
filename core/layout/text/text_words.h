// TextWords: cuts a text box's text into words, the pieces text layout
// measures and places whole: at white space, tabs, line breaks and soft
// hyphens, where the script turns ideographic, where a character needs
// another face, where the bidirectional class changes and, outside
// preformatted text, at line-break opportunities between characters.
// Cutting allocates nothing.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/text/text_word.h"

class FontRunCursor;
class MarkupDocState;

// White-space modes (keyword codes of the computed style).
inline constexpr int32_t WHITE_SPACE_NORMAL = 14;
inline constexpr int32_t WHITE_SPACE_NOWRAP = 9;
inline constexpr int32_t WHITE_SPACE_PRE = 17;
inline constexpr int32_t WHITE_SPACE_PRE_WRAP = 158;
inline constexpr int32_t WHITE_SPACE_PRE_LINE = 159;

// # $ % ) @ _ } ]
bool IsClosingPunctuation(uni_char c) noexcept;
// { [ (
bool IsOpeningBracket(uni_char c) noexcept;

class TextWords {
 public:
  // The document's parse state gives the language of texts cut without
  // one (null: none); punctuation_breaking is the document's setting, 1
  // turning the bracket and punctuation breaks on.
  TextWords(const MarkupDocState* parse_state, int32_t punctuation_breaking) noexcept;

  // Cuts the next word from *cursor, of which *remaining characters are
  // left: fills the word's length and bits (the caller set its start and
  // initial bits, normally the face of the text's style) and moves the
  // cursor and count behind the word and the white space, tab or line break
  // it took. *previous is the character before the cursor, updated to the
  // last one taken; first_pair says white space stood between it and the
  // cursor. Answers false only when nothing remains. A word never holds more
  // than 65535 characters.
  bool NextWord(const uni_char** cursor, int32_t* remaining, uni_char* previous, bool first_pair,
                TextWord* word, int32_t white_space, bool break_after_white_space,
                bool no_break_space_is_space, FontRunCursor* fonts,
                int32_t language) const noexcept;
  // The same without a character before the cursor.
  bool NextWordPlain(const uni_char** cursor, int32_t* remaining, TextWord* word,
                     int32_t white_space, bool break_after_white_space,
                     bool no_break_space_is_space, FontRunCursor* fonts,
                     int32_t language) const noexcept;

 private:
  int32_t document_language_ = 0;
  bool punctuation_breaks_ = false;
};
