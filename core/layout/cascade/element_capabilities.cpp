/*
 * Answers from a table built at compile time which of the width, height and background attributes
 * an HTML element type takes.
 */
#include "core/layout/cascade/element_capabilities.h"

#include <initializer_list>

#include "core/doctree/names/markup_codes.h"

namespace {

constexpr int32_t kFirst = HTML_ELEMENT_A;
constexpr int32_t kLast = 364;

struct Capabilities {
  // One byte per type, indexed by its distance from kFirst with both ends included. Types the
  // constructor does not name stay 0 and take nothing.
  uint8_t bits[kLast - kFirst + 1] = {};
  constexpr Capabilities() {
    constexpr uint32_t size = ELEMENT_TAKES_WIDTH | ELEMENT_TAKES_HEIGHT;
    for (int32_t type :
         {HTML_ELEMENT_IMG, HTML_ELEMENT_CANVAS, HTML_ELEMENT_EMBED, HTML_ELEMENT_APPLET,
          HTML_ELEMENT_OBJECT, HTML_ELEMENT_IFRAME, HTML_ELEMENT_MARQUEE})
      bits[type - kFirst] = size;
    for (int32_t type : {HTML_ELEMENT_TABLE, HTML_ELEMENT_TD, HTML_ELEMENT_TH})
      bits[type - kFirst] = size | ELEMENT_TAKES_BACKGROUND;
    bits[HTML_ELEMENT_TR - kFirst] = ELEMENT_TAKES_HEIGHT | ELEMENT_TAKES_BACKGROUND;
    bits[HTML_ELEMENT_BODY - kFirst] = ELEMENT_TAKES_BACKGROUND;
    for (int32_t type :
         {HTML_ELEMENT_HR, HTML_ELEMENT_PRE, HTML_ELEMENT_COL, HTML_ELEMENT_COLGROUP})
      bits[type - kFirst] = ELEMENT_TAKES_WIDTH;
  }
};

constexpr Capabilities kCapabilities;

}  // namespace

bool ElementTakesAttribute(int32_t element_type, uint32_t mask) noexcept {
  if (element_type < kFirst || element_type > kLast) return false;
  // One shared bit is enough: a table row holds height and background, 2 + 4 = 6, so the mask 3
  // for width or height gives 2 and the answer is true.
  return (kCapabilities.bits[element_type - kFirst] & mask) != 0;
}
