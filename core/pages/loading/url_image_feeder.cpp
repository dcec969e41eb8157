#include "core/pages/loading/url_image_feeder.h"

#include "core/base/module/core.h"
#include "core/base/time/current_time.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/images/image_module.h"
#include "core/modules/module_slots.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"

UrlImageFeeder::~UrlImageFeeder() {
  // An image others still hold never reads from a feeder that is gone.
  if (ImageData* image = image_.Rep(); image && image->Provider() == this) image->ForgetProvider();
  reader_.reset();
  Unlink();
}

uintptr_t UrlImageFeeder::Key() const noexcept { return url_.GetOtherAttribute(URL_PTR_ID); }

ImageHandle UrlImageFeeder::GetImage(ImageManager* manager) {
  if (image_.IsEmpty() && manager) image_ = manager->GetImageForProvider(this);
  return image_;
}

void UrlImageFeeder::ForgetDecoded(ImageManager* manager) {
  if (manager && !image_.IsEmpty()) manager->ForgetDecoded(this);
}

bool UrlImageFeeder::IsLoaded() {
  return url_.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED;
}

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
    const Status made = url_.GetReader(g_core.MainRouter(), true, false, true, nullptr,
                                       CONTENT_UNDETERMINED, 0, &reader);
    if (made == STATUS_NO_MEMORY) return made;
    reader_ = std::move(reader);
  }
  if (reader_) {
    bool waiting = false;
    const size_t held = reader_->FetchMore(&waiting);
    const uint8_t* bytes = reader_->Data();
    if (bytes && held > 0) {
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
  if (IsLoaded() && url_.GetIntAttribute(URL_INT_DATA_INCOMPLETE) != 0) return STATUS_NO_MEMORY;
  return STATUS_ERROR;
}

Status UrlImageFeeder::GrowBuffer() {
  if (!reader_) return STATUS_ERROR;
  return reader_->GrowBuffer(0) == 0 ? STATUS_NO_MEMORY : STATUS_OK;
}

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

bool UrlImageFeeder::IsSameSource(ImageContentProvider* other) {
  auto* feeder = other && other->IsUrlFeeder() ? static_cast<UrlImageFeeder*>(other) : nullptr;
  return feeder && feeder->url_.Record() == url_.Record();
}

UrlImageFeederTable::~UrlImageFeederTable() {
  for (ListHead& bucket : buckets_)
    while (auto* feeder = static_cast<UrlImageFeeder*>(bucket.First())) delete feeder;
}

int32_t UrlImageFeederTable::Count() const noexcept {
  int32_t count = 0;
  for (const ListHead& bucket : buckets_) count += bucket.Count();
  return count;
}

UrlImageFeeder* UrlImageFeederTable::Find(const UrlHandle& url) {
  const uintptr_t key = url.GetOtherAttribute(URL_PTR_ID);
  if (!key) return nullptr;
  for (ListItem* item = BucketOf(key)->First(); item; item = item->Next()) {
    auto* feeder = static_cast<UrlImageFeeder*>(item);
    if (feeder->Key() == key) return feeder;
  }
  return nullptr;
}

UrlImageFeeder* UrlImageFeederTable::Create(const UrlHandle& url) {
  const uintptr_t key = url.GetOtherAttribute(URL_PTR_ID);
  if (!key) return nullptr;
  Own<UrlImageFeeder> feeder = MakeOwn<UrlImageFeeder>(url);
  if (!feeder) return nullptr;
  feeder->AppendTo(BucketOf(key));
  return feeder.release();
}

void UrlImageFeederTable::DecRef(UrlImageFeeder* feeder) {
  if (feeder->DecRef()) delete feeder;
}

void UrlImageFeederTable::UrlContentChanged(const UrlHandle& url) {
  if (UrlImageFeeder* feeder = Find(url)) feeder->ForgetDecoded(Manager());
}

ImageHandle UrlImageFeederTable::ColorFillImage() {
  ImageManager* manager = Manager();
  return manager ? manager->GetColorFillImage() : ImageHandle();
}

int64_t UrlImageFeederTable::NowMilliseconds() {
  return static_cast<int64_t>(GetCurrentTimeMs());
}

ImageManager* UrlImageFeederTable::Manager() noexcept {
  auto* images = dynamic_cast<ImageModule*>(g_core.Module(MODULE_SLOT_IMAGES));
  return images ? images->Manager() : nullptr;
}
