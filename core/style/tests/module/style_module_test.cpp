/*
 * Checks that the style module's scratch texts exist from its start to its end, and that a start
 * which runs out of memory leaves none of them behind. One test takes the module through the
 * core's install, init and destroy calls; the other calls Init and Destroy on a module directly,
 * under allocation failures.
 */
#include "core/style/module/style_module.h"

#include <gtest/gtest.h>

#include "core/base/testing/core_fixture.h"

namespace {

class StyleModuleTest : public CoreFixture {
 protected:
  StyleModule module_;
};

TEST_F(StyleModuleTest, ScratchTextsLiveFromInitToDestroy) {
  ASSERT_EQ(g_core.InstallModule(StyleModule::SLOT, &module_), STATUS_OK);
  // Installing alone makes nothing: the module becomes active and gets its texts only with
  // InitCore.
  EXPECT_EQ(StyleModule::Active(), nullptr);
  EXPECT_EQ(module_.Text(), nullptr);
  ASSERT_EQ(InitCore(), STATUS_OK);
  ASSERT_EQ(StyleModule::Active(), &module_);
  EXPECT_EQ(g_core.Module(MODULE_SLOT_STYLE), &module_);
  // Each text takes its whole length; the sanitizers see a unit past it.
  uni_char* text = module_.Text();
  ASSERT_NE(text, nullptr);
  text[0] = u'a';
  text[StyleModule::TEXT_UNITS - 1] = 0;
  char* number = module_.NumberText();
  ASSERT_NE(number, nullptr);
  number[StyleModule::NUMBER_TEXT_BYTES - 1] = 0;
  uni_char* words = module_.AttributeText();
  ASSERT_NE(words, nullptr);
  words[StyleModule::ATTRIBUTE_TEXT_UNITS - 1] = 0;
  EXPECT_NE(static_cast<void*>(text), static_cast<void*>(words));
  g_core.DestroyModules();
  EXPECT_EQ(StyleModule::Active(), nullptr);
  EXPECT_EQ(module_.Text(), nullptr);
  EXPECT_EQ(module_.NumberText(), nullptr);
  EXPECT_EQ(module_.AttributeText(), nullptr);
}

TEST(StyleModuleMemoryTest, InitMakesAllTextsOrNone) {
  const uint64_t runs = SweepAllocationFailures([] {
    StyleModule module;
    // Init's status comes from RecoveryFrame::Run, which turns running out of memory inside it
    // into STATUS_NO_MEMORY.
    const Status status = RecoveryFrame::Run([&] { module.Init(CoreStartupInfo()); });
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(StyleModule::Active(), nullptr);
      EXPECT_EQ(module.Text(), nullptr);
      EXPECT_EQ(module.NumberText(), nullptr);
      EXPECT_EQ(module.AttributeText(), nullptr);
    } else {
      ASSERT_EQ(status, STATUS_OK);
      EXPECT_EQ(StyleModule::Active(), &module);
      EXPECT_NE(module.AttributeText(), nullptr);
    }
    // Runs after a failed Init too, so Destroy must cope with a module that has no texts.
    module.Destroy();
    EXPECT_EQ(StyleModule::Active(), nullptr);
  });
  EXPECT_EQ(runs, 3u);
}

}  // namespace
