/*
 * Starts and stops the skins module against a fake skin source and checks what it hands to the
 * widgets module. A test fills the provider's file table, calls Start, and then looks at the
 * painter set, the registry or the decoded images. The files must be in place before Start,
 * because the standard skin is opened during start-up. Destroy takes the painter set back from the
 * widgets module, and the fixture calls it again after every test, so it has to put up with a
 * second call and with a module that was never started.
 */
#include "core/widgets/skin/skins_module.h"

#include <gtest/gtest.h>

#include "core/graphics/decoders/png_image_decoder.h"
#include "core/graphics/images/image_decode_scheduler.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/images/image_manager.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/tests/skin_fixture.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Serves a skin from an in-memory table of file names and contents. An empty table means there is
// no standard skin, and a selected skin is not offered in any case.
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
  // Not part of SetUp, so that a test can fill the provider or set an image manager first. The
  // provider and defaults are set before Init, which makes use of them.
  void Start() {
    skins_.SetSourceProvider(&provider_);
    skins_.SetUiDefaults(&ui_);
    skins_.Init(CoreStartupInfo());
  }
  // The module goes before the base fixture, since it has given its painter set to the widgets
  // module there.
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
  // The widgets module must hold the very set the skins module owns, not one like it.
  ASSERT_EQ(widgets_.GetPainterSet(), skins_.GetPainterSet());
  EXPECT_EQ(skins_.GetPainterSet()->GetPrimaryPainter()->IsClassic(), 0);
  EXPECT_NE(skins_.GetRegistry()->FindElement("Checkbox Skin"), nullptr);
}

TEST_F(SkinsModuleTest, WithoutAStandardSkinWidgetsPaintClassically) {
  Start();
  EXPECT_FALSE(skins_.HasStandardSkin());
  // With no skin to draw from, the primary and secondary painters are one object, and that one is
  // classic.
  EXPECT_EQ(skins_.GetPainterSet()->GetPrimaryPainter(),
            skins_.GetPainterSet()->GetSecondaryPainter());
  EXPECT_EQ(skins_.GetPainterSet()->GetPrimaryPainter()->IsClassic(), 1);
  // After Destroy the widgets module must not point at the set any more. TearDown then calls
  // Destroy a second time.
  skins_.Destroy();
  EXPECT_EQ(widgets_.GetPainterSet(), nullptr);
}

// The module outlives a core in the program; the platform answers it took
// from the widgets module are those of the core it starts with, not the
// last one's, which are gone.
TEST_F(SkinsModuleTest, EachStartUpTakesTheWidgetsModulesPlatformAnswersAgain) {
  skin_test::FixedUiDefaults first, second;
  SkinsModule skins;
  for (skin_test::FixedUiDefaults* ui : {&first, &second}) {
    // The defaults go to the widgets module and not to skins itself, so GetUi can return this
    // pointer only if Init fetched it. A value kept from the first round would be &first in the
    // second.
    widgets_.SetUiDefaults(ui);
    skins.Init(CoreStartupInfo());
    EXPECT_EQ(skins.GetRegistry()->GetUi(), ui);
    skins.Destroy();
  }
  // first and second are locals of this test, so the widgets module must let go of them before
  // they end.
  widgets_.SetUiDefaults(nullptr);
}

// Loads the same skin twice, with and without a PNG factory in the manager. The maker is set in
// both rounds, so the factory is the one difference, and a skin that decoded by itself would still
// show an image in the second round.
TEST_F(SkinsModuleTest, GivenAnImageManagerSkinImagesDecodeThroughItsFactories) {
  MemoryBitmap::Install();
  PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make);
  for (const bool png_factory : {true, false}) {
    Own<ImageDecodeScheduler> none;
    Own<ImageManagerImpl> images(ImageManagerImpl::Create(none));
    ASSERT_NE(images, nullptr);
    if (png_factory) {
      Own<ImageDecoderFactory> png = MakeOwn<PngDecoderFactory>();
      ASSERT_EQ(images->RegisterFactory(png, PngDecoderFactory::CONTENT_TYPE, true), STATUS_OK);
    }
    provider_.standard = {{"skin.ini", "[Box]\nTile Center = box.png\n"},
                          {"box.png", skin_test::SolidPng(4, 4, 0xFF204080)}};
    // Set before Start, because the skin's images are loaded with whatever manager the module has
    // by then.
    skins_.SetImageManager(images.get());
    Start();
    SkinPart* box = skins_.GetRegistry()->FindElement("Box");
    ASSERT_NE(box, nullptr);
    SkinPartState* state = box->FindState(0, false);
    ASSERT_NE(state, nullptr);
    int32_t decoded = 0;
    for (PortBitmap* image : state->images) decoded += image != nullptr ? 1 : 0;
    // Without the manager's PNG factory the image stays undecoded.
    EXPECT_EQ(decoded, png_factory ? 1 : 0);
    // images is a local of this round, so the module that holds its raw pointer is shut down
    // before the manager goes.
    skins_.Destroy();
  }
  PngDecoderFactory::SetDecoderMaker(nullptr);
  PortBitmap::SetMaker(nullptr);
}

}  // namespace
}  // namespace widgets_test
