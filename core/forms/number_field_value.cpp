/*
 * Holds a number control's value as a double, with state_ telling whether there is one, and turns
 * it into text and back. While a widget shows the control its text is the current value, so
 * reading, cloning and stepping fetch that text first. Text from scripts, attributes and the
 * widget is accepted only when it parses as a finite number. Setting a value goes through SetText,
 * which stores the number before it updates the widget.
 */
#include "core/forms/number_field_value.h"

#include <cmath>
#include <new>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_input_type.h"
#include "core/widgets/values/form_number.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A finite form number, or false.
bool ReadFiniteNumber(std::u16string_view text, double* out) {
  return ParseFormNumber(text, out) && !IsNaNDouble(*out) && !IsInfiniteDouble(*out);
}

const uni_char* AttributeText(MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

// Whether value lies on the element's step grid, as validation reads it.
bool IsOnStepGrid(MarkupNode* element, double base, double value) {
  const uni_char* step_text = AttributeText(element, HTML_ATTRIBUTE_STEP);
  if (step_text != nullptr && std::u16string_view(step_text) == u"any") return true;
  double step = 0;
  if (step_text == nullptr || !ParseFormNumber(step_text, &step) || step == 0) step = 1;
  if (std::fabs(step) < 0.0009) return true;
  const double q = (value - base) / step;
  return std::fabs(q - std::floor(q + 0.5)) <= 0.00000001;
}

}  // namespace

Status NumberFieldValue::Create(MarkupNode* element, Own<NumberFieldValue>* out) {
  Own<NumberFieldValue> value(new (std::nothrow) NumberFieldValue());
  if (value == nullptr) return STATUS_NO_MEMORY;
  // An invalid value attribute leaves the control empty.
  (void)value->SetFromText(element->GetValueText());
  *out = std::move(value);
  return STATUS_OK;
}

// Parses into a local first, so text that is refused leaves the old number and state_ as they
// were. Empty or null text is valid and means no number.
Status NumberFieldValue::SetFromText(const uni_char* text) {
  if (text == nullptr || text[0] == 0) {
    state_ = 0;
    return STATUS_OK;
  }
  double number = 0;
  if (!ReadFiniteNumber(text, &number)) return STATUS_ERROR;
  number_ = number;
  state_ = 1;
  return STATUS_OK;
}

FieldValueBinding* NumberFieldValue::WidgetOf(MarkupNode* element) const {
  return IsInWidget() ? FieldValueBindingLookup::Find(element) : nullptr;
}

Own<FieldValue> NumberFieldValue::CloneForElement(MarkupNode* element) const {
  Own<NumberFieldValue> copy(new (std::nothrow) NumberFieldValue());
  if (copy == nullptr) return nullptr;
  copy->state_ = state_;
  copy->number_ = number_;
  if (WidgetOf(element) != nullptr) {
    // The widget's text is the current value.
    UniString text;
    // A widget that cannot be read fails the whole clone, but text that is no number leaves the
    // copy with the stored value.
    if (ReadElementWidgetText(element, &text).IsError()) return nullptr;
    (void)copy->SetFromText(text.CStr());
  }
  return copy;
}

// The widget's text is returned as typed, so it need not be a valid number.
Status NumberFieldValue::GetText(MarkupNode* element, UniString* out) const {
  if (WidgetOf(element) != nullptr) return ReadElementWidgetText(element, out);
  return GetCurrentText(out);
}

Status NumberFieldValue::GetCurrentText(UniString* out) const noexcept {
  if (!HasNumber()) return out->Set(u"");
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  RETURN_IF_ERROR(FormatFormNumber(number_, buffer));
  return out->Set(buffer);
}

Status NumberFieldValue::SetCurrentText(std::u16string_view text) noexcept {
  UniString copy;
  // A view need not end in a zero, which SetFromText relies on, hence the copy.
  RETURN_IF_ERROR(copy.Set(text.data(), static_cast<int>(text.size())));
  return SetFromText(copy.CStr());
}

// Refused text returns before the widget is touched. Accepted text goes to the widget as given,
// not reformatted from the number.
Status NumberFieldValue::SetText(MarkupNode* element, const uni_char* text) {
  RETURN_IF_ERROR(SetFromText(text));
  if (FieldValueBinding* binding = WidgetOf(element)) return binding->SetText(text != nullptr ? text : u"");
  return STATUS_OK;
}

Status NumberFieldValue::ResetToDefault(MarkupNode* element) {
  SetFlags(FLAG_CHANGED | FLAG_CHANGED_BY_USER, false);
  const uni_char* initial = element != nullptr ? element->GetValueText() : nullptr;
  double number = 0;
  // An invalid default is turned into null so that SetText empties the control; passed on as it
  // is, it would be refused and the old value would stay.
  if (initial != nullptr && !ReadFiniteNumber(initial, &number)) initial = nullptr;
  return SetText(element, initial);
}

bool NumberFieldValue::PushToWidget(FieldValueBinding* binding) {
  if (!SetInWidget()) return false;
  if (!HasNumber()) return true;
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  // A text the widget cannot take stays here.
  if (FormatFormNumber(number_, buffer).IsError() || binding->SetText(buffer).IsError()) {
    ClearInWidget();
    return false;
  }
  return true;
}

void NumberFieldValue::PullFromWidget(FieldValueBinding* binding) {
  if (!IsInWidget()) return;
  // Starts from empty, so unreadable, empty or non-numeric widget text leaves the control without
  // a number instead of bringing back the one stored before.
  state_ = 0;
  UniString text;
  double number = 0;
  if (ReadWidgetText(binding, &text).IsOk() && !text.IsEmpty() && ReadFiniteNumber(text.CStr(), &number)) {
    number_ = number;
    state_ = 1;
  }
  ClearInWidget();
}

// Steps from what the widget shows: empty text ends in STATUS_NO_STEP, and text that does not
// parse leaves the stored number as the start.
Status NumberFieldValue::Step(MarkupNode* element, int32_t count) {
  if (WidgetOf(element) != nullptr) {
    UniString text;
    RETURN_IF_ERROR(ReadElementWidgetText(element, &text));
    (void)SetFromText(text.CStr());
  }
  if (!HasNumber()) return STATUS_NO_STEP;
  const uni_char* min_text = AttributeText(element, HTML_ATTRIBUTE_MIN);
  const uni_char* max_text = AttributeText(element, HTML_ATTRIBUTE_MAX);
  const uni_char* step_text = AttributeText(element, HTML_ATTRIBUTE_STEP);
  std::u16string_view min, max, step;
  if (min_text != nullptr) min = min_text;
  if (max_text != nullptr) max = max_text;
  if (step_text != nullptr) step = step_text;
  const NumberLimits limits = ReadNumberLimits(element->GetInputType() == FORM_INPUT_RANGE,
                                               min_text != nullptr ? &min : nullptr,
                                               max_text != nullptr ? &max : nullptr,
                                               step_text != nullptr ? &step : nullptr);
  double result = 0;
  RETURN_IF_ERROR(StepNumber(number_, limits.minimum, limits.maximum, limits.base, limits.step, count, false,
                             false, &result));
  // The result must lie within the limits and on the step grid before it is set. With a minimum of
  // 0, a maximum of 10 and a result of 12, the answer is STATUS_OUT_OF_RANGE and the widget keeps
  // its text.
  if (result < limits.minimum || result > limits.maximum || !IsOnStepGrid(element, limits.base, result)) {
    return STATUS_OUT_OF_RANGE;
  }
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  RETURN_IF_ERROR(FormatFormNumber(result, buffer));
  return SetText(element, buffer);
}
