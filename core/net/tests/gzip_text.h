// Body fixtures: compressed with zlib (gzip by default, window bits 15 give
// the zlib form) and framed in chunks.
#pragma once

#include <cstdio>
#include <string>

#include "core/encodings/mime/testing/zlib_text.h"

inline std::string GzipText(const std::string& text, int window_bits = 31) {
  return ZlibCompress(text, window_bits);
}

// The body in chunks of `slice` bytes, then the last chunk.
inline std::string ChunkedText(const std::string& body, size_t slice) {
  std::string out;
  char size[32];
  for (size_t at = 0; at < body.size(); at += slice) {
    const std::string part = body.substr(at, slice);
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}
