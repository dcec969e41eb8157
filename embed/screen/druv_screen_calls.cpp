/*
 * Checks the host's pointer-sized arguments, passes them to the current DruvScreen and turns the
 * outcome into the host's integer codes. The screen is fetched through DruvScreen::Get on every
 * call, so nothing is kept here between calls. Ranges are tested on the wide values, before the
 * casts to 32 bits, because a cast first could turn a huge value into a plausible one. Attach,
 * SetSize and Setup give back a Status that Answer translates; the remaining calls choose their
 * code directly.
 */
#include "embed/screen/druv_screen_calls.h"

#include "embed/druv_globals.h"
#include "embed/druv_host_view.h"
#include "embed/screen/druv_screen.h"

namespace {

// Zero passes here but not in IsVirtualWidth, which guards a divisor.
bool FitsScreen(intptr_t value) { return value >= 0 && value <= DruvScreen::MAX_SIZE; }
bool IsVirtualWidth(intptr_t value) { return value > 0 && value <= DruvScreen::MAX_SIZE; }

// Running out of memory is -1 for every caller; any other failure becomes the code the caller
// chose, 1 for attach and setup, -3 for a new size.
int32_t Answer(Status status, int32_t other) {
  if (status.IsOk()) return 0;
  return status == STATUS_NO_MEMORY ? -1 : other;
}

}  // namespace

int32_t DRUV_LockScreen() {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  screen->Lock();
  return 0;
}

int32_t DRUV_UnlockScreen() {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  screen->Unlock();
  return 0;
}

int32_t DRUV_AttachScreen(void* view, intptr_t width, intptr_t height, intptr_t virtual_width) {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  DruvHostView* host_view = DruvGlobals::FindHostView(view);
  // The overview zoom divides by the virtual width.
  if (!host_view || !IsVirtualWidth(virtual_width)) return -3;
  // The size may be smaller than the view or equal to it. A larger one answers 1, not the -3 used
  // above for a bad view or virtual width.
  if (!FitsScreen(width) || !FitsScreen(height) || width > host_view->Width() ||
      height > host_view->Height()) {
    return 1;
  }
  return Answer(screen->Attach(host_view, static_cast<int32_t>(width), static_cast<int32_t>(height),
                               static_cast<int32_t>(virtual_width)),
                1);
}

int32_t DRUV_SetScreenSize(void*, intptr_t width, intptr_t height) {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen || !FitsScreen(width) || !FitsScreen(height)) return -3;
  return Answer(screen->SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height)), -3);
}

int32_t DRUV_ResetScreenZoom() {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  screen->ResetZoomLimits();
  return 0;
}

int32_t DRUV_SetupScreen(intptr_t x, intptr_t y, intptr_t screen_width, intptr_t screen_height,
                         intptr_t width, intptr_t height, intptr_t virtual_width, intptr_t kind,
                         intptr_t bytes_per_pixel, void* view) {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  // A null view is a valid request for a view of the screen's own, while a pointer that finds no
  // host view is an error, so the two cases are told apart before anything else is checked.
  DruvHostView* host_view = view ? DruvGlobals::FindHostView(view) : nullptr;
  if (view && !host_view) return -3;
  // The position may be negative and only has to fit 32 bits; the sizes must lie between 0 and
  // MAX_SIZE.
  if (!IsVirtualWidth(virtual_width) || !FitsScreen(screen_width) || !FitsScreen(screen_height) ||
      x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
    return -3;
  }
  // These values describe the view to be made. Only the low byte of bytes_per_pixel counts, and it
  // must match what the kind implies.
  if (!host_view && (!FitsScreen(width) || !FitsScreen(height) || !DruvHostView::IsKind(kind) ||
                     DruvHostView::BytesPerPixel(kind) != (bytes_per_pixel & 0xFF))) {
    return -3;
  }
  const PixelRect rect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                       static_cast<int32_t>(screen_width), static_cast<int32_t>(screen_height)};
  return Answer(screen->Setup(rect, static_cast<int32_t>(width), static_cast<int32_t>(height),
                              static_cast<int32_t>(virtual_width), static_cast<int32_t>(kind),
                              static_cast<int32_t>(bytes_per_pixel & 0xFF), host_view),
                1);
}

int32_t DRUV_GetScreenView(void** out) {
  if (!out) return 1;
  DruvScreen* screen = DruvScreen::Get();
  *out = screen ? screen->View() : nullptr;
  return 0;
}

int32_t DRUV_SetMaxZoom(intptr_t percent) {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  // Zero has to be caught before the range check, which would refuse it.
  if (percent == 0) {
    screen->ResetZoomLimits();
    return 0;
  }
  // Larger percents do not fit 16.16.
  if (percent < 1 || percent > 0x7FFF) return -3;
  // The ratio is a 16.16 factor: 150 percent becomes 150 / 100 = 1.5, stored as 0x18000.
  screen->SetMaxZoom(FixedDiv16(ToFixed16(static_cast<int32_t>(percent)), ToFixed16(100)));
  return 0;
}

int32_t DRUV_SetWidthLimit(intptr_t flag) {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen) return 1;
  screen->SetWidthLimit(flag != 0);
  return 0;
}

int32_t DRUV_GetWidthLimit(intptr_t* out) {
  DruvScreen* screen = DruvScreen::Get();
  if (!screen || !out) return 1;
  *out = screen->WidthLimit() ? 1 : 0;
  return 0;
}
