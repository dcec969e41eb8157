// The bitmap views' sections in each view kind: rows as the host reads
// them, and pixels that mean in the system's drawing what they mean to the
// core's painting.
#include "app/druv_bitmap_surfaces.h"

#include <gtest/gtest.h>
#include <wince/gdi.h>

#include <cstring>

#include "app/druv_system_screen.h"
#include "embed/druv_host_view.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"

namespace {

struct KindCase {
  int32_t kind;
  intptr_t row_length;  // for a width of 3
  uint8_t red[4];       // one pure red pixel in the kind's layout
};

// A 32-bit section of one pixel the test blits into and reads.
struct Target {
  Target() {
    context = wince::CreateCompatibleDC(nullptr);
    wince::BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(wince::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = wince::BI_RGB;
    section = wince::CreateDIBSection(context, &info, wince::DIB_RGB_COLORS, &bits, nullptr, 0);
    wince::SelectObject(context, section);
  }
  ~Target() {
    wince::DeleteDC(context);
    wince::DeleteObject(section);
  }
  uint32_t Pixel() const {
    uint32_t value;
    std::memcpy(&value, bits, 4);
    return value & 0x00FFFFFF;
  }
  wince::HDC context;
  wince::HBITMAP section;
  void* bits = nullptr;
};

TEST(DruvGdiBitmapSurfacesTest, EachKindIsASectionInItsOwnLayout) {
  const KindCase cases[] = {
      {0, 12, {0x00, 0x00, 0xFF, 0xFF}}, {1, 12, {0x00, 0x00, 0xFF, 0}},
      {2, 8, {0x0F, 0xF0, 0, 0}},        {3, 8, {0x00, 0xF8, 0, 0}},
      {7, 12, {0xFF, 0xFF, 0x00, 0x00}}, {8, 12, {0xFF, 0x00, 0x00, 0xFF}},
  };
  DruvGdiBitmapSurfaces surfaces;
  wince::HDC host = wince::CreateCompatibleDC(nullptr);
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.kind);
    Own<DruvBitmapSurface> surface = surfaces.NewSurface(c.kind);
    ASSERT_NE(surface, nullptr);
    intptr_t row_length = 0;
    void* pixels = nullptr;
    ASSERT_TRUE(surface->Create(host, 3, 2, &row_length, &pixels).IsOk());
    EXPECT_EQ(row_length, c.row_length);
    ASSERT_NE(pixels, nullptr);
    ASSERT_NE(surface->MemoryContext(), nullptr);
    // Row 1, column 0: rows run top-down.
    std::memcpy(static_cast<uint8_t*>(pixels) + row_length, c.red,
                size_t(DruvHostView::BytesPerPixel(c.kind)));
    Target target;
    ASSERT_TRUE(wince::BitBlt(target.context, 0, 0, 1, 1,
                              static_cast<wince::HDC>(surface->MemoryContext()), 0, 1,
                              wince::SRCCOPY));
    EXPECT_EQ(target.Pixel(), 0x00FF0000u);

    // A new section; a size the system refuses keeps the old one.
    void* resized = nullptr;
    ASSERT_TRUE(surface->Resize(5, 1, &row_length, &resized).IsOk());
    EXPECT_NE(resized, nullptr);
    EXPECT_EQ(row_length, (5 * DruvHostView::BytesPerPixel(c.kind) * 8 + 31) / 32 * 4);
    EXPECT_TRUE(surface->Resize(1 << 30, 1 << 30, &row_length, &resized).IsError());
  }
  EXPECT_EQ(surfaces.NewSurface(4), nullptr);
  EXPECT_EQ(surfaces.NewSurface(9), nullptr);
  wince::DeleteDC(host);
}

TEST(DruvGdiBitmapSurfacesTest, TheProgramsScreenGivesViewsTheirSurfacesAndScreens) {
  PortPixelRoutines::Install();
  // The program's composition, once made, keeps its own for good.
  DruvBitmapSurfaceFactory* before = DruvBitmapSurfaces();
  {
    DruvSystemScreen system;
    EXPECT_NE(DruvBitmapSurfaces(), nullptr);
    ASSERT_NE(DruvViewScreens(), nullptr);
    uint32_t pixels[4] = {};
    DruvHostView view(2, 2, 0);
    view.Resize(2, 2, 8, pixels);
    ASSERT_TRUE(view.MakeScreen());
    ASSERT_NE(view.ScreenRoot(), nullptr);
    view.SetBackground(0x00123456);
    view.PaintNow();
    EXPECT_EQ(pixels[3], 0x00123456u);
  }
  if (!before) {
    EXPECT_EQ(DruvBitmapSurfaces(), nullptr);
    EXPECT_EQ(DruvViewScreens(), nullptr);
  }
}

}  // namespace
