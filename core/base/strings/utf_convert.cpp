/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and writing it in the
 * other form. The copying functions make two passes: one counts the output, then memory is taken
 * and a second pass fills it. Both passes rest on the same two readers, so malformed input is
 * replaced alike in each and the count matches what is written. DecodeUtf8 adds block paths for
 * ASCII, where one byte is one unit and the count holds as well.
 */
#include "core/base/strings/utf_convert.h"

#include <bit>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/memory/core_alloc.h"

namespace {

size_t Utf16UnitsOf(uint32_t code_point) { return code_point >= 0x10000 ? 2 : 1; }

size_t ByteCount(const char* text, int n) {
  if (!text) return 0;
  // Even with n given, the text ends at an earlier terminator, and strnlen looks at no more than n
  // bytes.
  return n < 0 ? strlen(text) : strnlen(text, static_cast<size_t>(n));
}

size_t UnitCount(const uni_char* text, int n) {
  if (!text) return 0;
  size_t count = 0;
  while ((n < 0 || count < static_cast<size_t>(n)) && text[count]) ++count;
  return count;
}

// Takes any value as it comes; the code points from ReadUtf16CodePoint hold no surrogates and end
// at U+10FFFF. U+20AC, for example, takes the three-byte form E2 82 AC.
int PutUtf8(uint32_t code_point, char* out) {
  auto put = [out](int i, uint32_t value) { out[i] = static_cast<char>(value); };
  if (code_point < 0x80) {
    put(0, code_point);
    return 1;
  }
  if (code_point < 0x800) {
    put(0, 0xC0 | (code_point >> 6));
    put(1, 0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    put(0, 0xE0 | (code_point >> 12));
    put(1, 0x80 | ((code_point >> 6) & 0x3F));
    put(2, 0x80 | (code_point & 0x3F));
    return 3;
  }
  put(0, 0xF0 | (code_point >> 18));
  put(1, 0x80 | ((code_point >> 12) & 0x3F));
  put(2, 0x80 | ((code_point >> 6) & 0x3F));
  put(3, 0x80 | (code_point & 0x3F));
  return 4;
}

size_t Utf8BytesOf(uint32_t code_point) {
  if (code_point < 0x80) return 1;
  if (code_point < 0x800) return 2;
  return code_point < 0x10000 ? 3 : 4;
}

}  // namespace

int PutUtf16CodePoint(uint32_t code_point, uni_char* out) noexcept {
  if (code_point < 0x10000) {
    out[0] = static_cast<uni_char>(code_point);
    return 1;
  }
  // The remaining 20 bits are split in halves of ten. U+1F600 leaves 0xF600, giving 0xD83D and
  // 0xDE00.
  code_point -= 0x10000;
  out[0] = static_cast<uni_char>(0xD800 | (code_point >> 10));
  out[1] = static_cast<uni_char>(0xDC00 | (code_point & 0x3FF));
  return 2;
}

uint32_t ReadUtf8CodePoint(const unsigned char** text, const unsigned char* end) noexcept {
  const unsigned char* p = *text;
  // Reads without a bounds check, so *text must lie before end; the callers here loop while that
  // holds.
  unsigned char lead = *p++;
  *text = p;
  if (lead < 0x80) return lead;

  Utf8Lead shape = ClassifyUtf8Lead(lead);
  if (shape.trail < 0) return UNI_REPLACEMENT_CHAR;
  uint32_t code_point = shape.bits;
  for (int i = 0; i < shape.trail; ++i) {
    // The refused byte is not consumed and starts the next call. E2 82 41 gives one U+FFFD and
    // then "A"; ED A0 80 gives three, as A0 is refused after ED and neither A0 nor 80 can lead.
    if (p == end || !IsUtf8Trail(shape, i, *p)) return UNI_REPLACEMENT_CHAR;
    code_point = (code_point << 6) | (*p & 0x3F);
    *text = ++p;
  }
  return code_point;
}

uint32_t ReadUtf16CodePoint(const uni_char** text, int* remaining) noexcept {
  if (*remaining <= 0) return 0;
  const uni_char* p = *text;
  uint32_t unit = *p++;
  --*remaining;
  // The count has already dropped by one, so this asks whether a second unit exists before looking
  // at it.
  if (IsHighSurrogate(unit) && *remaining > 0 && IsLowSurrogate(*p)) {
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    unit = 0x10000 + ((unit - 0xD800) << 10) + (*p++ - 0xDC00);
    --*remaining;
  } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
    unit = UNI_REPLACEMENT_CHAR;
  }
  *text = p;
  return unit;
}

int Utf16LengthOfUtf8(const char* text, int n) noexcept {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + ByteCount(text, n);
  size_t units = 0;
  while (p < end) units += Utf16UnitsOf(ReadUtf8CodePoint(&p, end));
  // Summed in size_t, so the limit can be tested after the loop.
  return units > INT_MAX ? -1 : static_cast<int>(units);
}

int Utf8LengthOfUtf16(const uni_char* text, int n) noexcept {
  size_t count = UnitCount(text, n);
  // ReadUtf16CodePoint counts down an int, so the unit count must fit one. The byte count needs
  // its own test below, since one unit can take three bytes.
  if (count > INT_MAX) return -1;
  int remaining = static_cast<int>(count);
  size_t bytes = 0;
  while (remaining > 0) bytes += Utf8BytesOf(ReadUtf16CodePoint(&text, &remaining));
  return bytes > INT_MAX ? -1 : static_cast<int>(bytes);
}

// The output needs the size Utf16LengthOfUtf8 gives for the same text and n; it is not
// bounds-checked here.
int DecodeUtf8(const char* text, int n, uni_char* out) noexcept {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + ByteCount(text, n);
  int written = 0;
  while (p < end) {
#if defined(__SSE2__)
    // ASCII sixteen bytes at a time, widened in two stores.
    if (end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // One bit per byte, set where the byte is 0x80 or above, with the lowest bit for the first
      // byte.
      const unsigned high_bits = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      if (high_bits == 0) {
        const __m128i zero = _mm_setzero_si128();
        // Interleaving with zero bytes turns each ASCII byte into a 16-bit unit. The two stores
        // write exactly 16 units, which the count already includes, so they stay inside the
        // output.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + 8), _mm_unpackhi_epi8(bytes, zero));
        p += 16;
        written += 16;
        continue;
      }
      // The ASCII before the first high byte, then that sequence.
      const int ascii = std::countr_zero(high_bits);
      for (int i = 0; i < ascii; ++i) out[written + i] = p[i];
      p += ascii;
      written += ascii;
      written += PutUtf16CodePoint(ReadUtf8CodePoint(&p, end), out + written);
      continue;
    }
#endif
    // ASCII eight bytes at a time.
    uint64_t word;
    // memcpy allows any alignment, and the mask tests the top bit of each byte, so byte order does
    // not matter. With SSE2 only a rest of under 16 bytes gets here.
    if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0)) {
      for (int i = 0; i < 8; ++i) out[written + i] = p[i];
      p += 8;
      written += 8;
      continue;
    }
    if (*p < 0x80) {
      out[written++] = *p++;
      continue;
    }
    written += PutUtf16CodePoint(ReadUtf8CodePoint(&p, end), out + written);
  }
  return written;
}

int EncodeUtf8(const uni_char* text, int n, char* out) noexcept {
  // The cast relies on a unit count that fits an int, which Utf8LengthOfUtf16 has checked when it
  // is called first.
  int remaining = static_cast<int>(UnitCount(text, n));
  int written = 0;
  while (remaining > 0) written += PutUtf8(ReadUtf16CodePoint(&text, &remaining), out + written);
  return written;
}

uni_char* Utf8ToUtf16Dup(const char* text) noexcept {
  if (!text) return nullptr;
  int units = Utf16LengthOfUtf8(text, -1);
  if (units < 0) return nullptr;
  auto* copy = static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(units) + 1) * sizeof(uni_char)));
  if (!copy) return nullptr;
  // The written count is the index of the terminator, the one extra unit allocated above.
  copy[DecodeUtf8(text, -1, copy)] = 0;
  return copy;
}

char* Utf16ToUtf8Dup(const uni_char* text) noexcept {
  if (!text) return nullptr;
  int bytes = Utf8LengthOfUtf16(text, -1);
  if (bytes < 0) return nullptr;
  auto* copy = static_cast<char*>(CoreAlloc(static_cast<size_t>(bytes) + 1));
  if (!copy) return nullptr;
  copy[EncodeUtf8(text, -1, copy)] = 0;
  return copy;
}

int Utf8DecodeToBuffer(const char* text, uni_char* buffer, int size, Status* out_status) noexcept {
  Status status = STATUS_OK;
  int written = 0;
  // There is no room even for a terminator, so buffer is not touched.
  if (size <= 0) {
    status = STATUS_OUT_OF_RANGE;
  } else {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    const unsigned char* end = p + strlen(reinterpret_cast<const char*>(p));
    while (p < end) {
      uint32_t code_point = ReadUtf8CodePoint(&p, end);
      // One unit stays reserved for the terminator. With size 4, "ab" followed by U+1F600 would
      // need 2 + 2 units where 3 are free, so the text is cut after "ab" and the pair is left out
      // whole.
      if (written + static_cast<int>(Utf16UnitsOf(code_point)) > size - 1) {
        status = STATUS_OUT_OF_RANGE;
        break;
      }
      written += PutUtf16CodePoint(code_point, buffer + written);
    }
    buffer[written] = 0;
  }
  if (out_status) *out_status = status;
  return written;
}
