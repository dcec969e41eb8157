// The painted screen written as a PNG file: the pixels of a kind 0 bitmap
// view (32-bit 0x00RRGGBB words, rows top-down, each row_bytes apart) go
// through the PNG encoder row by row, opaque.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A copy of the view's pixels, taken under the screen lock.
struct ScreenImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height words

  // False when the sizes do not describe the buffer (a row shorter than
  // the width, a size that overflows).
  [[nodiscard]] bool CopyFrom(const void* buffer, int32_t width, int32_t height, int64_t row_bytes);
};

// False with the reason in error when the file could not be written whole;
// a file that could not be finished is removed.
[[nodiscard]] bool WriteScreenPng(const ScreenImage& image, const std::string& path,
                                  std::string* error);
