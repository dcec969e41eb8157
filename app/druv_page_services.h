// The host's find, select-all and keypad calls over the window's pages:
// the search walks the window's pages in frame order from the active frame
// (WindowFind), select-all selects the whole innermost active frame page,
// and the keypad moves the window's spatial navigator.
//
// Threads: the core thread.
#pragma once

#include "embed/calls/druv_document_services.h"

class DruvWindowPageSearch final : public DruvPageSearch {
 public:
  int32_t Find(BrowserWindow* window, std::u16string_view text, const Options& options,
               PixelRect* match) override;
  // The state's first three values are the find options in the order of
  // the host's find call: forwards, match case, whole word. The second
  // search the state's last value asks for is the caller's.
  int32_t SearchFrom(BrowserWindow* window, FindState* state) override;
};

class DruvWindowPageSelection final : public DruvPageSelection {
 public:
  Status SelectAll(BrowserWindow* window) override;
};

class DruvWindowSpatialNavigation final : public DruvSpatialNavigation {
 public:
  // Any flag lets the move scroll when no element lies that way.
  bool Navigate(BrowserWindow* window, int32_t angle, bool has_start, int32_t x, int32_t y,
                int32_t flags) override;
  void FocusCurrent(BrowserWindow* window) override;
  void RefreshHighlight(BrowserWindow* window) override;
  uint32_t CurrentElementFlags(BrowserWindow* window) override;
  int32_t CurrentImageInfo(BrowserWindow* window) override;
};
