// The shared screen: 16.16 arithmetic, the zoom limits and the screen size,
// the screen's own view, its lock across two threads, the module that makes
// it, and the screen information the core asks for.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include <wince/kernel.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/druv_interface.h"
#include "embed/screen/druv_screen.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/screen/druv_screen_device.h"
#include "embed/screen/druv_screen_info.h"
#include "embed/screen/druv_screen_module.h"
#include "embed/screen/fixed_point16.h"
#include "embed/tests/fake_druv_platform.h"
#include "embed/tests/fake_druv_services.h"

namespace {

using namespace druv_test;
using wince::CRITICAL_SECTION;

// The device's critical sections, with a screen size a test sets.
class StandInScreenDevice : public DruvScreenDevice {
 public:
  // A failed allocation answers null and leaves the count alone, so live_locks is the number of
  // sections made and not yet deleted.
  void* CreateLock() override {
    auto* section = new (std::nothrow) CRITICAL_SECTION;
    if (!section) return nullptr;
    wince::InitializeCriticalSection(section);
    ++live_locks;
    return section;
  }
  void EnterLock(void* lock) override { wince::EnterCriticalSection(static_cast<CRITICAL_SECTION*>(lock)); }
  void LeaveLock(void* lock) override { wince::LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(lock)); }
  // The section is deleted while its memory is still there, and only then is the memory freed. The
  // cast back matters, since delete needs the type that new made.
  void DeleteLock(void* lock) override {
    wince::DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(lock));
    delete static_cast<CRITICAL_SECTION*>(lock);
    --live_locks;
  }
  // The fields are read at each call, so a test may change the screen size while the device stays
  // installed. Any other index answers 0.
  int32_t GetSystemMetrics(int32_t index) override {
    if (index == SM_CXSCREEN) return screen_width;
    if (index == SM_CYSCREEN) return screen_height;
    return 0;
  }

  std::atomic<int> live_locks{0};
  int32_t screen_width = 240;
  int32_t screen_height = 320;
};

// The host view calls as the screen uses them: views join the globals' list.
struct ViewCallsDouble {
  // An attempt counts even when create_answer turns it down, and then nothing is allocated. A view
  // that cannot be allocated answers -1, the one answer Setup reports as STATUS_NO_MEMORY.
  static int32_t Create(intptr_t width, intptr_t height, intptr_t row_length, intptr_t kind,
                        void* pixels, void* out_view) {
    ++creates;
    if (create_answer != 0) return create_answer;
    Own<DruvHostView> view = MakeOwn<DruvHostView>(int32_t(width), int32_t(height), int32_t(kind));
    if (!view) return -1;
    view->Resize(int32_t(width), int32_t(height), row_length, pixels);
    view->AppendTo(DruvGlobals::Get()->HostViews());
    *static_cast<void**>(out_view) = view.release();  // the list owns it
    return 0;
  }
  // With a non-zero destroy_answer the view stays alive and linked, so the globals still own it.
  // Otherwise it is unlinked before the delete, or the list would keep a pointer to freed memory.
  static int32_t Destroy(void* view) {
    ++destroys;
    if (destroy_answer != 0) return destroy_answer;
    auto* host_view = static_cast<DruvHostView*>(view);
    host_view->Unlink();
    delete host_view;  // the list owned it
    return 0;
  }
  // The counters are static and outlive a test, so SetUp clears them each time.
  static void Reset() {
    creates = destroys = 0;
    create_answer = destroy_answer = 0;
  }

  static inline int creates = 0;
  static inline int destroys = 0;
  static inline int32_t create_answer = 0;
  static inline int32_t destroy_answer = 0;
};

class DruvScreenTest : public ::testing::Test {
 protected:
  // Runs once before the first test, and so before any SetUp reads the byte count that TearDown
  // compares with.
  static void SetUpTestSuite() { MakeFirstUseObjects(); }

  void SetUp() override {
    DruvAsyncQueue::Get().ResetForTests();
    platform_ = std::make_unique<FakeDruvPlatform>();
    DruvInstall(platform_.get(), nullptr);
    // Read before the globals exist, so that whatever the globals, the screen and its views
    // allocate must be given back by the end of TearDown.
    bytes_ = CoreAllocator::BytesInUse();
    ASSERT_EQ(DruvGlobals::Init(&setup_), 0);
    ViewCallsDouble::Reset();
    DruvScreenDevice::Install(&device_);
    screen_ = NewScreen();
    ASSERT_NE(screen_, nullptr);
  }
  // The order matters. The current pointer is cleared before its screen goes, and the locks are
  // counted once the screen has deleted its own. The globals go next, with the views still in
  // their list, and only then can the bytes match the count from SetUp.
  void TearDown() override {
    DruvScreen::SetCurrent(nullptr);
    screen_.reset();
    EXPECT_EQ(device_.live_locks, 0);
    DruvScreenDevice::Install(nullptr);
    static_cast<void>(DruvGlobals::Destroy(&setup_));
    EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_);
    DruvInstall(nullptr, nullptr);
    platform_.reset();
    DruvAsyncQueue::Get().ResetForTests();
  }

  // Answers null when the screen cannot be made, so callers check before use. The view calls are
  // replaced here, before any Setup could reach for them.
  Own<DruvScreen> NewScreen() {
    Own<DruvScreen> screen;
    if (DruvScreen::Make(&device_, &screen).IsError()) return nullptr;
    screen->SetViewCalls({&ViewCallsDouble::Create, &ViewCallsDouble::Destroy});
    return screen;
  }

  std::unique_ptr<FakeDruvPlatform> platform_;
  FakeCoreSetup setup_;
  StandInScreenDevice device_;
  Own<DruvScreen> screen_;
  size_t bytes_ = 0;
};

// All values are raw 16.16 numbers, with 0x10000 as 1.0. For 0x12345 and 0x6789A the exact product
// is about 482517.56, so the positive one gives 482517 and the negative one rounds down to
// -482518. The exact quotient is about 11522.77 and loses its fraction with either sign, giving
// 0x2D02 or -0x2D02.
TEST(FixedPoint16, ProductsRoundDownAndQuotientsTruncateTowardZero) {
  struct Case {
    int32_t a, b, product, quotient;
  };
  const Case cases[] = {
      {0x30000, 0x18000, 0x48000, 0x20000},     // 3.0 and 1.5
      {-0x30000, 0x18000, -0x48000, -0x20000},  // exact either way
      {0x12345, 0x6789A, 482517, 0x2D02},
      {-0x12345, 0x6789A, -482518, -0x2D02},    // down for the product, to zero for the quotient
      {0x1E0000, 0x640000, 0xBB80000, 0x4CCC},  // 30 %
      {0x460000, 0x640000, 0x1B580000, 0xB333},  // 70 %
      {-0x10000, 0x30000, -0x30000, -0x5555},
      {0x10000, -0x30000, -0x30000, -0x5555},
      {-0x10000, -0x30000, 0x30000, 0x5555},
      {0, 0x30000, 0, 0},
      {0x7FFF0000, 0x100, 0x7FFF00, -0x1000000},  // beyond 15 integer bits: wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b);
    EXPECT_EQ(FixedMul16(c.a, c.b), c.product);
    EXPECT_EQ(FixedDiv16(c.a, c.b), c.quotient);
  }
  // A zero divisor answers 0 instead of trapping.
  EXPECT_EQ(FixedDiv16(0x10000, 0), 0);
  // The dividend shifted up by 16 bits does not fit 32 bits, so this gives 1.0 only with a wider
  // intermediate.
  EXPECT_EQ(FixedDiv16(INT32_MIN, INT32_MIN), 0x10000);
}

TEST_F(DruvScreenTest, StartsWithoutViewAtTheDefaultLimits) {
  EXPECT_EQ(screen_->View(), nullptr);
  EXPECT_EQ(screen_->Width(), 0);
  // 30 % of 0x10000 is 19660.8, cut to 0x4CCC. The 70 % below is 45875.2, cut to 0xB333.
  EXPECT_EQ(screen_->OverviewZoom(), 0x4CCC);
  EXPECT_EQ(screen_->MaxZoom(), 0x10000);
  EXPECT_EQ(screen_->MinZoom(), 0xB333);
  EXPECT_EQ(screen_->MinOverviewPercent(), 30);
  EXPECT_TRUE(screen_->WidthLimit());
  PixelRect rect{1, 2, 3, 4};
  screen_->GetViewRect(&rect);
  EXPECT_TRUE(rect.IsEmpty());
  // Starts at -1 so that the zeros below must have been written by the call.
  int32_t width = -1, height = -1;
  screen_->GetViewSize(&width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

// A value outside its range falls back to the default and is not moved to the nearest bound: 400
// gives 100 %, not 300 %. The overview minimum takes 10 to 300, so 9 becomes 30. The limits are
// not checked against each other, as a maximum of 150 % with a minimum of 200 % stays.
TEST_F(DruvScreenTest, ZoomLimitsComeFromTheCachedPreferencesWithinTheirRanges) {
  struct Case {
    DruvScreen::ZoomPreferences preferences;
    int32_t max_zoom, min_zoom, min_overview;
  };
  const Case cases[] = {
      {{true, 100, 70, 30}, 0x10000, 0xB333, 30},
      {{true, 400, 70, 30}, 0x10000, 0xB333, 30},  // 400 lies outside 30 to 300
      {{true, 300, 30, 10}, 0x30000, 0x4CCC, 10},
      {{true, 29, 301, 9}, 0x10000, 0xB333, 30},
      {{true, 150, 200, 300}, 0x18000, 0x20000, 300},
      {{false, 200, 200, 200}, 0x10000, 0xB333, 30},  // no display group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferences.max_zoom);
    // 5.0 is no expected result, so a maximum left over from before the reset would show.
    screen_->SetMaxZoom(0x50000);
    screen_->CacheZoomPreferences(c.preferences);
    screen_->ResetZoomLimits();
    EXPECT_EQ(screen_->MaxZoom(), c.max_zoom);
    EXPECT_EQ(screen_->MinZoom(), c.min_zoom);
    EXPECT_EQ(screen_->MinOverviewPercent(), c.min_overview);
    // The overview zoom returns to 30 % even where the cached overview minimum is 10 or 300. That
    // minimum takes effect when a size is set.
    EXPECT_EQ(screen_->OverviewZoom(), 0x4CCC);
  }
  // Without the preference module there is no display group to read.
  EXPECT_FALSE(DruvScreen::ReadZoomPreferences().present);
}

// The zoom is the width over the virtual width, held between the overview minimum and the maximum
// zoom. 480 over 240 is 2.0 and is held at 1.0; 240 over 800 is 0.3 and is raised to 0.5 by a
// minimum of 50 %.
TEST_F(DruvScreenTest, TheOverviewZoomFitsTheVirtualWidthWithinTheLimits) {
  // As wide as the widest case, since a size larger than its view is refused.
  DruvHostView view(480, 640, 3);
  struct Case {
    int32_t width, virtual_width, min_overview, zoom;
  };
  const Case cases[] = {
      {240, 800, 30, 0x4CCC},  // 240 / 800, which is also the 30 % floor
      {240, 480, 30, 0x8000},
      {480, 240, 30, 0x10000},  // 2.0 held at the maximum
      {240, 800, 50, 0x8000},   // held at the overview floor
      {240, 2400, 10, 0x1999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.virtual_width);
    // Cached before Attach, which takes up the new minimum without a separate ResetZoomLimits.
    screen_->CacheZoomPreferences({true, 100, 70, c.min_overview});
    ASSERT_EQ(screen_->Attach(&view, c.width, 320, c.virtual_width), STATUS_OK);
    EXPECT_EQ(screen_->View(), &view);
    EXPECT_EQ(screen_->Width(), c.width);
    EXPECT_EQ(screen_->Height(), 320);
    EXPECT_EQ(screen_->OverviewZoom(), c.zoom);
  }
}

TEST_F(DruvScreenTest, SizesBeyondTheViewOrWithoutVirtualWidthChangeNothing) {
  DruvHostView view(240, 320, 3);
  // 300 is below the view's 320, so the refused sizes below are compared with a size that is not
  // simply the view's.
  ASSERT_EQ(screen_->Attach(&view, 240, 300, 800), STATUS_OK);
  struct Case {
    int32_t width, height;
    Status answer;
  };
  const Case cases[] = {
      {241, 300, STATUS_ERROR}, {240, 321, STATUS_ERROR}, {-1, 300, STATUS_ERROR},
      {240, -5, STATUS_ERROR},  {INT32_MAX, 1, STATUS_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(screen_->SetSize(c.width, c.height), c.answer);
    EXPECT_EQ(screen_->Width(), 240);
    EXPECT_EQ(screen_->Height(), 300);
    EXPECT_EQ(screen_->OverviewZoom(), 0x4CCC);
  }
  // A virtual width of 0 would divide by zero.
  EXPECT_EQ(screen_->Attach(&view, 120, 300, 0), STATUS_MISSING);
  // Unlike a refused SetSize, this Attach has dropped the earlier width of 240, and the zoom is
  // back at its default.
  EXPECT_EQ(screen_->Width(), 0);
  EXPECT_EQ(screen_->OverviewZoom(), 0x4CCC);
  // Without a view every size is larger than it.
  ASSERT_EQ(screen_->Attach(nullptr, 0, 0, 800), STATUS_OK);
  EXPECT_EQ(screen_->SetSize(1, 1), STATUS_ERROR);
}

TEST_F(DruvScreenTest, AZeroSideStoresNoSizeAndResetsTheLimits) {
  DruvHostView view(240, 320, 3);
  ASSERT_EQ(screen_->Attach(&view, 240, 320, 240), STATUS_OK);
  EXPECT_EQ(screen_->OverviewZoom(), 0x10000);
  screen_->SetMaxZoom(0x20000);
  // One zero side is enough: the answer is OK, but the 5 is not kept and the height reads 0 too.
  EXPECT_EQ(screen_->SetSize(0, 5), STATUS_OK);
  EXPECT_EQ(screen_->Width(), 0);
  EXPECT_EQ(screen_->Height(), 0);
  EXPECT_EQ(screen_->MaxZoom(), 0x10000);
  EXPECT_EQ(screen_->OverviewZoom(), 0x4CCC);
  // The same size again is no change: the zoom is not computed anew.
  ASSERT_EQ(screen_->SetSize(240, 320), STATUS_OK);
  // With this maximum a newly computed zoom would be held at 0x8000. That it stays 0x10000 shows
  // the second SetSize computed nothing.
  screen_->SetMaxZoom(0x8000);
  EXPECT_EQ(screen_->SetSize(240, 320), STATUS_OK);
  EXPECT_EQ(screen_->OverviewZoom(), 0x10000);
}

TEST_F(DruvScreenTest, SetupMakesItsOwnViewAndReleasesItForAGivenOne) {
  const PixelRect rect{4, 8, 240, 300};
  // The rectangle gives the screen its size, while the next two arguments size the buffer and its
  // view. So the view is 320 high though the screen is 300. A row is 240 pixels of 2 bytes, 480 in
  // all.
  ASSERT_EQ(screen_->Setup(rect, 240, 320, 800, 3, 2, nullptr), STATUS_OK);
  DruvHostView* own = screen_->View();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), own);
  EXPECT_EQ(own->Width(), 240);
  EXPECT_EQ(own->Height(), 320);
  EXPECT_EQ(own->Kind(), 3);
  EXPECT_EQ(own->RowLength(), 480);
  const auto* pixels = static_cast<const uint8_t*>(own->Pixels());
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[0], 0);
  // The last byte of 320 rows of 480, so the buffer is zeroed to its end.
  EXPECT_EQ(pixels[480 * 320 - 1], 0);
  PixelRect kept;
  screen_->GetScreenRect(&kept);
  EXPECT_EQ(kept.x, 4);
  EXPECT_EQ(kept.y, 8);
  EXPECT_EQ(kept.width, 240);
  EXPECT_EQ(kept.height, 300);
  EXPECT_EQ(screen_->OverviewZoom(), 0x4CCC);

  // Set up again without a view: the own view is made anew.
  ASSERT_EQ(screen_->Setup(rect, 240, 320, 480, 3, 2, nullptr), STATUS_OK);
  EXPECT_EQ(ViewCallsDouble::creates, 2);
  EXPECT_EQ(ViewCallsDouble::destroys, 1);
  EXPECT_EQ(screen_->OverviewZoom(), 0x8000);

  DruvHostView given(240, 320, 0);
  // A given view needs no buffer, so zero sizes and zero bytes per pixel are accepted here. The
  // own view is destroyed on the way.
  ASSERT_EQ(screen_->Setup(rect, 0, 0, 800, 0, 0, &given), STATUS_OK);
  EXPECT_EQ(screen_->View(), &given);
  EXPECT_EQ(ViewCallsDouble::destroys, 2);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
  // A view the host gave is the host's to destroy.
  screen_->ReleaseBuffer();
  EXPECT_EQ(screen_->View(), &given);
  EXPECT_EQ(ViewCallsDouble::destroys, 2);
}

TEST_F(DruvScreenTest, AnOwnViewStillInUseIsEmptiedBeforeItsPixelsAreFreed) {
  ASSERT_EQ(screen_->Setup({0, 0, 16, 16}, 16, 16, 16, 0, 4, nullptr), STATUS_OK);
  // Kept here because View() is null after the release. The pointer stays valid since the refusing
  // Destroy leaves the view alive.
  DruvHostView* own = screen_->View();
  ViewCallsDouble::destroy_answer = 1;
  screen_->ReleaseBuffer();
  EXPECT_EQ(screen_->View(), nullptr);
  EXPECT_EQ(own->Pixels(), nullptr);
  EXPECT_EQ(own->Width(), 0);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), own);  // the globals delete it
}

// Sizes are checked before the view is created, so those rows expect no create call. 0x8000 by
// 0x8000 by 2 is 2^31, one more than an int32_t holds, and 0x10000 by 0x10000 by 4 would wrap to 0
// in 32 bits. From the create call, -1 means no memory and other non-zero answers a plain error.
TEST_F(DruvScreenTest, SetupRefusesBuffersItCannotMake) {
  struct Case {
    int32_t width, height, bytes_per_pixel, create_answer;
    Status answer;
    int creates;
  };
  const Case cases[] = {
      {0x10000, 0x10000, 4, 0, STATUS_OUT_OF_RANGE, 0},  // 16 GB
      {0x8000, 0x8000, 2, 0, STATUS_OUT_OF_RANGE, 0},    // exactly 2 GB
      {240, 320, 256, 0, STATUS_OUT_OF_RANGE, 0},        // an 8-bit count of 0
      {-240, 320, 2, 0, STATUS_OUT_OF_RANGE, 0},
      {240, 320, 2, -1, STATUS_NO_MEMORY, 1},
      {240, 320, 2, 1, STATUS_ERROR, 1},
      {240, 320, 2, -2, STATUS_ERROR, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bytes_per_pixel);
    ViewCallsDouble::Reset();
    ViewCallsDouble::create_answer = c.create_answer;
    const size_t before = CoreAllocator::BytesInUse();
    EXPECT_EQ(screen_->Setup({0, 0, 240, 320}, c.width, c.height, 800, 3, c.bytes_per_pixel, nullptr),
              c.answer);
    EXPECT_EQ(ViewCallsDouble::creates, c.creates);
    EXPECT_EQ(screen_->View(), nullptr);
    // The pixels allocated before a failed create call must be freed again.
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  }
}

TEST_F(DruvScreenTest, SetupFailsCleanlyWhereverMemoryRunsOut) {
  const uint64_t failures = SweepAllocationFailures([&] {
    // Local to the pass, so whatever it made is given back before the next one begins.
    Own<DruvScreen> screen = NewScreen();
    if (!screen) return;
    const Status status = screen->Setup({0, 0, 64, 48}, 64, 64, 128, 3, 2, nullptr);
    if (status.IsOk()) {
      ASSERT_NE(screen->View(), nullptr);
      // 64 over a virtual width of 128 is 0.5.
      EXPECT_EQ(screen->OverviewZoom(), 0x8000);
      return;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(screen->View(), nullptr);
    EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
  });
  // The lock, the screen, the buffer and the view each fail once.
  EXPECT_GE(failures, 4u);
  EXPECT_EQ(DruvGlobals::GetDefaultView(), nullptr);
}

TEST_F(DruvScreenTest, TheLockIsRecursiveAndKeepsTheSizeAndZoomTogetherAcrossThreads) {
  DruvHostView view(240, 320, 3);
  ASSERT_EQ(screen_->Attach(&view, 240, 320, 240), STATUS_OK);
  constexpr int ROUNDS = 2000;
  std::atomic<int> mismatches{0};
  int shared_count = 0;  // changed only under the lock
  // The virtual width is 240, so a width of 240 belongs to 0x10000 and 120 to 0x8000. Any other
  // pairing means the reader saw a size without its zoom. The second Lock would block forever if
  // the lock were not recursive.
  std::thread reader([&] {
    for (int i = 0; i < ROUNDS; ++i) {
      screen_->Lock();
      screen_->Lock();
      const bool wide = screen_->Width() == 240;
      if (wide != (screen_->OverviewZoom() == 0x10000)) ++mismatches;
      ++shared_count;
      screen_->Unlock();
      screen_->Unlock();
    }
  });
  for (int i = 0; i < ROUNDS; ++i) {
    screen_->Lock();
    // Starts at 120 and alternates, so each call is a real change that computes the zoom anew.
    EXPECT_EQ(screen_->SetSize(i % 2 ? 240 : 120, 320), STATUS_OK);
    ++shared_count;
    screen_->Unlock();
  }
  // Joined before the counts are read, as shared_count is a plain int.
  reader.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(shared_count, 2 * ROUNDS);
}

TEST_F(DruvScreenTest, TheModuleMakesTheScreenAndRaisesWhatItCannotMake) {
  DruvScreenModule module;
  CoreStartupInfo info;
  // Init has no status to return. It raises its failure, and the frame turns that into the status
  // compared here.
  ASSERT_EQ(RecoveryFrame::Run([&] { module.Init(info); }), STATUS_OK);
  ASSERT_NE(module.Screen(), nullptr);
  EXPECT_EQ(DruvScreen::Get(), module.Screen());
  module.Destroy();
  EXPECT_EQ(DruvScreen::Get(), nullptr);
  EXPECT_EQ(module.Screen(), nullptr);

  DruvScreenDevice::Install(nullptr);
  EXPECT_EQ(RecoveryFrame::Run([&] { module.Init(info); }), STATUS_MISSING);
  EXPECT_EQ(DruvScreen::Get(), nullptr);
  // Put back because the sweep below makes its screens through the installed device.
  DruvScreenDevice::Install(&device_);

  SweepAllocationFailures([&] {
    DruvScreenModule swept;
    const Status status = RecoveryFrame::Run([&] { swept.Init(info); });
    // The pass that succeeds never calls Destroy, so leaving the scope has to delete its screen,
    // or TearDown would find a live lock.
    if (status.IsOk()) return;
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(DruvScreen::Get(), nullptr);
    EXPECT_EQ(device_.live_locks, 1);  // the fixture's own screen
  });
}

TEST_F(DruvScreenTest, TheHostHoldsTheScreenLockAcrossTheCoresChanges) {
  EXPECT_EQ(DRUV_LockScreen(), 1);  // no screen yet
  EXPECT_EQ(DRUV_UnlockScreen(), 1);
  DruvScreen::SetCurrent(screen_.get());
  DruvHostView view(240, 320, 3);
  ASSERT_EQ(screen_->Attach(&view, 240, 320, 240), STATUS_OK);
  ASSERT_EQ(DRUV_LockScreen(), 0);
  std::atomic<bool> changed{false};
  // SetSize takes the lock by itself, so this thread waits in it until the host unlocks.
  std::thread core([&] {
    EXPECT_EQ(screen_->SetSize(120, 320), STATUS_OK);
    changed = true;
  });
  // Held by the host: what it reads twice stays the same.
  const int32_t first = screen_->OverviewZoom();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(screen_->OverviewZoom(), first);
  // The flag is set only after SetSize returns, which cannot happen while this thread holds the
  // lock.
  EXPECT_FALSE(changed);
  // Has to come before the join, or each thread would wait for the other.
  EXPECT_EQ(DRUV_UnlockScreen(), 0);
  core.join();
  EXPECT_TRUE(changed);
  EXPECT_EQ(screen_->OverviewZoom(), 0x8000);
}

class DruvScreenInfoTest : public DruvScreenTest {
 protected:
  void SetUp() override {
    DruvScreenTest::SetUp();
    ASSERT_EQ(DruvScreenInfo::Create(&info_), STATUS_OK);
    ASSERT_NE(info_, nullptr);
    DruvScreen::SetCurrent(screen_.get());
  }
  // The information object is freed first, because the base TearDown compares the bytes in use.
  void TearDown() override {
    info_.reset();
    DruvScreenTest::TearDown();
  }

  Own<PortScreenInfo> info_;
};

// Orientation makes no difference: 480x640 and 640x480 both give 192. A size that matches neither
// group answers 131, so a single row more than 240x320 is enough, and so is 0x0.
TEST_F(DruvScreenInfoTest, TheDpiFollowsTheDeviceScreenSize) {
  struct Case {
    int32_t width, height, dpi;
  };
  const Case cases[] = {
      {480, 640, 192}, {640, 480, 192}, {480, 480, 192}, {400, 800, 192}, {320, 320, 192},
      {240, 320, 96},  {320, 240, 96},  {240, 240, 96},  {240, 400, 131}, {240, 321, 131},
      {480, 800, 131}, {0, 0, 131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    // The same information object serves every case, so the DPI has to be worked out from the
    // device at each call.
    device_.screen_width = c.width;
    device_.screen_height = c.height;
    int32_t dpi = 0;
    info_->GetDpi(&dpi);
    EXPECT_EQ(dpi, c.dpi);
  }
  int32_t x = 0, y = 0;
  info_->GetLogicalDpi(&x, &y);
  EXPECT_EQ(x, 96);
  EXPECT_EQ(y, 96);
  EXPECT_EQ(info_->Reserved(), 1);
}

// The screen size is divided by the maximum zoom in whole percent. 0x14CCC is 129.99 %, cut to
// 129, and 240 * 100 / 129 gives 186. 0x100 is cut to 0 percent, which cannot divide, so the size
// is answered unscaled.
TEST_F(DruvScreenInfoTest, TheScreenViewIsMeasuredAtTheMaximumZoom) {
  // Before any view: the device screen.
  EXPECT_EQ(info_->GetWidth(nullptr), 240);
  EXPECT_EQ(info_->GetHeight(nullptr), 320);
  EXPECT_EQ(info_->GetColorDepth(), 32);

  // The screen is 300 high and its view 320, which tells the two apart in the answers below.
  ASSERT_EQ(screen_->Setup({0, 0, 240, 300}, 240, 320, 800, 3, 2, nullptr), STATUS_OK);
  struct Case {
    int32_t max_zoom, width, height;
  };
  const Case cases[] = {
      {0x10000, 240, 300},
      {0x20000, 120, 150},
      {0x14CCC, 186, 232},  // 129 %: 240 / 1.29 and 300 / 1.29, truncated
      {0x8000, 480, 600},
      {0x100, 240, 300},  // under one percent: the screen size as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_zoom);
    screen_->SetMaxZoom(c.max_zoom);
    EXPECT_EQ(info_->GetWidth(nullptr), c.width);
    EXPECT_EQ(info_->GetHeight(nullptr), c.height);
    PixelRect rect;
    info_->GetScreenRect(&rect);
    EXPECT_EQ(rect.width, c.width);
    EXPECT_EQ(rect.height, c.height);
  }
  EXPECT_EQ(info_->GetColorDepth(), 16);
  PixelRect window_rect;
  info_->GetWindowRectAgain(&window_rect, nullptr);
  EXPECT_EQ(window_rect.width, 240);
  // The view's own height, not the 300 of the screen.
  EXPECT_EQ(window_rect.height, 320);

  // A default view that is not the screen's answers its own size.
  DruvHostView given(200, 100, 0);
  ASSERT_EQ(screen_->Attach(&given, 200, 100, 800), STATUS_OK);
  // Released into the globals' list, where it becomes the default view while the screen keeps the
  // given one. The answers then follow the default view.
  Own<DruvHostView> other = MakeOwn<DruvHostView>(320, 480, 0);
  other.release()->AppendTo(DruvGlobals::Get()->HostViews());  // the globals delete it
  EXPECT_EQ(info_->GetWidth(nullptr), 320);
  EXPECT_EQ(info_->GetHeight(nullptr), 480);
  EXPECT_EQ(info_->GetColorDepth(), 32);
}

// A size is a fixed 132 bytes plus 4 per pixel, so 10 by 10 gives 532. A negative side counts as
// no pixels. 100000 by 100000 would need 40 billion bytes and is held at INT32_MAX.
TEST_F(DruvScreenInfoTest, BitmapSizesDoNotWrap) {
  EXPECT_EQ(info_->GetBitmapSize(10, 10), 532);
  EXPECT_EQ(info_->GetBitmapSize(0, 0), 132);
  EXPECT_EQ(info_->GetBitmapSize(-10, 10), 132);
  EXPECT_EQ(info_->GetBitmapSize(100000, 100000), INT32_MAX);
}

// Uses no fixture, so Create has to work without a platform, globals or a screen set up for it.
TEST(DruvScreenInfoCreate, AnswersNoMemoryWithNothingMade) {
  SweepAllocationFailures([] {
    Own<PortScreenInfo> info;
    const Status status = DruvScreenInfo::Create(&info);
    // Holds on each pass: an object comes with success and none with a failure.
    EXPECT_EQ(status.IsOk(), info != nullptr);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
    }
  });
}

}  // namespace
