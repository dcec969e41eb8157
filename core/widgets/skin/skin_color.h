// Colour values of skins and widget painters: red in the low byte, then
// green, then blue; negative values are markers that stand for a colour the
// platform gives. Also the tinting rule the classic bevels use.
#pragma once

#include <cstdint>

class PortUiDefaults;

inline constexpr int32_t SKIN_COLOR_NOT_SET = -1;
inline constexpr int32_t SKIN_COLOR_WINDOW = -2;
inline constexpr int32_t SKIN_COLOR_WINDOW_DISABLED = -3;
// What "Generic" colours hold when the skin does not set them.
inline constexpr int32_t SKIN_GENERIC_COLOR_NOT_SET = static_cast<int32_t>(0xFEFF00FFu);

// UI colour types painters ask for.
inline constexpr int32_t UI_COLOR_BUTTON_FACE = 0;
inline constexpr int32_t UI_COLOR_BUTTON_LIGHT = 1;
inline constexpr int32_t UI_COLOR_BUTTON_SHADOW = 2;
inline constexpr int32_t UI_COLOR_BUTTON_DARK_SHADOW = 3;
inline constexpr int32_t UI_COLOR_WINDOW = 5;
inline constexpr int32_t UI_COLOR_SELECTED_BACKGROUND = 6;
inline constexpr int32_t UI_COLOR_SELECTED_BACKGROUND_NO_FOCUS = 7;
inline constexpr int32_t UI_COLOR_WINDOW_DISABLED = 10;
inline constexpr int32_t UI_COLOR_CONTROL_TEXT = 11;
inline constexpr int32_t UI_COLOR_SELECTED_TEXT = 13;
inline constexpr int32_t UI_COLOR_SELECTED_TEXT_NO_FOCUS = 14;
inline constexpr int32_t UI_COLOR_DISABLED_TEXT = 17;
inline constexpr int32_t UI_COLOR_SCROLLBAR_TRACK = 20;
inline constexpr int32_t UI_COLOR_BUTTON_LABEL = 32;
inline constexpr int32_t UI_COLOR_BUTTON_LABEL_DISABLED = 33;

// The colour a skin writes as text ("#rrggbb", "#bbggrr" with a two-digit
// high byte in front, "Window", "Window Disabled"), else the default.
[[nodiscard]] int32_t ParseSkinColor(const char* text, int32_t default_color) noexcept;

// A lighter (positive factor) or darker tone.
[[nodiscard]] int32_t TintColor(int32_t color, float factor) noexcept;

// A colour value ready to draw: the window markers become the platform's
// colours (black without a platform), any other marker black.
[[nodiscard]] int32_t ResolveSkinColor(int32_t color, PortUiDefaults* ui) noexcept;
