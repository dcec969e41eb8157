// The platform bitmap: store formats, row conversions, palettes and the
// transparent index, fills, tiled copies and their cache, the painter over
// the store, bad sizes, out of memory; and the host bitmap's sections.
#include <cstring>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/images/image_handle.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/graphics/host_bitmap.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/graphics/win_port_bitmap.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "wince/stand_in.h"

namespace {

using namespace wince;

class PortBitmapTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    PortPixelRoutines::Install();
    WinPortBitmap::Install();
  }
  void TearDown() override {
    PortBitmap::SetMaker(nullptr);
    PixelFormat::Install(nullptr);
    PortFixture::TearDown();
  }
  static Own<PortBitmap> Make(int32_t w, int32_t h, bool alpha, bool transparent, uint32_t colour,
                              bool indexed) {
    PortBitmap* made = nullptr;
    EXPECT_TRUE(PortBitmap::Create(&made, w, h, alpha, transparent, colour, indexed, true).IsOk());
    return Own<PortBitmap>(made);
  }
};

TEST_F(PortBitmapTest, TheStoreFormatFollowsIndexedThenAlphaOrTransparent) {
  struct Case {
    bool alpha, transparent, indexed;
    uint32_t format, mode;
    int32_t bits;
    bool direct, tiles;
  };
  const Case cases[] = {{false, false, false, 3, BLIT_COPY, 16, false, true},
                        {false, true, false, 0, BLIT_ALPHA, 32, true, true},
                        {true, false, false, 0, BLIT_ALPHA, 32, true, true},
                        {true, true, true, 9, BLIT_COPY, 8, false, false},
                        {false, false, true, 9, BLIT_COPY, 8, false, false}};
  for (const Case& c : cases) {
    Own<PortBitmap> bitmap = Make(7, 3, c.alpha, c.transparent, 4, c.indexed);
    ASSERT_NE(bitmap, nullptr);
    PixelBuffer* store = bitmap->GetPixelStore();
    EXPECT_EQ(store->format, c.format);
    EXPECT_EQ(store->blitMode, c.mode);
    EXPECT_EQ(bitmap->GetBitsPerPixel(), c.bits);
    EXPECT_EQ(bitmap->Supports(0), c.direct);
    EXPECT_TRUE(bitmap->Supports(1) && bitmap->Supports(2));
    EXPECT_EQ(bitmap->Supports(3), c.tiles);
    EXPECT_FALSE(bitmap->Supports(4));
    EXPECT_EQ(bitmap->GetStride(), 7 * c.bits / 8);
    EXPECT_EQ(bitmap->GetPixels(), store->data);
    EXPECT_EQ(bitmap->GetInitStatus(), STATUS_OK);
    EXPECT_EQ(bitmap->IsTransparent(), c.transparent);
    EXPECT_EQ(bitmap->HasAlpha(), c.alpha);
    EXPECT_EQ(PortBitmap::GetByteCount(7, 3, c.transparent, c.alpha, c.indexed),
              int64_t{store->stride} * 3 + (c.indexed ? 768 : 0));
    if (c.indexed) {
      uint8_t palette[768];
      ASSERT_EQ(bitmap->GetPalette(palette), 1);
      for (uint8_t byte : palette) ASSERT_EQ(byte, 0xFF) << "a new palette is white";
    }
  }
}

TEST_F(PortBitmapTest, RowsConvertToAndFromTheStoreFormat) {
  Own<PortBitmap> rgb = Make(2, 2, false, false, 0, false);
  const uint32_t colours[] = {0xFF123456u, 0x80FFFFFFu};
  ASSERT_EQ(rgb->SetLine(colours, 1), 0);
  uint16_t stored;
  std::memcpy(&stored, rgb->GetPixels() + rgb->GetStride(), 2);
  EXPECT_EQ(stored >> 11, 2);
  EXPECT_EQ(stored >> 5 & 63, 13);
  EXPECT_EQ(stored & 31, 10);
  uint32_t back[2];
  ASSERT_EQ(rgb->GetLine(back, 1), 1);
  EXPECT_EQ(back[0], 0xFF103450u);
  EXPECT_EQ(back[1], 0xFFF8FCF8u);
  EXPECT_EQ(rgb->SetLine(colours, 2), -1);
  EXPECT_EQ(rgb->SetLine(colours, -1), -1);
  EXPECT_EQ(rgb->GetLine(back, 2), 0);
  EXPECT_EQ(rgb->SetLineIndexed(reinterpret_cast<const uint8_t*>("ab"), 0), -1) << "not indexed";

  Own<PortBitmap> argb = Make(2, 1, true, false, 0, false);
  ASSERT_EQ(argb->SetLine(colours, 0), 0);
  ASSERT_EQ(argb->GetLine(back, 0), 1);
  EXPECT_EQ(back[0], colours[0]);
  EXPECT_EQ(back[1], colours[1]);

  WinPortBitmap nibbles;
  ASSERT_TRUE(nibbles.Init(2, 1, false, false, 0, false, false).IsOk());
  ASSERT_TRUE(nibbles.AllocatePixels(2, 0).IsOk());
  ASSERT_EQ(nibbles.SetLine(colours, 0), 0);
  std::memcpy(&stored, nibbles.GetPixels(), 2);
  EXPECT_EQ(stored, 0x135F) << "0xRGBA";
  ASSERT_EQ(nibbles.GetLine(back, 0), 1);
  EXPECT_EQ(back[0], 0xF0103050u);
  EXPECT_EQ(back[1], 0x80F0F0F0u);
}

TEST_F(PortBitmapTest, AnIndexedBitmapReadsItsTransparentIndexAsNothingOnlyWithTheTransparentFlag) {
  const uint8_t palette[] = {1,  2,  3,  10,  20,  30,  40,  50,  60,
                             70, 80, 90, 100, 110, 120, 200, 210, 220};
  const uint8_t row[] = {5, 0, 5, 1};
  for (bool transparent : {true, false}) {
    Own<PortBitmap> bitmap = Make(4, 1, true, transparent, 5, true);
    ASSERT_EQ(bitmap->SetPalette(palette, 6), 1);
    ASSERT_EQ(bitmap->SetLineIndexed(row, 0), 0);
    uint32_t colours[4];
    ASSERT_EQ(bitmap->GetLine(colours, 0), 1);
    EXPECT_EQ(colours[0], transparent ? 0u : 0xFFC8D2DCu);
    EXPECT_EQ(colours[1], 0xFF010203u);
    EXPECT_EQ(colours[3], 0xFF0A141Eu);
    uint8_t indices[4];
    ASSERT_EQ(bitmap->GetLineIndexed(indices, 0), 1);
    EXPECT_EQ(std::vector<uint8_t>(indices, indices + 4), std::vector<uint8_t>(row, row + 4));
    EXPECT_EQ(bitmap->GetLineIndexed(indices, 1), 0);

    std::vector<uint8_t> many(257 * 3, 7);
    EXPECT_EQ(bitmap->SetPalette(many.data(), 257), 0);
    uint8_t kept[768];
    ASSERT_EQ(bitmap->GetPalette(kept), 1);
    EXPECT_EQ(kept[0], 1) << "a refused palette changes nothing";
    EXPECT_EQ(bitmap->SetLine(reinterpret_cast<const uint32_t*>(palette), 0), -1);
  }
  Own<PortBitmap> rgb = Make(2, 1, false, false, 0, false);
  EXPECT_EQ(rgb->SetPalette(palette, 2), 0);
  uint8_t none[768];
  EXPECT_EQ(rgb->GetPalette(none), 0);
  EXPECT_EQ(rgb->GetLineIndexed(none, 0), 0);
}

TEST_F(PortBitmapTest, FillsTakeTheColourOrTheTransparentColour) {
  Own<PortBitmap> argb = Make(4, 2, true, false, 0xFF00FF00u, false);
  const uint32_t red = 0xFFFF0000u;
  EXPECT_EQ(argb->Fill(&red, false, nullptr), 1);
  const PixelRect corner{1, 1, 10, 10};
  EXPECT_EQ(argb->Fill(nullptr, true, &corner), 1);
  EXPECT_EQ(argb->GetTransparentColor(), 0u) << "no transparent flag: the transparent colour is 0";
  EXPECT_EQ(argb->Fill(nullptr, false, nullptr), 1);
  uint32_t row[4];
  ASSERT_EQ(argb->GetLine(row, 0), 1);
  for (uint32_t c : row) EXPECT_EQ(c, red);
  ASSERT_EQ(argb->GetLine(row, 1), 1);
  EXPECT_EQ(row[0], red);
  for (int x = 1; x < 4; ++x) EXPECT_EQ(row[x], 0u);

  Own<PortBitmap> gif = Make(3, 1, false, true, 2, true);
  EXPECT_EQ(gif->Fill(nullptr, true, nullptr), 1);
  uint8_t indices[3];
  ASSERT_EQ(gif->GetLineIndexed(indices, 0), 1);
  for (uint8_t i : indices) EXPECT_EQ(i, 2);
}

TEST_F(PortBitmapTest, TiledCopiesRepeatRowsAcrossAndDownAndTheCacheKeepsOne) {
  Own<PortBitmap> source = Make(10, 1, false, true, 0, false);
  uint32_t row[10];
  for (uint32_t x = 0; x < 10; ++x) row[x] = 0xFF000000u | x;
  ASSERT_EQ(source->SetLine(row, 0), 0);
  for (int32_t width : {30, 25, 4}) {
    Own<PortBitmap> tile(source->CreateTiledCopy(width, 2));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetWidth(), width);
    EXPECT_TRUE(tile->IsTransparent());
    EXPECT_FALSE(tile->HasAlpha());
    std::vector<uint32_t> got(static_cast<size_t>(width));
    for (int32_t y = 0; y < 2; ++y) {
      ASSERT_EQ(tile->GetLine(got.data(), y), 1);
      for (int32_t x = 0; x < width; ++x)
        EXPECT_EQ(got[size_t(x)], row[x % 10]) << width << ": " << x;
    }
  }
  EXPECT_EQ(source->CreateTiledCopy(0, 2), nullptr);
  Own<PortBitmap> indexed = Make(2, 2, false, false, 0, true);
  EXPECT_EQ(indexed->CreateTiledCopy(4, 4), nullptr);

  PortBitmap* cache = source->GetTileCache(3, 2);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetWidth(), 30);
  EXPECT_EQ(cache->GetHeight(), 2);
  EXPECT_EQ(source->GetTileCache(2, 1), cache) << "large enough";
  PortBitmap* larger = source->GetTileCache(4, 1);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(larger->GetWidth(), 40);
  EXPECT_EQ(source->GetTileCache(INT32_MAX, 2), nullptr);
  source->ReleaseTileCache(nullptr);
  EXPECT_NE(source->GetTileCache(1, 1), nullptr);
  source->ReleaseTileCache(source->GetTileCache(1, 1));
}

TEST_F(PortBitmapTest, ThePainterDrawsIntoTheStore) {
  Own<PortBitmap> bitmap = Make(8, 8, false, false, 0, false);
  const uint32_t white = 0xFFFFFFFFu;
  ASSERT_EQ(bitmap->Fill(&white, false, nullptr), 1);
  PortPainter* painter = bitmap->GetPainter();
  ASSERT_NE(painter, nullptr);
  painter->SetColor(255, 0, 0, 255);
  painter->FillRect(PixelRect{2, 2, 3, 3});
  bitmap->ReleasePainter();
  uint32_t row[8];
  ASSERT_EQ(bitmap->GetLine(row, 3), 1);
  EXPECT_EQ(row[1], 0xFFF8FCF8u);
  EXPECT_EQ(row[2], 0xFFF80000u);
  EXPECT_EQ(row[4], 0xFFF80000u);
  EXPECT_EQ(row[5], 0xFFF8FCF8u);
  EXPECT_EQ(bitmap->GetPainter(), painter) << "made once";
  bitmap->ReleasePainter();
}

TEST_F(PortBitmapTest, BadSizesAreRefusedAndOutOfMemoryLeavesNothing) {
  struct Case {
    int32_t w, h;
    bool indexed;
    Status status;
  };
  const Case cases[] = {{0, 5, false, STATUS_ERROR},
                        {5, -1, false, STATUS_ERROR},
                        {INT32_MAX, INT32_MAX, false, STATUS_NO_MEMORY},
                        {70000, 70000, true, STATUS_NO_MEMORY},
                        {1 << 30, 2, false, STATUS_NO_MEMORY}};
  for (const Case& c : cases) {
    PortBitmap* out = reinterpret_cast<PortBitmap*>(1);
    EXPECT_EQ(PortBitmap::Create(&out, c.w, c.h, false, false, 0, c.indexed, false), c.status)
        << c.w;
    EXPECT_EQ(out, nullptr);
  }
  const uint64_t runs = SweepAllocationFailures([] {
    PortBitmap* out = nullptr;
    const Status status = PortBitmap::Create(&out, 6, 4, false, true, 0, false, true);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(out, nullptr);
      return;
    }
    Own<PortBitmap> bitmap(out);
    if (PortBitmap* cache = bitmap->GetTileCache(2, 2)) {
      EXPECT_EQ(cache->GetWidth(), 12);
    }
    Own<PortBitmap> tile(bitmap->CreateTiledCopy(9, 9));
    if (bitmap->GetPainter() != nullptr) bitmap->ReleasePainter();
  });
  EXPECT_GT(runs, 3u);
}

class HostBitmapTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    live_ = StandIn::LiveGdiObjects();
  }
  void TearDown() override {
    EXPECT_EQ(StandIn::LiveGdiObjects(), live_);
    PortFixture::TearDown();
  }
  int live_ = 0;
};

TEST_F(HostBitmapTest, SectionsHoldTheGivenRowsAndCopyOnlyBetweenEqualSizes) {
  Own<HostBitmap> one;
  ASSERT_TRUE(HostBitmap::Create(&one).IsOk());
  const uint8_t pixel[] = {1, 2, 3, 4};
  ASSERT_EQ(one->CreateFromPixels(HostBitmapSize{-1, -1}, pixel, 4), 0);
  EXPECT_EQ(one->GetSize().width, 1);
  EXPECT_EQ(one->GetSize().height, 1);
  EXPECT_EQ(std::memcmp(one->GetPixels(), pixel, 4), 0);
  EXPECT_NE(one->GetDeviceContext(), nullptr);

  // Three-byte rows of an odd width are padded in the section.
  std::vector<uint8_t> rows(3 * 3 * 2);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i + 1);
  Own<HostBitmap> odd;
  ASSERT_TRUE(HostBitmap::Create(&odd).IsOk());
  ASSERT_EQ(odd->CreateFromPixels(HostBitmapSize{3, 2}, rows.data(), 3), 0);
  EXPECT_EQ(odd->GetStride(), 12);
  EXPECT_EQ(std::memcmp(odd->GetPixels() + 12, rows.data() + 9, 9), 0);
  EXPECT_EQ(odd->ByteSize(3, 2), 18);
  EXPECT_EQ(odd->GetPixelFormat(), 1u);

  Own<HostBitmap> same;
  ASSERT_TRUE(HostBitmap::Create(&same).IsOk());
  ASSERT_EQ(same->CreateFromPixels(HostBitmapSize{3, 2}, nullptr, 3), 0);
  EXPECT_EQ(same->CopyFrom(odd.get()), 18);
  EXPECT_EQ(std::memcmp(same->GetPixels() + 12, rows.data() + 9, 9), 0);
  EXPECT_EQ(same->CopyFrom(one.get()), 0);
  EXPECT_EQ(same->CopyFrom(nullptr), 0);
  ASSERT_EQ(same->Recreate(HostBitmapSize{3, 3}, nullptr, 3), 0);
  EXPECT_EQ(same->CopyFrom(odd.get()), 0) << "another height";
  same.release()->Release();
}

TEST_F(HostBitmapTest, FillsWriteFourByteColoursOrTheirFifteenBitForm) {
  struct Case {
    int32_t bytes;
    uint32_t colour;
    uint32_t pixel;
    uint32_t format;
  };
  const Case cases[] = {
      {4, 0x80402010u, 0x80402010u, 8}, {2, 0x80FF0808u, 0xFC21u, 3}, {2, 0x7F0000F8u, 0x001Fu, 3}};
  for (const Case& c : cases) {
    Own<HostBitmap> bitmap;
    ASSERT_TRUE(HostBitmap::Create(&bitmap).IsOk());
    if (c.bytes == 4) {
      ASSERT_EQ(bitmap->CreateFilled(HostBitmapSize{3, 2}, c.colour), 0);
    } else {
      ASSERT_EQ(bitmap->CreateFromPixels(HostBitmapSize{3, 2}, nullptr, 2), 0);
      bitmap->Fill(c.colour);
    }
    EXPECT_EQ(bitmap->GetBytesPerPixel(), c.bytes);
    EXPECT_EQ(bitmap->GetPixelFormat(), c.format);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        uint32_t got = 0;
        std::memcpy(&got, bitmap->GetPixels() + y * bitmap->GetStride() + x * c.bytes,
                    size_t(c.bytes));
        EXPECT_EQ(got, c.pixel) << std::hex << c.colour;
      }
    }
  }
}

TEST_F(HostBitmapTest, RefusedSectionsAndImagesLeaveNothingBehind) {
  Own<HostBitmap> bitmap;
  ASSERT_TRUE(HostBitmap::Create(&bitmap).IsOk());
  StandIn::InjectFault(Fault::SECTION_CREATE, 8);
  EXPECT_EQ(bitmap->CreateFilled(HostBitmapSize{4, 4}, 0), -1);
  StandIn::ClearFaults();
  // The screen's context is asked for first.
  StandIn::InjectFault(Fault::DC_CREATE, 8, 2);
  EXPECT_EQ(bitmap->CreateFilled(HostBitmapSize{4, 4}, 0), -1);
  StandIn::ClearFaults();
  EXPECT_EQ(bitmap->GetPixels(), nullptr);
  EXPECT_EQ(bitmap->CreateFilled(HostBitmapSize{100000, 100000}, 0), -1);
  EXPECT_EQ(bitmap->CreateFromPixels(HostBitmapSize{4, 4}, nullptr, 1), -1);
  EXPECT_EQ(bitmap->AttachImage(nullptr), STATUS_ERROR);
  ImageHandle empty;
  EXPECT_EQ(bitmap->AttachImage(&empty), STATUS_ERROR);
  EXPECT_FALSE(bitmap->HasAttachedImage());
  EXPECT_EQ(bitmap->GetAttachedImage(), nullptr);
}

}  // namespace
