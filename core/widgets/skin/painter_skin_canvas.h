// PainterSkinCanvas: draws skin elements on a PortPainter (the screen's or
// a bitmap's), in the painter's pixels. Image effects go through a
// temporary copy of the image with its colours or alpha changed; when that
// copy cannot be made the image is drawn without the effect.
//
// Core thread only.
#pragma once

#include "core/widgets/skin/skin_canvas.h"

class PortPainter;

class PainterSkinCanvas : public SkinCanvas {
 public:
  explicit PainterSkinCanvas(PortPainter* painter) noexcept : painter_(painter) {}

  void FillRect(int32_t color, const PixelRect& rect) override;
  void DrawImageScaled(PortBitmap* image, const PixelRect& source, const PixelRect& destination, int32_t effect,
                       int32_t value) override;
  void DrawImage(PortBitmap* image, int32_t x, int32_t y, int32_t effect, int32_t value) override;
  void DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t phase_x, int32_t phase_y, int32_t effect,
                      int32_t value) override;

 private:
  PortPainter* painter_;
};

// A copy of the image with the effect applied: brightening moves each
// colour channel value percent of the way to white over two; half
// transparency halves alpha; opacity scales alpha by value percent. Null
// for no effect or when memory runs out; the caller deletes it.
[[nodiscard]] PortBitmap* MakeSkinEffectCopy(PortBitmap* image, int32_t effect, int32_t value) noexcept;
