// The arithmetic of inline boxes in a line: vertical-align offsets from the
// parent font, relative offsets, and the share of a justified line's extra
// space that falls to one box.
#pragma once

#include <cstdint>

class ComputedStyle;

// The offset of a box below its parent's baseline for the style's
// vertical-align, given the part of the box above (above) and below
// (below) its own baseline. Baseline, top, bottom and unknown keywords give
// 0.
int16_t VerticalAlignOffset(const ComputedStyle* style, int32_t above, int32_t below) noexcept;

// A relatively positioned box's offset: left wins in a left-to-right
// element, right otherwise; top wins over bottom; unset edges give 0.
void RelativeOffsetOf(const ComputedStyle* style, int32_t* dx, int32_t* dy) noexcept;

// The part of a line's extra space for the box whose points are index ..
// index + points - 1 of the line's point_count - 1 gaps (index from 1).
// Summed over the line's boxes it is the extra space exactly.
int32_t JustificationShare(int32_t extra, int32_t index, int32_t points,
                           int32_t point_count) noexcept;
