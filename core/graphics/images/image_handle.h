// ImageHandle: what every user of an image holds. A value: copies share one
// ImageData and each holds one reference on it. Every query of an empty
// handle answers as an image that knows nothing (transparent, interlaced,
// 0 and null).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

class ImageContentProvider;
class ImageData;
class ImageListener;
class PortBitmap;

class ImageHandle {
 public:
  ImageHandle() = default;
  explicit ImageHandle(ImageData* image) { SetRep(image); }
  ImageHandle(const ImageHandle& other) { SetRep(other.image_); }
  ImageHandle& operator=(const ImageHandle& other) {
    SetRep(other.image_);
    return *this;
  }
  virtual ~ImageHandle() { SetRep(nullptr); }

  // The owners' half of data arrival: a decode step, then the listeners
  // learn of a failure. Both answer 0.
  virtual int32_t OnMoreData(ImageContentProvider* provider);
  virtual int32_t OnLoadAll(ImageContentProvider* provider);

  void SetRep(ImageData* image);
  ImageData* Rep() const { return image_; }

  bool IsEmpty() const { return image_ == nullptr; }
  int32_t Width() const;
  int32_t Height() const;
  bool IsFullyDecoded() const;
  bool IsFailed() const;
  bool IsNoMemory() const;
  bool IsColorFill() const;
  [[nodiscard]] Status IncVisible(ImageListener* listener);
  void DecVisible(ImageListener* listener);
  // A bitmap handed out stays locked until ReleaseBitmap or DecBitmapLock.
  PortBitmap* GetBitmap(ImageListener* listener);
  PortBitmap* GetEffectBitmap(int32_t effect_flags, int32_t amount, ImageListener* listener);
  void ReleaseBitmap();
  void DecBitmapLock();
  int32_t GetLastDecodedLine() const;
  int32_t GetFirstDecodedLine() const;
  bool IsBottomUp() const;
  bool IsInterlaced() const;
  bool IsTransparent() const;
  int32_t BitsPerPixel() const;
  void GetOffset(int32_t* x, int32_t* y) const;
  bool ReplaceBitmap(PortBitmap* bitmap);
  PortBitmap* GetTileBitmap(ImageListener* listener, int32_t width, int32_t height);
  void ReleaseTileBitmap();
  PortBitmap* GetEffectTileBitmap(int32_t effect_flags, int32_t amount, int32_t columns, int32_t rows);
  void ReleaseEffectTileBitmap();
  bool IsAnimated() const;
  int32_t GetAnimationDelay(ImageListener* listener) const;
  int32_t AdvanceAnimation(ImageListener* listener);
  PixelRect GetAnimationUpdateRect(ImageListener* listener) const;
  void SyncAnimation(ImageListener* listener, ImageListener* from_listener);
  void PeekImageDimension();

 private:
  ImageData* image_ = nullptr;
};
