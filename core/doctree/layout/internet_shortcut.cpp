/*
 * Reads the shortcut's URL through an ini parser, turns the text into a URL handle and passes that
 * to the window; the reading runs in a recovery frame, so a raised error comes back as a status.
 */
#include "core/doctree/layout/internet_shortcut.h"

#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/ini_file.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

ShortcutWindow::~ShortcutWindow() = default;

int32_t OpenInternetShortcut(IniFileSource* file, ShortcutWindow* window) noexcept {
  IniFile ini;
  UniString text;
  bool found = false;
  bool handed = false;
  const Status read = RecoveryFrame::Run([&] {
    ini.CreateParts();
    // Set just before the source is given away: if CreateParts raises, the flag is still false and
    // the source is deleted here instead.
    handed = true;
    ini.SetFile(file);
    RaiseIfError(ini.Load());
    found = ini.HasSection("InternetShortcut");
    if (found) RaiseIfError(ini.ReadString("InternetShortcut", "URL", &text));
  });
  // The ini file owns the source once it was handed over.
  if (!handed) delete file;
  if (read != STATUS_OK) return read.Value();
  if (!found || !window || !text.CStr() || !*text.CStr()) return -1;
  UrlModule* urls = UrlModule::Current();
  UrlHandle url;
  if (!urls || urls->Facade()->GetUrl(&url, text.CStr()) != STATUS_OK || url.IsEmpty()) return -1;
  if (url.GetIntAttribute(URL_INT_REAL_TYPE) == URL_TYPE_JAVASCRIPT)
    return STATUS_NOT_ALLOWED.Value();
  return window->OpenUrl(url);
}
