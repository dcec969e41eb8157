// Shaping one letter at a time: the form a letter takes from its
// neighbours, and how many source characters a form stands for.
#include <gtest/gtest.h>

#include "core/base/unicode/arabic_forms.h"
#include "core/base/unicode/text_shaping.h"

namespace {

TEST(ShapeArabicTextTest, LamAlefConsumesBothAndMarksBetweenThem) {
  ArabicShapingContext context;
  size_t consumed = 0;
  const uni_char lam_alef[] = {0x0644, 0x0627};
  EXPECT_EQ(ShapeArabicText(context, lam_alef, 2, &consumed),
            LamAlefLigature(0x0627, ARABIC_ISOLATED));
  EXPECT_EQ(consumed, 2u);
  // A transparent mark between lam and alef goes with the ligature.
  const uni_char with_mark[] = {0x0644, 0x064E, 0x0627, 0x0628};
  context.Reset();
  EXPECT_EQ(ShapeArabicText(context, with_mark, 4, &consumed),
            LamAlefLigature(0x0627, ARABIC_ISOLATED));
  EXPECT_EQ(consumed, 3u);
  // Alef never joins what follows: the beh after it stands isolated.
  EXPECT_EQ(ShapeArabicText(context, with_mark + 3, 1, &consumed),
            ArabicPresentationForm(0x0628, ARABIC_ISOLATED));
  EXPECT_EQ(consumed, 1u);
}

TEST(ShapeArabicTextTest, LettersTakeTheirFormsFromTheContext) {
  const uni_char beh3[] = {0x0628, 0x0628, 0x0628};
  ArabicShapingContext context;
  size_t consumed = 0;
  EXPECT_EQ(ShapeArabicText(context, beh3, 3, &consumed),
            ArabicPresentationForm(0x0628, ARABIC_INITIAL));
  EXPECT_EQ(ShapeArabicText(context, beh3 + 1, 2, &consumed),
            ArabicPresentationForm(0x0628, ARABIC_MEDIAL));
  EXPECT_EQ(ShapeArabicText(context, beh3 + 2, 1, &consumed),
            ArabicPresentationForm(0x0628, ARABIC_FINAL));
  // A letter that does not join breaks the chain and answers itself.
  const uni_char mixed[] = {u'a', 0x0628};
  EXPECT_EQ(ShapeArabicText(context, mixed, 2, &consumed), u'a');
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(ShapeArabicText(context, mixed + 1, 1, &consumed),
            ArabicPresentationForm(0x0628, ARABIC_ISOLATED));
}

// The run shaper and the one-letter form agree.
TEST(ShapeArabicTextTest, ShapingARunGivesTheSameForms) {
  const uni_char text[] = {0x0628, 0x0644, 0x0627, 0x0645, u' ', 0x0644, 0x064E, 0x0627};
  TextShapingBuffer buffer;
  const uni_char* shaped = nullptr;
  size_t shaped_length = 0;
  ASSERT_EQ(ShapeTextRun(buffer, text, 8, &shaped, &shaped_length), STATUS_OK);
  std::u16string one_by_one;
  ArabicShapingContext context;
  for (size_t i = 0; i < 8;) {
    size_t consumed = 0;
    one_by_one += ShapeArabicText(context, text + i, 8 - i, &consumed);
    for (size_t j = i + 1; j + 1 < i + consumed; ++j) one_by_one += text[j];
    i += consumed;
  }
  EXPECT_EQ(std::u16string(shaped, shaped_length), one_by_one);
}

}  // namespace
