/*
 * Checks that the markup module's namespace registry and counter texts exist just between InitCore
 * and DestroyModules; each test installs the fixture's module in its slot first, then starts the
 * core, and reads the state back through the static accessors.
 */
#include "core/doctree/document/markup_module.h"

#include <gtest/gtest.h>

#include "core/base/testing/core_fixture.h"

namespace {

class MarkupModuleTest : public CoreFixture {
 protected:
  MarkupModule module_;
};

TEST_F(MarkupModuleTest, RegistryLivesFromInitToDestroy) {
  ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
  // Installing alone makes no registry; it appears with InitCore.
  EXPECT_EQ(XmlNsRegistry::Current(), nullptr);
  ASSERT_EQ(InitCore(), STATUS_OK);
  ASSERT_NE(XmlNsRegistry::Current(), nullptr);
  EXPECT_EQ(XmlNsRegistry::Current(), module_.Registry());
  EXPECT_EQ(XmlNsRegistry::Current()->GetCount(), 17);
  EXPECT_EQ(XmlNsRegistry::Current()->GetCapacity(), 256);
  EXPECT_EQ(MarkupModule::ActiveRegistry(), module_.Registry());
  g_core.DestroyModules();
  EXPECT_EQ(XmlNsRegistry::Current(), nullptr);
  EXPECT_EQ(MarkupModule::ActiveRegistry(), nullptr);
}

TEST_F(MarkupModuleTest, CounterTextsLiveWithTheActiveModule) {
  EXPECT_EQ(GetCounterTextList(), nullptr);
  ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
  ASSERT_EQ(InitCore(), STATUS_OK);
  TextBuffer* texts = GetCounterTextList();
  ASSERT_NE(texts, nullptr);
  ASSERT_EQ(texts->AppendNarrow("1.2"), STATUS_OK);
  EXPECT_EQ(GetCounterTextList(), texts);
  EXPECT_EQ(GetCounterTextList()->Length(), 3);
  // Its storage goes with the module: nothing is left to leak.
  g_core.DestroyModules();
  EXPECT_EQ(GetCounterTextList(), nullptr);
  // Read through the pointer taken before the teardown: the buffer object has to outlast
  // DestroyModules, which only empties it.
  EXPECT_EQ(texts->Length(), 0);
}

}  // namespace
