// Vertical-align, relative and justification arithmetic of inline boxes.
#include "core/layout/inline/inline_metrics.h"

#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

int16_t VerticalAlignOffset(const ComputedStyle* style, int32_t above, int32_t below) noexcept {
  const int32_t parent_ascent = style->parentFontAscent;
  int32_t offset = 0;
  switch (style->verticalAlign) {
    case 0:
      // Offsets grow downward, so a positive length is negated to raise the box.
      offset = -style->verticalAlignLength;
      break;
    case CSS_KW_SUB:
      offset = parent_ascent / 2;
      break;
    case CSS_KW_SUPER:
      offset = parent_ascent / -2;
      break;
    case CSS_KW_TEXT_TOP:
      // Brings the box's top to the parent's ascent: above 10 and ascent 14 give -4.
      offset = above - parent_ascent;
      break;
    case CSS_KW_MIDDLE:
      // Sets the box's midpoint a third of the parent's ascent above the baseline: above 20, below
      // 4 and ascent 15 give 12 - 5 - 4 = 3, so the box runs from 17 above to 7 below.
      offset = (above + below) / 2 - parent_ascent / 3 - below;
      break;
    case CSS_KW_TEXT_BOTTOM:
      offset = style->parentFontInternalLeading + style->parentFontDescent - below;
      break;
    default:
      break;
  }
  return static_cast<int16_t>(offset);
}

void RelativeOffsetOf(const ComputedStyle* style, int32_t* dx, int32_t* dy) noexcept {
  const bool left_set = style->left != ComputedStyle::AUTO_16;
  const bool right_set = style->right != ComputedStyle::AUTO_16;
  if (style->direction == CSS_KW_LTR) {
    *dx = left_set ? style->left : right_set ? -style->right : 0;
  } else {
    *dx = right_set ? -style->right : left_set ? style->left : 0;
  }
  if (style->top != ComputedStyle::AUTO_32) {
    *dy = style->top;
  } else {
    *dy = style->bottom != ComputedStyle::AUTO_32 ? -style->bottom : 0;
  }
}

int32_t JustificationShare(int32_t extra, int32_t index, int32_t points,
                           int32_t point_count) noexcept {
  // One point or none leaves no gap to divide by.
  if (points <= 0 || point_count <= 1) return 0;
  // Wide in between: a large extra times a late index leaves 32 bits.
  const int64_t gaps = point_count - 1;
  // A share is the difference of two running totals, each rounded down, so what one gap loses the
  // next regains: 10 over 3 gaps gives 3, 3 and 4.
  const int64_t upto = int64_t{extra} * (index + points - 1) / gaps;
  const int64_t before = int64_t{extra} * (index - 1) / gaps;
  return static_cast<int32_t>(upto - before);
}
