// The extent index of long containers, and the extents a culled walk reads
// of lines and blocks.
#include "core/layout/traversal/item_extent_index.h"

#include <algorithm>
#include <limits>

#include "core/base/containers/list_item.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/layout_item.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/rect_traversal.h"

namespace {

constexpr int64_t kNoTop = std::numeric_limits<int64_t>::min();
constexpr int64_t kNoBottom = std::numeric_limits<int64_t>::max();

uint32_t g_epoch = 1;
int32_t g_layouts = 0;

}  // namespace

// A line is culled on its height grown by what its content paints above
// and below it; an unknown reach has no limit on that side.
bool LineItem::GetCulledExtent(int64_t* top, int64_t* bottom) noexcept {
  const int32_t above = GetOverflowAbove();
  const int32_t below = GetOverflowBelow();
  const auto unknown = static_cast<int32_t>(LINE_OVERFLOW_UNKNOWN);
  *top = above == unknown ? kNoTop : int64_t{y_} - above;
  // A line whose overflow ends at the band's top still meets it.
  *bottom = below == unknown ? kNoBottom : int64_t{y_} + GetHeight() + below + 1;
  return true;
}

// A static block is culled on its box with its content's overflow.
// Positioned blocks are walked by their layers, and anonymous ones and
// those whose positioned descendants may paint outside them wherever they
// lie.
bool BlockBox::GetCulledExtent(int64_t* top, int64_t* bottom) noexcept {
  if (IsPositioned() || !GetElement() || RectTraversal::HasOutsidePainters(this)) return false;
  BoxRect rect;
  GetBoundingRect(&rect, true);
  if (rect.height == BoxRect::UNLIMITED_HEIGHT) return false;
  *top = int64_t{y_} + rect.y;
  *bottom = *top + rect.height;
  return true;
}

void ItemExtentIndex::NoteLayoutBegun() noexcept {
  ++g_layouts;
  ++g_epoch;
}

void ItemExtentIndex::NoteLayoutEnded() noexcept {
  --g_layouts;
  ++g_epoch;
}

void ItemExtentIndex::NoteItemGone() noexcept { ++g_epoch; }

bool ItemExtentIndex::MayUse() noexcept { return g_layouts == 0; }

bool ItemExtentIndex::IsCurrent() const noexcept { return epoch_ == g_epoch && g_layouts == 0; }

Own<ItemExtentIndex> ItemExtentIndex::Build(const ListHead& items) noexcept {
  if (!MayUse()) return nullptr;
  int32_t count = 0;
  for (ListItem* item = items.First(); item; item = item->Next()) ++count;
  if (count < MIN_ITEMS) return nullptr;
  Own<ItemExtentIndex> index(new (std::nothrow) ItemExtentIndex());
  if (!index) return nullptr;
  const auto size = static_cast<size_t>(count);
  index->items_ = MakeOwnArray<LayoutItem*>(size);
  index->reaches_ = MakeOwnArray<Reach>(size);
  index->found_ = MakeOwnArray<int32_t>(size);
  index->always_ = MakeOwnArray<int32_t>(size);
  if (!index->items_ || !index->reaches_ || !index->found_ || !index->always_) return nullptr;
  int32_t culled = 0;
  int32_t always = 0;
  int32_t i = 0;
  for (ListItem* at = items.First(); at; at = at->Next(), ++i) {
    auto* item = static_cast<LayoutItem*>(at);
    index->items_[i] = item;
    Reach reach;
    reach.index = i;
    if (item->GetCulledExtent(&reach.top, &reach.bottom)) {
      index->reaches_[culled++] = reach;
    } else {
      index->always_[always++] = i;
    }
  }
  Reach* reaches = index->reaches_.get();
  std::sort(reaches, reaches + culled, [](const Reach& a, const Reach& b) {
    return a.top != b.top ? a.top < b.top : a.index < b.index;
  });
  const int32_t runs = (culled + RUN - 1) / RUN;
  if (runs > 0) {
    index->run_bottoms_ = MakeOwnArray<int64_t>(static_cast<size_t>(runs));
    if (!index->run_bottoms_) return nullptr;
  }
  for (int32_t run = 0; run < runs; ++run) {
    int64_t highest = kNoTop;
    for (int32_t r = run * RUN; r < std::min(culled, (run + 1) * RUN); ++r) {
      highest = std::max(highest, reaches[r].bottom);
    }
    index->run_bottoms_[run] = highest;
  }
  index->count_ = count;
  index->culled_count_ = culled;
  index->always_count_ = always;
  index->epoch_ = g_epoch;
  return index;
}

int32_t ItemExtentIndex::Collect(int64_t from, int64_t to) noexcept {
  const Reach* reaches = reaches_.get();
  // Only reaches whose tops are at or above the band's bottom may meet it.
  const auto starting =
      static_cast<int32_t>(std::partition_point(reaches, reaches + culled_count_,
                                                [to](const Reach& r) { return r.top <= to; }) -
                           reaches);
  int32_t found = 0;
  for (int32_t run = 0; run * RUN < starting; ++run) {
    if (run_bottoms_[run] <= from) continue;
    const int32_t end = std::min(starting, (run + 1) * RUN);
    for (int32_t r = run * RUN; r < end; ++r) {
      if (reaches[r].bottom > from) found_[found++] = reaches[r].index;
    }
  }
  std::sort(found_.get(), found_.get() + found);
  return found;
}

ItemExtentIndex::Visited ItemExtentIndex::Visit(int32_t index, BoxTraversal* traversal,
                                                CascadeNode* node, ContainerContent* container,
                                                MarkupNode* element, int64_t from,
                                                int64_t to) noexcept {
  if (traversal->targetDone || traversal->failed) return Visited::STOP;
  items_[index]->Traverse(traversal, node, container, element);
  int64_t now_from = 0, now_to = 0;
  if (!IsCurrent() || !traversal->GetItemBand(&now_from, &now_to) || now_from != from ||
      now_to != to) {
    return Visited::PLAIN;
  }
  return Visited::NEXT;
}

LayoutItem* ItemExtentIndex::Walk(BoxTraversal* traversal, CascadeNode* node,
                                  ContainerContent* container, MarkupNode* element, int64_t from,
                                  int64_t to) noexcept {
  struct WalkGuard {
    explicit WalkGuard(bool* flag) noexcept : flag(flag) { *flag = true; }
    ~WalkGuard() { *flag = false; }
    bool* flag;
  } guard(&in_walk_);
  const int32_t found = Collect(from, to);
  // The found items and those always visited, merged in list order.
  int32_t f = 0, a = 0, at = -1;
  Visited visited = Visited::NEXT;
  while (visited == Visited::NEXT && (f < found || a < always_count_)) {
    const bool take_found = a == always_count_ || (f < found && found_[f] < always_[a]);
    at = take_found ? found_[f++] : always_[a++];
    visited = Visit(at, traversal, node, container, element, from, to);
  }
  if (visited != Visited::PLAIN) return nullptr;
  // Everything passed over so far lay outside the band it was culled by.
  return items_[at]->NextItem();
}
