// Random scales, view positions and rectangles through the document view's
// conversions: the document rectangle that encloses a screen rectangle maps
// back over it, a screen length taken to document units and back never
// shrinks, and nothing overflows on the way.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/display/view/document_view.h"
#include "fuzz/fuzz_support.h"

namespace {

int32_t Take(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  const size_t n = size < 4 ? size : 4;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte says whether values stay small enough for the document
  // rectangle to be representable, where coverage is checked.
  const bool small = data[0] & 1;
  ++data;
  --size;
  DocumentView view;
  int32_t percent = Take(data, size);
  if (small) percent = 1 + int32_t(uint32_t(percent) % 1000);
  (void)view.SetScalePercent(percent);
  const int32_t view_y = Take(data, size);
  const int32_t view_x = Take(data, size);
  view.SetViewPosition(view_x, view_y);
  const int32_t origin_y = Take(data, size);
  const int32_t origin_x = Take(data, size);
  view.SetViewOrigin(origin_x, origin_y);
  const int32_t translate_y = Take(data, size);
  const int32_t translate_x = Take(data, size);
  view.SetTranslation(translate_x, translate_y);
  while (size > 0) {
    PixelRect screen{Take(data, size), Take(data, size), Take(data, size), Take(data, size)};
    if (small) {
      screen.x >>= 12;
      screen.y >>= 12;
      screen.width = int32_t(uint32_t(screen.width) >> 13);
      screen.height = int32_t(uint32_t(screen.height) >> 13);
    }
    PixelRect doc;
    view.GetEnclosingDocRect(&doc, screen);
    PixelRect back;
    view.ScaleRectToScreen(&back, doc.x, doc.y, doc.width, doc.height);
    PixelRect values;
    view.ScaleRectValuesToScreen(&values, screen.x, screen.y, screen.width, screen.height);
    UnscaledPaintState state;
    view.BeginUnscaledPaint(&state, screen);
    view.EndUnscaledPaint(state);
    if (!small) continue;
    fuzz::Check(back.x <= screen.x && back.y <= screen.y);
    fuzz::Check(back.Right() >= screen.Right() && back.Bottom() >= screen.Bottom());
    const int32_t length = screen.width;
    fuzz::Check(view.ScaleToScreen(view.ScaleToDoc(length)) >= length);
  }
  return 0;
}
