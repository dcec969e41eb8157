// Steps the block layouts share: the width a block child is given, and
// the lists of an unchanged subtree that keep its floats and positioned
// boxes.
#pragma once

#include <cstdint>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/box_content.h"

class CascadeNode;
class ComputedStyle;
class LayoutBox;
class MarkupNode;
struct LayoutContext;

// What a box clears on its element when its layout begins, and the marks
// of those that say something under it changed.
inline constexpr uint32_t LAYOUT_DIRTY_MARKS =
    MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_BOX_TOLD |
    MarkupNode::STATE_CHANGE_ORIGIN;
inline constexpr uint32_t LAYOUT_WAS_DIRTY_MARKS =
    MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_BOX_TOLD;

// A content that ran out of memory aborts the pass.
inline int32_t AsLayoutStatus(int32_t status) noexcept {
  return status == CONTENT_NO_MEMORY ? LAYOUT_ABORT : status;
}

// With replace_floats the floats inside the element are placed again in
// their formatting context's list; the positioned boxes inside it go back
// into their z-order list. False when a list could not take them back.
[[nodiscard]] bool KeepSubtreeInLists(CascadeNode* node, LayoutContext* context,
                                      MarkupNode* element, bool replace_floats) noexcept;

// A block child's border-box width: its fixed width (with its paddings and
// borders under content-box sizing), its percentage of the parent's
// content width, or what that width leaves beside its margins.
int32_t BlockChildWidth(LayoutBox* parent, const ComputedStyle& style) noexcept;
