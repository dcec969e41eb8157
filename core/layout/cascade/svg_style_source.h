// SvgStyleSource: what the cascade asks the SVG code about an SVG element:
// whether it lies in an SVG document, its presentation attributes as the
// SVG code parsed them, its own font size, and the few conversions that
// need the SVG code's view of the device and fonts. The SVG code installs
// one at start-up; with none installed no element has SVG presentation
// attributes. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/cascade/svg_style_values.h"

class MarkupDocState;
class MarkupNode;

enum SvgAttrValueType : uint8_t {
  SVG_ATTR_PAINT,           // paint
  SVG_ATTR_RECT,            // rect[4]
  SVG_ATTR_REFERENCE,       // text, length
  SVG_ATTR_COLOR,           // color
  SVG_ATTR_LIST,            // items, count, list_none
  SVG_ATTR_ENUM,            // enumeration
  SVG_ATTR_NUMBER,          // number
  SVG_ATTR_FONT_SIZE,       // kind, number, unit; kind 2 takes enumeration
  SVG_ATTR_LENGTH,          // number, unit
  SVG_ATTR_BASELINE_SHIFT,  // kind, number, unit
  SVG_ATTR_LINE_INCREMENT,  // kind (1 auto), number
  SVG_ATTR_ORIENTATION,     // kind (1 auto), number
};

// Kinds of a font-size value.
inline constexpr int32_t SVG_FONT_SIZE_LENGTH = 0;
inline constexpr int32_t SVG_FONT_SIZE_PIXELS = 1;
inline constexpr int32_t SVG_FONT_SIZE_RELATIVE = 2;  // enumeration 0 smaller, 1 larger
inline constexpr int32_t SVG_FONT_SIZE_NUMBER = 3;

// Kinds of a list item.
inline constexpr int32_t SVG_LIST_LENGTH = 0;   // number, unit
inline constexpr int32_t SVG_LIST_KEYWORD = 1;  // code, a cursor code for cursor lists
inline constexpr int32_t SVG_LIST_STRING = 2;   // text, length

struct SvgAttrListItem {
  int32_t kind = SVG_LIST_LENGTH;
  int32_t code = 0;
  float number = 0;
  uint32_t unit = SVG_UNIT_NUMBER;
  const uni_char* text = nullptr;
  int32_t length = 0;
};

// One presentation attribute. property is the CSS property id of the same
// name. Enumerations of the packed SVG fields come as the SVG value codes
// the record stores (stroke-linecap 0 butt ...); display 16 means none,
// visibility 0 to 2, font-style 0 to 2, font-weight 0 to 14, font-variant
// 0 or 1, text-decoration 1 to 5; direction, overflow, unicode-bidi and
// text-align come as the computed style's keyword codes. Units are
// declaration unit codes (256 a plain number, 259 em, 260 ex, 261 px ...).
struct SvgAttrValue {
  int32_t property = 0;
  SvgAttrValueType type = SVG_ATTR_NUMBER;
  bool inherit = false;
  // The value outranks style sheets.
  bool priority = false;
  // The SVG code could not use the value; the cascade passes it over.
  bool unusable = false;

  const SvgPaint* paint = nullptr;
  float rect[4] = {};
  const uni_char* text = nullptr;
  int32_t length = 0;
  SvgColor color;
  const SvgAttrListItem* items = nullptr;
  int32_t count = 0;
  bool list_none = false;
  int32_t enumeration = 0;
  int32_t kind = 0;
  float number = 0;
  uint32_t unit = SVG_UNIT_NUMBER;
};

class SvgStyleSource {
 public:
  // The SVG document context's flag: the outermost svg element keeps its
  // overflow.
  static constexpr uint32_t CONTEXT_KEEPS_ROOT_OVERFLOW = 0x2000;

  virtual ~SvgStyleSource() = default;

  // False when the element lies in no SVG document context.
  virtual bool GetDocumentContextFlags(const MarkupNode* element, uint32_t* flags) = 0;
  virtual bool IsOutermostSvg(const MarkupNode* element) = 0;
  // The element's SVG presentation attributes in attribute order; count 0
  // when it has none. The array lives as long as the element's attributes.
  virtual const SvgAttrValue* GetPresentationAttributes(const MarkupNode* element,
                                                        int32_t* count) = 0;
  // The element's own font size in px when it outranks the cascade and is a
  // plain number.
  virtual bool GetOwnFontSize(const MarkupNode* element, float* px) = 0;
  // px of an SVG length at the device's resolution, against the parent's
  // SVG font size.
  virtual float LengthToPixels(float number, uint32_t unit, float parent_font_size) = 0;
  // The font number of a family name, or -1 when no face has that name.
  virtual int32_t FindFontNumber(const uni_char* name, int32_t length) = 0;
  // One weight step (1 to 9) bolder or lighter from the weight of the face
  // in use in the document's view.
  virtual int32_t StepFontWeight(const MarkupDocState* state, int32_t weight, bool bolder) = 0;
  // The element's cursor came from an attribute.
  virtual void MarkCursorFromAttribute(const MarkupNode* element) = 0;
};

// Null uninstalls.
void SetSvgStyleSource(SvgStyleSource* source) noexcept;
SvgStyleSource* GetSvgStyleSource() noexcept;
