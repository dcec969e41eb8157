// TextDrawingView: what widget text and the text model ask of the document
// view they measure and draw in: fonts and their metrics, string widths,
// string drawing, fills, clipping and translation. The display area's view
// implements it; tests use a recording double with fixed advances.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/port/pixel_rect.h"

struct TextFontMetrics {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t height = 0;
  // 0 when the font reports none.
  int32_t average_width = 0;
};

class TextDrawingView {
 public:
  // Drawing flag: the string reads right to left.
  static constexpr int32_t DRAW_RIGHT_TO_LEFT = 128;

  virtual ~TextDrawingView() = default;
  // style: 1 upright, 2 italic.
  virtual void SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) = 0;
  virtual void SetWordSpacing(int32_t spacing) = 0;
  virtual TextFontMetrics GetFontMetrics() = 0;
  // The view's default font; false when it cannot be had.
  virtual bool GetDefaultFontMetrics(TextFontMetrics* metrics) = 0;
  virtual int32_t ScaleToDoc(int32_t value) = 0;
  virtual int32_t GetStringWidth(const uni_char* text, int32_t count) = 0;
  virtual void DrawString(int32_t x, int32_t y, const uni_char* text, int32_t count, int32_t flags) = 0;
  // 0x00BBGGRR.
  virtual void SetColor(uint32_t color) = 0;
  virtual uint32_t GetColor() = 0;
  virtual void FillRect(const PixelRect& rect) = 0;
  virtual void BeginClipping(const PixelRect& rect) = 0;
  virtual void EndClipping() = 0;
  virtual void Translate(int32_t dx, int32_t dy) = 0;
};

class WidgetView;

// Gives the text side of a widget's document view; the display area
// installs the source at start-up.
class TextViewSource {
 public:
  virtual ~TextViewSource() = default;
  virtual TextDrawingView* GetTextView(WidgetView* view) = 0;
  // Null puts none.
  static void Install(TextViewSource* source);
  // Null without a source or a view.
  static TextDrawingView* For(WidgetView* view);
};
