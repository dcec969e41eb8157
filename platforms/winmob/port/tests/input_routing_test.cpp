// Pointer and wheel events at the root of a 100 x 100 screen: the topmost
// view under the pointer takes them in its own coordinates, a press
// captures until its button is released, a move across views tells the one
// left behind, and a wheel turn climbs to the first view that takes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

std::vector<std::string> g_log;

class InputView : public CompositorView {
 public:
  InputView(const char* name, const PixelRect& r, bool takes_wheel = false)
      : name_(name), wheel_(takes_wheel) {
    rect = r;
  }
  void Paint(const PixelRect&, PixelBuffer*) override {}
  void OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t clicks) override {
    Log("down", x, y, button, clicks);
  }
  void OnPointerUp(int32_t x, int32_t y, int32_t button) override { Log("up", x, y, button, 0); }
  void OnPointerMove(int32_t x, int32_t y) override { Log("move", x, y, 0, 0); }
  void OnPointerLeave() override { g_log.push_back(name_ + " leave"); }
  bool OnWheel(int32_t amount, bool direction) override {
    g_log.push_back(name_ + " wheel " + std::to_string(amount) + (direction ? " v" : " h"));
    return wheel_;
  }

 private:
  void Log(const char* what, int32_t x, int32_t y, int32_t button, int32_t clicks) {
    g_log.push_back(name_ + " " + what + " " + std::to_string(x) + "," + std::to_string(y) +
                    (button ? " b" + std::to_string(button) : "") +
                    (clicks ? " c" + std::to_string(clicks) : ""));
  }
  std::string name_;
  bool wheel_;
};

class InputRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    screen_ =
        std::make_unique<ScreenView>(100, 100, 200, 3, reinterpret_cast<uint8_t*>(pixels_.data()));
    // A window with a panel inside, and a second window over part of it.
    window_ = new InputView("window", PixelRect{10, 10, 60, 60}, true);
    panel_ = new InputView("panel", PixelRect{5, 5, 20, 20});
    over_ = new InputView("over", PixelRect{50, 50, 40, 40});
    CompositorView* desktop = screen_->GetDesktopView();
    CompositorView::AddChild(desktop, window_, nullptr);
    CompositorView::AddChild(window_, panel_, nullptr);
    CompositorView::AddChild(desktop, over_, window_);
  }
  ScreenView* Root() { return screen_.get(); }

  std::vector<uint16_t> pixels_ = std::vector<uint16_t>(100 * 100);
  std::unique_ptr<ScreenView> screen_;
  InputView* window_;
  InputView* panel_;
  InputView* over_;
};

TEST_F(InputRoutingTest, TheTopmostDeepestVisibleViewIsHit) {
  struct Case {
    int32_t x, y;
    bool deep;
    const char* hit;
  } cases[] = {
      {20, 20, true, "panel"}, {20, 20, false, "desktop"}, {12, 12, true, "window"},
      {60, 60, true, "over"},  {95, 95, true, "desktop"},  {-1, 50, true, nullptr},
      {100, 5, true, nullptr},
  };
  for (const Case& c : cases) {
    CompositorView* hit = CompositorView::HitTest(Root(), c.x, c.y, c.deep);
    const char* name = hit == panel_                     ? "panel"
                       : hit == window_                  ? "window"
                       : hit == over_                    ? "over"
                       : hit == Root()->GetDesktopView() ? "desktop"
                                                         : nullptr;
    EXPECT_STREQ(name, c.hit) << c.x << "," << c.y;
  }
  CompositorView::SetVisible(panel_, false);
  EXPECT_EQ(CompositorView::HitTest(Root(), 20, 20, true), window_);
}

TEST_F(InputRoutingTest, APressCapturesThePointerUntilItsButtonIsReleased) {
  CompositorView::DispatchPointerDown(Root(), 20, 20, 1, 2);
  EXPECT_EQ(Root()->captureView, panel_);
  // Outside, but still the panel's, in its own coordinates.
  CompositorView::DispatchPointerDown(Root(), 80, 80, 2, 1);
  CompositorView::DispatchPointerUp(Root(), 80, 80, 2);
  EXPECT_EQ(Root()->captureView, panel_) << "another button keeps the capture";
  CompositorView::DispatchPointerUp(Root(), 80, 80, 1);
  EXPECT_EQ(Root()->captureView, nullptr);
  CompositorView::DispatchPointerUp(Root(), 80, 80, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"panel down 5,5 b1 c2", "panel down 65,65 b2 c1",
                                             "panel up 65,65 b2", "panel up 65,65 b1",
                                             "over up 30,30 b1"}));
}

TEST_F(InputRoutingTest, AMoveFromOneViewToAnotherTellsTheOneLeftOnce) {
  CompositorView::DispatchPointerMove(Root(), 20, 20);
  CompositorView::DispatchPointerMove(Root(), 21, 20);
  CompositorView::DispatchPointerMove(Root(), 60, 60);
  EXPECT_EQ(g_log, (std::vector<std::string>{"panel move 5,5", "panel move 6,5", "panel leave",
                                             "over move 10,10"}));
  EXPECT_EQ(Root()->lastPointerX, 60);
}

TEST_F(InputRoutingTest, AWheelTurnClimbsToTheFirstViewThatTakesIt) {
  EXPECT_EQ(CompositorView::DispatchWheel(Root(), 20, 20, -3, true), window_);
  EXPECT_EQ(g_log, (std::vector<std::string>{"panel wheel -3 v", "window wheel -3 v"}));
  g_log.clear();
  EXPECT_EQ(CompositorView::DispatchWheel(Root(), 60, 60, 1, false), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"over wheel 1 h"}));
}

TEST_F(InputRoutingTest, AViewRemovedWhileCapturingLeavesNoCaptureBehind) {
  CompositorView::DispatchPointerDown(Root(), 20, 20, 1, 1);
  ASSERT_EQ(Root()->captureView, panel_);
  CompositorView::RemoveChild(Root()->GetDesktopView(), window_, false);
  EXPECT_EQ(Root()->captureView, nullptr);
  delete window_;
  CompositorView::DispatchPointerMove(Root(), 21, 21);
  CompositorView::DispatchPointerUp(Root(), 21, 21, 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"panel down 5,5 b1 c1"}));
}

}  // namespace
