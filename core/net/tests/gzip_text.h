// Body fixtures: compressed with zlib (gzip by default, window bits 15 give
// the zlib form) and framed in chunks.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

inline std::string GzipText(const std::string& text, int window_bits = 31) {
  z_stream stream{};
  EXPECT_EQ(Z_OK, deflateInit2(&stream, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY));
  std::string out(text.size() + 128, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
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
