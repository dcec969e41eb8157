// StyleItem: one packed property value of an element's compiled style. The
// cascade turns an element's winning declarations into a short array of
// items, shared by content through the StyleItemPool; the style computation
// decodes them into the element's ComputedStyle, and restyling compares old
// and new arrays item by item.
//
// The value is pointer-sized, since some types carry a declaration or a
// string; the spare word is always zero so that whole items compare and
// hash as plain words.
#pragma once

#include <cstdint>

enum StyleItemType : uint8_t {
  STYLE_ITEM_NONE = 0,  // the zeroed slot after the last item while building
  STYLE_ITEM_BOX = 1,
  STYLE_ITEM_FONT = 2,
  STYLE_ITEM_FONT_FACE = 3,
  STYLE_ITEM_COLOR = 4,
  STYLE_ITEM_LEFT_RIGHT = 5,
  STYLE_ITEM_TOP_BOTTOM = 6,
  STYLE_ITEM_LEFT = 7,
  STYLE_ITEM_RIGHT = 8,
  STYLE_ITEM_TOP = 9,
  STYLE_ITEM_BOTTOM = 10,
  STYLE_ITEM_Z_INDEX = 11,
  STYLE_ITEM_LINE_HEIGHT_VALIGN = 12,
  STYLE_ITEM_MARGINS = 13,
  STYLE_ITEM_MARGIN_TB = 14,
  STYLE_ITEM_MARGIN_LR = 15,
  STYLE_ITEM_MARGIN_TOP = 16,
  STYLE_ITEM_MARGIN_BOTTOM = 17,
  STYLE_ITEM_MARGIN_LEFT = 18,
  STYLE_ITEM_MARGIN_RIGHT = 19,
  STYLE_ITEM_PADDINGS = 20,
  STYLE_ITEM_PADDING_TB = 21,
  STYLE_ITEM_PADDING_LR = 22,
  STYLE_ITEM_PADDING_TOP = 23,
  STYLE_ITEM_PADDING_BOTTOM = 24,
  STYLE_ITEM_PADDING_LEFT = 25,
  STYLE_ITEM_PADDING_RIGHT = 26,
  STYLE_ITEM_BORDER_WIDTHS = 27,
  STYLE_ITEM_BORDER_WIDTH_LR = 28,
  STYLE_ITEM_BORDER_WIDTH_TB = 29,
  STYLE_ITEM_BORDER_ALL = 30,
  STYLE_ITEM_BORDER_LEFT = 31,
  STYLE_ITEM_BORDER_RIGHT = 32,
  STYLE_ITEM_BORDER_TOP = 33,
  STYLE_ITEM_BORDER_BOTTOM = 34,
  STYLE_ITEM_OUTLINE_SIZE = 35,
  STYLE_ITEM_OUTLINE = 36,
  STYLE_ITEM_CURSOR = 37,
  STYLE_ITEM_BORDER_SPACING = 38,
  STYLE_ITEM_TEXT_INDENT = 39,
  STYLE_ITEM_WIDTH = 40,
  STYLE_ITEM_HEIGHT = 41,
  STYLE_ITEM_SIZE = 42,
  STYLE_ITEM_MIN_WIDTH = 43,
  STYLE_ITEM_MIN_HEIGHT = 44,
  STYLE_ITEM_MIN_SIZE = 45,
  STYLE_ITEM_MAX_WIDTH = 46,
  STYLE_ITEM_MAX_HEIGHT = 47,
  STYLE_ITEM_MAX_SIZE = 48,
  STYLE_ITEM_LIST_IMAGE = 49,
  STYLE_ITEM_SPACING = 50,
  STYLE_ITEM_TEXT_TABLE = 51,
  STYLE_ITEM_BACKGROUND_IMAGE = 52,
  STYLE_ITEM_BACKGROUND_POSITION = 53,
  STYLE_ITEM_BACKGROUND_X = 54,
  STYLE_ITEM_BACKGROUND_Y = 55,
  STYLE_ITEM_BACKGROUND = 56,
  STYLE_ITEM_BACKGROUND_SIZE = 57,
  STYLE_ITEM_BACKGROUND_SIZE_X = 58,
  STYLE_ITEM_BACKGROUND_SIZE_Y = 59,
  STYLE_ITEM_PAGE = 60,
  STYLE_ITEM_PAGE_NAME = 61,
  STYLE_ITEM_CLIP = 62,
  STYLE_ITEM_CONTENT = 63,
  STYLE_ITEM_COUNTER_RESET = 64,
  STYLE_ITEM_COUNTER_INCREMENT = 65,
  STYLE_ITEM_QUOTES = 66,
  // 67 and 68 are never made.
  STYLE_ITEM_MARQUEE = 69,
  STYLE_ITEM_GRAPHIC = 70,
  STYLE_ITEM_TEXT_SHADOW = 71,
  STYLE_ITEM_NAV_UP = 72,
  STYLE_ITEM_NAV_DOWN = 73,
  STYLE_ITEM_NAV_LEFT = 74,
  STYLE_ITEM_NAV_RIGHT = 75,
  STYLE_ITEM_TABLE_BASELINE = 76,
  STYLE_ITEM_SCRIPT_FAMILY = 77,
  STYLE_ITEM_ACCESSKEY = 78,
  STYLE_ITEM_SELECTION_COLOR = 79,
  STYLE_ITEM_SELECTION_BACKGROUND = 80,
  STYLE_ITEM_ALPHA = 81,
  STYLE_ITEM_TYPE_LAST = 81,
};

struct StyleItem {
  uint8_t type = 0;
  uint8_t reserved = 0;
  uint16_t flags = 0;
  uint32_t spare = 0;
  // A packed 32-bit value (zero-extended) or a pointer.
  uintptr_t value = 0;

  static StyleItem Make(uint8_t type, uint16_t flags, uint32_t value) noexcept {
    StyleItem item;
    item.type = type;
    item.flags = flags;
    item.value = value;
    return item;
  }
  static StyleItem MakePointer(uint8_t type, uint16_t flags, const void* pointer) noexcept {
    StyleItem item;
    item.type = type;
    item.flags = flags;
    item.value = reinterpret_cast<uintptr_t>(pointer);
    return item;
  }
  uint32_t Value() const noexcept { return static_cast<uint32_t>(value); }
  const void* Pointer() const noexcept { return reinterpret_cast<const void*>(value); }
};

static_assert(sizeof(StyleItem) == 8 + sizeof(uintptr_t), "items are plain words without holes");

// The most items one element needs: 63 of the single types and 49 graphics
// properties.
inline constexpr int32_t STYLE_ITEM_MAX_COUNT = 112;
// The compiler's working buffer: the most items and the zeroed slot after them.
inline constexpr int32_t STYLE_ITEM_BUFFER_SLOTS = 113;
