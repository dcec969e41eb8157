// The colour of an hsl() value, as the grammar and the colour text parser
// make it.
#pragma once

#include <cstdint>

// Hue in degrees (any value: it is reduced modulo 360), saturation and
// lightness in percent (clamped to 0..100) -> red in bits 0-7, green 8-15,
// blue 16-23, alpha bits 0. Computed in single precision; each channel is
// rounded to the nearest integer, halves upward.
uint32_t CssHslToRgb(float hue, float saturation, float lightness) noexcept;
