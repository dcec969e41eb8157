/*
 * Supplies image decoders with the bytes of a URL and lets several inline loads share one source.
 * The table files each feeder in a bucket chosen by the URL's final redirect target, and lookups
 * depend on that filing. An image pulls data through GetData and Consume, while URL messages come
 * in through HandleMessage and are posted on to the documents of the owning loads. Owners are
 * counted, and the table deletes a feeder when its last reference is dropped. When a URL is
 * redirected, FollowRedirect has to refile the feeder and discard what was decoded.
 */
#include "core/pages/loading/url_image_feeder.h"

#include <algorithm>
#include <iterator>

#include "core/base/module/core.h"
#include "core/base/time/current_time.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/images/image_module.h"
#include "core/modules/module_slots.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"

namespace {

// HandleMessage needs a case for each message listed here; others fall to its default and are
// ignored.
constexpr MessageId FEEDER_MESSAGES[] = {MSG_URL_DATA_STARTED, MSG_URL_DATA_ARRIVED, MSG_URL_MOVED};

// Redirect chains are walked this far, so a loop ends.
constexpr int32_t MAX_REDIRECT_STEPS = 20;

MessageParam ParamOf(const UrlRecord* record) { return reinterpret_cast<MessageParam>(record); }

// The lowest of 10 and the levels of the URL and its redirect steps, up to
// (not counting) the stop record.
int32_t LowestLevelUpTo(const UrlHandle& url, const UrlRecord* stop) {
  // With levels 3, 1 and 2 along a chain and the third record as stop, the result is 1. An empty
  // URL, or one that is itself the stop, gives the full 10.
  int32_t level = UrlImageFeeder::MAX_SECURITY_LEVEL;
  UrlHandle step = url;
  for (int32_t steps = 0; !step.IsEmpty() && step.Record() != stop && steps < MAX_REDIRECT_STEPS;
       ++steps) {
    level = std::min(level, step.GetIntAttribute(URL_INT_SECURITY_LEVEL));
    const UrlHandle next = step.GetUrlAttribute(URL_URL_REDIRECT);
    if (next.Record() == step.Record()) break;
    step = next;
  }
  return level;
}

}  // namespace

UrlImageFeeder::UrlImageFeeder(const UrlHandle& url, UrlImageFeederTable* table) noexcept
    : url_(url), table_(table) {}

UrlImageFeeder::~UrlImageFeeder() {
  // An image others still hold never reads from a feeder that is gone.
  if (ImageData* image = image_.Rep(); image && image->Provider() == this) image->ForgetProvider();
  reader_.reset();
  Unsubscribe();
  Unlink();
  // This frees the list items; the load records they point to are not deleted here.
  owners_.DeleteAll();
}

MessageRouter* UrlImageFeeder::Router() const noexcept {
  return table_ ? table_->Router() : nullptr;
}

UrlRecord* UrlImageFeeder::FinalRecord() const { return url_.GetFinalTarget().Record(); }

uintptr_t UrlImageFeeder::Key() const noexcept { return url_.GetOtherAttribute(URL_PTR_ID); }

// The reference counts even when no item can be allocated; that owner then merely gets no repaints
// or forwarded messages. A null owner is counted without an item. An owner added twice has two
// items, and each DecRef removes one.
void UrlImageFeeder::IncRef(InlineLoadRecord* owner) noexcept {
  ++references_;
  if (!owner) return;
  Own<OwnerItem> item = MakeOwn<OwnerItem>();
  if (!item) return;
  item->owner = owner;
  item.release()->AppendTo(&owners_);
}

// Returns true when no reference is left; deleting the feeder is then up to the caller, as
// DecRefOwner does. From a count of 2 the first call returns false and the second true. An owner
// that is not listed still lowers the count, which matches an IncRef that could not list it.
bool UrlImageFeeder::DecRef(InlineLoadRecord* owner) noexcept {
  if (owner) {
    for (ListItem* item = owners_.First(); item; item = item->Next()) {
      if (static_cast<OwnerItem*>(item)->owner != owner) continue;
      delete static_cast<OwnerItem*>(item);  // owner items are the feeder's own
      break;
    }
  }
  return --references_ <= 0;
}

// The image is requested on first use and then kept. Without a manager the handle stays empty and
// a later call tries again.
ImageHandle UrlImageFeeder::GetImage(ImageManager* manager) {
  if (image_.IsEmpty() && manager) image_ = manager->GetImageForProvider(this);
  return image_;
}

void UrlImageFeeder::DecodeMore(ImageManager* manager) {
  if (all_delivered_) return;
  ImageHandle image = GetImage(manager);
  (void)image.OnMoreData(this);
}

void UrlImageFeeder::ForgetDecoded(ImageManager* manager) {
  if (manager && !image_.IsEmpty()) manager->ForgetDecoded(this);
}

void UrlImageFeeder::ResetOwners() noexcept {
  for (ListItem* item = owners_.First(); item; item = item->Next())
    static_cast<OwnerItem*>(item)->owner->ResetPaintedLines();
}

// An owner without a document is skipped. A hidden owner still has its element's content change
// reported if it has a layout box, but its rectangle is not invalidated.
void UrlImageFeeder::RepaintOwners() noexcept {
  for (ListItem* item = owners_.First(); item; item = item->Next()) {
    InlineLoadRecord* owner = static_cast<OwnerItem*>(item)->owner;
    InlineLoadDocument* document = owner->Document();
    if (!document) continue;
    if (MarkupNode* element = owner->Element(); element && element->GetLayoutBox())
      document->ContentChanged(element);
    if (!owner->IsHidden())
      document->Invalidate(InlinePaintRect{owner->X(), owner->Y(), owner->Width(), owner->Height()},
                           false);
  }
}

// The URL is replaced before Rewind, so Rewind's loaded check asks about the target. If the target
// is still loading, the old reader is only marked for replacement. The old URL is copied first
// because the owners must release that one.
void UrlImageFeeder::MoveToRedirectTarget(const UrlHandle& target) noexcept {
  const UrlHandle left = url_;
  url_ = target;
  // The data read so far was the redirect's own.
  Rewind();
  for (ListItem* item = owners_.First(); item; item = item->Next())
    static_cast<OwnerItem*>(item)->owner->ReleaseUrl(left);
  // A feeder that was not subscribed before the move stays so until GetData makes a reader.
  if (!observed_.IsEmpty()) Subscribe();
}

// The walk stops before the feeder's own record, whose level comes from OwnSecurityLevel. If a
// redirect of level 2 leads to a feeder of level 3, the result is 2.
int32_t UrlImageFeeder::GetSecurityLevel(const UrlHandle& url) const {
  return std::min(LowestLevelUpTo(url, url_.Record()), OwnSecurityLevel());
}

int32_t UrlImageFeeder::OwnSecurityLevel() const noexcept {
  // A finished image keeps the level noted when its reader was made, so later changes to the URL's
  // level do not alter it.
  if (image_.IsFullyDecoded()) return security_level_;
  return url_.GetIntAttribute(URL_INT_SECURITY_LEVEL, true);
}

void UrlImageFeeder::Unsubscribe() noexcept {
  MessageRouter* router = Router();
  if (!router) return;
  router->UnsubscribeListener(this);
  // This copy is needed because observed_ is cleared before its record is used below.
  const UrlHandle observed = observed_;
  observed_ = UrlHandle();
  if (observed.IsEmpty()) return;
  // Another feeder of the same record still hears its messages there.
  if (table_ && table_->FindOther(observed.Record(), this)) return;
  if (UrlResource* resource = observed.Record()->OwnResource()) resource->RemoveObserver(router);
}

// Any earlier subscription is dropped first, so calling this again simply moves the feeder to the
// current final record.
void UrlImageFeeder::Subscribe() noexcept {
  Unsubscribe();
  MessageRouter* router = Router();
  if (!router) return;
  const UrlHandle final_url = url_.GetFinalTarget();
  UrlResource* resource = final_url.EnsureResource();
  // The observer is added last, so a failure at any of these steps leaves at most listener
  // subscriptions to undo. observed_ is set only after all have succeeded; a non-empty value
  // therefore means both registrations were made.
  if (!resource ||
      router->SubscribeMany(this, ParamOf(final_url.Record()), FEEDER_MESSAGES,
                            static_cast<int>(std::size(FEEDER_MESSAGES))) != STATUS_OK ||
      resource->AddObserver(router) != STATUS_OK) {
    router->UnsubscribeListener(this);
    return;
  }
  observed_ = final_url;
}

void UrlImageFeeder::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  switch (id) {
    case MSG_URL_MOVED:
      // The final record may have changed.
      Subscribe();
      return;
    case MSG_URL_DATA_STARTED:
      // Arrivals seen before the first start message are not passed on to the owners.
      forwarding_ = true;
      [[fallthrough]];
    case MSG_URL_DATA_ARRIVED:
      if (forwarding_) {
        // The message is posted once per owner, so a document with two owners here receives it
        // twice.
        for (ListItem* item = owners_.First(); item; item = item->Next()) {
          InlineLoadDocument* document = static_cast<OwnerItem*>(item)->owner->Document();
          MessageRouter* router = document ? document->GetMessageRouter() : nullptr;
          if (router) (void)router->Post(id, first, second);
        }
      }
      // The pending flag stays set; GetData clears it and makes the new reader.
      if (reset_pending_) reader_.reset();
      return;
    default:
      return;
  }
}

bool UrlImageFeeder::IsLoaded() {
  return url_.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED;
}

// On success the bytes lie in the reader's buffer, and they stay at its front until Consume
// discards them. STATUS_ERROR means there are no bytes to give now, whether the load is still
// running or has ended. Failure to make a reader for any reason but memory also ends there, with
// the out values zeroed.
Status UrlImageFeeder::GetData(const uint8_t** data, int32_t* length, bool* more) {
  *data = nullptr;
  *length = 0;
  *more = false;
  if (reset_pending_) {
    reset_pending_ = false;
    reader_.reset();
  }
  if (!reader_) {
    Own<UrlReader> reader;
    MessageRouter* router = Router() ? Router() : g_core.MainRouter();
    const Status made =
        url_.GetReader(router, true, false, true, nullptr, CONTENT_UNDETERMINED, 0, &reader);
    if (made == STATUS_NO_MEMORY) return made;
    reader_ = std::move(reader);
    if (reader_) {
      // The clamp keeps the level within a signed byte: 200 is stored as 127 instead of wrapping
      // to a negative value.
      security_level_ = static_cast<int8_t>(
          std::clamp<int32_t>(url_.GetIntAttribute(URL_INT_SECURITY_LEVEL, true), 0, 127));
      Subscribe();
    }
  }
  if (reader_) {
    bool waiting = false;
    const size_t held = reader_->FetchMore(&waiting);
    const uint8_t* bytes = reader_->Data();
    if (bytes && held > 0) {
      // Both conditions are needed: the reader may have nothing more for the moment while the URL
      // is still loading.
      if (!waiting && IsLoaded()) all_delivered_ = true;
      *data = bytes;
      *length = held > INT32_MAX ? INT32_MAX : static_cast<int32_t>(held);
      *more = waiting;
      return STATUS_OK;
    }
    if (!waiting && IsLoaded()) {
      all_delivered_ = true;
      return STATUS_ERROR;
    }
  }
  // Reached without a reader, or with one that holds no bytes and may still get some.
  if (IsLoaded() && url_.GetIntAttribute(URL_INT_DATA_INCOMPLETE) != 0) return STATUS_NO_MEMORY;
  return STATUS_ERROR;
}

Status UrlImageFeeder::GrowBuffer() {
  if (!reader_) return STATUS_ERROR;
  return reader_->GrowBuffer(0) == 0 ? STATUS_NO_MEMORY : STATUS_OK;
}

// Once the last bytes have been delivered, consuming also rewinds, so a later GetData starts again
// from the first byte.
void UrlImageFeeder::Consume(int32_t count) {
  if (reader_ && count > 0) reader_->Discard(static_cast<size_t>(count));
  if (all_delivered_) Rewind();
}

void UrlImageFeeder::Rewind() {
  // Data still arriving is read again from the start at the next read.
  if (IsLoaded())
    reader_.reset();
  else
    reset_pending_ = true;
  all_delivered_ = false;
}

int32_t UrlImageFeeder::GetContentType() { return url_.GetIntAttribute(URL_INT_CONTENT_CODE); }

void UrlImageFeeder::SetContentType(int32_t content_type) {
  (void)url_.SetIntAttribute(URL_INT_SET_CONTENT_CODE, content_type);
}

// Compares the feeders' own records, not their final ones, so two URLs redirecting to the same
// target count as different sources. The kind is checked before the cast.
bool UrlImageFeeder::IsSameSource(ImageContentProvider* other) {
  auto* feeder = other && other->IsUrlFeeder() ? static_cast<UrlImageFeeder*>(other) : nullptr;
  return feeder && feeder->url_.Record() == url_.Record();
}

UrlImageFeederTable::~UrlImageFeederTable() {
  // Each feeder unlinks itself when deleted, which moves First on and ends the loop. Remaining
  // references do not keep a feeder alive past its table.
  for (ListHead& bucket : buckets_)
    while (auto* feeder = static_cast<UrlImageFeeder*>(bucket.First())) delete feeder;
}

size_t UrlImageFeederTable::BucketIndex(const UrlRecord* record) noexcept {
  return reinterpret_cast<uintptr_t>(record) % BUCKETS;
}

int32_t UrlImageFeederTable::Count() const noexcept {
  int32_t count = 0;
  for (const ListHead& bucket : buckets_) count += bucket.Count();
  return count;
}

// Gives -1 for a feeder that is in no bucket.
int32_t UrlImageFeederTable::BucketIndexOf(const UrlImageFeeder* feeder) const noexcept {
  for (int32_t i = 0; i < BUCKETS; ++i)
    if (feeder->List() == &buckets_[i]) return i;
  return -1;
}

UrlImageFeeder* UrlImageFeederTable::FindByRecord(const UrlRecord* record, bool final) const {
  if (!record) return nullptr;
  if (final) return FindOther(record, nullptr);
  // Filed by its final record, a feeder is found by its own one anywhere.
  for (const ListHead& bucket : buckets_) {
    for (ListItem* item = bucket.First(); item; item = item->Next()) {
      auto* feeder = static_cast<UrlImageFeeder*>(item);
      if (feeder->Url().Record() == record) return feeder;
    }
  }
  return nullptr;
}

// Searches just the bucket of the given record but compares current final records. A feeder whose
// URL was redirected after filing can therefore be missed, which Find makes up for.
UrlImageFeeder* UrlImageFeederTable::FindOther(const UrlRecord* record,
                                               const UrlImageFeeder* except) const {
  for (ListItem* item = buckets_[BucketIndex(record)].First(); item; item = item->Next()) {
    auto* feeder = static_cast<UrlImageFeeder*>(item);
    if (feeder != except && feeder->FinalRecord() == record) return feeder;
  }
  return nullptr;
}

UrlImageFeeder* UrlImageFeederTable::Find(const UrlHandle& url) {
  if (url.IsEmpty()) return nullptr;
  const UrlRecord* final_record = url.GetFinalTarget().Record();
  // Suppose a feeder was filed under A and A now redirects to B. This search looks in B's bucket
  // and may miss it; the loop below looks in A's bucket and matches it because its final record is
  // now B.
  if (UrlImageFeeder* feeder = FindOther(final_record, nullptr)) return feeder;
  // A feeder filed before its URL was redirected waits in the bucket of
  // the URL's own record until it follows the redirect.
  for (ListItem* item = BucketOf(url.Record())->First(); item; item = item->Next()) {
    auto* feeder = static_cast<UrlImageFeeder*>(item);
    if (feeder->FinalRecord() == final_record) return feeder;
  }
  return nullptr;
}

// The table owns the returned feeder. No search for an existing one is made, so a caller wanting
// to share calls Find first.
UrlImageFeeder* UrlImageFeederTable::Create(const UrlHandle& url) {
  if (url.IsEmpty()) return nullptr;
  Own<UrlImageFeeder> feeder = MakeOwn<UrlImageFeeder>(url, this);
  if (!feeder) return nullptr;
  feeder->AppendTo(BucketOf(feeder->FinalRecord()));
  return feeder.release();
}

// The feeder pointer must not be used after this call, since the feeder may have been deleted.
void UrlImageFeederTable::DecRefOwner(UrlImageFeeder* feeder, InlineLoadRecord* owner) {
  if (feeder->DecRef(owner)) delete feeder;
}

void UrlImageFeederTable::FollowRedirect(const UrlHandle& url) {
  const UrlRecord* final_record = url.GetFinalTarget().Record();
  UrlImageFeeder* feeder = nullptr;
  const size_t own = BucketIndex(url.Record());
  for (ListItem* item = buckets_[own].First(); item && !feeder; item = item->Next())
    if (static_cast<UrlImageFeeder*>(item)->FinalRecord() == final_record)
      feeder = static_cast<UrlImageFeeder*>(item);
  for (size_t i = own == 0 ? 1 : 0; i < BUCKETS && !feeder; ++i) {
    for (ListItem* item = buckets_[i].First(); item && !feeder; item = item->Next())
      if (static_cast<UrlImageFeeder*>(item)->FinalRecord() == final_record)
        feeder = static_cast<UrlImageFeeder*>(item);
  }
  if (!feeder) return;
  // The feeder's URL advances one redirect at a time, while its bucket is that of the chain's end.
  // For A to B to C, the first call sets the URL to B and files the feeder under C.
  const UrlHandle target = feeder->Url().GetUrlAttribute(URL_URL_REDIRECT);
  if (target.IsEmpty() || target.Record() == feeder->Url().Record()) return;
  feeder->Unlink();
  feeder->AppendTo(BucketOf(target.GetFinalTarget().Record()));
  feeder->MoveToRedirectTarget(target);
  // What was read before was the redirect's own answer, never the image.
  feeder->ForgetDecoded(Manager());
}

void UrlImageFeederTable::UrlContentChanged(const UrlHandle& url) {
  UrlImageFeeder* feeder = Find(url);
  if (!feeder) return;
  feeder->ResetOwners();
  feeder->ForgetDecoded(Manager());
}

// Matches a feeder's own record, so passing the target of a redirect it has not followed finds
// nothing.
void UrlImageFeederTable::ForgetImage(const UrlRecord* record) {
  UrlImageFeeder* feeder = FindByRecord(record, false);
  if (!feeder) return;
  feeder->ForgetDecoded(Manager());
  feeder->ResetOwners();
}

ImageHandle UrlImageFeederTable::GetImageForUrl(const UrlHandle& url) {
  if (UrlImageFeeder* feeder = Find(url)) return feeder->GetImage(Manager());
  // No feeder is created for an unknown URL: a TV URL gets the shared colour fill image and others
  // an empty handle.
  if (url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_TV) return ColorFillImage();
  return ImageHandle();
}

int32_t UrlImageFeederTable::GetSecurityLevel(const UrlHandle& url) {
  if (UrlImageFeeder* feeder = Find(url)) return feeder->GetSecurityLevel(url);
  // With no stop record the walk covers the whole chain, including its final URL.
  return LowestLevelUpTo(url, nullptr);
}

ImageHandle UrlImageFeederTable::ColorFillImage() {
  ImageManager* manager = Manager();
  return manager ? manager->GetColorFillImage() : ImageHandle();
}

int64_t UrlImageFeederTable::NowMilliseconds() { return static_cast<int64_t>(GetCurrentTimeMs()); }

ImageManager* UrlImageFeederTable::Manager() noexcept {
  // The cast gives null for an empty slot or a module of another type, so callers must allow for
  // having no manager.
  auto* images = dynamic_cast<ImageModule*>(g_core.Module(MODULE_SLOT_IMAGES));
  return images ? images->Manager() : nullptr;
}
