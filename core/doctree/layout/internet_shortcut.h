// Opening a Windows Internet shortcut file: the URL its "InternetShortcut"
// section names opens in a window. The text is parsed as a URL and opened
// as an ordinary navigation, not as a typed address: no keyword search or
// host expansion, and a javascript: URL, which would run against the page
// shown, is refused.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class IniFileSource;
class UrlHandle;

// The window a shortcut opens in; the page fills it.
class ShortcutWindow {
 public:
  virtual ~ShortcutWindow();
  // The navigation's answer.
  virtual int32_t OpenUrl(const UrlHandle& url) = 0;
};

// The window's answer; -1 without a window, without the section or its
// URL, or for a text that is no URL; STATUS_NOT_ALLOWED's value for a
// javascript: URL; the read's failure (out of memory among them). The ini
// file takes the source.
int32_t OpenInternetShortcut(IniFileSource* file, ShortcutWindow* window) noexcept;
