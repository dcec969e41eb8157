// Drives converters the way their callers do: whole, split at every point,
// and into a destination of a given size.
#pragma once

#include <string>
#include <vector>

#include "core/base/strings/text_converter.h"

namespace charsets_test {

struct Decoded {
  std::u16string text;
  int errors = 0;
};

// Feeds the bytes in pieces of at most `piece` bytes (0: all at once),
// passing the unconsumed rest again, into a destination of `room` units,
// and ends the data.
inline Decoded Decode(CharsetDecoder& decoder, const std::string& bytes, int piece = 0, int room = 64) {
  decoder.Reset();
  Decoded result;
  std::vector<uni_char> buffer(room);
  size_t at = 0;
  std::string carried;
  for (;;) {
    size_t take = piece > 0 ? static_cast<size_t>(piece) : bytes.size();
    if (take > bytes.size() - at) take = bytes.size() - at;
    std::string input = carried + bytes.substr(at, take);
    at += take;
    int consumed = 0;
    int written = decoder.Convert(input.data(), static_cast<int>(input.size()), buffer.data(), room * 2, &consumed);
    if (written < 0) break;
    result.text.append(reinterpret_cast<const char16_t*>(buffer.data()), written / 2);
    carried = input.substr(consumed);
    // Once the input is in, a call that writes nothing ends it; one more
    // call gives out a unit still held.
    if (written == 0 && at >= bytes.size()) break;
  }
  const int ended = decoder.EndOfData(static_cast<int>(carried.size()), buffer.data(), room * 2);
  result.text.append(reinterpret_cast<const char16_t*>(buffer.data()), ended / 2);
  result.errors = decoder.ErrorCount();
  return result;
}

// Converts the text into a destination of `room` bytes at a time, then
// finishes it.
inline std::string Encode(CharsetEncoder& encoder, const std::u16string& text, int room = 64) {
  std::string result;
  std::vector<char> buffer(room);
  size_t at = 0;
  while (at < text.size()) {
    int consumed = 0;
    int written = encoder.Convert(text.data() + at, static_cast<int>(2 * (text.size() - at)), buffer.data(), room,
                                  &consumed);
    if (written <= 0 && consumed == 0) break;
    result.append(buffer.data(), written);
    at += consumed / 2;
  }
  std::vector<char> tail(encoder.Finish(nullptr) + 1);
  int finished = encoder.Finish(tail.data());
  result.append(tail.data(), finished);
  return result;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

}  // namespace charsets_test
