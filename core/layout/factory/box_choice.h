// Which box class and which content an element gets from its display,
// float, position, stacking and overflow, and the making of each. The
// factory decides with these; they read nothing but their arguments, so
// the choice for a style can be asked and tested on its own.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/layout/content/box_content.h"

class LayoutNode;
class MarkupNode;

enum class BoxClass : uint8_t {
  NONE,
  // Light nodes.
  TEXT,
  LINE_BREAK,
  TEXT_GROUP,
  PLACEHOLDER,
  TABLE_ROW_GROUP,
  TABLE_COLUMN,
  TABLE_ROW,
  COLLAPSING_TABLE_ROW,
  // Block level.
  BLOCK,
  COMPACT,
  SCROLL_BLOCK,
  RELATIVE_BLOCK,
  RELATIVE_SCROLL_BLOCK,
  RELATIVE_STACKING_BLOCK,
  RELATIVE_STACKING_SCROLL_BLOCK,
  ABSOLUTE_BLOCK,
  ABSOLUTE_STACKING_BLOCK,
  FLOAT,
  RELATIVE_FLOAT,
  RELATIVE_STACKING_FLOAT,
  LIST_ITEM,
  SCROLL_LIST_ITEM,
  RELATIVE_LIST_ITEM,
  RELATIVE_STACKING_LIST_ITEM,
  ABSOLUTE_LIST_ITEM,
  ABSOLUTE_STACKING_LIST_ITEM,
  FLOAT_LIST_ITEM,
  RELATIVE_FLOAT_LIST_ITEM,
  RELATIVE_STACKING_FLOAT_LIST_ITEM,
  TABLE_CELL,
  RULED_TABLE_CELL,
  COLLAPSING_TABLE_CELL,
  TABLE_CAPTION,
  TABLE_CAPTION_VARIANT,
  // Inline level.
  INLINE,
  RUN_IN,
  COMPACT_RUN_IN,
  INLINE_BLOCK,
  RELATIVE_INLINE,
  RELATIVE_STACKING_INLINE,
  RELATIVE_INLINE_BLOCK,
  RELATIVE_STACKING_INLINE_BLOCK,
};

enum class ContentClass : uint8_t {
  NONE,
  INLINE,
  CONTAINER,
  BLOCK,
  SHRINK_TO_FIT,
  BUTTON,
  ROOT,
  SCROLLABLE,
  MARQUEE,
  TABLE,
  COLLAPSED_TABLE,
  IMAGE,
  CANVAS,
  SVG_IMAGE,
  PLUGIN,
  ACTIVEX,
  FRAME,
  INPUT,
  TEXT_AREA,
  SELECT,
};

// What the box class depends on, as the computed style holds it.
struct BoxPlacement {
  int16_t display = 48;
  int16_t css_float = 1;
  int16_t position = 31;
  int32_t z_index = INT32_MIN + 1;
  int16_t overflow_x = 260;
  // A fieldset scrolls its content like a block whose overflow is hidden.
  bool fieldset = false;
  // The element's origin: a caption of origin 7 gets the variant.
  int32_t origin = 0;
  // The enclosing table collapses its borders, or sets frame or rules.
  bool table_collapses = false;
  bool table_has_frame_or_rules = false;
};

// The content of an element for which the element-type rules chose none.
ContentClass ChooseContentByDisplay(int16_t display, int16_t overflow_x, bool shrink_to_fit,
                                    bool replaced_as_container, int16_t border_collapse) noexcept;

// The box class of an element; light table parts come out for displays
// 55-62 (the wrapper checks are the caller's).
BoxClass ChooseBoxClass(const BoxPlacement& placement) noexcept;

// True for the classes that take no content.
bool IsLightBoxClass(BoxClass box_class) noexcept;

// A new content of the class, null for NONE or when out of memory.
Own<BoxContent> MakeContent(ContentClass content_class) noexcept;

// A new box of the class for the element, holding the content (a light
// node deletes it). Null for NONE or when out of memory; the content is
// then deleted too. Nothing is stored in the element.
LayoutNode* MakeLayoutBox(BoxClass box_class, MarkupNode* element,
                          Own<BoxContent> content) noexcept;

// The class name, for messages and tests.
const char* BoxClassName(BoxClass box_class) noexcept;
const char* ContentClassName(ContentClass content_class) noexcept;
