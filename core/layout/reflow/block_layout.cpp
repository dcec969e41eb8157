// Block reflow: a block opens itself in its container, lays out its
// children through its content unless nothing under it changed and it
// stands where it stood (then the whole subtree is skipped), takes its
// margins and place, and tells the view what moved or changed size.
#include <algorithm>
#include <cstdint>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/inline/inline_metrics.h"
#include "core/layout/markers/list_marker.h"
#include "core/layout/reflow/block_layout_record.h"
#include "core/layout/reflow/block_layout_steps.h"
#include "core/layout/reflow/block_reports.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

int16_t Clamp16(int64_t value) noexcept {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsPercentageWidth(int16_t width) noexcept { return width >= -32765 && width <= -1; }

// A border of style none takes no room whatever its width.
int32_t Border(int16_t width, int16_t style) noexcept {
  return style == CSS_KW_NONE || width < 0 ? 0 : width;
}

int32_t Padding(int16_t padding) noexcept { return padding > 0 ? padding : 0; }

int32_t HorizontalExtras(const ComputedStyle& style) noexcept {
  return Padding(style.paddingLeft) + Padding(style.paddingRight) +
         Border(style.borderLeftWidth, style.borderLeftStyle) +
         Border(style.borderRightWidth, style.borderRightStyle);
}

bool HasBorder(const ComputedStyle& style) noexcept {
  return Border(style.borderLeftWidth, style.borderLeftStyle) > 0 ||
         Border(style.borderRightWidth, style.borderRightStyle) > 0 ||
         Border(style.borderTopWidth, style.borderTopStyle) > 0 ||
         Border(style.borderBottomWidth, style.borderBottomStyle) > 0;
}

}  // namespace

int32_t BlockChildWidth(LayoutBox* parent, const ComputedStyle& style) noexcept {
  const ComputedStyle* parent_style = parent ? parent->GetLayoutStyle() : nullptr;
  if (!parent_style) return 0;
  const int64_t room = std::max<int64_t>(
      0, int64_t(parent->GetBoxSide()->GetBoxWidth()) - HorizontalExtras(*parent_style));
  const int64_t extras = style.boxSizing == CSS_KW_BORDER_BOX ? 0 : HorizontalExtras(style);
  int64_t width;
  if (style.width >= 0) {
    width = style.width + extras;
  } else if (style.width >= -32765) {
    width = room * -int64_t(style.width) / 100 + extras;
  } else {
    width = room - style.marginLeft - style.marginRight;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(width, 0, 0xFFFF));
}

namespace {

// The floats of a skipped subtree go back into their list where they
// stood.
class KeepPlace : public FloatPlacer {
 public:
  explicit KeepPlace(FloatList* list) noexcept : list_(list) {}
  bool PlaceFloatAgain(FloatBox* box) noexcept override {
    list_->RegisterFloat(box);
    return true;
  }

 private:
  FloatList* list_;
};

}  // namespace

// The floats and positioned boxes of an unchanged subtree keep their
// places in the lists of the contexts around it.
bool KeepSubtreeInLists(CascadeNode* node, LayoutContext* context, MarkupNode* element,
                        bool replace_floats) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  if (!cascade) return true;
  if (replace_floats) {
    if (FormattingContextLists* lists = cascade->GetFormattingContext(node)) {
      KeepPlace placer(lists->Floats());
      if (!lists->Floats()->ReplaceWithin(element, &placer)) return false;
    }
  }
  ZOrderList* positioned = cascade->GetStackingContext(node);
  return !positioned || positioned->ReinsertWithin(element, context);
}

namespace {

// The rectangle the box and its overflow cover at its place, in the
// translation's coordinates.
BoxRect CoveredRect(int32_t tx, int32_t ty, int16_t x, int32_t y, int32_t width, int32_t height,
                    const OverflowBounds& bounds) noexcept {
  BoxRect rect;
  const bool open_left = bounds.left == OverflowBounds::UNLIMITED;
  const bool open_right = bounds.right == OverflowBounds::UNLIMITED;
  const bool open_top = bounds.top == OverflowBounds::UNLIMITED;
  const bool open_bottom = bounds.bottom == OverflowBounds::UNLIMITED;
  rect.x = open_left ? INT16_MIN : Clamp16(int64_t{tx} + x - bounds.left);
  rect.width = open_left || open_right
                   ? BoxRect::UNLIMITED_WIDTH
                   : static_cast<uint16_t>(std::clamp<int64_t>(
                         int64_t{bounds.left} + bounds.right + width, 0, BoxRect::UNLIMITED_WIDTH));
  rect.y = open_top ? INT32_MIN : Clamp32(int64_t{ty} + y - bounds.top);
  rect.height = open_top || open_bottom ? BoxRect::UNLIMITED_HEIGHT
                                        : Clamp32(int64_t{bounds.top} + bounds.bottom + height);
  return rect;
}

// Margins the content handed to the box in its last layout (the first
// child's top margin, the last child's bottom margin, collapsed through
// it) join the box's own: the box's record, and with it the children's
// styles, are gone once they are laid out.
void FoldReceived(const MarginAccumulators& received, MarginAccumulators* margins) noexcept {
  margins->positive = std::max(margins->positive, received.positive);
  margins->negative = std::max(margins->negative, received.negative);
  margins->kept = std::max(margins->kept, received.kept);
  margins->quirk = std::max(margins->quirk, received.quirk);
}

}  // namespace

void RelativeBlockBox::ApplyRelativeOffset(LayoutContext* /*context*/, CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  int32_t dx = 0;
  int32_t dy = 0;
  if (style) RelativeOffsetOf(style, &dx, &dy);
  SetRelativeOffsets(dy, Clamp16(dx));
}

int32_t BlockBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                         int32_t resume_value) noexcept {
  const int32_t status = LayOutBlock(node, context, resume, resume_value);
  // A failed pass leaves no record behind; the document lays out again.
  if (status == LAYOUT_ABORT) DropLayoutRecords();
  return status;
}

int32_t BlockLevelBox::LayOutContentOrKeep(CascadeNode* node, LayoutContext* context,
                                           bool must_lay_out, bool replace_floats) noexcept {
  MarkupNode* element = GetElement();
  BoxContent* content = GetContent();
  if (!element || !content) return LAYOUT_ABORT;
  if (content->IsReflowPending()) must_lay_out = true;
  if (!must_lay_out && context->paged_medium != PAGED_PAGINATE &&
      !(context->stop_element && element->IsAncestorOf(context->stop_element))) {
    if (!KeepSubtreeInLists(node, context, element, replace_floats)) return LAYOUT_ABORT;
    return FinishLayout(context, 0);
  }
  ResetStackingList();
  ClearBounds();
  const int32_t status =
      AsLayoutStatus(content->LayoutChildren(node, context, nullptr, CONTENT_FROM_START));
  if (status != LAYOUT_CONTINUE) return status;
  return FinishLayout(context, 0);
}

bool BlockBox::SaveGeometry(BlockLayoutRecord* record, LayoutContext* context,
                            const ComputedStyle& style) noexcept {
  // The relative shift of the last layout is part of where the box stood.
  int16_t shift_x = 0;
  int32_t shift_y = 0;
  GetRelativeShift(&shift_x, &shift_y);
  record->saved_x = Clamp16(int64_t{GetHorizontalPosition()} - shift_x);
  record->saved_y = Clamp32(int64_t{y_} - shift_y);
  record->saved_width = GetWidth();
  record->saved_height = GetHeight();
  record->saved_box_width = GetBoxSide()->GetBoxWidth();
  record->saved_bounds = overflow_;
  record->saved_shift_x = shift_x;
  record->saved_shift_y = shift_y;
  if (GetFormattingContext()) {
    record->offset = context->resume_offset;
    context->resume_offset = 0;
  }
  const bool laid_out_before = (horizontal_ & HORIZONTAL_LAID_OUT) != 0;
  horizontal_ &= ~(HORIZONTAL_FIXED_WIDTH | HORIZONTAL_BIT_20 | HORIZONTAL_BEFORE_RESUME);
  if (!IsPercentageWidth(style.width)) horizontal_ |= HORIZONTAL_FIXED_WIDTH;
  return laid_out_before;
}

int32_t BlockBox::LayOutBlock(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                              int32_t resume_value) noexcept {
  MarkupNode* element = GetElement();
  BoxContent* content = GetContent();
  LayoutCascade* cascade = LayoutCascade::Current();
  if (!element || !content || !cascade || !context) return LAYOUT_ABORT;
  if (resume && resume != element && GetBlockRecord()) {
    const int32_t status =
        AsLayoutStatus(content->LayoutChildren(node, context, resume, resume_value));
    if (status != LAYOUT_CONTINUE) return status;
    return FinishLayout(context, 0);
  }
  // A block outside any container being laid out is not in a reflow pass
  // (the pass lays the document box out through its content): only its
  // style is made ready.
  ContainerContent* outer = cascade->GetContainer(node);
  if (!outer || !outer->GetReflowState()) return BaseLayout(this, node, context);
  BlockLayoutRecord* record = GetLayoutRecord(node);
  if (!record) return LAYOUT_ABORT;

  const bool was_dirty = element->HasState(LAYOUT_WAS_DIRTY_MARKS);
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  if (BaseLayout(this, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  const ComputedStyle* style = cascade->GetStyle(node);
  ContainerContent* container = cascade->GetContainer(node);
  if (!style || !container) return LAYOUT_ABORT;

  const bool laid_out_before = SaveGeometry(record, context, *style);
  ApplyRelativeOffset(context, node);

  int32_t status = LAYOUT_CONTINUE;
  if (container) {
    status = AsLayoutStatus(container->BeginBlockChild(context, node, this));
    if (status != LAYOUT_CONTINUE) return status;
    GetBoxSide()->SetBoxWidth(BlockChildWidth(container->GetBox(), *style));
    container->PlaceBlockProvisionally(this, GetBoxSide()->GetBoxWidth());
  }
  if (InvalidationTarget* target = InvalidationTarget::Current()) {
    record->translated_x = GetHorizontalPosition();
    record->translated_y = y_;
    target->Translate(record->translated_x, record->translated_y);
  }

  // A list item takes its ordinal from its list and sizes its marker.
  if (ListMarker* marker = GetListMarker()) ListMarker::Compute(marker, node, context);
  bool must_lay_out = was_dirty || !laid_out_before;
  if (content->Layout(node, context) != CONTENT_UNCHANGED) must_lay_out = true;
  if (context->resume_offset != 0 && content->GetContainerContent() && !context->page_break_made) {
    must_lay_out = true;
  }
  if (!must_lay_out && container && context->paged_medium != PAGED_PAGINATE &&
      !(context->stop_element && element->IsAncestorOf(context->stop_element)) &&
      !content->IsReflowPending() && style->display != CSS_KW_RUN_IN &&
      style->display != CSS_KW_COMPACT && record->saved_box_width == GetBoxSide()->GetBoxWidth()) {
    if (ReflowHost::Current()->CloseChainBelow(node, context) == CLOSE_NO_MEMORY) {
      return LAYOUT_ABORT;
    }
    // Where it lands once its margins are known decides.
    const ContainerContent::PlacementMark mark = container->MarkPlacement();
    const int32_t provisional_x = GetHorizontalPosition();
    const int32_t provisional_y = y_;
    MarginAccumulators top;
    if (CollapseTopMargin(node, context, &top, true) == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
    FoldReceived(GetBoxSide()->GetTopMargin(), &top);
    container->MergeChildTopMargin(context, top.positive, top.negative, top.kept, top.quirk, false);
    status = AsLayoutStatus(container->PlaceBlockHorizontally(context, node, this));
    if (status != LAYOUT_CONTINUE) return status;
    if (GetHorizontalPosition() == record->saved_x && y_ == record->saved_y) {
      return SkipLayout(node, context);
    }
    // Laid out after all: the box is placed once its content is, as on
    // its first layout.
    container->ReturnToMark(mark);
    SetHorizontalPosition(Clamp16(provisional_x));
    y_ = provisional_y;
    FormattingContextLists* lists = cascade->GetFormattingContext(node);
    context->resume_offset = lists && !lists->Floats()->IsEmpty() ? 1 : 0;
  } else if (laid_out_before && context->resume_offset == 0 && !GetFormattingContext() &&
             (GetHorizontalPosition() != record->saved_x || y_ != record->saved_y)) {
    // Laid out at another place among the floats of its flow, the blocks
    // inside it meet other bands there, also those keeping their width
    // and their place in it.
    FormattingContextLists* lists = cascade->GetFormattingContext(node);
    if (lists && !lists->Floats()->IsEmpty()) context->resume_offset = 1;
  }

  ResetStackingList();
  if (IsPositioned()) StartOnFirstPage(node, context);
  ClearBounds();
  GetBoxSide()->ClearResults();
  status = AsLayoutStatus(content->LayoutChildren(node, context, nullptr, CONTENT_FROM_START));
  if (status != LAYOUT_CONTINUE) return status;
  return FinishLayout(context, 0);
}

bool BlockBox::ShowAtRelativeOffset() noexcept {
  int16_t dx = 0;
  int32_t dy = 0;
  GetRelativeShift(&dx, &dy);
  if (dx == 0 && dy == 0) return false;
  SetHorizontalPosition(Clamp16(int64_t{GetHorizontalPosition()} + dx));
  y_ = Clamp32(int64_t{y_} + dy);
  horizontal_ |= HORIZONTAL_SHOWN_SHIFTED;
  return true;
}

namespace {

// The floats inside a box shown shifted find their lowest bottoms again:
// queries read them where the flow put them, but a record taken while
// the box stood elsewhere in the pass would keep that place.
void NoteShiftedFloats(ContainerContent* container, const MarkupNode* element) noexcept {
  ContentBoxSide* side = container ? container->GetBoxSide() : nullptr;
  if (FloatBands* floats = side ? side->GetFloatBands() : nullptr) floats->MovedWithin(element);
}

}  // namespace

int32_t BlockBox::PlaceInContainer(CascadeNode* node, LayoutContext* context) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  if (!container) return LAYOUT_CONTINUE;
  MarginAccumulators top;
  if (CollapseTopMargin(node, context, &top, true) == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
  FoldReceived(GetBoxSide()->GetTopMargin(), &top);
  container->MergeChildTopMargin(context, top.positive, top.negative, top.kept, top.quirk, false);
  const int32_t status = AsLayoutStatus(container->PlaceBlockHorizontally(context, node, this));
  if (status != LAYOUT_CONTINUE) return status;
  MarginAccumulators bottom;
  if (CollapseBottomMargin(node, context, &bottom, true) == CONTENT_NO_MEMORY) {
    return LAYOUT_ABORT;
  }
  FoldReceived(GetBoxSide()->GetPendingMargin(), &bottom);
  container->PlaceChild(context, bottom.positive, bottom.negative, bottom.kept, bottom.quirk,
                        nullptr);
  ReportOverflowTo(node, container);
  return LAYOUT_CONTINUE;
}

// What the content reaches past the box (a float in it, a child wider
// than it) reaches in the container too. A block reaching past the sides
// of a plain container of settled width, or below the height it settles
// on, reaches past it as well: that passes up through plain blocks to the
// scrolling box that shows it with a bar.
void BlockBox::ReportOverflowTo(CascadeNode* node, ContainerContent* container) noexcept {
  const OverflowBounds& bounds = overflow_;
  // Most blocks neither reach past themselves nor past their container.
  if (!bounds.left && !bounds.right && !bounds.top && !bounds.bottom) {
    if (container->GetScrollableContent()) return;
    const int64_t x = GetHorizontalPosition();
    if (x >= 0 &&
        x + std::max<int32_t>(static_cast<int16_t>(GetWidth()), 0) <= container->GetWidth()) {
      return;
    }
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  // A box that clips keeps its content's reach inside it.
  const bool clips =
      style && (style->overflowX != CSS_KW_VISIBLE || style->overflowY != CSS_KW_VISIBLE);
  const bool overflows = !clips && (bounds.left || bounds.right || bounds.top || bounds.bottom);
  TraversalRect rect;
  if (container->GetScrollableContent()) {
    if (!overflows) return;
    GetPlacedRect(this, style, &rect);
    container->AddOverflow(rect);
    return;
  }
  // A shrinking container's width is not settled while its children are
  // placed; one that clips keeps the reach (its AddOverflow drops it).
  if (container->IsShrinkToFit(true)) {
    if (!container->MeasuresItself()) return;
    GetPlacedRect(this, style, &rect);
    container->NoteReachWhileMeasuring(rect);
    return;
  }
  GetPlacedRect(this, style, &rect);
  // Down, it reaches past the container only where it ends below the
  // height the container settles on: that waits for the height.
  if (overflows && bounds.bottom) container->NoteChildReach(rect.bottom);
  if (rect.left >= 0 && rect.right <= container->GetWidth()) return;
  // Across, at once.
  rect.top = 0;
  rect.bottom = 0;
  container->AddOverflow(rect);
}

int32_t BlockBox::PlaceAfterContent(CascadeNode* node, LayoutContext* context) noexcept {
  const int32_t status = PlaceInContainer(node, context);
  if (status == LAYOUT_CONTINUE && ShowAtRelativeOffset()) {
    LayoutCascade* cascade = LayoutCascade::Current();
    NoteShiftedFloats(cascade ? cascade->GetContainer(node) : nullptr, GetElement());
  }
  return status;
}

int32_t BlockBox::SkipLayout(CascadeNode* node, LayoutContext* context) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  BlockLayoutRecord* record = GetBlockRecord();
  if (!container || !record) return LAYOUT_ABORT;
  if (ContainerContent* content = GetContainerContent()) {
    // A kept box without a fixed width reports as its layout does, before
    // its band is known: the floats beside it do not widen a shrinking
    // container (one of a fixed width widens it once placed, both ways).
    ContainerReflowState* outer = container->GetReflowState();
    const ComputedStyle* style = cascade->GetStyle(node);
    const int16_t beside = outer ? outer->float_intrusion : int16_t{0};
    if (outer && style && style->width < 0) outer->float_intrusion = 0;
    content->ReportKeptWidths(context);
    if (outer) outer->float_intrusion = beside;
  }
  MarginAccumulators bottom;
  if (CollapseBottomMargin(node, context, &bottom, true) == CONTENT_NO_MEMORY) {
    return LAYOUT_ABORT;
  }
  // An empty box its margins collapse through handed over its own bottom
  // margin as pending, folded above as its style has it now: the one kept
  // from the last pass may be a percentage of another width.
  const ContainerContent* own = GetContainerContent();
  const uint32_t word = own ? own->GetWidthWordA() : 0;
  if (!(word & ContainerContent::EMPTY_SO_FAR) || (word & ContainerContent::TOP_SEPARATED)) {
    FoldReceived(GetBoxSide()->GetPendingMargin(), &bottom);
  }
  container->PlaceChild(context, bottom.positive, bottom.negative, bottom.kept, bottom.quirk,
                        nullptr);
  ReportOverflowTo(node, container);
  if (ShowAtRelativeOffset()) NoteShiftedFloats(container, GetElement());
  if (InvalidationTarget* target = InvalidationTarget::Current()) {
    target->Translate(-record->translated_x, -record->translated_y);
  }
  // A box heading lists of its own set aside the flag that the blocks
  // after it must be laid out again; kept where it was, it gives it back.
  if (GetFormattingContext() && context->resume_offset == 0) {
    context->resume_offset = record->offset;
  }
  const bool kept = KeepSubtreeInLists(node, context, GetElement(), true);
  ReleaseLayoutRecord();
  return kept ? LAYOUT_CONTINUE : LAYOUT_ABORT;
}

namespace {

LayoutPageList* PagesAround(CascadeNode* node, LayoutContext* context,
                            ContainerContent** container) noexcept {
  if (!context || context->paged_medium != PAGED_PAGINATE || !node) return nullptr;
  LayoutCascade* cascade = LayoutCascade::Current();
  *container = cascade ? cascade->GetContainer(node) : nullptr;
  ContentBoxSide* side = *container ? (*container)->GetBoxSide() : nullptr;
  return side ? side->GetPageList() : nullptr;
}

}  // namespace

void BlockBox::StartOnFirstPage(CascadeNode* node, LayoutContext* context) noexcept {
  ContainerContent* container = nullptr;
  if (LayoutPageList* pages = PagesAround(node, context, &container)) {
    (void)pages->SetCurrentPageAt(0);
  }
}

void BlockBox::ReturnToFlowPage(CascadeNode* node, LayoutContext* context) noexcept {
  ContainerContent* container = nullptr;
  LayoutPageList* pages = PagesAround(node, context, &container);
  if (!pages) return;
  if (IsPositioned() || IsFloat()) {
    if (const ContainerReflowState* state = container->GetReflowState()) {
      (void)pages->SetCurrentPageAt(state->y);
    }
  } else if (GetContainerContent()) {
    (void)pages->SetCurrentPageAt(Clamp32(int64_t{y_} + GetHeight()));
  }
}

int32_t BlockBox::FinishLayout(LayoutContext* context, int32_t value) noexcept {
  BlockLayoutRecord* record = GetBlockRecord();
  BoxContent* content = GetContent();
  if (!record || !content) return LAYOUT_CONTINUE;
  CascadeNode* node = record->GetCascadeNode();
  if (node && node->IsBeforeResume()) horizontal_ |= HORIZONTAL_BEFORE_RESUME;
  int32_t status = content->FinishLayout(context);
  if (status == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
  if (status != CONTENT_DONE && status != CONTENT_UNCHANGED) return status;
  // Its size is known: positioned boxes hanging on its edges move.
  ChangeChain::Flush(&record->changes, context);
  status = PlaceAfterContent(node, context);
  if (status != LAYOUT_CONTINUE) return status;
  // The pages answer in the container's coordinates: the box's own offset
  // comes off the translation before its bottom is asked about.
  InvalidateChanges(context, value);
  ReturnToFlowPage(node, context);
  horizontal_ |= HORIZONTAL_LAID_OUT;
  DropLayoutRecords();
  return LAYOUT_CONTINUE;
}

void BlockBox::InvalidateChanges(LayoutContext* context, int32_t /*value*/) noexcept {
  BlockLayoutRecord* record = GetBlockRecord();
  if (!record) return;
  InvalidationTarget* target = InvalidationTarget::Current();
  const int16_t x = GetHorizontalPosition();
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  const int16_t old_x = Clamp16(int64_t{record->saved_x} + record->saved_shift_x);
  const int32_t old_y = Clamp32(int64_t{record->saved_y} + record->saved_shift_y);
  const bool moved = x != old_x || y_ != old_y;
  const bool resized = width != record->saved_width || height != record->saved_height;
  const OverflowBounds& old_bounds = record->saved_bounds;
  const bool extents = overflow_.left != old_bounds.left || overflow_.right != old_bounds.right ||
                       overflow_.top != old_bounds.top || overflow_.bottom != old_bounds.bottom;

  if (context && context->resume_offset == 0) {
    // A positioned box set the flag aside whether or not it heads lists of
    // its own; it gives it back either way.
    if (IsAbsolutelyPositioned() || (!moved && !resized && GetFormattingContext())) {
      context->resume_offset = record->offset;
    } else if (moved || resized) {
      context->resume_offset = 1;
    }
  }
  if (!target) return;
  target->Translate(-record->translated_x, -record->translated_y);
  if (!moved && !resized && !extents) return;

  int32_t tx = 0;
  int32_t ty = 0;
  if (IsFixedPositioned()) {
    target->GetScrollPosition(&tx, &ty);
  } else {
    target->GetViewTranslation(&tx, &ty);
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(record->GetCascadeNode()) : nullptr;
  const bool size_dependent = style && HasBorder(*style);
  if (moved || extents || (resized && size_dependent)) {
    target->Invalidate(
        CoveredRect(tx, ty, old_x, old_y, record->saved_width, record->saved_height, old_bounds),
        InvalidationTarget::LAYOUT_CHANGE);
    target->Invalidate(CoveredRect(tx, ty, x, y_, width, height, overflow_),
                       InvalidationTarget::LAYOUT_CHANGE);
  } else {
    // Only the strips that changed: between the old and the new bottom,
    // and between the old and the new right edge.
    const int64_t old_bottom = int64_t{old_y} + record->saved_height;
    const int64_t bottom = int64_t{y_} + height;
    if (old_bottom != bottom) {
      BoxRect strip;
      strip.x = Clamp16(int64_t{tx} + x);
      strip.width = static_cast<uint16_t>(
          std::clamp<int64_t>(std::max(width, record->saved_width), 0, BoxRect::UNLIMITED_WIDTH));
      strip.y = Clamp32(ty + std::min(old_bottom, bottom));
      strip.height = Clamp32(std::max(old_bottom, bottom) - std::min(old_bottom, bottom));
      target->Invalidate(strip, InvalidationTarget::LAYOUT_CHANGE);
    }
    const int64_t old_right = int64_t{old_x} + record->saved_width;
    const int64_t right = int64_t{x} + width;
    if (old_right != right) {
      BoxRect strip;
      strip.x = Clamp16(tx + std::min(old_right, right));
      strip.width = static_cast<uint16_t>(std::clamp<int64_t>(
          std::max(old_right, right) - std::min(old_right, right), 0, BoxRect::UNLIMITED_WIDTH));
      strip.y = Clamp32(int64_t{ty} + y_);
      strip.height = std::max(height, record->saved_height);
      target->Invalidate(strip, InvalidationTarget::LAYOUT_CHANGE);
    }
  }
  record->saved_x = x;
  record->saved_y = y_;
  record->saved_shift_x = 0;
  record->saved_shift_y = 0;
  record->saved_width = width;
  record->saved_height = height;
  record->saved_bounds = overflow_;
}

namespace {

// A relatively positioned block joins its context's z-order list and lets
// the open line answer a restart before it opens.
int32_t LayOutRelative(BlockBox* box, ZOrderEntry* entry, CascadeNode* node, LayoutContext* context,
                       MarkupNode* resume, int32_t resume_value) noexcept {
  if (!resume || resume == box->GetElement()) {
    LayoutCascade* cascade = LayoutCascade::Current();
    if (ZOrderList* list = cascade ? cascade->GetStackingContext(node) : nullptr) {
      list->Insert(entry);
    }
    ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
    if (container && container->GetReflowState()) {
      const int32_t status = AsLayoutStatus(container->PrepareRelativeChild(context));
      if (status != LAYOUT_CONTINUE) return status;
    }
  }
  return box->BlockBox::Layout(node, context, resume, resume_value);
}

}  // namespace

int32_t RelativeBlockBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                                 int32_t resume_value) noexcept {
  return LayOutRelative(this, GetListEntry(), node, context, resume, resume_value);
}

int32_t RelativeStackingBlockBox::Layout(CascadeNode* node, LayoutContext* context,
                                         MarkupNode* resume, int32_t resume_value) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  if (style && style->zIndex != ComputedStyle::Z_INDEX_AUTO) GetListEntry()->SetZ(style->zIndex);
  return RelativeBlockBox::Layout(node, context, resume, resume_value);
}
