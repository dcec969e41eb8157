/*
 * Checks how colour values are read, resolved and derived. Skin text becomes either a colour with
 * red in the lowest byte or a marker for a platform colour, and markers are resolved through the
 * platform defaults. Widget colour records are then checked: a tone that is not set may be tinted
 * from another one, and otherwise the caller's default comes back.
 */
#include <gtest/gtest.h>

#include "core/port/port_ui_defaults.h"
#include "core/widgets/paint/widget_color_rules.h"
#include "core/widgets/skin/skin_color.h"

namespace {

TEST(SkinColorTest, TextFormsReadAsTheSkinWritesThem) {
  // Six digits are written red first and get swapped, so #ff0000 becomes 255; eight digits are
  // taken as the number they spell. Names ignore case, and other text, like null, yields the
  // fallback 77.
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {"#ff0000", 255},
      {"#0000ff", 16711680},
      {"#00ff00", 0xFF00},
      {"#00ff0000", 0x00FF0000},
      {"#12345678", 0x12345678},
      {"window", SKIN_COLOR_WINDOW},
      {"WINDOW", SKIN_COLOR_WINDOW},
      {"window disabled", SKIN_COLOR_WINDOW_DISABLED},
      {"#abc", 77},
      {"red", 77},
      {"", 77},
      {"#gg0000", 77},
      {"#ff00000", 77},  // eight characters: neither form
      {nullptr, 77},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSkinColor(c.text, 77), c.expected) << (c.text ? c.text : "(none)");
  }
}

TEST(SkinColorTest, TintingFollowsTheFixedWeights) {
  // At 0.2 the tint adds 107, 132 and 117 to the bytes from lowest to highest, as the black case
  // shows. From 128 that gives 235, 260 cut to 255, and 245.
  EXPECT_EQ(TintColor(0x808080, 0.2f), 0xF5FFEB);
  EXPECT_EQ(TintColor(0, 0.2f), 0x75846B);
  for (int32_t color : {0, 0x808080, 0xFFFFFF, 0x123456}) {
    EXPECT_EQ(TintColor(color, -0.5f), 0);
    EXPECT_EQ(TintColor(color, -0.8f), 0);
    EXPECT_EQ(TintColor(color, 0.5f), 0xFFFFFF);
  }
}

class FixedUiDefaults : public PortUiDefaults {
 public:
  int32_t GetScrollbarHeight() override { return 13; }
  int32_t GetScrollbarWidth() override { return 13; }
  // The top byte is filled on purpose, so the test shows that resolving drops it.
  uint32_t GetUiColor(int32_t index) override { return 0xAB000000u | static_cast<uint32_t>(index * 0x010101); }
  void GetSystemFont(int32_t, PortFontDescription*) override {}
  uint32_t GetCssSystemColor(int32_t) override { return 0; }
  int32_t GetDefaultFont(PortFontDescription*) override { return 0; }
  int32_t ButtonsTakeFocus() override { return 1; }
};

TEST(SkinColorTest, MarkersResolveToPlatformColoursOrBlack) {
  FixedUiDefaults ui;
  EXPECT_EQ(ResolveSkinColor(0x123456, &ui), 0x123456);
  EXPECT_EQ(ResolveSkinColor(SKIN_COLOR_WINDOW, &ui), 0x050505);
  EXPECT_EQ(ResolveSkinColor(SKIN_COLOR_WINDOW_DISABLED, &ui), 0x0A0A0A);
  EXPECT_EQ(ResolveSkinColor(SKIN_COLOR_NOT_SET, &ui), 0);
  // A negative value that is no known marker gives black, as does a marker when there are no
  // platform defaults.
  EXPECT_EQ(ResolveSkinColor(-7, &ui), 0);
  EXPECT_EQ(ResolveSkinColor(SKIN_COLOR_WINDOW, nullptr), 0);
}

TEST(WidgetColorRulesTest, BaseColourDerivesTheOtherTones) {
  WidgetColors colors;
  colors.colors[WIDGET_COLOR_BASE] = 0x808080;
  colors.any_set = true;
  const int32_t d = 0x111111;
  EXPECT_EQ(GetFaceColor(colors, d), 0x808080);
  EXPECT_EQ(Get3dLightColor(colors, d), 0x808080);
  // The same value as TintColor(0x808080, 0.2f); the shadows are tinted dark enough to reach
  // black, and the arrow does not follow the base.
  EXPECT_EQ(GetHighlightColor(colors, d), 0xF5FFEB);
  EXPECT_EQ(GetTrackColor(colors, d), 0xF5FFEB);
  EXPECT_EQ(GetShadowColor(colors, d), 0);
  EXPECT_EQ(GetDarkShadowColor(colors, d), 0);
  EXPECT_EQ(GetArrowColor(colors, d), d);
}

TEST(WidgetColorRulesTest, HighlightAloneLightensTheTrackOnly) {
  WidgetColors colors;
  colors.colors[WIDGET_COLOR_HIGHLIGHT] = 0x202020;
  const int32_t d = 0x111111;
  EXPECT_EQ(GetTrackColor(colors, d), 0xFFFFFF);
  EXPECT_EQ(GetFaceColor(colors, d), d);
  EXPECT_EQ(GetShadowColor(colors, d), d);
  EXPECT_EQ(GetHighlightColor(colors, d), 0x202020);
}

TEST(WidgetColorRulesTest, UnusedRecordAnswersDefaults) {
  WidgetColors colors;
  for (int32_t& c : colors.colors) c = 0x345678;
  colors.any_set = true;
  // With use off, the stored colours are ignored even though any_set is true.
  colors.use = false;
  const int32_t d = 0x111111;
  for (auto getter : {GetFaceColor, GetArrowColor, GetShadowColor, GetDarkShadowColor, GetHighlightColor,
                      Get3dLightColor, GetTrackColor}) {
    EXPECT_EQ(getter(colors, d), d);
  }
  colors.use = true;
  EXPECT_EQ(GetShadowColor(colors, d), 0x345678);
}

}  // namespace
