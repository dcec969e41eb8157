// The host's direct calls for layer bitmaps, the animation size, a view's
// place in the front end's window and the plug-in host's words, on a real
// core: the platform's bitmaps, a recording view-record table and a
// plug-in host double where the plug-ins area is not built.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/druv_plugin_host.h"
#include "embed/druv_view_records.h"
#include "embed/layers/druv_bitmap.h"
#include "embed/layers/druv_direct_calls.h"
#include "embed/tests/core_window_fixture.h"
#include "platforms/winmob/port/graphics/win_port_bitmap.h"

namespace {

using namespace druv_test;

// The calls write through the pointer InstanceWords hands out, so a test reads the stored pair
// straight from words; loads tells how often the object list was asked for.
class PluginHostDouble final : public DruvPluginHost {
 public:
  void LoadObjectList() override { ++loads; }
  intptr_t* InstanceWords() override { return words; }
  int loads = 0;
  intptr_t words[2] = {0, 0};
};

// Keeps one entry for each Set in call order, so a call that should not reach the platform shows
// up as a missing entry.
class RecordingViewRecords final : public DruvViewRecords {
 public:
  struct Record {
    DruvHostView* view;
    intptr_t host_window;
    // Tells a null rectangle from one whose edges are all zero, which rect alone could not.
    bool has_rect;
    DruvClipRect rect;
    void* covered;
  };
  void Set(DruvHostView* view, intptr_t host_window, const DruvClipRect* rect,
           void* covered_region) override {
    // The rectangle is copied by value, so an entry stays readable whatever becomes of the
    // caller's rectangle. The view and covered pointers are kept only to be compared.
    records.push_back(
        {view, host_window, rect != nullptr, rect ? *rect : DruvClipRect{}, covered_region});
  }
  std::vector<Record> records;
};

class DirectCallsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    WinPortBitmap::Install();
  }
  // The doubles are locals of the test bodies and are already destroyed here, so the installed
  // pointers are cleared before the base class takes the core down.
  void TearDown() override {
    DruvPluginHost::Install(nullptr);
    DruvViewRecords::Install(nullptr);
    PortBitmap::SetMaker(nullptr);
    CoreWindowFixture::TearDown();
  }

  // Needs a bitmap that has been filled, because it goes through Pixels() without a null check.
  // The buffer is sized from the bitmap's own width, so a wrong width shows as a vector of another
  // length.
  static std::vector<uint32_t> Row(DruvBitmap* bitmap, int32_t row) {
    std::vector<uint32_t> colours(static_cast<size_t>(bitmap->Width()), 0);
    EXPECT_EQ(bitmap->Pixels()->GetLine(colours.data(), row), 1);
    return colours;
  }
};

TEST_F(DirectCallsTest, ABitmapIsMadeEmptyThenSizedAndFilled) {
  EXPECT_EQ(DRUV_CreateBitmap(nullptr), 1);
  void* made = &made;
  ASSERT_EQ(DRUV_CreateBitmap(&made), 0);
  ASSERT_NE(made, nullptr);
  auto* bitmap = static_cast<DruvBitmap*>(made);
  // Creation gives no pixels; the first successful fill makes them.
  EXPECT_EQ(bitmap->Pixels(), nullptr);

  ASSERT_EQ(DRUV_BitmapFill(made, DruvPair{3, 2}, 0xFF555555u), 0);
  EXPECT_EQ(bitmap->Width(), 3);
  EXPECT_EQ(bitmap->Height(), 2);
  // Row 1 is the last of the two rows, so the fill has to cover the full height.
  EXPECT_EQ(Row(bitmap, 1), (std::vector<uint32_t>(3, 0xFF555555u)));
  // A new size and colour replace both; the alpha is kept.
  ASSERT_EQ(DRUV_BitmapFill(made, DruvPair{5, 1}, 0x80102030u), 0);
  // The colour parts come back unscaled as well: 0x10 stays 0x10 at alpha 0x80, where a
  // premultiplied value would read about 0x08.
  EXPECT_EQ(Row(bitmap, 0), (std::vector<uint32_t>(5, 0x80102030u)));

  struct Case {
    DruvPair size;
    int32_t answer;
  };
  // Each side has to be checked by itself, since -1 x -1 has a positive product. 4097 x 4096 is
  // 16,781,312 pixels, one column more than 4096 x 4096, and the last product does not fit in 32
  // bits.
  const Case refused[] = {
      {{0, 4}, -3}, {{4, 0}, -3}, {{-1, -1}, -3}, {{4097, 4096}, -3}, {{INT32_MAX, INT32_MAX}, -3},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.size.first << " x " << c.size.second);
    EXPECT_EQ(DRUV_BitmapFill(made, c.size, 0xFFFFFFFFu), c.answer);
    // A refused size must leave the 5 x 1 picture from the last good fill, in both its size and
    // its pixels.
    EXPECT_EQ(bitmap->Width(), 5);
    EXPECT_EQ(Row(bitmap, 0), (std::vector<uint32_t>(5, 0x80102030u)));
  }
  EXPECT_EQ(DRUV_BitmapFill(nullptr, DruvPair{1, 1}, 0), 1);
  DRUV_ReleaseBitmap(made);
  DRUV_ReleaseBitmap(nullptr);
}

TEST_F(DirectCallsTest, ABitmapWithoutMemoryKeepsWhatItShowed) {
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t failures = SweepAllocationFailures([&] {
    void* made = nullptr;
    const int32_t answer = DRUV_CreateBitmap(&made);
    // A failed creation hands out null, so there is nothing to release and the early return leaks
    // nothing.
    if (answer != 0) {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(made, nullptr);
      return;
    }
    auto* bitmap = static_cast<DruvBitmap*>(made);
    const int32_t filled = DRUV_BitmapFill(made, DruvPair{16, 16}, 0xFF00FF00u);
    if (filled == 0) {
      // No container here: the sweep fails the program's allocations too.
      uint32_t row[16] = {};
      EXPECT_EQ(bitmap->Pixels()->GetLine(row, 15), 1);
      int matching = 0;
      for (uint32_t colour : row) matching += colour == 0xFF00FF00u;
      EXPECT_EQ(matching, 16);
    } else {
      EXPECT_EQ(filled, -1);
      // A fill that fails on a new bitmap leaves it empty but still valid, so the release below
      // applies to both outcomes.
      EXPECT_EQ(bitmap->Pixels(), nullptr);
    }
    DRUV_ReleaseBitmap(made);
  });
  EXPECT_GE(failures, 2u);
  // Whatever step failed, each run has to give back all it took.
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(DirectCallsTest, WithoutThePlatformsBitmapsAFillFailsAndKeepsTheBitmapEmpty) {
  // Takes out the maker that SetUp installed. Creating still works without it, because pixels are
  // only asked for at the fill, which then answers 1 and not the -1 of missing memory.
  PortBitmap::SetMaker(nullptr);
  void* made = nullptr;
  ASSERT_EQ(DRUV_CreateBitmap(&made), 0);
  EXPECT_EQ(DRUV_BitmapFill(made, DruvPair{2, 2}, 0), 1);
  EXPECT_EQ(static_cast<DruvBitmap*>(made)->Pixels(), nullptr);
  DRUV_ReleaseBitmap(made);
}

TEST_F(DirectCallsTest, TheAnimationSizeIsKeptAndTheWidthAnswered) {
  EXPECT_EQ(DRUV_SetAnimationSize(480, 640), 480);
  EXPECT_EQ(DruvAnimationSize().first, 480);
  EXPECT_EQ(DruvAnimationSize().second, 640);
  // Words past 32 bits are held at the nearest 32-bit value.
  EXPECT_EQ(DRUV_SetAnimationSize(intptr_t{INT32_MAX} + 1, -1), INT32_MAX);
  // A negative height inside the 32-bit range is stored as it is, not raised to zero.
  EXPECT_EQ(DruvAnimationSize().second, -1);
}

TEST_F(DirectCallsTest, InstanceWordsNeedThePluginHostAndKeepANonZeroFirstWord) {
  EXPECT_EQ(DRUV_SetInstanceWords(5, 6), -2);
  PluginHostDouble host;
  DruvPluginHost::Install(&host);
  struct Case {
    intptr_t first, second, stored_first, stored_second;
  };
  // The rows run in order on the same host, so each starts from the words the row before left.
  // Only the first word is protected from 0: {0, 7} after {5, 6} gives {5, 7}, while {9, 0} does
  // store 0 as the second word.
  const Case steps[] = {
      {0, 1, 0, 1},  // nothing to keep yet
      {5, 6, 5, 6},
      {0, 7, 5, 7},  // a 0 leaves the first word alone
      {9, 0, 9, 0},
  };
  for (const Case& c : steps) {
    SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
    EXPECT_EQ(DRUV_SetInstanceWords(c.first, c.second), 0);
    EXPECT_EQ(host.words[0], c.stored_first);
    EXPECT_EQ(host.words[1], c.stored_second);
  }
  // Storing the words must not load the object list.
  EXPECT_EQ(host.loads, 0);
}

TEST_F(DirectCallsTest, AViewsRecordReachesThePlatformAndTheObjectListLoadsOnce) {
  PluginHostDouble host;
  DruvPluginHost::Install(&host);
  RecordingViewRecords records;
  DruvViewRecords::Install(&records);
  Own<DruvHostView> view = MakeOwn<DruvHostView>(8, 6, 0);
  ASSERT_NE(view, nullptr);
  // The view has to be in the globals' list of host views for the call to accept it.
  view->AppendTo(DruvGlobals::Get()->HostViews());
  const DruvClipRect rect{1, 2, 9, 8};
  int covered = 0;

  EXPECT_EQ(DRUV_SetWindowRecord(view.get(), 0x1234, &rect, &covered), 0);
  EXPECT_EQ(DRUV_SetWindowRecord(view.get(), 0x1234, nullptr, nullptr), 0);
  // A word that is no host view reaches nothing.
  int stranger = 0;
  // The answer is 0 here too, so only the number of records shows that the call was dropped.
  EXPECT_EQ(DRUV_SetWindowRecord(&stranger, 0x99, &rect, nullptr), 0);
  EXPECT_EQ(DRUV_SetWindowRecord(nullptr, 0x99, &rect, nullptr), 0);
  // Taken off the globals' list before the owner frees the view at the end of the test, so the
  // list keeps no dangling entry.
  view->Unlink();

  // Four calls were made, two with a known view, yet the list is loaded a single time.
  EXPECT_EQ(host.loads, 1);
  ASSERT_EQ(records.records.size(), 2u);
  const RecordingViewRecords::Record& first = records.records[0];
  EXPECT_EQ(first.view, view.get());
  EXPECT_EQ(first.host_window, 0x1234);
  ASSERT_TRUE(first.has_rect);
  EXPECT_EQ(first.rect.left, 1);
  EXPECT_EQ(first.rect.top, 2);
  EXPECT_EQ(first.rect.right, 9);
  EXPECT_EQ(first.rect.bottom, 8);
  EXPECT_EQ(first.covered, &covered);
  EXPECT_FALSE(records.records[1].has_rect);
}

}  // namespace
