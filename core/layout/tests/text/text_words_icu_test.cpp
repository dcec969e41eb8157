// Where cut words may start a new line, against ICU's line breaking over
// sentences of Latin letters, digits, punctuation and CJK: a word starts
// with a break opportunity exactly where ICU breaks, except at the class
// pairs where the pair table keeps its older rules.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>
#include <string>

#include "core/base/unicode/uni_line_break.h"
#include "core/layout/text/text_words.h"

namespace {

// Indexed by the value UniLineBreakClass returns, so the order here must follow that numbering or
// the reported pairs carry the wrong names.
const char* const CLASS_NAMES[] = {"XX", "BK", "CR", "LF", "CM", "NL", "SG", "WJ", "ZW",
                                   "GL", "SP", "B2", "BA", "BB", "HY", "CB", "CL", "EX",
                                   "IN", "NS", "OP", "QU", "IS", "NU", "PO", "PR", "SY",
                                   "AI", "AL", "H2", "H3", "ID", "JL", "JV", "JT", "SA"};

// Gathers where words with a break opportunity start, as UTF-16 offsets, the unit ICU's boundaries
// use. The loop carries previous and spaced from word to word, since whether a word may start a
// line depends on what stood before it.
std::set<int32_t> OurBreaks(const std::u16string& text) {
  TextWords cutter(nullptr, 0);
  const uni_char* cursor = text.data();
  int32_t remaining = static_cast<int32_t>(text.size());
  uni_char previous = 0;
  bool spaced = false;
  std::set<int32_t> breaks;
  while (remaining > 0) {
    TextWord word;
    word.start = static_cast<uint16_t>(cursor - text.data());
    cutter.NextWord(&cursor, &remaining, &previous, spaced, &word, WHITE_SPACE_NORMAL, false, false,
                    nullptr, 0);
    if (word.Has(TextWord::BREAK_OPPORTUNITY)) breaks.insert(word.start);
    spaced = word.Has(TextWord::WHITE_SPACE_AFTER);
  }
  return breaks;
}

TEST(TextWordsIcuTest, WordsStartWithABreakWhereIcuBreaks) {
  const std::u16string sentences[] = {
      u"The quick brown fox jumps over the lazy dog.",
      u"Prices rose 12.5% to $40 (or more) on 2024-05-01; see p. 7, ok?",
      u"e-mail: someone@example.com / http://example.com/a_b?c=d&e=f",
      u"He said \"yes\" and left!  Then: [a] {b} <c> 'd'",
      u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002\u300C\u5F15\u7528\u300D\u3068 abc \u4E2D\u6587",
      u"mixed\u4E00\u4E8Cwords 3\u4E09 x\uFF08y\uFF09z",
  };
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> icu(
      icu::BreakIterator::createLineInstance(icu::Locale("en"), status));
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::set<std::string> differences;
  int compared = 0;
  for (const std::u16string& text : sentences) {
    const std::set<int32_t> ours = OurBreaks(text);
    icu::UnicodeString string(text.data(), static_cast<int32_t>(text.size()));
    // The iterator reads this string without owning it, so the string has to live until the last
    // isBoundary call of this pass.
    icu->setText(string);
    for (int32_t p = 1; p < static_cast<int32_t>(text.size()); ++p) {
      if (text[p] == u' ') continue;
      // Both sides are judged at a visible character, so spaces are walked back over: in "ab  cd"
      // p is 4 and before ends at 1. If only spaces precede p there is no pair to name.
      int32_t before = p - 1;
      while (before > 0 && text[before] == u' ') --before;
      if (text[before] == u' ') continue;
      ++compared;
      const bool icu_breaks = icu->isBoundary(p) != 0;
      const bool we_break = ours.count(p) != 0;
      if (icu_breaks == we_break) continue;
      // Reads as the class before, the class after and what our cutter did: "AL OP breaks" means
      // we break where ICU does not, "holds" the reverse. The set keeps each kind once.
      differences.insert(std::string(CLASS_NAMES[UniLineBreakClass(text[before])]) + " " +
                         CLASS_NAMES[UniLineBreakClass(text[p])] +
                         (before != p - 1 ? " spaced" : "") + (we_break ? " breaks" : " holds"));
    }
  }
  // Without this count, a loop that skipped its positions would pass with no difference found.
  EXPECT_GT(compared, 200);
  // The pair rule's older pairs (see the pair rule's own comparison).
  const std::set<std::string> allowed = {
      "AL OP breaks", "AL PO breaks", "AL PR breaks", "HY AL breaks", "CL AL holds", "CL NU holds",
      "CL PO holds",  "CL PR holds",  "NU OP holds",  "PO OP holds",  "PR OP holds", "SY NU holds",
  };
  std::set<std::string> unexpected;
  // An allowed pair that no sentence produces is no failure; only a pair outside the list is.
  for (const std::string& difference : differences) {
    if (!allowed.count(difference)) unexpected.insert(difference);
  }
  EXPECT_TRUE(unexpected.empty()) << [&] {
    std::string all;
    for (const std::string& d : unexpected) all += d + "; ";
    return all;
  }();
}

}  // namespace
