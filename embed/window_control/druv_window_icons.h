// DruvWindowIcons: the image a browser window loaded for its icon URL. The
// page side keeps the icon's load but not the decoded picture of it, so the
// window control reaches the picture through this source; app/ installs
// one over the image cache. With none installed no window has an icon.
//
// Threads: the core thread.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class BrowserWindow;
class PortBitmap;

class DruvWindowIcons {
 public:
  virtual ~DruvWindowIcons() = default;
  // The URL the window's icon image was loaded from; empty without one.
  virtual UrlHandle IconUrl(BrowserWindow* window) = 0;
  // A new bitmap of the icon's width, height and format holding the rows
  // decoded so far: STATUS_OK, STATUS_ERROR without an image, or
  // STATUS_NO_MEMORY; out null unless STATUS_OK.
  [[nodiscard]] virtual Status CopyIcon(BrowserWindow* window, Own<PortBitmap>* out) = 0;
};

// Not owned; null removes.
void DruvSetWindowIcons(DruvWindowIcons* icons);
DruvWindowIcons* DruvCurrentWindowIcons();
