// The embedding layer's own call bodies and its globals: bitmap views, the
// global history, the backlight requirement, the key-code table and colour
// words. Calls go through their DRUV_ functions in direct mode.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_call_table.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_bitmap_view.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_globals.h"
#include "embed/druv_implementation.h"
#include "embed/druv_interface.h"
#include "embed/tests/fake_druv_platform.h"
#include "embed/tests/fake_druv_services.h"
#include "embed/tests/routing_implementation.h"

namespace {

using namespace druv_test;

// Each test runs between a DruvGlobals::Init and its Destroy, over fakes for the platform, the
// setup and the surfaces. TearDown undoes SetUp and then requires the surface count and the
// allocator's byte count to be back where they began, so every test is also a leak check.
class DruvOwnCallsTest : public ::testing::Test {
 protected:
  // Objects that are made on first use and then stay would look like leaks in whichever test
  // touched them first. Making them here puts them in the byte count taken by SetUp.
  static void SetUpTestSuite() { MakeFirstUseObjects(); }

  void SetUp() override {
    DruvAsyncQueue::Get().ResetForTests();
    // Taken after the queue reset and before the platform is made. TearDown compares at the
    // matching point, after the platform is gone.
    bytes_ = CoreAllocator::BytesInUse();
    platform_ = std::make_unique<FakeDruvPlatform>();
    DruvInstall(platform_.get(), &implementation_);
    ASSERT_EQ(DruvGlobals::Init(&setup_), 0);
    DruvSetBitmapSurfaceFactory(&surfaces_);
  }
  void TearDown() override {
    DruvSetBitmapSurfaceFactory(nullptr);
    // The history and backlight fakes are locals of their tests and are already destroyed by now,
    // so the pointers to them are dropped before the globals are taken down.
    DruvSetGlobalHistorySource(nullptr);
    DruvSetBacklight(nullptr);
    static_cast<void>(DruvGlobals::Destroy(&setup_));
    // Checked after the globals are destroyed, so a surface still held by a view at that point
    // counts as a leak.
    EXPECT_EQ(surfaces_.live, 0);
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    platform_.reset();
    EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_);
  }

  std::unique_ptr<FakeDruvPlatform> platform_;
  RoutingImplementation implementation_;
  FakeCoreSetup setup_;
  FakeSurfaceFactory surfaces_;
  size_t bytes_ = 0;
};

TEST_F(DruvOwnCallsTest, ABitmapViewPadsItsRowsJoinsTheViewListAndGoesWithItsSurface) {
  int host_context = 0;
  void* context = nullptr;
  void* pixels = nullptr;
  void* view = nullptr;
  // 3 pixels of 2 bytes: a row of 6 bytes padded to 8.
  ASSERT_EQ(DRUV_CreateBitmapView(3, 5, 3, &host_context, &context, &pixels, &view), 0);
  ASSERT_NE(view, nullptr);
  EXPECT_NE(context, nullptr);
  EXPECT_NE(pixels, nullptr);
  auto* made = static_cast<DruvHostView*>(view);
  EXPECT_EQ(made->RowLength(), 8);
  EXPECT_EQ(made->Pixels(), pixels);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), made);
  // The host's context pointer must reach the surface unchanged, so the address is compared and
  // not the value behind it.
  EXPECT_EQ(static_cast<FakeSurface*>(made->AsBitmapView()->Surface())->host_context_, &host_context);

  void* resized = nullptr;
  EXPECT_EQ(DRUV_ResizeBitmapView(9, 2, &resized, view), 0);
  EXPECT_NE(resized, nullptr);
  // The row length is worked out anew for the new width: 9 pixels of 2 bytes are 18, padded to 20,
  // the next multiple of 4.
  EXPECT_EQ(made->RowLength(), 20);
  EXPECT_EQ(made->Width(), 9);
  made->Lock();
  // A locked view may have its pixels in use, so the resize is refused with 1 and the old width of
  // 9 stays.
  EXPECT_EQ(DRUV_ResizeBitmapView(4, 4, &resized, view), 1);
  EXPECT_EQ(made->Width(), 9);
  made->Unlock();

  EXPECT_EQ(DRUV_DestroyView(view), 0);
  EXPECT_EQ(surfaces_.live, 0);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
  // The handle is gone: no view behind it any more.
  EXPECT_EQ(DRUV_ResizeBitmapView(4, 4, &resized, view), -2);
}

// The answers differ by cause: 1 for a format or size that is not accepted, -3 for a missing place
// to put the view, and -2 for a handle that is not a known view.
TEST_F(DruvOwnCallsTest, BitmapViewRefusals) {
  void* context = nullptr;
  void* pixels = nullptr;
  void* view = nullptr;
  int host_context = 0;
  // The third argument picks the pixel format. 5 and 4 are refused here, while the other tests
  // create views with 3 and 8.
  EXPECT_EQ(DRUV_CreateBitmapView(3, 5, 5, &host_context, &context, &pixels, &view), 1);
  EXPECT_EQ(DRUV_CreateBitmapView(3, 5, 4, &host_context, &context, &pixels, &view), 1);
  EXPECT_EQ(DRUV_CreateBitmapView(0, 5, 3, &host_context, &context, &pixels, &view), 1);
  EXPECT_EQ(DRUV_CreateBitmapView(3, 5, 3, &host_context, &context, &pixels, nullptr), -3);
  // The refused calls must leave the caller's view variable as it was, and must leave no surface
  // or listed view behind.
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(surfaces_.live, 0);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
  int not_a_view = 0;
  void* resized = nullptr;
  EXPECT_EQ(DRUV_ResizeBitmapView(4, 4, &resized, nullptr), -2);
  // The handle is the address of a plain int, so a body that followed it as a view would read
  // memory that is none. It has to be recognised by its address before anything is read through
  // it.
  EXPECT_EQ(DRUV_ResizeBitmapView(4, 4, &resized, &not_a_view), -2);
  EXPECT_EQ(DRUV_DestroyView(&not_a_view), -2);
}

TEST_F(DruvOwnCallsTest, ABitmapViewThatCannotBeMadeLeavesNothingBehind) {
  int host_context = 0;
  // The sweep runs the body again and again with allocations made to fail. The variables are local
  // to the body so that every run starts from null, and a run that succeeds destroys its view so
  // that the next one starts clean.
  const uint64_t failures = SweepAllocationFailures([&] {
    void* context = nullptr;
    void* pixels = nullptr;
    void* view = nullptr;
    const int32_t answer = DRUV_CreateBitmapView(16, 16, 8, &host_context, &context, &pixels, &view);
    if (answer == 0) {
      EXPECT_EQ(DRUV_DestroyView(view), 0);
      return;
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
    EXPECT_EQ(surfaces_.live, 0);
  });
  // Guards the test itself: a sweep that made fewer than three allocations fail would have proved
  // very little.
  EXPECT_GE(failures, 3u);
}

TEST_F(DruvOwnCallsTest, WithoutGlobalHistoryCountIsZeroAndTheOthersAnswerMinusTwo) {
  EXPECT_EQ(DRUV_GetGlobalHistoryCount(), 0);
  EXPECT_EQ(DRUV_ClearGlobalHistory(), -2);
  char url[8];
  intptr_t size = 8;
  // The index, buffer and size are usable, so the -2 comes from the missing history and not from
  // the arguments.
  EXPECT_EQ(DRUV_GetGlobalHistoryItem(0, url, &size, nullptr, nullptr, nullptr, nullptr), -2);
}

TEST_F(DruvOwnCallsTest, GlobalHistoryItemsCopyAsUtf8AndReportTheBytesNeeded) {
  FakeHistory history;
  // The address has 22 characters. Its first 19 are ASCII, and the last three take 2, 1 and 2
  // bytes in UTF-8, which gives the 24 bytes expected below.
  history.entries.push_back({u"http://example.org/\u00e9t\u00e9", u"Summer", 1234, 7});
  DruvSetGlobalHistorySource(&history);
  EXPECT_EQ(DRUV_GetGlobalHistoryCount(), 1);

  char url[64];
  char title[4];
  // The filler makes a missing terminator or an unwanted write visible in the checks that follow.
  std::memset(url, '#', sizeof(url));
  std::memset(title, '#', sizeof(title));
  // The sizes work both ways: the buffer's capacity goes in, and the full length of the text
  // without its terminator comes out, even when the copy was cut.
  intptr_t url_size = sizeof(url);
  intptr_t title_size = sizeof(title);
  intptr_t time = 0;
  intptr_t age = 0;
  ASSERT_EQ(DRUV_GetGlobalHistoryItem(0, url, &url_size, title, &title_size, &time, &age), 0);
  EXPECT_STREQ(url, "http://example.org/\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(url_size, 24);  // bytes of the UTF-8 text
  EXPECT_STREQ(title, "Sum");  // cut to size - 1 and terminated
  EXPECT_EQ(title_size, 6);
  EXPECT_EQ(time, 1234);
  EXPECT_EQ(age, 7);

  // A cut never splits a character.
  char small[21];
  // 21 bytes leave 20 for text. The 19 ASCII bytes fit, but the next character needs 2 and would
  // end at 21, so the copy stops at 19.
  intptr_t small_size = sizeof(small);
  intptr_t unused = 0;
  // A null title buffer with size 0 and null time and age pointers are accepted: a caller may ask
  // for the address alone.
  ASSERT_EQ(DRUV_GetGlobalHistoryItem(0, small, &small_size, nullptr, &unused, nullptr, nullptr), 0);
  EXPECT_STREQ(small, "http://example.org/");

  // Size 0: the buffer stays untouched, the length is reported.
  char untouched[4] = {'#', '#', '#', '#'};
  intptr_t zero = 0;
  ASSERT_EQ(DRUV_GetGlobalHistoryItem(0, untouched, &zero, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(untouched[0], '#');
  EXPECT_EQ(zero, 24);

  // An index at the count, or below 0, answers 1 and touches nothing.
  std::memset(url, '#', sizeof(url));
  // The first call replaced this with 24, so it is set again to show that a refused call leaves
  // the size alone.
  url_size = sizeof(url);
  EXPECT_EQ(DRUV_GetGlobalHistoryItem(1, url, &url_size, title, &title_size, &time, &age), 1);
  EXPECT_EQ(DRUV_GetGlobalHistoryItem(-1, url, &url_size, title, &title_size, &time, &age), 1);
  EXPECT_EQ(url[0], '#');
  EXPECT_EQ(url_size, intptr_t{sizeof(url)});

  EXPECT_EQ(DRUV_ClearGlobalHistory(), 0);
  EXPECT_EQ(DRUV_GetGlobalHistoryCount(), 0);
  // Clearing must save the emptied history exactly once.
  ASSERT_EQ(history.saves.size(), 1u);
  EXPECT_FALSE(history.saves[0]);  // a deferred save
}

TEST_F(DruvOwnCallsTest, BacklightUsersAreAddedOneByOneAndReleasedAllAtOnce) {
  FakeBacklight backlight;
  DruvSetBacklight(&backlight);
  EXPECT_EQ(DRUV_SetBacklightRequirement(1), 0);
  EXPECT_EQ(DRUV_SetBacklightRequirement(1), 0);
  EXPECT_EQ(backlight.users, 2);
  EXPECT_EQ(backlight.state, 1);
  // A single 0 releases both users, so calls with 1 and 0 do not have to balance.
  EXPECT_EQ(DRUV_SetBacklightRequirement(0), 0);
  EXPECT_EQ(backlight.users, 0);
}

// Every routed call with null handles and arguments stops at its contract
// or answers as a body would: nothing is read through a null word.
TEST_F(DruvOwnCallsTest, EveryCallWithNullArgumentsAnswersAStatus) {
  // The statuses a body may give. Anything outside the set, such as a stray pointer or count,
  // fails the test with the call's number.
  const std::set<int32_t> answers = {0, 1, -1, -2, -3, 3, 6, 20};
  // Driven by the call table, so a row added to it is covered without a change here, unless it is
  // one of the exceptions below.
  for (uint32_t type = 0; type <= DRUV_CALL_LAST; ++type) {
    const DruvCallRow& row = DruvCallRowOf(type);
    // 205 and 261 wait for a core thread; 0, 4, 18 and 19 have no function.
    if (row.mode == DruvRowMode::NONE || type == 205 || type == 261) continue;
    if (type == 0 || type == 4 || type == 18 || type == 19) continue;
    uintptr_t nulls[DruvCallRecord::ARGUMENT_COUNT] = {};
    const size_t before = CoreAllocator::BytesInUse();
    const int32_t answer = DruvCallByTable(type, nulls, row.ArgumentCount());
    EXPECT_EQ(answers.count(answer), 1u) << type << " answered " << answer;
    // Compared for each call and not once at the end, so that a leak names the call that made it.
    EXPECT_EQ(CoreAllocator::BytesInUse(), before) << type;
  }
}

// Works without the fixture, so this test makes and destroys the globals itself. The pointer from
// Get is good only between the two.
TEST(DruvGlobalsTest, KeyCodesFollowTheirFillRule) {
  FakeCoreSetup setup;
  ASSERT_EQ(DruvGlobals::Init(&setup), 0);
  const DruvGlobals* globals = DruvGlobals::Get();
  struct Case {
    uint32_t host;
    uint16_t core;
  };
  // Three runs of host codes are tested at both ends. 0xE001 to 0xE00C move up by 0x0A, 0xE025 to
  // 0xE03B move down by 0x0E, and 0xE055 to 0xE05E move down by 0x54. The codes just outside each
  // run give 0, so a run that is one too long or too short is caught.
  const Case cases[] = {
      {0xE000, 0},      {0xE001, 0xE00B}, {0xE00C, 0xE016}, {0xE00D, 0},      {0xE024, 0},
      {0xE025, 0xE017}, {0xE03B, 0xE02D}, {0xE03C, 0},      {0xE054, 0},      {0xE055, 0xE001},
      {0xE05E, 0xE00A}, {0xE05F, 0},      {0xDFFF, 0},      {0x41, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(globals->MapHostKey(c.host), c.core) << std::hex << c.host;
  EXPECT_EQ(DruvGlobals::Destroy(&setup), 0);
}

TEST(DruvGlobalsTest, ColourWordsStartAtTheirValues) {
  FakeCoreSetup setup;
  ASSERT_EQ(DruvGlobals::Init(&setup), 0);
  const uint32_t* words = DruvGlobals::Get()->ColourWords();
  // Must hold at least COLOUR_WORD_COUNT entries, since the loop below takes its limit from that
  // constant and not from this array. Entry 7 is only a placeholder that the loop skips.
  const uint32_t expected[] = {0xFF6464,   0xFFFFFF, 0xFFFFFF, 0xFFC0C0C0, 0,        0,
                               13,         0,        0,        0xFFFFFF,   0x3366FF, 0x00102030,
                               0xFFFF66,   0xC0C0C0, 0x808080, 0x808080,   0};
  for (int i = 0; i < DruvGlobals::COLOUR_WORD_COUNT; ++i) {
    if (i == 7) continue;  // bytes, below
    EXPECT_EQ(words[i], expected[i]) << i;
  }
  uint8_t bytes[4];
  // This word is defined by the order of its bytes in memory. As a number it would depend on the
  // processor: 0, 208, 205, 200 reads as 0xC8CDD000 on a little-endian one.
  std::memcpy(bytes, &words[7], 4);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 208);
  EXPECT_EQ(bytes[2], 205);
  EXPECT_EQ(bytes[3], 200);
  EXPECT_EQ(DruvGlobals::Destroy(&setup), 0);
}

// Destroy without Init answers -2. A failing font engine shows how Init maps a status, with no
// memory as -1 and a general error as 1, and after either failure no globals may remain.
TEST(DruvGlobalsTest, InitAndDestroyAnswers) {
  MakeFirstUseObjects();
  FakeCoreSetup setup;
  const size_t bytes = CoreAllocator::BytesInUse();
  EXPECT_EQ(DruvGlobals::Destroy(&setup), -2);
  setup.font_engine_answer = STATUS_NO_MEMORY;
  EXPECT_EQ(DruvGlobals::Init(&setup), -1);
  EXPECT_EQ(DruvGlobals::Get(), nullptr);
  setup.font_engine_answer = STATUS_ERROR;
  EXPECT_EQ(DruvGlobals::Init(&setup), 1);
  EXPECT_EQ(DruvGlobals::Get(), nullptr);
  // Asking for the default view must work without globals too, and gives null.
  EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
  setup.font_engine_answer = STATUS_OK;
  SweepAllocationFailures([&] {
    const int32_t answer = DruvGlobals::Init(&setup);
    if (answer == 0) {
      // Destroyed within the run, so the globals of a successful Init do not stay for the next run
      // or for the byte count at the end.
      EXPECT_EQ(DruvGlobals::Destroy(&setup), 0);
      return;
    }
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(DruvGlobals::Get(), nullptr);
  });
  // Every font engine that was started has been stopped again, including in runs where an
  // allocation failed later in Init.
  EXPECT_EQ(setup.font_engines, 0);
  EXPECT_EQ(CoreAllocator::BytesInUse(), bytes);
}

}  // namespace
