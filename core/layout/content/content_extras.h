// Borders and paddings of a content's element as the container family
// reads them: a border without a style is no border, a negative padding
// none.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace content_extras {

inline int32_t Border(int16_t width, int16_t style) noexcept {
  return style == CSS_KW_NONE || width < 0 ? 0 : width;
}
inline int32_t Top(const ComputedStyle* s) noexcept {
  return Border(s->borderTopWidth, s->borderTopStyle) + std::max<int32_t>(s->paddingTop, 0);
}
inline int32_t Bottom(const ComputedStyle* s) noexcept {
  return Border(s->borderBottomWidth, s->borderBottomStyle) +
         std::max<int32_t>(s->paddingBottom, 0);
}
inline int32_t Left(const ComputedStyle* s) noexcept {
  return Border(s->borderLeftWidth, s->borderLeftStyle) + std::max<int32_t>(s->paddingLeft, 0);
}
inline int32_t Right(const ComputedStyle* s) noexcept {
  return Border(s->borderRightWidth, s->borderRightStyle) + std::max<int32_t>(s->paddingRight, 0);
}
inline int32_t Horizontal(const ComputedStyle* s) noexcept { return Left(s) + Right(s); }

// A width value that is a percentage (held negated), and its share.
inline bool IsPercentWidth(int32_t width) noexcept {
  return width < 0 && width > ComputedStyle::WIDTH_SKIN_SIZE;
}
inline bool IsPercentHeight(int32_t height) noexcept {
  return height < 0 && height != ComputedStyle::AUTO_32 &&
         height != ComputedStyle::HEIGHT_CONTENT_SIZE && height != ComputedStyle::HEIGHT_SKIN_SIZE;
}

// What is left of a block's margin on a side where floats take the first
// intrusion pixels of its container: the margin may lie over the floats,
// so only the part reaching past them pushes the block further. A side
// without floats keeps its margin, a negative one too.
inline int32_t MarginBesideFloats(int32_t margin, int32_t intrusion) noexcept {
  if (intrusion <= 0) return margin;
  return static_cast<int32_t>(std::max<int64_t>(int64_t{margin} - intrusion, 0));
}

}  // namespace content_extras
