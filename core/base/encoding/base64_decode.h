// Base64 decoding into a bounded buffer. Mail, MIME parts and stored blobs
// arrive in fragments and with line breaks, so the decoder skips white space
// anywhere, reports bad input through a flag instead of stopping, and can
// hand the bytes of a group that no longer fit to a small spill buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes base64 text into output, at most output_size bytes (0: no limit).
// The output may be null to count only. Bytes of the group that no longer
// fits go to spill (room for 3 bytes) when one is given, and decoding stops
// after that group; without spill, decoding stops before it.
// Answers the bytes written. *input_used covers the decoded groups with their
// padding and any white space after the last one (an unfinished group at the
// end is left for the next call). *error is set on a byte of 128 or above, a
// character outside the alphabet or misplaced padding; such a byte is skipped
// and decoding goes on. input_used, error and spill_count may be null.
size_t Base64DecodeBuffer(const char* input, size_t input_length, size_t* input_used,
                          uint8_t* output, bool* error, size_t output_size = 0,
                          uint8_t* spill = nullptr, size_t* spill_count = nullptr) noexcept;
