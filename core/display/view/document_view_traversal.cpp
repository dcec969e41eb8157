// What the painting walk of layout asks of the document view beyond box
// backgrounds: opacity and blur layers, and the fixed areas the scrolling
// code repaints.
#include <cstdint>

#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"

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
  ScaleRectToScreen(&screen, ClampToInt32(int64_t{rect.x} + translationX - viewX),
                    ClampToInt32(int64_t{rect.y} + translationY - viewY), rect.width, rect.height);
  AddFixedContentArea(screen);
}
