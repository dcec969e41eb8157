/*
 * Decodes percent-escapes in place for 8-bit and UTF-16 text, and compares two escaped texts
 * without unescaping them first. The in-place loops read at i and write at out, which never passes
 * i, so unread input is not overwritten. The UTF-16 form tries a whole UTF-8 sequence first when
 * the preference allows it, and falls back to one character per escaped byte.
 */
#include "core/base/encoding/url_unescape.h"

#include <atomic>
#include <cstdint>

#include "core/base/format/uni_integer.h"
#include "core/base/strings/utf_convert.h"

namespace {

std::atomic<bool> g_utf8_escape_urls{true};

bool StaysEscaped(int byte) { return (byte < 0x20 && byte != 0x1B) || byte == 0x7F; }

// The escaped byte at text[i], or -1 when there is none.
template <class Char>
int EscapedByteAt(const Char* text, size_t length, size_t i) {
  // The length is tested first because length - 3 would wrap around for shorter texts.
  if (length < 3 || i > length - 3) return -1;
  if (text[i] != '%') return -1;
  return HexPairValue(uni_char(text[i + 1]), uni_char(text[i + 2]));
}

// Reads a UTF-8 sequence spelled as escapes from text[i]; answers the code
// point and the characters it spans, or -1 when the escapes are not UTF-8.
int32_t DecodeEscapedUtf8(const uni_char* text, size_t length, size_t i, size_t* span) {
  int lead = EscapedByteAt(text, length, i);
  if (lead < 0) return -1;
  Utf8Lead shape = ClassifyUtf8Lead(static_cast<unsigned char>(lead));
  // A lead without trail bytes is refused here, and the caller then decodes the single byte.
  if (shape.trail <= 0) return -1;
  uint32_t code = shape.bits;
  for (int k = 0; k < shape.trail; ++k) {
    int byte = EscapedByteAt(text, length, i + 3 * (k + 1));
    if (byte < 0 || !IsUtf8Trail(shape, k, static_cast<unsigned char>(byte))) return -1;
    // Each trail byte adds six bits: %C3%A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9,
    // spanning 6 characters.
    code = (code << 6) | (byte & 0x3F);
  }
  *span = size_t(3 * (shape.trail + 1));
  return static_cast<int32_t>(code);
}

size_t TerminatedLength(const uni_char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

// Relaxed order is enough because the flag publishes no other data.
void SetUtf8EscapeUrls(bool on) noexcept { g_utf8_escape_urls.store(on, std::memory_order_relaxed); }
bool Utf8EscapeUrls() noexcept { return g_utf8_escape_urls.load(std::memory_order_relaxed); }

void UnescapeUrlInPlace(char* buffer, size_t* length) noexcept {
  if (buffer == nullptr || length == nullptr) return;
  size_t n = *length;
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    int byte = EscapedByteAt(buffer, n, i);
    if (byte >= 0 && !StaysEscaped(byte)) {
      buffer[out++] = static_cast<char>(byte);
      i += 2;
      continue;
    }
    buffer[out++] = buffer[i];
  }
  *length = out;
}

void UnescapeUrlInPlace(char* text) noexcept {
  if (text == nullptr) return;
  size_t length = 0;
  while (text[length]) ++length;
  UnescapeUrlInPlace(text, &length);
  text[length] = '\0';
}

void UniUnescapeUrl(uni_char* text, size_t* length, int mode, bool use_preference) noexcept {
  if (text == nullptr) return;
  size_t n = length ? *length : TerminatedLength(text);
  bool utf8 = use_preference && Utf8EscapeUrls();
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    int byte = EscapedByteAt(text, n, i);
    // A kept escape is copied from its "%" on; its two digits follow as ordinary characters in the
    // next rounds.
    if (byte < 0 || (mode == UNESCAPE_KEEP_CONTROLS && StaysEscaped(byte))) {
      text[out++] = text[i];
      continue;
    }
    size_t span = 0;
    int32_t code = utf8 && byte >= 0x80 ? DecodeEscapedUtf8(text, n, i, &span) : -1;
    if (code < 0) {
      text[out++] = uni_char(byte);
      i += 2;
    } else {
      // Never longer than the escapes it replaces, so it stays behind i.
      out += PutUtf16CodePoint(static_cast<uint32_t>(code), text + out);
      // The loop's own ++i supplies the last step of the span.
      i += span - 1;
    }
  }
  if (length) {
    *length = out;
  } else {
    text[out] = 0;
  }
}

void UniUnescapeUrlInPlace(uni_char* text, size_t* length) noexcept {
  UniUnescapeUrl(text, length, UNESCAPE_ALL, true);
}

void UniUnescapeUrlInPlace(uni_char* text) noexcept { UniUnescapeUrl(text, nullptr, UNESCAPE_ALL, true); }

int CompareUrlUnescapedNoCase(const char* first, const char* second) noexcept {
  // Answers the next byte, unescaped where possible, or -1 at the end. An escaped %00 answers 0,
  // so it does not end the text.
  auto next = [](const char*& p) -> int {
    if (*p == '\0') return -1;
    // Testing p[1] before p[2] keeps the reads inside the terminated text when it ends in "%" or
    // "%4".
    if (p[0] == '%' && p[1] != '\0' && p[2] != '\0') {
      int byte = HexPairValue(p[1], p[2]);
      if (byte >= 0) {
        p += 3;
        return byte;
      }
    }
    return static_cast<unsigned char>(*p++);
  };
  auto fold = [](int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  if (first == nullptr || second == nullptr) return (first != nullptr) - (second != nullptr);
  for (;;) {
    int a = next(first);
    int b = next(second);
    // When one text ends first it sorts first; when both end together the answer is 0.
    if (a < 0 || b < 0) return (a >= 0) - (b >= 0);
    if (fold(a) != fold(b)) return fold(a) < fold(b) ? -1 : 1;
  }
}
