// What the painting walk of layout asks of the document view beyond box
// backgrounds: opacity and blur layers, and the fixed areas the scrolling
// code repaints.
#include <cstdint>

#include "core/display/view/document_view.h"

namespace {

int32_t Clamp(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

// Layers need bitmaps the view cannot make yet: the walk paints straight
// into the view, which is what it does whenever a layer cannot begin.
int32_t DocumentView::BeginOpacityLayer(const PixelRect& /*rect*/, int32_t /*opacity*/) {
  return -1;
}

void DocumentView::EndLayer() {}

int32_t DocumentView::BeginBlurLayer(const PixelRect& /*rect*/, int32_t /*radius*/) { return -1; }

void DocumentView::EndBlurLayer() {}

void DocumentView::RegisterFixedArea(const PixelRect& rect) {
  PixelRect screen;
  ScaleRectToScreen(&screen, Clamp(int64_t{rect.x} + translationX - viewX),
                    Clamp(int64_t{rect.y} + translationY - viewY), rect.width, rect.height);
  AddFixedContentArea(screen);
}
