/*
 * Carries one shared image from its first bytes to its deletion. A peek at the provider's data
 * leaves a source that knows only the size; once a listener is there, queued decode steps run a
 * frame builder over the same data from the start. Flags, source, builder and byte count are
 * changed together, and Refile then lets the manager sort the image anew. Callbacks can remove
 * listeners or add them in the middle of a step, so decoding_ puts off the teardown until the
 * builder has returned.
 */
#include "core/graphics/images/image_data.h"

#include <new>
#include <utility>

#include "core/graphics/images/animated_image_source.h"
#include "core/graphics/images/bitmap_image_source.h"
#include "core/graphics/images/display_bitmap_helpers.h"
#include "core/graphics/images/image_content_provider.h"
#include "core/graphics/images/image_frame_builder.h"
#include "core/graphics/images/image_listener.h"
#include "core/graphics/images/image_manager.h"

// Starts with no references and with the shared empty source, so source_ can be read without a
// null test.
ImageData::ImageData(ImageManagerImpl* manager)
    : source_(manager->SharedEmptySource()), manager_(manager) {}

// The builder was created with a pointer to this image, so it goes while the source and the other
// fields still exist.
ImageData::~ImageData() {
  listeners_.DeleteAll();
  builder_.reset();
  if (!IsEmptySource()) delete source_;
}

// Only a peek that runs out of memory discards the image. Data that is too short or of an unknown
// format still gives one, and its flags tell which.
ImageData* ImageData::CreateForProvider(ImageManagerImpl* manager, ImageContentProvider* provider) {
  Own<ImageData> image(new (std::nothrow) ImageData(manager));
  if (!image) return nullptr;
  image->provider_ = provider;
  if (image->PeekHeader() == -2) return nullptr;
  return image.release();
}

ImageData* ImageData::CreateFromBitmap(ImageManagerImpl* manager, Own<PortBitmap>& bitmap) {
  Own<ImageData> image(new (std::nothrow) ImageData(manager));
  if (!image) return nullptr;
  Own<BitmapImageSource> source = MakeOwn<BitmapImageSource>(std::move(bitmap));
  if (!source) return nullptr;  // the bitmap was not moved: the caller keeps it
  image->SetSource(std::move(source));
  // Marks the image complete, so AddListener asks for no decode and LastListenerLeft keeps the
  // bitmap, which has no provider to be decoded from again.
  image->flags_ = IMAGE_FULLY_DECODED;
  return image.release();
}

ImageData* ImageData::CreateColorFill(ImageManagerImpl* manager) {
  ImageData* image = new (std::nothrow) ImageData(manager);
  if (image) image->flags_ = IMAGE_FULLY_DECODED | IMAGE_COLOR_FILL;
  return image;
}

bool ImageData::IsEmptySource() const { return source_ == manager_->SharedEmptySource(); }

// Deletes the old source at once, so a pointer taken from Source() earlier is dead after this
// call.
void ImageData::SetSource(Own<ImageSource> source) {
  if (!IsEmptySource()) delete source_;
  source_ = source ? source.release() : manager_->SharedEmptySource();
}

// Acts only on the empty source, so a size already known or frames already decoded are never
// replaced.
Status ImageData::SetSizeOnly(int32_t width, int32_t height) {
  if (!IsEmptySource()) return STATUS_OK;
  Own<SizeOnlyImageSource> size_only = MakeOwn<SizeOnlyImageSource>(width, height);
  if (!size_only) return STATUS_NO_MEMORY;
  SetSource(std::move(size_only));
  return STATUS_OK;
}

void ImageData::Release() {
  if (--ref_count_ > 0) return;
  // DropAll still gives bytes back to the manager and refiles the image, so it comes before
  // Unregister and the delete.
  if (source_->GetType() != 2) manager_->RemovePending(this);
  DropAll();
  manager_->Unregister(this);
  delete this;  // the last handle's release ends the image by contract
}

// The walk sits on the stack and is linked into walks_, so a callback may start another walk
// inside it. The next item is taken before the call because the callback may delete the current
// one. With listeners A, B and C, if A removes B while being told, DeleteListenerItem moves next
// from B to C and the walk goes on there.
template <class Call>
void ImageData::WalkListeners(Call&& call) {
  ListenerWalk walk{listeners_.First(), walks_};
  walks_ = &walk;
  while (walk.next) {
    ListenerItem* item = static_cast<ListenerItem*>(walk.next);
    walk.next = item->Next();
    call(item->listener);
  }
  // Touches the image after the last callback, so a reference must be held for the whole walk.
  walks_ = walk.outer;
}

void ImageData::NotifyChanged() {
  WalkListeners([](ImageListener* listener) { listener->OnImageChanged(); });
}

void ImageData::NotifyFailed() {
  // A memory shortage wins over any other failure flag that is set with it.
  const Status status = (flags_ & IMAGE_NO_MEMORY) ? STATUS_NO_MEMORY : STATUS_ERROR;
  WalkListeners([status](ImageListener* listener) { listener->OnImageFailed(status); });
}

ImageData::ListenerItem* ImageData::FindListener(ImageListener* listener) const {
  for (ListItem* item = listeners_.First(); item; item = item->Next()) {
    if (static_cast<ListenerItem*>(item)->listener == listener)
      return static_cast<ListenerItem*>(item);
  }
  return nullptr;
}

void ImageData::DeleteListenerItem(ListenerItem* item) {
  // Runs before the delete because it reads the item's own link, and covers outer walks as well as
  // the innermost.
  for (ListenerWalk* walk = walks_; walk; walk = walk->outer) {
    if (walk->next == item) walk->next = item->Next();
  }
  delete item;  // list items of listeners_ are owned by the image
}

// During a decode step the builder is still on the call stack, so it is left for DecodeStep to
// deal with.
void ImageData::UndoFirstListener(ListenerItem* item) {
  DeleteListenerItem(item);
  if (!decoding_) builder_.reset();
}

Status ImageData::AddListener(ImageListener* listener) {
  Own<ListenerItem> owned = MakeOwn<ListenerItem>();
  if (!owned) return STATUS_NO_MEMORY;
  owned->listener = listener;
  // Read before the item is appended: only the first listener starts a decode, later ones join
  // what is already there.
  const bool first = listeners_.IsEmpty();
  if (source_->GetType() == 4) {
    // Every listener of an animation has its own cursor.
    RETURN_IF_ERROR(static_cast<AnimatedImageSource*>(source_)->AddListener(listener));
  }
  ListenerItem* item = owned.release();
  item->AppendTo(&listeners_);
  if (!first) return STATUS_OK;
  if (!(flags_ & IMAGE_FULLY_DECODED) && !IsFailed() && provider_) {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    bool more = false;
    const Status got = provider_->GetData(&data, &length, &more);
    // Only a memory shortage or a failed queueing takes the listener out again. Any other read
    // error, or no data yet, leaves it attached and the call succeeds.
    if (got == STATUS_NO_MEMORY ||
        (got.IsOk() && length > 0 && manager_->QueueDecode(this).IsError())) {
      if (source_->GetType() == 4)
        static_cast<AnimatedImageSource*>(source_)->RemoveListener(listener);
      UndoFirstListener(item);
      return STATUS_NO_MEMORY;
    }
  }
  manager_->Refile(this);
  return STATUS_OK;
}

void ImageData::RemoveListener(ImageListener* listener) {
  ListenerItem* item = FindListener(listener);
  if (!item) return;
  if (source_->GetType() == 4) static_cast<AnimatedImageSource*>(source_)->RemoveListener(listener);
  DeleteListenerItem(item);
  if (HasListeners()) return;
  // The builder is running the step that told the listener: it ends the pass after.
  if (decoding_) {
    last_listener_left_ = true;
    return;
  }
  LastListenerLeft();
}

// A complete image keeps its frames. An incomplete one falls back to its size and loses its decode
// error, so the next first listener decodes from the first byte.
void ImageData::LastListenerLeft() {
  manager_->RemovePending(this);
  builder_.reset();
  if (!(flags_ & IMAGE_FULLY_DECODED)) DropDecoded();
  manager_->Refile(this);
}

void ImageData::MarkFullyDecoded() {
  flags_ |= IMAGE_FULLY_DECODED;
  if (source_->GetType() == 4) static_cast<AnimatedImageSource*>(source_)->SetComplete();
}

// Only the step from 0 to 1 refiles the image; nested locks just count.
void ImageData::LockBitmap() {
  if (++lock_count_ == 1 && source_->GetType() != 2) manager_->Refile(this);
}

// Takes back exactly what AddMemory put into the manager's total. Zeroing the count makes a second
// call change nothing.
void ImageData::ClearAccountedBytes() {
  manager_->AddBytes(-accounted_bytes_);
  accounted_bytes_ = 0;
}

void ImageData::AddMemory(int32_t width, int32_t height, bool transparent, bool alpha, bool indexed,
                          bool offscreen) {
  DisplayBitmapHelpers* helpers = DisplayBitmapHelpers::Get();
  const int64_t bytes =
      offscreen && helpers
          ? helpers->OffscreenBitmapSize(width, height, transparent, alpha, indexed)
          : PortBitmap::GetByteCount(width, height, transparent, alpha, indexed);
  accounted_bytes_ += bytes;
  manager_->AddBytes(bytes);
  // Comes after both totals have grown, so the purge already counts the new bitmap.
  manager_->Purge();
  manager_->Refile(this);
}

void ImageData::DropDecoded() {
  ClearAccountedBytes();
  builder_.reset();
  const int32_t type = source_->GetType();
  if (type != 0 && type != 1) {
    // Read before SetSource deletes the source they come from.
    const int32_t width = source_->Width(), height = source_->Height();
    SetSource(
        MakeOwn<SizeOnlyImageSource>(width, height));  // the empty source when it cannot be had
  }
  // What the header taught stays. Flags 0x83 (decoded, type known, data consumed) become 0x02, so
  // the next decode skips the peek.
  flags_ &= ~(IMAGE_FULLY_DECODED | IMAGE_NO_MEMORY | IMAGE_DECODE_ERROR | IMAGE_DATA_CONSUMED);
  manager_->Refile(this);
}

// Goes further than DropDecoded: type, size and failures are forgotten too. A colour fill is left
// alone, as its flags are all that make it one.
void ImageData::DropAll() {
  if (flags_ & IMAGE_COLOR_FILL) return;
  ClearAccountedBytes();
  builder_.reset();
  flags_ = 0;
  SetSource(nullptr);
  manager_->Refile(this);
}

void ImageData::ForgetProvider() {
  manager_->Unregister(this);
  manager_->RemovePending(this);
  if (!decoding_) builder_.reset();
  // With no provider, AddListener queues nothing and PeekHeader returns at once.
  provider_ = nullptr;
  manager_->Refile(this);
}

// Tries the provider's declared type first and sniffs only when that factory says no. If data
// declared as 9 (GIF) is sniffed as 32 (PNG), the provider's type is set to 32, and PeekHeader
// then finds the PNG factory.
bool ImageData::ConfirmType(const uint8_t* data, int32_t length) {
  if (flags_ & IMAGE_TYPE_KNOWN) return true;
  if (ImageDecoderFactory* factory = manager_->FindFactory(provider_->GetContentType())) {
    const int32_t answer = factory->CheckType(data, length);
    if (answer == 1) return true;
    if (answer == -1) return false;
  }
  int32_t type = manager_->DetectType(data, length);
  if (type == -1) {
    type = provider_->DetectType(data, length);
    if (type == -1) {
      flags_ |= IMAGE_UNKNOWN_FORMAT;
      return false;
    }
  }
  // Zero means that more bytes may still settle the type, so no failure flag is set here.
  if (type <= 0) return false;
  provider_->SetContentType(type);
  return true;
}

int32_t ImageData::PeekHeader() {
  // A live builder is reading from this provider, and the rewind at the end of a peek would lose
  // its place.
  if ((flags_ & (IMAGE_UNKNOWN_FORMAT | IMAGE_BAD_SIZE)) || builder_ || !provider_)
    return IMAGE_PEEK_WAIT;
  if (source_->Width() > 0 && source_->Height() > 0) return IMAGE_PEEK_WAIT;
  for (;;) {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    bool more = false;
    const Status got = provider_->GetData(&data, &length, &more);
    if (got == STATUS_NO_MEMORY) {
      provider_->Rewind();
      return -2;
    }
    if (got.IsError() || length <= 0) {
      // Until the provider is loaded, a failed read just means waiting. After that the format
      // counts as unknown, and the flag stays until DropAll.
      if (provider_->IsLoaded()) flags_ |= IMAGE_UNKNOWN_FORMAT;
      provider_->Rewind();
      return IMAGE_PEEK_WAIT;
    }
    if (!ConfirmType(data, length)) {
      if (provider_->IsLoaded()) flags_ |= IMAGE_UNKNOWN_FORMAT;
      provider_->Rewind();
      return IMAGE_PEEK_WAIT;
    }
    flags_ |= IMAGE_TYPE_KNOWN;
    ImageDecoderFactory* factory = manager_->FindFactory(provider_->GetContentType());
    if (!factory) {
      // A confirmed type that no factory decodes is no format of ours.
      flags_ |= IMAGE_UNKNOWN_FORMAT;
      provider_->Rewind();
      return IMAGE_PEEK_WAIT;
    }
    int32_t width = 0, height = 0;
    const int32_t peeked = factory->PeekSize(data, length, &width, &height);
    if (peeked == 1) {
      Own<SizeOnlyImageSource> size_only = MakeOwn<SizeOnlyImageSource>(width, height);
      if (!size_only) {
        provider_->Rewind();
        return -2;
      }
      SetSource(std::move(size_only));
    } else if (peeked == 0) {
      flags_ |= IMAGE_BAD_SIZE;
    }
    if ((flags_ & IMAGE_BAD_SIZE) || peeked == 1) break;
    // Reached only when the factory needs more bytes (-1). The next round reads the grown buffer,
    // and ConfirmType passes at once because the type is known.
    if (!more || !provider_->IsLoaded() || provider_->GrowBuffer().IsError()) break;
  }
  provider_->Rewind();
  if (flags_ & IMAGE_BAD_SIZE) return IMAGE_PEEK_WAIT;
  if (source_->Width() < 1 || source_->Height() < 1) {
    if (provider_->IsLoaded()) flags_ |= IMAGE_BAD_SIZE;
    return IMAGE_PEEK_WAIT;
  }
  return IMAGE_PEEK_SIZE_KNOWN;
}

// Decoding errors are left in the flags; the return value is 0 once the builder has been reached,
// and otherwise may be a peek result.
int32_t ImageData::DecodeStep(ImageContentProvider* provider, bool all_data) {
  if (!HasListeners()) {
    const int32_t peeked = PeekHeader();
    if (peeked == -2) flags_ |= IMAGE_NO_MEMORY;
    return peeked;
  }
  if ((flags_ & IMAGE_FULLY_DECODED) || IsFailed() || !provider) return 0;
  if (!(flags_ & IMAGE_TYPE_KNOWN)) {
    const int32_t peeked = PeekHeader();
    if (peeked == -2) flags_ |= IMAGE_NO_MEMORY;
    if (peeked != IMAGE_PEEK_SIZE_KNOWN || (flags_ & IMAGE_UNKNOWN_FORMAT)) return peeked;
  }
  if (!builder_) {
    // A new builder must start at the first byte, wherever earlier reads left the provider.
    provider->Rewind();
    builder_ = ImageFrameBuilder::Create(this, provider);
    if (!builder_) {
      flags_ |= IMAGE_NO_MEMORY;
      return 0;
    }
  }
  // AddMemory can run a purge in the middle of the step, and the lock keeps this image out of it.
  LockBitmap();
  decoding_ = true;
  for (;;) {
    const Status result = builder_->DecodeAvailable(provider);
    if (result.IsError()) {
      flags_ |= result == STATUS_NO_MEMORY ? IMAGE_NO_MEMORY : IMAGE_DECODE_ERROR;
      builder_.reset();
      break;
    }
    if (flags_ & IMAGE_FULLY_DECODED) {
      builder_.reset();
      break;
    }
    // Nothing is left to read, so the image leaves the pending list, but the builder is kept
    // because the image is not complete.
    if (flags_ & IMAGE_DATA_CONSUMED) {
      manager_->RemovePending(this);
      break;
    }
    if (last_listener_left_) break;
    if (all_data) {
      const uint8_t* data = nullptr;
      int32_t length = 0;
      bool more = false;
      // With all_data the passes go on while the provider still has bytes; an animation stops
      // after one pass.
      if (provider->IsLoaded() && provider->GetData(&data, &length, &more).IsOk() && length > 0 &&
          source_->GetType() != 4) {
        continue;
      }
      break;
    }
    if (!provider->IsLoaded()) break;
    // Without all_data each call makes one pass and queues the next.
    if (manager_->QueueDecode(this).IsError()) {
      flags_ |= IMAGE_NO_MEMORY;
      builder_.reset();
    }
    break;
  }
  decoding_ = false;
  UnlockBitmap();
  // Finishes what RemoveListener put off. If a new listener joined meanwhile, the decode simply
  // carries on for it.
  if (last_listener_left_) {
    last_listener_left_ = false;
    if (!HasListeners()) LastListenerLeft();
  }
  return 0;
}
