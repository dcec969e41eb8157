// What the table decoders and encoders share: the UTF-16 destination of a
// decoder, and reading the host-order units of an encoder's source.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/strings/uni_char.h"

namespace charsets {

inline constexpr uni_char REPLACEMENT = 0xFFFD;

class UnitSink {
 public:
  UnitSink(void* destination, int capacity) noexcept
      : out_(static_cast<unsigned char*>(destination)), room_(destination ? capacity / 2 : 0) {}
  bool Full() const noexcept { return count_ >= room_; }
  int Room() const noexcept { return room_ - count_; }
  void Put(uni_char unit) noexcept {
    memcpy(out_ + 2 * count_, &unit, 2);
    ++count_;
  }
  int Bytes() const noexcept { return 2 * count_; }

 private:
  unsigned char* out_;
  int room_;
  int count_ = 0;
};

// Writes U+FFFD for what could not be read, counting one error.
inline void PutBad(UnitSink& sink, int32_t* errors) noexcept {
  ++*errors;
  sink.Put(REPLACEMENT);
}

// Writes what a two-byte sequence read, U+FFFD with one error when it was
// bad; answers whether its second byte is taken. A bad sequence leaves a
// second byte below 0x80 to be read again, so a stray lead cannot hide a
// quote or a "<".
inline bool PutSequence(UnitSink& sink, uni_char value, unsigned char second, int32_t* errors) noexcept {
  sink.Put(value);
  if (value != REPLACEMENT) return true;
  ++*errors;
  return second >= 0x80;
}

inline uni_char ReadUnit(const void* source, int index) noexcept {
  uni_char unit;
  memcpy(&unit, static_cast<const unsigned char*>(source) + 2 * index, 2);
  return unit;
}

constexpr bool InRange(unsigned value, unsigned low, unsigned high) noexcept { return value >= low && value <= high; }

}  // namespace charsets
