// Restyling after dynamic-state and attribute changes: which elements a
// hover, press, focus or form-state change restyles, and what an attribute
// change costs beyond restyling. The page layout state turns the answers
// into dirty marks.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;
class PageLayoutState;

// What a caller asks to update.
inline constexpr uint32_t RESTYLE_HOVER_FOCUS_ACTIVE = 0x10C;
inline constexpr uint32_t RESTYLE_FORM_STATES = 0xFFF000;

// Updates the dynamic state of the element (and, with siblings, of the
// elements whose style can depend on it, up to the sheets' reach) and marks
// them for restyling; an attribute code adds its cost on the element
// itself. STATUS_NO_MEMORY when the document ran out of memory.
[[nodiscard]] Status ApplyPseudoClassChanges(PageLayoutState* state, MarkupNode* element,
                                             uint32_t bits, bool siblings, int32_t attribute,
                                             uint32_t attribute_namespace_type,
                                             bool skip_self) noexcept;

// The change flags an attribute change on the element needs beyond
// restyling.
uint32_t AttributeChangeImpact(PageLayoutState* state, const MarkupNode* element, int32_t attribute,
                               uint32_t namespace_type) noexcept;

// Marks every element of the subtree whose box holds form-control content
// dirty for layout.
void MarkFormControlsDirty(MarkupNode* element, PageLayoutState* state) noexcept;
