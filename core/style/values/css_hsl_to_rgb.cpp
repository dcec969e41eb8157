/*
 * Turns an hsl colour into a packed RGB word: the three inputs are brought into range, saturation
 * and lightness give the channel bounds m1 and m2, and each channel is then read off the hue
 * circle a third of a turn from the next.
 */
#include "core/style/values/css_hsl_to_rgb.h"

#include <cmath>

#include "core/base/format/rounding.h"

namespace {

float HueChannel(float m1, float m2, float t) noexcept {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (6 * t < 1) return m1 + (m2 - m1) * 6 * t;
  if (2 * t < 1) return m2;
  if (3 * t < 2) return m1 + (m2 - m1) * (2.0f / 3 - t) * 6;
  return m1;
}

uint32_t Channel(float value) noexcept {
  const int32_t rounded = RoundHalfUp(static_cast<double>(value * 255));
  return static_cast<uint32_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

float Clamp(float value) noexcept { return value < 0 ? 0 : value > 100 ? 100 : value; }

}  // namespace

uint32_t CssHslToRgb(float hue, float saturation, float lightness) noexcept {
  float reduced = std::isfinite(hue) ? std::fmod(hue, 360.0f) : 0;
  if (reduced < 0) reduced += 360;
  const float h = reduced / 360;
  // NaN compares false everywhere: it is taken as 0.
  const float s = (saturation == saturation ? Clamp(saturation) : 0) / 100;
  const float l = (lightness == lightness ? Clamp(lightness) : 0) / 100;
  // Hue 0, saturation 100, lightness 50 gives m2 = 1 and m1 = 0; red is sampled at 1/3 and yields
  // 255, the others 0.
  const float m2 = l <= 0.5f ? l * (s + 1) : l + s - l * s;
  const float m1 = 2 * l - m2;
  return Channel(HueChannel(m1, m2, h + 1.0f / 3)) | Channel(HueChannel(m1, m2, h)) << 8 |
         Channel(HueChannel(m1, m2, h - 1.0f / 3)) << 16;
}
