// The text surface over the stand-in's sections: strides, refused formats,
// the colour cache, and white text on black reaching format 0's alpha byte.
#include "platforms/winmob/port/fonts/gdi_text_surface.h"

#include "gtest/gtest.h"
#include "wince/stand_in.h"
#include "wince/testing/device_fixture.h"

namespace {

using namespace wince;

class GdiTextSurfaceTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    InstallFonts();
    live_ = StandIn::LiveGdiObjects();
  }
  void TearDown() override {
    EXPECT_EQ(StandIn::LiveGdiObjects(), live_);
    DeviceFixture::TearDown();
  }
  static HFONT Sans(int pixels) {
    LOGFONTW log{};
    log.lfHeight = -pixels;
    log.lfWeight = FW_NORMAL;
    log.lfQuality = CLEARTYPE_QUALITY;
    std::u16string name = u"DejaVu Sans";
    std::copy(name.begin(), name.end(), log.lfFaceName);
    return CreateFontIndirectW(&log);
  }
  int live_ = 0;
};

TEST_F(GdiTextSurfaceTest, RowsArePaddedToFourBytesAndNarrowFormatsAreRefused) {
  struct Case {
    uint32_t format;
    int32_t width;
    int32_t result;
    int32_t stride;
  };
  const Case cases[] = {{3, 3, 0, 8}, {0, 3, 0, 12}, {1, 3, 0, 12}, {2, 1, 0, 4}, {9, 3, -1, 0}, {5, 3, -1, 0}};
  for (const Case& c : cases) {
    GdiTextSurface surface(c.format);
    int32_t stride = 0;
    uint8_t* pixels = nullptr;
    EXPECT_EQ(surface.CreateCompatible(nullptr, c.width, 2, &stride, &pixels), c.result) << c.format;
    EXPECT_EQ(stride, c.stride) << c.format;
    EXPECT_EQ(pixels != nullptr, c.result == 0);
    EXPECT_EQ(surface.Pixels(), pixels);
  }
}

TEST_F(GdiTextSurfaceTest, AResizeThatFailsLeavesNoSection) {
  GdiTextSurface surface(3);
  int32_t stride;
  uint8_t* pixels;
  ASSERT_EQ(surface.CreateCompatible(nullptr, 4, 4, &stride, &pixels), 0);
  ASSERT_EQ(surface.Resize(16, 8, &stride, &pixels), 0);
  EXPECT_EQ(stride, 32);
  EXPECT_EQ(surface.Resize(0, 8, &stride, &pixels), -1);
  EXPECT_EQ(surface.Pixels(), nullptr);
  StandIn::InjectFault(Fault::SECTION_CREATE, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(surface.Resize(8, 8, &stride, &pixels), -1);
  EXPECT_EQ(surface.Resize(8, 8, &stride, &pixels), 0);
  // Out of memory anywhere in a resize: -1 and nothing left behind.
  SweepAllocationFailures([&] {
    int32_t result = surface.Resize(12, 6, &stride, &pixels);
    EXPECT_EQ(result == 0, surface.Pixels() != nullptr);
  });
}

// Draws "I" in the surface's cached colour and answers the brightest red seen.
int DrawnRed(GdiTextSurface& surface, uint8_t* pixels) {
  std::memset(pixels, 0, 20 * 20 * 4);
  surface.DrawText(2, 0, 0, nullptr, u"I", 1, nullptr);
  int red = 0;
  for (int i = 0; i < 20 * 20; ++i) red = std::max(red, int(pixels[4 * i + 1]));  // format 0: red in byte 1
  return red;
}

TEST_F(GdiTextSurfaceTest, TheColourCacheCallsGdiOnlyForAChange) {
  GdiTextSurface surface(0);
  int32_t stride;
  uint8_t* pixels;
  ASSERT_EQ(surface.CreateCompatible(nullptr, 20, 20, &stride, &pixels), 0);
  HFONT font = Sans(16);
  EXPECT_EQ(surface.SelectObject(font), nullptr);
  EXPECT_EQ(surface.SelectObject(font), font);  // cached: nothing changes
  // Before any other colour, white is not passed on: GDI's black stays.
  surface.SetTextColor(0xFFFFFFFFu);
  EXPECT_EQ(DrawnRed(surface, pixels), 0);
  surface.SetTextColor(0xFFFF0000u);
  EXPECT_EQ(DrawnRed(surface, pixels), 255);
  // Behind the cache's back: the same request again does not call GDI.
  ::SetTextColor(surface.Context(), RGB(0, 0, 0));
  surface.SetTextColor(0xFFFF0000u);
  EXPECT_EQ(DrawnRed(surface, pixels), 0);
  surface.Release();
  DeleteObject(font);
}

TEST_F(GdiTextSurfaceTest, WhiteOnBlackInFormatZeroLeavesTheCoverageInTheAlphaByte) {
  GdiTextSurface surface(0);
  int32_t stride;
  uint8_t* pixels;
  ASSERT_EQ(surface.CreateCompatible(nullptr, 40, 20, &stride, &pixels), 0);
  HFONT font = Sans(15);
  surface.SelectObject(font);
  surface.SetTextColor(0xFFFFFFFFu);
  surface.SetTextColor(0xFF000000u);
  surface.SetTextColor(0xFFFFFFFFu);
  std::memset(pixels, 0, static_cast<size_t>(stride) * 20);
  ASSERT_TRUE(surface.DrawText(1, 1, 0, nullptr, u"Ov", 2, nullptr));
  int partial = 0;
  int full = 0;
  for (int i = 0; i < 40 * 20; ++i) {
    uint8_t alpha = pixels[4 * i + 3];
    EXPECT_EQ(pixels[4 * i + 1], alpha);  // white: red (and every channel) equals the coverage
    partial += alpha > 0 && alpha < 255;
    full += alpha == 255;
  }
  EXPECT_GT(partial, 5);  // grey edges survive
  EXPECT_GT(full, 5);
  surface.Release();
  DeleteObject(font);
}

}  // namespace
