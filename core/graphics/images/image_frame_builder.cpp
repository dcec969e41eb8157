/*
 * Feeds a provider's bytes to a format decoder and, as that decoder's listener, builds one bitmap
 * per frame. The first frame goes into a still source at once, so its rows reach the image as they
 * arrive. A later frame waits in later_bitmap_ until the next frame starts or the image is done,
 * and only then joins the animation. frame_count_ counts the frames started and picks the path a
 * report takes. Once status_ holds an error, later frame, row and done reports do nothing.
 */
#include "core/graphics/images/image_frame_builder.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/images/animated_image_source.h"
#include "core/graphics/images/display_bitmap_helpers.h"
#include "core/graphics/images/image_content_provider.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/images/still_image_source.h"
#include "core/port/port_bitmap.h"

namespace {

// Smallest depth from 1 to 8 bits whose indexes cover count colors: 2 gives 1, 17 gives 5 because
// 16 < 17 <= 32, and 300 stops at 8. A count of 0 still gives 1, so a frame with a palette has
// bits above 0, which is how the callers mark it as indexed.
int32_t PaletteBits(int32_t count) {
  int32_t bits = 1;
  while (bits < 8 && (int32_t{1} << bits) < count) ++bits;
  return bits;
}

}  // namespace

Own<ImageFrameBuilder> ImageFrameBuilder::Create(ImageData* image, ImageContentProvider* provider) {
  ImageDecoderFactory* factory = image->Manager()->FindFactory(provider->GetContentType());
  if (!factory) return nullptr;
  Own<ImageFrameBuilder> builder = MakeOwn<ImageFrameBuilder>(image, provider);
  if (!builder) return nullptr;
  // The decoder reports back to this builder, so the builder has to exist first. If no decoder
  // comes back, the builder is destroyed on return, which also rewinds the provider.
  builder->decoder_.reset(factory->CreateDecoder(builder.get()));
  if (!builder->decoder_) return nullptr;
  return builder;
}

ImageFrameBuilder::~ImageFrameBuilder() {
  // The provider is not owned but is used here, so it must outlive the builder.
  if (provider_) provider_->Rewind();
  // An unfinished later frame never reached the animation.
  later_bitmap_.reset();
}

// 20000 x 32767 passes, as both sides need 15 bits and 15 + 15 = 30; 20000 x 40000 fails with 15 +
// 16 = 31.
bool ImageFrameBuilder::PassesSizeRule(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  return (width <= LARGE_SIDE && height <= LARGE_SIDE) ||
         std::bit_width(uint32_t(width)) + std::bit_width(uint32_t(height)) <= 30;
}

bool ImageFrameBuilder::IsFrameSizeAllowed(int32_t width, int32_t height) {
  if (!PassesSizeRule(width, height)) return false;
  // A heap limit of 0 means no limit. The product is taken in 64 bits, since four bytes per pixel
  // can pass the 32-bit range.
  const size_t heap_limit = CoreAllocator::HeapLimit();
  return heap_limit == 0 || int64_t{width} * height * 4 <= int64_t(heap_limit);
}

Status ImageFrameBuilder::DecodeAvailable(ImageContentProvider* provider) {
  if (status_.IsError()) return status_;
  int32_t previous_length = 0;
  for (;;) {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    bool more = false;
    const Status got = provider->GetData(&data, &length, &more);
    if (got.IsError()) {
      // Only running out of memory is kept as a failure of the pass; after another provider error
      // the status is still OK and a later call can try again.
      if (got == STATUS_NO_MEMORY) status_ = got;
      return status_;
    }
    int32_t left = 0;
    if (length > 0) {
      // The buffer was grown but holds no more than before, so decoding the same bytes again would
      // loop without progress.
      if (length == previous_length) return STATUS_OK;
      const bool more_coming = !provider->IsLoaded() || more;
      left = decoder_->Decode(data, length, more_coming ? 1 : 0);
      image_->NotifyChanged();
      if (left < 0) {
        // An error after the last row of a frame still completes the image.
        PortBitmap* bitmap = CurrentBitmap();
        // OnImageDone has to run before status_ takes the error, because it returns at once when
        // status_ is already an error.
        if (left != -2 && bitmap && bitmap->GetHeight() == rows_written_) OnImageDone();
        status_ = Status(left);
        return status_;
      }
      left = std::min(left, length);
      // While more data is coming, unused bytes stay with the provider: 4096 bytes with 96 left
      // consumes 4000. At the end of the data the rest is consumed too, as nothing can follow to
      // complete it.
      provider->Consume(more_coming ? length - left : length);
    }
    if (provider->IsLoaded() && !more) image_->SetFlags(IMAGE_DATA_CONSUMED);
    if (!more) return status_;
    previous_length = length;
    // The loop goes on only when the decoder used nothing at all: it needs a longer run of bytes
    // than the buffer holds. After any progress the step ends here.
    if (length <= 0 || left != length) return status_;
    const Status grown = provider->GrowBuffer();
    if (grown.IsError()) return grown;
  }
}

Status ImageFrameBuilder::StartFirstFrame(const ImageFrameInfo* info) {
  const int32_t bits = info->palette ? PaletteBits(info->paletteCount) : 0;
  PortBitmap* made = nullptr;
  RETURN_IF_ERROR(PortBitmap::Create(&made, info->width, info->height, info->alpha != 0,
                                     info->transparent != 0, uint32_t(info->transparentIndex),
                                     bits > 0, false));
  if (!made) return STATUS_NO_MEMORY;
  Own<PortBitmap> bitmap(made);
  if (info->palette && bitmap->Supports(2)) {
    (void)bitmap->SetPalette(info->palette, std::clamp(info->paletteCount, 0, 256));
  }
  // The image's own size comes from the source being replaced, so it must be read before
  // SetSource; the frame may be smaller than the image and lies at frame_.
  ImageSource* before = image_->Source();
  Own<StillImageSource> still = MakeOwn<StillImageSource>(
      std::move(bitmap), frame_, before->Width(), before->Height(), info->transparent != 0,
      info->alpha != 0, info->interlaced != 0, info->bitsPerPixel, info->bottomUp != 0);
  if (!still) return STATUS_NO_MEMORY;
  bitmap_ = still->Bitmap();
  image_->SetSource(std::move(still));
  // Accounted once the source holds the bitmap, so a failure leaves no bytes behind.
  image_->AddMemory(info->width, info->height, info->transparent != 0, info->alpha != 0, bits > 0,
                    false);
  return STATUS_OK;
}

Status ImageFrameBuilder::OnFrameStart(const ImageFrameInfo* info) {
  if (status_.IsError()) return status_;
  rows_written_ = 0;
  if (!IsFrameSizeAllowed(info->width, info->height)) {
    status_ = STATUS_BAD_FORMAT;
    return status_;
  }
  if (frame_count_ == 0) {
    frame_ = PixelRect{info->left, info->top, info->width, info->height};
    status_ = StartFirstFrame(info);
  } else {
    status_ = StartLaterFrame(info);
  }
  if (status_.IsError()) return status_;
  // Stored only after StartLaterFrame, which still needs these values for the frame before this
  // one.
  previous_disposal_ = info->disposal;
  previous_delay_ = info->delay;
  previous_replace_ = info->replace;
  ++frame_count_;
  indexed_rows_ = info->palette != nullptr;
  return status_;
}

AnimatedImageSource* ImageFrameBuilder::Animation() const {
  if (image_->Source()->GetType() != 4) return nullptr;
  return static_cast<AnimatedImageSource*>(image_->Source());
}

// The frame just decoded joins the animation; it is counted once the
// animation holds it, so every frame's bytes are in the image's total.
Status ImageFrameBuilder::AddDecodedFrame() {
  AnimatedImageSource* animation = Animation();
  if (!animation || !later_bitmap_) return STATUS_ERROR;
  PortBitmap* bitmap = later_bitmap_.get();
  // Read before AddFrame, which may take the bitmap out of later_bitmap_.
  const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
  const bool transparent = bitmap->IsTransparent(), alpha = bitmap->HasAlpha(),
             indexed = later_indexed_;
  const Status added = animation->AddFrame(later_bitmap_, frame_, previous_delay_,
                                           previous_disposal_, previous_replace_ != 0);
  later_bitmap_.reset();  // a failure leaves the bitmap here: it goes
  bitmap_ = nullptr;
  if (added.IsError()) return added;
  image_->AddMemory(width, height, transparent, alpha, indexed, true);
  return STATUS_OK;
}

Status ImageFrameBuilder::StartLaterFrame(const ImageFrameInfo* info) {
  // From the third frame on, the frame before is still waiting in later_bitmap_. It is added
  // before frame_ and later_indexed_ are overwritten, as they still describe it.
  if (frame_count_ >= 2) RETURN_IF_ERROR(AddDecodedFrame());
  const PixelRect rect{info->left, info->top, info->width, info->height};
  const int32_t bits = info->palette ? PaletteBits(info->paletteCount) : 0;
  PortBitmap* made = nullptr;
  if (DisplayBitmapHelpers* helpers = DisplayBitmapHelpers::Get()) {
    made = helpers->CreateOffscreenBitmap(info->width, info->height, info->transparent != 0,
                                          info->alpha != 0, uint32_t(info->transparentIndex), bits);
  } else {
    RETURN_IF_ERROR(PortBitmap::Create(&made, info->width, info->height, info->alpha != 0,
                                       info->transparent != 0, uint32_t(info->transparentIndex),
                                       bits > 0, false));
  }
  if (!made) return STATUS_NO_MEMORY;
  Own<PortBitmap> bitmap(made);
  if (info->palette && bitmap->Supports(2)) {
    (void)bitmap->SetPalette(info->palette, std::clamp(info->paletteCount, 0, 256));
  }
  // The second frame turns the still image into an animation, using the first frame's timing and
  // the loop count as reported so far. The new bitmap already exists by then, so failing to make
  // it leaves the still source in place.
  if (frame_count_ == 1) {
    RETURN_IF_ERROR(AnimatedImageSource::CreateFromStill(image_, loop_count_, previous_disposal_,
                                                         previous_delay_, previous_replace_ != 0,
                                                         info->globalPalette != 0));
  }
  frame_ = rect;
  later_bitmap_ = std::move(bitmap);
  later_indexed_ = bits > 0;
  bitmap_ = later_bitmap_.get();
  return STATUS_OK;
}

StillImageSource* ImageFrameBuilder::FirstFrameSource() const {
  if (frame_count_ != 1 || image_->Source()->GetType() != 3) return nullptr;
  return static_cast<StillImageSource*>(image_->Source());
}

// The still source may have been given another bitmap since the frame began.
PortBitmap* ImageFrameBuilder::CurrentBitmap() const {
  if (frame_count_ == 1) {
    StillImageSource* still = FirstFrameSource();
    return still ? still->Bitmap() : nullptr;
  }
  return bitmap_;
}

void ImageFrameBuilder::OnLineReady(const void* pixels, int32_t line, int32_t repeat) {
  if (status_.IsError() || frame_count_ == 0) return;
  StillImageSource* still = FirstFrameSource();
  PortBitmap* bitmap = CurrentBitmap();
  if (!bitmap) return;
  // Only the first frame fills the rows below with copies; a later frame gets just the row itself.
  if (frame_count_ > 1 && repeat > 1) repeat = 1;
  const int32_t count =
      line < 0 ? 0 : std::max(0, std::min<int32_t>(repeat, bitmap->GetHeight() - line));
  for (int32_t i = 0; i < count; ++i) {
    if (indexed_rows_) {
      (void)bitmap->SetLineIndexed(static_cast<const uint8_t*>(pixels), line + i);
    } else {
      (void)bitmap->SetLine(static_cast<const uint32_t*>(pixels), line + i);
    }
  }
  rows_written_ += count;
  if (still && count > 0) still->RowsWritten(line, count);
}

int32_t ImageFrameBuilder::OnSize(int32_t width, int32_t height) {
  if (status_.IsOk()) {
    const Status set = image_->SetSizeOnly(width, height);
    if (set.IsError()) status_ = set;
  }
  // The answer is 1 even on failure; the error waits in status_, where OnFrameStart and
  // DecodeAvailable return it.
  return 1;
}

void ImageFrameBuilder::OnImageDone() {
  if (status_.IsError()) return;
  // No further frame start will add the last frame of an animation, so it is added here. A single
  // frame is already in its still source.
  if (frame_count_ > 1) {
    status_ = AddDecodedFrame();
    if (status_.IsError()) return;
  }
  bitmap_ = nullptr;
  image_->MarkFullyDecoded();
}
