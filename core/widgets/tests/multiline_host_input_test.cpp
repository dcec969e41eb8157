// End to end: a widget host with a multi-line field and an edit field takes
// the real router's "Edit Widget" shortcuts from the shipped input.ini:
// typing lines, moving between them, selecting, copying, undo, and Tab
// left to focus moves.
#include <gtest/gtest.h>

#include <string>

#include "core/prefs/input/input_key_names.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/multiline/multiline_edit_widget.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/widget_text_doubles.h"
#include "core/widgets/tests/shipped_shortcuts.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Every widget gets the same recording view, because the argument is ignored; the text area and
// the edit field therefore measure and draw through one object.
class OneTextView : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

class MultilineHostInputTest : public WidgetFixture {
 protected:
  // Each widget is released from its Own before AddChild, so area_ and edit_ are plain pointers
  // that the fixture never deletes. The area joins the root before the edit field, which is where
  // Tab is expected to lead.
  void SetUp() override {
    WidgetFixture::SetUp();
    TextViewSource::Install(&text_view_);
    widgets_.SetClipboard(&clipboard_);
    LoadShippedShortcuts(&router_);
    ASSERT_EQ(host_.Init(PixelRect{0, 0, 240, 200}, &window_, nullptr), STATUS_OK);
    Own<MultilineEditWidget> area;
    ASSERT_EQ(MultilineEditWidget::Create(&area), STATUS_OK);
    area_ = area.release();
    host_.GetRoot()->AddChild(area_);
    area_->SetFont(nullptr, 12, false, 4, 0, 0);
    area_->SetRect(PixelRect{0, 0, 200, 100}, false);
    area_->OnResized(200, 100);
    ASSERT_EQ(area_->SetText(u""), STATUS_OK);
    Own<EditWidget> edit;
    ASSERT_EQ(EditWidget::Create(&edit), STATUS_OK);
    edit_ = edit.release();
    host_.GetRoot()->AddChild(edit_);
    edit_->SetRect(PixelRect{0, 120, 100, 20}, false);
  }
  // The source is uninstalled because the installed pointer refers to a member of this fixture and
  // would dangle once the test object is gone.
  void TearDown() override {
    WidgetFixture::TearDown();
    TextViewSource::Install(nullptr);
  }
  std::u16string Text() {
    UniString text;
    EXPECT_EQ(area_->GetText(&text), STATUS_OK);
    return text.CStr();
  }
  // Characters go in through the router rather than straight to the widget, so typing depends on
  // focus as it does for a user.
  void Type(const std::u16string& text) {
    for (char16_t c : text) EXPECT_TRUE(router_.HandleKeyPress(c, 0));
  }
  bool Key(uint32_t key, uint32_t modifiers = 0) { return router_.HandleKeyDown(key, modifiers); }

  // Members are destroyed in reverse order, so the view and the clipboard outlive host_.
  OneTextView text_view_;
  MemoryClipboard clipboard_;
  ControlHost host_;
  MultilineEditWidget* area_ = nullptr;
  EditWidget* edit_ = nullptr;
};

TEST_F(MultilineHostInputTest, ShortcutsEditTheTextArea) {
  area_->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
  ASSERT_EQ(UiControl::GetFocusedWidget(), area_);
  Type(u"first line");
  router_.HandleKeyPress(INPUT_KEY_ENTER, 0);
  Type(u"second");
  EXPECT_EQ(Text(), u"first line\r\nsecond");
  // Up keeps the column: from the end of "second", column 6, it lands after "first ", at offset 6.
  EXPECT_TRUE(Key(INPUT_KEY_UP));
  EXPECT_EQ(area_->GetCaretPosition(), 6);
  // Shift+End selects from 6 to the line's end at 10, which is the "line" copied next.
  EXPECT_TRUE(Key(INPUT_KEY_END, INPUT_MODIFIER_SHIFT));
  EXPECT_TRUE(Key('C', INPUT_MODIFIER_CTRL));
  EXPECT_EQ(clipboard_.text.Compare(u"line"), 0);
  // Down without Shift drops the selection, and column 10 is cut to the end of the shorter line.
  // Backspace therefore takes only the final "d".
  EXPECT_TRUE(Key(INPUT_KEY_DOWN));
  EXPECT_TRUE(Key(INPUT_KEY_BACKSPACE));
  EXPECT_EQ(Text(), u"first line\r\nsecon");
  EXPECT_TRUE(Key('Z', INPUT_MODIFIER_CTRL));
  EXPECT_EQ(Text(), u"first line\r\nsecond");
  // Tab is not the text area's: focus moves on.
  EXPECT_TRUE(Key(INPUT_KEY_TAB));
  EXPECT_EQ(UiControl::GetFocusedWidget(), edit_);
  // Unchanged text shows that Tab did not also insert a character.
  EXPECT_EQ(Text(), u"first line\r\nsecond");
}

}  // namespace
}  // namespace widgets_test
