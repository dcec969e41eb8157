// The used size of a replaced element: its intrinsic size, the element's
// CSS width and height with their min and max limits, box-sizing and the
// aspect ratio turned into a border-box size, and the widths the box
// reports to shrink-to-fit and table layout. Kept apart from the content
// so the rules can be run on plain numbers.
#pragma once

#include <cstdint>

inline constexpr int32_t REPLACED_SIZE_LIMIT = 32767;
inline constexpr int32_t REPLACED_DEFAULT_WIDTH = 300;
inline constexpr int32_t REPLACED_DEFAULT_HEIGHT = 150;
// A CSS dimension that does not fix the size.
inline constexpr int32_t REPLACED_AUTO = INT32_MIN;
inline constexpr int32_t REPLACED_NO_LIMIT = -1;
// 1.0 in the 16.16 ratio.
inline constexpr int32_t REPLACED_RATIO_ONE = 0x10000;

struct ReplacedSizeRequest {
  // The object's own size: negative values are percentages of the
  // available width or height. The ratio is width / height in 16.16, 0
  // for none.
  int32_t intrinsic_width = 0;
  int32_t intrinsic_height = 0;
  int32_t ratio = 0;
  bool keeps_intrinsic_ratio = false;
  bool allows_zero_size = false;

  // CSS width: REPLACED_AUTO, a length, or a percentage held as -percent.
  int32_t css_width = REPLACED_AUTO;
  bool width_content_sized = false;
  // CSS height already resolved to pixels, REPLACED_AUTO when it is auto or
  // a percentage nothing resolves.
  int32_t css_height = REPLACED_AUTO;
  bool height_percentage = false;
  int32_t min_width = 0;
  bool min_width_percentage = false;
  int32_t max_width = REPLACED_NO_LIMIT;
  int32_t min_height = 0;
  int32_t max_height = REPLACED_NO_LIMIT;
  bool border_box = false;

  // Borders plus paddings; the shrink extra leaves out percentage paddings.
  int32_t horizontal_extra = 0;
  int32_t vertical_extra = 0;
  int32_t shrink_extra = 0;

  // -1 when not known.
  int32_t available_width = -1;
  int32_t available_height = -1;
  bool shrink_to_fit = false;
  // A narrow render mode whose "aif" makes a one-pixel height two.
  bool widen_hairline = false;
};

struct ReplacedUsedSize {
  // Content box.
  int32_t width = 0;
  int32_t height = 0;
  int32_t border_width = 0;
  int32_t border_height = 0;
  // Border-box widths reported to shrink-to-fit and tables.
  int32_t minimum_width = 0;
  int32_t maximum_width = 0;
};

// Whether the CSS width or height leaves the size to the object.
bool IsReplacedWidthIndefinite(const ReplacedSizeRequest& request) noexcept;
bool IsReplacedHeightIndefinite(const ReplacedSizeRequest& request) noexcept;

ReplacedUsedSize ResolveReplacedSize(const ReplacedSizeRequest& request) noexcept;

// The narrow-screen minimum of a replaced element: the share and floor of
// its kind applied to the stored minimum less the shrink extra.
enum ReplacedNarrowKind : int32_t {
  REPLACED_NARROW_NOT_FORM_CONTROL,
  REPLACED_NARROW_CHECKABLE,
  REPLACED_NARROW_SELECT,
  REPLACED_NARROW_BUTTON,
  REPLACED_NARROW_FILE,
  REPLACED_NARROW_TEXTAREA,
  REPLACED_NARROW_OTHER_CONTROL,
};

struct ReplacedNarrowRequest {
  ReplacedNarrowKind kind = REPLACED_NARROW_NOT_FORM_CONTROL;
  // The render mode's "ifs" and "imw".
  int32_t ifs = 0;
  int32_t imw = 0;
  int32_t stored_minimum = 0;
  int32_t shrink_extra = 0;
  // Added back after the share: the shrink extra for form controls, else
  // the paddings up to 2 and 1 for each border.
  int32_t allowance = 0;
  bool allows_zero_size = false;
};

int32_t ComputeReplacedNarrowMinimum(const ReplacedNarrowRequest& request) noexcept;

// The allowance of a content that is not a form control: each side's
// padding counted up to 2 (a percentage padding not at all) and 1 for each
// side with a border.
int32_t ReplacedNarrowAllowance(int32_t padding_left, bool left_percent, int32_t padding_right,
                                bool right_percent, int32_t border_left,
                                int32_t border_right) noexcept;
