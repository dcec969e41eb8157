/*
 * Answers attribute gets and sets by first asking OwnerOf where a number of a given value kind is
 * held: in the resource's own fields, in its record, or in one of three side objects. The side
 * objects are made lazily by the first set that needs them, while the getters use what already
 * exists and otherwise give a default or leave the output alone. Both directions route through
 * OwnerOf, so a new attribute has to be placed there before a get or a set can find it.
 */
#include "core/url/url_resource.h"

#include "core/url/url_attributes.h"
#include "core/url/url_record.h"

namespace {

UrlHttpInfoFactory g_http_info_factory = nullptr;

enum Kind { KIND_INT, KIND_NARROW, KIND_WIDE, KIND_URL, KIND_OTHER };
// OWN is a field of the resource and RECORD the object behind record_. HTTP, EXTRAS and
// STORED_TIME name side objects that may not exist yet. Under NONE a set reports success without
// storing anything.
enum Owner { OWN, HTTP, EXTRAS, STORED_TIME, RECORD, NONE };

// The kind is switched on first because the same number may be used by several kinds. Tests run
// top down and the first match wins. An integer number that no test claims counts as OWN, while
// the other kinds end in NONE.
Owner OwnerOf(int kind, int id) noexcept {
  switch (kind) {
    case KIND_INT:
      if (id == URL_INT_CONTENT_CODE || id == URL_INT_LOAD_STATE || id == URL_INT_RESEND_BODY) return RECORD;
      if (id == URL_INT_DATA_INCOMPLETE || id == URL_INT_NO_COOKIES) return EXTRAS;
      if (id == URL_INT_RAW || id == URL_INT_GENERATION || id == 59 || (id >= URL_INT_MUST_REVALIDATE && id <= 76)) {
        return HTTP;
      }
      return OWN;
    case KIND_NARROW:
      if (id >= URL_STR_CHARSET_MODE && id <= URL_STR_DRM_BOUNDARY && id != 38) return OWN;
      if (id >= URL_STR_FIRST_TOKEN && id <= URL_STR_HEADER) return HTTP;
      return id == URL_STR_STORED_TIME ? STORED_TIME : NONE;
    case KIND_WIDE:
      if (id == URL_USTR_FILE_NAME || id == URL_USTR_FILE_NAME_2) return HTTP;
      return id == URL_USTR_PENDING_TEXT || id == URL_USTR_APPEND_TEXT ? EXTRAS : NONE;
    case KIND_URL:
      if (id >= URL_URL_REDIRECT && id <= URL_URL_PINNED) return HTTP;
      return id == URL_URL_ALIAS || id == URL_URL_BASE ? EXTRAS : NONE;
    default:
      if (id == URL_PTR_LAST_MODIFIED || id == URL_PTR_ADD_HEADER || id == URL_PTR_LINKS || id == URL_PTR_EXPIRY) {
        return HTTP;
      }
      return id == URL_PTR_SPARE_WORD ? EXTRAS : NONE;
  }
}

// The resource's own one-bit flags.
constexpr int kFlagIds[] = {URL_INT_RECHECK,         URL_INT_PROTECTED,     URL_INT_MIME_PART,
                            URL_INT_HEADERS_REPORTED, URL_INT_RESUME,        URL_INT_VALIDATING,
                            URL_INT_EXPANSION_PROBE, URL_INT_KEEP_HEADERS,  URL_INT_DRM_MESSAGE,
                            URL_INT_UNATTENDED};

// The bit is the id's position in kFlagIds: the first entry gives 1, the third gives 4. A result
// of 0 tells the callers that the number is not a flag, so the table may hold at most 32 entries.
uint32_t FlagBit(int id) noexcept {
  for (size_t i = 0; i < sizeof(kFlagIds) / sizeof(kFlagIds[0]); ++i) {
    if (kFlagIds[i] == id) return 1u << i;
  }
  return 0;
}

bool IsHeld(Owner owner) noexcept { return owner == HTTP || owner == EXTRAS || owner == STORED_TIME; }

// A holder that could not be made: without a factory the value is dropped,
// otherwise memory ran out.
template <class Set>
Status SetIn(UrlAttributeRecord* holder, Owner owner, Set&& set) {
  if (holder) return set(holder);
  return owner == HTTP && !g_http_info_factory ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace

// A change reaches only resources without an HTTP object, since EnsureHttpInfo asks the factory
// just when http_ is null.
void SetUrlHttpInfoFactory(UrlHttpInfoFactory factory) noexcept { g_http_info_factory = factory; }

Status UrlResource::EnsureContent(CacheContent** out) {
  // After a failed allocation content_ stays null, the caller's pointer becomes null as well, and
  // the next call tries again.
  if (!content_) content_ = MakeOwn<CacheContent>(record_);
  *out = content_.get();
  return content_ ? STATUS_OK : STATUS_NO_MEMORY;
}

UrlAttributeRecord* UrlResource::EnsureHttpInfo() {
  if (!http_ && g_http_info_factory) http_ = g_http_info_factory(record_);
  return http_.get();
}

// The reading form never allocates. Null means either that the side object was not made yet or
// that the number is not held by one.
const UrlAttributeRecord* UrlResource::Holder(int kind, int id) const {
  switch (OwnerOf(kind, id)) {
    case HTTP: return http_.get();
    case EXTRAS: return extras_.get();
    case STORED_TIME: return stored_time_.get();
    default: return nullptr;
  }
}

// With make set, a null result means the side object could not be made; SetIn turns that into the
// right status.
UrlAttributeRecord* UrlResource::Holder(int kind, int id, bool make) {
  switch (OwnerOf(kind, id)) {
    case HTTP: return make ? EnsureHttpInfo() : http_.get();
    case EXTRAS:
      if (!extras_ && make) extras_ = MakeOwn<UrlResourceExtras>();
      return extras_.get();
    case STORED_TIME:
      if (!stored_time_ && make) stored_time_ = MakeOwn<UrlStoredTimeRecord>();
      return stored_time_.get();
    default: return nullptr;
  }
}

ByteString* UrlResource::OwnText(int id) noexcept {
  // The own texts lie in number order, so URL_STR_CHARSET_MODE itself maps to texts_[0]. Testing
  // for OWN first keeps the index inside the range that OwnerOf accepts.
  return OwnerOf(KIND_NARROW, id) == OWN ? &texts_[id - URL_STR_CHARSET_MODE] : nullptr;
}

const ByteString* UrlResource::OwnText(int id) const noexcept {
  return OwnerOf(KIND_NARROW, id) == OWN ? &texts_[id - URL_STR_CHARSET_MODE] : nullptr;
}

UrlHandle UrlResource::GetUrlAttribute(int id) const {
  const UrlAttributeRecord* holder = Holder(KIND_URL, id);
  return holder ? holder->GetUrlAttribute(id) : UrlHandle();
}

void UrlResource::GetOtherAttribute(int id, uintptr_t* word) const {
  // Without a holder the word is left untouched, so the caller has to give it a starting value.
  if (const UrlAttributeRecord* holder = Holder(KIND_OTHER, id)) holder->GetOtherAttribute(id, word);
}

const UniString* UrlResource::GetUniStringAttribute(int id) const {
  const UrlAttributeRecord* holder = Holder(KIND_WIDE, id);
  return holder ? holder->GetUniStringAttribute(id) : nullptr;
}

const ByteString* UrlResource::GetStringAttribute(int id) const {
  if (const ByteString* text = OwnText(id)) return text;
  const UrlAttributeRecord* holder = Holder(KIND_NARROW, id);
  return holder ? holder->GetStringAttribute(id) : nullptr;
}

int32_t UrlResource::GetIntAttribute(int id) const {
  switch (OwnerOf(KIND_INT, id)) {
    case RECORD: return record_->GetIntAttribute(id);
    case OWN: break;
    default: {
      const UrlAttributeRecord* holder = Holder(KIND_INT, id);
      return holder ? holder->GetIntAttribute(id) : 0;
    }
  }
  // Flags are tried before the switch; a number that is neither a flag nor listed below reads as
  // 0.
  if (const uint32_t bit = FlagBit(id)) return (flags_ & bit) != 0 ? 1 : 0;
  switch (id) {
    case URL_INT_CACHE_KIND: return cache_kind_;
    case URL_INT_RANGES: return ranges_;
    case URL_INT_SECURITY_LEVEL: return security_level_;
    case URL_INT_DRM_WAIT: return drm_wait_;
    case URL_INT_ADDRESS_KIND: return address_kind_;
    default: return 0;
  }
}

Status UrlResource::CopyUniStringAttribute(int id, UniString* out) const {
  const UrlAttributeRecord* holder = Holder(KIND_WIDE, id);
  // A missing holder resets the output through Set(nullptr) and hands back that call's status.
  return holder ? holder->CopyUniStringAttribute(id, out) : out->Set(nullptr);
}

Status UrlResource::CopyStringAttribute(int id, ByteString* out) const {
  if (const ByteString* text = OwnText(id)) return out->Set(text->CStr(), text->Length());
  const UrlAttributeRecord* holder = Holder(KIND_NARROW, id);
  return holder ? holder->CopyStringAttribute(id, out) : out->Set(nullptr);
}

Status UrlResource::SetIntAttribute(int id, int32_t value) {
  if (OwnerOf(KIND_INT, id) == RECORD) return record_->SetIntAttribute(id, value);
  const Owner owner = OwnerOf(KIND_INT, id);
  if (IsHeld(owner)) {
    return SetIn(Holder(KIND_INT, id, true), owner, [&](UrlAttributeRecord* holder) { return holder->SetIntAttribute(id, value); });
  }
  if (const uint32_t bit = FlagBit(id)) {
    // Any non-zero value sets the bit, so a flag stored as 5 reads back as 1.
    flags_ = value != 0 ? flags_ | bit : flags_ & ~bit;
    return STATUS_OK;
  }
  switch (id) {
    case URL_INT_CACHE_KIND: cache_kind_ = value; break;
    case URL_INT_RANGES: ranges_ = value; break;
    // Only the low four bits are kept: 0x12 reads back as 2.
    case URL_INT_SECURITY_LEVEL: security_level_ = value & 0xf; break;
    case URL_INT_DRM_WAIT: drm_wait_ = value; break;
    case URL_INT_ADDRESS_KIND: address_kind_ = value; break;
    default: break;
  }
  return STATUS_OK;
}

Status UrlResource::SetUrlAttribute(int id, const UrlHandle& url) {
  const Owner owner = OwnerOf(KIND_URL, id);
  if (IsHeld(owner)) {
    return SetIn(Holder(KIND_URL, id, true), owner, [&](UrlAttributeRecord* holder) { return holder->SetUrlAttribute(id, url); });
  }
  return STATUS_OK;
}

Status UrlResource::SetOtherAttribute(int id, uintptr_t word) {
  const Owner owner = OwnerOf(KIND_OTHER, id);
  if (IsHeld(owner)) {
    return SetIn(Holder(KIND_OTHER, id, true), owner, [&](UrlAttributeRecord* holder) { return holder->SetOtherAttribute(id, word); });
  }
  return STATUS_OK;
}

Status UrlResource::SetUniStringAttribute(int id, std::u16string_view text) {
  const Owner owner = OwnerOf(KIND_WIDE, id);
  if (IsHeld(owner)) {
    return SetIn(Holder(KIND_WIDE, id, true), owner, [&](UrlAttributeRecord* holder) { return holder->SetUniStringAttribute(id, text); });
  }
  return STATUS_OK;
}

Status UrlResource::SetStringAttribute(int id, std::string_view text) {
  if (ByteString* own = OwnText(id)) {
    // The new text is built aside and moved in only after it succeeded, so a failed Set leaves the
    // old text in place.
    ByteString next;
    RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
    *own = std::move(next);
    return STATUS_OK;
  }
  const Owner owner = OwnerOf(KIND_NARROW, id);
  if (IsHeld(owner)) {
    return SetIn(Holder(KIND_NARROW, id, true), owner, [&](UrlAttributeRecord* holder) { return holder->SetStringAttribute(id, text); });
  }
  return STATUS_OK;
}
