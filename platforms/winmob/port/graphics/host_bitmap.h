// HostBitmap: the bitmap the embedding layer hands to the host: a section in
// a memory context that the front end draws with GDI, holding its own
// pixels or standing for a core image (a skin image) attached to it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "wince/gdi.h"

class ImageHandle;
class PortBitmap;

// A bitmap size; -1 stands for 1 when a section is made.
struct HostBitmapSize {
  int32_t width = 0;
  int32_t height = 0;
};

class HostBitmap {
 public:
  // STATUS_NO_MEMORY with out null when memory runs out.
  static Status Create(Own<HostBitmap>* out);

  HostBitmap() = default;
  HostBitmap(const HostBitmap&) = delete;
  HostBitmap& operator=(const HostBitmap&) = delete;

  // Deletes the bitmap: the host gives it back this way.
  virtual void Release();
  virtual ~HostBitmap();
  // Four bytes a pixel, every pixel the colour (0xAARRGGBB); 0, or -1.
  virtual int32_t CreateFilled(HostBitmapSize size, uint32_t color);
  // Rows of width × bytes_per_pixel bytes, one after another; 0, or -1.
  virtual int32_t CreateFromPixels(HostBitmapSize size, const uint8_t* pixels,
                                   int32_t bytes_per_pixel);
  // A new section unless the size is the same and no image is attached.
  virtual int32_t Recreate(HostBitmapSize size, const uint8_t* pixels, int32_t bytes_per_pixel);
  virtual void Reserved5() {}
  virtual int64_t ByteSize(int32_t width, int32_t height);
  virtual int32_t GetBytesPerPixel() { return bytes_per_pixel_; }
  virtual int32_t Reserved8() { return 0; }
  virtual int32_t Reserved9() { return 0; }
  virtual void Reserved10() {}
  virtual HostBitmapSize GetSize() { return HostBitmapSize{width_, height_}; }
  virtual uint8_t* GetPixels() { return pixels_; }
  virtual int32_t Reserved13() { return 0; }
  virtual void Reserved14() {}
  virtual int32_t Reserved15() { return -1; }
  virtual void Fill(uint32_t color);
  // The bytes copied: 0 unless the other has this size.
  virtual int64_t CopyFrom(HostBitmap* other);
  virtual wince::HDC GetDeviceContext() { return context_; }

  // Bytes from one row of the section to the next (rows are padded to four
  // bytes); 0 without a section.
  int32_t GetStride() const { return stride_; }
  // Stands for the image from now on; the section goes. -1 for an empty
  // image, -2 when memory runs out.
  [[nodiscard]] Status AttachImage(const ImageHandle* image);
  ImageHandle* GetAttachedImage() const;
  bool HasAttachedImage() const { return GetAttachedImage() != nullptr; }
  // The attached image's store format, else 3, 1 or 8 by bytes per pixel.
  uint32_t GetPixelFormat() const;

 private:
  int32_t CreateSection(HostBitmapSize size, int32_t bytes_per_pixel);
  void ReleaseSection();

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bytes_per_pixel_ = 0;
  int32_t stride_ = 0;
  uint8_t* pixels_ = nullptr;
  wince::HDC context_ = nullptr;
  wince::HBITMAP section_ = nullptr;
  wince::HGDIOBJ previous_bitmap_ = nullptr;
  Own<ImageHandle> image_;
  PortBitmap* image_bitmap_ = nullptr;  // locked while attached
};
