// The Bootstring encoding of host-name labels: a label of code points to its
// ASCII form (without the "xn--" lead) and back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

// Appends the encoded label to *out. STATUS_OUT_OF_RANGE when a code point
// is no Unicode scalar value or the arithmetic would overflow; STATUS_NO_MEMORY.
Status PunycodeEncode(std::span<const uint32_t> code_points, ByteString* out);
// Decodes an encoded label (ASCII, without the lead) into at most
// capacity code points; *count is how many. STATUS_BAD_FORMAT for text that
// is no encoding, STATUS_OUT_OF_RANGE when it needs more room or overflows.
Status PunycodeDecode(std::string_view encoded, uint32_t* code_points, size_t capacity, size_t* count) noexcept;
