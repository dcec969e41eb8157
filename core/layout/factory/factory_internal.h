// What the factory's parts share: failing for lack of memory and storing
// a new box in its element.
#pragma once

#include <cstdint>

class LayoutNode;
class MarkupNode;
struct LayoutContext;

// The document state records that memory ran out; answers
// ELEMENT_LAYOUT_FAILED.
int32_t FactoryFailed(LayoutContext* context) noexcept;

// The box becomes the element's; a box the element had is deleted.
void StoreLayoutBox(MarkupNode* element, LayoutNode* box) noexcept;

// The XLink href attribute, by its code in the XLink namespace.
inline constexpr int32_t XLINK_ATTRIBUTE_HREF_CODE = 8;
