/*
 * Checks how a widget image gets its kind, size and padding, first from a skin element looked up
 * by name and then from a bitmap, and how the built-in icons load. The widget image tests load the
 * same small skin from memory into a registry, hand that registry to the image and read the result
 * back through the image's getters. Registry and bitmaps are locals declared ahead of the image
 * that points at them, so they are destroyed after it.
 */
#include <gtest/gtest.h>

#include "core/widgets/paint/builtin_icon.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/tests/skin_fixture.h"

namespace skin_test {
namespace {

class CountingListener : public WidgetImageListener {
 public:
  void OnWidgetImageChanged() override { ++changes; }
  int changes = 0;
};

// The widths 30 and 31 differ so that a size alone tells whether the normal or the disabled
// section answered.
const SkinFiles ImageSkin() {
  return SkinFiles{{"skin.ini",
                    "[Edit Skin]\nWidth = 30\nHeight = 12\nPadding Left = 5\n[Edit Skin.disabled]\nWidth = 31\n"
                    "[Window Document Icon]\nWidth = 24\nHeight = 22\n"}};
}

class WidgetImageTest : public SkinFixture {};

TEST_F(WidgetImageTest, SkinImagesFollowTheirElementByName) {
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry.Load(SkinPreferences(), PlainStorage(ImageSkin()), nullptr).IsOk());
  WidgetImage image(false, &registry);
  CountingListener listener;
  image.SetListener(&listener);
  ASSERT_TRUE(image.SetSkin("Edit Skin", 0, 0, "Listbox Skin").IsOk());
  // Naming the same element again is no change, so the listener's count stays at 1.
  ASSERT_TRUE(image.SetSkin("Edit Skin", 0, 0, "Listbox Skin").IsOk());
  EXPECT_EQ(listener.changes, 1);
  EXPECT_EQ(image.GetKind(), WidgetImage::KIND_SKIN);
  int32_t w = 0, h = 0;
  image.GetSize(&w, &h);
  EXPECT_EQ(w, 30);
  // The disabled state selects the section with width 31 and counts as the second change.
  image.SetState(SKIN_STATE_DISABLED, SKIN_STATE_DISABLED, 0);
  image.GetSize(&w, &h);
  EXPECT_EQ(w, 31);
  EXPECT_EQ(listener.changes, 2);
  PixelRect content{0, 0, 40, 20};
  image.ApplyPadding(&content);
  // The disabled section gives no padding, so this 5 is the one written in the normal section.
  EXPECT_EQ(content.x, 5);
  // The selected skin lacks the element and refuses the fallback: 0 x 0.
  ASSERT_TRUE(registry.SetSkin(PlainStorage({{"skin.ini", "[Options]\nFallback background = 0\n[Other]\n"}})).IsOk());
  image.GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  int32_t l, t, r, b;
  image.GetPadding(&l, &t, &r, &b);
  // With no element to ask, the left padding is 2 and no longer the 5 of the first skin.
  EXPECT_EQ(l, 2);
  // An empty image without force keeps the content.
  image.SetImage(nullptr, false);
  EXPECT_EQ(image.GetKind(), WidgetImage::KIND_SKIN);
}

// A widget names its element before it has a registry (its constructor
// sets its style); the registry given later finds the element, and taking
// the registry away leaves no element.
TEST_F(WidgetImageTest, ARegistryGivenAfterTheNameFindsTheElement) {
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry.Load(SkinPreferences(), PlainStorage(ImageSkin()), nullptr).IsOk());
  WidgetImage image(false, nullptr);
  ASSERT_TRUE(image.SetSkin("Edit Skin", 0, 0, nullptr).IsOk());
  EXPECT_FALSE(image.HasContent());
  image.SetRegistry(&registry);
  EXPECT_EQ(image.GetKind(), WidgetImage::KIND_SKIN);
  image.SetRegistry(nullptr);
  EXPECT_FALSE(image.HasContent());
}

TEST_F(WidgetImageTest, PicturesFitTheirBoxAndDocumentIconsTheirLimits) {
  SkinRegistry registry(&decoder, &ui);
  ASSERT_TRUE(registry.Load(SkinPreferences(), PlainStorage(ImageSkin()), nullptr).IsOk());
  Own<MemoryBitmap> wide = MemoryBitmap::Make(100, 50, true, false, 0, false);
  Own<MemoryBitmap> big = MemoryBitmap::Make(64, 64, true, false, 0, false);
  Own<MemoryBitmap> tiny = MemoryBitmap::Make(4, 4, true, false, 0, false);
  WidgetImage image(false, &registry);
  image.SetImage(wide.get(), false);
  EXPECT_EQ(image.GetKind(), WidgetImage::KIND_IMAGE);
  // 100 x 50 is halved to 50 x 25 to fit the width, then centred in the height: 20 + (50 - 25) / 2
  // = 32 in whole pixels.
  const PixelRect fitted = image.FitRect(PixelRect{10, 20, 50, 50}, false, true);
  EXPECT_EQ(fitted.x, 10);
  EXPECT_EQ(fitted.y, 32);
  EXPECT_EQ(fitted.width, 50);
  EXPECT_EQ(fitted.height, 25);
  // With the limit on, 64 x 64 comes down to the skin's 24 x 22 and 4 x 4 goes up to 16 x 16.
  image.SetDocumentIconLimit(true);
  image.SetImage(big.get(), false);
  int32_t w = 0, h = 0;
  image.GetDisplaySize(&w, &h);
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 22);
  image.SetImage(tiny.get(), false);
  image.GetDisplaySize(&w, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  struct Case {
    int32_t iw, ih, bw, bh, w, h;
  };
  // The width stops at half the box: 24 x 22 in 20 x 11 gives 10, and 22 * 10 / 24 = 9. In 100 x
  // 11 the height binds first, giving 12 x 11. An image without width gives 0 x 0.
  const Case cases[] = {{24, 22, 20, 11, 10, 9}, {24, 22, 100, 11, 12, 11}, {10, 10, 40, 40, 20, 20}, {0, 5, 9, 9, 0, 0}};
  for (const Case& c : cases) {
    FitImageToBox(c.iw, c.ih, PixelRect{0, 0, c.bw, c.bh}, &w, &h);
    EXPECT_EQ(w, c.w) << c.iw << "x" << c.ih << " in " << c.bw << "x" << c.bh;
    EXPECT_EQ(h, c.h) << c.iw << "x" << c.ih << " in " << c.bw << "x" << c.bh;
  }
}

TEST_F(WidgetImageTest, BuiltInIconsDecodeToTheirSize) {
  for (int32_t which : {BuiltinIcon::ENVELOPE, BuiltinIcon::PAGE_WITH_STAR}) {
    BuiltinIcon icon;
    ASSERT_TRUE(icon.Load(which, &decoder).IsOk()) << which;
    ASSERT_NE(icon.GetBitmap(), nullptr);
    EXPECT_EQ(icon.GetBitmap()->GetWidth(), 24);
    EXPECT_EQ(icon.GetBitmap()->GetHeight(), 22);
  }
  BuiltinIcon unknown;
  EXPECT_EQ(unknown.Load(2, &decoder), STATUS_ERROR);
  const uint8_t* a = nullptr;
  const uint8_t* b = nullptr;
  int32_t la = 0, lb = 0;
  ASSERT_TRUE(BuiltinIcon::GetData(0, &a, &la) && BuiltinIcon::GetData(1, &b, &lb));
  // The lengths are compared first, so memcmp runs only when both icons hold la bytes.
  EXPECT_FALSE(la == lb && std::memcmp(a, b, static_cast<size_t>(la)) == 0);
}

}  // namespace
}  // namespace skin_test
