// The zoom and pan state of an embedded window against a host double with a
// manual clock: the edge cases of panning remainders, clamping, animation
// midpoints, the zoom limits and their viewport gate, native windows frozen
// during gestures, the lock never held over calls to the core, and extreme
// values that must neither divide by zero nor overflow.
#include "core/port/port_view.h"

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/port/port_window.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/recording_view_tree.h"
#include "platforms/winmob/port/views/win_port_view.h"

namespace {

// Installs itself as the host on construction and removes itself on destruction, so a test has one
// at a time. `depth` follows the view's lock, `calls` records what the core was told, and time
// stands still until a test adds to `now_ms`.
class HostDouble : public PortViewHost {
 public:
  HostDouble() {
    screen.display = PixelRect{0, 0, 240, 320};
    screen.layoutWidth = 960;
    screen.bufferWidth = 240;
    screen.bufferHeight = 320;
    Install(this);
  }
  ~HostDouble() override { Install(nullptr); }
  void Lock() override {
    EXPECT_EQ(depth, 0) << "the lock is taken once";
    ++depth;
  }
  void Unlock() override { --depth; }
  const PortViewScreen& GetScreen() override { return screen; }
  int32_t ScrollCore(PortWindow*, int32_t x, int32_t y) override {
    // A depth other than 0 here means that the view called out while still holding its lock.
    EXPECT_EQ(depth, 0) << "no lock over a call to the core";
    calls.push_back("scroll " + std::to_string(x) + "," + std::to_string(y));
    return 0;
  }
  int32_t ZoomCore(PortWindow*, int32_t percent) override {
    EXPECT_EQ(depth, 0) << "no lock over a call to the core";
    calls.push_back("zoom " + std::to_string(percent));
    return 0;
  }
  void GetTickTime(uint32_t* seconds, uint32_t* milliseconds) override {
    *seconds = static_cast<uint32_t>(now_ms / 1000);
    *milliseconds = static_cast<uint32_t>(now_ms % 1000);
  }
  void* GetCoreThread() override { return nullptr; }
  // A fixed window origin of (5, 7), which `GetSourceRectInWindow` has to take off.
  bool GetWindowPosition(PortWindow*, int32_t* x, int32_t* y) override {
    *x = 5;
    *y = 7;
    return true;
  }

  PortViewScreen screen;
  int depth = 0;
  uint64_t now_ms = 1'000'000;
  std::vector<std::string> calls;
};

// The order of the members matters: the host is built first, since a view cannot be created
// without one. Destruction runs backwards, so the view goes before its window and the host goes
// last.
class PortViewTest : public ::testing::Test {
 protected:
  PortViewTest() {
    EXPECT_TRUE(PortWindow::Create(&window).IsOk());
    window->AttachNativeChild(&native);
    Own<PortView> made;
    EXPECT_TRUE(PortView::Create(&made, window.get()).IsOk());
    // `release` gives up ownership before the cast pointer is stored, so the view has one owner
    // throughout.
    view.reset(static_cast<WinPortView*>(made.release()));
    // A document of 960 x 2000 at offset (0, 0) and 100 % layout. The visible width of 240 set
    // next equals the display's, which is scale 1.0.
    view->SetLayout(0, 0, 100, 960, 2000);
    view->SetVisibleRect(PixelRect{0, 0, 240, 320});
    // The setup may itself log and call the core; cleared so that tests see only their own
    // entries.
    log.clear();
    host.calls.clear();
  }
  // Runs before the members are destroyed, so the child leaves the window's list while both still
  // exist.
  ~PortViewTest() override { native.Unlink(); }

  HostDouble host;
  std::vector<std::string> log;
  RecordingNativeChild native{&log, "native"};
  Own<PortWindow> window;
  Own<WinPortView> view;
};

TEST_F(PortViewTest, CreationNeedsAWindowAndAHost) {
  Own<PortView> none;
  EXPECT_EQ(PortView::Create(&none, nullptr), STATUS_ERROR);
  PortViewHost::Install(nullptr);
  EXPECT_EQ(PortView::Create(&none, window.get()), STATUS_ERROR);
  EXPECT_EQ(none, nullptr);
  // Put back because the fixture's view still exists and is destroyed only after this body.
  PortViewHost::Install(&host);
}

TEST_F(PortViewTest, VisibleRectanglesStayInsideTheDocument) {
  const struct {
    PixelRect in;
    PixelRect out;
  } cases[] = {
      {{0, 0, 0, 100}, {0, 0, 240, 320}},              // no width: nothing changes
      {{-50, -9, 240, 320}, {0, 0, 240, 320}},         // pulled back to the origin
      {{900, 1900, 240, 320}, {720, 1680, 240, 320}},  // pushed back from the far edges
      {{100, 0, 2000, 100}, {0, 0, 2000, 100}},        // wider than the document: x = 0
  };
  // The rows run in order on one view, so the first, which changes nothing, shows the rectangle
  // from the fixture. In the third the far edges give 960 - 240 = 720 and 2000 - 320 = 1680.
  for (const auto& c : cases) {
    view->SetVisibleRect(c.in);
    PixelRect r;
    view->GetVisibleRect(&r);
    EXPECT_EQ(r.x, c.out.x);
    EXPECT_EQ(r.y, c.out.y);
    EXPECT_EQ(r.width, c.out.width);
  }
}

TEST_F(PortViewTest, PanningCarriesFractionsOfAUnit) {
  view->SetVisibleRect(PixelRect{10, 10, 120, 160});  // scale 2.0
  // Scales are fixed point with 16 fraction bits: 65536 is 1.0, and 240 display pixels over 120
  // units is twice that.
  EXPECT_EQ(view->GetScale(), 2 * 65536);
  view->SetUserScrolled(true);
  EXPECT_EQ(view->PanBy(1, 0), 0) << "half a unit does not move";
  // The half unit kept from the first call and this one make a whole. A positive pan moves the
  // rectangle back, from 10 to 9.
  EXPECT_EQ(view->PanBy(1, 0), 1);
  PixelRect r;
  view->GetVisibleRect(&r);
  EXPECT_EQ(r.x, 9);
  // The pan of -1.5 units becomes -2, so x goes from 9 to 11 and half a unit is carried on.
  EXPECT_EQ(view->PanBy(-3, 0), 1) << "-1.5 units round toward minus infinity";
  view->GetVisibleRect(&r);
  EXPECT_EQ(r.x, 11);
  view->EndPan();
  // Three pans make one gesture: native windows are frozen once at its start and released once by
  // `EndPan`.
  EXPECT_EQ(log, std::vector<std::string>({"native freeze 1", "native freeze 0"}));
}

TEST_F(PortViewTest, AnAnimationIsHalfwayAtHalfItsDuration) {
  view->SetVisibleRect(PixelRect{0, 0, 240, 320});
  EXPECT_EQ(view->AnimateTo(PixelRect{100, 200, 120, 161}, 300), 300);
  EXPECT_EQ(view->GetMode(), PortView::MODE_ZOOMING_IN);
  host.now_ms += 150;
  EXPECT_TRUE(view->Tick());
  PixelRect r;
  view->GetVisibleRect(&r);
  // Centres 120 -> 160 and 160 -> 280, sizes 240 -> 120 and 320 -> 161.
  // Each step a + ((b - a) * e + D / 2) / D, the division truncating.
  EXPECT_EQ(r.width, 181);
  // (161 - 320) * 150 + 150 is -23700; over 300 that is -79, and 320 - 79 = 241.
  EXPECT_EQ(r.height, 241);
  // The centre less half the size, halves truncated: 120 + 6150 / 300 is 140, and 181 / 2 is 90.
  EXPECT_EQ(r.x, 140 - 90);
  EXPECT_EQ(r.y, 220 - 120);
  host.now_ms += 150;
  EXPECT_TRUE(view->Tick());
  view->GetVisibleRect(&r);
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.width, 120);
  EXPECT_EQ(view->GetMode(), PortView::MODE_MAXIMUM);
  EXPECT_FALSE(view->Tick()) << "at rest nothing changes";
  EXPECT_EQ(log, std::vector<std::string>({"native freeze 1", "native freeze 0"}));
  // A target 120 units wide on a display of 240 pixels is 200 %.
  EXPECT_EQ(host.calls.front(), "zoom 200") << "an immediate zoom tells the core at once";
}

TEST_F(PortViewTest, ZoomLimitsFollowThePageUnderTheViewportGate) {
  // The second argument of the limit calls tells who is asking: 0 for the page, 1 for the host.
  // Until the document is ready the page's calls count.
  view->SetMaxZoom(150, 0);  // any value means 500 %
  view->ZoomToPercent(400, 0);
  bool in, out;
  view->CanZoom(&in, &out);
  EXPECT_TRUE(in);
  view->ZoomToPercent(500, 0);
  view->CanZoom(&in, &out);
  EXPECT_FALSE(in);
  EXPECT_TRUE(out);

  view->SetUserZoomable(0, 0);
  view->SetMinZoom(0, 0);
  EXPECT_EQ(view->GetMinZoomPercent(), 100) << "no user zoom: the minimum is the device maximum";

  view->ResetZoomLimits();
  view->SetDocumentReady();
  view->SetMinZoom(50, 0);
  EXPECT_EQ(view->GetMinZoomPercent(), 100) << "once ready only the host may set limits";
  view->SetMinZoom(50, 1);
  EXPECT_EQ(view->GetMinZoomPercent(), 50);
  view->LockViewport();
  // Refused with 1 and taken with 0 right after, the value being the same: the lock turns round
  // who may set limits.
  view->SetMinZoom(200, 1);
  EXPECT_EQ(view->GetMinZoomPercent(), 50) << "locked: only the page's own calls apply";
  view->SetMinZoom(200, 0);
  EXPECT_EQ(view->GetMinZoomPercent(), 200);
}

TEST_F(PortViewTest, AnImmediateZoomEndsInsideTheDocument) {
  view->ZoomToPercent(200, 0);  // the target waits for the core's layout
  // Modes from 4 up are those in motion and modes up to 3 those at rest, which is how the end of
  // the zoom is told below.
  EXPECT_GE(view->GetMode(), 4);
  view->SetUserScrolled(true);
  // A positive pan moves the rectangle towards negative coordinates, so this one goes far beyond
  // the origin, and the end of the zoom has to bring it back.
  view->PanBy(3000, 5000);  // while zooming the rectangle is not clamped
  host.now_ms += 1;
  view->Tick();
  PixelRect r;
  view->GetVisibleRect(&r);
  EXPECT_LE(view->GetMode(), 3);
  EXPECT_GE(r.x, 0);
  EXPECT_GE(r.y, 0);
}

TEST_F(PortViewTest, ALayoutAfterAZoomThatCouldNotStartClampsTheShownRectangle) {
  view->SetVisibleRect(PixelRect{700, 0, 240, 320});
  view->ZoomToPercent(INT32_MAX, 0);  // too far in for any rectangle
  // The document shrinks to 500, so x can be at most 500 - 240 = 260. A zoom that failed must not
  // leave the view waiting for a layout, or 700 would stand.
  view->SetLayout(0, 0, 100, 500, 2000);
  PixelRect r;
  view->GetVisibleRect(&r);
  EXPECT_EQ(r.x, 260);
}

TEST_F(PortViewTest, ZoomToNoPercentUsesTheDeviceMinimum) {
  // Zero stands for the device's own value, 30 until `SetDefaultZoom` supplies another.
  view->ZoomToPercent(0, 0);
  EXPECT_EQ(view->GetZoomPercent(), 30);
  view->SetDefaultZoom(150);
  view->ZoomToPercent(0, 0);
  EXPECT_EQ(view->GetZoomPercent(), 150);
}

TEST_F(PortViewTest, PointsConvertThroughTheScaleAndTheOffset) {
  view->SetLayout(40, 60, 200, 960, 2000);
  view->SetVisibleRect(PixelRect{50, 80, 120, 160});  // scale 2.0, offset (10, 20)
  int32_t x = 30, y = 10;
  // Screen pixels are halved by the scale and added to the visible origin: 50 + 30 / 2 = 65 and 80
  // + 10 / 2 = 85.
  view->ScreenToDocumentPoint(&x, &y);
  EXPECT_EQ(x, 65);
  EXPECT_EQ(y, 85);
  // The conversion writes over its arguments, so they are set again.
  x = 30;
  y = 10;
  view->ScreenToCorePoint(&x, &y);
  // Core points leave out the document's offset and carry the 200 % layout: the visible x of 50
  // lies 10 into the document.
  EXPECT_EQ(x, 2 * (10 + 15));
  EXPECT_EQ(y, 2 * (20 + 5));
  PixelRect source;
  EXPECT_EQ(view->GetSourceRectInWindow(&source), 0);
  EXPECT_EQ(source.x, 20 - 5);
  EXPECT_EQ(source.y, 40 - 7);
}

TEST_F(PortViewTest, ExtremeValuesNeitherDivideByZeroNorOverflow) {
  // The fixed seed repeats the same run, so a failing step can be reached again. Results are not
  // compared; what counts is that no call traps and that the lock is free after each one.
  std::mt19937 random(11);
  const int32_t extremes[] = {0, 1, -1, INT32_MAX, INT32_MIN, 65535, -65536, 1 << 30};
  auto pick = [&] {
    // About one value in three is an extreme; the others lie between -2000 and 1999.
    return random() % 3 ? int32_t(random() % 4000) - 2000 : extremes[random() % 8];
  };
  for (int i = 0; i < 4000; ++i) {
    switch (random() % 12) {
      case 0:
        view->PanBy(pick(), pick());
        break;
      case 1:
        view->SetVisibleRect(PixelRect{pick(), pick(), pick(), pick()});
        break;
      case 2:
        view->AnimateTo(PixelRect{pick(), pick(), pick(), pick()}, pick());
        break;
      case 3:
        host.now_ms += random() % 400;
        view->Tick();
        break;
      case 4:
        view->ZoomIn(0, pick(), random() % 2, random() % 2);
        break;
      case 5:
        view->ZoomOut(random() % 2, random() % 2);
        break;
      case 6:
        // Covers both the immediate zoom and the animated one.
        view->ZoomToPercent(pick(), random() % 2 ? 0 : 300);
        break;
      case 7:
        view->SetLayout(pick(), pick(), pick(), pick(), pick());
        break;
      case 8:
        view->SetFocusRects(PixelRect{pick(), pick(), pick(), pick()},
                            PixelRect{pick(), pick(), pick(), pick()});
        break;
      case 9:
        view->ScrollIntoView(PixelRect{pick(), pick(), pick(), pick()});
        break;
      case 10: {
        int32_t x = pick(), y = pick();
        view->ScreenToCorePoint(&x, &y);
        view->ScreenToDocumentPoint(&x, &y);
        PixelRect r, f;
        view->GetSourceRect(&r);
        view->GetFocusRectsOnScreen(&r, &f);
        break;
      }
      default:
        view->EndPan();
        view->SetMinZoom(pick(), random() % 2);
        view->SetMaxZoom(pick(), random() % 2);
        view->ZoomToggle(0, pick(), random() % 2);
        break;
    }
    ASSERT_EQ(host.depth, 0);
  }
}

}  // namespace
