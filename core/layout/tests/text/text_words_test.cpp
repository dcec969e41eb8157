// Cutting text into words: what ends a word in each white-space mode, the
// marks words carry for layout, face changes, and that the words and what
// they consumed cover the text exactly.
#include "core/layout/text/text_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/layout/text/font_run_cursor.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/testing/fixed_font_manager.h"

namespace {

// The defaults give normal mode with no extras. punctuation goes to the TextWords constructor, the
// rest to each NextWord call; fonts is borrowed and may be null.
struct CutOptions {
  int32_t mode = WHITE_SPACE_NORMAL;
  bool break_after_white_space = false;
  bool no_break_space_is_space = false;
  int32_t punctuation = 0;
  FontRunCursor* fonts = nullptr;
};

// The words as "text+marks" (B break opportunity, S white space after, L line
// break, T tab), joined by " / ", checking on the way that every word lies
// where the cursor stood and that nothing is consumed twice or skipped.
std::u16string Cut(std::u16string_view text, const CutOptions& options = {},
                   std::vector<TextWord>* out = nullptr) {
  TextWords cutter(nullptr, options.punctuation);
  const uni_char* cursor = text.data();
  int32_t remaining = static_cast<int32_t>(text.size());
  uni_char previous = 0;
  bool spaced = false;
  std::u16string result;
  TextWord word;
  for (;;) {
    // A fresh word each time, or marks of the last one could show up in the next. start is set to
    // where the cursor stands, but NextWord may move it on, so the text is taken from it only
    // after the call.
    word = TextWord();
    word.start = static_cast<uint16_t>(cursor - text.data());
    const int32_t before = remaining;
    if (!cutter.NextWord(&cursor, &remaining, &previous, spaced, &word, options.mode,
                         options.break_after_white_space, options.no_break_space_is_space,
                         options.fonts, 0)) {
      break;
    }
    EXPECT_LT(remaining, before) << "a word consumed nothing";
    // Less is allowed because white space after a word can be consumed without being part of its
    // length.
    EXPECT_LE(word.start + word.length, cursor - text.data());
    if (out) out->push_back(word);
    if (!result.empty()) result += u" / ";
    result += std::u16string(text.substr(word.start, word.length));
    std::u16string marks;
    if (word.Has(TextWord::BREAK_OPPORTUNITY)) marks += u'B';
    if (word.Has(TextWord::WHITE_SPACE_AFTER)) marks += u'S';
    if (word.Has(TextWord::LINE_BREAK_AFTER)) marks += u'L';
    if (word.Has(TextWord::TAB)) marks += u'T';
    if (!marks.empty()) result += u"+" + marks;
    // NextWord is told whether white space came before, and only the caller remembers the last
    // word.
    spaced = word.Has(TextWord::WHITE_SPACE_AFTER);
    if (remaining == 0) break;
  }
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(cursor, text.data() + text.size());
  return result;
}

struct CutCase {
  const char* what;
  std::u16string text;
  CutOptions options;
  std::u16string words;
};

CutOptions Mode(int32_t mode) {
  CutOptions options;
  options.mode = mode;
  return options;
}

TEST(TextWordsTest, EachModeEndsWordsWhereItShould) {
  CutOptions nbsp;
  nbsp.no_break_space_is_space = true;
  // Without the pair rule, so that only the punctuation setting breaks.
  CutOptions punctuation = Mode(WHITE_SPACE_NOWRAP);
  punctuation.punctuation = 1;
  CutOptions pre_after_space = Mode(WHITE_SPACE_PRE);
  pre_after_space.break_after_white_space = true;
  // An empty word shows as marks alone. In normal mode "ab  cd" gives ab with S, both spaces
  // consumed, then cd at 4 with B; in pre with break_after_white_space the two spaces become a
  // word of their own, so three words come out. "12 ab" is cut after 12 without S, and the space
  // left behind becomes an empty word with S, ahead of ab with its break.
  const CutCase cases[] = {
      {"pre: a letter, a tab, a letter", u"a\tb", Mode(WHITE_SPACE_PRE), u"a / +T / b"},
      {"pre: CR LF is one line break", u"ab\r\ncd", Mode(WHITE_SPACE_PRE), u"ab+L / cd"},
      {"pre: a lone CR", u"ab\rcd", Mode(WHITE_SPACE_PRE), u"ab+L / cd"},
      {"pre: a lone LF", u"ab\ncd", Mode(WHITE_SPACE_PRE), u"ab+L / cd"},
      {"pre: a leading soft hyphen is skipped", u"\u00ADab", Mode(WHITE_SPACE_PRE), u"ab"},
      {"pre: a later soft hyphen ends the word", u"ab\u00ADcd", Mode(WHITE_SPACE_PRE), u"ab / cd"},
      {"pre: Latin then Hiragana", u"ab\u3042\u3044", Mode(WHITE_SPACE_PRE), u"ab / \u3042\u3044"},
      {"pre: spaces after a space-breaking word", u"ab  cd", pre_after_space, u"ab+S /   +S / cd"},
      {"normal: spaces end words and are consumed", u"ab  cd", {}, u"ab+S / cd+B"},
      {"normal: leading white space is an empty word", u"  ab", {}, u"+S / ab"},
      {"normal: a leading soft hyphen is a word", u"\u00ADab", {}, u"\u00AD / ab+B"},
      {"normal: a soft hyphen inside ends the word", u"ab\u00ADcd", {}, u"ab / \u00AD / cd+B"},
      {"normal: a no-break space is white space only when asked", u"a\u00A0b", nbsp, u"a+S / b+B"},
      {"normal: a no-break space kept", u"a\u00A0b", {}, u"a\u00A0b"},
      {"pre: a no-break space kept", u"1\u00A0km", Mode(WHITE_SPACE_PRE), u"1\u00A0 / km"},
      {"normal: a combining mark stays with its letter", u"e\u0301x", {}, u"e\u0301x"},
      {"normal: ideographs break between each",
       u"\u65E5\u672C\u8A9E",
       {},
       u"\u65E5 / \u672C+B / \u8A9E+B"},
      {"normal: direction change", u"ab\u05D0\u05D1", {}, u"ab / \u05D0\u05D1"},
      {"normal: a number gives its space back", u"12 ab", {}, u"12 / +S / ab+B"},
      {"normal: a hyphen allows a break after it", u"a-b", {}, u"a / - / b+B"},
      {"nowrap: no pair breaks", u"a-b", Mode(WHITE_SPACE_NOWRAP), u"a / - / b"},
      {"nowrap: ideographs stay unbroken", u"\u65E5\u672C", Mode(WHITE_SPACE_NOWRAP),
       u"\u65E5\u672C"},
      {"normal: a vertical tab breaks the line", u"ab\vcd", {}, u"ab+SL / cd+B"},
      {"normal: LF is only white space", u"ab\ncd", {}, u"ab+S / cd+B"},
      {"pre-line: LF breaks the line", u"ab \ncd", Mode(WHITE_SPACE_PRE_LINE), u"ab+SL / cd+B"},
      {"pre-wrap: spaces belong to the word", u"ab  cd", Mode(WHITE_SPACE_PRE_WRAP),
       u"ab  +S / cd+B"},
      {"pre-wrap: a tab after a word", u"ab\tcd", Mode(WHITE_SPACE_PRE_WRAP), u"ab+ST / cd+B"},
      {"pre-wrap: CR LF consumed", u"ab\r\ncd", Mode(WHITE_SPACE_PRE_WRAP), u"ab+SL / cd+B"},
      {"normal: the pair rule breaks before a bracket", u"ab(cd", {}, u"ab / (+B / cd"},
      {"punctuation: an opening bracket", u"ab(cd", punctuation, u"ab+B / ( / cd"},
      {"punctuation: after closing punctuation", u"a%b", punctuation, u"a / % / b+B"},
      {"no punctuation setting", u"ab(cd", Mode(WHITE_SPACE_NOWRAP), u"ab / ( / cd"},
      {"no punctuation setting after %", u"a%b", Mode(WHITE_SPACE_NOWRAP), u"a / % / b"},
      {"Arabic lam-alef stays one word", u"\u0644\u0627\u0628", {}, u"\u0644\u0627\u0628"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Cut(c.text, c.options), c.words);
  }
}

TEST(TextWordsTest, ASkippedSoftHyphenMovesTheWordsStart) {
  std::vector<TextWord> words;
  // The caller set start to 0; skipping two soft hyphens must bring it to 2, or start and length
  // would name the hyphens instead of ab.
  Cut(u"\u00AD\u00ADab", Mode(WHITE_SPACE_PRE), &words);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].start, 2);
  EXPECT_EQ(words[0].length, 2);
}

TEST(TextWordsTest, TheLastCharacterTellsWhetherTheWordEndsOutsideIdeographs) {
  std::vector<TextWord> words;
  Cut(u"ab \u3042 \u65E5", {}, &words);
  ASSERT_EQ(words.size(), 3u);
  // Hiragana counts on the ideograph side here: only the word ending in a Latin letter gets the
  // mark.
  EXPECT_TRUE(words[0].Has(TextWord::ENDS_OUTSIDE_IDEOGRAPHS));
  EXPECT_FALSE(words[1].Has(TextWord::ENDS_OUTSIDE_IDEOGRAPHS));
  EXPECT_FALSE(words[2].Has(TextWord::ENDS_OUTSIDE_IDEOGRAPHS));
}

TEST(TextWordsTest, AWordNeverOutgrowsItsLengthField) {
  const std::u16string text(70000, u'a');
  std::vector<TextWord> words;
  Cut(text, Mode(WHITE_SPACE_NOWRAP), &words);
  // Length is a 16-bit field, so the run is cut at 65535 and the remaining 4465 characters form a
  // second word. Its start, 65535, is the largest a 16-bit start can hold.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].length, 65535);
  EXPECT_EQ(words[1].length, 70000 - 65535);
}

TEST(TextWordsTest, NothingRemainingGivesNoWord) {
  TextWords cutter(nullptr, 0);
  const uni_char* cursor = u"";
  int32_t remaining = 0;
  TextWord word;
  // The count in remaining says where the text ends; at 0 the answer is false and no word is made.
  EXPECT_FALSE(cutter.NextWordPlain(&cursor, &remaining, &word, WHITE_SPACE_NORMAL, false, false,
                                    nullptr, 0));
}

// Blocks of the fixed faces: Basic Latin, Georgian, CJK.
struct TestBlock {
  uint16_t block;
  uint16_t first;
  uint16_t last;
};
// The closing row is all zeros. Basic Latin is block 0 too, so a block number of 0 alone does not
// mark the end.
const TestBlock TEST_BLOCKS[] = {
    {0, 0x20, 0x7E}, {26, 0x10A0, 0x10FF}, {59, 0x4E00, 0x9FFF}, {0, 0, 0}};

class FontRunTest : public ::testing::Test {
 protected:
  // The registry is created last, once the font manager and the table lookup are in place. status
  // starts as an error, so a Create that left it untouched would fail the assertion.
  void SetUp() override {
    FixedFontManager::Install();
    // Only the name "uniblocks" is answered; others get null. The table has static lifetime, so
    // the pointer stays good after SetUp returns.
    FontFaceRegistry::SetDataTableLookup([](const char* name) -> const void* {
      return std::string(name) == "uniblocks" ? TEST_BLOCKS : nullptr;
    });
    Status status = STATUS_ERROR;
    registry_ = FontFaceRegistry::Create(&status);
    ASSERT_EQ(status, STATUS_OK);
  }
  // Undone in reverse order, so the registry goes while the lookup and the font manager still
  // stand. Those two are set through static calls, and left in place they would reach later tests
  // in the process.
  void TearDown() override {
    registry_.reset();
    FontFaceRegistry::SetDataTableLookup(nullptr);
    FixedFontManager::Uninstall();
  }
  Own<FontFaceRegistry> registry_;
};

// A Georgian letter inside Latin text takes the one face that has it, and
// the Latin after it returns to the requested face; each word records the
// face it shows in.
TEST_F(FontRunTest, AFaceChangeEndsTheWordAndTheNextTakesTheNewFace) {
  FontRunCursor fonts(FixedFontManager::TAHOMA, registry_.get());
  const std::u16string text = u"ab\u10D0\u10D1cd";
  std::vector<TextWord> out;
  TextWords cutter(nullptr, 0);
  const uni_char* cursor = text.data();
  int32_t remaining = static_cast<int32_t>(text.size());
  uni_char previous = 0;
  for (;;) {
    TextWord word;
    word.start = static_cast<uint16_t>(cursor - text.data());
    // The caller names the requested face first, and NextWord replaces it when the run shows in
    // another. So cd ends up with TAHOMA again although the word before it took a different face.
    word.SetFace(FixedFontManager::TAHOMA);
    if (!cutter.NextWord(&cursor, &remaining, &previous, false, &word, WHITE_SPACE_PRE, false,
                         false, &fonts, 0)) {
      break;
    }
    out.push_back(word);
  }
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].length, 2);
  EXPECT_EQ(out[0].GetFace(), FixedFontManager::TAHOMA);
  EXPECT_EQ(out[1].length, 2);
  EXPECT_EQ(out[1].GetFace(), FixedFontManager::MTAVRULI);
  EXPECT_EQ(out[2].length, 2);
  EXPECT_EQ(out[2].GetFace(), FixedFontManager::TAHOMA);
}

TEST_F(FontRunTest, TheCursorAsksForAnotherFaceOnlyWhenTheBlockNeedsOne) {
  FontRunCursor fonts(FixedFontManager::TAHOMA, registry_.get());
  EXPECT_EQ(fonts.GetBlock(), FontRunCursor::NO_BLOCK);
  // Advance is true only when the face changes, and it moves the cursor's state, so these calls
  // depend on their order; NeedsOtherFace just asks.
  EXPECT_FALSE(fonts.Advance(u'a', 0));
  EXPECT_EQ(fonts.GetBlock(), 0);
  EXPECT_FALSE(fonts.NeedsOtherFace(u'b'));
  // Embedding controls never need a face.
  EXPECT_FALSE(fonts.NeedsOtherFace(0x202B));
  EXPECT_TRUE(fonts.NeedsOtherFace(0x10D0));
  EXPECT_TRUE(fonts.Advance(0x10D0, 0));
  EXPECT_EQ(fonts.GetCurrentFaceNumber(), FixedFontManager::MTAVRULI);
  EXPECT_FALSE(fonts.Advance(0x10D1, 0));
  // The letter z is back in a block the requested face has, so the cursor returns to TAHOMA; that
  // is a change too, hence true.
  EXPECT_TRUE(fonts.Advance(u'z', 0));
  EXPECT_EQ(fonts.GetCurrentFaceNumber(), FixedFontManager::TAHOMA);
  // White space belongs to no block and changes nothing.
  EXPECT_FALSE(fonts.Advance(u' ', 0));
  // An ideograph no face of the requested family has: a CJK face.
  EXPECT_TRUE(fonts.Advance(0x65E5, 3));
  EXPECT_NE(fonts.GetCurrentFaceNumber(), FixedFontManager::TAHOMA);
}

// The registry's font switching at the start of a text.
TEST_F(FontRunTest, TheFaceForATextIsTheFaceOfItsFirstCharacter) {
  FontFaceRegistry* registry = registry_.get();
  // Leading spaces are passed over, so the Georgian letter counts as the first character. In the
  // next check the first is a, which the requested face has, and the number comes back unchanged.
  EXPECT_EQ(FontRunCursor::PickFaceForText(u"  \u10D0x", 4, FixedFontManager::TAHOMA, 0, registry),
            FixedFontManager::MTAVRULI);
  EXPECT_EQ(FontRunCursor::PickFaceForText(u" ab", 3, FixedFontManager::TAHOMA, 0, registry),
            FixedFontManager::TAHOMA);
  // With an unknown face number or an empty text there is nothing to choose by, so the number
  // passed in comes back as it was, 5000 even for a Georgian letter.
  EXPECT_EQ(FontRunCursor::PickFaceForText(u"\u10D0", 1, 5000, 0, registry), 5000);
  EXPECT_EQ(FontRunCursor::PickFaceForText(nullptr, 0, FixedFontManager::TIMES, 0, registry),
            FixedFontManager::TIMES);
  // Installed as the registry's switcher, it answers through the fonts
  // module, which this test has none of: the face stays.
  FontFaceRegistry::SetFaceSwitcher(&FontRunCursor::PickFaceForText);
  EXPECT_EQ(registry->PickFaceForText(u"\u10D0", 1, FixedFontManager::TAHOMA, 0),
            FixedFontManager::TAHOMA);
  // The switcher is set on the class, not on this registry, and TearDown does not clear it; left
  // installed, it would answer for later tests.
  FontFaceRegistry::SetFaceSwitcher(nullptr);
}

TEST_F(FontRunTest, AnUnknownFaceNeverSwitches) {
  FontRunCursor fonts(5000, registry_.get());
  EXPECT_EQ(fonts.GetCurrentFace(), nullptr);
  EXPECT_FALSE(fonts.Advance(0x10D0, 0));
  int32_t consumed = 0;
  // Lam and alef are taken together: consumed becomes 2 even with no face, so a caller stepping by
  // it still moves past both.
  EXPECT_FALSE(fonts.AdvanceShaped(u"\u0644\u0627", 2, &consumed, 0));
  EXPECT_EQ(consumed, 2);
}

}  // namespace
