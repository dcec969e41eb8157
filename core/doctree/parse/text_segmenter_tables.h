// The word-break and sentence-break classes of code points, and the
// Extended_Pictographic ranges, as the text segmenter reads them.
#pragma once

#include <cstdint>

// The values must agree with the value column of WORD_BREAK_RANGES. WORD_OTHER has to stay 0, the
// lookup's answer for a code point in no range.
enum WordBreakClass : int32_t {
  WORD_OTHER = 0,
  WORD_CR,
  WORD_LF,
  WORD_NEWLINE,
  WORD_EXTEND,
  WORD_ZWJ,
  WORD_REGIONAL_INDICATOR,
  WORD_FORMAT,
  WORD_KATAKANA,
  WORD_HEBREW_LETTER,
  WORD_ALETTER,
  WORD_SINGLE_QUOTE,
  WORD_DOUBLE_QUOTE,
  WORD_MID_NUM_LET,
  WORD_MID_LETTER,
  WORD_MID_NUM,
  WORD_NUMERIC,
  WORD_EXTEND_NUM_LET,
  WORD_WSEG_SPACE,
};

// SENTENCE_OTHER must be 0 for the same reason.
enum SentenceBreakClass : int32_t {
  SENTENCE_OTHER = 0,
  SENTENCE_CR,
  SENTENCE_LF,
  SENTENCE_EXTEND,
  SENTENCE_SEP,
  SENTENCE_FORMAT,
  SENTENCE_SP,
  SENTENCE_LOWER,
  SENTENCE_UPPER,
  SENTENCE_OLETTER,
  SENTENCE_NUMERIC,
  SENTENCE_ATERM,
  SENTENCE_SCONTINUE,
  SENTENCE_STERM,
  SENTENCE_CLOSE,
};

// Both ends are inclusive.
struct SegmentRange {
  uint32_t first;
  uint32_t last;
  int32_t value;
};

// Each table must be in ascending order without overlaps, as it is searched by halving.
extern const SegmentRange WORD_BREAK_RANGES[];
extern const int32_t WORD_BREAK_RANGE_COUNT;
extern const SegmentRange SENTENCE_BREAK_RANGES[];
extern const int32_t SENTENCE_BREAK_RANGE_COUNT;
// For these ranges just a value other than 0 matters.
extern const SegmentRange PICTOGRAPHIC_RANGES[];
extern const int32_t PICTOGRAPHIC_RANGE_COUNT;
