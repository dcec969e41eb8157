// Simple one-unit case mapping of the BMP: the case folding every text
// comparison, tag-name match and regular expression of the core relies on.
#pragma once

#include "core/base/strings/uni_char.h"

// The unit itself when it has no mapping inside the BMP.
[[nodiscard]] uni_char UniToLower(uni_char c);
[[nodiscard]] uni_char UniToUpper(uni_char c);

// In place up to the terminator; a null text is left alone.
void UniStrLower(uni_char* text);
void UniStrUpper(uni_char* text);
