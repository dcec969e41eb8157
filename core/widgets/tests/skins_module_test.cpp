#include <gtest/gtest.h>

#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/skin/skins_module.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

class FixtureSkins : public SkinSourceProvider {
 public:
  SkinPreferences GetPreferences() override { return SkinPreferences(); }
  Own<SkinStorage> OpenStandardSkin() override {
    return standard.empty() ? nullptr : skin_test::PlainStorage(standard);
  }
  Own<SkinStorage> OpenSelectedSkin() override { return nullptr; }
  skin_test::SkinFiles standard;
};

class SkinsModuleTest : public WidgetFixture {
 protected:
  void Start() {
    skins_.SetSourceProvider(&provider_);
    skins_.SetUiDefaults(&ui_);
    skins_.Init(CoreStartupInfo());
  }
  void TearDown() override {
    skins_.Destroy();
    WidgetFixture::TearDown();
  }
  FixtureSkins provider_;
  skin_test::FixedUiDefaults ui_;
  SkinsModule skins_;
};

TEST_F(SkinsModuleTest, TheSkinPainterLeadsOnceTheStandardSkinOpens) {
  provider_.standard = {{"skin.ini", "[Checkbox Skin]\nWidth = 13\n"}};
  Start();
  EXPECT_TRUE(skins_.HasStandardSkin());
  ASSERT_EQ(widgets_.GetPainterSet(), skins_.GetPainterSet());
  EXPECT_EQ(skins_.GetPainterSet()->GetPrimaryPainter()->IsClassic(), 0);
  EXPECT_NE(skins_.GetRegistry()->FindElement("Checkbox Skin"), nullptr);
}

TEST_F(SkinsModuleTest, WithoutAStandardSkinWidgetsPaintClassically) {
  Start();
  EXPECT_FALSE(skins_.HasStandardSkin());
  EXPECT_EQ(skins_.GetPainterSet()->GetPrimaryPainter(), skins_.GetPainterSet()->GetSecondaryPainter());
  EXPECT_EQ(skins_.GetPainterSet()->GetPrimaryPainter()->IsClassic(), 1);
  skins_.Destroy();
  EXPECT_EQ(widgets_.GetPainterSet(), nullptr);
}

}  // namespace
}  // namespace widgets_test
