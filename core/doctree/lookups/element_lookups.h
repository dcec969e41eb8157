// The open elements at a position of the tree: the ancestors of a node
// whose end-tag node does not come before it (misnested markup ends an
// element before its children end).
#pragma once

class MarkupNode;

class OpenAncestorIterator {
 public:
  explicit OpenAncestorIterator(MarkupNode* position) noexcept
      : position_(position), current_(position) {}
  // The nearest ancestor element of the current one still open at the
  // position; null at the top.
  MarkupNode* Next() noexcept;
  // From the position on until the target is current; when it is never
  // met, the position is.
  void Reset(const MarkupNode* target) noexcept;
  MarkupNode* Current() const noexcept { return current_; }

 private:
  MarkupNode* position_;
  MarkupNode* current_;
};
