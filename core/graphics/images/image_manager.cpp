/*
 * Keeps each image on a list by state, maps providers to their images, and runs background
 * decoding and purging. An image asked for by provider is made once and then shared; Refile moves
 * it between the visible, empty and hidden lists as its listeners and bytes change. QueueDecode
 * puts it on the pending list, and DecodePending takes one image per scheduler request. Pending
 * items and the provider table hold plain pointers, so an image must leave both before it is
 * deleted.
 */
#include "core/graphics/images/image_manager.h"

#include <new>
#include <utility>

#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/port/port_bitmap.h"

ImageManagerImpl* ImageManagerImpl::Create(Own<ImageDecodeScheduler>& scheduler) {
  Own<ImageManagerImpl> manager(new (std::nothrow) ImageManagerImpl());
  if (!manager) return nullptr;
  ImageData* color_fill = ImageData::CreateColorFill(manager.get());
  if (!color_fill) return nullptr;
  manager->color_fill_.SetRep(color_fill);
  // Taken only after the last step that can fail, so on a null answer the caller still owns the
  // scheduler.
  manager->scheduler_ = std::move(scheduler);
  if (manager->scheduler_) manager->scheduler_->SetManager(manager.get());
  return manager.release();
}

void ImageManagerImpl::DeleteImagesOf(ListHead* list) {
  while (ListItem* item = list->First()) {
    ImageData* image = static_cast<ImageData*>(item);
    // Unregister also unlinks the image, which is what lets the loop reach the end of the list.
    Unregister(image);
    RemovePending(image);
    delete image;  // shutdown: handles still held elsewhere are not used again
  }
}

ImageManagerImpl::~ImageManagerImpl() {
  color_fill_.SetRep(nullptr);
  DeleteImagesOf(&hidden_);
  DeleteImagesOf(&visible_);
  DeleteImagesOf(&empty_);
  DeleteImagesOf(&bitmaps_);
  pending_.DeleteAll();
  // The scheduler is cut off before it is destroyed, so it cannot call into a manager that is
  // going away.
  if (scheduler_) scheduler_->SetManager(nullptr);
  scheduler_.reset();
}

// Drops decoded data from hidden images until the total is within the limit. With a limit of 1000,
// 1500 bytes in use and images of 300, 400 and 200, the first two go (1200, then 800) and the
// third stays. AddBytes only counts, so passing the limit has no effect until this runs.
void ImageManagerImpl::Purge() {
  ListItem* item = hidden_.First();
  while (item && bytes_in_use_ > cache_limit_) {
    // Fetched first, because dropping the data can move the image to another list.
    ListItem* next = item->Next();
    ImageData* image = static_cast<ImageData*>(item);
    const bool unlocked = image->LockCount() <= 0;
    // Mode 0 spares images with listeners, mode 1 looks at the lock alone, and with any other mode
    // nothing is dropped.
    const bool may = purge_mode_ == 0 ? unlocked && !image->HasListeners() : purge_mode_ == 1 && unlocked;
    if (may) image->DropDecoded();
    item = next;
  }
}

void ImageManagerImpl::SetCacheLimit(int64_t limit, int32_t mode) {
  cache_limit_ = limit;
  purge_mode_ = mode;
  Purge();
}

Status ImageManagerImpl::RegisterFactory(Own<ImageDecoderFactory>& factory, int32_t content_type, bool sniffable) {
  return factories_.Register(factory, content_type, sniffable);
}

ImageHandle ImageManagerImpl::CreateImageFromBitmap(Own<PortBitmap>& bitmap) {
  ImageData* image = ImageData::CreateFromBitmap(this, bitmap);
  if (!image) return ImageHandle();
  // Such an image has no provider to decode from again, so it gets its own list, which Purge does
  // not walk.
  image->AppendTo(&bitmaps_);
  return ImageHandle(image);
}

ImageData* ImageManagerImpl::FindImage(ImageContentProvider* provider) const {
  ImageData* image = nullptr;
  if (providers_.GetData(provider, &image).IsError()) return nullptr;
  return image;
}

ImageHandle ImageManagerImpl::GetImageForProvider(ImageContentProvider* provider) {
  if (ImageData* found = FindImage(provider)) return ImageHandle(found);
  ImageData* image = ImageData::CreateForProvider(this, provider);
  if (!image) return ImageHandle();
  if (providers_.Add(provider, image).IsError()) {
    delete image;  // never registered: nothing else knows it
    return ImageHandle();
  }
  Refile(image);
  return ImageHandle(image);
}

void ImageManagerImpl::ForgetDecoded(ImageContentProvider* provider) {
  if (ImageData* image = FindImage(provider)) image->DropAll();
}

void ImageManagerImpl::Refile(ImageData* image) {
  // Listeners decide first: a shown image with no bytes yet is visible, not empty.
  if (image->HasListeners()) {
    image->AppendTo(&visible_);
  } else if (image->AccountedBytes() == 0) {
    image->AppendTo(&empty_);
  } else {
    image->AppendTo(&hidden_);
  }
}

void ImageManagerImpl::Unregister(ImageData* image) {
  // The table entry is removed only if it is this image's own; an image whose registration failed
  // must not remove another's.
  if (image->Provider() && FindImage(image->Provider()) == image) {
    (void)providers_.Remove(image->Provider(), nullptr);
  }
  image->Unlink();
}

ImageManagerImpl::PendingItem* ImageManagerImpl::FindPending(const ImageData* image) const {
  for (ListItem* item = pending_.First(); item; item = item->Next()) {
    if (static_cast<PendingItem*>(item)->image == image) return static_cast<PendingItem*>(item);
  }
  return nullptr;
}

bool ImageManagerImpl::IsPending(const ImageData* image) const { return FindPending(image) != nullptr; }

Status ImageManagerImpl::QueueDecode(ImageData* image) {
  // One item per image is enough, since a decode step works on whatever data the provider has by
  // then.
  if (IsPending(image)) return STATUS_OK;
  Own<PendingItem> item = MakeOwn<PendingItem>();
  if (!item) return STATUS_NO_MEMORY;
  item->image = image;
  const bool was_empty = pending_.IsEmpty();
  item.release()->AppendTo(&pending_);
  // Only the first item asks for a run; DecodePending asks again while items remain. Three images
  // queued together make one request here and two there.
  if (was_empty && scheduler_) scheduler_->Request();
  return STATUS_OK;
}

void ImageManagerImpl::RemovePending(ImageData* image) {
  delete FindPending(image);  // pending items are the manager's own
}

void ImageManagerImpl::DecodePending() {
  PendingItem* item = static_cast<PendingItem*>(pending_.First());
  if (!item) return;
  ImageData* image = item->image;
  // Removed before decoding, so that the step can queue the same image again; with the item still
  // listed, QueueDecode would take it as already pending.
  delete item;
  if (image->Provider()) (void)image->DecodeStep(image->Provider(), false);
  if (image->IsFailed()) image->NotifyFailed();
  if (!pending_.IsEmpty() && scheduler_) scheduler_->Request();
}

int32_t ImageManagerImpl::ListCount(int32_t list) const {
  // The order here is the numbering given in the header; the two must change together. Other
  // numbers answer 0.
  const ListHead* lists[] = {&hidden_, &visible_, &empty_, &bitmaps_, &pending_};
  return list >= 0 && list < 5 ? lists[list]->Count() : 0;
}
