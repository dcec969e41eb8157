// What a box answers its content: the box's kind, the style through the
// layout cascade, the block children's walk, and the results the content
// hands back.
#include <algorithm>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/line_element_walk.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_widgets.h"
#include "core/layout/reflow/positioned_box.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/text/layout_view.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

CascadeNode* NodeOf(const LayoutBox* box) noexcept {
  const LayoutRecord* record = box->GetLayoutRecord();
  return record ? record->GetCascadeNode() : nullptr;
}

bool IsFixedHeight(int32_t height) noexcept { return height >= 0; }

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

}  // namespace

MarkupNode* LayoutBoxSide::GetElement() noexcept { return box_->GetElement(); }

const ComputedStyle* LayoutBoxSide::GetStyle() noexcept { return box_->GetLayoutStyle(); }

int32_t LayoutBoxSide::ReflowChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                                      int32_t position) noexcept {
  LayoutView* outer_view = view_;
  view_ = context ? context->view : nullptr;
  const int32_t status = LayoutBox::ReflowChildren(box_, node, context, start, position);
  view_ = outer_view;
  return status;
}

// A box that heads a float list of its own keeps the floats outside it.
bool LayoutBoxSide::IsFloatRoot() noexcept {
  return box_->GetFormattingContext() != nullptr || box_->IsTableCell() || box_->IsTableCaption();
}

bool LayoutBoxSide::IsTableCell() noexcept { return box_->IsTableCell(); }

LayoutPageList* LayoutBoxSide::GetPageList() noexcept {
  return ReflowHost::Current()->GetPageList();
}

bool LayoutBoxSide::IsFloatingOrPositioned() noexcept {
  return box_->IsFloat() || box_->IsPositioned();
}

bool LayoutBoxSide::IsFloat() noexcept { return box_->IsFloat(); }

bool LayoutBoxSide::IsRightFloat() noexcept {
  const auto* float_box = box_->IsFloat() ? dynamic_cast<const FloatBox*>(box_) : nullptr;
  return float_box && !(float_box->GetFloatFlags() & FloatBox::FLOAT_LEFT);
}

void LayoutBoxSide::WidenBy(int32_t delta) noexcept {
  // What reached past the right edge was measured from the narrower box:
  // kept at its new width, an absolute box or a float would otherwise report
  // content past an edge that now holds it, and a scroller around would
  // take that for content to scroll to.
  const bool reports = box_->IsAbsolutelyPositioned() || box_->IsFloat();
  if (auto* block = delta > 0 && reports ? dynamic_cast<BlockLevelBox*>(box_) : nullptr) {
    block->ResetBounds(delta, 0, 0);
  }
  auto* float_box = box_->IsFloat() ? dynamic_cast<FloatBox*>(box_) : nullptr;
  if (!float_box) return;
  int16_t shift_x = 0;
  int32_t shift_y = 0;
  float_box->GetRelativeShift(&shift_x, &shift_y);
  // The line it stands beside measures it at its new width.
  if (ContainerContent* parent = GetParentContainer()) {
    parent->WidenCountedFloat(float_box, delta, shift_y);
  }
  if (float_box->GetFloatFlags() & FloatBox::FLOAT_LEFT) return;
  const int64_t x = int64_t{float_box->GetHorizontalPosition()} - delta;
  float_box->SetHorizontalPosition(static_cast<int16_t>(std::clamp<int64_t>(x, -32768, 32767)));
}

bool LayoutBoxSide::IsAbsolutelyPositioned() noexcept { return box_->IsAbsolutelyPositioned(); }

bool LayoutBoxSide::AdmitsFloats() noexcept { return !IsFloatRoot(); }

bool LayoutBoxSide::TracksAbsolutePositions() noexcept { return box_->IsPositioned(); }

bool LayoutBoxSide::SitsOnLine() noexcept { return box_->IsInlineBlock(); }

// An inline block's margins never meet another box's.
bool LayoutBoxSide::MarginCollapses() noexcept { return !box_->IsInlineBlock(); }

int32_t LayoutBoxSide::GetCellFixedWidth() noexcept {
  if (!box_->IsTableCell()) return -1;
  const ComputedStyle* style = box_->GetLayoutStyle();
  if (!style || style->width < 0) return -1;
  const int32_t extras = HorizontalExtras(*style);
  return style->width > extras ? style->width - extras : 0;
}

bool LayoutBoxSide::CellHasNowrap() noexcept {
  MarkupNode* element = box_->GetElement();
  if (!box_->IsTableCell() || !element) return false;
  const int32_t type = element->Type();
  return (type == HTML_ELEMENT_TD || type == HTML_ELEMENT_TH) &&
         element->HasAttribute(HTML_ATTRIBUTE_NOWRAP, XML_NS_INDEX_HTML, false);
}

ContainerContent* LayoutBoxSide::GetParentContainer() noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  CascadeNode* node = NodeOf(box_);
  return cascade && node ? cascade->GetContainer(node) : nullptr;
}

FloatBands* LayoutBoxSide::GetFloatBands() noexcept {
  for (MarkupNode* element = box_->GetElement(); element; element = element->ParentNode()) {
    LayoutNode* node = element->GetLayoutBox();
    FormattingContextLists* lists = node ? node->GetFormattingContext() : nullptr;
    if (!lists) continue;
    bands_ = FloatListBands(lists->Floats(), box_, !IsQuirksMode());
    return &bands_;
  }
  return nullptr;
}

bool LayoutBoxSide::GetHeightAncestor(int32_t index, HeightAncestor* ancestor) noexcept {
  MarkupNode* element = box_->GetElement();
  if (index < 0 || !element) return false;
  for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
    LayoutNode* node = up->GetLayoutBox();
    if (!node || !node->HasContent()) continue;
    LayoutBox* box = static_cast<LayoutBox*>(node);
    HeightAncestor::Kind kind;
    if (box->IsTableCell()) {
      kind = HeightAncestor::TABLE_CELL;
    } else if (box->GetContainerContent()) {
      kind = HeightAncestor::CONTAINER;
    } else if (box->IsTableOrPart()) {
      kind = HeightAncestor::TABLE_PART;
    } else {
      continue;
    }
    if (index-- > 0) continue;
    const ComputedStyle* style = box->GetLayoutStyle();
    // Without a style the ancestor is not in this layout: nothing is known.
    if (!style) return false;
    *ancestor = HeightAncestor{};
    ancestor->kind = kind;
    ancestor->element_type = up->Type();
    ancestor->specified_height = IsFixedHeight(style->height) ? style->height : INT32_MIN;
    // A container in the pass knows its height as it resolved it: a
    // percentage of its own ancestors, or a border box less its borders
    // and paddings.
    ContainerContent* content = box->GetContainerContent();
    if (const ContainerReflowState* state = content ? content->GetReflowState() : nullptr) {
      ancestor->specified_height = state->specified_height;
    }
    // The document's own box is the view, whose height is always known: a
    // percentage of the root, or one passed up through it, resolves there.
    PositionedViewport* viewport = PositionedViewport::Current();
    if (!up->IsElement() && ancestor->specified_height == INT32_MIN && viewport) {
      ancestor->specified_height = std::max(0, viewport->GetViewportHeight());
    }
    ancestor->vertical_borders_paddings =
        Border(style->borderTopWidth, style->borderTopStyle) +
        Border(style->borderBottomWidth, style->borderBottomStyle) + Padding(style->paddingTop) +
        Padding(style->paddingBottom);
    ancestor->vertical_margins = style->marginTop + style->marginBottom;
    ancestor->float_root = box->GetBoxSide()->IsFloatRoot();
    ancestor->width_auto = style->width == ComputedStyle::AUTO_16;
    return true;
  }
  return false;
}

void LayoutBoxSide::GetStrut(int32_t* line_height, int32_t* ascent, int32_t* descent) noexcept {
  const ComputedStyle* style = box_->GetLayoutStyle();
  if (!style) {
    *line_height = *ascent = *descent = 0;
    return;
  }
  *line_height = style->GetLineHeight(view_);
  *ascent = style->fontAscent;
  *descent = style->fontDescent;
}

// A space measured in the element's font; nothing without a view.
int32_t LayoutBoxSide::GetSpaceWidth() noexcept {
  const ComputedStyle* style = box_->GetLayoutStyle();
  if (!style || !view_) return 0;
  style->ApplyFontToView(view_);
  static const uni_char kSpace = u' ';
  return std::max(0, view_->GetTextWidth(&kSpace, 1, 0));
}

int32_t LayoutBoxSide::GetBoxWidth() noexcept {
  if (box_->IsTableCell()) {
    const int32_t own = box_->GetWidth();
    return own == TableCellBox::WIDTH_UNSET ? 0 : own;
  }
  return width_;
}

bool LayoutBoxSide::IsDocumentRoot() noexcept {
  MarkupNode* element = box_->GetElement();
  MarkupNode* parent = element ? element->ParentNode() : nullptr;
  return element && (!parent || !parent->IsElement());
}

// The quirks rules of the contents follow the document's mode; a box
// outside a document keeps the standards rules.
bool LayoutBoxSide::IsQuirksMode() noexcept {
  MarkupNode* element = box_->GetElement();
  MarkupDocument* document = element ? element->GetMarkupDocument() : nullptr;
  return document && !document->State()->StandardsMode();
}

void LayoutBoxSide::RecordOverflow(const TraversalRect& rect) noexcept {
  LayoutRect bounds;
  bounds.left = rect.left;
  bounds.top = rect.top;
  bounds.right = rect.right;
  bounds.bottom = rect.bottom;
  (void)box_->ExtendBounds(bounds, 0);
}

void LayoutBoxSide::ReceiveWidths(LayoutContext* context, int32_t flags, int32_t /*narrow_minimum*/,
                                  int32_t minimum, int32_t maximum, int32_t width) noexcept {
  // Out of the flow, the box widens no container around it: a relayout
  // that keeps it would not report it again.
  if (box_->IsAbsolutelyPositioned()) return;
  box_->ReportContentWidths(context, 1, minimum, maximum, 0, 0);
  // An inline block is measured with the line it lands on, beside that
  // line's floats; laid out, it may not yet know which line that is.
  if ((flags & WIDTH_REQUEST_SHRINK) && !box_->IsInlineBlock()) {
    box_->ReportMeasuredWidth(context, width);
  }
}

void LayoutBoxSide::ReceivePendingMargin(int32_t positive, int32_t negative, int32_t kept,
                                         int32_t quirk) noexcept {
  pending_.positive = static_cast<int16_t>(positive);
  pending_.negative = static_cast<int16_t>(negative);
  pending_.kept = static_cast<int16_t>(kept);
  pending_.quirk = static_cast<int16_t>(quirk);
}

void LayoutBoxSide::ReceiveTopMargin(int32_t positive, int32_t negative, int32_t kept,
                                     int32_t quirk) noexcept {
  // Margins that reach the box one after another collapse together.
  auto fold = [](int16_t* slot, int32_t value) {
    *slot = static_cast<int16_t>(
        std::clamp<int32_t>(std::max<int32_t>(*slot, value), INT16_MIN, INT16_MAX));
  };
  fold(&top_.positive, positive);
  fold(&top_.negative, negative);
  fold(&top_.kept, kept);
  fold(&top_.quirk, quirk);
}

int32_t LayoutBoxSide::GetViewportWidth() noexcept {
  PositionedViewport* viewport = PositionedViewport::Current();
  return viewport ? std::max(0, viewport->GetViewportWidth()) : 0;
}

int32_t LayoutBoxSide::GetContainingBlockWidth() noexcept {
  return box_->IsAbsolutelyPositioned() ? PositionedBox::GetContainingWidth(box_)
                                        : GetViewportWidth();
}

int32_t LayoutBoxSide::GetOffsetsRoom() noexcept {
  return box_->IsAbsolutelyPositioned() ? static_cast<AbsoluteBlockBox*>(box_)->GetOffsetsRoom()
                                        : 0;
}

void LayoutBoxSide::MarkDirty() noexcept {
  if (MarkupNode* element = box_->GetElement()) ReflowHost::Current()->MarkDirty(element, nullptr);
}

void LayoutBoxSide::RecordForReflow() noexcept {
  MarkupNode* element = box_->GetElement();
  MarkupDocument* document = element ? element->GetMarkupDocument() : nullptr;
  // Once: the follow-up pass tells the element's box its content changed.
  if (PageLayoutState* state = document ? document->LayoutState() : nullptr)
    state->AddElementReference(element, true);
}

ContentWidgetFactory* LayoutBoxSide::GetWidgetFactory() noexcept {
  return ContentWidgetFactory::Current();
}

MarkupNode* LayoutBoxSide::NextLineElement(MarkupNode* element) noexcept {
  return LineElementWalk::Next(box_->GetElement(), element);
}

bool LayoutBoxSide::VisitLineElement(BoxTraversal* traversal, CascadeNode* node, LineItem* line,
                                     MarkupNode* element, LineJustification* justification,
                                     const LineWindow* window) noexcept {
  if (!traversal || !line || !justification) return false;
  LineElementWalk walk(traversal, line, box_->GetElement(), justification, window);
  return walk.Visit(node, element);
}

void LayoutBoxSide::CountLineGaps(BoxTraversal* traversal, LineItem* line, MarkupNode* element,
                                  int32_t white_space, LineJustification* justification) noexcept {
  if (!line || !justification) return;
  LineElementWalk walk(traversal, line, box_->GetElement(), justification, nullptr);
  walk.CountGaps(element, white_space);
}

void LayoutBoxSide::ClearResults() noexcept {
  resized_ = 0;
  pending_ = MarginAccumulators{};
  top_ = MarginAccumulators{};
}

bool BlockBox::HasContent(bool /*count_empty_lines*/) const noexcept {
  BoxContent* content = GetContent();
  if (!content) return false;
  if (GetHeight() > 0) return true;
  ContainerContent* container = content->GetContainerContent();
  return !container || !container->IsEmpty();
}

// Floats and positioned boxes stand outside the lines of their container.
// A box that clips its content shows no line of its own outside it: its
// bottom margin edge stands for them.
int32_t BlockBox::GetLastLineBaseline() noexcept {
  BoxContent* content = GetContent();
  ContainerContent* container = content ? content->GetContainerContent() : nullptr;
  if (!container || GetBoxSide()->IsFloat() || GetBoxSide()->IsAbsolutelyPositioned()) return -1;
  if (ScrollableContent* clipping = content->GetScrollableContent()) {
    return static_cast<int32_t>(std::clamp<int64_t>(
        int64_t(y_) + GetHeight() + clipping->GetMarginBottom(), INT32_MIN / 2, INT32_MAX / 2));
  }
  const int32_t inner = container->GetLastLineBaseline();
  return inner < 0 ? -1 : y_ + inner;
}

int32_t BlockBox::CollapseTopMargin(CascadeNode* node, LayoutContext* context,
                                    MarginAccumulators* margins, bool include_own) noexcept {
  BoxContent* content = GetContent();
  return content ? content->CollapseTopMargin(node, context, margins, include_own) : CONTENT_STOP;
}

int32_t BlockBox::CollapseBottomMargin(CascadeNode* node, LayoutContext* context,
                                       MarginAccumulators* margins, bool include_own) noexcept {
  BoxContent* content = GetContent();
  return content ? content->CollapseBottomMargin(node, context, margins, include_own)
                 : CONTENT_STOP;
}
