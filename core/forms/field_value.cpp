/*
 * Picks the kind of value a form control gets and holds what the kinds share: the in-widget flag,
 * reading text from a widget, the pseudo-class bits and default answers for steps, carets and
 * selections. CreateForElement maps element and input types to value classes. FLAG_IN_WIDGET says
 * whether a value is in its widget, which is found through the installed FieldValueBindingLookup.
 * ComputePseudoClassBits works the bits out afresh, and StorePseudoClassBits packs them into a
 * word for GetPseudoClassBits to unpack later.
 */
#include "core/forms/field_value.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/button_field_value.h"
#include "core/forms/check_field_value.h"
#include "core/forms/date_time_field_value.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_page_document.h"
#include "core/forms/keygen_field_value.h"
#include "core/forms/list_field_value.h"
#include "core/forms/number_field_value.h"
#include "core/forms/output_field_value.h"
#include "core/forms/text_area_field_value.h"
#include "core/forms/text_field_value.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Pseudo-class bit and the bit of the stored word that keeps it.
struct StoredBit {
  uint32_t pseudo_class;
  uint32_t word_bit;
};

// VALID and READ_WRITE have no entry because GetPseudoClassBits infers them from the absence of
// their opposites. The other pairs need both bits, since an element can have neither: an output is
// marked neither disabled nor enabled. Each word_bit must stay distinct, and a pseudo class
// without an entry is lost on storing.
constexpr StoredBit kStoredBits[] = {
    {PSEUDO_CLASS_INVALID, 1u << 0},      {PSEUDO_CLASS_DEFAULT, 1u << 1},
    {PSEUDO_CLASS_IN_RANGE, 1u << 2},     {PSEUDO_CLASS_OUT_OF_RANGE, 1u << 3},
    {PSEUDO_CLASS_REQUIRED, 1u << 4},     {PSEUDO_CLASS_OPTIONAL, 1u << 5},
    {PSEUDO_CLASS_READ_ONLY, 1u << 6},    {PSEUDO_CLASS_DISABLED, 1u << 7},
    {PSEUDO_CLASS_ENABLED, 1u << 8},      {PSEUDO_CLASS_CHECKED, 1u << 9},
    {PSEUDO_CLASS_INDETERMINATE, 1u << 10},
};

// A borrowed pointer, so the installed lookup must stay alive until another or null replaces it.
// While it is null, Find answers null for every element, and check and date values fall back on
// their own state.
FieldValueBindingLookup* g_binding_lookup = nullptr;

}  // namespace

void FieldValueBindingLookup::Install(FieldValueBindingLookup* lookup) { g_binding_lookup = lookup; }

FieldValueBinding* FieldValueBindingLookup::Find(MarkupNode* element) {
  return g_binding_lookup != nullptr && element != nullptr ? g_binding_lookup->FindBinding(element) : nullptr;
}

// Accepts every HTML input whatever its type, so true here does not promise that CreateForElement
// has a value for it.
bool IsFormControlElement(const MarkupNode* element) {
  if (element == nullptr || element->NamespaceIndex() != XML_NS_INDEX_HTML) return false;
  switch (element->Type()) {
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_BUTTON:
    case HTML_ELEMENT_OUTPUT:
    case HTML_ELEMENT_TEXTAREA:
      return true;
    default:
      return false;
  }
}

// Defaulted here, where field_value_binding.h is included, so that destroying parked_ sees the
// whole FieldValueBinding type.
FieldValue::~FieldValue() = default;

void FieldValue::ParkBinding(Own<FieldValueBinding> binding) { parked_ = std::move(binding); }

FieldValue* FieldValue::Of(const MarkupNode* element) {
  // Every form value in the slot is made here.
  return element != nullptr ? static_cast<FieldValue*>(element->GetFieldValue()) : nullptr;
}

Status FieldValue::CreateForElement(MarkupNode* element, const MarkupDocState* state, Own<FieldValue>* out) {
  // Cleared at the start, so after any failure out is empty and holds no value from before.
  out->reset();
  if (element == nullptr || element->NamespaceIndex() != XML_NS_INDEX_HTML) return STATUS_NOT_SUPPORTED;
  const int32_t element_type = element->Type();
  const int32_t type = element_type == HTML_ELEMENT_INPUT ? element->GetInputType() : 0;
  // Button-like and hidden inputs leave here, before the switch on the other input types. Each
  // branch makes its value through an Own of the exact class, because Create takes a pointer to
  // that type and an Own<FieldValue>* does not convert to it.
  if (element_type == HTML_ELEMENT_BUTTON || IsButtonInputType(type) || type == FORM_INPUT_HIDDEN) {
    Own<ButtonFieldValue> value;
    RETURN_IF_ERROR(ButtonFieldValue::Create(element, &value));
    *out = std::move(value);
    return STATUS_OK;
  }
  if (element_type == HTML_ELEMENT_TEXTAREA) {
    Own<TextAreaFieldValue> value;
    RETURN_IF_ERROR(TextAreaFieldValue::Create(element, &value));
    *out = std::move(value);
    return STATUS_OK;
  }
  if (element_type == HTML_ELEMENT_SELECT) {
    Own<ListFieldValue> value;
    RETURN_IF_ERROR(ListFieldValue::Create(element, &value));
    *out = std::move(value);
    return STATUS_OK;
  }
  if (element_type == HTML_ELEMENT_OUTPUT) {
    Own<OutputFieldValue> value;
    RETURN_IF_ERROR(OutputFieldValue::Create(element, &value));
    *out = std::move(value);
    return STATUS_OK;
  }
  if (element_type == HTML_ELEMENT_KEYGEN) {
    Own<KeygenFieldValue> value;
    RETURN_IF_ERROR(KeygenFieldValue::Create(element, &value));
    *out = std::move(value);
    return STATUS_OK;
  }
  if (element_type != HTML_ELEMENT_INPUT) return STATUS_NOT_SUPPORTED;
  switch (type) {
    case FORM_INPUT_CHECKBOX:
    case FORM_INPUT_RADIO: {
      Own<CheckFieldValue> value;
      RETURN_IF_ERROR(CheckFieldValue::Create(element, &value));
      *out = std::move(value);
      return STATUS_OK;
    }
    case FORM_INPUT_TEXT:
    case FORM_INPUT_IMAGE:
    case FORM_INPUT_PASSWORD:
    case FORM_INPUT_FILE:
    case FORM_INPUT_URL:
    case FORM_INPUT_EMAIL: {
      Own<TextFieldValue> value;
      RETURN_IF_ERROR(TextFieldValue::Create(element, state, &value));
      *out = std::move(value);
      return STATUS_OK;
    }
    case FORM_INPUT_NUMBER:
    case FORM_INPUT_RANGE: {
      Own<NumberFieldValue> value;
      RETURN_IF_ERROR(NumberFieldValue::Create(element, &value));
      *out = std::move(value);
      return STATUS_OK;
    }
    case FORM_INPUT_DATE:
    case FORM_INPUT_WEEK:
    case FORM_INPUT_TIME:
    case FORM_INPUT_MONTH:
    case FORM_INPUT_DATETIME:
    case FORM_INPUT_DATETIME_LOCAL: {
      Own<DateTimeFieldValue> value;
      RETURN_IF_ERROR(DateTimeFieldValue::Create(element, &value));
      *out = std::move(value);
      return STATUS_OK;
    }
    default:
      return STATUS_NOT_SUPPORTED;
  }
}

Status FieldValue::CreateAttrValue(MarkupNode* element, Own<AttrValueObject>* out) {
  Own<FieldValue> value;
  RETURN_IF_ERROR(CreateForElement(element, nullptr, &value));
  *out = std::move(value);
  return STATUS_OK;
}

// Answers true only for the call that sets the flag, which lets PushToWidget overrides tell a
// first push from a repeat.
bool FieldValue::SetInWidget() {
  if (IsInWidget()) return false;
  flags_ |= FLAG_IN_WIDGET;
  return true;
}

namespace {

constexpr uint32_t VALIDITY_RANGE_UNDERFLOW = 2;
constexpr uint32_t VALIDITY_RANGE_OVERFLOW = 4;

bool IsButtonElement(const MarkupNode* element) {
  if (element->Type() == HTML_ELEMENT_BUTTON) return true;
  if (element->Type() != HTML_ELEMENT_INPUT) return false;
  const int32_t type = element->GetInputType();
  // An image input counts as a button here, which spares it the required and optional bits, though
  // CreateForElement gives it a text value.
  return IsButtonInputType(type) || type == FORM_INPUT_IMAGE;
}

// For a control that fails this test a readonly attribute changes nothing: a check box that has
// one still gets READ_WRITE.
bool CanBeReadOnly(const MarkupNode* element) {
  if (element->Type() == HTML_ELEMENT_TEXTAREA) return true;
  if (element->Type() != HTML_ELEMENT_INPUT) return false;
  switch (element->GetInputType()) {
    case FORM_INPUT_TEXT:
    case FORM_INPUT_PASSWORD:
    case FORM_INPUT_URL:
    case FORM_INPUT_WEEK:
    case FORM_INPUT_TIME:
    case FORM_INPUT_EMAIL:
    case FORM_INPUT_NUMBER:
    case FORM_INPUT_MONTH:
    case FORM_INPUT_DATETIME:
    case FORM_INPUT_DATETIME_LOCAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

uint32_t FieldValue::ComputePseudoClassBits(FormPageDocument* document, MarkupNode* element,
                                            uint32_t validity) const {
  uint32_t bits = 0;
  const int32_t kind = GetKind();
  const int32_t type = element->Type();
  const int32_t input_type = type == HTML_ELEMENT_INPUT ? element->GetInputType() : 0;
  MarkupNode* default_button = document != nullptr ? document->GetDefaultButton() : nullptr;
  // With no default button named by the document, the focused control takes the part if it is a
  // button.
  if (default_button == nullptr && document != nullptr) {
    MarkupNode* focused = document->GetFocusedControl();
    const bool is_button = focused != nullptr && (focused->Type() == HTML_ELEMENT_BUTTON ||
                                                  (focused->Type() == HTML_ELEMENT_INPUT &&
                                                   IsButtonInputType(focused->GetInputType())));
    if (is_button) default_button = focused;
  }
  if (element == default_button ||
      (kind == KIND_CHECK && element->HasAttribute(HTML_ATTRIBUTE_CHECKED, XML_NS_INDEX_HTML, false))) {
    bits |= PSEUDO_CLASS_DEFAULT;
  }
  // Any validity bit makes the control invalid, but only 2 and 4 put it out of range: on a number,
  // validity 4 gives INVALID and OUT_OF_RANGE, validity 1 gives INVALID and IN_RANGE.
  bits |= validity != 0 ? PSEUDO_CLASS_INVALID : PSEUDO_CLASS_VALID;
  if (kind == KIND_DATE_TIME || kind == KIND_NUMBER) {
    const bool out = (validity & (VALIDITY_RANGE_UNDERFLOW | VALIDITY_RANGE_OVERFLOW)) != 0;
    bits |= out ? PSEUDO_CLASS_OUT_OF_RANGE : PSEUDO_CLASS_IN_RANGE;
  }
  if ((type == HTML_ELEMENT_INPUT && !IsButtonElement(element)) || type == HTML_ELEMENT_TEXTAREA) {
    const bool required = element->HasAttribute(HTML_ATTRIBUTE_REQUIRED, XML_NS_INDEX_HTML, false);
    bits |= required ? PSEUDO_CLASS_REQUIRED : PSEUDO_CLASS_OPTIONAL;
  }
  const bool read_only = CanBeReadOnly(element) && element->HasAttribute(HTML_ATTRIBUTE_READONLY, XML_NS_INDEX_HTML, false);
  bits |= read_only ? PSEUDO_CLASS_READ_ONLY : PSEUDO_CLASS_READ_WRITE;
  if (type != HTML_ELEMENT_OUTPUT) {
    // Without a document the question cannot be asked and the control counts as enabled.
    const bool disabled = document != nullptr && document->IsDisabled(element);
    bits |= disabled ? PSEUDO_CLASS_DISABLED : PSEUDO_CLASS_ENABLED;
  }
  if (kind == KIND_CHECK) {
    // The kind is what makes this downcast valid. IsChecked is asked instead of the state bit so
    // that a widget's state counts; a radio whose group flag is clear is indeterminate.
    const auto* check = static_cast<const CheckFieldValue*>(this);
    if (check->IsChecked(element)) bits |= PSEUDO_CLASS_CHECKED;
    if (input_type == FORM_INPUT_RADIO && !check->GetGroupFlag()) bits |= PSEUDO_CLASS_INDETERMINATE;
  }
  return bits;
}

void FieldValue::StorePseudoClassBits(uint32_t bits) {
  // INVALID with REQUIRED, for example, packs to 1 + 16 = 17.
  uint32_t word = 0;
  for (const StoredBit& stored : kStoredBits) {
    if ((bits & stored.pseudo_class) != 0) word |= stored.word_bit;
  }
  pseudo_word_ = word;
}

uint32_t FieldValue::GetPseudoClassBits() const {
  uint32_t bits = 0;
  for (const StoredBit& stored : kStoredBits) {
    if ((pseudo_word_ & stored.word_bit) != 0) bits |= stored.pseudo_class;
  }
  // The two bits that are not stored are put back here, so a word of 0 reads as VALID and
  // READ_WRITE.
  if ((bits & PSEUDO_CLASS_INVALID) == 0) bits |= PSEUDO_CLASS_VALID;
  if ((bits & PSEUDO_CLASS_READ_ONLY) == 0) bits |= PSEUDO_CLASS_READ_WRITE;
  return bits;
}

const uni_char* FieldValue::GetTypeName() const {
  switch (GetKind()) {
    case KIND_TEXT:
      return u"text";
    case KIND_CHECK:
      return u"checkbox";
    case KIND_NUMBER:
      return u"number";
    case KIND_BUTTON:
      return u"button";
    default:
      return u"";
  }
}

void FieldValue::NoteChangeEvent(FormPageDocument* document) {
  if (document != nullptr) change_serial_ = document->IncrementChangeCounter();
}

Status FieldValue::TakeStateFrom(FieldValue* new_value, const FieldValue& old_value) {
  // The flag is copied, not set through a push, so the new value takes over the widget with
  // whatever it shows now.
  new_value->SetFlags(FLAG_IN_WIDGET, old_value.IsInWidget());
  new_value->SetFlags(FLAG_PASSWORD_MANAGER, (old_value.GetFlags() & FLAG_PASSWORD_MANAGER) != 0);
  if (new_value->GetKind() != KIND_TEXT || old_value.GetKind() != KIND_TEXT) return STATUS_OK;
  // File inputs can be of the text kind too, but text is carried neither into nor out of one.
  if (new_value->IsFileInput() || old_value.IsFileInput()) return STATUS_OK;
  return new_value->TakeTextFrom(old_value);
}

Status FieldValue::ReadWidgetText(FieldValueBinding* binding, UniString* out) {
  const int32_t length = binding->GetText(nullptr, true);
  if (length <= 1) {
    out->Free();
    return STATUS_OK;
  }
  uni_char* buffer = out->ReserveBuffer(length + 1);
  if (buffer == nullptr) return STATUS_NO_MEMORY;
  // The zeros written before and after the call keep the buffer a terminated text even if the
  // widget writes nothing or leaves the end open.
  buffer[0] = 0;
  binding->GetText(buffer, true);
  buffer[length] = 0;
  return STATUS_OK;
}

Status FieldValue::ReadElementWidgetText(MarkupNode* element, UniString* out) {
  FieldValueBinding* binding = FieldValueBindingLookup::Find(element);
  if (binding == nullptr) return STATUS_ERROR;
  return ReadWidgetText(binding, out);
}

Status FieldValue::Step(MarkupNode*, int32_t) { return STATUS_NO_STEP; }

void FieldValue::GetSelection(MarkupNode*, int32_t* start, int32_t* end) const { *start = *end = 0; }

void FieldValue::SetSelection(MarkupNode*, int32_t, int32_t) {}

int32_t FieldValue::GetCaretPosition(MarkupNode*) const { return 0; }

void FieldValue::SetCaretPosition(MarkupNode*, int32_t) {}

Status FieldValue::Copy(Own<AttrValueObject>* out) const noexcept {
  // Find answers null for a null element, so a kind that looks up its widget that way copies the
  // state in this object instead.
  Own<FieldValue> copy = CloneForElement(nullptr);
  if (copy == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(copy);
  return STATUS_OK;
}

bool FieldValue::Adopt(MarkupDocument*) noexcept { return true; }
