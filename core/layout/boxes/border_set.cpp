/*
 * Merges two competing borders into one, checking unset styles first, then hidden, then width,
 * with style rank as the last tie-break.
 */
#include "core/layout/boxes/border_set.h"

#include "core/style/computed/css_keyword_values.h"

void BorderSet::Clear() noexcept { *this = BorderSet{}; }

int32_t BorderStyleRank(int32_t style) noexcept {
  switch (style) {
    case CSS_KW_DOUBLE:
      return 8;
    case CSS_KW_SOLID:
      return 7;
    case CSS_KW_DASHED:
      return 6;
    case CSS_KW_DOTTED:
      return 5;
    case CSS_KW_RIDGE:
      return 4;
    case CSS_KW_OUTSET:
      return 3;
    case CSS_KW_GROOVE:
      return 2;
    case CSS_KW_INSET:
      return 1;
    default:
      return 0;
  }
}

void BorderEdge::ResolveConflict(const BorderEdge& other) noexcept {
  if (style == 0) {
    if (other.style == 0) {
      width = 0;
      style = CSS_KW_NONE;
    } else {
      *this = other;
    }
    return;
  }
  if (other.style == 0) return;
  // Hidden on either side suppresses even a wider edge, so this test must precede the width
  // comparison.
  if (style == CSS_KW_HIDDEN || other.style == CSS_KW_HIDDEN) {
    width = 0;
    style = CSS_KW_HIDDEN;
    return;
  }
  if (style == CSS_KW_NONE && other.style == CSS_KW_NONE) {
    width = 0;
    return;
  }
  if (width != other.width) {
    // Width outweighs style here: a dotted 3 replaces a double 2.
    if (other.width > width) *this = other;
    return;
  }
  // At equal widths solid (7) replaces dashed (6); equal ranks keep this edge.
  if (BorderStyleRank(style) < BorderStyleRank(other.style)) *this = other;
}
