// One property of an element's computed style as the declaration a script
// reads: keywords, lengths in pixels (offsets and sizes from the laid-out
// box), colours, integers, strings and lists, in the shapes the declaration
// classes give them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class CascadeNode;
class ComputedStyle;
class StyleDecl;
struct LayoutRect;

// The declaration for the property of the style, the last node of its
// cascade chain (for values an inherit walks up to); box is the element's
// laid-out rectangle, null without one. The current style (a chain built
// keeping its units) answers lengths in their declared units and auto
// offsets and sizes as keywords. *out stays null for a property with no
// value here (shorthands, aural and SVG properties, and the rest);
// STATUS_NO_MEMORY.
Status ComputedStyleValueDecl(const ComputedStyle& style, const CascadeNode* node,
                              const LayoutRect* box, int32_t property, bool current,
                              StyleDecl** out) noexcept;
