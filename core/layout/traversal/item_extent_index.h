// ItemExtentIndex: the vertical reach of a long container's items, so that
// a walk culled by a band of the page visits only the items that may meet
// it, in their list order, without asking each of the others. Items are
// not kept in the order of their tops (floats, negative margins and
// overflow cross), so the index sorts their reaches by top and keeps the
// highest bottom of each run of 16; items walked wherever they lie
// (positioned, anonymous, with outside painters, vertical spaces) are
// listed apart and always visited.
//
// An index goes stale with any layout and any item's end: each container
// layout begun or ended and each item destroyed counts as a change, and no
// index is used while any container is being laid out.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

class BoxTraversal;
class CascadeNode;
class ContainerContent;
class LayoutItem;
class ListHead;
class MarkupNode;

class ItemExtentIndex {
 public:
  // Shorter lists are walked item by item.
  static constexpr int32_t MIN_ITEMS = 32;

  // Null for a short list or when memory runs out.
  static Own<ItemExtentIndex> Build(const ListHead& items) noexcept;

  bool IsCurrent() const noexcept;
  // A walk through the index is under way.
  bool InWalk() const noexcept { return in_walk_; }
  // Visits the items that may meet the band [from, to] (container
  // coordinates) in list order. When the traversal's band changes or the
  // index goes stale during the walk, answers the item the plain walk
  // continues from; otherwise null.
  LayoutItem* Walk(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                   MarkupNode* element, int64_t from, int64_t to) noexcept;

  // What makes indexes stale, and whether any may be used now.
  static void NoteLayoutBegun() noexcept;
  static void NoteLayoutEnded() noexcept;
  static void NoteItemGone() noexcept;
  static bool MayUse() noexcept;

  // Reaches, in the order of their tops.
  struct Reach {
    int64_t top = 0;
    int64_t bottom = 0;
    // In list order.
    int32_t index = 0;
  };

 private:
  static constexpr int32_t RUN = 16;
  enum class Visited { NEXT, STOP, PLAIN };

  ItemExtentIndex() noexcept = default;
  // The list indexes of the culled items that may meet the band, in
  // ascending order; their count.
  int32_t Collect(int64_t from, int64_t to) noexcept;
  // PLAIN when the rest must be walked item by item, STOP when the
  // traversal is done or failed.
  Visited Visit(int32_t index, BoxTraversal* traversal, CascadeNode* node,
                ContainerContent* container, MarkupNode* element, int64_t from,
                int64_t to) noexcept;

  uint32_t epoch_ = 0;
  int32_t count_ = 0;
  // In list order.
  Own<LayoutItem*[]> items_;
  int32_t culled_count_ = 0;
  Own<Reach[]> reaches_;
  // The highest bottom of each run of RUN reaches.
  Own<int64_t[]> run_bottoms_;
  // List indexes of the items always visited, ascending.
  int32_t always_count_ = 0;
  Own<int32_t[]> always_;
  // What Collect found.
  Own<int32_t[]> found_;
  bool in_walk_ = false;
};
