// ImageSource: the decoded content of an image, told apart by GetType.
// Empty (0, one shared instance) and size-only (1) sources hold no pixels;
// bitmap (2), still (3) and animated (4) sources hold bitmaps. The slot
// order is fixed; every slot answers as an empty source does unless a kind
// says otherwise.
//
// Core thread only.
#pragma once

#include <cstdint>

class ImageListener;
class PortBitmap;

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual int32_t GetType() const = 0;
  virtual void GetOffset(int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
  }
  virtual PortBitmap* GetBitmap(ImageListener*) { return nullptr; }
  virtual int32_t Width() { return 0; }
  virtual int32_t Height() { return 0; }
  virtual bool IsTransparent() { return true; }
  virtual bool IsInterlaced() { return true; }
  virtual int32_t FrameCount() { return 0; }
  virtual int32_t BitsPerPixel() { return 0; }
  virtual int32_t LastDecodedLine() { return 0; }
  // Takes the bitmap when the kind keeps a replaceable frame; otherwise the
  // caller keeps it.
  virtual bool ReplaceBitmap(PortBitmap*) { return false; }
  virtual void SyncAnimation(ImageListener*, ImageListener*) {}
  virtual PortBitmap* GetTileBitmap(ImageListener*, int32_t, int32_t) { return nullptr; }
  virtual void ReleaseTileBitmap() {}
  virtual PortBitmap* GetEffectBitmap(PortBitmap*, int32_t, int32_t) { return nullptr; }
  virtual void ReleaseEffectBitmap() {}
  virtual PortBitmap* GetEffectTileBitmap(int32_t, int32_t, int32_t, int32_t) { return nullptr; }
  virtual void ReleaseEffectTileBitmap() {}
  virtual bool IsBottomUp() { return false; }
  virtual int32_t FirstDecodedLine() { return 0; }
};

// Stands in for every image that knows nothing yet.
class EmptyImageSource final : public ImageSource {
 public:
  int32_t GetType() const override { return 0; }
};

// What a header peek, a decoder's size report or a purge leaves.
class SizeOnlyImageSource final : public ImageSource {
 public:
  SizeOnlyImageSource(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t GetType() const override { return 1; }
  int32_t Width() override { return width_; }
  int32_t Height() override { return height_; }

 private:
  int32_t width_;
  int32_t height_;
};
