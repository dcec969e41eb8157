/*
 * Checks that the composition connects the style code to the rest of the core: counter texts, the
 * viewport record and the choice of fonts. The first test needs only a created core and
 * InstallCoreModules, while the second runs the whole start-up, because what it checks comes from
 * a preference file. Both work on the one global g_core, so the fixture takes it down after each
 * test and the next can create it afresh.
 */
#include "core/doctree/hooks/style_text_hooks.h"

#include <gtest/gtest.h>
#include <wince/testing/device_fixture.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/core_composition.h"
#include "app/core_startup.h"
#include "core/base/module/core.h"
#include "core/doctree/text/document_text.h"
#include "core/prefs/pref_module.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/testing/fixed_font_manager.h"

namespace {

class StyleTextHooksTest : public wince::DeviceFixture {
 protected:
  // The guard covers a test that stopped before Core::Create succeeded. Modules go before the core
  // that holds them, and the fixed fonts go last, since the fonts module was started over them.
  void TearDown() override {
    if (Core::Exists()) {
      g_core.DestroyModules();
      Core::Delete();
    }
    FixedFontManager::Uninstall();
    wince::DeviceFixture::TearDown();
  }

  // The language file is written before the first start-up step, so it is in place when
  // ChooseLanguage runs. The steps stop at the first failure, whose status is returned.
  Status Start() {
    std::ifstream in(NIMBO_SOURCE_DIR "/data/english.lng", std::ios::binary);
    std::stringstream language;
    language << in.rdbuf();
    WriteHostFile("Application Data/Nimbo 1.0/locale/english.lng", language.str());
    RETURN_IF_ERROR(Core::Create());
    RETURN_IF_ERROR(startup_.BuildFolders());
    RETURN_IF_ERROR(startup_.ChooseLanguage());
    RETURN_IF_ERROR(startup_.OpenPreferences());
    return startup_.InitCore();
  }

  CoreStartup startup_;
};

// The tree's viewport record and counter texts reach the style code once
// the modules are installed.
TEST_F(StyleTextHooksTest, TheTreeReachesViewportMetaAndListNumbering) {
  ASSERT_EQ(Core::Create(), STATUS_OK);
  ASSERT_EQ(InstallCoreModules(), STATUS_OK);

  uni_char text[100] = {};
  // 1994 is M + CM + XC + IV, seven units; the returned count sets the length of the string
  // compared.
  const int32_t written = ListMarkerText(1994, 354, text, 100);
  EXPECT_EQ(std::u16string(text, static_cast<size_t>(written)), u"MCMXCIV");

  ViewportMetaRecord record;
  const std::u16string_view content = u"width=480";
  ParseViewportMeta(&record, content, true);
  // The width of 480 on a screen 240 wide gives a scale of 240 / 480 = 0.5, and the height follows
  // from it: 320 / 0.5 = 640.
  ComputeViewportMeta(&record, 240, 320);
  EXPECT_EQ(record.specified_width, 480);
  EXPECT_EQ(record.width, 480);
  EXPECT_EQ(record.height, 640);
  EXPECT_DOUBLE_EQ(record.initial_scale, 0.5);
}

// The fonts module starts over the platform's font database, takes the
// generic faces and preferred fonts of the preference file and follows
// later changes of the display preferences.
TEST_F(StyleTextHooksTest, TheFontsModuleReadsItsPreferencesAndFollowsThem) {
  // Fonts and preference file must both be there before Start, which reads the preferences and
  // starts the modules.
  FixedFontManager::Install();
  WriteHostFile("Application Data/Nimbo 1.0/nimbo.ini",
                "[Fonts]\nSerif=Gulim\nCursive=No Such Face\n"
                "[Preferred fonts]\n49=MS Gothic\n"
                "[Preferred fonts monospace]\n9=Courier New\n");
  ASSERT_EQ(Start(), STATUS_OK);
  ASSERT_NE(FontsModule::Active(), nullptr);
  FontFaceRegistry* registry = FontsModule::Active()->Registry();
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_SERIF),
            FixedFontManager::GULIM);
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_CURSIVE), -1);
  // Left empty, the platform's choice stays.
  EXPECT_EQ(registry->GetGenericFamilyFace(FontFaceRegistry::GENERIC_MONOSPACE),
            FixedFontManager::COURIER);
  // The second argument picks the list: false reads 49 from "Preferred fonts", true reads 9 from
  // "Preferred fonts monospace".
  EXPECT_EQ(registry->FindPreferredFace(49, false, 3),
            registry->GetFontInfo(FixedFontManager::GOTHIC));
  EXPECT_EQ(registry->FindPreferredFace(9, true, 0),
            registry->GetFontInfo(FixedFontManager::COURIER));
  // Characters find their blocks in the platform's table.
  int32_t block = -1;
  uni_char first = 0, last = 0;
  registry->GetUnicodeBlock(0x0416, &block, &first, &last);
  EXPECT_EQ(block, 9);
  EXPECT_EQ(first, 0x0400);
  EXPECT_EQ(last, 0x04FF);
  registry->GetUnicodeBlock(0x6C34, &block, &first, &last);
  EXPECT_EQ(block, 59);
  EXPECT_EQ(
      registry->FindFaceForBlock(registry->GetFontInfo(FixedFontManager::TAHOMA), block, 1, false),
      registry->GetFontInfo(FixedFontManager::SIMSUN));

  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->WriteString(display->FindString("Fonts", "Monospace"), u"MS Gothic"),
            STATUS_OK);
  // Nothing is reloaded in between, so the write itself must have reached the registry.
  EXPECT_EQ(registry->GetFontNumber(u"monospace"), FixedFontManager::GOTHIC);
  // The unknown name is passed over and the next one in the list is tried.
  EXPECT_EQ(FirstKnownFontFace(u"nothing, serif"), FixedFontManager::LITERAL_SERIF);
  FontSetting setting;
  setting.face = FixedFontManager::SIMSUN;
  EXPECT_EQ(std::u16string(setting.FaceName()), u"SimSun");
}

}  // namespace
