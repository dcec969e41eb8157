// BitmapPainter: the software PortPainter over a PixelBuffer. Every
// primitive clips once and hands row spans to the buffer format's fill or
// invert routine; bitmaps go through the buffer's transfers; text through
// the platform's font engine. The clip stack is the caller's to balance.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/pixel_buffer.h"
#include "core/graphics/raster/port_painter.h"

class PortFontEngine;

// Drawing and clip calls work on target, so a buffer must be attached before them. The clip in
// force is kept twice: on top of the clip stack and in the buffer, where the span code reads it.
class BitmapPainter : public PortPainter {
 public:
  // The engine draws the text; it stays the caller's.
  explicit BitmapPainter(PortFontEngine* font_engine) : fontEngine_(font_engine) {}
  ~BitmapPainter() override;
  BitmapPainter(const BitmapPainter&) = delete;
  BitmapPainter& operator=(const BitmapPainter&) = delete;

  // Attachments nest by count only: after attaching one buffer and then a second, one Detach still
  // leaves the second as target, and the first does not come back.
  void Attach(PixelBuffer* buffer) {
    target = buffer;
    ++attachCount;
  }
  void Detach() {
    if (--attachCount <= 0) {
      // Held at 0, so a surplus Detach does not cancel a later Attach.
      attachCount = 0;
      target = nullptr;
    }
  }
  PixelBuffer* GetTarget() const { return target; }

  void GetResolution(int32_t* x, int32_t* y) override;
  void SetColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) override {
    // Alpha needs no mask, as the shift drops its higher bits: r 255, g 128, b 0, a 255 is stored
    // as 0xFFFF8000.
    target->fillColor = a << 24 | (r & 255) << 16 | (g & 255) << 8 | (b & 255);
  }
  // Keeps just the pointer, so the font must outlive the text drawn with it.
  void SetFont(PortEngineFont* new_font) override { font = new_font; }
  Status PushClip(const PixelRect& rect) override;
  void PopClip() override;
  void GetClip(PixelRect* out) override;
  void DrawRect(const PixelRect& rect, int32_t thickness) override;
  void FillRect(const PixelRect& rect) override;
  void DrawEllipse(const PixelRect& rect, int32_t pen) override;
  void FillEllipse(const PixelRect& rect) override;
  void DrawPolygon(const PainterPoint* points, int32_t count, int32_t pen) override;
  void DrawLine(PainterPoint from, PainterPoint to, int32_t pen) override;
  void FillBar(PainterPoint at, int32_t length, bool horizontal, int32_t thickness) override;
  void DrawText(PainterPoint at, const uni_char* text, int32_t length, int32_t spacing) override;
  void InvertRect(const PixelRect& rect) override;
  void InvertFrame(const PixelRect& rect, int32_t thickness) override;
  void InvertEllipseRing(const PixelRect& rect, int32_t thickness) override;
  void InvertPolygon(const PainterPoint* points, int32_t count) override;
  void DrawBitmap(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) override;
  void DrawBitmapTransparent(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) override;
  void DrawBitmapAlpha(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y) override;
  int32_t DrawBitmapWithOpacity(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y,
                                uint8_t opacity) override;
  void StretchBitmap(PortBitmap* bitmap, const PixelRect& source, const PixelRect& destination) override;
  void StretchBitmapTransparent(PortBitmap* bitmap, const PixelRect& source, const PixelRect& destination) override;
  void StretchBitmapAlpha(PortBitmap* bitmap, const PixelRect& source, const PixelRect& destination) override;
  PortBitmap* CopyToBitmap(const PixelRect& rect) override;
  bool Supports(int32_t feature) override { return feature == 1 || feature == 2; }
  int32_t Unsupported33() override { return -1; }
  void Unsupported34() override {}
  uint32_t GetColor() override;

 private:
  // Allocated raw with CoreAlloc and released with CoreFree, so no constructor or destructor runs.
  // Each clip is already cut by the one below it, so the top node alone is the clip in force.
  struct ClipNode {
    PixelRect clip;
    ClipNode* next;
  };
  // Which span routine a primitive draws with.
  enum class Span { FILL, INVERT };

  void SpanRect(const PixelRect& rect, Span span);
  void Point(int32_t x, int32_t y, int32_t pen, Span span);
  // With end_point false the pixel at the end is left out, for joined lines that share corners.
  void Line(PainterPoint from, PainterPoint to, int32_t pen, Span span, bool end_point = true);
  // A filled ellipse ignores pen.
  void Ellipse(const PixelRect& rect, bool filled, int32_t pen, Span span);
  void Bars(const PixelRect& rect, int32_t thickness, Span span);
  void Polygon(const PainterPoint* points, int32_t count, int32_t pen, Span span);
  // key tells whether the bitmap's transparent colour is stored in its buffer before the transfer.
  void Blit(PortBitmap* bitmap, const PixelRect& source, int32_t x, int32_t y, uint32_t mode, bool key);
  void Stretch(PortBitmap* bitmap, const PixelRect& source, const PixelRect& destination, uint32_t mode, bool key);

  PortFontEngine* fontEngine_;
  PixelBuffer* target = nullptr;
  // Attach calls not yet matched by a Detach; target becomes null when this falls to 0.
  int32_t attachCount = 0;
  ClipNode* clipTop = nullptr;
};
