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
#include "core/forms/form_input_type.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/multiline/multiline_edit_widget.h"

namespace forms_test {
namespace {

constexpr int32_t W_WIDTH = 12;
constexpr int32_t AVERAGE_WIDTH = 7;

// Every character is as wide as the average, "W" wider.
class FixedWidthView : public FormControlView {
 public:
  int32_t GetStringWidth(const ComputedStyle&, const uni_char* text, int32_t length) override {
    int32_t width = 0;
    for (int32_t i = 0; i < length; ++i) width += text[i] == u'W' ? W_WIDTH : AVERAGE_WIDTH;
    return width;
  }
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

class RecordingDocument : public FormControlDocument {
 public:
  FormPageDocument* GetFormPage() override { return page; }
  FormWidgetBinding* GetFocusedControl() override { return focused; }
  void SetFocusedControl(FormWidgetBinding* binding) override { focused = binding; }
  Status DispatchFocusEvent(MarkupNode*, int32_t event_code) override {
    events.push_back(event_code);
    return STATUS_OK;
  }
  bool HasScriptEnvironment() override { return scripts; }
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
  FormPageDocument* page = nullptr;
};

// Clicks as the page hears them.
class ClickCounter : public CountingDocument {
 public:
  Status HandleMouseEvent(int32_t event_type, MarkupNode* target, int32_t, int32_t, int32_t, int32_t) override {
    clicks.push_back({event_type, target});
    return STATUS_OK;
  }
  std::vector<std::pair<int32_t, MarkupNode*>> clicks;
};

class FormWidgetBindingTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    style_.Reset(nullptr, nullptr, false);
    style_.fontSize = 16;
    style_.fontAscent = 15;
    style_.fontDescent = 4;
    style_.fontAverageCharWidth = AVERAGE_WIDTH;
    // The element defaults of a control: native borders two wide.
    for (int16_t* s : {&style_.borderTopStyle, &style_.borderLeftStyle, &style_.borderRightStyle,
                       &style_.borderBottomStyle})
      *s = CSS_KW_AUTO;
    for (int16_t* w : {&style_.borderTopWidth, &style_.borderLeftWidth, &style_.borderRightWidth,
                       &style_.borderBottomWidth})
      *w = 2;
  }
  Own<InputWidgetBinding> MakeInput(int32_t type, const std::map<int32_t, std::u16string>& attributes = {}) {
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, type, attributes);
    return type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO
               ? InputWidgetBinding::CreateCheck(style_, &view_, type, element)
               : InputWidgetBinding::Create(style_, &view_, type, element);
  }

  ComputedStyle style_;
  FixedWidthView view_;
};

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
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    Own<InputWidgetBinding> binding = MakeInput(row.type);
    ASSERT_NE(binding, nullptr);
    UiControl* widget = binding->GetWidget();
    EXPECT_EQ(dynamic_cast<EditWidget*>(widget) != nullptr, row.edit);
    EXPECT_EQ(dynamic_cast<CheckboxWidget*>(widget) != nullptr, row.check);
    EXPECT_EQ(dynamic_cast<RadiobuttonWidget*>(widget) != nullptr, row.radio);
    EXPECT_EQ(dynamic_cast<ButtonWidget*>(widget) != nullptr && !row.check && !row.radio, row.button);
    EXPECT_EQ(binding->GetInputType(), row.type);
    EXPECT_EQ(binding->IsRadio(), row.type == FORM_INPUT_RADIO);
    EXPECT_EQ(widget->GetBinding(), binding.get());
    EXPECT_TRUE(widget->IsFormWidget());
  }
  // The types whose widgets are not built here get none; a check box is
  // never made by the other creation function, nor the reverse.
  for (int32_t type : {FORM_INPUT_NUMBER, FORM_INPUT_RANGE, FORM_INPUT_DATE, FORM_INPUT_TIME, FORM_INPUT_FILE,
                       FORM_INPUT_HIDDEN, FORM_INPUT_IMAGE}) {
    EXPECT_EQ(MakeInput(type), nullptr) << type;
  }
  EXPECT_EQ(InputWidgetBinding::Create(style_, &view_, FORM_INPUT_CHECKBOX, Element(HTML_ELEMENT_INPUT, 2)), nullptr);
  EXPECT_EQ(InputWidgetBinding::CreateCheck(style_, &view_, FORM_INPUT_TEXT, Element(HTML_ELEMENT_INPUT, 1)), nullptr);
}

TEST_F(FormWidgetBindingTest, TextInputsAskForTheirSizeInCharacters) {
  // The widget's own frame of 4 and the paddings come on top of the text.
  style_.paddingLeft = style_.paddingRight = 1;
  style_.paddingTop = style_.paddingBottom = 1;
  const int32_t font_height = 19;
  struct Row {
    int32_t size;
    int32_t text_width;
  };
  const Row rows[] = {{0, 100}, {1, W_WIDTH}, {2, 2 * W_WIDTH}, {10, 8 * AVERAGE_WIDTH + 2 * W_WIDTH}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    Own<InputWidgetBinding> binding = MakeInput(FORM_INPUT_TEXT);
    ASSERT_NE(binding, nullptr);
    int32_t width = 0, height = 0;
    binding->ComputePreferredSize(&width, &height, 0, 0, row.size, style_, &view_);
    EXPECT_EQ(width, row.text_width + 4 + 2);
    EXPECT_EQ(height, font_height + 4 + 2);
  }
}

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
  EXPECT_EQ(width, 13);
  EXPECT_EQ(height, 13);
}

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
    ComputedStyle style;
    style.Reset(nullptr, nullptr, false);
    style.borderTopStyle = row.top_style;
    style.borderLeftStyle = row.left_style;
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
  const Row rows[] = {{u"true", true},  {u"false", false}, {u"FALSE", false}, {u"FaLsEhood", false},
                      {u"fals", true},  {u"x", true},      {nullptr, false}};
  for (const Row& row : rows) {
    ASSERT_EQ(check->SetText(row.text != nullptr ? std::u16string_view(row.text) : std::u16string_view()),
              STATUS_OK);
    EXPECT_EQ(check->GetWidget()->GetIntValue() != 0, row.checked) << (row.text ? "text" : "null");
  }
  // Checked: the value attribute; unchecked: nothing.
  ASSERT_EQ(check->SetText(u"on"), STATUS_OK);
  uni_char buffer[8] = {};
  EXPECT_EQ(check->GetText(buffer, false), 4);
  EXPECT_EQ(std::u16string(buffer), u"yes");
  ASSERT_EQ(check->SetText(u"false"), STATUS_OK);
  EXPECT_EQ(check->GetText(nullptr, false), 0);
  Own<InputWidgetBinding> plain = MakeInput(FORM_INPUT_RADIO);
  ASSERT_EQ(plain->SetText(u"1"), STATUS_OK);
  EXPECT_EQ(plain->GetText(buffer, false), 3);
  EXPECT_EQ(std::u16string(buffer), u"on");
}

TEST_F(FormWidgetBindingTest, TextGoesThroughTheWidgetAndPasswordAndLimitsApply) {
  Own<InputWidgetBinding> field =
      MakeInput(FORM_INPUT_PASSWORD, {{HTML_ATTRIBUTE_MAXLENGTH, u"5"}, {HTML_ATTRIBUTE_READONLY, u""}});
  ASSERT_NE(field, nullptr);
  auto* edit = dynamic_cast<EditWidget*>(field->GetWidget());
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->IsPasswordMode());
  EXPECT_TRUE(edit->IsReadOnly());
  ASSERT_EQ(field->SetText(u"secret"), STATUS_OK);
  std::vector<uni_char> buffer(static_cast<size_t>(field->GetText(nullptr, false)));
  ASSERT_EQ(buffer.size(), 7u);
  EXPECT_EQ(field->GetText(buffer.data(), false), 7);
  EXPECT_EQ(std::u16string(buffer.data()), u"secret");
  Own<InputWidgetBinding> disabled = MakeInput(FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_DISABLED, u""}});
  EXPECT_FALSE(disabled->GetWidget()->IsEnabled());
}

TEST_F(FormWidgetBindingTest, TextAreaMakesAMultilineWidgetAndHardWrapsOnlyForSubmission) {
  MarkupNode* element = Element(HTML_ELEMENT_TEXTAREA, 0, {{HTML_ATTRIBUTE_WRAP, u"hard"}});
  Own<TextAreaWidgetBinding> area;
  ASSERT_EQ(TextAreaWidgetBinding::Create(style_, &view_, 10, 3, 80, 40, element, &area), STATUS_OK);
  ASSERT_NE(area, nullptr);
  EXPECT_NE(dynamic_cast<MultilineEditWidget*>(area->GetWidget()), nullptr);
  EXPECT_EQ(area->GetInputType(), FormWidgetBinding::TEXT_AREA_TYPE);
  EXPECT_EQ(area->GetWidth(), 80);
  EXPECT_EQ(area->GetHeight(), 40);
  area->SetChanged(true);
  EXPECT_EQ(area->SetText(u""), STATUS_OK);
  EXPECT_FALSE(area->IsChanged());
  // A value reaches the widget before any view shows it (a form reset,
  // a script): the widget keeps the text without measuring it.
  ASSERT_EQ(area->SetText(u"two\nlines"), STATUS_OK);
  UniString text;
  ASSERT_EQ(area->GetWidget()->GetText(&text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"two\r\nlines");
}

TEST_F(FormWidgetBindingTest, FocusFromAPressAnnouncesFocusAndBlurOnce) {
  RecordingDocument document;
  Own<InputWidgetBinding> first = MakeInput(FORM_INPUT_TEXT);
  Own<InputWidgetBinding> second = MakeInput(FORM_INPUT_TEXT);
  first->SetDocument(&document);
  second->SetDocument(&document);
  first->GiveFocus(0);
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

TEST_F(FormWidgetBindingTest, FocusNextRadioSkipsOtherFormsNamesAndDisabledButtons) {
  MarkupNode* form = Element(HTML_ELEMENT_FORM);
  MarkupNode* other_form = Element(HTML_ELEMENT_FORM);
  auto radio = [&](MarkupNode* parent, const char16_t* name, bool disabled) {
    std::map<int32_t, std::u16string> attributes{{HTML_ATTRIBUTE_NAME, name}};
    if (disabled) attributes[HTML_ATTRIBUTE_DISABLED] = u"";
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RADIO, attributes);
    element->AppendTo(parent);
    AttachValue(element);
    return element;
  };
  MarkupNode* start = radio(form, u"size", false);
  MarkupNode* other_name = radio(form, u"colour", false);
  MarkupNode* disabled = radio(form, u"size", true);
  MarkupNode* target = radio(form, u"SIZE", false);
  MarkupNode* elsewhere = radio(other_form, u"size", false);
  ClickCounter page;
  RecordingDocument document;
  document.page = &page;
  std::vector<Own<InputWidgetBinding>> bindings;
  for (MarkupNode* element : {start, other_name, disabled, target, elsewhere}) {
    bindings.push_back(InputWidgetBinding::CreateCheck(style_, &view_, FORM_INPUT_RADIO, element));
    ASSERT_NE(bindings.back(), nullptr);
    bindings.back()->SetDocument(&document);
    table_.bindings[element] = bindings.back().get();
  }
  ASSERT_TRUE(bindings[0]->FocusNextRadio(true));
  EXPECT_EQ(page.clicks, (std::vector<std::pair<int32_t, MarkupNode*>>{{InputWidgetBinding::EVENT_CLICK, target}}));
  auto* checked = dynamic_cast<CheckFieldValue*>(FieldValue::Of(target));
  ASSERT_NE(checked, nullptr);
  EXPECT_TRUE(checked->IsChecked(target));
  // Backwards from the target the first button is the start again; past
  // it there is none.
  page.clicks.clear();
  ASSERT_TRUE(bindings[3]->FocusNextRadio(false));
  EXPECT_EQ(page.clicks.back().second, start);
  EXPECT_FALSE(bindings[0]->FocusNextRadio(false));
  // Only radio buttons move.
  Own<InputWidgetBinding> box = MakeInput(FORM_INPUT_CHECKBOX);
  EXPECT_FALSE(box->FocusNextRadio(true));
}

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
  for (int32_t type : {FORM_INPUT_TEXT, FORM_INPUT_CHECKBOX, FORM_INPUT_SUBMIT}) {
    MarkupNode* element = Element(HTML_ELEMENT_INPUT, type, {{HTML_ATTRIBUTE_VALUE, u"v"}});
    const uint64_t failures = SweepAllocationFailures([&] {
      const size_t before = CoreAllocator::BytesInUse();
      {
        Own<InputWidgetBinding> binding = type == FORM_INPUT_CHECKBOX
                                              ? InputWidgetBinding::CreateCheck(style_, &view_, type, element)
                                              : InputWidgetBinding::Create(style_, &view_, type, element);
        if (binding) {
          EXPECT_NE(binding->GetWidget(), nullptr);
        }
      }
      EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    });
    EXPECT_GT(failures, 0u) << type;
  }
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

TEST_F(FormWidgetBindingTest, FileInputsWaitForTheirWidget) {
  Own<FileWidgetBinding> file;
  EXPECT_EQ(FileWidgetBinding::Create(style_, &view_, u"", Element(HTML_ELEMENT_INPUT, FORM_INPUT_FILE), &file),
            STATUS_NOT_SUPPORTED);
  EXPECT_EQ(file, nullptr);
}

}  // namespace
}  // namespace forms_test
