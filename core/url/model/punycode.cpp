/*
 * Converts between code points and the ASCII digits of Punycode. The encoder copies the ASCII
 * characters first, then writes one variable-length number for each other character, in rising
 * order of code point; the decoder reads the numbers back and inserts each character at its place.
 * Both must step n, delta and bias identically, so Adapt, Threshold and the constants are shared,
 * and changing one breaks names already encoded.
 */
#include "core/url/model/punycode.h"

#include <cstring>
#include <string_view>

namespace {

constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 0x80;
constexpr uint32_t kMax = 0xFFFFFFFFu;

// 0 to 25 give 'a' to 'z' and 26 to 35 give '0' to '9'.
char DigitChar(uint32_t d) noexcept { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int DigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Sets the bias for the next number from the size of the last one. For delta 745 and 6 points,
// first time: 745 / 700 = 1, 1 / 6 adds 0, the loop is skipped, and 36 * 1 / 39 gives 0.
uint32_t Adapt(uint32_t delta, uint32_t points, bool first) noexcept {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

bool IsScalar(uint32_t c) noexcept { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// This is k - bias held within 1 to 26: with bias 72, k = 36 gives 1 and k = 108 gives 26. A digit
// below it ends the number.
uint32_t Threshold(uint32_t k, uint32_t bias) noexcept {
  return k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
}

}  // namespace

// Characters are appended as they are checked, so after a failure *out may hold part of a label
// and should be dropped.
Status PunycodeEncode(std::span<const uint32_t> code_points, ByteString* out) {
  uint32_t basic = 0;
  for (uint32_t c : code_points) {
    if (!IsScalar(c)) return STATUS_OUT_OF_RANGE;
    if (c < 0x80) {
      RETURN_IF_ERROR(out->AppendChar(static_cast<char>(c)));
      ++basic;
    }
  }
  if (code_points.size() >= kMax) return STATUS_OUT_OF_RANGE;
  const uint32_t total = static_cast<uint32_t>(code_points.size());
  uint32_t handled = basic;
  if (basic > 0) RETURN_IF_ERROR(out->AppendChar('-'));
  uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  while (handled < total) {
    // Finds the smallest code point not yet written; one exists as long as handled is below total.
    uint32_t m = kMax;
    for (uint32_t c : code_points) {
      if (c >= n && c < m) m = c;
    }
    // Tested by division, because the product on the next line could wrap.
    if (m - n > (kMax - delta) / (handled + 1)) return STATUS_OUT_OF_RANGE;
    delta += (m - n) * (handled + 1);
    n = m;
    for (uint32_t c : code_points) {
      if (c < n && ++delta == 0) return STATUS_OUT_OF_RANGE;
      if (c != n) continue;
      // In "bücher" ü is reached with delta 124 * 6 + 1 = 745, which comes out as the digits 10,
      // 21 and 0, "kva", after "bcher-".
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = Threshold(k, bias);
        if (q < t) break;
        RETURN_IF_ERROR(out->AppendChar(DigitChar(t + (q - t) % (kBase - t))));
        q = (q - t) / (kBase - t);
      }
      RETURN_IF_ERROR(out->AppendChar(DigitChar(q)));
      bias = Adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return STATUS_OK;
}

Status PunycodeDecode(std::string_view encoded, uint32_t* code_points, size_t capacity, size_t* count) noexcept {
  *count = 0;
  // The last hyphen is the delimiter, since the copied ASCII characters may contain hyphens
  // themselves.
  const size_t delimiter = encoded.rfind('-');
  const size_t basic_end = delimiter == std::string_view::npos ? 0 : delimiter;
  size_t out = 0;
  for (size_t i = 0; i < basic_end; ++i) {
    const unsigned char c = static_cast<unsigned char>(encoded[i]);
    if (c >= 0x80) return STATUS_BAD_FORMAT;
    if (out >= capacity) return STATUS_OUT_OF_RANGE;
    code_points[out++] = c;
  }
  uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  for (size_t in = delimiter == std::string_view::npos ? 0 : delimiter + 1; in < encoded.size();) {
    const uint32_t old_i = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (in >= encoded.size()) return STATUS_BAD_FORMAT;
      const int digit = DigitValue(encoded[in++]);
      if (digit < 0) return STATUS_BAD_FORMAT;
      const uint32_t d = static_cast<uint32_t>(digit);
      if (d > (kMax - i) / w) return STATUS_OUT_OF_RANGE;
      i += d * w;
      const uint32_t t = Threshold(k, bias);
      if (d < t) break;
      if (w > kMax / (kBase - t)) return STATUS_OUT_OF_RANGE;
      w *= kBase - t;
    }
    const uint32_t points = static_cast<uint32_t>(out + 1);
    // old_i is 0 only for the first number, because each insertion leaves i at 1 or more.
    bias = Adapt(i - old_i, points, old_i == 0);
    if (i / points > kMax - n) return STATUS_OUT_OF_RANGE;
    // One number carries both the code point and the position: for "bcher-kva" i is 745 with 6
    // points, so n grows by 124 to 0xFC and the place is 745 % 6 = 1, after the 'b'.
    n += i / points;
    i %= points;
    if (!IsScalar(n) || n < kInitialN) return STATUS_BAD_FORMAT;
    if (out >= capacity) return STATUS_OUT_OF_RANGE;
    std::memmove(code_points + i + 1, code_points + i, (out - i) * sizeof(uint32_t));
    code_points[i++] = n;
    ++out;
  }
  *count = out;
  return STATUS_OK;
}
