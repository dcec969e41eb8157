// BoxPainter: paints the background and borders of a box of any kind
// before its content: the background colour, the background image (bitmap,
// SVG or skin part) scaled, positioned and repeated, the four border sides,
// and the gap a fieldset leaves for its legend. The box kinds describe
// their areas in a BackgroundPaintRequest.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class BoxPaintDocument;
class BoxPaintView;
class CascadeNode;
class ComputedStyle;
class MarkupNode;

inline constexpr int32_t BORDER_STYLE_NONE = 1;
inline constexpr int32_t BACKGROUND_REPEAT = 140;
inline constexpr int32_t BACKGROUND_REPEAT_X = 141;
inline constexpr int32_t BACKGROUND_REPEAT_Y = 142;
inline constexpr int32_t BACKGROUND_NO_REPEAT = 143;
inline constexpr int32_t BACKGROUND_ATTACHMENT_FIXED = 3;

struct BorderRecordSide {
  int16_t width = 0;
  int16_t style = BORDER_STYLE_NONE;
  int32_t color = 0;
  // A bevel of a colour the style did not give (the text colour), which
  // draws in the default greys.
  bool default_bevel = false;

  // Drawn unless its style is none, its width 0 or its colour transparent.
  bool IsDrawn() const noexcept;
  // The room the side takes: its width unless its style is none.
  int32_t Room() const noexcept;
};

// The four sides in the order the style keeps them.
struct BorderRecord {
  BorderRecordSide top;
  BorderRecordSide left;
  BorderRecordSide right;
  BorderRecordSide bottom;

  static BorderRecord FromStyle(const ComputedStyle& style) noexcept;
};

struct BackgroundPaintRequest {
  int32_t color = -1;
  // The background-image reference word; 0 or 1 is none.
  uint32_t image = 0;
  // The painted area, from (0, 0) in the translated view.
  int32_t width = 0;
  int32_t height = 0;
  // An inline fragment's rectangle; null for a whole box.
  const PixelRect* fragment = nullptr;
  // The positioning area.
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  int32_t area_width = 0;
  int32_t area_height = 0;
  // How far a continued inline fragment lies inside its element.
  int32_t continued_offset = 0;
  const BorderRecord* borders = nullptr;
  // The style whose background record sizes, positions and repeats the
  // image; null paints no image.
  const ComputedStyle* background = nullptr;
  uint32_t paint_flags = 0;
  // Where the colour fill starts across.
  int32_t fill_start = 0;
  // Whose background this is; set by the painter for the view.
  MarkupNode* element = nullptr;
};

class BoxPainter {
 public:
  // Answers the result of the last drawing call (0 when nothing drew).
  static int32_t PaintBackgroundAndBorders(BoxPaintDocument* document, BoxPaintView* view,
                                           MarkupNode* element, CascadeNode* node,
                                           const BackgroundPaintRequest& request) noexcept;
};
