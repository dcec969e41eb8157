/*
 * Holds CssHslToRgb() to chosen inputs, some out of range, and then to Python's colorsys over a
 * grid of 73 hues, 11 saturations and 21 lightnesses. Red is the lowest byte of the result, and
 * there is no alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "core/style/values/css_hsl_to_rgb.h"
#include "testing/one_shot_oracle.h"

namespace {

// Hues -240 and 480 both reduce to 120, green. Saturation and lightness are clamped to 0 to 100,
// so a lightness of 120 is white. NaN in all three gives black, and an infinite hue counts as 0.
TEST(CssHslToRgbTest, ReducesTheHueAndClampsTheRest) {
  EXPECT_EQ(CssHslToRgb(120, 100, 50), 0x00FF00u);
  EXPECT_EQ(CssHslToRgb(-240, 100, 50), 0x00FF00u);
  EXPECT_EQ(CssHslToRgb(480, 100, 50), 0x00FF00u);
  EXPECT_EQ(CssHslToRgb(0, 100, 50), 0x0000FFu);
  EXPECT_EQ(CssHslToRgb(240, 100, 50), 0xFF0000u);
  EXPECT_EQ(CssHslToRgb(0, 0, 50), 0x808080u);  // 127.5 rounds up
  EXPECT_EQ(CssHslToRgb(0, 150, 120), 0xFFFFFFu);
  EXPECT_EQ(CssHslToRgb(0, -5, -5), 0u);
  EXPECT_EQ(CssHslToRgb(NAN, NAN, NAN), 0u);
  EXPECT_EQ(CssHslToRgb(INFINITY, 100, 50), CssHslToRgb(0, 100, 50));
}

// Python's colorsys over a grid of hues, saturations and lightnesses, but
// where a channel lies within a rounding step of a half (single against
// double precision).
TEST(CssHslToRgbTest, AgreesWithColorsys) {
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(
      "import colorsys\n"
      "for h in range(-360, 721, 15):\n"
      "  for s in range(0, 101, 10):\n"
      "    for l in range(0, 101, 5):\n"
      "      r, g, b = colorsys.hls_to_rgb((h % 360) / 360, l / 100, s / 100)\n"
      "      print(h, s, l, repr(r * 255), repr(g * 255), repr(b * 255))\n",
      {}))
      << oracle.Error();
  std::istringstream lines(oracle.Output());
  int h, s, l;
  double channels[3];
  int compared = 0;
  while (lines >> h >> s >> l >> channels[0] >> channels[1] >> channels[2]) {
    const uint32_t color = CssHslToRgb(static_cast<float>(h), static_cast<float>(s), static_cast<float>(l));
    for (int c = 0; c < 3; ++c) {
      const double fraction = channels[c] - std::floor(channels[c]);
      // A grey of 50% is 127.5, where the last bit decides the rounding, so that channel is
      // skipped.
      if (std::fabs(fraction - 0.5) < 1e-3) continue;
      const uint32_t expected = static_cast<uint32_t>(std::floor(channels[c] + 0.5));
      EXPECT_EQ((color >> (8 * c)) & 0xFF, expected) << "hsl(" << h << ", " << s << "%, " << l << "%) channel " << c;
      ++compared;
    }
  }
  // Fails if the script's output breaks off early.
  EXPECT_GT(compared, 10000);
}

}  // namespace
