// StyleAncestorFilter: the ids, classes and tag names of an element's
// ancestors folded into a small bit filter, and the names a selector needs
// of the subject's ancestors, so that a selector asking for a name that no
// ancestor has is turned down without walking them. Names are folded to
// ASCII lower case, as the quirks-mode comparisons fold: a filter may hold
// a name no ancestor has (a spare walk), never miss one that one has. Core
// thread only.
#pragma once

#include <cstdint>

class MarkupNode;
class StyleSelector;

class StyleAncestorFilter {
 public:
  // A selector keeps at most this many names of its ancestors.
  static constexpr int32_t KEYS = 4;
  // Deeper chains are not filtered: the filter answers that any may hold.
  static constexpr int32_t MAX_DEPTH = 128;

  // The names of the ancestors of the element, as selector matching walks
  // them (the styled parents).
  void Build(const MarkupNode* element) noexcept;
  const MarkupNode* BuiltFor() const noexcept { return element_; }
  // Whether every key may belong to an ancestor.
  bool MayHold(const uint32_t* keys, int32_t count) const noexcept;

  // The names the compounds reached through child and descendant
  // combinators need: ids, classes and, for compounds of any namespace,
  // the type's tag name. Returns how many it wrote, at most KEYS.
  static int32_t SelectorKeys(const StyleSelector* selector, uint32_t* keys) noexcept;

 private:
  static constexpr int32_t BITS = 512;
  void Add(uint32_t key) noexcept;

  uint64_t bits_[BITS / 64] = {};
  const MarkupNode* element_ = nullptr;
  bool everything_ = false;
};
