// What the test double of the platform's view tree was asked to do.
#pragma once

#include <vector>

#include "core/port/compositor_view.h"

namespace compositor_tree_double {

struct ScrollCall {
  CompositorView* view;
  PixelRect rect;
  int32_t dx, dy;
  bool with_children;
};

inline std::vector<ScrollCall>& Scrolls() {
  static std::vector<ScrollCall> calls;
  return calls;
}

}  // namespace compositor_tree_double
