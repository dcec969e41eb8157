// One line of widget text: runs and their order, masking and reveal, case,
// measuring with tabs, hit testing against the caret, painting with
// selection, clipping and scrolling, and out of memory keeping old runs.
#include "core/widgets/text/widget_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/text/text_run_hooks.h"

namespace {

class WidgetTextTest : public ::testing::Test {
 protected:
  void SetUp() override { owner_.view = &view_; }
  void Set(const char16_t* text) { ASSERT_EQ(text_.SetText(text, &owner_), STATUS_OK); }
  RecordingTextView view_;
  FakeTextOwner owner_;
  WidgetText text_;
};

TEST_F(WidgetTextTest, EmptyTextMeasuresZeroAndTakesTheDefaultFontHeight) {
  Set(u"");
  EXPECT_EQ(text_.GetWidth(), 0);
  EXPECT_EQ(text_.GetLineHeight(), 12);
  EXPECT_EQ(text_.HitTest(PixelRect{0, 0, 100, 20}, 50), 0);
  view_.has_default_font = false;
  Set(nullptr);
  EXPECT_EQ(text_.Measure(), STATUS_NO_MEMORY);
}

TEST_F(WidgetTextTest, TabRunReachesTheNextStopOfEightAverageWidths) {
  Set(u"a\tb");
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  const TextRunArray& runs = text_.Runs();
  ASSERT_EQ(runs.Count(), 3);
  EXPECT_TRUE(runs.GetRun(1).Has(TextRun::TAB));
  EXPECT_EQ(runs.GetRun(1).length, 1);
  EXPECT_EQ(runs.GetRun(1).Width(), 56 - 7);
  EXPECT_EQ(text_.GetWidth(), 56 + 7);
  EXPECT_EQ(text_.GetLineHeight(), 13);
  // A font that reports no average width still stops every 56 units.
  EXPECT_EQ(GetTabWidth(10, 0), 46);
  EXPECT_EQ(GetTabWidth(10, 5), 30);
  EXPECT_EQ(GetTabWidth(40, 5), 40);
}

TEST_F(WidgetTextTest, RunsHoldAtMostSixtyThreeCharactersAndAddUpToTheText) {
  std::u16string line(100, u'a');
  line += u" bb\u05d0\u05d1 12";
  Set(line.c_str());
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  const TextRunArray& runs = text_.Runs();
  int32_t next = 0;
  for (int32_t i = 0; i < runs.Count(); ++i) {
    EXPECT_EQ(runs.GetRun(i).start, next);
    EXPECT_LE(runs.GetRun(i).length, TextRun::MAX_LENGTH);
    next += runs.GetRun(i).length;
  }
  EXPECT_EQ(next, static_cast<int32_t>(line.size()));
  EXPECT_EQ(runs.GetRun(0).length, 63);
}

TEST_F(WidgetTextTest, MaskShowsTheRevealedCharacterOnly) {
  text_.SetMasked(true);
  Set(u"secret");
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"******");
  text_.RevealChar(3);
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"**c***");
  text_.HideRevealedChar();
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"******");
  EXPECT_EQ(std::u16string(text_.GetText()), u"secret");
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  EXPECT_EQ(text_.Runs().Count(), 6);
}

TEST_F(WidgetTextTest, CaseTransformKeepsTheTextAsSet) {
  owner_.transform = 2;
  Set(u"Mixed");
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"MIXED");
  EXPECT_EQ(std::u16string(text_.GetText()), u"Mixed");
  owner_.transform = 3;
  Set(u"Mixed");
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"mixed");
}

// An editor keeps one widget text and changes it in place: what shows
// follows the mask and the case transform, and a shortage changes nothing.
TEST_F(WidgetTextTest, EditsInPlaceKeepTheShownCopyInStep) {
  struct Case {
    bool masked;
    int32_t transform;
    const char16_t* shown;  // of "abXYcd" after the edits
  } cases[] = {
      {false, 0, u"abXYcd"}, {true, 0, u"******"}, {false, 2, u"ABXYCD"}, {true, 3, u"******"}};
  for (const Case& c : cases) {
    WidgetText text;
    owner_.transform = c.transform;
    text.SetMasked(c.masked);
    ASSERT_EQ(text.SetText(u"a", &owner_), STATUS_OK);
    UniString whole;
    ASSERT_EQ(whole.Set(u"abcd"), STATUS_OK);
    ASSERT_EQ(text.TakeText(&whole), STATUS_OK);
    ASSERT_EQ(text.InsertText(2, u"XYZ", 3), STATUS_OK);
    text.DeleteText(4, 1);
    EXPECT_EQ(std::u16string(text.GetText()), u"abXYcd");
    EXPECT_EQ(std::u16string(text.GetDisplayText()), c.shown);
    EXPECT_EQ(text.Length(), 6);
    const std::u16string shown = text.GetDisplayText();
    const uint64_t failures = SweepAllocationFailures([&] {
      const Status status = text.InsertText(0, u"more", 4);
      if (status.IsOk()) {
        text.DeleteText(0, 4);
        return;
      }
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(std::u16string(text.GetText()), u"abXYcd");
      EXPECT_EQ(std::u16string(text.GetDisplayText()), shown);
    });
    EXPECT_GT(failures, 0u);
  }
  owner_.transform = 0;
}

TEST_F(WidgetTextTest, AMaskedTextNeverShowsInClearAndACaseChangeIsFollowed) {
  Set(u"secret");
  CoreAllocator::FailNthAllocation(1, true);
  text_.SetMasked(true);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(std::u16string(text_.GetText()), u"secret");
  EXPECT_EQ(std::u16string(text_.GetDisplayText()).find(u's'), std::u16string::npos);
  // The next edit makes the shown copy again.
  ASSERT_EQ(text_.InsertText(6, u"!", 1), STATUS_OK);
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"*******");
  text_.SetMasked(false);
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"secret!");

  // The owner's transform is taken up at the next measure, without a new text.
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  owner_.transform = 2;
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"SECRET!");
  owner_.transform = 0;
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  EXPECT_EQ(std::u16string(text_.GetDisplayText()), u"secret!");
  // So are a new font and a new direction: the runs are laid out again.
  view_.log.Clear();
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  EXPECT_EQ(view_.log.CountOf("SetFont"), 0);
  owner_.font.size = 24;
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  ASSERT_NE(view_.log.Last("SetFont"), nullptr);
  EXPECT_EQ(view_.log.Last("SetFont")->b, 24);
  view_.log.Clear();
  owner_.right_to_left = true;
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  EXPECT_GT(view_.log.CountOf("SetFont"), 0);
  owner_.right_to_left = false;
  owner_.font.size = 12;
}

TEST_F(WidgetTextTest, CaretXHitTestsBackToItsIndex) {
  const PixelRect rect{5, 0, 200, 20};
  // The last line ends in a tab that reaches its stop one pixel on.
  for (const char16_t* line : {u"aWb c\tde", u".WWaaW\t"}) {
    Set(line);
    for (int32_t index = 0; index <= text_.Length(); ++index) {
      const int32_t x = text_.GetCaretX(rect, index, false);
      EXPECT_EQ(text_.HitTest(rect, x), index) << index;
    }
  }
  Set(u"aWb c\tde");
  EXPECT_EQ(text_.GetCaretX(rect, 2, false), 5 + 7 + 11);
  // Past the end answers the length; before the start 0.
  EXPECT_EQ(text_.HitTest(rect, 1000), text_.Length());
  EXPECT_EQ(text_.HitTest(rect, -40), 0);
}

TEST_F(WidgetTextTest, AlignmentAndIndentPlaceTheOrigin) {
  Set(u"abcd");
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  int32_t x = 0, used = 0;
  struct Case {
    int32_t alignment, indent;
    bool rtl;
    int32_t x;
  } cases[] = {{0, 0, false, 10},
               {1, 0, false, 10 + 50 - 14},
               {2, 0, false, 10 + 100 - 28},
               {0, 4, false, 14},
               {2, 4, true, 10 + 100 - 32}};
  for (const Case& c : cases) {
    owner_.alignment = c.alignment;
    owner_.indent = c.indent;
    owner_.right_to_left = c.rtl;
    text_.GetTextOrigin(PixelRect{10, 0, 100, 20}, &x, &used);
    EXPECT_EQ(x, c.x) << c.alignment << " " << c.indent;
  }
}

TEST_F(WidgetTextTest, RightToLeftLineKeepsDigitsLeftToRight) {
  owner_.right_to_left = true;
  Set(u"\u05d0\u05d1\u05d2 123");
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  const TextRunArray& runs = text_.Runs();
  const TextRun& digits = runs.GetRun(runs.Count() - 1);
  EXPECT_EQ(digits.Level() % 2, 0);
  EXPECT_EQ(runs.GetRun(0).Level(), 1);
  // The digits show leftmost, the Hebrew at the right end.
  EXPECT_EQ(runs.GetVisualRun(0).start, digits.start);
  text_.Paint(PixelRect{0, 0, 200, 20}, &view_, 0, -1, false, false, 0, false);
  int with_flag = 0, digits_plain = 0;
  for (int i = 0; i < view_.log.Count(); ++i) {
    const ViewCall& call = view_.log.At(i);
    if (!call.Is("DrawString")) continue;
    if (call.e == u'1') digits_plain += call.d == 0 ? 1 : 0;
    if (call.e == 0x05d0) with_flag += call.d == TextDrawingView::DRAW_RIGHT_TO_LEFT ? 1 : 0;
  }
  EXPECT_EQ(digits_plain, 1);
  EXPECT_EQ(with_flag, 1);
  // A right-to-left run maps its characters mirrored.
  int32_t visual_run = -1, position = -1;
  runs.LogicalToVisual(1, false, &visual_run, &position);
  bool at_start = false;
  EXPECT_EQ(runs.VisualToLogical(visual_run, position, &at_start), 1);
}

TEST_F(WidgetTextTest, SelectionEndsAreKeptInTheText) {
  Set(u"abcd");
  struct Case {
    int32_t a, b, start, end;
  } cases[] = {{5, 2, -1, -1}, {-3, 2, 0, 2}, {1, 9, 1, 4}, {3, 3, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(text_.SetSelection(c.a, c.b), 4);
    EXPECT_EQ(text_.SelectionStart(), c.start);
    EXPECT_EQ(text_.SelectionEnd(), c.end);
  }
  text_.ClearSelection();
  text_.ExtendSelection(2, -1);
  EXPECT_EQ(text_.SelectionStart(), 1);
  EXPECT_EQ(text_.SelectionEnd(), 2);
  text_.ExtendSelection(1, -1);
  EXPECT_EQ(text_.SelectionStart(), 0);
}

TEST_F(WidgetTextTest, WideTextIsClippedAndScrolledNotShortened) {
  Set(u"abcdefghijklmnop");
  text_.Paint(PixelRect{0, 0, 30, 20}, &view_, 0x10, 3, false, false, 20, false);
  const ViewCall* clip = view_.log.Last("BeginClipping");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->c, 30);
  const ViewCall* draw = view_.log.Last("DrawString");
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->a, -20);
  EXPECT_EQ(draw->c, 16);
  // The caret bar: scrolled with the text, one unit wide, centred line.
  const ViewCall* caret = view_.log.Last("FillRect");
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->a, 21 - 20);
  EXPECT_EQ(caret->c, 1);
  EXPECT_EQ(view_.dx, 0);
}

TEST_F(WidgetTextTest, SelectionPaintsInTheFocusColoursAndHidesTheCaret) {
  Set(u"abcd");
  text_.SetSelection(1, 3);
  owner_.focused = false;
  text_.Paint(PixelRect{0, 0, 100, 20}, &view_, 0x10, 2, false, false, 0, false);
  EXPECT_NE(view_.log.Last("SetColor"), nullptr);
  bool filled_selection = false;
  for (int i = 0; i + 1 < view_.log.Count(); ++i) {
    const ViewCall& call = view_.log.At(i);
    if (call.Is("SetColor") && call.a == 0x100 + 14 && view_.log.At(i + 1).Is("FillRect")) {
      EXPECT_EQ(view_.log.At(i + 1).a, 7);
      EXPECT_EQ(view_.log.At(i + 1).c, 14);
      filled_selection = true;
    }
  }
  EXPECT_TRUE(filled_selection);
  EXPECT_EQ(view_.log.CountOf("FillRect"), 1);
}

TEST_F(WidgetTextTest, CompositionUnderlinesInRedAndItsClauseIsSelected) {
  Set(u"abcdef");
  ImeComposition ime;
  ime.Init();
  text_.SetComposition(&ime);
  text_.SetCompositionRange(1, 3);
  text_.SetTargetClauseRange(2, 1);
  text_.Paint(PixelRect{0, 0, 100, 20}, &view_, 0, 4, false, false, 0, false);
  bool red = false;
  for (int i = 0; i + 1 < view_.log.Count(); ++i) {
    if (view_.log.At(i).Is("SetColor") && view_.log.At(i).a == 0xFF &&
        view_.log.At(i + 1).Is("FillRect")) {
      EXPECT_EQ(view_.log.At(i + 1).a, 7);
      EXPECT_EQ(view_.log.At(i + 1).c, 21);
      EXPECT_EQ(view_.log.At(i + 1).d, 1);
      red = true;
    }
  }
  EXPECT_TRUE(red);
  text_.ClearComposition();
}

TEST_F(WidgetTextTest, OutOfMemoryEmptiesTheTextOrKeepsTheOldRuns) {
  SweepAllocationFailures([&] {
    WidgetText text;
    text.SetMasked(true);
    const Status status = text.SetText(u"password", &owner_);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(text.Length(), 0);
    }
  });
  Set(u"first words");
  ASSERT_EQ(text_.Measure(), STATUS_OK);
  const int32_t old_count = text_.Runs().Count();
  TextRunArray& runs = const_cast<TextRunArray&>(text_.Runs());
  const uint64_t failures = SweepAllocationFailures([&] {
    const Status status =
        runs.Layout(u"other text with more runs", 25, false, false, true, 0, 0, true);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(runs.Count(), old_count);
    }
  });
  EXPECT_GT(failures, 0u);
  EXPECT_GT(runs.Count(), old_count);
}

}  // namespace
