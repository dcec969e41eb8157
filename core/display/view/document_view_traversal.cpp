// What the painting walk of layout asks of the document view beyond box
// backgrounds and layers: the fixed areas the scrolling code repaints.
#include <cstdint>

#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"

void DocumentView::RegisterFixedArea(const PixelRect& rect) {
  PixelRect screen;
  ScaleRectToScreen(&screen, ClampToInt32(int64_t{rect.x} + translationX - viewX),
                    ClampToInt32(int64_t{rect.y} + translationY - viewY), rect.width, rect.height);
  AddFixedContentArea(screen);
}
