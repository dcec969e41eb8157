/*
 * Tests the value object behind a form control through its public interface, with a
 * RecordingBinding standing in for the widget that shows the control. A value comes from
 * FieldValue::CreateForElement and at first answers from its own storage or from the element's
 * attribute or content. PushToWidget hands the state to the widget, after which reads and writes
 * go there until PullFromWidget brings it back. The first fixture covers text, file and number
 * values, pseudo-class bits and running out of memory. The second adds child text nodes and a
 * parse state for kinds such as output and textarea, whose default is the element's content.
 */
#include "core/forms/field_value.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/forms/form_input_type.h"
#include "core/forms/keygen_field_value.h"
#include "core/forms/number_field_value.h"
#include "core/forms/output_field_value.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/forms/tests/forms_fixture.h"
#include "core/forms/text_field_value.h"
#include "core/doctree/parse/markup_doc_state.h"

namespace forms_test {
namespace {

class FieldValueTest : public FormsFixture {
 protected:
  // EXPECT is used because gtest's ASSERT macros can't return from a function with a result. After
  // a failed creation the caller may therefore hold null, which is why some tests check the
  // pointer before using it.
  Own<FieldValue> Make(MarkupNode* element) {
    Own<FieldValue> value;
    EXPECT_EQ(FieldValue::CreateForElement(element, nullptr, &value), STATUS_OK);
    return value;
  }
  // The element may be null for a value that holds its own text, such as a fresh copy. The
  // characters are copied out before the local UniString dies. CStr must give a non-null pointer
  // even for empty text, because std::u16string can't be built from null.
  std::u16string Text(FieldValue* value, MarkupNode* element) {
    UniString text;
    EXPECT_EQ(value->GetText(element, &text), STATUS_OK);
    return text.CStr();
  }
};

TEST_F(FieldValueTest, InputTypeCodesAreTheTreesOwn) {
  const std::pair<int32_t, const char16_t*> names[] = {
      {FORM_INPUT_TEXT, u"text"},     {FORM_INPUT_CHECKBOX, u"checkbox"}, {FORM_INPUT_HIDDEN, u"hidden"},
      {FORM_INPUT_FILE, u"file"},     {FORM_INPUT_NUMBER, u"number"},     {FORM_INPUT_RANGE, u"range"},
      {FORM_INPUT_PUSHBUTTON, u"pushbutton"}, {FORM_INPUT_DATETIME_LOCAL, u"datetime-local"},
      {FORM_INPUT_MOVE_DOWN, u"move-down"},
  };
  // Wrapping the name in std::u16string makes the comparison go by characters; two bare pointers
  // would be compared by address.
  for (const auto& [code, name] : names) EXPECT_EQ(std::u16string(GetInputTypeName(code)), name);
}

TEST_F(FieldValueTest, KindsByElementAndType) {
  struct Case {
    int32_t element, input_type, kind;
    const char16_t* type_name;
  };
  // Type code 0 on an input still gives a text value. The type name follows the kind and not the
  // input type, so a password or file input answers "text" and a range answers "number".
  const Case cases[] = {
      {HTML_ELEMENT_INPUT, 0, FieldValue::KIND_TEXT, u"text"},
      {HTML_ELEMENT_INPUT, FORM_INPUT_PASSWORD, FieldValue::KIND_TEXT, u"text"},
      {HTML_ELEMENT_INPUT, FORM_INPUT_FILE, FieldValue::KIND_TEXT, u"text"},
      {HTML_ELEMENT_INPUT, FORM_INPUT_EMAIL, FieldValue::KIND_TEXT, u"text"},
      {HTML_ELEMENT_INPUT, FORM_INPUT_IMAGE, FieldValue::KIND_TEXT, u"text"},
      {HTML_ELEMENT_INPUT, FORM_INPUT_NUMBER, FieldValue::KIND_NUMBER, u"number"},
      {HTML_ELEMENT_INPUT, FORM_INPUT_RANGE, FieldValue::KIND_NUMBER, u"number"},
  };
  for (const Case& c : cases) {
    Own<FieldValue> value = Make(Element(c.element, c.input_type));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetKind(), c.kind);
    EXPECT_EQ(std::u16string(value->GetTypeName()), c.type_name);
    // -1 marks a value that has had no change event yet; the document's count gives 1 for the
    // first one.
    EXPECT_EQ(value->GetChangeSerial(), -1);
    // The kind lives in the same word as the state flags, so it is masked off before checking that
    // a new value starts with no state set.
    EXPECT_EQ(value->GetFlags() & ~FieldValue::FLAG_KIND_MASK, 0u);
    EXPECT_TRUE(value->IsType(ATTR_VALUE_TYPE_FIELD_VALUE));
  }
  Own<FieldValue> none;
  MarkupNode* div = Element(HTML_ELEMENT_DIV);
  // An element without a field value is reported by its own status, and the out parameter stays
  // null, as the last check of this test confirms.
  EXPECT_EQ(FieldValue::CreateForElement(div, nullptr, &none), STATUS_NOT_SUPPORTED);
  EXPECT_FALSE(IsFormControlElement(div));
  EXPECT_TRUE(IsFormControlElement(Element(HTML_ELEMENT_OUTPUT)));
  MarkupNode* foreign = Element(HTML_ELEMENT_INPUT);
  // The element code alone doesn't make a control: the same input code under namespace index 0 is
  // not recognised.
  foreign->SetNamespaceIndex(0);
  EXPECT_FALSE(IsFormControlElement(foreign));
  EXPECT_EQ(none, nullptr);
}

TEST_F(FieldValueTest, PseudoClassBitsKeepTheirWord) {
  struct Case {
    uint32_t stored, read;
  };
  // VALID is read from the absence of INVALID, and READ_WRITE from the absence of READ_ONLY, so a
  // stored 0 reads back as both. In the last row the bits 0x80000000 and 0x1 don't come back,
  // because only known pseudo-class bits survive the round trip.
  const Case cases[] = {
      {0, PSEUDO_CLASS_VALID | PSEUDO_CLASS_READ_WRITE},
      {PSEUDO_CLASS_INVALID | PSEUDO_CLASS_READ_ONLY | PSEUDO_CLASS_ENABLED,
       PSEUDO_CLASS_INVALID | PSEUDO_CLASS_READ_ONLY | PSEUDO_CLASS_ENABLED},
      // The positive partners are not stored; their absence is.
      {PSEUDO_CLASS_VALID | PSEUDO_CLASS_READ_WRITE | PSEUDO_CLASS_DISABLED,
       PSEUDO_CLASS_VALID | PSEUDO_CLASS_READ_WRITE | PSEUDO_CLASS_DISABLED},
      {PSEUDO_CLASS_DEFAULT | PSEUDO_CLASS_IN_RANGE | PSEUDO_CLASS_REQUIRED | PSEUDO_CLASS_CHECKED,
       PSEUDO_CLASS_DEFAULT | PSEUDO_CLASS_IN_RANGE | PSEUDO_CLASS_REQUIRED | PSEUDO_CLASS_CHECKED |
           PSEUDO_CLASS_VALID | PSEUDO_CLASS_READ_WRITE},
      {PSEUDO_CLASS_OUT_OF_RANGE | PSEUDO_CLASS_OPTIONAL | PSEUDO_CLASS_INDETERMINATE | 0x80000000u | 0x1u,
       PSEUDO_CLASS_OUT_OF_RANGE | PSEUDO_CLASS_OPTIONAL | PSEUDO_CLASS_INDETERMINATE | PSEUDO_CLASS_VALID |
           PSEUDO_CLASS_READ_WRITE},
  };
  Own<FieldValue> value = Make(Element(HTML_ELEMENT_INPUT));
  // One value serves every row, so a store must replace the earlier bits and not add to them. If
  // INVALID from the second row lingered, the third row could not read VALID.
  for (const Case& c : cases) {
    value->StorePseudoClassBits(c.stored);
    EXPECT_EQ(value->GetPseudoClassBits(), c.read) << std::hex << c.stored;
  }
}

TEST_F(FieldValueTest, PseudoClassesOfEachKindOfControl) {
  constexpr uint32_t VALID = PSEUDO_CLASS_VALID, RW = PSEUDO_CLASS_READ_WRITE, RO = PSEUDO_CLASS_READ_ONLY,
                     ON = PSEUDO_CLASS_ENABLED, OFF = PSEUDO_CLASS_DISABLED, OPT = PSEUDO_CLASS_OPTIONAL,
                     REQ = PSEUDO_CLASS_REQUIRED, IN = PSEUDO_CLASS_IN_RANGE;
  struct Case {
    int32_t element, input_type;
    std::map<int32_t, std::u16string> attributes;
    uint32_t validity, bits;
  };
  // Validity is handed in by the caller and not worked out here, so an empty required textarea
  // with validity 0 still counts as valid. A non-zero word gives INVALID, and 4 on a range also
  // turns IN_RANGE into OUT_OF_RANGE. Submit buttons, image buttons and selects get neither
  // REQUIRED nor OPTIONAL, even when an image carries the required attribute.
  const Case cases[] = {
      {HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {}, 0, VALID | RW | ON | OPT},
      {HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_READONLY, u""}, {HTML_ATTRIBUTE_REQUIRED, u""}}, 1,
       PSEUDO_CLASS_INVALID | RO | ON | REQ},
      // Dates and ranges stay read-write whatever readonly says.
      {HTML_ELEMENT_INPUT, FORM_INPUT_DATE, {{HTML_ATTRIBUTE_READONLY, u""}}, 0, VALID | RW | ON | OPT | IN},
      {HTML_ELEMENT_INPUT, FORM_INPUT_RANGE, {{HTML_ATTRIBUTE_READONLY, u""}}, 4,
       PSEUDO_CLASS_INVALID | RW | ON | OPT | PSEUDO_CLASS_OUT_OF_RANGE},
      {HTML_ELEMENT_INPUT, FORM_INPUT_NUMBER, {{HTML_ATTRIBUTE_READONLY, u""}}, 0, VALID | RO | ON | OPT | IN},
      // Neither enabled nor disabled.
      {HTML_ELEMENT_OUTPUT, 0, {}, 0, VALID | RW},
      {HTML_ELEMENT_INPUT, FORM_INPUT_SUBMIT, {{HTML_ATTRIBUTE_DISABLED, u""}}, 0, VALID | RW | OFF},
      {HTML_ELEMENT_INPUT, FORM_INPUT_IMAGE, {{HTML_ATTRIBUTE_REQUIRED, u""}}, 0, VALID | RW | ON},
      {HTML_ELEMENT_TEXTAREA, 0, {{HTML_ATTRIBUTE_REQUIRED, u""}}, 0, VALID | RW | ON | REQ},
      {HTML_ELEMENT_INPUT, FORM_INPUT_CHECKBOX, {{HTML_ATTRIBUTE_CHECKED, u""}}, 0,
       VALID | RW | ON | OPT | PSEUDO_CLASS_DEFAULT | PSEUDO_CLASS_CHECKED},
      // A radio of a group without a checked button.
      {HTML_ELEMENT_INPUT, FORM_INPUT_RADIO, {}, 0, VALID | RW | ON | OPT | PSEUDO_CLASS_INDETERMINATE},
      {HTML_ELEMENT_SELECT, 0, {{HTML_ATTRIBUTE_READONLY, u""}}, 0, VALID | RW | ON},
  };
  CountingDocument document;
  for (const Case& c : cases) {
    MarkupNode* element = Element(c.element, c.input_type, c.attributes);
    Own<FieldValue> value = Make(element);
    EXPECT_EQ(value->ComputePseudoClassBits(&document, element, c.validity), c.bits)
        << c.element << " " << c.input_type << " " << std::hex << value->ComputePseudoClassBits(&document, element, c.validity);
  }
  // The default button: the marked one, else a focused button.
  MarkupNode* submit = Element(HTML_ELEMENT_INPUT, FORM_INPUT_SUBMIT);
  MarkupNode* other = Element(HTML_ELEMENT_BUTTON);
  Own<FieldValue> submit_value = Make(submit);
  // Focus is set while no default button is marked, so the focused submit button takes DEFAULT.
  document.focused = submit;
  EXPECT_NE(submit_value->ComputePseudoClassBits(&document, submit, 0) & PSEUDO_CLASS_DEFAULT, 0u);
  // The submit button keeps the focus, yet loses DEFAULT once another button is marked: the mark
  // wins over focus.
  document.default_button = other;
  EXPECT_EQ(submit_value->ComputePseudoClassBits(&document, submit, 0) & PSEUDO_CLASS_DEFAULT, 0u);
}

TEST_F(FieldValueTest, TextValuesDropLineBreaksAndClampPositions) {
  MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_VALUE, u"a\r\nb"}});
  Own<FieldValue> value = Make(input);
  EXPECT_EQ(Text(value.get(), input), u"ab");
  ASSERT_EQ(value->SetText(input, u"abcdef"), STATUS_OK);
  struct Case {
    int32_t start, end, stored_start, stored_end;
  };
  // The text has 6 characters, so (-3, 100) is clamped to (0, 6). A reversed pair such as (5, 2)
  // and an empty one such as (3, 3) are both stored as (0, 0), so a collapsed selection does not
  // keep its position.
  for (const Case& c : {Case{5, 2, 0, 0}, Case{-3, 100, 0, 6}, Case{2, 4, 2, 4}, Case{3, 3, 0, 0}}) {
    value->SetSelection(input, c.start, c.end);
    // Starting at -1 makes a GetSelection that writes nothing fail the row expecting zeros.
    int32_t start = -1, end = -1;
    value->GetSelection(input, &start, &end);
    EXPECT_EQ(start, c.stored_start);
    EXPECT_EQ(end, c.stored_end);
  }
  value->SetCaretPosition(input, 10);
  EXPECT_EQ(value->GetCaretPosition(input), 6);
  value->SetCaretPosition(input, -1);
  EXPECT_EQ(value->GetCaretPosition(input), 0);

  // Both change flags are set first so that the check after the reset shows they were cleared. The
  // reset reads the value attribute again and drops its line break again, giving "ab".
  value->SetFlags(FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER, true);
  ASSERT_EQ(value->ResetToDefault(input), STATUS_OK);
  EXPECT_EQ(Text(value.get(), input), u"ab");
  EXPECT_EQ(value->GetFlags() & (FieldValue::FLAG_CHANGED | FieldValue::FLAG_CHANGED_BY_USER), 0u);
}

TEST_F(FieldValueTest, TextLivesInTheWidgetBetweenPushAndPull) {
  MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_VALUE, u"seed"}});
  Own<FieldValue> value = Make(input);
  // Selection and caret are set before a widget is bound, so the push has to carry them along with
  // the text.
  value->SetSelection(input, 1, 3);
  value->SetCaretPosition(input, 2);
  RecordingBinding* widget = Bind(input);
  ASSERT_TRUE(value->PushToWidget(widget));
  // Pushing a value that is already in the widget is refused and returns false; the state stays
  // there.
  EXPECT_FALSE(value->PushToWidget(widget));
  EXPECT_TRUE(value->IsInWidget());
  EXPECT_EQ(widget->text, u"seed");
  EXPECT_EQ(widget->selection_start, 1);
  EXPECT_EQ(widget->caret, 2);

  // Typing happens in the widget; reads go there.
  widget->text = u"typed\nline";
  widget->caret = 4;
  // The widget still holds the line break; it is removed on the way out, so a single-line value
  // never shows one to the reader.
  EXPECT_EQ(Text(value.get(), input), u"typedline");
  EXPECT_TRUE(widget->last_for_submission);
  EXPECT_EQ(value->GetCaretPosition(input), 4);
  ASSERT_EQ(value->SetText(input, u"from script"), STATUS_OK);
  EXPECT_EQ(widget->text, u"from script");

  // A copy made while the widget shows the value takes the widget's.
  Own<FieldValue> copy = value->CloneForElement(input);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsInWidget());
  // The copy owns its text and is tied to no widget, which is why it can be read with a null
  // element.
  EXPECT_EQ(Text(copy.get(), nullptr), u"from script");
  EXPECT_EQ(copy->GetCaretPosition(nullptr), 4);

  value->PullFromWidget(widget);
  EXPECT_FALSE(value->IsInWidget());
  // After the pull the value no longer looks at the widget, so this edit must not show up in the
  // next read.
  widget->text = u"ignored";
  EXPECT_EQ(Text(value.get(), input), u"from script");
  // A second push shows the same value again.
  ASSERT_TRUE(value->PushToWidget(widget));
  EXPECT_EQ(widget->text, u"from script");
  // The value has to leave the widget before the refusal is tried. A push from inside the widget
  // returns false anyway and would prove nothing.
  value->PullFromWidget(widget);

  // A widget that cannot take the text leaves the value where it was.
  widget->refuse_text = true;
  EXPECT_FALSE(value->PushToWidget(widget));
  EXPECT_FALSE(value->IsInWidget());
  EXPECT_EQ(Text(value.get(), input), u"from script");
}

TEST_F(FieldValueTest, FileInputsNeverTakeTextFromThePage) {
  // A value attribute on a file input must not become its text, or the page could name a file to
  // upload that the user never picked.
  MarkupNode* file = Element(HTML_ELEMENT_INPUT, FORM_INPUT_FILE, {{HTML_ATTRIBUTE_VALUE, u"/etc/passwd"}});
  Own<FieldValue> value = Make(file);
  EXPECT_EQ(Text(value.get(), file), u"");
  // The text is dropped but the call still reports success, so STATUS_OK here does not mean that
  // the value changed. SetCurrentText below behaves the same way.
  ASSERT_EQ(value->SetText(file, u"/etc/shadow"), STATUS_OK);
  EXPECT_EQ(Text(value.get(), file), u"");
  EXPECT_EQ(value->SetCurrentText(u"/etc/shadow"), STATUS_OK);
  EXPECT_EQ(Text(value.get(), file), u"");

  // What the user chose in the widget is kept, but not copied or reset in.
  RecordingBinding* widget = Bind(file);
  ASSERT_TRUE(value->PushToWidget(widget));
  widget->text = u"/home/user/photo.jpg";
  // Pulling from the widget is how a path gets into the value in this test, since there the text
  // stands for the user's choice.
  value->PullFromWidget(widget);
  EXPECT_EQ(Text(value.get(), file), u"/home/user/photo.jpg");
  // The clone itself succeeds and is merely empty; a null result would mean failure, not a
  // withheld path.
  Own<FieldValue> copy = value->CloneForElement(nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Text(copy.get(), nullptr), u"");
  ASSERT_EQ(value->ResetToDefault(file), STATUS_OK);
  EXPECT_EQ(Text(value.get(), file), u"");
}

TEST_F(FieldValueTest, TypeChangesCarryStateButNoFileText) {
  MarkupNode* text_input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_VALUE, u"/etc/passwd"}});
  MarkupNode* password = Element(HTML_ELEMENT_INPUT, FORM_INPUT_PASSWORD);
  MarkupNode* file = Element(HTML_ELEMENT_INPUT, FORM_INPUT_FILE);
  MarkupNode* number = Element(HTML_ELEMENT_INPUT, FORM_INPUT_NUMBER, {{HTML_ATTRIBUTE_VALUE, u"7"}});
  Own<FieldValue> old_value = Make(text_input);
  old_value->SetFlags(FieldValue::FLAG_PASSWORD_MANAGER | FieldValue::FLAG_CHANGED, true);

  Own<FieldValue> to_password = Make(password);
  // State moves from value to value without an element. The text and the password manager flag are
  // carried over, while FLAG_CHANGED is left behind, so the new value starts as unchanged.
  ASSERT_EQ(FieldValue::TakeStateFrom(to_password.get(), *old_value), STATUS_OK);
  EXPECT_EQ(Text(to_password.get(), password), u"/etc/passwd");
  EXPECT_NE(to_password->GetFlags() & FieldValue::FLAG_PASSWORD_MANAGER, 0u);
  EXPECT_EQ(to_password->GetFlags() & FieldValue::FLAG_CHANGED, 0u);

  Own<FieldValue> to_file = Make(file);
  ASSERT_EQ(FieldValue::TakeStateFrom(to_file.get(), *old_value), STATUS_OK);
  EXPECT_EQ(Text(to_file.get(), file), u"");

  Own<FieldValue> back = Make(text_input);
  ASSERT_EQ(FieldValue::TakeStateFrom(back.get(), *to_file), STATUS_OK);
  EXPECT_EQ(Text(back.get(), text_input), u"/etc/passwd");  // its own value attribute

  Own<FieldValue> to_number = Make(number);
  ASSERT_EQ(FieldValue::TakeStateFrom(to_number.get(), *old_value), STATUS_OK);
  // Text is not carried from a text value into a number value, so the number keeps the 7 from its
  // own attribute. The password manager flag crosses over all the same.
  EXPECT_EQ(Text(to_number.get(), number), u"7");
  EXPECT_NE(to_number->GetFlags() & FieldValue::FLAG_PASSWORD_MANAGER, 0u);
}

TEST_F(FieldValueTest, ChangeEventsTakeTheDocumentsCount) {
  CountingDocument document;
  Own<FieldValue> a = Make(Element(HTML_ELEMENT_INPUT));
  Own<FieldValue> b = Make(Element(HTML_ELEMENT_INPUT));
  // The serial comes from one count per document, not per value: a takes 1, b takes 2, and a's
  // second event replaces its 1 with 3. Serials thus order the changes of different controls.
  a->NoteChangeEvent(&document);
  b->NoteChangeEvent(&document);
  a->NoteChangeEvent(&document);
  EXPECT_EQ(a->GetChangeSerial(), 3);
  EXPECT_EQ(b->GetChangeSerial(), 2);
}

TEST_F(FieldValueTest, NumberValuesTakeOnlyFiniteFormNumbers) {
  struct Case {
    const char16_t* attribute;
    const char16_t* text;
  };
  // The grammar is strict: an upper-case exponent, a leading plus and a trailing point each make
  // the attribute unusable, which reads as empty text and not as an error. Accepted numbers are
  // written back in normal form, so "1e2" reads "100".
  for (const Case& c : {Case{u"1e2", u"100"}, Case{u"1E2", u""}, Case{u"+5", u""}, Case{u"5.", u""},
                        Case{u"NaN", u""}, Case{u"-0.5", u"-0.5"}, Case{u"", u""}}) {
    MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_NUMBER, {{HTML_ATTRIBUTE_VALUE, c.attribute}});
    Own<FieldValue> value = Make(input);
    EXPECT_EQ(Text(value.get(), input), std::u16string(c.text));
  }
  MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_NUMBER, {{HTML_ATTRIBUTE_VALUE, u"4"}});
  Own<FieldValue> value = Make(input);
  // Unlike a bad attribute, bad text passed to SetText is an error and leaves the old 4 in place.
  EXPECT_EQ(value->SetText(input, u"abc"), STATUS_ERROR);
  EXPECT_EQ(Text(value.get(), input), u"4");
  // The syntax is fine, but 1e400 is past the largest double, about 1.8e308, so it has no finite
  // value.
  EXPECT_EQ(value->SetText(input, u"1e400"), STATUS_ERROR);
  // Null is not an error: it clears the number, and the reset that follows brings back the
  // attribute's 4.
  ASSERT_EQ(value->SetText(input, nullptr), STATUS_OK);
  EXPECT_EQ(Text(value.get(), input), u"");
  ASSERT_EQ(value->ResetToDefault(input), STATUS_OK);
  EXPECT_EQ(Text(value.get(), input), u"4");
}

TEST_F(FieldValueTest, NumberStepsStrictlyWithinTheElementsLimits) {
  struct Case {
    const char16_t *value, *min, *max, *step;
    int32_t count;
    Status status;
    const char16_t* after;
  };
  // A step that can't land exactly is refused and the value stays put, with no clamping: 9 plus 2
  // passes a maximum of 10, so 9 remains. Limits are inclusive, as 12 minus two steps of 5 reaches
  // the minimum 2. From 0.1, two steps of 0.1 must read "0.3", where plain double addition gives
  // 0.30000000000000004. 1.5 fails because it is off the grid of whole steps. Only lower-case
  // "any" turns stepping off; "ANY" falls back to a step of 1.
  const Case cases[] = {
      {u"", nullptr, nullptr, nullptr, 1, STATUS_NO_STEP, u""},
      {u"1", nullptr, nullptr, nullptr, 2, STATUS_OK, u"3"},
      {u"0.1", nullptr, nullptr, u"0.1", 2, STATUS_OK, u"0.3"},
      {u"9", nullptr, u"10", nullptr, 2, STATUS_OUT_OF_RANGE, u"9"},
      {u"9", nullptr, u"10", nullptr, 1, STATUS_OK, u"10"},
      {u"1.5", nullptr, nullptr, nullptr, 1, STATUS_OUT_OF_RANGE, u"1.5"},
      {u"5", nullptr, nullptr, u"any", 1, STATUS_NO_STEP, u"5"},
      {u"2", u"0", nullptr, u"ANY", -1, STATUS_OK, u"1"},
      {u"12", u"2", nullptr, u"5", -2, STATUS_OK, u"2"},
  };
  for (const Case& c : cases) {
    std::map<int32_t, std::u16string> attributes{{HTML_ATTRIBUTE_VALUE, c.value}};
    // A null limit leaves the attribute off the element altogether, which is not the same as an
    // empty attribute, and a string can't be built from null.
    if (c.min != nullptr) attributes[HTML_ATTRIBUTE_MIN] = c.min;
    if (c.max != nullptr) attributes[HTML_ATTRIBUTE_MAX] = c.max;
    if (c.step != nullptr) attributes[HTML_ATTRIBUTE_STEP] = c.step;
    MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_NUMBER, attributes);
    Own<FieldValue> value = Make(input);
    EXPECT_EQ(value->Step(input, c.count), c.status) << std::string(c.value, c.value + 2);
    EXPECT_EQ(Text(value.get(), input), std::u16string(c.after));
  }
  // In the widget the typed text is what steps, and the result shows there.
  MarkupNode* input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_RANGE);
  Own<FieldValue> value = Make(input);
  RecordingBinding* widget = Bind(input);
  ASSERT_TRUE(value->PushToWidget(widget));
  widget->text = u"40";
  ASSERT_EQ(value->Step(input, 3), STATUS_OK);
  EXPECT_EQ(widget->text, u"43");
  // With no max attribute a range ends at 100, so one more step would give 101 and is refused. The
  // text in the widget stays as it was, and the pull then takes it over.
  widget->text = u"100";
  EXPECT_EQ(value->Step(input, 1), STATUS_OUT_OF_RANGE);
  value->PullFromWidget(widget);
  EXPECT_EQ(Text(value.get(), input), u"100");
}

TEST_F(FieldValueTest, AllocationFailuresMakeNothingHalfWay) {
  MarkupNode* text_input = Element(HTML_ELEMENT_INPUT, FORM_INPUT_TEXT, {{HTML_ATTRIBUTE_VALUE, u"some text"}});
  MarkupNode* number = Element(HTML_ELEMENT_INPUT, FORM_INPUT_NUMBER, {{HTML_ATTRIBUTE_VALUE, u"12.5"}});
  MarkupNode* date = Element(HTML_ELEMENT_INPUT, FORM_INPUT_DATETIME, {{HTML_ATTRIBUTE_VALUE, u"2009-06-15T08:30Z"}});
  MarkupNode* area = Element(HTML_ELEMENT_TEXTAREA);
  MarkupNode* button = Element(HTML_ELEMENT_BUTTON, 0, {{HTML_ATTRIBUTE_VALUE, u"Go"}});
  MarkupNode* box = Element(HTML_ELEMENT_INPUT, FORM_INPUT_CHECKBOX, {{HTML_ATTRIBUTE_CHECKED, u""}});
  MarkupNode* select = Element(HTML_ELEMENT_SELECT);
  MarkupNode* keygen = Element(HTML_ELEMENT_KEYGEN);
  MarkupNode* output = Element(HTML_ELEMENT_OUTPUT);
  RecordingBinding* widget = Bind(text_input);
  widget->text.reserve(64);  // the widget's own storage is not the value's
  // Taken after the elements, the binding and the reserved widget text exist, so that only what
  // the sweep itself leaves behind can change the number compared at the end.
  const size_t before = CoreAllocator::BytesInUse();
  // The body runs many times over the same elements and widget, so a run must leave no state
  // behind for the next one.
  const uint64_t runs = SweepAllocationFailures([&] {
    for (MarkupNode* element : {text_input, number, date, area, button, box, select, keygen, output}) {
      Own<FieldValue> value;
      const Status status = FieldValue::CreateForElement(element, nullptr, &value);
      if (status == STATUS_NO_MEMORY) {
        EXPECT_EQ(value, nullptr);
        // Going on to the next element, and not leaving the lambda, lets the remaining kinds run
        // in the same pass.
        continue;
      }
      ASSERT_EQ(status, STATUS_OK);
      Own<AttrValueObject> copy;
      const Status copied = value->Copy(&copy);
      // Two outcomes are allowed: a finished copy, or STATUS_NO_MEMORY with the pointer still
      // null. A failure that hands out a partial object breaks the rule.
      EXPECT_TRUE(copied == STATUS_OK || (copied == STATUS_NO_MEMORY && copy == nullptr));
      Own<FieldValue> other;
      if (FieldValue::CreateForElement(element, nullptr, &other).IsOk()) {
        const Status taken = FieldValue::TakeStateFrom(other.get(), *value);
        EXPECT_TRUE(taken == STATUS_OK || taken == STATUS_NO_MEMORY);
      }
      // A push may fail for lack of memory, and then there is nothing to pull. After a successful
      // one the pull must come before the value is destroyed at the end of the loop body, because
      // the widget outlives it.
      if (element == text_input && value->PushToWidget(widget)) {
        value->PullFromWidget(widget);
        EXPECT_FALSE(value->IsInWidget());
      }
    }
  });
  EXPECT_GT(runs, 3u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
}  // namespace forms_test

namespace forms_test {
namespace {

class OtherKindsTest : public FieldValueTest {
 protected:
  // A child text node under the element.
  void AddText(MarkupNode* parent, const std::u16string& text) {
    MarkupNode* node = MarkupNode::CreateTextNode(&state_, text.c_str(), static_cast<int32_t>(text.size()), false,
                                                  false, false);
    // A failed ASSERT returns from this helper only; the calling test goes on without the child
    // node.
    ASSERT_NE(node, nullptr);
    node->AppendTo(parent);
  }
  // Used both to create text nodes and, through a DocumentContext, to let an output replace its
  // content.
  MarkupDocState state_;
};

TEST_F(OtherKindsTest, OutputsResetToTheirContentBeforeTheFirstChange) {
  MarkupNode* output = Element(HTML_ELEMENT_OUTPUT);
  AddText(output, u"initial");
  auto* value = static_cast<OutputFieldValue*>(Make(output).release());
  // The raw pointer is kept for the methods that only the output class has, while this owner frees
  // the object through the base type.
  Own<FieldValue> owner(value);
  EXPECT_EQ(value->GetKind(), FieldValue::KIND_OUTPUT);
  // The general reset takes no DocumentContext and fails for an output; Reset, which is given one,
  // does the work further down.
  EXPECT_EQ(value->ResetToDefault(output), STATUS_ERROR);
  UniString text;
  // Still being parsed: no default yet.
  ASSERT_EQ(value->GetDefaultValue(output, &text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"");
  // Until the element is closed its content may still grow, so the default reads as empty even
  // though "initial" is already a child.
  output->SetClosed(true);
  DocumentContext context;
  context.state = &state_;
  ASSERT_EQ(value->SetValue(output, context, u"first"), STATUS_OK);
  ASSERT_EQ(value->SetValue(output, context, u"second"), STATUS_OK);
  EXPECT_EQ(Text(value, output), u"second");
  // The default is saved at the first change only. Had the second SetValue saved it again, this
  // would read "first" and the reset would restore the wrong text.
  ASSERT_EQ(value->GetDefaultValue(output, &text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"initial");
  ASSERT_EQ(value->Reset(output, context), STATUS_OK);
  EXPECT_EQ(Text(value, output), u"initial");
  ASSERT_EQ(value->SetValue(output, context, nullptr), STATUS_OK);
  // A null value removes the text node itself instead of leaving an empty one.
  EXPECT_EQ(output->FirstChild(), nullptr);
  EXPECT_EQ(Text(value, output), u"");
}

TEST_F(OtherKindsTest, KeygenShowsASizeAndNeverAKey) {
  MarkupNode* keygen = Element(HTML_ELEMENT_KEYGEN);
  Own<AttrValueObject> object;
  ASSERT_EQ(FieldValue::CreateAttrValue(keygen, &object), STATUS_OK);
  // CreateAttrValue hands back the general attribute value type, so the cast goes down through
  // FieldValue to the keygen class.
  auto* value = static_cast<KeygenFieldValue*>(static_cast<FieldValue*>(object.get()));
  EXPECT_EQ(value->GetKind(), FieldValue::KIND_KEYGEN);
  EXPECT_FALSE(KeygenFieldValue::HasKeyToSubmit(keygen));
  EXPECT_EQ(value->Step(keygen, 1), STATUS_NO_STEP);
  RecordingBinding* widget = Bind(keygen);
  ASSERT_TRUE(value->PushToWidget(widget));
  EXPECT_EQ(widget->resized, 1);  // an empty list takes its preferred size
  value->PullFromWidget(widget);
  widget->item_count = 3;
  ASSERT_TRUE(value->PushToWidget(widget));
  EXPECT_EQ(widget->selected_index, 0);
  widget->selected_index = 2;
  // The copy is made before the pull, so its index 2 can only have come from the widget, as the
  // value itself was pushed with 0.
  Own<FieldValue> copy = value->CloneForElement(keygen);
  value->PullFromWidget(widget);
  EXPECT_EQ(value->GetSelectedIndex(), 2);
  EXPECT_EQ(static_cast<KeygenFieldValue*>(copy.get())->GetSelectedIndex(), 2);
}

TEST_F(OtherKindsTest, ButtonsAreTheirValueAttribute) {
  for (MarkupNode* element :
       {Element(HTML_ELEMENT_BUTTON), Element(HTML_ELEMENT_INPUT, FORM_INPUT_SUBMIT),
        Element(HTML_ELEMENT_INPUT, FORM_INPUT_HIDDEN), Element(HTML_ELEMENT_INPUT, FORM_INPUT_PUSHBUTTON),
        Element(HTML_ELEMENT_INPUT, FORM_INPUT_MOVE_UP)}) {
    Own<FieldValue> value = Make(element);
    EXPECT_EQ(value->GetKind(), FieldValue::KIND_BUTTON);
    EXPECT_EQ(std::u16string(value->GetTypeName()), u"button");
  }
  MarkupNode* button = Element(HTML_ELEMENT_INPUT, FORM_INPUT_SUBMIT, {{HTML_ATTRIBUTE_VALUE, u"Go"}});
  Own<FieldValue> value = Make(button);
  EXPECT_EQ(Text(value.get(), button), u"Go");
  RecordingBinding* widget = Bind(button);
  // For a button, false does not mean that the push failed: the label is shown and the value
  // counts as being in the widget. Callers can't read the result as they would for a text value.
  EXPECT_FALSE(value->PushToWidget(widget));
  EXPECT_EQ(widget->text, u"Go");
  EXPECT_TRUE(value->IsInWidget());
  ASSERT_EQ(value->SetText(button, u"Send"), STATUS_OK);
  EXPECT_EQ(Text(value.get(), button), u"Send");
  EXPECT_EQ(widget->text, u"Send");
  // Null removes the attribute; the label stays until the next push.
  ASSERT_EQ(value->SetText(button, nullptr), STATUS_OK);
  // The attribute is the button's only storage, so a null text must remove it and not set it to an
  // empty string.
  EXPECT_FALSE(button->HasAttribute(HTML_ATTRIBUTE_VALUE, 0, false));
  EXPECT_EQ(Text(value.get(), button), u"");
  EXPECT_EQ(widget->text, u"Send");
  value->PullFromWidget(widget);
  EXPECT_FALSE(value->IsInWidget());
}

TEST_F(OtherKindsTest, TextAreasDefaultToTheirContentInCrLf) {
  struct Case {
    std::u16string content, value;
  };
  // One leading line break is dropped, be it LF, CR or CR LF, so "\r\n\r\na" keeps its second.
  // Every remaining lone LF becomes CR LF, an existing pair is not doubled, and a lone CR inside
  // the text is left alone.
  const Case cases[] = {
      {u"\nx\ny", u"x\r\ny"}, {u"\rz", u"z"}, {u"\r\n\r\na", u"\r\na"}, {u"a\rb", u"a\rb"}, {u"", u""},
      {u"\n", u""}, {u"a\r\nb\n", u"a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    MarkupNode* area = Element(HTML_ELEMENT_TEXTAREA);
    if (!c.content.empty()) AddText(area, c.content);
    Own<FieldValue> value = Make(area);
    EXPECT_EQ(value->GetKind(), FieldValue::KIND_TEXT_AREA);
    EXPECT_EQ(Text(value.get(), area), c.value);
  }
  MarkupNode* area = Element(HTML_ELEMENT_TEXTAREA);
  AddText(area, u"\nfirst");
  // Content is joined across text nodes before the leading break is dropped: "first" and " second"
  // make 12 characters, which is where the selection end of 100 is clamped.
  AddText(area, u" second");
  Own<FieldValue> value = Make(area);
  EXPECT_EQ(Text(value.get(), area), u"first second");
  value->SetSelection(area, 2, 100);
  int32_t start = 0, end = 0;
  value->GetSelection(area, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 12);
  ASSERT_EQ(value->SetText(area, u"typed\nline"), STATUS_OK);
  EXPECT_EQ(Text(value.get(), area), u"typed\r\nline");

  RecordingBinding* widget = Bind(area);
  widget->scroll_y = 0;
  ASSERT_TRUE(value->PushToWidget(widget));
  EXPECT_EQ(widget->text, u"typed\r\nline");
  widget->text = u"edited\nagain";
  widget->scroll_y = 30;
  EXPECT_EQ(Text(value.get(), area), u"edited\r\nagain");
  value->PullFromWidget(widget);
  Own<FieldValue> copy = value->CloneForElement(nullptr);
  ASSERT_NE(copy, nullptr);
  // The pulled text keeps the widget's plain LF, and the copy returns it unchanged, whereas the
  // read through the widget above gave CR LF.
  EXPECT_EQ(Text(copy.get(), nullptr), u"edited\nagain");
  ASSERT_EQ(value->ResetToDefault(area), STATUS_OK);
  EXPECT_EQ(Text(value.get(), area), u"first second");
  ASSERT_TRUE(value->PushToWidget(widget));
  EXPECT_EQ(widget->text, u"first second");
  // Resetting replaces the text but not the scroll offset, so the 30 pulled earlier still holds
  // after the next push.
  EXPECT_EQ(widget->scroll_y, 30);
  value->PullFromWidget(widget);
}

}  // namespace
}  // namespace forms_test
