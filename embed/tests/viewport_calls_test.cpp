// The host's direct viewport calls on a real core window and the port's
// real pan-and-zoom viewport over the shared screen (240 x 320, a virtual
// width of 480, zoom up to 200 %): made on demand, zoomed and panned the
// way a front end does, read back in both units, and the screen's lock
// free after every call.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "core/port/port_view.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/screen/druv_screen.h"
#include "embed/screen/druv_screen_calls.h"
#include "embed/screen/druv_viewport_calls.h"
#include "embed/screen/druv_viewport_host.h"
#include "embed/tests/core_window_fixture.h"
#include "embed/tests/counting_screen_lock.h"

namespace {

using namespace druv_test;

// The screen's own view joins the globals' list, as the host view calls do.
int32_t CreateListedView(intptr_t width, intptr_t height, intptr_t row_length, intptr_t kind,
                         void* pixels, void* out_view) {
  Own<DruvHostView> view = MakeOwn<DruvHostView>(int32_t(width), int32_t(height), int32_t(kind));
  if (!view) return -1;
  view->Resize(int32_t(width), int32_t(height), row_length, pixels);
  view->AppendTo(DruvGlobals::Get()->HostViews());
  *static_cast<void**>(out_view) = view.release();  // the list owns it
  return 0;
}

int32_t DestroyListedView(void* view) {
  auto* host_view = static_cast<DruvHostView*>(view);
  host_view->Unlink();
  delete host_view;  // the list owned it
  return 0;
}

std::vector<int32_t> Words(const DruvRect& r) { return {r.x, r.y, r.width, r.height}; }

class ViewportCallsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DruvScreen::Make(&lock_, &screen_).IsOk());
    screen_->SetViewCalls({&CreateListedView, &DestroyListedView});
    DruvScreen::SetCurrent(screen_.get());
    ASSERT_TRUE(screen_->Setup(PixelRect{0, 0, 240, 320}, 240, 320, 480, 0, 4, nullptr).IsOk());
    ASSERT_EQ(DRUV_SetMaxZoom(200), 0);
    host_ = MakeOwn<DruvViewportHost>(screen_.get());
    ASSERT_NE(host_, nullptr);
    PortViewHost::Install(host_.get());
  }
  void TearDown() override {
    // The screen's view goes with the globals.
    if (screen_) screen_->ReleaseBuffer();
    CoreWindowFixture::TearDown();
    PortViewHost::Install(nullptr);
    host_.reset();
    DruvScreen::SetCurrent(nullptr);
    screen_.reset();
  }

  // The window with a viewport over a 1000 x 2000 document the core shows
  // from its top at 100 %.
  void MakeViewport() {
    ASSERT_EQ(DRUV_EnsureHostViewport(window_), 0);
    intptr_t changed = -1;
    ASSERT_EQ(DRUV_SetDocumentGeometry(window_, 0, 0, 100, 1000, 2000, &changed, 0), 0);
  }
  // Zooms at the largest zoom onto the small field at (400, 400): the
  // visible part is then 120 x 160 document units.
  void ZoomOntoField() {
    const DruvRect field{400, 400, 20, 20};
    ASSERT_EQ(DRUV_SetViewportRects(window_, &field, &field), 0);
    ASSERT_EQ(DRUV_ZoomViewport(window_, 0, 410, 410, 0), 0);
    intptr_t changed = 0;
    ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
    EXPECT_EQ(changed, 1);
  }
  intptr_t Zoom() {
    intptr_t percent = -1;
    EXPECT_EQ(DRUV_GetViewportZoom(window_, &percent), 0);
    return percent;
  }
  intptr_t State() {
    intptr_t state = -1;
    EXPECT_EQ(DRUV_GetViewportZoomState(window_, &state), 0);
    return state;
  }
  DruvRect DocumentRect() {
    DruvRect rect{-1, -1, -1, -1};
    EXPECT_EQ(DRUV_GetViewportRect(window_, &rect), 0);
    return rect;
  }

  CountingScreenLock lock_;
  Own<DruvScreen> screen_;
  Own<DruvViewportHost> host_;
};

TEST_F(ViewportCallsTest, WithoutWindowOrViewportEachCallAnswersItsNoneValue) {
  DruvRect rect{7, 7, 7, 7};
  intptr_t a = 7;
  intptr_t b = 7;
  for (void* window : {static_cast<void*>(nullptr), window_}) {
    SCOPED_TRACE(window ? "no viewport" : "no window");
    EXPECT_EQ(DRUV_GetVisibleRect(window, &rect, nullptr), window ? 1 : -3);
    EXPECT_EQ(DRUV_GetVisibleDocRect(window, &rect), window ? 1 : -3);
    EXPECT_EQ(DRUV_HasHostViewport(window), 0);
    EXPECT_EQ(DRUV_NoHostViewport(window), 1);
    EXPECT_EQ(DRUV_IsViewportBusy(window), 0);
    EXPECT_EQ(DRUV_GetViewportRect(window, &rect), 1);
    EXPECT_EQ(DRUV_GetViewportZoom(window, &a), 1);
    EXPECT_EQ(DRUV_GetViewportZoomState(window, &a), 1);
    EXPECT_EQ(DRUV_CanZoom(window, &a, &b), 1);
    EXPECT_EQ(DRUV_ScreenToDocScaled(window, &a, &b), 1);
    EXPECT_EQ(DRUV_ScreenToDoc(window, &a, &b), 1);
    EXPECT_EQ(DRUV_PanViewport(window, 1, 1, &a), 1);
    EXPECT_EQ(DRUV_EndPan(window), 1);
    EXPECT_EQ(DRUV_ZoomViewport(window, 0, 0, 0, 0), 1);
    EXPECT_EQ(DRUV_MoveViewport(window, 0, 0), 1);
    EXPECT_EQ(DRUV_ZoomToRect(window, nullptr), 1);
    EXPECT_EQ(DRUV_SetViewportRects(window, &rect, &rect), 1);
    EXPECT_EQ(DRUV_SetDocumentGeometry(window, 0, 0, 100, 10, 10, &a, 0), 1);
    EXPECT_EQ(DRUV_TakeViewportChanged(window, 0, &a), 1);
    EXPECT_EQ(DRUV_SetMinZoom(window, 50), 1);
    EXPECT_EQ(DRUV_SetMaxZoomFlag(window, 1), 1);
    EXPECT_EQ(DRUV_SetInitialZoom(window, 50), 1);
    EXPECT_EQ(DRUV_SetZoomEnabled(window, 1), 1);
    EXPECT_EQ(DRUV_SetViewportHostReady(window), 1);
  }
  EXPECT_EQ(Words(rect), (std::vector<int32_t>{7, 7, 7, 7}));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(DRUV_EnsureHostViewport(nullptr), -3);
  EXPECT_EQ(lock_.depth, 0);
}

TEST_F(ViewportCallsTest, AViewportIsMadeOnceOnDemand) {
  ASSERT_EQ(DRUV_EnsureHostViewport(window_), 0);
  void* made = static_cast<DruvWindow*>(window_)->HostViewport();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(DRUV_HasHostViewport(window_), 1);
  EXPECT_EQ(DRUV_NoHostViewport(window_), 0);
  EXPECT_EQ(DRUV_EnsureHostViewport(window_), 0);
  EXPECT_EQ(static_cast<DruvWindow*>(window_)->HostViewport(), made);
  // The window's own platform window is the one the viewport serves.
  EXPECT_TRUE(DruvInstance::HasHostViewport(static_cast<DruvWindow*>(window_)->GetPortWindow()));
}

TEST_F(ViewportCallsTest, APixelAtDoubleZoomMovesNothingFirstAndOneUnitTheSecondTime) {
  MakeViewport();
  ZoomOntoField();
  EXPECT_EQ(Zoom(), 200);
  EXPECT_EQ(State(), PortView::MODE_MAXIMUM);
  const DruvRect before = DocumentRect();
  EXPECT_EQ(before.width, 120);
  EXPECT_EQ(before.height, 160);
  intptr_t moved = -1;
  ASSERT_EQ(DRUV_PanViewport(window_, 1, 0, &moved), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(DocumentRect().x, before.x);
  ASSERT_EQ(DRUV_PanViewport(window_, 1, 0, &moved), 0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(DocumentRect().x, before.x - 1);
  EXPECT_EQ(DRUV_EndPan(window_), 0);
  EXPECT_EQ(lock_.depth, 0);
}

TEST_F(ViewportCallsTest, ZoomKindsStepAtThePointAndToTheOverview) {
  MakeViewport();
  ZoomOntoField();
  intptr_t changed = 0;
  // One step out is 0.9 of the zoom, one step in 1.1 of it (near: the
  // visible width is whole document units).
  ASSERT_EQ(DRUV_ZoomViewport(window_, 4, 0, 0, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_NEAR(Zoom(), 180, 2);
  EXPECT_EQ(State(), PortView::MODE_BETWEEN);
  ASSERT_EQ(DRUV_ZoomViewport(window_, 4, 0, 0, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_NEAR(Zoom(), 162, 2);
  ASSERT_EQ(DRUV_ZoomViewport(window_, 3, 0, 0, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_NEAR(Zoom(), 178, 2);
  intptr_t zoom_in = -1;
  intptr_t zoom_out = -1;
  ASSERT_EQ(DRUV_CanZoom(window_, &zoom_in, &zoom_out), 0);
  EXPECT_EQ(zoom_in, 1);
  EXPECT_EQ(zoom_out, 1);
  // The overview shows the virtual width: 240 of 480, 50 %.
  ASSERT_EQ(DRUV_ZoomViewport(window_, 1, 0, 0, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_EQ(Zoom(), 50);
  EXPECT_EQ(DocumentRect().width, 480);
  EXPECT_EQ(State(), PortView::MODE_MINIMUM);
  // From the overview the toggle zooms back in onto the field.
  const DruvRect field{400, 400, 20, 20};
  ASSERT_EQ(DRUV_SetViewportRects(window_, &field, &field), 0);
  ASSERT_EQ(DRUV_ZoomViewport(window_, 2, 410, 410, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_EQ(Zoom(), 200);
  ASSERT_EQ(DRUV_CanZoom(window_, &zoom_in, &zoom_out), 0);
  EXPECT_EQ(zoom_in, 0);
  EXPECT_EQ(zoom_out, 1);
  EXPECT_EQ(DRUV_ZoomViewport(window_, 5, 0, 0, 0), 1);
  EXPECT_EQ(DRUV_ZoomViewport(window_, -1, 0, 0, 0), 1);
  EXPECT_EQ(Zoom(), 200);
  EXPECT_EQ(lock_.depth, 0);
}

TEST_F(ViewportCallsTest, TheVisibleRectIsInBufferPixelsAndTheViewportRectInDocumentUnits) {
  MakeViewport();
  ZoomOntoField();
  // The viewport asked the core for the zoom and scroll: busy until the
  // core's geometry comes back.
  EXPECT_EQ(DRUV_IsViewportBusy(window_), 1);
  intptr_t changed = -1;
  ASSERT_EQ(DRUV_SetDocumentGeometry(window_, 300, 300, 200, 2000, 4000, &changed, 0), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(DRUV_IsViewportBusy(window_), 0);
  const DruvRect document = DocumentRect();
  DruvRect buffer{};
  DruvRect in_window{};
  ASSERT_EQ(DRUV_GetVisibleRect(window_, &buffer, &in_window), 0);
  // What the core rendered from (300, 300) at 200 %.
  EXPECT_EQ(Words(buffer),
            (std::vector<int32_t>{2 * (document.x - 300), 2 * (document.y - 300), 240, 320}));
  DruvRect alone{};
  ASSERT_EQ(DRUV_GetVisibleDocRect(window_, &alone), 0);
  EXPECT_EQ(Words(alone), Words(buffer));
  // The window lies at (0, 0) and is 240 x 320: the part inside it.
  EXPECT_EQ(Words(in_window),
            (std::vector<int32_t>{buffer.x, buffer.y, 240 - buffer.x, 320 - buffer.y}));
  EXPECT_EQ(lock_.depth, 0);
}

TEST_F(ViewportCallsTest, ScreenPointsBecomeDocumentPointsInEitherUnit) {
  MakeViewport();
  ZoomOntoField();
  ASSERT_EQ(DRUV_SetDocumentGeometry(window_, 300, 300, 200, 2000, 4000, nullptr, 0), 0);
  const DruvRect document = DocumentRect();
  struct Case {
    intptr_t x, y;
  };
  for (const Case& c : {Case{0, 0}, Case{10, 21}, Case{239, 319}}) {
    intptr_t x = c.x;
    intptr_t y = c.y;
    ASSERT_EQ(DRUV_ScreenToDoc(window_, &x, &y), 0);
    EXPECT_EQ(x, document.x + c.x / 2);
    EXPECT_EQ(y, document.y + c.y / 2);
    x = c.x;
    y = c.y;
    ASSERT_EQ(DRUV_ScreenToDocScaled(window_, &x, &y), 0);
    EXPECT_EQ(x, 2 * (document.x - 300 + c.x / 2));
    EXPECT_EQ(y, 2 * (document.y - 300 + c.y / 2));
  }
  // Words past 32 bits are taken at the nearest 32-bit value, not cut.
  intptr_t x = intptr_t{INT32_MAX} + 5;
  intptr_t y = 0;
  ASSERT_EQ(DRUV_ScreenToDoc(window_, &x, &y), 0);
  EXPECT_GT(x, document.x);
}

TEST_F(ViewportCallsTest, MovingAndShowingARectStayInsideTheDocument) {
  MakeViewport();
  ZoomOntoField();
  ASSERT_EQ(DRUV_MoveViewport(window_, 5000, -50), 0);
  intptr_t changed = 0;
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  const DruvRect moved = DocumentRect();
  EXPECT_EQ(moved.x, 1000 - moved.width);
  EXPECT_EQ(moved.y, 0);
  // A second take has nothing new.
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(DRUV_ZoomToRect(window_, nullptr), 0);
  EXPECT_EQ(lock_.depth, 0);
}

TEST_F(ViewportCallsTest, TheHostsZoomLimitsBindTheViewport) {
  MakeViewport();
  // Zoom disabled: neither way.
  ASSERT_EQ(DRUV_SetZoomEnabled(window_, 0), 0);
  intptr_t zoom_in = -1;
  intptr_t zoom_out = -1;
  ASSERT_EQ(DRUV_CanZoom(window_, &zoom_in, &zoom_out), 0);
  EXPECT_EQ(zoom_in, 0);
  EXPECT_EQ(zoom_out, 0);
  ASSERT_EQ(DRUV_SetZoomEnabled(window_, 1), 0);
  // The host's minimum holds the overview at 100 %.
  ASSERT_EQ(DRUV_SetMinZoom(window_, 100), 0);
  ZoomOntoField();
  intptr_t changed = 0;
  ASSERT_EQ(DRUV_ZoomViewport(window_, 1, 0, 0, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_EQ(Zoom(), 100);
  // The maximum-zoom option: 500 % in place of the screen's 200 %.
  ASSERT_EQ(DRUV_SetMaxZoomFlag(window_, 1), 0);
  ASSERT_EQ(DRUV_ZoomViewport(window_, 3, 0, 0, 0), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  ASSERT_EQ(DRUV_CanZoom(window_, &zoom_in, &zoom_out), 0);
  EXPECT_EQ(zoom_in, 1);
  // Ready on both sides: the viewport goes to its initial zoom.
  ASSERT_EQ(DRUV_SetInitialZoom(window_, 150), 0);
  static_cast<PortView*>(static_cast<DruvWindow*>(window_)->HostViewport())->SetDocumentReady();
  ASSERT_EQ(DRUV_SetViewportHostReady(window_), 0);
  ASSERT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
  EXPECT_EQ(Zoom(), 150);
  EXPECT_EQ(lock_.depth, 0);
}

// The core's look-ups of the viewport wait while the host holds the
// screen's lock, as the host's own calls do.
TEST_F(ViewportCallsTest, TheCoresViewportLookUpsWaitForTheHostsLock) {
  MakeViewport();
  ZoomOntoField();
  const DruvRect shown = DocumentRect();
  ASSERT_EQ(DRUV_LockScreen(), 0);
  const int entries = lock_.OtherEntries();
  std::atomic<bool> read{false};
  PixelRect seen{};
  PortWindow* placed = static_cast<DruvWindow*>(window_)->GetPortWindow();
  std::thread core([&] {
    EXPECT_EQ(DruvWindow::ViewportGetVisibleRect(placed, &seen), 0);
    read = true;
  });
  ASSERT_TRUE(lock_.WaitForOtherEntries(entries + 1));
  EXPECT_FALSE(read.load());
  ASSERT_EQ(DRUV_UnlockScreen(), 0);
  core.join();
  EXPECT_TRUE(read.load());
  EXPECT_EQ(seen.x, shown.x);
  EXPECT_EQ(seen.width, shown.width);
  EXPECT_EQ(lock_.depth, 0);
}

// Pans, moves, zooms, points and rectangles of extreme words, in a fixed
// mixed order: no overflow, the zoom inside its limits, the shown part at
// rest inside the document, and the lock free after every call. As a host
// does, it steps in only while the viewport can zoom in; a step may pass
// the largest zoom once, by its factor.
TEST_F(ViewportCallsTest, ExtremeWordsKeepTheViewportInsideItsLimits) {
  MakeViewport();
  ZoomOntoField();
  const intptr_t words[] = {0,       1,         -1,        7,          0x7FFF,
                            -0x8000, INT32_MAX, INT32_MIN, INTPTR_MAX, INTPTR_MIN};
  constexpr size_t COUNT = sizeof(words) / sizeof(words[0]);
  intptr_t changed = 0;
  for (size_t step = 0; step < 600; ++step) {
    const intptr_t a = words[step % COUNT];
    const intptr_t b = words[(step * 7 + 3) % COUNT];
    intptr_t x = a;
    intptr_t y = b;
    const DruvRect rect{static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(b),
                        static_cast<int32_t>(a)};
    switch (step % 9) {
      case 0:
        EXPECT_EQ(DRUV_PanViewport(window_, a, b, &changed), 0);
        break;
      case 1:
        EXPECT_EQ(DRUV_EndPan(window_), 0);
        break;
      case 2:
        EXPECT_EQ(DRUV_MoveViewport(window_, a, b), 0);
        break;
      case 3: {
        const intptr_t kind = static_cast<intptr_t>(step / 9 % 6);
        intptr_t zoom_in = 0;
        intptr_t zoom_out = 0;
        ASSERT_EQ(DRUV_CanZoom(window_, &zoom_in, &zoom_out), 0);
        if (kind != 3 || zoom_in) static_cast<void>(DRUV_ZoomViewport(window_, kind, a, b, 0));
        break;
      }
      case 4:
        EXPECT_EQ(DRUV_ScreenToDoc(window_, &x, &y), 0);
        EXPECT_EQ(DRUV_ScreenToDocScaled(window_, &x, &y), 0);
        break;
      case 5:
        EXPECT_EQ(DRUV_SetViewportRects(window_, &rect, &rect), 0);
        break;
      case 6:
        EXPECT_EQ(DRUV_ZoomToRect(window_, step % 2 ? &rect : nullptr), 0);
        break;
      case 7: {
        DruvRect buffer{};
        DruvRect inside{};
        EXPECT_EQ(DRUV_GetVisibleRect(window_, &buffer, &inside), 0);
        EXPECT_GE(inside.width, 0);
        EXPECT_GE(inside.height, 0);
        break;
      }
      default:
        EXPECT_EQ(DRUV_TakeViewportChanged(window_, 0, &changed), 0);
        break;
    }
    ASSERT_EQ(lock_.depth, 0) << step;
    const intptr_t zoom = Zoom();
    EXPECT_GE(zoom, 50) << step;
    EXPECT_LE(zoom, 220) << step;
    // While a zoom waits for its next take the shown part moves freely.
    if (State() >= 3) continue;
    const DruvRect shown = DocumentRect();
    EXPECT_GE(shown.x, 0) << step;
    EXPECT_GE(shown.y, 0) << step;
    if (shown.width <= 1000) {
      EXPECT_LE(int64_t{shown.x} + shown.width, 1000) << step;
    }
    if (shown.height <= 2000) {
      EXPECT_LE(int64_t{shown.y} + shown.height, 2000) << step;
    }
  }
}

}  // namespace
