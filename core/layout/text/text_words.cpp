#include "core/layout/text/text_words.h"

#include "core/base/unicode/line_break_rule.h"
#include "core/base/unicode/uni_bidi.h"
#include "core/base/unicode/uni_char_class.h"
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

// The Unicode tables are searched per look-up; text repeats its characters
// and pairs, so the last answers are kept in small direct-mapped caches.
// Core thread only, like the cutting itself.
struct CharacterClasses {
  uni_char c = 0;
  bool filled = false;
  uint8_t char_class = 0;
  uint8_t bidi_class = 0;
};

const CharacterClasses& ClassesOf(uni_char c) {
  static CharacterClasses cache[512];
  CharacterClasses& entry = cache[c & 511];
  if (!entry.filled || entry.c != c) {
    entry.c = c;
    entry.filled = true;
    entry.char_class = static_cast<uint8_t>(UniCharClass(c));
    entry.bidi_class = static_cast<uint8_t>(GetBidiClass(c));
  }
  return entry;
}

int CharClass(uni_char c) { return ClassesOf(c).char_class; }
int BidiClass(uni_char c) { return ClassesOf(c).bidi_class; }

struct PairAnswer {
  uint32_t key = 0;
  bool filled = false;
  int8_t answer = 0;
};

template <class Ask>
int CachedPair(PairAnswer (&cache)[1024], uni_char before, uni_char after, Ask ask) {
  const uint32_t key = uint32_t(before) << 16 | after;
  PairAnswer& entry = cache[(key * 2654435761u) >> 22];
  if (!entry.filled || entry.key != key) {
    entry.key = key;
    entry.filled = true;
    entry.answer = static_cast<int8_t>(ask());
  }
  return entry.answer;
}

int BreakBetween(uni_char before, uni_char after, bool spaces) {
  static PairAnswer cache[2][1024];
  return CachedPair(cache[spaces ? 1 : 0], before, after,
                    [&] { return LineBreakBetween(before, after, spaces); });
}

bool ContinuesCluster(uni_char before, uni_char after) {
  static PairAnswer cache[1024];
  return CachedPair(cache, before, after, [&] {
           return !IsGraphemeBoundary(before, CharClass(before), after, CharClass(after));
         }) != 0;
}

bool IsWhiteSpace(uni_char c, bool no_break_space_is_space) {
  if (c == 0x200B || c == 0x3000 || c == 0xFEFF) return false;
  if (c == NO_BREAK_SPACE) return no_break_space_is_space;
  const int char_class = CharClass(c);
  return char_class >= UNI_CLASS_ZL && char_class <= UNI_CLASS_ZS;
}

bool IsIdeographic(uni_char c) { return c >= 0x3040 && c <= 0xD7A3; }

// Embedding controls, separators and number punctuation make words of one
// character each.
bool StandsAlone(int bidi_class) {
  return (bidi_class >= BIDI_LRE && bidi_class <= BIDI_PDF) || bidi_class == BIDI_ES ||
         bidi_class == BIDI_CS;
}

// The state of one cut.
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
  bool SharedTests(int32_t i) {
    const uni_char c = text_[i];
    const bool at_start = taken_ == 0;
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
    const int bidi_class = BidiClass(c);
    // A no-break space that is not taken as white space joins what it
    // stands between, whatever its class.
    if (!at_start && c != NO_BREAK_SPACE) {
      if (bidi_class == word_class_ ? StandsAlone(bidi_class) : bidi_class != BIDI_NSM)
        return false;
    }
    consumed_ = 1;
    if (fonts_) {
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

bool TextWords::NextWord(const uni_char** cursor, int32_t* remaining, uni_char* previous,
                         bool first_pair, TextWord* word, int32_t white_space,
                         bool break_after_white_space, bool no_break_space_is_space,
                         FontRunCursor* fonts, int32_t language) const noexcept {
  if (*remaining <= 0) return false;
  if (fonts) fonts->ResetShaping();
  if (language == 0) language = document_language_;
  const uni_char* text = *cursor;
  const int32_t length = *remaining;
  WordCut cut(text, length, *previous, word, fonts, language, punctuation_breaks_);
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
    for (; i < length; ++i) {
      const uni_char c = text[i];
      if (IsWhiteSpace(c, no_break_space_is_space)) break;
      const bool at_start = cut.taken_ == 0;
      if (!at_start && ContinuesCluster(cut.previous_, c)) {
        if (cut.taken_ + 1 > MAX_WORD_LENGTH) break;
        cut.Take(i, 1);
        continue;
      }
      if (c == SOFT_HYPHEN) {
        if (!at_start) break;
        cut.Take(i, 1);
        ++i;
        cut_ends = true;
        break;
      }
      if (white_space != WHITE_SPACE_NOWRAP &&
          BreakBetween(cut.previous_, c, at_start && first_pair) == LINE_BREAK_ALLOWED) {
        if (!at_start) break;
        word->bits |= TextWord::BREAK_OPPORTUNITY;
      }
      if (!cut.SharedTests(i)) break;
      cut.Take(i, cut.consumed_);
      i += cut.consumed_ - 1;
    }
    const int32_t word_end = i;
    int32_t space_end = i;
    int32_t j = i;
    uint32_t marks = 0;
    if (!cut_ends && j < length && IsWhiteSpace(text[j], no_break_space_is_space)) {
      marks = TextWord::WHITE_SPACE_AFTER;
      const bool keeps_breaks =
          white_space == WHITE_SPACE_PRE_LINE || white_space == WHITE_SPACE_PRE_WRAP;
      while (j < length && IsWhiteSpace(text[j], no_break_space_is_space)) {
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
  if (cut.taken_ > 0 && !IsIdeographic(cut.previous_))
    word->bits |= TextWord::ENDS_OUTSIDE_IDEOGRAPHS;
  *previous = cut.previous_;
  *cursor = text + behind;
  *remaining = length - behind;
  return true;
}

bool TextWords::NextWordPlain(const uni_char** cursor, int32_t* remaining, TextWord* word,
                              int32_t white_space, bool break_after_white_space,
                              bool no_break_space_is_space, FontRunCursor* fonts,
                              int32_t language) const noexcept {
  uni_char previous = 0;
  return NextWord(cursor, remaining, &previous, false, word, white_space, break_after_white_space,
                  no_break_space_is_space, fonts, language);
}
