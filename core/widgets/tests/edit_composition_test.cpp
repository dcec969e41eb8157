// The single-line field's input-method composition (kept in the text from
// the first update to a commit or cancel, one undo step each update) and
// its ghost text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/text/ime_composition.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Tests read the count just before the step they check and compare the difference, because the
// edits that set up a case may also be counted.
class ChangeCount : public UiControlListener {
 public:
  void OnChange(UiControl*, int32_t) override { ++changes; }
  int changes = 0;
};

// Gives each test one 100 by 20 field at the document's origin and an ImeComposition that plays
// the input method. The field holds raw pointers to members of this fixture, so it must be the
// first of them to go.
class EditCompositionTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    widgets_.SetTextMeasure(&measure_);
    ASSERT_EQ(EditWidget::Create(&edit_), STATUS_OK);
    edit_->SetDocumentView(&view_);
    edit_->SetDocumentPosition(0, 0);
    edit_->SetRect(PixelRect{0, 0, 100, 20}, false);
    edit_->SetListener(&listener_, true);
    ime_.Init();
  }
  void TearDown() override {
    // Destroys the field while the view, the measure and the listener it was given still exist,
    // and before the base fixture takes down its own state.
    edit_.reset();
    WidgetFixture::TearDown();
  }
  // Plays one message from the input method: the new text and caret go into ime_, then the field
  // is told to read them. It does not check that a composition was started, so tests also call it
  // on a field that is detached or read-only.
  void Compose(const char16_t* text, int32_t caret) {
    const int32_t length = static_cast<int32_t>(std::u16string(text).size());
    ASSERT_EQ(ime_.SetText(text, length), STATUS_OK);
    ime_.SetCaret(caret);
    edit_->UpdateComposition();
  }
  // Copying into a std::u16string makes a comparison with a char16_t literal compare the
  // characters and not two pointers.
  std::u16string Text() const { return edit_->Text(); }

  FixedAdvanceMeasure measure_;
  ChangeCount listener_;
  ImeComposition ime_;
  Own<EditWidget> edit_;
};

// In the first case "xy" goes into "abcd" at 2, then "xyz" takes its place and does not follow it,
// which gives "abxyzcd". The field's caret is the start of the composition plus the composition's
// own caret, 2 + 1 = 3.
TEST_F(EditCompositionTest, EachUpdateReplacesTheLastAndCancelTakesItOut) {
  struct Case {
    const char16_t* before;
    // A selection is set only when select_end is above select_start. In the third case the
    // composition then starts at 1, where the selection began, and not at caret 0.
    int32_t caret, select_start, select_end;
    // With "abcd" and a maximum of 5 there is room for one character, so "xyz" is cut to "x". The
    // full "abcde" leaves no room, so nothing goes in.
    int32_t max_length;
    const char16_t* first;
    const char16_t* second;
    const char16_t* composed;  // after the second update
    // The caret is held within what was really composed: where nothing fits or the second update
    // is empty, it stays at the start of the composition although the composition's caret is 1.
    int32_t caret_after;       // the composition caret is 1
    const char16_t* cancelled;
  } cases[] = {
      {u"abcd", 2, 0, 0, 65530, u"xy", u"xyz", u"abxyzcd", 3, u"abcd"},
      {u"abcd", 4, 0, 0, 65530, u"x", u"", u"abcd", 4, u"abcd"},
      // A selection goes once; only the composition comes out again.
      {u"abcd", 0, 1, 3, 65530, u"Q", u"QR", u"aQRd", 2, u"ad"},
      // The room left cuts every update.
      {u"abcd", 2, 0, 0, 5, u"x", u"xyz", u"abxcd", 3, u"abcd"},
      {u"abcde", 5, 0, 0, 5, u"x", u"xy", u"abcde", 5, u"abcde"},
  };
  for (const Case& c : cases) {
    // Names the case by the first four characters of its result, so each composed text in the
    // table must have at least four.
    SCOPED_TRACE(std::string(c.composed, c.composed + 4));
    ASSERT_EQ(edit_->ReplaceText(c.before, true), STATUS_OK);
    edit_->SetMaxLength(c.max_length);
    edit_->SetCaretPosition(c.caret);
    // Set after the caret, so that the selection is what the composition finds when it starts.
    if (c.select_end > c.select_start) edit_->SetSelection(c.select_start, c.select_end);
    edit_->StartComposition(&ime_, 0);
    // Starting only attaches ime_; the field composes from the first update on. From the second
    // case on ime_ still holds the text "late" of the case before, and that must not count.
    EXPECT_FALSE(edit_->IsComposing());
    Compose(c.first, 1);
    EXPECT_TRUE(edit_->IsComposing());
    Compose(c.second, 1);
    EXPECT_EQ(Text(), c.composed);
    EXPECT_EQ(edit_->GetCaretPosition(), c.caret_after);
    // Expected even in the cases whose text ends up the same as before the composition.
    EXPECT_TRUE(edit_->ChangedSinceFocus());
    // Cancelling takes out the composed text but does not bring back a selection it replaced:
    // "aQRd" becomes "ad", not "abcd".
    edit_->CancelComposition(true);
    EXPECT_EQ(Text(), c.cancelled);
    EXPECT_FALSE(edit_->IsComposing());
    // Detached: a later update changes nothing.
    Compose(u"late", 0);
    EXPECT_EQ(Text(), c.cancelled);
  }
}

// Each update first takes back the undo step of the one before it. An empty update therefore needs
// a step of its own; without one the next update would take back the typed "ab" and leave just
// "x".
TEST_F(EditCompositionTest, AnEmptyUpdateStillTakesOneUndoStepSoTypingBeforeItStays) {
  ASSERT_EQ(edit_->ReplaceText(u"", true), STATUS_OK);
  ASSERT_EQ(edit_->InsertText(u"a", false), STATUS_OK);
  ASSERT_EQ(edit_->InsertText(u"b", false), STATUS_OK);
  edit_->StartComposition(&ime_, 0);
  Compose(u"", 0);
  Compose(u"x", 1);
  EXPECT_EQ(Text(), u"abx");
  // The other order: the empty update now follows a real one, and the cancel after it has an empty
  // step to take back, so "ab" must survive that too.
  Compose(u"", 0);
  EXPECT_EQ(Text(), u"ab");
  edit_->CancelComposition(true);
  EXPECT_EQ(Text(), u"ab");
}

// After "xy" is composed behind "ab", a backspace leaves "abx" and makes that plain typed text.
// The next update then adds "z" at the caret for "abxz", and cancelling goes back to "abx", not to
// "ab".
TEST_F(EditCompositionTest, AnOtherEditWhileComposingKeepsTheComposedTextAsTyped) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. A new kind of edit
    // is added as one more row.
    Status (*edit)(EditWidget*);
    const char16_t* edited;
    const char16_t* recomposed;  // after an update to "z"
  } cases[] = {
      {"backspace", [](EditWidget* e) { return e->DeleteCharacters(-1, 1); }, u"abx", u"abxz"},
      {"typing", [](EditWidget* e) { return e->InsertText(u"!", false); }, u"abxy!", u"abxy!z"},
      {"set text", [](EditWidget* e) { return e->ReplaceText(u"new", true); }, u"new", u"newz"},
      {"clear", [](EditWidget* e) { return e->ClearText(); }, u"", u"z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the text leaves the caret at its end, and the expected "abxy" relies on that, since
    // no caret position is set here.
    ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);
    edit_->StartComposition(&ime_, 0);
    Compose(u"xy", 2);
    ASSERT_EQ(Text(), u"abxy");
    ASSERT_EQ(c.edit(edit_.get()), STATUS_OK);
    EXPECT_EQ(Text(), c.edited);
    // The edit ends the composition but leaves ime_ attached, so the next Compose works without
    // another StartComposition. CancelComposition, by contrast, detaches it, which is why every
    // round starts again.
    EXPECT_FALSE(edit_->IsComposing());
    // A new composition starts at the caret; cancelling takes out only it.
    Compose(u"z", 1);
    EXPECT_EQ(Text(), c.recomposed);
    edit_->CancelComposition(true);
    EXPECT_EQ(Text(), c.edited);
  }
}

TEST_F(EditCompositionTest, ARestartLeavesTheLastCompositionAsTypedAndStartsAtTheCaret) {
  ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);
  edit_->SetCaretPosition(0);
  edit_->StartComposition(&ime_, 0);
  Compose(u"xy", 2);
  ASSERT_EQ(Text(), u"xyab");
  // "xyab" has four characters, so 4 is its end, well away from the "xy" composed at 0. A restart
  // that kept the old place would show in the anchor.
  edit_->SetCaretPosition(4);
  edit_->StartComposition(&ime_, 0);
  // The anchor is already at the caret before the first update of the new composition.
  EXPECT_EQ(edit_->GetCompositionAnchor(), 4);
  Compose(u"z", 1);
  EXPECT_EQ(Text(), u"xyabz");
  // Takes out "z" alone; the "xy" of the first composition has become typed text.
  edit_->CancelComposition(true);
  EXPECT_EQ(Text(), u"xyab");
}

TEST_F(EditCompositionTest, ACommitKeepsTheTextTellsOneChangeAndEmptiesTheComposition) {
  ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);
  edit_->SetCaretPosition(1);
  edit_->StartComposition(&ime_, 0);
  // A composition caret of 0 leaves the field's caret at 1, before the composed text. The caret at
  // 4 after the commit, 1 + 3, is therefore the commit's own doing.
  Compose(u"xyz", 0);
  // Gives the clause a length other than zero, so that the check after the commit can see it being
  // cleared.
  ime_.SetTargetClause(1, 2);
  // Read after the update, so that the difference counts what the commit tells and not what
  // composing told.
  const int before = listener_.changes;
  edit_->CommitComposition();
  EXPECT_EQ(Text(), u"axyzb");
  EXPECT_EQ(edit_->GetCaretPosition(), 4);
  EXPECT_EQ(edit_->GetCompositionAnchor(), 4);
  EXPECT_FALSE(edit_->IsComposing());
  EXPECT_EQ(listener_.changes, before + 1);
  // The commit empties the caller's ImeComposition itself, text, caret and clause, so that old
  // text is not composed again by the next update.
  EXPECT_EQ(ime_.GetTextLength(), 0);
  EXPECT_EQ(ime_.GetCaret(), 0);
  EXPECT_EQ(ime_.GetTargetClauseLength(), 0);
  // The committed text is one undo step.
  ASSERT_EQ(edit_->Undo(false), STATUS_OK);
  EXPECT_EQ(Text(), u"ab");
}

// This kind works on the whole field: its text becomes the composition and the anchor is 0,
// wherever the caret was. "olden" and then "new" each replace everything, where kind 0 would add
// them at the caret.
TEST_F(EditCompositionTest, KindTwoComposesTheWholeText) {
  ASSERT_EQ(edit_->ReplaceText(u"old", true), STATUS_OK);
  edit_->StartComposition(&ime_, EditWidget::COMPOSITION_REPLACES_ALL);
  // The input method starts from the field's present text, which StartComposition writes into
  // ime_.
  EXPECT_EQ(std::u16string(ime_.GetText()), u"old");
  EXPECT_EQ(edit_->GetCompositionAnchor(), 0);
  Compose(u"olden", 5);
  EXPECT_EQ(Text(), u"olden");
  Compose(u"new", 3);
  EXPECT_EQ(Text(), u"new");
  edit_->CommitComposition();
  EXPECT_EQ(Text(), u"new");
  EXPECT_EQ(edit_->GetCaretPosition(), 3);
}

// Start, update and commit are all called, since each of them has to leave a read-only field
// alone.
TEST_F(EditCompositionTest, AReadOnlyFieldTakesNoComposition) {
  ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);
  edit_->SetReadOnly(true);
  edit_->StartComposition(&ime_, 0);
  Compose(u"x", 1);
  edit_->CommitComposition();
  EXPECT_EQ(Text(), u"ab");
  EXPECT_FALSE(edit_->IsComposing());
}

// Fails one allocation of a single update in turn, the first, then the second and so on, until an
// update runs through without reaching the failing one. Whatever point it stops at, the field must
// hold a whole composition or none, never a part.
TEST_F(EditCompositionTest, AnUpdateOutOfMemoryKeepsTheLastCompositionOrNoneAndTheNextOneHolds) {
  int failed_runs = 0;
  for (uint64_t nth = 1; nth < 200; ++nth) {
    ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);
    // A run that left through the continue below still has its composition attached; this drops it
    // before the next start.
    edit_->CancelComposition(false);
    edit_->SetCaretPosition(1);
    edit_->StartComposition(&ime_, 0);
    Compose(u"xy", 2);
    ASSERT_EQ(Text(), u"axyb");
    // The new text is stored before the failure is armed, so that the allocations counted are
    // those of UpdateComposition.
    ASSERT_EQ(ime_.SetText(u"xyz", 3), STATUS_OK);
    CoreAllocator::FailNthAllocation(nth);
    edit_->UpdateComposition();
    // Read before the injection is turned off, and turned off before the checks, which may
    // allocate themselves.
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    // The update made fewer than nth allocations, so every one of them has had its turn.
    if (!hit) break;
    const std::u16string text = Text();
    // The update got its whole text in despite the failed allocation, so there is no failure to
    // check in this run.
    if (text == u"axyzb") continue;
    ++failed_runs;
    SCOPED_TRACE(nth);
    // Two results are allowed: the previous "xy" still composed, or the composition gone and the
    // text as before it.
    EXPECT_EQ(text, edit_->IsComposing() ? u"axyb" : u"ab");
    EXPECT_EQ(edit_->GetCaretPosition() >= 0 && edit_->GetCaretPosition() <= 4, true);
    // Whatever was kept, the next update gives the full composition once.
    edit_->UpdateComposition();
    EXPECT_EQ(Text(), u"axyzb");
    edit_->CancelComposition(true);
    EXPECT_EQ(Text(), u"ab");
  }
  // Without this the test would pass having checked nothing if no allocation ever made the update
  // fail.
  EXPECT_GT(failed_runs, 0);
}

// With no target clause the rectangle stands at the anchor, 2, not at the caret, which is at 2 + 3
// = 5. A clause one character into the composition moves it to 2 + 1 = 3, so x goes from 15 to 22.
TEST_F(EditCompositionTest, TheImeCaretRectangleStandsAtTheClauseOrTheAnchor) {
  ASSERT_EQ(edit_->ReplaceText(u"abcd", true), STATUS_OK);
  edit_->SetCaretPosition(2);
  edit_->StartComposition(&ime_, 0);
  Compose(u"xyz", 3);
  PixelRect rect;
  edit_->GetCaretRectForIme(&rect);
  // Inset 1, then two characters of 7.
  EXPECT_EQ(rect.x, 1 + 2 * 7);
  EXPECT_EQ(rect.width, 0);
  EXPECT_EQ(rect.height, 20);
  ime_.SetTargetClause(1, 1);
  // Sets the same text again after the clause; the clause has to outlast that for the rectangle to
  // follow it.
  Compose(u"xyz", 3);
  edit_->GetCaretRectForIme(&rect);
  EXPECT_EQ(rect.x, 1 + 3 * 7);
}

// Returns its one recording view whichever widget view asks, so that a test can read the field's
// drawing from a single log.
class OneTextView : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

// The composition covers characters 12 to 17, so its end is at 17 * 7 = 119 and the field has to
// scroll by 21 to show it. The caret alone, at 12 * 7 = 84, lies within the 98 pixels.
TEST_F(EditCompositionTest, TheCompositionIsScrolledIntoViewInPlaceOfTheCaret) {
  // 98 pixels of text area: 14 characters of 7.
  ASSERT_EQ(edit_->ReplaceText(u"aaaaaaaaaaaaaaaaaaaa", true), STATUS_OK);
  edit_->SetCaretPosition(12);
  edit_->StartComposition(&ime_, 0);
  // A composition caret of 0 keeps the field's caret at 12, so that caret and composition end ask
  // for different scrolls.
  Compose(u"vwxyz", 0);
  ASSERT_EQ(edit_->GetCaretPosition(), 12);
  // The caret at x 84 would need no scroll; the composition's end at 119 does.
  EXPECT_EQ(edit_->GetHorizontalScroll(), 119 - 98);
  edit_->CommitComposition();
  edit_->SetCaretPosition(0);
  // With the composition over, the caret decides again, and at 0 it brings the scroll back to 0.
  edit_->ScrollToCaret(0);
  EXPECT_EQ(edit_->GetHorizontalScroll(), 0);
}

// The document is scrolled when two things hold together: the field is a form control and the
// argument is 1. The first two calls each lack one of them.
TEST_F(EditCompositionTest, AFormFieldScrollsTheDocumentToAColumnAtTheCaret) {
  ASSERT_EQ(edit_->ReplaceText(u"abcd", true), STATUS_OK);
  edit_->SetCaretPosition(2);
  node_.log.Clear();
  edit_->ScrollToCaret(1);
  EXPECT_EQ(node_.log.CountOf("MakeVisible"), 0);  // not a form field
  edit_->SetFlag(UiControl::FLAG_FORM_CONTROL, true);
  edit_->SetDocumentPosition(100, 200);
  edit_->ScrollToCaret(0);
  EXPECT_EQ(node_.log.CountOf("MakeVisible"), 0);
  edit_->ScrollToCaret(1);
  const ViewCall* visible = node_.log.Last("MakeVisible");
  ASSERT_NE(visible, nullptr);
  // The x is the field's document position, the inset and two characters: 100 + 1 + 14 = 115. The
  // column is 1 wide and as high as the field.
  EXPECT_EQ(visible->a, 100 + 1 + 2 * 7);
  EXPECT_EQ(visible->b, 200);
  EXPECT_EQ(visible->c, 1);
  EXPECT_EQ(visible->d, 20);
}

// Painting on the fixed-advance text view.
class EditGhostPaintTest : public EditCompositionTest {
 protected:
  // The base must come first because it creates edit_, which the font is then set on.
  void SetUp() override {
    EditCompositionTest::SetUp();
    TextViewSource::Install(&text_view_);
    edit_->SetFont(nullptr, 12, false, 4, 0, 0);
  }
  void TearDown() override {
    // The installed source is shared state, so a pointer left in it would outlast text_view_ and
    // reach into later tests.
    TextViewSource::Install(nullptr);
    EditCompositionTest::TearDown();
  }
  // The first characters of the runs drawn.
  std::u16string Drawn() {
    ViewCallLog& log = text_view_.view.log;
    log.Clear();
    // Passes the field's own answer about the ghost text, so the drawing and ShowsGhostText are
    // checked together.
    edit_->PaintText(0, 0, 100, 20, 0x112233, edit_->ShowsGhostText());
    std::u16string drawn;
    for (int i = 0; i < log.Count(); ++i) {
      if (log.At(i).Is("DrawString")) drawn += static_cast<char16_t>(log.At(i).e);
    }
    return drawn;
  }
  OneTextView text_view_;
};

// Each of the last two cases breaks one condition, by focus or by text, so neither can hide a
// fault in the other.
TEST_F(EditGhostPaintTest, TheGhostTextShowsOnlyOnAnEmptyUnfocusedField) {
  ASSERT_EQ(edit_->SetGhostText(u"hint"), STATUS_OK);
  EXPECT_EQ(std::u16string(edit_->GetGhostText()), u"hint");
  struct Case {
    const char16_t* text;
    bool focused;
    bool ghost;
  } cases[] = {
      {u"", false, true},
      {u"", true, false},
      {u"typed", false, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(edit_->ReplaceText(c.text, true), STATUS_OK);
    if (c.focused) {
      edit_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
    } else {
      edit_->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_NAVIGATION);
    }
    EXPECT_EQ(edit_->ShowsGhostText(), c.ghost);
    const std::u16string drawn = Drawn();
    // "typed" does not begin with an h, so an h at the front can come only from "hint".
    EXPECT_EQ(!drawn.empty() && drawn.front() == u'h', c.ghost);
  }
  ASSERT_EQ(edit_->SetGhostText(u""), STATUS_OK);
  // Puts the field back into the state in which "hint" was shown, so that the missing ghost text
  // is the one reason left for the answer.
  edit_->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_NAVIGATION);
  ASSERT_EQ(edit_->ReplaceText(u"", true), STATUS_OK);
  EXPECT_FALSE(edit_->ShowsGhostText());
}

// "xyz" composed at 1 lies one character after the inset and is three wide, so its underline is a
// fill at 1 + ADVANCE, 3 * ADVANCE wide and 1 high.
TEST_F(EditGhostPaintTest, TheCompositionIsUnderlinedWhereItLies) {
  ASSERT_EQ(edit_->ReplaceText(u"abcd", true), STATUS_OK);
  edit_->SetCaretPosition(1);
  edit_->StartComposition(&ime_, 0);
  Compose(u"xyz", 3);
  ViewCallLog& log = text_view_.view.log;
  log.Clear();
  edit_->PaintText(0, 0, 100, 20, 0x112233);
  bool underlined = false;
  for (int i = 0; i < log.Count(); ++i) {
    const ViewCall& call = log.At(i);
    if (call.Is("FillRect") && call.a == 1 + 1 * RecordingTextView::ADVANCE &&
        call.c == 3 * RecordingTextView::ADVANCE && call.d == 1) {
      underlined = true;
    }
  }
  EXPECT_TRUE(underlined);
  EXPECT_EQ(CompositionHighlight::Shared()->composition, &ime_);
  edit_->CancelComposition(true);
  // The shared highlight is cleared by the cancel itself and does not wait for the next paint.
  EXPECT_EQ(CompositionHighlight::Shared()->composition, nullptr);
  log.Clear();
  edit_->PaintText(0, 0, 100, 20, 0x112233);
  for (int i = 0; i < log.Count(); ++i) {
    const ViewCall& call = log.At(i);
    // Looks for a line of that width at any x, so that an underline left in another place is found
    // too.
    EXPECT_FALSE(call.Is("FillRect") && call.c == 3 * RecordingTextView::ADVANCE && call.d == 1);
  }
}

TEST_F(EditGhostPaintTest, AFieldIconFitsTheHeightAndTheTextStartsFourPixelsAfterIt) {
  constexpr int W = 100, H = 20;
  TestPixelRoutines routines;
  RecordingFontEngine fonts;
  // Starts opaque black, so a pixel nothing painted reads as 0 once the alpha is masked off.
  std::vector<uint32_t> pixels(W * H, 0xFF000000u);
  PixelBuffer buffer;
  PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  BitmapPainter painter{&fonts};
  painter.Attach(&buffer);
  // The painter lives on this test's stack, so it has to be taken off the view again before the
  // test returns.
  view_.painter = &painter;
  Own<MemoryBitmap> bitmap = MemoryBitmap::Make(8, 8, false, false, 0, false);
  ASSERT_NE(bitmap, nullptr);
  const uint32_t red = 0xFFFF0000u;
  bitmap->Fill(&red, false, nullptr);
  Own<WidgetImage> icon = MakeOwn<WidgetImage>(true);
  ASSERT_NE(icon, nullptr);
  // The test keeps ownership of the bitmap; the icon is taken off the field further down, before
  // the bitmap goes out of scope.
  icon->SetImage(bitmap.get(), false);
  edit_->SetFieldIcon(std::move(icon));
  ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);

  ViewCallLog& log = text_view_.view.log;
  log.Clear();
  edit_->PaintText(0, 0, W, H, 0x112233);
  // 8 x 8 scaled by the smaller of 50 / 8 and 20 / 8: 20 x 20 at the left.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * W + x)] & 0xFFFFFF; };
  // The bitmap keeps 5 bits of red.
  EXPECT_EQ(at(0, 0), 0xF80000u);
  // The corners prove the 20 by 20 size: (19, 19) is the last icon pixel and column 20 is already
  // bare. Red 255 cut to 5 bits is 31, which widens to 248, or 0xF8.
  EXPECT_EQ(at(19, 19), 0xF80000u);
  EXPECT_EQ(at(20, 10), 0u);
  const ViewCall* text = log.Last("DrawString");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->a, 20 + 4 + 1);  // then the inset
  // Hits and the caret follow the text.
  EXPECT_EQ(edit_->HitTest(25 + 8), 1);
  // With the icon the text starts at 25, so x 33 is 8 pixels in and hits index 1. Without it the
  // text starts at 1, the same x lies past both characters, and the hit is held to the text's end,
  // 2.
  edit_->SetFieldIcon(nullptr);
  EXPECT_EQ(edit_->HitTest(25 + 8), 2);
  painter.Detach();
  view_.painter = nullptr;
}

// The highlight is shared by all fields and ime_ outlives this one, so the field has to clear its
// entry as it is destroyed. The check before the reset makes sure there is an entry to clear.
TEST_F(EditGhostPaintTest, AFieldThatGoesWhileComposingLeavesNoHighlightBehind) {
  ASSERT_EQ(edit_->ReplaceText(u"ab", true), STATUS_OK);
  edit_->StartComposition(&ime_, 0);
  Compose(u"x", 1);
  edit_->PaintText(0, 0, 100, 20, 0x112233);
  ASSERT_EQ(CompositionHighlight::Shared()->composition, &ime_);
  edit_.reset();
  EXPECT_EQ(CompositionHighlight::Shared()->composition, nullptr);
}

}  // namespace
}  // namespace widgets_test
