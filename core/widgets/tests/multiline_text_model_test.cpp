// The multi-line text model: paragraphs and the CR LF rule, offsets, the
// line table through inserts and deletes across breaks, wrapping with
// hanging spaces and soft hyphens, caret moves, undo records, painting,
// and out of memory leaving everything as before.
#include "core/widgets/multiline/multiline_text_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/widgets/testing/recording_text_view.h"

namespace {

// Counts or logs what the model reports and judges nothing itself; the tests read the counters and
// change params directly.
class ModelListener : public TextModelListener {
 public:
  void OnContentSizeChanged() override { ++size_changes; }
  void OnTextChanging() override { ++changing; }
  // Goes to this listener's own log, so invalidations never mix with the drawing calls counted in
  // view_.log.
  void InvalidateRect(const PixelRect& r) override { log.Add("InvalidateRect", r.x, r.y, r.width, r.height); }
  void OnSelectionChanged() override { ++selection_changes; }
  // Hands out the address of the live struct, so a test can change a setting such as wrap after
  // the model is built and have the next layout see it.
  TextLayoutParams* GetLayoutParams() override { return &params; }
  void SetDirection(int32_t) override {}

  TextLayoutParams params;
  ViewCallLog log;
  int size_changes = 0, changing = 0, selection_changes = 0;
};

class MultilineTextModelTest : public ::testing::Test {
 protected:
  // The expected pixel figures rest on these values and on the recording view's widths: 14 per
  // line, 7 for an ordinary letter and 11 for "W". The 200 pixel view holds 28 ordinary letters.
  void SetUp() override {
    listener_.params.view = &view_;
    listener_.params.font_height = 13;
    listener_.params.font_size = 12;
    model_.SetLineHeight(14);
    model_.SetViewSize(200, 100);
  }
  // A failed ASSERT inside a helper only returns from the helper, so the calling test carries on
  // after the failure is reported.
  void SetText(const std::u16string& text) {
    ASSERT_EQ(model_.SetText(text.c_str(), static_cast<int32_t>(text.size())), STATUS_OK);
  }
  // Replaces the selection if there is one, otherwise inserts at the caret. Passing false for
  // record keeps the edit out of the undo history.
  void Insert(const std::u16string& text, bool record = true) {
    ASSERT_EQ(model_.InsertText(text.c_str(), static_cast<int32_t>(text.size()), record, false), STATUS_OK);
  }
  // The buffer is filled with "?" first, so any place that CopyText leaves unwritten shows up in
  // the comparison. With hard_wrap set, the breaks made by wrapping are also written as CR LF.
  std::u16string Text(bool hard_wrap = false) {
    std::u16string out(static_cast<size_t>(model_.GetTextLength(hard_wrap)), u'?');
    model_.CopyText(out.data(), static_cast<int32_t>(out.size()), 0, hard_wrap);
    return out;
  }
  // Lists paragraphs in chain order without their breaks; an empty paragraph appears as an empty
  // string, so missing or extra blocks are noticed.
  std::vector<std::u16string> Blocks() {
    std::vector<std::u16string> out;
    for (TextBlock* b = model_.FirstBlock(); b != nullptr; b = b->NextBlock()) out.emplace_back(b->Chars());
    return out;
  }
  // Every block starts at the bottom of the one before, and the content
  // ends with the last.
  void ExpectGeometryHolds() {
    int32_t top = 0;
    for (TextBlock* b = model_.FirstBlock(); b != nullptr; b = b->NextBlock()) {
      EXPECT_EQ(b->Top(), top);
      // Height counts wrapped lines, not paragraphs: a block wrapped to three lines of 14 must be
      // 42 high.
      EXPECT_EQ(b->height, b->LineCount() * model_.GetLineHeight());
      top = b->Bottom();
    }
    EXPECT_EQ(model_.ContentHeight(), top);
  }

  RecordingTextView view_;
  ModelListener listener_;
  MultilineTextModel model_{&listener_};
};

// A lone LF, a lone CR and a CR LF pair each make one break. In "a\r\r\nb" the first CR stands
// alone and the second pairs with the LF, giving three blocks with an empty one in the middle. A
// trailing break leaves an empty last block, and empty text still has one block.
TEST_F(MultilineTextModelTest, EveryBreakReadsBackAsCrLf) {
  struct Case {
    std::u16string in;
    std::vector<std::u16string> blocks;
    std::u16string out;
  } cases[] = {
      {u"a\nb", {u"a", u"b"}, u"a\r\nb"},
      {u"a\rb", {u"a", u"b"}, u"a\r\nb"},
      {u"a\r\r\nb", {u"a", u"", u"b"}, u"a\r\n\r\nb"},
      {u"a\r\n", {u"a", u""}, u"a\r\n"},
      {u"", {u""}, u""},
  };
  for (const Case& c : cases) {
    SetText(c.in);
    EXPECT_EQ(Blocks(), c.blocks);
    EXPECT_EQ(Text(), c.out);
    // SetText leaves the caret at the end, counted in CR LF form: "a\nb" has three characters, but
    // the caret reads 4.
    EXPECT_EQ(model_.CaretOffset(), static_cast<int32_t>(c.out.size()));
    ExpectGeometryHolds();
  }
}

TEST_F(MultilineTextModelTest, OffsetsCountTwoForEachBreak) {
  SetText(u"a\nb");
  TextBlock* second = model_.FirstBlock()->NextBlock();
  EXPECT_EQ(model_.ToTextOffset(TextPosition{second, 0}), 3);
  // Between the CR and the LF is the end of the first block.
  EXPECT_EQ(model_.FromTextOffset(2), (TextPosition{model_.FirstBlock(), 1}));
  EXPECT_EQ(model_.FromTextOffset(3), (TextPosition{second, 0}));
  // An offset past the end is cut to the end of the last block.
  EXPECT_EQ(model_.FromTextOffset(99), (TextPosition{second, 1}));
  // Offset 2 is left out because it cannot make the round trip: it maps to the end of the first
  // block, which reads back as 1.
  for (int32_t offset : {0, 1, 3, 4}) EXPECT_EQ(model_.ToTextOffset(model_.FromTextOffset(offset)), offset);
  // Only the lone LF grows: 1 + 2 + 1 + 2 + 1 gives 7 from six characters.
  EXPECT_EQ(CrLfLength(u"a\nb\r\nc", 6), 7);
}

// Text before the caret stays with the first inserted piece and text after it joins the last. For
// "1\n2\n3" put at 1 in "abc", the caret follows the "3": "a1" is 2, a break makes 4, "2" makes 5,
// a break makes 7 and "3" makes 8.
TEST_F(MultilineTextModelTest, InsertingBreaksSplitsAndMergesBlocks) {
  struct Case {
    std::u16string before;
    int32_t caret;
    std::u16string inserted;
    std::vector<std::u16string> blocks;
    int32_t caret_after;
  } cases[] = {
      {u"abc", 0, u"x\n", {u"x", u"abc"}, 3},
      {u"abc", 0, u"\nx", {u"", u"xabc"}, 3},
      {u"abc", 1, u"1\n2\n3", {u"a1", u"2", u"3bc"}, 8},
      {u"ab\ncd", 5, u"\r", {u"ab", u"c", u"d"}, 7},
      {u"ab\ncd", 4, u"\r", {u"ab", u"", u"cd"}, 6},
  };
  for (const Case& c : cases) {
    SetText(c.before);
    // Caret offsets count the break as two, so in "ab\ncd" offset 4 is the start of "cd" and 5 is
    // between "c" and "d".
    model_.SetCaretOffset(c.caret);
    Insert(c.inserted);
    EXPECT_EQ(Blocks(), c.blocks);
    EXPECT_EQ(model_.CaretOffset(), c.caret_after);
    ExpectGeometryHolds();
  }
}

TEST_F(MultilineTextModelTest, DeletingAcrossBlocksJoinsHeadAndTail) {
  SetText(u"one\ntwo\nthree\nfour");
  // "three" starts at 5 + 5 = 10, so the selection ends after its "th". What is left of the first
  // block, "o", joins "ree".
  model_.SetSelection(1, 5 + 5 + 2, true);
  ASSERT_TRUE(model_.HasSelection());
  UniString selected;
  ASSERT_EQ(model_.GetSelectedText(&selected), STATUS_OK);
  EXPECT_EQ(std::u16string(selected.CStr()), u"ne\r\ntwo\r\nth");
  ASSERT_EQ(model_.DeleteSelection(true), STATUS_OK);
  EXPECT_EQ(Blocks(), (std::vector<std::u16string>{u"oree", u"four"}));
  EXPECT_EQ(model_.CaretOffset(), 1);
  EXPECT_FALSE(model_.HasSelection());
  ExpectGeometryHolds();
  // The removal is one record at its place, with the removed text.
  UndoRecord* record = model_.History().LastUndo();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->start, 1);
  // The span is in CR LF offsets and matches the length of the stored text: 12 - 1 is 11, with
  // both breaks counted as two.
  EXPECT_EQ(record->end, 12);
  EXPECT_EQ(std::u16string(record->text.CStr()), u"ne\r\ntwo\r\nth");
}

TEST_F(MultilineTextModelTest, TypingOverASelectionRecordsRemovalThenInsertion) {
  SetText(u"ab\ncd");
  model_.SetSelection(1, 5, true);
  Insert(u"X");
  EXPECT_EQ(Text(), u"aXd");
  // Replacing "b", the break and "c" takes two records, the removal and then the insertion, so the
  // last one is the "X".
  ASSERT_EQ(model_.History().UndoCount(), 2);
  EXPECT_TRUE(model_.History().LastUndo()->IsInsertion());
  Insert(u"Y");
  Insert(u"Z");
  // Keystrokes after it merge into its insertion.
  EXPECT_EQ(model_.History().UndoCount(), 2);
  EXPECT_EQ(std::u16string(model_.History().LastUndo()->text.CStr()), u"XYZ");
}

// Letters are 7 wide. At 40 pixels "aaa bbb" needs 49 and breaks after the space, which still
// fits, so the widest line is 28. A soft hyphen takes no width inside a line: "aa" and "bb" make
// 28. At a break it is drawn and measured, so "aa" with its hyphen fills the 21 pixels exactly.
TEST_F(MultilineTextModelTest, WrappingHangsSpacesAndShowsSoftHyphensOnlyAtBreaks) {
  struct Case {
    std::u16string text;
    int32_t view_width;
    std::u16string hard;
    int32_t widest;
  } cases[] = {
      {u"aaa bbb", 40, u"aaa \r\nbbb", 28},
      {u"aaa bbb", 200, u"aaa bbb", 49},
      // A space after a word that fills the line hangs at its end, past
      // the view, and widens nothing.
      {u"aaa bbb", 21, u"aaa \r\nbbb", 21},
      // A word wider than the view stays on its line.
      {u"abcdefghij", 21, u"abcdefghij", 70},
      {u"aa\u00adbb", 200, u"aa\u00adbb", 28},
      {u"aa\u00adbb", 21, u"aa\u00ad\r\nbb", 21},
  };
  for (const Case& c : cases) {
    // The width is set before the text, so SetText lays the lines out for this case's view.
    model_.SetViewSize(c.view_width, 100);
    SetText(c.text);
    EXPECT_EQ(Text(true), c.hard) << c.view_width;
    // Wrapping must not alter the text itself: read without hard_wrap, it has no added breaks and
    // keeps its soft hyphens.
    EXPECT_EQ(Text(false), c.text);
    EXPECT_EQ(model_.FirstBlock()->width, c.widest) << c.view_width;
    ExpectGeometryHolds();
  }
  // Without wrap everything is one line.
  listener_.params.wrap = false;
  // The same text at the same width took two lines above, so a single line here comes from the
  // wrap flag alone.
  model_.SetViewSize(21, 100);
  SetText(u"aaa bbb");
  EXPECT_EQ(model_.FirstBlock()->LineCount(), 1);
}

TEST_F(MultilineTextModelTest, RelayoutAfterAWidthChangeKeepsGeometry) {
  SetText(u"aaa bbb ccc\nddd eee\nfff");
  model_.SetViewSize(30, 100);
  // The text was laid out for 200 pixels, and Relayout applies the new width. At 30, "aaa " takes
  // 28 and the next word no longer fits, so the first paragraph gets one line for each of its
  // three words.
  ASSERT_EQ(model_.Relayout(false), STATUS_OK);
  EXPECT_EQ(model_.FirstBlock()->LineCount(), 3);
  ExpectGeometryHolds();
  model_.SetCaretOffset(0);
  Insert(u"x\ny");
  ExpectGeometryHolds();
  // The insertion made "x" and "yaaa bbb ccc". Offset 2 lies inside the new CR LF and 15 is the
  // end of the second block, so the deletion joins blocks that were split a moment ago and removes
  // wrapped lines with them.
  model_.SetSelection(2, 15, true);
  ASSERT_EQ(model_.DeleteSelection(false), STATUS_OK);
  ExpectGeometryHolds();
  EXPECT_EQ(model_.GetTextLength(false), static_cast<int32_t>(Text().size()));
}

// In "ab\ncd" the caret goes from 2, the end of "ab", straight to 4, the start of "cd", and back
// again; it must never rest at 3, between CR and LF. The same steps hold with the second argument
// set.
TEST_F(MultilineTextModelTest, CharacterMovesStepOverTheBreakAsOne) {
  SetText(u"ab\ncd");
  model_.SetCaretOffset(2);
  model_.MoveCharacter(true, false);
  EXPECT_EQ(model_.CaretOffset(), 4);
  model_.MoveCharacter(false, false);
  EXPECT_EQ(model_.CaretOffset(), 2);
  model_.SetCaretOffset(2);
  model_.MoveCharacter(true, true);
  EXPECT_EQ(model_.CaretOffset(), 4);
  model_.MoveCharacter(true, true);
  EXPECT_EQ(model_.CaretOffset(), 5);
  model_.MoveCharacter(false, true);
  model_.MoveCharacter(false, true);
  EXPECT_EQ(model_.CaretOffset(), 2);
  // At the ends nothing moves.
  model_.SetCaretOffset(0);
  model_.MoveCharacter(false, false);
  EXPECT_EQ(model_.CaretOffset(), 0);
}

TEST_F(MultilineTextModelTest, WordAndLineEdgeMoves) {
  model_.SetViewSize(60, 100);
  SetText(u"one two three four\nx");
  model_.SetCaretOffset(0);
  model_.MoveWord(true, false);
  EXPECT_EQ(model_.CaretOffset(), 4);
  model_.MoveToLineEdge(false, false);
  // "one two " fits 56 pixels: the first line ends after the space.
  EXPECT_EQ(model_.CaretOffset(), 8);
  // Offset 8 is both the end of the first line and the start of the second. The false affinity
  // keeps the caret on the first, which is why its y is 0 and the next move to the line start
  // gives 0 rather than 8.
  EXPECT_FALSE(model_.CaretAffinity());
  EXPECT_EQ(model_.CaretY(), 0);
  model_.MoveToLineEdge(true, false);
  EXPECT_EQ(model_.CaretOffset(), 0);
  // 18 is the end of the first paragraph, so the word move crosses the break and stops at the
  // start of "x", 20.
  model_.SetCaretOffset(18);
  model_.MoveWord(true, false);
  EXPECT_EQ(model_.CaretOffset(), 20);
  // "two" covers 4 to 7. The second call starts from 4, so a caret at a word's start must still
  // count as inside that word.
  model_.SetCaretOffset(5);
  model_.MoveToWordEdge(false);
  EXPECT_EQ(model_.CaretOffset(), 4);
  model_.MoveToWordEdge(true);
  EXPECT_EQ(model_.CaretOffset(), 7);
}

// The blocks start at offsets 0, 5, 16 and 18. A point picks its line by y / 14 and then the
// nearest character edge: y 30 is the empty third line, offset 16, and x 12 on the second line is
// closest to the edge at 11, after the "W". Points outside the content are cut to the nearest line
// and edge.
TEST_F(MultilineTextModelTest, HitTestAndCaretGeometryAgree) {
  SetText(u"abc\nWide line\n\nend");
  struct Case {
    ContentPoint point;
    int32_t offset;
  } cases[] = {{{0, 0}, 0},   {{9, 3}, 1},    {{500, 5}, 3},  {{12, 16}, 6},
               {{3, 30}, 16}, {{8, 44}, 19}, {{8, 900}, 19}, {{-5, -5}, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(model_.SetCaretFromPoint(c.point));
    EXPECT_EQ(model_.CaretOffset(), c.offset) << c.point.x << "," << c.point.y;
  }
  model_.SetCaretOffset(7);
  // Offset 7 is after "Wi", so x is 11 for the "W" plus 7 for the "i".
  EXPECT_EQ(model_.CaretX(), 11 + 7);
  EXPECT_EQ(model_.CaretY(), 14);
  // Up and down keep x where the lines allow it.
  ASSERT_TRUE(model_.SetCaretFromPoint(ContentPoint{model_.CaretX(), model_.CaretY() - 14}));
  // x 18 in "abc" is nearer the edge at 21 than the one at 14, so the caret goes after the "c".
  EXPECT_EQ(model_.CaretOffset(), 3);
}

TEST_F(MultilineTextModelTest, SelectAllAndSelectionRules) {
  SetText(u"ab\ncd");
  model_.SelectAll();
  // SetText must not report a selection change of its own, or the count would already be above
  // one.
  EXPECT_EQ(listener_.selection_changes, 1);
  int32_t start = 0, end = 0;
  model_.GetSelectionOffsets(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 6);
  EXPECT_EQ(model_.CaretOffset(), 6);
  // Offsets given in reverse still read back in order, start before end.
  model_.SetSelection(5, 1, true);
  model_.GetSelectionOffsets(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 5);
  model_.SetSelection(3, 3, true);
  EXPECT_FALSE(model_.HasSelection());
  // Offsets outside the text are accepted and cut to it, so 90 reads back as 6.
  model_.SetSelection(-4, 90, true);
  model_.GetSelectionOffsets(&start, &end);
  EXPECT_EQ(end, 6);
  model_.ClearSelection(true);
  // With nothing selected, the call makes a selection of its own range; the next one, starting
  // where this ended, moves the end on to 6.
  model_.ExtendSelection(1, 4);
  model_.GetSelectionOffsets(&start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 4);
  model_.ExtendSelection(4, 6);
  model_.GetSelectionOffsets(&start, &end);
  EXPECT_EQ(end, 6);
}

// Selection edges split each line into separately drawn runs, "a", "b", "c" and "d", hence four
// draws for two lines.
TEST_F(MultilineTextModelTest, PaintingFillsTheSelectionAndItsLineBreak) {
  SetText(u"ab\ncd");
  model_.SetSelection(1, 5, true);
  view_.log.Clear();
  model_.Paint(0x1, 0x2, 0x3, PixelRect{0, 0, 200, 100});
  int fills = 0, draws = 0;
  for (int i = 0; i < view_.log.Count(); ++i) {
    const ViewCall& call = view_.log.At(i);
    draws += call.Is("DrawString") ? 1 : 0;
    if (call.Is("FillRect")) ++fills;
  }
  EXPECT_EQ(draws, 4);
  // "b", the break after it (one average width at x 14), and "c".
  EXPECT_EQ(fills, 3);
  bool break_filled = false;
  for (int i = 0; i < view_.log.Count(); ++i) {
    const ViewCall& call = view_.log.At(i);
    // For these calls a, b and c are x, y and width: the break is filled just after "ab", at 2 * 7
    // = 14 on the first line.
    if (call.Is("FillRect") && call.a == 14 && call.b == 0 && call.c == 7) break_filled = true;
  }
  EXPECT_TRUE(break_filled);
  // Without a selection the caret is drawn.
  model_.ClearSelection(false);
  model_.SetCaretOffset(5);
  view_.log.Clear();
  model_.Paint(0x1, 0x2, 0x3, PixelRect{0, 0, 200, 100});
  // The last fill is the caret: after "c" at x 7, on the second line at y 14, one pixel wide.
  const ViewCall* caret = view_.log.Last("FillRect");
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->a, 7);
  EXPECT_EQ(caret->b, 14);
  EXPECT_EQ(caret->c, 1);
  // A clip below the first block skips its lines.
  view_.log.Clear();
  model_.Paint(0x1, 0x2, 0x3, PixelRect{0, 14, 200, 14});
  // With no selection to split it, "cd" is drawn as a single run.
  EXPECT_EQ(view_.log.CountOf("DrawString"), 1);
}

// A second paint of a screenful starts at the block the first one found;
// a selection that began above it is painted as before.
TEST_F(MultilineTextModelTest, RepaintingAScreenfulInsideASelectionDrawsTheSame) {
  std::u16string text;
  for (int line = 0; line < 40; ++line) text += u"line\n";
  SetText(text);
  model_.SetSelection(2 * 6, 30 * 6, true);
  const PixelRect clip{0, 20 * 14, 200, 5 * 14};
  view_.log.Clear();
  model_.Paint(0x1, 0x2, 0x3, clip);
  // Copies the calls out as strings, so the first paint can still be compared after the log is
  // cleared for the second.
  const auto calls = [this] {
    std::vector<std::string> out;
    for (int i = 0; i < view_.log.Count(); ++i) {
      const ViewCall& c = view_.log.At(i);
      out.push_back(std::string(c.name) + " " + std::to_string(c.a) + " " + std::to_string(c.b) + " " +
                    std::to_string(c.c) + " " + std::to_string(c.d) + " " + std::to_string(c.e));
    }
    return out;
  };
  const std::vector<std::string> first = calls();
  view_.log.Clear();
  model_.Paint(0x1, 0x2, 0x3, clip);
  EXPECT_EQ(calls(), first);
  EXPECT_GE(view_.log.CountOf("FillRect"), 5);
  // Offsets still read right from the block painting left behind.
  EXPECT_EQ(model_.ToTextOffset(model_.FromTextOffset(21 * 6 + 2)), 21 * 6 + 2);
  EXPECT_EQ(model_.ToTextOffset(model_.FromTextOffset(3)), 3);
  // A position a few blocks before the last one looked up.
  const TextPosition earlier = model_.FromTextOffset(18 * 6 + 1);
  (void)model_.FromTextOffset(20 * 6);
  EXPECT_EQ(model_.ToTextOffset(earlier), 18 * 6 + 1);
  EXPECT_EQ(model_.ToTextOffset(model_.FromTextOffset(20 * 6)), 20 * 6);
  // Offsets just before it are found walking back; one between CR and LF
  // stands for the end of its line.
  EXPECT_EQ(model_.ToTextOffset(model_.FromTextOffset(19 * 6 + 2)), 19 * 6 + 2);
  (void)model_.FromTextOffset(20 * 6);
  EXPECT_EQ(model_.ToTextOffset(model_.FromTextOffset(18 * 6 + 5)), 18 * 6 + 4);
  (void)model_.FromTextOffset(20 * 6);
  EXPECT_EQ(model_.ToTextOffset(model_.FromTextOffset(19 * 6)), 19 * 6);
}

// Hundreds of paragraphs, edited near the start, the middle and the end
// with pastes and deletions of many paragraphs: offsets, tops, hit tests
// and the content width follow a plain copy of the text.
TEST_F(MultilineTextModelTest, LongTextsKeepOffsetsAndPlacesThroughLargeEdits) {
  std::u16string mirror;
  for (int i = 0; i < 300; ++i) {
    if (i > 0) mirror += u"\r\n";
    // Every seventh paragraph is a single long word, which wrapping cannot split; the rest have
    // zero to four letters, so empty blocks are spread through the text.
    mirror += i % 7 == 0 ? std::u16string(60, u'w') : std::u16string(static_cast<size_t>(i % 5), u'a');
  }
  SetText(mirror);
  std::u16string many_lines;
  for (int i = 0; i < 150; ++i) many_lines += u"p\r\n";
  // A from of -1 means the end of the text as it stands when that edit runs. The offsets worked
  // out from mirror.size() are fixed here, before the first edit changes the length.
  struct Edit {
    int32_t from, to;
    std::u16string text;
  } edits[] = {
      {3, 3, u"x"},
      {10, 10, many_lines},
      {5, 400, u""},
      {0, 0, many_lines + many_lines},
      {static_cast<int32_t>(mirror.size()) / 2, static_cast<int32_t>(mirror.size()) / 2 + 300, u"q\r\nr"},
      {0, 700, u""},
      {-1, -1, many_lines},
      {2, 3, u"\r\n"},
  };
  for (const Edit& edit : edits) {
    const int32_t from = edit.from < 0 ? static_cast<int32_t>(mirror.size()) : edit.from;
    const int32_t to = std::min(edit.to < 0 ? from : edit.to, static_cast<int32_t>(mirror.size()));
    model_.SetSelection(from, to, true);
    // Equal offsets select nothing, so the caret has to be placed separately for the insertion to
    // land at from.
    if (from == to) model_.SetCaretOffset(from);
    if (edit.text.empty()) {
      ASSERT_EQ(model_.DeleteSelection(false), STATUS_OK);
    } else {
      Insert(edit.text, false);
    }
    // The same edit is made on the plain string, whose breaks are already CR LF, so model offsets
    // can be used as string indexes.
    mirror.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), edit.text);
    SCOPED_TRACE(testing::Message() << "edit at " << from);
    ASSERT_EQ(Text(), mirror);
    ExpectGeometryHolds();
    // Content is never narrower than the view, so the search for the widest block starts from the
    // view's width.
    int32_t start = 0, widest = model_.ViewWidth();
    for (TextBlock* b = model_.FirstBlock(); b != nullptr; b = b->NextBlock()) {
      // Position 1 is asked for even in an empty block; the result is simply the block's start
      // plus one.
      ASSERT_EQ(model_.ToTextOffset(TextPosition{b, 1}), start + 1);
      // This offset is inside the block's CR LF and must give the block's end. For the last block
      // it is past the text and is cut to the same place.
      ASSERT_EQ(model_.FromTextOffset(start + b->Length() + 1), (TextPosition{b, b->Length()}));
      bool affinity = false;
      // A point at a block's top belongs to that block, not to the one ending there; a block
      // without height gives way to the next.
      ASSERT_EQ(model_.HitTest(ContentPoint{0, b->Top()}, &affinity).block, b->height > 0 ? b : b->NextBlock());
      start += b->Length() + 2;
      widest = std::max(widest, b->width);
    }
    EXPECT_EQ(model_.ContentWidth(), widest);
  }
}

TEST_F(MultilineTextModelTest, OutOfMemoryLeavesTextCaretSelectionAndHistory) {
  // Snapshots go into fixed buffers: the sweep fails every allocation.
  auto check = [&](auto&& change) {
    SweepAllocationFailures([&] {
      uni_char before[64] = {};
      const int32_t before_length = model_.CopyText(before, 64, 0, false);
      const int32_t caret = model_.CaretOffset();
      const int32_t records = model_.History().UndoCount();
      const int32_t cost = model_.History().TotalCost();
      int32_t start = 0, end = 0;
      model_.GetSelectionOffsets(&start, &end);
      const Status status = change();
      // Only a failed attempt must leave everything as it was; a successful one is free to change
      // the text.
      if (status.IsError()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        uni_char after[64] = {};
        EXPECT_EQ(model_.CopyText(after, 64, 0, false), before_length);
        // Both buffers start zeroed, so comparing all 64 units also covers the unused tail.
        EXPECT_EQ(std::char_traits<char16_t>::compare(after, before, 64), 0);
        EXPECT_EQ(model_.CaretOffset(), caret);
        EXPECT_EQ(model_.History().UndoCount(), records);
        // Cost is checked as well as the count, because text merged into an existing record would
        // leave the count the same.
        EXPECT_EQ(model_.History().TotalCost(), cost);
        int32_t s = 0, e = 0;
        model_.GetSelectionOffsets(&s, &e);
        EXPECT_EQ(s, start);
        EXPECT_EQ(e, end);
        ExpectGeometryHolds();
      }
    });
  };
  SetText(u"one\ntwo\nthree");
  model_.SetCaretOffset(2);
  // Leaves an insertion record ending at the caret, the state in which the next typed character is
  // merged into it.
  Insert(u"x");
  check([&] { return model_.InsertText(u"y", 1, true, false); });
  // The text mixes a lone LF with a CR LF, so this insertion also has to create new blocks before
  // it can succeed.
  check([&] { return model_.InsertText(u"p\nq\r\nr", 6, true, false); });
  model_.SetSelection(1, 9, true);
  // Typing over a selection is a removal and an insertion; if either runs out of memory, the
  // selected text and its selection must still be there.
  check([&] { return model_.InsertText(u"z", 1, true, false); });
  // Selected again because the replacement just tried uses up the selection once it succeeds.
  model_.SetSelection(1, 9, true);
  check([&] { return model_.DeleteSelection(true); });
  // Replacing the whole text is held to the same rule: the old text, caret and history stay until
  // the new text is in place.
  check([&] { return model_.SetText(u"new\ntext", 8); });
}

}  // namespace
