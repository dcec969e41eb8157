// DocumentViewInputListener: what a document view's platform view reports
// of pointer buttons, moves and the wheel, turned into the page's pointer
// entries: click counts per button, panning once a press has moved more
// than 5 pixels, the right button for scripts only where the page's
// preference allows it (else a context menu), and the wheel as scrolling,
// history steps or zoom steps by the view's input state.
//
// The page, its window and the view answer through ViewInputHost. Core
// thread only.
#pragma once

#include <cstdint>

#include "core/display/view/document_view.h"

inline constexpr int32_t POINTER_BUTTON_LEFT = 0;
inline constexpr int32_t POINTER_BUTTON_RIGHT = 1;
inline constexpr int32_t POINTER_BUTTON_MIDDLE = 2;

// CurrentInputEvent values.
inline constexpr int32_t INPUT_EVENT_PRESS = 8;
inline constexpr int32_t INPUT_EVENT_RELEASE = 9;
inline constexpr int32_t INPUT_EVENT_MOVE = 11;
inline constexpr int32_t INPUT_EVENT_NONE = 66;

inline constexpr int32_t POINTER_ACTION_DOUBLE_CLICK = 29;
inline constexpr int32_t ACTION_BACK = 43;
inline constexpr int32_t ACTION_FORWARD = 44;
// The window's zoom step message and its two words.
inline constexpr int32_t MSG_ZOOM_STEP = 147;
inline constexpr int32_t ZOOM_STEP_IN = 10;
inline constexpr int32_t ZOOM_STEP_OUT = 65526;
// A press moves this far before it pans.
inline constexpr int32_t PAN_THRESHOLD = 5;

// The view's input state bits.
inline constexpr uint32_t VIEW_INPUT_ZOOM = 0x1;
inline constexpr uint32_t VIEW_INPUT_HISTORY = 0x2;

class ViewInputHost {
 public:
  virtual ~ViewInputHost();
  // A page document is shown (not a frameset, not the window's own).
  virtual bool HasPage() = 0;
  virtual bool AcceptsInput() = 0;
  // Dragging pans the page rather than pointing at it (the window's
  // "Scroll Is Pan").
  virtual bool PansOnDrag() = 0;
  // The input router's pointer context becomes the view's; true when it
  // changed.
  virtual bool TakePointerContext() = 0;
  // The host hears that the pointer entered the view (messages 67, 68).
  virtual void TellHostPointerEntered() = 0;
  // The page drops its drag and selection-press state, clears the link
  // status and looks at what lies under the pointer again.
  virtual void ResetPointer() = 0;
  virtual bool WindowFlag(uint32_t flag) = 0;
  // "Allow script to receive right clicks" for the page's URL.
  virtual bool AllowsScriptRightClicks() = 0;
  virtual bool IsInFrameset() = 0;
  virtual void ActivateFrameOfPage() = 0;
  virtual bool IsOnLink(const ViewPoint& point) = 0;
  virtual void RememberTappedLink(const ViewPoint& point) = 0;
  virtual void WindowDoubleClick(const ViewPoint& point) = 0;
  virtual void UpdateSelectionDisplay(int32_t kind) = 0;
  virtual void ClearDragSelection() = 0;
  virtual void PointerAction(int32_t code, const ViewPoint& point) = 0;
  virtual void ClearDoubleClickWord() = 0;
  virtual void MouseDown(const ViewPoint& point, int32_t button, int32_t count) = 0;
  virtual void MouseUp(const ViewPoint& point, int32_t button, int32_t count) = 0;
  virtual void MouseMove(const ViewPoint& point, bool left_down) = 0;
  virtual void MouseWheel(const ViewPoint& point, int32_t delta, bool vertical) = 0;
  // A form control under the point takes the right press or release.
  virtual bool GiveRightButtonToControl(const ViewPoint& point, bool press) = 0;
  virtual bool IsOnPlugin(const ViewPoint& point) = 0;
  virtual void RequestContextMenu(const ViewPoint& point) = 0;
  virtual void ScrollViewBy(int32_t dx, int32_t dy) = 0;
  virtual void InvokeAction(int32_t action) = 0;
  virtual void PostWindowMessage(int32_t message, int32_t word) = 0;
  virtual void SetZoom(int32_t percent) = 0;
  // The focused form widget is an open list: it scrolls by the delta.
  virtual bool ScrollOpenList(int32_t delta) = 0;
  virtual void ForgetCapturedFormElement() = 0;
};

class DocumentViewInputListener {
 public:
  explicit DocumentViewInputListener(ViewInputHost* host) noexcept : host_(host) {}

  void OnButtonDown(const ViewPoint& point, int32_t button, int32_t count, uint32_t state) noexcept;
  void OnButtonUp(int32_t button, uint32_t state) noexcept;
  void OnPointerMove(const ViewPoint& point, uint32_t state) noexcept;
  // The pointer's state is lost (a capture ended elsewhere): no press is
  // tracked any more.
  void OnPointerReset() noexcept;
  // 1 when a document took the wheel.
  int32_t OnWheel(int32_t delta, bool vertical, uint32_t state) noexcept;

  // The count as it is kept: 1 to 4, a fifth press a single one again.
  static int32_t CycleClickCount(int32_t count) noexcept;

  int32_t currentInputEvent = INPUT_EVENT_NONE;
  ViewPoint lastPoint;
  int32_t lastButton = POINTER_BUTTON_LEFT;
  int32_t clickCounts[3] = {1, 1, 1};
  bool singlePress = true;
  bool pressedOnLink = false;
  bool rightButtonDown = false;
  bool leftButtonDown = false;
  bool bothButtons = false;
  bool panning = false;

 private:
  ViewInputHost* host_;
  ViewPoint pressPoint_;
  bool tracking_ = false;
};
