/*
 * Checks how two modules start and stop when core allocations fail. Both tests sweep failures over
 * a full Init and Destroy cycle, with RecoveryFrame::Run turning a raise into the status that
 * picks the branch to check.
 */
#include <gtest/gtest.h>

#include "core/base/testing/core_fixture.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/style_item_pool.h"
#include "core/style/computed/style_item_pool_module.h"

namespace {

TEST(CascadePoolsModuleTest, InitMakesThePoolAndTheBufferOrNeither) {
  const uint64_t runs = SweepAllocationFailures([] {
    CascadePoolsModule module;
    const Status status = RecoveryFrame::Run([&] { module.Init(CoreStartupInfo()); });
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(CascadePoolsModule::Active(), nullptr);
      EXPECT_EQ(module.ItemBuffer(), nullptr);
    } else {
      ASSERT_EQ(status, STATUS_OK);
      ASSERT_EQ(CascadePoolsModule::Active(), &module);
      // The whole buffer is the module's: the sanitizers see a slot past it.
      StyleItem* buffer = module.ItemBuffer();
      ASSERT_NE(buffer, nullptr);
      buffer[STYLE_ITEM_BUFFER_SLOTS - 1] = StyleItem::Make(STYLE_ITEM_ALPHA, 0, 1);
      EXPECT_EQ(buffer[0].type, STYLE_ITEM_NONE);
      // The sweep may fail this allocation after Init has succeeded, so a null style is accepted
      // here.
      ComputedStyle* style = AllocateComputedStyle();
      if (style) FreeComputedStyle(style);
    }
    // Destroy also runs after a failed Init and has to cope with parts that were not made.
    module.Destroy();
    EXPECT_EQ(CascadePoolsModule::Active(), nullptr);
  });
  EXPECT_GE(runs, 2u);
}

TEST(StyleItemPoolModuleTest, InitRaisesWithNothingKept) {
  const uint64_t runs = SweepAllocationFailures([] {
    StyleItemPoolModule module;
    const Status status = RecoveryFrame::Run([&] { module.Init(CoreStartupInfo()); });
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(module.Pool(), nullptr);
      EXPECT_EQ(StyleItemPoolModule::Active(), nullptr);
    } else {
      ASSERT_EQ(status, STATUS_OK);
      EXPECT_EQ(StyleItemPool::Active(), module.Pool());
    }
    module.Destroy();
    EXPECT_EQ(StyleItemPool::Active(), nullptr);
  });
  // The count is exact, so another core allocation in Init would show up here.
  EXPECT_EQ(runs, 2u);
}

}  // namespace
