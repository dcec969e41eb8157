#include "core/encodings/charsets/utf8_converters.h"

#include <bit>
#include <cstring>

#include "core/base/strings/utf_convert.h"

namespace {

constexpr uni_char REPLACEMENT = 0xFFFD;
// The least value of a sequence of 2 to 6 bytes: smaller ones are overlong.
constexpr uint32_t LEAST_VALUE[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

// Writes units to the destination, or only counts them when measuring.
struct UnitSink {
  uni_char* out;
  int room;  // units; ignored when measuring
  int written = 0;

  bool HasRoom(int units) const { return !out || written + units <= room; }
  void Put(uni_char unit) {
    if (out) out[written] = unit;
    ++written;
  }
};

// Decodes from in[i] while the text is ASCII or whole sequences of two or
// three bytes that need no check beyond their form; anything else is left
// to the byte-by-byte path, which reads it the same way. Answers the new i.
int DecodePlainRun(const unsigned char* in, int i, int end, UnitSink& sink) {
  uni_char* out = sink.out + sink.written;
  uni_char* const out_end = sink.out + sink.room;
  while (i < end && out < out_end) {
    unsigned b = in[i];
    if (b < 0x80) {
      *out++ = static_cast<uni_char>(b);
      ++i;
      // Eight at a time while a whole word is ASCII.
      while (i + 8 <= end && out_end - out >= 8) {
        uint64_t word;
        memcpy(&word, in + i, 8);
        if (word & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; ++k) out[k] = in[i + k];
        out += 8;
        i += 8;
      }
      continue;
    }
    if (b - 0xC2 < 0x1E) {
      // Two-byte characters come in runs (Cyrillic, Greek, Hebrew, Arabic):
      // four at a time while eight bytes hold four well-formed ones.
      while (std::endian::native == std::endian::little && end - i >= 8 && out_end - out >= 4) {
        uint64_t word;
        memcpy(&word, in + i, 8);
        if ((word & 0xC0E0C0E0C0E0C0E0ull) != 0x80C080C080C080C0ull) break;
        // No overlong lead (C0, C1): every lead has a bit of 0x1E.
        if ((((word & 0x001E001E001E001Eull) + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull) !=
            0x8000800080008000ull) {
          break;
        }
        const uint64_t units = (word & 0x001F001F001F001Full) << 6 | (word >> 8 & 0x003F003F003F003Full);
        memcpy(out, &units, 8);
        out += 4;
        i += 8;
      }
      if (i >= end || out >= out_end) break;
      b = in[i];
      if (b - 0xC2 >= 0x1E) continue;
      // Then one at a time, taking the ASCII between words without leaving;
      // a longer ASCII run goes back to the eight-at-a-time path.
      for (int ascii = 0;;) {
        if (b < 0x80) {
          *out++ = static_cast<uni_char>(b);
          ++i;
          if (++ascii == 8) break;
        } else {
          ascii = 0;
          if (b - 0xC2 >= 0x1E) break;
          if (i + 1 >= end || (in[i + 1] & 0xC0) != 0x80) {
            sink.written = static_cast<int>(out - sink.out);
            return i;
          }
          *out++ = static_cast<uni_char>((b & 0x1F) << 6 | (in[i + 1] & 0x3F));
          i += 2;
        }
        if (i >= end || out >= out_end) break;
        b = in[i];
      }
      continue;
    }
    if (b >= 0xE0 && b < 0xF0) {
      if (i + 2 >= end || (in[i + 1] & 0xC0) != 0x80 || (in[i + 2] & 0xC0) != 0x80) break;
      const uint32_t value = (b & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu);
      if (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF)) break;
      *out++ = static_cast<uni_char>(value);
      i += 3;
      continue;
    }
    break;
  }
  sink.written = static_cast<int>(out - sink.out);
  return i;
}

}  // namespace

void Utf8Decoder::Reset() {
  CharsetDecoder::Reset();
  remaining_ = -1;
  length_ = 0;
  value_ = 0;
  pending_low_ = 0;
}

int Utf8Decoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  UnitSink sink{static_cast<uni_char*>(destination), capacity / 2};
  *consumed = 0;
  if (destination && capacity < 2) return 0;
  if (pending_low_) {
    sink.Put(pending_low_);
    pending_low_ = 0;
  }
  int i = 0;
  while (i < source_bytes) {
    if (remaining_ < 0 && sink.out) {
      i = DecodePlainRun(in, i, source_bytes, sink);
      if (i >= source_bytes) break;
    }
    const unsigned char b = in[i];
    if (remaining_ < 0) {
      if (b < 0x80) {
        if (!sink.HasRoom(1)) break;
        sink.Put(b);
      } else if (b >= 0xC0 && b <= 0xFD) {
        // Leads of 2 to 6 bytes, each with its own mask of value bits.
        if (b < 0xE0) {
          length_ = 2, value_ = b & 0x1F;
        } else if (b < 0xF0) {
          length_ = 3, value_ = b & 0x0F;
        } else if (b < 0xF8) {
          length_ = 4, value_ = b & 0x07;
        } else if (b < 0xFC) {
          length_ = 5, value_ = b & 0x03;
        } else {
          length_ = 6, value_ = b & 0x01;
        }
        remaining_ = length_ - 1;
      } else {
        if (!sink.HasRoom(1)) break;
        sink.Put(REPLACEMENT);
        ++error_count_;
      }
      ++i;
      continue;
    }
    if (b < 0x80 || b > 0xBF) {
      // The byte that broke the sequence starts the next one.
      if (!sink.HasRoom(1)) break;
      sink.Put(REPLACEMENT);
      ++error_count_;
      remaining_ = -1;
      continue;
    }
    if (remaining_ > 1) {
      value_ = value_ << 6 | (b & 0x3F);
      --remaining_;
      ++i;
      continue;
    }
    if (!sink.HasRoom(1)) break;
    const uint32_t value = value_ << 6 | (b & 0x3F);
    remaining_ = -1;
    ++i;
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < LEAST_VALUE[length_] || surrogate || value > 0x10FFFF) {
      sink.Put(REPLACEMENT);
      ++error_count_;
    } else if (value < 0x10000) {
      sink.Put(static_cast<uni_char>(value));
    } else {
      const uint32_t offset = value - 0x10000;
      sink.Put(static_cast<uni_char>(0xD800 | offset >> 10));
      const auto low = static_cast<uni_char>(0xDC00 | (offset & 0x3FF));
      if (!sink.HasRoom(1)) {
        pending_low_ = low;
        break;
      }
      sink.Put(low);
    }
  }
  *consumed = i;
  return sink.written * 2;
}

void Utf8Encoder::Reset() {
  CharsetEncoder::Reset();
  pending_high_ = 0;
}

int Utf8Encoder::Finish(char* destination) {
  if (destination) pending_high_ = 0;
  return 0;
}

namespace {

// The bytes of one unit with the state before it; *take is false when the
// unit is to be read again (a lone high surrogate before it is replaced
// alone).
int EncodedLength(uni_char pending_high, uni_char unit, bool* take) {
  *take = true;
  if (pending_high) {
    if (IsLowSurrogate(unit)) return 4;
    *take = false;
    return 3;
  }
  if (IsLowSurrogate(unit)) return 3;
  if (IsHighSurrogate(unit)) return 0;
  if (unit < 0x80) return 1;
  return unit < 0x800 ? 2 : 3;
}

}  // namespace

int Utf8Encoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  const int units = source_bytes / 2;
  int i = 0;
  int written = 0;
  if (!out) capacity = 0;
  while (i < units) {
    uni_char unit;
    __builtin_memcpy(&unit, in + 2 * i, 2);
    bool take;
    const int length = EncodedLength(pending_high_, unit, &take);
    if (written + length > capacity) break;
    unsigned char* at = out + written;
    if (length == 4) {
      const uint32_t value = 0x10000 + ((uint32_t(pending_high_ & 0x3FF) << 10) | (unit & 0x3FF));
      at[0] = static_cast<unsigned char>(0xF0 | value >> 18);
      at[1] = static_cast<unsigned char>(0x80 | (value >> 12 & 0x3F));
      at[2] = static_cast<unsigned char>(0x80 | (value >> 6 & 0x3F));
      at[3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
      pending_high_ = 0;
    } else if (length == 0) {
      pending_high_ = unit;
    } else if (pending_high_ || IsLowSurrogate(unit)) {
      at[0] = 0xEF, at[1] = 0xBF, at[2] = 0xBD;
      RecordUnconvertible(pending_high_ ? pending_high_ : unit);
      pending_high_ = 0;
    } else if (length == 1) {
      at[0] = static_cast<unsigned char>(unit);
    } else if (length == 2) {
      at[0] = static_cast<unsigned char>(0xC0 | unit >> 6);
      at[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    } else {
      at[0] = static_cast<unsigned char>(0xE0 | unit >> 12);
      at[1] = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
      at[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    }
    written += length;
    if (take) ++i;
  }
  *consumed = 2 * i;
  return written;
}

int Utf8Encoder::BytesNeeded(const uni_char* text, int source_bytes) {
  const int units = source_bytes / 2;
  uni_char pending = 0;
  int total = 0;
  for (int i = 0; i < units;) {
    bool take;
    total += EncodedLength(pending, text[i], &take);
    pending = (take && IsHighSurrogate(text[i]) && !pending) ? text[i] : 0;
    if (take) ++i;
  }
  return total;
}
