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
#include "core/style/fonts/font_cache.h"

// The window type of a window that shows no normal pages.
inline constexpr int32_t VIEW_WINDOW_TYPE_SPECIAL = 10;
// The load state of a navigation manager whose document is shown.
inline constexpr int32_t VIEW_LOAD_STATE_SHOWN = 6;

class DocumentView;

// The document a navigation manager shows, as the view paints it; its fonts
// are asked for in its name.
class ViewPageDocument : public FontDocument {
 public:
  ~ViewPageDocument() override;
  // Paints the part within inclusive edges relative to the view position;
  // -2 when memory runs out.
  [[nodiscard]] virtual Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       DocumentView* view) = 0;
  // Forgets which fixed boxes were painted: a full repaint paints them all.
  virtual void ClearFixedContentFlags() = 0;
};

class ViewWindow {
 public:
  virtual ~ViewWindow();
  // Shows a failure to the user (out of memory while painting).
  virtual void RaiseErrorStatus(Status status) = 0;
  virtual int32_t GetWindowType() = 0;
  // Tells the window control's listener that updates have resumed.
  virtual void OnUpdatesResumed() = 0;
  // Whether the window shows content of its own in place of a document.
  virtual bool HasContentOfItsOwn() = 0;
  // The zoom without reflow: text is laid out at 100 % and drawn zoomed.
  virtual bool IsZoomWithoutReflow() { return false; }
};

class ViewNavigationManager {
 public:
  virtual ~ViewNavigationManager();
  // Null while the manager has no window.
  virtual ViewWindow* GetWindow() = 0;
  virtual int32_t GetLoadState() = 0;
  // Whether this manager shows the window's top document.
  virtual bool IsTopDocument() = 0;
  // Null while there is none.
  virtual ViewPageDocument* GetCurrentDocument() = 0;
};

// The frame's node in the view tree, in screen pixels of the view.
class DocumentViewNode {
 public:
  virtual ~DocumentViewNode();
  virtual bool IsShownInTree() = 0;
  virtual void Invalidate(const PixelRect& rect) = 0;
  // Raises or lowers the node's own update lock.
  virtual void LockUpdates(bool lock) = 0;
  // The node's top-left corner in its container's painter space.
  virtual void GetContainerPosition(int32_t* x, int32_t* y) = 0;
};

// The display preferences the view reads, in milliseconds.
class ViewSettings {
 public:
  virtual ~ViewSettings();
  // "Update Delay" and "First Update Delay".
  virtual int32_t GetUpdateDelay() = 0;
  virtual int32_t GetFirstUpdateDelay() = 0;
  // The "Background" colour (0x00BBGGRR) painted where no document paints.
  virtual uint32_t GetBackgroundColor() = 0;
};

// The one receiver of images drawn as a plain colour area: it holds the
// colour their areas are filled with.
class ViewColorFill {
 public:
  virtual ~ViewColorFill();
  // Red, green, blue and alpha.
  virtual void GetColor(uint8_t out[4]) = 0;
};
