/*
 * Routes a URL's attribute reads and writes to wherever the value is kept: the resource's own
 * fields, the UrlRecord that owns the resource, or a side record for HTTP, mail, extras or the
 * stored time. OwnerOf chooses from the kind and the id, and Holder turns that choice into a side
 * record. Reads use the side record as it stands and make nothing, while writes make a missing one
 * first. The HTTP and mail records come from factories shared by all resources, so the status of a
 * write depends on whether one is installed. Request and mail bodies go the same way, but the
 * record must also implement the body interface.
 */
#include "core/url/resource/url_resource.h"

#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"

namespace {

UrlHttpInfoFactory g_http_info_factory = nullptr;
UrlMailtoInfoFactory g_mailto_info_factory = nullptr;

// An id means something only together with its kind: 31 is one of the narrow texts in texts_ and
// also the wide cache file name.
enum Kind { KIND_INT, KIND_NARROW, KIND_WIDE, KIND_URL, KIND_OTHER };
// OWN is a field of the resource itself, RECORD the UrlRecord behind it, and NONE an id that
// nobody here keeps. The other four are side records that may not exist yet.
enum Owner { OWN, HTTP, MAILTO, EXTRAS, STORED_TIME, RECORD, NONE };

// Both Holder functions and the setters rely on this one table, so reads and writes of an id reach
// the same place. An integer id that no test claims counts as OWN and ends in the defaults of the
// integer switches, while an unclaimed id of the other kinds is NONE.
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
      if (id >= URL_STR_MAIL_SUBJECT && id <= URL_STR_MAIL_BODY) return MAILTO;
      if (id == URL_STR_FILE_NAME) return OWN;
      return id == URL_STR_STORED_TIME ? STORED_TIME : NONE;
    case KIND_WIDE:
      if (id == URL_USTR_FILE_NAME || id == URL_USTR_FILE_NAME_2) return HTTP;
      if (id >= URL_USTR_CACHE_FILE && id <= URL_USTR_SECURITY_TEXT && id != URL_USTR_ERROR_NAME) return OWN;
      return id == URL_USTR_PENDING_TEXT || id == URL_USTR_APPEND_TEXT ? EXTRAS : NONE;
    case KIND_URL:
      if (id >= URL_URL_REDIRECT && id <= URL_URL_PINNED) return HTTP;
      return id == URL_URL_ALIAS || id == URL_URL_BASE ? EXTRAS : NONE;
    default:
      if (id == URL_PTR_LAST_MODIFIED || id == URL_PTR_ADD_HEADER || id == URL_PTR_LINKS || id == URL_PTR_EXPIRY) {
        return HTTP;
      }
      if (id >= URL_PTR_LOAD_TIME && id <= URL_PTR_CONTENT_SIZE) return OWN;
      if (id == URL_PTR_MAIL_BODY) return MAILTO;
      return id == URL_PTR_SPARE_WORD ? EXTRAS : NONE;
  }
}

// The resource's own one-bit flags.
constexpr int kFlagIds[] = {URL_INT_RECHECK,         URL_INT_PROTECTED,     URL_INT_MIME_PART,
                            URL_INT_HEADERS_REPORTED, URL_INT_RESUME,        URL_INT_VALIDATING,
                            URL_INT_EXPANSION_PROBE, URL_INT_KEEP_HEADERS,  URL_INT_DRM_MESSAGE,
                            URL_INT_UNATTENDED,      URL_INT_GENERATED};

// An id's place in kFlagIds is its bit in flags_: the third entry gives 1u << 2, which is 4. The
// answer 0 means "not a flag", and callers then go on to their other cases. The list can hold at
// most 32 ids.
uint32_t FlagBit(int id) noexcept {
  for (size_t i = 0; i < sizeof(kFlagIds) / sizeof(kFlagIds[0]); ++i) {
    if (kFlagIds[i] == id) return 1u << i;
  }
  return 0;
}

// True for the owners whose record is made on demand; only for these may a null from the making
// Holder be read as a failure by SetIn.
bool IsHeld(Owner owner) noexcept {
  return owner == HTTP || owner == MAILTO || owner == EXTRAS || owner == STORED_TIME;
}

// The extras and the stored time are made directly, without a factory, so they count as always
// available and a null holder for them means that memory ran out.
bool HasFactory(Owner owner) noexcept {
  if (owner == HTTP) return g_http_info_factory != nullptr;
  return owner != MAILTO || g_mailto_info_factory != nullptr;
}

// A holder that could not be made: without a factory the value is dropped,
// otherwise memory ran out.
template <class Set>
Status SetIn(UrlAttributeRecord* holder, Owner owner, Set&& set) {
  if (holder) return set(holder);
  return HasFactory(owner) ? STATUS_NO_MEMORY : STATUS_OK;
}

}  // namespace

// A new factory affects only records made from then on; a resource that already has its HTTP
// record keeps it.
void SetUrlHttpInfoFactory(UrlHttpInfoFactory factory) noexcept { g_http_info_factory = factory; }
void SetUrlMailtoInfoFactory(UrlMailtoInfoFactory factory) noexcept { g_mailto_info_factory = factory; }

// A failed attempt leaves mailto_ null, so the next call tries again; a record once made is
// returned unchanged.
UrlAttributeRecord* UrlResource::EnsureMailtoInfo() {
  if (!mailto_ && g_mailto_info_factory) mailto_ = g_mailto_info_factory(record_);
  return mailto_.get();
}

namespace {

// Finds the body interface on an information record by dynamic_cast, since the record's static
// type does not tell whether it takes bodies. With STATUS_OK, *out is not null.
template <class Holder>
Status HolderOf(UrlAttributeRecord* record, bool has_factory, Holder** out) {
  *out = dynamic_cast<Holder*>(record);
  if (*out) return STATUS_OK;
  // A record of another type, or no factory at all, means bodies are not supported. No record
  // although a factory is installed means the factory failed, which is reported as lack of memory.
  return record || !has_factory ? STATUS_NOT_SUPPORTED : STATUS_NO_MEMORY;
}

}  // namespace

Status UrlResource::SetRequestBody(std::string_view body, bool new_data, bool includes_headers) {
  UrlRequestBodyHolder* holder = nullptr;
  RETURN_IF_ERROR(HolderOf(EnsureHttpInfo(), g_http_info_factory != nullptr, &holder));
  return holder->SetRequestBody(body, new_data, includes_headers);
}

Status UrlResource::SetRequestBodyElement(Own<UrlBodyElement> element, bool new_data) {
  // An element that could not be made is a failure of memory.
  if (!element) return STATUS_NO_MEMORY;
  UrlRequestBodyHolder* holder = nullptr;
  // Leaving early here destroys the element with the parameter, so the caller does not get it back
  // after a failure.
  RETURN_IF_ERROR(HolderOf(EnsureHttpInfo(), g_http_info_factory != nullptr, &holder));
  return holder->SetRequestBodyElement(std::move(element), new_data);
}

Status UrlResource::SetMailBodyElement(Own<UrlBodyElement> element) {
  if (!element) return STATUS_NO_MEMORY;
  UrlMailBodyHolder* holder = nullptr;
  RETURN_IF_ERROR(HolderOf(EnsureMailtoInfo(), g_mailto_info_factory != nullptr, &holder));
  return holder->SetMailBodyElement(std::move(element));
}

// On failure *out is set to null as well. Only the current content is made here, not the pending
// one.
Status UrlResource::EnsureContent(CacheContent** out) {
  if (!content_) content_ = MakeOwn<CacheContent>(record_);
  *out = content_.get();
  return content_ ? STATUS_OK : STATUS_NO_MEMORY;
}

UrlAttributeRecord* UrlResource::EnsureHttpInfo() {
  if (!http_ && g_http_info_factory) http_ = g_http_info_factory(record_);
  return http_.get();
}

// The reading form never creates a record, so asking for an attribute costs no memory. Null covers
// both a record not made yet and an id that no side record keeps.
const UrlAttributeRecord* UrlResource::Holder(int kind, int id) const {
  switch (OwnerOf(kind, id)) {
    case HTTP: return http_.get();
    case MAILTO: return mailto_.get();
    case EXTRAS: return extras_.get();
    case STORED_TIME: return stored_time_.get();
    default: return nullptr;
  }
}

UrlAttributeRecord* UrlResource::Holder(int kind, int id, bool make) {
  switch (OwnerOf(kind, id)) {
    case HTTP: return make ? EnsureHttpInfo() : http_.get();
    case MAILTO: return make ? EnsureMailtoInfo() : mailto_.get();
    case EXTRAS:
      if (!extras_ && make) extras_ = MakeOwn<UrlResourceExtras>();
      return extras_.get();
    case STORED_TIME:
      if (!stored_time_ && make) stored_time_ = MakeOwn<UrlStoredTimeRecord>();
      return stored_time_.get();
    default: return nullptr;
  }
}

// The slot is the distance from the first text id: 29 gives 0 and 40 gives 11, the last of the
// twelve. The lower bound matters because OwnerOf also answers OWN for the file name, which has no
// slot, and a smaller id would give a negative index.
ByteString* UrlResource::OwnText(int id) noexcept {
  return id >= URL_STR_CHARSET_MODE && OwnerOf(KIND_NARROW, id) == OWN ? &texts_[id - URL_STR_CHARSET_MODE] : nullptr;
}

const ByteString* UrlResource::OwnText(int id) const noexcept {
  return id >= URL_STR_CHARSET_MODE && OwnerOf(KIND_NARROW, id) == OWN ? &texts_[id - URL_STR_CHARSET_MODE] : nullptr;
}

const UniString* UrlResource::OwnUniText(int id) const noexcept {
  if (id == URL_USTR_CACHE_FILE) return &cache_file_;
  return id == URL_USTR_SECURITY_TEXT ? &security_text_ : nullptr;
}

UrlHandle UrlResource::GetUrlAttribute(int id) const {
  const UrlAttributeRecord* holder = Holder(KIND_URL, id);
  return holder ? holder->GetUrlAttribute(id) : UrlHandle();
}

// For an id that nobody answers, *word is left as it was, so the caller must give it a value
// beforehand.
void UrlResource::GetOtherAttribute(int id, uintptr_t* word) const {
  switch (id) {
    case URL_PTR_LOAD_TIME: *word = load_time_; return;
    // Both byte counts are taken from the current content at the time of the call. Bytes a reload
    // writes into the pending content do not show here until it is adopted.
    case URL_PTR_LOADED_BYTES: *word = content_ ? static_cast<uintptr_t>(content_->Size()) : 0; return;
    case URL_PTR_RECEIVED_BYTES: *word = content_ ? static_cast<uintptr_t>(content_->BytesWritten()) : 0; return;
    case URL_PTR_CONTENT_SIZE: *word = expected_size_; return;
    default: break;
  }
  if (const UrlAttributeRecord* holder = Holder(KIND_OTHER, id)) holder->GetOtherAttribute(id, word);
}

const UniString* UrlResource::GetUniStringAttribute(int id) const {
  if (const UniString* own = OwnUniText(id)) return own;
  const UrlAttributeRecord* holder = Holder(KIND_WIDE, id);
  return holder ? holder->GetUniStringAttribute(id) : nullptr;
}

// Answers a pointer to the stored text, not a copy, so a later set of the same id changes what the
// pointer shows.
const ByteString* UrlResource::GetStringAttribute(int id) const {
  if (const ByteString* text = OwnText(id)) return text;
  const UrlAttributeRecord* holder = Holder(KIND_NARROW, id);
  return holder ? holder->GetStringAttribute(id) : nullptr;
}

int32_t UrlResource::GetIntAttribute(int id) const {
  switch (OwnerOf(KIND_INT, id)) {
    // The record must answer these ids itself: if it passed one back to the resource, the two
    // would call each other without end.
    case RECORD: return record_->GetIntAttribute(id);
    case OWN: break;
    default: {
      const UrlAttributeRecord* holder = Holder(KIND_INT, id);
      return holder ? holder->GetIntAttribute(id) : 0;
    }
  }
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
  if (const UniString* own = OwnUniText(id)) return out->Set(own->CStr(), own->Length());
  // The data file is answered with the cache file's text.
  if (id == URL_USTR_DATA_FILE) return out->Set(cache_file_.CStr(), cache_file_.Length());
  const UrlAttributeRecord* holder = Holder(KIND_WIDE, id);
  return holder ? holder->CopyUniStringAttribute(id, out) : out->Set(nullptr);
}

Status UrlResource::CopyStringAttribute(int id, ByteString* out) const {
  // The file name is worked out at each call. A non-empty name in the HTTP record wins and is
  // converted to UTF-8; otherwise the path's last segment serves, so a path ending in
  // "/docs/a.pdf" gives "a.pdf". http_ is read directly, so asking does not make the HTTP record.
  if (id == URL_STR_FILE_NAME) {
    const UniString* named = http_ ? http_->GetUniStringAttribute(URL_USTR_FILE_NAME) : nullptr;
    if (named && named->Length() > 0) return out->SetUtf8(named->CStr(), named->Length());
    const std::string_view last = record_->LastPathSegment();
    return out->Set(last.data(), static_cast<int>(last.size()));
  }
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
    // Any value but 0 sets the bit, so a flag set with 5 reads back as 1.
    flags_ = value != 0 ? flags_ | bit : flags_ & ~bit;
    return STATUS_OK;
  }
  switch (id) {
    case URL_INT_CACHE_KIND: cache_kind_ = value; break;
    case URL_INT_RANGES: ranges_ = value; break;
    // Only the low four bits are kept: 3 stays 3, while 18 becomes 2.
    case URL_INT_SECURITY_LEVEL: security_level_ = value & 0xf; break;
    case URL_INT_DRM_WAIT: drm_wait_ = value; break;
    case URL_INT_ADDRESS_KIND: address_kind_ = value; break;
    // An id that is neither a flag nor listed here is ignored, and the caller still gets
    // STATUS_OK.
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
  // Neither of these two returns at once: OwnerOf calls both ids OWN, so no side record is made
  // for them and the call ends with STATUS_OK.
  if (id == URL_PTR_LOAD_TIME) load_time_ = word;
  if (id == URL_PTR_CONTENT_SIZE) expected_size_ = word;
  const Owner owner = OwnerOf(KIND_OTHER, id);
  if (IsHeld(owner)) {
    return SetIn(Holder(KIND_OTHER, id, true), owner, [&](UrlAttributeRecord* holder) { return holder->SetOtherAttribute(id, word); });
  }
  return STATUS_OK;
}

Status UrlResource::SetUniStringAttribute(int id, std::u16string_view text) {
  if (id == URL_USTR_CACHE_FILE || id == URL_USTR_SECURITY_TEXT) {
    UniString next;
    // The copy is built aside and moved in only when complete, so running out of memory leaves the
    // old text whole.
    RETURN_IF_ERROR(next.Set(text.data(), static_cast<int>(text.size())));
    *(id == URL_USTR_CACHE_FILE ? &cache_file_ : &security_text_) = std::move(next);
    return STATUS_OK;
  }
  const Owner owner = OwnerOf(KIND_WIDE, id);
  if (IsHeld(owner)) {
    return SetIn(Holder(KIND_WIDE, id, true), owner, [&](UrlAttributeRecord* holder) { return holder->SetUniStringAttribute(id, text); });
  }
  return STATUS_OK;
}

Status UrlResource::SetStringAttribute(int id, std::string_view text) {
  if (ByteString* own = OwnText(id)) {
    ByteString next;
    // As with the wide texts, the old value survives a failed copy.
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
