// CssParseColor: a colour read from CSS text for the subsystems that take
// one outside a style sheet (a canvas fill style, an SVG paint): names, the
// hex forms and the rgb(), rgba(), hsl() and hsla() functions, which
// declarations refuse in their alpha forms.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// 1 with the colour (red bits 0-7, green 8-15, blue 16-23, alpha 24-31,
// 255 opaque) when the text (length units; white space and comments around
// it allowed) is one colour, else 0 with *color untouched:
// - a colour name of the colour keyword table or a system colour keyword
//   (alpha 255), or "transparent" (all 0);
// - "#" and 3 or 6 hexadecimal digits;
// - rgb( or rgba( with 3 or 4 components separated by ",": three integers
//   (0 to 255) or three percentages, then an alpha number (0 to 1);
// - hsl( with a hue number, saturation and lightness percentages, and
//   hsla( with an alpha number after them.
// A component may be signed; channels and alpha are clamped. A function
// the text leaves open is closed at its end.
int32_t CssParseColor(const uni_char* text, int32_t length, uint32_t* color) noexcept;
