#include <algorithm>
#include <climits>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/content/vertical_space_item.h"
#include "core/layout/lines/line_item.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

LayoutPageList::~LayoutPageList() = default;

// PageBreakItem.

PageBreakItem::~PageBreakItem() = default;

void* PageBreakItem::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = CoreAlloc(size);
  if (block) DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(size), false);
  return block;
}

void PageBreakItem::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(size));
  CoreFree(block);
}

void PageBreakItem::operator delete(void* block, const std::nothrow_t&) noexcept {
  CoreFree(block);
}

void PageBreakItem::Describe(LayoutItem* item, MarkupNode** element, int32_t* y) noexcept {
  *element = nullptr;
  *y = 0;
  if (!item) return;
  *y = item->GetY();
  if (item->IsBlockBox()) {
    *element = static_cast<BlockItem*>(item)->GetItemElement();
  } else if (item->IsLine()) {
    *element = static_cast<LineItem*>(item)->GetFirstElement();
  } else if (item->IsVerticalSpace()) {
    *element = static_cast<VerticalSpaceItem*>(item)->GetElement();
  } else if (item->IsPageBreak()) {
    *element = static_cast<PageBreakItem*>(item)->GetElement();
  }
}

PageBreakItem* PageBreakItem::MakeAfter(LayoutItem* before, Kind kind,
                                        int32_t ended_top) noexcept {
  MarkupNode* element = nullptr;
  int32_t y = 0;
  Describe(before, &element, &y);
  return new (std::nothrow) PageBreakItem(element, y, ended_top, kind);
}

bool PageBreakItem::MatchesItemBefore() const noexcept {
  LayoutItem* before = PreviousItem();
  if (!before) return element_ == nullptr;
  MarkupNode* element = nullptr;
  int32_t y = 0;
  Describe(before, &element, &y);
  if (before->IsBlockBox() || before->IsVerticalSpace()) return element == element_;
  if (before->IsLine()) return element == element_ && y == y_;
  return false;
}

// Breaks in a container.

namespace {

// What the margins above a break become: absorbed by it.
constexpr int16_t ABSORBED_MARGIN = 0x7FFF;

}  // namespace

bool ContainerContent::InsertBreakBefore(LayoutContext* context, LayoutItem* item) noexcept {
  ContentBoxSide* side = Side();
  LayoutPageList* pages = side ? side->GetPageList() : nullptr;
  if (!pages || !item) return true;
  context->page_break_element = side->GetElement();
  const int32_t ended_top = pages->GetCurrentPageTop();
  if (!pages->CloseCurrentPage(item->GetY())) return true;
  PageBreakItem* page_break =
      PageBreakItem::MakeAfter(item->PreviousItem(), PageBreakItem::BEFORE_ITEM, ended_top);
  if (!page_break) return false;
  page_break->InsertBefore(item);
  context->relayout_needed = true;
  // The items from the break on stay a page too high until the next pass
  // lays the container out again; what follows them is laid out where
  // they will stand, so the breaks further down go in in this pass too,
  // and every container that moved items this way is laid out again. A
  // break among items an earlier one left too high would record them
  // where they stand now, and a next page above the item moves nothing
  // down: paging stops there, and the next pass goes on.
  ContainerReflowState* state = reflow_state_;
  LayoutItem* before = page_break->PreviousItem();
  const int64_t shift = int64_t{pages->GetCurrentPageTop()} - item->GetY();
  const bool placed_right =
      state && shift >= 0 && item->GetY() >= state->moved_flow_top &&
      (!before || before->IsPageBreak() || before->GetY() >= state->moved_flow_top);
  if (context->paged_medium != PAGED_PAGINATE || !placed_right) {
    context->paged_medium = PAGED_NONE;
    return true;
  }
  state->y = static_cast<int32_t>(std::clamp<int64_t>(state->y + shift, HEIGHT_MIN, HEIGHT_MAX));
  state->moved_flow_top = state->y;
  side->MarkDirty();
  return true;
}

bool ContainerContent::InsertPageBreaksDownTo(LayoutContext* context, int32_t* y) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  LayoutPageList* pages = side ? side->GetPageList() : nullptr;
  if (!state || !pages) return true;
  (void)context;
  while (pages->GetCurrentPageBottom() < *y) {
    const int32_t old_top = pages->GetCurrentPageTop();
    // The document ends the loop: a page cap, or a page that would not
    // move down, fails the insertion.
    if (!pages->CloseCurrentPage(*y) || pages->GetCurrentPageTop() <= old_top) return false;
    PageBreakItem* page_break =
        PageBreakItem::MakeAfter(state->current_item, PageBreakItem::AUTOMATIC, old_top);
    if (!page_break) return false;
    InsertItem(page_break);
    *y = std::max(*y, pages->GetCurrentPageTop());
  }
  return true;
}

bool ContainerContent::InsertKeywordBreaks(LayoutContext* /*context*/, int32_t keyword) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  LayoutPageList* pages = side ? side->GetPageList() : nullptr;
  if (!state || !pages) return true;
  if (keyword != CSS_KW_ALWAYS && keyword != CSS_KW_LEFT && keyword != CSS_KW_RIGHT) return true;
  // No break goes above everything a page holds: the empty page is the
  // one the block starts, when it is of the side asked for.
  if (CurrentPageHoldsNothing(pages)) {
    const int32_t number = pages->GetCurrentPageNumber();
    if (keyword == CSS_KW_ALWAYS) return true;
    if (keyword == CSS_KW_LEFT && number % 2 == 0) return true;
    if (keyword == CSS_KW_RIGHT && number % 2 == 1) return true;
  }
  for (;;) {
    const int32_t old_top = pages->GetCurrentPageTop();
    if (!pages->CloseCurrentPage(state->y) || pages->GetCurrentPageTop() <= old_top) return false;
    PageBreakItem* page_break =
        PageBreakItem::MakeAfter(state->current_item, PageBreakItem::EXPLICIT, old_top);
    if (!page_break) return false;
    InsertItem(page_break);
    state->y = pages->GetCurrentPageTop();
    state->pending_positive = ABSORBED_MARGIN;
    state->pending_negative = ABSORBED_MARGIN;
    width_a_ = (width_a_ & EMPTY_SO_FAR) ? width_a_ | TOP_SEPARATED : width_a_ & ~TOP_SEPARATED;
    const int32_t number = pages->GetCurrentPageNumber();
    if (keyword == CSS_KW_ALWAYS) return true;
    if (keyword == CSS_KW_LEFT && number % 2 == 0) return true;
    if (keyword == CSS_KW_RIGHT && number % 2 == 1) return true;
  }
}

bool ContainerContent::CurrentPageHoldsNothing(LayoutPageList* pages) noexcept {
  // The page's top in the container looked at, going out from this one.
  int64_t page_top = pages->GetCurrentPageTop();
  LayoutItem* open_child = nullptr;
  for (ContainerContent* container = this; container;) {
    for (LayoutItem* item = static_cast<LayoutItem*>(container->items_.Last()); item;
         item = item->PreviousItem()) {
      if (item == open_child || item->IsPageBreak() || !item->HasContent(false)) continue;
      if (int64_t{item->GetY()} + item->GetHeight() > page_top) return false;
    }
    // A container that starts above the page has the page's top inside it,
    // below everything the containers around it placed before it.
    if (page_top > 0) return true;
    const ComputedStyle* style = container->Style();
    if (style && content_extras::Top(style) > 0) return false;
    ContentBoxSide* side = container->Side();
    ContainerContent* parent = side ? side->GetParentContainer() : nullptr;
    ContainerReflowState* around = parent ? parent->reflow_state_ : nullptr;
    if (!around || !around->current_item || !around->current_item->IsBlockBox()) return true;
    open_child = around->current_item;
    page_top += open_child->GetY();
    container = parent;
  }
  return true;
}

namespace {

enum class LastPassBreak { DROP, FOLLOW, WAIT };

// Paging on in a pass that lays out again the pages the pass before cut,
// a break that pass put before a placed item still holds when the item
// before it stands where it stood: the flow above is the same, so the
// same item crosses the same page bottom. One whose item has not come
// yet waits for it.
LastPassBreak FromLastPass(LayoutPageList* pages, PageBreakItem* page_break) noexcept {
  if (!pages || !page_break->IsBreakBeforeItem() || !pages->KeepsLastPassBreaks())
    return LastPassBreak::DROP;
  MarkupNode* element = nullptr;
  int32_t y = 0;
  PageBreakItem::Describe(page_break->PreviousItem(), &element, &y);
  if (page_break->MatchesItemBefore() && y == page_break->GetY()) return LastPassBreak::FOLLOW;
  return page_break->PreviousItem() && y < page_break->GetY() ? LastPassBreak::WAIT
                                                              : LastPassBreak::DROP;
}

}  // namespace

bool ContainerContent::HandleStalePageBreaks(LayoutContext* context) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side) return true;
  LayoutPageList* pages = side->GetPageList();
  LayoutItem* item = state->current_item && state->current_item->List() == &items_
                         ? state->current_item->NextItem()
                         : static_cast<LayoutItem*>(items_.First());
  while (item && item->IsPageBreak()) {
    PageBreakItem* page_break = static_cast<PageBreakItem*>(item);
    LayoutItem* next = item->NextItem();
    if (context->paged_medium == PAGED_PAGINATE) {
      const LastPassBreak kept = FromLastPass(pages, page_break);
      if (kept == LastPassBreak::WAIT) break;
      if (kept == LastPassBreak::DROP) {
        page_break->Unlink();
        delete page_break;
        item = next;
        continue;
      }
    }
    if (context->paged_medium == PAGED_REPAGINATE && !page_break->MatchesItemBefore()) break;
    if (context->paged_medium == PAGED_NONE) break;
    // The page the break ended is ended again. Found at the flow's y it
    // would be the page after it: a page closed at a y ends above it.
    const int32_t ended_top = page_break->GetEndedPageTop();
    if (pages) {
      (void)pages->SetCurrentPageAt(ended_top);
      if (pages->CloseCurrentPage(state->y)) state->y = pages->GetCurrentPageTop();
    }
    state->pending_positive = ABSORBED_MARGIN;
    state->pending_negative = ABSORBED_MARGIN;
    width_a_ = (width_a_ & EMPTY_SO_FAR) ? width_a_ | TOP_SEPARATED : width_a_ & ~TOP_SEPARATED;
    if (page_break->IsBreakBeforeItem()) {
      PageBreakItem* automatic =
          PageBreakItem::MakeAfter(state->current_item, PageBreakItem::AUTOMATIC, ended_top);
      if (!automatic) return false;
      automatic->InsertBefore(page_break);
      page_break->Unlink();
      delete page_break;
      state->current_item = automatic;
      context->paged_medium = PAGED_PAGINATE;
    } else {
      state->current_item = page_break;
    }
    item = next;
  }
  return true;
}

int32_t ContainerContent::OnPagedLayout(LayoutContext* context, int32_t kind, bool flag,
                                        int32_t page_top, int32_t page_bottom) noexcept {
  return PagedLayout(context, kind, flag ? 1 : 0, page_top, page_bottom);
}

int32_t ContainerContent::PagedLayout(LayoutContext* context, int32_t kind, int32_t flag,
                                      int32_t page_top, int32_t page_bottom) noexcept {
  if (kind < 1 && !(width_b_ & MAY_BREAK_INSIDE)) return CONTENT_UNCHANGED;
  ContainerReflowState* state = reflow_state_;
  LayoutItem* last = LastItemWithContent();
  if (state && last) {
    int32_t end = last->GetY() + last->GetHeight();
    const ComputedStyle* style = Style();
    const int32_t bottom_extras = style ? content_extras::Bottom(style) : 0;
    if (end <= page_bottom && state->minimum_height != HEIGHT_AUTO &&
        int64_t(end) + bottom_extras < state->minimum_height) {
      return InsertPageBreaksDownTo(context, &end) ? 0 : LAYOUT_ABORT;
    }
  }
  LayoutItem* candidate = nullptr;
  bool may_break = false;
  bool stopped = false;
  bool first = true;
  for (LayoutItem* item = last; item; item = item->PreviousItem()) {
    if (!item->HasContent(false)) continue;
    const int32_t top = item->GetY();
    const int32_t bottom = top + item->GetHeight();
    if (bottom <= page_top) {
      stopped = true;
      break;
    }
    if (top <= page_bottom) {
      if (item->IsLine() || item->IsVerticalSpace()) {
        if (bottom <= page_bottom && candidate && may_break) {
          return InsertBreakBefore(context, candidate) ? 0 : LAYOUT_ABORT;
        }
        if (bottom - top > page_bottom - page_top) {
          stopped = true;
          break;
        }
        const bool may = kind > 1 || item->HasBreakBefore();
        if (!flag && !may) return CONTENT_DONE;
        candidate = item;
        may_break = may;
      } else if (item->IsBlockBox()) {
        if (flag != 2 && candidate && item->AllowsBreakAfter()) {
          return InsertBreakBefore(context, candidate) ? 0 : LAYOUT_ABORT;
        }
        const int32_t answer = item->OnPagedLayout(context, kind, flag != 0, page_top, page_bottom);
        if (answer != CONTENT_UNCHANGED) return answer;
        may_break = item->HasBreakBefore();
        candidate = may_break ? item : nullptr;
      }
    }
    if (first && flag == 2) flag = 1;
    first = false;
  }
  if (kind == 3 && candidate && may_break) {
    return InsertBreakBefore(context, candidate) ? 0 : LAYOUT_ABORT;
  }
  return stopped ? CONTENT_DONE : CONTENT_UNCHANGED;
}

int32_t ContainerContent::BreakAcrossPageBottom(LayoutContext* context, LayoutItem* item,
                                                int32_t reason) noexcept {
  ContentBoxSide* side = Side();
  LayoutPageList* pages = side ? side->GetPageList() : nullptr;
  if (!pages || !item) return CONTENT_DONE;
  const int32_t page_top = pages->GetCurrentPageTop();
  const int32_t page_bottom = pages->GetCurrentPageBottom();
  if (int64_t(item->GetY()) + item->GetHeight() <= page_bottom) return CONTENT_DONE;
  const int32_t last_kind = reason == CLOSE_NEW_LINE ? 0 : 3;
  for (int32_t kind = 0; kind <= last_kind; ++kind) {
    int32_t answer = PagedLayout(context, kind, 0, page_top, page_bottom);
    if (answer == CONTENT_UNCHANGED && !(kind == 0 && reason == CLOSE_NEW_LINE)) {
      answer = side->BreakBoxForPage(context, kind, page_top, page_bottom);
    }
    if (answer == 0) break;
    if (answer == LAYOUT_ABORT) return LAYOUT_ABORT;
  }
  return CONTENT_DONE;
}
