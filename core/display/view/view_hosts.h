// What the document view asks of the objects above it: the navigation
// manager that owns it, that manager's browser window, the frame's node in
// the view tree and the display settings. The documents, the view tree and
// the embedding layer implement these; the display's tests use doubles.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

// The window type of a window that shows no normal pages.
inline constexpr int32_t VIEW_WINDOW_TYPE_SPECIAL = 10;
// The load state of a navigation manager whose document is shown.
inline constexpr int32_t VIEW_LOAD_STATE_SHOWN = 6;

class ViewWindow {
 public:
  virtual ~ViewWindow();
  // Shows a failure to the user (out of memory while painting).
  virtual void RaiseErrorStatus(Status status) = 0;
  virtual int32_t GetWindowType() = 0;
  // Tells the window control's listener that updates have resumed.
  virtual void OnUpdatesResumed() = 0;
};

class ViewNavigationManager {
 public:
  virtual ~ViewNavigationManager();
  // Null while the manager has no window.
  virtual ViewWindow* GetWindow() = 0;
  virtual int32_t GetLoadState() = 0;
  // Whether this manager shows the window's top document.
  virtual bool IsTopDocument() = 0;
};

// The frame's node in the view tree, in screen pixels of the view.
class DocumentViewNode {
 public:
  virtual ~DocumentViewNode();
  virtual bool IsShownInTree() = 0;
  virtual void Invalidate(const PixelRect& rect) = 0;
  // Raises or lowers the node's own update lock.
  virtual void LockUpdates(bool lock) = 0;
};

// The display preferences the view reads, in milliseconds.
class ViewSettings {
 public:
  virtual ~ViewSettings();
  // "Update Delay" and "First Update Delay".
  virtual int32_t GetUpdateDelay() = 0;
  virtual int32_t GetFirstUpdateDelay() = 0;
};
