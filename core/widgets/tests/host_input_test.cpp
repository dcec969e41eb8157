// End to end: a widget host holding two edit fields and a scrollbar takes
// the real router's shortcuts from the shipped input.ini: typing,
// selection, clipboard, undo and focus moves with wrap; with a text area
// too, pans and the timers on the manual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/base/status/raise.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/multiline/multiline_edit_widget.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/tests/shipped_shortcuts.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

constexpr uint32_t CTRL = INPUT_MODIFIER_CTRL;
constexpr uint32_t SHIFT = INPUT_MODIFIER_SHIFT;

// The fields and the scrollbar are children of one host root, and tests speak to them through
// router_ alone once a field has focus. What no widget takes goes on to document_, which notes it.
class HostInputTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    // Copy, cut and paste go to a clipboard in memory, which tests can read directly.
    widgets_.SetClipboard(&clipboard_);
    LoadShippedShortcuts(&router_);
    ASSERT_EQ(host_.Init(PixelRect{0, 0, 240, 100}, &window_, nullptr), STATUS_OK);
    // The document view is the host's input parent.
    host_.SetParentTarget(&document_);
    first_ = AddEdit(PixelRect{0, 0, 100, 20});
    // The scrollbar is added between the two fields, so Tab has something to pass over on the way
    // from first_ to second_.
    Own<ScrollbarWidget> bar;
    ASSERT_EQ(ScrollbarWidget::Create(&bar, false), STATUS_OK);
    bar_ = bar.release();
    host_.GetRoot()->AddChild(bar_);
    bar_->SetRect(PixelRect{224, 0, 16, 100}, false);
    second_ = AddEdit(PixelRect{0, 30, 100, 20});
  }
  EditWidget* AddEdit(const PixelRect& rect) {
    Own<EditWidget> edit;
    // This must be EXPECT, since a gtest ASSERT returns without a value and cannot stand in a
    // function that returns a pointer.
    EXPECT_EQ(EditWidget::Create(&edit), STATUS_OK);
    EditWidget* raw = edit.release();
    host_.GetRoot()->AddChild(raw);
    raw->SetRect(rect, false);
    return raw;
  }
  // Sends one key press per character, and each must be taken.
  void Type(const std::u16string& text) {
    for (char16_t c : text) EXPECT_TRUE(router_.HandleKeyPress(c, 0));
  }
  bool Key(uint32_t key, uint32_t modifiers = 0) { return router_.HandleKeyDown(key, modifiers); }

  // Notes the action and then declines it. The router's false therefore does not show whether the
  // document was asked; last_action does, with 0 standing for no action since the last reset.
  class DocumentTarget : public InputTarget {
   public:
    int32_t GetKind() const override { return WIDGET_KIND_DOCUMENT_VIEW; }
    bool HandleInputAction(InputCommand* action) override {
      last_action = action->ActionId();
      return false;
    }
    int32_t last_action = 0;
  };

  MemoryClipboard clipboard_;
  DocumentTarget document_;
  ControlHost host_;
  EditWidget* first_ = nullptr;
  EditWidget* second_ = nullptr;
  ScrollbarWidget* bar_ = nullptr;
};

TEST_F(HostInputTest, KeysEditTheFocusedFieldAndTabMovesFocusWithWrap) {
  first_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  ASSERT_EQ(UiControl::GetFocusedWidget(), first_);
  first_->ClearSelection();
  Type(u"hello world");
  EXPECT_EQ(std::u16string(first_->Text()), u"hello world");
  // Ctrl+Backspace removes the word "world" and leaves the space before it.
  EXPECT_TRUE(Key(INPUT_KEY_BACKSPACE, CTRL));
  EXPECT_EQ(std::u16string(first_->Text()), u"hello ");
  // Shift+Left selects the last character and Shift+Home stretches the same selection to the
  // start, so the copy takes all six characters of "hello ".
  EXPECT_TRUE(Key(INPUT_KEY_LEFT, SHIFT));
  EXPECT_TRUE(Key(INPUT_KEY_HOME, SHIFT));
  EXPECT_TRUE(Key('C', CTRL));
  EXPECT_EQ(clipboard_.text.Compare(u"hello "), 0);
  // One undo brings back the deleted word and leaves the typing before it alone.
  EXPECT_TRUE(Key('Z', CTRL));
  EXPECT_EQ(std::u16string(first_->Text()), u"hello world");
  // The cut replaces "hello " on the clipboard with the whole text, which the paste into second_
  // relies on.
  EXPECT_TRUE(Key('A', CTRL));
  EXPECT_TRUE(Key('X', CTRL));
  EXPECT_EQ(std::u16string(first_->Text()), u"");

  // Tab skips the scrollbar, which takes no focus, and wraps at the end.
  EXPECT_TRUE(Key(INPUT_KEY_TAB));
  EXPECT_EQ(UiControl::GetFocusedWidget(), second_);
  EXPECT_TRUE(Key('V', CTRL));
  EXPECT_EQ(std::u16string(second_->Text()), u"hello world");  // what the cut took
  EXPECT_TRUE(Key(INPUT_KEY_TAB));
  EXPECT_EQ(UiControl::GetFocusedWidget(), first_);
  // Shift+Tab wraps the other way, from the first field back to the last.
  EXPECT_TRUE(Key(INPUT_KEY_TAB, SHIFT));
  EXPECT_EQ(UiControl::GetFocusedWidget(), second_);
}

TEST_F(HostInputTest, APanTheFocusedFieldCannotTakeGoesOnToTheDocument) {
  first_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  // Set back to 0, so the value checked below can come only from this pan.
  document_.last_action = 0;
  EXPECT_FALSE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 10));
  EXPECT_EQ(document_.last_action, INPUT_ACTION_PAN_DOCUMENT_VERTICAL);
}

class OneTextView : public TextViewSource {
 public:
  // Every widget gets the same recording view, whichever one asks.
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

// The same host with a text area below the fields.
class HostWithTextAreaTest : public HostInputTest {
 protected:
  void SetUp() override {
    HostInputTest::SetUp();
    // The source is global and points at a member of this fixture. It goes in before the text area
    // is made, and TearDown takes it out again before text_view_ is destroyed.
    TextViewSource::Install(&text_view_);
    Own<MultilineEditWidget> area;
    ASSERT_EQ(MultilineEditWidget::Create(&area), STATUS_OK);
    area_ = area.release();
    host_.GetRoot()->AddChild(area_);
    // Font and size are set before the text, because they decide whether the lines fit into the 40
    // pixels.
    area_->SetFont(nullptr, 12, false, 4, 0, 0);
    area_->SetRect(PixelRect{0, 60, 200, 40}, false);
    area_->OnResized(200, 40);
    ASSERT_EQ(area_->SetText(u"one line"), STATUS_OK);
  }
  void TearDown() override {
    HostInputTest::TearDown();
    TextViewSource::Install(nullptr);
  }
  void Tick(double ms) {
    // Advancing only moves the time; RunDue then delivers what has come due.
    clock_.Advance(ms);
    RunDue();
  }
  OneTextView text_view_;
  MultilineEditWidget* area_ = nullptr;
};

TEST_F(HostWithTextAreaTest, ATextAreaTakesPansUntilItCannotScroll) {
  area_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  ASSERT_EQ(UiControl::GetFocusedWidget(), area_);
  document_.last_action = 0;
  // A single line fits the area, so there is nothing to scroll and the pan passes to the document.
  EXPECT_FALSE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 10));
  EXPECT_EQ(document_.last_action, INPUT_ACTION_PAN_DOCUMENT_VERTICAL);

  std::u16string lines;
  // Twenty lines are far taller than 40 pixels, so the same pan now has room to move.
  for (int i = 0; i < 20; ++i) lines += u"line\r\n";
  ASSERT_EQ(area_->SetText(lines.c_str()), STATUS_OK);
  document_.last_action = 0;
  EXPECT_TRUE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 10));
  // Still 0: a pan the area takes is not also shown to the document.
  EXPECT_EQ(document_.last_action, 0);
  // At the end the next pan is the document's again.
  EXPECT_TRUE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 100000));
  // The huge pan was taken because the area could still move part of the way. Now it stands at its
  // end and cannot move at all.
  EXPECT_FALSE(router_.InvokeAction(INPUT_ACTION_PAN_DOCUMENT_VERTICAL, 10));
  EXPECT_EQ(document_.last_action, INPUT_ACTION_PAN_DOCUMENT_VERTICAL);
}

TEST_F(HostWithTextAreaTest, TheCaretBlinksTheRevealEndsAndDeletionsShareAMessage) {
  first_->SetPasswordMode(true);
  first_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  first_->ClearSelection();
  Type(u"ab");
  // Index 1 is the "b" just typed; the "a" before it is masked again.
  EXPECT_EQ(first_->RevealedIndex(), 1);
  // 499 + 1 ms puts the first blink at exactly 500 ms, while the character is still revealed.
  // After 500 ms more the caret is back and the reveal is over.
  Tick(499);
  EXPECT_FALSE(first_->IsCaretHidden());
  Tick(1);
  EXPECT_TRUE(first_->IsCaretHidden());
  EXPECT_EQ(first_->RevealedIndex(), 1);
  Tick(500);
  EXPECT_FALSE(first_->IsCaretHidden());
  EXPECT_EQ(first_->RevealedIndex(), -1);

  first_->Delete();
  area_->Delete();
  // Both deletions wait for one shared message, hence 1 and not 2. After it runs, first_ and area_
  // must not be used.
  EXPECT_EQ(RunDue(), 1);
  int32_t left = 0;
  for (UiControl* child = host_.GetRoot()->FirstChild(); child != nullptr;
       child = child->NextSibling())
    ++left;
  // The root had four children: two fields, the scrollbar and the text area. With first_ and area_
  // gone, bar_ and second_ are left.
  EXPECT_EQ(left, 2);
}

}  // namespace
}  // namespace widgets_test
