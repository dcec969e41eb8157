// ComputedStyle: the computed value of every property layout uses for one
// element, already resolved for layout (lengths in whole pixels, keywords as
// CssValue codes, colours as words with markers). The style computation
// resets a record from the parent's and fills it from the element's style
// items; boxes, painting, widgets and the computed-style query read it.
//
// The record owns its SpecifiedUnits and SvgPresentation; every other
// pointer borrows from a declaration the element keeps. Core thread only.
#pragma once

#include <cstdint>

#include "core/style/computed/computed_style_fields.h"

class MarkupDocState;
class StyleDocumentView;

// The unit of each length of a record, for callers that ask for specified
// values: a declaration unit code (256 to 266) or SPECIFIED_UNIT_KEYWORD.
class SpecifiedUnits {
 public:
  enum Slot : int32_t {
    TOP,
    LEFT,
    RIGHT,
    BOTTOM,
    MARGIN_TOP,
    MARGIN_LEFT,
    MARGIN_RIGHT,
    MARGIN_BOTTOM,
    PADDING_TOP,
    PADDING_LEFT,
    PADDING_RIGHT,
    PADDING_BOTTOM,
    MIN_WIDTH,
    MAX_WIDTH,
    MIN_HEIGHT,
    MAX_HEIGHT,
    BORDER_TOP_WIDTH,
    BORDER_LEFT_WIDTH,
    BORDER_RIGHT_WIDTH,
    BORDER_BOTTOM_WIDTH,
    OUTLINE_WIDTH,
    OUTLINE_OFFSET,
    BORDER_SPACING_H,
    BORDER_SPACING_V,
    TEXT_INDENT,
    WIDTH,
    HEIGHT,
    FONT_WEIGHT,
    FONT_SIZE,
    LINE_HEIGHT,
    VERTICAL_ALIGN_LENGTH,
    WORD_SPACING,
    LETTER_SPACING,
    BACKGROUND_POSITION_X,
    BACKGROUND_POSITION_Y,
    BACKGROUND_SIZE_X,
    BACKGROUND_SIZE_Y,
    CLIP_TOP,
    CLIP_RIGHT,
    CLIP_BOTTOM,
    CLIP_LEFT,
    SLOT_COUNT
  };
  static constexpr uint16_t SPECIFIED_UNIT_KEYWORD = 2048;
  static constexpr uint16_t SPECIFIED_UNIT_PX = 261;

  // Boxes take px or a keyword; the inherited slots come from the parent's
  // record, or without one are keywords (line height, weight) or px.
  void Reset(const SpecifiedUnits* parent) noexcept;

  uint16_t units[SLOT_COUNT] = {};
};

// One shadow of a text-shadow value.
struct TextShadow {
  uint32_t color = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t blur = 0;
};

class ComputedStyle : public ComputedStyleFields {
 public:
  // lineHeight, normal.
  static constexpr int32_t LINE_HEIGHT_NORMAL = 2147483647;
  // Length sentinels: auto in 16- and 32-bit fields.
  static constexpr int16_t AUTO_16 = -32768;
  static constexpr int32_t AUTO_32 = INT32_MIN;
  // width and height: the -n-content-size and -n-skin keywords.
  static constexpr int16_t WIDTH_CONTENT_SIZE = -32767;
  static constexpr int16_t WIDTH_SKIN_SIZE = -32766;
  static constexpr int32_t HEIGHT_CONTENT_SIZE = INT32_MIN + 1;
  static constexpr int32_t HEIGHT_SKIN_SIZE = INT32_MIN + 2;
  static constexpr int32_t Z_INDEX_AUTO = INT32_MIN + 1;
  // clip edges: no clip rectangle, and an auto edge.
  static constexpr int16_t CLIP_NONE_16 = -32768;
  static constexpr int16_t CLIP_AUTO_16 = -32767;
  static constexpr int32_t CLIP_NONE_32 = INT32_MIN;
  static constexpr int32_t CLIP_AUTO_32 = INT32_MIN + 1;
  // Colour words.
  static constexpr int32_t NO_COLOR = -1;
  static constexpr int32_t COLOR_USE_TEXT_COLOR = 0x6000000;  // selectionColor
  static constexpr int32_t COLOR_TRANSPARENT = 0x6000000;     // border colours
  static constexpr int32_t COLOR_INVERT = 0x7000000;
  static constexpr int32_t SCRIPT_FAMILY_DEFAULT = 8;
  static constexpr uint32_t CURSOR_AUTO = 20;

  // layoutFlags.
  static constexpr uint32_t LAYOUT_TEXT_ALIGN_SET = 0x1;
  static constexpr uint32_t LAYOUT_ROW_TEXT_ALIGN_SET = 0x2;
  static constexpr uint32_t LAYOUT_MARGIN_TOP_SPECIFIED = 0x4;
  static constexpr uint32_t LAYOUT_MARGIN_LEFT_SPECIFIED = 0x8;
  static constexpr uint32_t LAYOUT_MARGIN_RIGHT_SPECIFIED = 0x10;
  static constexpr uint32_t LAYOUT_MARGIN_BOTTOM_SPECIFIED = 0x20;
  static constexpr uint32_t LAYOUT_MARGIN_LEFT_AUTO = 0x40;
  static constexpr uint32_t LAYOUT_MARGIN_RIGHT_AUTO = 0x80;
  static constexpr uint32_t LAYOUT_MARGIN_TOP_AUTO = 0x100;
  static constexpr uint32_t LAYOUT_MARGIN_BOTTOM_AUTO = 0x200;
  static constexpr uint32_t LAYOUT_FLOAT_FROM_ATTRIBUTE = 0x400;
  static constexpr uint32_t LAYOUT_WAS_INLINE = 0x800;
  static constexpr uint32_t LAYOUT_WIDTH_IN_CHARACTERS = 0x2000;
  static constexpr uint32_t LAYOUT_LEFT_IS_PERCENTAGE = 0x8000;
  static constexpr uint32_t LAYOUT_MARGIN_LEFT_PERCENTAGE = 0x10000;
  static constexpr uint32_t LAYOUT_PADDING_LEFT_PERCENTAGE = 0x20000;
  static constexpr uint32_t LAYOUT_MARGIN_RIGHT_PERCENTAGE = 0x40000;
  static constexpr uint32_t LAYOUT_PADDING_RIGHT_PERCENTAGE = 0x80000;
  static constexpr uint32_t LAYOUT_FONT_SIZE_SET = 0x100000;
  static constexpr uint32_t LAYOUT_FONT_SIZE_RELATIVE = 0x200000;
  static constexpr uint32_t LAYOUT_DEPENDS_ON_WIDTH = 0x400000;
  static constexpr uint32_t LAYOUT_DEPENDS_ON_HEIGHT = 0x800000;
  static constexpr uint32_t LAYOUT_DECORATION_INHERITED = 0x1000000;

  // styleFlags.
  static constexpr uint32_t STYLE_FLAG_MARGIN_LEFT_FROM_STYLE = 0x1;
  static constexpr uint32_t STYLE_FLAG_MARGIN_RIGHT_FROM_STYLE = 0x2;
  static constexpr uint32_t STYLE_FLAG_MARGIN_TOP_FROM_STYLE = 0x4;
  static constexpr uint32_t STYLE_FLAG_MARGIN_BOTTOM_FROM_STYLE = 0x8;
  // A vertical margin that is a quirks-mode element default, which the
  // start and end of a quirks-mode body or table cell drop.
  static constexpr uint32_t STYLE_FLAG_MARGIN_TOP_QUIRK = 0x10;
  static constexpr uint32_t STYLE_FLAG_MARGIN_BOTTOM_QUIRK = 0x20;
  static constexpr uint32_t STYLE_FLAG_MIN_WIDTH_PERCENTAGE = 0x40;
  static constexpr uint32_t STYLE_FLAG_MAX_WIDTH_PERCENTAGE = 0x80;
  static constexpr uint32_t STYLE_FLAG_HORIZONTAL_MARQUEE = 0x100;
  static constexpr uint32_t STYLE_FLAG_QUIRKS_EMPTY_CELLS = 0x200;
  static constexpr uint32_t STYLE_FLAG_OUTLINE = 0x400;
  // A border side whose colour was not given or is currentColor. The
  // colour is the text colour; a bevel of it takes the default greys.
  static constexpr uint32_t STYLE_FLAG_BORDER_TOP_UNCOLORED = 0x800;
  static constexpr uint32_t STYLE_FLAG_BORDER_LEFT_UNCOLORED = 0x1000;
  static constexpr uint32_t STYLE_FLAG_BORDER_RIGHT_UNCOLORED = 0x2000;
  static constexpr uint32_t STYLE_FLAG_BORDER_BOTTOM_UNCOLORED = 0x4000;

  // backgroundFlags.
  static constexpr uint32_t BACKGROUND_TRANSPARENT_SET = 0x1;
  static constexpr uint32_t BACKGROUND_POSITION_X_PERCENTAGE = 0x2;
  static constexpr uint32_t BACKGROUND_POSITION_Y_PERCENTAGE = 0x4;
  static constexpr uint32_t BACKGROUND_POSITION_X_HUNDREDTHS = 0x8;
  static constexpr uint32_t BACKGROUND_POSITION_Y_HUNDREDTHS = 0x10;
  static constexpr uint32_t BACKGROUND_SIZE_X_PERCENTAGE = 0x20;
  static constexpr uint32_t BACKGROUND_SIZE_Y_PERCENTAGE = 0x40;
  static constexpr uint32_t BACKGROUND_SIZE_X_HUNDREDTHS = 0x80;
  static constexpr uint32_t BACKGROUND_SIZE_Y_HUNDREDTHS = 0x100;

  // pseudoFlags.
  static constexpr uint8_t PSEUDO_AFTER = 0x1;
  static constexpr uint8_t PSEUDO_BEFORE = 0x2;
  static constexpr uint8_t PSEUDO_FIRST_LETTER = 0x4;
  static constexpr uint8_t PSEUDO_FIRST_LINE = 0x8;
  static constexpr uint8_t PSEUDO_FIRST_LINE_ANCESTOR = 0x10;

  // textDecoration.
  static constexpr uint16_t DECORATION_UNDERLINE = 1;
  static constexpr uint16_t DECORATION_LINE_THROUGH = 2;
  static constexpr uint16_t DECORATION_OVERLINE = 4;
  static constexpr uint16_t DECORATION_BLINK = 8;

  // A new record holds no sub-objects; its other fields are zero until
  // Reset or CopyFrom fills it.
  ComputedStyle() noexcept = default;
  ComputedStyle(const ComputedStyle&) = delete;
  ComputedStyle& operator=(const ComputedStyle&) = delete;
  // Frees the units record and gives the SVG object back.
  ~ComputedStyle();

  // Every field to its initial value, or the parent's for inherited ones. A
  // root takes its defaults from the state (none without one). keep_units
  // keeps and resets the units record; without it the record is freed.
  void Reset(const ComputedStyle* parent, const MarkupDocState* state, bool keep_units) noexcept;
  // The whole record with copies of its sub-objects. False when a copy could
  // not be made: the record then holds the rest without that sub-object.
  [[nodiscard]] bool CopyFrom(const ComputedStyle& source) noexcept;
  // A zeroed units record in place of any old one, or null (and none) when
  // out of memory.
  SpecifiedUnits* CreateSpecifiedUnits() noexcept;

  // The used line height in px.
  int16_t GetLineHeight(const StyleDocumentView* view) const noexcept;
  void CaptureFontMetrics(StyleDocumentView* view) noexcept;
  void ApplyFontToView(StyleDocumentView* view) const noexcept;
  // Whether the box's width shrinks to its content. html_element_type is the
  // element's HTML type, 0 for elements of other namespaces.
  bool IsShrinkToFit(int32_t html_element_type) const noexcept;
  // Left and right borders, and the paddings that are not percentages.
  int16_t GetHorizontalBorderPadding() const noexcept;

  int32_t GetTextShadowCount() const noexcept;
  // Shadow index; a shadow past the last gives the text colour and zeros.
  void GetTextShadow(const StyleDocumentView* view, int32_t index, TextShadow* out) const noexcept;
  // The largest x or y offset of any shadow, as a distance.
  int32_t GetTextShadowExtent(const StyleDocumentView* view) const noexcept;

  // -1 and 32767 both mean none; every reader asks here.
  static bool IsNoMaximum(int32_t value) noexcept { return value == -1 || value == 32767; }
  bool HasMaxWidth() const noexcept { return !IsNoMaximum(maxWidth); }
  bool HasMaxHeight() const noexcept { return !IsNoMaximum(maxHeight); }

 private:
  void FreeSubObjects() noexcept;
  void SetRootDefaults(const MarkupDocState* state) noexcept;
};

// A record from the cascade pools module's pool of 20, or a new one; null
// when out of memory.
ComputedStyle* AllocateComputedStyle() noexcept;
// Destroys the record and keeps its block in the pool, or frees it when the
// pool is full; null is ignored.
void FreeComputedStyle(ComputedStyle* style) noexcept;
