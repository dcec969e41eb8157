/*
 * Records the image a filter reads and trims a source and a destination rectangle together so that
 * both stay within their images. SetInput borrows the surface's pixels, so it must run again once
 * the surface gets new ones. ClipToInput then clips the two axes independently.
 */
#include "core/graphics/raster/raster_filter.h"

#include <algorithm>

#include "core/graphics/raster/raster_surface.h"

void RasterFilter::SetInput(RasterSurface* surface, bool alpha_only) {
  inputPixels = surface->GetPixels();
  inputWidth = surface->GetWidth();
  inputHeight = surface->GetHeight();
  inputBytesPerLine = surface->GetBytesPerLine();
  alphaOnly = alpha_only;
}

namespace {

// One axis: source and destination starts and the length, in 64 bits.
bool ClipAxis(int64_t* src, int64_t* dst, int64_t* length, int64_t src_size, int64_t dst_size) {
  // What is cut from one side moves the other along: source -3, destination 5, length 10 become 0,
  // 8 and 7.
  if (*src < 0) {
    *dst -= *src;
    *length += *src;
    *src = 0;
  }
  if (*dst < 0) {
    *src -= *dst;
    *length += *dst;
    *dst = 0;
  }
  if (*src >= src_size || *dst >= dst_size) return false;
  *length = std::min({*length, src_size - *src, dst_size - *dst});
  // The cuts above can leave a zero or negative length.
  return *length > 0;
}

}  // namespace

int32_t RasterFilter::ClipToInput(int32_t* src_x, int32_t* src_y, int32_t* dst_x, int32_t* dst_y, int32_t* width,
                                  int32_t* height, int32_t dst_width, int32_t dst_height, bool use_offset) const {
  int64_t sx = *src_x, sy = *src_y, dx = *dst_x, dy = *dst_y, w = *width, h = *height;
  if (use_offset) {
    // A positive offset moves the destination right; a negative one moves the source start
    // instead, so -4 adds 4 to sx.
    if (inputOffsetX > 0) dx += inputOffsetX; else sx -= inputOffsetX;
    if (inputOffsetY > 0) dy += inputOffsetY; else sy -= inputOffsetY;
  }
  const bool x_left = ClipAxis(&sx, &dx, &w, inputWidth, dst_width);
  const bool y_left = ClipAxis(&sy, &dy, &h, inputHeight, dst_height);
  auto narrow = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  *src_x = narrow(sx);
  *src_y = narrow(sy);
  *dst_x = narrow(dx);
  *dst_y = narrow(dy);
  *width = narrow(w);
  *height = narrow(h);
  return x_left && y_left ? 0 : -1;
}
