// The colours a widget's style gives its bevels and scrollbar parts, each
// falling back to a tone derived from the base colour and then to the
// painter's own default. A record whose use flag is off answers defaults.
#pragma once

#include <cstdint>

#include "core/widgets/scrollbar/scrollbar_widget.h"

// Field order of WidgetColors::colors.
inline constexpr int WIDGET_COLOR_FACE = 0;
inline constexpr int WIDGET_COLOR_ARROW = 1;
inline constexpr int WIDGET_COLOR_BASE = 2;
inline constexpr int WIDGET_COLOR_SHADOW = 3;
inline constexpr int WIDGET_COLOR_DARK_SHADOW = 4;
inline constexpr int WIDGET_COLOR_HIGHLIGHT = 5;
inline constexpr int WIDGET_COLOR_3D_LIGHT = 6;
inline constexpr int WIDGET_COLOR_TRACK = 7;

[[nodiscard]] int32_t GetFaceColor(const WidgetColors& colors, int32_t default_color) noexcept;
[[nodiscard]] int32_t GetArrowColor(const WidgetColors& colors, int32_t default_color) noexcept;
[[nodiscard]] int32_t GetShadowColor(const WidgetColors& colors, int32_t default_color) noexcept;
[[nodiscard]] int32_t GetDarkShadowColor(const WidgetColors& colors, int32_t default_color) noexcept;
[[nodiscard]] int32_t GetHighlightColor(const WidgetColors& colors, int32_t default_color) noexcept;
[[nodiscard]] int32_t Get3dLightColor(const WidgetColors& colors, int32_t default_color) noexcept;
[[nodiscard]] int32_t GetTrackColor(const WidgetColors& colors, int32_t default_color) noexcept;
