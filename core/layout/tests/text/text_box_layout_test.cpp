// Text boxes laid out into a real container: where lines break in each
// white-space mode, words wider than the line, tabs, measuring once, and
// a pass that resumes inside a text.
#include "core/layout/text/text_box_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/layout/text/text_words.h"
#include "core/layout/traversal/selection_point.h"

namespace layout_test {
namespace {

// A side whose child walk lays out its text boxes in order.
class TextSide : public ScriptedBoxSide {
 public:
  // The container calls this from LayoutChildren, so the boxes run while their container has its
  // lines open. The first status other than LAYOUT_CONTINUE ends the walk and goes back unchanged,
  // which is how a failure in one text reaches Run().
  int32_t ReflowChildren(CascadeNode*, LayoutContext* context, MarkupNode*,
                         int32_t) noexcept override {
    for (size_t i = 0; i < boxes.size(); ++i) {
      // The two vectors run in parallel, one run for each box. Without a cascade node the prepared
      // run supplies text, style and view. With one, Layout has to find them itself from the node
      // and the context.
      const int32_t status = node ? boxes[i]->Layout(node, context, nullptr, resume)
                                  : boxes[i]->LayoutRun(runs[i], resume);
      if (status != LAYOUT_CONTINUE) return status;
      // A resume position belongs to the first box alone. Clearing it lets the following boxes
      // start at their beginning, and also makes the next Run() a full pass unless a test sets it
      // again.
      resume = TEXT_RESUME_NONE;
    }
    return CONTENT_DONE;
  }
  // Borrowed from the fixture's boxes_, so a side must not be used after those are cleared.
  std::vector<TextBox*> boxes;
  // Copies a test may alter between Build() and Run(). They point into the fixture's texts, style,
  // view and context, which therefore have to stay in place.
  std::vector<TextBoxRun> runs;
  int32_t resume = TEXT_RESUME_NONE;
  // Set: the boxes are laid out as the pass does, through the cascade.
  CascadeNode* node = nullptr;
};

// Each test sets style or mode fields, calls Build() for a container and its boxes, then Run() for
// a pass, and reads LineWidths() and the boxes. Run() may be repeated on the same boxes to see
// what they keep between passes.
class TextBoxLayoutTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    ResetStyle(&style_);
    style_.fontNumber = 0;
    style_.fontAscent = 8;
    style_.fontDescent = 2;
    style_.fontAverageCharWidth = 6;
    element_ = Element(HTML_ELEMENT_SPAN);
  }
  void TearDown() override {
    // The container goes first because it holds a plain pointer to the side, and the side holds
    // plain pointers to the boxes. All of them are gone before the base fixture is torn down.
    content_.reset();
    side_.reset();
    boxes_.clear();
    LayoutFixture::TearDown();
  }
  // A text node of its own as the boxes' element, freed with the fixture.
  MarkupNode* TextElement(const std::u16string& text) {
    MarkupNode* node = MarkupNode::CreateTextNode(nullptr, text.data(),
                                                  static_cast<int32_t>(text.size()), false, false,
                                                  false);
    // Build() copies element_ into the boxes and runs, so this must be called before it. When no
    // node could be made, element_ keeps its old value and the caller gets null to assert on.
    if (node) {
      roots_.push_back(node);
      element_ = node;
    }
    return node;
  }
  // A container of the width with one text box per text, all in the mode.
  void Build(int32_t width, const std::vector<std::u16string>& texts, int32_t mode) {
    // A test may build more than once. The old container is released before the side it points to
    // is replaced.
    content_.reset();
    side_ = std::make_unique<TextSide>();
    // Stays false when an allocation below fails and the function returns early, leaving a partly
    // built fixture.
    built_ = false;
    content_ = MakeOwn<ContainerContent>();
    if (!content_) return;
    content_->SetBoxSide(side_.get());
    side_->container = content_.get();
    side_->box_width = width;
    side_->quirks = true;
    side_->space_width = 6;
    style_.whiteSpace = static_cast<int16_t>(mode);
    // The strings are stored in full before any run is made. Adding to the vector later could move
    // them, and the text pointers in the runs would dangle.
    texts_ = texts;
    boxes_.clear();
    for (const std::u16string& text : texts_) {
      boxes_.emplace_back(new (std::nothrow) TextBox(element_));
      if (!boxes_.back()) return;
      TextBoxRun run;
      run.text = text.data();
      run.length = static_cast<int32_t>(text.size());
      run.style = &style_;
      run.container = content_.get();
      run.context = &context_;
      run.view = &view_;
      run.element = element_;
      // The splitting flag and layout mode are copied here, so a test has to set narrow_ and
      // layout_mode_ before Build(). Later changes go through side_->runs.
      run.narrow_splitting = narrow_;
      run.layout_mode = layout_mode_;
      side_->boxes.push_back(boxes_.back().get());
      side_->runs.push_back(run);
    }
    built_ = true;
  }
  // A pass has two halves: laying out the children, then finishing the container. The second is
  // skipped when the first does not end in CONTENT_DONE, and either one's failure is the result.
  int32_t Run() {
    const int32_t status =
        content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START);
    if (status != CONTENT_DONE) return status;
    return content_->FinishLayout(&context_);
  }
  // The used width of each line.
  std::vector<int32_t> LineWidths() {
    std::vector<int32_t> widths;
    for (ListItem* i = content_->Items().First(); i; i = i->Next()) {
      LayoutItem* item = static_cast<LayoutItem*>(i);
      // Items that are not lines are passed over, since the cast below holds for lines alone.
      if (item->IsLine()) widths.push_back(static_cast<LineItem*>(item)->GetUsedWidth());
    }
    return widths;
  }

  ComputedStyle style_;
  FixedAdvanceView view_;
  MarkupNode* element_ = nullptr;
  std::unique_ptr<TextSide> side_;
  Own<ContainerContent> content_;
  std::vector<std::u16string> texts_;
  std::vector<std::unique_ptr<TextBox>> boxes_;
  LayoutContext context_{nullptr};
  bool narrow_ = false;
  int32_t layout_mode_ = 0;
  bool built_ = false;
};

// Every character is 6 wide, a space too.
TEST_F(TextBoxLayoutTest, LinesBreakAsTheWhiteSpaceModeSays) {
  struct Row {
    const char* name;
    std::u16string text;
    int32_t mode;
    int32_t width;
    std::vector<int32_t> lines;
  };
  // At a width of 40, "ab cd " takes 12 + 6 + 12 + 6 = 36 and "ef" would bring it to 48, so it
  // moves down. The space before the break stays counted in the first line, hence 36 and not 30.
  // The pre-line row likewise expects 36, one space more than the 30 of "ab cd".
  const Row rows[] = {
      {"normal fits on one line", u"ab cd", WHITE_SPACE_NORMAL, 100, {30}},
      {"normal breaks where the next word does not fit",
       u"ab cd ef",
       WHITE_SPACE_NORMAL,
       40,
       {36, 12}},
      {"normal collapses runs of spaces", u"ab    cd", WHITE_SPACE_NORMAL, 100, {30}},
      {"normal turns a newline into a space", u"ab\ncd", WHITE_SPACE_NORMAL, 100, {30}},
      {"nowrap never breaks", u"ab cd ef", WHITE_SPACE_NOWRAP, 40, {48}},
      {"pre keeps its spaces", u"a  b", WHITE_SPACE_PRE, 100, {24}},
      {"pre breaks only at newlines", u"ab cd\nef", WHITE_SPACE_PRE, 12, {30, 12}},
      {"pre-wrap breaks at newlines and at the width",
       u"ab cd\nef",
       WHITE_SPACE_PRE_WRAP,
       100,
       {30, 12}},
      {"pre-line collapses spaces but keeps newlines",
       u"ab   cd\nef",
       WHITE_SPACE_PRE_LINE,
       100,
       {36, 12}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Build(row.width, {row.text}, row.mode);
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(LineWidths(), row.lines);
  }
}

TEST_F(TextBoxLayoutTest, ATextOfOnlySpacesOnAnOpenLineAddsNothingUnlessPreserved) {
  struct Row {
    int32_t mode;
    int32_t width;
  };
  // Three preserved spaces are 18 wide and "ab" adds 12, which gives 30. Where the spaces
  // collapse, "ab" alone gives 12.
  const Row rows[] = {{WHITE_SPACE_NORMAL, 12},
                      {WHITE_SPACE_NOWRAP, 12},
                      {WHITE_SPACE_PRE_LINE, 12},
                      {WHITE_SPACE_PRE, 30},
                      {WHITE_SPACE_PRE_WRAP, 30}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    Build(100, {u"   ", u"ab"}, row.mode);
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(LineWidths(), std::vector<int32_t>{row.width});
    // The second text starts where the first left the line.
    EXPECT_EQ(boxes_[1]->GetStartPosition(), row.width - 12);
  }
}

TEST_F(TextBoxLayoutTest, TheFirstWordOfATextBreaksOnlyWhereTheLineAllows) {
  struct Row {
    const char* name;
    std::vector<std::u16string> texts;
    int32_t mode;
    std::vector<int32_t> lines;
  };
  // The container is 20 wide. "abcd" needs 24 but offers no place to break, so it overflows on one
  // line. With a space on either side of the boundary the line is 18 and "cd" would reach 30, so
  // it wraps, and the space counts on the first line even when it belongs to the second text.
  const Row rows[] = {
      {"touching texts make one word", {u"ab", u"cd"}, WHITE_SPACE_NORMAL, {24}},
      {"a space ending the first text", {u"ab ", u"cd"}, WHITE_SPACE_NORMAL, {18, 12}},
      {"a space starting the second text", {u"ab", u" cd"}, WHITE_SPACE_NORMAL, {18, 12}},
      {"nowrap keeps them together", {u"ab ", u"cd"}, WHITE_SPACE_NOWRAP, {30}},
      {"pre keeps them together", {u"ab ", u"cd"}, WHITE_SPACE_PRE, {30}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Build(20, row.texts, row.mode);
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(LineWidths(), row.lines);
  }
}

TEST_F(TextBoxLayoutTest, TextsFollowEachOtherInTheLine) {
  Build(100, {u"ab ", u"cd", u" ef"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{48});
  EXPECT_EQ(boxes_[0]->GetStartPosition(), 0);
  // Positions run along the line, not within the text: 18 for "ab ", then 18 + 12 = 30 for the
  // third text.
  EXPECT_EQ(boxes_[1]->GetStartPosition(), 18);
  EXPECT_EQ(boxes_[2]->GetStartPosition(), 30);
  EXPECT_EQ(boxes_[0]->GetLaidOutWidth(), 18);
  EXPECT_EQ(boxes_[2]->GetLaidOutWidth(), 18);
}

TEST_F(TextBoxLayoutTest, AWordWiderThanTheLineStandsAloneWithoutNarrowSplitting) {
  Build(40, {u"ab abcdefghij cd"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  // The ten-letter word is 60 wide and its space makes 66. It gets a line to itself and overflows
  // the 40, while the words around it keep lines of their own.
  EXPECT_EQ(LineWidths(), (std::vector<int32_t>{18, 66, 12}));
  EXPECT_EQ(boxes_[0]->GetWordCount(), 3);
}

TEST_F(TextBoxLayoutTest, NarrowSplittingCutsAWordToTheLine) {
  narrow_ = true;
  Build(40, {u"abcdefghij"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  // Six whole characters fit in 40, as 6 x 6 = 36 and a seventh would make 42. The other four take
  // 24. The cut is made in the word list itself, so one word becomes two.
  EXPECT_EQ(LineWidths(), (std::vector<int32_t>{36, 24}));
  ASSERT_EQ(boxes_[0]->GetWordCount(), 2);
  EXPECT_EQ(boxes_[0]->GetWords()[0].length, 6);
}

TEST_F(TextBoxLayoutTest, AWordBeyondTheWidthFieldIsSplitBeforeItIsPlaced) {
  // 500 characters of 6 are 3000 wide.
  Build(0x7FFF, {std::u16string(500, u'x')}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  ASSERT_EQ(boxes_[0]->GetWordCount(), 2);
  const TextWord* words = boxes_[0]->GetWords();
  // The first piece holds 341 characters (341 x 6 = 2046) and the second the remaining 159 (954).
  // The split does not break the line: the two pieces add up to 3000 on one line.
  EXPECT_EQ(words[0].GetWidth(), 2046);
  EXPECT_EQ(words[1].GetWidth(), 954);
  EXPECT_EQ(boxes_[0]->GetLaidOutWidth(), 3000);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{3000});
}

TEST_F(TextBoxLayoutTest, TabsAdvanceToTheNextStop) {
  struct Row {
    const char* name;
    std::u16string text;
    int32_t mode;
    int32_t width;
  };
  // Stops every 8 spaces of 6 (48), from the line's start.
  const Row rows[] = {
      {"pre", u"ab\tc", WHITE_SPACE_PRE, 12 + 36 + 6},
      {"pre-wrap", u"ab\tc", WHITE_SPACE_PRE_WRAP, 12 + 36 + 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // At 200 wide nothing wraps, so the tab alone decides the result: "ab" ends at 12, the tab
    // advances 36 to the stop at 48, and "c" ends at 54.
    Build(200, {row.text}, row.mode);
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(LineWidths(), std::vector<int32_t>{row.width});
    EXPECT_EQ(boxes_[0]->GetLaidOutWidth(), row.width);
  }
}

TEST_F(TextBoxLayoutTest, ASecondLayoutMeasuresNothing) {
  Build(40, {u"ab cd ef gh"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  const std::vector<int32_t> first = LineWidths();
  // One run call for each of the four words and one text call for the space. The second pass must
  // leave both counts alone, because the widths are kept with the box.
  EXPECT_EQ(view_.run_calls, 4);
  EXPECT_EQ(view_.text_calls, 1);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), first);
  EXPECT_EQ(view_.run_calls, 4);
  EXPECT_EQ(view_.text_calls, 1);
  // The alternate mode measures every word once more.
  side_->runs[0].alternate = true;
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(view_.run_calls, 8);
  EXPECT_EQ(view_.last_flags & TEXT_MEASURE_ALTERNATE, TEXT_MEASURE_ALTERNATE);
}

TEST_F(TextBoxLayoutTest, ASpaceOfNoWidthIsMeasuredOnlyOnce) {
  // The word spacing takes the 6 px of the space back.
  style_.wordSpacing = -6 * 256;
  Build(200, {u"ab cd"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(boxes_[0]->GetSpaceWidth(false), 0);
  EXPECT_EQ(view_.text_calls, 1);
  ASSERT_EQ(Run(), CONTENT_DONE);
  // A space width of 0 has to be told apart from one not measured yet. If 0 meant "unmeasured",
  // this second pass would raise the count to 2.
  EXPECT_EQ(view_.text_calls, 1);
  EXPECT_EQ(view_.run_calls, 2);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{24});
}

TEST_F(TextBoxLayoutTest, AResumedTextSkipsTheWidthAlreadyLaidOut) {
  Build(200, {u"ab cd ef"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{48});
  // Resumed after "ab ": only "cd ef" reaches the lines.
  side_->resume = boxes_[0]->GetStartPosition() + 18;
  ASSERT_EQ(Run(), CONTENT_DONE);
  // The skipped 18 is missing from the line, 48 - 18 = 30, yet the box still reports its full 48
  // as laid out.
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{30});
  EXPECT_EQ(boxes_[0]->GetLaidOutWidth(), 48);
}

TEST_F(TextBoxLayoutTest, AResumeDoesNotRepeatALineBreakItAlreadyMade) {
  Build(200, {u"ab\ncd\nef"}, WHITE_SPACE_PRE);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), (std::vector<int32_t>{12, 12, 12}));
  // The position 12 is the end of "ab", exactly where its newline stands. Were that break made
  // again, the resumed pass would open with an extra line before "cd" and "ef".
  side_->resume = boxes_[0]->GetStartPosition() + 12;
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), (std::vector<int32_t>{12, 12}));
}

TEST_F(TextBoxLayoutTest, NarrowModesEndTheLineBeforeACircledNumber) {
  struct Row {
    int32_t layout_mode;
    std::vector<int32_t> lines;
  };
  // "a " takes 12 and the circled number with "b" another 12. Modes 1 and 2 end the line between
  // them although all 24 would fit in 200; modes 0 and 3 leave them together.
  const Row rows[] = {{0, {24}}, {1, {12, 12}}, {2, {12, 12}}, {3, {24}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout_mode);
    layout_mode_ = row.layout_mode;
    Build(200, {u"a \u2460b"}, WHITE_SPACE_NORMAL);
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(LineWidths(), row.lines);
  }
}

TEST_F(TextBoxLayoutTest, WithoutALineStateTheLayoutFails) {
  Build(200, {u"ab"}, WHITE_SPACE_NORMAL);
  // Called directly instead of through Run(), so the container has not begun its lines and the run
  // has nowhere to place a word.
  EXPECT_EQ(boxes_[0]->LayoutRun(side_->runs[0], TEXT_RESUME_NONE), LAYOUT_ABORT);
  // An empty text needs none.
  side_->runs[0].length = 0;
  EXPECT_EQ(boxes_[0]->LayoutRun(side_->runs[0], TEXT_RESUME_NONE), LAYOUT_CONTINUE);
}

TEST_F(TextBoxLayoutTest, SelectionPointsLieAtTheTextsEnds) {
  const std::u16string text = u"ab cd";
  MarkupNode* node = TextElement(text);
  ASSERT_NE(node, nullptr);
  Build(200, {u"xx ", text}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  TextSelectionPoint start;
  TextSelectionPoint end;
  ASSERT_TRUE(boxes_[1]->GetTextSelectionStart(&start, false));
  ASSERT_TRUE(boxes_[1]->GetTextSelectionEnd(&end));
  EXPECT_EQ(start.element, node);
  EXPECT_TRUE(start.valid);
  EXPECT_EQ(start.position, 18);
  EXPECT_EQ(start.offset, 0);
  // word_start is the index of "cd" within the text and offset counts inside that word, so the end
  // of the text is 3 + 2 = 5.
  EXPECT_EQ(end.word_start, 3);
  EXPECT_EQ(end.offset, 2);
  EXPECT_EQ(end.position, 18 + 30);
  TextBox empty(node);
  EXPECT_FALSE(empty.GetTextSelectionStart(&start, false));
}

TEST_F(TextBoxLayoutTest, TheNodesSelectionEndsAreTheTextsEnds) {
  const std::u16string text = u"ab cd";
  MarkupNode* node = TextElement(text);
  ASSERT_NE(node, nullptr);
  Build(200, {u"xx ", text}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  // Goes through the LayoutNode interface, which fills a SelectionPoint with pointers into the
  // node's text in place of the indexes of a TextSelectionPoint.
  LayoutNode* box = boxes_[1].get();
  const uni_char* chars = node->GetTextOrNewline();
  SelectionPoint start;
  SelectionPoint end;
  ASSERT_TRUE(box->GetSelectionStart(&start, 0));
  ASSERT_TRUE(box->GetSelectionEnd(&end, 0));
  EXPECT_EQ(start.element, node);
  EXPECT_EQ(start.offset, 0);
  EXPECT_EQ(start.wordStart, chars);
  EXPECT_EQ(start.position, 18);
  // The end's offset is in the node's text, past the last word.
  EXPECT_EQ(end.element, node);
  EXPECT_EQ(end.offset, 5);
  EXPECT_EQ(end.wordStart, chars + 3);
  EXPECT_EQ(end.wordOffset, 2);
  EXPECT_EQ(end.position, 18 + 30);
  // The selection code finds the same words from the offsets alone.
  node->SetLayoutBox(box);
  // Round trip: offset 5 must resolve to the word at chars + 3 with 2 inside it, and offset 0 to
  // the first word. The lookup needs the layout box set on the node just before.
  for (const SelectionPoint& point : {start, end}) {
    SelectionPoint again;
    again.element = node;
    ASSERT_TRUE(again.SetOffset(point.offset));
    ASSERT_TRUE(again.Resolve());
    EXPECT_EQ(again.wordStart, point.wordStart);
    EXPECT_EQ(again.wordOffset, point.wordOffset);
  }
  // Taken off again so that the node is not left pointing at a box that is destroyed before the
  // fixture's other teardown.
  node->SetLayoutBox(nullptr);
  // A box without words leaves the point as it was.
  TextBox empty(node);
  SelectionPoint untouched;
  EXPECT_FALSE(static_cast<LayoutNode&>(empty).GetSelectionStart(&untouched, 0));
  EXPECT_FALSE(static_cast<LayoutNode&>(empty).GetSelectionEnd(&untouched, 0));
  EXPECT_EQ(untouched.element, nullptr);
}

TEST_F(TextBoxLayoutTest, TheNodesValueCountsNeutralsAsRightToLeft) {
  // "!" is neutral: only a nonzero value makes the start lie past the
  // first word (its space is carried by an empty word of its own).
  const std::u16string text = u"! ab";
  MarkupNode* node = TextElement(text);
  ASSERT_NE(node, nullptr);
  Build(200, {text}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  LayoutNode* box = boxes_[0].get();
  SelectionPoint start;
  ASSERT_TRUE(box->GetSelectionStart(&start, 0));
  EXPECT_EQ(start.position, 0);
  ASSERT_TRUE(box->GetSelectionStart(&start, 1));
  // The start moves past "!", which is 6 wide, while the offset in the text stays 0.
  EXPECT_EQ(start.position, 6);
  EXPECT_EQ(start.offset, 0);
}

TEST_F(TextBoxLayoutTest, WordsAreKeptWithTheirWidthsAcrossPasses) {
  Build(200, {u"ab cde f"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  ASSERT_EQ(boxes_[0]->GetWordCount(), 3);
  const TextWord* words = boxes_[0]->GetWords();
  EXPECT_EQ(words[0].GetWidth(), 12);
  EXPECT_EQ(words[1].GetWidth(), 18);
  EXPECT_EQ(words[2].GetWidth(), 6);
  EXPECT_EQ(boxes_[0]->GetSpaceWidth(false), 6);
  // Word widths leave out the spaces: 12 + 18 + 6 = 36, and two spaces of 6 bring the whole to 48.
  EXPECT_EQ(boxes_[0]->GetLaidOutWidth(), 48);
}

TEST_F(TextBoxLayoutTest, TemporaryWordsAreThrownAwayAfterTheLayout) {
  const int32_t start = Used();
  Build(200, {u"ab cd"}, WHITE_SPACE_NORMAL);
  boxes_[0]->SetTextFlags(TEXT_WORDS_TEMPORARY);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{30});
  // The words go once the pass is over, and the laid out width falls back to 0 with them. The
  // lines already hold their widths, so they still read 30.
  EXPECT_EQ(boxes_[0]->GetWordCount(), 0);
  EXPECT_EQ(boxes_[0]->GetLaidOutWidth(), 0);
  // A second pass cuts them again.
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{30});
  content_.reset();
  side_.reset();
  boxes_.clear();
  EXPECT_EQ(Used(), start);
}

TEST_F(TextBoxLayoutTest, ATextLongerThanTheScratchIsCutWhole) {
  std::u16string text;
  for (int i = 0; i < 2500; ++i) text += u"a ";
  // 2500 words of 12 are 30000 wide, which stays within the container's 32767.
  Build(0x7FFF, {text}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(boxes_[0]->GetWordCount(), 2500);
  EXPECT_EQ(boxes_[0]->GetLaidOutWidth(), 2500 * 12);
}

TEST_F(TextBoxLayoutTest, ATextBeyondWhatWordsCanAddressIsCutWhereTheyEnd) {
  std::u16string text;
  // Makes 80000 characters, more than the 65535 that the words can cover.
  for (int i = 0; i < 40000; ++i) text += u"a ";
  Build(0x7FFF, {text}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  // 65535 characters: 32767 words with their spaces and a last "a".
  ASSERT_EQ(boxes_[0]->GetWordCount(), 32768);
  const TextWord& last = boxes_[0]->GetWords()[32767];
  // The last word starts at 65534 and is one character long, so it ends exactly at the limit.
  EXPECT_EQ(last.start + last.length, 65535);
}

TEST_F(TextBoxLayoutTest, TheLeadingSpaceAfterAGeneratedNodeIsDropped) {
  Build(200, {u"x", u"  ab"}, WHITE_SPACE_NORMAL);
  // Set after Build(), which makes runs with the flag unset. The second Build() below therefore
  // tests the same texts without it: 6 + 12 = 18 here, 6 + 6 + 12 = 24 there.
  side_->runs[1].after_generated = true;
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{18});
  // The spaces before "ab" leave neither a word nor a space.
  ASSERT_GE(boxes_[1]->GetWordCount(), 1);
  EXPECT_FALSE(boxes_[1]->GetWords()[0].Has(TextWord::WHITE_SPACE_AFTER));
  Build(200, {u"x", u"  ab"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{24});
}

// Only the white space leading the text goes: the first word keeps its
// space, and text of no-break spaces is laid out even on an open line.
TEST_F(TextBoxLayoutTest, AfterAGeneratedNodeTheFirstWordKeepsItsSpace) {
  Build(200, {u"x", u"ab cd"}, WHITE_SPACE_NORMAL);
  side_->runs[1].after_generated = true;
  ASSERT_EQ(Run(), CONTENT_DONE);
  // "x" is 6 and "ab cd" is 30 with its inner space kept. Losing that space would give 30.
  EXPECT_EQ(LineWidths(), std::vector<int32_t>{36});
  ASSERT_GE(boxes_[1]->GetWordCount(), 1);
  EXPECT_TRUE(boxes_[1]->GetWords()[0].Has(TextWord::WHITE_SPACE_AFTER));
}

TEST_F(TextBoxLayoutTest, TextOfNoBreakSpacesOnlyMakesALine) {
  Build(200, {u"\u00A0"}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths().size(), 1u);
  EXPECT_EQ(boxes_[0]->GetWordCount(), 1);
  Build(200, {u"  "}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(boxes_[0]->GetWordCount(), 0);
}

TEST_F(TextBoxLayoutTest, OutOfMemoryFailsTheLayoutAndGivesTheBudgetBack) {
  const int32_t start = Used();
  Build(40, {u"ab cd ef", u"gh"}, WHITE_SPACE_NORMAL);
  SweepAllocationFailures([&] {
    // Words survive a pass, so they are dropped before each attempt. Otherwise a later attempt
    // would reuse them and no longer reach the allocations that cut the text.
    for (std::unique_ptr<TextBox>& box : boxes_) box->FreeWords();
    const int32_t status = Run();
    if (status != CONTENT_DONE) {
      // A failed pass must not look like LAYOUT_CONTINUE, or the caller would carry on as if the
      // text had been placed.
      EXPECT_NE(status, LAYOUT_CONTINUE);
      return;
    }
    // "ef" and "gh" touch: no break between the texts.
    const int32_t expected[] = {36, 24};
    int32_t index = 0;
    for (ListItem* i = content_->Items().First(); i; i = i->Next(), ++index) {
      // An ASSERT inside a lambda returns from the lambda alone. It keeps the index within the two
      // expected widths, and the check after the loop catches too few lines.
      ASSERT_LT(index, 2);
      EXPECT_EQ(static_cast<LineItem*>(i)->GetUsedWidth(), expected[index]);
    }
    EXPECT_EQ(index, 2);
  });
  content_.reset();
  side_.reset();
  boxes_.clear();
  EXPECT_EQ(Used(), start);
}

TEST_F(TextBoxLayoutTest, WordSpacingWidensEverySpace) {
  // Two pixels of word spacing; pre keeps the space inside its word and
  // adds only the spacing after it.
  style_.wordSpacing = 2 * 256;
  struct Row {
    int32_t mode;
    int32_t space;
  };
  // Both ways lead to the same line of 20. Normal and nowrap have 6 + 8 + 6, where the 8 is the
  // space plus its spacing. Pre has "a " as a word of 12, then 2 of spacing, then 6.
  const Row rows[] = {{WHITE_SPACE_NORMAL, 8}, {WHITE_SPACE_PRE, 2}, {WHITE_SPACE_NOWRAP, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    Build(200, {u"a b"}, row.mode);
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(boxes_[0]->GetSpaceWidth(false), row.space);
    EXPECT_EQ(LineWidths(), std::vector<int32_t>{20});
  }
}

TEST_F(TextBoxLayoutTest, ARightToLeftTextStartsAtItsFirstWordsFarEdge) {
  const std::u16string text = u"\u05D0\u05D1 \u05D2";
  MarkupNode* node = TextElement(text);
  ASSERT_NE(node, nullptr);
  Build(200, {text}, WHITE_SPACE_NORMAL);
  ASSERT_EQ(Run(), CONTENT_DONE);
  TextSelectionPoint start;
  TextSelectionPoint end;
  ASSERT_TRUE(boxes_[0]->GetTextSelectionStart(&start, false));
  ASSERT_TRUE(boxes_[0]->GetTextSelectionEnd(&end));
  // Start and end both come to 18 here: the first word's 12 plus its space of 6, and the whole
  // text's 24 less the last word's 6.
  EXPECT_EQ(start.position, 12 + 6);
  EXPECT_EQ(end.position, 24 - 6);
  EXPECT_EQ(view_.last_flags & TEXT_MEASURE_RIGHT_TO_LEFT, TEXT_MEASURE_RIGHT_TO_LEFT);
}

TEST_F(TextBoxLayoutTest, ThePassLaysOutTheNodesTextInItsContainer) {
  const std::u16string text = u"ab cd ef";
  MarkupNode* node = TextElement(text);
  ASSERT_NE(node, nullptr);
  Build(40, {text}, WHITE_SPACE_NORMAL);
  CascadeDouble cascade;
  CascadeNode cascade_node;
  cascade.styles[&cascade_node] = &style_;
  cascade.container = content_.get();
  // Runs carry their own view, but Layout takes no run, so on this path the context has to supply
  // it.
  context_.view = &view_;
  side_->node = &cascade_node;
  // Outside the container's pass there are no lines yet.
  EXPECT_EQ(boxes_[0]->Layout(&cascade_node, &context_, nullptr, TEXT_RESUME_NONE),
            LAYOUT_CONTINUE);
  // Unlike LayoutRun, which aborts without a line state, Layout reports LAYOUT_CONTINUE here and
  // leaves the text uncut. The words appear with the real pass below.
  EXPECT_EQ(boxes_[0]->GetWordCount(), 0);
  ASSERT_EQ(Run(), CONTENT_DONE);
  EXPECT_EQ(LineWidths(), (std::vector<int32_t>{36, 12}));
  EXPECT_EQ(boxes_[0]->GetWordCount(), 3);
}

}  // namespace
}  // namespace layout_test
