// The character tests of XML 1.0 and 1.1 shared by the scanner, the
// serializers, XPath, XSLT and the DOM's name checks. A test that depends on
// the version takes it first: 0 for XML 1.0, 1 for XML 1.1.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

inline constexpr int XML_VERSION_10 = 0;
inline constexpr int XML_VERSION_11 = 1;

bool XmlIsWhitespace(uint32_t c) noexcept;
// In XML 1.1 also U+0085 and U+2028.
bool XmlIsWhitespaceOrLineEnd(int version, uint32_t c) noexcept;
bool XmlIsNameStartChar(int version, uint32_t c) noexcept;
bool XmlIsNameChar(int version, uint32_t c) noexcept;
bool XmlIsDecimalDigit(uint32_t c) noexcept;
bool XmlIsHexDigit(uint32_t c) noexcept;
bool XmlIsChar10(uint32_t c) noexcept;
bool XmlIsChar11(uint32_t c) noexcept;
bool XmlIsChar(int version, uint32_t c) noexcept;
bool XmlIsRestrictedChar(uint32_t c) noexcept;
bool XmlIsUnrestrictedChar11(uint32_t c) noexcept;

// The next code point of UTF-16 text: a high surrogate followed by a low one
// (both within remaining) is joined, every other unit comes back as it is, so
// a lone surrogate fails the Char tests. Advances text and lowers remaining
// by the units read. The core's own reader answers U+FFFD there instead.
uint32_t XmlReadCodePoint(const uni_char** text, int* remaining) noexcept;

// Lengths of -1 mean zero-terminated text.
bool XmlIsValidName(int version, const uni_char* text, int length) noexcept;
bool XmlIsValidNmtoken(int version, const uni_char* text, int length) noexcept;
bool XmlIsValidNCName(int version, const uni_char* text, int length) noexcept;
// A Name that neither begins nor ends with ":" and holds at most one.
bool XmlIsValidQualifiedName(int version, const uni_char* text, int length) noexcept;
// True for empty text.
bool XmlIsAllWhitespace(const uni_char* text, int length) noexcept;
