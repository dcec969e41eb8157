// The widget side of keyboard focus: acceptance, focus moves on the real
// router, pan actions passed on, kinds and sections, and the input-method
// bridge.
#include <gtest/gtest.h>

#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Takes effect once a test points window_side_.window at it.
class FocusModeWindow : public PortWindow {
 public:
  int32_t GetFocusMode() override { return 2; }
};

// A target above the widgets that takes whatever reaches it.
class CatchingTarget : public InputTarget {
 public:
  // Returning true for every action ends the climb through the parents here, and last_action shows
  // which one got this far.
  bool HandleInputAction(InputCommand* action) override {
    last_action = action->ActionId();
    return true;
  }
  int32_t last_action = 0;
};

// A widget that edits a text for the input method.
class ComposingWidget : public ProbeWidget {
 public:
  // The base call comes first, so the text set after it is what the caller finds. The base also
  // fills the description, whose rectangle comes from GetCaretRectForIme below.
  void StartComposition(CompositionText* text, TextInputDescription* description) override {
    ProbeWidget::StartComposition(text, description);
    (void)text->SetText(u"abc");
    ++starts;
  }
  void UpdateComposition(CompositionText*) override { ++updates; }
  void CancelComposition(int32_t, int32_t) override { ++cancels; }
  void GetCaretRectForIme(PixelRect* rect) override { *rect = PixelRect{1, 2, 3, 4}; }
  int starts = 0, updates = 0, cancels = 0;
};

// A target outside the widgets that only knows where its caret is.
class CaretTarget : public InputTarget {
 public:
  // StartComposition is not overridden, so a start on this target shows what the InputTarget
  // version does by itself.
  void GetCaretRectForIme(PixelRect* rect) override { *rect = PixelRect{5, 6, 1, 12}; }
  void CommitComposition(CompositionText*) override { ++commits; }
  int commits = 0;
};

class WidgetFocusTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    ASSERT_EQ(CreateWidget(&root_), STATUS_OK);
    // Actions that no widget takes climb past the root to top_, where a test can see them arrive.
    root_->GetInputTarget()->SetParentTarget(&top_);
    root_->SetDocumentView(&view_);
    root_->SetRect(PixelRect{0, 0, 200, 100}, false);
    // ProbeWidget makes itself focusable; clearing that here keeps the root from taking the focus
    // a child gives up. A test that wants focus to move up sets the flag again.
    root_->SetFlag(UiControl::FLAG_FOCUSABLE, false);
  }
  void TearDown() override {
    // The widget tree goes first, while the core and its modules are still up.
    root_.reset();
    WidgetFixture::TearDown();
  }
  CatchingTarget top_;
  Own<ProbeWidget> root_;
};

TEST_F(WidgetFocusTest, OnlyAShownEnabledAttachedWidgetInAWindowAcceptsFocus) {
  struct Case {
    const char* what;
    void (*change)(UiControl*, RecordingWindowSide*);
    bool accepts;
  } cases[] = {
      {"as made", [](UiControl*, RecordingWindowSide*) {}, true},
      {"hidden", [](UiControl* w, RecordingWindowSide*) { w->SetVisible(false); }, false},
      {"disabled", [](UiControl* w, RecordingWindowSide*) { w->SetEnabled(false); }, false},
      {"refusing", [](UiControl* w, RecordingWindowSide*) { w->SetFlag(UiControl::FLAG_REFUSES_FOCUS, true); },
       false},
      {"not attached", [](UiControl* w, RecordingWindowSide*) { w->RemoveFromParent(); }, false},
      {"no window", [](UiControl*, RecordingWindowSide* side) { side->window = nullptr; }, false},
  };
  for (const Case& c : cases) {
    // The last case sets the window to null, so each round starts by putting it back and the order
    // of the table does not matter.
    window_side_.window = &window_;
    ProbeWidget* widget = MakeChild(root_.get(), PixelRect{0, 0, 20, 20});
    c.change(widget, &window_side_);
    // The outcome must not depend on the reason, so each state is tried with all of 0 to 5.
    for (int reason = 0; reason <= 5; ++reason) {
      EXPECT_EQ(widget->GetInputTarget()->AcceptsFocus(reason), c.accepts) << c.what << " reason " << reason;
    }
    // Also right for the case that called RemoveFromParent: the widget is then out of the tree but
    // still alive, and nobody else deletes it.
    delete widget;
  }
}

TEST_F(WidgetFocusTest, InFocusMode2OnlyMarkedWidgetsAcceptFocus) {
  FocusModeWindow mode2;
  window_side_.window = &mode2;
  ProbeWidget* widget = MakeChild(root_.get(), PixelRect{0, 0, 20, 20});
  EXPECT_FALSE(widget->GetInputTarget()->AcceptsFocus(0));
  // The mark is set on the root but the child's answer changes, so marking a widget also covers
  // those inside it.
  root_->SetFocusMode2(true);
  EXPECT_TRUE(widget->GetInputTarget()->AcceptsFocus(0));
  // mode2 is a local, so the pointer goes back to the fixture's window before it dies and before
  // TearDown destroys the root.
  window_side_.window = &window_;
}

TEST_F(WidgetFocusTest, GainingFocusScrollsIntoViewTellsTheNodeAndRepaints) {
  ProbeWidget* widget = MakeChild(root_.get(), PixelRect{10, 20, 30, 40});
  // The widget sits at 10, 20 inside a root at 100, 200, which puts it at 110, 220 in the
  // document. With scroll_y at 50, the node should be asked to show 110, 170.
  root_->SetDocumentPosition(100, 200);
  view_.scroll_y = 50;
  // Adding and placing the widget may already have logged calls; clearing leaves only what the
  // focus change causes.
  view_.log.Clear();
  widget->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_NAVIGATION);
  EXPECT_EQ(UiControl::GetFocusedWidget(), widget);
  EXPECT_EQ(widget->focus_changes, 1);
  const ViewCall* visible = node_.log.Last("MakeVisible");
  ASSERT_NE(visible, nullptr);
  EXPECT_EQ(visible->a, 110);
  EXPECT_EQ(visible->b, 220 - 50);
  EXPECT_EQ(node_.log.Last("NotifyFocus")->a, INPUT_FOCUS_REASON_NAVIGATION);
  EXPECT_GT(view_.log.CountOf("InvalidateDocRect"), 0);
  // With true, IsFocused asks about focus further down and not on the target itself: the focused
  // widget says no and its parent says yes.
  EXPECT_FALSE(widget->GetInputTarget()->IsFocused(true));
  EXPECT_TRUE(root_->GetInputTarget()->IsFocused(true));

  // Reason 3 does not scroll.
  ProbeWidget* other = MakeChild(root_.get(), PixelRect{0, 0, 5, 5});
  node_.log.Clear();
  other->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  EXPECT_EQ(node_.log.CountOf("MakeVisible"), 0);
  // Moving focus to the other widget told the first one of its loss, so its balance went from 1
  // back to 0.
  EXPECT_EQ(widget->focus_changes, 0);
}

TEST_F(WidgetFocusTest, DestroyingTheFocusedWidgetMovesFocusUpFirst) {
  // Focus needs a parent that accepts it, and the fixture made the root refuse.
  root_->SetFlag(UiControl::FLAG_FOCUSABLE, true);
  ProbeWidget* widget = MakeChild(root_.get(), PixelRect{0, 0, 20, 20});
  widget->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  ASSERT_EQ(router_.KeyboardTarget(), widget->GetInputTarget());
  delete widget;
  // The router must name the root by now; still holding the deleted widget's target would leave it
  // with a dangling pointer.
  EXPECT_EQ(router_.KeyboardTarget(), root_->GetInputTarget());
  EXPECT_EQ(root_->FirstChild(), nullptr);
}

TEST_F(WidgetFocusTest, HidingOrDisablingReleasesFocus) {
  // One round hides the widget and the other disables it, each with a fresh widget that is focused
  // first.
  for (bool hide : {true, false}) {
    ProbeWidget* widget = MakeChild(root_.get(), PixelRect{0, 0, 20, 20});
    widget->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
    ASSERT_TRUE(widget->GetInputTarget()->IsFocused());
    if (hide) {
      widget->SetVisible(false);
    } else {
      widget->SetEnabled(false);
    }
    EXPECT_FALSE(widget->GetInputTarget()->IsFocused());
    delete widget;
  }
}

TEST_F(WidgetFocusTest, APanTheWidgetCannotTakeGoesOnToTheParents) {
  ProbeWidget* list = MakeChild(root_.get(), PixelRect{0, 0, 50, 50});
  list->can_pan_vertical = 1;
  list->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  ASSERT_TRUE(list->GetInputTarget()->IsFocused());
  top_.last_action = 0;
  // The list can pan vertically, so it takes the 7 and top_ still reads 0.
  EXPECT_TRUE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 7));
  EXPECT_EQ(list->pan_delta, 7);
  EXPECT_EQ(top_.last_action, 0);
  // can_pan_horizontal is still 0, so this action passes the list by: its sum stays at 7 and the
  // action ends at top_. InvokeAction returns true all the same, because top_ took it.
  EXPECT_TRUE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT, 5));
  EXPECT_EQ(list->pan_delta, 7);
  EXPECT_EQ(top_.last_action, INPUT_ACTION_PAN_DOCUMENT);
  // The same vertical action that the list took before now climbs too, so CanPan is asked anew for
  // each action and not remembered from the time of focus.
  list->can_pan_vertical = 0;
  EXPECT_TRUE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 3));
  EXPECT_EQ(top_.last_action, INPUT_ACTION_PAN_DOCUMENT_VERTICAL);
}

// Needs no fixture, as the lookup works from the kind number alone. Kinds 19 and 20 share one
// section, and null means that the kind has none.
TEST(WidgetKindsTest, KindsHaveTheirShortcutSections) {
  struct Case {
    int32_t kind;
    const char* section;
  } cases[] = {{0, "Widget Container"},  {11, "Browser Widget"},     {12, nullptr},
               {13, "Button Widget"},     {14, "Radiobutton Widget"}, {15, "Checkbox Widget"},
               {16, "List Widget"},       {18, "Dropdown Widget"},    {19, "Edit Widget"},
               {20, "Edit Widget"},       {24, nullptr},              {42, nullptr},
               {61, nullptr}};
  for (const Case& c : cases) {
    const char* section = GetWidgetShortcutSection(c.kind);
    if (c.section == nullptr) {
      EXPECT_EQ(section, nullptr) << c.kind;
    } else {
      EXPECT_STREQ(section, c.section) << c.kind;
    }
  }
}

TEST_F(WidgetFocusTest, TheInputMethodBridgeFollowsTheFocusedWidgetFromStartToCancel) {
  WidgetTextInputProxy* proxy = widgets_.TextInput();
  ASSERT_NE(proxy, nullptr);
  CompositionText text;
  TextInputDescription description;
  // A cancel or update without a start does nothing.
  proxy->Cancel(1, 0);
  proxy->Update(&text);
  // Starts out non-empty, so an empty result proves that GetCaretRect cleared it and did not just
  // leave it alone.
  PixelRect caret{9, 9, 9, 9};
  proxy->GetCaretRect(&caret);
  EXPECT_TRUE(caret.IsEmpty());

  Own<ComposingWidget> owned;
  ASSERT_EQ(CreateWidget(&owned), STATUS_OK);
  // From here on the tree owns the widget, and the raw pointer serves to delete it later.
  ComposingWidget* widget = owned.release();
  root_->AddChild(widget);
  widget->SetRect(PixelRect{0, 0, 20, 20}, false);
  widget->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  proxy->Start(&text, &description);
  EXPECT_EQ(widget->starts, 1);
  EXPECT_EQ(text.CompareText(u"abc"), 0);
  // The 1 is the x of the widget's caret rectangle, not of its place in the root, which is 0.
  EXPECT_EQ(description.rect.x, 1);
  proxy->Update(&text);
  EXPECT_EQ(widget->updates, 1);
  proxy->Cancel(0, 0);
  EXPECT_EQ(widget->cancels, 1);
  // Cancel made the proxy forget the widget, so this update reaches nobody and the count stays at
  // 1, although the widget still has focus.
  proxy->Update(&text);
  EXPECT_EQ(widget->updates, 1);

  // A widget that dies while remembered is let go of.
  proxy->Start(&text, &description);
  delete widget;
  EXPECT_EQ(proxy->RememberedTarget(), nullptr);
  proxy->Update(&text);
}

TEST_F(WidgetFocusTest, TheInputMethodBridgeServesAnyFocusedTargetAndLetsGoAtItsEnd) {
  WidgetTextInputProxy* proxy = widgets_.TextInput();
  ASSERT_NE(proxy, nullptr);
  auto* target = new CaretTarget;  // deleted below while remembered
  target->SetParentTarget(&top_);
  target->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  ASSERT_TRUE(target->IsFocused());

  CompositionText text;
  // Old text and a mode of 7 are put in beforehand, so the checks after Start show that both were
  // reset and not merely left empty.
  ASSERT_EQ(text.SetText(u"old"), STATUS_OK);
  TextInputDescription description;
  description.mode = 7;
  proxy->Start(&text, &description);
  EXPECT_EQ(proxy->RememberedTarget(), target);
  // The base answer: no text, no mode, only the caret rectangle.
  EXPECT_EQ(text.CompareText(u""), 0);
  EXPECT_EQ(description.mode, 0);
  EXPECT_EQ(description.rect.x, 5);
  EXPECT_EQ(description.rect.height, 12);
  PixelRect caret;
  proxy->GetCaretRect(&caret);
  EXPECT_EQ(caret.y, 6);
  proxy->Commit(&text);
  EXPECT_EQ(target->commits, 1);

  // The target is no widget and has no tree to unlink it, yet its end alone must clear what the
  // proxy remembers.
  delete target;
  EXPECT_EQ(proxy->RememberedTarget(), nullptr);
  // Nothing is left to commit to, so this must return without touching the deleted target. The
  // caret still holds 5, 6, 1, 12 from before, so finding it empty shows that it was written
  // again.
  proxy->Commit(&text);
  proxy->GetCaretRect(&caret);
  EXPECT_TRUE(caret.IsEmpty());
}

}  // namespace
}  // namespace widgets_test
