/*
 * Connects the pan-and-zoom views to the shared screen, the core and the clock. Screen state is
 * copied out by Fill under the lock, while scroll and zoom requests first map the platform window
 * to its embedded window and then go out as host calls. The screen is held by plain pointer, so it
 * must outlive this object.
 */
#include "embed/screen/druv_viewport_host.h"

#include "core/port/port_window.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_host_view.h"
#include "embed/druv_instance.h"
#include "embed/druv_platform.h"
#include "embed/screen/druv_screen.h"

namespace {

// The embedded window shown in a platform window; null for none.
void* WindowOf(PortWindow* window) {
  DruvInstance* instance = DruvInstance::Get();
  return instance && window ? static_cast<void*>(instance->FindWindow(window)) : nullptr;
}

}  // namespace

void DruvViewportHost::Lock() { screen_->Lock(); }

void DruvViewportHost::Unlock() { screen_->Unlock(); }

// One hold around all the reads keeps limits, sizes and display rectangle consistent with each
// other. Callers may already hold the lock, since it is recursive.
void DruvViewportHost::Fill(DruvScreen* screen, PortViewScreen* out) {
  screen->Lock();
  out->minScale = screen->OverviewZoom();
  out->maxScale = screen->MaxZoom();
  out->zoomOutScale = screen->MinZoom();
  out->layoutWidth = screen->VirtualWidth();
  screen->GetScreenRect(&out->display);
  out->fitToScreen = screen->WidthLimit();
  screen->GetViewSize(&out->bufferWidth, &out->bufferHeight);
  screen->Unlock();
}

const PortViewScreen& DruvViewportHost::GetScreen() {
  // Being thread_local, the record outlives the call, so returning a reference is valid. The next
  // GetScreen on the same thread overwrites it; copy values that must last longer.
  thread_local PortViewScreen record;
  Fill(screen_, &record);
  return record;
}

int32_t DruvViewportHost::ScrollCore(PortWindow* window, int32_t x, int32_t y) {
  void* embedded = WindowOf(window);
  // A platform window that shows no embedded window answers -2, and no request is sent.
  return embedded ? DRUV_ScrollViewTo(embedded, x, y) : -2;
}

int32_t DruvViewportHost::ZoomCore(PortWindow* window, int32_t percent) {
  void* embedded = WindowOf(window);
  return embedded ? DRUV_SetZoom(embedded, percent) : -2;
}

void DruvViewportHost::GetTickTime(uint32_t* seconds, uint32_t* milliseconds) {
  DruvPlatform* platform = DruvAsyncQueue::Get().Platform();
  // Splits one millisecond count: 12345 gives 12 seconds and 345 milliseconds. Without a platform
  // both are 0.
  const uint32_t ticks = platform ? platform->TickCount() : 0;
  *seconds = ticks / 1000;
  *milliseconds = ticks % 1000;
}

void* DruvViewportHost::GetCoreThread() { return DruvAsyncQueue::Get().CoreThreadHandle(); }

bool DruvViewportHost::GetWindowPosition(PortWindow* window, int32_t* x, int32_t* y) {
  // The window is used only if the instance knows it; otherwise x and y stay untouched.
  if (!WindowOf(window)) return false;
  window->GetPosition(x, y);
  return true;
}
