// PortPainter: the one painter interface through which the core draws on
// the screen and into platform bitmaps, in integer pixels of the attached
// buffer with 0xAARRGGBB colours. The base answers the optional slots;
// BitmapPainter is the software painter over a PixelBuffer.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/port/pixel_rect.h"

class PortBitmap;
struct PortEngineFont;

struct PainterPoint {
  int32_t x = 0;
  int32_t y = 0;
};

class PortPainter {
 public:
  virtual ~PortPainter() = default;
  virtual void GetResolution(int32_t* x, int32_t* y) = 0;
  virtual void SetColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) = 0;
  virtual void SetFont(PortEngineFont* new_font) = 0;
  // 0, or -2 (nothing changed) when memory runs out.
  virtual Status PushClip(const PixelRect& rect) = 0;
  virtual void PopClip() = 0;
  virtual void GetClip(PixelRect* out) = 0;
  virtual void DrawRect(const PixelRect& rect, int32_t thickness) = 0;
  virtual void FillRect(const PixelRect& rect) = 0;
  virtual void DrawEllipse(const PixelRect& rect, int32_t pen) = 0;
  virtual void FillEllipse(const PixelRect& rect) = 0;
  virtual void DrawPolygon(const PainterPoint* points, int32_t count, int32_t pen) = 0;
  virtual void DrawLine(PainterPoint from, PainterPoint to, int32_t pen) = 0;
  virtual void FillBar(PainterPoint at, int32_t length, bool horizontal, int32_t thickness) = 0;
  virtual void DrawText(PainterPoint at, const uni_char* text, int32_t length, int32_t spacing) = 0;
  virtual void InvertRect(const PixelRect& rect) = 0;
  virtual void InvertFrame(const PixelRect& rect, int32_t thickness) = 0;
  virtual void InvertEllipseRing(const PixelRect& rect, int32_t thickness) = 0;
  virtual void InvertPolygon(const PainterPoint* points, int32_t count) = 0;
  virtual void DrawBitmap(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) = 0;
  virtual void DrawBitmapTransparent(PortBitmap*, const PixelRect&, int32_t, int32_t) {}
  virtual void DrawBitmapAlpha(PortBitmap*, const PixelRect&, int32_t, int32_t) {}
  // 1 when drawn, 0 when the formats cannot do it.
  virtual int32_t DrawBitmapWithOpacity(PortBitmap*, const PixelRect&, int32_t, int32_t, uint8_t) {
    return 0;
  }
  virtual void StretchBitmap(PortBitmap*, const PixelRect&, const PixelRect&) {}
  virtual void StretchBitmapTransparent(PortBitmap*, const PixelRect&, const PixelRect&) {}
  virtual void StretchBitmapAlpha(PortBitmap*, const PixelRect&, const PixelRect&) {}
  // A layer of the painter's own over area: what is painted until
  // EndOpacityLayer is blended once with opacity (0 to 255). 0 when it
  // opens one, -1 when the painter has none (the software painter).
  virtual int32_t BeginOpacityLayer(const PixelRect&, int32_t) { return -1; }
  virtual int32_t EndOpacityLayer() { return -1; }
  // A new bitmap holding a copy of rect of the target; null on failure.
  virtual PortBitmap* CopyToBitmap(const PixelRect& rect) = 0;
  virtual int32_t Unsupported29() { return 0; }
  virtual int32_t Unsupported30() { return 0; }
  virtual void Unsupported31() {}
  virtual bool Supports(int32_t) { return false; }
  virtual int32_t Unsupported33() = 0;
  virtual void Unsupported34() = 0;
  virtual PortEngineFont* GetFont() { return font; }
  // 0xAABBGGRR.
  virtual uint32_t GetColor() = 0;

 protected:
  PortEngineFont* font = nullptr;
};
