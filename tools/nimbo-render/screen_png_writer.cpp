/*
 * Copies a painted screen buffer into a packed pixel array, then drives the PNG encoder one step
 * at a time and writes each piece it returns to a file. The copy comes first, because the writer
 * refuses an image whose sizes and pixel count disagree.
 */
#include "tools/nimbo-render/screen_png_writer.h"

#include <cstdio>
#include <cstring>

#include "core/graphics/decoders/png_encoder.h"

bool ScreenImage::CopyFrom(const void* buffer, int32_t w, int32_t h, int64_t row_bytes) {
  if (!buffer || w <= 0 || h <= 0) return false;
  const int64_t row_used = int64_t{w} * 4;
  if (row_bytes < row_used) return false;
  const uint64_t count = uint64_t(w) * uint64_t(h);
  // Caps the copy at 2^28 pixels, 1 GiB of words: 16384 x 16384 just passes.
  if (count > (uint64_t{1} << 28)) return false;
  pixels.resize(count);
  const auto* source = static_cast<const uint8_t*>(buffer);
  for (int32_t y = 0; y < h; ++y) {
    // Drops the padding: a row of 3 pixels in 16 bytes gives 12 here.
    std::memcpy(pixels.data() + uint64_t(y) * uint64_t(w), source + int64_t{y} * row_bytes,
                static_cast<size_t>(row_used));
  }
  // Set last, so a refused buffer leaves the earlier image whole.
  width = w;
  height = h;
  return true;
}

bool WriteScreenPng(const ScreenImage& image, const std::string& path, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != uint64_t(image.width) * uint64_t(image.height)) {
    *error = "no image to write";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = "cannot open " + path;
    return false;
  }
  PngEncodeJob job;
  job.width = image.width;
  job.height = image.height;
  job.hasAlpha = 0;
  job.row = image.pixels.data();
  bool written = true;
  int32_t answer;
  do {
    PngOutputPiece piece;
    answer = PngEncodeStep(&job, &piece);
    if (piece.length > 0 &&
        std::fwrite(piece.bytes, 1, static_cast<size_t>(piece.length), file) !=
            static_cast<size_t>(piece.length)) {
      written = false;
      break;
    }
    // After the last row the index equals the height and the pointer stays put, never past the
    // pixels.
    if (answer == PNG_ENCODE_NEXT_ROW && ++job.rowIndex < image.height) {
      job.row = image.pixels.data() + uint64_t(job.rowIndex) * uint64_t(image.width);
    }
  } while (answer == PNG_ENCODE_AGAIN || answer == PNG_ENCODE_NEXT_ROW);
  PngEncoderState::Free(&job.encoder);
  if (answer != PNG_ENCODE_FINISHED) written = false;
  // Closing flushes buffered bytes, so a full disk may show only here.
  if (std::fclose(file) != 0) written = false;
  if (!written) {
    std::remove(path.c_str());
    *error = answer == PNG_ENCODE_NO_MEMORY ? "out of memory while encoding"
                                            : "cannot write " + path;
    return false;
  }
  return true;
}
