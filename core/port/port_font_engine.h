// PortFontEngine: the platform's text drawing, as the painter uses it. Text
// is drawn into a pixel buffer in the buffer's fillColor. On the target's own
// text surface, which is the outermost buffer's pixels, the position and the
// clip are moved by the buffer's origin; on the engine's shared surface they
// stay in the buffer's coordinates.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

struct PixelBuffer;
// A font the engine made; opaque to the core.
struct PortEngineFont;

class PortFontEngine {
 public:
  virtual ~PortFontEngine() = default;
  // Width in pixels of the text with extra spacing after every character.
  virtual int32_t GetStringWidth(PortEngineFont* font, const uni_char* text, int32_t length, int32_t spacing) = 0;
  // The status of the final blend onto the target.
  virtual int32_t DrawString(PortEngineFont* font, const uni_char* text, int32_t length, int32_t x, int32_t y,
                             int32_t spacing, PixelBuffer* target) = 0;
};
