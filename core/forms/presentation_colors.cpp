/*
 * Scans the style items stored on an element for the first one of the wanted type and turns its
 * colour word into 24 bits, or into -1 for a missing item or a keyword. Both getters share
 * FindItem and ColourOf and differ only in the item type and in how they cut the colour word from
 * the item's value.
 */
#include "core/forms/presentation_colors.h"

#include "core/doctree/names/colors.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/computed/style_item.h"
#include "core/style/computed/style_item_values.h"

namespace {

const StyleItem* FindItem(const MarkupNode* element, uint8_t type) noexcept {
  if (element == nullptr) return nullptr;
  const auto* items = static_cast<const StyleItem*>(element->GetPresentation());
  if (items == nullptr) return nullptr;
  const int32_t count = element->PresentationCount();
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].type == type) return &items[i];
  }
  return nullptr;
}

// Bits 25 and 26 mark the keyword words (current, inherit, not given,
// transparent, invert); the rest is a plain, named or system colour.
int32_t ColourOf(uint32_t word) noexcept {
  // The keyword test comes first, and -1 cannot clash with a colour: the mask below keeps results
  // within 0 to 0xFFFFFF.
  if ((word & (STYLE_COLOR_CURRENT | STYLE_COLOR_INHERIT)) != 0) return -1;
  return static_cast<int32_t>(ResolveColorValue(word) & 0xFFFFFFu);
}

}  // namespace

int32_t GetPresentationColor(const MarkupNode* element) noexcept {
  const StyleItem* item = FindItem(element, STYLE_ITEM_COLOR);
  return item != nullptr ? ColourOf(item->Value() & 0x0FFFFFFFu) : -1;
}

int32_t GetPresentationBackgroundColor(const MarkupNode* element) noexcept {
  const StyleItem* item = FindItem(element, STYLE_ITEM_BACKGROUND);
  return item != nullptr ? ColourOf(BACKGROUND_COLOR.Get(item->Value())) : -1;
}
