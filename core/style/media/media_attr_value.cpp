/*
 * Holds a parsed media list together with the text it came from. Parsing builds the list first and
 * attaches the text afterwards, while CreateFromList leaves the text null. Copying and writing out
 * therefore both have to handle a holder with or without text.
 */
#include "core/style/media/media_attr_value.h"

#include <cstring>

#include "core/base/strings/text_buffer.h"

Own<MediaAttrValue> MediaAttrValue::CreateFromList(Own<MediaQueryList> list) noexcept {
  return Own<MediaAttrValue>(new (std::nothrow) MediaAttrValue(std::move(list)));
}

MediaAttrValue::~MediaAttrValue() = default;

Status MediaAttrValue::SetText(std::u16string_view text) noexcept {
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(text.size() + 1);
  if (!copy) return STATUS_NO_MEMORY;
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size() * sizeof(uni_char));
  // The old text is replaced only here, so running out of memory above leaves it as it was.
  text_ = std::move(copy);
  return STATUS_OK;
}

// An equal list rather than a second parse of the text: a holder made
// from a list has no text, and must not copy as an empty list.
Status MediaAttrValue::Copy(Own<AttrValueObject>* out) const noexcept {
  Own<MediaQueryList> list = list_ ? list_->Copy() : MakeOwn<MediaQueryList>();
  if (!list) return STATUS_NO_MEMORY;
  Own<MediaAttrValue> copy(new (std::nothrow) MediaAttrValue(std::move(list)));
  if (!copy) return STATUS_NO_MEMORY;
  if (text_) {
    size_t length = 0;
    while (text_[length]) ++length;
    // A failure here drops the half-made copy and leaves *out untouched.
    RETURN_IF_ERROR(copy->SetText(std::u16string_view(text_.get(), length)));
  }
  *out = std::move(copy);
  return STATUS_OK;
}

Status MediaAttrValue::AppendText(TextBuffer* buffer) const noexcept {
  // Empty text counts as no text, so the list is serialized instead.
  if (text_ && text_[0]) return buffer->Append(text_.get());
  if (list_) RETURN_IF_ERROR(list_->Serialize(buffer));
  return buffer->Append(u"", 0);
}

Status CssParseMediaAttribute(std::u16string_view text, bool html,
                              Own<AttrValueObject>* out) noexcept {
  Own<MediaQueryList> list = MakeOwn<MediaQueryList>();
  if (!list) return STATUS_NO_MEMORY;
  const Status parsed = list->ParseAttribute(text.data(), static_cast<int32_t>(text.size()), html);
  if (parsed == STATUS_NO_MEMORY) return parsed;
  // *out is not written on this path, so it is null afterwards only if the caller passed it in
  // null.
  if (!parsed.IsOk()) return STATUS_OK;
  Own<MediaAttrValue> value(new (std::nothrow) MediaAttrValue(std::move(list)));
  if (!value) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(value->SetText(text));
  *out = std::move(value);
  return STATUS_OK;
}

const MediaQueryList* GetElementMediaList(const AttrValueObject* media_value) noexcept {
  // The cast is unchecked: the caller must pass a media attribute's value or null.
  return media_value ? static_cast<const MediaAttrValue*>(media_value)->List() : nullptr;
}
