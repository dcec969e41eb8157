// A memory bitmap that hands out a software painter on its own pixels, as
// the port's bitmaps do, so that layers can paint into it. Install() makes
// it the maker behind PortBitmap::Create; the Nth create can be told to fail.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/recording_font_engine.h"

class PaintableBitmap : public MemoryBitmap {
 public:
  static void Install() {
    PortBitmap::SetMaker(&Make);
    fail_at_ = creates_ = 0;
  }
  static void FailNthCreate(int64_t n) {
    fail_at_ = n;
    creates_ = 0;
  }

  ~PaintableBitmap() override { painter_.Detach(); }
  PortPainter* GetPainter() override {
    painter_.Attach(pixel_store_);
    return &painter_;
  }
  void ReleasePainter() override { painter_.Detach(); }
  bool HasAlpha() override { return alpha_; }
  Status GetInitStatus() override { return STATUS_OK; }

 private:
  static Status Make(PortBitmap** out, int32_t width, int32_t height, bool alpha, bool transparent, uint32_t,
                     bool indexed, bool) {
    *out = nullptr;
    if (++creates_ == fail_at_ || indexed) return STATUS_NO_MEMORY;
    Own<PaintableBitmap> bitmap = MakeOwn<PaintableBitmap>();
    if (bitmap == nullptr) return STATUS_NO_MEMORY;
    bitmap->alpha_ = alpha;
    bitmap->pixel_store_ = PixelBuffer::Create(width, height, alpha || transparent ? 0 : 3, 0);
    if (bitmap->pixel_store_ == nullptr) return STATUS_NO_MEMORY;
    if (alpha || transparent) bitmap->pixel_store_->blitMode = BLIT_ALPHA;
    *out = bitmap.release();
    return STATUS_OK;
  }

  inline static int64_t fail_at_ = 0;
  inline static int64_t creates_ = 0;

  bool alpha_ = false;
  RecordingFontEngine fonts_;
  BitmapPainter painter_{&fonts_};
};
