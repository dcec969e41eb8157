/*
 * Turns a request of plain numbers into the used content size, the border-box size and the minimum
 * and maximum widths reported to the parent. ResolveReplacedSize works in a fixed order: intrinsic
 * size, CSS lengths, ratio, limits, intrinsic proportions, then the reported widths, with later
 * steps reading what earlier ones left. The narrow-screen functions stand apart and work from a
 * minimum stored beforehand. Nothing is kept between calls.
 */
#include "core/layout/replaced/replaced_size.h"

#include <algorithm>

namespace {

// Sizes from files and attributes reach 65535 and beyond; products are
// taken in 64 bits and the result kept to what the size word holds.
int32_t Saturate(int64_t value) noexcept {
  // Negative values become 0, so extras larger than a border-box width leave an empty content box.
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, REPLACED_SIZE_LIMIT));
}

int32_t WidthFromRatio(int64_t height, int32_t ratio) noexcept {
  // With a height of 100 and a ratio of 0x18000 (1.5) this gives 150.
  return Saturate((height * ratio) >> 16);
}

int32_t HeightFromRatio(int64_t width, int32_t ratio) noexcept {
  // No ratio would mean a division by zero, so the width is returned as the height.
  if (ratio <= 0) return Saturate(width);
  return Saturate((width << 16) / ratio);
}

int32_t Scale(int64_t value, int64_t numerator, int64_t denominator) noexcept {
  if (denominator <= 0) return REPLACED_SIZE_LIMIT;
  // Multiplying first keeps the fraction: 100 * 50 / 200 is 25, while 100 / 200 would already be
  // 0.
  return Saturate(value * numerator / denominator);
}

// A negative size's percentage, kept to what a size can be.
int32_t PercentValue(int32_t negative) noexcept {
  // Widened before the negation because INT32_MIN has no positive int32_t counterpart.
  return static_cast<int32_t>(std::min<int64_t>(-int64_t(negative), REPLACED_SIZE_LIMIT));
}

int32_t PercentOf(int32_t percent, int32_t base) noexcept {
  return Saturate(int64_t(base) * percent / 100);
}

bool IsPercentage(int32_t css_width) noexcept {
  // REPLACED_AUTO is itself negative and has to be told apart from a percentage.
  return css_width < 0 && css_width != REPLACED_AUTO;
}

struct Clamped {
  int32_t width;
  int32_t height;
};

// min wins over max; for border-box the limits hold for the border box.
Clamped ClampPair(const ReplacedSizeRequest& r, int64_t width, int64_t height) noexcept {
  // The extras go on before the limits and come off after them. A border-box width of 100 with
  // extras of 20 and a maximum of 80 goes 120, 80, 60.
  const int32_t h_extra = r.border_box ? r.horizontal_extra : 0;
  const int32_t v_extra = r.border_box ? r.vertical_extra : 0;
  width += h_extra;
  height += v_extra;
  // A negative maximum means no limit, while 0 is a real one.
  if (r.max_width >= 0) width = std::min<int64_t>(width, r.max_width);
  width = std::max<int64_t>(width, r.min_width);
  if (r.max_height >= 0) height = std::min<int64_t>(height, r.max_height);
  height = std::max<int64_t>(height, r.min_height);
  return {Saturate(width - h_extra), Saturate(height - v_extra)};
}

}  // namespace

bool IsReplacedWidthIndefinite(const ReplacedSizeRequest& r) noexcept {
  // Content sizing overrides even a fixed length. A percentage under shrink-to-fit counts as
  // indefinite because the width it refers to is itself still being worked out.
  return r.css_width == REPLACED_AUTO || r.width_content_sized ||
         (IsPercentage(r.css_width) && r.shrink_to_fit);
}

bool IsReplacedHeightIndefinite(const ReplacedSizeRequest& r) noexcept {
  return r.css_height == REPLACED_AUTO || r.css_height < 0;
}

ReplacedUsedSize ResolveReplacedSize(const ReplacedSizeRequest& r) noexcept {
  const bool width_auto = IsReplacedWidthIndefinite(r);
  const bool height_auto = IsReplacedHeightIndefinite(r);

  // Percentage intrinsic sizes, with the defaults where nothing resolves.
  int32_t intrinsic_width = r.intrinsic_width;
  int32_t intrinsic_height = r.intrinsic_height;
  bool width_defaulted = false;
  bool height_defaulted = false;
  // An intrinsic width of -50 in an available 400 becomes 200. The default flags record which side
  // was only assumed, for the ratio step below.
  if (intrinsic_width < 0) {
    if (r.available_width >= 0) {
      intrinsic_width = PercentOf(PercentValue(intrinsic_width), r.available_width);
    } else {
      intrinsic_width = REPLACED_DEFAULT_WIDTH;
      width_defaulted = true;
    }
  }
  if (intrinsic_height < 0) {
    if (r.available_height >= 0) {
      intrinsic_height = PercentOf(PercentValue(intrinsic_height), r.available_height);
    } else {
      intrinsic_height = REPLACED_DEFAULT_HEIGHT;
      height_defaulted = true;
    }
  }
  intrinsic_width = Saturate(intrinsic_width);
  intrinsic_height = Saturate(intrinsic_height);
  // Only a single assumed side is replaced from the other: a known width of 200 at ratio 2.0 gives
  // height 100, not 150. When both are assumed, 300 by 150 stands.
  if (r.ratio > 0 && height_defaulted != width_defaulted) {
    if (height_defaulted) intrinsic_height = HeightFromRatio(intrinsic_width, r.ratio);
    if (width_defaulted) intrinsic_width = WidthFromRatio(intrinsic_height, r.ratio);
  }

  int32_t height = intrinsic_height;
  if (!height_auto) {
    height =
        r.border_box ? Saturate(int64_t(r.css_height) - r.vertical_extra) : Saturate(r.css_height);
  }

  int32_t width = intrinsic_width;
  if (!width_auto) {
    int64_t css = r.css_width;
    bool resolves = true;
    if (IsPercentage(r.css_width)) {
      // A percentage of an unknown width keeps the intrinsic width, yet width_auto stays false, so
      // an automatic height is still derived from it.
      resolves = r.available_width >= 0;
      css = resolves ? PercentOf(PercentValue(r.css_width), r.available_width) : 0;
    }
    if (resolves) width = r.border_box ? Saturate(css - r.horizontal_extra) : Saturate(css);
  }

  if (r.ratio > 0 && (!width_auto || !height_auto)) {
    if (width_auto) width = WidthFromRatio(height, r.ratio);
    if (height_auto) height = HeightFromRatio(width, r.ratio);
  }

  // The reported widths start from the value before the limits, since they apply the limits
  // themselves with shrink_extra.
  const int32_t before_width = width;
  Clamped clamped = ClampPair(r, width, height);
  const bool clamp_changed = clamped.width != width || clamped.height != height;
  width = clamped.width;
  height = clamped.height;

  if (r.keeps_intrinsic_ratio && (width_auto || height_auto) && intrinsic_width > 0 &&
      intrinsic_height > 0) {
    if (height_auto && !width_auto) height = Scale(width, intrinsic_height, intrinsic_width);
    if (width_auto && !height_auto) width = Scale(height, intrinsic_width, intrinsic_height);
    // Rescales the automatic sides from the limited ones and limits them again. An intrinsic 400
    // by 200 with a maximum width of 100 is first 100 by 200; the width from the height is 400,
    // cut to 100, and the height from the width is 50.
    if (!(width_auto && height_auto && !clamp_changed)) {
      const Clamped again = ClampPair(r, Scale(height, intrinsic_width, intrinsic_height),
                                      Scale(width, intrinsic_height, intrinsic_width));
      if (width_auto) width = again.width;
      if (height_auto) height = again.height;
    }
    if (height == 1 && r.widen_hairline) height = 2;
  }

  // The widths reported up.
  int32_t maximum = before_width;
  const bool css_percent = IsPercentage(r.css_width) && !r.width_content_sized;
  // These widths do not come from a fixed length, so the object's own width is reported, or 0 when
  // it has none in pixels and no ratio to derive it.
  if (css_percent || r.width_content_sized ||
      (r.css_width == REPLACED_AUTO && !r.keeps_intrinsic_ratio)) {
    if (r.intrinsic_width >= 0) {
      maximum = Saturate(r.intrinsic_width);
    } else if (r.ratio > 0 && r.intrinsic_height > 0) {
      maximum = WidthFromRatio(r.intrinsic_height, r.ratio);
    } else {
      maximum = 0;
    }
  }
  // A percentage width can shrink to nothing, so its minimum is 0 unless a percentage min-width
  // ties it to the maximum.
  int32_t minimum = r.min_width_percentage ? maximum : css_percent ? 0 : before_width;
  int64_t max64 = maximum;
  int64_t min64 = minimum;
  // Box sizing decides whether the extra falls inside the limit: 100 plus 10 under a maximum of 50
  // reports 50 for border-box and 60 otherwise.
  if (r.border_box) {
    max64 += r.shrink_extra;
    min64 += r.shrink_extra;
  }
  if (r.max_width >= 0 && max64 > r.max_width) {
    max64 = r.max_width;
    min64 = std::min<int64_t>(min64, r.max_width);
  }
  max64 = std::max<int64_t>(max64, r.min_width);
  min64 = std::max<int64_t>(min64, r.min_width);
  if (!r.border_box) {
    max64 += r.shrink_extra;
    min64 += r.shrink_extra;
  }

  if (!r.allows_zero_size) {
    min64 = std::max<int64_t>(min64, int64_t(r.shrink_extra) + 1);
    width = std::max(width, 1);
    height = std::max(height, 1);
  }

  ReplacedUsedSize used;
  used.width = width;
  used.height = height;
  used.minimum_width = Saturate(min64);
  used.maximum_width = Saturate(max64);
  int64_t border_width = int64_t(width) + r.horizontal_extra;
  // The border width is the available width held between the reported minimum and maximum: 0 and
  // 300 with 200 available give 200.
  if (r.shrink_to_fit && css_percent) {
    border_width = used.maximum_width;
    if (r.available_width >= 0) border_width = std::min<int64_t>(border_width, r.available_width);
    border_width = std::max<int64_t>(border_width, used.minimum_width);
  }
  used.border_width = Saturate(border_width);
  // The size word saturates the height; the content height is kept whole
  // so the caller decides.
  used.border_height =
      static_cast<int32_t>(std::min<int64_t>(int64_t(height) + r.vertical_extra, INT32_MAX));
  return used;
}

int32_t ComputeReplacedNarrowMinimum(const ReplacedNarrowRequest& r) noexcept {
  if (r.ifs == 0) return r.stored_minimum;
  int32_t percent = 0;
  int32_t floor = 0;
  switch (r.kind) {
    case REPLACED_NARROW_CHECKABLE:
      percent = 100;
      break;
    case REPLACED_NARROW_SELECT:
    case REPLACED_NARROW_FILE:
    case REPLACED_NARROW_TEXTAREA:
      percent = 50;
      floor = 50;
      break;
    case REPLACED_NARROW_BUTTON:
      percent = 85;
      floor = 30;
      break;
    case REPLACED_NARROW_OTHER_CONTROL:
      percent = 20;
      floor = 20;
      break;
    case REPLACED_NARROW_NOT_FORM_CONTROL:
      // The "imw" share counts only when "ifs" is 2; otherwise the share is 0.
      percent = r.ifs == 2 ? std::clamp(r.imw, 0, 100) : 0;
      break;
  }
  const int32_t w = std::max(r.stored_minimum - r.shrink_extra, 0);
  int32_t narrow = static_cast<int32_t>(int64_t(w) * percent / 100);
  // The floor never raises the result above the width itself: a select of 80 gives 50 instead of
  // 40, but one of 30 stays 30.
  if (narrow < floor) narrow = std::min(floor, w);
  if (!r.allows_zero_size) narrow = std::max(narrow, 1);
  return Saturate(int64_t(narrow) + r.allowance);
}

int32_t ReplacedNarrowAllowance(int32_t padding_left, bool left_percent, int32_t padding_right,
                                bool right_percent, int32_t border_left,
                                int32_t border_right) noexcept {
  int32_t allowance = 0;
  // Paddings of 5 and 1 with both borders present give 2 + 1 + 1 + 1 = 5.
  if (!left_percent) allowance += std::clamp(padding_left, 0, 2);
  if (!right_percent) allowance += std::clamp(padding_right, 0, 2);
  if (border_left > 0) ++allowance;
  if (border_right > 0) ++allowance;
  return allowance;
}
