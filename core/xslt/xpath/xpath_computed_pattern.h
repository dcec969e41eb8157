// XPathComputedPattern: a match pattern that needs more than the node and
// its ancestors (positions, variables, id() and the like). It is evaluated
// once per tree as a node-set from the tree's root, and a node matches when
// it is in that set. The sets live in an XPathPatternCache, one index per
// pattern and tree. A tree that goes away takes its indexes with it when
// its owner says so (ForgetTree); one it does not is told by the view's
// serial, so a view made later where the dead one was never meets its
// index. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/xslt/xpath/xpath_step_pattern.h"

// The nodes one pattern selects in one tree.
class XPathPatternNodeIndex {
 public:
  enum : int32_t { EMPTY = 0, FILLING = 1, COMPLETE = 2 };

  XPathPatternNodeIndex(uint64_t pattern, XmlTreeView* tree) noexcept;
  ~XPathPatternNodeIndex();
  XPathPatternNodeIndex(const XPathPatternNodeIndex&) = delete;
  XPathPatternNodeIndex& operator=(const XPathPatternNodeIndex&) = delete;

  // Keeps a copy of the item; raises STATUS_NO_MEMORY.
  void Add(const XPathNodeItem& item);
  bool Contains(const XPathNodeItem& item) const noexcept;
  uint32_t Count() const noexcept { return count_; }

  int32_t state = EMPTY;
  Own<XPathPatternNodeIndex> next;

 private:
  friend class XPathPatternCache;
  uint32_t Probe(const XPathNodeItem& item) const noexcept;
  void Grow();

  uint64_t pattern_;
  // Compared only, never followed: the view may be gone.
  XmlTreeView* tree_;
  uint64_t tree_serial_;
  XPathNodeItem** table_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

class XPathPatternCache {
 public:
  [[nodiscard]] static Status Make(Own<XPathPatternCache>* out) noexcept;
  ~XPathPatternCache();
  // Drops every index of the tree (and of any dead view at its address).
  void ForgetTree(XmlTreeView* tree) noexcept;
  // Drops every index.
  void Clear() noexcept { head_.reset(); }
  // Found entries move to the front; null when there is none. Indexes of
  // a dead view that stood where this one stands are dropped on the way.
  XPathPatternNodeIndex* Find(uint64_t pattern, XmlTreeView* tree) noexcept;
  // Raises STATUS_NO_MEMORY.
  XPathPatternNodeIndex* FindOrAdd(uint64_t pattern, XmlTreeView* tree);
  uint32_t Count() const noexcept;

 private:
  Own<XPathPatternNodeIndex> head_;
};

class XPathComputedPattern final : public XPathPattern {
 public:
  explicit XPathComputedPattern(Own<XPathNodeProducer> producer) noexcept;
  ~XPathComputedPattern() override;
  // Evaluates the pattern from the tree's root into the state's cache; a
  // block leaves the index filling and the next call goes on.
  void Prepare(XPathEvalFrame* frame, XmlTreeView* tree, XmlTreeNode root) override;
  bool Match(XPathEvalFrame* frame, XPathNodeItem* item) override;
  XPathNodeProducer* Producer() const noexcept { return producer_.get(); }

 private:
  Own<XPathNodeProducer> producer_;
  // Names this pattern in caches; never reused, unlike an address.
  uint64_t serial_;
};
