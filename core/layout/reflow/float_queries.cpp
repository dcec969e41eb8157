// The float list's placement queries: free bands beside the floats,
// clearance and the last float's top, over records that keep the lowest
// float bottoms so a query stops at the first float lying wholly above.
#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr int64_t UNSET = INT64_MAX;

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// One step up a side of the walk: a block container adds its position in
// its container, where the flow placed it: the floats inside a block
// shown at a relative offset move with it only on the screen.
MarkupNode* StepUp(MarkupNode* element, int64_t* x, int64_t* y) noexcept {
  const LayoutNode* box = element->GetLayoutBox();
  if (box && box->IsBlockContainer()) static_cast<const BlockBox*>(box)->AddFlowPosition(x, y);
  return element->ParentNode();
}

// A float inside a block of set width below the asking box, or beside it
// (one of its earlier siblings or theirs): that block gives a shrinking box
// its set width and its floats overflow it, so they narrow the asking box's
// lines but take nothing of its measure.
bool InsideSetWidthBlock(const LayoutNode* asking, const FloatBox* box) noexcept {
  const MarkupNode* top = asking ? asking->GetElement() : nullptr;
  const MarkupNode* element = box->GetElement();
  if (!(box->GetFloatFlags() & FloatBox::FLOAT_IN_SET_WIDTH) || !top || !element) return false;
  const MarkupNode* holder = nullptr;
  for (element = element->ParentNode(); element && element != top; element = element->ParentNode()) {
    const LayoutNode* node = element->GetLayoutBox();
    if (!holder && node && node->IsBlockContainer()) holder = element;
  }
  if (element == top) return holder != nullptr;
  // Outside the asking box: the block of set width holding the float
  // measures apart from it unless it holds the asking box too.
  return holder && !holder->IsAncestorOf(top);
}

// Floats inside such a block, and those held down only by such floats,
// narrow the lines but take nothing of the measure.
bool TakesNoMeasure(const LayoutNode* asking, const FloatBox* box) noexcept {
  return (box->GetFloatFlags() & FloatBox::FLOAT_HELD_UNMEASURED) ||
         InsideSetWidthBlock(asking, box);
}

void CountEdge(bool is_left, int64_t edge, int64_t* left, int64_t* right) noexcept {
  if (is_left) {
    *left = std::max(*left, edge);
  } else {
    *right = std::min(*right, edge);
  }
}

// A box heading its own formatting context keeps the floats outside it
// out.
bool ClosesToOuterFloats(const MarkupNode* element) noexcept {
  const LayoutNode* box = element->GetLayoutBox();
  return box && box->IsBlockContainer() &&
         const_cast<LayoutNode*>(box)->GetFormattingContext() != nullptr;
}

struct FloatGeometry {
  int64_t h = 0;
  int64_t v = 0;
  int64_t top = 0;
  int64_t bottom = 0;
  bool crossed = false;
};

FloatGeometry GeometryOf(const LayoutNode* asking, FloatBox* box) noexcept {
  FloatGeometry g;
  int32_t h = 0, v = 0;
  LayoutBox::GetOffsetBetween(asking, box, &h, &v, &g.crossed);
  g.h = h;
  g.v = v;
  g.top = g.v - box->GetMarginTop();
  g.bottom = g.top + box->GetHeight() + box->GetMarginSum();
  return g;
}

// The block the float inside the element was placed in: the element
// itself, or the nearest block container between them.
const MarkupNode* HolderBelow(const MarkupNode* inside, const MarkupNode* element) noexcept {
  for (const MarkupNode* at = inside ? inside->ParentNode() : nullptr; at && at != element;
       at = at->ParentNode()) {
    const LayoutNode* box = at->GetLayoutBox();
    if (box && box->IsBlockContainer()) return at;
  }
  return element;
}

FloatBox* FloatAt(ListItem* item) noexcept {
  return item ? static_cast<FloatEntry*>(item)->GetFloatBox() : nullptr;
}

}  // namespace

void LayoutBox::GetOffsetBetween(const LayoutNode* from, const LayoutNode* to, int32_t* x,
                                 int32_t* y, bool* crossed) noexcept {
  *x = 0;
  *y = 0;
  *crossed = false;
  MarkupNode* first = from ? from->GetElement() : nullptr;
  MarkupNode* second = to ? to->GetElement() : nullptr;
  if (!first || !second || first == second) return;
  const MarkupNode* start = second;
  int32_t first_depth = first->Depth();
  int32_t second_depth = second->Depth();
  int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Leaving a container on the second side, other than the box itself,
  // that closes its floats in means the two lie in different contexts.
  const auto step_second = [&]() {
    if (second != start && ClosesToOuterFloats(second)) *crossed = true;
    second = StepUp(second, &x2, &y2);
    --second_depth;
  };
  while (first && first_depth > second_depth) {
    first = StepUp(first, &x1, &y1);
    --first_depth;
  }
  while (second && second_depth > first_depth) step_second();
  while (first && second && first != second) {
    first = StepUp(first, &x1, &y1);
    --first_depth;
    step_second();
  }
  *x = static_cast<int16_t>(std::clamp<int64_t>(x2 - x1, INT16_MIN, INT16_MAX));
  *y = Clamp32(y2 - y1);
}

FloatBox::~FloatBox() {
  for (ListItem* after = float_entry_.Next(); after; after = after->Next()) {
    FloatAt(after)->GetFloatRecord()->stale = true;
  }
}

void FloatList::UpdateRecords(FloatBox* box) noexcept {
  FloatEntry* entry = box->GetFloatEntry();
  if (entry->List() != this || !box->GetFloatRecord()->stale) return;
  ListItem* oldest = entry;
  while (oldest->Previous() && FloatAt(oldest->Previous())->GetFloatRecord()->stale) {
    oldest = oldest->Previous();
  }
  for (ListItem* item = oldest;; item = item->Next()) {
    FloatBox* current = FloatAt(item);
    FloatRecord* record = current->GetFloatRecord();
    record->left_bottom = NONE;
    record->right_bottom = NONE;
    if (FloatBox* earlier = FloatAt(item->Previous())) {
      int32_t h = 0, v = 0;
      bool crossed = false;
      LayoutBox::GetOffsetBetween(earlier, current, &h, &v, &crossed);
      const FloatRecord* before = earlier->GetFloatRecord();
      if (before->left_bottom != NONE)
        record->left_bottom = Clamp32(int64_t{before->left_bottom} - v);
      if (before->right_bottom != NONE) {
        record->right_bottom = Clamp32(int64_t{before->right_bottom} - v);
      }
    }
    const int32_t own =
        Clamp32(int64_t{current->GetHeight()} + current->GetMarginSum() - current->GetMarginTop());
    int32_t* side = (current->GetFloatFlags() & FloatBox::FLOAT_LEFT) ? &record->left_bottom
                                                                      : &record->right_bottom;
    if (*side == NONE || own > *side) *side = own;
    record->stale = false;
    if (item == entry) break;
  }
}

void FloatList::MovedWithin(const MarkupNode* element) noexcept {
  if (!element) return;
  for (ListItem* item = Last(); item; item = item->Previous()) {
    FloatBox* box = FloatAt(item);
    MarkupNode* inside = box->GetElement();
    if (!inside || !element->IsAncestorOf(inside)) break;
    box->GetFloatRecord()->stale = true;
  }
}

int32_t FloatList::GetFreeBand(LayoutNode* asking, int32_t* y_io, int32_t* left_io,
                               int32_t* width_io, bool strict_in, int32_t minimum_width,
                               int32_t line_height, const MarkupNode* outside,
                               int32_t* right_gap, int32_t* unmeasured,
                               bool below_none) noexcept {
  const int64_t given_left = *left_io;
  const int64_t given_right = given_left + *width_io;
  const int64_t w = minimum_width;
  const int64_t line = line_height;
  int64_t y = *y_io;
  bool strict = strict_in;
  if (FloatBox* last = GetLastFloat()) UpdateRecords(last);
  int64_t left = given_left, right = given_right;
  int64_t left_candidate = INT32_MAX, right_candidate = INT32_MAX;
  int64_t right_reach = INT64_MIN;
  // The edges the floats a shrinking box measures give.
  int64_t counted_left = given_left, counted_right = given_right;
  // Each restart moves y strictly down to a float's top or bottom, so the
  // query ends after at most two restarts a float.
  bool restart = true;
  while (restart) {
    restart = false;
    left = given_left;
    right = given_right;
    left_candidate = INT32_MAX;
    right_candidate = INT32_MAX;
    right_reach = INT64_MIN;
    counted_left = given_left;
    counted_right = given_right;
    int64_t lowest_top = UNSET;
    int64_t left_overlap = UNSET, right_overlap = UNSET;
    for (ListItem* item = Last(); item && !restart; item = item->Previous()) {
      FloatBox* box = FloatAt(item);
      if (outside && outside->IsAncestorOf(box->GetElement())) continue;
      const FloatGeometry g = GeometryOf(asking, box);
      if (y >= g.bottom) {
        const int32_t reach = box->GetFloatRecord()->MaxClearance(CSS_KW_BOTH);
        if (reach == NONE || y >= g.v + reach) break;
        continue;
      }
      if (!strict) strict = g.crossed || (box->GetFloatFlags() & FloatBox::FLOAT_CLEARS);
      if (g.top > y) lowest_top = std::min(lowest_top, g.top);
      const bool may_shrink = box->GetFloatFlags() & FloatBox::FLOAT_MAY_SHRINK;
      const bool is_left = box->GetFloatFlags() & FloatBox::FLOAT_LEFT;
      const int64_t edge = is_left ? g.h + box->GetOuterEdge() : g.h - box->GetOuterEdge();
      if (is_left ? edge <= left : edge >= right) continue;
      // The right outer edge of a right float that narrows the band, where
      // it was placed: its relative shift moves only where it is shown.
      int16_t shift_x = 0;
      int32_t shift_y = 0;
      box->GetRelativeShift(&shift_x, &shift_y);
      const int64_t reach = g.h - shift_x + box->GetWidth() + box->GetMarginRight();
      int64_t room = is_left ? right - edge : edge - left;
      if (below_none) room = std::max<int64_t>(room, 0);
      int64_t& candidate = is_left ? left_candidate : right_candidate;
      // A float whose top is where the band's height ends stands below it,
      // not beside it.
      if (g.top >= y + std::max<int64_t>(line, 1)) {
        if (room < w && g.top < candidate) candidate = g.top;
      } else if (g.top > y) {
        if (candidate <= g.top) continue;
        if ((strict || !may_shrink) && room >= w) {
          (is_left ? left : right) = edge;
          if (unmeasured && !TakesNoMeasure(asking, box)) {
            CountEdge(is_left, edge, &counted_left, &counted_right);
          }
          if (!is_left) right_reach = std::max(right_reach, reach);
          continue;
        }
        candidate = g.top;
        if (g.top - y < line) {
          y = lowest_top;
          restart = true;
        }
      } else {
        (is_left ? left_overlap : right_overlap) = g.bottom;
        (is_left ? left : right) = edge;
        if (unmeasured && !TakesNoMeasure(asking, box)) {
          CountEdge(is_left, edge, &counted_left, &counted_right);
        }
        if (!is_left) right_reach = std::max(right_reach, reach);
        if ((!strict && may_shrink) || room >= w) continue;
        const int64_t other = is_left ? right_overlap : left_overlap;
        y = (other != UNSET && other < g.bottom) ? other : g.bottom;
        restart = true;
      }
    }
  }
  *y_io = Clamp32(y);
  *left_io = Clamp32(left);
  // Floats wider than the band leave no room, never a negative width.
  *width_io = static_cast<int32_t>(std::clamp<int64_t>(right - left, 0, 0xFFFF));
  if (right_gap) {
    *right_gap = right_reach == INT64_MIN || right >= given_right
                     ? 0
                     : static_cast<int32_t>(
                           std::clamp<int64_t>(given_right - right_reach, 0, given_right - right));
  }
  if (unmeasured) {
    // Never more than the band lost beyond the right gap.
    const int64_t taken = given_right - given_left - (right - left) - (right_gap ? *right_gap : 0);
    const int64_t counted = std::max<int64_t>(counted_right - counted_left, 0);
    *unmeasured =
        static_cast<int32_t>(std::clamp<int64_t>(counted - (right - left), 0, std::max<int64_t>(taken, 0)));
  }
  return Clamp32(std::min(left_candidate, right_candidate) - y);
}

int32_t FloatList::GetLastFloatTop(LayoutNode* asking) noexcept {
  FloatBox* last = GetLastFloat();
  if (!last) return 0;
  int32_t h = 0, v = 0;
  bool crossed = false;
  LayoutBox::GetOffsetBetween(asking, last, &h, &v, &crossed);
  return Clamp32(int64_t{v} - last->GetMarginTop());
}

void FloatList::SettleRaisedFloats(LayoutNode* asking, const MarkupNode* element, int32_t left,
                                   int32_t content_width, bool strict, bool beside_flow) noexcept {
  if (!element) return;
  ListItem* first = nullptr;
  for (ListItem* item = Last(); item; item = item->Previous()) {
    const MarkupNode* inside = FloatAt(item)->GetElement();
    if (!inside || !element->IsAncestorOf(inside)) break;
    // A block between them has a content box of its own: the float is
    // placed again in it only when no flow inside the element met it.
    if (beside_flow && HolderBelow(inside, element) != element) return;
    // The element's flow was laid out beside the floats where they
    // stood: only one without height, which gives it no band, may go.
    FloatBox* box = FloatAt(item);
    if (beside_flow && int64_t{box->GetHeight()} + box->GetMarginSum() > 0) return;
    first = item;
  }
  if (!first || !first->Previous()) return;
  ListHead taken;
  while (first) {
    ListItem* next = first->Next();
    first->AppendTo(&taken);
    first = next;
  }
  while (ListItem* item = taken.First()) {
    FloatBox* box = FloatAt(item);
    const int32_t lowest = GetLastFloatTop(asking);
    const FloatGeometry g = GeometryOf(asking, box);
    if (g.top < lowest) {
      // Its style went with its pass: the margins it kept tell its width.
      const int32_t outer_width = static_cast<int32_t>(std::clamp<int64_t>(
          int64_t{box->GetWidth()} + box->GetMarginLeft() + box->GetMarginRight(), 0, INT32_MAX));
      const int32_t outer_height = static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{box->GetHeight()} + box->GetMarginSum(), 0, INT32_MAX));
      int32_t y = lowest;
      int32_t x = left;
      int32_t width = content_width;
      if (const MarkupNode* holder = HolderBelow(box->GetElement(), element); holder != element) {
        int32_t h = 0, v = 0;
        bool crossed = false;
        LayoutBox::GetOffsetBetween(asking, holder->GetLayoutBox(), &h, &v, &crossed);
        x = Clamp32(int64_t{h} + box->GetPlacedLeft());
        width = box->GetPlacedWidth();
      }
      (void)GetFreeBand(asking, &y, &x, &width, strict, outer_width, outer_height);
      int64_t placed_x = x;
      if (!(box->GetFloatFlags() & FloatBox::FLOAT_LEFT)) {
        placed_x = int64_t{x} + width - outer_width;
      }
      const int64_t dx = placed_x + box->GetMarginLeft() - g.h;
      const int64_t dy = int64_t{y} - g.top;
      box->SetPosition(Clamp32(box->GetX() + dx), Clamp32(box->GetY() + dy));
    }
    RegisterFloat(box);
  }
}

FloatBox* FloatList::FloatBefore(FloatBox* box) const noexcept {
  FloatEntry* entry = box->GetFloatEntry();
  return FloatAt(entry->List() == this ? entry->Previous() : Last());
}

bool FloatList::ClearsOnlyUnmeasured(LayoutNode* asking, FloatBox* box, int32_t clear,
                                     int32_t y) noexcept {
  // Placed again, the float stands in the list already: only those before
  // it held it down.
  FloatBox* before = FloatBefore(box);
  if (!before) return false;
  UpdateRecords(before);
  ListItem* item = before->GetFloatEntry();
  bool reached = false;
  for (; item; item = item->Previous()) {
    FloatBox* earlier = FloatAt(item);
    const FloatGeometry g = GeometryOf(asking, earlier);
    // The lowest bottom of this float and those before it: none further
    // back reaches y once it falls short.
    const int32_t reach = earlier->GetFloatRecord()->MaxClearance(clear);
    if (reach == NONE || int64_t{g.v} + reach < y) break;
    const bool left = earlier->GetFloatFlags() & FloatBox::FLOAT_LEFT;
    if (clear != CSS_KW_BOTH && (clear == CSS_KW_LEFT) != left) continue;
    if (g.bottom < y) continue;
    if (!TakesNoMeasure(asking, earlier)) return false;
    reached = true;
  }
  return reached;
}

int32_t FloatList::GetClearance(LayoutNode* asking, int32_t clear) noexcept {
  FloatBox* last = GetLastFloat();
  if (!last) return NONE;
  UpdateRecords(last);
  const int32_t bottom = last->GetFloatRecord()->MaxClearance(clear);
  if (bottom == NONE) return NONE;
  int32_t h = 0, v = 0;
  bool crossed = false;
  LayoutBox::GetOffsetBetween(asking, last, &h, &v, &crossed);
  return Clamp32(int64_t{bottom} + v);
}
