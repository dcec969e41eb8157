// Word boundaries, hexadecimal conversion and the text search the edit
// fields share.
#include "core/widgets/edit/edit_text_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace widgets_test {
namespace {

// The pairs around an edge matter most: 0xBF separates while 0xC0, the next code, does not, and
// the back quote does not although the punctuation on either side of the letters does.
TEST(EditTextRulesTest, WordSeparatorsAreLatinPunctuationTabAndWhiteSpace) {
  struct Case {
    uni_char c;
    bool separates;
  } cases[] = {{u'a', false},    {u'Z', false},    {u'0', false},   {u'!', true},    {u'/', true},
               {u':', true},     {u'@', true},     {u'[', true},    {u'_', true},    {u'`', false},
               {u'{', true},     {0xBF, true},     {0xC0, false},   {u'\t', true},   {u' ', true},
               {0x2028, true},   {0x2029, true},   {0x3000, true},  {0x4E00, false}, {u'\n', true}};
  // The cast to int prints the code itself in hexadecimal, which names the failing character even
  // when it has no visible shape.
  for (const Case& c : cases) EXPECT_EQ(IsWordSeparator(c.c), c.separates) << std::hex << int(c.c);
}

TEST(EditTextRulesTest, WordStepsLandOnWordStarts) {
  const std::u16string text = u"one, two  three";
  const int32_t length = static_cast<int32_t>(text.size());
  struct Case {
    // The delta is signed and counted from start, so start + delta is the new caret: 15 and -5
    // give 10, the start of "three". A step never leaves the text, so it is 0 at either end.
    int32_t start, direction, limit, delta;
  } cases[] = {
      {0, 1, 1000000, 5},     // over "one, " to "two"
      {3, 1, 1000000, 2},     // from a separator: the separators only
      {5, 1, 1000000, 5},     // "two  " to "three"
      {10, 1, 1000000, 5},    // to the end
      {15, 1, 1000000, 0},
      {0, 1, 2, 2},           // the limit
      {15, -1, 1000000, -5},  // back to "three"
      {10, -1, 1000000, -5},  // over the spaces to "two"
      {7, -1, 1000000, -2},   // inside a word: its start
      {5, -1, 1000000, -5},
      {0, -1, 1000000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetWordDeltaPlain(text.data(), length, c.start, c.direction, c.limit), c.delta)
        << c.start << " " << c.direction;
  }
  // With the flag true, word boundaries are ignored and the step runs to the end of the text: 15 -
  // 7 = 8 forward and 7 back.
  EXPECT_EQ(GetWordDelta(text.data(), length, 7, 1, true, 1000000), length - 7);
  EXPECT_EQ(GetWordDelta(text.data(), length, 7, -1, true, 1000000), -7);
}

TEST(EditTextRulesTest, HexDigitsBeforeTheCaretBecomeACharacter) {
  struct Case {
    const char16_t* text;
    int32_t lower_bound;
    // A character above 0xFFFF comes back as two halves, the high surrogate in the upper 16 bits.
    // For 0x1F600, taking off 0x10000 leaves 0xF600, whose upper bits give 0xD83D and lower ten
    // bits 0xDE00. Zero means no character.
    uint32_t code;
    // Digits are read backwards from the caret. In "12345678" the value 0x5678 is still below
    // 0x10000 and 0x45678 is not, so reading stops at index 3. The start is also set when the code
    // is 0.
    int32_t start;
  } cases[] = {
      {u"x1F600", 0, 0xD83DDE00, 1},  // a surrogate pair
      {u"41", 0, 0x41, 0},
      {u"zz", 0, 0, 2},
      {u"abc41", 3, 0x41, 3},            // not before the lower bound
      {u"12345678", 0, 0xD8D5DE78, 3},  // stops once the value reaches 0x10000
      {u"0000041", 0, 0x41, 0},         // seven digits at most
      {u"10FFFF", 0, 0xDBFFDFFF, 0},
      {u"200000", 0, 0, 0},             // above U+10FFFF: no character
      {u"000", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    // No case expects -1, so a start that was not written shows up.
    int32_t start = -1;
    EXPECT_EQ(ParseHexBeforeCaret(c.lower_bound, static_cast<int32_t>(text.size()), &start, text.data()), c.code)
        << std::string(text.begin(), text.end());
    EXPECT_EQ(start, c.start) << std::string(text.begin(), text.end());
  }
}

TEST(EditTextRulesTest, FindSearchesBothWaysWithCaseAndWholeWords) {
  const std::u16string text = u"Cat concat cat, CAT";
  const int32_t length = static_cast<int32_t>(text.size());
  struct Case {
    const char16_t* pattern;
    int32_t start;
    bool forward, match_case, whole_word;
    // Backwards from 100, past the end, the search finds "cat" at 11, because "CAT" at 16 differs
    // in case. From 10 with whole words it passes over the end of "concat" at 7 and reaches 0. The
    // last pattern is one character longer than the text.
    int32_t found;
  } cases[] = {
      {u"cat", 0, true, true, false, 7},     {u"cat", 0, true, false, false, 0},
      {u"cat", 1, true, false, true, 11},    {u"cat", 12, true, false, true, 16},
      {u"cat", 100, false, true, false, 11}, {u"cat", 10, false, false, true, 0},
      {u"dog", 0, true, false, false, -1},   {u"Cat concat cat, CATS", 0, true, false, false, -1},
  };
  for (const Case& c : cases) {
    const std::u16string pattern = c.pattern;
    EXPECT_EQ(FindInText(text.data(), length, pattern.data(), static_cast<int32_t>(pattern.size()), c.start,
                         c.forward, c.match_case, c.whole_word),
              c.found)
        << c.start;
  }
}

}  // namespace
}  // namespace widgets_test
