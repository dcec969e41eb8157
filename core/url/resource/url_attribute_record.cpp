/*
 * Answers URL attributes by number, with neutral defaults in the base class and real storage in
 * two small records. A caller may ask any record for any id: an override compares the id and falls
 * back to the same neutral answer. The text setters build the new value in a local string and move
 * it in last, so running out of memory leaves the old text in place.
 */
#include "core/url/resource/url_attribute_record.h"

#include "core/url/resource/url_attributes.h"

namespace {

constexpr uint32_t kDataIncompleteFlag = 1;
constexpr uint32_t kNoCookiesFlag = 2;

// An unknown id gives 0, a mask that reads as unset and changes nothing when set or cleared.
uint32_t FlagOf(int id) noexcept {
  switch (id) {
    case URL_INT_DATA_INCOMPLETE: return kDataIncompleteFlag;
    case URL_INT_NO_COOKIES: return kNoCookiesFlag;
    default: return 0;
  }
}

}  // namespace

UrlHandle UrlAttributeRecord::GetUrlAttribute(int /*id*/) const { return UrlHandle(); }
UrlHandle UrlAttributeRecord::GetSecondUrlAttribute(int /*id*/) const { return UrlHandle(); }
void UrlAttributeRecord::GetOtherAttribute(int /*id*/, uintptr_t* /*word*/) const {}
const UniString* UrlAttributeRecord::GetUniStringAttribute(int /*id*/) const { return nullptr; }
const ByteString* UrlAttributeRecord::GetStringAttribute(int /*id*/) const { return nullptr; }
int32_t UrlAttributeRecord::GetIntAttribute(int /*id*/) const { return 0; }

Status UrlAttributeRecord::CopyUniStringAttribute(int /*id*/, UniString* out) const { return out->Set(nullptr); }
Status UrlAttributeRecord::CopyStringAttribute(int /*id*/, ByteString* out) const { return out->Set(nullptr); }

// In these defaults STATUS_OK means the id was ignored, not that a value was stored.
Status UrlAttributeRecord::SetIntAttribute(int /*id*/, int32_t /*value*/) { return STATUS_OK; }
Status UrlAttributeRecord::SetUrlAttribute(int /*id*/, const UrlHandle& /*url*/) { return STATUS_OK; }
Status UrlAttributeRecord::SetOtherAttribute(int /*id*/, uintptr_t /*word*/) { return STATUS_OK; }
Status UrlAttributeRecord::SetUniStringAttribute(int /*id*/, std::u16string_view /*text*/) { return STATUS_OK; }
Status UrlAttributeRecord::SetStringAttribute(int /*id*/, std::string_view /*text*/) { return STATUS_OK; }

// The pointer is to the member itself: it is not null even before a text is set, shows later
// changes, and is valid while the record lives.
const ByteString* UrlStoredTimeRecord::GetStringAttribute(int id) const {
  return id == URL_STR_STORED_TIME ? &stored_time_ : nullptr;
}

Status UrlStoredTimeRecord::CopyStringAttribute(int id, ByteString* out) const {
  if (id != URL_STR_STORED_TIME) return out->Set(nullptr);
  return out->Set(stored_time_.CStr(), stored_time_.Length());
}

Status UrlStoredTimeRecord::SetStringAttribute(int id, std::string_view text) {
  if (id != URL_STR_STORED_TIME) return STATUS_OK;
  ByteString next;
  RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
  stored_time_ = std::move(next);
  return STATUS_OK;
}

UrlHandle UrlResourceExtras::GetUrlAttribute(int id) const {
  switch (id) {
    case URL_URL_ALIAS: return alias_;
    case URL_URL_BASE: return base_;
    default: return UrlHandle();
  }
}

void UrlResourceExtras::GetOtherAttribute(int id, uintptr_t* word) const {
  if (id == URL_PTR_SPARE_WORD) *word = spare_word_;
}

const UniString* UrlResourceExtras::GetUniStringAttribute(int id) const {
  return id == URL_USTR_PENDING_TEXT ? &pending_text_ : nullptr;
}

int32_t UrlResourceExtras::GetIntAttribute(int id) const {
  const uint32_t flag = FlagOf(id);
  // The answer is 1 or 0, not the bit: the no-cookies flag is stored as 2 but reads as 1.
  return flag != 0 && (flags_ & flag) != 0 ? 1 : 0;
}

Status UrlResourceExtras::CopyUniStringAttribute(int id, UniString* out) const {
  if (id != URL_USTR_PENDING_TEXT) return out->Set(nullptr);
  return out->Set(pending_text_.CStr(), pending_text_.Length());
}

Status UrlResourceExtras::SetIntAttribute(int id, int32_t value) {
  const uint32_t flag = FlagOf(id);
  // With flags_ at 1, turning on no-cookies gives 1 | 2 = 3; turning off data-incomplete then
  // gives 3 & ~1 = 2.
  flags_ = value != 0 ? flags_ | flag : flags_ & ~flag;
  return STATUS_OK;
}

Status UrlResourceExtras::SetUrlAttribute(int id, const UrlHandle& url) {
  if (id == URL_URL_ALIAS) alias_ = url;
  if (id == URL_URL_BASE) base_ = url;
  return STATUS_OK;
}

Status UrlResourceExtras::SetOtherAttribute(int id, uintptr_t word) {
  if (id == URL_PTR_SPARE_WORD) spare_word_ = word;
  return STATUS_OK;
}

// With "a\r\n" pending, appending "b" gives "a\r\nb\r\n", while replacing with "b" gives "b\r\n".
Status UrlResourceExtras::SetUniStringAttribute(int id, std::u16string_view text) {
  if (id != URL_USTR_PENDING_TEXT && id != URL_USTR_APPEND_TEXT) return STATUS_OK;
  // An empty text adds no line break: as a replacement it clears the pending text, as an addition
  // it changes nothing.
  if (text.empty()) {
    if (id == URL_USTR_PENDING_TEXT) pending_text_.Set(nullptr).Ignore();
    return STATUS_OK;
  }
  UniString next;
  RETURN_IF_ERROR(next.Set(id == URL_USTR_APPEND_TEXT ? pending_text_.CStr() : u""));
  RETURN_IF_ERROR(next.Append(text.data(), static_cast<int>(text.size())));
  RETURN_IF_ERROR(next.Append(u"\r\n"));
  pending_text_ = std::move(next);
  return STATUS_OK;
}
