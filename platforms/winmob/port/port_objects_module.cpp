#include "platforms/winmob/port/port_objects_module.h"

#include "core/base/status/raise.h"
#include "platforms/winmob/port/download/download_handoff.h"
#include "platforms/winmob/port/fonts/gdi_font_manager.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/graphics/win_port_bitmap.h"
#include "platforms/winmob/port/platform_folders.h"
#include "platforms/winmob/port/port_time.h"
#include "platforms/winmob/port/views/compositor_window_tree.h"

void PortObjectsModule::Init(const CoreStartupInfo&) {
  PortPixelRoutines::Install();
  // A maker installed before start-up (a test's font table) is kept.
  if (FontManager::Maker() == nullptr) {
    FontManager::SetMaker(&GdiFontManager::Make);
    owns_font_maker_ = true;
  }
  WinPortBitmap::Install();
  PortDownloadHandoff::SetMaker(&DownloadHandoff::Make);
  // A tree installed before start-up (a test's recording tree) is kept.
  if (WindowViewTree::Installed() == nullptr) WindowViewTree::Install(CompositorWindowTree::Get());
  RaiseIfError(PortUiDefaults::Create(&ui_defaults_));
  RaiseIfError(PortSystemInfo::Create(&system_info_));
  if (screen_info_factory_) RaiseIfError(screen_info_factory_(&screen_info_));
  RaiseIfError(PortMainThread::Create(&main_thread_));
  RaiseIfError(PortClipboard::Create(&clipboard_));
  RaiseIfError(PortLocale::Create(&locale_));
}

void PortObjectsModule::Destroy() {
  ui_defaults_.reset();
  system_info_.reset();
  // The network module stops the refresher and frees the platform folders
  // first when it exists; without it the refresher must not outlive the
  // core's queue.
  StopTimeZoneRefresher();
  FreePlatformFolders();
  screen_info_.reset();
  clipboard_.reset();
  locale_.reset();
  main_thread_.reset();
  PixelFormat::Install(nullptr);
  if (owns_font_maker_) FontManager::SetMaker(nullptr);
  owns_font_maker_ = false;
  PortBitmap::SetMaker(nullptr);
  PortDownloadHandoff::SetMaker(nullptr);
  if (WindowViewTree::Installed() == CompositorWindowTree::Get()) WindowViewTree::Install(nullptr);
}
