// Float reflow: a float opens in its container as a float, is placed
// beside the floats and lines before it, shifted by its relative offsets
// with its outer edges left where it was placed, then lays out its
// content like a block (or skips it when nothing under it changed). It
// takes no room in the flow: once its width is final its outer edge is
// completed and the container learns where it reaches.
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
#include "core/layout/content/content_extras.h"
#include "core/layout/inline/inline_metrics.h"
#include "core/layout/reflow/block_layout_record.h"
#include "core/layout/reflow/block_layout_steps.h"
#include "core/layout/reflow/block_reports.h"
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

// Tells the container where the placed float reaches, so a container that
// encloses its floats grows around it; one that does not still counts the
// float among what its content paints.
void ReportFloatExtent(FloatBox* box, CascadeNode* node, ContainerContent* container,
                       const ComputedStyle& style) noexcept {
  TraversalRect rect;
  GetPlacedRect(box, &style, &rect);
  const int32_t bottom =
      Clamp32(int64_t{box->GetVerticalPosition()} + box->GetHeight() + style.marginBottom);
  // A float of no area, with nothing reaching out of it, covers nothing:
  // its corner would stretch the bounds of the boxes around it, and a
  // scrolling box's content, to reach it.
  const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
  if (!container->AddChildBottom(node, bottom, empty ? nullptr : &rect, true) && !empty) {
    container->AddFloatOverflow(rect);
  }
}

}  // namespace

uint32_t FloatBox::PlacementFlags(const ComputedStyle& style) noexcept {
  uint32_t flags = 0;
  const int32_t mode = GetBoxSide()->GetLayoutMode();
  // Floats made from an align attribute may narrow to the room beside
  // them, except in the narrowing modes, which size them already.
  if (mode != 1 && mode != 2 && (style.layoutFlags & ComputedStyle::LAYOUT_FLOAT_FROM_ATTRIBUTE)) {
    flags |= FLOAT_MAY_SHRINK;
  }
  if (style.cssFloat == CSS_KW_LEFT) flags |= FLOAT_LEFT;
  if (style.clear != CSS_KW_NONE) flags |= FLOAT_CLEARS;
  return flags;
}

void FloatBox::CompleteOuterEdge(const ComputedStyle& style) noexcept {
  int64_t edge = GetOuterEdge();
  if (float_flags_ & FLOAT_LEFT) {
    edge += int64_t{style.marginRight} + GetWidth();
  } else {
    edge += style.marginLeft;
  }
  outer_edge_ = Clamp32(edge);
}

int32_t FloatBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                         int32_t resume_value) noexcept {
  const int32_t status = LayOutFloat(node, context, resume, resume_value);
  // A failed pass leaves no record behind; the document lays out again.
  if (status == LAYOUT_ABORT) DropLayoutRecords();
  return status;
}

int32_t FloatBox::LayOutFloat(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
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
  ContainerContent* container = cascade->GetContainer(node);
  if (!container || !container->GetReflowState()) return BaseLayout(this, node, context);
  BlockLayoutRecord* record = GetLayoutRecord(node);
  if (!record) return LAYOUT_ABORT;
  // The lowest float bottoms up to this float are found again.
  record_.stale = true;

  const bool was_dirty = element->HasState(LAYOUT_WAS_DIRTY_MARKS);
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  if (BaseLayout(this, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  const ComputedStyle* style = cascade->GetStyle(node);
  if (!style) return LAYOUT_ABORT;

  const bool laid_out_before = SaveGeometry(record, context, *style);

  float_flags_ = PlacementFlags(*style);
  outer_edge_ = 0;
  if (ContentBoxSide* outer = container->GetBoxSide()) {
    const ComputedStyle* outer_style = outer->GetStyle();
    if (outer_style && outer_style->width >= 0) float_flags_ |= FLOAT_IN_SET_WIDTH;
    placed_left_ = outer_style ? content_extras::Left(outer_style) : 0;
  }
  int32_t status = AsLayoutStatus(container->BeginFloat(context, node, this));
  if (status != LAYOUT_CONTINUE) return status;
  // The container places the float at its width, which the content knows.
  if (style->width >= 0 || IsPercentageWidth(style->width)) {
    GetBoxSide()->SetBoxWidth(BlockChildWidth(container->GetBox(), *style));
  }
  bool must_lay_out = was_dirty || !laid_out_before;
  if (content->Layout(node, context) != CONTENT_UNCHANGED) must_lay_out = true;
  GetBoxSide()->SetBoxWidth(content->GetWidth());
  SetMargins(style->marginTop, Clamp16(int32_t{style->marginTop} + style->marginBottom));
  margin_right_ = style->marginRight;
  margin_left_ = style->marginLeft;
  outer_edge_ = 0;
  placed_width_ = container->GetReflowState()->content_width;
  container->PlaceFloat(context, node, this);

  ApplyRelativeOffset(context, node);
  int16_t dx = 0;
  int32_t dy = 0;
  GetRelativeShift(&dx, &dy);
  if (dx != 0 || dy != 0) {
    // Shown shifted, with its outer edges where it was placed.
    SetHorizontalPosition(Clamp16(int64_t{GetHorizontalPosition()} + dx));
    outer_edge_ = (float_flags_ & FLOAT_LEFT) ? -int32_t{dx} : dx;
    y_ = Clamp32(int64_t{y_} + dy);
    SetMargins(Clamp16(int64_t{margin_top_} + dy), margin_sum_);
  }
  if (InvalidationTarget* target = InvalidationTarget::Current()) {
    record->translated_x = GetHorizontalPosition();
    record->translated_y = y_;
    target->Translate(record->translated_x, record->translated_y);
  }

  if (context->resume_offset != 0 && content->GetContainerContent() && !context->page_break_made) {
    must_lay_out = true;
  }
  if (!must_lay_out && context->paged_medium != PAGED_PAGINATE &&
      !(context->stop_element && element->IsAncestorOf(context->stop_element)) &&
      record->saved_box_width == GetBoxSide()->GetBoxWidth()) {
    return SkipFloatLayout(node, context);
  }

  ResetStackingList();
  ClearBounds();
  status = AsLayoutStatus(content->LayoutChildren(node, context, nullptr, CONTENT_FROM_START));
  if (status != LAYOUT_CONTINUE) return status;
  return FinishLayout(context, 0);
}

int32_t FloatBox::PlaceAfterContent(CascadeNode* node, LayoutContext* /*context*/) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  if (!style) return LAYOUT_ABORT;
  CompleteOuterEdge(*style);
  // Its height is final now: the lowest bottoms are found again.
  record_.stale = true;
  if (container) {
    ReportFloatExtent(this, node, container, *style);
    container->FinishCountedFloat(this);
  }
  return LAYOUT_CONTINUE;
}

int32_t FloatBox::SkipFloatLayout(CascadeNode* node, LayoutContext* context) noexcept {
  // Its content keeps its layout; the float itself may still have moved,
  // and the floats after it measure against its outer edge.
  if (ContainerContent* content = GetContainerContent()) content->ReportKeptWidths(context);
  const int32_t status = PlaceAfterContent(node, context);
  if (status != LAYOUT_CONTINUE) return status;
  InvalidateChanges(context, 0);
  const bool kept = KeepSubtreeInLists(node, context, GetElement(), false);
  horizontal_ |= HORIZONTAL_LAID_OUT;
  DropLayoutRecords();
  return kept ? LAYOUT_CONTINUE : LAYOUT_ABORT;
}

void RelativeFloatBox::ApplyRelativeOffset(LayoutContext* /*context*/, CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  int32_t dx = 0;
  int32_t dy = 0;
  if (style) RelativeOffsetOf(style, &dx, &dy);
  offsets_.vertical = dy;
  offsets_.horizontal = Clamp16(dx);
}

int32_t RelativeFloatBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                                 int32_t resume_value) noexcept {
  if (!resume || resume == GetElement()) {
    LayoutCascade* cascade = LayoutCascade::Current();
    if (ZOrderList* list = cascade ? cascade->GetStackingContext(node) : nullptr) {
      list->Insert(GetListEntry());
    }
  }
  return FloatBox::Layout(node, context, resume, resume_value);
}

int32_t RelativeStackingFloatBox::Layout(CascadeNode* node, LayoutContext* context,
                                         MarkupNode* resume, int32_t resume_value) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  if (style && style->zIndex != ComputedStyle::Z_INDEX_AUTO) GetListEntry()->SetZ(style->zIndex);
  return RelativeFloatBox::Layout(node, context, resume, resume_value);
}
