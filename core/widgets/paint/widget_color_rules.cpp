/*
 * Picks one colour for a widget part from the record its style filled in, or the caller's default
 * when the record gives nothing usable. The public getters only choose which fields and tint
 * factor apply; two helpers walk the fallback chain, and the track has a longer chain of its own.
 * Nothing is stored, so the same record and default give the same answer.
 */
#include "core/widgets/paint/widget_color_rules.h"

#include "core/widgets/skin/skin_color.h"

namespace {

// One reserved value marks an empty slot, so that value can't serve as a colour. The index isn't
// checked and must be one of the WIDGET_COLOR_ constants.
bool IsSet(const WidgetColors& colors, int field) noexcept { return colors.colors[field] != SKIN_COLOR_NOT_SET; }

// The field, else (when given) the other field, else the default.
int32_t FieldOr(const WidgetColors& colors, int field, int other, int32_t default_color) noexcept {
  if (!colors.use) return default_color;
  if (IsSet(colors, field)) return colors.colors[field];
  if (other >= 0 && IsSet(colors, other)) return colors.colors[other];
  return default_color;
}

// The field, else the base colour tinted, else the default.
int32_t FieldOrTintedBase(const WidgetColors& colors, int field, float factor, int32_t default_color) noexcept {
  if (!colors.use) return default_color;
  if (IsSet(colors, field)) return colors.colors[field];
  if (IsSet(colors, WIDGET_COLOR_BASE)) return TintColor(colors.colors[WIDGET_COLOR_BASE], factor);
  return default_color;
}

}  // namespace

int32_t GetFaceColor(const WidgetColors& colors, int32_t default_color) noexcept {
  return FieldOr(colors, WIDGET_COLOR_FACE, WIDGET_COLOR_BASE, default_color);
}

// The -1 means no second field: the face falls back to the plain base colour, and an arrow doing
// the same would match it.
int32_t GetArrowColor(const WidgetColors& colors, int32_t default_color) noexcept {
  return FieldOr(colors, WIDGET_COLOR_ARROW, -1, default_color);
}

int32_t GetShadowColor(const WidgetColors& colors, int32_t default_color) noexcept {
  return FieldOrTintedBase(colors, WIDGET_COLOR_SHADOW, -0.5f, default_color);
}

int32_t GetDarkShadowColor(const WidgetColors& colors, int32_t default_color) noexcept {
  return FieldOrTintedBase(colors, WIDGET_COLOR_DARK_SHADOW, -0.8f, default_color);
}

int32_t GetHighlightColor(const WidgetColors& colors, int32_t default_color) noexcept {
  return FieldOrTintedBase(colors, WIDGET_COLOR_HIGHLIGHT, 0.2f, default_color);
}

int32_t Get3dLightColor(const WidgetColors& colors, int32_t default_color) noexcept {
  return FieldOr(colors, WIDGET_COLOR_3D_LIGHT, WIDGET_COLOR_BASE, default_color);
}

int32_t GetTrackColor(const WidgetColors& colors, int32_t default_color) noexcept {
  if (!colors.use) return default_color;
  if (IsSet(colors, WIDGET_COLOR_TRACK)) return colors.colors[WIDGET_COLOR_TRACK];
  if (IsSet(colors, WIDGET_COLOR_BASE)) return TintColor(colors.colors[WIDGET_COLOR_BASE], 0.2f);
  // Reached only when base is unset. With just a highlight the track is that highlight tinted by
  // 0.5; once base is set as well, the highlight no longer counts.
  if (IsSet(colors, WIDGET_COLOR_HIGHLIGHT)) return TintColor(colors.colors[WIDGET_COLOR_HIGHLIGHT], 0.5f);
  return default_color;
}
