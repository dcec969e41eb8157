// A page with every kind of control, parsed by the tree builder with the
// markup environment making each control's value: every control gets the
// value of its kind with its initial text, and a value survives a push into
// its widget, typing there, a pull and a second push.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/select_widget_binding.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/input/input_target.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dates/date_field_widget.h"
#include "core/widgets/dates/time_field_widget.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/fields/slider_widget.h"
#include "core/widgets/file/file_upload_widget.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/multiline/multiline_edit_widget.h"
#include "core/widgets/testing/recording_widget_view.h"

namespace forms_test {
namespace {

// Joins the recording environment of the tree builder's tests to the real form values, so parsing
// a page gives its controls the values that FieldValue::Of later finds.
class FormsEnvironment : public doctree_test::RecordingEnvironment {
 public:
  // The new value is handed over through out, and a failure is passed back to the caller
  // unchanged.
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

// The order of the controls is the order of the table in the test below, so a control added here
// needs a row at the same place there. The line breaks inside the first value and the textarea are
// part of the test.
constexpr char kPage[] = R"(<html><body><form>
<input name=t value="a
b">
<input type=password value=secret>
<input type=file value="/etc/passwd">
<input type=url value=http://x/>
<input type=email value=a@b>
<input type=image src=i.png>
<input type=checkbox checked>
<input type=radio name=r value=one>
<input type=submit value=Go>
<input type=reset>
<input type=hidden value=h>
<input type=button value=B>
<input type=date value=2009-06-15>
<input type=week value=2009-W01>
<input type=month value=2009-06>
<input type=time value=12:34:56.789>
<input type=datetime value=2009-06-15T08:30Z>
<input type=datetime-local value=2009-06-15T08:30>
<input type=number value=1e2>
<input type=range value=40>
<textarea>
first
second</textarea>
<select><option>one<option selected>two</select>
<select multiple size=3><optgroup label=g><option value=x selected>X</optgroup><option>Y</select>
<keygen name=k>
<output>out</output>
<button value=press>Press</button>
</form></body></html>)";

class FormPageTest : public FormsFixture {};

// Parses the page, then walks the tree once, matching each element that has a value with the next
// row of the table.
TEST_F(FormPageTest, EveryControlGetsItsValue) {
  FormsEnvironment environment;
  tree_builder_test::TreeFeeder feeder;
  // The environment has to be set before Feed, because the values are made while the markup is
  // parsed.
  feeder.State().SetEnvironment(&environment);
  feeder.Feed(tree_builder_test::Wide(kPage), false);

  struct Expected {
    int32_t kind;
    const char16_t* text;  // null: not a text kind
  };
  // Some texts differ from the markup on purpose: the line break in the first value is dropped, a
  // checkbox without a value reads "on", and 1e2 reads back as 100. The textarea loses its leading
  // line break, and the one between its lines comes back as a carriage return and line feed.
  const Expected expected[] = {
      {FieldValue::KIND_TEXT, u"ab"},
      {FieldValue::KIND_TEXT, u"secret"},
      {FieldValue::KIND_TEXT, u""},  // a file input takes nothing from markup
      {FieldValue::KIND_TEXT, u"http://x/"},
      {FieldValue::KIND_TEXT, u"a@b"},
      {FieldValue::KIND_TEXT, u""},
      {FieldValue::KIND_CHECK, u"on"},
      {FieldValue::KIND_CHECK, u"one"},
      {FieldValue::KIND_BUTTON, u"Go"},
      {FieldValue::KIND_BUTTON, u""},
      {FieldValue::KIND_BUTTON, u"h"},
      {FieldValue::KIND_BUTTON, u"B"},
      {FieldValue::KIND_DATE_TIME, u"2009-06-15"},
      {FieldValue::KIND_DATE_TIME, u"2009-W01"},
      {FieldValue::KIND_DATE_TIME, u"2009-06"},
      {FieldValue::KIND_DATE_TIME, u"12:34:56.789"},
      {FieldValue::KIND_DATE_TIME, u"2009-06-15T08:30Z"},
      {FieldValue::KIND_DATE_TIME, u"2009-06-15T08:30"},
      {FieldValue::KIND_NUMBER, u"100"},
      {FieldValue::KIND_NUMBER, u"40"},
      {FieldValue::KIND_TEXT_AREA, u"first\r\nsecond"},
      {FieldValue::KIND_LIST, nullptr},
      {FieldValue::KIND_LIST, nullptr},
      {FieldValue::KIND_KEYGEN, nullptr},
      {FieldValue::KIND_OUTPUT, u"out"},
      {FieldValue::KIND_BUTTON, u"press"},
  };
  // Serves as the index of the next row and, once raised, as the control's number counted from 1
  // in the failure messages.
  size_t seen = 0;
  for (TreeNode* walk = feeder.Root(); walk != nullptr; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    FieldValue* value = FieldValue::Of(node);
    // Elements that hold no form value, such as the form itself, take no row.
    if (value == nullptr) continue;
    // Stops the test when the page yields more values than there are rows, before the table is
    // read past its end. Too few values are caught by the count after the loop.
    ASSERT_LT(seen, std::size(expected));
    const Expected& want = expected[seen++];
    EXPECT_EQ(value->GetKind(), want.kind) << "control " << seen;
    // The lists and the keygen have no single text to compare, so they skip the typing round as
    // well.
    if (want.text == nullptr) continue;
    UniString text;
    ASSERT_EQ(value->GetText(node, &text), STATUS_OK);
    EXPECT_EQ(std::u16string(text.CStr()), want.text) << "control " << seen;

    // Push, type, pull, push again: the typed value stays.
    if (want.kind != FieldValue::KIND_TEXT && want.kind != FieldValue::KIND_TEXT_AREA &&
        want.kind != FieldValue::KIND_NUMBER && want.kind != FieldValue::KIND_DATE_TIME) {
      // Checks, buttons and the output leave here: their text was compared above, but nobody types
      // into them.
      continue;
    }
    // A recording binding stands in for the widget: the test plays the user by changing its text
    // member between the push and the pull.
    RecordingBinding* widget = Bind(node);
    widget->element = node;
    ASSERT_TRUE(value->PushToWidget(widget)) << "control " << seen;
    // The text has to suit the kind: a number field gets 7.5, since a word is no number, and a
    // date field keeps what the push put there, which is already in a form it accepts. The other
    // two kinds take any word.
    const std::u16string typed = want.kind == FieldValue::KIND_NUMBER      ? u"7.5"
                                 : want.kind == FieldValue::KIND_DATE_TIME ? widget->text
                                                                           : u"typed";
    widget->text = typed;
    value->PullFromWidget(widget);
    // Emptied so that the text found after the second push can only have come from the value.
    widget->text.clear();
    ASSERT_TRUE(value->PushToWidget(widget));
    EXPECT_EQ(widget->text, typed) << "control " << seen;
    // Matches the second push with a pull, so the value is no longer with the widget when the walk
    // goes on.
    value->PullFromWidget(widget);
  }
  EXPECT_EQ(seen, std::size(expected));
}

// Differs from the average so that a width worked out with some Ws cannot be mistaken for a plain
// count times 7.
constexpr int32_t W_WIDTH = 12;
constexpr int32_t AVERAGE_WIDTH = 7;

// Every character is as wide as the average, "W" wider.
class FixedWidthView : public FormControlView {
 public:
  // Adds up the characters one by one: "WWo" is 12 + 12 + 7 = 31, and a length of 0 gives 0. The
  // style plays no part.
  int32_t GetStringWidth(const ComputedStyle&, const uni_char* text, int32_t length) override {
    int32_t width = 0;
    for (int32_t i = 0; i < length; ++i) width += text[i] == u'W' ? W_WIDTH : AVERAGE_WIDTH;
    return width;
  }
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

// The tests below pick controls by their position here, counted from 0: 0 is the text field, 1 the
// password, 5 to 7 the range, date and time, 11 the file input and 12 the textarea. A control put
// in between shifts those numbers and the table of widgets.
constexpr char kWidgetPage[] = R"(<html><body><form>
<input name=t size=10 value=start>
<input type=password name=p>
<input type=url name=u value=http://x/>
<input type=email name=e>
<input type=number name=n value=3>
<input type=range name=r value=40>
<input type=date name=d value=2009-06-15>
<input type=time name=tm value=12:34>
<input type=checkbox name=c checked>
<input type=radio name=o value=one>
<input type=submit value=Go>
<input type=file name=f>
<textarea name=a cols=20 rows=3>line</textarea>
<select name=s1><option>one<option selected>two</select>
<select name=s2 multiple size=3><optgroup label=g><option>X</optgroup><option>Y</select>
<keygen name=k>
</form></body></html>)";

// The parsed page's controls, each with the binding the layout's control
// content makes for it, typed into through the input router.
class FormWidgetsPageTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    // The router that Type sends its keys to is made the current one before any widget exists, so
    // a widget taking focus registers with the same router.
    InputRouter::SetCurrent(&router_);
    window_side_.window = &window_;
    widget_view_.node = &node_;
    widget_view_.window_side = &window_side_;
    // Reset comes first, as it would wipe the settings that follow. Ascent 15 and descent 4 add up
    // to the font height of 19 used in the size test.
    style_.Reset(nullptr, nullptr, false);
    style_.fontSize = 16;
    style_.fontAscent = 15;
    style_.fontDescent = 4;
    style_.fontAverageCharWidth = AVERAGE_WIDTH;
    // A page that styles its controls: right to left on a coloured
    // background, with borders of its own.
    style_.direction = CSS_KW_RTL;
    style_.backgroundColor = 0x00336699;
    for (int16_t* s : {&style_.borderTopStyle, &style_.borderLeftStyle, &style_.borderRightStyle,
                       &style_.borderBottomStyle})
      *s = CSS_KW_SOLID;
    for (int16_t* w : {&style_.borderTopWidth, &style_.borderLeftWidth, &style_.borderRightWidth,
                       &style_.borderBottomWidth})
      *w = 1;
    // Set before the page is fed, as the controls get their values during the parse.
    feeder_.State().SetEnvironment(&environment_);
    feeder_.Feed(tree_builder_test::Wide(kWidgetPage), false);
  }
  void TearDown() override {
    // The bindings are destroyed while the router is still current and the parsed elements still
    // exist. The static router pointer is then cleared before the router itself goes with the
    // fixture.
    bindings_.clear();
    InputRouter::SetCurrent(nullptr);
    FormsFixture::TearDown();
  }
  // The controls in document order.
  std::vector<MarkupNode*> Controls() {
    std::vector<MarkupNode*> out;
    for (TreeNode* walk = feeder_.Root(); walk != nullptr; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      // Having a form value is what makes an element a control here, so options and the optgroup
      // stay out of the list and do not disturb the positions.
      if (FieldValue::Of(node) != nullptr) out.push_back(node);
    }
    return out;
  }
  // What the layout's control content calls for the element.
  FormWidgetBinding* MakeBinding(MarkupNode* element) {
    // Chooses the maker by element and then by input type. The binding goes into bindings_ and a
    // plain pointer comes back, good until TearDown. Calling this twice for one element makes two
    // bindings that live side by side, which the second-push test relies on.
    Own<FormWidgetBinding> made;
    if (element->Type() == HTML_ELEMENT_INPUT) {
      const int32_t type = element->GetInputType();
      if (type == FORM_INPUT_FILE) {
        // This maker returns a status and fills an owner of its own type, so the result is moved
        // into the common owner afterwards. The textarea's works the same way.
        Own<FileWidgetBinding> file;
        EXPECT_EQ(FileWidgetBinding::Create(style_, &view_, u"", element, &file), STATUS_OK);
        made = std::move(file);
      } else if (type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO) {
        made = InputWidgetBinding::CreateCheck(style_, &view_, type, element);
      } else {
        made = InputWidgetBinding::Create(style_, &view_, type, element);
      }
    } else if (element->Type() == HTML_ELEMENT_TEXTAREA) {
      Own<TextAreaWidgetBinding> area;
      // The 20 and 3 repeat the cols and rows of the page's textarea; they are passed in and not
      // read from the element here.
      EXPECT_EQ(TextAreaWidgetBinding::Create(style_, &view_, 20, 3, 0, 0, element, &area),
                STATUS_OK);
      made = std::move(area);
    } else {
      // What is left on this page is the two selects and the keygen, which go through one maker.
      SelectBindingMaker::Request request;
      request.element = element;
      request.style = &style_;
      request.view = &view_;
      request.multiple = element->HasAttribute(HTML_ATTRIBUTE_MULTIPLE, XML_NS_INDEX_HTML, false);
      // The page's multiple select has size=3, so it asks for three rows and becomes a list. The
      // single select and the keygen ask for one and become drop-downs.
      request.rows = request.multiple ? 3 : 1;
      SelectItemList* items = nullptr;
      EXPECT_EQ(SelectWidgetBindingMaker::Shared()->Make(request, &made, &items), STATUS_OK);
    }
    if (made == nullptr) return nullptr;
    bindings_.push_back(std::move(made));
    return bindings_.back().get();
  }
  // Shown in the page's view, focused, and typed into.
  void Type(FormWidgetBinding* binding, std::u16string_view keys) {
    // The order matters: the widget needs a view before it can take focus, and it needs focus
    // before the router can bring it any key.
    binding->GetWidget()->SetDocumentView(&widget_view_);
    binding->GetWidget()->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
    // The caret goes to the end, as a press after the text puts it.
    binding->SetSelection(0, 0);
    // The caret position is the length of the present text: after "start" it is 5, so typing "ed"
    // gives "started".
    binding->SetCaretPosition(static_cast<int32_t>(Text(binding).size()));
    // The keys go to the router and not to the binding, so they take the same way through the
    // focused widget as a user's.
    for (char16_t c : keys) router_.HandleKeyPress(c, 0);
  }
  static std::u16string Text(FormWidgetBinding* binding) {
    // A call without a buffer returns the length, and a second one fills the buffer. At least one
    // character is allocated, so empty text still has room to write to, and going through c_str()
    // cuts the result at the first null.
    const int32_t length = binding->GetText(nullptr, false);
    std::u16string text(static_cast<size_t>(std::max(length, 1)), u'\0');
    binding->GetText(text.data(), false);
    return std::u16string(text.c_str());
  }
  static std::u16string ValueText(MarkupNode* element) {
    UniString text;
    EXPECT_EQ(FieldValue::Of(element)->GetText(element, &text), STATUS_OK);
    // A string with nothing in it may give a null pointer, which std::u16string cannot be built
    // from, so that case is answered as empty text.
    return text.CStr() != nullptr ? std::u16string(text.CStr()) : std::u16string();
  }

  FormsEnvironment environment_;
  tree_builder_test::TreeFeeder feeder_;
  InputRouter router_;
  PortWindow window_;
  RecordingWindowSide window_side_;
  RecordingViewNode node_;
  RecordingWidgetView widget_view_;
  ComputedStyle style_;
  FixedWidthView view_;
  // Owns the bindings that MakeBinding returned as plain pointers, including several for the same
  // element.
  std::vector<Own<FormWidgetBinding>> bindings_;
};

// A plain function for each widget class, so a table row can hold a pointer to it. A class derived
// from T also passes, and null does not.
template <class T>
bool Is(UiControl* widget) {
  return dynamic_cast<T*>(widget) != nullptr;
}

TEST_F(FormWidgetsPageTest, EachControlGetsItsWidgetSizeAndSetUp) {
  struct Row {
    bool (*is)(UiControl*);
    // The fallback content size the control asks for, or -1 where the
    // widget answers its own.
    int32_t width, height;
  };
  // Ascent plus descent from SetUp: 15 + 4.
  const int32_t font_height = 19;
  // The page's own borders are used, so no frame of 4 is added.
  const Row rows[] = {
      {Is<EditWidget>, 8 * AVERAGE_WIDTH + 2 * W_WIDTH, font_height},  // size 10
      {Is<EditWidget>, 100, font_height},                              // no size
      {Is<EditWidget>, 100, font_height},
      {Is<EditWidget>, 100, font_height},
      {Is<NumberWidget>, -1, -1},
      {Is<SliderWidget>, -1, -1},
      {Is<DateFieldWidget>, -1, -1},
      {Is<TimeFieldWidget>, -1, -1},
      {Is<CheckboxWidget>, -1, -1},
      {Is<RadiobuttonWidget>, -1, -1},
      {Is<ButtonWidget>, 2 * AVERAGE_WIDTH, font_height},  // "Go"
      {Is<FileUploadWidget>, -1, -1},
      {Is<MultilineEditWidget>, -1, -1},
      {Is<DropdownWidget>, -1, -1},
      {Is<ListWidget>, -1, -1},
      {Is<DropdownWidget>, -1, -1},  // a keygen shows as a drop-down
  };
  const std::vector<MarkupNode*> controls = Controls();
  // One row for each control, in document order; without this check a changed page would read past
  // the table.
  ASSERT_EQ(controls.size(), std::size(rows));
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(i);
    FormWidgetBinding* binding = MakeBinding(controls[i]);
    ASSERT_NE(binding, nullptr);
    UiControl* widget = binding->GetWidget();
    EXPECT_TRUE(rows[i].is(widget));
    // The link has to hold both ways: the binding knows its widget and the widget its binding.
    EXPECT_EQ(widget->GetBinding(), binding);
    // Set up from the computed style.
    EXPECT_TRUE(widget->IsRightToLeft());
    EXPECT_EQ(widget->GetBackgroundColour(0), 0x336699u);
    // Rows with -1 are checked only for their class and set-up, not for a size.
    if (rows[i].width < 0) continue;
    int32_t width = 0, height = 0;
    // Only the first control has a size attribute, and its 10 is passed in here by hand; 0 stands
    // for no size.
    const int32_t size = controls[i]->Type() == HTML_ELEMENT_INPUT && i == 0 ? 10 : 0;
    // For size 10 the expected width is 8 average characters and 2 Ws: 8 * 7 + 2 * 12 = 80. The
    // other edit fields fall back to 100, and the button takes the width of "Go", 2 * 7 = 14.
    binding->ComputePreferredSize(&width, &height, 0, 0, size, style_, &view_);
    EXPECT_EQ(width, rows[i].width);
    EXPECT_EQ(height, rows[i].height);
  }
}

// Takes values through real widgets: push the initial text, type at its end, pull, then push into
// a second widget made for the same element.
TEST_F(FormWidgetsPageTest, TypedValuesSurviveAPullAndASecondPush) {
  const std::vector<MarkupNode*> controls = Controls();
  struct Row {
    size_t control;
    const char16_t* keys;
    const char16_t* after;  // the value once pulled
  } rows[] = {
      {0, u"ed", u"started"},  {1, u"pw", u"pw"},    {2, u"y", u"http://x/y"},
      {3, u"a@b.c", u"a@b.c"}, {12, u"s", u"lines"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    MarkupNode* element = controls[row.control];
    FieldValue* value = FieldValue::Of(element);
    FormWidgetBinding* binding = MakeBinding(element);
    ASSERT_NE(binding, nullptr);
    ASSERT_TRUE(value->PushToWidget(binding));
    Type(binding, row.keys);
    EXPECT_EQ(Text(binding), row.after);
    // The text was checked in the widget just above; after the pull the same text has to come from
    // the value on its own.
    value->PullFromWidget(binding);
    EXPECT_EQ(ValueText(element), row.after);
    // A new widget for the same element shows what was typed.
    FormWidgetBinding* again = MakeBinding(element);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(value->PushToWidget(again));
    EXPECT_EQ(Text(again), row.after);
    value->PullFromWidget(again);
  }
  // Values that are not typed survive the round too.
  for (size_t control : {size_t{5}, size_t{6}, size_t{7}}) {
    // Positions 5, 6 and 7 are the range, the date and the time. Nothing is typed into them, so
    // the text must come through unchanged by the widgets' own way of showing it.
    SCOPED_TRACE(control);
    MarkupNode* element = controls[control];
    FieldValue* value = FieldValue::Of(element);
    const std::u16string before = ValueText(element);
    FormWidgetBinding* binding = MakeBinding(element);
    ASSERT_TRUE(value->PushToWidget(binding));
    value->PullFromWidget(binding);
    ASSERT_TRUE(value->PushToWidget(MakeBinding(element)));
    // There is no pull after the second push, so the text is read while the value is still with
    // the second widget.
    EXPECT_EQ(ValueText(element), before);
  }
}

// Starts from a typed "started" that differs from the markup's "start", so each check below can
// tell the typed state from the initial one.
TEST_F(FormWidgetsPageTest, ATypedValueFollowsTypeChangesAndClonesButNeverIntoAFile) {
  const std::vector<MarkupNode*> controls = Controls();
  MarkupNode* field = controls[0];
  FieldValue* value = FieldValue::Of(field);
  FormWidgetBinding* binding = MakeBinding(field);
  ASSERT_TRUE(value->PushToWidget(binding));
  Type(binding, u"ed");
  value->PullFromWidget(binding);
  ASSERT_EQ(ValueText(field), u"started");

  MarkupNode* password = controls[1];
  MarkupNode* file = controls[11];
  // A new value made for the password element but not attached to it, so the element's own value
  // is not touched.
  Own<FieldValue> to_password;
  ASSERT_EQ(FieldValue::CreateForElement(password, nullptr, &to_password), STATUS_OK);
  // The target comes first and the source second. The text field's value is only read and is used
  // again below.
  ASSERT_EQ(FieldValue::TakeStateFrom(to_password.get(), *value), STATUS_OK);
  UniString text;
  ASSERT_EQ(to_password->GetText(password, &text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"started");

  Own<FieldValue> to_file;
  ASSERT_EQ(FieldValue::CreateForElement(file, nullptr, &to_file), STATUS_OK);
  // Taking the state reports success even for a file input; the typed text is simply not taken
  // over.
  ASSERT_EQ(FieldValue::TakeStateFrom(to_file.get(), *value), STATUS_OK);
  // The string still holds "started" from the password check, so a length of 0 also shows that
  // GetText replaced it.
  ASSERT_EQ(to_file->GetText(file, &text), STATUS_OK);
  EXPECT_EQ(text.Length(), 0);

  // A clone of the field takes what was typed; a clone of a file input
  // starts empty.
  Own<FieldValue> clone = value->CloneForElement(field);
  ASSERT_NE(clone, nullptr);
  // The clone is asked for its text with the same element it was cloned for, and has to give the
  // typed text and not the markup's.
  ASSERT_EQ(clone->GetText(field, &text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"started");
  Own<FieldValue> file_clone = FieldValue::Of(file)->CloneForElement(file);
  ASSERT_NE(file_clone, nullptr);
  ASSERT_EQ(file_clone->GetText(file, &text), STATUS_OK);
  EXPECT_EQ(text.Length(), 0);
}

}  // namespace
}  // namespace forms_test
