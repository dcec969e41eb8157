// The bitmap double stands in for the platform's in the tests of surfaces,
// patterns and the painter, so it must keep the platform's store formats and
// row conversions.
#include <gtest/gtest.h>

#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/test_pixel_routines.h"

namespace {

TEST(MemoryBitmapTest, StoreFormatFollowsTheKind) {
  struct Case {
    bool alpha, transparent, indexed;
    uint32_t format, mode;
  } cases[] = {{false, false, false, 3, BLIT_COPY}, {false, true, false, 0, BLIT_ALPHA},
               {true, false, false, 0, BLIT_ALPHA}, {false, false, true, 9, BLIT_COPY}};
  // The rows fix the precedence: indexed gives format 9, otherwise either alpha or transparent
  // needs format 0 and alpha blending, and a plain bitmap gets format 3. A format-0 bitmap still
  // answers yes for format 3, which only an indexed one refuses.
  for (const Case& c : cases) {
    Own<MemoryBitmap> b = MemoryBitmap::Make(4, 2, c.alpha, c.transparent, 0, c.indexed);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetPixelStore()->format, c.format);
    EXPECT_EQ(b->GetPixelStore()->blitMode, c.mode);
    EXPECT_EQ(b->Supports(0), c.format == 0);
    EXPECT_EQ(b->Supports(3), !c.indexed);
  }
  // One byte per index plus a palette of 256 entries of 3 bytes: 10 * 10 + 768 = 868.
  EXPECT_EQ(PortBitmap::GetByteCount(10, 10, false, false, true), 868);
  EXPECT_EQ(PortBitmap::GetByteCount(10, 10, true, false, false), 400);
  EXPECT_EQ(PortBitmap::GetByteCount(10, 10, false, false, false), 200);
}

TEST(MemoryBitmapTest, RowsConvertAsThePlatformDoes) {
  Own<MemoryBitmap> rgb = MemoryBitmap::Make(1, 1, false, false, 0, false);
  uint32_t color = 0xFF123456u, back = 0;
  ASSERT_EQ(rgb->SetLine(&color, 0), 0);
  ASSERT_EQ(rgb->GetLine(&back, 0), 1);
  // Blue 0x56 keeps its top 5 bits, 10, and comes back as 10 << 3 = 0x50. The low bits return as
  // zero; repeating the high bits would give 0x52.
  EXPECT_EQ(back, 0xFF103450u);
  EXPECT_EQ(rgb->SetLine(&color, 1), -1);

  Own<MemoryBitmap> indexed = MemoryBitmap::Make(2, 1, false, true, 5, true);
  const uint8_t indices[2] = {5, 6};
  ASSERT_EQ(indexed->SetLineIndexed(indices, 0), 0);
  uint32_t row[2];
  ASSERT_EQ(indexed->GetLine(row, 0), 1);
  EXPECT_EQ(row[0], 0u);
  EXPECT_EQ(row[1], 0xFFFFFFFFu);  // a new palette is white
  uint8_t entries[257 * 3] = {};
  // The zeros would turn index 6 black, so the white read back below proves that a palette of 257
  // entries is not applied.
  EXPECT_EQ(indexed->SetPalette(entries, 257), 0);
  ASSERT_EQ(indexed->GetLine(row, 0), 1);
  EXPECT_EQ(row[1], 0xFFFFFFFFu);
}

TEST(MemoryBitmapTest, FillUsesTheRoutinesWithinTheBitmap) {
  TestPixelRoutines routines;
  Own<MemoryBitmap> b = MemoryBitmap::Make(3, 2, true, false, 0, false);
  uint32_t zero = 0;
  EXPECT_EQ(b->Fill(&zero, false, nullptr), 1);  // new pixels are undefined
  uint32_t color = 0x80112233u;
  // Clipped to the 3 x 2 bitmap, this leaves columns 1 and 2 of row 0, because rows -4 to 0 end
  // before row 1.
  PixelRect rect{1, -4, 10, 5};
  EXPECT_EQ(b->Fill(&color, false, &rect), 1);
  uint32_t row[3];
  ASSERT_EQ(b->GetLine(row, 0), 1);
  EXPECT_EQ(row[0], 0u);
  EXPECT_EQ(row[2], color);
  ASSERT_EQ(b->GetLine(row, 1), 1);
  EXPECT_EQ(row[1], 0u);
}

}  // namespace
