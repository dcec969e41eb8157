// What an embedded window needs of the core's window control and of the
// platform: the window control of a browser window (DruvWindowControl) and
// the manager that hands them out and makes the platform window and the
// host viewport a window is shown in (DruvWindowControlManager). app/ fills
// both over the core's window control and the platform port; tests use
// doubles.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/port/pixel_rect.h"

class DruvEdgePointHelper;
class PortBitmap;
class PortWindow;

class DruvWindowControl {
 public:
  virtual ~DruvWindowControl() = default;

  // Opens the URL in the window's browser window: non-zero when opened, 0
  // when not (out of memory). With second set, the current history position
  // is recorded first.
  virtual int32_t OpenUrl(const uni_char* url, int32_t first, int32_t second) = 0;
  // Before a typed address opens: the current document becomes the most
  // recent of the memory budget, cached documents are freed by 409,600
  // bytes, the current one leaves the budget and the document view forgets
  // its extent and forced scrollbars.
  virtual void PrepareTypedOpen() = 0;
  virtual void SetPortWindow(PortWindow* window) = 0;
  virtual void FocusDocumentView() = 0;
  virtual void SetShowScrollbars(bool show) = 0;
  virtual void SetScaleOption(int32_t option) = 0;
  virtual void SetScale(int32_t percent) = 0;
  // The browser window's per-window setting.
  virtual void ToggleSetting() = 0;
  virtual bool GetSettingValue() = 0;
  // Drops every listener the window gave it and closes its browser window.
  virtual void DropListenersAndClose() = 0;

  // The browser window's layout (rendering) mode, the core's values 0 to 5;
  // -1 while the window has none.
  virtual void SetRenderingMode(int32_t /*mode*/) {}
  virtual int32_t GetRenderingMode() const { return -1; }
  // True while the window loads.
  virtual bool IsLoading() const { return false; }

  // The window's icon image as a new bitmap of its size; -1 while the
  // window has none, -2 when memory runs out.
  virtual int32_t GetWindowIcon(Own<PortBitmap>* /*out*/) { return -1; }
  // The name of the icon image's URL; -1 while the window has no icon, -2
  // when memory runs out.
  virtual int32_t GetWindowIconUrl(UniString* /*out*/) { return -1; }
  // The file name suggested for the current page's URL, without folders;
  // false when there is none.
  virtual bool SuggestFileName(UniString* /*out*/) { return false; }
  // Told where the focus leaves the page; null stops telling. Not owned.
  virtual void SetEventListener(DruvEdgePointHelper* /*listener*/) {}
  // The document's scroll position and the window's zoom in percent; at
  // the top and 100 while the window shows no document.
  virtual void GetDocumentPosition(int32_t* scroll_x, int32_t* scroll_y, int32_t* zoom) const {
    *scroll_x = 0;
    *scroll_y = 0;
    *zoom = 100;
  }
};

class DruvWindowControlManager {
 public:
  virtual ~DruvWindowControlManager() = default;

  // A new window control for the host's view; STATUS_NO_MEMORY or another
  // error with out null.
  [[nodiscard]] virtual Status NewWindowControl(void* view, int32_t value,
                                                DruvWindowControl** out) = 0;
  // Hands a window control back once its window goes.
  virtual void ReleaseWindowControl(DruvWindowControl* control) = 0;

  // A platform window initialised with (1, 79) in the host's view; out null
  // on failure.
  [[nodiscard]] virtual Status CreatePortWindow(void* view, PortWindow** out) = 0;
  virtual void DeletePortWindow(PortWindow* window) = 0;
  // Whether the view is the screen's own view, whose windows get a host
  // viewport.
  virtual bool IsScreenView(void* view) = 0;
  [[nodiscard]] virtual Status CreateHostViewport(PortWindow* window, void** out) = 0;
  virtual void DeleteHostViewport(void* viewport) = 0;
  // Hands the instance's platform window listener to a window's platform
  // window.
  virtual void SetPortWindowListener(PortWindow* window, void* listener) = 0;
  // The display preference "Scale" (100 by default).
  virtual int32_t DefaultScale() = 0;
};
