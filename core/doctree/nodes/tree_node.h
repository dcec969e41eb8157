// TreeNode: the intrusive links every document-tree node carries as its first
// members, and the program's one definition of document order (pre-order).
// The functions allocate nothing, never fail, never free and never recurse, so
// any depth is safe. Links do not own.
#pragma once

#include <cstdint>

class TreeNode {
 public:
  TreeNode() noexcept = default;
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  TreeNode* Parent() const noexcept { return parent_; }
  TreeNode* NextSibling() const noexcept { return next_; }
  TreeNode* PrevSibling() const noexcept { return prev_; }
  TreeNode* FirstChild() const noexcept { return first_child_; }
  TreeNode* LastChild() const noexcept { return last_child_; }

  // Linking: the node must be detached; nothing is checked.
  TreeNode* AppendTo(TreeNode* parent) noexcept;
  void InsertBefore(TreeNode* sibling) noexcept;
  void InsertAfter(TreeNode* sibling) noexcept;
  // The node must have a parent; its children stay with it.
  void Detach() noexcept;
  // The children keep their sibling links but lose their parent.
  void ForgetChildren() noexcept;
  // Moves every child of the other node, in order, to the end; answers this
  // node.
  TreeNode* AdoptChildren(TreeNode* other) noexcept;
  // The same before a child of this node (none: at the end); answers the
  // first moved node, or null when there was none.
  TreeNode* AdoptChildrenBefore(TreeNode* other, TreeNode* child) noexcept;

  TreeNode* Next() const noexcept;
  TreeNode* NextAfterSubtree() const noexcept;
  TreeNode* Prev() const noexcept;
  TreeNode* PrevOfSelfOrAncestor() const noexcept;
  TreeNode* PrevLeafBefore() const noexcept;
  TreeNode* NextLeafAfter() const noexcept;
  // The node itself when it has no children.
  TreeNode* LastDescendant() const noexcept;
  TreeNode* FirstLeaf() const noexcept;

  // A node counts as its own ancestor.
  bool IsAncestorOf(const TreeNode* other) const noexcept;
  // A root has depth 1.
  int32_t Depth() const noexcept;
  // False for the same node and for nodes of different trees.
  bool Precedes(const TreeNode* other) const noexcept;

 private:
  TreeNode* parent_ = nullptr;
  TreeNode* next_ = nullptr;
  TreeNode* prev_ = nullptr;
  TreeNode* first_child_ = nullptr;
  TreeNode* last_child_ = nullptr;
};
