/*
 * Keeps one record per URL and the table that finds records by name. A record answers its
 * attributes from the parsed parts, from a packed flags word and a few fields, and otherwise from
 * a resource that is made only when a value has to be kept. Two counts, references and uses, hold
 * a record; once a release finds both at zero, it leaves its table and deletes itself. The table
 * shares the record already stored under a name or adds a new one, and keeps unique records in a
 * separate list that lookups do not search. A record's table pointer is set only while it is in
 * one of the two.
 */
#include "core/url/resource/url_record.h"

#include "core/base/memory/own.h"
#include "core/base/encoding/url_unescape.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_host.h"
#include "core/url/model/url_local_path.h"
#include "core/url/resource/url_resource.h"

// The resource was made with a pointer to this record, so it is destroyed here, while the record's
// members still exist.
UrlRecord::~UrlRecord() {
  SetHost(nullptr);
  resource_.reset();
}

// Without a slash rfind answers npos, and adding 1 wraps it to 0, so the whole path is the
// segment. "/a/b.txt" gives "b.txt" and "/a/" gives an empty view.
std::string_view UrlRecord::LastPathSegment() const noexcept {
  const std::string_view path = parts_.path.View();
  return path.substr(path.rfind('/') + 1);
}

void UrlRecord::SetHost(UrlHost* host) noexcept {
  // Counting the new host before releasing the old one keeps the host alive when both are the
  // same.
  if (host) host->AddRef();
  if (host_) host_->Release();
  host_ = host;
}

// Lowers the count without ever deleting the record, unlike Release. It stops at 0: taking 5 from
// 3 leaves 0.
int32_t UrlRecord::DecRef(int32_t n) noexcept {
  references_ = n >= references_ ? 0 : references_ - n;
  return references_;
}

void UrlRecord::Release() noexcept {
  if (references_ > 0) --references_;
  DeleteIfUnused();
}

void UrlRecord::ReleaseUse() noexcept {
  if (uses_ > 0) --uses_;
  DeleteIfUnused();
}

// May delete the record, so its callers touch no member afterwards. The table forgets the record
// first, or it would keep a pointer to freed memory.
void UrlRecord::DeleteIfUnused() noexcept {
  if (references_ > 0 || uses_ > 0) return;
  if (table_) table_->Forget(this);
  delete this;
}

UrlTable::~UrlTable() {
  // Forget takes the record out of the store, so First moves on each round. A record that is still
  // held survives without a table and deletes itself at its last release.
  while (UrlRecord* record = store_.First()) {
    Forget(record);
    if (record->references_ == 0 && record->uses_ == 0) delete record;
  }
  while (ListItem* item = unique_.First()) Forget(static_cast<UrlRecord*>(item));
}

// A record that is in no table or in another one is left alone, so a repeated call does nothing.
// The unique flag tells which container holds the record; count_ covers only the stored ones.
void UrlTable::Forget(UrlRecord* record) noexcept {
  if (record->table_ != this) return;
  if (record->unique_) {
    record->Unlink();
  } else {
    store_.Remove(record);
    --count_;
  }
  record->table_ = nullptr;
}

Status UrlTable::FindOrAdd(const UrlParts& parts, bool unique, UrlRecord** out) {
  return FindOrAdd(parts, nullptr, unique, out);
}

// The parts are passed twice, once to be read and once to be moved into a new record. When a
// record of that name already exists they stay with the caller.
Status UrlTable::FindOrAddTaking(UrlParts* parts, bool unique, UrlRecord** out) {
  return FindOrAdd(*parts, parts, unique, out);
}

Status UrlTable::FindOrAdd(const UrlParts& parts, UrlParts* taken, bool unique, UrlRecord** out) {
  *out = nullptr;
  // The name is built in a buffer the table keeps between calls; the record gets its own copy
  // further down.
  RETURN_IF_ERROR(BuildUrlName(parts, 0, false, &lookup_name_));
  // One hash serves both the lookup and the later Add. Unique records are not looked up by name
  // and need none.
  const uint32_t hash = unique ? 0 : NamedItemStore::HashName(lookup_name_.CStr());
  if (!unique) {
    if (UrlRecord* found = store_.Find(lookup_name_.CStr(), hash)) {
      *out = found;
      return STATUS_OK;
    }
  }
  Own<UrlRecord> record = MakeOwn<UrlRecord>();
  if (!record) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(record->name_.Set(lookup_name_.CStr(), lookup_name_.Length()));
  // Moved only after the name was copied, so a failure up to here leaves the caller's parts
  // untouched.
  if (taken) {
    record->parts_.TakeFrom(*taken);
  } else {
    RETURN_IF_ERROR(record->parts_.CopyFrom(parts));
  }
  // The record is shared between uses of the URL, so the fragment, which points to a place within
  // the document, is not kept.
  record->parts_.DropFragment();
  // On failure the taken parts go back to the caller.
  auto fail = [&](Status status) {
    if (taken) taken->TakeFrom(record->parts_);
    return status;
  };
  if (record->parts_.has_authority && !UrlAuthority::FindOrAdd(&authorities_, &record->parts_, true))
    return fail(STATUS_NO_MEMORY);
  record->unique_ = unique;
  if (unique) {
    record->AppendTo(&unique_);
  } else {
    // When Add fails the record is in no container yet, and its owning pointer deletes it on
    // return.
    const Status added = store_.Add(record.get(), hash);
    if (added != STATUS_OK) return fail(added);
    ++count_;
  }
  // Nothing can fail from here on, so only a record that is really listed names this table.
  record->table_ = this;
  *out = record.release();
  return STATUS_OK;
}

// Turns a stored record into a unique one: its holders go on using it, but lookups no longer find
// it, and the next FindOrAdd for that name makes a new record.
void UrlTable::RemoveRecord(UrlRecord* record) noexcept {
  if (!record || record->table_ != this || record->unique_) return;
  store_.Remove(record);
  --count_;
  record->unique_ = true;
  record->AppendTo(&unique_);
}

namespace {

// Layout of flags_: bits 0 to 5 hold the content code, 6 to 8 the load state, 9 to 11 the storage
// kind, and the one-bit flags follow. Code 5 with load state 3 is 3 * 64 + 5 = 197.
constexpr uint32_t kCodeMask = 0x3f;
constexpr int kLoadStateShift = 6;
constexpr int kStorageKindShift = 9;

// The stored one-bit flags, each on its own bit from 12.
constexpr int kFlagIds[] = {URL_INT_VISITED,        URL_INT_SENT_CREDENTIALS, URL_INT_SENT_PASSWORD,
                            URL_INT_NEVER_SHARE,    URL_INT_KEEP_WINDOW_TYPE, URL_INT_TRUSTED,
                            URL_INT_IS_IMAGE,       URL_INT_FOLLOW_REDIRECTS, URL_INT_RESEND_BODY,
                            URL_INT_RAW,            URL_INT_NO_SHARE,         URL_INT_SNIFFED};

// An id's place in the table gives its bit: the first entry has bit 12 and the third bit 14. The
// answer 0 means that the id is no flag, which the attribute methods use to go on to their switch.
uint32_t FlagBit(int id) noexcept {
  for (size_t i = 0; i < sizeof(kFlagIds) / sizeof(kFlagIds[0]); ++i) {
    if (kFlagIds[i] == id) return 1u << (12 + i);
  }
  return 0;
}

ImageTypeCheck g_image_type_check = nullptr;

// Ids from here on are the resource's.
constexpr int kFirstResourceInt = 30;

Status SetNarrow(ByteString* out, const UrlText& text) { return out->Set(text.CStr(), text.Length()); }

}  // namespace

void SetImageTypeCheck(ImageTypeCheck check) noexcept { g_image_type_check = check; }

int32_t UrlRecord::GetIntAttribute(int id) const noexcept {
  if (id >= kFirstResourceInt) return resource_ ? resource_->GetIntAttribute(id) : 0;
  // The content code changes with answers and sniffing: the image flag
  // follows it rather than being set at each of those places.
  if (id == URL_INT_IS_IMAGE && (flags_ & FlagBit(id)) == 0) {
    // Reached only when the flag was not set explicitly, as a set flag wins. Without an installed
    // check no code counts as an image.
    const int32_t code = GetIntAttribute(URL_INT_CONTENT_CODE);
    return g_image_type_check && g_image_type_check(code) ? 1 : 0;
  }
  if (const uint32_t bit = FlagBit(id)) return (flags_ & bit) != 0 ? 1 : 0;
  switch (id) {
    // Keeps only the low 32 bits of the address; URL_PTR_ID in GetOtherAttribute answers all of
    // it.
    case URL_INT_ID: return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this));
    case URL_INT_CONTENT_CODE: {
      // The code of the stored data wins once it is determined.
      const auto* resource = resource_ ? resource_->AsResource() : nullptr;
      const CacheContent* content = resource ? resource->Content() : nullptr;
      if (content && content->ContentCode() != CONTENT_UNDETERMINED) return content->ContentCode();
      return static_cast<int32_t>(flags_ & kCodeMask);
    }
    case URL_INT_OWN_CODE: return static_cast<int32_t>(flags_ & kCodeMask);
    case URL_INT_UA_IDENTITY: return ua_identity_;
    // The shift binds tighter than the mask: 197 >> 6 is 3, and & 7 leaves 3.
    case URL_INT_LOAD_STATE: return static_cast<int32_t>(flags_ >> kLoadStateShift & 7);
    case URL_INT_STORAGE_KIND: return static_cast<int32_t>(flags_ >> kStorageKindShift & 7);
    case URL_INT_HAS_SERVER: return parts_.has_authority && !parts_.host.IsEmpty() ? 1 : 0;
    case URL_INT_PORT: return parts_.EffectivePort();
    case URL_INT_EXPLICIT_PORT: return parts_.port;
    case URL_INT_REAL_TYPE: return parts_.type;
    default: return 0;
  }
}

Status UrlRecord::SetIntAttribute(int id, int32_t value) {
  if (id >= kFirstResourceInt) {
    // Not every value of the resource starts at 0: set before any load, it
    // makes the resource that keeps it.
    UrlAttributeRecord* resource = EnsureResource();
    return resource ? resource->SetIntAttribute(id, value) : STATUS_NO_MEMORY;
  }
  // Clears the field before setting it and cuts the value to the field's width, so neighbouring
  // fields stay intact: a content code of 70 would be stored as 6.
  const auto put = [this](uint32_t mask, int shift, int32_t v) {
    flags_ = (flags_ & ~(mask << shift)) | ((static_cast<uint32_t>(v) & mask) << shift);
  };
  if (const uint32_t bit = FlagBit(id)) {
    flags_ = value != 0 ? flags_ | bit : flags_ & ~bit;
    return STATUS_OK;
  }
  switch (id) {
    case URL_INT_CONTENT_CODE: {
      // Written in both places, because the getter prefers the code of the stored data to the
      // record's own bits.
      put(kCodeMask, 0, value);
      auto* resource = resource_ ? resource_->AsResource() : nullptr;
      if (CacheContent* content = resource ? resource->Content() : nullptr) content->SetContentCode(value);
      break;
    }
    case URL_INT_OWN_CODE: put(kCodeMask, 0, value); break;
    case URL_INT_UA_IDENTITY: ua_identity_ = value; break;
    case URL_INT_LOAD_STATE: put(7, kLoadStateShift, value); break;
    case URL_INT_STORAGE_KIND: put(7, kStorageKindShift, value); break;
    default: break;  // computed from the name, or not the record's
  }
  return STATUS_OK;
}

Status UrlRecord::CopyStringAttribute(int id, ByteString* out) const {
  switch (id) {
    case URL_STR_HOST: return SetNarrow(out, parts_.host);
    case URL_STR_HOST_PORT:
      RETURN_IF_ERROR(SetNarrow(out, parts_.host));
      // Port 0 means that the URL names none, and the host then stands alone; port 8080 appends
      // ":8080".
      if (parts_.host.IsEmpty() || parts_.port == 0) return STATUS_OK;
      return out->AppendFormat(":%u", static_cast<unsigned>(parts_.port));
    case URL_STR_PASSWORD: return SetNarrow(out, parts_.password);
    case URL_STR_PATH_QUERY:
      RETURN_IF_ERROR(SetNarrow(out, parts_.path));
      // Decided by the flag and not by the query's length, so a path with an empty query keeps its
      // question mark.
      if (!parts_.has_query) return STATUS_OK;
      RETURN_IF_ERROR(out->AppendChar('?'));
      return out->Append(parts_.query.CStr(), parts_.query.Length());
    case URL_STR_SCHEME: return SetNarrow(out, parts_.scheme_name);
    case URL_STR_USER: return SetNarrow(out, parts_.user);
    case URL_STR_FILE_NAME: {
      if (resource_) return resource_->CopyStringAttribute(id, out);
      const std::string_view last = LastPathSegment();
      return out->Set(last.data(), static_cast<int>(last.size()));
    }
    default:
      if (resource_) return resource_->CopyStringAttribute(id, out);
      return out->Set(nullptr);
  }
}

// Makes the resource at the first need. Null means that memory ran out, which the setters turn
// into STATUS_NO_MEMORY.
UrlAttributeRecord* UrlRecord::EnsureResource() noexcept {
  if (!resource_) resource_ = MakeOwn<UrlResource>(this);
  return resource_.get();
}

Status UrlRecord::SetStringAttribute(int id, std::string_view text) {
  // What a referring element names (the charset to load with) comes before
  // any load: the resource that keeps it is made for it.
  if (!resource_ && text.empty()) return STATUS_OK;
  UrlAttributeRecord* resource = EnsureResource();
  return resource ? resource->SetStringAttribute(id, text) : STATUS_NO_MEMORY;
}

Status UrlRecord::CopyUniStringAttribute(int id, UniString* out) const {
  switch (id) {
    case URL_USTR_HOST: return out->SetFromUtf8(parts_.host.CStr(), parts_.host.Length());
    case URL_USTR_DATA_FILE:
      // A local file's data lies in the file itself.
      if (parts_.type == URL_TYPE_FILE) {
        const Status status = UrlLocalFilePath(parts_, out);
        // A path that has no local form answers an empty name and no error; other failures reach
        // the caller.
        return status == STATUS_BAD_FORMAT ? out->Set(nullptr) : status;
      }
      if (resource_) return resource_->CopyUniStringAttribute(id, out);
      return out->Set(nullptr);
    case URL_USTR_PATH_ESCAPED: return out->SetFromUtf8(parts_.path.CStr(), parts_.path.Length());
    case URL_USTR_EXTENSION: {
      const std::string_view path = parts_.path.View();
      // The search for the dot stays within the last segment, so "/dir.d/file" has no extension,
      // while "/a/b.tar.gz" gives "gz".
      const std::string_view last = path.substr(path.rfind('/') + 1);
      const size_t dot = last.rfind('.');
      if (dot == std::string_view::npos) return out->Set(u"");
      return out->SetFromUtf8(last.data() + dot + 1, static_cast<int>(last.size() - dot - 1));
    }
    case URL_USTR_PATH: {
      ByteString path;
      RETURN_IF_ERROR(SetNarrow(&path, parts_.path));
      if (path.Length() == 0) return out->Set(u"");
      size_t length = static_cast<size_t>(path.Length());
      // Works on a copy, as the parts keep the escaped form. Unescaping comes before the UTF-8
      // conversion because one character may be spread over several escapes: "%C3%A9" is a single
      // letter. The length shrinks with it, from 6 to 4 for "/a%20b".
      UnescapeUrlInPlace(path.Data(), &length);
      return out->SetFromUtf8(path.CStr(), static_cast<int>(length));
    }
    default:
      if (resource_) return resource_->CopyUniStringAttribute(id, out);
      return out->Set(nullptr);
  }
}

Status UrlRecord::SetUniStringAttribute(int id, std::u16string_view text) {
  // Without a resource the value already reads as empty, so storing an empty one needs no
  // resource.
  if (!resource_ && text.empty()) return STATUS_OK;
  UrlAttributeRecord* resource = EnsureResource();
  return resource ? resource->SetUniStringAttribute(id, text) : STATUS_NO_MEMORY;
}

UrlHandle UrlRecord::GetUrlAttribute(int id) const { return resource_ ? resource_->GetUrlAttribute(id) : UrlHandle(); }

Status UrlRecord::SetUrlAttribute(int id, const UrlHandle& url) {
  if (!resource_ && url.IsEmpty()) return STATUS_OK;
  UrlAttributeRecord* resource = EnsureResource();
  return resource ? resource->SetUrlAttribute(id, url) : STATUS_NO_MEMORY;
}

uintptr_t UrlRecord::GetOtherAttribute(int id) const {
  if (id == URL_PTR_ID) return reinterpret_cast<uintptr_t>(this);
  if (id == URL_PTR_HOST) return reinterpret_cast<uintptr_t>(host_);
  if (id == URL_PTR_VISITED_TIME) return static_cast<uintptr_t>(visited_time_);
  // Starts at 0 so that an id the resource leaves unanswered reads as 0, just as it does without a
  // resource.
  uintptr_t word = 0;
  if (resource_) resource_->GetOtherAttribute(id, &word);
  return word;
}

Status UrlRecord::SetOtherAttribute(int id, uintptr_t word) {
  // Kept in the record itself, so marking a visit makes no resource.
  if (id == URL_PTR_VISITED_TIME) { visited_time_ = static_cast<int64_t>(word); return STATUS_OK; }
  if (!resource_ && word == 0) return STATUS_OK;
  UrlAttributeRecord* resource = EnsureResource();
  return resource ? resource->SetOtherAttribute(id, word) : STATUS_NO_MEMORY;
}
