/*
 * Checks that installing the core modules fails while no core exists, and that afterwards the
 * utilities module sits in its slot, becomes the active one through InitModules and is active no
 * longer once DestroyModules has run.
 */
#include "core/modules/core_composition.h"

#include <gtest/gtest.h>

#include "core/base/core.h"
#include "core/base/raise.h"
#include "core/base/utilities_module.h"
#include "core/modules/module_slots.h"

namespace {

TEST(CoreCompositionTest, RealModulesRunInTheirSlots) {
  EXPECT_EQ(InstallCoreModules(), STATUS_ERROR);  // no core yet
  ASSERT_EQ(Core::Create(), STATUS_OK);
  ASSERT_EQ(InstallCoreModules(), STATUS_OK);
  EXPECT_NE(dynamic_cast<UtilitiesModule*>(g_core.Module(MODULE_SLOT_UTILITIES)), nullptr);

  CoreStartupInfo startup;
  ASSERT_EQ(RecoveryFrame::Run([&] { g_core.InitModules(startup); }), STATUS_OK);
  EXPECT_EQ(UtilitiesModule::Active(), g_core.Module(MODULE_SLOT_UTILITIES));
  g_core.DestroyModules();
  EXPECT_EQ(UtilitiesModule::Active(), nullptr);
  Core::Delete();
}

}  // namespace
