// A bitmap file of a given size, grey, 24 bits a pixel, bottom-up: what
// the replaced and line tests give chromium and the geometry harness as
// images. For tests, fuzz targets and benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace geometry_testing {

inline std::string GreyBmpFile(int32_t width, int32_t height) {
  const int32_t row = (width * 3 + 3) / 4 * 4;
  const uint32_t pixels = static_cast<uint32_t>(row * height);
  std::string file = "BM";
  auto put16 = [&](uint32_t v) {
    file.push_back(static_cast<char>(v & 0xFF));
    file.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put32(54 + pixels);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(width));
  put32(static_cast<uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(pixels);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  file.append(pixels, static_cast<char>(0x80));
  return file;
}

}  // namespace geometry_testing
