// Canvas: the drawing surface behind one canvas element: the pixels scripts
// draw into, the rasterizer that draws them, the bitmap the page shows, and
// the 2D state shared with the script objects. It is the element's owned
// value; its copy is a blank canvas of the same size. Sizes are refused past
// the frame size rule and what the heap can hold. Pixels of another origin
// drawn into it (DrawImage) refuse reading back. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/graphics/raster/vector_rasterizer.h"

class Canvas2DState;
class CanvasElementHost;
class CanvasView;
class MarkupNode;
class MemorySurface;
class PortBitmap;

inline constexpr int32_t CANVAS_DEFAULT_WIDTH = 300;
inline constexpr int32_t CANVAS_DEFAULT_HEIGHT = 150;

class Canvas : public AttrValueObject {
 public:
  Canvas(MarkupNode* element, CanvasElementHost* host);
  ~Canvas() override;

  // The bitmap's size, else the attribute when above 0, else 300 by 150.
  int32_t GetWidth();
  int32_t GetHeight();
  // A blank canvas of that size; the same size only clears. -1 for a size
  // below 1 or past the limits, -2 when memory runs out; the old pixels stay
  // on failure.
  [[nodiscard]] Status SetSize(int32_t width, int32_t height);
  // Brought up to date; null before the first sizing.
  PortBitmap* GetBitmap();
  // Refreshes the bitmap and asks for the element's repaint unless updates
  // are locked.
  void Invalidate();
  void SetUpdatesLocked(int32_t value) { updatesLocked = value; }
  int32_t GetUpdatesLocked() const { return updatesLocked; }
  // -1 without pixels.
  [[nodiscard]] Status Paint(CanvasView* view, int32_t x, int32_t y, int32_t width, int32_t height);
  // Null when memory runs out.
  Canvas2DState* GetContext2D();
  // "data:image/png;base64,..." of the pixels; STATUS_NOT_ALLOWED once
  // pixels of another origin were drawn.
  [[nodiscard]] Status ToDataUrl(ByteString* out);
  [[nodiscard]] Status Clone(Own<Canvas>* out) const;
  Status Copy(Own<AttrValueObject>* out) const noexcept override;

  void ClearOriginClean() { originClean = 0; }
  bool IsOriginClean() const { return originClean != 0; }
  RasterSurface* GetSurface() const;

 private:
  Own<PortBitmap> bitmap;
  VectorRasterizer rasterizer;
  Own<MemorySurface> surface;
  Canvas2DState* state = nullptr;
  int32_t updatesLocked = 0;
  MarkupNode* element = nullptr;
  int32_t originClean = 1;
  int32_t bitmapCurrent = 0;
  CanvasElementHost* host = nullptr;
};
