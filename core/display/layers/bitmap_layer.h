// BitmapLayer: the bitmap content of one layer of the embedding screen. It
// copies a rectangle of its source into the RGB565 screen buffer at the
// place and scale of the layer's transform, copying, blending per pixel or
// at a constant alpha by the layer's opacity and the source's format.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/display/layers/layer_transform.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/pixel_rect.h"

class ImageHandle;
class ImageListener;

// What a layer copies from: an image or a bitmap of the embedding layer.
class LayerSource {
 public:
  virtual ~LayerSource() = default;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual bool IsImage() = 0;
  // The kind of a source that is not an image: 2 is 16-bit, 3 is 24-bit,
  // others 32-bit.
  virtual int32_t GetKind() { return 0; }
  // Describes the pixels (data, width, height, stride and, for an image,
  // its store's format), held until ReleasePixels; false without pixels.
  virtual bool LockPixels(PixelBuffer* out) = 0;
  virtual void ReleasePixels() = 0;
};

// An image as a layer source: its bitmap, locked for the given listener
// while a layer renders it.
class ImageLayerSource : public LayerSource {
 public:
  ImageLayerSource(ImageHandle* image, ImageListener* listener)
      : image_(image), listener_(listener) {}
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  bool IsImage() override { return true; }
  bool LockPixels(PixelBuffer* out) override;
  void ReleasePixels() override;

 private:
  ImageHandle* image_;
  ImageListener* listener_;
  bool locked_ = false;
};

// The screen buffer's current size, which a layer renders into.
class LayerScreen {
 public:
  virtual ~LayerScreen() = default;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
};

class BitmapLayer {
 public:
  // Render modes.
  static constexpr int32_t RENDER_FADED = 1;   // at a fifth of the opacity
  static constexpr int32_t RENDER_VEILED = 2;  // under a white veil
  static constexpr uint32_t VEIL_COLOR = 0x1EFFFFFF;
  static constexpr uint32_t SCREEN_FORMAT = 3;

  explicit BitmapLayer(LayerScreen* screen) : screen_(screen) {}
  virtual ~BitmapLayer() = default;

  // The source stays the caller's. The source rectangle becomes the whole
  // source and the blend parameters are cleared.
  virtual void SetSource(LayerSource* source);
  virtual Status Init(LayerSource* source, const PixelRect& source_rect);
  virtual void SetSourceProvider(void* provider) { provider_ = provider; }
  virtual void* GetSourceProvider() const { return provider_; }
  // data: the screen buffer's RGB565 pixels at its current size.
  virtual void Render(uint8_t* data, const LayerTransform& transform, int32_t opacity,
                      int32_t mode);
  virtual void SetPosition(int32_t x, int32_t y, int32_t z);
  virtual void GetPosition(int32_t* x, int32_t* y, int32_t* z) const;
  virtual void SetSourceRect(const PixelRect& rect) { sourceRect_ = rect; }
  virtual const PixelRect& GetSourceRect() const { return sourceRect_; }
  virtual void SetDestSize(int32_t width, int32_t height);
  virtual PainterPoint* DestSizeAddress() { return &destSize_; }

  const BlendInfo& GetBlend() const { return blend_; }

 private:
  void SetTarget(uint8_t* data);
  uint32_t SourceFormat(const PixelBuffer& pixels);

  LayerScreen* screen_;
  PixelRect sourceRect_;
  PainterPoint destSize_;
  int32_t position_[3] = {};
  LayerSource* source_ = nullptr;
  void* provider_ = nullptr;
  // The constant alpha rides in the top byte of fillColor.
  BlendInfo blend_;
  PixelBuffer target_;
};
