/*
 * Translates the host's plain C calls into PortView methods on the viewport of one window. The
 * usual path is to find the viewport with ViewportOf, check the out pointers, take a
 * DruvScreenHold that lasts until return, narrow the arguments with Clamp32, and copy results back
 * into the host's types. DRUV_EnsureHostViewport is the exception: it sends the work to the core
 * thread and waits for it. Until it has succeeded for a window without a viewport, the other calls
 * find nothing to work on and return their fallback answers.
 */
#include "embed/screen/druv_viewport_calls.h"

#include <algorithm>
#include <climits>

#include "core/port/port_view.h"
#include "core/port/port_window.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_window.h"
#include "embed/screen/druv_screen.h"

namespace {

// The handle is cast without a check, so it must be null or a live DruvWindow.
PortView* ViewportOf(void* window) {
  return window ? static_cast<PortView*>(static_cast<DruvWindow*>(window)->HostViewport())
                : nullptr;
}

// Saturates instead of cutting off high bits: where intptr_t has 64 bits, 3000000000 becomes
// 2147483647, while a plain cast would turn it negative.
int32_t Clamp32(intptr_t value) {
  return static_cast<int32_t>(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX));
}

PixelRect ToPixelRect(const DruvRect& rect) {
  return PixelRect{rect.x, rect.y, rect.width, rect.height};
}
DruvRect ToDruvRect(const PixelRect& rect) {
  return DruvRect{rect.x, rect.y, rect.width, rect.height};
}

// On the core thread: (window, out answer).
void EnsureOnCoreThread(intptr_t window, intptr_t answer, intptr_t) {
  // The answer argument is the address of a local in DRUV_EnsureHostViewport, valid here because
  // that caller waits for the call to finish.
  const Status status = reinterpret_cast<DruvWindow*>(window)->EnsureHostViewport();
  *reinterpret_cast<int32_t*>(answer) = status.IsOk() ? 0 : 1;
}

// The part of rect inside the platform window, never left of or above 0.
DruvRect InsideWindow(const PixelRect& rect, PortWindow* window) {
  // Without a platform window these stay 0, so the right and bottom edges cannot exceed 0 and the
  // result has no width or height.
  int32_t wx = 0;
  int32_t wy = 0;
  int32_t ww = 0;
  int32_t wh = 0;
  if (window) {
    window->GetPosition(&wx, &wy);
    window->GetSize(&ww, &wh);
  }
  // Intersects the two in 64 bits, so that adding a width to a position cannot wrap. A rect at
  // (-10, 5) of 100 x 50 in a window at (0, 0) of 80 x 200 has edges 0, 5, 80 and 55, giving (0,
  // 5) of 80 x 50. When the two do not overlap, the differences are negative and the clamp makes
  // them 0.
  const int64_t x = std::max<int64_t>({rect.x, wx, 0});
  const int64_t y = std::max<int64_t>({rect.y, wy, 0});
  const int64_t right = std::min<int64_t>(int64_t{rect.x} + rect.width, int64_t{wx} + ww);
  const int64_t bottom = std::min<int64_t>(int64_t{rect.y} + rect.height, int64_t{wy} + wh);
  return DruvRect{static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX)),
                  static_cast<int32_t>(std::min<int64_t>(y, INT32_MAX)),
                  static_cast<int32_t>(std::clamp<int64_t>(right - x, 0, INT32_MAX)),
                  static_cast<int32_t>(std::clamp<int64_t>(bottom - y, 0, INT32_MAX))};
}

}  // namespace

int32_t DRUV_EnsureHostViewport(void* window) {
  if (!window) return -3;
  // An existing viewport needs no trip to the core thread, which makes repeated calls cheap.
  if (ViewportOf(window)) return 0;
  // Starts as failure, so a call that never reaches the core thread still answers 1.
  int32_t answer = 1;
  DRUV_CallOnCoreThreadSync(reinterpret_cast<void*>(&EnsureOnCoreThread),
                            reinterpret_cast<intptr_t>(window), reinterpret_cast<intptr_t>(&answer),
                            0);
  return answer;
}

int32_t DRUV_HasHostViewport(void* window) { return ViewportOf(window) ? 1 : 0; }

// A null window counts as having no viewport and answers 1.
int32_t DRUV_NoHostViewport(void* window) { return ViewportOf(window) ? 0 : 1; }

int32_t DRUV_IsViewportBusy(void* window) {
  PortView* viewport = ViewportOf(window);
  // A missing viewport counts as not busy, so this 0 does not prove that one exists.
  if (!viewport) return 0;
  DruvScreenHold hold;
  return viewport->IsUserScrolled() ? 1 : 0;
}

int32_t DRUV_GetVisibleRect(void* window, DruvRect* out, DruvRect* in_window) {
  if (!window || !out) return -3;
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  PixelRect source{};
  const int32_t answer = viewport->GetSourceRect(&source);
  // An answer of -2 reaches the host as -1 and other negative ones as 1; neither out rectangle has
  // been written by then.
  if (answer < 0) return answer == -2 ? -1 : 1;
  *out = ToDruvRect(source);
  // Uses the same source rectangle under the same hold, so both results describe one moment.
  if (in_window)
    *in_window = InsideWindow(source, static_cast<DruvWindow*>(window)->GetPortWindow());
  return 0;
}

// Inherits the answers of DRUV_GetVisibleRect, so a null window or out gives -3 here, where most
// getters below give 1.
int32_t DRUV_GetVisibleDocRect(void* window, DruvRect* out) {
  return DRUV_GetVisibleRect(window, out, nullptr);
}

int32_t DRUV_GetViewportRect(void* window, DruvRect* out) {
  PortView* viewport = ViewportOf(window);
  if (!viewport || !out) return 1;
  DruvScreenHold hold;
  PixelRect visible{};
  viewport->GetVisibleRect(&visible);
  *out = ToDruvRect(visible);
  return 0;
}

int32_t DRUV_GetViewportZoom(void* window, intptr_t* percent) {
  PortView* viewport = ViewportOf(window);
  if (!viewport || !percent) return 1;
  DruvScreenHold hold;
  *percent = viewport->GetZoomPercent();
  return 0;
}

int32_t DRUV_GetViewportZoomState(void* window, intptr_t* state) {
  PortView* viewport = ViewportOf(window);
  if (!viewport || !state) return 1;
  DruvScreenHold hold;
  *state = viewport->GetMode();
  return 0;
}

int32_t DRUV_CanZoom(void* window, intptr_t* can_zoom_in, intptr_t* can_zoom_out) {
  PortView* viewport = ViewportOf(window);
  if (!viewport || !can_zoom_in || !can_zoom_out) return 1;
  DruvScreenHold hold;
  // The viewport writes bools, while the host expects pointer-sized values, so locals stand
  // between the two.
  bool zoom_in = false;
  bool zoom_out = false;
  viewport->CanZoom(&zoom_in, &zoom_out);
  *can_zoom_in = zoom_in ? 1 : 0;
  *can_zoom_out = zoom_out ? 1 : 0;
  return 0;
}

// The point is passed in and out through the same pointers: screen coordinates on entry, converted
// ones on return. On answer 1 it is left unchanged.
int32_t DRUV_ScreenToDocScaled(void* window, intptr_t* x, intptr_t* y) {
  PortView* viewport = ViewportOf(window);
  if (!viewport || !x || !y) return 1;
  DruvScreenHold hold;
  int32_t px = Clamp32(*x);
  int32_t py = Clamp32(*y);
  viewport->ScreenToCorePoint(&px, &py);
  *x = px;
  *y = py;
  return 0;
}

// Same in-and-out contract as DRUV_ScreenToDocScaled, but converted by ScreenToDocumentPoint, so
// the results of the two are not interchangeable.
int32_t DRUV_ScreenToDoc(void* window, intptr_t* x, intptr_t* y) {
  PortView* viewport = ViewportOf(window);
  if (!viewport || !x || !y) return 1;
  DruvScreenHold hold;
  int32_t px = Clamp32(*x);
  int32_t py = Clamp32(*y);
  viewport->ScreenToDocumentPoint(&px, &py);
  *x = px;
  *y = py;
  return 0;
}

int32_t DRUV_PanViewport(void* window, intptr_t dx, intptr_t dy, intptr_t* moved) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  // Whether anything moved is reported only through moved; the return value is 0 either way.
  const int32_t answer = viewport->PanBy(Clamp32(dx), Clamp32(dy));
  if (moved) *moved = answer != 0 ? 1 : 0;
  return 0;
}

int32_t DRUV_EndPan(void* window) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  viewport->EndPan();
  return 0;
}

// Kinds 0 and 3 both zoom in at the point and differ only in the 0 or 1 passed on, as kinds 1 and
// 4 do for zooming out, where the point is ignored. The toggle has no result of its own and
// answers 0. Since the other kinds return the viewport's answer, a 1 need not mean an unknown
// kind.
int32_t DRUV_ZoomViewport(void* window, intptr_t kind, intptr_t x, intptr_t y, intptr_t animate) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  const bool animated = animate != 0;
  DruvScreenHold hold;
  switch (kind) {
    case 0:
      return viewport->ZoomIn(Clamp32(x), Clamp32(y), 0, animated);
    case 1:
      return viewport->ZoomOut(0, animated);
    case 2:
      viewport->ZoomToggle(Clamp32(x), Clamp32(y), animated);
      return 0;
    case 3:
      return viewport->ZoomIn(Clamp32(x), Clamp32(y), 1, animated);
    case 4:
      return viewport->ZoomOut(1, animated);
    default:
      return 1;
  }
}

int32_t DRUV_MoveViewport(void* window, intptr_t x, intptr_t y) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  // The scroll's result is dropped on purpose, so 0 says only that a viewport was there to ask.
  static_cast<void>(viewport->ScrollTo(Clamp32(x), Clamp32(y), 0));
  return 0;
}

int32_t DRUV_ZoomToRect(void* window, const DruvRect* rect) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  // A null rect is replaced by an all-zero one, so the viewport is still called.
  viewport->ScrollIntoView(rect ? ToPixelRect(*rect) : PixelRect{});
  return 0;
}

int32_t DRUV_SetViewportRects(void* window, const DruvRect* target, const DruvRect* source) {
  PortView* viewport = ViewportOf(window);
  // Both rectangles are required here, unlike the optional one in DRUV_ZoomToRect.
  if (!viewport || !target || !source) return 1;
  DruvScreenHold hold;
  viewport->SetFocusRects(ToPixelRect(*target), ToPixelRect(*source));
  return 0;
}

int32_t DRUV_SetDocumentGeometry(void* window, intptr_t scroll_x, intptr_t scroll_y,
                                 intptr_t zoom_percent, intptr_t width, intptr_t height,
                                 intptr_t* changed, intptr_t) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  // All five values go over in one call under one hold, so the other thread cannot see a new
  // scroll position with an old zoom or size.
  const bool answer = viewport->SetLayout(Clamp32(scroll_x), Clamp32(scroll_y),
                                          Clamp32(zoom_percent), Clamp32(width), Clamp32(height));
  if (changed) *changed = answer ? 1 : 0;
  return 0;
}

int32_t DRUV_TakeViewportChanged(void* window, intptr_t, intptr_t* changed) {
  PortView* viewport = ViewportOf(window);
  if (!viewport || !changed) return 1;
  DruvScreenHold hold;
  *changed = viewport->Tick() ? 1 : 0;
  return 0;
}

int32_t DRUV_SetMinZoom(void* window, intptr_t percent) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  viewport->SetMinZoom(Clamp32(percent), 1);
  return 0;
}

// The value is a flag, not a percent: any nonzero value is passed on as 1.
int32_t DRUV_SetMaxZoomFlag(void* window, intptr_t value) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  viewport->SetMaxZoom(value != 0 ? 1 : 0, 1);
  return 0;
}

int32_t DRUV_SetInitialZoom(void* window, intptr_t percent) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  // What the host calls the initial zoom is the viewport's default zoom.
  viewport->SetDefaultZoom(Clamp32(percent));
  return 0;
}

int32_t DRUV_SetZoomEnabled(void* window, intptr_t value) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  // Reduced to 0 or 1 first, so a host value of 2 or -1 also enables zooming.
  viewport->SetUserZoomable(value != 0 ? 1 : 0, 1);
  return 0;
}

int32_t DRUV_SetViewportHostReady(void* window) {
  PortView* viewport = ViewportOf(window);
  if (!viewport) return 1;
  DruvScreenHold hold;
  viewport->SetViewportReady();
  return 0;
}
