// Lines as the box layer builds them word by word: breaking at the
// available width, the strut, tab stops, justification and alignment on
// traversal, the paint word, and mixed-direction order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/layout/boxes/layout_box.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/lines/bidi_resolver.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/lines/line_segments.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// Fixture that pairs a real ContainerContent with a scripted side. A test sets the side's fields
// and script, calls Run, then reads the finished lines or traverses them. Tests that feed words by
// hand call LayoutChildren with no script, add the words, and close with FinishLayout.
class LinesTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    Reset();
  }
  // Undoes SetUp in reverse. The content goes before the side because it was given a raw pointer
  // to the side, and the base fixture is torn down last.
  void TearDown() override {
    content_.reset();
    side_.reset();
    LayoutFixture::TearDown();
  }
  // A fresh container 100 wide over a fresh side, in quirks mode (no strut).
  void Reset() {
    // The old content must go first: the assignment to side_ below destroys the old side, to which
    // that content was given a raw pointer.
    content_.reset();
    side_ = std::make_unique<ScriptedBoxSide>();
    content_ = MakeOwn<ContainerContent>();
    ASSERT_NE(content_, nullptr);
    // The two sides point at each other without owning, so both links have to be made again
    // whenever either object is replaced.
    content_->SetBoxSide(side_.get());
    side_->container = content_.get();
    side_->box_width = 100;
    side_->quirks = true;
  }
  // Lays the script out from the start and then closes the last line. A status other than
  // CONTENT_DONE is returned at once, and FinishLayout is then not called.
  int32_t Run() {
    const int32_t status =
        content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START);
    if (status != CONTENT_DONE) return status;
    return content_->FinishLayout(&context_);
  }
  // Words of the widths with a space of 5 after each but the last, and a
  // break opportunity after every space.
  static std::vector<Call> Words(std::initializer_list<int32_t> widths) {
    std::vector<Call> calls;
    size_t i = 0;
    for (int32_t width : widths) {
      calls.push_back({Call::WORD, width});
      // The count goes up inside the condition, once per word, so the comparison fails exactly at
      // the last word.
      if (++i < widths.size()) calls.push_back({Call::SPACE, 5});
      calls.push_back({Call::FLUSH});
    }
    return calls;
  }

  // Declared before content_, so that it is destroyed after it: members are destroyed in reverse
  // order.
  std::unique_ptr<ScriptedBoxSide> side_;
  Own<ContainerContent> content_;
  // Reset leaves this alone. A test that changes paged_medium or maximum_width keeps the change
  // from row to row.
  LayoutContext context_{nullptr};
};

TEST_F(LinesTest, WordsBreakWhereTheNextOneNoLongerFits) {
  struct Row {
    const char* name;
    std::vector<Call> calls;
    std::vector<std::string> items;
  };
  // Items read as x,y, used/available width, height and baseline. 30+5+30+5+30 is exactly 100 and
  // fits; with 31 it is 101, so the last word moves down and the first line keeps its trailing
  // space, 70 in all. An unsized word has ascent 10 and descent 2, hence h=12 b=10. With no strut
  // the line made by a leading break has no height, so the next one is also at y 0.
  const Row rows[] = {
      {"exactly the width", Words({30, 30, 30}), {"line 0,0 w=100/100 h=12 b=10"}},
      {"one pixel over",
       Words({30, 30, 31}),
       {"line 0,0 w=70/100 h=12 b=10", "line 0,12 w=31/100 h=12 b=10"}},
      {"a word wider than the box stands alone",
       Words({20, 150, 20}),
       {"line 0,0 w=25/100 h=12 b=10", "line 0,12 w=155/100 h=12 b=10",
        "line 0,24 w=20/100 h=12 b=10"}},
      {"a forced break ends the line",
       {{Call::WORD, 10}, {Call::BREAK}, {Call::WORD, 10}},
       {"line 0,0 w=10/100 h=12 b=10", "line 0,12 w=10/100 h=12 b=10"}},
      {"a break on an empty container makes a line",
       {{Call::BREAK}, {Call::WORD, 10}},
       {"line 0,0 w=0/100 h=0 b=0", "line 0,0 w=10/100 h=12 b=10"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    side_->script = row.calls;
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(DescribeItems(content_.get()), row.items);
  }
  Reset();
}

TEST_F(LinesTest, ContentWiderThanTheLineFieldIsSplitAcrossLines) {
  // 0x7FFF is the largest signed 16-bit value. Two words of 20000 make 40000 and cannot share a
  // line, and the word of 40000 is past the field by itself. Three lines come out although there
  // is no flush between the words.
  side_->box_width = 0x7FFF;
  side_->script = {{Call::WORD, 20000}, {Call::WORD, 20000}, {Call::WORD, 40000}, {Call::FLUSH}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  std::vector<std::string> items = DescribeItems(content_.get());
  ASSERT_EQ(items.size(), 3u);
  for (ListItem* i = content_->Items().First(); i; i = i->Next()) {
    LineItem* line = static_cast<LineItem*>(i);
    // The used width has to stay between 0 and the maximum; a width that wrapped round in a 16-bit
    // field would show up as negative.
    EXPECT_LE(line->GetUsedWidth(), LINE_MAX_WIDTH);
    EXPECT_GE(line->GetUsedWidth(), 0);
  }
}

TEST_F(LinesTest, WordSizesAtAndPastTheLineFieldsSaturate) {
  struct Row {
    const char* name;
    std::vector<Call> calls;
    std::vector<std::string> items;
  };
  // Ascent and descent are held at 32767, and so is their sum: 20000+20000 gives height 32767
  // while the baseline stays 20000. A negative ascent counts as 0, so -40000 with descent 10 gives
  // height 10. In the two-word row the baseline stays 10 from the first word, since -5 does not
  // raise it.
  const Row rows[] = {
      {"an ascent at the field's top",
       {{Call::WORD, 10, 32767, 0}, {Call::FLUSH}},
       {"line 0,0 w=10/100 h=32767 b=32767"}},
      {"ascent and descent past it",
       {{Call::WORD, 10, 40000, 40000}, {Call::FLUSH}},
       {"line 0,0 w=10/100 h=32767 b=32767"}},
      {"a sum past it",
       {{Call::WORD, 10, 20000, 20000}, {Call::FLUSH}},
       {"line 0,0 w=10/100 h=32767 b=20000"}},
      // The smallest ascent reads as none.
      {"an ascent below it",
       {{Call::WORD, 10, -40000, 10}, {Call::FLUSH}},
       {"line 0,0 w=10/100 h=10 b=0"}},
      {"a later word's descent past it",
       {{Call::WORD, 10, 10, 2}, {Call::WORD, 10, -5, 40000}, {Call::FLUSH}},
       {"line 0,0 w=20/100 h=32767 b=10"}},
      {"a width below the field takes the line back to its start",
       {{Call::WORD, -40000}, {Call::FLUSH}},
       {"line 0,0 w=0/100 h=12 b=10"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    side_->script = row.calls;
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(DescribeItems(content_.get()), row.items);
  }
  Reset();
}

TEST_F(LinesTest, StrictModeStrutRaisesEveryLine) {
  side_->quirks = false;
  side_->strut_height = 20;
  side_->strut_ascent = 9;
  side_->strut_descent = 3;
  // 30+5+80 is 115, past the 100 available, so there are two lines to check the strut on.
  side_->script = Words({30, 80});
  ASSERT_EQ(Run(), CONTENT_DONE);
  // Half-leading: ascent 9 - (12 - 20) / 2 = 13, descent 7.
  EXPECT_EQ(
      DescribeItems(content_.get()),
      (std::vector<std::string>{"line 0,0 w=35/100 h=20 b=13", "line 0,20 w=80/100 h=20 b=13"}));
  // The container's height is the sum of both lines, 20+20, while its baseline is that of the
  // first line.
  EXPECT_EQ(content_->GetHeight(), 40);
  EXPECT_EQ(content_->GetBaseline(), 13);
}

// Breaks one after another leave empty lines as high as the strut; a
// break first in the container makes one too.
TEST_F(LinesTest, EmptyLinesBetweenBreaksKeepTheStrut) {
  struct Row {
    const char* name;
    std::vector<Call> calls;
    std::vector<int32_t> tops;
  };
  // The first break after a word just ends that word's line; a further break adds an empty line.
  // Two breaks therefore put the second word at 40, after lines at 0 and 20. A break at the very
  // end adds no line of its own.
  const Row rows[] = {
      {"two breaks",
       {{Call::WORD, 10}, {Call::BREAK}, {Call::BREAK}, {Call::WORD, 10}},
       {0, 20, 40}},
      {"three breaks",
       {{Call::WORD, 10}, {Call::BREAK}, {Call::BREAK}, {Call::BREAK}, {Call::WORD, 10}},
       {0, 20, 40, 60}},
      {"a break first", {{Call::BREAK}, {Call::WORD, 10}}, {0, 20}},
      {"a break last", {{Call::WORD, 10}, {Call::BREAK}}, {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    side_->quirks = false;
    side_->strut_height = 20;
    side_->strut_ascent = 9;
    side_->strut_descent = 3;
    side_->script = row.calls;
    ASSERT_EQ(Run(), CONTENT_DONE);
    std::vector<int32_t> tops;
    for (ListItem* i = content_->Items().First(); i; i = i->Next()) {
      LineItem* line = static_cast<LineItem*>(i);
      // Lines that report no content are left out of the tops. The height check below then also
      // proves that a line left out adds nothing to the container.
      if (line->HasContent(false)) tops.push_back(line->GetY());
    }
    EXPECT_EQ(tops, row.tops);
    EXPECT_EQ(content_->GetHeight(), 20 * static_cast<int32_t>(row.tops.size()));
  }
  Reset();
}

TEST_F(LinesTest, TabStopsAdvanceToTheNextMultipleOfEightSpaces) {
  side_->space_width = 8;
  struct Row {
    int32_t position;
    int32_t advance;
  };
  // With spaces 8 wide the stops are 64 apart. From 62 the stop at 64 is 2 away and is taken. From
  // 63 it is 1 away, which is too little, so the tab goes on to 128, an advance of 65; likewise
  // 127 goes to 192. On a stop, the tab moves a whole 64.
  const Row rows[] = {{63, 65}, {62, 2}, {0, 64}, {64, 64}, {127, 65}};
  for (const Row& row : rows) {
    Reset();
    // Reset has just built a new side, so the space width has to be set again, and before layout
    // starts.
    side_->space_width = 8;
    ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
              CONTENT_DONE);
    // For position 0 no word is added, so the tab is measured from the untouched start of the
    // line.
    if (row.position) {
      ASSERT_EQ(content_->AddWord(nullptr, &context_, row.position, 0, 10, 2, 0, 0, 0, 0, 0,
                                  nullptr, false, false),
                CONTENT_DONE);
    }
    EXPECT_EQ(content_->NextTabStop(), row.advance) << row.position;
    ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  }
  Reset();
  // With no space width there is no distance between stops; the answer must be 0 and not a
  // division by zero.
  side_->space_width = 0;
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  EXPECT_EQ(content_->NextTabStop(), 0);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
}

TEST_F(LinesTest, TraversalAlignsAndJustifiesLines) {
  MarkupNode* element = Element(HTML_ELEMENT_SPAN);
  struct Row {
    const char* name;
    int16_t align;
    int16_t white_space;
    std::vector<std::string> visits;
  };
  // Line 1 holds 25 + 5 + 25 + 5 + 30 and a trailing space: 10 px free,
  // three opportunities. Line 2 holds 60 and ends the paragraph.
  const Row rows[] = {
      {"justify", CSS_KW_JUSTIFY, 14, {"e0@0 j0 j5 j10", "e0@0"}},
      {"pre is never justified", CSS_KW_JUSTIFY, CSS_KW_PRE, {"e0@0", "e0@0"}},
      {"right", CSS_KW_RIGHT, 14, {"e0@10", "e0@40"}},
      {"center", CSS_KW_CENTER, 14, {"e0@5", "e0@20"}},
      {"left", CSS_KW_LEFT, 14, {"e0@0", "e0@0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    side_->word_element = element;
    side_->line_elements = {element};
    side_->style.textAlign = row.align;
    side_->style.whiteSpace = row.white_space;
    side_->script = Words({25, 25, 30, 60});
    ASSERT_EQ(Run(), CONTENT_DONE);
    RecordingTraversal traversal;
    content_->Traverse(&traversal, nullptr);
    // The lines are logged at the same place for every alignment. Alignment moves the content
    // inside the line, so it shows in the side's visits and not here.
    EXPECT_EQ(traversal.log, (std::vector<std::string>{"line@0,0", "line@0,12"}));
    EXPECT_EQ(side_->visits, row.visits);
    // Traversal has to put its position back where it started, whatever offsets it applied on the
    // way.
    EXPECT_EQ(traversal.x, 0);
    EXPECT_EQ(traversal.y, 0);
  }
  Reset();
}

TEST_F(LinesTest, JustificationOffsetsNeverGoNegative) {
  // The offset is free space times index over one less than the count: 10*1/2 is 5, and 10*2/2 is
  // the full 10.
  EXPECT_EQ(JustificationOffset(10, 1, 3), 5);
  EXPECT_EQ(JustificationOffset(10, 2, 3), 10);
  // A line wider than its box has no free space to share.
  EXPECT_EQ(JustificationOffset(-10, 2, 3), 0);
  // A single opportunity has no gap to widen, and its divisor would be zero, so the offset is 0.
  EXPECT_EQ(JustificationOffset(10, 5, 1), 0);
  // An index past the last opportunity is held at the whole free space.
  EXPECT_EQ(JustificationOffset(10, 9, 3), 10);
}

TEST_F(LinesTest, ANewLineIsPaintedConservativelyUntilItsExtentsAreKnown) {
  LineItem line;
  EXPECT_EQ(line.GetPaintWord(), LINE_NEW_PAINT_WORD);
  EXPECT_EQ(line.GetOverflowAbove(), 0);
  // A new line claims the largest reach below, 511, and an extent to the right, so that it is not
  // painted too small before its real extents are set.
  EXPECT_EQ(line.GetOverflowBelow(), 511);
  EXPECT_TRUE(line.GetPaintWord() & LINE_EXTENDS_RIGHT);
  line.SetOverflow(510, 511, false, true);
  EXPECT_EQ(line.GetOverflowAbove(), 510);
  EXPECT_EQ(line.GetOverflowBelow(), 511);
  // Values out of range are held at the limits: -4 above becomes 0 and 100000 below becomes 511.
  line.SetOverflow(-4, 100000, true, false);
  EXPECT_EQ(line.GetOverflowAbove(), 0);
  EXPECT_EQ(line.GetOverflowBelow(), 511);
  EXPECT_TRUE(line.GetPaintWord() & LINE_EXTENDS_LEFT);
  line.ClearOverflow();
  EXPECT_EQ(line.GetOverflowBelow(), 0);
  // An empty line counts as no content and no height.
  line.SetEmpty();
  EXPECT_FALSE(line.HasContent(true));
  EXPECT_EQ(line.GetHeight(), 0);
}

TEST_F(LinesTest, LastLineEndsItsParagraph) {
  // 60+5+60 is 125, so the second word starts a new line and the two lines can be told apart.
  // Justification depends on this flag: the line that ends a paragraph is left unstretched.
  side_->script = Words({60, 60});
  ASSERT_EQ(Run(), CONTENT_DONE);
  LineItem* first = static_cast<LineItem*>(content_->Items().First());
  LineItem* last = static_cast<LineItem*>(content_->Items().Last());
  ASSERT_NE(first, last);
  EXPECT_FALSE(first->EndsParagraph());
  EXPECT_TRUE(last->EndsParagraph());
}

TEST_F(LinesTest, MixedDirectionsReorderByLevel) {
  // Logical: A (left-to-right), B (right-to-left, level 1), C (a number
  // after it, level 2), D (right-to-left again). Visual: A D C B.
  MarkupNode* a = Element(HTML_ELEMENT_SPAN);
  MarkupNode* b = Element(HTML_ELEMENT_SPAN);
  MarkupNode* c = Element(HTML_ELEMENT_SPAN);
  MarkupNode* d = Element(HTML_ELEMENT_SPAN);
  side_->line_elements = {a, b, c, d};
  side_->box_width = 200;
  // The last number of each call is the word's level. The widths total 100 in a box of 200, so all
  // four words share one line and are reordered together.
  side_->script = {{Call::WORD_AT, 0, 10, 2, 0},
                   {Call::WORD_AT, 1, 20, 2, 1},
                   {Call::WORD_AT, 2, 30, 2, 2},
                   {Call::WORD_AT, 3, 40, 2, 1},
                   {Call::FLUSH}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  ASSERT_NE(content_->GetBidiRuns(), nullptr);
  std::vector<int32_t> levels;
  for (ListItem* i = content_->GetBidiRuns()->First(); i; i = i->Next()) {
    levels.push_back(static_cast<BidiRun*>(i)->level);
  }
  // The runs stay in logical order; the visual order is worked out when the line is traversed.
  EXPECT_EQ(levels, (std::vector<int32_t>{0, 1, 2, 1}));
  RecordingTraversal traversal;
  content_->Traverse(&traversal, nullptr);
  // A takes 0 to 10, then D (40 wide) starts at 10, C (30) at 50 and B (20) at 80. Odd levels are
  // visited as right-to-left; C, at level 2, reads left to right although it sits among
  // right-to-left words.
  EXPECT_EQ(side_->visits, (std::vector<std::string>{"e0@0", "e3@10 rtl", "e2@50", "e1@80 rtl"}));
}

// A line's pieces by direction: runs of one level that meet are one
// piece, a stretch no run holds (an inline element's edge) stays with the
// piece before it, and a line cut inside a run takes only its part.
TEST_F(LinesTest, LineSegmentsCoverTheLineOncePerLevelChange) {
  ListHead* runs = BidiResolver::NewRunList();
  ASSERT_NE(runs, nullptr);
  BidiResolver* resolver = BidiResolver::Create(runs, 1, false);
  ASSERT_NE(resolver, nullptr);
  (void)resolver->Push(BIDI_L, 20, nullptr, 0);
  // 20 to 25: an edge, no run's.
  (void)resolver->Push(BIDI_R, 10, nullptr, 25);
  (void)resolver->Push(BIDI_WS, 5, nullptr, 35);
  (void)resolver->Push(BIDI_R, 10, nullptr, 40);
  (void)resolver->Push(BIDI_L, 12, nullptr, 50);
  ASSERT_TRUE(resolver->EndParagraph());
  struct Piece {
    int32_t start, width, level;
    bool operator==(const Piece&) const = default;
  };
  const struct {
    int32_t position, used, trailing;
    std::vector<Piece> pieces;
  } lines[] = {
      {0, 62, 2, {{0, 25, 0}, {25, 25, 1}, {50, 10, 0}}},
      {30, 20, 0, {{30, 20, 1}}},
      {45, 17, 0, {{45, 5, 1}, {50, 12, 0}}},
  };
  for (const auto& row : lines) {
    LineItem line;
    // Runs are placed by their offset in the whole content, so the line needs its own start offset
    // before it can be matched against them.
    line.SetInlinePosition(row.position);
    line.AddContent(row.used - row.trailing, row.trailing, 0, 0, 0);
    LineSegment segments[MAX_LINE_SEGMENTS];
    const int32_t count = BuildLineSegments(runs, &line, segments, MAX_LINE_SEGMENTS);
    std::vector<Piece> pieces;
    for (int32_t i = 0; i < count; ++i) {
      pieces.push_back({segments[i].start, segments[i].width, segments[i].level});
    }
    EXPECT_EQ(pieces, row.pieces) << row.position;
  }
  LineItem narrow;
  narrow.AddContent(62, 0, 0, 0, 0);
  LineSegment one[1];
  // The line needs three pieces and the array holds one. The call reports -1 instead of a cut-off
  // list, so a caller must test for it before using the count.
  EXPECT_EQ(BuildLineSegments(runs, &narrow, one, 1), -1);
  // The resolver was created over the list and adds runs to it, so it goes first. Deleting it does
  // not free the list, which has its own call.
  BidiResolver::Delete(resolver);
  BidiResolver::DeleteRunList(runs);
}

TEST_F(LinesTest, BidiResolverKeepsRunsPerLevel) {
  ListHead* runs = BidiResolver::NewRunList();
  ASSERT_NE(runs, nullptr);
  BidiResolver* resolver = BidiResolver::Create(runs, 1, false);
  ASSERT_NE(resolver, nullptr);
  EXPECT_EQ(resolver->Push(BIDI_R, 10, nullptr, 0), BIDI_NO_CHANGE);
  // A space between two right-to-left words joins them.
  EXPECT_EQ(resolver->Push(BIDI_WS, 5, nullptr, 10), BIDI_NO_CHANGE);
  // This word settles the level of the space before it. The result is the offset from which levels
  // changed, 10, where the space starts; a push that changes nothing earlier returns
  // BIDI_NO_CHANGE.
  EXPECT_EQ(resolver->Push(BIDI_R, 10, nullptr, 15), 10);
  ASSERT_TRUE(resolver->PushEmbedding(false, true));
  EXPECT_EQ(resolver->Push(BIDI_R, 7, nullptr, 25), BIDI_NO_CHANGE);
  ASSERT_TRUE(resolver->PopEmbedding());
  // Pops past the first do nothing.
  ASSERT_TRUE(resolver->PopEmbedding());
  std::vector<int32_t> levels;
  for (ListItem* i = runs->First(); i; i = i->Next())
    levels.push_back(static_cast<BidiRun*>(i)->level);
  // The space took the level of the words around it.
  EXPECT_EQ(levels, (std::vector<int32_t>{1, 1, 2}));
  // Embeddings past the depth limit are still accepted. The level stops growing at the limit, and
  // a word may lie one above the level of its embedding, hence MAX_DEPTH + 1.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(resolver->PushEmbedding(true, false));
  EXPECT_EQ(resolver->Push(BIDI_L, 3, nullptr, 40), BIDI_NO_CHANGE);
  EXPECT_LE(static_cast<BidiRun*>(runs->Last())->level, BidiResolver::MAX_DEPTH + 1);
  BidiResolver::Delete(resolver);
  BidiResolver::DeleteRunList(runs);
}

TEST_F(LinesTest, LineWidthsReachTheContainerThatMeasures) {
  side_->table_cell = true;
  side_->script = Words({30, 40, 20});
  ASSERT_EQ(Run(), CONTENT_DONE);
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  ASSERT_TRUE(content_->GetNarrowWidths(0, &narrow, &minimum, &maximum));
  // The narrow width is the widest stretch between break opportunities, the word of 40, even
  // though all three words fit on one line of 100. The maximum is the unbroken width with the two
  // inner spaces.
  EXPECT_EQ(narrow, 40);
  EXPECT_EQ(minimum, 40);
  EXPECT_EQ(maximum, 30 + 5 + 40 + 5 + 20);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(LinesTest, FirstLineStyleEndsWithTheFirstLine) {
  MarkupNode* e0 = Element(HTML_ELEMENT_SPAN);
  MarkupNode* e1 = Element(HTML_ELEMENT_SPAN);
  MarkupNode* e2 = Element(HTML_ELEMENT_SPAN);
  side_->line_elements = {e0, e1, e2};
  side_->style.pseudoFlags = ComputedStyle::PSEUDO_FIRST_LINE;
  // Two words of 60 cannot share a line of 100, so there are three lines. The third word, too,
  // opens a new line but must not cause another walk, since by then the first-line style is over.
  side_->script = {{Call::WORD_AT, 0, 60}, {Call::FLUSH},          {Call::WORD_AT, 1, 60},
                   {Call::FLUSH},          {Call::WORD_AT, 2, 60}, {Call::FLUSH}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  // The second word was measured in the first-line style, so the walk
  // starts again from it once the first line is closed.
  EXPECT_EQ(side_->walks, 2);
  EXPECT_EQ(DescribeItems(content_.get()),
            (std::vector<std::string>{"line 0,0 w=60/100 h=12 b=10", "line 0,12 w=60/100 h=12 b=10",
                                      "line 0,24 w=60/100 h=12 b=10"}));
  std::vector<bool> styled;
  for (ListItem* i = content_->Items().First(); i; i = i->Next()) {
    styled.push_back(static_cast<LineItem*>(i)->IsFirstLineStyled());
  }
  EXPECT_EQ(styled, (std::vector<bool>{true, false, false}));
}

TEST_F(LinesTest, WidowsAndOrphansMarkWhereAPageMayBreak) {
  struct Row {
    int16_t widows;
    int16_t orphans;
    std::vector<bool> marks;
  };
  // A line is marked when at least orphans lines come before it and at least widows lines remain
  // from it on. With 2 and 2, the third line has 2 before and 3 left, and the fourth has 3 and 2.
  // With 3 and 3, five lines cannot satisfy both sides. With orphans 4, just the fifth line has
  // enough before it, and it leaves 1 where 2 are needed.
  const Row rows[] = {
      {2, 2, {false, false, true, true, false}},
      {1, 1, {false, true, true, true, true}},
      {3, 3, {false, false, false, false, false}},
      {2, 4, {false, false, false, false, false}},
  };
  for (const Row& row : rows) {
    Reset();
    context_.paged_medium = PAGED_PAGINATE;
    side_->style.widows = row.widows;
    side_->style.orphans = row.orphans;
    // 90+5+90 is past 100, so each word is a line of its own.
    side_->script = Words({90, 90, 90, 90, 90});
    ASSERT_EQ(Run(), CONTENT_DONE);
    std::vector<bool> marks;
    for (ListItem* i = content_->Items().First(); i; i = i->Next()) {
      marks.push_back(static_cast<LayoutItem*>(i)->HasBreakBefore());
    }
    EXPECT_EQ(marks, row.marks) << row.widows << " " << row.orphans;
  }
  context_.paged_medium = PAGED_NONE;
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(LinesTest, NarrowTextStopsShortOfAFollowingBlock) {
  struct Row {
    const char* name;
    int32_t second_type;
    bool second_inline;
    int16_t align;
    std::string line;
  };
  // When a block follows, the line is limited to 80 of the 200 and is itself moved: 200-80 is 120
  // for right, and half of that, 60, for centre. The list item also gets block content below, so
  // it is the element's type that lets its line keep the full 200.
  const Row rows[] = {
      {"a block follows", HTML_ELEMENT_P, false, CSS_KW_LEFT, "line 0,0 w=30/80 h=12 b=10"},
      {"right-aligned", HTML_ELEMENT_P, false, CSS_KW_RIGHT, "line 120,0 w=30/80 h=12 b=10"},
      {"centred", HTML_ELEMENT_P, false, CSS_KW_CENTER, "line 60,0 w=30/80 h=12 b=10"},
      {"only inline content", HTML_ELEMENT_SPAN, true, CSS_KW_LEFT, "line 0,0 w=30/200 h=12 b=10"},
      {"a list item follows", HTML_ELEMENT_LI, false, CSS_KW_LEFT, "line 0,0 w=30/200 h=12 b=10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    MarkupNode* div = Element(HTML_ELEMENT_DIV);
    MarkupNode* span = Element(HTML_ELEMENT_SPAN, div);
    MarkupNode* second = Element(row.second_type, div);
    Own<LayoutBox> span_box(new (std::nothrow) LayoutBox(span, MakeOwn<InlineContent>()));
    Own<LayoutBox> second_box(row.second_inline
                                  ? new (std::nothrow) LayoutBox(second, MakeOwn<InlineContent>())
                                  : new (std::nothrow) LayoutBox(second, MakeOwn<BlockContent>()));
    span->SetLayoutBox(span_box.get());
    second->SetLayoutBox(second_box.get());
    side_->element = div;
    side_->box_width = 200;
    side_->style.textAlign = row.align;
    side_->line_elements = {span};
    side_->script = {{Call::WORD_AT, 0, 30}, {Call::FLUSH}};
    context_.maximum_width = 80;
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(DescribeItems(content_.get()), std::vector<std::string>{row.line});
    // Releases the content while this row's boxes still exist. They are destroyed at the end of
    // the loop body, before the next Reset would get to it.
    content_.reset();
  }
  context_.maximum_width = 0;
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(LinesTest, ClosedLinesRecordHowFarTheirContentReaches) {
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  // Static, so the address handed to AddWord outlives the test body and is still valid when
  // TearDown releases the content.
  static const char16_t letter = u'a';
  // A plain word, then one reaching 20 above and 600 below, and 8 past the
  // line's left edge.
  ASSERT_EQ(
      content_->AddWord(nullptr, &context_, 30, 30, 10, 2, 0, 0, 0, 0, 0, &letter, false, false),
      CONTENT_DONE);
  ASSERT_EQ(content_->FlushLine(&context_, false, false), CONTENT_DONE);
  // Closes the first line, so the word added next starts the second one.
  ASSERT_EQ(content_->BreakLine(&context_, nullptr, true), CONTENT_DONE);
  ASSERT_EQ(
      content_->AddWord(nullptr, &context_, 30, 30, 10, 2, 0, 20, 600, 8, 0, &letter, false, false),
      CONTENT_DONE);
  // Closes the second line; without this its extents would still be the new-line defaults.
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  LineItem* plain = static_cast<LineItem*>(content_->Items().First());
  LineItem* tall = static_cast<LineItem*>(plain->NextItem());
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(plain->GetOverflowAbove(), 0);
  // A new line starts with 511 here and an extent to the right. Zero and cleared flags show that
  // closing the line replaced those defaults with its measured reach.
  EXPECT_EQ(plain->GetOverflowBelow(), 0);
  EXPECT_FALSE(plain->GetPaintWord() & (LINE_EXTENDS_LEFT | LINE_EXTENDS_RIGHT));
  EXPECT_EQ(tall->GetOverflowAbove(), 20);
  // The 600 passed for the second word is past what the field can hold, so it reads as 511.
  EXPECT_EQ(tall->GetOverflowBelow(), 511);
  EXPECT_TRUE(tall->GetPaintWord() & LINE_EXTENDS_LEFT);
}

}  // namespace
}  // namespace layout_test
