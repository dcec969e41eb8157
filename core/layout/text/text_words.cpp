#include "core/layout/text/text_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

#include "core/base/strings/utf_convert.h"
#include "core/base/unicode/hangul_syllable.h"
#include "core/base/unicode/line_break_rule.h"
#include "core/base/unicode/uni_bidi.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/base/unicode/uni_line_break.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/parse/markup_lexer.h"
#include "core/encodings/charsets/script_families.h"
#include "core/layout/text/font_run_cursor.h"

namespace {

constexpr uni_char TAB = 0x09;
constexpr uni_char LF = 0x0A;
constexpr uni_char VT = 0x0B;
constexpr uni_char CR = 0x0D;
constexpr uni_char NO_BREAK_SPACE = 0x00A0;
constexpr uni_char SOFT_HYPHEN = 0x00AD;
constexpr int32_t MAX_WORD_LENGTH = 0xFFFF;

// What the cutting asks of a character. The Unicode tables are searched
// per look-up and text repeats its characters, so the answers are kept in a
// direct-mapped cache. Core thread only, like the cutting itself.
struct CharTraits {
  uint8_t char_class = 0;
  uint8_t bidi_class = 0;
  uint8_t break_class = 0;  // resolved
  uint8_t flags = 0;
};

constexpr uint8_t TRAIT_WHITE = 1;  // white space, the no-break space apart
// Joins its neighbours into a cluster only through a mark after it.
constexpr uint8_t TRAIT_PLAIN_CLUSTER = 2;
constexpr uint8_t TRAIT_MARK = 4;
// A letter of a strong direction that breaks like other letters, joins no
// cluster and is no punctuation the cutting treats apart: between two such
// letters of one direction a word never ends.
constexpr uint8_t TRAIT_LETTER = 8;

// Out of line so the look-up that hits stays small enough to inline.
[[gnu::noinline]] CharTraits FillTraits(uni_char c) {
  CharTraits t;
  const int char_class = UniCharClass(c);
  t.char_class = static_cast<uint8_t>(char_class);
  t.bidi_class = static_cast<uint8_t>(GetBidiClass(c));
  t.break_class = static_cast<uint8_t>(ResolveLineBreakClass(UniLineBreakClass(c)));
  if (char_class >= UNI_CLASS_ZL && char_class <= UNI_CLASS_ZS && c != 0x200B && c != 0x3000 &&
      c != 0xFEFF && c != NO_BREAK_SPACE) {
    t.flags |= TRAIT_WHITE;
  }
  if (c != CR && !IsGraphemeControl(c, char_class) && HangulSyllableType(c) == HANGUL_OTHER &&
      !IsHighSurrogate(c) && !IsLowSurrogate(c)) {
    t.flags |= TRAIT_PLAIN_CLUSTER;
  }
  if (char_class == UNI_CLASS_ME || char_class == UNI_CLASS_MN) t.flags |= TRAIT_MARK;
  if ((t.flags & TRAIT_PLAIN_CLUSTER) && !(t.flags & (TRAIT_MARK | TRAIT_WHITE)) &&
      t.break_class == LINE_BREAK_AL &&
      (t.bidi_class == BIDI_L || t.bidi_class == BIDI_R || t.bidi_class == BIDI_AL) &&
      !IsClosingPunctuation(c) && !IsOpeningBracket(c) && c != SOFT_HYPHEN && c != NO_BREAK_SPACE) {
    t.flags |= TRAIT_LETTER;
  }
  return t;
}

// Latin-1 is filled once and read without a check; it also keeps the
// spaces and punctuation written between a script's characters from being
// pushed out of the cache.
struct LatinTraits {
  LatinTraits() noexcept {
    for (int c = 0; c < 256; ++c) traits[c] = FillTraits(static_cast<uni_char>(c));
  }
  CharTraits traits[256];
};

const LatinTraits latin_traits;

struct CachedTraits {
  uint32_t key = 0;  // the character plus one; 0 while empty
  CharTraits traits;
};

CachedTraits cache_of_traits[1024];

inline CharTraits TraitsOf(uni_char c) {
  if (c < 256) return latin_traits.traits[c];
  CachedTraits& entry = cache_of_traits[c & 1023];
  if (entry.key != uint32_t(c) + 1) entry = {uint32_t(c) + 1, FillTraits(c)};
  return entry.traits;
}

int BidiClass(uni_char c) { return TraitsOf(c).bidi_class; }

// The rule's answers for every pair of resolved classes, with and without
// spaces between; rows padded to 64 so a row is found by a shift.
constexpr int BREAK_CLASSES = LINE_BREAK_SA + 1;
constexpr int BREAK_ROW = 64;
static_assert(BREAK_CLASSES <= BREAK_ROW);

struct PairAnswers {
  PairAnswers() noexcept {
    for (int spaces = 0; spaces < 2; ++spaces) {
      for (int left = 0; left < BREAK_CLASSES; ++left) {
        for (int right = 0; right < BREAK_CLASSES; ++right) {
          answers[spaces][left][right] =
              static_cast<int8_t>(LineBreakBetweenClasses(left, right, spaces != 0));
        }
      }
    }
  }
  int8_t answers[2][BREAK_CLASSES][BREAK_ROW] = {};
};

const PairAnswers pair_answers;

// Inlined: it runs once for nearly every word.
[[gnu::always_inline]] inline int BreakBetween(uni_char before, const CharTraits& after_traits,
                                               uni_char after, bool spaces) {
  if (before == 0 || after == 0) return LineBreakBetween(before, after, spaces);
  const int left = TraitsOf(before).break_class;
  const int right = after_traits.break_class;
  if (left >= BREAK_CLASSES || right >= BREAK_CLASSES)
    return LineBreakBetweenClasses(left, right, spaces);
  return pair_answers.answers[spaces ? 1 : 0][left][right];
}

bool ContinuesCluster(uni_char before, const CharTraits& after_traits, uni_char after) {
  const CharTraits before_traits = TraitsOf(before);
  if (before_traits.flags & after_traits.flags & TRAIT_PLAIN_CLUSTER)
    return (after_traits.flags & TRAIT_MARK) != 0;
  return !IsGraphemeBoundary(before, before_traits.char_class, after, after_traits.char_class);
}

bool IsWhiteSpace(const CharTraits& t, uni_char c, bool no_break_space_is_space) {
  return (t.flags & TRAIT_WHITE) != 0 || (c == NO_BREAK_SPACE && no_break_space_is_space);
}

bool IsWhiteSpace(uni_char c, bool no_break_space_is_space) {
  return IsWhiteSpace(TraitsOf(c), c, no_break_space_is_space);
}

// Where from `at` before `limit` the first character that is no ASCII
// letter stands (or where eight at a time can no longer be looked at).
// Those letters all break, join and run left to right alike.
int32_t SkipAsciiLetters(const uni_char* text, int32_t at, int32_t limit) {
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi16(0x20);
  const __m128i bias = _mm_set1_epi16(0x8000 - 'a');
  const __m128i bound = _mm_set1_epi16(static_cast<int16_t>(0x8000 + 26));
  while (at + 8 <= limit) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    // Folded to lower case and moved so that a..z alone lie below bound.
    const __m128i moved = _mm_add_epi16(_mm_or_si128(units, fold), bias);
    const int letters = _mm_movemask_epi8(_mm_cmplt_epi16(moved, bound));
    if (letters != 0xFFFF) return at + __builtin_ctz(~letters) / 2;
    at += 8;
  }
#else
  (void)text;
  (void)limit;
#endif
  return at;
}

bool IsIdeographic(uni_char c) { return c >= 0x3040 && c <= 0xD7A3; }

// Embedding controls, separators and number punctuation make words of one
// character each.
bool StandsAlone(int bidi_class) {
  return (bidi_class >= BIDI_LRE && bidi_class <= BIDI_PDF) || bidi_class == BIDI_ES ||
         bidi_class == BIDI_CS;
}

// The state of one cut; without a font cursor (kFonts false) the fonts are
// never asked, so the state stays in registers.
template <bool kFonts>
class WordCut {
 public:
  WordCut(const uni_char* text, int32_t length, uni_char previous, TextWord* word,
          FontRunCursor* fonts, int32_t language, bool punctuation)
      : text_(text),
        length_(length),
        previous_(previous),
        word_(word),
        fonts_(fonts),
        language_(language),
        punctuation_(punctuation) {}

  // The tests every mode shares, after its own: false when c ends the word.
  bool SharedTests(int32_t i) { return SharedTests(i, BidiClass(text_[i]), taken_ == 0); }

  // at_start: nothing is taken yet.
  bool SharedTests(int32_t i, int bidi_class, bool at_start) {
    const uni_char c = text_[i];
    if (punctuation_) {
      if (!at_start) {
        if (IsOpeningBracket(c)) {
          word_->bits |= TextWord::BREAK_OPPORTUNITY;
          return false;
        }
        if (IsClosingPunctuation(previous_)) return false;
      } else if (IsClosingPunctuation(previous_)) {
        word_->bits |= TextWord::BREAK_OPPORTUNITY;
      }
    }
    // A no-break space that is not taken as white space joins what it
    // stands between, whatever its class.
    if (!at_start && c != NO_BREAK_SPACE) {
      if (bidi_class == word_class_ ? StandsAlone(bidi_class) : bidi_class != BIDI_NSM)
        return false;
    }
    consumed_ = 1;
    if (kFonts) {
      const bool changed = fonts_->AdvanceShaped(text_ + i, length_ - i, &consumed_, language_);
      if (changed && !at_start) return false;
      // The first character shows in the face the cursor settled on, even
      // when that was decided at the end of the word before.
      if (at_start && fonts_->GetCurrentFaceNumber() >= 0)
        word_->SetFace(fonts_->GetCurrentFaceNumber());
    }
    if (taken_ + consumed_ > MAX_WORD_LENGTH) return false;
    if (at_start) word_class_ = bidi_class;
    return true;
  }

  void Take(int32_t i, int32_t count) {
    taken_ += count;
    previous_ = text_[i + count - 1];
  }

  const uni_char* text_;
  int32_t length_;
  uni_char previous_;
  TextWord* word_;
  FontRunCursor* fonts_;
  int32_t language_;
  bool punctuation_;
  int32_t taken_ = 0;
  int32_t consumed_ = 1;
  int word_class_ = BIDI_NONE;
};

}  // namespace

bool IsClosingPunctuation(uni_char c) noexcept {
  switch (c) {
    case '#':
    case '$':
    case '%':
    case ')':
    case '@':
    case '_':
    case '}':
    case ']':
      return true;
    default:
      return false;
  }
}

bool IsOpeningBracket(uni_char c) noexcept { return c == '{' || c == '[' || c == '('; }

TextWords::TextWords(const MarkupDocState* parse_state, int32_t punctuation_breaking) noexcept
    : document_language_(parse_state ? ScriptFamilyToFontScript(parse_state->ScriptFamily()) : 0),
      punctuation_breaks_(punctuation_breaking == 1) {}

namespace {

// Inlined into its one caller each, which then makes one call a word.
template <bool kFonts>
[[gnu::always_inline]] inline bool CutNextWord(const uni_char** cursor, int32_t* remaining,
                                               uni_char* previous, bool first_pair, TextWord* word,
                                               int32_t white_space, bool break_after_white_space,
                                               bool no_break_space_is_space, FontRunCursor* fonts,
                                               int32_t language, bool punctuation_breaks) noexcept {
  const uni_char* text = *cursor;
  const int32_t length = *remaining;
  WordCut<kFonts> cut(text, length, *previous, word, fonts, language, punctuation_breaks);
  int32_t i = 0;
  int32_t behind = 0;  // characters consumed in all

  if (white_space == WHITE_SPACE_PRE) {
    int32_t skipped = 0;
    int32_t extra = 0;
    for (; i < length; ++i) {
      const uni_char c = text[i];
      const bool at_start = cut.taken_ == 0;
      if (!at_start && IsIdeographic(c) != IsIdeographic(cut.previous_)) break;
      if (c == TAB) {
        if (at_start) {
          word->bits |= TextWord::TAB;
          extra = 1;
        }
        break;
      }
      if (c == LF || c == VT || c == CR) {
        word->bits |= TextWord::LINE_BREAK_AFTER;
        extra = (c == CR && i + 1 < length && text[i + 1] == LF) ? 2 : 1;
        break;
      }
      if (c == SOFT_HYPHEN) {
        if (!at_start) break;
        ++skipped;
        continue;
      }
      if (break_after_white_space && !at_start && !IsWhiteSpace(c, no_break_space_is_space) &&
          IsWhiteSpace(cut.previous_, no_break_space_is_space)) {
        word->bits |= TextWord::WHITE_SPACE_AFTER;
        break;
      }
      if (!cut.SharedTests(i)) break;
      cut.Take(i, cut.consumed_);
      i += cut.consumed_ - 1;
    }
    if (break_after_white_space) {
      const bool space_follows = i < length && cut.taken_ > 0 &&
                                 IsWhiteSpace(text[i], no_break_space_is_space) &&
                                 !IsWhiteSpace(cut.previous_, no_break_space_is_space);
      if (word->Has(TextWord::TAB) || word->Has(TextWord::LINE_BREAK_AFTER) || space_follows ||
          (i < length && text[i] == TAB)) {
        word->bits |= TextWord::WHITE_SPACE_AFTER;
      }
    }
    word->start = static_cast<uint16_t>(word->start + skipped);
    word->length = static_cast<uint16_t>(cut.taken_);
    behind = skipped + cut.taken_ + extra;
  } else {
    bool cut_ends = false;
    // The cut stopped at white space, text[i].
    bool at_white = false;
    // The first character: a break before it only marks the word.
    if (i < length) {
      const uni_char c = text[i];
      const CharTraits traits = TraitsOf(c);
      if (IsWhiteSpace(traits, c, no_break_space_is_space)) {
        at_white = true;
      } else if (c == SOFT_HYPHEN) {
        cut.Take(i, 1);
        ++i;
        cut_ends = true;
      } else {
        // Marked without a branch: whether a word may break before its first
        // character follows no pattern.
        const bool opportunity =
            white_space != WHITE_SPACE_NOWRAP &&
            BreakBetween(cut.previous_, traits, c, first_pair) == LINE_BREAK_ALLOWED;
        word->bits |= opportunity ? TextWord::BREAK_OPPORTUNITY : 0u;
        if (cut.SharedTests(i, traits.bidi_class, true)) {
          cut.Take(i, cut.consumed_);
          i += cut.consumed_;
        }
      }
    }
    // The rest, while nothing ends the word.
    const bool goes_on = cut.taken_ > 0 && !cut_ends;
    for (; goes_on && i < length; ++i) {
      // A run of letters after a letter of the word's direction is taken
      // whole; the other tests could not end the word inside it.
      if (!kFonts) {
        const CharTraits before = TraitsOf(cut.previous_);
        if ((before.flags & TRAIT_LETTER) && before.bidi_class == cut.word_class_) {
          const int32_t limit = std::min(length, i + (MAX_WORD_LENGTH - cut.taken_));
          int32_t run = cut.word_class_ == BIDI_L ? SkipAsciiLetters(text, i, limit) : i;
          while (run < limit) {
            const CharTraits next = TraitsOf(text[run]);
            if (!(next.flags & TRAIT_LETTER) || next.bidi_class != cut.word_class_) break;
            ++run;
          }
          if (run > i) {
            cut.taken_ += run - i;
            cut.previous_ = text[run - 1];
            i = run;
            if (i >= length) break;
          }
        }
      }
      const uni_char c = text[i];
      const CharTraits traits = TraitsOf(c);
      if (IsWhiteSpace(traits, c, no_break_space_is_space)) {
        at_white = true;
        break;
      }
      if (ContinuesCluster(cut.previous_, traits, c)) {
        if (cut.taken_ + 1 > MAX_WORD_LENGTH) break;
        cut.Take(i, 1);
        continue;
      }
      if (c == SOFT_HYPHEN) break;
      if (white_space != WHITE_SPACE_NOWRAP &&
          BreakBetween(cut.previous_, traits, c, false) == LINE_BREAK_ALLOWED) {
        break;
      }
      if (!cut.SharedTests(i, traits.bidi_class, false)) break;
      cut.Take(i, cut.consumed_);
      i += cut.consumed_ - 1;
    }
    const int32_t word_end = i;
    int32_t space_end = i;
    int32_t j = i;
    uint32_t marks = 0;
    if (at_white) {
      marks = TextWord::WHITE_SPACE_AFTER;
      const bool keeps_breaks =
          white_space == WHITE_SPACE_PRE_LINE || white_space == WHITE_SPACE_PRE_WRAP;
      // text[j] is white space on entry and after each step that goes on.
      for (bool white = true; white;
           white = j < length && IsWhiteSpace(text[j], no_break_space_is_space)) {
        const uni_char s = text[j];
        if (s == VT) {
          marks |= TextWord::LINE_BREAK_AFTER;
          ++j;
          break;
        }
        if (keeps_breaks && (s == CR || s == LF)) {
          marks |= TextWord::LINE_BREAK_AFTER;
          j += (s == CR && j + 1 < length && text[j + 1] == LF) ? 2 : 1;
          break;
        }
        if (white_space == WHITE_SPACE_PRE_WRAP && s == TAB) {
          // A tab later in the run opens the next one, so none is lost.
          if (j != word_end) break;
          marks |= TextWord::TAB;
          ++j;
          break;
        }
        // Preserved spaces stay within what the word's length can hold.
        if (white_space == WHITE_SPACE_PRE_WRAP && j >= MAX_WORD_LENGTH) break;
        ++j;
        space_end = j;
      }
      const int word_class = cut.word_class_;
      const bool class_changes =
          word_class != BIDI_NONE && j < length && BidiClass(text[j]) != word_class;
      if (class_changes || word_class == BIDI_EN || word_class == BIDI_AN ||
          (white_space == WHITE_SPACE_PRE_WRAP &&
           (word_class == BIDI_R || word_class == BIDI_AL))) {
        marks = 0;
        j = word_end;
        space_end = word_end;
      }
    }
    word->bits |= marks;
    const int32_t word_length = white_space == WHITE_SPACE_PRE_WRAP ? space_end : word_end;
    word->length = static_cast<uint16_t>(word_length);
    behind = j;
  }
  // Without a branch: in mixed text this follows no pattern.
  const bool outside = (cut.taken_ > 0) & !IsIdeographic(cut.previous_);
  word->bits |= outside ? TextWord::ENDS_OUTSIDE_IDEOGRAPHS : 0u;
  *previous = cut.previous_;
  *cursor = text + behind;
  *remaining = length - behind;
  return true;
}

}  // namespace

bool TextWords::NextWord(const uni_char** cursor, int32_t* remaining, uni_char* previous,
                         bool first_pair, TextWord* word, int32_t white_space,
                         bool break_after_white_space, bool no_break_space_is_space,
                         FontRunCursor* fonts, int32_t language) const noexcept {
  if (*remaining <= 0) return false;
  if (language == 0) language = document_language_;
  if (!fonts) {
    return CutNextWord<false>(cursor, remaining, previous, first_pair, word, white_space,
                              break_after_white_space, no_break_space_is_space, nullptr, language,
                              punctuation_breaks_);
  }
  fonts->ResetShaping();
  return CutNextWord<true>(cursor, remaining, previous, first_pair, word, white_space,
                           break_after_white_space, no_break_space_is_space, fonts, language,
                           punctuation_breaks_);
}

bool TextWords::NextWordPlain(const uni_char** cursor, int32_t* remaining, TextWord* word,
                              int32_t white_space, bool break_after_white_space,
                              bool no_break_space_is_space, FontRunCursor* fonts,
                              int32_t language) const noexcept {
  uni_char previous = 0;
  return NextWord(cursor, remaining, &previous, false, word, white_space, break_after_white_space,
                  no_break_space_is_space, fonts, language);
}
