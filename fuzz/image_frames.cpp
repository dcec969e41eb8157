// Byte-coded decoder reports through the frame builder: sizes, frames with
// random rectangles, kinds and palettes, rows with repeats, loop counts, the
// end and failures, arriving in parts and mixed with bitmap requests, with
// the last listener leaving and coming back, with bitmaps replaced, and
// animations played by one or two cursors.
// Every row stays inside its bitmap (the sanitizers watch), and once the
// image is released no bytes, bitmaps or list entries remain.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/graphics/images/image_content_provider.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_decoder_listener.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "fuzz/fuzz_support.h"

namespace {

// The provider reports this content type and Manager registers the factory under the same value,
// which is what ties the input to ByteCodedDecoder.
constexpr int32_t FUZZ_TYPE = 91;

// Commands: an op byte, then its fixed parameters. An incomplete command
// waits for more bytes.
class ByteCodedDecoder final : public ImageDecoder {
 public:
  void SetListener(ImageDecoderListener* listener) override { listener_ = listener; }
  // Returns how many bytes at the tail stay unread, or a negative value on failure. The last
  // argument is ignored, so a command cut off by the end of the input is left over, not reported
  // as an error.
  int32_t Decode(const uint8_t* data, int32_t length, int32_t) override {
    int32_t at = 0;
    while (at < length) {
      const uint8_t op = data[at] % 7;
      // Lengths count the op byte itself: 12 for op 1 means parameters p[0] to p[10]. A case that
      // reads another parameter needs its entry raised, or it reads past the length check below.
      static constexpr int32_t SIZES[7] = {3, 12, 4, 2, 1, 2, 1};
      if (at + SIZES[op] > length) break;
      const uint8_t* p = data + at + 1;
      at += SIZES[op];
      switch (op) {
        case 0:
          (void)listener_->OnSize(p[0] * 2, p[1] * 2);
          break;
        case 1: {
          for (int i = 0; i < 768; ++i) palette_[i] = uint8_t(i * 7 + p[0]);
          ImageFrameInfo info;
          // Signed offsets run from -128 to 127 while width and height run from 0 to 255, so a
          // frame may start left of or above the image, stick out of it or be empty.
          info.left = int8_t(p[0]);
          info.top = int8_t(p[1]);
          info.width = p[2];
          info.height = p[3];
          info.transparent = p[4] & 1;
          info.alpha = (p[4] >> 1) & 1;
          info.interlaced = (p[4] >> 2) & 1;
          info.bottomUp = (p[4] >> 3) & 1;
          info.replace = (p[4] >> 4) & 1;
          info.disposal = p[5] % 4;
          info.delay = p[6];
          info.palette = (p[7] & 1) ? palette_ : nullptr;
          info.paletteCount = p[8] + 1;
          info.transparentIndex = p[9];
          info.bitsPerPixel = p[10] % 33;
          // Rows may come in a later Decode call, so the kind of the latest frame is kept for op 2
          // to pick indices or colors.
          indexed_ = info.palette != nullptr;
          (void)listener_->OnFrameStart(&info);
          break;
        }
        case 2: {
          uint32_t colors[256];
          uint8_t indices[256];
          // A frame is at most 255 wide, so 256 entries cover a full row in either form. A p[2] of
          // 0x80 gives the color 0x80808080 or the index 0x80.
          for (int i = 0; i < 256; ++i) {
            colors[i] = uint32_t(p[2]) * 0x01010101u;
            indices[i] = p[2];
          }
          // Lines are even numbers from -256 to 254 and repeats run from -2 to 17, so rows outside
          // the frame and senseless repeats are both reported. For example, p[0] = 0xFF gives line
          // -2.
          listener_->OnLineReady(indexed_ ? static_cast<const void*>(indices) : colors,
                                 int8_t(p[0]) * 2, int32_t(p[1] % 20) - 2);
          break;
        }
        case 3:
          listener_->SetLoopCount(p[0]);
          break;
        case 4:
          listener_->OnImageDone();
          break;
        case 5:
          return (p[0] & 1) ? -2 : -1;
        case 6:
          return length - at;  // leaves the rest for the next call
      }
    }
    return length - at;
  }

 private:
  ImageDecoderListener* listener_ = nullptr;
  uint8_t palette_[768] = {};
  bool indexed_ = false;
};

class ByteCodedFactory final : public ImageDecoderFactory {
 public:
  ImageDecoder* CreateDecoder(ImageDecoderListener* listener) override {
    ImageDecoder* decoder = new (std::nothrow) ByteCodedDecoder();
    // Decode uses the listener without a null test, so it must be set before the decoder is handed
    // out.
    if (decoder) decoder->SetListener(listener);
    return decoder;
  }
  int32_t PeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) override {
    // These are the same two bytes Decode later reads as commands, so the peeked size, 1 to 256 a
    // side, can disagree with what OnSize reports.
    if (length < 2) return -1;
    *width = data[0] + 1;
    *height = data[1] + 1;
    return 1;
  }
  int32_t CheckType(const uint8_t*, int32_t) override { return 1; }
};

// The input arrives 24 bytes at a time.
class ArrivingProvider final : public ImageContentProvider {
 public:
  ArrivingProvider(const uint8_t* data, int32_t length) : data_(data), length_(length) {}
  // Stops at the full length: 60 bytes arrive as 24, 48, then 60.
  void ArriveMore() { arrived_ = arrived_ + 24 < length_ ? arrived_ + 24 : length_; }
  Status GetData(const uint8_t** data, int32_t* length, bool* more) override {
    *data = data_ + position_;
    *length = arrived_ - position_;
    *more = false;
    return STATUS_OK;
  }
  Status GrowBuffer() override { return STATUS_ERROR; }
  void Consume(int32_t count) override {
    fuzz::Check(count >= 0 && position_ + count <= arrived_);
    position_ += count;
  }
  int32_t GetContentType() override { return FUZZ_TYPE; }
  void SetContentType(int32_t) override {}
  // Only the read position goes back. Bytes that have arrived stay, so a restarted decode gets
  // them all at once.
  void Rewind() override { position_ = 0; }
  bool IsSameSource(ImageContentProvider* other) override { return other == this; }
  bool IsLoaded() override { return arrived_ == length_; }

 private:
  const uint8_t* data_;
  int32_t length_;
  int32_t arrived_ = 0;
  int32_t position_ = 0;
};

struct Listener final : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status status) override {
    fuzz::Check(status == STATUS_NO_MEMORY || status == STATUS_ERROR);
  }
};

// Built on the first call and kept for the whole process, so each input must leave it empty and
// with the same cache limit for the next.
ImageManagerImpl* Manager() {
  static ImageManagerImpl* manager = [] {
    MemoryBitmap::Install();
    Own<ImageDecodeScheduler> none;
    ImageManagerImpl* made = ImageManagerImpl::Create(none);
    Own<ImageDecoderFactory> factory = MakeOwn<ByteCodedFactory>();
    fuzz::Check(made && made->RegisterFactory(factory, FUZZ_TYPE, false) == STATUS_OK);
    made->SetCacheLimit(1 << 20, 0);
    return made;
  }();
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At least two bytes remain after the choices byte, enough for PeekSize. At most 4095 remain,
  // which arrive within 171 rounds, under the loop's 200.
  if (size < 3 || size > 4096) return 0;
  ImageManagerImpl* manager = Manager();
  const int64_t bitmaps = MemoryBitmap::Live();
  const uint8_t choices = data[0];
  // Provider and listener are passed by address, so they are declared outside the block that holds
  // the image handle and outlive it.
  ArrivingProvider provider(data + 1, int32_t(size - 1));
  Listener listener;
  {
    ImageHandle image = manager->GetImageForProvider(&provider);
    fuzz::Check(!image.IsEmpty());
    fuzz::Check(image.IncVisible(&listener) == STATUS_OK);
    for (int round = 0; round < 200 && !image.IsFailed() && !image.IsFullyDecoded(); ++round) {
      provider.ArriveMore();
      (void)image.OnMoreData(&provider);
      if (PortBitmap* bitmap = image.GetBitmap(&listener)) {
        fuzz::Check(bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0);
        // A frame's top is at most 127, so its last row can lie below the image's own height by
        // the bitmap's height added to that.
        fuzz::Check(image.GetLastDecodedLine() <=
                    std::max(image.Height(), 127 + bitmap->GetHeight()));
        const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
        image.ReleaseBitmap();
        if (round % 7 == 3 && (choices & 0x80)) {
          Own<MemoryBitmap> replacement = MemoryBitmap::Make(width, height, true, false, 0, false);
          // On success the image owns the replacement and the local owner must let go, or it would
          // be freed twice. On refusal the owner frees it.
          if (replacement && image.ReplaceBitmap(replacement.get())) (void)replacement.release();
        }
      }
      if (image.IsAnimated()) {
        // Playback while frames still arrive, with a second cursor now and then.
        (void)image.GetAnimationDelay(&listener);
        (void)image.AdvanceAnimation(&listener);
        const PixelRect update = image.GetAnimationUpdateRect(&listener);
        // OnSize reports at most 255 * 2 = 510 a side, so a larger update rectangle could not lie
        // within the image.
        fuzz::Check(update.IsEmpty() || (update.width <= 512 && update.height <= 512));
        if ((choices & 0x40) && round % 3 == 1) {
          Listener other;
          if (image.IncVisible(&other) == STATUS_OK) {
            image.SyncAnimation(&other, &listener);
            if (image.GetBitmap(&other)) image.ReleaseBitmap();
            if (PortBitmap* tile = image.GetTileBitmap(&other, 40, 40))
              fuzz::Check(tile->GetWidth() > 0);
            image.ReleaseTileBitmap();
            // The second cursor's listener ends with this block, so it must be taken off the image
            // first.
            image.DecVisible(&other);
          }
        }
      }
      // With choices 0x10, round 4 passes, while round 9 tests bit 1 and does not.
      if ((choices >> (round % 8)) & 1 && round % 5 == 4) {
        image.DecVisible(&listener);  // drops a half decode
        fuzz::Check(image.IncVisible(&listener) == STATUS_OK);
      }
      // Short inputs are loaded early but keep running to round 101, which gives animations time
      // to play on.
      if (provider.IsLoaded() && round > 100) break;
    }
    image.DecVisible(&listener);
    // A zero limit pushes out what the cache still holds, so the byte count can be checked. The
    // usual limit then returns for the next input.
    manager->SetCacheLimit(0, 0);
    manager->SetCacheLimit(1 << 20, 0);
    fuzz::Check(manager->BytesInUse() == 0);
  }
  // Checked after the block closes, because the handle has to be gone before the lists can be
  // empty.
  for (int32_t list = 0; list < 5; ++list) fuzz::Check(manager->ListCount(list) == 0);
  fuzz::Check(MemoryBitmap::Live() == bitmaps);
  return 0;
}
