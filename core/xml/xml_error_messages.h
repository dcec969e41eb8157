// The English messages of the XML parse error codes and the reference of each
// into its Recommendation: the base address, then "#" and the anchor when
// there is one.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// Beyond the published codes: the parser's own limits.
inline constexpr int32_t XML_ERROR_EXPANSION_LIMIT = 76;
inline constexpr int32_t XML_ERROR_TOO_DEEP = 77;
inline constexpr int32_t XML_ERROR_TOO_LONG = 78;

// The Recommendations a reference points into.
enum XmlErrorBase : int32_t {
  XML_ERROR_BASE_X,  // XML 1.0
  XML_ERROR_BASE_S,  // style sheets associated with XML documents
  XML_ERROR_BASE_N,  // Namespaces in XML 1.1
  XML_ERROR_BASE_V,  // XML 1.1
};

// The address of a base.
const uni_char* XmlErrorBaseAddress(XmlErrorBase base) noexcept;

// The message of a code; "validity error" for codes without one of their own.
const uni_char* XmlErrorMessage(int32_t code) noexcept;

// The three parts of a code: answers the message's length and sets the
// message, the base address and the anchor (null when it has none).
int32_t XmlGetErrorText(int32_t code, const uni_char** message, const uni_char** base,
                        const uni_char** anchor) noexcept;
