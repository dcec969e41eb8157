// The words a text box keeps: their budget, splitting a word that does not
// fit, justification points and measurement flags.
#include "core/layout/text/text_box_words.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/layout/text/text_words.h"
#include "core/style/computed/computed_style.h"

namespace layout_test {
namespace {

// The width lives inside bits beside the flags (WIDTH_MASK picks it out), so bits is assigned
// first; assigned after SetWidth it would wipe the width. Start and length narrow to 16 bits, so
// callers stay within 65535.
TextWord Word(int32_t start, int32_t length, int32_t width, uint32_t bits = 0) {
  TextWord word;
  word.start = static_cast<uint16_t>(start);
  word.length = static_cast<uint16_t>(length);
  word.bits = bits;
  word.SetWidth(width);
  return word;
}

// GoogleTest builds a new fixture for each test, so changing style_ or view_ in one leaves the
// others alone. The view advances 6 for each UTF-16 unit, which the widths in the split tests
// follow.
class TextBoxWordsTest : public LayoutFixture {
 protected:
  ComputedStyle style_;
  FixedAdvanceView view_;
};

TEST_F(TextBoxWordsTest, WordsAreChargedToTheBudgetAndGiveItBack) {
  const int32_t start = Used();
  {
    TextBoxWords words;
    const TextWord list[] = {Word(0, 2, 12), Word(3, 4, 24)};
    ASSERT_EQ(words.StoreWords(list, 2), STATUS_OK);
    EXPECT_EQ(Used() - start, TextBoxWords::WordBytes(2));
    EXPECT_GE(TextBoxWords::WordBytes(2), 16);
    int32_t end = 0;
    // The lengths add up to 2 + 4 = 6, while end is where the last word stops, 3 + 4 = 7; the
    // character at 2 is in neither word.
    EXPECT_EQ(words.CountCharacters(&end), 6);
    EXPECT_EQ(end, 7);
    words.FreeWords();
    EXPECT_EQ(Used(), start);
    EXPECT_EQ(words.GetWordCount(), 0);
    EXPECT_EQ(words.CountCharacters(&end), 0);
    EXPECT_EQ(end, 0);
    ASSERT_EQ(words.StoreWords(list, 1), STATUS_OK);
  }
  EXPECT_EQ(Used(), start);
  TextBoxWords words;
  // The list is null, so the refusal has to come before a word is read.
  EXPECT_EQ(words.StoreWords(nullptr, 70000), STATUS_ERROR);
}

TEST_F(TextBoxWordsTest, ATextBoxFreesItsWordsWithItself) {
  MarkupNode* element = Element(HTML_ELEMENT_SPAN);
  const int32_t start = Used();
  LayoutNode* node = new (std::nothrow) TextBox(element);
  ASSERT_NE(node, nullptr);
  TextBox* box = static_cast<TextBox*>(node);
  const TextWord list[] = {Word(0, 2, 12), Word(3, 4, 24), Word(8, 1, 6)};
  ASSERT_EQ(box->StoreWords(list, 3), STATUS_OK);
  box->SetSpaceWidth(false, 5);
  EXPECT_EQ(box->GetWordCount(), 3);
  EXPECT_EQ(box->GetSpaceWidth(false), 5);
  EXPECT_EQ(box->CountCharacters(), 7);
  EXPECT_GT(Used() - start, TextBoxWords::WordBytes(3));
  // Deleted through the base pointer: the budget returns to start only if destruction reaches the
  // TextBox and the words it owns.
  delete node;
  EXPECT_EQ(Used(), start);
}

TEST_F(TextBoxWordsTest, StoringUnderMemoryFailureLeavesNoWordsAndTheBudgetRight) {
  const int32_t start = Used();
  const TextWord list[] = {Word(0, 2, 12)};
  SweepAllocationFailures([&] {
    TextBoxWords words;
    const Status status = words.StoreWords(list, 1);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(words.GetWordCount(), 0);
    }
  });
  EXPECT_EQ(Used(), start);
}

struct SplitCase {
  const char* what;
  int32_t width;
  bool allow_first;
  int32_t answer;
  int32_t first_length;
};

// "abcdefgh" at 6 per character, 48 wide.
TEST_F(TextBoxWordsTest, SplitTakesWhatFitsOrKeepsTheWord) {
  const std::u16string text = u"abcdefgh";
  // At 6 a character, 20 has room for three (18) and 24 for exactly four, since an equal width
  // fits. In 3 not even one fits and allow_first decides: false keeps the word whole, true takes
  // one character although it is too wide.
  const SplitCase cases[] = {
      {"three characters fit", 20, false, SPLIT_WORD_DONE, 3},
      {"exactly four", 24, false, SPLIT_WORD_DONE, 4},
      {"the whole word fits", 48, false, SPLIT_WORD_KEPT, 8},
      {"wider than the word", 500, false, SPLIT_WORD_KEPT, 8},
      {"not even the first, not allowed", 3, false, SPLIT_WORD_KEPT, 8},
      {"not even the first, allowed", 3, true, SPLIT_WORD_DONE, 1},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextBoxWords words;
    const uint32_t bits = TextWord::FOLLOWS_WHITE_SPACE | TextWord::WHITE_SPACE_AFTER |
                          TextWord::LINE_BREAK_AFTER | TextWord::BREAK_OPPORTUNITY;
    const TextWord list[] = {Word(0, 8, 48, bits)};
    ASSERT_EQ(words.StoreWords(list, 1), STATUS_OK);
    EXPECT_EQ(words.SplitWord(text, 0, c.width, &view_, &style_, c.allow_first), c.answer);
    const TextWord* w = words.GetWords();
    EXPECT_EQ(w[0].length, c.first_length);
    if (c.answer != SPLIT_WORD_DONE) {
      EXPECT_EQ(words.GetWordCount(), 1);
      continue;
    }
    ASSERT_EQ(words.GetWordCount(), 2);
    EXPECT_EQ(w[0].GetWidth(), 6 * c.first_length);
    // The first part follows white space as the word did; the line break and
    // the space after it go with the second.
    EXPECT_EQ(w[0].bits & ~TextWord::WIDTH_MASK,
              TextWord::FOLLOWS_WHITE_SPACE | TextWord::BREAK_OPPORTUNITY);
    EXPECT_EQ(w[1].start, c.first_length);
    EXPECT_EQ(w[1].length, 8 - c.first_length);
    EXPECT_EQ(w[1].GetWidth(), 6 * (8 - c.first_length));
    // The break opportunity is on both parts, so the second can start a line; only the mark for
    // preceding white space is dropped, as the first part now stands before it.
    EXPECT_EQ(w[1].bits & ~TextWord::WIDTH_MASK, bits & ~TextWord::FOLLOWS_WHITE_SPACE);
  }
}

TEST_F(TextBoxWordsTest, SplitKeepsOtherWordsTheirParityAndTheBudget) {
  const std::u16string text = u"xy abcdef zz";
  TextBoxWords words;
  const TextWord list[] = {Word(0, 2, 12), Word(3, 6, 36), Word(10, 2, 12)};
  ASSERT_EQ(words.StoreWords(list, 3), STATUS_OK);
  // Only word 1 has the parity, so a split that did not shift the parities would show at index 2.
  words.SetStyleRunParity(1, true);
  words.SetStyleRunParity(2, false);
  const int32_t before = Used();
  // Width 13 holds two characters (12), so the word at 3 becomes one at 3 and one at 5, and the
  // old word 2 moves to index 3. Both halves take the parity of the word they came from.
  ASSERT_EQ(words.SplitWord(text, 1, 13, &view_, &style_, false), SPLIT_WORD_DONE);
  ASSERT_EQ(words.GetWordCount(), 4);
  EXPECT_EQ(Used() - before, TextBoxWords::WordBytes(4) - TextBoxWords::WordBytes(3));
  const TextWord* w = words.GetWords();
  EXPECT_EQ(w[0].start, 0);
  EXPECT_EQ(w[1].start, 3);
  EXPECT_EQ(w[1].length, 2);
  EXPECT_EQ(w[2].start, 5);
  EXPECT_EQ(w[2].length, 4);
  EXPECT_EQ(w[3].start, 10);
  EXPECT_FALSE(words.GetStyleRunParity(0));
  EXPECT_TRUE(words.GetStyleRunParity(1));
  EXPECT_TRUE(words.GetStyleRunParity(2));
  EXPECT_FALSE(words.GetStyleRunParity(3));
}

TEST_F(TextBoxWordsTest, SplitNeverCutsACluster) {
  // e with an acute accent, then a surrogate pair.
  const std::u16string text = u"ae\u0301b\U0001F600c";
  TextBoxWords words;
  const TextWord list[] = {Word(0, 7, 42)};
  ASSERT_EQ(words.StoreWords(list, 1), STATUS_OK);
  // At 12 the letters a and e would fit, but the mark is a unit of its own and would end at 18, so
  // the cut falls back to before the e.
  ASSERT_EQ(words.SplitWord(text, 0, 12, &view_, &style_, false), SPLIT_WORD_DONE);
  EXPECT_EQ(words.GetWords()[0].length, 1);
  ASSERT_EQ(words.SplitWord(text, 1, 26, &view_, &style_, false), SPLIT_WORD_DONE);
  // "e" and its mark, then "b"; the pair would not fit at 26.
  EXPECT_EQ(words.GetWords()[1].length, 3);
  EXPECT_EQ(words.GetWords()[2].start, 4);
  // Word 2 is now the pair and c. A width of 8 holds only one unit, but allow_first takes the
  // whole first cluster, so two units go.
  EXPECT_EQ(words.SplitWord(text, 2, 8, &view_, &style_, true), SPLIT_WORD_DONE);
  EXPECT_EQ(words.GetWords()[2].length, 2);
}

TEST_F(TextBoxWordsTest, SplitMeasuresInTheWordsFaceAndDirection) {
  const std::u16string text = u"\u05D0\u05D1\u05D2\u05D3";
  TextBoxWords words;
  TextWord word = Word(0, 4, 24, TextWord::ALTERNATE_MODE);
  word.SetFace(7);
  ASSERT_EQ(words.StoreWords(&word, 1), STATUS_OK);
  style_.textTransform = 2;
  // The view begins on a font other than the word's 7, so finding 7 afterwards shows that the
  // split selected the word's face and left it selected.
  view_.fixed.font_number = 3;
  ASSERT_EQ(words.SplitWord(text, 0, 12, &view_, &style_, false), SPLIT_WORD_DONE);
  EXPECT_EQ(view_.GetFontNumber(), 7);
  // Uppercase comes from textTransform 2 and the alternate flag from the word's mode. Neither the
  // style nor the word is given a direction here; the Hebrew letters are what runs right to left.
  EXPECT_EQ(view_.last_flags,
            TEXT_MEASURE_UPPERCASE | TEXT_MEASURE_ALTERNATE | TEXT_MEASURE_RIGHT_TO_LEFT);
  EXPECT_GT(view_.run_calls, 0);
  // Both parts keep the face.
  EXPECT_EQ(words.GetWords()[1].GetFace(), 7);
}

TEST_F(TextBoxWordsTest, AFailedSplitLeavesTheWordsAsTheyWere) {
  const std::u16string text = u"abcdefgh";
  const int32_t start = Used();
  SweepAllocationFailures([&] {
    TextBoxWords words;
    const TextWord list[] = {Word(0, 8, 48)};
    if (words.StoreWords(list, 1) != STATUS_OK) return;
    const int32_t answer = words.SplitWord(text, 0, 20, &view_, &style_, false);
    // SplitWord returns one number for two kinds of result, a split answer or a status value.
    // After a failed allocation the word must still be 8 long and 48 wide, not half cut.
    if (answer == STATUS_NO_MEMORY.Value()) {
      ASSERT_EQ(words.GetWordCount(), 1);
      EXPECT_EQ(words.GetWords()[0].length, 8);
      EXPECT_EQ(words.GetWords()[0].GetWidth(), 48);
    } else {
      EXPECT_EQ(answer, SPLIT_WORD_DONE);
    }
  });
  EXPECT_EQ(Used(), start);
}

// A word wider than its field keeps the field's largest width, and its
// first part is never wider than that.
TEST_F(TextBoxWordsTest, WideWordsSaturateAndSplitWithinTheField) {
  TextWord word;
  word.SetWidth(5000);
  EXPECT_EQ(word.GetWidth(), TextWord::WIDTH_MAX);
  word.SetWidth(-4);
  EXPECT_EQ(word.GetWidth(), 0);
  const std::u16string text(500, u'a');
  TextBoxWords words;
  const TextWord list[] = {Word(0, 500, 3000)};
  ASSERT_EQ(words.StoreWords(list, 1), STATUS_OK);
  // The text is really 500 * 6 = 3000 wide, beyond the field, so it is split even though 10000
  // would hold it. The first part gets 2047 / 6 = 341 characters (2046 wide), leaving 159
  // characters and a width of 954 for the second.
  ASSERT_EQ(words.SplitWord(text, 0, 10000, &view_, &style_, false), SPLIT_WORD_DONE);
  EXPECT_EQ(words.GetWords()[0].length, 2047 / 6);
  EXPECT_EQ(words.GetWords()[1].GetWidth(), (500 - 2047 / 6) * 6);
}

struct JustifyCase {
  const char* what;
  int32_t box_start;
  int32_t segment_start;
  int32_t segment_end;
  int32_t white_space;
  int32_t points;
};

TEST_F(TextBoxWordsTest, JustificationCountsSpacesInsideTheSegment) {
  TextBoxWords words;
  // Three 10-wide words with spaces after them, then one without.
  const TextWord list[] = {
      Word(0, 2, 10, TextWord::WHITE_SPACE_AFTER), Word(3, 2, 10, TextWord::WHITE_SPACE_AFTER),
      Word(6, 2, 10, TextWord::WHITE_SPACE_AFTER | TextWord::ALTERNATE_MODE), Word(9, 2, 10)};
  ASSERT_EQ(words.StoreWords(list, 4), STATUS_OK);
  // With 4 after a normal word and 6 after an alternate one, a box at 0 has its first three words
  // end at 10, 24 and 38 and their spaces at 14, 28 and 44. A segment end of 43 therefore loses
  // the last space.
  words.SetSpaceWidth(false, 4);
  words.SetSpaceWidth(true, 6);
  EXPECT_EQ(words.GetSpaceWidth(false), 4);
  EXPECT_EQ(words.GetSpaceWidth(true), 6);
  // A space counts only when it and its word lie inside the segment: with the segment at 5, the
  // word at 0 is lost. For pre-wrap no space width is added, so the words end at 10, 20 and 30 and
  // all three still count. The fourth word has no space and gives no point.
  const JustifyCase cases[] = {
      {"all three spaces fit", 0, 0, 100, WHITE_SPACE_NORMAL, 3},
      {"the third word's space would end beyond", 0, 0, 43, WHITE_SPACE_NORMAL, 2},
      {"the third word itself ends beyond", 0, 0, 37, WHITE_SPACE_NORMAL, 2},
      {"the box starts before the segment", 0, 5, 100, WHITE_SPACE_NORMAL, 2},
      {"the segment starts within the box", 100, 90, 200, WHITE_SPACE_NORMAL, 3},
      {"pre-wrap spaces are in the words", 0, 0, 30, WHITE_SPACE_PRE_WRAP, 3},
      {"nothing fits", 0, 0, 5, WHITE_SPACE_NORMAL, 0},
  };
  for (const JustifyCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        words.CountJustificationPoints(c.box_start, c.segment_start, c.segment_end, c.white_space),
        c.points);
  }
  words.GetWords()[1].bits |= TextWord::IGNORED;
  EXPECT_EQ(words.CountJustificationPoints(0, 0, 100, WHITE_SPACE_NORMAL), 2);
}

TEST_F(TextBoxWordsTest, SpaceWidthsStayInTheirFieldsBesideTheTextFlags) {
  TextBoxWords words;
  // Set before the widths, so that a width spilling out of its field would disturb it. The last
  // check expects bit 27 set and the other bits from 26 up clear: 1 << 27 shifted down by 26 is 2.
  words.SetTextFlags(1u << 27);
  EXPECT_FALSE(words.HasSpaceWidth(false));
  EXPECT_FALSE(words.HasSpaceWidth(true));
  words.SetSpaceWidth(false, 9000);
  words.SetSpaceWidth(true, -1);
  EXPECT_EQ(words.GetSpaceWidth(false), TextBoxWords::SPACE_WIDTH_MAX);
  EXPECT_EQ(words.GetSpaceWidth(true), 0);
  // A space measured as 0 wide is measured all the same.
  EXPECT_TRUE(words.HasSpaceWidth(true));
  EXPECT_EQ(words.GetTextFlags() >> 26, 2u);
}

TEST_F(TextBoxWordsTest, MeasureFlagsFollowTransformVariantAndMode) {
  struct Case {
    int16_t transform;
    int16_t variant;
    uint32_t bits;
    int32_t flags;
  };
  const Case cases[] = {
      {0, 14, 0, 0},
      {1, 14, 0, TEXT_MEASURE_CAPITALIZE},
      {2, 14, 0, TEXT_MEASURE_UPPERCASE},
      {3, 14, 0, TEXT_MEASURE_LOWERCASE},
      {0, 27, 0, TEXT_MEASURE_SMALL_CAPS},
      {2, 27, TextWord::ALTERNATE_MODE,
       TEXT_MEASURE_UPPERCASE | TEXT_MEASURE_SMALL_CAPS | TEXT_MEASURE_ALTERNATE},
      {0, 14, TextWord::FOLLOWS_WHITE_SPACE, 0},
      // Words are drawn one by one: a capitalised word opening after white
      // space tells the view to raise its first letter.
      {1, 14, TextWord::FOLLOWS_WHITE_SPACE, TEXT_MEASURE_CAPITALIZE | TEXT_MEASURE_ALTERNATE},
      {2, 14, TextWord::FOLLOWS_WHITE_SPACE, TEXT_MEASURE_UPPERCASE},
  };
  for (const Case& c : cases) {
    // Both fields are set for each case because style_ is shared by the whole loop.
    style_.textTransform = c.transform;
    style_.fontVariant = c.variant;
    TextWord word;
    word.bits = c.bits;
    EXPECT_EQ(TextBoxWords::GetWordMeasureFlags(&style_, word), c.flags);
  }
}

}  // namespace
}  // namespace layout_test
