// What a page asks of the layout of its tree when it reflows: the tree laid
// out again from the root (reason set: the root's properties and structure
// are rebuilt), and the blinking text repainted. Layout implements it;
// not owned by the page.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;

class PageLayoutHost {
 public:
  virtual ~PageLayoutHost();
  virtual Status ReflowTree(MarkupNode* root, bool reason, bool layout) = 0;
  // Invalidates the blinking text inside the rectangle.
  virtual void InvalidateBlinkingText(MarkupNode* root, int32_t x, int32_t y, int32_t width,
                                      int32_t height) = 0;
};
