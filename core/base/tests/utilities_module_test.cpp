/*
 * Follows the module's life from before Init to after Destroy. While it is initialised, the free
 * functions for widening and shaping find the active module and write into its shared buffers;
 * outside that span they refuse. Results therefore live in module storage, and a caller must not
 * keep them past Destroy.
 */
#include "core/base/module/utilities_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/unicode/text_shaping.h"

namespace {

TEST(UtilitiesModuleTest, SharesItsScratchBuffersWhileInitialised) {
  UtilitiesModule module;
  // Destroy before Init is harmless, like every module's.
  module.Destroy();
  EXPECT_EQ(WidenToSharedBuffer("ab", -1), nullptr);

  module.Init(CoreStartupInfo{});
  EXPECT_EQ(UtilitiesModule::Active(), &module);
  uni_char* wide = WidenToSharedBuffer("ab", -1);
  ASSERT_NE(wide, nullptr);
  // The returned pointer is the module's own scratch text, not a copy that the caller would have
  // to free.
  EXPECT_EQ(wide, module.Scratch().Text());
  EXPECT_TRUE(std::isnan(module.QuietNaN()));
  EXPECT_TRUE(std::isinf(module.PlusInfinity()));

  module.Destroy();
  EXPECT_EQ(UtilitiesModule::Active(), nullptr);
  EXPECT_EQ(WidenToSharedBuffer("ab", -1), nullptr);
}

TEST(UtilitiesModuleTest, AggressiveCleanupGivesBackTheShapingStorage) {
  UtilitiesModule module;
  module.Init(CoreStartupInfo{});
  ASSERT_EQ(module.ShapingBuffer().Reserve(64), STATUS_OK);
  // A gentle cleanup keeps the storage and answers 0. An aggressive one answers 1 when it gave
  // something back, and 0 when repeated with nothing left to release.
  EXPECT_EQ(module.ReleaseCaches(false), 0);
  EXPECT_GE(module.ShapingBuffer().Capacity(), 64u);
  EXPECT_EQ(module.ReleaseCaches(true), 1);
  EXPECT_EQ(module.ShapingBuffer().Capacity(), 0u);
  EXPECT_EQ(module.ReleaseCaches(true), 0);
  module.Destroy();
}

TEST(UtilitiesModuleTest, ShapedRunsLandInTheSharedBufferWhileInitialised) {
  const uni_char* shaped = u"stale";
  size_t length = 9;
  // The overload without a buffer argument has nowhere to write before Init, so it fails and
  // clears both outputs.
  EXPECT_EQ(ShapeTextRun(u"\u0644\u0627", 2, &shaped, &length), STATUS_ERROR);
  EXPECT_EQ(shaped, nullptr);
  EXPECT_EQ(length, 0u);

  UtilitiesModule module;
  module.Init(CoreStartupInfo{});
  ASSERT_EQ(ShapeTextRun(u"\u0644\u0627", 2, &shaped, &length), STATUS_OK);
  EXPECT_EQ(shaped, module.ShapingBuffer().Data());
  EXPECT_EQ(std::u16string(shaped, length), u"\uFEFB");
  module.Destroy();
  EXPECT_EQ(ShapeTextRun(u"a", 1, &shaped, &length), STATUS_ERROR);
}

}  // namespace
