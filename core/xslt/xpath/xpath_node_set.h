// The collections of an evaluation: XPathNodeList (ordered, duplicates
// allowed), XPathNodeSet (duplicate-free, hashed by node) and XPathStringSet
// (the string values a node-set comparison has seen). They hold shared
// references and live in an evaluation's slots. Sizes are checked before
// they grow; growth failures raise STATUS_NO_MEMORY. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/xslt/xpath/xpath_node_item.h"

class XPathEvalFrame;

class XPathNodeList {
 public:
  static constexpr uint32_t HAS_ATTRIBUTE = 1;
  static constexpr uint32_t HAS_NAMESPACE = 2;

  XPathNodeList() noexcept = default;
  XPathNodeList(const XPathNodeList&) = delete;
  XPathNodeList& operator=(const XPathNodeList&) = delete;
  // Items must have been cleared through a frame; the storage goes here.
  ~XPathNodeList();

  void Append(XPathEvalFrame* frame, XPathNodeItem* item);
  void AppendAll(XPathEvalFrame* frame, const XPathNodeList& other);
  // Runs clear their lists at every start and end, most of them empty.
  void Clear(XPathEvalFrame* frame) noexcept {
    if (count_) ReleaseAll(frame);
    flags_ = 0;
    single_tree_ = nullptr;
  }
  XPathNodeItem* RemoveAt(uint32_t index) noexcept;
  // Into document order: above 32 nodes of one tree (no attributes or
  // namespace nodes, no node twice) by one walk of the tree, else by a
  // stable merge sort.
  void Sort();

  uint32_t Count() const noexcept { return count_; }
  XPathNodeItem* At(uint32_t index) const noexcept { return items_[index]; }
  // Whether the destructor has anything to free.
  bool HoldsStorage() const noexcept { return items_ || lookup_; }
  uint32_t Flags() const noexcept { return flags_; }
  XmlTreeView* SingleTree() const noexcept { return single_tree_; }

 protected:
  void ReleaseAll(XPathEvalFrame* frame) noexcept;
  void Note(const XPathNodeItem& item) noexcept;
  bool SortByWalk();

  XPathNodeItem** items_ = nullptr;
  // The walk's lookup by tree node, kept for the next sort.
  struct LookupEntry {
    XmlTreeNode node;
    XPathNodeItem* item;
  };
  LookupEntry* lookup_ = nullptr;
  uint32_t lookup_capacity_ = 0;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t flags_ = 0;
  XmlTreeView* single_tree_ = nullptr;
};

// Document-order merge sort of the items, stable; raises STATUS_NO_MEMORY.
void XPathSortItems(XPathNodeItem** items, uint32_t count);

class XPathNodeSet {
 public:
  // Above this many nodes of one tree, sorting walks the tree.
  static constexpr uint32_t WALK_SORT_ABOVE = 32;

  XPathNodeSet() noexcept = default;
  XPathNodeSet(const XPathNodeSet&) = delete;
  XPathNodeSet& operator=(const XPathNodeSet&) = delete;
  ~XPathNodeSet();

  // 1 added, 0 already present.
  int32_t Add(XPathEvalFrame* frame, XPathNodeItem* item);
  XPathNodeItem* Find(const XPathNodeItem& item) const noexcept;
  void Sort(XPathEvalFrame* frame);
  // An empty set's table is already clear (only Add fills it).
  void Clear(XPathEvalFrame* frame) noexcept {
    if (count_) ReleaseAll(frame);
    flags_ = 0;
    single_tree_ = nullptr;
  }

  uint32_t Count() const noexcept { return count_; }
  XPathNodeItem* At(uint32_t index) const noexcept { return items_[index]; }
  uint32_t Flags() const noexcept { return flags_; }
  XmlTreeView* SingleTree() const noexcept { return single_tree_; }
  // How the last Sort ordered the nodes: true for the tree walk.
  bool LastSortWalked() const noexcept { return walked_; }

 private:
  void ReleaseAll(XPathEvalFrame* frame) noexcept;
  void Grow();
  void Insert(XPathNodeItem* item) noexcept;
  bool SortByWalk() noexcept;

  XPathNodeItem** items_ = nullptr;
  XPathNodeItem** table_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  uint32_t limit_ = 0;
  uint32_t flags_ = 0;
  XmlTreeView* single_tree_ = nullptr;
  bool walked_ = false;
};

class XPathStringSet {
 public:
  XPathStringSet() noexcept = default;
  XPathStringSet(const XPathStringSet&) = delete;
  XPathStringSet& operator=(const XPathStringSet&) = delete;
  ~XPathStringSet();

  // 1 added, 0 present; raises STATUS_NO_MEMORY.
  int32_t Add(const uni_char* text, int32_t length);
  bool Contains(const uni_char* text, int32_t length) const noexcept;
  void Clear() noexcept;
  uint32_t Count() const noexcept { return count_; }

 private:
  struct Entry {
    uni_char* text;
    int32_t length;
    uint32_t hash;
  };
  static uint32_t HashOf(const uni_char* text, int32_t length) noexcept;
  int32_t Probe(const uni_char* text, int32_t length, uint32_t hash) const noexcept;
  void Grow();

  Entry* table_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
};
