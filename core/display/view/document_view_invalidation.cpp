// The document view's invalidation: rectangles are clipped to the visible
// document area, united while updates are locked or the update delay runs,
// and handed to the view node in screen pixels as one.
#include "core/base/messages/message_router.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"

// A view without a node counts as not shown, and Invalidate and InvalidateAll then drop the
// request instead of keeping it for later.
bool DocumentView::IsShownInTree() const { return viewNode && viewNode->IsShownInTree(); }

void DocumentView::HandleMessage(MessageId id, MessageParam, MessageParam) {
  if (id == MSG_VIEW_UPDATE_DELAY) EndUpdateDelay();
  if (id == MSG_VIEW_POINTER_RECHECK) {
    // Hover follows the content that scrolled under a still pointer.
    pointerRecheckPending = 0;
    if (viewNode) viewNode->RedeliverPointer();
  }
}

// The visible area is the view position with the visible size taken to
// document units, rounded up, so that nothing visible is dropped at any
// scale.
void DocumentView::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height,
                              bool deferrable) {
  if (!IsShownInTree() || width <= 0 || height <= 0) return;
  PixelRect rect{x, y, width, height};
  const int32_t visible_width = GetVisibleScreenWidth(), visible_height = GetVisibleScreenHeight();
  // Without a visible size there is nothing to clip against, so the rectangle is taken whole.
  if (visible_width > 0 && visible_height > 0) {
    const PixelRect visible{viewX, viewY, ScaleToDoc(visible_width), ScaleToDoc(visible_height)};
    PixelRect::Intersection(&rect, rect, visible);
    if (rect.IsEmpty()) return;
  }
  // While painting, a deferrable rectangle inside the area being painted is dropped.
  // InvalidateDuringPaint passes false to get past this test.
  if (painter && deferrable && paintAreaCopy.ContainsRect(rect)) return;
  pendingInvalidation.UnionWith(rect);
  // The rectangle stays in the union, and the last unlock flushes it.
  if (updateLockCount > 0) return;
  if (deferrable && navigationManager && navigationManager->IsTopDocument() &&
      navigationManager->GetLoadState() == VIEW_LOAD_STATE_SHOWN) {
    ViewWindow* window = navigationManager->GetWindow();
    // Only the top document, once shown and outside a special window, may wait. If the delay
    // cannot be started, the flush below happens at once, so the update is not lost.
    if (window && window->GetWindowType() != VIEW_WINDOW_TYPE_SPECIAL &&
        StartUpdateDelay(settings ? settings->GetUpdateDelay() : 2000)) {
      return;
    }
  }
  FlushInvalidation();
}

void DocumentView::InvalidateAll() {
  if (!IsShownInTree()) return;
  // The flag outranks the collected rectangle, and no update delay is started for it; only a lock
  // holds it back.
  invalidateEverything = 1;
  if (updateLockCount == 0) FlushInvalidation();
}

void DocumentView::FlushInvalidation() {
  if (!viewNode) return;
  if (invalidateEverything) {
    viewNode->Invalidate(WholeViewRect());
  } else if (!pendingInvalidation.IsEmpty()) {
    PixelRect screen;
    ScaleRectToScreen(&screen, pendingInvalidation.x, pendingInvalidation.y,
                      pendingInvalidation.width, pendingInvalidation.height);
    // The view's position is taken off after scaling: x 50 at scale 2 is 100, and with a scaled
    // position of 30 it lands at 70.
    screen.x = ClampToInt32(int64_t{screen.x} - scaledViewX);
    screen.y = ClampToInt32(int64_t{screen.y} - scaledViewY);
    viewNode->Invalidate(screen);
  }
  pendingInvalidation = PixelRect{};
  invalidateEverything = 0;
}

void DocumentView::InvalidateDuringPaint(const PixelRect& rect) {
  Invalidate(rect.x, rect.y, rect.width, rect.height, false);
  // Recorded as given, even if Invalidate clipped or dropped it.
  invalidatedDuringPaint.UnionWith(rect);
}

void DocumentView::LockUpdates(bool lock) {
  if (lock) {
    // Locks nest, and only the release of the last one flushes. A running delay is stopped, but
    // what it had collected stays for that flush. Each lock also reaches the host view and the
    // node, so calls must come in pairs.
    ++updateLockCount;
    StopUpdateDelay();
  } else if (updateLockCount > 0) {
    if (--updateLockCount == 0) FlushInvalidation();
  }
  // The host's own view collects what its widgets invalidate meanwhile.
  if (DocumentView* host_view = GetHostDocumentView()) host_view->LockUpdates(lock);
  if (viewNode) viewNode->LockUpdates(lock);
}

bool DocumentView::StartUpdateDelay(int32_t ms) {
  // A running delay keeps its first deadline, so a stream of invalidations cannot put the update
  // off forever.
  if (delayedUpdatePending) return true;
  if (!router) return false;
  const MessageParam self = reinterpret_cast<MessageParam>(this);
  if (!router->IsSubscribed(this, MSG_VIEW_UPDATE_DELAY, self) &&
      router->Subscribe(this, MSG_VIEW_UPDATE_DELAY, self) != STATUS_OK) {
    return false;
  }
  router->CancelPending(MSG_VIEW_UPDATE_DELAY, self, 0);
  if (!router->Post(MSG_VIEW_UPDATE_DELAY, self, 0, ms < 0 ? 0 : uint32_t(ms))) {
    // Without a posted message the delay would never end, so the subscription is undone and the
    // caller told to do without it.
    router->Unsubscribe(this, MSG_VIEW_UPDATE_DELAY, self);
    return false;
  }
  delayedUpdatePending = 1;
  return true;
}

void DocumentView::StopUpdateDelay() {
  if (router) {
    const MessageParam self = reinterpret_cast<MessageParam>(this);
    router->Unsubscribe(this, MSG_VIEW_UPDATE_DELAY, self);
    router->CancelPending(MSG_VIEW_UPDATE_DELAY, self, 0);
  }
  delayedUpdatePending = 0;
}

void DocumentView::StartFirstUpdateDelay() {
  const int32_t delay = settings ? settings->GetFirstUpdateDelay() : 2000;
  ViewWindow* window = navigationManager ? navigationManager->GetWindow() : nullptr;
  if (delay == 0 || updateLockCount > 0 ||
      (window && window->GetWindowType() == VIEW_WINDOW_TYPE_SPECIAL))
    return;
  // Must come before the delay is started, since locking stops any delay. EndUpdateDelay releases
  // this lock. A delay of INT32_MAX posts no message, so the lock then stays until something else
  // releases it.
  LockUpdates(true);
  if (delay != INT32_MAX) (void)StartUpdateDelay(delay);
}

void DocumentView::EndUpdateDelay() {
  StopUpdateDelay();
  // An ordinary delay holds no lock and only needs the flush. Otherwise one lock is released, and
  // the window hears of it only when none is left.
  if (updateLockCount == 0) {
    FlushInvalidation();
    return;
  }
  LockUpdates(false);
  ViewWindow* window = navigationManager ? navigationManager->GetWindow() : nullptr;
  if (updateLockCount == 0 && window) window->OnUpdatesResumed();
}
