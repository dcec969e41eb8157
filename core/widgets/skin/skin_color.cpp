/*
 * Reads colours from skin text, tints them, and turns the negative window markers into colours
 * that can be drawn. Parsing may hand back a marker, so its result needs ResolveSkinColor before
 * drawing.
 */
#include "core/widgets/skin/skin_color.h"

#include <cstring>

#include "core/base/format/scan_engine.h"
#include "core/base/strings/cstring8.h"
#include "core/port/port_ui_defaults.h"

int32_t ParseSkinColor(const char* text, int32_t default_color) noexcept {
  if (text == nullptr) return default_color;
  const size_t length = std::strlen(text);
  if (length == 7) {
    uint32_t red = 0, green = 0, blue = 0;
    // All three pairs must be read, or the text goes on to the name checks. "#ff8000" gives 255 +
    // (128 << 8) = 33023.
    if (ScanString8(text, "#%2x%2x%2x", &red, &green, &blue) == 3) {
      return static_cast<int32_t>((red & 0xFF) + ((green & 0xFF) << 8) + ((blue & 0xFF) << 16));
    }
  } else if (length == 9) {
    uint32_t value = 0;
    // The eight digits are taken as they stand, so a high first digit gives a negative value:
    // "#fffffffe" is -2, the window marker.
    if (ScanString8(text, "#%8x", &value) == 1) return static_cast<int32_t>(value);
  }
  if (StrCompareNoCase(text, "Window") == 0) return SKIN_COLOR_WINDOW;
  if (StrCompareNoCase(text, "Window Disabled") == 0) return SKIN_COLOR_WINDOW_DISABLED;
  return default_color;
}

namespace {

int32_t TintChannel(int32_t channel, float t, double weight) noexcept {
  const double value = channel + static_cast<double>(t) * weight;
  if (value <= 0.0) return 0;
  if (value >= 255.0) return 255;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t TintColor(int32_t color, float factor) noexcept {
  const float t = factor * 255.0f;
  // Factor 0.1 adds 25.5 times each weight, so a grey of 128 becomes 181, 194, 186.
  const int32_t red = TintChannel(color & 0xFF, t, 2.11);
  const int32_t green = TintChannel((color >> 8) & 0xFF, t, 2.59);
  const int32_t blue = TintChannel((color >> 16) & 0xFF, t, 2.3);
  return red + (green << 8) + (blue << 16);
}

int32_t ResolveSkinColor(int32_t color, PortUiDefaults* ui) noexcept {
  if (color >= 0) return color;
  if (ui == nullptr || (color != SKIN_COLOR_WINDOW && color != SKIN_COLOR_WINDOW_DISABLED)) return 0;
  const uint32_t word = ui->GetUiColor(color == SKIN_COLOR_WINDOW ? UI_COLOR_WINDOW : UI_COLOR_WINDOW_DISABLED);
  // Dropping the top byte keeps the result from being negative and read as a marker.
  return static_cast<int32_t>(word & 0xFFFFFF);
}
