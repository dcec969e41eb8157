// What the factory's parts share: failing for lack of memory and storing
// a new box in its element.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"

class LayoutNode;
class MarkupDocState;
class MarkupNode;
struct LayoutContext;

// The document state records that memory ran out; answers
// ELEMENT_LAYOUT_FAILED.
int32_t FactoryFailed(LayoutContext* context) noexcept;

// The box becomes the element's; a box the element had is deleted.
void StoreLayoutBox(MarkupNode* element, LayoutNode* box) noexcept;

// A new HTML element of the type and origin 4 appended under the parent;
// null when out of memory.
MarkupNode* AppendAnonymous(MarkupDocState* state, MarkupNode* parent, int32_t type) noexcept;

// The element's attribute of the code set to a copy of the text.
[[nodiscard]] Status SetTextAttribute(MarkupNode* element, int32_t code,
                                      std::u16string_view text) noexcept;

// The XLink href attribute, by its code in the XLink namespace.
inline constexpr int32_t XLINK_ATTRIBUTE_HREF_CODE = 8;
