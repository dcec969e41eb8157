/*
 * Streams text between UTF-16 and ISO-8859-1, US-ASCII, UTF-16 or UTF-32 bytes. Each Convert fills
 * the room it is given, returns the bytes written and sets consumed to the source bytes used, so
 * the caller passes the rest again in the next call. What can't be finished within a call, such as
 * half a surrogate pair or an unwritten byte-order mark, stays in the object until a later call or
 * Reset. Utf16Decoder and Utf32Decoder settle the byte order on the first bytes and then forward
 * to a decoder of that order.
 */
#include "core/encodings/charsets/unicode_converters.h"

#include "core/base/strings/utf_convert.h"

#include <cstring>

namespace {

constexpr uni_char REPLACEMENT = 0xFFFD;

// Copied with memcpy because the byte buffers need not be aligned for a 16-bit access.
uni_char ReadUnit(const unsigned char* at) {
  uni_char unit;
  memcpy(&unit, at, 2);
  return unit;
}

void PutUnit(unsigned char* at, uni_char unit) { memcpy(at, &unit, 2); }

void PutLe32(unsigned char* at, uint32_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
  at[2] = static_cast<unsigned char>(value >> 16);
  at[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

int Latin1Decoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  // Each byte becomes one unit of the same value, so room is counted in whole units: a capacity of
  // 5 takes 2 bytes of source.
  int count = destination ? capacity / 2 : 0;
  if (count > source_bytes) count = source_bytes;
  for (int i = 0; i < count; ++i) PutUnit(out + 2 * i, in[i]);
  *consumed = count;
  return 2 * count;
}

int Latin1Encoder::LongestCharBytes() const {
  int fallback = LongestFallbackBytes();
  return fallback > 1 ? fallback : 1;
}

int Latin1Encoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  char* cursor = static_cast<char*>(destination);
  // An odd last byte is not counted as a unit and stays unconsumed.
  const int units = source_bytes / 2;
  if (!destination) capacity = 0;
  int i = 0;
  int written = 0;
  while (i < units && written < capacity) {
    const uni_char unit = ReadUnit(in + 2 * i);
    unsigned char byte = 0;
    bool mapped = true;
    if (unit < limit_) {
      byte = static_cast<unsigned char>(unit);
    } else if (unit >= 0xFF00 && unit <= 0xFF5E) {
      // Full-width U+FF21 becomes 0x21 + 0x20 = 0x41, the letter A.
      byte = static_cast<unsigned char>((unit & 0xFF) + 0x20);
    } else {
      byte = MapChar(unit);
      // A zero from MapChar means there is no mapping, so an override can't map a unit to byte 0.
      mapped = byte != 0;
    }
    char* before = cursor;
    if (mapped) {
      // A fallback still open must be closed before an ordinary byte. Closing may itself write, so
      // written is brought up to date from the cursor.
      if (!ClosePendingFallback(&cursor, written, capacity)) break;
      written += static_cast<int>(cursor - before);
      // The closing bytes may have used the last room. The unit then stays unconsumed and is read
      // again in the next call.
      if (written >= capacity) break;
      *cursor++ = static_cast<char>(byte);
      ++written;
    } else {
      if (!WriteFallback(unit, &cursor, written, capacity)) {
        // Bytes written before the fallback stopped still count as output, though the unit is not
        // consumed.
        written += static_cast<int>(cursor - before);
        break;
      }
      written += static_cast<int>(cursor - before);
    }
    ++i;
  }
  *consumed = 2 * i;
  return written;
}

int Utf16OrderDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                               int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  const int room = destination && capacity > 0 ? capacity / 2 : 0;
  const int units = source_bytes > 0 ? source_bytes / 2 : 0;
  // Index of the more significant byte within each pair of bytes.
  const int high = big_endian_ ? 0 : 1;
  const auto unit_at = [&](int i) { return static_cast<uni_char>(in[2 * i + high] << 8 | in[2 * i + 1 - high]); };
  const auto is_low = [](uni_char unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  int i = 0;
  int written = 0;
  while (written < room) {
    // A held high surrogate is settled before anything else is read. The unit that settles it is
    // only looked at here; the next pass consumes it, so a pair may be split between two calls
    // when there is room for one unit.
    if (held_) {
      if (i >= units) break;
      // The pair's high half goes out alone when room allows no more.
      if (is_low(unit_at(i))) {
        PutUnit(out + 2 * written++, held_);
        expect_low_ = true;
      } else {
        PutUnit(out + 2 * written++, REPLACEMENT);
        ++error_count_;
      }
      held_ = 0;
      continue;
    }
    if (i >= units) break;
    const uni_char unit = unit_at(i++);
    if (is_low(unit)) {
      // A low surrogate is valid only straight after its high half was written. D83D 0041 DE00
      // gives FFFD 0041 FFFD and two errors.
      if (!expect_low_) ++error_count_;
      PutUnit(out + 2 * written++, expect_low_ ? unit : REPLACEMENT);
      expect_low_ = false;
      continue;
    }
    expect_low_ = false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // The high half is consumed without output, so a call can use bytes and still return 0.
      held_ = unit;
      continue;
    }
    PutUnit(out + 2 * written++, unit);
  }
  // An odd last byte stays unconsumed.
  *consumed = 2 * i;
  return 2 * written;
}

void Utf16OrderDecoder::Reset() {
  CharsetDecoder::Reset();
  held_ = 0;
  expect_low_ = false;
}

// Tells whether a high surrogate was still waiting for its partner, and forgets it so that it
// can't pair with later text.
bool Utf16OrderDecoder::DropCutSequence() {
  const bool held = held_ != 0;
  held_ = 0;
  expect_low_ = false;
  return held;
}

void Utf16Decoder::Reset() {
  CharsetDecoder::Reset();
  // Without a chosen decoder the next text has its byte order detected afresh.
  chosen_.reset();
}

int Utf16Decoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  *consumed = 0;
  if (source_bytes <= 0 || !destination || capacity < 2) return 0;
  int skipped = 0;
  if (!chosen_) {
    // Two bytes are needed to recognize a mark; with fewer, nothing is consumed and the order
    // stays open.
    if (source_bytes < 2) return 0;
    bool little = false;
    if (in[0] == 0xFE && in[1] == 0xFF) {
      skipped = 2;
    } else if (in[0] == 0xFF && in[1] == 0xFE) {
      little = true;
      skipped = 2;
    } else {
      // ASCII in little-endian order has a zero after every byte.
      const int examined = source_bytes < 20 ? source_bytes : 20;
      little = true;
      // Little-endian needs every examined pair to be ASCII: 41 00 42 00 passes, while 00 41 fails
      // on its second byte and selects big-endian. At most ten units are looked at.
      for (int i = 0; i + 1 < examined; i += 2) {
        if (in[i] >= 0x80 || in[i + 1] != 0) little = false;
      }
    }
    if (little) {
      chosen_ = MakeOwn<Utf16LeDecoder>();
    } else {
      chosen_ = MakeOwn<Utf16BeDecoder>();
    }
    if (!chosen_) return -1;
  }
  int used = 0;
  // The chosen decoder's count runs on over its calls, so only the increase from this call is
  // added.
  const int32_t errors_before = chosen_->ErrorCount();
  int written = chosen_->Convert(in + skipped, source_bytes - skipped, destination, capacity, &used);
  error_count_ += chosen_->ErrorCount() - errors_before;
  *consumed = used + skipped;
  return written;
}

bool Utf16Decoder::DropCutSequence() { return chosen_ && chosen_->DropCutSequence(); }

void Utf32OrderDecoder::Reset() {
  CharsetDecoder::Reset();
  pending_low_ = 0;
}

int Utf32OrderDecoder::Convert(const void* source, int source_bytes, void* destination, int capacity,
                               int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  const int room = destination ? capacity / 2 : 0;
  int units = 0;
  // A low half left over from the last call goes out first, and needs no new source bytes.
  if (pending_low_ && room > 0) {
    PutUnit(out, pending_low_);
    pending_low_ = 0;
    ++units;
  }
  int i = 0;
  while (i + 4 <= source_bytes && units < room && !pending_low_) {
    const uint32_t value = ReadValue(in + i);
    i += 4;
    // Surrogate values and values above 0x10FFFF are not characters; each is replaced by a single
    // unit and counted as an error.
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
      PutUnit(out + 2 * units++, REPLACEMENT);
      ++error_count_;
    } else if (value < 0x10000) {
      PutUnit(out + 2 * units++, static_cast<uni_char>(value));
    } else {
      // U+1F600 leaves the offset 0xF600: 0xF600 >> 10 = 0x3D gives D83D, and the low ten bits
      // 0x200 give DE00.
      const uint32_t offset = value - 0x10000;
      PutUnit(out + 2 * units++, static_cast<uni_char>(0xD800 | offset >> 10));
      const auto low = static_cast<uni_char>(0xDC00 | (offset & 0x3FF));
      if (units < room) {
        PutUnit(out + 2 * units++, low);
      } else {
        // The four source bytes are already consumed, so the low half must be kept here or it
        // would be lost.
        pending_low_ = low;
      }
    }
  }
  *consumed = i;
  return 2 * units;
}

uint32_t Utf32BeDecoder::ReadValue(const unsigned char* b) const {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

uint32_t Utf32LeDecoder::ReadValue(const unsigned char* b) const {
  return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}

void Utf32Decoder::Reset() {
  CharsetDecoder::Reset();
  chosen_.reset();
}

int Utf32Decoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  *consumed = 0;
  int skipped = 0;
  // Once the order is known even an empty call goes on: the chosen decoder
  // may hold the low half of a pair.
  if (!chosen_) {
    // A mark or a scored group takes four bytes; until they are there, the order is left
    // undecided.
    if (source_bytes < 4) return 0;
    bool little;
    if (in[0] == 0 && in[1] == 0 && in[2] == 0xFE && in[3] == 0xFF) {
      little = false;
      skipped = 4;
    } else if (in[0] == 0xFF && in[1] == 0xFE && in[2] == 0 && in[3] == 0) {
      little = true;
      skipped = 4;
    } else {
      // Each reading that could be a character scores for its order.
      int score = 0;
      const int groups = source_bytes / 4 < 10 ? source_bytes / 4 : 10;
      for (int g = 0; g < groups; ++g) {
        const unsigned char* b = in + 4 * g;
        const uint32_t le = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        const uint32_t be = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        // A reading below 0xFFFE earns two points, a higher one below 0x110000 earns one. The
        // bytes 41 00 00 00 read as 0x41 in little-endian and 0x41000000 in big-endian, so the
        // score rises by 2. A tie selects big-endian.
        score += (le < 0x110000) + (le < 0xFFFE);
        score -= (be < 0x110000) + (be < 0xFFFE);
      }
      little = score > 0;
    }
    if (little) {
      chosen_ = MakeOwn<Utf32LeDecoder>();
    } else {
      chosen_ = MakeOwn<Utf32BeDecoder>();
    }
    // Minus one reports that no decoder could be allocated; it is not a byte count.
    if (!chosen_) return -1;
  }
  int used = 0;
  int written = chosen_->Convert(in + skipped, source_bytes - skipped, destination, capacity, &used);
  *consumed = used + skipped;
  error_count_ = chosen_->ErrorCount();
  return written;
}

void Utf16Encoder::Reset() {
  CharsetEncoder::Reset();
  bom_pending_ = true;
}

int Utf16Encoder::Finish(char* destination) {
  // A call with a null destination leaves the state as it is; otherwise the next text begins with
  // a mark.
  if (destination) bom_pending_ = true;
  return 0;
}

int Utf16Encoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  *consumed = 0;
  if (!destination) return 0;
  int written = 0;
  // The mark is written by the first call with room for it, even if that call brings no source.
  if (bom_pending_) {
    if (capacity < 2) return 0;
    PutUnit(out, 0xFEFF);
    bom_pending_ = false;
    written = 2;
  }
  int bytes = capacity - written;
  if (bytes > source_bytes) bytes = source_bytes;
  // Rounded down so that no unit is split. A first call with capacity 7 and 10 source bytes writes
  // the mark and 4 bytes, returning 6 with 4 consumed.
  bytes &= ~1;
  // Little-endian whatever the host order.
  for (int i = 0; i < bytes; i += 2) {
    const uni_char unit = ReadUnit(in + i);
    out[written + i] = static_cast<unsigned char>(unit);
    out[written + i + 1] = static_cast<unsigned char>(unit >> 8);
  }
  *consumed = bytes;
  return written + bytes;
}

void Utf32Encoder::Reset() {
  CharsetEncoder::Reset();
  bom_pending_ = true;
  pending_high_ = 0;
}

int Utf32Encoder::Convert(const void* source, int source_bytes, void* destination, int capacity, int* consumed) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  *consumed = 0;
  if (!destination || capacity < 4) return 0;
  int written = 0;
  if (bom_pending_) {
    PutLe32(out, 0xFEFF);
    bom_pending_ = false;
    written = 4;
  }
  const int units = source_bytes / 2;
  int i = 0;
  while (i < units) {
    const uni_char unit = ReadUnit(in + 2 * i);
    // A high surrogate is taken before the room check, as it writes nothing yet; its partner may
    // come in a later call.
    if (IsHighSurrogate(unit) && !pending_high_) {
      pending_high_ = unit;
      ++i;
      continue;
    }
    if (written + 4 > capacity) break;
    if (pending_high_ && IsLowSurrogate(unit)) {
      // D83D DE00 gives 0x10000 + (0x3D << 10 | 0x200) = 0x1F600.
      PutLe32(out + written, 0x10000 + ((uint32_t(pending_high_ & 0x3FF) << 10) | (unit & 0x3FF)));
      pending_high_ = 0;
      ++i;
    } else if (pending_high_) {
      // The lone high surrogate is replaced alone; the unit is read again.
      PutLe32(out + written, REPLACEMENT);
      RecordUnconvertible(pending_high_);
      pending_high_ = 0;
    } else if (IsLowSurrogate(unit)) {
      PutLe32(out + written, REPLACEMENT);
      RecordUnconvertible(unit);
      ++i;
    } else {
      PutLe32(out + written, unit);
      ++i;
    }
    // Every branch that gets here has written exactly one four-byte value.
    written += 4;
  }
  *consumed = 2 * i;
  return written;
}
