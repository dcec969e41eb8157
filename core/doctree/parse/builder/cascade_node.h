// CascadeNode: one level of the chain the tree builder keeps beside its open
// elements. A node's next link is the level of the child being built, so the
// chain outlives the recursion and a stopped parse climbs back down it. Each
// node owns the one after it; the style pointer is the cascade's and is never
// read here.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

class MarkupNode;

class CascadeNode {
 public:
  CascadeNode() noexcept = default;
  // Frees the nodes after it without recursion.
  ~CascadeNode();
  CascadeNode(const CascadeNode&) = delete;
  CascadeNode& operator=(const CascadeNode&) = delete;

  CascadeNode* Previous() const noexcept { return previous_; }
  CascadeNode* Next() const noexcept { return next_.get(); }
  MarkupNode* Element() const noexcept { return element_; }
  void SetElement(MarkupNode* element) noexcept { element_ = element; }

  // The next node, made when missing, set to the element with no style;
  // null when out of memory.
  CascadeNode* PushChild(MarkupNode* element) noexcept;
  // Every node after this one forgets its element and style.
  void ClearFollowing() noexcept;
  // The cascade's flags and style, which the builder carries and never reads.
  uint32_t Flags() const noexcept { return flags_; }
  void SetFlags(uint32_t flags) noexcept { flags_ = flags; }
  void* Style() const noexcept { return style_; }
  void SetStyle(void* style) noexcept { style_ = style; }

 private:
  CascadeNode* previous_ = nullptr;
  Own<CascadeNode> next_;
  MarkupNode* element_ = nullptr;
  uint32_t flags_ = 0;
  void* style_ = nullptr;
};
