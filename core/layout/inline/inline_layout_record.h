// InlineLayoutRecord: what an inline box keeps while its element is open in
// a line during one pass: its vertical extents around the baseline, the
// shift it inherits from inline ancestors, the horizontal position kept
// while the element is open, and the overflow of its content.
#pragma once

#include <cstdint>

#include "core/layout/boxes/layout_box.h"

class InlineLayoutRecord : public LayoutRecord {
 public:
  static constexpr int16_t NOT_COMPUTED = -32768;

  using LayoutRecord::LayoutRecord;

  int16_t ascent = NOT_COMPUTED;
  int16_t descent = NOT_COMPUTED;
  // The line height (plain content) or the margin-box height (atomic).
  int16_t height = 0;
  int16_t top_extra = 0;
  int16_t bottom_extra = 0;
  // Offset from the parent's baseline, summed over inline ancestors.
  int16_t shift = 0;
  // The box or an ancestor is aligned top or bottom: its extents go to the
  // line, not to the parent.
  int32_t line_aligned = 0;
  int32_t top_or_bottom = 0;
  // The page layout state's translation while a relative box has moved the
  // origin.
  int32_t saved_translation_x = 0;
  int32_t saved_translation_y = 0;
  int32_t position = 0;
  uint16_t overflow_left = 0;
  uint16_t overflow_top = 0;
  // How far the content reaches from the box's left and top edges: its
  // size settles only after its content reported, so the overflow past its
  // right and bottom is taken when it is placed.
  uint16_t reach_right = 0;
  uint16_t reach_bottom = 0;
};
