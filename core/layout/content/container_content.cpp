#include "core/layout/content/container_content.h"

#include <algorithm>
#include <climits>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/lines/bidi_resolver.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/markers/list_marker.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/item_extent_index.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

ContainerReflowPool* ContainerReflowPool::active_ = nullptr;

ContainerReflowPool::~ContainerReflowPool() { Destroy(); }

void ContainerReflowPool::Init() {
  pool_.AllocateSlots();
  active_ = this;
}

void ContainerReflowPool::Destroy() noexcept {
  if (active_ == this) active_ = nullptr;
  pool_.FreeSlots();
}

ContainerReflowState* ContainerReflowPool::Take() noexcept {
  void* block = active_ ? active_->pool_.Take(sizeof(ContainerReflowState))
                        : CoreAlloc(sizeof(ContainerReflowState));
  if (!block) return nullptr;
  ItemExtentIndex::NoteLayoutBegun();
  return new (block) ContainerReflowState();
}

void ContainerReflowPool::Give(ContainerReflowState* state) noexcept {
  if (!state) return;
  ItemExtentIndex::NoteLayoutEnded();
  state->~ContainerReflowState();
  if (active_) {
    active_->pool_.Give(state);
  } else {
    CoreFree(state);
  }
}

LayoutItem::~LayoutItem() { ItemExtentIndex::NoteItemGone(); }

namespace {

// A child's reach across and up, with nothing below the box's top: the reach
// down is told through NoteChildReach once the box has its height.
TraversalRect ReachAcrossAndUp(const TraversalRect& rect) noexcept {
  TraversalRect across = rect;
  across.top = std::min(rect.top, 0);
  across.bottom = across.top;
  return across;
}

int32_t Border(int16_t width, int16_t style) noexcept {
  return style == CSS_KW_NONE || width < 0 ? 0 : width;
}

int32_t TopExtras(const ComputedStyle* s) noexcept {
  return Border(s->borderTopWidth, s->borderTopStyle) + std::max<int32_t>(s->paddingTop, 0);
}
int32_t BottomExtras(const ComputedStyle* s) noexcept {
  return Border(s->borderBottomWidth, s->borderBottomStyle) +
         std::max<int32_t>(s->paddingBottom, 0);
}
int32_t LeftExtras(const ComputedStyle* s) noexcept {
  return Border(s->borderLeftWidth, s->borderLeftStyle) + std::max<int32_t>(s->paddingLeft, 0);
}
int32_t RightExtras(const ComputedStyle* s) noexcept {
  return Border(s->borderRightWidth, s->borderRightStyle) + std::max<int32_t>(s->paddingRight, 0);
}

bool IsAutoHeight(int32_t value) noexcept {
  return value == ComputedStyle::AUTO_32 || value == ComputedStyle::HEIGHT_CONTENT_SIZE;
}

int16_t Clamp16(int32_t value) noexcept {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

void FoldTop(const ComputedStyle* style, MarginAccumulators* margins) noexcept {
  margins->Fold(style->marginTop,
                (style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK) != 0);
}

void FoldBottom(const ComputedStyle* style, MarginAccumulators* margins) noexcept {
  margins->Fold(style->marginBottom,
                (style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_BOTTOM_QUIRK) != 0);
}

// Where a block child's left border edge stands in a band: after its
// margin, or moved by auto margins into the room it leaves.
int32_t BlockChildX(const ComputedStyle* style, const ComputedStyle* child_style, int32_t band_x,
                    int32_t band_width, int32_t child_width, int32_t margin_left,
                    int32_t margin_right) noexcept {
  const bool auto_left = child_style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_LEFT_AUTO;
  const bool auto_right = child_style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_RIGHT_AUTO;
  const int32_t free = band_width - margin_left - margin_right - child_width;
  const bool rtl = style->direction == CSS_KW_RTL;
  int32_t offset = 0;
  if (free >= 1) {
    const bool moving_side = rtl ? auto_right : auto_left;
    const bool other_side = rtl ? auto_left : auto_right;
    if (moving_side && other_side) {
      offset = free / 2;
    } else if (moving_side) {
      offset = free;
    }
    if (rtl) offset = -offset;
  }
  if (rtl) return band_x + band_width - child_width - margin_right + offset;
  return band_x + margin_left + offset;
}

bool IsRootElement(MarkupNode* element) noexcept {
  return element && (element->Type() == HTML_ELEMENT_HTML || element->Type() == HTML_ELEMENT_BODY);
}

bool IsFloatEntry(LayoutItem* item) noexcept {
  return item->IsBlockBox() && static_cast<BlockItem*>(item)->IsFloatBox();
}

}  // namespace

ContainerContent::ContainerContent() noexcept : width_a_(EMPTY_SO_FAR), content_class_(2) {}

ContainerContent::~ContainerContent() {
  ClearLayoutState();
  // Small items are the list's; block boxes belong to the box tree.
  while (LayoutItem* item = static_cast<LayoutItem*>(items_.First())) {
    item->Unlink();
    if (!item->IsBlockBox()) delete item;
  }
  if (bidi_runs_) {
    bidi_runs_->DeleteAll();
    BidiResolver::DeleteRunList(bidi_runs_);
  }
}

const ComputedStyle* ContainerContent::Style() const noexcept {
  ContentBoxSide* side = Side();
  return side ? side->GetStyle() : nullptr;
}

void ContainerContent::ClearLayoutState() noexcept {
  BidiResolver::Delete(bidi_);
  bidi_ = nullptr;
  ContainerReflowPool::Give(reflow_state_);
  reflow_state_ = nullptr;
}

int32_t ParentContentWidth(ContentBoxSide* side) noexcept {
  ContainerContent* parent = side ? side->GetParentContainer() : nullptr;
  if (!parent) return -1;
  if (const ContainerReflowState* state = parent->GetReflowState()) return state->content_width;
  ContentBoxSide* parent_side = parent->GetBoxSide();
  const ComputedStyle* parent_style = parent_side ? parent_side->GetStyle() : nullptr;
  return std::max(0, parent->GetLineWidth(parent_style));
}

int32_t ContainerContent::GetWidth() const noexcept {
  ContentBoxSide* side = Side();
  return side ? side->GetBoxWidth() : 0;
}

int32_t ContainerContent::GetHeight() const noexcept { return height_; }

void ContainerContent::SetStoredHeight(int32_t height) noexcept {
  height = std::clamp(height, HEIGHT_MIN, HEIGHT_MAX);
  height_ = height;
}

void ContainerContent::AddHeight(int32_t delta) noexcept {
  SetStoredHeight(static_cast<int32_t>(
      std::clamp<int64_t>(int64_t(GetHeight()) + delta, HEIGHT_MIN, HEIGHT_MAX)));
}

void ContainerContent::SetContentClass(int32_t value) noexcept {
  content_class_ = static_cast<uint32_t>(value & 3);
}

void ContainerContent::GetLastChildOrigin(int16_t* x, int32_t* y) const noexcept {
  *x = 0;
  *y = 0;
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.Last()); item;
       item = item->PreviousItem()) {
    if (!item->HasContent(false)) continue;
    if (item->IsBlockBox()) {
      *x = Clamp16(static_cast<BlockItem*>(item)->GetX());
      *y = item->GetY();
    }
    return;
  }
}

LayoutItem* ContainerContent::LastItemWithContent() const noexcept {
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.Last()); item;
       item = item->PreviousItem()) {
    if (item->HasContent(false)) return item;
  }
  return nullptr;
}

int32_t ContainerContent::GetTopBaseline(CascadeNode* /*node*/, bool /*flag*/) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style || !side->SitsOnLine()) return GetBaseline();
  // A box that clips its content sits on its bottom margin edge.
  const int32_t last = style->overflowX == CSS_KW_VISIBLE ? GetLastLineBaseline() : -1;
  return last >= 0 ? last : GetHeight() + style->marginBottom;
}

int32_t ContainerContent::GetLastLineBaseline() noexcept {
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.Last()); item;
       item = item->PreviousItem()) {
    if (!item->HasContent(false)) continue;
    if (item->IsLine()) return item->GetY() + item->GetBaselineOffset();
    const int32_t inner = item->GetLastLineBaseline();
    if (inner >= 0) return inner;
  }
  return -1;
}

int32_t ContainerContent::GetBaseline() noexcept {
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.First()); item; item = item->NextItem()) {
    if (item->HasContent(false)) return item->GetY() + item->GetBaselineOffset();
  }
  return 0;
}

bool ContainerContent::IsRunInPending() const noexcept {
  return reflow_state_ && reflow_state_->run_in;
}

// Floats stand outside the flow: a block holding only floats is empty to
// the margins around it.
bool ContainerContent::IsEmpty() const noexcept {
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.Last()); item;
       item = item->PreviousItem()) {
    if (item->HasContent(false) && !IsFloatEntry(item)) return false;
  }
  return true;
}

bool ContainerContent::FlowMeetsFloats() noexcept {
  if (holds_cleared_child_) return true;
  ContentBoxSide* side = Side();
  // A quirks document keeps a block of set width beside the floats too.
  const bool quirks = side && side->IsQuirksMode();
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.First()); item; item = item->NextItem()) {
    if (!item->IsBlockBox()) {
      if (item->HasContent(false)) return true;
      continue;
    }
    BlockItem* block = static_cast<BlockItem*>(item);
    if (block->IsFloatBox()) continue;
    if (quirks || !block->IsContainerItem() || block->IsFloatRootItem()) return true;
    const MarkupNode* element = block->GetItemElement();
    const LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    ContainerContent* inner = box ? box->GetContainerContent() : nullptr;
    if (!inner || inner->FlowMeetsFloats()) return true;
  }
  return false;
}

int32_t ContainerContent::GetFitPercent() const noexcept {
  int32_t percent = 100;
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.First()); item; item = item->NextItem()) {
    if (item->IsBlockBox()) {
      percent = std::min(percent, static_cast<BlockItem*>(item)->GetItemFitPercent());
    }
  }
  return percent;
}

bool ContainerContent::GetNarrowWidths(int32_t /*layout_mode*/, int16_t* narrow_minimum,
                                       int16_t* minimum, int32_t* maximum) noexcept {
  *narrow_minimum = static_cast<int16_t>(width_a_ & NARROW_MINIMUM_MASK);
  *minimum = static_cast<int16_t>((width_a_ & MINIMUM_MASK) >> MINIMUM_SHIFT);
  *maximum = static_cast<int32_t>(width_b_ & MAXIMUM_MASK);
  return true;
}

void ContainerContent::ResetMinMaxWidths() noexcept {
  width_a_ &= EMPTY_SO_FAR | TOP_SEPARATED;
  width_b_ &= MAY_BREAK_INSIDE;
  extra_width_ = 0;
}

void ContainerContent::RaiseWidths(int32_t narrow, int32_t minimum, int32_t maximum) noexcept {
  const int32_t old_narrow = static_cast<int32_t>(width_a_ & NARROW_MINIMUM_MASK);
  const int32_t old_minimum = static_cast<int32_t>((width_a_ & MINIMUM_MASK) >> MINIMUM_SHIFT);
  const int32_t old_maximum = static_cast<int32_t>(width_b_ & MAXIMUM_MASK);
  narrow = std::clamp<int32_t>(narrow, old_narrow, 0x7FFF);
  minimum = std::clamp<int32_t>(minimum, old_minimum, 0x7FFF);
  maximum = std::max(maximum, old_maximum);
  width_a_ = (width_a_ & (EMPTY_SO_FAR | TOP_SEPARATED)) | static_cast<uint32_t>(narrow) |
             (static_cast<uint32_t>(minimum) << MINIMUM_SHIFT);
  width_b_ = (width_b_ & MAY_BREAK_INSIDE) | (static_cast<uint32_t>(maximum) & MAXIMUM_MASK);
}

void ContainerContent::ReplaceWidths(int32_t narrow, int32_t minimum, int32_t maximum) noexcept {
  width_a_ &= EMPTY_SO_FAR | TOP_SEPARATED;
  width_b_ &= MAY_BREAK_INSIDE;
  RaiseWidths(narrow, minimum, maximum);
}

bool ContainerContent::IsMeasuring() const noexcept {
  return reflow_state_ && reflow_state_->measuring;
}

void ContainerContent::AddExtraWidth(int32_t width) noexcept {
  extra_width_ = std::max(extra_width_, width);
}

int32_t ContainerContent::OnLoadProgress(LayoutPageDocument* document) noexcept {
  ContentBoxSide* side = Side();
  if (side) (void)MarkImageMapForImage(side->GetElement(), document);
  return CONTENT_DONE;
}

// Margins.

int32_t ContainerContent::CollapseBottomMargin(CascadeNode* node, LayoutContext* context,
                                               MarginAccumulators* margins,
                                               bool include_own) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style) return CONTENT_STOP;
  if (include_own) FoldBottom(style, margins);
  if (side->IsFloatRoot() || !IsAutoHeight(style->height) || BottomExtras(style) > 0) {
    return CONTENT_STOP;
  }
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.Last()); item;
       item = item->PreviousItem()) {
    if (!item->HasContent(false) || IsFloatEntry(item)) continue;
    const int32_t status = item->CollapseBottomMargin(node, context, margins, true);
    if (status == CONTENT_NO_MEMORY) return status;
    if (status == CONTENT_STOP) return CONTENT_STOP;
  }
  if ((width_a_ & EMPTY_SO_FAR) && !(width_a_ & TOP_SEPARATED)) {
    FoldTop(style, margins);
    return CONTENT_UNCHANGED;
  }
  return CONTENT_STOP;
}

int32_t ContainerContent::CollapseTopMargin(CascadeNode* node, LayoutContext* context,
                                            MarginAccumulators* margins,
                                            bool include_own) noexcept {
  const ComputedStyle* style = Style();
  if (!style) return CONTENT_STOP;
  if (include_own) FoldTop(style, margins);
  if (width_a_ & TOP_SEPARATED) return CONTENT_STOP;
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.First()); item; item = item->NextItem()) {
    if (!item->HasContent(false) || IsFloatEntry(item)) continue;
    int32_t status = item->CollapseTopMargin(node, context, margins, true);
    // A child the margins collapse through brings its bottom margins too;
    // the walk goes on to what follows it.
    if (status == CONTENT_UNCHANGED) status = item->CollapseBottomMargin(node, context, margins, true);
    if (status == CONTENT_NO_MEMORY) return status;
    if (status == CONTENT_STOP) return CONTENT_STOP;
  }
  // An empty box stands where its top margins put it, as if its bottom
  // were bordered: its own bottom margin joins only what follows it.
  return IsEmpty() ? CONTENT_UNCHANGED : CONTENT_STOP;
}

// The layout cycle.

int32_t ContainerContent::WidthRequestFlags(bool with_parent) noexcept {
  ContentBoxSide* side = Side();
  if (!side) return 0;
  int32_t flags = 0;
  if (IsShrinkToFit(true)) flags |= WIDTH_REQUEST_SHRINK;
  if (side->IsTableCell() || side->IsFloatingOrPositioned() || side->SitsOnLine()) {
    flags |= WIDTH_REQUEST_REPORT;
  }
  ContainerContent* parent = side->GetParentContainer();
  if (with_parent && parent && side->PassesWidthFlags() && parent->reflow_state_) {
    flags |= parent->reflow_state_->width_flags;
  }
  return flags;
}

void ContainerContent::ReportKeptWidths(LayoutContext* context) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  if (reflow_state_ || !style) return;
  const int32_t flags = WidthRequestFlags(true);
  if (!flags) return;
  // A fixed width is reported whole, as a layout reports it first.
  if (style->width >= 0 && (flags & WIDTH_REQUEST_SHRINK)) {
    const int32_t width = BlockContent::MeasuredReport(GetWidth());
    side->ReceiveWidths(context, WIDTH_REQUEST_SHRINK, width, width, width, width);
  }
  PropagateWidths(context, flags);
}

void ContainerContent::ElementSetup(LayoutContext* /*context*/, bool flags_only) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  const ComputedStyle* style = side->GetStyle();
  MarkupNode* element = side->GetElement();
  const bool is_html = element && element->Type() == HTML_ELEMENT_HTML;
  if (!flags_only) {
    state->minimum_height = HEIGHT_AUTO;
    if (TopExtras(style) > 0 || side->IsFloatRoot() || is_html) width_a_ |= TOP_SEPARATED;
    width_a_ |= EMPTY_SO_FAR;
    state->bottom_margin_separated =
        !IsAutoHeight(style->height) || BottomExtras(style) > 0 || side->IsFloatRoot() || is_html;
    state->quirk_start = IsQuirkContainer();
  }
  state->width_flags = WidthRequestFlags(!flags_only);
  ContainerContent* parent = side->GetParentContainer();
  if (flags_only) return;
  state->run_in = (style->display == CSS_KW_RUN_IN || style->display == CSS_KW_COMPACT) &&
                  !(style->pseudoFlags & ComputedStyle::PSEUDO_FIRST_LETTER);
  state->list_counter = 0;
  if (element && element->Type() == HTML_ELEMENT_OL) {
    const int32_t start = static_cast<int32_t>(
        element->GetAttribute(HTML_ATTRIBUTE_START, ATTR_NUMBER, uintptr_t(uint32_t(INT32_MIN)),
                              XML_NS_INDEX_HTML, false));
    if (start != INT32_MIN) state->list_counter = start - 1;
  }
  if (LayoutNode* own = element ? element->GetLayoutBox() : nullptr) {
    if (const ListMarker* item = own->GetListMarker()) {
      state->own_marker.offset = item->width;
      state->own_marker.height = item->height;
      state->marker = &state->own_marker;
    }
  }
  if (!state->marker && parent && parent->reflow_state_) {
    state->marker = parent->reflow_state_->marker;
  }
  int32_t height = ResolveHeight(style->height);
  side->SetHeightAuto(height == HEIGHT_AUTO);
  if (height != HEIGHT_AUTO && style->boxSizing == CSS_KW_BORDER_BOX) {
    height = std::max(0, height - TopExtras(style) - BottomExtras(style));
  }
  state->specified_height = height;
}

void ContainerContent::RemoveItems(LayoutContext* context) noexcept {
  // Breaks the pass before made stay to be followed or dropped as the
  // items come again.
  bool keep_breaks = context->paged_medium == PAGED_REPAGINATE;
  if (context->paged_medium == PAGED_PAGINATE && Side()) {
    LayoutPageList* pages = Side()->GetPageList();
    keep_breaks = pages && pages->KeepsLastPassBreaks();
  }
  LayoutItem* item = static_cast<LayoutItem*>(items_.First());
  while (item) {
    LayoutItem* next = item->NextItem();
    if (!(keep_breaks && item->IsPageBreak())) {
      item->Unlink();
      if (!item->IsBlockBox()) delete item;
    }
    item = next;
  }
}

int32_t ContainerContent::LayoutChildren(CascadeNode* node, LayoutContext* context,
                                         MarkupNode* start, int32_t position) noexcept {
  ContentBoxSide* side = Side();
  if (!side || !side->GetStyle()) return LAYOUT_ABORT;
  MarkupNode* element = side->GetElement();
  int32_t status;
  if (start && start != element && reflow_state_) {
    status = side->ReflowChildren(node, context, start, position);
  } else {
    if (reflow_state_) {
      reflow_state_->~ContainerReflowState();
      new (reflow_state_) ContainerReflowState();
    } else {
      reflow_state_ = ContainerReflowPool::Take();
      if (!reflow_state_) return LAYOUT_ABORT;
    }
    ContainerReflowState* state = reflow_state_;
    const ComputedStyle* style = side->GetStyle();
    if (context->bidi_mode == 0 || context->bidi_mode == 2) {
      if (!EnsureBidiResolver(context, true)) {
        ClearLayoutState();
        return LAYOUT_ABORT;
      }
    }
    ContainerContent* parent = side->GetParentContainer();
    if (side->IsDocumentRoot()) {
      state->measuring = IsShrinkToFit(true);
    } else if (parent && parent->reflow_state_) {
      state->measuring = parent->reflow_state_->measuring && !IsShrinkToFit(false);
    }
    state->first_letter = (style->pseudoFlags & ComputedStyle::PSEUDO_FIRST_LETTER) != 0;
    state->y = TopExtras(style);
    state->content_width = std::max(0, GetLineWidth(style));
    const int32_t mode = side->GetLayoutMode();
    state->height_stretches =
        mode == 3 || mode == 4 ||
        (context->maximum_width > 0 && context->maximum_width < state->content_width) ||
        (side->IsQuirksMode() && style->overflowX == CSS_KW_VISIBLE);
    width_a_ &= ~(EMPTY_SO_FAR | TOP_SEPARATED);
    holds_cleared_child_ = false;
    ElementSetup(context, false);
    SetContentHeight(context, style, 0);
    width_b_ = style->pageBreakInside != CSS_KW_AVOID ? width_b_ | MAY_BREAK_INSIDE
                                                      : width_b_ & ~MAY_BREAK_INSIDE;
    if (state->width_flags) {
      const int32_t asked = state->width_flags;
      // A set width holds the shown bar: the bar widens nothing past it,
      // even where it leaves no room for the content.
      int32_t inner = state->content_width + ShownBarWidth();
      if (style->width >= 0) {
        const int32_t set = style->boxSizing == CSS_KW_BORDER_BOX
                                ? style->width - LeftExtras(style) - RightExtras(style)
                                : style->width;
        inner = std::min(inner, std::max(state->content_width, set));
      }
      if (style->width >= 0) {
        state->measuring = false;
        if (!SettlesAutoWidth()) ElementSetup(context, true);
      }
      // Only the stored widths: a shrink-to-fit content keeps its passes.
      ContainerContent::ResetMinMaxWidths();
      if (state->width_flags) {
        ApplyMeasuredWidth(context, 0);
        // A fixed width counts even when no child reports: an empty float
        // of a given width takes that room in a shrinking cell or block.
        if (style->width >= 0) {
          AddChildWidths(0, 0, 0);
          if (asked & WIDTH_REQUEST_SHRINK) {
            const int32_t width =
                BlockContent::MeasuredReport(inner + LeftExtras(style) + RightExtras(style));
            side->ReceiveWidths(context, WIDTH_REQUEST_SHRINK, width, width, width, width);
          }
        }
      } else {
        // A fixed width is what the element reports whatever it holds, and
        // it reports it now: its children ask nothing of it.
        state->width_flags = asked;
        ApplyMeasuredWidth(context, inner);
        // The box's own width: a shown bar narrows its lines only.
        const int32_t width = inner + LeftExtras(style) + RightExtras(style);
        RaiseWidths(width, width, width);
        PropagateWidths(context, asked);
        state->width_flags = 0;
      }
    }
    RemoveItems(context);
    // A float the parent could not place yet goes beside this block's
    // first line.
    BlockItem* pending = parent ? parent->TakePendingFloat(context) : nullptr;
    if (pending && side->AdmitsFloats() && !state->run_in &&
        side->RelayoutFloat(context, pending) == LAYOUT_ABORT) {
      ClearLayoutState();
      return LAYOUT_ABORT;
    }
    if (style->pseudoFlags & ComputedStyle::PSEUDO_FIRST_LINE) state->first_line = true;
    status = side->ReflowChildren(node, context, nullptr, position);
  }
  // Leaving the first-line style lays the rest out again from the element
  // that starts the second line.
  while (status == LAYOUT_RESTART && reflow_state_ && reflow_state_->restart_pending) {
    reflow_state_->restart_pending = false;
    status = side->ReflowChildren(node, context, reflow_state_->line_first_element, 0);
  }
  return status;
}

int32_t ContainerContent::RestartAtLineStart(LayoutContext* context, CascadeNode* node) noexcept {
  ContentBoxSide* side = Side();
  if (!side || !reflow_state_) return LAYOUT_ABORT;
  MarkupNode* first = reflow_state_->line_first_element;
  reflow_state_->restart_pending = false;
  return side->ReflowChildren(node, context, first, 0);
}

int32_t ContainerContent::FinishLayout(LayoutContext* context) noexcept {
  ContentBoxSide* side = Side();
  if (!side) return CONTENT_DONE;
  ContainerReflowState* state = reflow_state_;
  if (!state) {
    int32_t flags = 0;
    if (IsShrinkToFit(true)) flags |= WIDTH_REQUEST_SHRINK;
    if (side->IsTableCell() || side->IsFloatingOrPositioned() || side->SitsOnLine()) {
      flags |= WIDTH_REQUEST_REPORT;
    }
    if (flags) PropagateWidths(context, flags);
    return CONTENT_DONE;
  }
  int32_t status = FlushLine(context, true, false);
  if (status == LAYOUT_RESTART) {
    status = RestartAtLineStart(context, nullptr);
    return status == LAYOUT_ABORT ? CONTENT_STOP : LAYOUT_RESTART;
  }
  if (status == LAYOUT_ABORT) return CONTENT_STOP;
  if (bidi_ && !bidi_->EndParagraph()) return CONTENT_STOP;
  status = CloseLine(context, CLOSE_END_OF_BLOCK);
  if (status == LAYOUT_ABORT) return CONTENT_STOP;
  if (context->content_classification) CountLine();

  if (items_.IsEmpty()) {
    SetContentClass(0);
  } else if (state->figure_lines == -1) {
    SetContentClass(3);
  } else if (state->text_lines == 0 || state->text_lines < state->figure_lines) {
    SetContentClass(state->figure_lines > 0 ? 1 : 0);
  } else if (state->text_lines == 1 && static_cast<LayoutItem*>(items_.First())->IsLine()) {
    const ComputedStyle* style = side->GetStyle();
    if (static_cast<int32_t>(width_b_ & MAXIMUM_MASK) < 2 * style->fontSize) SetContentClass(0);
  }

  AfterChildrenLayout(context, side->GetElement());

  if ((width_a_ & EMPTY_SO_FAR) && !(width_a_ & TOP_SEPARATED)) {
    const ComputedStyle* style = side->GetStyle();
    if (state->bottom_margin_separated) {
      width_a_ |= TOP_SEPARATED;
    } else if (TopExtras(style) == 0 && BottomExtras(style) == 0 && IsAutoHeight(style->height) &&
               style->minHeight <= 0) {
      const int32_t margin = style->marginBottom;
      if (margin != 0) {
        const bool quirk = (style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_BOTTOM_QUIRK) != 0;
        if (side->MarginCollapses()) {
          side->ReceivePendingMargin(quirk ? 0 : std::max(margin, 0), std::max(-margin, 0), 0,
                                     quirk ? std::max(margin, 0) : 0);
        } else {
          side->ReceivePendingMargin(0, 0, margin, 0);
        }
      }
    } else {
      width_a_ |= TOP_SEPARATED;
    }
  }
  if (state->settling_inside) {
    ContainerContent* parent = side->GetParentContainer();
    if (ContainerReflowState* outer = parent ? parent->GetReflowState() : nullptr) {
      outer->settling_inside = true;
    }
  }
  ClearLayoutState();
  return CONTENT_DONE;
}

// Only a quirks document's defaults carry the quirk marks, so the body and
// cells of any document may drop them.
bool ContainerContent::IsQuirkContainer() noexcept {
  ContentBoxSide* side = Side();
  if (!side) return false;
  MarkupNode* element = side->GetElement();
  return side->IsTableCell() || (element && element->Type() == HTML_ELEMENT_BODY);
}

void ContainerContent::AfterChildrenLayout(LayoutContext* context,
                                           MarkupNode* /*element*/) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side) return;
  const ComputedStyle* style = side->GetStyle();
  if (side->IsFloatRoot() && style) {
    // Floats of deeper blocks in this formatting context are its own too:
    // its height reaches the lowest of them, not only its children's. Read
    // once the children are done: before, the list holds the floats of
    // the pass before.
    FloatBands* floats = side->GetFloatBands();
    const int32_t lowest = floats ? floats->GetClearanceY(CSS_KW_BOTH, INT32_MIN) : INT32_MIN;
    if (lowest != INT32_MIN) {
      const int32_t reach = static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{lowest} - TopExtras(style), INT32_MIN + 1, INT32_MAX));
      if (state->minimum_height == HEIGHT_AUTO || reach > state->minimum_height) {
        state->minimum_height = reach;
      }
    }
  }
  SetContentHeight(context, style, state->y - TopExtras(style));
  AdjustAutoWidth(context);
  if (state->width_flags) {
    if ((state->width_flags & WIDTH_REQUEST_SHRINK) && IsShrinkToFit(true)) {
      side->UpdateShrinkToFit(context);
    }
    PropagateWidths(context, state->width_flags);
  }
  if (side->IsAbsolutelyPositioned()) side->PlaceAbsolutely(context);
  if (state->percent_fixed >= 1 || state->percent_value != 0) {
    side->ReceivePercentageMinimum(state->percent_fixed, state->percent_width,
                                   state->percent_value);
  }
  if (!state->bottom_margin_separated &&
      !((width_a_ & EMPTY_SO_FAR) && !(width_a_ & TOP_SEPARATED))) {
    side->ReceivePendingMargin(state->pending_positive, state->pending_negative,
                               state->clearance_margin, state->pending_quirk);
  }
}

void ContainerContent::SetContentHeight(LayoutContext* context, const ComputedStyle* style,
                                        int32_t content_height) noexcept {
  if (!reflow_state_ || !Side() || !style) return;
  ApplyContentHeight(context, style, ClosingHeight(style, content_height));
}

int64_t ContainerContent::ClosingHeight(const ComputedStyle* style,
                                        int64_t content_height) noexcept {
  const ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  int64_t h = content_height;
  if (state->bottom_margin_separated) {
    // A quirks-mode body or cell keeps the default margins of its last
    // children inside.
    const int32_t pending = IsQuirkContainer() ? state->pending_positive - state->pending_negative
                                               : state->PendingMargin();
    h = std::max<int64_t>(0, h + pending);
  }
  if ((side->IsFloatRoot() || style->width >= 0) && state->minimum_height != HEIGHT_AUTO) {
    h = std::max<int64_t>(h, state->minimum_height);
  }
  return h;
}

void ContainerContent::ApplyContentHeight(LayoutContext* context, const ComputedStyle* style,
                                          int64_t h) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  int64_t overflow_height = -1;
  if (state->specified_height != HEIGHT_AUTO &&
      (!state->height_stretches || h < state->specified_height) && !side->IsTableCell()) {
    if (h > state->specified_height) overflow_height = h;
    h = state->specified_height;
  }
  const int32_t vertical = TopExtras(style) + BottomExtras(style);
  const bool border_box = style->boxSizing == CSS_KW_BORDER_BOX;
  int64_t used = border_box ? h + vertical : h;
  const int32_t mode = side->GetLayoutMode();
  const bool has_max = style->maxHeight >= 0 && style->maxHeight != 32767;
  if (mode != 3 && mode != 4 && has_max &&
      (context->maximum_width <= 0 || state->content_width < context->maximum_width)) {
    used = std::min<int64_t>(used, style->maxHeight);
  }
  used = std::max<int64_t>(used, style->minHeight);
  if (used < 0 && !side->KeepsNegativeHeights()) used = 0;
  const int64_t border_height = border_box ? std::max<int64_t>(used, vertical) : used + vertical;
  const int32_t height =
      static_cast<int32_t>(std::clamp<int64_t>(border_height, HEIGHT_MIN, HEIGHT_MAX));
  if (height != GetHeight()) {
    side->ResizeBy(height - GetHeight());
    SetStoredHeight(height);
  }
  if (overflow_height >= 0 && style->overflowX == CSS_KW_VISIBLE) {
    TraversalRect rect;
    rect.bottom = static_cast<int32_t>(std::min<int64_t>(overflow_height, HEIGHT_MAX));
    side->RecordOverflow(rect);
  }
  if (state->child_reach_bottom > height && style->overflowX == CSS_KW_VISIBLE) {
    TraversalRect rect;
    rect.bottom = state->child_reach_bottom;
    side->RecordOverflow(rect);
  }
}

void ContainerContent::NoteChildReach(int32_t bottom) noexcept {
  if (reflow_state_) {
    reflow_state_->child_reach_bottom = std::max(reflow_state_->child_reach_bottom, bottom);
  }
}

int32_t ContainerContent::ResolveHeight(int32_t value) noexcept {
  if (value >= 0) return value;
  if (IsAutoHeight(value) || value == ComputedStyle::HEIGHT_SKIN_SIZE) return HEIGHT_AUTO;
  ContentBoxSide* side = Side();
  if (!side) return HEIGHT_AUTO;
  const int64_t percent = -int64_t(value);
  const bool quirks = side->IsQuirksMode();
  // Containers resolve against ancestors only as block content does; the
  // replaced and table rule is the box layer's own.
  const bool replaced_rule = quirks && side->TracksAbsolutePositions();
  int64_t sum = 0;
  int64_t base = -1;
  HeightAncestor ancestor;
  for (int32_t index = 0; side->GetHeightAncestor(index, &ancestor); ++index) {
    const bool root =
        ancestor.element_type == HTML_ELEMENT_HTML || ancestor.element_type == HTML_ELEMENT_BODY;
    if (ancestor.kind == HeightAncestor::TABLE_CELL) {
      if (!quirks) return HEIGHT_AUTO;
      sum += ancestor.vertical_borders_paddings;
      if (ancestor.table_height_auto && !ancestor.row_fixed_height) return HEIGHT_AUTO;
      if (ancestor.row_height == INT32_MIN) return HEIGHT_AUTO;
      base = ancestor.row_height - sum;
      break;
    }
    if (ancestor.specified_height != INT32_MIN) {
      base = ancestor.specified_height - sum;
      break;
    }
    sum += ancestor.vertical_borders_paddings;
    if (quirks && root) sum += ancestor.vertical_margins;
    if (replaced_rule) {
      if (ancestor.float_root || !ancestor.width_auto) return HEIGHT_AUTO;
      if (!quirks && ancestor.element_type == HTML_ELEMENT_HTML) return HEIGHT_AUTO;
    } else if (!quirks || !root) {
      return HEIGHT_AUTO;
    }
  }
  if (base < 0) return base == -1 ? HEIGHT_AUTO : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(base * percent / 100, 0, HEIGHT_MAX));
}

// Intrinsic widths.

void ContainerContent::AddChildWidths(int32_t narrow_minimum, int32_t minimum,
                                      int32_t maximum) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side || !(state->width_flags & WIDTH_REQUEST_REPORT)) return;
  const ComputedStyle* style = side->GetStyle();
  int64_t narrow = narrow_minimum;
  int64_t low = minimum;
  int64_t high = maximum;
  // What the content needs however the box reports it: a box that clips
  // tells its parent it can be narrower, yet sizes itself to fit that.
  int64_t content = minimum;
  // A float sizes to fit its content, clipping or not: it needs that much.
  if (!state->measuring && style->overflowX != CSS_KW_VISIBLE && !side->IsTableCell() &&
      !side->IsFloat()) {
    narrow = 0;
    low = 0;
  }
  // A float at the line's start and the piece next to it need not share
  // a line: at the narrowest the piece goes below the float.
  narrow = std::max<int64_t>(narrow, state->start_float_narrow);
  low = std::max<int64_t>(low, state->start_float_minimum);
  content = std::max<int64_t>(content, state->start_float_minimum);
  const int64_t extras = LeftExtras(style) + RightExtras(style);
  const bool border_box = style->boxSizing == CSS_KW_BORDER_BOX;
  if (side->IsTableCell()) {
    const int32_t fixed = side->GetCellFixedWidth();
    if (fixed >= 0) {
      const int32_t mode = side->GetLayoutMode();
      if (side->CellHasNowrap() && mode != 1 && mode != 2) low = std::max<int64_t>(low, fixed);
      high = std::max<int64_t>(high, fixed);
    }
  } else if (style->width >= 0) {
    narrow = low = high = content = style->width;
  }
  const bool settles = SettlesAutoWidth();
  auto finish = [&](int64_t v) {
    if (border_box) v += extras;
    if (!settles) {
      if (style->maxWidth >= 0 && style->maxWidth != 32767) {
        v = std::min<int64_t>(v, style->maxWidth);
      }
      v = std::max<int64_t>(v, style->minWidth);
    }
    if (!border_box) v += extras;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
  };
  RaiseWidths(finish(narrow), finish(low), finish(high));
  state->content_minimum = std::max(state->content_minimum, finish(content));
}

void ContainerContent::PropagateWidths(LayoutContext* context, int32_t flags) noexcept {
  ContentBoxSide* side = Side();
  if (!side) return;
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  (void)GetNarrowWidths(0, &narrow, &minimum, &maximum);
  side->ReceiveWidths(context, flags, narrow, minimum, maximum, GetWidth());
}

void ContainerContent::SetPercentageMinimum(LayoutContext* /*context*/, int32_t fixed,
                                            int32_t width, int32_t percent) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) {
    if ((fixed >= 1 || percent != 0) && Side())
      Side()->ReceivePercentageMinimum(fixed, width, percent);
    return;
  }
  state->percent_fixed = std::max(state->percent_fixed, fixed);
  if (PercentageNeeds(width, percent) >
      PercentageNeeds(state->percent_width, state->percent_value)) {
    state->percent_width = width;
    state->percent_value = percent;
  }
}

int64_t ContainerContent::PercentageNeeds(int64_t width, int64_t percent) noexcept {
  // Only a share strictly between 0 and 100 leaves room to divide by.
  if (percent <= 0 || percent >= 100) return INT64_MIN;
  return (width * 100 + (100 - percent) - 1) / (100 - percent);
}

// Block children.

LayoutItem* ContainerContent::InsertionPoint(const LayoutItem* item) const noexcept {
  const ContainerReflowState* state = reflow_state_;
  LayoutItem* after =
      state->current_item && state->current_item->List() == &items_ ? state->current_item : nullptr;
  // Floats placed after the current item stay before what follows it.
  for (LayoutItem* next = after ? after->NextItem() : static_cast<LayoutItem*>(items_.First());
       next && next != item && next->IsBlockBox() && static_cast<BlockItem*>(next)->IsFloatItem();
       next = next->NextItem()) {
    after = next;
  }
  return after;
}

void ContainerContent::InsertItem(LayoutItem* item) noexcept {
  if (LayoutItem* after = InsertionPoint(item)) {
    item->InsertAfter(after);
  } else {
    item->PrependTo(&items_);
  }
  reflow_state_->current_item = item;
}

void ContainerContent::PlaceChild(LayoutContext* /*context*/, int32_t positive, int32_t negative,
                                  int32_t clearance, int32_t quirk,
                                  const TraversalRect* overflow) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return;
  LayoutItem* current = state->current_item;
  const bool collapsed_through =
      current && current->IsBlockBox() && current->GetHeight() == 0 && !current->HasContent(false);
  if (collapsed_through && clearance == 0 && (width_a_ & EMPTY_SO_FAR) &&
      !(width_a_ & TOP_SEPARATED)) {
    // Nothing stands above yet: the empty block's margins are the
    // container's own top margin, and so are those of what follows it.
    // Kept as pending too they would count twice.
    if (ContentBoxSide* side = Side()) {
      side->ReceiveTopMargin(positive, negative, 0, state->quirk_start ? 0 : quirk);
    }
    const ComputedStyle* style = Style();
    if (overflow && style && style->overflowX == CSS_KW_VISIBLE) Side()->RecordOverflow(*overflow);
    return;
  }
  width_a_ &= ~EMPTY_SO_FAR;
  if (collapsed_through) {
    // A block its margins collapsed through stands where the flow was; its
    // margins, already counted in its place, join the pending ones. At the
    // start of a quirks-mode body or cell its default margins are dropped.
    state->pending_positive = Clamp16(std::max<int32_t>(state->pending_positive, positive));
    state->pending_negative = Clamp16(std::max<int32_t>(state->pending_negative, negative));
    if (!state->quirk_start) {
      state->pending_quirk = Clamp16(std::max<int32_t>(state->pending_quirk, quirk));
    }
    state->clearance_margin = Clamp16(clearance);
  } else {
    if (current) {
      // A box pushed far down by its margins ends past the field: saturate.
      state->y = static_cast<int32_t>(std::clamp<int64_t>(
          int64_t{current->GetY()} + current->GetHeight(), HEIGHT_MIN, HEIGHT_MAX));
    }
    state->pending_positive = Clamp16(positive);
    state->pending_negative = Clamp16(negative);
    state->pending_quirk = Clamp16(quirk);
    state->clearance_margin = Clamp16(clearance);
    // Content stands before what follows: the start has passed.
    state->quirk_start = false;
  }
  if (!overflow) return;
  const ComputedStyle* style = Style();
  if (style && style->overflowX == CSS_KW_VISIBLE) Side()->RecordOverflow(*overflow);
}

bool ContainerContent::AddChildBottom(CascadeNode* /*child*/, int32_t bottom,
                                      const TraversalRect* overflow, bool is_float) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  if (!side || !style || !reflow_state_) return false;
  if (is_float && side->IsFloatRoot()) {
    // A formatting context's own floats stay inside it: its height reaches
    // their bottom margin edges.
    const int32_t reach = bottom - TopExtras(style);
    int32_t& minimum = reflow_state_->minimum_height;
    if (minimum == HEIGHT_AUTO || reach > minimum) minimum = reach;
  }
  if (is_float && overflow && reflow_state_->waiting_float) {
    reflow_state_->waiting_float_reach =
        std::max(reflow_state_->waiting_float_reach, overflow->bottom);
  }
  const bool takes = (IsAutoHeight(style->height) && style->overflowX != CSS_KW_VISIBLE) ||
                     (style->width >= 0 && !side->Stretches() && side->IsQuirksMode()) ||
                     (side->IsFloatRoot() && (!is_float || side->AdmitsFloats()));
  if (!takes) return false;
  if (!is_float) {
    reflow_state_->float_maximum =
        std::max(reflow_state_->float_maximum, bottom - TopExtras(style));
  }
  if (overflow && is_float && style->overflowX == CSS_KW_VISIBLE) {
    AddFloatOverflow(*overflow);
  } else if (overflow && (style->overflowX == CSS_KW_VISIBLE || is_float)) {
    side->RecordOverflow(*overflow);
  }
  return true;
}

void ContainerContent::AddFloatOverflow(const TraversalRect& rect) noexcept {
  const ComputedStyle* style = Style();
  if (!style || style->overflowX != CSS_KW_VISIBLE) return;
  // Across and up the float's reach is known at once. Down it waits for
  // the height the box settles on: told now, against the height the box
  // has so far, a float its lines come to reach past would still stretch
  // the bounds below the box by the float's bottom, and a scrolling box
  // around would show a bar for content that fits.
  Side()->RecordOverflow(ReachAcrossAndUp(rect));
  NoteChildReach(rect.bottom);
}

void ContainerContent::ReportPositionedExtent(int32_t bottom, const TraversalRect* overflow,
                                              bool held) noexcept {
  // The bounds keep a reach down as a distance past the box's bottom, and
  // the box is still as high as its content so far: content after the
  // absolute box would carry that reach down with it. Across and up it
  // counts at once; down it waits for the height, as a child's reach does.
  TraversalRect across;
  if (overflow) across = ReachAcrossAndUp(*overflow);
  const bool took = AddChildBottom(nullptr, bottom, overflow ? &across : nullptr, false);
  if (took && overflow) NoteChildReach(overflow->bottom);
  // The boxes up to the scrolling one carry the reach in their bounds,
  // down once their height is set as above; the scrolling one scrolls to
  // it whole.
  if (!held || !overflow) return;
  if (GetScrollableContent()) {
    AddOverflow(*overflow);
    return;
  }
  AddOverflow(across);
  if (!took) NoteChildReach(overflow->bottom);
}

void ContainerContent::AddOverflow(const TraversalRect& rect) noexcept {
  const ComputedStyle* style = Style();
  if (style && style->overflowX == CSS_KW_VISIBLE) Side()->RecordOverflow(rect);
}

int32_t ContainerContent::GetLineWidth(const ComputedStyle* style) noexcept {
  if (!style) return 0;
  return GetWidth() - LeftExtras(style) - RightExtras(style);
}

LayoutBox* ContainerContent::GetPositionedBoxAt(int32_t x, int32_t y) noexcept {
  LayoutItem* last = static_cast<LayoutItem*>(items_.Last());
  if (!last || !last->IsLine()) return nullptr;
  LineItem* line = static_cast<LineItem*>(last);
  if (x < line->GetX() || x >= line->GetX() + line->GetWidth() || y < line->GetY() ||
      y >= line->GetY() + line->GetHeight()) {
    return nullptr;
  }
  MarkupNode* element = line->GetFirstElement();
  LayoutNode* node = element ? element->GetLayoutBox() : nullptr;
  if (!node || !node->IsPositioned()) return nullptr;
  return dynamic_cast<LayoutBox*>(node);
}

int32_t ContainerContent::BeginBlockChild(LayoutContext* context, CascadeNode* /*child_node*/,
                                          BlockItem* child) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state || !child) return LAYOUT_ABORT;
  int32_t status = FlushLine(context, false, false);
  if (status == LAYOUT_ABORT) return status;
  status = CloseLine(context, CLOSE_BEFORE_BLOCK);
  if (status != CONTENT_DONE) return status;
  const ComputedStyle* child_style = child->GetItemStyle();
  if (context->paged_medium == PAGED_PAGINATE &&
      !InsertKeywordBreaks(context, child_style->pageBreakBefore)) {
    return LAYOUT_ABORT;
  }
  state->page_break_after = child_style->pageBreakAfter;
  if (context->paged_medium != PAGED_NONE) {
    child->SetBreakMarks(child_style->pageBreakBefore != CSS_KW_AVOID,
                         child_style->pageBreakAfter != CSS_KW_AVOID);
  }
  if (context->content_classification) CountLine();
  state->cleared_item = nullptr;
  state->line_width = 0;
  state->left_float_share = 0;
  state->right_float_share = 0;
  // The floats beside the line before say nothing of the block's band,
  // which its placement finds.
  state->float_intrusion = 0;
  state->after_forced_break = false;
  state->run_in = false;
  const ComputedStyle* style = Style();
  if (child_style->clear != CSS_KW_NONE) {
    holds_cleared_child_ = true;
    FloatBands* floats = Side()->GetFloatBands();
    const int32_t clear_y = floats ? floats->GetClearanceY(child_style->clear, state->y) : state->y;
    if (clear_y > state->y) {
      state->cleared_item = child;
      state->cleared_flow_y = state->y;
      state->cleared_top = clear_y;
      state->cleared_pending_positive = std::max(state->pending_positive, state->pending_quirk);
      state->cleared_pending_negative = state->pending_negative;
      if (width_a_ & EMPTY_SO_FAR) width_a_ = (width_a_ & ~EMPTY_SO_FAR) | TOP_SEPARATED;
      state->pending_positive = 0;
      state->pending_negative = 0;
      state->pending_quirk = 0;
      state->clearance_margin = 0;
      state->quirk_start = IsQuirkContainer();
      child->MarkMovedByClearance();
      state->y = static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{clear_y} - child_style->marginTop, HEIGHT_MIN, HEIGHT_MAX));
      // Its own top margin is known: counted now, the box is laid out where
      // clearance puts it, so the floats and lines inside it meet the bands
      // of that place, not of one a margin higher.
      if (!(child_style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK)) {
        state->pending_positive = Clamp16(std::max<int32_t>(child_style->marginTop, 0));
        state->pending_negative = Clamp16(std::max<int32_t>(-child_style->marginTop, 0));
      }
    }
  }
  if (state->cleared_item != child && !((width_a_ & EMPTY_SO_FAR) && !(width_a_ & TOP_SEPARATED)) &&
      !(child_style->styleFlags & ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK)) {
    // Its own top margin joins those waiting above it now: the box is laid
    // out that much lower, where it lands, so the floats and lines inside
    // it meet the bands of that place. Merged again once it is placed, the
    // margin moves it no further; only its first children's margins may.
    const int32_t own = child_style->marginTop;
    state->pending_positive = Clamp16(std::max<int32_t>({state->pending_positive, own, 0}));
    state->pending_negative = Clamp16(std::max<int32_t>({state->pending_negative, -own, 0}));
  }
  InsertItem(child);
  child->SetPosition(LeftExtras(style),
                     static_cast<int32_t>(std::clamp<int64_t>(
                         int64_t{state->y} + state->PendingMargin(), HEIGHT_MIN, HEIGHT_MAX)));
  return CONTENT_DONE;
}

int32_t ContainerContent::PlaceBlockHorizontally(LayoutContext* context,
                                                 CascadeNode* /*child_node*/,
                                                 BlockItem* child) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side || !child) return LAYOUT_ABORT;
  const ComputedStyle* style = side->GetStyle();
  const ComputedStyle* child_style = child->GetItemStyle();
  const int32_t left = LeftExtras(style);
  int32_t band_x = left;
  int32_t band_width = state->content_width;
  int32_t y = child->GetY();
  const int32_t child_width = child->GetItemWidth();
  FloatBands* floats = side->GetFloatBands();
  if (floats && (!child->IsContainerItem() || child->IsFloatRootItem() ||
                 (child_style->width >= 0 && side->IsQuirksMode()))) {
    const FloatBand band = floats->GetBandBefore(child->GetItemElement(), y, left,
                                                 state->content_width, child_width, 1);
    band_x = band.x;
    band_width = band.width;
    state->float_intrusion = Clamp16(band.Intrusion(state->content_width));
    if (band.y > y) {
      y = band.y;
      if (width_a_ & EMPTY_SO_FAR) width_a_ = (width_a_ & ~EMPTY_SO_FAR) | TOP_SEPARATED;
    }
    // The child measured itself before its band was known: beside floats
    // it widens a shrinking container by them too, as it does when kept
    // from the last pass.
    if ((state->width_flags & WIDTH_REQUEST_SHRINK) && band.width < state->content_width &&
        child_style->width >= 0) {
      const int64_t outer =
          int64_t{child_width} + child_style->marginLeft + child_style->marginRight;
      ApplyMeasuredWidth(context, static_cast<int32_t>(std::clamp<int64_t>(outer, 0, 0x7FFF)));
    }
  }
  // Beside floats the margins may lie over them.
  const int32_t right_intrusion = left + state->content_width - band_x - band_width;
  const int32_t x =
      BlockChildX(style, child_style, band_x, band_width, child_width,
                  content_extras::MarginBesideFloats(child_style->marginLeft, band_x - left),
                  content_extras::MarginBesideFloats(child_style->marginRight, right_intrusion));
  child->SetPosition(x, y);
  return CONTENT_DONE;
}

void ContainerContent::PlaceBlockProvisionally(BlockItem* child, int32_t width) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side || !child) return;
  const ComputedStyle* style = side->GetStyle();
  const ComputedStyle* child_style = child->GetItemStyle();
  child->SetPosition(BlockChildX(style, child_style, LeftExtras(style), state->content_width, width,
                                 child_style->marginLeft, child_style->marginRight),
                     child->GetY());
}

ContainerContent::PlacementMark ContainerContent::MarkPlacement() const noexcept {
  PlacementMark mark;
  mark.width_a = width_a_;
  if (const ContainerReflowState* state = reflow_state_) {
    mark.pending_positive = state->pending_positive;
    mark.pending_negative = state->pending_negative;
    mark.pending_quirk = state->pending_quirk;
    mark.float_intrusion = state->float_intrusion;
  }
  return mark;
}

void ContainerContent::ReturnToMark(const PlacementMark& mark) noexcept {
  constexpr uint32_t PLACEMENT_BITS = EMPTY_SO_FAR | TOP_SEPARATED;
  width_a_ = (width_a_ & ~PLACEMENT_BITS) | (mark.width_a & PLACEMENT_BITS);
  if (ContainerReflowState* state = reflow_state_) {
    state->pending_positive = mark.pending_positive;
    state->pending_negative = mark.pending_negative;
    state->pending_quirk = mark.pending_quirk;
    state->float_intrusion = mark.float_intrusion;
  }
}

void ContainerContent::MergeChildTopMargin(LayoutContext* /*context*/, int32_t positive,
                                           int32_t negative, int32_t kept, int32_t quirk,
                                           bool no_move) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side) return;
  // The default margins of a quirks document vanish at the start of a body
  // or cell, also when they come through its first children.
  if (state->quirk_start) quirk = 0;
  if (positive == 0 && negative == 0 && kept == 0 && quirk == 0) return;
  if ((width_a_ & EMPTY_SO_FAR) && !(width_a_ & TOP_SEPARATED)) {
    side->ReceiveTopMargin(positive, negative, kept, quirk);
    return;
  }
  int32_t merged = std::max(positive, kept);
  if ((width_a_ & EMPTY_SO_FAR) && (side->IsFloatRoot() || IsRootElement(side->GetElement()))) {
    merged = positive;
  }
  const int32_t old_margin = state->PendingMargin();
  state->pending_positive = Clamp16(std::max<int32_t>(state->pending_positive, merged));
  state->pending_negative = Clamp16(std::max<int32_t>(state->pending_negative, negative));
  state->pending_quirk = Clamp16(std::max<int32_t>(state->pending_quirk, quirk));
  const int32_t growth = state->PendingMargin() - old_margin;
  if (growth == 0 || no_move) return;
  LayoutItem* current = state->current_item;
  if (current && current->IsBlockBox()) {
    BlockItem* block = static_cast<BlockItem*>(current);
    int64_t y = int64_t{block->GetY()} + growth;
    if (current == state->cleared_item) {
      // Clearance only brings the block's top down to the floats' bottom:
      // where its margins, with those above it, would put it lower, they
      // decide, and none of it is clearance.
      const int64_t uncleared = int64_t{state->cleared_flow_y} +
                                std::max<int32_t>(state->cleared_pending_positive, merged) -
                                std::max<int32_t>(state->cleared_pending_negative, negative);
      y = std::max<int64_t>(state->cleared_top, uncleared);
    }
    block->SetPosition(block->GetX(),
                       static_cast<int32_t>(std::clamp<int64_t>(y, HEIGHT_MIN, HEIGHT_MAX)));
    // Floats it placed before its margin was known moved with it. Raised
    // above an earlier float's top, one takes its place again where it may
    // stand, if nothing of the block's flow was placed beside its height.
    if (FloatBands* floats = side->GetFloatBands()) {
      floats->MovedWithin(block->GetItemElement());
      const ComputedStyle* block_style = block->GetItemStyle();
      const MarkupNode* element = block->GetItemElement();
      const LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
      ContainerContent* inner = box ? box->GetContainerContent() : nullptr;
      if (growth < 0 && block_style && inner) {
        floats->SettleRaisedFloats(
            block->GetItemElement(), block->GetX() + content_extras::Left(block_style),
            block->GetItemWidth() - content_extras::Horizontal(block_style),
            inner->FlowMeetsFloats());
      }
    }
  }
}

void ContainerContent::MoveRunInTarget(LayoutPageDocument* /*document*/) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state || !state->current_item || !state->current_item->IsBlockBox()) return;
  BlockItem* block = static_cast<BlockItem*>(state->current_item);
  LayoutItem* before = block->PreviousItem();
  const int32_t y = before ? before->GetY() : block->GetY();
  block->SetPosition(block->GetX(), y);
}
