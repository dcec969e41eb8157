/*
 * Answers the core's size, colour and resolution questions from the host view behind a window.
 * ViewOf picks that view, and Extent turns it into a width or height in one of three ways: the
 * device's metrics when there is no view, the view's own size, or the screen's size divided by the
 * maximum zoom when the view is the one the screen shows. GetWindowRect uses the same view but
 * reports its plain size. The screen is read under its lock, and the arithmetic follows after the
 * lock is released.
 */
#include "embed/screen/druv_screen_info.h"

#include <algorithm>
#include <atomic>

#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/druv_instance.h"
#include "embed/screen/druv_screen.h"
#include "embed/screen/druv_screen_device.h"

namespace {

std::atomic<DruvScreenInfo::WindowViewLookup> g_window_view_lookup{nullptr};

}  // namespace

void DruvScreenInfo::SetWindowViewLookup(WindowViewLookup lookup) noexcept {
  g_window_view_lookup.store(lookup);
}

Status DruvScreenInfo::Create(Own<PortScreenInfo>* out) {
  *out = MakeOwn<DruvScreenInfo>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// A null window, a missing instance, a window the instance does not know, an unset lookup or a
// lookup that finds nothing all lead to the default view, which may itself be null.
DruvHostView* DruvScreenInfo::ViewOf(PortWindow* window) {
  DruvInstance* instance = window ? DruvInstance::Get() : nullptr;
  DruvWindow* embedded = instance ? instance->FindWindow(window) : nullptr;
  WindowViewLookup lookup = g_window_view_lookup.load();
  DruvHostView* view = embedded && lookup ? lookup(embedded) : nullptr;
  return view ? view : DruvGlobals::GetDefaultView();
}

int32_t DruvScreenInfo::Extent(PortWindow* window, bool horizontal) {
  DruvHostView* view = ViewOf(window);
  if (!view) {
    // Before the host made a view: the device screen itself.
    DruvScreenDevice* device = DruvScreenDevice::Installed();
    if (!device) return 0;
    return device->GetSystemMetrics(horizontal ? DruvScreenDevice::SM_CXSCREEN
                                               : DruvScreenDevice::SM_CYSCREEN);
  }
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return horizontal ? view->Width() : view->Height();
  // One hold covers the view, size and zoom, so the three belong to the same state of the screen.
  screen->Lock();
  const bool is_screen_view = view == screen->View();
  const int32_t size = horizontal ? screen->Width() : screen->Height();
  // Turns the 16.16 factor into whole percent, rounding down: 0x18000 * 100 >> 16 = 150. The
  // product is formed in 64 bits because a large factor times 100 does not fit 32.
  const int32_t percent = static_cast<int32_t>((int64_t{screen->MaxZoom()} * 100) >> 16);
  screen->Unlock();
  if (!is_screen_view) return horizontal ? view->Width() : view->Height();
  // A maximum zoom below one percent would divide by zero.
  if (percent <= 0) return size;
  // A width of 480 at a maximum zoom of 150 percent gives 480 / 1.5 = 320.
  const float scaled = static_cast<float>(size) / (static_cast<float>(percent) * 0.01f);
  // 2147483520 is the largest float below 2^31. Converting a float outside the int32_t range is
  // undefined, so larger results are capped first; the negated test would catch a NaN too.
  if (!(scaled < 2147483520.0f)) return INT32_MAX;
  return static_cast<int32_t>(scaled);
}

int32_t DruvScreenInfo::GetWidth(PortWindow* window) { return Extent(window, true); }

int32_t DruvScreenInfo::GetHeight(PortWindow* window) { return Extent(window, false); }

void DruvScreenInfo::GetScreenRect(PixelRect* out) {
  PixelRect::Set(out, 0, 0, GetWidth(nullptr), GetHeight(nullptr));
}

// Without a default view the code is -1, which matches neither case and answers 32.
int32_t DruvScreenInfo::GetColorDepth() {
  DruvHostView* view = DruvGlobals::GetDefaultView();
  const int32_t code = view ? view->Kind() : -1;
  if (code == 3) return 16;
  if (code == 9) return 8;
  return 32;
}

// Sorting the sides makes the answer independent of orientation: 800 x 400 and 400 x 800 both give
// 192. A size not listed, such as 480 x 800, gets 131.
int32_t DruvScreenInfo::DpiForScreen(int32_t width, int32_t height) {
  const int32_t small = std::min(width, height);
  const int32_t large = std::max(width, height);
  if (small == 240 && (large == 320 || large == 240)) return 96;
  if (small == 480 && (large == 640 || large == 480)) return 192;
  if (small == 400 && large == 800) return 192;
  if (small == 320 && large == 320) return 192;
  return 131;
}

// Without a device both sides are 0, which falls through to 131.
void DruvScreenInfo::GetDpi(int32_t* dpi) {
  DruvScreenDevice* device = DruvScreenDevice::Installed();
  const int32_t width = device ? device->GetSystemMetrics(DruvScreenDevice::SM_CXSCREEN) : 0;
  const int32_t height = device ? device->GetSystemMetrics(DruvScreenDevice::SM_CYSCREEN) : 0;
  *dpi = DpiForScreen(width, height);
}

void DruvScreenInfo::GetLogicalDpi(int32_t* x, int32_t* y) {
  *x = 96;
  *y = 96;
}

// Negative sides count as 0. A 10 x 10 bitmap gives (100 + 33) * 4 = 532, and an empty one 132.
int32_t DruvScreenInfo::GetBitmapSize(int32_t width, int32_t height) {
  // In 64 bits and capped: a large bitmap must not wrap to a small size.
  const int64_t pixels = int64_t{std::max(width, 0)} * std::max(height, 0);
  return static_cast<int32_t>(std::min<int64_t>((pixels + 33) * 4, INT32_MAX));
}

void DruvScreenInfo::GetWindowRect(PixelRect* out, PortWindow* window) {
  DruvHostView* view = ViewOf(window);
  if (!view) {
    PixelRect::Clear(out);
    return;
  }
  PixelRect::Set(out, 0, 0, view->Width(), view->Height());
}
