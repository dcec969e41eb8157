// Test double of the platform's font engine: every character is 6 pixels
// wide plus the extra spacing, and each DrawString is recorded with the
// target's colour, origin and clip as they were at the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/port_font_engine.h"

class RecordingFontEngine : public PortFontEngine {
 public:
  static constexpr int32_t CHARACTER_WIDTH = 6;

  struct Call {
    PortEngineFont* font;
    std::u16string text;
    int32_t x, y, spacing;
    uint32_t color;
    int32_t origin_x, origin_y;
    PixelRect clip;
  };

  int32_t GetStringWidth(PortEngineFont*, const uni_char*, int32_t length, int32_t spacing) override {
    return length * (CHARACTER_WIDTH + spacing);
  }
  int32_t DrawString(PortEngineFont* font, const uni_char* text, int32_t length, int32_t x, int32_t y,
                     int32_t spacing, PixelBuffer* target) override {
    calls.push_back(Call{font, std::u16string(text, size_t(length)), x, y, spacing, target->fillColor,
                         target->originX, target->originY, target->clip});
    return 0;
  }

  std::vector<Call> calls;
};
