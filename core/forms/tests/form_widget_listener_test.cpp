// The listeners of form control widgets: what the page hears when the user
// types, commits, clicks, selects or presses a drop-down row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/doctree/names/markup_codes.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/form_widget_listener.h"
#include "core/forms/list_field_value.h"
#include "core/forms/select_widget_binding.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/widgets/base/ui_control.h"

namespace forms_test {
namespace {

// Text measures a flat 7 units per code unit, the same as the fontAverageCharWidth that SetUp puts
// in the style, so a string of 3 is 21 wide whatever its letters. With no real font behind it,
// GetFontInfo has nothing to return.
class PlainView : public FormControlView {
 public:
  int32_t GetStringWidth(const ComputedStyle&, const uni_char*, int32_t length) override { return 7 * length; }
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

// One recorded call from a listener. The page fills it by position through brace initialisation,
// so the order of the fields matters: a new field in the middle would shift the values in every
// push_back below. Fields that a callback has no value for keep their defaults, so read them only
// after filtering on what.
struct PageCall {
  std::string what;
  int32_t type = 0;
  MarkupNode* target = nullptr;
  bool by_user = false;
  bool change_event = false;
  int32_t x = 0, y = 0, button = 0;
};

// The page's side as the listeners reach it, in the order of the calls.
class RecordingPage : public CountingDocument {
 public:
  Status OnFieldValueChanged(MarkupNode* element, bool by_user, bool change_event) override {
    // The 0 only fills the type slot, since a value change carries no event type.
    calls.push_back({"changed", 0, element, by_user, change_event});
    return answer;
  }
  Status HandleEvent(int32_t type, MarkupNode* target) override {
    calls.push_back({"event", type, target});
    return answer;
  }
  Status HandleMouseEvent(int32_t type, MarkupNode* target, int32_t x, int32_t y, int32_t button,
                          int32_t) override {
    // The two false values stand in for by_user and change_event so that x, y and button land in
    // their own fields. The last argument of the call is dropped.
    calls.push_back({"mouse", type, target, false, false, x, y, button});
    return answer;
  }
  // Statuses are collected here, while PageControls discards its own, so raised holds just what
  // was reported to the page itself.
  void RaiseErrorStatus(Status status) override { raised.push_back(status); }
  // Returns copies in call order, so a list taken earlier does not grow when a listener is driven
  // again. Tests that need later calls must ask anew.
  std::vector<PageCall> Calls(const std::string& what) const {
    std::vector<PageCall> out;
    for (const PageCall& call : calls) {
      if (call.what == what) out.push_back(call);
    }
    return out;
  }

  std::vector<PageCall> calls;
  std::vector<Status> raised;
  // What the three handlers return. A test sets it to a failure to see how a listener reacts; the
  // call is still recorded, because push_back runs before the return.
  Status answer = STATUS_OK;
};

// The document side that a binding needs, reduced to a route to the page. The remaining answers
// are neutral: no focused control, no script environment, no key event handled.
class PageControls : public FormControlDocument {
 public:
  explicit PageControls(FormPageDocument* page) : page_(page) {}
  FormPageDocument* GetFormPage() override { return page_; }
  FormWidgetBinding* GetFocusedControl() override { return nullptr; }
  void SetFocusedControl(FormWidgetBinding*) override {}
  Status DispatchFocusEvent(MarkupNode*, int32_t) override { return STATUS_OK; }
  bool HasScriptEnvironment() override { return false; }
  bool DispatchKeyEvent(MarkupNode*, int32_t, int32_t, int32_t) override { return false; }
  void RaiseErrorStatus(Status) override {}

 private:
  // Borrowed, not owned: the page has to outlive this object. In the fixture both are members,
  // with page_ declared first and so destroyed last.
  FormPageDocument* page_;
};

class FormWidgetListenerTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // Reset runs first so that the metrics assigned after it are the ones that stay.
    style_.Reset(nullptr, nullptr, false);
    style_.fontSize = 16;
    style_.fontAscent = 15;
    style_.fontDescent = 4;
    style_.fontAverageCharWidth = 7;
  }
  // A bound input whose value lives in its widget, as on a shown page.
  Own<FormWidgetBinding> BindInput(int32_t type, MarkupNode** element_out) {
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, type);
    FieldValue* value = AttachValue(element);
    // Check boxes and radio buttons have their own factory; each other input type goes through
    // Create, which sorts out the widget by type.
    Own<FormWidgetBinding> binding(type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO
                                       ? InputWidgetBinding::CreateCheck(style_, &view_, type, element)
                                       : InputWidgetBinding::Create(style_, &view_, type, element));
    return Shown(std::move(binding), element, value, element_out);
  }
  // Takes the binding over, wires it up and hands it back. On a null binding it records a failure
  // and returns before writing element_out, so callers must assert on the result before they use
  // the element.
  Own<FormWidgetBinding> Shown(Own<FormWidgetBinding> binding, MarkupNode* element, FieldValue* value,
                               MarkupNode** element_out) {
    EXPECT_NE(binding, nullptr);
    if (binding == nullptr) return nullptr;
    binding->SetDocument(&controls_);
    // The table keeps a raw pointer while the caller owns the binding, so the caller must hold on
    // to the returned Own for as long as the page may look the element up.
    table_.bindings[element] = binding.get();
    if (value != nullptr) (void)value->PushToWidget(binding.get());
    *element_out = element;
    return binding;
  }
  // Goes through the widget, so a test drives the very listener that the widget would notify. The
  // binding must not be null.
  static UiControlListener* ListenerOf(FormWidgetBinding* binding) { return binding->GetWidget()->GetListener(); }

  ComputedStyle style_;
  PlainView view_;
  RecordingPage page_;
  PageControls controls_{&page_};
};

// Each case sends one change and then one commit. For a text field the change_event flags run
// false, then true; for a date field they are true both times, as picking a value needs no commit
// to count.
TEST_F(FormWidgetListenerTest, TypedTextRaisesItsChangeOnlyWhenCommitted) {
  const struct {
    int32_t type;  // 0: a textarea
    bool typed;
  } cases[] = {{FORM_INPUT_TEXT, true},  {FORM_INPUT_PASSWORD, true}, {FORM_INPUT_NUMBER, true},
               {FORM_INPUT_WEEK, true},  {FORM_INPUT_MONTH, true},    {FORM_INPUT_RANGE, false},
               {FORM_INPUT_DATE, false}, {FORM_INPUT_TIME, false},    {FORM_INPUT_DATETIME_LOCAL, false},
               {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The page is shared by all rounds. Without the clear, the second round would find 4 changes
    // instead of 2.
    page_.calls.clear();
    MarkupNode* element = nullptr;
    Own<FormWidgetBinding> binding;
    if (c.type == 0) {
      MarkupNode* area = Element(HTML_ELEMENT_TEXTAREA);
      // Create fills an Own of the derived type, so the result needs this local before it can move
      // into the base-typed binding.
      Own<TextAreaWidgetBinding> made;
      ASSERT_EQ(TextAreaWidgetBinding::Create(style_, &view_, 10, 2, 80, 30, area, &made), STATUS_OK);
      binding = Shown(std::move(made), area, AttachValue(area), &element);
    } else {
      binding = BindInput(c.type, &element);
    }
    ASSERT_NE(binding, nullptr);
    ListenerOf(binding.get())->OnChange(binding->GetWidget(), 0);
    ListenerOf(binding.get())->OnChangeCommitted(binding->GetWidget());
    const std::vector<PageCall> changes = page_.Calls("changed");
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].target, element);
    EXPECT_TRUE(changes[0].by_user);
    EXPECT_EQ(changes[0].change_event, !c.typed);
    EXPECT_TRUE(changes[1].change_event) << "leaving the field commits it";
  }
}

TEST_F(FormWidgetListenerTest, ACheckBoxClickKeepsTheStateBeforeItAndClicksAtTheWidget) {
  MarkupNode* element = nullptr;
  Own<FormWidgetBinding> binding = BindInput(FORM_INPUT_CHECKBOX, &element);
  ASSERT_NE(binding, nullptr);
  // Non-zero and unequal, so that a click left at the default 0, 0 or with its axes swapped would
  // fail the checks below.
  binding->GetWidget()->SetDocumentPosition(40, 70);
  CheckFieldValue* value = CheckFieldValue::Of(element);
  ASSERT_FALSE(value->IsChecked(element));
  // "Check item": the widget toggles, then the page gets its click.
  binding->Activate();
  EXPECT_TRUE(value->IsChecked(element));
  // The box is now checked and the stored state is unchecked, and the result is true. Passing true
  // as the second argument, as done at the end, puts the stored state back and yields false.
  EXPECT_TRUE(value->RestoreOrCompare(element, false)) << "the stored state is the one before the click";
  // Indexing inserts a zero for an unknown element, so a missing update shows up as 0 against 1.
  EXPECT_EQ(page_.pseudo_class_updates[element], 1);
  const std::vector<PageCall> clicks = page_.Calls("mouse");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].type, FormWidgetListener::EVENT_CLICK);
  EXPECT_EQ(clicks[0].target, element);
  EXPECT_EQ(clicks[0].x, 40);
  EXPECT_EQ(clicks[0].y, 70);
  EXPECT_TRUE(page_.Calls("changed").empty()) << "check boxes report through their clicks";
  // A cancelled click goes back to the state before it.
  EXPECT_FALSE(value->RestoreOrCompare(element, true));
  EXPECT_FALSE(value->IsChecked(element));
}

TEST_F(FormWidgetListenerTest, ARadioClickChecksItWithoutAChangeEvent) {
  MarkupNode* element = nullptr;
  Own<FormWidgetBinding> binding = BindInput(FORM_INPUT_RADIO, &element);
  ASSERT_NE(binding, nullptr);
  EXPECT_NE(dynamic_cast<RadioWidgetListener*>(binding->GetListener()), nullptr);
  binding->Activate();
  CheckFieldValue* value = CheckFieldValue::Of(element);
  EXPECT_TRUE(value->IsChecked(element));
  EXPECT_TRUE(value->GetGroupFlag());
  const std::vector<PageCall> changes = page_.Calls("changed");
  // Unlike a check box, a radio button does report a value change next to its click, but with both
  // flags false: the page learns of the new state without being asked for a change event.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].by_user);
  EXPECT_FALSE(changes[0].change_event);
  ASSERT_EQ(page_.Calls("mouse").size(), 1u);
  EXPECT_EQ(page_.Calls("mouse")[0].type, FormWidgetListener::EVENT_CLICK);
}

TEST_F(FormWidgetListenerTest, SelectingTextFocusesTheControlAndRaisesSelect) {
  MarkupNode* element = nullptr;
  Own<FormWidgetBinding> binding = BindInput(FORM_INPUT_TEXT, &element);
  ASSERT_NE(binding, nullptr);
  // No text is selected here; the notification alone must move the focus and raise the event.
  ListenerOf(binding.get())->OnSelectionChanged(binding->GetWidget());
  EXPECT_EQ(page_.focused_form_element, element);
  const std::vector<PageCall> events = page_.Calls("event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, FormWidgetListener::EVENT_SELECT);
  EXPECT_EQ(events[0].target, element);
}

TEST_F(FormWidgetListenerTest, FailedPageCallsAreReportedAsOutOfMemory) {
  MarkupNode* element = nullptr;
  Own<FormWidgetBinding> binding = BindInput(FORM_INPUT_TEXT, &element);
  ASSERT_NE(binding, nullptr);
  // A value change reports only a shortage; the other calls any failure.
  page_.answer = STATUS_ERROR;
  ListenerOf(binding.get())->OnChange(binding->GetWidget(), 0);
  EXPECT_TRUE(page_.raised.empty());
  // The page answers STATUS_ERROR, yet the listener raises STATUS_NO_MEMORY: the status is
  // replaced, not passed through.
  ListenerOf(binding.get())->OnChangeCommitted(binding->GetWidget());
  ASSERT_EQ(page_.raised.size(), 1u);
  EXPECT_EQ(page_.raised[0], STATUS_NO_MEMORY);
  page_.answer = STATUS_NO_MEMORY;
  ListenerOf(binding.get())->OnChange(binding->GetWidget(), 0);
  // raised is not cleared in between, so 2 means one from the commit and one from this change.
  EXPECT_EQ(page_.raised.size(), 2u);
}

// The select's layout content, which shows its binding's items.
class BoundContent : public SelectLayoutContent, public SelectContentFinder {
 public:
  // Answers for the one select that MakeSelect registered last; any other element gets null.
  SelectLayoutContent* FindSelectContent(MarkupNode* select) override { return select == select_ ? this : nullptr; }
  SelectWidgetItems* GetWidgetItems() override { return items_; }
  // The items are added straight to the binding in MakeSelect, so the calls that would build them
  // from markup refuse.
  Status AddOptionItem(MarkupNode*) override { return STATUS_ERROR; }
  Status AddGroupStart(MarkupNode*) override { return STATUS_ERROR; }
  Status AddGroupEnd(MarkupNode*) override { return STATUS_ERROR; }
  void ForgetItems() override {}
  void MarkStructureDirty() override {}
  void MarkLayoutDirty() override {}
  void DiscardLayout() override {}

  MarkupNode* select_ = nullptr;
  // Borrowed from the binding that the test holds, and valid only while that binding lives.
  SelectWidgetItems* items_ = nullptr;
};

class SelectListenerTest : public FormWidgetListenerTest {
 protected:
  void SetUp() override {
    FormWidgetListenerTest::SetUp();
    // The finder is installed through a static call and points into this fixture, so TearDown has
    // to remove it before content_ is destroyed.
    SelectContentFinder::Install(&content_);
  }
  void TearDown() override {
    SelectContentFinder::Install(nullptr);
    FormWidgetListenerTest::TearDown();
  }
  // <select><optgroup><option a></optgroup><option b><option c></select>
  Own<SelectWidgetBinding> MakeSelect(bool list) {
    select_ = Element(HTML_ELEMENT_SELECT);
    MarkupNode* group = Element(HTML_ELEMENT_OPTGROUP);
    group->AppendTo(select_);
    for (int i = 0; i < 3; ++i) {
      options_[i] = Element(HTML_ELEMENT_OPTION);
      // Only the first option goes into the group; the other two are children of the select
      // itself.
      options_[i]->AppendTo(i == 0 ? group : select_);
    }
    FieldValue* value = AttachValue(select_);
    Own<SelectWidgetBinding> binding;
    // The row count picks the form: 3 for a list box, 1 for a drop-down. The checks here are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(SelectWidgetBinding::Create(style_, &view_, false, list ? 3 : 1, 0, -1, select_, &binding), STATUS_OK);
    if (binding == nullptr) return nullptr;
    // The widget's items must follow the order of the tree. The group heading takes no option
    // index: "a" is 0, "b" is 1 and "c" is 2, matching options_.
    EXPECT_EQ(binding->BeginGroup(u"g"), STATUS_OK);
    EXPECT_EQ(binding->AddItem(u"a", false, false, -1), STATUS_OK);
    binding->EndGroup();
    EXPECT_EQ(binding->AddItem(u"b", false, false, -1), STATUS_OK);
    EXPECT_EQ(binding->AddItem(u"c", false, false, -1), STATUS_OK);
    binding->SetDocument(&controls_);
    table_.bindings[select_] = binding.get();
    // Set before the value is pushed, so that a lookup during the push can already find this
    // select and its items.
    content_.select_ = select_;
    content_.items_ = binding.get();
    (void)value->PushToWidget(binding.get());
    return binding;
  }

  MarkupNode* select_ = nullptr;
  MarkupNode* options_[3] = {};
  BoundContent content_;
};

TEST_F(SelectListenerTest, DropdownRowPressesReachTheirOptionPastAGroup) {
  Own<SelectWidgetBinding> binding = MakeSelect(false);
  ASSERT_NE(binding, nullptr);
  binding->GetWidget()->SetDocumentPosition(100, 200);
  UiControlListener* listener = ListenerOf(binding.get());
  // The drop-down passes on its pop-up rows: option index 1 is "b".
  listener->OnMouse(binding->GetWidget(), 1, 0, 0, 0, 1, 0);
  listener->OnMouse(binding->GetWidget(), 1, 0, 0, 0, 0, 1);
  // The widget itself and rows past the options reach no option.
  listener->OnMouse(binding->GetWidget(), -1, 0, 0, 0, 1, 0);
  // Only three options exist, so index 7 lies past the end. Of the four calls in this test, just
  // the first two may be recorded.
  listener->OnMouse(binding->GetWidget(), 7, 0, 0, 0, 1, 0);
  const std::vector<PageCall> mouse = page_.Calls("mouse");
  ASSERT_EQ(mouse.size(), 2u);
  EXPECT_EQ(mouse[0].type, FormWidgetListener::EVENT_MOUSEDOWN);
  EXPECT_EQ(mouse[1].type, FormWidgetListener::EVENT_MOUSEUP);
  for (const PageCall& call : mouse) {
    EXPECT_EQ(call.target, options_[1]);
    // Only a lower bound, since the row's own place may add to the widget's position of 100, 200.
    EXPECT_GE(call.x, 100);
    EXPECT_GE(call.y, 200);
  }
  // 1 << 16 is 65536; the low sixteen bits, which are left to the button, are 0 here.
  EXPECT_EQ(mouse[1].button, 1 << 16) << "the value's low byte rides above the button";
}

TEST_F(SelectListenerTest, AChoiceReachesTheOptionsAndRaisesChangeAtOnce) {
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list);
    page_.calls.clear();
    // Each round builds a new select and overwrites select_ and options_, so the checks below look
    // at the current round's elements.
    Own<SelectWidgetBinding> binding = MakeSelect(list);
    ASSERT_NE(binding, nullptr);
    // A list box's rows are on the page: its own pointer events reach them.
    if (list) {
      ListenerOf(binding.get())->OnMouse(binding->GetWidget(), 1, 0, 0, 0, 1, 0);
      EXPECT_TRUE(page_.Calls("mouse").empty());
    }
    // Selecting changes the widget alone. The single recorded change shows that it sends no notice
    // of its own; OnChange is what carries index 2 to options_[2].
    binding->SelectOnly(2);
    ListenerOf(binding.get())->OnChange(binding->GetWidget(), 0);
    EXPECT_TRUE(ListFieldValue::IsOptionSelected(options_[2]));
    EXPECT_FALSE(ListFieldValue::IsOptionSelected(options_[0]));
    const std::vector<PageCall> changes = page_.Calls("changed");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].target, select_);
    // Set on the first notification, where a text field would have to wait for its commit.
    EXPECT_TRUE(changes[0].change_event);
  }
}

}  // namespace
}  // namespace forms_test
