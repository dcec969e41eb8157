/*
 * Keeps the text, selection and caret of a one-line input in one of two places: in the value's own
 * fields, or in the widget while the value lives there. WidgetOf tells the element-based methods
 * which place holds the state, so they try a widget branch first and fall back to the fields.
 * PushToWidget hands the state over and frees the stored text; PullFromWidget copies it back and
 * makes the fields count again. Line breaks are removed both when text is stored and when it is
 * read from the widget.
 */
#include "core/forms/text_field_value.h"

#include <cstring>

#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_input_type.h"

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

Status TextFieldValue::Create(MarkupNode* element, const MarkupDocState*, Own<TextFieldValue>* out) {
  const bool file = element->GetInputType() == FORM_INPUT_FILE;
  Own<TextFieldValue> value(new (std::nothrow) TextFieldValue(file));
  if (value == nullptr) return STATUS_NO_MEMORY;
  // A file input never takes its text from markup: any page could name a
  // local file to upload.
  if (!file) {
    // Goes through StoreText, so breaks in the attribute are removed. On failure the function
    // returns before out is set.
    if (const uni_char* initial = element->GetValueText()) RETURN_IF_ERROR(value->StoreText(initial));
  }
  *out = std::move(value);
  return STATUS_OK;
}

void TextFieldValue::StripLineBreaks(UniString* text) {
  if (text->FindFirstOf(u"\r\n") < 0) return;
  uni_char* data = text->Data();
  uni_char* to = data;
  // Compacts in place: "to" never runs ahead of "from", so no unread character is overwritten.
  // "a\r\nb" becomes "ab", and the terminator written after the loop cuts off the old tail.
  for (const uni_char* from = data; *from != 0; ++from) {
    if (*from != u'\r' && *from != u'\n') *to++ = *from;
  }
  *to = 0;
}

Status TextFieldValue::StoreText(const uni_char* text, int32_t length) {
  // Null is stored as the empty text. An empty view passed by SetCurrentText may carry a null
  // pointer, which ends up here.
  RETURN_IF_ERROR(text_.Set(text != nullptr ? text : u"", length));
  StripLineBreaks(&text_);
  return STATUS_OK;
}

Own<uni_char[]> TextFieldValue::CopyText() const {
  const int32_t length = text_.Length();
  Own<uni_char[]> copy(new (std::nothrow) uni_char[length + 1]);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy.get(), text_.CStr(), (length + 1) * sizeof(uni_char));
  return copy;
}

FieldValueBinding* TextFieldValue::WidgetOf(MarkupNode* element) const {
  // The flag is asked before the lookup, so a binding that has not taken the text over is not
  // used. Null sends the caller to the stored fields.
  return IsInWidget() ? FieldValueBindingLookup::Find(element) : nullptr;
}

Own<FieldValue> TextFieldValue::CloneForElement(MarkupNode* element) const {
  Own<TextFieldValue> copy(new (std::nothrow) TextFieldValue(file_));
  if (copy == nullptr) return nullptr;
  // A copy of a file input starts empty: the user chose for the original.
  if (file_) return copy;
  if (FieldValueBinding* binding = WidgetOf(element)) {
    // text_ is empty while the widget holds the text, so the copy must be read from the widget,
    // selection and caret included.
    if (GetText(element, &copy->text_).IsError()) return nullptr;
    binding->GetSelection(&copy->selection_start_, &copy->selection_end_);
    copy->caret_ = binding->GetCaretPosition();
    return copy;
  }
  if (copy->text_.Set(text_.CStr()).IsError()) return nullptr;
  copy->selection_start_ = selection_start_;
  copy->selection_end_ = selection_end_;
  copy->caret_ = caret_;
  return copy;
}

Status TextFieldValue::GetText(MarkupNode* element, UniString* out) const {
  if (WidgetOf(element) != nullptr) {
    RETURN_IF_ERROR(ReadElementWidgetText(element, out));
    StripLineBreaks(out);
    return STATUS_OK;
  }
  return out->Set(text_.CStr());
}

Status TextFieldValue::SetText(MarkupNode* element, const uni_char* text) {
  // Scripts, seeding and copies may empty a file input, never fill it.
  if (file_ && text != nullptr && text[0] != 0) return STATUS_OK;
  // The widget gets the text unchanged; breaks are removed when GetText or PullFromWidget reads it
  // back.
  if (FieldValueBinding* binding = WidgetOf(element)) return binding->SetText(text != nullptr ? text : u"");
  return StoreText(text);
}

Status TextFieldValue::SetCurrentText(std::u16string_view text) noexcept {
  if (file_ && !text.empty()) return STATUS_OK;
  return StoreText(text.data(), static_cast<int32_t>(text.size()));
}

Status TextFieldValue::ResetToDefault(MarkupNode* element) {
  SetFlags(FLAG_CHANGED | FLAG_CHANGED_BY_USER, false);
  // A file input resets to empty whatever its markup says.
  const uni_char* initial = file_ || element == nullptr ? nullptr : element->GetValueText();
  if (FieldValueBinding* binding = WidgetOf(element)) return binding->SetText(initial != nullptr ? initial : u"");
  return StoreText(initial);
}

bool TextFieldValue::PushToWidget(FieldValueBinding* binding) {
  if (!SetInWidget()) return false;
  // Until the widget holds the text, the value keeps it.
  if (binding->SetText(text_.CStr()).IsError()) {
    ClearInWidget();
    return false;
  }
  // Selection and caret are offsets into the text, so they follow it. Only then may text_ be
  // freed.
  binding->SetSelection(selection_start_, selection_end_);
  binding->SetCaretPosition(caret_);
  text_.Free();
  return true;
}

void TextFieldValue::PullFromWidget(FieldValueBinding* binding) {
  // Without this test a second pull would overwrite the stored state.
  if (!IsInWidget()) return;
  // A failed read leaves the value empty, not half filled; selection and caret are still taken.
  if (ReadWidgetText(binding, &text_).IsError()) text_.Free();
  StripLineBreaks(&text_);
  binding->GetSelection(&selection_start_, &selection_end_);
  caret_ = binding->GetCaretPosition();
  ClearInWidget();
}

void TextFieldValue::GetSelection(MarkupNode* element, int32_t* start, int32_t* end) const {
  if (FieldValueBinding* binding = WidgetOf(element)) {
    binding->GetSelection(start, end);
    return;
  }
  *start = selection_start_;
  *end = selection_end_;
}

void TextFieldValue::SetSelection(MarkupNode* element, int32_t start, int32_t end) {
  if (FieldValueBinding* binding = WidgetOf(element)) {
    binding->SetSelection(start, end);
    return;
  }
  const int32_t length = text_.Length();
  start = Clamp(start, 0, length);
  // The clamped start is the lower bound, which keeps start <= end. With length 5, (2, 9) becomes
  // (2, 5), and (7, 3) becomes (5, 5).
  end = Clamp(end, start, length);
  // An empty selection is stored as (0, 0) wherever it was; the caret keeps its own position.
  if (start == end) start = end = 0;
  selection_start_ = start;
  selection_end_ = end;
}

int32_t TextFieldValue::GetCaretPosition(MarkupNode* element) const {
  if (FieldValueBinding* binding = WidgetOf(element)) return binding->GetCaretPosition();
  return caret_;
}

void TextFieldValue::SetCaretPosition(MarkupNode* element, int32_t position) {
  if (FieldValueBinding* binding = WidgetOf(element)) {
    binding->SetCaretPosition(position);
    return;
  }
  caret_ = Clamp(position, 0, text_.Length());
}

Status TextFieldValue::TakeTextFrom(const FieldValue& old_value) {
  // The cast is unchecked, so the caller must pass a value of this class. Only the stored text is
  // taken, not the selection or caret.
  const auto& old_text = static_cast<const TextFieldValue&>(old_value);
  return StoreText(old_text.text_.CStr());
}
