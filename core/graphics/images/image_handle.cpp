/*
 * Forwards each question about an image to the shared ImageData or to its current source, and
 * gives a fixed answer when the handle is empty. The source is looked up on each call and not
 * kept, because decoding can replace it, for example when a second frame turns a still image into
 * an animation. Bitmaps from GetBitmap and GetEffectBitmap carry a lock that the caller gives
 * back; tile bitmaps take no lock here.
 */
#include "core/graphics/images/image_handle.h"

#include "core/graphics/images/animated_image_source.h"
#include "core/graphics/images/image_content_provider.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_source.h"

// The new reference is taken before the old one is dropped, so setting the same image again cannot
// release its last reference in between. Listeners and bitmap locks do not move along: undo them
// before the handle changes, or DecVisible and ReleaseBitmap will act on the new image.
void ImageHandle::SetRep(ImageData* image) {
  if (image) image->AddRef();
  ImageData* old = image_;
  image_ = image;
  if (old) old->Release();
}

int32_t ImageHandle::OnMoreData(ImageContentProvider* provider) {
  if (!image_) return 0;
  (void)image_->DecodeStep(provider, false);
  // The step's status is dropped because the image itself records the failure, which is what
  // listeners are told about.
  if (image_->IsFailed()) image_->NotifyFailed();
  return 0;
}

int32_t ImageHandle::OnLoadAll(ImageContentProvider* provider) {
  // Unlike OnMoreData, this does nothing until the provider has all its data.
  if (!image_ || !provider || !provider->IsLoaded()) return 0;
  (void)image_->DecodeStep(provider, true);
  if (image_->IsFailed()) image_->NotifyFailed();
  return 0;
}

int32_t ImageHandle::Width() const { return image_ ? image_->Source()->Width() : 0; }
int32_t ImageHandle::Height() const { return image_ ? image_->Source()->Height() : 0; }
bool ImageHandle::IsFullyDecoded() const {
  return image_ && (image_->Flags() & IMAGE_FULLY_DECODED);
}
bool ImageHandle::IsFailed() const { return image_ && image_->IsFailed(); }
bool ImageHandle::IsNoMemory() const { return image_ && (image_->Flags() & IMAGE_NO_MEMORY); }
bool ImageHandle::IsColorFill() const { return image_ && (image_->Flags() & IMAGE_COLOR_FILL); }

Status ImageHandle::IncVisible(ImageListener* listener) {
  // An empty handle answers OK without registering anyone, so a listener must be added again once
  // the handle gets an image.
  return image_ ? image_->AddListener(listener) : STATUS_OK;
}

void ImageHandle::DecVisible(ImageListener* listener) {
  if (image_) image_->RemoveListener(listener);
}

PortBitmap* ImageHandle::GetBitmap(ImageListener* listener) {
  if (!image_) return nullptr;
  PortBitmap* bitmap = image_->Source()->GetBitmap(listener);
  // Only a bitmap that is really handed out is locked, and the manager's purge skips locked
  // images. After a null answer there is nothing to release; an extra ReleaseBitmap would take
  // away another user's lock.
  if (bitmap) image_->LockBitmap();
  return bitmap;
}

PortBitmap* ImageHandle::GetEffectBitmap(int32_t effect_flags, int32_t amount,
                                         ImageListener* listener) {
  PortBitmap* bitmap = GetBitmap(listener);
  if (!bitmap) return nullptr;
  PortBitmap* copy = image_->Source()->GetEffectBitmap(bitmap, effect_flags, amount);
  // Without an effect copy the plain bitmap is returned. Either way exactly one lock was taken, in
  // GetBitmap, so one ReleaseBitmap or DecBitmapLock balances the call.
  return copy ? copy : bitmap;
}

void ImageHandle::ReleaseBitmap() {
  if (!image_) return;
  // The effect copy goes while the image is still locked. DecBitmapLock drops the lock alone and
  // leaves the copy with the source.
  image_->Source()->ReleaseEffectBitmap();
  image_->UnlockBitmap();
}

void ImageHandle::DecBitmapLock() {
  if (image_) image_->UnlockBitmap();
}

int32_t ImageHandle::GetLastDecodedLine() const {
  return image_ ? image_->Source()->LastDecodedLine() : 0;
}
int32_t ImageHandle::GetFirstDecodedLine() const {
  return image_ ? image_->Source()->FirstDecodedLine() : 0;
}
bool ImageHandle::IsBottomUp() const { return image_ && image_->Source()->IsBottomUp(); }
bool ImageHandle::IsInterlaced() const { return !image_ || image_->Source()->IsInterlaced(); }
bool ImageHandle::IsTransparent() const { return !image_ || image_->Source()->IsTransparent(); }
int32_t ImageHandle::BitsPerPixel() const { return image_ ? image_->Source()->BitsPerPixel() : 0; }

void ImageHandle::GetOffset(int32_t* x, int32_t* y) const {
  *x = 0;
  *y = 0;
  // Both values are already 0, so they stay defined for an empty handle; x and y must not be null.
  if (image_) image_->Source()->GetOffset(x, y);
}

bool ImageHandle::ReplaceBitmap(PortBitmap* bitmap) {
  // ImageFrameBuilder asks the still source for its bitmap at each row report, which allows a swap
  // while the first frame is being decoded.
  return image_ && image_->Source()->ReplaceBitmap(bitmap);
}

PortBitmap* ImageHandle::GetTileBitmap(ImageListener* listener, int32_t width, int32_t height) {
  return image_ ? image_->Source()->GetTileBitmap(listener, width, height) : nullptr;
}

void ImageHandle::ReleaseTileBitmap() {
  if (image_) image_->Source()->ReleaseTileBitmap();
}

PortBitmap* ImageHandle::GetEffectTileBitmap(int32_t effect_flags, int32_t amount, int32_t columns,
                                             int32_t rows) {
  return image_ ? image_->Source()->GetEffectTileBitmap(effect_flags, amount, columns, rows)
                : nullptr;
}

void ImageHandle::ReleaseEffectTileBitmap() {
  if (image_) image_->Source()->ReleaseEffectTileBitmap();
}

// An image that may become an animation answers false until its second frame starts, as the first
// frame alone gets a still source.
bool ImageHandle::IsAnimated() const { return image_ && image_->Source()->GetType() == 4; }

// Only animations (source type 4) have delays, frames to advance to and
// update rectangles; every other image answers 0 and the zero rectangle.
namespace {

// The type check is what makes the cast valid. The result is good for the current call only, since
// the image can change its source.
AnimatedImageSource* AnimationOf(ImageData* image) {
  if (!image || image->Source()->GetType() != 4) return nullptr;
  return static_cast<AnimatedImageSource*>(image->Source());
}

}  // namespace

int32_t ImageHandle::GetAnimationDelay(ImageListener* listener) const {
  AnimatedImageSource* animation = AnimationOf(image_);
  return animation ? animation->GetDelay(listener) : 0;
}

int32_t ImageHandle::AdvanceAnimation(ImageListener* listener) {
  AnimatedImageSource* animation = AnimationOf(image_);
  return animation ? animation->Advance(listener) : 0;
}

PixelRect ImageHandle::GetAnimationUpdateRect(ImageListener* listener) const {
  AnimatedImageSource* animation = AnimationOf(image_);
  return animation ? animation->GetUpdateRect(listener) : PixelRect{};
}

void ImageHandle::SyncAnimation(ImageListener* listener, ImageListener* from_listener) {
  if (image_) image_->Source()->SyncAnimation(listener, from_listener);
}

void ImageHandle::PeekImageDimension() {
  // The result is dropped; what the header gave is read through the handle's other queries.
  if (image_) (void)image_->PeekHeader();
}
