// The widget host: making it, focus moves with wrap, pans before widgets,
// wheel, default buttons, the scrollbar-colour preference and painting.
#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/host/push_button_look.h"
#include "core/widgets/host/widget_container.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Sets up a host of 240 by 80 over the fixture's window, then drives it from outside and checks
// what reached the widgets. Input and paint calls enter through the listeners held by the
// recording view node, while numbered actions enter through HandleInputAction by way of Act.
// Results are read from the call logs of the recording node and view, and from the counters that
// each probe widget keeps. Widgets hang under root_, which belongs to host_ and is of no use once
// the host has gone and the message loop has run.
constexpr int32_t FOCUS_NEXT = 4;
constexpr int32_t FOCUS_PREVIOUS = 5;
constexpr int32_t CLICK_DEFAULT_BUTTON = 30;

// Reports the push button kind and also implements PushButtonLook. Its fields are public so that a
// test can preset a style and later see whether the host replaced it.
class ButtonDouble : public ProbeWidget, public PushButtonLook {
 public:
  int32_t GetKind() const override { return WIDGET_KIND_PUSH_BUTTON; }
  int32_t GetButtonStyle() override { return style; }
  void SetButtonStyle(int32_t new_style, bool) override { style = new_style; }
  bool IsDefaultButton() override { return is_default; }
  int32_t style = 0;
  bool is_default = false;
};

class ControlHostTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    host_ = MakeOwn<ControlHost>();
    // A fatal failure here leaves root_ null, but gtest then skips the test body, so no test runs
    // without a host.
    ASSERT_EQ(host_->Init(PixelRect{5, 6, 240, 80}, &window_, nullptr), STATUS_OK);
    root_ = host_->GetRoot();
  }
  void TearDown() override {
    // The host goes before the base fixture is torn down, because it was initialised with the
    // fixture's window.
    host_.reset();
    WidgetFixture::TearDown();
  }
  bool Act(int32_t id) {
    InputCommand action(id, 0);
    return host_->HandleInputAction(&action);
  }
  Own<ControlHost> host_;
  UiControl* root_ = nullptr;
};

TEST_F(ControlHostTest, InitPlacesTheNodeAndSizesTheRoot) {
  RecordingViewNode* node = factory_.last_node;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->log.Last("SetPosition")->a, 5);
  EXPECT_EQ(node->log.Last("SetSize")->a, 240);
  EXPECT_EQ(node->log.Last("Show")->a, 1);
  EXPECT_EQ(node->text_input, widgets_.TextInput());
  // The node's target and the root's target are separate links, and both have the host as their
  // parent.
  EXPECT_EQ(node->GetInputTarget()->GetParentTarget(), host_.get());
  EXPECT_EQ(root_->GetInputTarget()->GetParentTarget(), host_.get());
  PixelRect rect;
  root_->GetRect(&rect);
  EXPECT_EQ(rect.width, 240);
  EXPECT_EQ(rect.height, 80);
  EXPECT_EQ(root_->GetHost(), host_.get());
  EXPECT_STREQ(host_->GetShortcutSectionName(), "Widget Container");
}

TEST_F(ControlHostTest, AViewNodeThatCannotBeMadeFailsInitWithNothingMade) {
  factory_.node_status = STATUS_ERROR;
  // SetUp has already made a host and left its view here. Clearing the pointer lets the last check
  // prove that the failed Init made no view.
  factory_.last_view = nullptr;
  ControlHost host;
  EXPECT_EQ(host.Init(PixelRect{0, 0, 10, 10}, &window_, nullptr), STATUS_ERROR);
  EXPECT_EQ(host.GetRoot(), nullptr);
  EXPECT_EQ(host.GetDocumentView(), nullptr);
  EXPECT_EQ(factory_.last_view, nullptr);
}

TEST_F(ControlHostTest, InitOutOfMemoryAnswersMinus2AndLeavesNothing) {
  // Each pass builds its own host, so the failing allocation may hit the host object itself, which
  // gives null, or something inside Init, which must report STATUS_NO_MEMORY.
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<ControlHost> host = MakeOwn<ControlHost>();
    if (host == nullptr) return;
    const Status status = host->Init(PixelRect{0, 0, 50, 50}, &window_, nullptr);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(host->GetRoot(), nullptr);
    } else {
      EXPECT_NE(host->GetRoot(), nullptr);
    }
    host.reset();
    // The root is deleted one message after its host, so the loop is run here to finish that
    // deletion within the same pass.
    RunDue();
  });
  // Without this count, a sweep that made no allocation fail would pass unnoticed.
  EXPECT_GT(failures, 2u);
}

TEST_F(ControlHostTest, FocusMovesWrapAtBothEndsAndSkipHiddenBranches) {
  ProbeWidget* a = MakeChild(root_, PixelRect{0, 0, 10, 10});
  ProbeWidget* group = MakeChild(root_, PixelRect{0, 20, 50, 10});
  // The group itself is no focus stop. Its child is left alone, so only the hidden parent keeps
  // the child out of the focus order.
  group->SetFlag(UiControl::FLAG_FOCUSABLE, false);
  ProbeWidget* hidden_child = MakeChild(group, PixelRect{0, 0, 5, 5});
  ProbeWidget* b = MakeChild(root_, PixelRect{0, 40, 10, 10});
  ProbeWidget* c = MakeChild(root_, PixelRect{0, 60, 10, 10});
  group->SetVisible(false);
  (void)hidden_child;

  struct Step {
    int32_t action;
    UiControl* expected;
  } steps[] = {
      {FOCUS_NEXT, a},      // nothing focused: from the start
      {FOCUS_NEXT, b},      // the hidden group's child is skipped
      {FOCUS_NEXT, c},      {FOCUS_NEXT, a},  // wraps to the first
      {FOCUS_PREVIOUS, c},  // wraps to the last
      {FOCUS_PREVIOUS, b},  {FOCUS_PREVIOUS, a},
  };
  // The steps form a chain: each one starts from the focus that the step before it left.
  for (const Step& step : steps) {
    EXPECT_TRUE(Act(step.action));
    EXPECT_EQ(UiControl::GetFocusedWidget(), step.expected);
  }
  // The last step moved the focus to this widget by action, not by pointer, and such a move sets
  // the keyboard cue.
  EXPECT_NE(a->GetFlags() & UiControl::FLAG_KEYBOARD_CUE, 0u);
}

TEST_F(ControlHostTest, WithNoFocusableWidgetTheFocusActionsAreHandledAndFocusStays) {
  ProbeWidget* plain = MakeChild(root_, PixelRect{0, 0, 10, 10});
  plain->SetFlag(UiControl::FLAG_FOCUSABLE, false);
  EXPECT_TRUE(Act(FOCUS_NEXT));
  EXPECT_TRUE(Act(FOCUS_PREVIOUS));
  EXPECT_EQ(router_.KeyboardTarget(), nullptr);
  // Other action numbers are refused, so the true answers above are specific to the focus actions.
  EXPECT_FALSE(Act(0));
  EXPECT_FALSE(Act(3));
}

TEST_F(ControlHostTest, APressThePanTakesNeverReachesTheWidgets) {
  ProbeWidget* a = MakeChild(root_, PixelRect{0, 0, 100, 50});
  RecordingWidgetView* view = factory_.last_view;
  view->takes_pan = true;
  EXPECT_TRUE(factory_.last_node->input_listener->OnPointerDown(10, 10, 0, 1));
  EXPECT_EQ(a->downs, 0);
  // Other buttons are never taken for panning.
  factory_.last_node->input_listener->OnPointerDown(10, 10, 2, 1);
  EXPECT_EQ(a->downs, 1);
  factory_.last_node->input_listener->OnPointerUp(10, 10, 2);
  EXPECT_EQ(a->ups, 1);

  view->takes_pan = false;
  factory_.last_node->input_listener->OnPointerDown(10, 10, 0, 1);
  EXPECT_EQ(a->downs, 2);
  // Button 0 was pressed twice, once taken and once declined, which makes two calls. The press of
  // button 2 did not ask the view at all.
  EXPECT_EQ(view->log.CountOf("BeginPan"), 2);
}

TEST_F(ControlHostTest, APointerMovePansTheFirstWidgetThatCanPan) {
  MakeChild(root_, PixelRect{0, 0, 10, 10});
  ProbeWidget* list = MakeChild(root_, PixelRect{0, 20, 10, 10});
  list->can_pan_vertical = 1;
  // The pointer at (3, 3) is over the first child, not the list, so the pan target depends on
  // which widget can pan and not on what lies under the pointer.
  factory_.last_node->input_listener->OnPointerMove(3, 3);
  EXPECT_EQ(factory_.last_view->last_pan_target, list->GetInputTarget());
  list->can_pan_vertical = 0;
  factory_.last_node->input_listener->OnPointerMove(3, 3);
  // The ability to pan is asked again on each move, and the root is the fallback when no child has
  // it.
  EXPECT_EQ(factory_.last_view->last_pan_target, root_->GetInputTarget());
}

TEST_F(ControlHostTest, TheWheelGoesToTheHoverWidgetThenTheFocusedOne) {
  ProbeWidget* hover = MakeChild(root_, PixelRect{0, 0, 10, 10});
  ProbeWidget* focused = MakeChild(root_, PixelRect{0, 20, 10, 10});
  focused->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  factory_.last_node->input_listener->OnPointerMove(3, 3);
  ASSERT_EQ(*GetHoverSlot(), hover);
  // Neither widget takes the wheel, so both see the 2 lines and the answer is false.
  EXPECT_FALSE(factory_.last_node->input_listener->OnWheel(2, 0));
  EXPECT_EQ(hover->wheel_lines, 2);
  EXPECT_EQ(focused->wheel_lines, 2);
  hover->takes_wheel = true;
  EXPECT_TRUE(factory_.last_node->input_listener->OnWheel(1, 0));
  // The hover widget took this turn, so the focused one still holds the 2 from before.
  EXPECT_EQ(focused->wheel_lines, 2);
}

TEST_F(ControlHostTest, DefaultButtonsFollowFocusAndSkipHiddenBranches) {
  Own<ButtonDouble> made;
  ASSERT_EQ(CreateWidget(&made), STATUS_OK);
  // The tree owns the button once it is added. Releasing it also empties the holder for the second
  // button.
  ButtonDouble* ok = made.release();
  root_->AddChild(ok);
  ok->SetRect(PixelRect{0, 0, 20, 10}, false);
  ok->is_default = true;
  ASSERT_EQ(CreateWidget(&made), STATUS_OK);
  ButtonDouble* cancel = made.release();
  root_->AddChild(cancel);
  cancel->SetRect(PixelRect{30, 0, 20, 10}, false);

  host_->UpdateDefaultButtons();
  // With no button focused, the one that calls itself default gets style 1.
  EXPECT_EQ(ok->style, 1);
  EXPECT_EQ(cancel->style, 0);
  EXPECT_TRUE(Act(CLICK_DEFAULT_BUTTON));

  cancel->GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  host_->UpdateDefaultButtons();
  // A focused push button takes the default look away from the button that calls itself default.
  EXPECT_EQ(ok->style, 0);
  EXPECT_EQ(cancel->style, 1);

  // Buttons of another style keep it.
  ok->style = 5;
  host_->UpdateDefaultButtons();
  EXPECT_EQ(ok->style, 5);

  ProbeWidget* group = MakeChild(root_, PixelRect{0, 20, 50, 20});
  ok->RemoveFromParent();
  group->AddChild(ok);
  group->SetVisible(false);
  // Back to a plain style, so that the refusal below can be put down to the hidden group. The
  // visible, focused cancel button does not stand in, as it is not a default button.
  ok->style = 0;
  EXPECT_FALSE(Act(CLICK_DEFAULT_BUTTON));

  host_->SetDefaultButtonsEnabled(false);
  cancel->style = 0;
  host_->UpdateDefaultButtons();
  // The focused button would have received style 1 here, as it did earlier, if default buttons
  // were still enabled.
  EXPECT_EQ(cancel->style, 0);
}

TEST_F(ControlHostTest, OnlyTheScrollbarColourPreferenceRepaintsTheWidgets) {
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  RecordingWidgetView* view = factory_.last_view;
  view->log.Clear();
  // The neighbouring preference is written first, to show that a change within the same group is
  // not enough to repaint.
  ASSERT_EQ(display->WriteInt(DISPLAY_PREF_SCROLLBAR_COLORS + 1, 0), STATUS_OK);
  EXPECT_EQ(view->log.CountOf("InvalidateDocRect"), 0);
  ASSERT_EQ(display->WriteInt(DISPLAY_PREF_SCROLLBAR_COLORS, 1), STATUS_OK);
  EXPECT_EQ(view->log.CountOf("InvalidateDocRect"), 1);
}

TEST_F(ControlHostTest, PaintingTranslatesToTheNodesOriginAndPaintsTheTree) {
  ProbeWidget* a = MakeChild(root_, PixelRect{10, 10, 20, 20});
  a->paint_id = 3;
  factory_.last_node->origin_x = 7;
  factory_.last_node->origin_y = 8;
  RecordingWidgetView* view = factory_.last_view;
  view->log.Clear();
  EXPECT_TRUE(factory_.last_node->paint_listener->Prepare());
  factory_.last_node->paint_listener->Paint(PixelRect{0, 0, 240, 80}, nullptr, 1, 2);
  const ViewCall* through = view->log.Last("BeginPaintThrough");
  ASSERT_NE(through, nullptr);
  // The node's origin and the offset passed to Paint add up: 7 + 1 = 8 across and 8 + 2 = 10 down.
  EXPECT_EQ(through->a, 8);
  EXPECT_EQ(through->b, 10);
  // The colour 3 is the child's paint_id, which shows that painting went below the root.
  EXPECT_EQ(view->log.Last("SetColor")->a, 3);
  EXPECT_EQ(view->log.CountOf("EndPaintThrough"), 1);
  const ViewCall* clip = view->log.Last("BeginClipping");
  EXPECT_EQ(clip->a, 8 + 10);
}

TEST_F(ControlHostTest, TheRootFillsItsBackgroundOnlyWhenTheHostAsks) {
  RecordingWidgetView* view = factory_.last_view;
  root_->SetBackgroundColour(0xFF123456);
  view->log.Clear();
  root_->Paint(PixelRect{0, 0, 240, 80}, 0);
  // Having a background colour is not enough for a fill; the host's switch decides.
  EXPECT_EQ(view->log.CountOf("FillRect"), 0);
  host_->SetFillRootBackground(true);
  root_->Paint(PixelRect{0, 0, 240, 80}, 0);
  EXPECT_EQ(view->log.Last("SetColor")->a, 0x123456);
  EXPECT_EQ(view->log.CountOf("FillRect"), 1);
}

TEST_F(ControlHostTest, TheRootOutlivesItsHostByOneMessage) {
  int deleted = 0;
  auto* child = new ProbeWidget(&deleted);
  root_->AddChild(child);
  host_.reset();
  EXPECT_EQ(deleted, 0);
  // This must run before the test ends, since the child's destructor writes to the local counter.
  RunDue();
  EXPECT_EQ(deleted, 1);
}

}  // namespace
}  // namespace widgets_test
