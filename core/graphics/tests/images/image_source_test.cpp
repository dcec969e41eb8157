// Image sources that hold no decoded frames, and the copies every source
// keeps: effect copies and the tiles of small bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/images/bitmap_image_source.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/test_bitmap_helpers.h"

namespace {

Own<PortBitmap> Striped(int32_t width, int32_t height, bool indexed = false) {
  Own<MemoryBitmap> bitmap = MemoryBitmap::Make(width, height, false, false, 0, indexed);
  for (int32_t y = 0; y < height; ++y) {
    std::vector<uint32_t> row(static_cast<size_t>(width));
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
      row[x] = 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8);
      indices[x] = uint8_t(x);
    }
    EXPECT_EQ(indexed ? bitmap->SetLineIndexed(indices.data(), y) : bitmap->SetLine(row.data(), y), 0);
  }
  return bitmap;
}

uint32_t Pixel(PortBitmap* bitmap, int32_t x, int32_t y) {
  uint32_t row[256];
  EXPECT_EQ(bitmap->GetLine(row, y), 1);
  return row[x];
}

TEST(ImageSourceTest, SourcesWithoutFramesAnswerAsEmpty) {
  EmptyImageSource empty;
  SizeOnlyImageSource size_only(30, 20);
  struct Case {
    ImageSource* source;
    int32_t type, width, height;
  } cases[] = {{&empty, 0, 0, 0}, {&size_only, 1, 30, 20}};
  Own<PortBitmap> bitmap = Striped(2, 2);
  for (const Case& c : cases) {
    int32_t x = -1, y = -1;
    c.source->GetOffset(&x, &y);
    EXPECT_EQ(c.source->GetType(), c.type);
    EXPECT_EQ(x | y, 0);
    EXPECT_EQ(c.source->Width(), c.width);
    EXPECT_EQ(c.source->Height(), c.height);
    EXPECT_TRUE(c.source->IsTransparent());
    EXPECT_TRUE(c.source->IsInterlaced());
    EXPECT_EQ(c.source->FrameCount() | c.source->BitsPerPixel() | c.source->LastDecodedLine() |
                  c.source->FirstDecodedLine(),
              0);
    EXPECT_FALSE(c.source->IsBottomUp());
    EXPECT_EQ(c.source->GetBitmap(nullptr), nullptr);
    EXPECT_EQ(c.source->GetTileBitmap(nullptr, 100, 100), nullptr);
    EXPECT_EQ(c.source->GetEffectBitmap(bitmap.get(), 1, 10), nullptr);
    EXPECT_EQ(c.source->GetEffectTileBitmap(1, 10, 2, 2), nullptr);
    EXPECT_FALSE(c.source->ReplaceBitmap(bitmap.get()));
  }
}

TEST(ImageSourceTest, BitmapSourceHandsOutItsBitmapAndOneEffectCopy) {
  TestBitmapHelpers helpers;
  const int64_t live = MemoryBitmap::Live();
  {
    Own<PortBitmap> owned = Striped(4, 3);
    PortBitmap* bitmap = owned.get();
    BitmapImageSource source(std::move(owned));
    EXPECT_EQ(source.GetType(), 2);
    EXPECT_EQ(source.GetBitmap(nullptr), bitmap);
    EXPECT_EQ(source.Width(), 4);
    EXPECT_EQ(source.Height(), 3);
    EXPECT_TRUE(source.IsTransparent());
    EXPECT_FALSE(source.IsInterlaced());
    EXPECT_EQ(source.LastDecodedLine(), 3);
    EXPECT_EQ(source.GetTileBitmap(nullptr, 200, 200), bitmap);
    EXPECT_EQ(source.GetEffectTileBitmap(1, 10, 2, 2), nullptr);

    EXPECT_EQ(source.GetEffectBitmap(bitmap, 0, 0), bitmap);  // nothing asked: no copy held
    PortBitmap* copy = source.GetEffectBitmap(bitmap, 1, 50);
    ASSERT_NE(copy, bitmap);
    EXPECT_EQ(Pixel(copy, 1, 2), Pixel(bitmap, 1, 2) ^ 0x00FFFFFFu);
    const int64_t effects = helpers.effects;
    EXPECT_EQ(source.GetEffectBitmap(bitmap, 1, 50), copy);  // the held copy, not a new one
    EXPECT_EQ(helpers.effects, effects);
    source.ReleaseEffectBitmap();
    EXPECT_EQ(MemoryBitmap::Live(), live + 1);
    (void)source.GetEffectBitmap(bitmap, 1, 50);  // a held copy goes with the source
  }
  EXPECT_EQ(MemoryBitmap::Live(), live);
}

TEST(ImageSourceTest, EffectWithoutDisplayIsTheBitmap) {
  Own<PortBitmap> bitmap = Striped(2, 2);
  ImageEffectCopy effect;
  EXPECT_EQ(effect.Get(bitmap.get(), 1, 50), bitmap.get());
  EXPECT_EQ(effect.Held(), nullptr);
}

TEST(ImageSourceTest, SmallBitmapsTileToWholeMultiples) {
  TestBitmapHelpers helpers;
  struct Case {
    int32_t width, height, area_width, area_height;
    bool tiled;
    int32_t tile_width, tile_height;
  } cases[] = {
      {10, 10, 200, 30, true, 70, 30},  {10, 10, 50, 20, true, 50, 20}, {100, 50, 500, 500, false, 0, 0},
      {64, 63, 64, 64, true, 64, 126},  {64, 64, 10, 10, false, 0, 0},  {3, 5, 0, -4, true, 3, 5},
      {0, 5, 100, 100, false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t tile_width = 0, tile_height = 0;
    EXPECT_EQ(ImageTileCopy::TileSize(c.width, c.height, c.area_width, c.area_height, &tile_width, &tile_height),
              c.tiled);
    if (!c.tiled) continue;
    EXPECT_EQ(tile_width, c.tile_width);
    EXPECT_EQ(tile_height, c.tile_height);
  }

  Own<PortBitmap> small = Striped(10, 10);
  ImageTileCopy tiles;
  PortBitmap* tile = tiles.Get(small.get(), 200, 30);
  ASSERT_NE(tile, small.get());
  EXPECT_EQ(tile->GetWidth(), 70);
  EXPECT_EQ(tile->GetHeight(), 30);
  EXPECT_EQ(Pixel(tile, 63, 27), Pixel(small.get(), 3, 7));
  EXPECT_EQ(tiles.Get(small.get(), 50, 20), tile);  // large enough: kept
  EXPECT_EQ(helpers.tiles, 0);                      // the bitmap tiled itself
  PortBitmap* taller = tiles.Get(small.get(), 50, 64);
  EXPECT_EQ(taller->GetHeight(), 70);
  EXPECT_EQ(tiles.Get(small.get(), 5, 5), taller);

  Own<PortBitmap> large = Striped(100, 50);
  EXPECT_EQ(ImageTileCopy().Get(large.get(), 500, 500), large.get());
  Own<PortBitmap> exact = Striped(8, 8);
  EXPECT_EQ(ImageTileCopy().Get(exact.get(), 8, 8), exact.get());
}

TEST(ImageSourceTest, IndexedBitmapsTileThroughTheDisplay) {
  TestBitmapHelpers helpers;
  Own<PortBitmap> indexed = Striped(4, 4, true);
  ImageTileCopy tiles;
  PortBitmap* tile = tiles.Get(indexed.get(), 16, 8);
  EXPECT_EQ(helpers.tiles, 1);
  ASSERT_NE(tile, indexed.get());
  EXPECT_EQ(tile->GetWidth(), 16);
  EXPECT_EQ(Pixel(tile, 13, 6), Pixel(indexed.get(), 1, 2));
  DisplayBitmapHelpers::Install(nullptr);
  ImageTileCopy without_display;
  EXPECT_EQ(without_display.Get(indexed.get(), 16, 8), indexed.get());
}

TEST(ImageSourceTest, TileOutOfMemoryGivesTheBitmap) {
  Own<PortBitmap> small = Striped(10, 10);
  const int64_t live = MemoryBitmap::Live();
  const uint64_t runs = SweepAllocationFailures([&] {
    ImageTileCopy tiles;
    PortBitmap* tile = tiles.Get(small.get(), 30, 30);
    EXPECT_TRUE(tile == small.get() || (tile->GetWidth() == 30 && tile == tiles.Held()));
  });
  EXPECT_GT(runs, 0u);
  EXPECT_EQ(MemoryBitmap::Live(), live);
}

}  // namespace
