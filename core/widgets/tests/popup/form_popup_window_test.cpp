/*
 * Drives a form pop-up without a real desktop: a recording window logs the calls made on it, and a
 * fixed placement source supplies the screen area. The pop-up is subclassed so that it creates the
 * recording window, and the tests read the shared call log to check creation, showing, failure and
 * teardown. Messages the pop-up posts to itself wait until RunDue, so several tests compare the
 * state before and after it. The placement source is registered globally, so the fixture sets it
 * before a pop-up exists and clears it at the end.
 */
#include "core/widgets/popup/form_popup_window.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/widgets/base/widget_binding.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/tests/widget_fixture.h"

namespace {

using widgets_test::ProbeWidget;

std::string Text(const PixelRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// A platform window that records what it is told and keeps its rectangle.
class RecordingPortWindow : public PortWindow {
 public:
  explicit RecordingPortWindow(ViewCallLog* log, Status init_status) : log_(log), init_status_(init_status) {}
  // The log entry is made before the status goes back, so a failing Init is recorded too. The
  // first parent is logged as 1 or 0, the second parent and the view not at all.
  Status Init(int32_t kind, int32_t style, PortWindow* parent_a, PortWindow*, CompositorView*) override {
    log_->Add("Init", kind, style, parent_a != nullptr ? 1 : 0);
    return init_status_;
  }
  void SetListener(PortWindowListener* listener) override {
    listener_ = listener;
    log_->Add("SetListener", listener != nullptr ? 1 : 0);
  }
  void Show(int32_t) override { log_->Add("Show"); }
  void Hide(int32_t) override { log_->Add("Hide"); }
  void SetPosition(int32_t x, int32_t y) override { log_->Add("SetPosition", x, y); }
  // Reports the new size to the listener from inside the call, which is how a ShowAt rectangle
  // reaches the container's node. Without a listener the size is just logged.
  void SetSize(int32_t width, int32_t height) override {
    log_->Add("SetSize", width, height);
    if (listener_ != nullptr) listener_->OnResized(width, height);
  }
  // Public so that a test can raise window events itself, such as OnWindowGone.
  PortWindowListener* listener_ = nullptr;

 private:
  ViewCallLog* log_;
  Status init_status_;
};

class TestPopup : public FormPopupWindow {
 public:
  TestPopup(ViewCallLog* log, int* deleted, Status init_status = STATUS_OK)
      : log_(log), deleted_(deleted), init_status_(init_status) {}
  ~TestPopup() override {
    // The allocation sweep passes a null counter, so counting is optional.
    if (deleted_ != nullptr) ++*deleted_;
  }

 protected:
  // MakeOwn leaves the pointer null when its allocation fails, and the check turns that into
  // STATUS_NO_MEMORY.
  Status CreatePlatformWindow(Own<PortWindow>* out) override {
    *out = MakeOwn<RecordingPortWindow>(log_, init_status_);
    return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
  }

 private:
  ViewCallLog* log_;
  int* deleted_;
  Status init_status_;
};

class Placement : public FormPopupPlacement {
 public:
  // Returning false leaves the output untouched, and the pop-up is then placed by the work area
  // instead.
  bool GetHostViewportRect(PortWindow*, PixelRect* out) override {
    if (!has_viewport) return false;
    *out = viewport;
    return true;
  }
  void GetScreenWorkArea(PixelRect* out, int32_t, int32_t) override { *out = work_area; }
  PixelRect work_area{0, 0, 240, 320};
  bool has_viewport = false;
  PixelRect viewport{};
};

// Holds a document position of its own, so a test can tell whether the pop-up was placed by the
// binding or by the widget.
class Binding : public WidgetBinding {
 public:
  void UpdateWidgetRect() override { ++updates; }
  void GetWidgetDocumentPosition(int32_t* x, int32_t* y) override {
    *x = doc_x;
    *y = doc_y;
  }
  bool HasElement() override { return true; }
  uint32_t GetElementFlags() override { return 0; }
  int32_t GetElementVisibleRect(PixelRect* rect) override {
    *rect = PixelRect{};
    return 0;
  }
  int updates = 0;
  int32_t doc_x = 0, doc_y = 0;
};

class FormPopupWindowTest : public widgets_test::WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    FormPopupWindow::SetPlacement(&placement_);
  }
  void TearDown() override {
    // placement_ is a member of the fixture, so the global pointer has to be cleared before the
    // fixture is destroyed.
    FormPopupWindow::SetPlacement(nullptr);
    WidgetFixture::TearDown();
  }
  Own<TestPopup> MakePopup() {
    Own<TestPopup> popup = MakeOwn<TestPopup>(&log_, &deleted_);
    // EXPECT and not ASSERT: a googletest ASSERT returns without a value, which does not compile
    // in a function that returns the pop-up.
    EXPECT_EQ(popup->Create(7, &window_), STATUS_OK);
    return popup;
  }
  ViewCallLog log_;
  int deleted_ = 0;
  Placement placement_;
  // The pop-up's address is both subscriber and message parameter, so it serves as a key. Tests
  // copy the raw pointer before a reset and pass it here afterwards to look for a leftover
  // subscription.
  static bool Subscribed(const FormPopupWindow* popup) {
    return g_core.MainRouter()->IsSubscribed(popup, MSG_WIDGET_POPUP, reinterpret_cast<MessageParam>(popup));
  }
};

TEST_F(FormPopupWindowTest, CreateMakesWindowAndContainer) {
  Own<TestPopup> popup = MakePopup();
  const ViewCall* init = log_.Last("Init");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->a, 7);
  EXPECT_EQ(init->b, FormPopupWindow::WINDOW_STYLE);
  EXPECT_EQ(init->c, 1);
  ASSERT_NE(popup->GetControlHost(), nullptr);
  EXPECT_EQ(popup->GetControlHost()->GetPlatformWindow(), popup->GetPlatformWindow());
  EXPECT_EQ(popup->GetControlHost()->GetParentTarget(), popup.get());
  EXPECT_TRUE(g_core.MainRouter()->IsSubscribed(popup.get(), MSG_WIDGET_POPUP,
                                                reinterpret_cast<MessageParam>(popup.get())));
  // A resized window resizes the container.
  popup->ShowAt(true, nullptr);
  // The ShowAt before this had no rectangle and just showed the window; the next one also moves
  // and sizes it.
  PixelRect rect{10, 20, 120, 90};
  popup->ShowAt(true, &rect);
  EXPECT_EQ(factory_.last_node->log.Last("SetSize")->a, 120);
  EXPECT_EQ(factory_.last_node->log.Last("SetSize")->b, 90);
  EXPECT_EQ(log_.Last("SetPosition")->a, 10);
  EXPECT_EQ(log_.CountOf("Show"), 2);
  popup->ShowAt(false, &rect);
  EXPECT_EQ(log_.CountOf("Hide"), 1);
  // Still 1 after three ShowAt calls: the first had no rectangle, and the hiding call ignored the
  // one it was given.
  EXPECT_EQ(log_.CountOf("SetPosition"), 1);

  const FormPopupWindow* gone = popup.get();
  popup.reset();
  EXPECT_FALSE(Subscribed(gone));
  // The last SetListener call passed null, so destruction detaches the window from the pop-up.
  EXPECT_EQ(log_.Last("SetListener")->a, 0);
}

TEST_F(FormPopupWindowTest, FailuresComeBackUnchanged) {
  Own<TestPopup> popup = MakeOwn<TestPopup>(&log_, &deleted_, STATUS_ERROR);
  EXPECT_EQ(popup->Create(7, nullptr), STATUS_ERROR);
  EXPECT_EQ(popup->GetControlHost(), nullptr);
  popup.reset();

  // The window's Init would succeed this time, so the error comes from having no view factory.
  widgets_.SetViewFactory(nullptr);
  popup = MakeOwn<TestPopup>(&log_, &deleted_);
  EXPECT_EQ(popup->Create(7, nullptr), STATUS_ERROR);
  EXPECT_FALSE(Subscribed(popup.get()));
}

TEST_F(FormPopupWindowTest, CreateUnderAllocationFailures) {
  // One whole run first, so tables that grow once have grown.
  MakePopup().reset();
  // Messages still queued hold memory, so they are delivered before the baseline is read, and
  // again before the final comparison.
  RunDue();
  const size_t before = CoreAllocator::BytesInUse();
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<TestPopup> popup = MakeOwn<TestPopup>(&log_, nullptr);
    // The pop-up object itself can be the allocation that fails, and then there is nothing to
    // create.
    if (popup == nullptr) return;
    const Status status = popup->Create(7, &window_);
    // A failed allocation may surface as STATUS_NO_MEMORY and as no other error; STATUS_OK covers
    // the runs in which creation got through.
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
    const FormPopupWindow* gone = popup.get();
    popup.reset();
    EXPECT_FALSE(Subscribed(gone));
  });
  RunDue();
  EXPECT_GT(runs, 2u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST_F(FormPopupWindowTest, LaterVisibilityWaitsForMessage) {
  Own<TestPopup> popup = MakePopup();
  // The first argument says whether to act at once, the second whether to show or hide.
  popup->SetVisible(true, true);
  EXPECT_EQ(log_.CountOf("Show"), 1);
  // From inside its own event handling a widget hides the pop-up later.
  popup->SetVisible(false, false);
  EXPECT_EQ(log_.CountOf("Hide"), 0);
  RunDue();
  EXPECT_EQ(log_.CountOf("Hide"), 1);
  popup->SetVisible(false, true);
  EXPECT_EQ(log_.CountOf("Show"), 1);
  RunDue();
  EXPECT_EQ(log_.CountOf("Show"), 2);
}

TEST_F(FormPopupWindowTest, WindowGoneDeletesThroughMessage) {
  class Owner : public FormPopupOwner {
   public:
    // The owner must let go here: if held kept its pointer, Own would delete the pop-up a second
    // time.
    void OnPopupDeleting(FormPopupWindow* popup) override {
      EXPECT_EQ(popup, held.get());
      (void)held.release();  // the pop-up deletes itself
    }
    Own<TestPopup> held;
  } owner;
  owner.held = MakePopup();
  owner.held->SetOwner(&owner);
  const FormPopupWindow* gone = owner.held.get();
  static_cast<RecordingPortWindow*>(owner.held->GetPlatformWindow())->listener_->OnWindowGone();
  // The pop-up outlives the event, since its own listener method is still running at that point;
  // the deletion waits for the message that RunDue delivers.
  EXPECT_EQ(deleted_, 0);
  RunDue();
  EXPECT_EQ(deleted_, 1);
  EXPECT_EQ(owner.held, nullptr);
  EXPECT_FALSE(Subscribed(gone));
}

TEST_F(FormPopupWindowTest, PlacementAroundTheWidget) {
  struct Case {
    PixelRect work;
    // Position and widget height are in document units and are scaled by the percentage; the
    // pop-up's width and height are screen units and are not. At 150 percent, y 100 and height 20
    // give 150 + 30 = 180, while the pop-up stays 100 by 100.
    int32_t scale, doc_x, doc_y, widget_height, width, height;
    // Skips the test whether the wanted height fits below. Above is then taken if it has more
    // room; otherwise the pop-up stays below and gets the whole room there, as in the row where 30
    // becomes 320 - 120 = 200.
    bool force;
    PixelRect expected;
  };
  // The choice compares the room above the widget with the room below it. In the second row the
  // widget spans y 260 to 280, leaving 260 above and 40 below; 200 does not fit below, so the
  // pop-up starts at 260 - 200 = 60. Equal room counts as below.
  const Case cases[] = {
      // Fits below.
      {{0, 0, 240, 320}, 100, 10, 100, 20, 100, 100, false, {10, 120, 100, 100}},
      // Near the bottom with more room above: above.
      {{0, 0, 240, 320}, 100, 10, 260, 20, 100, 200, false, {10, 60, 100, 200}},
      // Even above too small: the room above, from the top.
      {{0, 0, 240, 320}, 100, 10, 180, 20, 100, 200, false, {10, 0, 100, 180}},
      // No more room above than below: below, cut to the room there.
      {{0, 0, 240, 320}, 100, 10, 150, 20, 100, 200, false, {10, 170, 100, 150}},
      // Never less than 40 high.
      {{0, 0, 240, 60}, 100, 10, 30, 20, 100, 200, false, {10, 0, 100, 40}},
      // Forced: as if it did not fit below.
      {{0, 0, 240, 320}, 100, 10, 250, 20, 100, 30, true, {10, 220, 100, 30}},
      {{0, 0, 240, 320}, 100, 10, 100, 20, 100, 30, true, {10, 120, 100, 200}},
      // Too far right: moved left to end at the edge, never left of it.
      {{0, 0, 240, 320}, 100, 200, 100, 20, 100, 50, false, {140, 120, 100, 50}},
      {{0, 0, 240, 320}, 100, 200, 100, 20, 300, 50, false, {0, 120, 300, 50}},
      // 150 percent: 20 units high at y 100 open at screen y 180.
      {{0, 0, 480, 640}, 150, 10, 100, 20, 100, 100, false, {15, 180, 100, 100}},
      {{0, 0, 480, 640}, 100, 10, 560, 40, 200, 300, false, {10, 260, 200, 300}},
      {{0, 0, 480, 640}, 100, 400, 300, 40, 200, 600, false, {280, 340, 200, 300}},
      {{0, 0, 480, 640}, 100, 10, 600, 20, 200, 600, false, {10, 0, 200, 600}},
      {{0, 0, 480, 640}, 200, 10, 200, 20, 200, 100, false, {20, 440, 200, 100}},
  };
  for (const Case& c : cases) {
    placement_.work_area = c.work;
    view_.scale_percent = c.scale;
    ProbeWidget widget;
    widget.SetDocumentView(&view_);
    widget.SetRect(PixelRect{0, 0, 60, c.widget_height}, false);
    widget.SetDocumentPosition(c.doc_x, c.doc_y);
    Own<TestPopup> popup = MakePopup();
    PixelRect out;
    popup->ComputeRect(&out, &widget, c.width, c.height, c.force);
    EXPECT_EQ(Text(out), Text(c.expected)) << "doc y " << c.doc_y << " height " << c.height << " scale " << c.scale;
  }
}

TEST_F(FormPopupWindowTest, BoundWidgetsHostViewportAndScrolling) {
  Binding binding;
  binding.doc_x = 30;
  binding.doc_y = 200;
  ProbeWidget widget;
  widget.SetDocumentView(&view_);
  widget.SetRect(PixelRect{0, 0, 60, 20}, false);
  widget.SetDocumentPosition(5, 5);
  widget.SetBinding(&binding);
  view_.translation_x = 10;
  view_.translation_y = 50;
  node_.origin_x = 3;
  node_.origin_y = 7;
  Own<TestPopup> popup = MakePopup();
  PixelRect out;
  popup->ComputeRect(&out, &widget, 50, 40, false);
  EXPECT_EQ(binding.updates, 1);
  // The binding's position wins over the widget's own 5,5. Scrolling is subtracted and the node's
  // origin added: x is 30 - 10 + 3 = 23, and y is 200 - 50 + 7 = 157, plus the widget's height of
  // 20.
  EXPECT_EQ(Text(out), Text(PixelRect{23, 177, 50, 40}));
  // The host's own viewport rules where it has one.
  placement_.has_viewport = true;
  placement_.viewport = PixelRect{0, 100, 240, 100};
  popup->ComputeRect(&out, &widget, 50, 40, false);
  // The viewport ends at y 200, leaving 23 below the widget and 157 - 100 = 57 above it. A height
  // of 40 fits above, so the top is 157 - 40 = 117.
  EXPECT_EQ(Text(out), Text(PixelRect{23, 117, 50, 40}));
  widget.SetBinding(nullptr);
}

}  // namespace
