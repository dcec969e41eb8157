// The dependency bits selector matching reports and records on elements
// through MarkupNode::NoteSelectorDependencies: the dynamic states and the
// pseudo-elements a matching answer depends on, so that a change of one of
// them restyles exactly the elements that depend on it.
#pragma once

#include <cstdint>

inline constexpr uint32_t SELECTOR_DEPENDS_LINK = 0x1;
inline constexpr uint32_t SELECTOR_DEPENDS_VISITED = 0x2;
inline constexpr uint32_t SELECTOR_DEPENDS_ACTIVE = 0x4;
inline constexpr uint32_t SELECTOR_DEPENDS_HOVER = 0x8;
inline constexpr uint32_t SELECTOR_DEPENDS_FIRST_LINE = 0x10;
inline constexpr uint32_t SELECTOR_DEPENDS_FIRST_LETTER = 0x20;
inline constexpr uint32_t SELECTOR_DEPENDS_AFTER = 0x40;
inline constexpr uint32_t SELECTOR_DEPENDS_BEFORE = 0x80;
inline constexpr uint32_t SELECTOR_DEPENDS_FOCUS = 0x100;
inline constexpr uint32_t SELECTOR_DEPENDS_PREFOCUS = 0x200;
inline constexpr uint32_t SELECTOR_DEPENDS_SELECTION = 0x400;
inline constexpr uint32_t SELECTOR_DEPENDS_DEFAULT = 0x1000;
inline constexpr uint32_t SELECTOR_DEPENDS_INVALID = 0x2000;
inline constexpr uint32_t SELECTOR_DEPENDS_VALID = 0x4000;
inline constexpr uint32_t SELECTOR_DEPENDS_IN_RANGE = 0x8000;
inline constexpr uint32_t SELECTOR_DEPENDS_OUT_OF_RANGE = 0x10000;
inline constexpr uint32_t SELECTOR_DEPENDS_REQUIRED = 0x20000;
inline constexpr uint32_t SELECTOR_DEPENDS_OPTIONAL = 0x40000;
inline constexpr uint32_t SELECTOR_DEPENDS_READ_ONLY = 0x80000;
inline constexpr uint32_t SELECTOR_DEPENDS_READ_WRITE = 0x100000;
inline constexpr uint32_t SELECTOR_DEPENDS_ENABLED = 0x200000;
inline constexpr uint32_t SELECTOR_DEPENDS_DISABLED = 0x400000;
inline constexpr uint32_t SELECTOR_DEPENDS_CHECKED = 0x800000;
inline constexpr uint32_t SELECTOR_DEPENDS_INDETERMINATE = 0x1000000;

// The pseudo-element bits, which mark the element's rules rather than a state.
inline constexpr uint32_t SELECTOR_DEPENDS_PSEUDO_ELEMENTS =
    SELECTOR_DEPENDS_FIRST_LINE | SELECTOR_DEPENDS_FIRST_LETTER | SELECTOR_DEPENDS_AFTER |
    SELECTOR_DEPENDS_BEFORE;
// The dynamic pseudo-classes: links, hover, active, focus and the form states.
inline constexpr uint32_t SELECTOR_DEPENDS_DYNAMIC = 0x30Fu | 0x1FFF000u;

// The three dynamic states as MarkupNode::StoredDynamicState gives them.
inline constexpr uint32_t ELEMENT_STATE_HOVER = 0x1;
inline constexpr uint32_t ELEMENT_STATE_FOCUS = 0x2;
inline constexpr uint32_t ELEMENT_STATE_ACTIVE = 0x4;
