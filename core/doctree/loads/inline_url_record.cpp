/*
 * Groups the loads of one URL and carries them through loading, redirects and teardown. AddLoad
 * files each load record in loads_, which owns it, and the find and remove methods work by element
 * and kind. While loading, kept_data_ pins the data of the redirect target, or of url_ when there
 * is none. FollowRedirect moves the pins and tells the listeners; TakeRedirectTarget comes after
 * it, as it reads the target from redirect_pin_.
 */
#include "core/doctree/loads/inline_url_record.h"

#include <new>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"

namespace {

// Holds the listeners' place while they are told, so a listener that
// removes itself never empties (and deletes) the list under the walk.
class ListenerPlaceholder final : public InlineUrlListener {
 public:
  void OnRedirect(const UrlHandle&, const UrlHandle&) override {}
};

}  // namespace

InlineUrlRecord::InlineUrlRecord(const UrlHandle& url, int32_t kind) noexcept
    : url_(url), flags_(kind == INLINE_KIND_TABLE_ONLY ? FLAG_TABLE_ONLY : 0) {
  // Pinned from the start; HoldUrl(false) or the destructor lets it go.
  held_url_.SetUrl(url_);
}

Own<InlineUrlRecord> InlineUrlRecord::Create(const UrlHandle& url, int32_t kind) noexcept {
  return Own<InlineUrlRecord>(new (std::nothrow) InlineUrlRecord(url, kind));
}

InlineUrlRecord::~InlineUrlRecord() {
  // The loads go first, while the URL, pins and feeder of their owner are still in place.
  loads_.DeleteAll();
  if (listeners_) {
    listeners_->UnlinkAll();
    listeners_.reset();
  }
  SetFeeder(nullptr);
  kept_data_.UnsetUrl();
  redirect_pin_.UnsetUrl();
  held_url_.UnsetUrl();
}

InlineLoadRecord* InlineUrlRecord::AddLoad(MarkupNode* element, int32_t kind,
                                           InlineLoadDocument* document, const UrlHandle& url,
                                           bool set_url) noexcept {
  InlineLoadRecord* record = InlineLoadRecord::Create(element, kind, document);
  if (!record) return nullptr;
  record->AppendTo(&loads_);
  // The record is already in the list here, so it can find its URL record while the URL is set.
  // SetUrl answers 0 for failure, unlike a Status.
  if (set_url && record->SetUrl(url) == 0) {
    delete record;
    return nullptr;
  }
  return record;
}

bool InlineUrlRecord::HasLoadFor(const MarkupNode* element, int32_t kind) const noexcept {
  if (!element) return false;
  const int32_t code = InlineLoadAttributeCode(kind);
  if (code >= 0) {
    auto* record = reinterpret_cast<InlineLoadRecord*>(
        element->GetAttribute(code, ATTR_INLINE_LOAD, 0, ATTR_GROUP_MARKUP, true));
    // The attribute holds one record per code, whatever its URL, so the record found may hang in
    // another URL's list.
    return record && record->BelongsTo(this);
  }
  for (InlineLoadRecord* record = loads_.FirstRecord(); record; record = record->NextRecord())
    if (record->Element() == element && record->Kind() == kind) return true;
  return false;
}

int32_t InlineUrlRecord::RemoveLoad(const MarkupNode* element, int32_t kind) noexcept {
  for (InlineLoadRecord* record = loads_.FirstRecord(); record; record = record->NextRecord()) {
    if (record->Element() == element && record->Kind() == kind) {
      delete record;
      // Returning at once keeps the loop from reading the next link of a deleted record.
      return 1;
    }
  }
  return 0;
}

void InlineUrlRecord::RemoveLoadsOf(const MarkupNode* element) noexcept {
  InlineLoadRecord* record = loads_.FirstRecord();
  while (record) {
    InlineLoadRecord* next = record->NextRecord();
    if (record->Element() == element) delete record;
    record = next;
  }
}

bool InlineUrlRecord::HasLoadOfKind(int32_t kind) const noexcept {
  for (InlineLoadRecord* record = loads_.FirstRecord(); record; record = record->NextRecord())
    if (record->Kind() == kind) return true;
  return false;
}

void InlineUrlRecord::HoldUrl(bool hold) noexcept {
  if (hold) {
    if (held_url_.Record() != url_.Record()) held_url_.SetUrl(url_);
    return;
  }
  if (url_.Type() != URL_TYPE_FILE) held_url_.UnsetUrl();
}

Status InlineUrlRecord::SetLoading(bool loading) noexcept {
  if (!loading) {
    SetFlag(FLAG_LOADING, false);
    kept_data_.UnsetUrl();
    return STATUS_OK;
  }
  SetFlag(FLAG_LOADING, true);
  UrlHandle target = RedirectTarget();
  // After a redirect from A to B this pins B's data, which Matches then compares as well.
  return kept_data_.SetUrl(target.IsEmpty() ? url_ : target);
}

uint32_t InlineUrlRecord::UpdateLoadedSize() noexcept {
  loaded_size_ = static_cast<uint32_t>(url_.GetContentLoaded());
  return loaded_size_;
}

uint32_t InlineUrlRecord::UpdateExpectedSize() noexcept {
  expected_size_ = static_cast<uint32_t>(url_.GetOtherAttribute(URL_PTR_CONTENT_SIZE));
  return expected_size_;
}

void InlineUrlRecord::FollowRedirect() noexcept {
  UrlHandle target = url_.GetUrlAttribute(URL_URL_REDIRECT);
  if (!target.IsEmpty()) {
    redirect_pin_.SetUrl(target);
    // Without memory the old pin stays: the data is still kept.
    if (HasFlag(FLAG_LOADING)) (void)kept_data_.SetUrl(target);
  }
  if (!listeners_ || listeners_->IsEmpty()) return;
  ListHead pending;
  // All listeners move to pending and return one by one, so each is told once and one added during
  // the walk is not told of this redirect.
  pending.AppendAll(listeners_.get());
  pending_listeners_ = &pending;
  ListenerPlaceholder placeholder;
  placeholder.AppendTo(listeners_.get());
  const UrlHandle told_target = RedirectTarget();
  while (auto* item = static_cast<InlineUrlListener*>(pending.First())) {
    // Put back before the call, since the listener may delete itself inside it and must not be
    // touched afterwards.
    item->AppendTo(listeners_.get());
    item->OnRedirect(url_, told_target);
  }
  pending_listeners_ = nullptr;
  placeholder.Unlink();
  // If the only listener removed itself, just the placeholder was left, and the empty head is
  // freed here as RemoveListener would do.
  if (listeners_ && listeners_->IsEmpty()) listeners_.reset();
}

bool InlineUrlRecord::TakeRedirectTarget() noexcept {
  const UrlHandle target = RedirectTarget();
  // A second call for the same target answers false, because url_ already is the target.
  if (target.IsEmpty() || target.Record() == url_.Record()) return false;
  url_ = target;
  held_url_.SetUrl(url_);
  return true;
}

void InlineUrlRecord::AnnounceContentChange() noexcept {
  if (!HasFlag(FLAG_ANNOUNCE_CHANGE)) return;
  // Cleared before the call, so a nested call does not announce the same change again.
  SetFlag(FLAG_ANNOUNCE_CHANGE, false);
  if (InlineImageFeeds* feeds = GetInlineImageFeeds()) feeds->UrlContentChanged(url_);
}

bool InlineUrlRecord::Matches(const UrlRecord* url) const noexcept {
  if (!url) return false;
  if (url_.Record() == url) return true;
  // While A loads redirected to B, both match; once SetLoading(false) drops the pin, only url_
  // does.
  return HasFlag(FLAG_LOADING) && kept_data_.Url().Record() == url;
}

int32_t InlineUrlRecord::AddListener(InlineUrlListener* item) noexcept {
  if (!listeners_) {
    listeners_ = MakeOwn<ListHead>();
    if (!listeners_) return STATUS_NO_MEMORY.Value();
  }
  item->AppendTo(listeners_.get());
  return 0;
}

int32_t InlineUrlRecord::RemoveListener(InlineUrlListener* item) noexcept {
  // One not yet told of a redirect is not told after its removal.
  if (pending_listeners_ && item->List() == pending_listeners_) {
    item->Unlink();
    return 1;
  }
  if (!listeners_ || item->List() != listeners_.get()) return 0;
  item->Unlink();
  if (listeners_->IsEmpty()) listeners_.reset();
  return 1;
}

void InlineUrlRecord::SetFeeder(UrlImageFeeder* feeder) noexcept {
  if (feeder == feeder_) return;
  InlineImageFeeds* feeds = GetInlineImageFeeds();
  // The new feeder is counted before the old one is let go, and feeder_ already names the new one
  // when DecRef runs.
  if (feeds && feeder) feeds->IncRef(feeder);
  UrlImageFeeder* old = feeder_;
  feeder_ = feeder;
  if (feeds && old) feeds->DecRef(old);
}
