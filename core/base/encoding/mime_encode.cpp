/*
 * Turns bytes into base64 or escaped header-word text. MimeEncodeBuffer picks the form, computes
 * the exact length, allocates once and lets the matching encoder fill the block. The encoders
 * check no bounds and add no terminator, so the length formulas must agree with what they write.
 * The last two functions only classify and count bytes.
 */
#include "core/base/encoding/mime_encode.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/integer_text.h"

namespace {

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Header words escape every control character, TAB, CR and LF included.
bool EscapedInHeaderWord(uint8_t byte) {
  return byte < 0x20 || byte >= 0x7F || byte == '=' || byte == '?' || byte == '_' || byte == ' ';
}

// A space, 0x20, becomes "=20"; unescaped bytes pass through as they are.
size_t EncodeHeaderWord(const uint8_t* bytes, size_t length, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = bytes[i];
    if (!EscapedInHeaderWord(byte)) {
      out[n++] = static_cast<char>(byte);
      continue;
    }
    out[n++] = '=';
    out[n++] = HexDigitChar(byte >> 4);
    out[n++] = HexDigitChar(byte);
  }
  return n;
}

// Must use the same test as EncodeHeaderWord: one byte per input byte, plus two for each escape.
size_t HeaderWordLength(const uint8_t* bytes, size_t length) {
  size_t n = length;
  for (size_t i = 0; i < length; ++i) {
    if (EscapedInHeaderWord(bytes[i])) n += 2;
  }
  return n;
}

}  // namespace

// Needs room for (length + 2) / 3 * 4 characters.
size_t MimeEncodeBase64(const uint8_t* bytes, size_t length, char* out) noexcept {
  size_t n = 0;
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t bits = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
    out[n++] = BASE64_ALPHABET[(bits >> 18) & 63];
    out[n++] = BASE64_ALPHABET[(bits >> 12) & 63];
    out[n++] = BASE64_ALPHABET[(bits >> 6) & 63];
    out[n++] = BASE64_ALPHABET[bits & 63];
  }
  size_t rest = length - i;
  // One or two bytes are left, padded with zero bits. The single byte 0x4D gives sextets 19 and
  // 16, so "TQ==".
  if (rest > 0) {
    uint32_t bits = uint32_t(bytes[i]) << 16;
    if (rest == 2) bits |= uint32_t(bytes[i + 1]) << 8;
    out[n++] = BASE64_ALPHABET[(bits >> 18) & 63];
    out[n++] = BASE64_ALPHABET[(bits >> 12) & 63];
    out[n++] = rest == 2 ? BASE64_ALPHABET[(bits >> 6) & 63] : '=';
    out[n++] = '=';
  }
  return n;
}

int MimeEncodeBuffer(char** out, size_t* out_length, const uint8_t* bytes, size_t length,
                     int /*unused*/, int encoding) noexcept {
  // The old block goes first, so *out must be null or a core block, and bytes must not point into
  // it. Later failures leave null and 0.
  CoreFree(*out);
  *out = nullptr;
  *out_length = 0;
  bool base64 = encoding == MIME_ENCODING_BASE64_PLAIN || encoding == MIME_ENCODING_BASE64;
  if (!base64 && encoding != MIME_ENCODING_QP_HEADER_WORD) return MIME_ENCODE_UNKNOWN_ENCODING;
  // Null input still succeeds, giving an allocated, empty, terminated string.
  if (bytes == nullptr) length = 0;

  // Both forms at most triple the input, which keeps this sum from wrapping.
  if (length > (SIZE_MAX - 1) / 3) return MIME_ENCODE_NO_MEMORY;
  size_t needed = base64 ? (length + 2) / 3 * 4 : HeaderWordLength(bytes, length);
  char* buffer = static_cast<char*>(CoreAlloc(needed + 1));
  if (buffer == nullptr) return MIME_ENCODE_NO_MEMORY;
  size_t n =
      base64 ? MimeEncodeBase64(bytes, length, buffer) : EncodeHeaderWord(bytes, length, buffer);
  buffer[n] = '\0';
  *out = buffer;
  *out_length = n;
  return MIME_ENCODE_OK;
}

bool NeedsQuotedPrintable(uint8_t byte, int flags) noexcept {
  if (byte == '=' || byte == 0x7F || byte >= 0x80) return true;
  if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') return true;
  // Bit 0 of flags adds the characters that are special in header words.
  if (flags & 1) return byte == ' ' || byte == '?' || byte == '_';
  return false;
}

// TAB, CR and LF are not counted here though EncodeHeaderWord escapes them, so this count cannot
// size its output.
size_t CountHeaderWordSpecials(const uint8_t* bytes, size_t length) noexcept {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) {
    if (NeedsQuotedPrintable(bytes[i], 1)) ++count;
  }
  return count;
}
