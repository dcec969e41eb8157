// Test bodies compressed with zlib: window bits 15 give the zlib form, -15
// raw deflate, 31 the gzip form.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

inline std::string ZlibCompress(const std::string& data, int window_bits) {
  z_stream stream{};
  EXPECT_EQ(Z_OK, deflateInit2(&stream, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY));
  // Room for what does not compress, and the gzip wrapper.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}
