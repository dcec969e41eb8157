// Internet shortcut files: a downloaded one opens the address it holds.
#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/file/core_file.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/core_file_ini_source.h"
#include "core/prefs/ini_file.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

// Every way out before the open reports through the returned status. The file is read in full
// first, and the window's manager is fetched only once there is a URL it may open.
Status NavigationManager::OpenShortcutFile(const uni_char* file, BrowserWindow* window,
                                           const UrlHandle& shortcut) {
  if (!file || !*file || !window) return STATUS_ERROR;
  UniString text;
  Status read = RecoveryFrame::Run([&]() -> Status {
    Own<CoreFileIniSource> source = MakeOwn<CoreFileIniSource>();
    if (!source) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(source->Construct(file, FOLDER_ID_FULL_PATH));
    IniFile ini;
    ini.CreateParts();
    // Ownership of the source passes to ini here, after Construct has succeeded; on the earlier
    // returns the Own still holds it and deletes it.
    ini.SetFile(source.release());
    RETURN_IF_ERROR(ini.Load());
    if (!ini.HasKey("InternetShortcut", "URL")) return STATUS_ERROR;
    return ini.ReadString("InternetShortcut", "URL", &text);
  });
  RETURN_IF_ERROR(read);
  if (!text.CStr() || !*text.CStr()) return STATUS_ERROR;
  UrlModule* urls = UrlModule::Current();
  if (!urls || !urls->Facade()) return STATUS_ERROR;
  UrlHandle url;
  // A relative value such as "next.html" resolves against the shortcut's URL. With an empty
  // shortcut no base is passed.
  RETURN_IF_ERROR(urls->Facade()->MakeUrl(&url, shortcut.IsEmpty() ? nullptr : &shortcut,
                                          std::u16string_view(text.CStr()), false));
  if (url.IsEmpty()) return STATUS_ERROR;
  // Whatever page is shown, a file from the web runs no script in it.
  if (url.Type() == URL_TYPE_JAVASCRIPT) return STATUS_NOT_ALLOWED;
  NavigationManager* manager = window->GetNavigationManager();
  if (!manager) return STATUS_ERROR;
  OpenUrlOptions options;
  // The trusted option stays false, so the cross-scheme check runs, with the shortcut as the
  // asking document.
  options.origin = shortcut;
  return manager->OpenUrl(url, shortcut, options);
}

// Moves the data to the disk cache, asks for the name of its file and opens that. Only a memory
// shortage reaches the caller; other failures go to the console and count as handled.
Status NavigationManager::FinishShortcut() {
  // A copy, because the open below may start a load in this same manager and change loading_url_,
  // while the console still has to name the shortcut.
  const UrlHandle url = loading_url_;
  if (window_) {
    window_->SetSecurityState(10);
    window_->SetCursorLoadState(2);
  }
  viewer_action_ = VIEWER_NOT_CHOSEN;
  UrlModule* urls = UrlModule::Current();
  // Data read from a file is in its file already.
  const int moved = url.MoveToDiskCache(urls ? urls->DiskCacheStore() : nullptr,
                                        static_cast<int64_t>(GetCurrentTimeSeconds()));
  if (moved == CACHE_ERR_NO_MEMORY) return STATUS_NO_MEMORY;
  UniString file;
  if (moved != 0 || url.CopyUniStringAttribute(URL_USTR_DATA_FILE, &file) != STATUS_OK ||
      !file.CStr() || !*file.CStr()) {
    ConsoleLoadError(url, 0);
    return STATUS_OK;
  }
  const Status opened = OpenShortcutFile(file.CStr(), window_, url);
  if (opened == STATUS_NO_MEMORY) return opened;
  if (opened.IsError()) ConsoleLoadError(url, 0);
  return STATUS_OK;
}
