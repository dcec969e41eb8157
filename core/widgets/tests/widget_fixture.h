// A core with the console, preference and widgets modules on a manual
// clock, an input router, and widgets that count what they are told.
#pragma once

#include <gtest/gtest.h>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/modules/module_slots.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/testing/recording_widget_view.h"

namespace widgets_test {

// A widget that takes focus and counts its hooks.
class ProbeWidget : public UiControl {
 public:
  // The counter is the caller's and must outlive the widget, because the destructor writes through
  // it; null means nobody counts. The focusable flag is set here, so a widget that must stay out
  // of focus has to clear it afterwards.
  explicit ProbeWidget(int* deleted = nullptr) : deleted_(deleted) { SetFlag(FLAG_FOCUSABLE, true); }
  ~ProbeWidget() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  void OnResized(int32_t, int32_t) override { ++resized; }
  void OnDocumentPositionChanged() override { ++position_changed; }
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t) override {
    ++downs;
    last_point = point;
    last_button = button;
  }
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t) override {
    ++ups;
    last_point = point;
    last_button = button;
  }
  // Only this hook also runs the UiControl version; the other overrides replace it and do no more
  // than record.
  void OnPointerEnter(WidgetPoint point) override {
    ++enters;
    UiControl::OnPointerEnter(point);
  }
  void OnPointerLeave() override { ++leaves; }
  void OnTimer() override { ++timer_ticks; }
  // Both answers start at 0, so a probe declines pans until a test sets the field for that
  // direction.
  int32_t CanPan(bool vertical) override { return vertical ? can_pan_vertical : can_pan_horizontal; }
  int32_t OnPan(int32_t delta, bool, int32_t) override {
    pan_delta += delta;
    return 1;
  }
  // Lines are added up even when the wheel is declined, so a test can tell a widget that was asked
  // and refused from one that was never asked.
  int32_t OnWheel(int32_t lines, int32_t) override {
    wheel_lines += lines;
    return takes_wheel ? 1 : 0;
  }
  // A running balance, not a count: gaining focus gives 1, and losing it again brings it back to
  // 0.
  void OnFocusChanged(bool gained, int32_t) override { focus_changes += gained ? 1 : -1; }
  // Paints its id as a fill, so the order of painting shows.
  void PaintContent(ControlPainterSet*, const PixelRect& rect) override {
    if (GetView() != nullptr) GetView()->SetColor(paint_id);
    (void)rect;
  }

  int resized = 0, position_changed = 0, downs = 0, ups = 0, enters = 0, leaves = 0, timer_ticks = 0;
  int focus_changes = 0;
  int32_t can_pan_vertical = 0, can_pan_horizontal = 0, pan_delta = 0, wheel_lines = 0;
  bool takes_wheel = false;
  uint32_t paint_id = 0;
  WidgetPoint last_point;
  // Stays -1 until the first press or release, so button 0 can be told from no button at all.
  int32_t last_button = -1;

 private:
  int* deleted_;
};

class ListenerLog : public UiControlListener {
 public:
  void OnEnabledChanged(UiControl*, bool enabled) override { log.Add("OnEnabledChanged", enabled); }
  // Both coordinates share one log value: x 12 and y 34 are logged as 12034. This can be read back
  // only while y lies between 0 and 999.
  void OnMouse(UiControl*, int32_t index, int32_t x, int32_t y, int32_t button, int32_t pressed,
               int32_t click_count) override {
    log.Add("OnMouse", index, x * 1000 + y, button, pressed, click_count);
  }
  void OnPointerLeave(UiControl*) override { log.Add("OnPointerLeave"); }
  bool OnContextMenu(UiControl*, int32_t index, int32_t x, int32_t y) override {
    log.Add("OnContextMenu", index, x, y);
    return true;
  }
  ViewCallLog log;
};

class WidgetFixture : public CoreFixture {
 protected:
  // The modules are installed before InitCore, and the view factory is handed over once that has
  // succeeded. A failed ASSERT leaves this function at once, so the wiring below it is not done.
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    widgets_.SetViewFactory(&factory_);
    // These are plain pointers to members of the fixture, which keeps owning them. Tests swap
    // window_side_.window to change or remove the window that the widgets see.
    factory_.window_side = &window_side_;
    window_side_.window = &window_;
    view_.node = &node_;
    view_.window_side = &window_side_;
  }
  void TearDown() override {
    CoreFixture::TearDown();
  }
  // A root attached to the view, with its children.
  template <class T = ProbeWidget>
  T* MakeChild(UiControl* parent, const PixelRect& rect) {
    Own<T> child;
    EXPECT_EQ(CreateWidget(&child), STATUS_OK);
    // Ownership passes to the tree here, and the returned pointer is only borrowed. A test may
    // still delete the child early, since a dying widget unlinks itself from its parent.
    T* raw = child.release();
    parent->AddChild(raw);
    raw->SetRect(rect, false);
    return raw;
  }

  // Members are destroyed in reverse order, so the router outlives the modules and the view parts
  // declared below it.
  InputRouter router_;
  ConsoleModule console_;
  PrefModule prefs_;
  WidgetsModule widgets_;
  RecordingViewFactory factory_;
  RecordingWindowSide window_side_;
  RecordingViewNode node_;
  RecordingWidgetView view_;
  PortWindow window_;
};

}  // namespace widgets_test
