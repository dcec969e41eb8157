// The used-size rules on plain numbers: intrinsic percentages and their
// defaults, the 16.16 ratio, the intrinsic ratio kept through min and max,
// box-sizing, the one-pixel floor, and sizes far past what the fields hold.
#include "core/layout/replaced/replaced_size.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Feeds plain requests to the size functions and compares the numbers, with no content, box or
// document involved. Requests start from Image(), and With() changes a copy of one, so a table row
// names just the fields it is about. ResolveReplacedSize answers content size, border-box size and
// the minimum and maximum widths in one result, which separate tables check. The narrow minimum
// has a request type and function of its own. Negative widths and heights stand for percentages
// throughout.
struct SizeCase {
  const char* name;
  ReplacedSizeRequest request;
  int32_t width;
  int32_t height;
  int32_t border_width;
  int32_t border_height;
};

// Keeps the ratio and offers 600 px of available width, so -50 as a CSS width means 300. Cases
// that want a bare object switch keeps_intrinsic_ratio off again.
ReplacedSizeRequest Image(int32_t w, int32_t h) {
  ReplacedSizeRequest r;
  r.intrinsic_width = w;
  r.intrinsic_height = h;
  r.keeps_intrinsic_ratio = true;
  r.available_width = 600;
  return r;
}

// Takes the request by value, so the lambda edits a private copy. The generic lambdas in the
// tables need the template parameter, since each has its own type.
template <typename F>
ReplacedSizeRequest With(ReplacedSizeRequest r, F change) {
  change(r);
  return r;
}

const SizeCase kCases[] = {
    {"an image at its own size", Image(400, 100), 400, 100, 400, 100},
    {"a CSS width scales the height", With(Image(400, 100), [](auto& r) { r.css_width = 200; }),
     200, 50, 200, 50},
    {"a CSS height scales the width", With(Image(400, 100), [](auto& r) { r.css_height = 50; }),
     200, 50, 200, 50},
    {"a percentage width of the available width",
     With(Image(400, 100), [](auto& r) { r.css_width = -50; }), 300, 75, 300, 75},
    {"max-width keeps the ratio", With(Image(400, 100), [](auto& r) { r.max_width = 200; }), 200,
     50, 200, 50},
    {"min-height widens to keep the ratio",
     With(Image(400, 100), [](auto& r) { r.min_height = 200; }), 800, 200, 800, 200},
    {"max-width and max-height: the tighter one wins",
     With(Image(400, 100),
          [](auto& r) {
            r.max_width = 200;
            // Alone, max-width would give 200 x 50. The height limit is tighter, so the image ends
            // at 20 high and 20 * 4 = 80 wide.
            r.max_height = 20;
          }),
     80, 20, 80, 20},
    {"min-width over max-width: min wins",
     With(Image(50, 50),
          [](auto& r) {
            r.min_width = 300;
            // With the minimum applied last, 50 x 50 grows to 300 x 300 although the maximum is
            // 100.
            r.max_width = 100;
          }),
     300, 300, 300, 300},
    {"both CSS sizes ignore the ratio",
     With(Image(400, 100),
          [](auto& r) {
            r.css_width = 200;
            r.css_height = 30;
          }),
     200, 30, 200, 30},
    {"a fixed width and max-height distort",
     With(Image(400, 100),
          [](auto& r) {
            r.css_width = 200;
            // The ratio asks for a height of 50, which is capped at 20. The width was set by CSS
            // and is not recomputed, so the image is squashed.
            r.max_height = 20;
          }),
     200, 20, 200, 20},
    {"border-box: the width holds the padding",
     With(Image(400, 100),
          [](auto& r) {
            r.border_box = true;
            r.css_width = 100;
            // The extras come out of the CSS width first, 100 - 20 = 80, which is 20 high by the
            // ratio; adding them back gives a 100 x 40 border box.
            r.horizontal_extra = r.vertical_extra = r.shrink_extra = 20;
          }),
     80, 20, 100, 40},
    {"content-box: padding and border outside",
     With(Image(400, 100),
          [](auto& r) {
            r.css_width = 200;
            r.horizontal_extra = r.vertical_extra = r.shrink_extra = 16;
          }),
     200, 50, 216, 66},
    {"border-box max-width counts the extras",
     With(Image(400, 100),
          [](auto& r) {
            r.border_box = true;
            // Under border-box the limit covers the extras too, so the content may take 220 - 20 =
            // 200 and the border box ends at exactly 220.
            r.max_width = 220;
            r.horizontal_extra = r.vertical_extra = r.shrink_extra = 20;
          }),
     200, 50, 220, 70},
    {"percentage intrinsic sizes without an available size default",
     With(Image(-50, -50),
          [](auto& r) {
            // An available width of -1 means unknown, so the percentages have no base and the
            // result falls back to 300 x 150.
            r.available_width = -1;
            r.keeps_intrinsic_ratio = false;
          }),
     300, 150, 300, 150},
    {"percentage intrinsic sizes of the available size",
     With(Image(-50, -10),
          [](auto& r) {
            // With both bases known, the sizes are 50 % of 600 and 10 % of 400.
            r.available_height = 400;
            r.keeps_intrinsic_ratio = false;
          }),
     300, 40, 300, 40},
    {"a defaulted height follows the 16.16 ratio",
     With(Image(200, -100),
          [](auto& r) {
            // The ratio is width over height in 16.16 fixed point, so 2 * REPLACED_RATIO_ONE makes
            // 200 wide 100 high.
            r.ratio = 2 * REPLACED_RATIO_ONE;
            r.keeps_intrinsic_ratio = false;
          }),
     200, 100, 200, 100},
    {"a CSS height with a ratio gives the width",
     With(Image(0, 0),
          [](auto& r) {
            r.ratio = REPLACED_RATIO_ONE / 2;
            // The ratio is applied the other way round here: 80 * 0.5 = 40.
            r.css_height = 80;
            r.keeps_intrinsic_ratio = false;
          }),
     40, 80, 40, 80},
    {"nothing known lays out one by one", With(Image(0, 0), [](auto&) {}), 1, 1, 1, 1},
    {"a content that allows zero size stays empty",
     With(Image(0, 0), [](auto& r) { r.allows_zero_size = true; }), 0, 0, 0, 0},
    {"a one by one image stays one by one", Image(1, 1), 1, 1, 1, 1},
    {"a narrow mode widens a hairline",
     With(Image(400, 4),
          [](auto& r) {
            r.css_width = 100;
            // 100 / 400 * 4 is a height of 1, which the flag raises to 2 without touching the
            // width.
            r.widen_hairline = true;
          }),
     100, 2, 100, 2},
    {"a huge intrinsic size saturates", Image(32767, 65535), 32767, 32767, 32767, 32767},
    {"a huge CSS width saturates", With(Image(100, 100), [](auto& r) { r.css_width = 99999999; }),
     32767, 32767, 32767, 32767},
    {"a ratio near zero saturates the height",
     With(Image(0, 0),
          [](auto& r) {
            // The smallest positive ratio is 1 / 65536, so a width of 500 asks for a height of
            // 32768000, cut to 32767.
            r.ratio = 1;
            r.css_width = 500;
            r.keeps_intrinsic_ratio = false;
          }),
     500, 32767, 500, 32767},
    {"a ratio near the top saturates the width",
     With(Image(0, 0),
          [](auto& r) {
            // The product of 500 and INT32_MAX does not fit in 32 bits, so the arithmetic must be
            // wider and clamp afterwards, or the width would wrap.
            r.ratio = INT32_MAX;
            r.css_height = 500;
            r.keeps_intrinsic_ratio = false;
          }),
     32767, 500, 32767, 500},
};

TEST(ReplacedSizeTest, UsedSizesFollowTheRules) {
  for (const SizeCase& c : kCases) {
    // The trace names the row in a failure message, and the EXPECTs let the remaining rows run.
    SCOPED_TRACE(c.name);
    const ReplacedUsedSize used = ResolveReplacedSize(c.request);
    EXPECT_EQ(used.width, c.width);
    EXPECT_EQ(used.height, c.height);
    EXPECT_EQ(used.border_width, c.border_width);
    EXPECT_EQ(used.border_height, c.border_height);
  }
}

TEST(ReplacedSizeTest, ReportedWidthsLetPercentagesShrinkAndKeepLimits) {
  struct WidthCase {
    const char* name;
    ReplacedSizeRequest request;
    int32_t minimum;
    int32_t maximum;
  } cases[] = {
      {"a fixed width is both", With(Image(400, 100), [](auto& r) { r.css_width = 120; }), 120,
       120},
      {"a percentage may shrink to nothing but reports the image",
       With(Image(400, 100), [](auto& r) { r.css_width = -50; }), 1, 400},
      {"max-width caps both", With(Image(400, 100), [](auto& r) { r.max_width = 150; }), 150, 150},
      {"min-width raises both", With(Image(40, 10), [](auto& r) { r.min_width = 90; }), 90, 90},
      {"content-box extras are added after the limits",
       With(Image(400, 100),
            [](auto& r) {
              r.max_width = 150;
              // The limit applies to the content alone: 150 + 10 = 160. The border-box row below
              // takes the same limit and extras and stays at 150.
              r.horizontal_extra = r.shrink_extra = 10;
            }),
       160, 160},
      {"border-box extras are inside the limits",
       With(Image(400, 100),
            [](auto& r) {
              r.border_box = true;
              r.max_width = 150;
              r.horizontal_extra = r.shrink_extra = 10;
            }),
       150, 150},
      {"a percentage intrinsic width reports height times ratio",
       With(Image(-100, 50),
            [](auto& r) {
              r.css_width = -100;
              // The intrinsic width is itself a percentage, so the maximum comes from the height:
              // 50 * 3 = 150.
              r.ratio = 3 * REPLACED_RATIO_ONE;
              r.keeps_intrinsic_ratio = false;
            }),
       1, 150},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplacedUsedSize used = ResolveReplacedSize(c.request);
    EXPECT_EQ(used.minimum_width, c.minimum);
    EXPECT_EQ(used.maximum_width, c.maximum);
  }
}

// The percentage itself is not used: 50 % of 250 would be 125 and of 900 would be 450. The results
// are min(400, 250) and min(400, 900).
TEST(ReplacedSizeTest, APercentageInsideShrinkToFitTakesTheSmallerOfMaximumAndRoom) {
  ReplacedSizeRequest r = Image(400, 100);
  r.css_width = -50;
  r.shrink_to_fit = true;
  r.available_width = 250;
  EXPECT_EQ(ResolveReplacedSize(r).border_width, 250);
  r.available_width = 900;
  EXPECT_EQ(ResolveReplacedSize(r).border_width, 400);
}

// The share applies to the stored minimum without its extras, and the allowance is added after:
// (210 - 10) * 30 % + 3 = 63. A select keeps half, but 60 gives 50 rather than 30 because of its
// floor, and 40 stays 40 because the floor may not exceed the stored width.
TEST(ReplacedSizeTest, NarrowMinimumsFollowTheKindsShareAndFloor) {
  struct NarrowCase {
    ReplacedNarrowKind kind;
    int32_t ifs;
    int32_t imw;
    int32_t stored;
    int32_t extra;
    int32_t allowance;
    int32_t expected;
  } cases[] = {
      {REPLACED_NARROW_NOT_FORM_CONTROL, 0, 0, 200, 0, 0, 200},  // "ifs" off keeps it
      {REPLACED_NARROW_NOT_FORM_CONTROL, 1, 0, 200, 0, 0, 1},    // 0 %, at least 1
      {REPLACED_NARROW_NOT_FORM_CONTROL, 2, 30, 200, 0, 0, 60},  // "imw" with "ifs" 2
      {REPLACED_NARROW_NOT_FORM_CONTROL, 2, 30, 210, 10, 3, 63},
      {REPLACED_NARROW_CHECKABLE, 1, 0, 13, 0, 0, 13},
      {REPLACED_NARROW_SELECT, 1, 0, 300, 0, 0, 150},
      {REPLACED_NARROW_SELECT, 1, 0, 60, 0, 0, 50},  // the floor
      {REPLACED_NARROW_SELECT, 1, 0, 40, 0, 0, 40},  // the floor never above w
      {REPLACED_NARROW_BUTTON, 1, 0, 100, 0, 0, 85},
      {REPLACED_NARROW_BUTTON, 1, 0, 24, 4, 4, 24},
      {REPLACED_NARROW_FILE, 1, 0, 200, 0, 0, 100},
      {REPLACED_NARROW_TEXTAREA, 1, 0, 200, 0, 0, 100},
      {REPLACED_NARROW_OTHER_CONTROL, 1, 0, 200, 0, 0, 40},
      {REPLACED_NARROW_OTHER_CONTROL, 1, 0, 50, 0, 0, 20},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " stored " << c.stored);
    ReplacedNarrowRequest r;
    r.kind = c.kind;
    r.ifs = c.ifs;
    r.imw = c.imw;
    r.stored_minimum = c.stored;
    r.shrink_extra = c.extra;
    r.allowance = c.allowance;
    EXPECT_EQ(ComputeReplacedNarrowMinimum(r), c.expected);
  }
  EXPECT_EQ(ReplacedNarrowAllowance(5, false, 1, false, 3, 0), 4);
  EXPECT_EQ(ReplacedNarrowAllowance(5, true, 7, false, 0, 2), 3);
}

}  // namespace
