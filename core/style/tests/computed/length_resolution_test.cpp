/*
 * Checks how CSS lengths become whole pixels. ResolveLength takes a float with a unit code,
 * ResolveStyleLength an item's integer with its flags, and ResolveListLength an entry of a
 * declaration's value array; the last test reaches the same rules through the converter hook of
 * the tree. Physical units depend on the view's resolution, em and ex on the font size, and
 * percentages on a base. Given a code slot, the item and list functions return the specified
 * number and its unit instead of pixels.
 */
#include "core/style/computed/length_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/doctree/hooks/css_length_converter.h"
#include "core/style/testing/fixed_style_document_view.h"
#include "core/style/tests/computed/computed_test_support.h"

namespace {

TEST(ResolveLengthTest, UnitsConvertByTheirRules) {
  FixedStyleDocumentView view;
  // The two resolutions differ so that a mixed-up axis shows: an inch is 96 across but 120 down.
  view.resolution_x = 96;
  view.resolution_y = 120;
  struct Case {
    float value;
    int32_t unit;
    bool horizontal;
    int32_t base;
    int32_t font_size;
    int32_t px;
  };
  // Only em rounds to nearest in these rows; percentages and pixels are truncated, so 50% of 301
  // is 150 and 33.33% of 300 (99.99) is 99.
  const Case cases[] = {
      {1.5f, 259, true, 0, 13, 20},    // 19.5 rounds up
      {-0.5f, 259, true, 0, 13, -6},   // -6.5 rounds toward +infinity
      {2.0f, 256, true, 0, 10, 20},    // a bare number counts as em
      {1.0f, 260, true, 0, 13, 6},     // ex is half the size, truncated
      {-1.0f, 260, true, 0, 13, -6},   // truncated toward zero
      {12.0f, 265, true, 0, 16, 16},   // 12pt at 96 dpi
      {1.0f, 266, true, 0, 16, 16},    // 1pc at 96 dpi
      {2.54f, 262, true, 0, 16, 96},   // 2.54cm is an inch
      {25.4f, 263, true, 0, 16, 96},   // and so is 25.4mm
      {1.0f, 264, false, 0, 16, 120},  // vertical lengths use the vertical resolution
      {50.0f, 257, true, 301, 16, 150},
      {33.33f, 257, true, 300, 16, 99},
      {7.9f, 261, true, 0, 16, 7},
      {-7.9f, 261, true, 0, 16, -7},
      {1.0f, 258, true, 0, 16, LENGTH_UNKNOWN_UNIT},  // a time is no length
      {1.0f, 2048, true, 0, 16, LENGTH_UNKNOWN_UNIT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLength(&view, c.value, c.unit, c.horizontal, c.base, c.font_size), c.px)
        << c.value << " unit " << c.unit;
    EXPECT_EQ(ResolveLengthForView(&view, c.value, c.unit, c.horizontal, c.base, c.font_size),
              c.px);
  }
  // Without a view the device's usual 96 dpi holds.
  EXPECT_EQ(ResolveLength(nullptr, 1.0f, 264, false, 0, 16), 96);
}

TEST(ResolveLengthTest, HugeAndNonFiniteValuesSaturate) {
  FixedStyleDocumentView view;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Never the unknown-unit answer by accident, never undefined behaviour.
  EXPECT_EQ(ResolveLength(&view, 1e30f, 261, true, 0, 16), LENGTH_UNKNOWN_UNIT - 1);
  // Large results stop one below LENGTH_UNKNOWN_UNIT, so a caller can still tell an unknown unit
  // from a huge length. Negative ones stop at INT32_MIN, and NaN becomes 0.
  EXPECT_EQ(ResolveLength(&view, inf, 259, true, 0, 16), LENGTH_UNKNOWN_UNIT - 1);
  EXPECT_EQ(ResolveLength(&view, -1e30f, 264, true, 0, 16), INT32_MIN);
  EXPECT_EQ(ResolveLength(&view, nan, 261, true, 0, 16), 0);
  EXPECT_EQ(ResolveLength(&view, nan, 257, true, 100, 16), 0);
  EXPECT_EQ(ResolveLength(&view, 1e30f, 260, true, 0, 16), LENGTH_UNKNOWN_UNIT - 1);
  EXPECT_EQ(ResolveStyleLength(2, 5, false, false, 16, 0, true, 0, 10, &view, nullptr), 5);
  // The limits span the whole int32_t range, so the cap must come from the conversion and not from
  // the clamp.
  EXPECT_EQ(ResolveStyleLength(9, 134217727, false, false, 16, 2147483647, true, INT32_MIN,
                               INT32_MAX, &view, nullptr),
            LENGTH_UNKNOWN_UNIT - 1);
}

TEST(ResolveStyleLengthTest, ItemValuesResolveAndClamp) {
  FixedStyleDocumentView view;
  struct Case {
    int32_t unit;
    int32_t value;
    bool pct;
    bool hundredths;
    int32_t base;
    int32_t minimum;
    int32_t maximum;
    int32_t px;
  };
  // Items use their own small unit numbers, not the 256-based codes above. With the hundredths
  // flag 12345 is 123.45 and gives 123px. Clamping follows conversion: 10em at 13px is 130, cut to
  // 50. Two ex give 13, because halving 13 is truncated only after multiplying.
  const Case cases[] = {
      {1, 0, false, false, 0, 5, 100, 0},  // zero is never clamped
      {2, 12345, false, true, 0, -1000, 1000, 123},
      {2, 12345, false, true, 0, -1000, 100, 100},
      {2, -40, false, false, 0, 0, 100, 0},     // the minimum wins below it
      {1, 150, false, true, 0, 0, 1000, 20},    // 1.5em at 13px
      {2, 3333, true, true, 300, 0, 1000, 99},  // the percentage flag beats the unit
      {9, 50, false, false, 301, 0, 1000, 150},
      {13, 50, false, false, 301, 0, 1000, 150},  // units 9 and 11-15 are percentages
      {7, 12, false, false, 0, 0, 1000, 16},
      {10, 3, false, false, 0, 0, 1000, 3},  // a border keyword is px
      {3, 2, false, false, 0, 0, 1000, 13},
      {1, 10, false, false, 0, 0, 50, 50},
  };
  for (const Case& c : cases) {
    // The null code slot asks for pixels; 13 is the font size.
    EXPECT_EQ(ResolveStyleLength(c.unit, c.value, c.pct, c.hundredths, 13, c.base, true, c.minimum,
                                 c.maximum, &view, nullptr),
              c.px)
        << "unit " << c.unit << " value " << c.value;
  }
}

TEST(ResolveStyleLengthTest, KeptUnitsGiveTheSpecifiedNumber) {
  FixedStyleDocumentView view;
  struct Case {
    int32_t unit;
    int32_t value;
    bool pct;
    bool hundredths;
    int32_t number;
    uint16_t code;
  };
  // The number comes back in its own unit, with hundredths removed but neither converted nor
  // clamped: 12345 gives 123 although the maximum passed below is 100. The code column uses the
  // 256-based numbering, so item unit 2 is reported as 261.
  const Case cases[] = {
      {1, 0, false, false, 0, 259},  // 0em still records its unit
      {2, 12345, false, true, 123, 261},
      {2, 40, false, false, 40, 261},
      {9, 50, false, false, 50, 257},  // a percentage is never divided
      {2, 5000, true, true, 50, 257},
      {10, 6, false, false, 6, 2048},  // border keywords are keywords
      {7, 1200, false, true, 12, 265},
      {6, 1000, false, false, 1000, 264},  // no clamping
  };
  for (const Case& c : cases) {
    // Starting from 0 for each case keeps a code left by the previous one from passing the check.
    uint16_t code = 0;
    EXPECT_EQ(ResolveStyleLength(c.unit, c.value, c.pct, c.hundredths, 13, 300, true, 0, 100, &view,
                                 &code),
              c.number)
        << "unit " << c.unit;
    EXPECT_EQ(code, c.code) << "unit " << c.unit;
  }
}

// The fixture is needed for its SetUp, which installs the reader that turns the StyleDecl pointer
// back into a TestValueList.
class ResolveListLengthTest : public ComputedCoreTest {};

TEST_F(ResolveListLengthTest, EntriesResolveOrFallBackToTheDefault) {
  FixedStyleDocumentView view;
  TestValueList list;
  StyleValueEntry auto_entry;
  auto_entry.type = STYLE_VALUE_AUTO;
  list.entries = {Length(2, 259), auto_entry,        Length(50, 257),
                  Length(3, 258), Length(-500, 261), Length(12, 265)};
  // The arguments after the view are the default, the minimum, the maximum, the axis and the font
  // size, so 2em at 10px gives 20.
  EXPECT_EQ(ResolveListLength(list.Decl(), 0, &view, -1, -100, 100, true, 10, nullptr), 20);
  EXPECT_EQ(ResolveListLength(list.Decl(), 1, &view, -1, -100, 100, true, 10, nullptr), -1);
  // This call takes no base for a percentage, so in pixels the entry falls back to the default -1;
  // with a code slot, further down, the same entry gives 50.
  EXPECT_EQ(ResolveListLength(list.Decl(), 2, &view, -1, -100, 100, true, 10, nullptr), -1);
  EXPECT_EQ(ResolveListLength(list.Decl(), 3, &view, -1, -100, 100, true, 10, nullptr), -1);
  EXPECT_EQ(ResolveListLength(list.Decl(), 4, &view, -1, -100, 100, true, 10, nullptr), -100);
  EXPECT_EQ(ResolveListLength(list.Decl(), 5, &view, -1, -100, 100, true, 10, nullptr), 16);
  // An entry past the array is no length either.
  EXPECT_EQ(ResolveListLength(list.Decl(), 6, &view, -1, -100, 100, true, 10, nullptr), -1);
  uint16_t code = 0;
  EXPECT_EQ(ResolveListLength(list.Decl(), 2, &view, -1, -100, 100, true, 10, &code), 50);
  EXPECT_EQ(code, 257);
  // The same entry gave -100 in pixels; with a code slot the limits are not applied.
  EXPECT_EQ(ResolveListLength(list.Decl(), 4, &view, -1, -100, 100, true, 10, &code), -500);
  EXPECT_EQ(code, 261);
  code = 7;
  EXPECT_EQ(ResolveListLength(list.Decl(), 1, &view, -1, -100, 100, true, 10, &code), -1);
  EXPECT_EQ(code, 7);  // auto leaves the slot alone
}

TEST(CssLengthConverterTest, TheTreeMeasuresWithTheStyleRules) {
  FixedStyleDocumentView view;
  view.resolution_x = 100;
  view.resolution_y = 200;
  // The converter is global state: clearing it here makes the next answer the one for no
  // converter, whatever ran before, and clearing it at the end leaves none behind for other tests.
  SetCssLengthConverter(nullptr);
  EXPECT_EQ(CssLengthToPixels(&view, 1, 264, false, 0, 16), 2147483647);
  SetCssLengthConverter(&CssLengthToPixelsForTree);
  EXPECT_EQ(CssLengthToPixels(&view, 1, 264, false, 0, 16), 100);  // not vertical: across
  EXPECT_EQ(CssLengthToPixels(&view, 1, 264, true, 0, 16), 200);
  // A percentage uses the base and not the resolution: 10% of 80 is 8.
  EXPECT_EQ(CssLengthToPixels(&view, 10, 257, true, 80, 16), 8);
  SetCssLengthConverter(nullptr);
}

}  // namespace
