// The image module composed into a core: factories in their sniffing
// order, the cache limit from the budget (at start-up and after), the
// low-memory cycle's purge
// (a locked image survives it) and a shutdown that leaves nothing behind.
#include "core/graphics/images/image_module.h"

#include <gtest/gtest.h>

#include "core/base/testing/core_fixture.h"
#include "core/graphics/images/image_data.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/scripted_image_decoder.h"
#include "core/modules/module_slots.h"

namespace {

const ImageFrameInfo FRAME = [] {
  ImageFrameInfo info;
  info.width = 2;
  info.height = 2;
  return info;
}();
const ScriptStep STEPS[] = {{6, ScriptKind::SIZE, 2, 2},
                            {6, ScriptKind::FRAME, 0, 0, 0, &FRAME},
                            {6, ScriptKind::ROW, 0, 2, 0x7F00FF00},
                            {6, ScriptKind::DONE}};

class ImageModuleTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_IMAGES, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    ASSERT_NE(module_.Manager(), nullptr);
  }

  ImageModule module_;
};

struct Shown : ImageListener {
  void OnImageChanged() override {}
  void OnImageFailed(Status) override {}
};

TEST_F(ImageModuleTest, FactoriesSniffInRegistrationOrder) {
  ImageManagerImpl* manager = module_.Manager();
  for (int32_t type : {9, 10, 32, 40, 13, 5}) EXPECT_TRUE(manager->IsTypeSupported(type)) << type;
  EXPECT_FALSE(manager->IsTypeSupported(11));
  const uint8_t jpeg[8] = {0xFF, 0xD8, 0xFF, 0xE0};
  const uint8_t three[3] = {'B', 'M', 0};
  EXPECT_EQ(manager->DetectType(jpeg, 8), 10);
  EXPECT_EQ(manager->DetectType(three, 3), 0);  // the first factory cannot tell yet
  EXPECT_EQ(manager->CacheLimit(), DocMemoryBudget::Current()->ImageCacheLimit());
  EXPECT_NE(module_.NullListener(), nullptr);
}

TEST_F(ImageModuleTest, LowMemoryPurgesUnshownImagesButNotLockedOnes) {
  ImageManagerImpl* manager = module_.Manager();
  Own<ImageDecoderFactory> scripted = MakeOwn<ScriptedDecoderFactory>();
  static_cast<ScriptedDecoderFactory*>(scripted.get())->SetScript(STEPS, 4);
  ASSERT_EQ(manager->RegisterFactory(scripted, ScriptedDecoderFactory::CONTENT_TYPE, false),
            STATUS_OK);
  TestImageProvider unshown_data, locked_data;
  for (TestImageProvider* provider : {&unshown_data, &locked_data}) {
    provider->ArriveText("SCR1\x02\x02");
    provider->SetLoaded();
  }
  Shown shown;
  ImageHandle unshown = manager->GetImageForProvider(&unshown_data);
  ImageHandle locked = manager->GetImageForProvider(&locked_data);
  for (ImageHandle* image : {&unshown, &locked}) {
    ASSERT_EQ(image->IncVisible(&shown), STATUS_OK);
    EXPECT_EQ(image->OnLoadAll(image == &unshown ? &unshown_data : &locked_data), 0);
    ASSERT_TRUE(image->IsFullyDecoded());
  }
  ASSERT_NE(locked.GetBitmap(&shown), nullptr);
  unshown.DecVisible(&shown);
  locked.DecVisible(&shown);
  const int64_t limit = manager->CacheLimit();
  DocMemoryBudget::Current()->FreeForLowMemory();
  EXPECT_FALSE(unshown.IsFullyDecoded());
  EXPECT_EQ(unshown.Width(), 2);
  EXPECT_TRUE(locked.IsFullyDecoded());
  EXPECT_EQ(manager->BytesInUse(), locked.Rep()->AccountedBytes());
  EXPECT_EQ(manager->CacheLimit(), limit);
  locked.ReleaseBitmap();
}

TEST_F(ImageModuleTest, CacheLimitSetAfterStartUpReachesTheManager) {
  ImageManagerImpl* manager = module_.Manager();
  Own<ImageDecoderFactory> scripted = MakeOwn<ScriptedDecoderFactory>();
  static_cast<ScriptedDecoderFactory*>(scripted.get())->SetScript(STEPS, 4);
  ASSERT_EQ(manager->RegisterFactory(scripted, ScriptedDecoderFactory::CONTENT_TYPE, false),
            STATUS_OK);
  TestImageProvider data;
  data.ArriveText("SCR1\x02\x02");
  data.SetLoaded();
  Shown shown;
  ImageHandle image = manager->GetImageForProvider(&data);
  ASSERT_EQ(image.IncVisible(&shown), STATUS_OK);
  EXPECT_EQ(image.OnLoadAll(&data), 0);
  image.DecVisible(&shown);
  ASSERT_TRUE(image.IsFullyDecoded());

  DocMemoryBudget* budget = DocMemoryBudget::Current();
  const int32_t limit = budget->ImageCacheLimit();
  budget->SetImageCacheLimit(12345);
  EXPECT_EQ(manager->CacheLimit(), 12345);
  EXPECT_TRUE(image.IsFullyDecoded());
  budget->SetImageCacheLimit(0);  // nothing unshown stays decoded
  EXPECT_FALSE(image.IsFullyDecoded());
  EXPECT_EQ(manager->BytesInUse(), 0);
  budget->SetImageCacheLimit(limit);
  EXPECT_EQ(manager->CacheLimit(), limit);
}

TEST_F(ImageModuleTest, ShutdownLeavesNothingBehind) {
  const int64_t bitmaps = MemoryBitmap::Live();
  {
    Own<PortBitmap> bitmap = MemoryBitmap::Make(3, 3, false, false, 0, false);
    ImageHandle image = module_.Manager()->CreateImageFromBitmap(bitmap);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(module_.Manager()->ListCount(3), 1);
  }
  EXPECT_EQ(MemoryBitmap::Live(), bitmaps);
  g_core.DestroyModules();
  EXPECT_EQ(module_.Manager(), nullptr);
}

}  // namespace
