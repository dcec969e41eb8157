// FontSpec: a font as asked for, shared by the font settings, the cascade,
// the document view, its font cache and the font engine: ten words, of which
// the display reads the weight, size, small capitals, italic, the engine's
// attribute and the face. The kept attributes travel with the font settings
// and are compared, never read here.
//
// Core thread only.
#pragma once

#include <cstdint>

struct FontSetting;

struct FontSpec {
  // The font record the request came from (not owned).
  FontSetting* record = nullptr;
  // Set when the font made from the request must be made again.
  int32_t changed = 0;
  // 1 to 9, 4 normal; the engine reads the low byte.
  int32_t weight = 0;
  int32_t keptAttribute2 = 0;
  // Pixels.
  int32_t size = 0;
  int32_t keptAttribute3 = 0;
  int32_t smallCaps = 0;
  int32_t italic = 0;
  // Passed to the platform font engine.
  int32_t engineAttribute = 0;
  int32_t face = 0;

  // The document view's request before anything was set: normal weight at
  // 10 pixels, to be made.
  static FontSpec Initial() {
    FontSpec spec;
    spec.changed = 1;
    spec.weight = 4;
    spec.size = 10;
    return spec;
  }

  // Every word but the changed flag.
  bool Equals(const FontSpec& other) const {
    return record == other.record && weight == other.weight &&
           keptAttribute2 == other.keptAttribute2 && size == other.size &&
           keptAttribute3 == other.keptAttribute3 && smallCaps == other.smallCaps &&
           italic == other.italic && engineAttribute == other.engineAttribute && face == other.face;
  }

  // Copies the other request and sets the changed flag when any word but
  // the flag differs; otherwise leaves this one as it is.
  void AssignIfChanged(const FontSpec& other) {
    if (Equals(other)) return;
    *this = other;
    changed = 1;
  }
};
