// A document view's pointer input as the page receives it: click counts
// that cycle, panning past 5 pixels, the right button for scripts or for
// the context menu, and the wheel by the view's input state.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/pages/interactive/document_view_input_listener.h"

namespace {

// Plays the view's host for the listener: it answers questions from the public flags a test sets
// and writes the calls it receives into log as short texts, in order of arrival.
// RememberTappedLink, ClearDragSelection, ClearDoubleClickWord and ForgetCapturedFormElement leave
// no entry, so an expected log says nothing about them.
class HostLog : public ViewInputHost {
 public:
  bool HasPage() override { return page; }
  bool AcceptsInput() override { return accepts; }
  bool PansOnDrag() override { return pans; }
  // Reading the flag also clears it, so one change is reported to the first caller and later ones
  // get false.
  bool TakePointerContext() override { return std::exchange(contextChanges, false); }
  void TellHostPointerEntered() override { Log("entered"); }
  void ResetPointer() override { Log("reset"); }
  bool WindowFlag(uint32_t flag) override { return (windowFlags & flag) != 0; }
  bool AllowsScriptRightClicks() override { return rightClicks; }
  bool IsInFrameset() override { return frameset; }
  void ActivateFrameOfPage() override { Log("activate frame"); }
  bool IsOnLink(const ViewPoint&) override { return onLink; }
  void RememberTappedLink(const ViewPoint&) override {}
  void WindowDoubleClick(const ViewPoint&) override { Log("window double"); }
  void UpdateSelectionDisplay(int32_t kind) override { Log("select " + std::to_string(kind)); }
  void ClearDragSelection() override {}
  void PointerAction(int32_t code, const ViewPoint&) override {
    Log("action " + std::to_string(code));
  }
  void ClearDoubleClickWord() override {}
  void MouseDown(const ViewPoint&, int32_t button, int32_t count) override {
    Log("down " + std::to_string(button) + " x" + std::to_string(count));
  }
  void MouseUp(const ViewPoint&, int32_t button, int32_t count) override {
    Log("up " + std::to_string(button) + " x" + std::to_string(count));
  }
  void MouseMove(const ViewPoint& point, bool) override {
    Log("move " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  void MouseWheel(const ViewPoint&, int32_t delta, bool vertical) override {
    Log(std::string("wheel ") + (vertical ? "v " : "h ") + std::to_string(delta));
  }
  // A true answer claims the button for the control. The call is logged only then, so a plain
  // question about a point without a control does not show up in the expected logs.
  bool GiveRightButtonToControl(const ViewPoint&, bool press) override {
    if (onControl) Log(press ? "control press" : "control release");
    return onControl;
  }
  bool IsOnPlugin(const ViewPoint&) override { return onPlugin; }
  void RequestContextMenu(const ViewPoint&) override { Log("menu"); }
  void ScrollViewBy(int32_t dx, int32_t dy) override {
    Log("pan " + std::to_string(dx) + "," + std::to_string(dy));
  }
  void InvokeAction(int32_t action) override { Log("invoke " + std::to_string(action)); }
  void PostWindowMessage(int32_t message, int32_t word) override {
    Log("post " + std::to_string(message) + " " + std::to_string(word));
  }
  void SetZoom(int32_t percent) override { Log("zoom " + std::to_string(percent)); }
  // Works like the control case above: true means the open list used the wheel, and only that is
  // logged.
  bool ScrollOpenList(int32_t delta) override {
    if (openList) Log("list " + std::to_string(delta));
    return openList;
  }
  void ForgetCapturedFormElement() override {}

  void Log(const std::string& entry) { log.push_back(entry); }
  // Hands over the entries and leaves the log empty, so each check sees just what happened since
  // the one before.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  bool page = true, accepts = true, pans = true, rightClicks = false, frameset = false;
  // The next context taken is a change.
  bool contextChanges = false;
  bool onLink = false, onControl = false, onPlugin = false, openList = false;
  uint32_t windowFlags = 0;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(DocumentViewInputTest, ClickCountsCycleOneToFour) {
  HostLog host;
  DocumentViewInputListener listener(&host);
  // The cycle is (n - 1) % 4 + 1, so 5 and 9 both give 1. For 0 that formula would give 0 in C++,
  // which is why 0 is checked apart below.
  const int32_t kept[] = {1, 2, 3, 4, 1, 2, 3, 4, 1};
  for (int32_t n = 1; n <= 9; ++n) {
    EXPECT_EQ(DocumentViewInputListener::CycleClickCount(n), kept[n - 1]) << n;
  }
  EXPECT_EQ(DocumentViewInputListener::CycleClickCount(0), 1);
  // A fifth press reaches the page as a single one, and a double press
  // sends its own action first.
  listener.OnButtonDown({10, 10}, POINTER_BUTTON_LEFT, 5, 0);
  EXPECT_EQ(host.Take(), (Log{"down 0 x1"}));
  listener.OnButtonDown({10, 10}, POINTER_BUTTON_LEFT, 2, 0);
  EXPECT_EQ(host.Take(), (Log{"action 29", "down 0 x2"}));
  EXPECT_FALSE(listener.singlePress);
  // Three presses select by clicks where the window asks for it.
  host.windowFlags = 0x8;
  // The count of 3 alone is not what selects: the flag set above is needed too. The selection
  // comes before the page's own press, as the action does for a double press.
  listener.OnButtonDown({10, 10}, POINTER_BUTTON_LEFT, 3, 0);
  EXPECT_EQ(host.Take(), (Log{"select 2", "down 0 x3"}));
  // The event is current only while it is being handled and is cleared by the time the call
  // returns.
  EXPECT_EQ(listener.currentInputEvent, INPUT_EVENT_NONE);
}

TEST(DocumentViewInputTest, APressThatMovesMoreThanFivePixelsPans) {
  HostLog host;
  DocumentViewInputListener listener(&host);
  listener.OnButtonDown({100, 100}, POINTER_BUTTON_LEFT, 1, 0);
  // This move is 3 across and 5 down from the press. The straight distance is about 5.8, so the
  // limit holds for each axis by itself and 5 is still within it.
  listener.OnPointerMove({103, 105}, 0);
  // Now 12 down from the press, so panning starts. The pan is the last point minus the new one,
  // not measured from the press: 103 - 100 = 3 and 105 - 112 = -7. The next move gives 112 - 120 =
  // -8.
  listener.OnPointerMove({100, 112}, 0);
  listener.OnPointerMove({100, 120}, 0);
  listener.OnButtonUp(POINTER_BUTTON_LEFT, 0);
  // The first move stays within 5 px; then the view follows the finger and
  // the release goes nowhere.
  EXPECT_EQ(host.Take(), (Log{"down 0 x1", "move 103,105", "pan 3,-7", "pan 0,-8"}));
  // A press that does not move is a click.
  listener.OnButtonDown({50, 50}, POINTER_BUTTON_LEFT, 1, 0);
  listener.OnButtonUp(POINTER_BUTTON_LEFT, 0);
  EXPECT_EQ(host.Take(), (Log{"down 0 x1", "up 0 x1"}));
  // Where dragging does not pan, the same drag points at the page all the
  // way and its release reaches it.
  host.pans = false;
  listener.OnButtonDown({100, 100}, POINTER_BUTTON_LEFT, 1, 0);
  listener.OnPointerMove({100, 120}, 0);
  listener.OnButtonUp(POINTER_BUTTON_LEFT, 0);
  EXPECT_EQ(host.Take(), (Log{"down 0 x1", "move 100,120", "up 0 x1"}));
}

TEST(DocumentViewInputTest, TheRightButtonReachesScriptsOnlyWhereAllowed) {
  // Each row is one right press and release at the same point. The menu belongs to the release,
  // after anything the page receives. A plug-in sees the press but not the release, and a form
  // control that takes the button leaves no menu at all.
  struct Row {
    const char* what;
    bool allowed, on_plugin, on_control;
    Log expected;
  } rows[] = {
      {"not allowed: the menu", false, false, false, {"menu"}},
      {"allowed: press, release, then the menu", true, false, false,
       {"down 1 x1", "up 1 x1", "menu"}},
      {"a plug-in gets the press anyway", false, true, false, {"down 1 x1", "menu"}},
      {"a form control takes both", false, false, true, {"control press", "control release"}},
  };
  // Host and listener are new for each row, so no button state carries over.
  for (const Row& row : rows) {
    HostLog host;
    host.rightClicks = row.allowed;
    host.onPlugin = row.on_plugin;
    host.onControl = row.on_control;
    DocumentViewInputListener listener(&host);
    listener.OnButtonDown({5, 5}, POINTER_BUTTON_RIGHT, 1, 0);
    listener.OnButtonUp(POINTER_BUTTON_RIGHT, 0);
    EXPECT_EQ(host.Take(), row.expected) << row.what;
  }
  // In a frameset the press makes the page's frame the active one.
  HostLog host;
  host.frameset = true;
  DocumentViewInputListener listener(&host);
  listener.OnButtonDown({5, 5}, POINTER_BUTTON_RIGHT, 1, 0);
  // Right clicks are not allowed to scripts here, so the page gets no press, and the menu does not
  // appear before the release.
  EXPECT_EQ(host.Take(), (Log{"activate frame"}));
  // With the left button down as well, no menu.
  listener.OnButtonDown({5, 5}, POINTER_BUTTON_LEFT, 1, 0);
  // The right button is still held from the press above, so this release would bring the menu if
  // the left one were up.
  listener.OnButtonUp(POINTER_BUTTON_RIGHT, 0);
  EXPECT_EQ(host.Take(), (Log{"down 0 x1"}));
}

TEST(DocumentViewInputTest, TheWheelScrollsStepsThroughHistoryOrZooms) {
  // An open list comes first. In the history state a delta of 0 falls on the same side as a
  // positive one and gives 43, a negative one 44. Zoom applies to the vertical wheel only; the
  // horizontal one still scrolls. The posted word is 10 for a delta of -1, and for 1 it is 65526,
  // which is -10 in 16 bits (65536 - 10).
  struct Row {
    uint32_t state;
    int32_t delta;
    bool vertical;
    bool open_list;
    Log expected;
  } rows[] = {
      {0, 3, true, false, {"wheel v 3"}},
      {0, -2, false, false, {"wheel h -2"}},
      {VIEW_INPUT_HISTORY, 0, true, false, {"invoke 43"}},
      {VIEW_INPUT_HISTORY, -1, true, false, {"invoke 44"}},
      {VIEW_INPUT_ZOOM, -1, true, false, {"post 147 10"}},
      {VIEW_INPUT_ZOOM, 1, true, false, {"post 147 65526"}},
      {VIEW_INPUT_ZOOM, 1, false, false, {"wheel h 1"}},
      {0, 4, true, true, {"list 4"}},
  };
  for (const Row& row : rows) {
    HostLog host;
    host.openList = row.open_list;
    DocumentViewInputListener listener(&host);
    EXPECT_EQ(listener.OnWheel(row.delta, row.vertical, row.state), 1);
    EXPECT_EQ(host.Take(), row.expected);
  }
  HostLog host;
  host.page = false;
  DocumentViewInputListener listener(&host);
  // Without a page the wheel is not taken. The next check of the log also shows that this call
  // left no entry.
  EXPECT_EQ(listener.OnWheel(1, true, 0), 0);
  // The middle press with the zoom bit resets the zoom.
  host.page = true;
  // The zoom is reset in addition to the press, not in its place: the page gets the button first.
  listener.OnButtonDown({1, 1}, POINTER_BUTTON_MIDDLE, 1, VIEW_INPUT_ZOOM);
  EXPECT_EQ(host.Take(), (Log{"down 2 x1", "zoom 100"}));
}

}  // namespace

// HostLog and Log can be used here, outside the unnamed namespace, because its names are visible
// in the rest of the same source file.
TEST(DocumentViewInputTest, TheHostHearsOnceWhenAMoveBringsThePointerIntoTheView) {
  HostLog host;
  DocumentViewInputListener listener(&host);
  host.contextChanges = true;
  listener.OnPointerMove({10, 10}, 0);
  // The first move already took the change, so this one goes to the page without a second notice.
  listener.OnPointerMove({12, 10}, 0);
  EXPECT_EQ(host.Take(), (Log{"entered", "move 10,10", "move 12,10"}));
  // A press takes the context without telling the host.
  host.contextChanges = true;
  listener.OnButtonDown({12, 10}, POINTER_BUTTON_LEFT, 1, 0);
  EXPECT_EQ(host.Take(), (Log{"down 0 x1"}));
  // The flag is down although nothing was logged for it, so a move after this press would not
  // report an entry either.
  EXPECT_FALSE(host.contextChanges);
}

TEST(DocumentViewInputTest, AResetDropsATrackedPressSoLaterMovesPointAgain) {
  HostLog host;
  DocumentViewInputListener listener(&host);
  listener.OnButtonDown({100, 100}, POINTER_BUTTON_LEFT, 1, 0);
  listener.OnPointerReset();
  // With panning on and the press still tracked, these 20 pixels would be logged as a pan of
  // 0,-20. A plain move shows that the reset ended the press, though no release ever came.
  listener.OnPointerMove({100, 120}, 0);
  EXPECT_EQ(host.Take(), (Log{"down 0 x1", "reset", "move 100,120"}));
}
