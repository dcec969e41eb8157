/*
 * Runs a FontsModule from Init to Destroy, with and without a font manager installed, and checks
 * what can be looked up meanwhile. FaceName and FirstKnownFontFace take no module argument, so
 * their answers depend on the process-wide active module. A manager has to be installed before
 * Init for the registry to exist.
 */
#include "core/style/fonts/fonts_module.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/text/document_text.h"
#include "core/style/testing/fixed_font_manager.h"

namespace {

class FontsModuleTest : public ::testing::Test {
 protected:
  // The manager is process-wide, so it is removed even when an ASSERT ends a test early; the
  // second test starts by relying on there being none.
  void TearDown() override { FixedFontManager::Uninstall(); }
};

TEST_F(FontsModuleTest, TheRegistryAnswersFaceNamesWhileTheModuleRuns) {
  FixedFontManager::Install();
  FontsModule module;
  ASSERT_EQ(RecoveryFrame::Run([&] { module.Init(CoreStartupInfo()); }), STATUS_OK);
  ASSERT_NE(module.Registry(), nullptr);
  EXPECT_EQ(FontsModule::Active(), &module);
  FontSetting gothic;
  gothic.face = FixedFontManager::GOTHIC;
  EXPECT_EQ(std::u16string(gothic.FaceName()), u"MS Gothic");
  EXPECT_EQ(FirstKnownFontFace(u"Nothing, gulim, Tahoma"), FixedFontManager::GULIM);
  ASSERT_NE(module.Cache(), nullptr);
  module.Destroy();
  EXPECT_EQ(module.Registry(), nullptr);
  EXPECT_EQ(module.Cache(), nullptr);
  EXPECT_EQ(FontsModule::Active(), nullptr);
  EXPECT_EQ(gothic.FaceName(), nullptr);
  EXPECT_EQ(FirstKnownFontFace(u"gulim"), -1);
}

TEST_F(FontsModuleTest, WithoutAFontDatabaseTheModuleRunsEmptyAndOnlyMemoryStopsIt) {
  FontsModule module;
  ASSERT_EQ(RecoveryFrame::Run([&] { module.Init(CoreStartupInfo()); }), STATUS_OK);
  EXPECT_EQ(module.Registry(), nullptr);
  module.Destroy();

  FixedFontManager::Install();
  const size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    FontsModule swept;
    const Status status = RecoveryFrame::Run([&] { swept.Init(CoreStartupInfo()); });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    if (status.IsOk()) {
      EXPECT_NE(swept.Registry(), nullptr);
      EXPECT_NE(swept.Cache(), nullptr);
    }
    // Destroy also follows a failed Init, so it has to cope with a half-built module and give back
    // all its memory.
    swept.Destroy();
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
