// Opening the home page: a start window opens its own start address (or
// the "Home URL" preference) in itself, unless it shows it already and the
// opening is not forced; any other window has a new window opened for it.
// Without an address the user is told there is none.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// A window as the home page sees it; the window list fills it.
class HomePageWindow {
 public:
  virtual ~HomePageWindow();
  // A browser window (kind 2) with the start-window flag.
  virtual bool IsStartWindow() = 0;
  // Its own start address, or null.
  virtual const uni_char* StartAddress() = 0;
  // Its current URL's full name, or null.
  virtual const uni_char* CurrentAddress() = 0;
  // BrowserWindow::OpenTypedAddress's answer.
  virtual int32_t OpenTypedAddress(const uni_char* address, int32_t flags) = 0;
};

class HomePageHost {
 public:
  virtual ~HomePageHost();
  // The "Home URL" preference, or null.
  virtual const uni_char* HomeUrl() = 0;
  // A new window of the list; null when none can be made.
  virtual HomePageWindow* CreateWindow() = 0;
  // The translated "no home page" message box.
  virtual void ShowNoHomePage() = 0;
};

// The opening's answer; 0 when the start window shows the page already;
// -1 without an address; STATUS_NO_MEMORY's value without a new window.
int32_t OpenHomePage(HomePageHost* host, HomePageWindow* window, bool forced,
                     int32_t flags) noexcept;
