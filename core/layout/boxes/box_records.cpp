/*
 * Works out rectangle and overflow arithmetic and keeps the lists that order stacked boxes and
 * floats. A z-order entry sits in two structures at once: the list sorted by z, and the chain of
 * recent insertions that ReinsertWithin uses to repeat insertions in their old order. Walks over a
 * layer share one loop, which puts the traversal back after each box visited. Float entries are
 * kept in placement order, and a change to that order marks the records of later floats stale,
 * since each record counts the floats before it. Entries find their list through their own links,
 * so moving or removing one needs no list argument.
 */
#include "core/layout/boxes/box_records.h"

#include <algorithm>
#include <initializer_list>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

int16_t Clamp16(int64_t value) noexcept {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Raises the bound to the reach, capped at the unlimited mark.
bool Raise(uint32_t* bound, int64_t reach) noexcept {
  // The compare runs in 64 bits, so a negative reach, from content that stops short of the edge,
  // never passes a bound of 0, and the cast only sees values from 1 to UNLIMITED.
  const int64_t capped = std::min<int64_t>(reach, OverflowBounds::UNLIMITED);
  if (capped <= *bound) return false;
  *bound = static_cast<uint32_t>(capped);
  return true;
}

bool Inside(const MarkupNode* element, const MarkupNode* within) noexcept {
  return element && within && within->IsAncestorOf(element);
}

}  // namespace

// An empty rectangle still counts by its position: joining one at 0,0 pulls the result to the
// origin. A finite span too large for its field ends up as the limitless mark.
void BoxRect::Union(const BoxRect& other) noexcept {
  const int64_t left = std::min(x, other.x);
  const int64_t top = std::min(y, other.y);
  const bool wide = width == UNLIMITED_WIDTH || other.width == UNLIMITED_WIDTH;
  const bool tall = height == UNLIMITED_HEIGHT || other.height == UNLIMITED_HEIGHT;
  // Far edges are taken before x and y are overwritten, and in 64 bits because y plus height can
  // pass the 32-bit range. With x -10, width 30 and x 5, width 40, the edges are -10 and 45, so
  // the width becomes 55.
  const int64_t right = std::max<int64_t>(int64_t{x} + width, int64_t{other.x} + other.width);
  const int64_t bottom = std::max<int64_t>(int64_t{y} + height, int64_t{other.y} + other.height);
  x = static_cast<int16_t>(left);
  y = static_cast<int32_t>(top);
  width = wide ? UNLIMITED_WIDTH
               : static_cast<uint16_t>(std::min<int64_t>(right - left, UNLIMITED_WIDTH));
  height = tall ? UNLIMITED_HEIGHT
                : static_cast<int32_t>(std::min<int64_t>(bottom - top, UNLIMITED_HEIGHT));
}

bool BoxRect::Differs(const BoxRect& other) const noexcept {
  // All 32 bits of y and height: a box moved by a multiple of 65536 has
  // moved.
  return x != other.x || width != other.width || y != other.y || height != other.height;
}

// For a box of 100 by 50 and a rectangle at -5,10 of 120 by 30, left rises to 5 and right to -5 +
// 120 - 100 = 15, while top and bottom come out at -10 and stay.
bool OverflowBounds::Extend(const BoxRect& rect, int32_t width, int32_t height) noexcept {
  bool grew = Raise(&left, -int64_t{rect.x});
  // Raise stands before "|| grew" so that it runs even when an earlier bound grew; the other way
  // round, short-circuiting would skip the remaining sides.
  grew = Raise(&top, -int64_t{rect.y}) || grew;
  grew = Raise(&right, rect.width == BoxRect::UNLIMITED_WIDTH
                           ? UNLIMITED
                           : int64_t{rect.x} + rect.width - width) ||
         grew;
  grew = Raise(&bottom, rect.height == BoxRect::UNLIMITED_HEIGHT
                            ? UNLIMITED
                            : int64_t{rect.y} + rect.height - height) ||
         grew;
  return grew;
}

void OverflowBounds::Shrink(int32_t dx, int32_t dy, int32_t minimum) noexcept {
  const auto shrink = [minimum](uint32_t* bound, int32_t by) {
    // A bound of 0 stays 0 and is not lifted to the minimum, and an unlimited one has no distance
    // to subtract from.
    if (*bound == 0 || *bound == UNLIMITED) return;
    // With a bound of 30, dx 10 and minimum 25, 20 is lifted to 25. A negative dx raises the
    // bound, and the cap one below UNLIMITED keeps a finite reach from turning into the mark.
    int64_t value = std::max<int64_t>(int64_t{*bound} - by, 0);
    value = std::max<int64_t>(value, minimum);
    *bound = static_cast<uint32_t>(std::min<int64_t>(value, UNLIMITED - 1));
  };
  // The right bound follows the width, the bottom bound the height.
  shrink(&right, dx);
  shrink(&bottom, dy);
}

// The inverse of Extend: left 5 and right 15 around a width of 100 give x -5 and width 120.
void OverflowBounds::ToRect(BoxRect* out, int32_t width, int32_t height) const noexcept {
  out->x = Clamp16(-int64_t{left});
  out->width = static_cast<uint16_t>(
      std::clamp<int64_t>(int64_t{left} + right + width, 0, BoxRect::UNLIMITED_WIDTH));
  // A finite reach up stays above the mark of one without limit.
  const int32_t open_up = static_cast<int32_t>(0xC0000000u);
  out->y = top == UNLIMITED ? open_up
                            : static_cast<int32_t>(std::max<int64_t>(-int64_t{top}, open_up + 1));
  // A rectangle has a single height, so no limit on either side makes it limitless. The width
  // needs no such test, because an unlimited side pushes the sum into the clamp at
  // UNLIMITED_WIDTH.
  if (top == UNLIMITED || bottom == UNLIMITED) {
    out->height = BoxRect::UNLIMITED_HEIGHT;
  } else {
    out->height = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{top} + bottom + height, 0, BoxRect::UNLIMITED_HEIGHT));
  }
}

PendingLink::~PendingLink() { PendingList::Remove(this); }

PendingLink* PendingList::Last() const noexcept {
  PendingLink* link = first_;
  while (link && link->next_) link = link->next_;
  return link;
}

void PendingList::Push(PendingLink* link) noexcept {
  // Remove also clears both neighbour pointers, which is why previous_ is not set here. A link
  // already in this chain simply moves to the head.
  Remove(link);
  link->next_ = first_;
  if (first_) first_->previous_ = link;
  first_ = link;
  link->chain_ = this;
}

// Does nothing for a link in no chain, so the destructor and Push can call it freely. A null
// previous_ means the link is the head, and then first_ has to move on.
void PendingList::Remove(PendingLink* link) noexcept {
  PendingList* chain = link->chain_;
  if (!chain) return;
  if (link->previous_) {
    link->previous_->next_ = link->next_;
  } else {
    chain->first_ = link->next_;
  }
  if (link->next_) link->next_->previous_ = link->previous_;
  link->next_ = link->previous_ = nullptr;
  link->chain_ = nullptr;
}

void PendingList::MoveToList(ListHead* list) noexcept {
  // The chain C, B, A, newest first, is prepended one by one and leaves the list as A, B, C.
  while (PendingLink* link = first_) {
    Remove(link);
    link->GetEntry()->PrependTo(list);
  }
}

void PendingList::Clear() noexcept {
  while (first_) Remove(first_);
}

LayoutNode* ZOrderEntry::GetBox() const noexcept {
  return element_ ? element_->GetLayoutBox() : nullptr;
}

LayerPainter::~LayerPainter() = default;

ZOrderList::~ZOrderList() {
  recent_.Clear();
  ordered_.UnlinkAll();
  pending_.UnlinkAll();
}

// The entry is placed by the z it holds at this moment, so SetZ has to come first; SetZ alone
// moves nothing.
void ZOrderList::Insert(ZOrderEntry* entry) noexcept {
  entry->Unlink();
  ListItem* after = ordered_.Last();
  // Searching from the end with a strict compare puts equal values in insertion order: a new 0
  // among 0, 0, 2 steps back over the 2 and lands after the second 0.
  while (after && static_cast<ZOrderEntry*>(after)->GetZ() > entry->GetZ()) {
    after = after->Previous();
  }
  if (after) {
    entry->InsertAfter(after);
  } else {
    entry->PrependTo(&ordered_);
  }
  recent_.Push(entry->GetPendingLink());
}

bool ZOrderList::IsFirstNegative() const noexcept {
  // The order is ascending, so the first entry alone tells whether there is a negative layer.
  const ListItem* first = ordered_.First();
  return first && static_cast<const ZOrderEntry*>(first)->GetZ() < 0;
}

namespace {

ZOrderList* NestedList(const ZOrderEntry* entry) noexcept {
  LayoutNode* box = entry->GetBox();
  ZOrderList* list = box ? box->GetStackingContext() : nullptr;
  // An empty list counts as none, because HasFixed steps straight to the first entry and a null
  // there would end its search early.
  return list && !list->Ordered()->IsEmpty() ? list : nullptr;
}

// The entry whose box heads the list that holds the item: the nearest
// ancestor element whose box's list it is. Climbing the tree keeps deep
// stacking contexts off the call stack.
ZOrderEntry* OwnerEntry(const ZOrderEntry* item) noexcept {
  const ListHead* list = item->List();
  for (MarkupNode* element = item->GetElement() ? item->GetElement()->ParentNode() : nullptr;
       element; element = element->ParentNode()) {
    LayoutNode* box = element->GetLayoutBox();
    ZOrderList* stacking = box ? box->GetStackingContext() : nullptr;
    if (stacking && stacking->Ordered() == list) return box->GetListEntry();
  }
  return nullptr;
}

}  // namespace

// A depth-first search without recursion: each box is tested, then the list it heads, then the
// next entry at its level.
bool ZOrderList::HasFixed() noexcept {
  auto* entry = static_cast<ZOrderEntry*>(ordered_.First());
  while (entry) {
    LayoutNode* box = entry->GetBox();
    if (box && box->IsFixedPositioned()) return true;
    if (ZOrderList* nested = NestedList(entry)) {
      entry = static_cast<ZOrderEntry*>(nested->Ordered()->First());
      continue;
    }
    // Next at this level, or climb back out of finished nested lists.
    while (entry && !entry->Next()) {
      // The end of the starting list ends the search, so it never climbs to contexts above.
      // Otherwise the owner may itself be last in its list, and the loop climbs again.
      if (entry->List() == &ordered_) return false;
      entry = OwnerEntry(entry);
    }
    entry = entry ? static_cast<ZOrderEntry*>(entry->Next()) : nullptr;
  }
  return false;
}

bool ZOrderList::ReinsertWithin(MarkupNode* element, LayoutContext* context) noexcept {
  // Oldest first, so equal z values keep the order they were inserted in;
  // every link goes back to the head of the chain, which keeps its order.
  PendingList older;
  while (PendingLink* link = recent_.First()) older.Push(link);
  bool ok = true;
  // Both branches put the link back into recent_, which takes it out of older and so ends the
  // loop. A chain C, B, A becomes A, B, C in older and C, B, A again afterwards.
  while (PendingLink* link = older.First()) {
    ZOrderEntry* entry = link->GetEntry();
    if (!Inside(entry->GetElement(), element)) {
      recent_.Push(link);
      continue;
    }
    Insert(entry);
    if (LayoutNode* box = entry->GetBox()) {
      // A failure is only noted: leaving the loop here would drop the links still in older from
      // the chain when older is destroyed.
      if (!box->RepositionAfterMove(context, AbsoluteBlockBox::KEPT_IN_SUBTREE)) ok = false;
    }
  }
  return ok;
}

bool ZOrderList::RepositionWithin(MarkupNode* element, LayoutContext* context) noexcept {
  bool ok = true;
  // The order is kept as it is, unlike in ReinsertWithin. The next item is read after the box has
  // repositioned, so the loop relies on the entry keeping its place.
  for (ListItem* item = ordered_.First(); item; item = item->Next()) {
    auto* entry = static_cast<ZOrderEntry*>(item);
    if (!Inside(entry->GetElement(), element)) continue;
    if (LayoutNode* box = entry->GetBox()) {
      if (!box->RepositionAfterMove(context, 0)) ok = false;
    }
  }
  return ok;
}

void ZOrderList::RepositionAll(LayoutContext* context) noexcept {
  for (ListItem* item = ordered_.First(); item; item = item->Next()) {
    if (LayoutNode* box = static_cast<ZOrderEntry*>(item)->GetBox()) {
      box->RepositionIfPending(context);
    }
  }
}

void ZOrderList::ExtendFor(MarkupNode* element) noexcept {
  for (ListItem* item = ordered_.First(); item; item = item->Next()) {
    auto* entry = static_cast<ZOrderEntry*>(item);
    if (!Inside(entry->GetElement(), element)) continue;
    if (LayoutNode* box = entry->GetBox()) box->ReportExtentToContainer(0, 0, 0, 0);
  }
}

int32_t ZOrderList::MaxStaticOffset() noexcept {
  // Starting at 0 makes an empty list, or one with only negative hints, answer 0.
  int32_t widest = 0;
  for (ListItem* item = ordered_.First(); item; item = item->Next()) {
    if (LayoutNode* box = static_cast<ZOrderEntry*>(item)->GetBox()) {
      widest = std::max(widest, box->GetPositionedWidthHint());
    }
  }
  return widest;
}

namespace {

// The traversal's place and walk state, put back after each box of a layer.
struct TraversalPlace {
  explicit TraversalPlace(BoxTraversal* traversal) noexcept
      : traversal(traversal),
        x(traversal->GetTranslationX()),
        y(traversal->GetTranslationY()),
        state(traversal->state),
        origin_x(traversal->positionedOriginX),
        origin_y(traversal->positionedOriginY) {}
  ~TraversalPlace() {
    // Translate takes a distance, so the difference is passed: saved at 100 and now at 130, x
    // moves by -30.
    traversal->Translate(x - traversal->GetTranslationX(), y - traversal->GetTranslationY());
    traversal->state = state;
    traversal->positionedOriginX = origin_x;
    traversal->positionedOriginY = origin_y;
  }
  // A copy would put the place back a second time when it was destroyed.
  TraversalPlace(const TraversalPlace&) = delete;
  TraversalPlace& operator=(const TraversalPlace&) = delete;

  BoxTraversal* traversal;
  int32_t x;
  int32_t y;
  int32_t state;
  int16_t origin_x;
  int32_t origin_y;
};

template <class Visit>
int32_t WalkLayer(ListHead* ordered, BoxTraversal* traversal, bool negative,
                  const Visit& visit) noexcept {
  for (ListItem* item = ordered->First(); item;) {
    auto* entry = static_cast<ZOrderEntry*>(item);
    // A box walked may rebuild its own lists, never this one's order.
    item = item->Next();
    // A z of 0 belongs to the layer that is not negative.
    if ((entry->GetZ() < 0) != negative) continue;
    if (traversal->target && !traversal->IsOnTargetPath(entry->GetElement())) continue;
    LayoutNode* box = entry->GetBox();
    if (!box) continue;
    int32_t answer;
    {
      // The inner scope puts the traversal back before the answer is examined, so a failed walk
      // also leaves it where it was.
      TraversalPlace place(traversal);
      answer = visit(box);
    }
    // A failure flagged on the traversal counts whatever the box answered; other answers do not
    // stop the walk.
    if (answer == -2 || traversal->failed) {
      traversal->failed = 1;
      return -2;
    }
  }
  return 1;
}

}  // namespace

int32_t ZOrderList::TraverseLayer(BoxTraversal* traversal, CascadeNode* node,
                                  bool negative) noexcept {
  return WalkLayer(&ordered_, traversal, negative,
                   [&](LayoutNode* box) { return box->Traverse(traversal, node, 0); });
}

int32_t ZOrderList::PaintLayer(BoxTraversal* traversal, CascadeNode* node, LayerPainter* painter,
                               bool negative, int32_t a, int32_t b, int32_t c) noexcept {
  return WalkLayer(&ordered_, traversal, negative, [&](LayoutNode* box) {
    return painter->PaintBox(box, traversal, node, a, b, c);
  });
}

FloatBox* FloatEntry::GetFloatBox() const noexcept { return static_cast<FloatBox*>(box_); }

FloatPlacer::~FloatPlacer() = default;

FloatBox* FloatList::GetLastFloat() const noexcept {
  ListItem* last = Last();
  return last ? static_cast<FloatEntry*>(last)->GetFloatBox() : nullptr;
}

void FloatList::RegisterFloat(FloatBox* box) noexcept {
  // The later floats are marked before AppendTo, while the entry still has its old neighbours.
  // Registering B again in A, B, C marks C and B stale and leaves A, C, B.
  FloatEntry* entry = box->GetFloatEntry();
  // A float moved from further up leaves stale records behind it.
  if (ListItem* after = entry->Next()) {
    for (; after; after = after->Next()) {
      static_cast<FloatEntry*>(after)->GetFloatBox()->GetFloatRecord()->stale = true;
    }
  }
  entry->AppendTo(this);
  box->GetFloatRecord()->stale = true;
}

// Taking from the front and appending keeps the placement order among the held floats.
void FloatList::HoldAll() noexcept {
  while (ListItem* item = First()) item->AppendTo(&held_);
}

bool FloatList::ReplaceWithin(MarkupNode* element, FloatPlacer* placer) noexcept {
  // Floats are gathered first and placed afterwards, since placing can append to the very list
  // being searched and the loop would meet the same float again.
  ListHead taken;
  for (ListHead* from : {static_cast<ListHead*>(this), &held_}) {
    for (ListItem* item = from->First(); item;) {
      auto* entry = static_cast<FloatEntry*>(item);
      item = item->Next();
      if (!Inside(entry->GetFloatBox()->GetElement(), element)) continue;
      // Those after it keep records that counted it.
      for (ListItem* after = entry->Next(); after; after = after->Next()) {
        static_cast<FloatEntry*>(after)->GetFloatBox()->GetFloatRecord()->stale = true;
      }
      entry->AppendTo(&taken);
    }
  }
  bool ok = true;
  while (ListItem* item = taken.First()) {
    FloatBox* box = static_cast<FloatEntry*>(item)->GetFloatBox();
    // After the first failure the placer is not asked again; the remaining floats are just
    // registered. That also empties taken, which the loop needs in order to end.
    if (ok && !placer->PlaceFloatAgain(box)) ok = false;
    // Nothing is lost: a float the placer did not take back comes back at
    // the end.
    if (box->GetFloatEntry()->List() == &taken) RegisterFloat(box);
  }
  return ok;
}

// Reads the record as it stands, without looking at stale, so it has to be brought up to date
// beforehand.
int32_t FloatRecord::MaxClearance(int32_t clear) const noexcept {
  switch (clear) {
    case CSS_KW_BOTH:
      // NONE is the lowest 32-bit value, so a side without floats loses the comparison: NONE and
      // 40 give 40, and two empty sides give NONE.
      return std::max(left_bottom, right_bottom);
    case CSS_KW_LEFT:
      return left_bottom;
    case CSS_KW_RIGHT:
      return right_bottom;
    default:
      return FloatList::NONE;
  }
}
