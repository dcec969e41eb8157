/*
 * Finds where the first segment of a UTF-16 text ends, by testing each inner position in turn
 * until one is a boundary. Grapheme mode compares neighbouring units; word and sentence mode step
 * by code point and ask IsWordBreak or IsSentenceBreak. Those two read the text through
 * Classified, which gets classes from range tables by binary search and steps over characters the
 * rules ignore. Nothing is remembered between calls, so the rules that look back see no further
 * than the start of the text passed in.
 */
#include "core/doctree/parse/text_segmenter.h"

#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/doctree/parse/text_segmenter_tables.h"

namespace {

// Binary search, so the ranges must be sorted and must not overlap. A code point in a gap gives 0:
// with ranges 10-19 and 30-39, c = 25 moves low to 1, then high to 0, and the loop ends. A count
// of 0 ends at once.
int32_t Lookup(const SegmentRange* ranges, int32_t count, uint32_t c) noexcept {
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    if (c < ranges[mid].first)
      high = mid - 1;
    else if (c > ranges[mid].last)
      low = mid + 1;
    else
      return ranges[mid].value;
  }
  return 0;
}

bool IsHigh(uni_char c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(uni_char c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }

// The text as code points: a pair of surrogates is one, a lone one stands
// for itself.
struct CodePoints {
  const uni_char* text;
  int32_t length;

  // For the pair D83D DE00 this adds 0x10000, 0x3D << 10 (0xF400) and 0x200, which gives 0x1F600.
  // The length check keeps a high surrogate at the end from reading past the text.
  uint32_t At(int32_t i) const noexcept {
    if (IsHigh(text[i]) && i + 1 < length && IsLow(text[i + 1]))
      return 0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    return text[i];
  }
  int32_t Next(int32_t i) const noexcept {
    return IsHigh(text[i]) && i + 1 < length && IsLow(text[i + 1]) ? i + 2 : i + 1;
  }
  // Needs i > 0. At i = 1 there is no room for a pair, so the answer is 0.
  int32_t Previous(int32_t i) const noexcept {
    return i >= 2 && IsLow(text[i - 1]) && IsHigh(text[i - 2]) ? i - 2 : i - 1;
  }
};

// The rules of both modes ignore some classes after a character (word:
// Extend, Format, ZWJ; sentence: Extend, Format) unless a hard break comes
// before them.
class Classified {
 public:
  Classified(const CodePoints& text, bool words) noexcept : text_(text), words_(words) {}

  int32_t ClassAt(int32_t i) const noexcept {
    const uint32_t c = text_.At(i);
    return words_ ? WordBreakClassOf(c) : SentenceBreakClassOf(c);
  }
  bool Ignored(int32_t cls) const noexcept {
    return words_ ? cls == WORD_EXTEND || cls == WORD_FORMAT || cls == WORD_ZWJ
                  : cls == SENTENCE_EXTEND || cls == SENTENCE_FORMAT;
  }
  bool HardBreak(int32_t cls) const noexcept {
    return words_ ? cls == WORD_CR || cls == WORD_LF || cls == WORD_NEWLINE
                  : cls == SENTENCE_CR || cls == SENTENCE_LF || cls == SENTENCE_SEP;
  }
  // The start of the character before i that the rules see, or -1.
  int32_t Before(int32_t i) const noexcept {
    while (i > 0) {
      const int32_t k = text_.Previous(i);
      // The walk stops at a visible character, at the text's start, or at an ignorable one right
      // after a hard break, which then stands for itself. For letter, Extend, Extend and i = 3 it
      // returns 0; for CR, Extend and i = 2 it returns 1. The k == 0 test must come before
      // Previous(k), which would give -1.
      if (!Ignored(ClassAt(k)) || k == 0 || HardBreak(ClassAt(text_.Previous(k)))) return k;
      i = k;
    }
    return -1;
  }
  // The start of the character after the one at i that the rules see, or
  // -1 at the end.
  int32_t After(int32_t i) const noexcept {
    for (i = text_.Next(i); i < text_.length; i = text_.Next(i))
      if (!Ignored(ClassAt(i))) return i;
    return -1;
  }
  // Classes start at 0, so -1 equals none of them and a rule that needs a neighbour fails at
  // either end of the text.
  int32_t ClassOrNone(int32_t i) const noexcept { return i < 0 ? -1 : ClassAt(i); }

 private:
  // Held by reference: the CodePoints must outlive this object.
  const CodePoints& text_;
  bool words_;
};

bool IsAhLetter(int32_t c) noexcept { return c == WORD_ALETTER || c == WORD_HEBREW_LETTER; }
bool IsMidLetterQ(int32_t c) noexcept {
  return c == WORD_MID_LETTER || c == WORD_MID_NUM_LET || c == WORD_SINGLE_QUOTE;
}
bool IsMidNumQ(int32_t c) noexcept { return c == WORD_MID_NUM || c == WORD_MID_NUM_LET || c == WORD_SINGLE_QUOTE; }

// Whether a word boundary lies before the character at i (0 < i < length).
bool IsWordBreak(const CodePoints& text, const Classified& classes, int32_t i) noexcept {
  const int32_t prev = text.Previous(i);
  const int32_t left = classes.ClassAt(prev);
  const int32_t right = classes.ClassAt(i);
  // Must come before the hard-break test, which would split CR from LF.
  if (left == WORD_CR && right == WORD_LF) return false;
  if (classes.HardBreak(left) || classes.HardBreak(right)) return true;
  // This rule and the next use the direct neighbour, not the one Before finds: Before would skip
  // the ZWJ, and two spaces with an Extend between them are not joined here.
  if (left == WORD_ZWJ && IsExtendedPictographic(text.At(i))) return false;
  if (left == WORD_WSEG_SPACE && right == WORD_WSEG_SPACE) return false;
  // An ignorable character stays with whatever precedes it, hard breaks having been handled above.
  // From here on, right is a character the rules see.
  if (classes.Ignored(right)) return false;
  // l2 and l1 are the two visible characters before i, r2 the one after right.
  const int32_t l1_at = classes.Before(i);
  const int32_t l1 = classes.ClassOrNone(l1_at);
  const int32_t l2 = l1_at < 0 ? -1 : classes.ClassOrNone(classes.Before(l1_at));
  const int32_t r2 = classes.ClassOrNone(classes.After(i));
  if (IsAhLetter(l1) && IsAhLetter(right)) return false;
  // With letter, quote, letter, this line keeps the quote with the first letter and the next line
  // keeps the second letter with the quote. At the text's end r2 is -1, so a trailing quote is
  // split off.
  if (IsAhLetter(l1) && IsMidLetterQ(right) && IsAhLetter(r2)) return false;
  if (IsAhLetter(l2) && IsMidLetterQ(l1) && IsAhLetter(right)) return false;
  // Unlike a double quote, which needs a Hebrew letter on both sides, a single quote stays with
  // the Hebrew letter before it whatever follows.
  if (l1 == WORD_HEBREW_LETTER && right == WORD_SINGLE_QUOTE) return false;
  if (l1 == WORD_HEBREW_LETTER && right == WORD_DOUBLE_QUOTE && r2 == WORD_HEBREW_LETTER) return false;
  if (l2 == WORD_HEBREW_LETTER && l1 == WORD_DOUBLE_QUOTE && right == WORD_HEBREW_LETTER) return false;
  if (l1 == WORD_NUMERIC && right == WORD_NUMERIC) return false;
  if (IsAhLetter(l1) && right == WORD_NUMERIC) return false;
  if (l1 == WORD_NUMERIC && IsAhLetter(right)) return false;
  if (l2 == WORD_NUMERIC && IsMidNumQ(l1) && right == WORD_NUMERIC) return false;
  if (l1 == WORD_NUMERIC && IsMidNumQ(right) && r2 == WORD_NUMERIC) return false;
  if (l1 == WORD_KATAKANA && right == WORD_KATAKANA) return false;
  if ((IsAhLetter(l1) || l1 == WORD_NUMERIC || l1 == WORD_KATAKANA || l1 == WORD_EXTEND_NUM_LET) &&
      right == WORD_EXTEND_NUM_LET)
    return false;
  if (l1 == WORD_EXTEND_NUM_LET && (IsAhLetter(right) || right == WORD_NUMERIC || right == WORD_KATAKANA))
    return false;
  if (l1 == WORD_REGIONAL_INDICATOR && right == WORD_REGIONAL_INDICATOR) {
    int32_t count = 0;
    // Counts the run of indicators that ends at l1. An odd count leaves l1 without a partner, so
    // right joins it: in a run of four, positions 1 and 3 (counts 1 and 3) hold together and
    // position 2 breaks.
    for (int32_t k = l1_at; k >= 0 && classes.ClassAt(k) == WORD_REGIONAL_INDICATOR; k = classes.Before(k)) ++count;
    return count % 2 == 0;
  }
  return true;
}

bool IsTerm(int32_t c) noexcept { return c == SENTENCE_ATERM || c == SENTENCE_STERM; }
bool IsParaSep(int32_t c) noexcept { return c == SENTENCE_SEP || c == SENTENCE_CR || c == SENTENCE_LF; }

// Whether a sentence boundary lies before the character at i.
bool IsSentenceBreak(const CodePoints& text, const Classified& classes, int32_t i) noexcept {
  const int32_t left = classes.ClassAt(text.Previous(i));
  const int32_t right = classes.ClassAt(i);
  if (left == SENTENCE_CR && right == SENTENCE_LF) return false;
  if (IsParaSep(left)) return true;
  if (classes.Ignored(right)) return false;
  const int32_t l1_at = classes.Before(i);
  const int32_t l1 = classes.ClassOrNone(l1_at);
  const int32_t l2 = l1_at < 0 ? -1 : classes.ClassOrNone(classes.Before(l1_at));
  if (l1 == SENTENCE_ATERM && right == SENTENCE_NUMERIC) return false;
  // Keeps initials together: in "U.S" the check before S sees Upper, ATerm, Upper.
  if ((l2 == SENTENCE_UPPER || l2 == SENTENCE_LOWER) && l1 == SENTENCE_ATERM && right == SENTENCE_UPPER) return false;
  // Back over Sp* and Close* to a terminator.
  int32_t k = l1_at;
  bool spaces = false;
  // Scanned backwards, the spaces come first and the closers after them. In "end.) Next", the
  // check before N passes the space and the bracket and finds the full stop.
  while (k >= 0 && classes.ClassAt(k) == SENTENCE_SP) {
    spaces = true;
    k = classes.Before(k);
  }
  while (k >= 0 && classes.ClassAt(k) == SENTENCE_CLOSE) k = classes.Before(k);
  const int32_t term = classes.ClassOrNone(k);
  if (!IsTerm(term)) return false;
  if (term == SENTENCE_ATERM) {
    // After an ATerm, a lower-case letter ahead means the sentence goes on, unless another letter,
    // a separator or a terminator comes first. In "approx. 5 km" the scan from 5 passes the digit
    // and the space, meets k and reports no break.
    for (int32_t j = i; j >= 0; j = classes.After(j)) {
      const int32_t c = classes.ClassAt(j);
      if (c == SENTENCE_LOWER) return false;
      if (c == SENTENCE_OLETTER || c == SENTENCE_UPPER || IsParaSep(c) || IsTerm(c)) break;
    }
  }
  if (right == SENTENCE_SCONTINUE || IsTerm(right)) return false;
  // Closers, spaces and separators right after the terminator belong to the ending sentence. Once
  // spaces have come between, a closer may begin the next one.
  if (!spaces && (right == SENTENCE_CLOSE || right == SENTENCE_SP || IsParaSep(right))) return false;
  if (right == SENTENCE_SP || IsParaSep(right)) return false;
  return true;
}

}  // namespace

int32_t WordBreakClassOf(uint32_t c) noexcept { return Lookup(WORD_BREAK_RANGES, WORD_BREAK_RANGE_COUNT, c); }
int32_t SentenceBreakClassOf(uint32_t c) noexcept {
  return Lookup(SENTENCE_BREAK_RANGES, SENTENCE_BREAK_RANGE_COUNT, c);
}
bool IsExtendedPictographic(uint32_t c) noexcept {
  return Lookup(PICTOGRAPHIC_RANGES, PICTOGRAPHIC_RANGE_COUNT, c) != 0;
}

int32_t TextSegmenter::NextBoundary(const uni_char* text, int32_t length) const noexcept {
  if (length <= 0) return 0;
  const CodePoints points{text, length};
  if (mode_ == GRAPHEMES) {
    // Goes unit by unit, and each decision rests on just two adjacent units and their classes.
    for (int32_t i = 1; i < length; ++i)
      if (IsGraphemeBoundary(text[i - 1], UniCharClass(text[i - 1]), text[i], UniCharClass(text[i]))) return i;
    return length;
  }
  const Classified classes(points, mode_ == WORDS);
  // Starting at Next(0) keeps a leading surrogate pair whole and gives the rules the i > 0 they
  // need.
  for (int32_t i = points.Next(0); i < length; i = points.Next(i)) {
    if (mode_ == WORDS ? IsWordBreak(points, classes, i) : IsSentenceBreak(points, classes, i)) return i;
  }
  return length;
}
