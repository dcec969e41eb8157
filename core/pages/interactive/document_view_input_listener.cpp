/*
 * Turns raw button, move and wheel reports into calls on the host, keeping the press state between
 * them. A press records the point, click count and held buttons; moves either pan the view or go
 * to the page; the release uses the last recorded point, as it carries none of its own. While the
 * host is called for a button or a plain move, currentInputEvent names the event being handled,
 * and it returns to INPUT_EVENT_NONE afterwards.
 */
#include "core/pages/interactive/document_view_input_listener.h"

#include <cstdlib>

namespace {

// The window's flags the left button reads.
constexpr uint32_t WINDOW_OWN_DOUBLE_CLICK = 0x1;
constexpr uint32_t WINDOW_SELECTS_BY_CLICKS = 0x8;

}  // namespace

ViewInputHost::~ViewInputHost() = default;

// Counts of 4, 5 and 6 give 4, 1 and 2; zero and negative counts give 1.
int32_t DocumentViewInputListener::CycleClickCount(int32_t count) noexcept {
  if (count < 1) return 1;
  return (count - 1) % 4 + 1;
}

void DocumentViewInputListener::OnButtonDown(const ViewPoint& point, int32_t button,
                                             int32_t count, uint32_t state) noexcept {
  // The range check also guards the index into clickCounts below.
  if (button < POINTER_BUTTON_LEFT || button > POINTER_BUTTON_MIDDLE) return;
  (void)host_->TakePointerContext();
  currentInputEvent = INPUT_EVENT_PRESS;
  lastButton = button;
  lastPoint = point;
  const int32_t n = CycleClickCount(count);
  clickCounts[button] = n;
  host_->RememberTappedLink(point);
  switch (button) {
    case POINTER_BUTTON_LEFT: {
      const bool page = host_->HasPage();
      // A third click passes kind 2 and a fourth kind 3, unless the right button is held.
      if ((n == 4 || n == 3) && host_->WindowFlag(WINDOW_SELECTS_BY_CLICKS) && !rightButtonDown &&
          page) {
        host_->UpdateSelectionDisplay(n == 4 ? 3 : 2);
        host_->ClearDragSelection();
      }
      if (n == 2) {
        // Without a page the window takes the double click and the press ends here: leftButtonDown
        // stays unset and currentInputEvent has to be reset by hand.
        if (host_->WindowFlag(WINDOW_OWN_DOUBLE_CLICK) && !page) {
          host_->WindowDoubleClick(point);
          currentInputEvent = INPUT_EVENT_NONE;
          return;
        }
        if (page) {
          host_->PointerAction(POINTER_ACTION_DOUBLE_CLICK, point);
          if (!host_->IsOnLink(point)) host_->ClearDoubleClickWord();
        }
      }
      leftButtonDown = true;
      if (rightButtonDown) bothButtons = true;
      singlePress = n != 2;
      if (host_->AcceptsInput()) {
        // The second click of a double click does not start a pan. The page still gets its
        // MouseDown, as it is not yet known whether the press will move.
        if (singlePress && host_->PansOnDrag()) {
          tracking_ = true;
          panning = false;
          pressPoint_ = point;
        }
        host_->MouseDown(point, POINTER_BUTTON_LEFT, n);
      }
      break;
    }
    case POINTER_BUTTON_RIGHT:
      rightButtonDown = true;
      if (leftButtonDown) bothButtons = true;
      if (host_->AllowsScriptRightClicks()) {
        host_->MouseDown(point, POINTER_BUTTON_RIGHT, n);
      } else if (host_->IsInFrameset()) {
        host_->ActivateFrameOfPage();
      }
      // A plugin gets the press even where scripts may not; the last test avoids sending it twice
      // when the script branch has already done so.
      if (!host_->GiveRightButtonToControl(point, true) && host_->IsOnPlugin(point) &&
          !host_->AllowsScriptRightClicks()) {
        host_->MouseDown(point, POINTER_BUTTON_RIGHT, n);
      }
      break;
    default:
      host_->MouseDown(point, POINTER_BUTTON_MIDDLE, n);
      if (state & VIEW_INPUT_ZOOM) host_->SetZoom(100);
      break;
  }
  currentInputEvent = INPUT_EVENT_NONE;
}

void DocumentViewInputListener::OnButtonUp(int32_t button, uint32_t) noexcept {
  currentInputEvent = INPUT_EVENT_RELEASE;
  switch (button) {
    case POINTER_BUTTON_LEFT: {
      leftButtonDown = false;
      // Saved before the reset, because a release that ends a pan must not reach the page as a
      // click.
      const bool panned = panning;
      tracking_ = false;
      panning = false;
      if (!panned && host_->AcceptsInput()) {
        pressedOnLink = host_->IsOnLink(lastPoint);
        host_->MouseUp(lastPoint, POINTER_BUTTON_LEFT, clickCounts[POINTER_BUTTON_LEFT]);
      }
      break;
    }
    case POINTER_BUTTON_RIGHT: {
      rightButtonDown = false;
      if (host_->AllowsScriptRightClicks()) {
        host_->MouseUp(lastPoint, POINTER_BUTTON_RIGHT, clickCounts[POINTER_BUTTON_RIGHT]);
      }
      if (host_->GiveRightButtonToControl(lastPoint, false)) break;
      // bothButtons remembers a left press that has already ended: right down, left down, left up,
      // right up opens no menu.
      const bool both = bothButtons || leftButtonDown;
      bothButtons = false;
      if (both) break;
      host_->RequestContextMenu(lastPoint);
      break;
    }
    case POINTER_BUTTON_MIDDLE:
      host_->MouseUp(lastPoint, POINTER_BUTTON_MIDDLE, clickCounts[POINTER_BUTTON_MIDDLE]);
      host_->ForgetCapturedFormElement();
      break;
    default:
      break;
  }
  currentInputEvent = INPUT_EVENT_NONE;
}

void DocumentViewInputListener::OnPointerMove(const ViewPoint& point, uint32_t) noexcept {
  if (tracking_) {
    const int32_t dx = point.x - pressPoint_.x;
    const int32_t dy = point.y - pressPoint_.y;
    // The distance is measured from the press, per axis, and must exceed the threshold: from x
    // 100, a move to 105 is still a pointer move and 106 starts the pan. Once panning, coming back
    // within the threshold does not stop it.
    if (!panning && (std::abs(dx) > PAN_THRESHOLD || std::abs(dy) > PAN_THRESHOLD)) {
      panning = true;
    }
    if (panning) {
      // The page moves with the finger: the view scrolls the other way.
      host_->ScrollViewBy(lastPoint.x - point.x, lastPoint.y - point.y);
      // Each scroll step is relative to the previous point. After 105, the move to 106 scrolls by
      // -1, not by -6.
      lastPoint = point;
      return;
    }
  }
  if (host_->TakePointerContext()) host_->TellHostPointerEntered();
  lastPoint = point;
  if (!host_->AcceptsInput()) return;
  currentInputEvent = INPUT_EVENT_MOVE;
  host_->MouseMove(point, leftButtonDown);
  currentInputEvent = INPUT_EVENT_NONE;
}

// Held-button flags are left as they are; just the pan tracking ends before the host resets its
// side.
void DocumentViewInputListener::OnPointerReset() noexcept {
  tracking_ = false;
  panning = false;
  host_->ResetPointer();
}

// History is tested before zoom, so it wins when both bits are set. A horizontal wheel skips both
// and scrolls.
int32_t DocumentViewInputListener::OnWheel(int32_t delta, bool vertical, uint32_t state) noexcept {
  if (!host_->HasPage()) return 0;
  if ((state & VIEW_INPUT_HISTORY) && vertical) {
    host_->InvokeAction(delta >= 0 ? ACTION_BACK : ACTION_FORWARD);
  } else if ((state & VIEW_INPUT_ZOOM) && vertical) {
    // A negative delta zooms in, while for history it goes forward.
    host_->PostWindowMessage(MSG_ZOOM_STEP, delta < 0 ? ZOOM_STEP_IN : ZOOM_STEP_OUT);
  } else if (!host_->ScrollOpenList(delta)) {
    host_->MouseWheel(lastPoint, delta, vertical);
  }
  return 1;
}
