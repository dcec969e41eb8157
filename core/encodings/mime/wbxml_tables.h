// The WML 1.3 token tables of code page 0.
#pragma once

#include <cstdint>

// Null for a token without an entry.
const char* WmlTagName(uint8_t token) noexcept;
// The attribute name, an equals sign, a double quote and the value prefix
// the token stands for.
const char* WmlAttributeStart(uint8_t token) noexcept;
const char* WmlAttributeValue(uint8_t token) noexcept;
