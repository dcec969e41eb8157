// Encoders for MIME transfer forms: base64 for bodies and blobs, and the
// quoted-printable form of encoded header words.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int MIME_ENCODING_BASE64_PLAIN = 0;
inline constexpr int MIME_ENCODING_BASE64 = 1;
inline constexpr int MIME_ENCODING_QP_HEADER_WORD = 6;

inline constexpr int MIME_ENCODE_OK = 0;
inline constexpr int MIME_ENCODE_UNKNOWN_ENCODING = 1;
inline constexpr int MIME_ENCODE_NO_MEMORY = 4;

// Encodes bytes into a new buffer (from CoreAlloc, terminated, freed by the
// caller with CoreFree); an earlier buffer in *out is freed first. Encodings
// 0 and 1 are base64 with "=" padding and no line breaks; 6 is quoted-
// printable for header words. The fifth argument is not read. Answers 0, 4
// when the buffer cannot be had, 1 for any other encoding (*out null).
// The base64 of MimeEncodeBuffer into the caller's room (4 * ceil(length /
// 3) characters, not terminated); the characters written.
size_t MimeEncodeBase64(const uint8_t* bytes, size_t length, char* out) noexcept;

int MimeEncodeBuffer(char** out, size_t* out_length, const uint8_t* bytes, size_t length,
                     int unused, int encoding) noexcept;

// Whether a byte must be escaped: with flags 0 "=", control characters other
// than TAB, CR and LF, 127 and bytes of 128 and above; flag 1 adds space, "?"
// and "_".
bool NeedsQuotedPrintable(uint8_t byte, int flags) noexcept;

// The number of bytes that NeedsQuotedPrintable with flag 1 selects.
size_t CountHeaderWordSpecials(const uint8_t* bytes, size_t length) noexcept;
