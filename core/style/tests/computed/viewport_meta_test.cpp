/*
 * Checks how the text of a viewport meta element becomes a page size and scale.
 * ViewportMeta::Parse records what the text asks for, and ViewportMeta::Compute then settles
 * width, height and scale against a screen, so the order of the two calls matters. Most tests run
 * both through one helper on a fresh record; the last two call Parse and ParseProperty alone, to
 * see the record before Compute fills it in. Unless a test passes another screen, the expected
 * numbers are for 240 by 320.
 */
#include "core/style/computed/viewport_meta.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ViewportMetaRecord ParseAndCompute(std::u16string_view content, int32_t screen_width = 240,
                                   int32_t screen_height = 320) {
  ViewportMetaRecord record;
  ViewportMeta::Parse(&record, content.data(), static_cast<int32_t>(content.size()));
  ViewportMeta::Compute(&record, screen_width, screen_height);
  return record;
}

// What the record must hold after Compute. A minimum or maximum of 0 stands in the rows whose text
// sets no such limit.
struct ComputeCase {
  const char16_t* content;
  int32_t width;
  int32_t height;
  double initial;
  double minimum;
  double maximum;
};

TEST(ViewportMetaTest, ComputesSizesAndScalesOnA240By320Screen) {
  // width=480 gives the scale 240 / 480 = 0.5 and the height 320 / 0.5 = 640. Heights are cut, not
  // rounded: 980 * 320 / 240 is 1306.67 and gives 1306. A scale of 25 is held at 10, which leaves
  // 240 / 10 = 24 by 32. A minimum above the maximum is lowered to it, so 3 and 2 both end as 2.
  const ComputeCase cases[] = {
      {u"width=device-width, initial-scale=1", 240, 320, 1.0, 0, 0},
      {u"width=480", 480, 640, 0.5, 0, 0},
      {u"initial-scale=2", 120, 160, 2.0, 0, 0},
      {u"", 980, 980 * 320 / 240, 1.0, 0, 0},
      {u"height=device-height", 240, 320, 1.0, 0, 0},
      {u"height=640", 480, 640, 0.5, 0, 0},
      {u"minimum-scale=0.5", 980, 1306, 1.0, 0.5, 0},
      {u"minimum-scale=3, maximum-scale=2", 980, 1306, 2.0, 2.0, 2.0},
      {u"maximum-scale=0.5", 980, 1306, 0.5, 0, 0.5},
      {u"initial-scale=25", 24, 32, 10.0, 0, 0},
      {u"initial-scale=0", 980, 1306, 1.0, 0, 0},
      {u"initial-scale=-1", 980, 1306, 1.0, 0, 0},
      {u"WIDTH=320PX", 320, 426, 0.75, 0, 0},
      {u"widths=320", 980, 1306, 1.0, 0, 0},
      {u"width,height=200", 150, 200, 1.6, 0, 0},
      {u"Width = 0x1E0", 480, 640, 0.5, 0, 0},
      {u"width=-5", 980, 1306, 1.0, 0, 0},
      {u"width=unknown", 980, 1306, 1.0, 0, 0},
      {u"width==  320;;", 320, 426, 0.75, 0, 0},
      {u"width foo=320", 320, 426, 0.75, 0, 0},
  };
  for (const ComputeCase& c : cases) {
    const ViewportMetaRecord record = ParseAndCompute(c.content);
    const std::u16string content(c.content);
    SCOPED_TRACE(std::string(content.begin(), content.end()));
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_DOUBLE_EQ(record.initial_scale, c.initial);
    EXPECT_DOUBLE_EQ(record.minimum_scale, c.minimum);
    EXPECT_DOUBLE_EQ(record.maximum_scale, c.maximum);
  }
}

TEST(ViewportMetaTest, UserScalableTakesNumbersFromOneAndOnlyYes) {
  // A number below one, such as 0.5, counts as no, and so does an unknown word. The default of
  // true holds only while the property is absent, as in the last row.
  const struct {
    const char16_t* content;
    bool scalable;
  } cases[] = {
      {u"user-scalable=no", false},
      {u"user-scalable=0", false},
      {u"user-scalable=0.5", false},
      {u"user-scalable=yes", true},
      {u"user-scalable=1", true},
      {u"USER-SCALABLE=YES", true},
      {u"user-scalable=maybe", false},
      {u"user-scalable=device-width", false},
      {u"width=320", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAndCompute(c.content).user_scalable, c.scalable)
        << std::string(c.content, c.content + std::char_traits<char16_t>::length(c.content));
  }
}

// Numbers a page may write that no screen can hold: sizes stay within the
// limits and nothing overflows on the way.
TEST(ViewportMetaTest, HugeAndInfiniteSizesAreHeldWithinTheLimits) {
  for (const char16_t* content :
       {u"width=Infinity", u"width=1e20", u"width=99999999999", u"height=Infinity"}) {
    const ViewportMetaRecord record = ParseAndCompute(content, 240, 320);
    EXPECT_GE(record.width, ViewportMeta::MIN_SIZE);
    EXPECT_LE(record.width, ViewportMeta::MAX_SIZE);
    EXPECT_GE(record.height, ViewportMeta::MIN_SIZE);
    EXPECT_LE(record.height, ViewportMeta::MAX_SIZE);
  }
  // Infinity is held at the upper limit and 0.4 is raised to the lower one, while NaN counts as no
  // width at all and leaves the default of 980.
  EXPECT_EQ(ParseAndCompute(u"width=Infinity").width, ViewportMeta::MAX_SIZE);
  EXPECT_EQ(ParseAndCompute(u"width=0.4").width, ViewportMeta::MIN_SIZE);
  EXPECT_EQ(ParseAndCompute(u"width=NaN").width, 980);
  // A tiny scale asks for a width far beyond the screen's.
  const ViewportMetaRecord tiny = ParseAndCompute(u"initial-scale=1e-300", 240, 320);
  // 240 / 1e-300 is 2.4e302, which no int32_t can hold, so the limit has to apply before the
  // conversion to an integer. The scale itself stays as written.
  EXPECT_EQ(tiny.width, ViewportMeta::MAX_SIZE);
  EXPECT_DOUBLE_EQ(tiny.initial_scale, 1e-300);
  // Fitting a one-pixel page to the screen would need more than the largest scale.
  EXPECT_DOUBLE_EQ(ParseAndCompute(u"width=1", 240, 320).initial_scale, ViewportMeta::MAX_SCALE);
}

TEST(ViewportMetaTest, AScreenOfUnknownSizeDividesByNothing) {
  // Each pair lacks at least one usable side, so neither the screen's ratio nor a fitting scale
  // can be worked out by plain division.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 320}, std::pair{240, 0}, std::pair{-5, -5}}) {
    for (const char16_t* content :
         {u"", u"width=device-width", u"height=300", u"initial-scale=2", u"width=480"}) {
      const ViewportMetaRecord record = ParseAndCompute(content, w, h);
      EXPECT_GE(record.width, 1);
      EXPECT_GE(record.height, 1);
      EXPECT_GT(record.initial_scale, 0);
    }
  }
  // Without a ratio the height repeats the default width of 980, where a 240 by 320 screen would
  // give 1306.
  EXPECT_EQ(ParseAndCompute(u"", 0, 0).height, 980);
}

TEST(ViewportMetaTest, ANullTextOnlyTakesTheSizesAsSpecified) {
  ViewportMetaRecord record;
  record.width = 300;
  record.height = 400;
  // Parse copies the sizes already in the record to the specified ones even when there is no text
  // to read. The scale is still 0, since Compute has not run.
  ViewportMeta::Parse(&record, nullptr, 0);
  EXPECT_EQ(record.specified_width, 300);
  EXPECT_EQ(record.specified_height, 400);
  EXPECT_DOUBLE_EQ(record.initial_scale, 0);
}

TEST(ViewportMetaTest, ParsePropertyStopsOnTheCommaOfAPropertyWithoutValue) {
  ViewportMetaRecord record;
  const std::u16string_view text = u"width,height=200";
  size_t position = 0;
  ViewportMeta::ParseProperty(&record, text, &position);
  // Index 5 is the comma itself: the position is left on the separator, not behind it, and the
  // width stays unset.
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(record.width, 0);
  // Stepping over the comma is left to the caller; 6 is the first letter of height.
  position = 6;
  ViewportMeta::ParseProperty(&record, text, &position);
  EXPECT_EQ(position, text.size());
  EXPECT_EQ(record.height, 200);
}

}  // namespace
