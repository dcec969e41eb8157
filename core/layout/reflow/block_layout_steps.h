// Steps the block layouts share: the width a block child is given, and
// the lists of an unchanged subtree that keep its floats and positioned
// boxes.
#pragma once

#include <cstdint>

class CascadeNode;
class ComputedStyle;
class LayoutBox;
class MarkupNode;
struct LayoutContext;

// With replace_floats the floats inside the element are placed again in
// their formatting context's list; the positioned boxes inside it go back
// into their z-order list. False when a list could not take them back.
[[nodiscard]] bool KeepSubtreeInLists(CascadeNode* node, LayoutContext* context,
                                      MarkupNode* element, bool replace_floats) noexcept;

// A block child's border-box width: its fixed width (with its paddings and
// borders under content-box sizing), its percentage of the parent's
// content width, or what that width leaves beside its margins.
int32_t BlockChildWidth(LayoutBox* parent, const ComputedStyle& style) noexcept;
