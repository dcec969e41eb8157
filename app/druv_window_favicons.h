// DruvWindowFavicons: the host's window icon is the icon the window took
// from its page: its URL, and a copy of the rows decoded so far.
//
// Threads: the core thread.
#pragma once

#include "embed/window_control/druv_window_icons.h"

class DruvWindowFavicons final : public DruvWindowIcons {
 public:
  UrlHandle IconUrl(BrowserWindow* window) override;
  [[nodiscard]] Status CopyIcon(BrowserWindow* window, Own<PortBitmap>* out) override;
};
