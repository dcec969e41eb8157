// A GIF of one white pixel, for tests and benchmarks that serve or load a
// small valid image: header, screen, a two-colour table, a graphic control
// block, one image.
#pragma once

#include <string>

namespace test_images {

inline const std::string& OnePixelGif() {
  static const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
      "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      43);
  return gif;
}

}  // namespace test_images
