/*
 * Pins per-character Unicode lookups with tables of code points and expected answers: bidi class,
 * mirror partner, line-breaking class, Hangul syllable type, Arabic joining type and presentation
 * form, and Latin-1 printability. Many rows sit on either side of a range edge, where a range
 * table is easiest to get wrong by one. The tests share no state and can run in any order. Two
 * loops supplement the tables by walking whole ranges of 16-bit values.
 */
#include <gtest/gtest.h>

#include "core/base/unicode/arabic_forms.h"
#include "core/base/unicode/hangul_syllable.h"
#include "core/base/unicode/uni_bidi.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/base/unicode/uni_line_break.h"

namespace {

// The expected value is a plain int, so one row type serves the bidi, line-break, Hangul and
// joining tests although their constants come from different headers.
struct PropertyCase {
  uni_char c;
  int expected;
};

// An unassigned character such as U+0378 must answer BIDI_NONE and not a guessed direction. The
// isolate controls U+2066 to U+2069 count as other neutrals here, unlike the embedding controls,
// which have classes of their own.
TEST(UniBidiTest, ClassesAtRangeEdges) {
  const PropertyCase cases[] = {
      {0x0000, BIDI_BN},  {0x0009, BIDI_S},   {0x000A, BIDI_B},   {0x000B, BIDI_S},
      {0x000C, BIDI_WS},  {0x000D, BIDI_B},   {0x001C, BIDI_B},   {0x001F, BIDI_S},
      {0x0020, BIDI_WS},  {0x0021, BIDI_ON},  {0x0023, BIDI_ET},  {0x002B, BIDI_ES},
      {0x002C, BIDI_CS},  {0x0030, BIDI_EN},  {0x0039, BIDI_EN},  {0x0041, BIDI_L},
      {0x0085, BIDI_B},   {0x00A0, BIDI_CS},  {0x0300, BIDI_NSM}, {0x0378, BIDI_NONE},
      {0x05D0, BIDI_R},   {0x0627, BIDI_AL},  {0x0660, BIDI_AN},  {0x06F0, BIDI_EN},
      {0x202A, BIDI_LRE}, {0x202B, BIDI_RLE}, {0x202C, BIDI_PDF}, {0x202D, BIDI_LRO},
      {0x202E, BIDI_RLO}, {0x2066, BIDI_ON},  {0x2067, BIDI_ON},  {0x2068, BIDI_ON},
      {0x2069, BIDI_ON},  {0xFFE6, BIDI_ET},  {0xFFE7, BIDI_NONE},
  };
  for (const PropertyCase& test : cases) {
    // The cast prints the code unit as a number, which std::hex then shows in base 16.
    EXPECT_EQ(GetBidiClass(test.c), test.expected) << std::hex << "U+" << int(test.c);
  }
}

TEST(UniBidiTest, EverythingFromFFE8UpIsOtherNeutral) {
  // The counter is wider than uni_char on purpose: a 16-bit counter would wrap from 0xFFFF to 0
  // and the loop would never end. The start is exact, because U+FFE7 just below it is expected to
  // be BIDI_NONE in the table above.
  for (uint32_t c = 0xFFE8; c <= 0xFFFF; ++c) {
    EXPECT_EQ(GetBidiClass(static_cast<uni_char>(c)), BIDI_ON) << std::hex << c;
  }
}

TEST(UniBidiTest, MirroredPartners) {
  const struct {
    uni_char c;
    // Zero means that the character has no mirror partner.
    uni_char mirror;
  } cases[] = {
      {u'(', u')'}, {u')', u'('}, {u'<', u'>'}, {u'[', u']'}, {u'{', u'}'}, {0x00AB, 0x00BB},
      {0x2208, 0x220B}, {0xFF63, 0xFF62}, {u'a', 0}, {0x0000, 0}, {0xFFFF, 0},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(GetMirroredChar(test.c), test.mirror) << std::hex << "U+" << int(test.c);
  }
}

TEST(UniLineBreakTest, ClassesIncludingTheMappedNewerOnes) {
  const PropertyCase cases[] = {
      {0x0000, LINE_BREAK_CM}, {0x0009, LINE_BREAK_BA}, {0x000A, LINE_BREAK_LF},
      {0x000B, LINE_BREAK_BK}, {0x000D, LINE_BREAK_CR}, {0x0020, LINE_BREAK_SP},
      {0x0021, LINE_BREAK_EX}, {0x0022, LINE_BREAK_QU}, {0x0024, LINE_BREAK_PR},
      {0x0025, LINE_BREAK_PO}, {0x0028, LINE_BREAK_OP}, {0x002C, LINE_BREAK_IS},
      {0x002D, LINE_BREAK_HY}, {0x002F, LINE_BREAK_SY}, {0x0030, LINE_BREAK_NU},
      {0x0041, LINE_BREAK_AL}, {0x0085, LINE_BREAK_NL}, {0x00A0, LINE_BREAK_GL},
      {0x00B4, LINE_BREAK_BB}, {0x0378, LINE_BREAK_XX}, {0x0E01, LINE_BREAK_SA},
      {0x1100, LINE_BREAK_JL}, {0x1160, LINE_BREAK_JV}, {0x11A8, LINE_BREAK_JT},
      {0x200B, LINE_BREAK_ZW}, {0x2014, LINE_BREAK_B2}, {0x2024, LINE_BREAK_IN},
      {0x2060, LINE_BREAK_WJ}, {0x3000, LINE_BREAK_BA}, {0x3001, LINE_BREAK_CL},
      {0x4E00, LINE_BREAK_ID}, {0x9FFF, LINE_BREAK_ID}, {0xAC00, LINE_BREAK_H2},
      {0xAC01, LINE_BREAK_H3}, {0xD800, LINE_BREAK_SG}, {0xE000, LINE_BREAK_XX},
      {0xFEFF, LINE_BREAK_WJ}, {0xFFFC, LINE_BREAK_CB}, {0xFFFD, LINE_BREAK_AI},
      // Newer than the numbered set: CP, HL, CJ, ZWJ, EB.
      {0x0029, LINE_BREAK_CL}, {0x05D0, LINE_BREAK_AL}, {0x3041, LINE_BREAK_NS},
      {0x200D, LINE_BREAK_CM}, {0x261D, LINE_BREAK_ID},
  };
  // The last table rows hold characters whose newer class is folded into an older one, so U+0029
  // must answer CL and U+200D must answer CM.
  for (const PropertyCase& test : cases) {
    EXPECT_EQ(UniLineBreakClass(test.c), test.expected) << std::hex << "U+" << int(test.c);
  }
  // Literal numbers hold the numbering itself in place. Comparing against the named constants
  // alone would still pass if somebody reordered them.
  EXPECT_EQ(UniLineBreakClass(0x00A0), 9);
  EXPECT_EQ(UniLineBreakClass(0x4E00), 31);
  // Every 16-bit value must give a class from 0 to 35, surrogates and unassigned characters
  // included. ASSERT stops at the first bad value, so a broken table does not print thousands of
  // failures.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    int cls = UniLineBreakClass(static_cast<uni_char>(c));
    ASSERT_TRUE(cls >= 0 && cls <= 35) << std::hex << c;
  }
}

// Precomposed syllables come in groups of 28: one LV followed by 27 LVT. U+AC00 is therefore LV,
// U+AC01 to U+AC1B are LVT, and U+AC1C, 28 further on, is LV again. The last syllable, U+D7A3, is
// at offset 11171, which leaves 27 when divided by 28, hence LVT.
TEST(HangulSyllableTypeTest, JamoAndSyllableEdges) {
  const PropertyCase cases[] = {
      {0x1100, HANGUL_L},     {0x115F, HANGUL_L},     {0x1160, HANGUL_V},     {0x11A7, HANGUL_V},
      {0x11A8, HANGUL_T},     {0x11FF, HANGUL_T},     {0x1200, HANGUL_OTHER}, {0xA960, HANGUL_L},
      {0xA97C, HANGUL_L},     {0xA97D, HANGUL_OTHER}, {0xAC00, HANGUL_LV},    {0xAC01, HANGUL_LVT},
      {0xAC1B, HANGUL_LVT},   {0xAC1C, HANGUL_LV},    {0xD7A3, HANGUL_LVT},   {0xD7A4, HANGUL_OTHER},
      {0xD7B0, HANGUL_V},     {0xD7FB, HANGUL_T},     {0x0041, HANGUL_OTHER}, {0xFFFF, HANGUL_OTHER},
  };
  for (const PropertyCase& test : cases) {
    EXPECT_EQ(HangulSyllableType(test.c), test.expected) << std::hex << "U+" << int(test.c);
  }
}

TEST(ArabicFormsTest, PresentationFormsByPosition) {
  const struct {
    uni_char c;
    // The index is the position passed to the function. Where a letter lacks a form the letter
    // itself is expected, so alef (U+0627) has no initial or medial form and hamza (U+0621) has
    // only the isolated one.
    uni_char forms[4];  // isolated, final, initial, medial
  } cases[] = {
      {0x0628, {0xFE8F, 0xFE90, 0xFE91, 0xFE92}}, {0x064A, {0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4}},
      {0x0627, {0xFE8D, 0xFE8E, 0x0627, 0x0627}}, {0x0621, {0xFE80, 0x0621, 0x0621, 0x0621}},
      {0x0671, {0xFB50, 0xFB51, 0x0671, 0x0671}}, {0x06CC, {0xFBFC, 0xFBFD, 0xFBFE, 0xFBFF}},
      {0x0041, {0x0041, 0x0041, 0x0041, 0x0041}},
  };
  for (const auto& test : cases) {
    for (int position = 0; position < 4; ++position) {
      EXPECT_EQ(ArabicPresentationForm(test.c, position), test.forms[position])
          << std::hex << "U+" << int(test.c) << " position " << position;
    }
  }
  // Positions outside 0 to 3 must give the character back and not index past the forms.
  EXPECT_EQ(ArabicPresentationForm(0x0628, 4), 0x0628);
  EXPECT_EQ(ArabicPresentationForm(0x0628, -1), 0x0628);
  EXPECT_EQ(LamAlefLigature(0x0627, ARABIC_ISOLATED), 0xFEFB);
  EXPECT_EQ(LamAlefLigature(0x0622, ARABIC_FINAL), 0xFEF6);
  // Beh is not an alef, so there is no ligature, and zero says so.
  EXPECT_EQ(LamAlefLigature(0x0628, ARABIC_ISOLATED), 0);
}

// Joiner and non-joiner are opposites: U+200D causes joining on both sides, while U+200C does not
// join at all. Combining marks and the soft hyphen are transparent, so the letters around them
// still see each other.
TEST(ArabicFormsTest, JoiningTypes) {
  const PropertyCase cases[] = {
      {0x0628, JOINING_D}, {0x0627, JOINING_R}, {0x0621, JOINING_U}, {0x0640, JOINING_C},
      {0x064B, JOINING_T}, {0x0300, JOINING_T}, {0x00AD, JOINING_T}, {0x0710, JOINING_R},
      {0xA872, JOINING_L}, {0x200C, JOINING_U}, {0x200D, JOINING_C}, {0x0041, JOINING_U},
  };
  for (const PropertyCase& test : cases) {
    EXPECT_EQ(ArabicJoiningType(test.c), test.expected) << std::hex << "U+" << int(test.c);
  }
}

// Each edge is tested from both sides, which leaves 0x20 to 0x7E and 0xA0 to 0xFF as the accepted
// ranges. U+0100 is refused for lying outside Latin-1, not for being unprintable.
TEST(UniIsPrintableLatin1Test, PrintableBelow256Only) {
  EXPECT_FALSE(UniIsPrintableLatin1(0x001F));
  EXPECT_TRUE(UniIsPrintableLatin1(0x0020));
  EXPECT_TRUE(UniIsPrintableLatin1(0x007E));
  EXPECT_FALSE(UniIsPrintableLatin1(0x007F));
  EXPECT_FALSE(UniIsPrintableLatin1(0x009F));
  EXPECT_TRUE(UniIsPrintableLatin1(0x00A0));
  EXPECT_TRUE(UniIsPrintableLatin1(0x00FF));
  EXPECT_FALSE(UniIsPrintableLatin1(0x0100));
}

}  // namespace
