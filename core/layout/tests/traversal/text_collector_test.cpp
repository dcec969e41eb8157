// The text of a selection as the collector copies it from laid-out pages:
// separators where paragraphs, breaks, cells and rows end, the space
// between words kept with the word before it, the buffer never overrun.
#include "core/layout/traversal/text_collector.h"

#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/selection_range.h"

namespace layout_test {
namespace {

class TextCollectorTest : public TextPageFixture {};

TEST_F(TextCollectorTest, TheTextBetweenTwoPointsHasItsSeparators) {
  LayOut(TextPage("table{display:table}tr{display:table-row}td{display:table-cell}",
                  "<p id=a>Hello world</p><p id=b>Second para</p>"
                  "<div id=c>one<br>two</div><div id=d>three</div>"
                  "<table><tr><td id=t1>a1</td><td id=t2>b1</td></tr>"
                  "<tr><td id=t3>a2</td><td id=t4>b2</td></tr></table>"
                  "<div id=w style='width:60px'>wrap these words</div>"
                  "<p id=e>halt. Run <b id=g>ahead</b> here</p>"));
  struct Case {
    SelectionPoint from, to;
    const char* text;
  } cases[] = {
      {At("a", 1), At("a", 4), "ell"},
      {At("a", 0), At("a", 11), "Hello world"},
      // The end at the end of a word takes no space; one past it does.
      {At("a", 0), At("a", 5), "Hello"},
      {At("a", 4), At("a", 6), "o "},
      // A start at the end of a word leaves its space behind.
      {At("a", 5), At("a", 11), "world"},
      {At("a", 6), At("b", 6), "world\r\n\r\nSecond"},
      {At("c", 0), At("c", 3, 1), "one\r\ntwo"},
      {At("c", 1, 1), At("d", 5), "wo\r\nthree"},
      {At("t1", 0), At("t3", 2), "a1\tb1\r\na2"},
      {At("t2", 1), At("t4", 2), "1\r\na2\tb2"},
      // Lines of one paragraph join with the space the wrap took.
      {At("w", 0), At("w", 16), "wrap these words"},
      {At("a", 3), At("a", 3), ""},
      // Punctuation leaves its space to the text after it.
      {At("e", 0), At("e", 5, 1), "halt. Run ahead here"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.from, c.to), c.text) << c.text;
}

// Its line ends stay; what the markup's elements add does not.
TEST_F(TextCollectorTest, APlainTextDocumentGetsNoSeparatorsOfItsElements) {
  LayOut(TextPage("table{display:table}tr{display:table-row}td{display:table-cell}",
                  "<p id=a>one</p><p id=b>two</p>"
                  "<table><tr><td id=t1>a1</td><td id=t2>b1</td></tr></table>"));
  EXPECT_EQ(Text(At("a", 0), At("b", 3), false), "one\r\n\r\ntwo");
  EXPECT_EQ(Text(At("a", 0), At("b", 3), true), "one\r\ntwo");
  EXPECT_EQ(Text(At("t1", 0), At("t2", 2), true), "a1\r\nb1");
}

TEST_F(TextCollectorTest, ABufferGetsWhatFitsAndItsTerminatorAndNoMore) {
  LayOut(TextPage("", "<p id=a>ab cdefgh&nbsp;ij</p>"));
  SelectionRange range;
  range.start = At("a", 0);
  range.end = At("a", 12);
  EXPECT_EQ(range.GetText(&document_, Root(), false, nullptr, 0), 12);
  struct Case {
    int32_t size;
    int32_t answer;
    const char* text;
  } cases[] = {
      {5, 4, "ab c"},
      // A word that does not fit whole still fills the buffer.
      {7, 6, "ab cde"},
      {1, 0, ""},
      // The no-break space reads as a space.
      {64, 12, "ab cdefgh ij"},
  };
  for (const Case& c : cases) {
    uni_char buffer[66];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(range.GetText(&document_, Root(), false, buffer + 1, c.size), c.answer) << c.size;
    EXPECT_EQ(buffer[0], u'#') << c.size;
    EXPECT_EQ(buffer[c.answer + 1], 0) << c.size;
    EXPECT_EQ(buffer[c.size + 1], u'#') << c.size;
    EXPECT_EQ(Narrow(std::u16string(buffer + 1, c.answer)), c.text);
  }
  // No room for a terminator: nothing at all is written.
  uni_char untouched = u'#';
  EXPECT_EQ(range.GetText(&document_, Root(), false, &untouched, 0), 0);
  EXPECT_EQ(untouched, u'#');
}

TEST_F(TextCollectorTest, OutOfMemoryAnswersMinusTwoWithAnEmptyText) {
  LayOut(TextPage("", "<p id=a>one two</p><p id=b>three</p>"));
  SelectionRange range;
  range.start = At("a", 0);
  range.end = At("b", 5);
  const uint64_t failures = SweepAllocationFailures([&] {
    uni_char buffer[64] = {u'#'};
    const int32_t answer = range.GetText(&document_, Root(), false, buffer, 64);
    if (answer == -2) {
      EXPECT_EQ(buffer[0], 0);
    } else {
      EXPECT_TRUE(std::u16string_view(buffer, answer) == u"one two\r\n\r\nthree");
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace layout_test
