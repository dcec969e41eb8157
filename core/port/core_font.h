// CoreFont: a font as layout, widgets and painting use it: one engine font of
// one face, size, weight and slant, with its metrics in pixels. Deleting it
// releases the engine font. Made by FontManager::CreateFont.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/port/port_font_engine.h"

class PortPainter;

class CoreFont {
 public:
  virtual ~CoreFont() = default;
  virtual int32_t GetAscent() = 0;
  virtual int32_t GetDescent() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetInternalLeading() = 0;
  // The width of "x", measured once.
  virtual int32_t GetAverageWidth() = 0;
  virtual int32_t GetExtraMetric() = 0;  // 0
  // Widths with extra spacing after every character; the painter changes
  // nothing on this port.
  virtual int32_t GetStringWidth(PortPainter* painter, const uni_char* text, int32_t length,
                                 int32_t spacing) = 0;
  virtual int32_t GetStringWidth(const uni_char* text, int32_t length, int32_t spacing) = 0;

  // What a painter's SetFont takes to draw in this font.
  PortEngineFont* GetEngineFont() const { return engine_font_; }

 protected:
  PortEngineFont* engine_font_ = nullptr;
};
