// End to end: a widget host holding a check box, a radio button, a push
// button and a list box takes the real router's keys from the shipped
// input.ini ("Checkbox Widget", "Radiobutton Widget", "Button Widget",
// "List Widget"), with the pressed look, typeahead and the ticker on the
// manual clock.
#include <gtest/gtest.h>

#include <string>

#include "core/prefs/input/input_key_names.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/tests/list_fixture.h"
#include "core/widgets/tests/shipped_shortcuts.h"

namespace widgets_test {
namespace {

// Four widgets share one host root, and tests send keys through router_, so each test runs the
// whole path from key to shipped binding to widget action. log_ hears all four widgets, and Tick
// moves the manual clock, so timed effects can be checked to the millisecond.
class FormWidgetsHostInputTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    // The current router is global state, so the old one is kept here and put back in TearDown.
    previous_router_ = InputRouter::Current();
    InputRouter::SetCurrent(&router_);
    LoadShippedShortcuts(&router_);
    ASSERT_EQ(host_.Init(PixelRect{0, 0, 240, 200}, &window_, nullptr), STATUS_OK);
    host_.SetParentTarget(&document_);
    Own<CheckboxWidget> box;
    ASSERT_EQ(CheckboxWidget::Create(&box), STATUS_OK);
    box_ = Add(std::move(box), PixelRect{0, 0, 20, 20});
    Own<RadiobuttonWidget> radio;
    ASSERT_EQ(RadiobuttonWidget::Create(&radio), STATUS_OK);
    radio_ = Add(std::move(radio), PixelRect{30, 0, 20, 20});
    Own<ButtonWidget> button;
    ASSERT_EQ(ButtonWidget::Create(&button, BUTTON_STYLE_PUSH, 3), STATUS_OK);
    button_ = Add(std::move(button), PixelRect{60, 0, 60, 20});
    Own<ListWidget> list;
    ASSERT_EQ(ListWidget::Create(&list, false), STATUS_OK);
    list_ = Add(std::move(list), PixelRect{0, 30, 120, 5 * ROW + 4});
    list_->SetFont(&face_, 12, false, 4, 0, 0);
    // Banana and Blueberry share their first letter, so typeahead needs a second one to tell them
    // apart. The last option is wider than the 120 pixel list, which the ticker needs.
    for (const char16_t* text : {u"Apple", u"Banana", u"Blueberry", u"Cherry",
                                 u"a very long option text that will not fit"})
      ASSERT_EQ(list_->AddItem(text), STATUS_OK);
    // Listening starts after the widgets are created and filled, so log_ holds nothing from the
    // setup.
    for (UiControl* widget : {static_cast<UiControl*>(box_), static_cast<UiControl*>(radio_),
                              static_cast<UiControl*>(button_), static_cast<UiControl*>(list_)})
      widget->SetListener(&log_, true);
  }
  void TearDown() override {
    InputRouter::SetCurrent(previous_router_);
    ListFixture::TearDown();
  }
  template <class T>
  T* Add(Own<T> widget, const PixelRect& rect) {
    // After release() the Own no longer frees the widget. The root holds it, and box_, radio_,
    // button_ and list_ are plain pointers into that tree.
    T* raw = widget.release();
    host_.GetRoot()->AddChild(raw);
    raw->SetRect(rect, false);
    return raw;
  }
  bool Key(uint32_t key) { return router_.HandleKeyDown(key, 0); }
  bool Type(char16_t c) { return router_.HandleKeyPress(c, 0); }
  void Focus(UiControl* widget) {
    widget->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
    ASSERT_EQ(UiControl::GetFocusedWidget(), widget);
    // Drops whatever the focus change reported, so a test sees only what its own keys cause.
    log_.log.clear();
  }

  // Stands above the host and declines every action, so a key no widget takes comes back from the
  // router as false.
  class DocumentTarget : public InputTarget {
   public:
    int32_t GetKind() const override { return WIDGET_KIND_DOCUMENT_VIEW; }
    bool HandleInputAction(InputCommand*) override { return false; }
  };

  InputRouter* previous_router_ = nullptr;
  DocumentTarget document_;
  ControlHost host_;
  FontInfo face_;
  ListLog log_;
  CheckboxWidget* box_ = nullptr;
  RadiobuttonWidget* radio_ = nullptr;
  ButtonWidget* button_ = nullptr;
  ListWidget* list_ = nullptr;
};

TEST_F(FormWidgetsHostInputTest, SpaceAndEnterToggleACheckBoxAndCheckARadioButton) {
  Focus(box_);
  EXPECT_TRUE(Key(INPUT_KEY_SPACE));
  EXPECT_EQ(box_->GetIntValue(), 1);
  EXPECT_TRUE(Key(INPUT_KEY_ENTER));
  EXPECT_EQ(box_->GetIntValue(), 0);
  // The third toggle leaves the box at 1, so the last check of this test can show that the radio
  // button's keys did not reach it.
  EXPECT_TRUE(Key(INPUT_KEY_SPACE));
  EXPECT_EQ(box_->GetIntValue(), 1);

  Focus(radio_);
  EXPECT_TRUE(Key(INPUT_KEY_SPACE));
  EXPECT_EQ(radio_->GetIntValue(), 1);
  // Checking a checked radio button again changes nothing; it never unchecks.
  (void)Key(INPUT_KEY_ENTER);
  EXPECT_EQ(radio_->GetIntValue(), 1);
  EXPECT_EQ(box_->GetIntValue(), 1);
}

TEST_F(FormWidgetsHostInputTest, EnterShowsAPushButtonPressedForATenthOfASecondThenClicks) {
  Focus(button_);
  EXPECT_TRUE(Key(INPUT_KEY_ENTER));
  EXPECT_TRUE(button_->ShowsPressed());
  EXPECT_EQ(log_.Joined(), "");
  // 99 ms and then 1 ms more bracket the 100 ms limit: the click must not come early, and the
  // release and the click arrive together.
  Tick(99);
  EXPECT_TRUE(button_->ShowsPressed());
  EXPECT_EQ(log_.Joined(), "");
  Tick(1);
  EXPECT_FALSE(button_->ShowsPressed());
  EXPECT_EQ(log_.Joined(), "click");
  log_.log.clear();
  // The log was emptied, so the one click found below belongs to Space alone.
  EXPECT_TRUE(Key(INPUT_KEY_SPACE));
  Tick(100);
  EXPECT_EQ(log_.Joined(), "click");
}

TEST_F(FormWidgetsHostInputTest, ArrowsTypeaheadAndTheTickerMoveThroughAListBox) {
  Focus(list_);
  list_->Select(0, true);
  EXPECT_TRUE(Key(INPUT_KEY_DOWN));
  EXPECT_EQ(list_->GetSelectedIndex(), 1);
  EXPECT_TRUE(Key(INPUT_KEY_END));
  EXPECT_EQ(list_->GetSelectedIndex(), 4);
  EXPECT_TRUE(Key(INPUT_KEY_HOME));
  EXPECT_EQ(list_->GetSelectedIndex(), 0);
  EXPECT_FALSE(Key(INPUT_KEY_UP)) << "nothing above the first row";

  // Letters typed within 600 ms of each other spell one prefix.
  Tick(1000);
  // From Apple at 0, "b" goes to the first match, Banana at 1.
  EXPECT_TRUE(Type(u'b'));
  EXPECT_EQ(list_->GetSelectedIndex(), 1);
  Tick(100);
  // 100 ms later the prefix is "bl", which passes over Banana and stops at Blueberry.
  EXPECT_TRUE(Type(u'l'));
  EXPECT_EQ(list_->GetSelectedIndex(), 2);
  Tick(700);
  // 700 ms is past the 600 ms limit, so "c" starts a new prefix and finds Cherry. Kept as "blc" it
  // would match no option.
  EXPECT_TRUE(Type(u'c'));
  EXPECT_EQ(list_->GetSelectedIndex(), 3);

  // The focused row too wide for the list scrolls like a ticker.
  EXPECT_TRUE(Key(INPUT_KEY_END));
  EXPECT_EQ(list_->GetScrollMode(), ListWidget::MODE_TICKER);
  Tick(ListWidget::TICKER_DELAY_MS);
  EXPECT_EQ(list_->GetTickerOffset(), ListWidget::TICKER_STEP);
  // The moves above may log several entries, so this looks for one "change" and not for an exact
  // log.
  EXPECT_NE(log_.Joined().find("change"), std::string::npos);
}

}  // namespace
}  // namespace widgets_test
