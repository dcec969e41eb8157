/*
 * Backs the screen device with system critical sections and display sizes, and installs its own
 * surface and screen factories for as long as it lives.
 */
#include "app/druv_system_screen.h"

#include <new>

#include <wince/gdi.h>
#include <wince/kernel.h>

namespace {

wince::CRITICAL_SECTION* Section(void* lock) { return static_cast<wince::CRITICAL_SECTION*>(lock); }

}  // namespace

// The initializers save the earlier factories before the body replaces them; the other way round
// it would save its own.
DruvSystemScreen::DruvSystemScreen() noexcept
    : previous_surfaces_(DruvBitmapSurfaces()), previous_screens_(DruvViewScreens()) {
  DruvSetBitmapSurfaceFactory(&bitmap_surfaces_);
  DruvSetViewScreenFactory(&view_screens_);
}

DruvSystemScreen::~DruvSystemScreen() {
  // Puts the earlier factory back only if this object's is still installed, so one set later
  // stays.
  if (DruvBitmapSurfaces() == &bitmap_surfaces_) DruvSetBitmapSurfaceFactory(previous_surfaces_);
  if (DruvViewScreens() == &view_screens_) DruvSetViewScreenFactory(previous_screens_);
}

// Null when memory runs out. A lock made here must go back through DeleteLock, which ends the
// section before freeing it.
void* DruvSystemScreen::CreateLock() {
  auto* section = new (std::nothrow) wince::CRITICAL_SECTION;
  if (section) wince::InitializeCriticalSection(section);
  return section;
}

void DruvSystemScreen::EnterLock(void* lock) { wince::EnterCriticalSection(Section(lock)); }

void DruvSystemScreen::LeaveLock(void* lock) { wince::LeaveCriticalSection(Section(lock)); }

void DruvSystemScreen::DeleteLock(void* lock) {
  wince::DeleteCriticalSection(Section(lock));
  delete Section(lock);
}

int32_t DruvSystemScreen::GetSystemMetrics(int32_t index) {
  // The screen's own context (null) answers the display's resolution.
  if (index == SM_CXSCREEN) return wince::GetDeviceCaps(nullptr, wince::HORZRES);
  if (index == SM_CYSCREEN) return wince::GetDeviceCaps(nullptr, wince::VERTRES);
  return 0;
}
