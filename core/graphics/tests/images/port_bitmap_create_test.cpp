// Images make their bitmaps through PortBitmap::Create, so the flags must
// reach the maker in the owner's order with the callers' meanings, and a
// failed create must leave no bitmap behind.
#include <gtest/gtest.h>

#include "core/graphics/testing/memory_bitmap.h"

namespace {

struct Made {
  Own<PortBitmap> bitmap;
  Status status = STATUS_OK;
};

// Passes on both the status and the bitmap, so that a test can check that they agree; the last
// flag of Create is fixed at true.
Made CreateBitmap(int32_t width, int32_t height, bool alpha, bool transparent, uint32_t color, bool indexed) {
  // Starts as a non-null value that is no real object: a create that fails without writing null
  // would be seen, as made.bitmap would not compare equal to null.
  PortBitmap* raw = reinterpret_cast<PortBitmap*>(uintptr_t{1});
  Made made;
  made.status = PortBitmap::Create(&raw, width, height, alpha, transparent, color, indexed, true);
  made.bitmap.reset(raw);
  return made;
}

TEST(PortBitmapCreateTest, FlagsKeepTheCallersMeanings) {
  // Either flag alone moves an unindexed bitmap from format 3 to format 0, while indexed with
  // transparent gives 9. The alpha and transparent rows differ only in which query answers true,
  // so swapped flags are caught.
  struct Case {
    bool alpha, transparent, indexed;
    uint32_t format;
  } cases[] = {{false, false, false, 3}, {true, false, false, 0}, {false, true, false, 0}, {false, true, true, 9}};
  for (const Case& c : cases) {
    Made made = CreateBitmap(3, 2, c.alpha, c.transparent, 5, c.indexed);
    ASSERT_EQ(made.status, STATUS_OK);
    ASSERT_NE(made.bitmap, nullptr);
    EXPECT_EQ(made.bitmap->HasAlpha(), c.alpha);
    EXPECT_EQ(made.bitmap->IsTransparent(), c.transparent);
    EXPECT_EQ(made.bitmap->GetPixelStore()->format, c.format);
    EXPECT_EQ(made.bitmap->GetTransparentColor(), 5u);
  }
  // A transparent indexed frame reads its transparent index as clear.
  Made gif = CreateBitmap(2, 1, false, true, 5, true);
  // The palette set below has one entry, black. Index 5 lies beyond it but is the transparent
  // index, so it reads as 0, while index 0 reads as opaque black.
  const uint8_t indices[2] = {5, 0};
  const uint8_t black[3] = {0, 0, 0};
  ASSERT_EQ(gif.bitmap->SetPalette(black, 1), 1);
  ASSERT_EQ(gif.bitmap->SetLineIndexed(indices, 0), 0);
  uint32_t row[2];
  ASSERT_EQ(gif.bitmap->GetLine(row, 0), 1);
  EXPECT_EQ(row[0], 0u);
  EXPECT_EQ(row[1], 0xFF000000u);
}

TEST(PortBitmapCreateTest, NthCreateFailsWithNoBitmap) {
  MemoryBitmap::FailNthCreate(2);
  // A baseline, since bitmaps made elsewhere may still be alive. The first and third results are
  // still owned at the end, hence live + 2.
  const int64_t live = MemoryBitmap::Live();
  Made first = CreateBitmap(1, 1, false, false, 0, false);
  Made second = CreateBitmap(1, 1, false, false, 0, false);
  Made third = CreateBitmap(1, 1, false, false, 0, false);
  // Read before the failure setting is changed again; the failed attempt counts too, giving 3.
  const int64_t creates = MemoryBitmap::Creates();
  MemoryBitmap::FailNthCreate(0);
  EXPECT_EQ(first.status, STATUS_OK);
  EXPECT_EQ(second.status, STATUS_NO_MEMORY);
  EXPECT_EQ(second.bitmap, nullptr);
  EXPECT_EQ(third.status, STATUS_OK);
  EXPECT_EQ(creates, 3);
  EXPECT_EQ(MemoryBitmap::Live(), live + 2);
}

TEST(PortBitmapCreateTest, NoMakerGivesNoBitmap) {
  PortBitmap::SetMaker(nullptr);
  Made made = CreateBitmap(1, 1, false, false, 0, false);
  // Puts the maker back at once, so that later tests in this process can create bitmaps again.
  MemoryBitmap::Install();
  EXPECT_EQ(made.status, STATUS_NOT_SUPPORTED);
  EXPECT_EQ(made.bitmap, nullptr);
}

}  // namespace
