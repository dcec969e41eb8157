// Form-control contents: widgets made through the bindings, their sizes
// as the box's, widgets kept across a rebuild, button labels from the
// language file, and a select's mirrored options.
#include "core/layout/replaced/form_control_content.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/select_binding_maker.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/tests/replaced/replaced_fixture.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/recording_widget_view.h"
#include "core/widgets/text/text_drawing_view.h"

namespace layout_test {
namespace {

// A select's widget as the list and drop-down widgets will give it: the
// items it was told of, and whether it is a list.
class RecordingItems : public SelectItemList {
 public:
  int32_t GetItemCount() override { return static_cast<int32_t>(items.size()); }
  // Makes an empty item in place; its text arrives through SetItem(). The index may equal the
  // count, which appends.
  Status InsertItem(int32_t index, bool) override {
    items.insert(items.begin() + index, u"");
    return STATUS_OK;
  }
  // There is no range check, so the index must name an existing item.
  void RemoveItem(int32_t index) override { items.erase(items.begin() + index); }
  Status SetItem(int32_t index, std::u16string_view text, bool, bool, bool,
                 const MarkupNode*) override {
    items[static_cast<size_t>(index)] = std::u16string(text);
    return STATUS_OK;
  }
  Status BeginGroup(std::u16string_view) override {
    ++groups;
    return STATUS_OK;
  }
  void EndGroup() override {}
  void SetContentSized(bool, bool) override {}
  bool IsList() override { return list; }

  std::vector<std::u16string> items;
  int32_t groups = 0;
  bool list = false;
};

// Owns the recorded items, so they live exactly as long as the binding. The text calls do nothing,
// since these tests look at a select through its items.
class SelectBindingDouble : public FormWidgetBinding {
 public:
  explicit SelectBindingDouble(MarkupNode* element) : FormWidgetBinding(element, 16) {}
  int32_t GetText(uni_char*, bool) override { return 0; }
  Status SetText(std::u16string_view) override { return STATUS_OK; }
  RecordingItems items;
};

class RecordingSelectMaker : public SelectBindingMaker {
 public:
  // The request is recorded before anything can fail. When memory runs out both outputs are left
  // untouched.
  Status Make(const Request& request, Own<FormWidgetBinding>* out, SelectItemList** items) override {
    requests.push_back(request);
    auto binding = MakeOwn<SelectBindingDouble>(request.element);
    if (!binding) return STATUS_NO_MEMORY;
    // Several selectable options or more than one visible row make a list; a single row without
    // multiple makes a drop-down.
    binding->items.list = request.multiple || request.rows > 1;
    *items = &binding->items;
    *out = std::move(binding);
    return STATUS_OK;
  }
  SelectItemList* GetItems(FormWidgetBinding* binding) override {
    // The checked cast makes this answer null for a binding of another kind instead of treating it
    // as a select's.
    auto* select = dynamic_cast<SelectBindingDouble*>(binding);
    return select ? &select->items : nullptr;
  }
  std::vector<Request> requests;
};

// The page side: a widget view and its text side, as a paint gives them.
class HostDouble : public FormControlHost {
 public:
  const FontInfo* GetFontInfo(int32_t) noexcept override { return nullptr; }
  WidgetView* GetPaintingWidgetView() noexcept override { return &view; }
  RecordingWidgetView view;
};

// Answers the same recording view whichever widget view is asked about.
class TextViews : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &text; }
  RecordingTextView text;
};

class FormControlContentTest : public TextsLayoutFixture {
 protected:
  void SetUp() override {
    TextsLayoutFixture::SetUp();
    // A fatal failure in the base SetUp() ends only that function, so without this check the
    // set-up would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    context_.document = &document_;
    // The maker, host and text views are installed for the whole process but are members of this
    // fixture, so TearDown() has to take them out before they are destroyed.
    SelectBindingMaker::Install(&maker_);
    FormControlHost::Install(&host_);
    TextViewSource::Install(&text_views_);
    // A control's element defaults: native borders two wide, a padding.
    Style(&side_.style);
  }
  void TearDown() override {
    SelectBindingMaker::Install(nullptr);
    FormControlHost::Install(nullptr);
    TextViewSource::Install(nullptr);
    LayoutFixture::TearDown();
  }
  // The expected sizes below are built from these numbers: a line is 15 + 4 = 19 high, an average
  // character 7 wide, and on each side there is a border of 2 and a padding of 1.
  static void Style(ComputedStyle* style) {
    style->fontSize = 16;
    style->fontAscent = 15;
    style->fontDescent = 4;
    style->fontAverageCharWidth = 7;
    style->borderTopStyle = style->borderLeftStyle = style->borderRightStyle = style->borderBottomStyle =
        CSS_KW_AUTO;
    style->borderTopWidth = style->borderLeftWidth = style->borderRightWidth = style->borderBottomWidth = 2;
    style->paddingLeft = style->paddingRight = style->paddingTop = style->paddingBottom = 1;
  }
  static void SetText(MarkupNode* node, int32_t code, const std::u16string& text) {
    // The copy includes the terminating zero, hence size + 1 units. The block is passed on as the
    // attribute's value and is not freed here.
    auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(uni_char));
    EXPECT_GE(node->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(block), true, 0, false, false,
                                 false, true, false),
              0);
  }
  static void SetNumber(MarkupNode* node, int32_t code, int32_t value) {
    // The number itself travels in the pointer-sized argument, so unlike a string it needs no
    // block of its own.
    EXPECT_GE(node->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(value), false, 0, false, false, false,
                                 true, false),
              0);
  }
  // A control element with its form value in its slot, as pages make it.
  MarkupNode* Control(int32_t element_type, int32_t input_type = 0) {
    MarkupNode* element = Element(element_type);
    // An input type of 0 leaves the attribute out. The type is set before the form value is
    // attached, because that value is created for the element as it then stands.
    if (input_type != 0) SetNumber(element, HTML_ATTRIBUTE_TYPE, input_type);
    AttachValue(element);
    return element;
  }
  static void AttachValue(MarkupNode* element) {
    Own<FieldValue> value;
    ASSERT_EQ(FieldValue::CreateForElement(element, nullptr, &value), STATUS_OK);
    // Own keeps the value until the attribute has been set. If that fails, the assertion returns
    // and the value is deleted; once it succeeds, release() leaves it to the element.
    ASSERT_GE(element->SetAttribute(ATTR_PRIVATE_FORM_VALUE, ATTR_VALUE_OBJECT,
                                    reinterpret_cast<uintptr_t>(value.get()), true, ATTR_GROUP_MARKUP, true, false,
                                    false, false, false),
              0);
    value.release();
  }
  // Null only when memory runs out.
  template <class Content>
  Own<Content> Make(MarkupNode* element) {
    Own<Content> content = MakeOwn<Content>();
    if (!content) return nullptr;
    // All contents of a test share one side_. A second Make() points it at the new element, which
    // contents made earlier then see as well.
    side_.element = element;
    content->SetBoxSide(&side_);
    return content;
  }

  ReplacedSide side_;
  PageDocumentDouble document_;
  LayoutContext context_{nullptr};
  RecordingSelectMaker maker_;
  HostDouble host_;
  TextViews text_views_;
};

TEST_F(FormControlContentTest, ATextInputTakesItsWidgetsPreferredSizeAsItsBorderBox) {
  MarkupNode* element = Control(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT);
  SetNumber(element, HTML_ATTRIBUTE_SIZE, 10);
  Own<InputContent> content = Make<InputContent>(element);
  content->Layout(nullptr, &context_);
  FormWidgetBinding* binding = content->GetBinding();
  ASSERT_NE(binding, nullptr);
  EXPECT_NE(dynamic_cast<EditWidget*>(binding->GetWidget()), nullptr);
  // Eight average characters and two "W" (measured as average here), the
  // widget's frame of 4 and the paddings: the frame stands for the
  // native border, so the border box is the widget's size.
  EXPECT_EQ(content->GetWidth(), 10 * 7 + 4 + 2);
  EXPECT_EQ(content->GetHeight(), 19 + 4 + 2);
  // Layout passes the final size on to the binding, so the widget and its box agree.
  EXPECT_EQ(binding->GetWidth(), content->GetWidth());
  EXPECT_EQ(binding->GetHeight(), content->GetHeight());
  // The text is centred: (ascent + height + descent) / 2 - descent.
  EXPECT_EQ(content->GetBaseline(), (15 + 25 + 4) / 2 - 4);
  EXPECT_TRUE(content->HasEditableText());
  // The value lives in the widget while it is bound.
  EXPECT_TRUE(FieldValue::Of(element)->IsInWidget());
}

// Scripts and the boxes around reach the widget binding through the
// element's box.
TEST_F(FormControlContentTest, TheElementsBoxOffersTheBinding) {
  MarkupNode* element = Control(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT);
  Own<InputContent> content = Make<InputContent>(element);
  content->Layout(nullptr, &context_);
  FormWidgetBinding* binding = content->GetBinding();
  ASSERT_NE(binding, nullptr);
  {
    // The box takes over the content, and with it the binding, which is why the binding's address
    // was fetched before the move.
    LayoutBox box(element, std::move(content));
    element->SetLayoutBox(&box);
    EXPECT_EQ(element->GetPluginOrLayoutObject(), binding);
  }
  // The box's destructor has cleared the element's pointer to it, so the element no longer leads
  // to the deleted binding.
  EXPECT_EQ(element->GetLayoutBox(), nullptr);
  EXPECT_EQ(element->GetPluginOrLayoutObject(), nullptr);
}

TEST_F(FormControlContentTest, ChecksHaveNoEditableTextAndSitOnTheirBottom) {
  Own<InputContent> content = Make<InputContent>(Control(HTML_ELEMENT_INPUT, FORM_INPUT_CHECKBOX));
  content->Layout(nullptr, &context_);
  ASSERT_NE(content->GetBinding(), nullptr);
  EXPECT_NE(dynamic_cast<CheckboxWidget*>(content->GetBinding()->GetWidget()), nullptr);
  EXPECT_FALSE(content->HasEditableText());
  // The baseline is the full height, so a check box stands with its bottom edge on the line,
  // unlike a text input, whose baseline follows its centred text.
  EXPECT_EQ(content->GetBaseline(), content->GetHeight());
}

TEST_F(FormControlContentTest, ASubmitWithoutValueIsLabelledFromTheLanguageFile) {
  MarkupNode* element = Control(HTML_ELEMENT_INPUT, FORM_INPUT_SUBMIT);
  Own<InputContent> content = Make<InputContent>(element);
  content->Layout(nullptr, &context_);
  ASSERT_NE(content->GetBinding(), nullptr);
  UniString label;
  // The control has no value attribute, so the widget's text can only be the default label.
  ASSERT_EQ(content->GetBinding()->GetWidget()->GetText(&label), STATUS_OK);
  EXPECT_EQ(std::u16string(label.CStr()), u"Submit");
  // The label became the element's value.
  ASSERT_NE(element->GetValueText(), nullptr);
  EXPECT_EQ(std::u16string(element->GetValueText()), u"Submit");
  // A value of its own is kept.
  MarkupNode* go = Control(HTML_ELEMENT_INPUT, FORM_INPUT_RESET);
  // The attribute is set after the form value was attached and before the first layout, and that
  // is early enough for the label to use it.
  SetText(go, HTML_ATTRIBUTE_VALUE, u"Go");
  Own<InputContent> labelled = Make<InputContent>(go);
  labelled->Layout(nullptr, &context_);
  ASSERT_EQ(labelled->GetBinding()->GetWidget()->GetText(&label), STATUS_OK);
  EXPECT_EQ(std::u16string(label.CStr()), u"Go");
}

TEST_F(FormControlContentTest, AButtonMeasuresItsLabelAgainOnlyWhenTheLabelOrFontChanges) {
  FixedAdvanceView view;  // 6 a character
  context_.view = &view;
  Own<InputContent> content = Make<InputContent>(Control(HTML_ELEMENT_INPUT, FORM_INPUT_SUBMIT));
  content->Layout(nullptr, &context_);
  const int32_t width = content->GetWidth();
  // The count of text measurements after the first layout is the base for the later checks. A
  // second layout with nothing changed must not add to it.
  const int32_t measured = view.text_calls;
  ASSERT_GT(measured, 0);
  content->Layout(nullptr, &context_);
  EXPECT_EQ(view.text_calls, measured);
  EXPECT_EQ(content->GetWidth(), width);
  // The view's advance is fixed, so the larger font costs one more measurement without changing
  // the text's width.
  side_.style.fontSize = 20;
  content->Layout(nullptr, &context_);
  EXPECT_EQ(view.text_calls, measured + 1);
  // "Submit" becomes a label one character longer.
  ASSERT_EQ(content->GetBinding()->GetWidget()->SetText(u"Send it"), STATUS_OK);
  content->Layout(nullptr, &context_);
  EXPECT_EQ(view.text_calls, measured + 2);
  // "Submit" has 6 characters and "Send it" has 7. At 6 a character the button grows by exactly 6.
  EXPECT_EQ(content->GetWidth(), width + 6);
  // The view is a local of this test while context_ belongs to the fixture, so the pointer is
  // cleared before the view goes.
  context_.view = nullptr;
}

TEST_F(FormControlContentTest, TypedTextSurvivesARebuildAndATypeChangeMakesANewWidget) {
  MarkupNode* element = Control(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT);
  Own<InputContent> content = Make<InputContent>(element);
  content->Layout(nullptr, &context_);
  FormWidgetBinding* first = content->GetBinding();
  ASSERT_NE(first, nullptr);
  auto* edit = dynamic_cast<EditWidget*>(first->GetWidget());
  ASSERT_NE(edit, nullptr);
  // The text exists only in the widget at this point, so finding it after the rebuild shows that
  // the widget itself was carried over.
  ASSERT_EQ(edit->InsertText(u"typed", false), STATUS_OK);
  // A restyle marks the box for rebuilding: the widget is parked on the
  // element's value and the next content adopts it.
  content->PrepareRebuild(&document_);
  EXPECT_EQ(content->GetBinding(), nullptr);
  // Deactivating comes after parking. The content has no binding left by then, so the parked
  // widget and its text survive both this call and the content's end.
  content->Deactivate(&document_);
  content.reset();
  Own<InputContent> rebuilt = Make<InputContent>(element);
  rebuilt->Layout(nullptr, &context_);
  // The address is the same as before: the new content took the parked binding over instead of
  // making another.
  ASSERT_EQ(rebuilt->GetBinding(), first);
  EXPECT_FALSE(first->IsDetached());
  EXPECT_EQ(std::u16string(static_cast<EditWidget*>(first->GetWidget())->Text()), u"typed");
  // Between two layouts the input becomes a check box: the parked edit
  // widget does not fit and a check box widget is made.
  rebuilt->PrepareRebuild(&document_);
  rebuilt.reset();
  // The type changes while the edit widget is parked, so the next content finds a binding that
  // does not suit the element any more.
  SetNumber(element, HTML_ATTRIBUTE_TYPE, FORM_INPUT_CHECKBOX);
  Own<InputContent> changed = Make<InputContent>(element);
  changed->Layout(nullptr, &context_);
  ASSERT_NE(changed->GetBinding(), nullptr);
  EXPECT_NE(dynamic_cast<CheckboxWidget*>(changed->GetBinding()->GetWidget()), nullptr);
  // The binding that did not fit is gone from the parking place too, so no later content can pick
  // it up.
  EXPECT_EQ(FieldValue::Of(element)->GetParkedBinding(), nullptr);
}

TEST_F(FormControlContentTest, RemovingTheBoxOfATextInputDeletesItsWidgetAndKeepsTheValue) {
  MarkupNode* element = Element(HTML_ELEMENT_INPUT);
  SetNumber(element, HTML_ATTRIBUTE_TYPE, FORM_INPUT_TEXT);
  // The value attribute is set before the form value is attached, unlike in Control(), so the text
  // is there from the start.
  SetText(element, HTML_ATTRIBUTE_VALUE, u"kept");
  AttachValue(element);
  Own<InputContent> content = Make<InputContent>(element);
  content->Layout(nullptr, &context_);
  ASSERT_NE(content->GetBinding(), nullptr);
  auto* edit = static_cast<EditWidget*>(content->GetBinding()->GetWidget());
  EXPECT_EQ(std::u16string(edit->Text()), u"kept");
  // Position 4 is the end of "kept", so the typed text is appended and the result reads "kept
  // typed".
  edit->SetCaretPosition(4);
  ASSERT_EQ(edit->InsertText(u" typed", false), STATUS_OK);
  // Without PrepareRebuild() before it, this is a real removal: nothing is parked, the widget
  // goes, and its current text moves back into the element's value.
  content->Deactivate(&document_);
  EXPECT_EQ(content->GetBinding(), nullptr);
  EXPECT_FALSE(FieldValue::Of(element)->IsInWidget());
  UniString text;
  ASSERT_EQ(FieldValue::Of(element)->GetText(element, &text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"kept typed");
}

// A size of 0 in the table means that the attribute is not set. A select then has 1 row, or 4 with
// multiple. With multiple, a size of 1 also gives 4 rows, while without it 3 stays 3.
TEST_F(FormControlContentTest, SelectRowsDecideBetweenListAndDropDown) {
  struct Row {
    bool multiple;
    int32_t size;
    int32_t rows;
    bool list;
  };
  const Row rows[] = {{true, 0, 4, true}, {false, 1, 1, false}, {false, 0, 1, false}, {false, 3, 3, true},
                      {true, 1, 4, true}};
  for (const Row& row : rows) {
    MarkupNode* select = Control(HTML_ELEMENT_SELECT);
    if (row.multiple) SetText(select, HTML_ATTRIBUTE_MULTIPLE, u"");
    if (row.size) SetNumber(select, HTML_ATTRIBUTE_SIZE, row.size);
    EXPECT_EQ(SelectContent::RowsFor(select), row.rows);
    Own<SelectContent> content = Make<SelectContent>(select);
    // The maker is shared by all rows of the table, so its requests are cleared to let the next
    // check count only this layout's.
    maker_.requests.clear();
    content->Layout(nullptr, &context_);
    ASSERT_EQ(maker_.requests.size(), 1u);
    EXPECT_EQ(maker_.requests[0].rows, row.rows);
    EXPECT_EQ(maker_.requests[0].multiple, row.multiple);
    ASSERT_NE(content->GetBinding(), nullptr);
    EXPECT_EQ(maker_.GetItems(content->GetBinding())->IsList(), row.list);
  }
}

TEST_F(FormControlContentTest, OptionsKeepDocumentOrderAndTheArrayGrowsByTen) {
  MarkupNode* select = Control(HTML_ELEMENT_SELECT);
  std::vector<MarkupNode*> options;
  for (int i = 0; i < 12; ++i) {
    MarkupNode* option = Element(HTML_ELEMENT_OPTION, select);
    // The labels run from "a" to "l" in document order, so an item's text tells which option it
    // mirrors.
    SetText(option, HTML_ATTRIBUTE_LABEL, std::u16string(1, static_cast<char16_t>(u'a' + i)));
    options.push_back(option);
  }
  const int32_t before = Used();
  Own<SelectContent> content = Make<SelectContent>(select);
  content->Layout(nullptr, &context_);
  auto* items = static_cast<RecordingItems*>(maker_.GetItems(content->GetBinding()));
  ASSERT_NE(items, nullptr);
  // Taken after the layout, so that the difference below holds only what the option array itself
  // is charged.
  const int32_t used = Used();
  // Out of order, as the DOM may add them; each lands after the nearest
  // option before it.
  for (int i : {5, 0, 2, 1, 11, 3, 4, 6, 7, 8, 9, 10}) EXPECT_GE(content->AddOption(options[i]), 0);
  ASSERT_EQ(content->GetOptionCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(content->GetOption(i), options[i]) << i;
  // Twelve options need two steps of ten, so there is room for 20, and the charge covers the whole
  // capacity rather than the 12 in use.
  EXPECT_EQ(content->GetOptionCapacity(), 20);
  EXPECT_EQ(Used() - used, 20 * SelectContent::OPTION_CHARGE);
  // Adding an option that is already there answers its present index. Neither the array nor the
  // mirrored items grow.
  EXPECT_EQ(content->AddOption(options[3]), 3);
  ASSERT_EQ(items->items.size(), 12u);
  EXPECT_EQ(items->items[0], u"a");
  EXPECT_EQ(items->items[11], u"l");
  // Removing "e" closes the gap in both places, so index 4 now holds option 5, and "f" in the
  // widget.
  content->RemoveOption(options[4]);
  EXPECT_EQ(content->GetOptionCount(), 11);
  EXPECT_EQ(content->GetOption(4), options[5]);
  EXPECT_EQ(items->items[4], u"f");
  content.reset();
  // Deleting the content returns its charges, including the one for the option array.
  EXPECT_EQ(Used(), before);
}

TEST_F(FormControlContentTest, AnOptionPastTheFifteenBitCountIsRefused) {
  MarkupNode* select = Element(HTML_ELEMENT_SELECT);
  // The content is never laid out here, so no widget is made and the limit is tested on the array
  // alone.
  Own<SelectContent> content = Make<SelectContent>(select);
  for (int32_t i = 0; i < SelectContent::MAX_OPTIONS; ++i) {
    ASSERT_EQ(content->AddOption(Element(HTML_ELEMENT_OPTION, select)), i);
  }
  // At the limit the answer is -1, the same as when memory runs out, and the count stays where it
  // was.
  EXPECT_EQ(content->AddOption(Element(HTML_ELEMENT_OPTION, select)), -1);
  EXPECT_EQ(content->GetOptionCount(), SelectContent::MAX_OPTIONS);
}

TEST_F(FormControlContentTest, AddOptionOutOfMemoryAnswersMinusOneAndChangesNothing) {
  MarkupNode* select = Element(HTML_ELEMENT_SELECT);
  std::vector<MarkupNode*> options;
  // Eleven options are one more than the first step of ten holds, so the array has to grow a
  // second time and that allocation can fail too.
  for (int i = 0; i < 11; ++i) options.push_back(Element(HTML_ELEMENT_OPTION, select));
  const int32_t used = Used();
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<SelectContent> content = Make<SelectContent>(select);
    if (!content) return;
    for (MarkupNode* option : options) {
      const int32_t before = content->GetOptionCount();
      const int32_t index = content->AddOption(option);
      if (index < 0) {
        // A refused option must not be counted, whether the first block or a later enlargement was
        // the one that failed.
        EXPECT_EQ(content->GetOptionCount(), before);
        break;
      }
    }
    content.reset();
    EXPECT_EQ(Used(), used);
  });
  // Shows that allocations really were made to fail; otherwise the checks inside would have tested
  // only the successful path.
  EXPECT_GT(failures, 0u);
}

TEST_F(FormControlContentTest, CreateWidgetOutOfMemoryLeavesTheContentWithoutAWidget) {
  for (int32_t type : {FORM_INPUT_TEXT, FORM_INPUT_CHECKBOX, FORM_INPUT_SUBMIT}) {
    MarkupNode* element = Control(HTML_ELEMENT_INPUT, type);
    // The element and its value are made outside the sweep, so the failures fall on making the
    // content and its widget. Every run uses the same element, so a failed run must leave it fit
    // for the next one.
    SetText(element, HTML_ATTRIBUTE_VALUE, u"v");
    const int32_t used = Used();
    const uint64_t failures = SweepAllocationFailures([&] {
      Own<InputContent> content = MakeOwn<InputContent>();
      if (!content) return;
      side_.element = element;
      content->SetBoxSide(&side_);
      // Called directly rather than through Layout(), because the status is what tells the two
      // outcomes apart: no memory and no binding, or success and a binding.
      const Status status = content->CreateWidget(&context_, 0, 0);
      if (status == STATUS_NO_MEMORY) {
        EXPECT_EQ(content->GetBinding(), nullptr);
      } else {
        EXPECT_EQ(status, STATUS_OK);
        EXPECT_NE(content->GetBinding(), nullptr);
      }
      // The content has to go before the usage is compared, since a successful run still holds its
      // widget until then.
      content.reset();
      EXPECT_EQ(Used(), used);
    });
    EXPECT_GT(failures, 0u) << type;
  }
}

TEST_F(FormControlContentTest, ATextAreaGetsAMultilineWidgetAndMayBeZeroSized) {
  MarkupNode* element = Control(HTML_ELEMENT_TEXTAREA);
  SetNumber(element, HTML_ATTRIBUTE_COLS, 10);
  SetNumber(element, HTML_ATTRIBUTE_ROWS, 3);
  Own<TextAreaContent> content = Make<TextAreaContent>(element);
  EXPECT_TRUE(content->AllowsZeroSize());
  content->Layout(nullptr, &context_);
  ASSERT_NE(content->GetBinding(), nullptr);
  // A text area has no type attribute, so the binding reports a constant of its own for it.
  EXPECT_EQ(content->GetBinding()->GetInputType(), FormWidgetBinding::TEXT_AREA_TYPE);
  // Ten columns of 7 are the text alone, and the frame and padding come on top, so the width must
  // be more than 70.
  EXPECT_GT(content->GetWidth(), 10 * 7);
  // A text area sits on its last line: height - descent - bottom border
  // and padding.
  EXPECT_EQ(content->GetBaseline(), content->GetHeight() - 4 - 2 - 1);
}

}  // namespace
}  // namespace layout_test
