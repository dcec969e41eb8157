// Test trees for the compositor: a 32-bit screen over memory, views whose
// pixels depend on their scroll position, and a painter of the expected
// picture that works from the views' geometry alone.
#pragma once

#include <cstdint>
#include <vector>

#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/compositor_view.h"
#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace compositor_test {

// Each pixel tells the view's seed and where in its content it lies, so a
// moved or stale pixel shows.
inline uint32_t Pattern(uint32_t seed, int64_t x, int64_t y) {
  return 0xFF000000u |
         ((seed * 0x9E3779B1u + static_cast<uint32_t>(x) * 31u + static_cast<uint32_t>(y) * 1009u) &
          0x00FFFFFFu);
}

class PatternView : public CompositorView {
 public:
  PatternView(uint32_t seed, const PixelRect& r) : seed(seed) { rect = r; }
  void Paint(const PixelRect& bounds, PixelBuffer* target) override {
    ++paints;
    for (int32_t y = bounds.y; y < bounds.Bottom(); ++y) {
      for (int32_t x = bounds.x; x < bounds.Right(); ++x) {
        if (!PixelRect::ContainsPoint(target->clip, x, y)) continue;
        if (layered && !Covers(x, y)) continue;
        int32_t stride;
        auto* pixel = reinterpret_cast<uint32_t*>(target->PixelAddress(x, y, &stride));
        *pixel = Pattern(seed, x - scrollX, y - scrollY);
      }
    }
  }
  // A layered view shows through: it paints only every other pixel.
  static bool Covers(int64_t x, int64_t y) { return ((x + y) & 1) == 0; }

  uint32_t seed;
  int64_t scrollX = 0;
  int64_t scrollY = 0;
  int paints = 0;
};

// Host message 52 requests, counted (without allocating: memory failure
// tests run through them).
class PaintRequests : public PortEnvironment {
 public:
  PaintRequests() { SetPortEnvironment(this); }
  ~PaintRequests() override { SetPortEnvironment(nullptr); }
  int32_t SendHostMessage(int32_t code, intptr_t* words, int) override {
    if (code != HOST_MESSAGE_SCREEN_PAINT_REQUEST) return -1;
    ++count;
    last = reinterpret_cast<void*>(words[0]);
    return 0;
  }
  int count = 0;
  void* last = nullptr;
};

struct Screen {
  Screen(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * h, 0x12345678u) {
    PortPixelRoutines::Install();
    view = new ScreenView(w, h, w * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()));
  }
  ~Screen() { delete view; }
  CompositorView* Desktop() { return view->GetDesktopView(); }
  uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }

  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;
  ScreenView* view;
};

// What a full repaint shows: every shown view painted in tree order, each
// cut to its ancestors.
inline std::vector<uint32_t> Expected(const Screen& screen) {
  std::vector<uint32_t> out(size_t(screen.width) * screen.height, 0);
  struct Item {
    const CompositorView* view;
    int64_t x, y;                      // root offset
    int64_t left, top, right, bottom;  // extent
  };
  std::vector<Item> stack;
  const CompositorView* desktop = screen.view->GetDesktopView();
  std::vector<Item> order;
  auto push_children = [&](const Item& parent) {
    std::vector<Item> children;
    for (const CompositorView* c = parent.view->firstChild; c != nullptr; c = c->nextSibling) {
      if (!c->visible) continue;
      Item item{c, parent.x + c->rect.x, parent.y + c->rect.y, 0, 0, 0, 0};
      item.left = std::max(parent.left, item.x);
      item.top = std::max(parent.top, item.y);
      item.right = std::min(parent.right, item.x + c->rect.width);
      item.bottom = std::min(parent.bottom, item.y + c->rect.height);
      children.push_back(item);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  };
  Item root{screen.view, 0, 0, 0, 0, screen.width, screen.height};
  push_children(root);
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    for (int64_t y = std::max<int64_t>(item.top, 0); y < item.bottom; ++y) {
      for (int64_t x = std::max<int64_t>(item.left, 0); x < item.right; ++x) {
        uint32_t colour = 0;
        if (item.view == desktop) {
          colour = 0x00FFFFFF;
        } else if (auto* p = dynamic_cast<const PatternView*>(item.view)) {
          if (p->layered && !PatternView::Covers(x - item.x, y - item.y)) continue;
          colour = Pattern(p->seed, x - item.x - p->scrollX, y - item.y - p->scrollY);
        }
        out[size_t(y) * screen.width + x] = colour;
      }
    }
    push_children(item);
  }
  return out;
}

}  // namespace compositor_test
