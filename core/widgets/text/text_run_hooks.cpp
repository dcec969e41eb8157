/*
 * Hands out the splitter and the level source that text layout works through, using a built-in
 * object while no other is installed. The splitter is given an offset and reports one run from
 * there, so text is cut by moving on by the length of each run. The level source takes the classes
 * of such runs and works in two passes, strong classes and numbers first, then the neutrals
 * between them. The installed pointers are plain globals without a lock, and nothing here deletes
 * them.
 */
#include "core/widgets/text/text_run_hooks.h"

#include "core/base/memory/own.h"
#include "core/base/unicode/uni_bidi.h"
#include "core/widgets/text/text_run.h"

namespace {

OneFontRunSplitter g_standard_splitter;
StrongClassLevelSource g_standard_levels;
TextRunSplitter* g_splitter = nullptr;
RunLevelSource* g_levels = nullptr;

struct LatinClasses {
  LatinClasses() {
    for (int c = 0; c < 128; ++c) classes[c] = static_cast<int8_t>(GetBidiClass(static_cast<uni_char>(c)));
  }
  int8_t classes[128];
};

bool IsLineBreak(uni_char c) { return c == u'\r' || c == u'\n' || c == 0x0B; }
bool IsCjk(uni_char c) { return c >= 0x3040 && c <= 0xD7A3; }
// Tabs and line breaks are kept out even if their class is white space, since the splitter gives
// them runs and flags of their own.
bool IsSpace(uni_char c, int bidi_class) { return c == u' ' || (c != u'\t' && !IsLineBreak(c) && bidi_class == BIDI_WS); }
// Characters that always make a run of one.
bool StandsAlone(uni_char c, int bidi_class) {
  // The range test relies on the embedding classes being numbered in one block from BIDI_LRE to
  // BIDI_PDF.
  return c == 0x00AD || c == u'\t' || (bidi_class >= BIDI_LRE && bidi_class <= BIDI_PDF) ||
         bidi_class == BIDI_ES || bidi_class == BIDI_CS;
}

}  // namespace

int RunBidiClass(uni_char c) {
  static const LatinClasses latin;
  return c < 128 ? latin.classes[c] : GetBidiClass(c);
}

void TextRunHooks::InstallSplitter(TextRunSplitter* splitter) { g_splitter = splitter; }
void TextRunHooks::InstallLevelSource(RunLevelSource* source) { g_levels = source; }
TextRunSplitter* TextRunHooks::Splitter() { return g_splitter != nullptr ? g_splitter : &g_standard_splitter; }
RunLevelSource* TextRunHooks::LevelSource() { return g_levels != nullptr ? g_levels : &g_standard_levels; }

// Flags are only added with OR, so the font bits already in the run survive. The length starts at
// 1, so a caller moves forward even on a character that stands alone.
void OneFontRunSplitter::SplitNextTextRun(const uni_char* text, int32_t length, int32_t offset,
                                          int32_t max_length, int32_t /*white_space_mode*/,
                                          bool previous_trailing_space, int32_t /*fallback_hint*/, TextRun* run) {
  const uni_char first = text[offset];
  const int first_class = RunBidiClass(first);
  int32_t n = 1;
  if (IsLineBreak(first)) {
    if (first == u'\r' && offset + 1 < length && text[offset + 1] == u'\n' && max_length > 1) n = 2;
    run->flags |= TextRun::ENDS_AT_BREAK | TextRun::WHITE_SPACE;
  } else if (first == u'\t') {
    run->flags |= TextRun::TAB | TextRun::WHITE_SPACE;
  } else if (IsSpace(first, first_class)) {
    while (n < max_length && offset + n < length && IsSpace(text[offset + n], RunBidiClass(text[offset + n]))) ++n;
    run->flags |= TextRun::WHITE_SPACE;
  } else if (!StandsAlone(first, first_class)) {
    while (n < max_length && offset + n < length) {
      const uni_char c = text[offset + n];
      const int next_class = RunBidiClass(c);
      // The class alone can't part Latin letters from ideographs, as both are BIDI_L, hence the
      // separate CJK comparison.
      if (IsLineBreak(c) || IsSpace(c, next_class) || StandsAlone(c, next_class) || IsCjk(c) != IsCjk(first)) break;
      if (next_class != first_class && next_class != BIDI_NSM) break;
      ++n;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!IsCjk(text[offset + i])) run->flags |= TextRun::NOT_CJK;
  }
  // A soft hyphen is a run of its own, so looking one character back is enough to allow a break
  // after it.
  if (previous_trailing_space || (offset > 0 && text[offset - 1] == 0x00AD)) run->flags |= TextRun::BREAK_BEFORE;
  run->length = static_cast<uint16_t>(n);
}

Status StrongClassLevelSource::ResolveRunLevels(const RunLevelInput* runs, int32_t count, bool right_to_left,
                                                bool override_direction, uint8_t* levels) {
  const uint8_t base = right_to_left ? 1 : 0;
  constexpr uint8_t NEUTRAL = 0xFF;
  int previous_strong = right_to_left ? BIDI_R : BIDI_L;
  for (int32_t i = 0; i < count; ++i) {
    const int c = runs[i].bidi_class;
    if (override_direction) {
      levels[i] = base;
    } else if (c == BIDI_R || c == BIDI_AL) {
      levels[i] = 1;
      previous_strong = c;
    } else if (c == BIDI_L || c == BIDI_NONE) {
      levels[i] = right_to_left ? 2 : 0;
      previous_strong = c;
    } else if (c == BIDI_EN || c == BIDI_AN) {
      const bool after_rtl = previous_strong == BIDI_R || previous_strong == BIDI_AL;
      // A number stays at level 0 in a left-to-right paragraph unless the last letters were
      // right-to-left. There the runs L, WS, R, WS, EN leave the first pass as 0, neutral, 1,
      // neutral, 2.
      levels[i] = (right_to_left || after_rtl || c == BIDI_AN) ? 2 : 0;
    } else {
      levels[i] = NEUTRAL;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    if (levels[i] != NEUTRAL) continue;
    int32_t end = i;
    while (end < count && levels[end] == NEUTRAL) ++end;
    // Numbers count as right-to-left for the neutrals around them.
    auto direction_of = [&](int32_t k) {
      if (k < 0 || k >= count) return right_to_left ? 1 : 0;
      const int c = runs[k].bidi_class;
      return (c == BIDI_L || c == BIDI_NONE) ? 0 : 1;
    };
    const int before = direction_of(i - 1);
    const int after = direction_of(end);
    // In that example the first space lies between L and R and takes the paragraph's 0, while the
    // second lies between R and a number and takes 1.
    const uint8_t level = before != after ? base : (before == 1 ? 1 : (right_to_left ? 2 : 0));
    for (int32_t k = i; k < end; ++k) levels[k] = level;
    i = end - 1;
  }
  return STATUS_OK;
}
