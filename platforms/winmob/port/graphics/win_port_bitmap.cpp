/*
 * Keeps a bitmap's pixels in one PixelBuffer and gives access to them by line, through a painter
 * and as tiled copies. Make builds the object and Init picks the store's format from the flags.
 * The line methods go through Row, whose null answer covers both a missing store and a row out of
 * range, and they convert between the store's format and 32-bit colours with alpha on top.
 * AllocatePixels refuses to replace the store while the painter has a target. The painter and the
 * tile cache stay owned by the bitmap, and callers borrow them.
 */
#include "platforms/winmob/port/graphics/win_port_bitmap.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/compositor_view.h"
#include "core/port/font_engine.h"

namespace {

constexpr uint32_t FORMAT_ARGB = 0;
constexpr uint32_t FORMAT_RGBA4444 = 2;
constexpr uint32_t FORMAT_RGB565 = 3;
constexpr uint32_t FORMAT_INDEXED = 9;
constexpr int32_t PALETTE_ENTRIES = 256;

}  // namespace

Status WinPortBitmap::Make(PortBitmap** out, int32_t width, int32_t height, bool alpha,
                           bool transparent, uint32_t transparent_color, bool indexed, bool check) {
  *out = nullptr;
  // The local owner deletes the half-made bitmap when Init fails, and the caller's pointer stays
  // null.
  Own<WinPortBitmap> bitmap = MakeOwn<WinPortBitmap>();
  if (bitmap == nullptr) return STATUS_NO_MEMORY;
  const Status status =
      bitmap->Init(width, height, alpha, transparent, transparent_color, indexed, check);
  if (status.IsError()) return status;
  *out = bitmap.release();
  return status;
}

WinPortBitmap::~WinPortBitmap() {
  // The painter goes before the store, since it may still be attached to it.
  tile_cache_.reset();
  painter_.reset();
  PixelBuffer::Destroy(&pixel_store_);
}

Status WinPortBitmap::Init(int32_t width, int32_t height, bool alpha, bool transparent,
                           uint32_t transparent_color, bool indexed, bool check) {
  // Stored before anything can fail, as AllocatePixels reads the size and the transparent colour
  // from the members.
  width_ = width;
  height_ = height;
  alpha_ = alpha;
  transparent_ = transparent;
  transparent_color_ = transparent_color;
  indexed_ = indexed;
  if (check && !Supports(1)) return init_status_ = STATUS_NOT_SUPPORTED;
  if (width <= 0 || height <= 0) return init_status_ = STATUS_ERROR;
  // Indexed wins over the other flags. Transparency without alpha still takes the four-byte
  // format; an opaque bitmap gets two bytes per pixel and loses the low bits of its colours.
  const uint32_t format = indexed                ? FORMAT_INDEXED
                          : alpha || transparent ? FORMAT_ARGB
                                                 : FORMAT_RGB565;
  init_status_ = AllocatePixels(format, indexed ? PALETTE_ENTRIES : 0);
  return init_status_;
}

Status WinPortBitmap::AllocatePixels(uint32_t format, int32_t palette_entries) {
  // A painter handed out draws on the store: it cannot change under it.
  if (painter_ != nullptr && painter_->GetTarget() != nullptr) return STATUS_NOT_ALLOWED;
  // The old store is gone before the new one is made, so a failed Create leaves the bitmap without
  // pixels and the accessors answer null or 0.
  PixelBuffer::Destroy(&pixel_store_);
  // The store checks the size in 64 bits against its cap.
  pixel_store_ = PixelBuffer::Create(width_, height_, format, palette_entries);
  if (pixel_store_ == nullptr) return STATUS_NO_MEMORY;
  // A store with alpha is drawn with per-pixel alpha.
  if (format == FORMAT_ARGB) pixel_store_->blitMode = BLIT_ALPHA;
  if (format == FORMAT_INDEXED) pixel_store_->colorKey = transparent_color_;
  // All 768 bytes become 0xFF, so each index shows white until SetPalette is called.
  if (pixel_store_->palette != nullptr)
    std::memset(pixel_store_->palette, 0xFF, size_t(palette_entries) * 3);
  return STATUS_OK;
}

uint8_t* WinPortBitmap::Row(int32_t row) const {
  if (pixel_store_ == nullptr || pixel_store_->data == nullptr || row < 0 || row >= height_)
    return nullptr;
  // Multiplied in 64 bits, so that a tall bitmap with a long stride cannot overflow the offset.
  return pixel_store_->data + int64_t{row} * pixel_store_->stride;
}

bool WinPortBitmap::Supports(int32_t feature) {
  switch (feature) {
    case 0:
      return pixel_store_ != nullptr && pixel_store_->format == FORMAT_ARGB;
    case 1:
    case 2:
      return true;
    case 3:
      return !indexed_;
    default:
      return false;
  }
}

uint8_t* WinPortBitmap::GetPixels() {
  return pixel_store_ != nullptr ? pixel_store_->data : nullptr;
}

int32_t WinPortBitmap::GetStride() { return pixel_store_ != nullptr ? pixel_store_->stride : 0; }

int32_t WinPortBitmap::GetBitsPerPixel() {
  return pixel_store_ != nullptr ? static_cast<uint8_t>(pixel_store_->bytesPerPixel * 8) : 0;
}

PortPainter* WinPortBitmap::GetPainter() {
  if (pixel_store_ == nullptr) return nullptr;
  if (painter_ == nullptr) {
    painter_ = MakeOwn<BitmapPainter>(FontEngine::Engine());
    if (painter_ == nullptr) return nullptr;
  }
  // Attached on each call, so a painter that was released draws on the current store again. The
  // painter object is made once and reused.
  painter_->Attach(pixel_store_);
  return painter_.get();
}

void WinPortBitmap::ReleasePainter() {
  if (painter_ != nullptr) painter_->Detach();
}

int32_t WinPortBitmap::SetLine(const uint32_t* colors, int32_t row) {
  uint8_t* to = Row(row);
  // Success is 0 and failure -1 here, while GetLine answers 1 and 0. The caller's array must hold
  // width_ colours.
  if (to == nullptr || colors == nullptr) return -1;
  switch (pixel_store_->format) {
    case FORMAT_ARGB:
      std::memcpy(to, colors, size_t(width_) * 4);
      return 0;
    case FORMAT_RGB565:
      for (int32_t x = 0; x < width_; ++x) {
        const uint32_t c = colors[x];
        const uint16_t v =
            uint16_t((c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F));
        std::memcpy(to + 2 * x, &v, 2);
      }
      return 0;
    case FORMAT_RGBA4444:
      for (int32_t x = 0; x < width_; ++x) {
        const uint32_t c = colors[x];
        // For example 0x80FF4020 is stored as 0xF428: red, green and blue from the top, alpha in
        // the low nibble.
        const uint16_t v = uint16_t((c >> 20 & 0xF) << 12 | (c >> 12 & 0xF) << 8 |
                                    (c >> 4 & 0xF) << 4 | (c >> 28));
        std::memcpy(to + 2 * x, &v, 2);
      }
      return 0;
    default:
      return -1;
  }
}

int32_t WinPortBitmap::GetLine(uint32_t* colors, int32_t row) {
  const uint8_t* from = Row(row);
  if (from == nullptr || colors == nullptr) return 0;
  switch (pixel_store_->format) {
    case FORMAT_ARGB:
      std::memcpy(colors, from, size_t(width_) * 4);
      return 1;
    case FORMAT_RGB565:
      for (int32_t x = 0; x < width_; ++x) {
        uint16_t v;
        std::memcpy(&v, from + 2 * x, 2);
        // The low bits stay 0, so white stored as 0xFFFF reads back as 0xFFF8FCF8.
        colors[x] = 0xFF000000u | uint32_t(v >> 11) << 19 | uint32_t(v >> 5 & 0x3F) << 10 |
                    uint32_t(v & 0x1F) << 3;
      }
      return 1;
    case FORMAT_RGBA4444:
      for (int32_t x = 0; x < width_; ++x) {
        uint16_t v;
        std::memcpy(&v, from + 2 * x, 2);
        // 0xF428 reads back as 0x80F04020, so a line written and read again may differ in its low
        // nibbles.
        colors[x] = uint32_t(v & 0xF) << 28 | uint32_t(v >> 12) << 20 |
                    uint32_t(v >> 8 & 0xF) << 12 | uint32_t(v >> 4 & 0xF) << 4;
      }
      return 1;
    case FORMAT_INDEXED:
      for (int32_t x = 0; x < width_; ++x) {
        const uint8_t* entry = pixel_store_->palette + 3 * from[x];
        // The transparent index reads as nothing at all.
        colors[x] =
            transparent_ && from[x] == transparent_color_
                ? 0
                : 0xFF000000u | uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
      }
      return 1;
    default:
      std::fill(colors, colors + width_, 0u);
      return 1;
  }
}

int32_t WinPortBitmap::SetLineIndexed(const uint8_t* indices, int32_t row) {
  uint8_t* to = Row(row);
  if (!indexed_ || to == nullptr || indices == nullptr) return -1;
  // A whole stride is copied, not width_ bytes, so the caller's buffer must be that long.
  // GetLineIndexed hands back width_ bytes.
  std::memcpy(to, indices, size_t(pixel_store_->stride));
  return 0;
}

int32_t WinPortBitmap::GetLineIndexed(uint8_t* indices, int32_t row) {
  const uint8_t* from = Row(row);
  if (from == nullptr || indices == nullptr || pixel_store_->format != FORMAT_INDEXED) return 0;
  std::memcpy(indices, from, size_t(width_));
  return 1;
}

int32_t WinPortBitmap::SetPalette(const uint8_t* entries, int32_t count) {
  if (!indexed_ || pixel_store_ == nullptr || pixel_store_->format != FORMAT_INDEXED ||
      pixel_store_->palette == nullptr || count < 0 || count > PALETTE_ENTRIES ||
      entries == nullptr) {
    return 0;
  }
  // Entries from count on keep their former colours; a count of 0 succeeds and changes nothing.
  std::memcpy(pixel_store_->palette, entries, size_t(count) * 3);
  return 1;
}

int32_t WinPortBitmap::GetPalette(uint8_t* entries) {
  if (pixel_store_ == nullptr || pixel_store_->palette == nullptr || entries == nullptr) return 0;
  // The full 256 entries are copied however few were set, so the caller needs room for 768 bytes.
  std::memcpy(entries, pixel_store_->palette, size_t(PALETTE_ENTRIES) * 3);
  return 1;
}

int32_t WinPortBitmap::Fill(const uint32_t* color, bool use_transparent, const PixelRect* rect) {
  if ((color == nullptr && !use_transparent) || pixel_store_ == nullptr) return 1;
  // On a bitmap without transparency the stored colour is reset to 0 for good, not just for this
  // fill. The answer is 1 even when nothing was drawn.
  if (use_transparent && !transparent_) transparent_color_ = 0;
  const uint32_t value = use_transparent ? transparent_color_ : *color;
  FillPixelBufferRect(pixel_store_, rect != nullptr ? *rect : pixel_store_->bounds, value);
  return 1;
}

PortBitmap* WinPortBitmap::CreateTiledCopy(int32_t width, int32_t height) {
  if (indexed_ || pixel_store_ == nullptr || pixel_store_->data == nullptr || width <= 0 ||
      height <= 0) {
    return nullptr;
  }
  PortBitmap* made = nullptr;
  // The same flags lead Init to the same format, so rows can be copied as bytes without
  // conversion. Indexed bitmaps were turned away above.
  if (Make(&made, width, height, alpha_, transparent_, transparent_color_, false, false).IsError())
    return nullptr;
  Own<WinPortBitmap> tile(static_cast<WinPortBitmap*>(made));
  const size_t bytes = size_t(PixelFormat::BytesPerPixel(pixel_store_->format));
  const size_t from_length = size_t(width_) * bytes;
  const size_t to_length = size_t(width) * bytes;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = Row(y % height_);
    uint8_t* to = tile->Row(y);
    size_t done = 0;
    // For 10 pixels of 4 bytes tiled to 25, whole rows go to bytes 0 and 40, and the last 20 bytes
    // are the start of the row again.
    for (; done + from_length <= to_length; done += from_length)
      std::memcpy(to + done, from, from_length);
    std::memcpy(to + done, from, to_length - done);
  }
  return tile.release();
}

PortBitmap* WinPortBitmap::GetTileCache(int32_t times_x, int32_t times_y) {
  const int64_t width = int64_t{times_x} * width_;
  const int64_t height = int64_t{times_y} * height_;
  // A larger cache serves as well, so the result may exceed the size asked for. Its pixels are
  // those the bitmap had when the cache was made.
  if (tile_cache_ != nullptr && tile_cache_->GetWidth() >= width &&
      tile_cache_->GetHeight() >= height) {
    return tile_cache_.get();
  }
  // A pointer handed out earlier dies here. If the new size is too large or cannot be allocated,
  // no cache remains.
  tile_cache_.reset();
  if (width > INT32_MAX || height > INT32_MAX) return nullptr;
  tile_cache_.reset(CreateTiledCopy(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  return tile_cache_.get();
}

void WinPortBitmap::ReleaseTileCache(PortBitmap* bitmap) {
  // Pointers other than the current cache are ignored, so a bitmap owned elsewhere is not deleted.
  if (bitmap != nullptr && bitmap == tile_cache_.get()) tile_cache_.reset();
}
