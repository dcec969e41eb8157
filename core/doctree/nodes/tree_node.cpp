/*
 * Relinks nodes through pointer writes alone and walks them in pre-order. A parent holds both ends
 * of its child list and siblings point both ways, so an edit patches the two neighbours, or the
 * parent's end pointer where a neighbour is missing. The walks climb parent links instead of
 * keeping a stack, and the leaf searches and the order test are built from the same climbs and
 * descents.
 */
#include "core/doctree/nodes/tree_node.h"

TreeNode* TreeNode::AppendTo(TreeNode* parent) noexcept {
  parent_ = parent;
  prev_ = parent->last_child_;
  next_ = nullptr;
  if (prev_) {
    prev_->next_ = this;
  } else {
    parent->first_child_ = this;
  }
  parent->last_child_ = this;
  return this;
}

// With nothing in front of the sibling, this node becomes the parent's first child. A sibling
// without a parent only gets its sibling links changed.
void TreeNode::InsertBefore(TreeNode* sibling) noexcept {
  parent_ = sibling->parent_;
  next_ = sibling;
  prev_ = sibling->prev_;
  sibling->prev_ = this;
  if (prev_) {
    prev_->next_ = this;
  } else if (parent_) {
    parent_->first_child_ = this;
  }
}

void TreeNode::InsertAfter(TreeNode* sibling) noexcept {
  parent_ = sibling->parent_;
  prev_ = sibling;
  next_ = sibling->next_;
  sibling->next_ = this;
  if (next_) {
    next_->prev_ = this;
  } else if (parent_) {
    parent_->last_child_ = this;
  }
}

void TreeNode::Detach() noexcept {
  if (prev_) {
    prev_->next_ = next_;
  } else if (parent_) {
    parent_->first_child_ = next_;
  }
  if (next_) {
    next_->prev_ = prev_;
  } else if (parent_) {
    parent_->last_child_ = prev_;
  }
  // Cleared last, since both neighbours were patched from these links.
  parent_ = nullptr;
  next_ = nullptr;
  prev_ = nullptr;
}

void TreeNode::ForgetChildren() noexcept {
  for (TreeNode* child = first_child_; child; child = child->next_) child->parent_ = nullptr;
  first_child_ = nullptr;
  last_child_ = nullptr;
}

TreeNode* TreeNode::AdoptChildren(TreeNode* other) noexcept {
  AdoptChildrenBefore(other, nullptr);
  return this;
}

TreeNode* TreeNode::AdoptChildrenBefore(TreeNode* other, TreeNode* child) noexcept {
  TreeNode* first = other->first_child_;
  if (!first) return nullptr;
  TreeNode* last = other->last_child_;
  other->first_child_ = nullptr;
  other->last_child_ = nullptr;
  for (TreeNode* moved = first; moved; moved = moved->next_) moved->parent_ = this;
  // With children A and B, adopting X and Y before B makes A the node before and gives A, X, Y, B.
  // Without a child the run goes after the current last one.
  TreeNode* before = child ? child->prev_ : last_child_;
  first->prev_ = before;
  last->next_ = child;
  if (before) {
    before->next_ = first;
  } else {
    first_child_ = first;
  }
  if (child) {
    child->prev_ = last;
  } else {
    last_child_ = last;
  }
  return first;
}

TreeNode* TreeNode::Next() const noexcept {
  if (first_child_) return first_child_;
  return NextAfterSubtree();
}

TreeNode* TreeNode::NextAfterSubtree() const noexcept {
  // The node's own sibling is tried first, then each ancestor's; null means the tree ends here.
  for (const TreeNode* node = this; node; node = node->parent_) {
    if (node->next_) return node->next_;
  }
  return nullptr;
}

TreeNode* TreeNode::Prev() const noexcept {
  if (prev_) return prev_->LastDescendant();
  return parent_;
}

TreeNode* TreeNode::PrevOfSelfOrAncestor() const noexcept {
  for (const TreeNode* node = this; node; node = node->parent_) {
    if (node->prev_) return node->prev_;
  }
  return nullptr;
}

TreeNode* TreeNode::PrevLeafBefore() const noexcept {
  // Climbing past ancestors is what differs from Prev, which answers the parent for a first child.
  TreeNode* previous = PrevOfSelfOrAncestor();
  return previous ? previous->LastDescendant() : nullptr;
}

TreeNode* TreeNode::NextLeafAfter() const noexcept {
  TreeNode* next = NextAfterSubtree();
  return next ? next->FirstLeaf() : nullptr;
}

TreeNode* TreeNode::LastDescendant() const noexcept {
  const TreeNode* node = this;
  while (node->last_child_) node = node->last_child_;
  return const_cast<TreeNode*>(node);
}

TreeNode* TreeNode::FirstLeaf() const noexcept {
  const TreeNode* node = this;
  while (node->first_child_) node = node->first_child_;
  return const_cast<TreeNode*>(node);
}

bool TreeNode::IsAncestorOf(const TreeNode* other) const noexcept {
  for (const TreeNode* node = other; node; node = node->parent_) {
    if (node == this) return true;
  }
  return false;
}

int32_t TreeNode::Depth() const noexcept {
  int32_t depth = 0;
  for (const TreeNode* node = this; node; node = node->parent_) ++depth;
  return depth;
}

bool TreeNode::Precedes(const TreeNode* other) const noexcept {
  if (this == other) return false;
  int32_t this_depth = Depth();
  int32_t other_depth = other->Depth();
  const TreeNode* mine = this;
  const TreeNode* theirs = other;
  int32_t mine_depth = this_depth;
  int32_t theirs_depth = other_depth;
  // Climbs until both nodes share a parent. From depths 2 and 4 only theirs climbs, to 3 and then
  // 2; from there both climb together.
  while (mine->parent_ != theirs->parent_) {
    if (mine_depth >= theirs_depth) {
      mine = mine->parent_;
      --mine_depth;
    }
    // Tests the depth just lowered above, so at equal depths both sides move in the same round.
    if (mine_depth < theirs_depth) {
      theirs = theirs->parent_;
      --theirs_depth;
    }
  }
  // The climbs met in one node, so one of the two is the other's ancestor, and the shallower one
  // comes first.
  if (mine == theirs) return this_depth < other_depth;
  // Two roots share the null parent without being siblings.
  if (!mine->parent_) return false;
  // Both ways at once: the cost is the distance between the two siblings,
  // not the place of the later one among many.
  for (const TreeNode *back = theirs->prev_, *ahead = theirs->next_; back || ahead;) {
    if (back == mine) return true;
    if (ahead == mine) return false;
    if (back) back = back->prev_;
    if (ahead) ahead = ahead->next_;
  }
  return false;
}
