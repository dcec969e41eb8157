// What a document reads of the objects that show it: the navigation manager
// that loads it, the window above it and the frame it stands in. The frame
// holds only the fields documents read, set by its owner.
#pragma once

#include <cstdint>

#include "core/pages/frames/frame_node.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"

class BaseDocument;
class DocumentView;
class InputTarget;
class MessageRouter;

// How a document scrolls its view. The view's own scrolling fills this;
// positions are document pixels.
class DocumentScroller {
 public:
  virtual ~DocumentScroller();
  virtual void ScrollX(int32_t x, int32_t flags) = 0;
  virtual void ScrollY(int32_t y, int32_t flags) = 0;
  virtual int32_t GetViewX() const = 0;
  virtual int32_t GetViewY() const = 0;
};
