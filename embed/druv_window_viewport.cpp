// The look-ups core code makes of a platform window's host viewport. Each
// holds the screen's lock over the viewport, as the host's direct calls do.
#include <algorithm>

#include "core/port/port_view.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/screen/druv_screen.h"

namespace {

// The viewport a platform window is shown through, or null.
PortView* ViewportOf(const PortWindow* window) {
  // No window found and a window without a viewport both give null, so callers test one pointer.
  DruvWindow* found = DruvInstance::FindWindowFor(window);
  return found ? static_cast<PortView*>(found->HostViewport()) : nullptr;
}

// The animation of a zoom the core asks for.
constexpr int32_t ZOOM_ANIMATION_MS = 300;

}  // namespace

// Null without an instance or for a null window; FindWindow runs only when both are there.
DruvWindow* DruvInstance::FindWindowFor(const PortWindow* window) {
  DruvInstance* instance = Get();
  return instance && window ? instance->FindWindow(window) : nullptr;
}

bool DruvInstance::HasHostViewport(const PortWindow* window) {
  return ViewportOf(window) != nullptr;
}

int32_t DruvWindow::ViewportZoomTo(const PortWindow* window, int32_t percent, bool animate) {
  PortView* view = ViewportOf(window);
  if (!view) return -1;
  DruvScreenHold hold;
  // ZoomToPercent answers non-zero for a zoom it took, which is turned round here into 0 for
  // success. A duration of 0 stands for no animation.
  return view->ZoomToPercent(percent, animate ? ZOOM_ANIMATION_MS : 0) != 0 ? 0 : -1;
}

int32_t DruvWindow::ViewportSetAll(const PortWindow* window, int32_t zoom, int32_t min_zoom,
                                   int32_t max_zoom, int32_t zoomable, bool from_host) {
  PortView* view = ViewportOf(window);
  if (!view) return -1;
  DruvScreenHold hold;
  const int32_t caller = from_host ? 1 : 0;
  // Zoomable first: the minimum reads it.
  view->SetUserZoomable(zoomable, caller);
  view->SetMinZoom(min_zoom, caller);
  view->SetMaxZoom(max_zoom, caller);
  // The zoom comes last, after the new limits are set, and is ignored without from_host.
  // ViewportZoomTo takes a second DruvScreenHold while this one is still held, so the hold has to
  // nest on one thread. Its answer is dropped: a refused zoom still ends in 0.
  if (from_host) static_cast<void>(ViewportZoomTo(window, zoom, false));
  return 0;
}

// Success is 1 and failure 0 here, unlike the look-ups that answer 0 and -1.
int32_t DruvWindow::ViewportGetPosition(const PortWindow* window, int32_t* x, int32_t* y) {
  PortView* view = ViewportOf(window);
  if (!view) return 0;
  DruvScreenHold hold;
  view->GetVisibleOrigin(x, y);
  return 1;
}

int32_t DruvWindow::ViewportGetVisibleRect(const PortWindow* window, PixelRect* out) {
  PortView* view = ViewportOf(window);
  if (!view) return -1;
  DruvScreenHold hold;
  view->GetVisibleRect(out);
  return 0;
}

int32_t DruvWindow::ViewportGetContentRect(const PortWindow* window, PixelRect* out) {
  PortView* view = ViewportOf(window);
  if (!view) return -1;
  DruvScreenHold hold;
  // Any answer of GetSourceRect that is not negative counts as success.
  return view->GetSourceRect(out) < 0 ? -1 : 0;
}

int32_t DruvWindow::ViewportGetScreenRect(const PortWindow* window, PixelRect* out) {
  PortView* view = ViewportOf(window);
  if (!view) return -1;
  DruvScreenHold hold;
  // The zoom is read and used under the same hold, so the rectangle belongs to the zoom just read.
  view->GetCoreRectAtPercent(out, view->GetZoomPercent());
  return 0;
}

int32_t DruvWindow::ViewportGetLayoutWidth(const PortWindow* window, int32_t* width) {
  PortView* view = ViewportOf(window);
  if (!view) return -1;
  DruvScreenHold hold;
  *width = view->GetReadableWidth(0);
  return 0;
}

int32_t DruvWindow::ViewportGetWidthAtZoom(const PortWindow* window, int16_t* width,
                                           int32_t percent) {
  PortView* view = ViewportOf(window);
  // Rejects the percent before the lock is taken, leaving the width as it was.
  if (!view || percent <= 0) return -1;
  DruvScreenHold hold;
  PixelRect rect{};
  // The width is clamped before it is narrowed: 40000 becomes 32767, where a bare cast to 16 bits
  // would give -25536.
  view->GetCoreRectAtPercent(&rect, percent);
  *width = static_cast<int16_t>(std::clamp<int32_t>(rect.width, INT16_MIN, INT16_MAX));
  return 0;
}

void DruvWindow::ViewportResetHostFlag(const PortWindow* window) {
  if (PortView* view = ViewportOf(window)) {
    DruvScreenHold hold;
    view->SetUserScrolled(false);
  }
}
