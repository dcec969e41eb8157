// What a root style takes from the document it belongs to: the layout
// viewport, the view's default text colour, face and size, the font size
// preferences and the document's mode. The document code installs the
// reader; without one a document state gives what no state gives.
#pragma once

#include <cstdint>

class MarkupDocState;

struct StyleRootDefaults {
  // The frame's size when the document is shown in a frame, else the view's
  // visible size.
  int32_t viewport_width = 0;
  int32_t viewport_height = 0;
  uint32_t default_text_color = 0;  // only the low 24 bits are used
  int32_t default_face = -1;
  // May be negative; its absolute value is the size.
  int32_t default_font_size = 16;
  // A handheld document type shown under the handheld media type.
  bool handheld = false;
  bool standards_mode = true;
  // The render-mode size of the first render mode ("fme" of "RM1").
  int32_t handheld_font_size = 11;
  // "Minimum Font Size" and "Maximum Font Size".
  int32_t minimum_font_size = 9;
  int32_t maximum_font_size = 10000;
};

// Fills out for the state; false when it cannot (no document or view).
using StyleRootDefaultsReader = bool (*)(const MarkupDocState* state, StyleRootDefaults* out);

// Null uninstalls.
void SetStyleRootDefaultsReader(StyleRootDefaultsReader reader) noexcept;
// False without a reader, without a state, or when the reader says so.
bool ReadStyleRootDefaults(const MarkupDocState* state, StyleRootDefaults* out) noexcept;
