// The font manager over the engine and the DejaVu fixture: the face list and
// records, generic faces, core fonts with their fallback and probe, and out
// of memory while listing and making fonts.
#include <string>

#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/port/font_engine.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/fonts/gdi_font_engine.h"
#include "platforms/winmob/port/fonts/gdi_font_manager.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "wince/stand_in.h"

namespace {

using namespace wince;

class FontManagerTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    InstallFonts();
    live_ = StandIn::LiveGdiObjects();
    engine_ = MakeOwn<GdiFontEngine>();
    manager_ = MakeOwn<GdiFontManager>(engine_.get());
  }
  void TearDown() override {
    GdiFontManager::SetSettingsHook(nullptr);
    manager_.reset();
    engine_.reset();
    EXPECT_EQ(StandIn::LiveGdiObjects(), live_);
    PortFixture::TearDown();
  }
  void InitWithDefaults() {
    ASSERT_TRUE(manager_->Init().IsOk());
    FontGenericNames names;
    names.sans_serif = "DejaVu Sans";
    names.monospace = "DejaVu Sans Mono";
    names.serif = "DejaVu Serif";
    names.default_face = "DejaVu Sans";
    ASSERT_TRUE(manager_->SetGenericFonts(names).IsOk());
  }
  int32_t Number(const std::u16string& face) {
    for (int32_t i = 0; i < manager_->GetFontCount(); ++i) {
      FontInfo info;
      if (manager_->GetFontInfo(i, &info).IsOk() && info.name == face) return i;
    }
    return -1;
  }

  Own<GdiFontEngine> engine_;
  Own<GdiFontManager> manager_;
  int live_ = 0;
};

TEST_F(FontManagerTest, InitListsTheFacesOnceAndTheRecordsTurnTheEnginesFamilyCodesAround) {
  EXPECT_EQ(manager_->Reset(), STATUS_ERROR) << "not initialised";
  ASSERT_TRUE(manager_->Init().IsOk());
  EXPECT_EQ(manager_->Init(), STATUS_ERROR);
  ASSERT_EQ(manager_->GetFontCount(), 3);
  struct Expected {
    std::u16string name;
    int32_t family_class;
    bool fixed, bold_italic;
  };
  const Expected faces[] = {{u"DejaVu Sans", FontInfo::FAMILY_SANS_SERIF, false, true},
                            {u"DejaVu Serif", FontInfo::FAMILY_SERIF, false, false},
                            {u"DejaVu Sans Mono", FontInfo::FAMILY_OTHER, true, true}};
  for (const Expected& e : faces) {
    const int32_t number = Number(e.name);
    ASSERT_GE(number, 0) << std::string(e.name.begin(), e.name.end());
    FontInfo info;
    ASSERT_TRUE(manager_->GetFontInfo(number, &info).IsOk());
    PortFontInfo engine_info;
    ASSERT_TRUE(engine_->GetFontInfo(number, &engine_info).IsOk());
    EXPECT_EQ(info.font_number, number);
    EXPECT_EQ(info.family_class, e.family_class);
    EXPECT_EQ(info.fixed_pitch, e.fixed);
    EXPECT_TRUE(info.regular && info.bold && info.italic);
    EXPECT_EQ(info.bold_italic, e.bold_italic);
    EXPECT_EQ(info.weights, (1u << 4) | (1u << 7));
    for (int w = 0; w < 4; ++w) EXPECT_EQ(info.ranges[w], engine_info.ranges[w]);
    EXPECT_FALSE(info.hidden);
    // DejaVu carries the Cyrillic code page and none of the CJK ones.
    EXPECT_TRUE(info.script_support[5]);
    for (int v = 0; v < 5; ++v) EXPECT_FALSE(info.script_support[v]) << v;
    for (bool preferred : info.script_preference) EXPECT_FALSE(preferred);
  }
  FontInfo info;
  EXPECT_EQ(manager_->GetFontInfo(3, &info), STATUS_ERROR);
  EXPECT_EQ(manager_->GetFontInfo(0, nullptr), STATUS_ERROR);
  // After a reset Init may list again, and the faces keep their numbers.
  const int32_t mono = Number(u"DejaVu Sans Mono");
  EXPECT_TRUE(manager_->Reset().IsOk());
  ASSERT_TRUE(manager_->Init().IsOk());
  EXPECT_EQ(manager_->GetFontCount(), 3);
  EXPECT_EQ(Number(u"DejaVu Sans Mono"), mono);
}

TEST_F(FontManagerTest, GenericFacesNeedADefaultThatCanBeMadeAndTheSerifFallsBackToIt) {
  ASSERT_TRUE(manager_->Init().IsOk());
  EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_SANS_SERIF), u""), 0);
  FontGenericNames names;
  names.sans_serif = "DejaVu Sans";
  EXPECT_EQ(manager_->SetGenericFonts(names), STATUS_ERROR) << "no default";
  names.default_face = "Not Installed";
  EXPECT_EQ(manager_->SetGenericFonts(names), STATUS_ERROR);
  EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_SANS_SERIF), u""), 0)
      << "a refused record changes nothing";

  struct Case {
    const char* serif;
    const uni_char* serif_face;
  };
  const Case cases[] = {{nullptr, u"DejaVu Sans Mono"},
                        {"Missing Serif", u"DejaVu Sans Mono"},
                        {"DejaVu Serif", u"DejaVu Serif"}};
  for (const Case& c : cases) {
    names.serif = c.serif;
    names.cursive = "Anything";
    names.default_face = "DejaVu Sans Mono";
    ASSERT_TRUE(manager_->SetGenericFonts(names).IsOk());
    EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_SERIF), c.serif_face), 0);
    // The other names are taken as given.
    EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_CURSIVE), u"Anything"),
              0);
    EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_FANTASY), u""), 0);
    EXPECT_EQ(
        UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_DEFAULT), u"DejaVu Sans Mono"),
        0);
    EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(99), u"DejaVu Sans Mono"), 0);
    EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(-1), u"DejaVu Sans Mono"), 0);
  }
}

bool DejaVuSettings(FontGenericNames* out) {
  out->sans_serif = "DejaVu Sans";
  out->serif = "DejaVu Serif";
  out->default_face = "DejaVu Sans";
  return true;
}

TEST_F(FontManagerTest, TheSettingsGiveTheGenericFacesAtInitAndAgainAtReset) {
  GdiFontManager::SetSettingsHook(&DejaVuSettings);
  ASSERT_TRUE(manager_->Init().IsOk());
  EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_SERIF), u"DejaVu Serif"),
            0);
  FontGenericNames other;
  other.default_face = "DejaVu Sans Mono";
  ASSERT_TRUE(manager_->SetGenericFonts(other).IsOk());
  EXPECT_EQ(
      UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_SERIF), u"DejaVu Sans Mono"), 0);
  ASSERT_TRUE(manager_->Reset().IsOk());
  EXPECT_EQ(UniStrCompare(manager_->GetGenericFont(FontManager::GENERIC_SERIF), u"DejaVu Serif"),
            0);
}

TEST_F(FontManagerTest, CoreFontsComeByExactNameFallBackToTheRegularFaceAndProbeToNull) {
  InitWithDefaults();
  Own<CoreFont> sans = manager_->CreateFont(nullptr, 16, 7, false, false);
  ASSERT_NE(sans, nullptr) << "no face is the sans-serif face";
  PortEngineFont* engine_font = sans->GetEngineFont();
  ASSERT_NE(engine_font, nullptr);
  EXPECT_EQ(sans->GetAscent(), engine_font->ascent);
  EXPECT_EQ(sans->GetDescent(), engine_font->descent);
  EXPECT_EQ(sans->GetHeight(), engine_font->height);
  EXPECT_EQ(sans->GetInternalLeading(), engine_font->internal_leading);
  EXPECT_EQ(sans->GetAverageWidth(), engine_->GetStringWidth(engine_font, u"x", 1, 0));
  EXPECT_GT(sans->GetAverageWidth(), 0);
  EXPECT_EQ(sans->GetExtraMetric(), 0);
  EXPECT_EQ(sans->GetStringWidth(u"Bold", 4, 1),
            engine_->GetStringWidth(engine_font, u"Bold", 4, 1));
  EXPECT_EQ(sans->GetStringWidth(nullptr, u"Bold", 4, 0), sans->GetStringWidth(u"Bold", 4, 0));
  Own<CoreFont> regular = manager_->CreateFont(u"DejaVu Sans", 16, 4, false, false);
  ASSERT_NE(regular, nullptr);
  EXPECT_GT(sans->GetStringWidth(u"Bold", 4, 0), regular->GetStringWidth(u"Bold", 4, 0))
      << "weight 7 is bold";

  EXPECT_EQ(manager_->CreateFont(u"dejavu sans", 16, 4, false, false), nullptr) << "case matters";
  EXPECT_EQ(manager_->CreateFont(u"Nothing", 16, 4, false, false), nullptr);
  EXPECT_EQ(manager_->CreateFont(u"DejaVu Serif", 16, 4, true, true), nullptr)
      << "a probe answers null";

  // The bold italic font cannot be made: the upright regular one stands in.
  const int live = StandIn::LiveGdiObjects();
  StandIn::InjectFault(Fault::FONT_CREATE, 8, 1);
  Own<CoreFont> fallback = manager_->CreateFont(u"DejaVu Serif", 20, 7, true, false);
  StandIn::ClearFaults();
  ASSERT_NE(fallback, nullptr);
  Own<CoreFont> upright = manager_->CreateFont(u"DejaVu Serif", 20, 4, false, false);
  EXPECT_EQ(fallback->GetStringWidth(u"Serif text", 10, 0),
            upright->GetStringWidth(u"Serif text", 10, 0));
  StandIn::InjectFault(Fault::FONT_CREATE, 8, 1);
  EXPECT_EQ(manager_->CreateFont(u"DejaVu Serif", 20, 7, true, true), nullptr);
  StandIn::ClearFaults();
  StandIn::InjectFault(Fault::FONT_CREATE, 8, 2);
  EXPECT_EQ(manager_->CreateFont(u"DejaVu Serif", 20, 7, true, false), nullptr);
  StandIn::ClearFaults();
  fallback.reset();
  upright.reset();
  EXPECT_EQ(StandIn::LiveGdiObjects(), live) << "deleting a core font releases its engine font";
}

TEST_F(FontManagerTest, OutOfMemoryWhileListingOrMakingFontsAnswersMinusTwoAndLeaksNothing) {
  const uint64_t runs = SweepAllocationFailures([&] {
    GdiFontEngine engine;
    GdiFontManager manager(&engine);
    const Status initialised = manager.Init();
    if (initialised.IsError()) {
      // A failing system call inside the stand-in reads as -1.
      EXPECT_TRUE(initialised == STATUS_NO_MEMORY || initialised == STATUS_ERROR)
          << initialised.Value();
      return;
    }
    FontGenericNames names;
    names.default_face = "DejaVu Sans";
    if (manager.SetGenericFonts(names).IsError()) return;
    Own<CoreFont> font = manager.CreateFont(nullptr, 12, 4, true, false);
    if (font != nullptr) {
      EXPECT_GT(font->GetAverageWidth(), 0);
    }
  });
  EXPECT_GT(runs, 5u);
}

TEST_F(FontManagerTest, TheManagerMadeThroughTheMakerWorksOverTheProcessEngine) {
  Own<FontManager> made;
  FontManager::SetMaker(nullptr);
  EXPECT_EQ(FontManager::Create(&made), STATUS_NOT_SUPPORTED);
  FontEngineModule module;
  ASSERT_EQ(g_core.InstallModule(FontEngineModule::SLOT, &module), STATUS_OK);
  ASSERT_TRUE(FontEngine::Create().IsOk());
  FontManager::SetMaker(&GdiFontManager::Make);
  ASSERT_TRUE(FontManager::Create(&made).IsOk());
  ASSERT_TRUE(made->Init().IsOk());
  EXPECT_EQ(made->GetFontCount(), 3);
  made.reset();
  FontManager::SetMaker(nullptr);
  FontEngine::Destroy();
  ASSERT_EQ(g_core.InstallModule(FontEngineModule::SLOT, nullptr), STATUS_OK);
}

}  // namespace
