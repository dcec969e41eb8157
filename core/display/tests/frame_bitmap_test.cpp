// Frame bitmaps at every depth, the row converters, the effect copies and
// tiled copies; tiled copies against pixman's repeat.
#include "core/display/bitmaps/frame_bitmap.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/bitmaps/bitmap_effects.h"
#include "core/display/bitmaps/display_bitmaps.h"
#include "core/display/bitmaps/row_convert.h"
#include "core/graphics/testing/memory_bitmap.h"

namespace {

// A row is its bits rounded up to whole bytes and then to a multiple of four: 33 pixels of 1 bit
// take 5 bytes, stored as 8, and 5 pixels of 24 bits take 15, stored as 16. Depth 0 becomes 32, 2
// and 3 become 4, and 6 becomes 8, while 12, 64 and a negative width are refused. Depths up to 8
// have a palette of 2 to the power of the stored depth.
TEST(RowFormatTest, RowsArePaddedToFourBytesPerDepth) {
  struct Case {
    int32_t width, bits;
    bool ok;
    int32_t stored, bytes, entries;
  } cases[] = {
      {33, 1, true, 1, 8, 2},  {32, 1, true, 1, 4, 2},   {9, 4, true, 4, 8, 16},
      {5, 8, true, 8, 8, 256}, {5, 24, true, 24, 16, 0}, {3, 16, true, 16, 8, 0},
      {3, 15, true, 15, 8, 0}, {7, 0, true, 32, 28, 0},  {7, 2, true, 4, 4, 16},
      {7, 3, true, 4, 4, 16},  {7, 6, true, 8, 8, 256},  {7, 12, false, 0, 0, 0},
      {7, 64, false, 0, 0, 0}, {-1, 8, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.bits);
    RowFormat format;
    ASSERT_EQ(format.Compute(c.width, c.bits), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(format.bitsPerPixel, c.stored);
    EXPECT_EQ(format.bytesPerRow, c.bytes);
    EXPECT_EQ(format.paletteEntries, c.entries);
  }
}

TEST(RowConvertTest, SixteenBitsSurviveThirtyTwoAndBack) {
  std::vector<uint8_t> wide(65536 * 4), back(65536 * 2), narrow(65536 * 2);
  // Runs through all 65536 values, low byte first, so the round trip is checked for each possible
  // 16-bit pixel.
  for (uint32_t v = 0; v < 65536; ++v) {
    narrow[v * 2] = uint8_t(v);
    narrow[v * 2 + 1] = uint8_t(v >> 8);
  }
  ConvertRow(narrow.data(), wide.data(), 65536, 16, 32, nullptr);
  // Pure red of 565 expands to 0xF8 and alpha 255.
  EXPECT_EQ(wide[0xF800 * 4 + 2], 0xF8);
  // The wide pixel is stored as blue, green, red, alpha, so byte 3 is the alpha. Red 31 became 31
  // * 8 = 0xF8 with its low bits left zero, and dropping those bits again gives back the same
  // value.
  EXPECT_EQ(wide[0xF800 * 4 + 3], 255);
  // Starts as true so that the converter has to write false itself; all alphas are 255 here.
  bool seen = true;
  ConvertRow(wide.data(), back.data(), 65536, 32, 16, &seen);
  EXPECT_FALSE(seen);
  EXPECT_EQ(back, narrow);
}

TEST(RowConvertTest, IndexRowsPackFromTheHighEnd) {
  const uint8_t indexes[5] = {1, 0, 1, 1, 0};
  uint8_t bits[1] = {0xFF};
  // The first index goes into the highest bit: 1, 0, 1, 1, 0 gives 10110, and the three unused
  // bits become 0, hence 0xB0. The byte starts as 0xFF to show that the unused bits are really
  // cleared.
  ConvertIndexedRow(indexes, bits, 5, 8, 1, nullptr, 0, -1, nullptr);
  EXPECT_EQ(bits[0], 0xB0);
  const uint8_t nibbles_in[3] = {0xA, 0x3, 0xF};
  uint8_t nibbles[2] = {0xFF, 0xFF};
  ConvertIndexedRow(nibbles_in, nibbles, 3, 8, 4, nullptr, 0, -1, nullptr);
  EXPECT_EQ(nibbles[0], 0xA3);
  EXPECT_EQ(nibbles[1], 0xF0);  // an odd last index leaves the low nibble 0
  uint8_t expanded[3] = {};
  ConvertIndexedRow(nibbles, expanded, 3, 4, 8, nullptr, 0, -1, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(expanded, expanded + 3), std::vector<uint8_t>({0xA, 0x3, 0xF}));
  uint8_t from_bits[5] = {};
  // Unpacking stops after five pixels, so the padding bits of the byte do not turn into indexes.
  ConvertIndexedRow(bits, from_bits, 5, 1, 8, nullptr, 0, -1, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(from_bits, from_bits + 5),
            std::vector<uint8_t>(indexes, indexes + 5));
  // A pair no frame stores changes nothing.
  uint8_t untouched[4] = {9, 9, 9, 9};
  ConvertRow(indexes, untouched, 1, 8, 32, nullptr);
  EXPECT_EQ(untouched[0], 9);
}

TEST(FrameBitmapTest, AlphaSeenIsSetByTheFirstPixelBelowOpaqueAndStays) {
  Own<FrameBitmap> frame = FrameBitmap::Create(3, 3, false, true, -1, 0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetInitStatus(), STATUS_OK);
  EXPECT_TRUE(frame->Supports(0));
  EXPECT_FALSE(frame->Supports(2));
  const uint32_t opaque[3] = {0xFF102030u, 0xFFFFFFFFu, 0xFF000000u};
  // Only the middle pixel is below opaque, by a single step, which is the smallest difference the
  // frame has to notice.
  const uint32_t almost[3] = {0xFF102030u, 0xFE102030u, 0xFF000000u};
  ASSERT_EQ(frame->SetLine(opaque, 0), 0);
  EXPECT_FALSE(frame->HasAlpha());
  ASSERT_EQ(frame->SetLine(almost, 1), 0);
  EXPECT_TRUE(frame->HasAlpha());
  // A later opaque row must not clear the flag, since the translucent pixel in row 1 is still
  // there.
  ASSERT_EQ(frame->SetLine(opaque, 2), 0);
  EXPECT_TRUE(frame->HasAlpha());
  uint32_t row[3] = {};
  ASSERT_EQ(frame->GetLine(row, 1), 1);
  EXPECT_EQ(row[1], 0xFE102030u);
  // Row 3 is one past the last and row -1 is before the first. The two calls report differently:
  // SetLine gives 0 on success and -1 on refusal, GetLine gives 1 and 0.
  EXPECT_EQ(frame->SetLine(opaque, 3), -1);
  EXPECT_EQ(frame->GetLine(row, -1), 0);
}

// Runs the same two-colour row through each palette depth. Index 1 is the transparent one and must
// read back as 0, not as its palette colour, while index 0 reads as its colour with alpha 255.
TEST(FrameBitmapTest, PaletteRowsExpandWithTheTransparentIndexAsNothing) {
  struct Case {
    int32_t depth;
  } cases[] = {{1}, {2}, {4}, {8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Own<FrameBitmap> frame = FrameBitmap::Create(6, 2, true, false, 1, c.depth);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Supports(2));
    EXPECT_TRUE(frame->IsTransparent());
    const uint8_t rgb[6] = {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0};
    EXPECT_EQ(frame->SetPalette(rgb, 2), 1);
    const uint8_t indexes[6] = {0, 1, 1, 0, 0, 1};
    ASSERT_EQ(frame->SetLineIndexed(indexes, 1), 0);
    uint32_t row[6] = {};
    ASSERT_EQ(frame->GetLine(row, 1), 1);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(row[i], indexes[i] ? 0u : 0xFF102030u) << i;
    }
    // Room for 256 entries of three bytes, the largest palette.
    uint8_t back[768] = {};
    ASSERT_EQ(frame->GetPalette(back), 1);
    // Entry 1 starts at byte 3. It keeps its stored colour although pixels with that index read
    // back as nothing.
    EXPECT_EQ(back[3], 0xA0);
    EXPECT_EQ(back[5], 0xC0);
  }
  // A 32-bit frame takes no indexes: it has no palette for them.
  Own<FrameBitmap> wide = FrameBitmap::Create(2, 1, false, false, -1, 32);
  const uint8_t two[2] = {0, 1};
  EXPECT_EQ(wide->SetLineIndexed(two, 0), -1);
  EXPECT_EQ(wide->SetPalette(two, 0), 0);
  uint8_t raw[2];
  EXPECT_EQ(wide->GetLineIndexed(raw, 0), 0);
}

TEST(FrameBitmapTest, SizesFromFilesCannotWrapOrExhaustMemory) {
  // Five pixels of 8 bits take a padded row of 8 bytes, so this is 24 for the rows, 1024 for 256
  // palette entries of four bytes, and a fixed 52: 1100 in all.
  EXPECT_EQ(FrameBitmap::ByteSize(5, 3, 8), 3 * 8 + 4 * 256 + 52);
  EXPECT_EQ(FrameBitmap::ByteSize(33, 2, 1), 2 * 8 + 8 + 52);
  struct Case {
    int32_t width, height, depth;
  } refused[] = {{0, 5, 32},         {5, 0, 32}, {-3, 5, 32},       {40000, 1, 8},
                 {32767, 32767, 32}, {1, 5, 12}, {INT32_MAX, 2, 1}, {2, INT32_MAX, 1}};
  for (const Case& c : refused) {
    EXPECT_EQ(FrameBitmap::Create(c.width, c.height, false, false, -1, c.depth), nullptr)
        << c.width << " " << c.height;
    // Sizes that are refused outright report INT64_MAX. The 32767 x 32767 frame passes the size
    // rules and gets a true figure, 32767 * 4 * 32767 + 52, about 4.3 billion and too large for 32
    // bits, yet creating it must still give null.
    EXPECT_EQ(FrameBitmap::ByteSize(c.width, c.height, c.depth) < INT64_MAX, c.width == 32767)
        << c.width;
  }
  const uint64_t runs = SweepAllocationFailures([] {
    Own<FrameBitmap> frame = FrameBitmap::Create(40, 30, true, false, 3, 4);
    // A failed allocation may give null, but a frame that is handed out must be complete.
    if (frame) {
      EXPECT_EQ(frame->GetInitStatus(), STATUS_OK);
    }
  });
  EXPECT_GE(runs, 2u);
}

// The copies make their results through the installed bitmap maker, so it is set before each test
// and removed afterwards. The live count must then be zero, which catches a copy that nobody
// deleted.
class BitmapCopyTest : public testing::Test {
 protected:
  void SetUp() override { MemoryBitmap::Install(); }
  void TearDown() override {
    PortBitmap::SetMaker(nullptr);
    // Clears the failure request, so one set by a test cannot reach the next test.
    MemoryBitmap::FailNthCreate(0);
    EXPECT_EQ(MemoryBitmap::Live(), 0);
  }
  // The same seed gives the same pixels. Bitmaps without alpha get 0xFF in the top byte, so their
  // pixels are opaque in comparisons as well.
  static Own<MemoryBitmap> Filled(int32_t w, int32_t h, bool alpha, uint32_t seed) {
    Own<MemoryBitmap> bitmap = MemoryBitmap::Make(w, h, alpha, false, 0, false);
    std::mt19937 random(seed);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
      for (uint32_t& c : row) c = alpha ? uint32_t(random()) : uint32_t(random()) | 0xFF000000u;
      (void)bitmap->SetLine(row.data(), y);
    }
    return bitmap;
  }
  // Reads the rows top to bottom into one packed array without padding, the layout the pixman
  // reference uses.
  static std::vector<uint32_t> Pixels(PortBitmap* bitmap) {
    std::vector<uint32_t> all(size_t(bitmap->GetWidth()) * size_t(bitmap->GetHeight()));
    for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
      EXPECT_EQ(bitmap->GetLine(all.data() + size_t(y) * size_t(bitmap->GetWidth()), y), 1);
    }
    return all;
  }
};

// Scaling by 50 turns alpha 255 into 127, and halving 0x80 gives 0x40. For the full tint, red is
// 96 + 170 = 266, clamped to 255, green 80 + 170 = 250 and blue 64 + 8 = 72. An amount of 128 adds
// about half of that: 85, 85 and 4.
TEST_F(BitmapCopyTest, EffectsFadeAndTintInTheirOrder) {
  struct Case {
    int32_t effects, amount;
    uint32_t in, out;
  } cases[] = {
      {BITMAP_EFFECT_SCALE_ALPHA, 50, 0xFF102030u, 0x7F102030u},
      {BITMAP_EFFECT_SCALE_ALPHA | BITMAP_EFFECT_HALVE_ALPHA, 100, 0xFF102030u, 0x7F102030u},
      {BITMAP_EFFECT_HALVE_ALPHA, 0, 0x80FFFFFFu, 0x40FFFFFFu},
      // Toward yellow: 170 more red and green, 8 more blue, clamped.
      {BITMAP_EFFECT_TINT, 255, 0xFF605040u, 0xFFFFFA48u},
      {BITMAP_EFFECT_TINT, 128, 0xFF000000u, 0xFF555504u},
      // An effect the copy does not know gives the copy as it was made.
      {2, 100, 0xFF102030u, 0x00000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effects);
    Own<MemoryBitmap> source = MemoryBitmap::Make(2, 1, true, false, 0, false);
    const uint32_t row[2] = {c.in, c.in};
    (void)source->SetLine(row, 0);
    Own<PortBitmap> copy(ApplyBitmapEffect(source.get(), c.effects, c.amount));
    // The copy must be a different object, because both owners will delete what they hold.
    ASSERT_NE(copy.get(), source.get());
    EXPECT_EQ(Pixels(copy.get())[1], c.out);
  }
  Own<MemoryBitmap> source = Filled(3, 2, false, 1);
  // With no effect asked for, the source itself comes back, so a caller must compare pointers
  // before deleting the result. A null source gives null.
  EXPECT_EQ(ApplyBitmapEffect(source.get(), 0, 50), source.get());
  EXPECT_EQ(ApplyBitmapEffect(nullptr, 8, 50), nullptr);
}

// pixman's normal repeat of the bitmap's 32-bit pixels over a target.
std::vector<uint32_t> PixmanRepeat(const std::vector<uint32_t>& pixels, int w, int h, int width,
                                   int height) {
  // Pixman wants writable memory and does not take ownership of it, so the source is copied and
  // both arrays must live until the images are released.
  std::vector<uint32_t> source = pixels, out(size_t(width) * size_t(height), 0);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, source.data(), w * 4);
  pixman_image_t* to =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, out.data(), width * 4);
  // Without the repeat, pixman treats everything outside the source as transparent, and only the
  // first tile would appear.
  pixman_image_set_repeat(from, PIXMAN_REPEAT_NORMAL);
  // The SRC operator replaces the target instead of blending, so translucent pixels arrive with
  // their alpha and colour unchanged. Zero offsets put the first tile at the top left.
  pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, width, height);
  pixman_image_unref(from);
  pixman_image_unref(to);
  return out;
}

// The sizes cover whole tiles, as 21 x 15 from 7 x 5, and cut ones: 23 x 7 from 5 x 3 ends in a
// column 3 wide and a row 1 high.
TEST_F(BitmapCopyTest, TiledCopiesEqualPixmansRepeat) {
  struct Case {
    int32_t w, h, width, height;
    bool alpha;
  } cases[] = {{7, 5, 21, 15, true},
               {1, 1, 16, 4, true},
               {3, 4, 30, 8, false},
               {5, 3, 23, 7, true},
               {16, 1, 64, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.width << "x" << c.height);
    Own<MemoryBitmap> tile = Filled(c.w, c.h, c.alpha, uint32_t(c.w * 31 + c.h));
    Own<PortBitmap> tiled(MakeTiledBitmap(tile.get(), c.width, c.height));
    ASSERT_NE(tiled.get(), tile.get());
    EXPECT_EQ(tiled->HasAlpha(), c.alpha);
    EXPECT_EQ(Pixels(tiled.get()), PixmanRepeat(Pixels(tile.get()), c.w, c.h, c.width, c.height));
  }
  // A palette frame is copied through its 32-bit rows.
  Own<FrameBitmap> frame = FrameBitmap::Create(3, 2, true, false, 0, 4);
  const uint8_t rgb[9] = {0, 0, 0, 255, 0, 0, 0, 0, 255};
  (void)frame->SetPalette(rgb, 3);
  const uint8_t rows[2][3] = {{0, 1, 2}, {2, 2, 1}};
  (void)frame->SetLineIndexed(rows[0], 0);
  (void)frame->SetLineIndexed(rows[1], 1);
  Own<PortBitmap> tiled(MakeTiledBitmap(frame.get(), 9, 6));
  ASSERT_NE(tiled.get(), frame.get());
  // Index 0 is transparent and reads as 0 in the source rows, so the tiled copy has to keep those
  // holes too.
  EXPECT_EQ(Pixels(tiled.get()), PixmanRepeat(Pixels(frame.get()), 3, 2, 9, 6));
}

TEST_F(BitmapCopyTest, OutOfMemoryHandsBackTheSameBitmap) {
  Own<MemoryBitmap> tile = Filled(4, 3, true, 9);
  const std::vector<uint32_t> before = Pixels(tile.get());
  const uint64_t runs = SweepAllocationFailures([&] {
    PortBitmap* effect = ApplyBitmapEffect(tile.get(), BITMAP_EFFECT_TINT, 60);
    // On failure the call returns the tile itself, which its owner still holds; deleting it here
    // would free it twice.
    if (effect != tile.get()) delete effect;
    PortBitmap* tiled = MakeTiledBitmap(tile.get(), 40, 30);
    if (tiled != tile.get()) delete tiled;
  });
  EXPECT_GT(runs, 2u);
  EXPECT_EQ(Pixels(tile.get()), before);
  // A refused create does the same.
  MemoryBitmap::FailNthCreate(1);
  // The result is the tile, not a new bitmap, so there is nothing to delete.
  EXPECT_EQ(MakeTiledBitmap(tile.get(), 8, 6), tile.get());
}

TEST_F(BitmapCopyTest, TheDisplayHelpersMakeFramesAndChargeThem) {
  DisplayBitmaps helpers;
  Own<PortBitmap> frame(helpers.CreateOffscreenBitmap(10, 4, true, false, 2, 8));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetBitsPerPixel(), 8);
  // Ten pixels of 8 bits are padded to 12 bytes a row; four rows, the 256-entry palette of 1024
  // bytes and the fixed 52 make 1124.
  EXPECT_EQ(helpers.OffscreenBitmapSize(10, 4, true, false, true), 4 * 12 + 1024 + 52);
  Own<PortBitmap> wide(helpers.CreateOffscreenBitmap(10, 4, false, true, 0, 0));
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->GetBitsPerPixel(), 32);
  // An oversized width gives null here too, so callers of the helper must be ready for it.
  EXPECT_EQ(helpers.CreateOffscreenBitmap(100000, 4, false, true, 0, 0), nullptr);
}

}  // namespace
