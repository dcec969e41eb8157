/*
 * Implements the handle through which a URL is named, queried, marked visited and loaded. A handle
 * holds counted references to a shared record and to an optional anchor, so two handles may share
 * a record yet differ in fragment. Attribute calls go to the record, or with follow to the end of
 * its redirect chain; those that concern the fragment or the name are answered by the handle.
 * Visits are kept in the record and, when one is installed, in a shared store. StartLoad fills the
 * resource's content, which GetReader then reads.
 */
#include "core/url/resource/url_handle.h"

#include <cstring>

#include "core/base/memory/own.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/url/model/url_authority.h"
#include "core/url/model/url_name_forms.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/visited/visited_links.h"

// The anchor is returned without a reference taken for the caller, who must call AddRef or hand it
// to a handle's Set. Both text forms are made here, so reading either one later cannot run out of
// memory.
UrlAnchor* UrlAnchor::Make(std::string_view fragment) {
  Own<UrlAnchor> anchor = MakeOwn<UrlAnchor>();
  if (!anchor) return nullptr;
  if (!anchor->text_.Set(fragment.data(), static_cast<int>(fragment.size())).IsOk()) return nullptr;
  if (!anchor->uni_text_.SetFromUtf8(anchor->text_.CStr()).IsOk()) return nullptr;
  return anchor.release();
}

void UrlAnchor::Release() noexcept {
  if (--references_ <= 0) delete this;
}

UrlHandle::UrlHandle(const UrlHandle& other) noexcept { Set(other.record_, other.anchor_); }

UrlHandle& UrlHandle::operator=(const UrlHandle& other) noexcept {
  Set(other.record_, other.anchor_);
  return *this;
}

UrlHandle::~UrlHandle() { Set(nullptr, nullptr); }

void UrlHandle::Set(UrlRecord* record, UrlAnchor* anchor) noexcept {
  // Take the new references first: the old and new may be the same.
  if (record) record->AddRef();
  if (anchor) anchor->AddRef();
  UrlRecord* old_record = record_;
  UrlAnchor* old_anchor = anchor_;
  record_ = record;
  anchor_ = anchor;
  // Released last, when the members already hold the new pointers, so code run by a release does
  // not find the old ones in this handle.
  if (old_anchor) old_anchor->Release();
  if (old_record) old_record->Release();
}

UrlHandle UrlHandle::OfRecord(UrlRecord* record) noexcept {
  UrlHandle handle;
  handle.Set(record, nullptr);
  return handle;
}

Status UrlHandle::Make(UrlTable* table, const UrlParts& parts, bool unique, UrlHandle* out) {
  return Make(table, parts, nullptr, unique, out);
}

Status UrlHandle::MakeTaking(UrlTable* table, UrlParts* parts, bool unique, UrlHandle* out) {
  return Make(table, *parts, parts, unique, out);
}

Status UrlHandle::Make(UrlTable* table, const UrlParts& parts, UrlParts* taken, bool unique, UrlHandle* out) {
  // The anchor first: taken parts leave with the new record.
  UrlAnchor* anchor = nullptr;
  if (parts.has_fragment) {
    anchor = UrlAnchor::Make(parts.fragment.View());
    if (!anchor) return STATUS_NO_MEMORY;
    // This reference keeps the anchor alive across the table call. The Release below deletes the
    // anchor if the table failed; on success *out holds its own. A failure leaves *out as it was.
    anchor->AddRef();
  }
  UrlRecord* record = nullptr;
  const Status status =
      taken ? table->FindOrAddTaking(taken, unique, &record) : table->FindOrAdd(parts, unique, &record);
  if (status == STATUS_OK) out->Set(record, anchor);
  if (anchor) anchor->Release();
  return status;
}

// A null fragment drops the anchor, while "" makes an empty one. The url may be this same handle,
// and on STATUS_NO_MEMORY the handle is unchanged.
Status UrlHandle::CopyWithAnchor(const UrlHandle& url, const char* fragment) {
  UrlAnchor* anchor = nullptr;
  if (fragment) {
    anchor = UrlAnchor::Make(fragment);
    if (!anchor) return STATUS_NO_MEMORY;
  }
  Set(url.record_, anchor);
  return STATUS_OK;
}

int UrlHandle::Type() const noexcept { return record_ ? record_->Type() : URL_TYPE_NONE; }

const char* UrlHandle::GetAnchor() const noexcept { return anchor_ ? anchor_->Text() : nullptr; }

const uni_char* UrlHandle::GetUniAnchor() const noexcept { return anchor_ ? anchor_->UniText() : nullptr; }

// Hosts are compared byte for byte and the scheme is not looked at. The same host on effective
// ports 80 and 8080 matches with mode 0 but not with any other mode.
bool UrlHandle::SameServer(const UrlHandle& other, int mode) const noexcept {
  if (!record_ || !other.record_) return false;
  const UrlParts& mine = record_->Parts();
  const UrlParts& theirs = other.record_->Parts();
  if (!mine.has_authority || !theirs.has_authority || std::strcmp(mine.host.CStr(), theirs.host.CStr()) != 0)
    return false;
  return mode == 0 || mine.EffectivePort() == theirs.EffectivePort();
}

Status UrlHandle::BuildName(int form, bool with_anchor, ByteString* out) const {
  out->Clear();
  if (!record_) return STATUS_OK;
  RETURN_IF_ERROR(BuildUrlName(record_->Parts(), form, false, out));
  if (with_anchor && anchor_) {
    RETURN_IF_ERROR(out->AppendChar('#'));
    RETURN_IF_ERROR(out->Append(anchor_->Text()));
  }
  return STATUS_OK;
}

Status UrlHandle::BuildUniName(int form, bool with_anchor, UniString* out) const {
  ByteString name;
  RETURN_IF_ERROR(BuildName(form, with_anchor, &name));
  return out->SetFromUtf8(name.CStr());
}

Status UrlHandle::BuildConsoleName(bool with_anchor, UniString* out) const {
  RETURN_IF_ERROR(BuildUniName(URL_FORM_NO_CREDENTIALS, with_anchor, out));
  // The query may hold the password that was sent, so it must not reach the console.
  if (GetIntAttribute(URL_INT_SENT_PASSWORD)) {
    const int query = out->FindChar(u'?');
    if (query >= 0) out->Delete(query);
  }
  return STATUS_OK;
}

void UrlPin::SetUrl(const UrlHandle& url) noexcept {
  UrlRecord* record = url.Record();
  // The new use is counted before the old one is dropped, so pinning the same record again never
  // lets its count fall to zero in between.
  if (record) record->AddUse();
  UnsetUrl();
  record_ = record;
}

void UrlPin::UnsetUrl() noexcept {
  UrlRecord* record = record_;
  // Cleared before the release, so a second call finds nothing to give back.
  record_ = nullptr;
  if (record) record->ReleaseUse();
}

// Follows redirects one step at a time: for A to B to C the result is C, with the anchor of the
// handle stored as the redirect, not this one's. The step limit ends a loop such as A to B to A.
// From a handle that is not empty the result is not empty either, which is why callers use its
// record_ without a test.
UrlHandle UrlHandle::GetFinalTarget() const {
  UrlHandle url = *this;
  for (int step = 0; step < URL_MAX_REDIRECTS && !url.IsEmpty(); ++step) {
    UrlHandle next = url.record_->GetUrlAttribute(URL_URL_REDIRECT);
    if (next.IsEmpty() || next.record_ == url.record_) break;
    url = next;
  }
  return url;
}

namespace {
// Not owned: nothing here deletes it, so the store must outlive its use or be replaced by null
// first.
VisitedLinks* g_visited = nullptr;
}  // namespace

void SetUrlVisitedLinks(VisitedLinks* visited) noexcept { g_visited = visited; }

namespace {

// The visit of the handle's name, with its anchor when asked; 0 without a
// store.
int64_t StoredVisitAt(const UrlHandle& url, bool with_anchor) {
  if (!g_visited) return 0;
  ByteString name;
  // A name that cannot be built reads as not visited.
  if (url.BuildName(URL_FORM_NO_CREDENTIALS, false, &name) != STATUS_OK) return 0;
  const char* anchor = with_anchor ? url.GetAnchor() : nullptr;
  return g_visited->VisitedAt(std::string_view(name.CStr(), static_cast<size_t>(name.Length())),
                              anchor ? std::string_view(anchor) : std::string_view());
}

int64_t AnchorVisitedAt(const UrlHandle& url) { return StoredVisitAt(url, true); }

}  // namespace

int32_t UrlHandle::GetIntAttribute(int id, bool follow) const {
  if (IsEmpty()) return 0;
  if (id == URL_INT_VISITED) {
    // A record made after the visit (in an earlier run) finds it in the store.
    int32_t page = record_->GetIntAttribute(id);
    if (!page && g_visited) page = StoredVisitAt(*this, false) != 0 ? 1 : 0;
    if (!follow || !page || !GetAnchor() || !g_visited) return page;
    return AnchorVisitedAt(*this) != 0 ? 1 : 0;
  }
  return follow ? GetFinalTarget().record_->GetIntAttribute(id) : record_->GetIntAttribute(id);
}

Status UrlHandle::SetIntAttribute(int id, int32_t value) {
  if (IsEmpty()) return STATUS_OK;
  if (id != URL_INT_SET_CONTENT_CODE) return record_->SetIntAttribute(id, value);
  // The code goes to the redirect's first target and to its last: for A to B to C both B and C get
  // it and A does not. Without a redirect the final target is this URL itself.
  const UrlHandle target = record_->GetUrlAttribute(URL_URL_REDIRECT);
  if (!target.IsEmpty()) RETURN_IF_ERROR(target.record_->SetIntAttribute(URL_INT_CONTENT_CODE, value));
  return GetFinalTarget().record_->SetIntAttribute(URL_INT_CONTENT_CODE, value);
}

void UrlHandle::SetIntAttributeOrRaise(int id, int32_t value) { RaiseIfError(SetIntAttribute(id, value)); }

Status UrlHandle::SetRequestBody(std::string_view body, bool new_data, bool includes_headers) const {
  UrlResource* resource = EnsureResource();
  // EnsureResource gives null for an empty handle as well as on failure, so IsEmpty decides which
  // error is meant.
  if (!resource) return IsEmpty() ? STATUS_NOT_SUPPORTED : STATUS_NO_MEMORY;
  return resource->SetRequestBody(body, new_data, includes_headers);
}

Status UrlHandle::SetRequestBodyElement(Own<UrlBodyElement> element, bool new_data) const {
  UrlResource* resource = EnsureResource();
  if (!resource) return IsEmpty() ? STATUS_NOT_SUPPORTED : STATUS_NO_MEMORY;
  return resource->SetRequestBodyElement(std::move(element), new_data);
}

Status UrlHandle::SetMailBodyElement(Own<UrlBodyElement> element) const {
  UrlResource* resource = EnsureResource();
  if (!resource) return IsEmpty() ? STATUS_NOT_SUPPORTED : STATUS_NO_MEMORY;
  return resource->SetMailBodyElement(std::move(element));
}

Status UrlHandle::MarkVisited(VisitedLinks* visited, int64_t now) {
  // A request that may have carried a password is kept in no visited list.
  if (IsEmpty() || GetIntAttribute(URL_INT_SENT_PASSWORD)) return STATUS_OK;
  // The store comes first: if it fails, the record is not marked visited either.
  RETURN_IF_ERROR(visited->MarkUrl(*this, now));
  return SetIntAttribute(URL_INT_VISITED, 1);
}

Status UrlHandle::MarkVisited(bool with_fragment) {
  if (IsEmpty() || GetIntAttribute(URL_INT_SENT_PASSWORD)) return STATUS_OK;
  const int64_t now = static_cast<int64_t>(GetCurrentTimeSeconds());
  // Without the fragment a bare handle of the record is marked, so the store is given the page and
  // no anchor.
  UrlHandle marked = with_fragment ? *this : OfRecord(record_);
  if (g_visited) return marked.MarkVisited(g_visited, now);
  // Without a store the record is the place where the time of the visit is kept.
  RETURN_IF_ERROR(SetOtherAttribute(URL_PTR_VISITED_TIME, static_cast<uintptr_t>(now)));
  return SetIntAttribute(URL_INT_VISITED, 1);
}

Status UrlHandle::CopyStringAttribute(int id, ByteString* out, bool follow) const {
  if (IsEmpty()) return out->Set(nullptr);
  // The chain is resolved once and the call repeated without follow, so the fragment and the name
  // forms below are those of the final target.
  if (follow) return GetFinalTarget().CopyStringAttribute(id, out, false);
  if (id == URL_STR_FRAGMENT) return out->Set(GetAnchor());
  // Ids that stand for a form of the name are built from the URL's parts, with the anchor if the
  // form asks for it; other ids are left to the record.
  UrlAttributeNameForm form{};
  if (NarrowAttributeNameForm(id, &form)) return BuildName(form.form, form.with_fragment, out);
  return record_->CopyStringAttribute(id, out);
}

void UrlHandle::GetStringAttribute(int id, ByteString* out, bool follow) const {
  RaiseIfError(CopyStringAttribute(id, out, follow));
}

Status UrlHandle::SetStringAttribute(int id, std::string_view text) {
  return IsEmpty() ? STATUS_OK : record_->SetStringAttribute(id, text);
}

void UrlHandle::SetStringAttributeOrRaise(int id, std::string_view text) {
  RaiseIfError(SetStringAttribute(id, text));
}

Status UrlHandle::CopyUniStringAttribute(int id, UniString* out, bool follow) const {
  if (IsEmpty()) return out->Set(nullptr);
  if (follow) return GetFinalTarget().CopyUniStringAttribute(id, out, false);
  if (id == URL_USTR_FRAGMENT) return out->Set(GetUniAnchor());
  UrlAttributeNameForm form{};
  if (WideAttributeNameForm(id, &form)) return BuildUniName(form.form, form.with_fragment, out);
  return record_->CopyUniStringAttribute(id, out);
}

void UrlHandle::GetUniStringAttribute(int id, UniString* out, bool follow) const {
  RaiseIfError(CopyUniStringAttribute(id, out, follow));
}

Status UrlHandle::SetUniStringAttribute(int id, std::u16string_view text) {
  return IsEmpty() ? STATUS_OK : record_->SetUniStringAttribute(id, text);
}

void UrlHandle::SetUniStringAttributeOrRaise(int id, std::u16string_view text) {
  RaiseIfError(SetUniStringAttribute(id, text));
}

// For A redirecting to B and B to C, the redirect attribute of A is B without follow and C with
// it. A chain that leads back to the same record gives the empty URL, as if there were no
// redirect.
UrlHandle UrlHandle::GetUrlAttribute(int id, bool follow) const {
  if (IsEmpty()) return UrlHandle();
  if (id == URL_URL_REDIRECT && follow) {
    UrlHandle final_target = GetFinalTarget();
    return final_target.record_ == record_ ? UrlHandle() : final_target;
  }
  return follow ? GetFinalTarget().record_->GetUrlAttribute(id) : record_->GetUrlAttribute(id);
}

uintptr_t UrlHandle::GetOtherAttribute(int id, bool follow) const {
  if (IsEmpty()) return 0;
  if (id == URL_PTR_VISITED_TIME) {
    // The record keeps the page's own visit; an anchor's visit is the store's.
    const UrlHandle target = follow ? GetFinalTarget() : *this;
    const uintptr_t page = target.record_->GetOtherAttribute(id);
    // With an anchor the store is asked even if the page has a time. Without one it is asked only
    // when the record has none, and the lookup is then for the page itself.
    if (g_visited && (target.GetAnchor() || !page)) return static_cast<uintptr_t>(AnchorVisitedAt(target));
    return page;
  }
  return follow ? GetFinalTarget().record_->GetOtherAttribute(id) : record_->GetOtherAttribute(id);
}

Status UrlHandle::SetOtherAttribute(int id, uintptr_t word) {
  return IsEmpty() ? STATUS_OK : record_->SetOtherAttribute(id, word);
}

void UrlHandle::SetOtherAttributeOrRaise(int id, uintptr_t word) { RaiseIfError(SetOtherAttribute(id, word)); }

namespace {

// The load state as the resource keeps it, read through the record.
int LoadState(const UrlRecord* record) noexcept { return record->GetIntAttribute(URL_INT_LOAD_STATE); }
}  // namespace

UrlResource* UrlHandle::EnsureResource() const {
  return record_ && record_->EnsureResource() ? record_->OwnResource() : nullptr;
}

// Joins a running load, announces a finished one again, or creates a loader. STATUS_OK does not
// mean that a load runs: *started is 0 for an empty handle, or when the new loader left the URL
// neither loading nor loaded.
Status UrlHandle::StartLoad(MessageRouter* router, const UrlHandle& referrer, int* started) const {
  *started = 0;
  if (!record_) return STATUS_OK;
  UrlResource* resource = EnsureResource();
  if (!resource) return RecordErrorCondition(STATUS_NO_MEMORY);
  const int state = LoadState(record_);
  if (state == URL_LOAD_STATE_LOADING) {
    RETURN_IF_ERROR(resource->AddListener(router));
    *started = 1;
    return STATUS_OK;
  }
  // A loaded URL whose content is gone does not count as loaded and goes on to a new loader.
  if (state == URL_LOAD_STATE_LOADED && resource->Content()) {
    RETURN_IF_ERROR(resource->AddListener(router));
    if (router) {
      // This load is already over, so the messages are posted here for the new listener, headers
      // before data, under the record's address as their id.
      const MessageParam id = reinterpret_cast<MessageParam>(record_);
      router->Post(MSG_URL_HEADERS_READY, id, 0);
      router->Post(MSG_URL_DATA_ARRIVED, id, 0);
    }
    *started = 1;
    return STATUS_OK;
  }
  RETURN_IF_ERROR(resource->CreateLoader(router, referrer));
  // Read again, because creating the loader may change the state.
  const int now = LoadState(record_);
  *started = now == URL_LOAD_STATE_LOADING || now == URL_LOAD_STATE_LOADED ? 1 : 0;
  return STATUS_OK;
}

// With a router, just that listener leaves, and the load stops once none remain: of two listeners
// the first call leaves the load running and the second ends it. A null router stops it whoever is
// listening.
void UrlHandle::AbortLoad(MessageRouter* router) const {
  if (!record_ || !record_->Resource()) return;
  UrlResource* resource = record_->OwnResource();
  if (!resource) return;
  if (router) resource->RemoveListener(router);
  if (!router || resource->Listeners() == 0) resource->AbortLoad();
}

// STATUS_OK with an empty *out means there is nothing to read, because the handle is empty or has
// no resource or content, so the caller must test the reader.
Status UrlHandle::GetReader(MessageRouter* router, bool follow, bool raw, bool decode_encoding, Window* window,
                            int content_code, int charset_id, Own<UrlReader>* out) const {
  out->reset();
  const UrlHandle target = follow ? GetFinalTarget() : *this;
  if (!target.record_) return STATUS_OK;
  const UrlResource* resource = target.record_->OwnResource();
  // The part store takes precedence over the content; the raw, decoding, window, content code and
  // charset arguments have no effect on this path.
  if (resource && resource->PartStore()) return resource->PartStore()->CreatePartReader(router, out);
  if (!resource || !resource->Content()) return STATUS_OK;
  return resource->Content()->CreateReader(router, raw, decode_encoding, window, content_code, charset_id, out);
}
