// DruvBitmap: a bitmap the front end makes for its layers: empty when made,
// then given a size and filled with one colour. It holds a platform bitmap
// of 32-bit pixels with alpha once it has a size.
//
// Threads: the thread that makes the front end's direct calls.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/port_bitmap.h"

class DruvBitmap {
 public:
  // Larger bitmaps are no front-end images: 4096 x 4096 pixels at most.
  static constexpr int64_t MAX_PIXELS = int64_t{4096} * 4096;

  DruvBitmap() = default;
  virtual ~DruvBitmap() = default;
  DruvBitmap(const DruvBitmap&) = delete;
  DruvBitmap& operator=(const DruvBitmap&) = delete;

  // The bitmap becomes width x height of the colour (0xAARRGGBB): 0;
  // STATUS_OUT_OF_RANGE for a size that is not positive or past
  // MAX_PIXELS, -2 when memory runs out, the platform's failure else. A
  // failure keeps the pixels it had.
  [[nodiscard]] Status Fill(int32_t width, int32_t height, uint32_t colour);

  // Null while empty.
  PortBitmap* Pixels() const { return bitmap_.get(); }
  int32_t Width() const { return bitmap_ ? bitmap_->GetWidth() : 0; }
  int32_t Height() const { return bitmap_ ? bitmap_->GetHeight() : 0; }

 private:
  Own<PortBitmap> bitmap_;
};
