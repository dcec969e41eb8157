// The host's find and select-all calls over the window's pages: the search
// walks the window's pages in frame order from the active frame
// (WindowFind), and select-all selects the whole innermost active frame
// page.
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
