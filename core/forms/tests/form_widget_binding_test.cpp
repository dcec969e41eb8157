// The bindings between input and textarea elements and their widgets: the
// widget each type gets, preferred sizes, the value's text through the
// widget, page borders, pointer focus, and out-of-memory paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_completion_element.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/dates/date_time_field_widget.h"
#include "core/widgets/dates/time_field_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/fields/slider_widget.h"
#include "core/widgets/file/file_upload_widget.h"
#include "core/widgets/multiline/multiline_edit_widget.h"

namespace forms_test {
namespace {

// Builds input and textarea elements, asks the static creation functions for their bindings, and
// checks the widget behind each binding through its public calls. A fixture supplies a computed
// style and a text-measuring view with round numbers, so expected sizes can be worked out by hand.
// Text, focus, keys and clicks go in through the binding, and the effects are read from the widget
// or from recording documents that stand in for the page. Those documents are held by plain
// pointer, so the tests declare them before the bindings, which are then destroyed first. The
// out-of-memory sweeps repeat creation with failing allocations and compare the allocator's byte
// count before and after.
constexpr int32_t W_WIDTH = 12;
// Kept different from W_WIDTH so that a size computed from average characters can be told apart
// from one computed from wide ones.
constexpr int32_t AVERAGE_WIDTH = 7;

// Every character is as wide as the average, "W" wider.
class FixedWidthView : public FormControlView {
 public:
  // Adds up the characters one by one and ignores the style, so "WWa" measures 12 + 12 + 7 = 31. A
  // length of 0 gives 0 without touching the text pointer.
  int32_t GetStringWidth(const ComputedStyle&, const uni_char* text, int32_t length) override {
    int32_t width = 0;
    for (int32_t i = 0; i < length; ++i) width += text[i] == u'W' ? W_WIDTH : AVERAGE_WIDTH;
    return width;
  }
  // With no font info to be had, the line height expected in these tests comes from the style's
  // ascent and descent, 15 + 4 = 19.
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

// Stands in for the document a binding talks to. It keeps what it is told in public fields, and a
// test sets the answers it gives back through scripts, cancel_keys and page.
class RecordingDocument : public FormControlDocument {
 public:
  FormPageDocument* GetFormPage() override { return page; }
  FormWidgetBinding* GetFocusedControl() override { return focused; }
  // Stores the plain pointer without owning the binding. A binding that is destroyed while focused
  // therefore has to clear it, which the focus test checks with second.reset().
  void SetFocusedControl(FormWidgetBinding* binding) override { focused = binding; }
  // Keeps the event code alone, so the order of focus and blur can be compared but not which
  // element they were sent to.
  Status DispatchFocusEvent(MarkupNode*, int32_t event_code) override {
    events.push_back(event_code);
    return STATUS_OK;
  }
  bool HasScriptEnvironment() override { return scripts; }
  // The return value is what SendKeyEvent hands back to its caller, so cancel_keys lets a test
  // play a page script that cancels the key.
  bool DispatchKeyEvent(MarkupNode*, int32_t key, int32_t, int32_t event_code) override {
    keys.push_back({key, event_code});
    return cancel_keys;
  }
  void RaiseErrorStatus(Status) override {}

  FormWidgetBinding* focused = nullptr;
  std::vector<int32_t> events;
  std::vector<std::pair<int32_t, int32_t>> keys;
  bool scripts = false;
  bool cancel_keys = false;
  // Null unless a test sets it, which means that bindings without a page must still take and drop
  // focus. The document does not own the page.
  FormPageDocument* page = nullptr;
};

// Clicks as the page hears them.
class ClickCounter : public CountingDocument {
 public:
  // Replaces the base handling altogether: the click is noted and nothing else happens. A state
  // change seen after a click in these tests therefore does not come from the page's handler.
  Status HandleMouseEvent(int32_t event_type, MarkupNode* target, int32_t, int32_t, int32_t, int32_t) override {
    clicks.push_back({event_type, target});
    return STATUS_OK;
  }
  std::vector<std::pair<int32_t, MarkupNode*>> clicks;
};

// Holds the style and view that the bindings are created with. Both are members of the fixture, so
// they outlive any binding that is local to a test body.
class FormWidgetBindingTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // Reset has to come before the assignments below, as it would otherwise wipe the values the
    // expected sizes are built on.
    style_.Reset(nullptr, nullptr, false);
    style_.fontSize = 16;
    style_.fontAscent = 15;
    style_.fontDescent = 4;
    style_.fontAverageCharWidth = AVERAGE_WIDTH;
    // The element defaults of a control: native borders two wide.
    for (int16_t* s : {&style_.borderTopStyle, &style_.borderLeftStyle, &style_.borderRightStyle,
                       &style_.borderBottomStyle})
      *s = CSS_KW_AUTO;
    // The width must not be zero: native borders of zero width count as the page's own border, as
    // the page border table below shows, and the widget would then not draw its frame.
    for (int16_t* w : {&style_.borderTopWidth, &style_.borderLeftWidth, &style_.borderRightWidth,
                       &style_.borderBottomWidth})
      *w = 2;
  }
  // Picks the creation function by type, since check boxes and radio buttons are refused by Create
  // and the other types by CreateCheck. The result is null for types without a widget here, so
  // callers test it before use. The caller owns the binding, while the element is handed over as a
  // plain pointer.
  Own<InputWidgetBinding> MakeInput(int32_t type, const std::map<int32_t, std::u16string>& attributes = {}) {
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, type, attributes);
    return type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO
               ? InputWidgetBinding::CreateCheck(style_, &view_, type, element)
               : InputWidgetBinding::Create(style_, &view_, type, element);
  }

  ComputedStyle style_;
  FixedWidthView view_;
};

// Runs through the types in two tables: the first tells edit, check, radio and push buttons apart,
// the second covers widgets that need a closer look than one cast, such as the kinds of date
// field.
TEST_F(FormWidgetBindingTest, EachInputTypeGetsItsWidget) {
  struct Row {
    int32_t type;
    bool edit, check, radio, button;
  };
  const Row rows[] = {
      {FORM_INPUT_TEXT, true, false, false, false},     {FORM_INPUT_PASSWORD, true, false, false, false},
      {FORM_INPUT_URL, true, false, false, false},      {FORM_INPUT_EMAIL, true, false, false, false},
      {FORM_INPUT_CHECKBOX, false, true, false, false}, {FORM_INPUT_RADIO, false, false, true, false},
      {FORM_INPUT_SUBMIT, false, false, false, true},   {FORM_INPUT_RESET, false, false, false, true},
      {FORM_INPUT_PUSHBUTTON, false, false, false, true}, {FORM_INPUT_MOVE_DOWN, false, false, false, true},
  };
  // Every row checks all four casts, not just the expected one, so a widget that answers to two
  // kinds, such as a radio button that is also a check box, fails its row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    Own<InputWidgetBinding> binding = MakeInput(row.type);
    ASSERT_NE(binding, nullptr);
    UiControl* widget = binding->GetWidget();
    EXPECT_EQ(dynamic_cast<EditWidget*>(widget) != nullptr, row.edit);
    EXPECT_EQ(dynamic_cast<CheckboxWidget*>(widget) != nullptr, row.check);
    EXPECT_EQ(dynamic_cast<RadiobuttonWidget*>(widget) != nullptr, row.radio);
    // A check box or radio widget may also pass the cast to ButtonWidget, so both are taken out
    // before the result is compared with the button column.
    EXPECT_EQ(dynamic_cast<ButtonWidget*>(widget) != nullptr && !row.check && !row.radio, row.button);
    EXPECT_EQ(binding->GetInputType(), row.type);
    EXPECT_EQ(binding->IsRadio(), row.type == FORM_INPUT_RADIO);
    // The widget points back to the binding that made it. The pointer must be this very binding,
    // since the two find each other through it.
    EXPECT_EQ(widget->GetBinding(), binding.get());
    EXPECT_TRUE(widget->IsFormWidget());
  }
  // The value fields get their own widgets.
  struct FieldRow {
    int32_t type;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    bool (*is)(UiControl*);
  };
  const FieldRow fields[] = {
      {FORM_INPUT_NUMBER, [](UiControl* w) { return dynamic_cast<NumberWidget*>(w) != nullptr; }},
      {FORM_INPUT_RANGE, [](UiControl* w) { return dynamic_cast<SliderWidget*>(w) != nullptr; }},
      {FORM_INPUT_DATE,
       [](UiControl* w) {
         auto* date = dynamic_cast<DateFieldWidget*>(w);
         // Date, week and month share one widget class, so the cast alone would not notice a
         // mix-up; the field kind decides.
         return date != nullptr && date->GetFieldKind() == DateFieldWidget::KIND_DATE;
       }},
      {FORM_INPUT_WEEK,
       [](UiControl* w) {
         auto* date = dynamic_cast<DateFieldWidget*>(w);
         return date != nullptr && date->GetFieldKind() == DateFieldWidget::KIND_WEEK;
       }},
      {FORM_INPUT_MONTH,
       [](UiControl* w) {
         auto* date = dynamic_cast<DateFieldWidget*>(w);
         return date != nullptr && date->GetFieldKind() == DateFieldWidget::KIND_MONTH;
       }},
      {FORM_INPUT_TIME, [](UiControl* w) { return dynamic_cast<TimeFieldWidget*>(w) != nullptr; }},
      {FORM_INPUT_DATETIME,
       [](UiControl* w) {
         auto* both = dynamic_cast<DateTimeFieldWidget*>(w);
         // The zoned and the local date and time types share a class as well and differ in whether
         // the zone is shown.
         return both != nullptr && both->ShowsZone();
       }},
      {FORM_INPUT_DATETIME_LOCAL,
       [](UiControl* w) {
         auto* both = dynamic_cast<DateTimeFieldWidget*>(w);
         return both != nullptr && !both->ShowsZone();
       }},
  };
  for (const FieldRow& row : fields) {
    Own<InputWidgetBinding> binding = MakeInput(row.type);
    ASSERT_NE(binding, nullptr) << row.type;
    EXPECT_TRUE(row.is(binding->GetWidget())) << row.type;
    // The value widgets must report to the binding's own listener, or changes made in the field
    // would not get back to the binding.
    EXPECT_EQ(binding->GetWidget()->GetListener(), binding->GetListener()) << row.type;
  }
  // Hidden and image inputs get none, nor a file input from this
  // function; a check box is never made by the other creation function,
  // nor the reverse.
  for (int32_t type : {FORM_INPUT_FILE, FORM_INPUT_HIDDEN, FORM_INPUT_IMAGE}) {
    EXPECT_EQ(MakeInput(type), nullptr) << type;
  }
  // The type argument decides here: Create refuses the check box type and answers null rather than
  // building the wrong widget.
  EXPECT_EQ(InputWidgetBinding::Create(style_, &view_, FORM_INPUT_CHECKBOX, Element(HTML_ELEMENT_INPUT, 2)), nullptr);
  EXPECT_EQ(InputWidgetBinding::CreateCheck(style_, &view_, FORM_INPUT_TEXT, Element(HTML_ELEMENT_INPUT, 1)), nullptr);
}

// Traces the width formula: the first two characters asked for count as wide ones and the rest as
// average. Size 10 gives 8 * 7 + 2 * 12 = 80 for the text, and 80 + 4 + 2 = 86 in all.
TEST_F(FormWidgetBindingTest, TextInputsAskForTheirSizeInCharacters) {
  // The widget's own frame of 4 and the paddings come on top of the text.
  style_.paddingLeft = style_.paddingRight = 1;
  style_.paddingTop = style_.paddingBottom = 1;
  // Ascent 15 plus descent 4 from the fixture's style.
  const int32_t font_height = 19;
  struct Row {
    int32_t size;
    int32_t text_width;
  };
  // A size of 0 stands for no size given and falls back to a text width of 100. Sizes 1 and 2 have
  // no average characters in them, which checks that the count of those does not go below zero.
  const Row rows[] = {{0, 100}, {1, W_WIDTH}, {2, 2 * W_WIDTH}, {10, 8 * AVERAGE_WIDTH + 2 * W_WIDTH}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    Own<InputWidgetBinding> binding = MakeInput(FORM_INPUT_TEXT);
    ASSERT_NE(binding, nullptr);
    int32_t width = 0, height = 0;
    // The two zeros are the same in every row, so the size in characters is the one input that
    // varies.
    binding->ComputePreferredSize(&width, &height, 0, 0, row.size, style_, &view_);
    EXPECT_EQ(width, row.text_width + 4 + 2);
    // The height does not depend on the size in characters: 19 + 4 + 2 = 25 for every row.
    EXPECT_EQ(height, font_height + 4 + 2);
  }
}

// The label comes from the value attribute. "Go on" has five characters, the space included, and
// no W, so the width is 5 * 7 + 4 = 39 and the height 19 + 4 = 23.
TEST_F(FormWidgetBindingTest, ButtonsAreAsWideAsTheirLabelAndChecksAsTheirMark) {
  Own<InputWidgetBinding> button = MakeInput(FORM_INPUT_SUBMIT, {{HTML_ATTRIBUTE_VALUE, u"Go on"}});
  ASSERT_NE(button, nullptr);
  int32_t width = 0, height = 0;
  button->ComputePreferredSize(&width, &height, 0, 0, 0, style_, &view_);
  EXPECT_EQ(width, 5 * AVERAGE_WIDTH + 4);
  EXPECT_EQ(height, 19 + 4);
  Own<InputWidgetBinding> check = MakeInput(FORM_INPUT_CHECKBOX);
  ASSERT_NE(check, nullptr);
  check->ComputePreferredSize(&width, &height, 0, 0, 0, style_, &view_);
  // The mark is a fixed 13 by 13. The font's 19 and the frame of 4 have no part in it, or the
  // height would be larger.
  EXPECT_EQ(width, 13);
  EXPECT_EQ(height, 13);
}

// Calls the static rule directly with a style of its own, so no widget is needed. The rows pair up
// to show that width, style and input type each take part in the answer.
TEST_F(FormWidgetBindingTest, PageBorderRules) {
  struct Row {
    int16_t top_style, left_style;
    int16_t width;
    int32_t type;
    bool uses;
  };
  const Row rows[] = {
      // Native borders of a width: the widget draws its own frame.
      {CSS_KW_AUTO, CSS_KW_AUTO, 2, FORM_INPUT_TEXT, false},
      // Native borders with a zero width: nothing to replace, the page's.
      {CSS_KW_AUTO, CSS_KW_AUTO, 0, FORM_INPUT_TEXT, true},
      // A border the page styled.
      {CSS_KW_SOLID, CSS_KW_AUTO, 2, FORM_INPUT_TEXT, true},
      {CSS_KW_SOLID, CSS_KW_SOLID, 2, FORM_INPUT_CHECKBOX, true},
      // A check box whose page border is none on one side draws its own.
      {CSS_KW_NONE, CSS_KW_SOLID, 2, FORM_INPUT_CHECKBOX, false},
  };
  for (const Row& row : rows) {
    // A fresh style for each row keeps borders from an earlier row, or from the fixture, out of
    // the result.
    ComputedStyle style;
    style.Reset(nullptr, nullptr, false);
    style.borderTopStyle = row.top_style;
    style.borderLeftStyle = row.left_style;
    // Right and bottom follow the left style, so a row can make the top side differ from the other
    // three. In the last row that one side without a border is enough to refuse the page's border.
    style.borderRightStyle = style.borderBottomStyle = row.left_style;
    style.borderTopWidth = style.borderLeftWidth = style.borderRightWidth = style.borderBottomWidth = row.width;
    EXPECT_EQ(FormWidgetBinding::UsesPageBorder(style, row.type), row.uses)
        << row.top_style << " " << row.left_style << " " << row.width << " " << row.type;
  }
}

TEST_F(FormWidgetBindingTest, CheckBoxTextChecksUnlessItSaysFalse) {
  Own<InputWidgetBinding> check = MakeInput(FORM_INPUT_CHECKBOX, {{HTML_ATTRIBUTE_VALUE, u"yes"}});
  ASSERT_NE(check, nullptr);
  struct Row {
    const char16_t* text;
    bool checked;
  };
  // The comparison ignores case and looks at the first five letters: "FaLsEhood" begins with
  // "false" and unchecks, while "fals" is too short to match and checks. A null text unchecks too,
  // unlike other text that does not say false.
  const Row rows[] = {{u"true", true},  {u"false", false}, {u"FALSE", false}, {u"FaLsEhood", false},
                      {u"fals", true},  {u"x", true},      {nullptr, false}};
  for (const Row& row : rows) {
    // A null pointer must not reach the string_view constructor, which would read through it to
    // find the length. A default view carries the null instead.
    ASSERT_EQ(check->SetText(row.text != nullptr ? std::u16string_view(row.text) : std::u16string_view()),
              STATUS_OK);
    EXPECT_EQ(check->GetWidget()->GetIntValue() != 0, row.checked) << (row.text ? "text" : "null");
  }
  // Checked: the value attribute; unchecked: nothing.
  ASSERT_EQ(check->SetText(u"on"), STATUS_OK);
  uni_char buffer[8] = {};
  // The count includes the terminating zero: three letters of "yes" and one more make 4.
  EXPECT_EQ(check->GetText(buffer, false), 4);
  EXPECT_EQ(std::u16string(buffer), u"yes");
  ASSERT_EQ(check->SetText(u"false"), STATUS_OK);
  // Unchecked gives 0 and not 1, so a caller can tell no value from an empty text. The null buffer
  // asks for the length alone.
  EXPECT_EQ(check->GetText(nullptr, false), 0);
  Own<InputWidgetBinding> plain = MakeInput(FORM_INPUT_RADIO);
  ASSERT_EQ(plain->SetText(u"1"), STATUS_OK);
  // Without a value attribute a checked button answers "on", which is 2 characters and the
  // terminator.
  EXPECT_EQ(plain->GetText(buffer, false), 3);
  EXPECT_EQ(std::u16string(buffer), u"on");
}

// The maximum length of 5 and the read-only flag do not hold back text set through the binding:
// the six letters of "secret" come back whole.
TEST_F(FormWidgetBindingTest, TextGoesThroughTheWidgetAndPasswordAndLimitsApply) {
  Own<InputWidgetBinding> field =
      MakeInput(FORM_INPUT_PASSWORD, {{HTML_ATTRIBUTE_MAXLENGTH, u"5"}, {HTML_ATTRIBUTE_READONLY, u""}});
  ASSERT_NE(field, nullptr);
  auto* edit = dynamic_cast<EditWidget*>(field->GetWidget());
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->IsPasswordMode());
  EXPECT_TRUE(edit->IsReadOnly());
  ASSERT_EQ(field->SetText(u"secret"), STATUS_OK);
  // Asks twice, as GetText expects: a null buffer returns the room needed, 6 characters and the
  // terminator, and the second call fills a buffer of that size.
  std::vector<uni_char> buffer(static_cast<size_t>(field->GetText(nullptr, false)));
  ASSERT_EQ(buffer.size(), 7u);
  EXPECT_EQ(field->GetText(buffer.data(), false), 7);
  EXPECT_EQ(std::u16string(buffer.data()), u"secret");
  Own<InputWidgetBinding> disabled = MakeInput(FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_DISABLED, u""}});
  EXPECT_FALSE(disabled->GetWidget()->IsEnabled());
}

// Text, url and email fields suggest what their element offers; a
// password field suggests nothing.
TEST_F(FormWidgetBindingTest, TextFieldsSuggestFromTheirElementsDatalist) {
  for (int32_t type : {FORM_INPUT_TEXT, FORM_INPUT_URL, FORM_INPUT_EMAIL, FORM_INPUT_PASSWORD}) {
    Own<InputWidgetBinding> field = MakeInput(type);
    ASSERT_NE(field, nullptr) << type;
    InputCompletion* completion =
        dynamic_cast<EditWidget*>(field->GetWidget())->GetAutocompletion();
    if (type == FORM_INPUT_PASSWORD) {
      EXPECT_EQ(completion->GetMode(), COMPLETION_NONE);
      // A password field must not even hold an element to suggest from, so switching its mode
      // alone could not bring up suggestions.
      EXPECT_EQ(completion->GetElement(), nullptr);
      continue;
    }
    EXPECT_EQ(completion->GetMode(), COMPLETION_FORM_FIELD) << type;
    ASSERT_NE(completion->GetElement(), nullptr) << type;
    EXPECT_EQ(completion->GetElement()->GetInputType(), type);
    EXPECT_FALSE(completion->GetElement()->HasListAttribute());
  }

  // The list names the first element of its id in the tree: a datalist
  // whose enabled options give their value, else their text, and a label.
  MarkupNode* root = Element(HTML_ELEMENT_DIV);
  MarkupNode* other = Element(HTML_ELEMENT_DIV, 0, {{HTML_ATTRIBUTE_ID, u"other"}});
  MarkupNode* list = Element(HTML_ELEMENT_DATALIST, 0, {{HTML_ATTRIBUTE_ID, u"colours"}});
  // Has the same id as the datalist but stands after it in the tree. Its "grey" option would show
  // up in the rows if the search took the last match or joined both.
  MarkupNode* later = Element(HTML_ELEMENT_SELECT, 0, {{HTML_ATTRIBUTE_ID, u"colours"}});
  MarkupNode* input =
      Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_LIST, u"colours"}});
  // The order of appending is the tree order, and the lookup by id depends on it: list has to come
  // before later.
  for (MarkupNode* node : {other, list, later, input}) node->AppendTo(root);
  Element(HTML_ELEMENT_OPTION, 0, {{HTML_ATTRIBUTE_VALUE, u"red"}, {HTML_ATTRIBUTE_LABEL, u"Red"}})
      ->AppendTo(list);
  Element(HTML_ELEMENT_OPTION, 0, {{HTML_ATTRIBUTE_VALUE, u"blue"}, {HTML_ATTRIBUTE_DISABLED, u""}})
      ->AppendTo(list);
  MarkupNode* by_text = Element(HTML_ELEMENT_OPTION);
  by_text->AppendTo(list);
  // The uneven white space shows that text used as a value is trimmed at both ends and that runs
  // inside shrink to one space, giving "dark green".
  const std::u16string words = u"  dark \t green ";
  MarkupNode* text = MarkupNode::CreateTextNode(
      nullptr, words.c_str(), static_cast<int32_t>(words.size()), false, false, false);
  ASSERT_NE(text, nullptr);
  text->AppendTo(by_text);
  Element(HTML_ELEMENT_OPTION, 0, {{HTML_ATTRIBUTE_VALUE, u"grey"}})->AppendTo(later);

  FormCompletionElement element(input);
  ASSERT_TRUE(element.HasListAttribute());
  CompletionRows rows;
  bool used = false;
  ASSERT_EQ(CollectFormFieldCompletions(&element, 0, u"", &rows, &used), STATUS_OK);
  // Two columns: the value first, then the label. The label is empty when the option has none, as
  // for "dark green".
  ASSERT_EQ(rows.columns, 2);
  std::vector<std::u16string> got;
  for (int32_t i = 0; i < rows.Count(); ++i)
    got.push_back(std::u16string(rows.Get(i, 0)) + u"|" + rows.Get(i, 1));
  // The disabled "blue" option leaves no row at all, not an empty one, so the row index does not
  // match the option's place in the list.
  EXPECT_EQ(got, (std::vector<std::u16string>{u"red|Red", u"dark green|"}));

  // A list that names something other than a datalist or a filled select
  // offers nothing.
  MarkupNode* stray =
      Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_LIST, u"other"}});
  stray->AppendTo(root);
  FormCompletionElement to_div(stray);
  EXPECT_EQ(to_div.GetDatalistOptionCount(), 0);
}

// Creation reports through a Status and an out parameter here, unlike the input functions, which
// return the binding itself.
TEST_F(FormWidgetBindingTest, TextAreaMakesAMultilineWidgetAndHardWrapsOnlyForSubmission) {
  MarkupNode* element = Element(HTML_ELEMENT_TEXTAREA, 0, {{HTML_ATTRIBUTE_WRAP, u"hard"}});
  Own<TextAreaWidgetBinding> area;
  ASSERT_EQ(TextAreaWidgetBinding::Create(style_, &view_, 10, 3, 80, 40, element, &area), STATUS_OK);
  ASSERT_NE(area, nullptr);
  EXPECT_NE(dynamic_cast<MultilineEditWidget*>(area->GetWidget()), nullptr);
  EXPECT_EQ(area->GetInputType(), FormWidgetBinding::TEXT_AREA_TYPE);
  EXPECT_EQ(area->GetWidth(), 80);
  EXPECT_EQ(area->GetHeight(), 40);
  // Marks the area as changed by hand, so that the next lines can show SetText clearing the mark
  // even when the text is empty.
  area->SetChanged(true);
  EXPECT_EQ(area->SetText(u""), STATUS_OK);
  EXPECT_FALSE(area->IsChanged());
  // A value reaches the widget before any view shows it (a form reset,
  // a script): the widget keeps the text without measuring it.
  ASSERT_EQ(area->SetText(u"two\nlines"), STATUS_OK);
  UniString text;
  ASSERT_EQ(area->GetWidget()->GetText(&text), STATUS_OK);
  // A lone line feed comes back from the widget as carriage return and line feed, so "two\nlines"
  // is one character longer when read than when set.
  EXPECT_EQ(std::u16string(text.CStr()), u"two\r\nlines");
}

TEST_F(FormWidgetBindingTest, FocusFromAPressAnnouncesFocusAndBlurOnce) {
  // Declared before the bindings, so it is destroyed after them. A binding reaches for its
  // document while it is being destroyed, as the end of this test shows.
  RecordingDocument document;
  Own<InputWidgetBinding> first = MakeInput(FORM_INPUT_TEXT);
  Own<InputWidgetBinding> second = MakeInput(FORM_INPUT_TEXT);
  first->SetDocument(&document);
  second->SetDocument(&document);
  first->GiveFocus(0);
  // The second call for a binding that already has the focus must add no event; the list below
  // would otherwise hold two focus codes.
  first->GiveFocus(0);
  EXPECT_EQ(document.focused, first.get());
  first->DropFocus(0);
  second->GiveFocus(3);
  EXPECT_EQ(document.focused, second.get());
  // Reason 3 moves the focus without an event.
  EXPECT_EQ(document.events, (std::vector<int32_t>{FormWidgetBinding::EVENT_FOCUS, FormWidgetBinding::EVENT_BLUR}));
  // A binding that goes leaves no focused control behind.
  second.reset();
  EXPECT_EQ(document.focused, nullptr);
}

// Without scripts the key does not get as far as DispatchKeyEvent and counts as not cancelled.
// With them the page's answer is passed on, so the second call returns true.
TEST_F(FormWidgetBindingTest, KeysReachThePageOnlyWithScripts) {
  RecordingDocument document;
  Own<InputWidgetBinding> field = MakeInput(FORM_INPUT_TEXT);
  field->SetDocument(&document);
  EXPECT_FALSE(field->SendKeyEvent('a', 0, FormWidgetBinding::EVENT_KEYPRESS));
  EXPECT_TRUE(document.keys.empty());
  document.scripts = true;
  document.cancel_keys = true;
  EXPECT_TRUE(field->SendKeyEvent('a', 0, FormWidgetBinding::EVENT_KEYDOWN));
  EXPECT_EQ(document.keys, (std::vector<std::pair<int32_t, int32_t>>{{'a', FormWidgetBinding::EVENT_KEYDOWN}}));
}

// One page sees six changes of focus in a row, so a default left over from the step before would
// show up in the next one.
TEST_F(FormWidgetBindingTest, TheDefaultButtonFollowsTheFocusedControlsForm) {
  MarkupNode* form = Element(HTML_ELEMENT_FORM);
  MarkupNode* other_form = Element(HTML_ELEMENT_FORM);
  auto control = [&](MarkupNode* parent, int32_t type) {
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, type);
    if (parent != nullptr) element->AppendTo(parent);
    return element;
  };
  MarkupNode* field = control(form, FORM_INPUT_TEXT);
  MarkupNode* reset = control(form, FORM_INPUT_RESET);
  MarkupNode* submit = control(form, FORM_INPUT_SUBMIT);
  MarkupNode* second_submit = control(form, FORM_INPUT_SUBMIT);
  MarkupNode* other_field = control(other_form, FORM_INPUT_TEXT);
  // Gets no binding and no table entry, so the second form has a submitting control without a
  // widget that could be marked as default.
  MarkupNode* other_image = control(other_form, FORM_INPUT_IMAGE);
  // Has no parent, so the search for a form from here comes up empty.
  MarkupNode* loose = control(nullptr, FORM_INPUT_TEXT);
  CountingDocument page;
  RecordingDocument document;
  document.page = &page;
  // Declared after page and document, so the bindings are destroyed while both are still there to
  // be told.
  std::map<MarkupNode*, Own<InputWidgetBinding>> bindings;
  for (MarkupNode* element : {field, reset, submit, second_submit, other_field, loose}) {
    bindings[element] =
        InputWidgetBinding::Create(style_, &view_, element->GetInputType(), element);
    ASSERT_NE(bindings[element], nullptr);
    bindings[element]->SetDocument(&document);
    // The table holds plain pointers beside the owning map, so an entry has to be taken out before
    // its binding is destroyed.
    table_.bindings[element] = bindings[element].get();
  }
  auto is_default = [&](MarkupNode* button) {
    // The static_cast holds for submit and reset elements alone. Calling this for a text field
    // would treat an edit widget as a button.
    return static_cast<ButtonWidget*>(bindings[button]->GetWidget())->IsDefault();
  };
  struct Row {
    MarkupNode* focused;
    MarkupNode* default_button;  // the page's afterwards
  } rows[] = {
      {field, submit},  // the form's first submit, not its reset
      {reset, reset},   // a button focused is the default itself
      {second_submit, second_submit},
      {other_field, nullptr},  // the other form's image has no widget
      {field, submit},
      {loose, nullptr},  // no form, no default
  };
  for (const Row& row : rows) {
    bindings[row.focused]->GiveFocus(0);
    EXPECT_EQ(page.default_button, row.default_button);
    // Looks at all three buttons in every step, so the old default must lose its mark when the new
    // one gets it. Going from field to reset, for example, submit has to be unmarked.
    for (MarkupNode* button : {reset, submit, second_submit}) {
      EXPECT_EQ(is_default(button), button == row.default_button);
    }
    // Dropped before the next row gives the focus to another control, in the order a real change
    // of focus takes.
    bindings[row.focused]->DropFocus(0);
  }
  (void)other_image;
  // The page's selection follows only the text controls focused.
  EXPECT_EQ(page.focused_form_element, loose);
  bindings[reset]->GiveFocus(3);
  EXPECT_EQ(page.focused_form_element, loose);
  bindings[reset]->DropFocus(3);
  // The default button's binding going leaves the page none.
  bindings[field]->GiveFocus(0);
  ASSERT_EQ(page.default_button, submit);
  // The table entry goes first, then the owning pointer. In the other order the table would name a
  // destroyed binding while the page looks for its default.
  table_.bindings.erase(submit);
  bindings.erase(submit);
  EXPECT_EQ(page.default_button, nullptr);
}

// Five radio buttons lie so that a wrong step lands on a different element: one has another name,
// one is disabled and one belongs to another form.
TEST_F(FormWidgetBindingTest, FocusNextRadioSkipsOtherFormsNamesAndDisabledButtons) {
  MarkupNode* form = Element(HTML_ELEMENT_FORM);
  MarkupNode* other_form = Element(HTML_ELEMENT_FORM);
  auto radio = [&](MarkupNode* parent, const char16_t* name, bool disabled) {
    std::map<int32_t, std::u16string> attributes{{HTML_ATTRIBUTE_NAME, name}};
    if (disabled) attributes[HTML_ATTRIBUTE_DISABLED] = u"";
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RADIO, attributes);
    element->AppendTo(parent);
    // Gives the element a field value, which the test reads back through FieldValue::Of to see
    // whether the button is checked.
    AttachValue(element);
    return element;
  };
  MarkupNode* start = radio(form, u"size", false);
  MarkupNode* other_name = radio(form, u"colour", false);
  MarkupNode* disabled = radio(form, u"size", true);
  // Written in capitals on purpose: names are matched without regard to case, so this button is in
  // the same group as "size".
  MarkupNode* target = radio(form, u"SIZE", false);
  MarkupNode* elsewhere = radio(other_form, u"size", false);
  ClickCounter page;
  RecordingDocument document;
  document.page = &page;
  std::vector<Own<InputWidgetBinding>> bindings;
  // The order fixes the indexes used below: 0 is start and 3 is target.
  for (MarkupNode* element : {start, other_name, disabled, target, elsewhere}) {
    bindings.push_back(InputWidgetBinding::CreateCheck(style_, &view_, FORM_INPUT_RADIO, element));
    ASSERT_NE(bindings.back(), nullptr);
    bindings.back()->SetDocument(&document);
    table_.bindings[element] = bindings.back().get();
  }
  // Forwards from start, the other name and the disabled button are passed over. Exactly one click
  // arrives, and it goes to target.
  ASSERT_TRUE(bindings[0]->FocusNextRadio(true));
  EXPECT_EQ(page.clicks, (std::vector<std::pair<int32_t, MarkupNode*>>{{InputWidgetBinding::EVENT_CLICK, target}}));
  auto* checked = dynamic_cast<CheckFieldValue*>(FieldValue::Of(target));
  ASSERT_NE(checked, nullptr);
  // The page's handler just records, so the button was checked apart from that click.
  EXPECT_TRUE(checked->IsChecked(target));
  // Backwards from the target the first button is the start again; past
  // it there is none.
  page.clicks.clear();
  ASSERT_TRUE(bindings[3]->FocusNextRadio(false));
  EXPECT_EQ(page.clicks.back().second, start);
  // Returns false at the end instead of going round to the last button of the group.
  EXPECT_FALSE(bindings[0]->FocusNextRadio(false));
  // Only radio buttons move.
  Own<InputWidgetBinding> box = MakeInput(FORM_INPUT_CHECKBOX);
  EXPECT_FALSE(box->FocusNextRadio(true));
}

// The frame lies outside the widget's own rectangle. With 90 by 24 and borders of 1, 2, 3 and 4,
// it starts at -1, -2 and measures 90 + 1 + 3 = 94 by 24 + 2 + 4 = 30.
TEST_F(FormWidgetBindingTest, SizeAndFrameFollowTheLayout) {
  Own<InputWidgetBinding> field = MakeInput(FORM_INPUT_TEXT);
  field->SetSize(90, 24);
  PixelRect rect;
  field->GetWidget()->GetRect(&rect);
  EXPECT_EQ(rect.width, 90);
  EXPECT_EQ(rect.height, 24);
  ComputedStyle bordered;
  bordered.Reset(nullptr, nullptr, false);
  bordered.borderTopStyle = bordered.borderLeftStyle = bordered.borderRightStyle = bordered.borderBottomStyle =
      CSS_KW_SOLID;
  // Four different widths, so that a mix-up of two sides changes at least one of the numbers
  // below.
  bordered.borderLeftWidth = 1;
  bordered.borderTopWidth = 2;
  bordered.borderRightWidth = 3;
  bordered.borderBottomWidth = 4;
  EXPECT_TRUE(field->SetMarginsFromStyle(bordered));
  field->GetFrameRect(&rect);
  EXPECT_EQ(rect.x, -1);
  EXPECT_EQ(rect.y, -2);
  EXPECT_EQ(rect.width, 94);
  EXPECT_EQ(rect.height, 30);
}

TEST_F(FormWidgetBindingTest, CreationOutOfMemoryLeavesNothing) {
  for (int32_t type : {FORM_INPUT_TEXT, FORM_INPUT_CHECKBOX, FORM_INPUT_RADIO, FORM_INPUT_SUBMIT, FORM_INPUT_NUMBER,
                       FORM_INPUT_RANGE, FORM_INPUT_DATE, FORM_INPUT_TIME, FORM_INPUT_DATETIME}) {
    SCOPED_TRACE(type);
    // Made outside the sweep, so the element's own memory is not part of the balance and its
    // creation cannot be the allocation that fails.
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, type, {{HTML_ATTRIBUTE_VALUE, u"v"}, {HTML_ATTRIBUTE_STEP, u"1"}});
    // Made once first: what widgets set up on first use is no leak.
    ASSERT_NE(MakeInput(type), nullptr);
    const uint64_t failures = SweepAllocationFailures([&] {
      // Taken anew on each run of the lambda, as the sweep calls it repeatedly with a different
      // allocation failing.
      const size_t before = CoreAllocator::BytesInUse();
      {
        // Lives in an inner block, so the binding and its widget are gone before the byte counts
        // are compared.
        Own<InputWidgetBinding> binding = type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO
                                              ? InputWidgetBinding::CreateCheck(style_, &view_, type, element)
                                              : InputWidgetBinding::Create(style_, &view_, type, element);
        // Null is a proper outcome when memory runs out. A binding that does come back must have
        // its widget; a half-built one is not accepted.
        if (binding) {
          EXPECT_NE(binding->GetWidget(), nullptr);
        }
      }
      EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    });
    EXPECT_GT(failures, 0u) << type;
  }
  MarkupNode* file_element = Element(HTML_ELEMENT_INPUT, FORM_INPUT_FILE);
  EXPECT_GT(SweepAllocationFailures([&] {
              const size_t before = CoreAllocator::BytesInUse();
              {
                Own<FileWidgetBinding> file;
                const Status status = FileWidgetBinding::Create(style_, &view_, u"", file_element, &file);
                // The status and the pointer must agree both ways: success with a binding, or
                // failure with none.
                EXPECT_EQ(status == STATUS_OK, file != nullptr);
                if (status != STATUS_OK) {
                  EXPECT_EQ(status, STATUS_NO_MEMORY);
                }
              }
              EXPECT_EQ(CoreAllocator::BytesInUse(), before);
            }),
            0u);
  MarkupNode* area_element = Element(HTML_ELEMENT_TEXTAREA);
  SweepAllocationFailures([&] {
    const size_t before = CoreAllocator::BytesInUse();
    {
      Own<TextAreaWidgetBinding> area;
      const Status status = TextAreaWidgetBinding::Create(style_, &view_, 5, 2, 40, 30, area_element, &area);
      EXPECT_EQ(status == STATUS_OK, area != nullptr);
      if (status != STATUS_OK) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
      }
    }
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  });
}

// Goes through the value fields by type. GetText answers 0 for a date field without a value but 1
// for an empty number field, and text_of keeps the two apart.
TEST_F(FormWidgetBindingTest, ValueFieldsTakeTheirLimitsAndTexts) {
  auto text_of = [](FormWidgetBinding* binding) {
    const int32_t measured = binding->GetText(nullptr, false);
    if (measured == 0) return std::u16string(u"(none)");
    // The measured length includes the terminator, so the text is cut at the zero again before it
    // is returned; otherwise comparisons would fail on the extra character.
    std::u16string text(static_cast<size_t>(measured), u'\0');
    binding->GetText(text.data(), false);
    return std::u16string(text.c_str());
  };
  // Dates keep their limits as days and take only whole steps.
  Own<InputWidgetBinding> date = MakeInput(
      FORM_INPUT_DATE, {{HTML_ATTRIBUTE_MIN, u"2024-01-10"}, {HTML_ATTRIBUTE_MAX, u"2024-02-01"},
                        {HTML_ATTRIBUTE_STEP, u"7"}, {HTML_ATTRIBUTE_READONLY, u""}});
  auto* field = static_cast<DateFieldWidget*>(date->GetWidget());
  DateValue limit;
  ASSERT_TRUE(field->GetMinDate(&limit));
  EXPECT_EQ(limit.day, 10);
  ASSERT_TRUE(field->GetMaxDate(&limit));
  // The attribute says February, which is month 1 when January is 0. The whole date is compared as
  // one word.
  EXPECT_EQ(limit.ToWord(), (DateValue{2024, 1, 1}.ToWord())) << "months count from 0";
  EXPECT_TRUE(field->HasStep());
  EXPECT_TRUE(field->IsReadOnly());
  EXPECT_EQ(text_of(date.get()), u"(none)") << "no value, no text";
  // This date lies after the maximum of 1 February, and the field is read-only, yet the text is
  // taken: neither holds back a value set through the binding.
  ASSERT_EQ(date->SetText(u"2024-02-29"), STATUS_OK);
  EXPECT_EQ(text_of(date.get()), u"2024-02-29");
  Own<InputWidgetBinding> half = MakeInput(FORM_INPUT_DATE, {{HTML_ATTRIBUTE_STEP, u"1.5"}});
  // A step of one and a half days is no whole number of days, so the field drops it and behaves as
  // if none were given.
  EXPECT_FALSE(static_cast<DateFieldWidget*>(half->GetWidget())->HasStep());
  // A time shows the parts its step reaches.
  const struct {
    const char16_t* step;
    int32_t precision;
  } times[] = {{nullptr, 0}, {u"0.5", 2}, {u"1", 1}, {u"30", 1}, {u"120", 0}, {u"-5", 0}};
  for (const auto& row : times) {
    SCOPED_TRACE(row.step != nullptr ? std::string(row.step, row.step + std::char_traits<char16_t>::length(row.step))
                                     : std::string("none"));
    std::map<int32_t, std::u16string> attributes;
    // A null step leaves the attribute out altogether, which is a different case from an attribute
    // with a value the field refuses.
    if (row.step != nullptr) attributes[HTML_ATTRIBUTE_STEP] = row.step;
    Own<InputWidgetBinding> time = MakeInput(FORM_INPUT_TIME, attributes);
    ASSERT_NE(time, nullptr);
    auto* widget = static_cast<TimeFieldWidget*>(time->GetWidget());
    EXPECT_EQ(widget->GetPrecision(), row.precision);
    // A step of 120 leaves the precision at 0 but is still a step, so precision alone does not
    // decide. The negative step counts as none.
    EXPECT_EQ(widget->HasStep(), row.precision != 0 || (row.step != nullptr && row.step[0] != u'-'));
  }
  // Numbers: an empty field still answers an (empty) text.
  Own<InputWidgetBinding> number =
      MakeInput(FORM_INPUT_NUMBER, {{HTML_ATTRIBUTE_MIN, u"1"}, {HTML_ATTRIBUTE_MAX, u"9"}});
  EXPECT_EQ(number->GetText(nullptr, false), 1);
  ASSERT_EQ(number->SetText(u"5"), STATUS_OK);
  EXPECT_EQ(text_of(number.get()), u"5");
  Own<InputWidgetBinding> range = MakeInput(FORM_INPUT_RANGE);
  ASSERT_EQ(range->SetText(u"40"), STATUS_OK);
  EXPECT_EQ(text_of(range.get()), u"40");
  Own<InputWidgetBinding> local = MakeInput(FORM_INPUT_DATETIME_LOCAL);
  ASSERT_EQ(local->SetText(u"2009-06-15T13:45"), STATUS_OK);
  EXPECT_EQ(text_of(local.get()), u"2009-06-15T13:45");
}

// A limit the element drops, or gives in a form the field cannot read, no
// longer bounds the field once the attributes are applied again.
TEST_F(FormWidgetBindingTest, DateLimitsGoWithTheirAttributes) {
  for (int32_t type : {FORM_INPUT_DATE, FORM_INPUT_MONTH, FORM_INPUT_WEEK}) {
    SCOPED_TRACE(type);
    const bool month = type == FORM_INPUT_MONTH;
    const bool week = type == FORM_INPUT_WEEK;
    // The three types write their limits differently: a full date, a year and month, or a year and
    // week. Limits in the wrong form would not be read, and the assertions below would stop the
    // test.
    Own<InputWidgetBinding> date =
        MakeInput(type, {{HTML_ATTRIBUTE_MIN, month ? u"2024-01" : week ? u"2024-W02" : u"2024-01-10"},
                         {HTML_ATTRIBUTE_MAX, month ? u"2024-03" : week ? u"2024-W09" : u"2024-02-01"},
                         {HTML_ATTRIBUTE_STEP, u"2"}});
    ASSERT_NE(date, nullptr);
    auto* field = static_cast<DateFieldWidget*>(date->GetWidget());
    DateValue limit;
    // Makes sure the limits and the step were there to begin with, or their absence at the end
    // would prove nothing.
    ASSERT_TRUE(field->GetMinDate(&limit));
    ASSERT_TRUE(field->GetMaxDate(&limit));
    ASSERT_TRUE(field->HasStep());
    MarkupNode* element = date->GetElement();
    EXPECT_GE(element->RemoveAttribute(HTML_ATTRIBUTE_MIN, XML_NS_INDEX_HTML, false), 0);
    // The maximum is replaced and not removed, so this covers the unreadable value while the
    // minimum covers the missing attribute.
    SetText(element, HTML_ATTRIBUTE_MAX, u"soon");
    EXPECT_GE(element->RemoveAttribute(HTML_ATTRIBUTE_STEP, XML_NS_INDEX_HTML, false), 0);
    ASSERT_EQ(date->ApplyAttributes(false), STATUS_OK);
    EXPECT_FALSE(field->GetMinDate(&limit));
    EXPECT_FALSE(field->GetMaxDate(&limit));
    EXPECT_FALSE(field->HasStep());
  }
  // A date and time field's date part loses them too.
  Own<InputWidgetBinding> local = MakeInput(
      FORM_INPUT_DATETIME_LOCAL, {{HTML_ATTRIBUTE_MIN, u"2024-01-10T08:00"}, {HTML_ATTRIBUTE_MAX, u"2024-01-20T18:00"}});
  ASSERT_NE(local, nullptr);
  // The date part belongs to the combined widget, so this pointer is good as long as local lives.
  DateFieldWidget* part = static_cast<DateTimeFieldWidget*>(local->GetWidget())->GetDatePart();
  DateValue limit;
  ASSERT_TRUE(part->GetMinDate(&limit));
  ASSERT_TRUE(part->GetMaxDate(&limit));
  EXPECT_GE(local->GetElement()->RemoveAttribute(HTML_ATTRIBUTE_MIN, XML_NS_INDEX_HTML, false), 0);
  EXPECT_GE(local->GetElement()->RemoveAttribute(HTML_ATTRIBUTE_MAX, XML_NS_INDEX_HTML, false), 0);
  ASSERT_EQ(local->ApplyAttributes(false), STATUS_OK);
  EXPECT_FALSE(part->GetMinDate(&limit));
  EXPECT_FALSE(part->GetMaxDate(&limit));
}

// Separates the text a page supplies from the files applied to the widget. Neither the text given
// at creation nor that from SetText appears in what GetText returns.
TEST_F(FormWidgetBindingTest, AFileInputHoldsOnlyWhatTheUserChose) {
  MarkupNode* element =
      Element(HTML_ELEMENT_INPUT, FORM_INPUT_FILE, {{HTML_ATTRIBUTE_ACCEPT, u"image/png"}, {HTML_ATTRIBUTE_MAX, u"3"}});
  Own<FileWidgetBinding> file;
  ASSERT_EQ(FileWidgetBinding::Create(style_, &view_, u"/etc/passwd", element, &file), STATUS_OK);
  auto* upload = dynamic_cast<FileUploadWidget*>(file->GetWidget());
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->GetMaxFiles(), 3u);
  UniString accept;
  ASSERT_TRUE(file->GetAcceptText(&accept));
  EXPECT_EQ(std::u16string_view(accept.CStr()), u"image/png");
  // Page text shows but names no file.
  EXPECT_EQ(file->GetText(nullptr, true), 1);
  ASSERT_EQ(file->SetText(u"C:\\secret.txt"), STATUS_OK);
  EXPECT_EQ(file->GetText(nullptr, true), 1);
  const uni_char* chosen[] = {u"\\My Documents\\a.png", u"b.png"};
  // Feeds the widget a choice directly, without a dialog. Two files stay within the maximum of 3
  // read from the element.
  upload->ApplyChosenFiles(chosen, 2);
  std::u16string text(static_cast<size_t>(file->GetText(nullptr, true)), u'\0');
  file->GetText(text.data(), true);
  // Each path stands in quotation marks, with a semicolon between them and none at the end.
  EXPECT_EQ(std::u16string(text.c_str()), u"\"\\My Documents\\a.png\";\"b.png\"")
      << "the page's text is no part of the choice";
  // Without a size: 20 average characters, the button and 6.
  int32_t width = 0, height = 0;
  file->ComputePreferredSize(&width, &height, 0, 0, 0, style_, &view_);
  // The button's width is asked from the widget, as it is not fixed here. The rest is 20 * 7 + 6 +
  // 4 = 150, where the 4 is the frame.
  EXPECT_EQ(width, 20 * AVERAGE_WIDTH + upload->GetButtonWidth() + 6 + 4);
}

}  // namespace
}  // namespace forms_test
