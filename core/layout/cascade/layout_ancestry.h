// Walks up the elements as layout nests them rather than as the tree does:
// a run-in box belongs to the block that follows it, and table parts find
// their row group through the elements that hold their boxes.
#pragma once

class LayoutNode;
class MarkupNode;

// The box of the nearest containing element whose box is a table row
// group, or null.
LayoutNode* FindRowGroupBox(const MarkupNode* element) noexcept;

// The nearest following sibling whose box is a block box, or null.
MarkupNode* FindNextBlockSibling(const MarkupNode* element) noexcept;

// For a run-in box the block sibling it runs into (null when none follows);
// else the parent.
MarkupNode* GetLayoutParentElement(const MarkupNode* element) noexcept;

// True when ancestor is the element or is reached from it by layout parents.
bool IsLayoutAncestor(const MarkupNode* ancestor, const MarkupNode* element) noexcept;
