// libpng's reading of a PNG stream held in memory, as RGBA with 16-bit
// samples stripped to their high byte: the PNG tests' reference. Checksums
// are not verified and unknown chunks are skipped, as the decoder does.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

// False when libpng refuses the stream.
inline bool ReadRgbaWithLibpng(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* rgba,
                               int32_t* width, int32_t* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t at;
  } reader{&bytes, 0};
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (r->at + n > r->bytes->size()) png_error(p, "short");
    std::memcpy(data, r->bytes->data() + r->at, n);
    r->at += n;
  });
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = int32_t(png_get_image_width(png, info));
  *height = int32_t(png_get_image_height(png, info));
  rgba->assign(size_t(*width) * size_t(*height) * 4, 0);
  std::vector<png_bytep> rows(static_cast<size_t>(*height));
  for (int32_t y = 0; y < *height; ++y) rows[size_t(y)] = &(*rgba)[size_t(y) * size_t(*width) * 4];
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
