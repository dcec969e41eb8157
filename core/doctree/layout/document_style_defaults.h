// DocumentStyleDefaults: what a document keeps of its body's computed style
// once the body is complete: the body's font size and colour, the body's
// text look when the html element asked, and the page background. The
// cascade lies above the tree and is reached through DocumentStyleSource.
//
// Core thread only.
#pragma once

#include <climits>
#include <cstdint>

class ComputedStyleReader;
class MarkupNode;

// A style's background values as a document keeps them apart from the
// style (initial: no image, colour -1, positions 0, sizes auto, repeat,
// scroll, no flags).
struct BackgroundValues {
  uint32_t image = 0;
  int32_t color = -1;
  int32_t position_y = 0;
  int32_t size_y = INT32_MIN;
  int16_t position_x = 0;
  int16_t size_x = INT16_MIN;
  int16_t repeat = 140;
  int16_t attachment = 2;
  uint32_t flags = 0;
};

struct DocumentStyleDefaults {
  // The body's font size in px (0 unknown) and text colour (-1 none).
  int32_t font_size = 0;
  int32_t color = -1;
  // The body's text look, taken when the html element is computed.
  struct TextLook {
    int32_t font_number = -1;
    int32_t font_weight = 4;
    int16_t font_style = 1;
    int32_t line_height = INT32_MAX;
  } text;
  // The page background: the html element's, else the first body's.
  using Background = BackgroundValues;
  Background background;
  // The background came from a body.
  bool background_from_body = false;

  void ResetBackground() noexcept {
    background = Background();
    background_from_body = false;
  }
};

// The cascade's answers for one element.
class DocumentStyleSource {
 public:
  virtual ~DocumentStyleSource();
  // The element's matched declarations applied to its style: change flags,
  // or a negative status.
  virtual int32_t ApplyElementStyle(MarkupNode* element) = 0;
  // The element's computed style read into every field but the flag; false
  // when its cascade cannot be computed.
  virtual bool ReadStyleDefaults(MarkupNode* element, DocumentStyleDefaults* values) = 0;
  // What scripts read of the document's computed styles; null while the
  // document has none to give.
  virtual ComputedStyleReader* ComputedStyles() { return nullptr; }
};

// ComputeBodyDefaults' answers.
inline constexpr int32_t BODY_DEFAULTS_DONE = 3;
inline constexpr int32_t BODY_DEFAULTS_NO_ELEMENT = 2;
inline constexpr int32_t BODY_DEFAULTS_NO_CASCADE = 254;
