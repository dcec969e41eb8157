/*
 * Builds the screen and its viewport host, publishes both through static pointers, and withdraws
 * them before freeing them. Between those points the watcher rereads all zoom preferences whenever
 * an integer preference of the display group changes.
 */
#include "embed/screen/druv_screen_module.h"

#include "core/base/status/raise.h"
#include "core/prefs/pref_module.h"
#include "embed/screen/druv_screen_device.h"

void DruvScreenModule::Init(const CoreStartupInfo&) {
  Own<DruvScreen> screen;
  Status status = DruvScreen::Make(DruvScreenDevice::Installed(), &screen);
  if (status.IsError()) RaiseFailure(status);
  screen->CacheZoomPreferences(DruvScreen::ReadZoomPreferences());
  if (PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY)) {
    status = display->AddListener(&watcher_);
    if (status.IsError()) RaiseFailure(status);
    watched_ = display;
  }
  Own<DruvViewportHost> viewport_host = MakeOwn<DruvViewportHost>(screen.get());
  if (!viewport_host) RaiseFailure(STATUS_NO_MEMORY);
  // The members are filled and published only after the steps that can raise. Until then the
  // watcher sees a null screen_ and ignores changes.
  screen_ = std::move(screen);
  viewport_host_ = std::move(viewport_host);
  DruvScreen::SetCurrent(screen_.get());
  PortViewHost::Install(viewport_host_.get());
}

// The viewport host goes first because it keeps a plain pointer to the screen. The destructor
// calls this again, so each step must tolerate members that are already empty.
void DruvScreenModule::Destroy() {
  if (viewport_host_ && PortViewHost::Installed() == viewport_host_.get()) {
    PortViewHost::Install(nullptr);
  }
  viewport_host_.reset();
  if (DruvScreen::Get() == screen_.get()) DruvScreen::SetCurrent(nullptr);
  // The preference module ends after this one; a group already gone is not
  // reached.
  if (watched_ && CurrentPrefGroup(PREF_GROUP_DISPLAY) == watched_) {
    watched_->RemoveListener(&watcher_);
  }
  watched_ = nullptr;
  screen_.reset();
}

void DruvScreenModule::ZoomWatcher::PrefIntChanged(int32_t group_id, int32_t, int32_t) {
  if (group_id != PREF_GROUP_DISPLAY || !module_->screen_) return;
  module_->screen_->CacheZoomPreferences(DruvScreen::ReadZoomPreferences());
}
