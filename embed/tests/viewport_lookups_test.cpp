// The look-ups core code makes of the host viewport behind a platform
// window: found through the instance's windows, forwarded to the window's
// viewport (a recording double here), none values without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/port/port_view.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/tests/core_window_fixture.h"

namespace {

using namespace druv_test;

// As a vector, a rectangle can be compared in one expectation and is printed whole when it
// differs.
std::vector<int32_t> Words(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

// Records each call with its words; rectangles and numbers it hands out
// are fixed.
class RecordingView final : public PortView {
 public:
  void Log(const std::string& text) { log.push_back(text); }
  static std::string N(int64_t v) { return std::to_string(v); }

  void GetVisibleRect(PixelRect* out) override { *out = PixelRect{10, 20, 240, 300}; }
  // The rectangle is filled in even when source_answer is a refusal, so a look-up must go by the
  // answer and not by the rectangle.
  int32_t GetSourceRect(PixelRect* out) override {
    *out = PixelRect{15, 30, 360, 450};
    return source_answer;
  }
  // The width depends on the percentage asked for, which shows in the result which zoom a look-up
  // used: 48000 / 150 is 320, 48000 / 200 is 240. A percentage of 0 or less gives width 0 and
  // avoids a division by zero.
  PixelRect* GetCoreRectAtPercent(PixelRect* out, int32_t percent) override {
    Log("core rect at " + N(percent));
    *out = PixelRect{7, 8, percent > 0 ? 48000 / percent : 0, 640};
    return out;
  }
  // The current zoom. The screen rectangle look-up has to ask for the core rectangle at this
  // value, which the log then shows.
  int32_t GetZoomPercent() override { return 150; }
  int32_t GetReadableWidth(int32_t) override { return 333; }
  void GetVisibleOrigin(int32_t* x, int32_t* y) override {
    *x = 11;
    *y = 22;
  }
  // The duration is logged too, since the look-up derives it from its own flag: 300 with true, 0
  // with false. An answer of 1 means the zoom was taken, 0 that it was refused.
  int32_t ZoomToPercent(int32_t percent, int32_t duration_ms) override {
    Log("zoom " + N(percent) + " in " + N(duration_ms));
    return zoom_answer;
  }
  // from_host is logged with each limit, as it is what tells the host's limits from a page's.
  void SetMinZoom(int32_t percent, int32_t from_host) override {
    Log("min " + N(percent) + " host " + N(from_host));
  }
  void SetMaxZoom(int32_t value, int32_t from_host) override {
    Log("max " + N(value) + " host " + N(from_host));
  }
  void SetUserZoomable(int32_t value, int32_t from_host) override {
    Log("zoomable " + N(value) + " host " + N(from_host));
  }
  void SetUserScrolled(bool flag) override { Log(flag ? "scrolled" : "not scrolled"); }

  // From here on the calls exist because the class must be complete. They log nothing, so a
  // look-up that reached one of them would leave no line in the log.
  int32_t GetSourceRectInWindow(PixelRect*) override { return -1; }
  void FitWidth() override {}
  int32_t SetVisibleRect(const PixelRect&) override { return 0; }
  int32_t AnimateTo(const PixelRect&, int32_t) override { return 0; }
  bool Tick() override { return false; }
  int32_t GetSourceRectZeroed(PixelRect*) override { return 0; }
  void BeginPan() override {}
  void EndPan() override {}
  int32_t PanBy(int32_t, int32_t) override { return 0; }
  void SetFocusRects(const PixelRect&, const PixelRect&) override {}
  void ResetZoomLimits() override {}
  void LockViewport() override {}
  void SetDocumentReady() override {}
  void SetViewportReady() override {}
  bool IsDocumentReady() override { return false; }
  bool IsViewportReady() override { return false; }
  void ScrollIntoView(const PixelRect&) override {}
  PixelRect* GetCoreRect(PixelRect* out) override { return out; }
  int32_t GetSourceRectInWindowZeroed(PixelRect*) override { return -1; }
  void GetTargetRect(PixelRect*) override {}
  void GetSourceRectScaled(PixelRect*) override {}
  bool HasWindow() override { return true; }
  int32_t GetMinZoomPercent() override { return 20; }
  int32_t GetMode() override { return MODE_BETWEEN; }
  void ScreenToCorePoint(int32_t*, int32_t*) override {}
  void ScreenToDocumentPoint(int32_t*, int32_t*) override {}
  int32_t ZoomIn(int32_t, int32_t, int32_t, bool) override { return 0; }
  int32_t ZoomOut(int32_t, bool) override { return 0; }
  void ZoomToggle(int32_t, int32_t, bool) override {}
  int32_t GetVisibleOriginIfIdle(int32_t*, int32_t*) override { return 0; }
  int32_t ScrollTo(int32_t, int32_t, int32_t) override { return 0; }
  int32_t ScrollCore(int32_t, int32_t) override { return 0; }
  int32_t ZoomCore(int32_t) override { return 0; }
  bool HasMoved() override { return false; }
  bool SetLayout(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
  void MarkChanged() override {}
  void GetFocusRectsOnScreen(PixelRect*, PixelRect*) override {}
  void SetDefaultZoom(int32_t) override {}
  int32_t GetFitZoom() override { return -1; }
  void CanZoom(bool*, bool*) override {}
  bool IsUserScrolled() override { return false; }

  std::vector<std::string> log;
  int32_t zoom_answer = 1;
  int32_t source_answer = 0;
};

// The fixture's manager, but windows get the recording viewport.
class ViewportManager final : public DruvWindowControlManager {
 public:
  // Keeps a plain pointer: the real manager isn't owned and has to outlive this one.
  explicit ViewportManager(DruvWindowControlManager* real) : real_(real) {}
  // Controls and platform windows come from the real manager and are given back to it, so the
  // windows in these tests are real and only their viewport is a double.
  Status NewWindowControl(void* view, int32_t value, DruvWindowControl** out) override {
    return real_->NewWindowControl(view, value, out);
  }
  void ReleaseWindowControl(DruvWindowControl* control) override {
    real_->ReleaseWindowControl(control);
  }
  Status CreatePortWindow(void* view, PortWindow** out) override {
    return real_->CreatePortWindow(view, out);
  }
  void DeletePortWindow(PortWindow* window) override { real_->DeletePortWindow(window); }
  bool IsScreenView(void*) override { return true; }
  // Hands out the member below, whichever window asks. It belongs to this manager, so two windows
  // would share one log.
  Status CreateHostViewport(PortWindow*, void** out) override {
    *out = &view;
    return STATUS_OK;
  }
  // Counts and frees nothing, because the viewport is a member and not a heap object.
  void DeleteHostViewport(void*) override { ++deleted; }
  void SetPortWindowListener(PortWindow* window, void* listener) override {
    real_->SetPortWindowListener(window, listener);
  }
  int32_t DefaultScale() override { return 100; }

  RecordingView view;
  int deleted = 0;

 private:
  DruvWindowControlManager* real_;
};

class ViewportLookupsTest : public CoreWindowFixture {
 protected:
  void SetUp() override {
    CoreWindowFixture::SetUp();
    // The order matters: the fixture has opened window_ with its own manager by now, so that
    // window stays without a viewport. Only the window opened after the swap gets the recording
    // one.
    viewports_ = std::make_unique<ViewportManager>(manager_.get());
    setup_.manager = viewports_.get();
    shown_ = static_cast<DruvWindow*>(OpenWindow());
    ASSERT_NE(shown_, nullptr);
    port_window_ = shown_->GetPortWindow();
    plain_port_window_ = static_cast<DruvWindow*>(window_)->GetPortWindow();
  }
  void TearDown() override {
    // The windows go while the recording manager is still in place, so the viewport is given back
    // to the manager that handed it out.
    for (void* window : windows_) EXPECT_EQ(DRUV_DestroyWindow(instance_.get(), window), 0);
    // Leaves no destroyed window in the list for the fixture's own TearDown.
    windows_.clear();
    // One window had a viewport, so exactly one is given back; the plain window must not add to
    // the count.
    EXPECT_EQ(viewports_->deleted, 1);
    // The fixture gets its own manager back before it tears down the rest.
    setup_.manager = manager_.get();
    CoreWindowFixture::TearDown();
  }
  // A reference, so that a test can also clear the log between two steps.
  std::vector<std::string>& Log() { return viewports_->view.log; }

  std::unique_ptr<ViewportManager> viewports_;
  DruvWindow* shown_ = nullptr;
  PortWindow* port_window_ = nullptr;
  PortWindow* plain_port_window_ = nullptr;
};

TEST_F(ViewportLookupsTest,
       TheWindowOfAPlatformWindowAndItsViewportAreFoundOnlyForTheInstancesOwn) {
  EXPECT_EQ(DruvInstance::FindWindowFor(port_window_), shown_);
  EXPECT_TRUE(DruvInstance::HasHostViewport(port_window_));
  EXPECT_EQ(DruvInstance::FindWindowFor(plain_port_window_), window_);
  EXPECT_FALSE(DruvInstance::HasHostViewport(plain_port_window_));
  EXPECT_EQ(DruvInstance::FindWindowFor(nullptr), nullptr);
  // The address of an int can't belong to a platform window. The look-up has to compare it with
  // the windows it knows and must not read through it.
  int stranger = 0;
  EXPECT_EQ(DruvInstance::FindWindowFor(reinterpret_cast<PortWindow*>(&stranger)), nullptr);
}

TEST_F(ViewportLookupsTest, EachLookUpForwardsAndAnswersItsNoneValueWithoutAViewport) {
  // A value the recording viewport never hands out, so a rectangle written without a viewport
  // would show.
  const PixelRect untouched{-5, -5, -5, -5};
  // Three cases: a window with a viewport, one without, and no platform window at all. The last
  // two must give the same answers.
  for (PortWindow* window : {port_window_, plain_port_window_, static_cast<PortWindow*>(nullptr)}) {
    const bool has = window == port_window_;
    SCOPED_TRACE(has ? "viewport" : "none");
    PixelRect visible = untouched;
    PixelRect content = untouched;
    PixelRect screen = untouched;
    int32_t x = -1;
    int32_t y = -1;
    int32_t layout_width = -1;
    int16_t width_at_zoom = -1;
    EXPECT_EQ(DruvWindow::ViewportGetVisibleRect(window, &visible), has ? 0 : -1);
    EXPECT_EQ(DruvWindow::ViewportGetContentRect(window, &content), has ? 0 : -1);
    EXPECT_EQ(DruvWindow::ViewportGetScreenRect(window, &screen), has ? 0 : -1);
    // This look-up answers 1 for found and 0 for not found, unlike the 0 and -1 of the others
    // around it.
    EXPECT_EQ(DruvWindow::ViewportGetPosition(window, &x, &y), has ? 1 : 0);
    EXPECT_EQ(DruvWindow::ViewportGetLayoutWidth(window, &layout_width), has ? 0 : -1);
    EXPECT_EQ(DruvWindow::ViewportGetWidthAtZoom(window, &width_at_zoom, 200), has ? 0 : -1);
    EXPECT_EQ(DruvWindow::ViewportZoomTo(window, 120, true), has ? 0 : -1);
    // Has no answer to check; its trace is the "not scrolled" line in the log.
    DruvWindow::ViewportResetHostFlag(window);
    if (!has) {
      EXPECT_EQ(Words(visible), Words(untouched));
      EXPECT_EQ(x, -1);
      EXPECT_EQ(width_at_zoom, -1);
      continue;
    }
    EXPECT_EQ(Words(visible), (std::vector<int32_t>{10, 20, 240, 300}));
    EXPECT_EQ(Words(content), (std::vector<int32_t>{15, 30, 360, 450}));
    // The width of 320 is 48000 / 150: the rectangle was asked for at the viewport's current zoom.
    EXPECT_EQ(Words(screen), (std::vector<int32_t>{7, 8, 320, 640}));
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(layout_width, 333);
    // 48000 / 200, taken at the zoom passed in and not at the current 150.
    EXPECT_EQ(width_at_zoom, 240);
  }
  // Four lines in the order of the calls, all from the first pass. The two passes without a
  // viewport must add none, and the other look-ups call methods that don't log.
  EXPECT_EQ(Log(), (std::vector<std::string>{"core rect at 150", "core rect at 200",
                                             "zoom 120 in 300", "not scrolled"}));
}

TEST_F(ViewportLookupsTest, ZoomsTheViewportRefusesAndWidthsPast16BitsAreRefusedOrCapped) {
  // The viewport's 0 for a refused zoom has to come out as the look-up's -1.
  viewports_->view.zoom_answer = 0;
  EXPECT_EQ(DruvWindow::ViewportZoomTo(port_window_, 80, false), -1);
  viewports_->view.source_answer = -1;
  PixelRect content{};
  EXPECT_EQ(DruvWindow::ViewportGetContentRect(port_window_, &content), -1);
  int16_t width = -1;
  // Zooms of 0 and below are refused before the viewport is asked: the log at the end has no core
  // rectangle for them, and the width keeps its -1.
  EXPECT_EQ(DruvWindow::ViewportGetWidthAtZoom(port_window_, &width, 0), -1);
  EXPECT_EQ(DruvWindow::ViewportGetWidthAtZoom(port_window_, &width, -100), -1);
  EXPECT_EQ(width, -1);
  // 48000 at 1 %: more than 16 bits hold.
  EXPECT_EQ(DruvWindow::ViewportGetWidthAtZoom(port_window_, &width, 1), 0);
  // 48000 is past the 32767 an int16_t can hold. It is capped there, since a plain cast would turn
  // it negative.
  EXPECT_EQ(width, INT16_MAX);
  EXPECT_EQ(Log(), (std::vector<std::string>{"zoom 80 in 0", "core rect at 1"}));
}

TEST_F(ViewportLookupsTest, APagesZoomLimitsGoToTheViewportAndOnlyTheHostsMoveItToTheZoom) {
  // A page's limits: 50 arrives as the minimum, 1 as the maximum value and 0 as zoomable, each
  // marked host 0. The 150 isn't used, so no zoom line follows.
  EXPECT_EQ(DruvWindow::ViewportSetAll(port_window_, 150, 50, 1, 0, false), 0);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"zoomable 0 host 0", "min 50 host 0", "max 1 host 0"}));
  // Emptied so that the next comparison covers the host's call alone.
  Log().clear();
  // The same call from the host: the limits go first, marked host 1, and then the viewport moves
  // to 150 at once, with a duration of 0.
  EXPECT_EQ(DruvWindow::ViewportSetAll(port_window_, 150, 30, 0, 1, true), 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"zoomable 1 host 1", "min 30 host 1", "max 0 host 1",
                                             "zoom 150 in 0"}));
  // Without a viewport there is nothing to take the limits, so even the host's call answers -1.
  EXPECT_EQ(DruvWindow::ViewportSetAll(plain_port_window_, 150, 30, 0, 1, true), -1);
}

}  // namespace
