// Host names in their ASCII-compatible form: labels with characters beyond
// ASCII are normalised, then encoded with the "xn--" lead; ASCII labels are
// lower-cased. The names are compared and stored only in this form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

// Maps the code points of one label before it is encoded (case folding and
// compatibility forms); the default leaves them as they are.
class HostLabelNormaliser {
 public:
  virtual ~HostLabelNormaliser() = default;
  // Writes at most capacity code points to out and their count to *count.
  virtual Status Normalise(const uint32_t* label, size_t length, uint32_t* out, size_t capacity,
                           size_t* count) = 0;
};

// Null restores the default. The normaliser is not owned.
void SetHostLabelNormaliser(HostLabelNormaliser* normaliser) noexcept;

// Longest host in bytes, in either form.
inline constexpr size_t URL_MAX_HOST_BYTES = 255;

// The host (UTF-8) in ASCII-compatible form, replacing *out. The ideographic
// and full-width full stops separate labels like ".". STATUS_OUT_OF_RANGE
// for a host over URL_MAX_HOST_BYTES (before or after) or an encoded label
// over 63 bytes; STATUS_BAD_FORMAT for text that is not UTF-8 or a label the
// normaliser empties; STATUS_NO_MEMORY.
Status HostToAce(std::string_view host, ByteString* out);
