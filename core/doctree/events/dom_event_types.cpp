/*
 * Translates between event names and type numbers through one constant table in which a row's
 * index is its type number, so moving or inserting a row renumbers the types after it. Look-up by
 * name folds the text to upper-case ASCII in a local buffer, refuses unfit lengths and characters,
 * and then scans the rows in order. The way back from a number is a range check and a direct
 * index.
 */
#include "core/doctree/events/dom_event_types.h"

#include <cstddef>

namespace {

struct DomEventRow {
  const char* name;
  uint32_t flags;
};

// Indexed by type; the null name ends it.
constexpr DomEventRow EVENT_ROWS[DOM_EVENT_TYPE_COUNT + 1] = {
    {"resize", 0x05},
    {"scroll", 0x05},
    {"focusin", 0x04},
    {"focusout", 0x04},
    {"gainselection", 0x05},
    {"loseselection", 0x05},
    {"activate", 0x07},
    {"click", 0x27},
    {"mousedown", 0x27},
    {"mouseup", 0x27},
    {"mouseover", 0x27},
    {"mousemove", 0x25},
    {"mouseout", 0x27},
    {"mousewheel", 0x07},
    {"", 0x03},
    {"", 0x03},
    {"keypress", 0x27},
    {"keydown", 0x27},
    {"keyup", 0x27},
    {"load", 0x34},
    {"unload", 0x34},
    {"abort", 0x05},
    {"error", 0x05},
    {"select", 0x45},
    {"change", 0x45},
    {"submit", 0x47},
    {"reset", 0x47},
    {"focus", 0x24},
    {"blur", 0x24},
    {"dblclick", 0x27},
    {"readystatechange", 0x04},
    {"input", 0x45},
    {"online", 0x01},
    {"offline", 0x01},
    {"DOMFocusIn", 0x01},
    {"DOMFocusOut", 0x01},
    {"DOMActivate", 0x03},
    {"DOMSubtreeModified", 0x01},
    {"DOMNodeInserted", 0x01},
    {"DOMNodeRemoved", 0x01},
    {"DOMNodeRemovedFromDocument", 0x00},
    {"DOMNodeInsertedIntoDocument", 0x00},
    {"DOMAttrModified", 0x01},
    {"DOMCharacterDataModified", 0x01},
    {"DOMContentLoaded", 0x03},
    {"DOMFrameContentLoaded", 0x03},
    {"invalid", 0x07},
    {"forminput", 0x44},
    {"formchange", 0x44},
    {"added", 0x09},
    {"removed", 0x09},
    {"moved", 0x09},
    {"DOMControlValueChanged", 0x09},
    {"received", 0x06},
    {"SVGLoad", 0x00},
    {"SVGUnload", 0x00},
    {"SVGAbort", 0x01},
    {"SVGError", 0x01},
    {"SVGResize", 0x00},
    {"SVGScroll", 0x00},
    {"SVGZoom", 0x00},
    {"beginEvent", 0x03},
    {"endEvent", 0x03},
    {"repeatEvent", 0x03},
    {nullptr, 0},
};

// The lower limit also keeps an empty name from matching row 14, whose name is empty. The upper
// limit sizes the local buffer of the look-up.
constexpr int32_t SHORTEST_NAME = 4;
constexpr int32_t LONGEST_NAME = 32;

char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

int32_t DomEventTypeFromName(const uni_char* /*namespace_uri*/, const uni_char* name) noexcept {
  if (!name) return DOM_EVENT_UNKNOWN;
  char letters[LONGEST_NAME + 1];
  int32_t length = 0;
  for (; name[length]; ++length) {
    // A 33rd letter is refused before it is stored, which keeps the last place of the buffer for
    // the terminating zero.
    if (length == LONGEST_NAME) return DOM_EVENT_UNKNOWN;
    const uni_char c = name[length];
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return DOM_EVENT_UNKNOWN;
    letters[length] = Upper(static_cast<char>(c));
  }
  if (length < SHORTEST_NAME) return DOM_EVENT_UNKNOWN;
  letters[length] = 0;
  for (int32_t type = 0; EVENT_ROWS[type].name; ++type) {
    const char* row = EVENT_ROWS[type].name;
    int32_t i = 0;
    while (i < length && row[i] && Upper(row[i]) == letters[i]) ++i;
    // Both texts must end together: "focus" runs out at row 2 while "focusin" still has an 'i', so
    // the scan goes on and answers 27.
    if (i == length && !row[i]) return type;
  }
  return DOM_EVENT_UNKNOWN;
}

const char* DomEventTypeName(int32_t type) noexcept {
  return type >= 0 && type < DOM_EVENT_TYPE_COUNT ? EVENT_ROWS[type].name : nullptr;
}

uint32_t DomEventTypeFlags(int32_t type) noexcept {
  return type >= 0 && type < DOM_EVENT_TYPE_COUNT ? EVENT_ROWS[type].flags : 0;
}

bool DomIsWindowEventType(int32_t type) noexcept {
  switch (type) {
    case 0:
    case 1:
    case 19:
    case 20:
    case 27:
    case 28:
    case 44:
      return true;
    default:
      return false;
  }
}
