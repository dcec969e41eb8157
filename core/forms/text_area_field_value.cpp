/*
 * Keeps a textarea's text, selection, caret and scroll positions, and hands them to a widget and
 * back. While the value is in a widget, reads and writes go to the widget's binding; otherwise
 * they use text_ when state_ is 1, and text built from the element's content when it is not.
 * PushToWidget gives the text away and frees the local copy, and PullFromWidget fetches it again
 * and makes it the value's own. Text that is set here or built from content goes through MakeCrLf,
 * so a line break counts as two units in lengths and positions.
 */
#include "core/forms/text_area_field_value.h"

#include <cstring>
#include <new>

#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value_binding.h"

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

// The constructor is private, so values are made here or by cloning. out is left alone when memory
// runs out.
Status TextAreaFieldValue::Create(MarkupNode*, Own<TextAreaFieldValue>* out) {
  Own<TextAreaFieldValue> value(new (std::nothrow) TextAreaFieldValue());
  if (value == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(value);
  return STATUS_OK;
}

// Counts the missing CRs first, so the text grows at most once and an already correct one is not
// touched. For "a\nb" one is missing: the length goes from 3 to 4, and the loop writes b at 3, LF
// at 2, CR at 1 and a at 0.
Status TextAreaFieldValue::MakeCrLf(UniString* text) {
  const int32_t length = text->Length();
  const uni_char* data = text->CStr();
  int32_t missing = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (data[i] == u'\n' && (i == 0 || data[i - 1] != u'\r')) ++missing;
  }
  if (missing == 0) return STATUS_OK;
  // The loop below reads the old text out of this buffer, so growing it has to preserve the
  // contents. data may point to the former block by then and is not used again.
  uni_char* buffer = text->ReserveBuffer(length + missing);
  if (buffer == nullptr) return STATUS_NO_MEMORY;
  // Filled from the end, so nothing is read after it is overwritten.
  int32_t to = length + missing;
  buffer[to] = 0;
  for (int32_t from = length - 1; from >= 0; --from) {
    const uni_char c = buffer[from];
    buffer[--to] = c;
    // The write position is ahead of from by the number of CRs still to insert, so the unit before
    // from is still the original one when it is tested.
    if (c == u'\n' && (from == 0 || buffer[from - 1] != u'\r')) buffer[--to] = u'\r';
  }
  return STATUS_OK;
}

// Meant to be called twice over an unchanged tree: first with null to measure, then with a buffer
// of that length plus one for the terminator.
int32_t TextAreaFieldValue::CollectText(const MarkupNode* node, uni_char* buffer) {
  if (node->IsText()) {
    const uni_char* data = node->GetTextData();
    const int32_t length = data != nullptr ? static_cast<int32_t>(std::char_traits<char16_t>::length(data)) : 0;
    if (buffer != nullptr) {
      std::memcpy(buffer, data != nullptr ? data : u"", length * sizeof(uni_char));
      buffer[length] = 0;
    }
    return length;
  }
  // Siblings are walked by their links; only element nesting recurses.
  int32_t length = 0;
  for (const MarkupNode* child = node->FirstChildStyled(); child != nullptr; child = child->NextSiblingStyled()) {
    // Each child starts where the previous one ended, overwriting its terminator.
    length += CollectText(child, buffer != nullptr ? buffer + length : nullptr);
  }
  if (buffer != nullptr) buffer[length] = 0;
  return length;
}

// out is emptied first, so a null element or one without text gives an empty text and success.
Status TextAreaFieldValue::GetDefaultText(MarkupNode* element, UniString* out) const {
  out->Free();
  if (element == nullptr) return STATUS_OK;
  const int32_t length = CollectText(element, nullptr);
  if (length == 0) return STATUS_OK;
  uni_char* buffer = out->ReserveBuffer(length);
  if (buffer == nullptr) return STATUS_NO_MEMORY;
  CollectText(element, buffer);
  // The line break right after the start tag is not content.
  if (buffer[0] == u'\r' && buffer[1] == u'\n') {
    // Only one break goes: content starting with two LFs keeps the second, which then becomes CR
    // LF. Looking at the second unit is fine even for a single character, as the terminator is
    // there.
    out->Delete(0, 2);
  } else if (buffer[0] == u'\r' || buffer[0] == u'\n') {
    out->Delete(0, 1);
  }
  return MakeCrLf(out);
}

// Does not ask the widget; the setters call it only after finding none. For default text it builds
// the whole text on each call, and a failure counts as length 0.
int32_t TextAreaFieldValue::GetLength(MarkupNode* element) const {
  if (state_ == 1) return text_.Length();
  UniString text;
  return GetDefaultText(element, &text).IsOk() ? text.Length() : 0;
}

FieldValueBinding* TextAreaFieldValue::WidgetOf(MarkupNode* element) const {
  return IsInWidget() ? FieldValueBindingLookup::Find(element) : nullptr;
}

Own<FieldValue> TextAreaFieldValue::CloneForElement(MarkupNode* element) const {
  Own<TextAreaFieldValue> copy(new (std::nothrow) TextAreaFieldValue());
  if (copy == nullptr) return nullptr;
  // The copy takes what the widget shows now but is not itself in a widget. If the text can't be
  // read, the copy is still returned, without text of its own but with the positions.
  if (FieldValueBinding* binding = WidgetOf(element)) {
    if (ReadWidgetText(binding, &copy->text_).IsOk() && MakeCrLf(&copy->text_).IsOk()) {
      copy->state_ = 1;
    } else {
      copy->text_.Free();
    }
    binding->GetSelection(&copy->selection_start_, &copy->selection_end_);
    copy->caret_ = binding->GetCaretPosition();
    binding->GetScrollPositions(&copy->scroll_x_, &copy->scroll_y_);
    return copy;
  }
  if (copy->text_.Set(text_.Data() != nullptr ? text_.CStr() : nullptr).IsError()) return nullptr;
  copy->state_ = state_;
  copy->selection_start_ = selection_start_;
  copy->selection_end_ = selection_end_;
  copy->caret_ = caret_;
  copy->scroll_x_ = scroll_x_;
  copy->scroll_y_ = scroll_y_;
  return copy;
}

Status TextAreaFieldValue::GetText(MarkupNode* element, UniString* out) const {
  if (WidgetOf(element) != nullptr) {
    RETURN_IF_ERROR(ReadElementWidgetText(element, out));
    return MakeCrLf(out);
  }
  if (state_ == 1) return out->Set(text_.CStr());
  return GetDefaultText(element, out);
}

// Null counts as the empty text. An empty text still sets state_ to 1, so a cleared textarea does
// not fall back to its default content.
Status TextAreaFieldValue::SetText(MarkupNode* element, const uni_char* text) {
  if (FieldValueBinding* binding = WidgetOf(element)) return binding->SetText(text != nullptr ? text : u"");
  RETURN_IF_ERROR(text_.Set(text != nullptr ? text : u""));
  state_ = 1;
  return MakeCrLf(&text_);
}

Status TextAreaFieldValue::SetCurrentText(std::u16string_view text) noexcept {
  // A view need not end in a null, so its length is passed along. With no element given, this
  // writes text_ without looking for a widget.
  RETURN_IF_ERROR(text_.Set(text.data(), static_cast<int>(text.size())));
  state_ = 1;
  return MakeCrLf(&text_);
}

Status TextAreaFieldValue::LoadDefault(MarkupNode* element) {
  if (FieldValueBinding* binding = WidgetOf(element)) {
    UniString text;
    RETURN_IF_ERROR(GetDefaultText(element, &text));
    return binding->SetText(text.CStr());
  }
  // Nothing is stored for the default: it is built from the content when asked for, so later
  // changes to the content show up. A widget can't do that and is given the text at once.
  state_ = 0;
  text_.Free();
  return STATUS_OK;
}

Status TextAreaFieldValue::ResetToDefault(MarkupNode* element) {
  // The flags are cleared first, and stay cleared even if loading the default fails.
  SetFlags(FLAG_CHANGED | FLAG_CHANGED_BY_USER, false);
  return LoadDefault(element);
}

bool TextAreaFieldValue::PushToWidget(FieldValueBinding* binding) {
  if (!SetInWidget()) return false;
  UniString shown;
  const bool ready = state_ == 1 ? shown.Set(text_.CStr()).IsOk()
                                 : GetDefaultText(binding->GetElement(), &shown).IsOk();
  // Until the widget holds the text, the value keeps it.
  if (!ready || binding->SetText(shown.CStr()).IsError()) {
    ClearInWidget();
    return false;
  }
  text_.Free();
  // These positions refer to the text, so they are set only once the widget holds it.
  binding->SetSelection(selection_start_, selection_end_);
  binding->SetCaretPosition(caret_);
  binding->SetScrollPositions(scroll_x_, scroll_y_);
  return true;
}

void TextAreaFieldValue::PullFromWidget(FieldValueBinding* binding) {
  if (!IsInWidget()) return;
  if (ReadWidgetText(binding, &text_).IsError()) text_.Free();
  binding->GetSelection(&selection_start_, &selection_end_);
  caret_ = binding->GetCaretPosition();
  binding->GetScrollPositions(&scroll_x_, &scroll_y_);
  // Set even if the widget was showing the default or its text could not be read. From here on the
  // value no longer follows the element's content.
  state_ = 1;
  ClearInWidget();
}

void TextAreaFieldValue::GetSelection(MarkupNode* element, int32_t* start, int32_t* end) const {
  if (FieldValueBinding* binding = WidgetOf(element)) {
    binding->GetSelection(start, end);
    return;
  }
  *start = selection_start_;
  *end = selection_end_;
}

void TextAreaFieldValue::SetSelection(MarkupNode* element, int32_t start, int32_t end) {
  if (FieldValueBinding* binding = WidgetOf(element)) {
    binding->SetSelection(start, end);
    return;
  }
  const int32_t length = GetLength(element);
  start = Clamp(start, 0, length);
  // The end is held between the new start and the length, so the range is never reversed. With
  // length 10, 2 to 99 becomes 2 to 10, while 4 to 2 becomes 4 to 4, an empty range, which is
  // stored as 0 to 0.
  end = Clamp(end, start, length);
  if (start == end) start = end = 0;
  selection_start_ = start;
  selection_end_ = end;
}

int32_t TextAreaFieldValue::GetCaretPosition(MarkupNode* element) const {
  if (FieldValueBinding* binding = WidgetOf(element)) return binding->GetCaretPosition();
  return caret_;
}

void TextAreaFieldValue::SetCaretPosition(MarkupNode* element, int32_t position) {
  if (FieldValueBinding* binding = WidgetOf(element)) {
    binding->SetCaretPosition(position);
    return;
  }
  // The caret may stand right after the last unit: with length 5, a position of 9 becomes 5 and -1
  // becomes 0.
  caret_ = Clamp(position, 0, GetLength(element));
}
