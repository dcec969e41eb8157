// The records boxes are assembled from: their entry in a stacking context's
// z-order list, the z-order list of a context they head, their entry in a
// formatting context's float list, the float and deferred-box lists of a
// context they head, the offsets of relative boxes, the record of
// absolutely positioned boxes and the marker of list items, with the
// rectangles and overflow bounds the block operations pass around. Each
// entry leaves its list when destroyed; each list lets go of its entries.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/layout/markers/list_marker.h"

class BoxTraversal;
class CascadeNode;
class FloatBox;
class LayoutNode;
class MarkupNode;
class PendingList;
class ZOrderEntry;
class ZOrderList;
struct LayoutContext;

// A box's rectangle as the block operations pass it: width 0xFFFF and
// height 0x7FFFFFFF stand for no limit.
struct BoxRect {
  static constexpr uint16_t UNLIMITED_WIDTH = 0xFFFF;
  static constexpr int32_t UNLIMITED_HEIGHT = 0x7FFFFFFF;

  int16_t x = 0;
  uint16_t width = 0;
  int32_t y = 0;
  int32_t height = 0;

  // The smallest rectangle holding both; a limitless side stays limitless.
  void Union(const BoxRect& other) noexcept;
  // Any field differs.
  bool Differs(const BoxRect& other) const noexcept;
};

// How far a box's content reaches beyond each of its edges; UNLIMITED is no
// limit. The fields hold any finite reach of the 32-bit geometry: content
// tens of thousands of pixels below a block is still a reach a scrolling box
// can size its range to, not an endless one.
struct OverflowBounds {
  static constexpr uint32_t UNLIMITED = 0xFFFFFFFF;

  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t top = 0;
  uint32_t bottom = 0;

  // Grows the bounds to reach the rectangle, given in the coordinates of a
  // box of the width and height; true when a bound grew.
  bool Extend(const BoxRect& rect, int32_t width, int32_t height) noexcept;
  // Right and bottom bounds that are set and limited come down by dx and dy
  // (not below 0), then up to the minimum.
  void Shrink(int32_t dx, int32_t dy, int32_t minimum) noexcept;
  // The rectangle the content covers around a box of the width and height.
  void ToRect(BoxRect* out, int32_t width, int32_t height) const noexcept;
};

// Links a z-order entry into its list's chain of entries in insertion
// order, most recent first.
class PendingLink {
 public:
  explicit PendingLink(ZOrderEntry* entry) noexcept : entry_(entry) {}
  PendingLink(const PendingLink&) = delete;
  PendingLink& operator=(const PendingLink&) = delete;
  ~PendingLink();

  PendingLink* Next() const noexcept { return next_; }
  PendingList* Chain() const noexcept { return chain_; }
  ZOrderEntry* GetEntry() const noexcept { return entry_; }

 private:
  friend class PendingList;
  ZOrderEntry* entry_;
  PendingLink* next_ = nullptr;
  PendingLink* previous_ = nullptr;
  PendingList* chain_ = nullptr;
};

// The chain itself: a doubly linked list of links, newest at the head.
class PendingList {
 public:
  PendingList() noexcept = default;
  PendingList(const PendingList&) = delete;
  PendingList& operator=(const PendingList&) = delete;
  // Lets go of every link.
  ~PendingList() { Clear(); }

  PendingLink* First() const noexcept { return first_; }
  PendingLink* Last() const noexcept;
  bool IsEmpty() const noexcept { return first_ == nullptr; }
  // Takes the link out of the chain it is in, then puts it at the head.
  void Push(PendingLink* link) noexcept;
  static void Remove(PendingLink* link) noexcept;
  // Every link of the chain leaves it and its entry goes to the head of the
  // list, so the list ends up oldest first.
  void MoveToList(ListHead* list) noexcept;
  void Clear() noexcept;

 private:
  PendingLink* first_ = nullptr;
};

// A box's entry in the z-order list of its stacking context.
class ZOrderEntry : public ListItem {
 public:
  explicit ZOrderEntry(MarkupNode* element) noexcept : element_(element), pending_(this) {}

  MarkupNode* GetElement() const noexcept { return element_; }
  // The element's box: the box the entry belongs to.
  LayoutNode* GetBox() const noexcept;
  int32_t GetZ() const noexcept { return z_; }
  void SetZ(int32_t z) noexcept { z_ = z; }
  PendingLink* GetPendingLink() noexcept { return &pending_; }

 private:
  MarkupNode* element_;
  int32_t z_ = 0;
  PendingLink pending_;
};

// What paints one box of a layer; the painting of boxes hands one to
// ZOrderList::PaintLayer.
class LayerPainter {
 public:
  virtual ~LayerPainter();
  // -2 when memory ran out.
  virtual int32_t PaintBox(LayoutNode* box, BoxTraversal* traversal, CascadeNode* node, int32_t a,
                           int32_t b, int32_t c) noexcept = 0;
};

// The z-order list a stacking context heads: its entries by ascending z
// (equal values in insertion order), those waiting to be put back in
// order, and the chain of its entries by insertion, most recent first.
class ZOrderList {
 public:
  ZOrderList() noexcept = default;
  ZOrderList(const ZOrderList&) = delete;
  ZOrderList& operator=(const ZOrderList&) = delete;
  // Every entry leaves the list and the chain; none is deleted.
  ~ZOrderList();

  ListHead* Ordered() noexcept { return &ordered_; }
  ListHead* Pending() noexcept { return &pending_; }
  PendingList* Recent() noexcept { return &recent_; }
  int32_t GetWord() const noexcept { return word_; }

  // Takes the entry out of any list and puts it after the last entry whose
  // z is not greater, and at the head of the chain.
  void Insert(ZOrderEntry* entry) noexcept;
  // The first entry in order has a negative z.
  bool IsFirstNegative() const noexcept;
  // A box of the list, or of a list one of them heads, is fixed.
  bool HasFixed() noexcept;
  // Each entry of the chain whose element lies inside the element is put
  // back in order and repositioned; false when one could not be.
  bool ReinsertWithin(MarkupNode* element, LayoutContext* context) noexcept;
  // Every box in order whose element lies inside the element repositions;
  // false when one could not.
  bool RepositionWithin(MarkupNode* element, LayoutContext* context) noexcept;
  // Every box in order that waits for its container's size repositions.
  void RepositionAll(LayoutContext* context) noexcept;
  // Every box in order whose element lies inside the element reports its
  // extent to its container.
  void ExtendFor(MarkupNode* element) noexcept;
  // The largest positioned width hint of the boxes in order.
  int32_t MaxStaticOffset() noexcept;
  // The boxes of the negative or the other layer are walked (only those on
  // the traversal's target path when it has one), the traversal's place
  // restored after each; -2 when memory ran out (and the traversal marked
  // failed), else 1.
  int32_t TraverseLayer(BoxTraversal* traversal, CascadeNode* node, bool negative) noexcept;
  int32_t PaintLayer(BoxTraversal* traversal, CascadeNode* node, LayerPainter* painter,
                     bool negative, int32_t a, int32_t b, int32_t c) noexcept;

 private:
  ListHead ordered_;
  ListHead pending_;
  PendingList recent_;
  int32_t word_ = 0;
};

// A float's entry in its formatting context's float list.
class FloatEntry : public ListItem {
 public:
  explicit FloatEntry(LayoutNode* box) noexcept : box_(box) {}
  LayoutNode* GetBox() const noexcept { return box_; }
  FloatBox* GetFloatBox() const noexcept;

 private:
  LayoutNode* box_;
};

// What lets a float be placed again in its container; the container
// content hands one to FloatList::ReplaceWithin.
class FloatPlacer {
 public:
  virtual ~FloatPlacer();
  // False when memory ran out.
  virtual bool PlaceFloatAgain(FloatBox* box) noexcept = 0;
};

// The floats of a block formatting context in the order they were placed,
// with the queries line and block placement ask of them. Positions are in
// the coordinates of the asking box; 0x80000000 is "none".
class FloatList : public ListHead {
 public:
  static constexpr int32_t NONE = INT32_MIN;

  // A placed float joins the list at its end (leaving any list it was in);
  // its record and those after it are brought up to date on the next
  // query.
  void RegisterFloat(FloatBox* box) noexcept;
  // Each float whose element lies inside the element leaves the list (or
  // the held floats) and is placed again; false when a placement failed
  // (the floats not placed go back to the end of the list).
  bool ReplaceWithin(MarkupNode* element, FloatPlacer* placer) noexcept;
  // A context laying out its children from the start: the floats of the
  // last layout no longer count for the queries, but stay at hand for the
  // unchanged subtrees that place theirs again.
  void HoldAll() noexcept;
  ListHead* Held() noexcept { return &held_; }
  // The records of the floats up to and including the box's.
  void UpdateRecords(FloatBox* box) noexcept;
  // The element moved with the last floats inside it: their records,
  // taken against the floats before them, are found again.
  void MovedWithin(const MarkupNode* element) noexcept;
  // The band at *y beside the floats: *y moves down past floats that leave
  // less than the minimum width, *left and *width narrow to the room left;
  // answers how far below *y the band changes. Floats inside outside's
  // element, when given, are left out: a block is placed beside the floats
  // before it, never beside its own. *right_gap, when given, is the room
  // between the right floats that narrow the band and the band's given
  // right end: floats of a narrower block inside stand clear of it.
  // *unmeasured, when given, is what floats inside a block of set width
  // below the asking box take of the band. With below_none, floats that
  // leave less than no room leave none: a line's first piece of no width
  // stands beside them.
  int32_t GetFreeBand(LayoutNode* asking, int32_t* y, int32_t* left, int32_t* width, bool strict,
                      int32_t minimum_width, int32_t line_height,
                      const MarkupNode* outside = nullptr, int32_t* right_gap = nullptr,
                      int32_t* unmeasured = nullptr, bool below_none = false) noexcept;
  // The top of the last float's margin box, 0 without floats.
  int32_t GetLastFloatTop(LayoutNode* asking) noexcept;
  // The last floats, those inside the element, were placed in its content
  // box (left and width given in the asking box's coordinates) before its
  // top margin was known, and it moved up with them: each one now above
  // the float before it is placed again at that float's top or below,
  // one in a block inside the element in that block's content box.
  // Left alone when the element holds content in the flow and any of
  // them stands in a block inside it or takes height.
  void SettleRaisedFloats(LayoutNode* asking, const MarkupNode* element, int32_t left,
                          int32_t content_width, bool strict, bool beside_flow) noexcept;
  // The bottom of the floats the clear value (65 left, 66 right, 11 both)
  // clears, NONE when nothing is to be cleared.
  int32_t GetClearance(LayoutNode* asking, int32_t clear) noexcept;
  // Whether the floats before the box that the clear value passes to
  // reach y all lie inside blocks of set width, as GetFreeBand leaves
  // them out of a shrinking box's measure; false when none reaches y.
  bool ClearsOnlyUnmeasured(LayoutNode* asking, FloatBox* box, int32_t clear, int32_t y) noexcept;
  // The float placed before the box: the last one, or the one before it
  // when it stands in the list already.
  FloatBox* FloatBefore(FloatBox* box) const noexcept;

  FloatBox* GetLastFloat() const noexcept;

 private:
  ListHead held_;
};

// The lists a formatting context heads: its placed floats, and the boxes
// whose layout waits until an element inside the context ends.
class FormattingContextLists {
 public:
  FloatList* Floats() noexcept { return &floats_; }
  ListHead* Deferred() noexcept { return &deferred_; }

 private:
  FloatList floats_;
  ListHead deferred_;
};

// The offsets of a relatively positioned block, set together.
struct RelativeOffsets {
  int32_t vertical = 0;
  int16_t horizontal = 0;
};

// The record of an absolutely positioned block; the top bit of its first
// word marks a fixed one.
struct AbsolutePositionRecord {
  static constexpr uintptr_t FIXED_BIT = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 1);

  uintptr_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
  int32_t offset = INT32_MIN;
  int16_t fourth = 0;
  int16_t fifth = 0;

  bool IsFixed() const noexcept { return (first & FIXED_BIT) != 0; }
};

// The lowest bottoms of the left and right floats placed up to and
// including one float, from that float's vertical position.
struct FloatRecord {
  int32_t left_bottom = FloatList::NONE;
  int32_t right_bottom = FloatList::NONE;
  bool stale = true;

  // The bottom a clear value (11 both, 65 left, 66 right) must pass; NONE
  // for any other value.
  int32_t MaxClearance(int32_t clear) const noexcept;
};
