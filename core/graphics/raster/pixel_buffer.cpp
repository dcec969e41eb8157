/*
 * Describes blocks of pixels and copies, stretches, scrolls and fills rectangles in them. Create
 * allocates the record, pixels and palette, which Destroy frees; Init and MakeSubBuffer only fill
 * in a record over memory held elsewhere. Blit and StretchBlit trim the rectangle to the clip and
 * the source, moving both sides together, then give each row to a routine chosen by PixelFormat.
 * SetClip keeps the clip inside bounds, the part of the record backed by pixels, which is why
 * Scroll may read outside the clip but not outside bounds.
 */
#include "core/graphics/raster/pixel_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/port/compositor_view.h"

namespace {

// The largest pixel block a buffer may own.
constexpr int64_t MAX_PIXEL_BYTES = INT32_MAX;

}  // namespace

// Stores data and palette as given, without copying them. The clip and bounds start as the full
// size, and the pixel size for the format is returned.
int32_t PixelBuffer::Init(int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* data,
                          uint8_t* palette, PixelBuffer* out) {
  *out = PixelBuffer{};
  out->data = data;
  out->width = width;
  out->height = height;
  out->stride = stride;
  out->format = format;
  out->palette = palette;
  out->bytesPerPixel = PixelFormat::BytesPerPixel(format);
  out->clip = PixelRect{0, 0, width, height};
  out->bounds = out->clip;
  return out->bytesPerPixel;
}

PixelBuffer* PixelBuffer::Create(int32_t width, int32_t height, uint32_t format, int32_t palette_entries) {
  if (width < 0 || height < 0 || palette_entries < 0) return nullptr;
  int64_t stride = int64_t{width} * PixelFormat::BytesPerPixel(format);
  int64_t bytes = stride * height;
  // A palette takes 3 bytes per entry, so 256 entries need 768 bytes.
  if (stride > INT32_MAX || bytes > MAX_PIXEL_BYTES || int64_t{palette_entries} * 3 > MAX_PIXEL_BYTES) {
    return nullptr;
  }
  auto* buffer = static_cast<PixelBuffer*>(CoreAlloc(sizeof(PixelBuffer)));
  if (!buffer) return nullptr;
  // At least one byte, so that an empty buffer still owns a block.
  auto* data = static_cast<uint8_t*>(CoreAlloc(static_cast<size_t>(std::max<int64_t>(bytes, 1))));
  uint8_t* palette = nullptr;
  if (data && palette_entries) palette = static_cast<uint8_t*>(CoreAlloc(size_t{3} * palette_entries));
  // The palette is still null on either failure: it is requested only once data exists, so there
  // is no third block to free here.
  if (!data || (palette_entries && !palette)) {
    CoreFree(data);
    CoreFree(buffer);
    return nullptr;
  }
  // Turns the raw block into an object before Init assigns to it.
  new (buffer) PixelBuffer;
  Init(width, height, static_cast<int32_t>(stride), format, data, palette, buffer);
  return buffer;
}

// Meant for buffers from Create. A sub-buffer shares its parent's data and palette, so destroying
// it here would free the parent's memory, and destroying the parent leaves its sub-buffers
// dangling.
void PixelBuffer::Destroy(PixelBuffer** buffer) {
  if (!*buffer) return;
  CoreFree((*buffer)->data);
  CoreFree((*buffer)->palette);
  CoreFree(*buffer);
  *buffer = nullptr;
}

// Does no range check; the caller keeps x and y inside the buffer.
uint8_t* PixelBuffer::PixelAddress(int32_t x, int32_t y, int32_t* out_stride) const {
  *out_stride = stride;
  return data + int64_t{y} * stride + int64_t{x} * bytesPerPixel;
}

void PixelBuffer::SetClip(const PixelRect& rect) { PixelRect::Intersection(&clip, rect, bounds); }

void PixelBuffer::MakeSubBuffer(const PixelRect& rect, PixelBuffer* out) const {
  *out = *this;
  PixelRect inside;
  PixelRect::Intersection(&inside, rect, bounds);
  // Expresses the backed part in the sub-buffer's own coordinates. A rect at x = -5, 20 wide,
  // overlaps columns 0 to 14 of a wide parent and gets bounds starting at x = 5, so its first five
  // columns are never drawn.
  if (!inside.IsEmpty()) {
    inside.x -= rect.x;
    inside.y -= rect.y;
  }
  out->bounds = inside;
  if (data) out->data = data + int64_t{rect.y} * stride + int64_t{rect.x} * bytesPerPixel;
  out->width = rect.width;
  out->height = rect.height;
  // Adds up through nested sub-buffers, so the origin stays relative to the outermost one.
  out->originX = originX + rect.x;
  out->originY = originY + rect.y;
  // Must come after bounds is set, because SetClip intersects with it.
  out->SetClip(PixelRect{0, 0, rect.width, rect.height});
}

void PixelBuffer::Blit(const PixelBuffer& source, const BlendInfo* source_info, int32_t source_stride,
                       const PixelRect& rect, int32_t sx, int32_t sy) {
  if (!PixelRect::Intersects(rect, clip)) return;
  int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  int64_t src_x = sx, src_y = sy;
  // Columns cut on the left are skipped in the source too: rect.x = -3 with clip.x = 0 and sx = 5
  // starts reading at column 8, three columns narrower.
  if (x < clip.x) {
    src_x += clip.x - x;
    w -= clip.x - x;
    x = clip.x;
  }
  w = std::min(w, clip.Right() - x);
  if (src_x < -w) return;
  if (y < clip.y) {
    src_y += clip.y - y;
    h -= clip.y - y;
    y = clip.y;
  }
  h = std::min(h, clip.Bottom() - y);
  if (src_y < -h) return;
  if (src_x > source.width || src_y > source.height) return;
  // Source columns before 0 do not exist, so src_x = -4 moves the destination 4 to the right and
  // narrows the copy by 4.
  if (src_x < 0) {
    x -= src_x;
    w += src_x;
    src_x = 0;
  }
  // Also after dropping columns left of the source: never read past its
  // right edge or its last row.
  w = std::min<int64_t>(w, source.width - src_x);
  if (src_y < 0) {
    y -= src_y;
    h += src_y;
    src_y = 0;
  }
  h = std::min<int64_t>(h, source.height - src_y);
  if (w <= 0 || h <= 0) return;

  // Chosen once, as the formats stay the same for all rows.
  LineCopyFn copy = PixelFormat::GetCopyFn(this, source.format);
  // Row addresses step by the strides, held apart from the records the row
  // routine is given.
  uint8_t* to = data + y * stride + x * bytesPerPixel;
  const uint8_t* from = source.data + src_y * source_stride + src_x * source.bytesPerPixel;
  const int64_t to_step = stride, from_step = source_stride;
  for (int64_t row = 0; row < h; ++row, to += to_step, from += from_step) {
    copy(to, from, static_cast<int32_t>(w), source_info, this);
  }
}

namespace {

// How many destination pixels from position on, stepping by step, stay
// below limit (all 16.16).
int64_t StepsBelow(int64_t position, int64_t step, int64_t limit, int64_t wanted) {
  // Counts the start itself. From 0 with step 1.5 and limit 4, the positions 0, 1.5 and 3 fit,
  // giving 3. A zero step never leaves its position and would divide by zero below.
  if (position >= limit) return 0;
  if (step == 0) return wanted;
  return std::min(wanted, (limit - 1 - position) / step + 1);
}

}  // namespace

void PixelBuffer::StretchBlit(const PixelBuffer& source, const BlendInfo* source_info, int32_t source_stride,
                              const PixelRect& rect, const PixelRect& source_rect) {
  if (rect.IsEmpty() || source_rect.IsEmpty() || !PixelRect::Intersects(rect, clip)) return;
  const int64_t w0 = rect.width, h0 = rect.height;
  const int64_t qw = source_rect.width, qh = source_rect.height;
  int64_t x = rect.x, y = rect.y, w = w0, h = h0;
  // Converts the missing source columns to destination pixels. With source x = -10 and 100 columns
  // stretched to 200, k is -20, so x moves right by 20 and w shrinks by 20.
  if (source_rect.x < 0) {
    int64_t k = (int64_t{source_rect.x} * w0) / qw;
    x -= k;
    w += k;
  }
  if (source_rect.y < 0) {
    int64_t k = (int64_t{source_rect.y} * h0) / qh;
    y -= k;
    h += k;
  }
  // Source distance per destination pixel in 16.16, rounded down: 100 columns over 200 pixels give
  // 0x8000.
  const int64_t step_x = (qw << 16) / w0;
  const int64_t step_y = (qh << 16) / h0;
  int64_t fx = source_rect.x < 0 ? 0 : int64_t{source_rect.x} << 16;
  int64_t fy = source_rect.y < 0 ? 0 : int64_t{source_rect.y} << 16;
  // Each clipped destination pixel advances the source by one step, so the visible part keeps its
  // scale and alignment.
  if (x < clip.x) {
    int64_t d = clip.x - x;
    fx += d * step_x;
    x += d;
    w -= d;
  }
  if (y < clip.y) {
    int64_t d = clip.y - y;
    fy += d * step_y;
    y += d;
    h -= d;
  }
  w = std::min(w, clip.Right() - x);
  h = std::min(h, clip.Bottom() - y);
  if (w <= 0 || h <= 0) return;
  const int64_t last_x = (fx >> 16) + ((step_x * w) >> 16);
  // Scales the overshoot back to destination pixels. If 200 pixels would read 100 columns and the
  // source has 80, w loses 20 * 200 / 100 = 40.
  if (last_x > source.width) {
    if ((fx >> 16) >= source.width) return;
    w -= ((last_x - source.width) * w0) / qw;
  }
  const int64_t last_y = (fy >> 16) + ((step_y * h) >> 16);
  if (last_y > source.height) {
    if ((fy >> 16) >= source.height) return;
    h -= ((last_y - source.height) * h0) / qh;
  }
  // The shortening above is rounded; the exact bound keeps every column and
  // row read inside the source.
  w = StepsBelow(fx, step_x, int64_t{source.width} << 16, w);
  h = StepsBelow(fy, step_y, int64_t{source.height} << 16, h);
  if (w <= 0 || h <= 0) return;

  LineScaleFn scale = PixelFormat::GetScaleFn(this, source.format);
  for (int64_t i = 0; i < h; ++i) {
    uint8_t* to = data + (y + i) * stride + x * bytesPerPixel;
    // The integer part of fy picks one source row, so enlarging repeats rows and shrinking skips
    // some, without blending between them.
    const uint8_t* from = source.data + (fy >> 16) * source_stride;
    scale(to, from, static_cast<int32_t>(w), fx, step_x, source_info, this);
    fy += step_y;
  }
}

void PixelBuffer::Scroll(const PixelRect& rect, int32_t dx, int32_t dy) {
  // Writes stay inside the clip, reads inside bounds.
  PixelRect target;
  PixelRect::Intersection(&target, rect, clip);
  if (target.IsEmpty()) return;
  int64_t x = target.x, y = target.y, w = target.width, h = target.height;
  // The source of a pixel is at x - dx. With bounds.x = 0 and dx = 10, columns 0 to 9 have no
  // source and keep their content; the move starts at column 10.
  if (x - dx < bounds.x) {
    int64_t new_x = int64_t{bounds.x} + dx;
    w -= new_x - x;
    x = new_x;
  }
  w = std::min(w, bounds.Right() - (x - dx));
  if (w <= 0) return;
  if (y - dy < bounds.y) {
    int64_t new_y = int64_t{bounds.y} + dy;
    h -= new_y - y;
    y = new_y;
  }
  h = std::min(h, bounds.Bottom() - (y - dy));
  if (h <= 0) return;

  const int64_t bpp = bytesPerPixel;
  const int64_t row_bytes = w * bpp;
  auto address = [&](int64_t px, int64_t py) { return data + py * stride + px * bpp; };
  const int64_t adx = dx < 0 ? -int64_t{dx} : dx;
  // Rows that together fill the whole stride move as one block; the columns
  // between them then change too, so they must lie inside the clip.
  const int64_t span_left = std::min(x, x - dx);
  if (dx != 0 && stride == bpp * (w + adx) && span_left >= clip.x && span_left + w + adx <= clip.Right()) {
    // Runs from the first moved pixel to the last one of the bottom row. With 90 columns, dx = 10,
    // 4 bytes per pixel and stride 400, 50 rows take 20000 - 40 bytes.
    std::memmove(address(x, y), address(x - dx, y - dy), static_cast<size_t>(h * stride - adx * bpp));
    return;
  }
  for (int64_t i = 0; i < h; ++i) {
    // Moving down starts at the bottom row, so no row is overwritten before it has been read;
    // memmove handles overlap within a row.
    int64_t row = dy > 0 ? y + h - 1 - i : y + i;
    std::memmove(address(x, row), address(x - dx, row - dy), static_cast<size_t>(row_bytes));
  }
}

void FillPixelBufferRect(PixelBuffer* target, const PixelRect& rect, uint32_t color) {
  PixelRect area;
  // This intersection is what keeps the addresses below in range, as PixelAddress does not check
  // them.
  PixelRect::Intersection(&area, rect, target->clip);
  if (area.IsEmpty()) return;
  LineFillFn fill = PixelFormat::GetFillFn(target);
  for (int32_t y = area.y; y < area.Bottom(); ++y) {
    int32_t stride;
    fill(target->PixelAddress(area.x, y, &stride), area.width, color);
  }
}
