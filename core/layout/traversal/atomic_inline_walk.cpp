// The inline blocks of a line: each stands in the line as one piece, so it
// is walked whole where the line placed it (its backgrounds, then its own
// lines), as a block of its own would be.
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/box_content.h"
#include "core/layout/content/container_content.h"
#include "core/layout/lines/line_atomic_boxes.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/lines/line_segments.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"

namespace {

bool IsLastOfParagraph(const LineItem* line) noexcept {
  const LayoutItem* next = line->NextItem();
  while (next && next->IsPageBreak()) next = next->NextItem();
  return line->EndsParagraph() || !next || !next->IsLine();
}

}  // namespace

// Its place in the line needs its margins, and what it shows its style: a
// walk aimed at another element, or one that meets the box first on its
// line, has not styled it on the way. The document styles it below its
// ancestors inside the line, or without one its own chain does.
CascadeNode* BoxTraversal::PushAtomicNode(CascadeNode* node, LayoutNode* atomic,
                                          const ComputedStyle** style) noexcept {
  *style = nullptr;
  LayoutCascade* cascade = LayoutCascade::Current();
  MarkupNode* element = atomic ? atomic->GetElement() : nullptr;
  if (!cascade || !node || !element) return nullptr;
  MarkupDocState* parse_state = document ? document->GetParseState() : nullptr;
  CascadeNode* child =
      parse_state ? node->PushElement(parse_state, element, nullptr) : PushBoxNode(node, atomic);
  if (!child) {
    failed = 1;
    return nullptr;
  }
  *style = cascade->GetStyle(child);
  BoxRectHost* rect_host = parse_state ? nullptr : BoxRectHost::Current();
  if (const ComputedStyle* own = rect_host ? rect_host->GetElementStyle(element) : nullptr) {
    *style = own;
  }
  return child;
}

void BoxTraversal::WalkInlineBlocks(CascadeNode* node, LineItem* line) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  MarkupNode* holder = node ? node->Element() : nullptr;
  if (!cascade || !holder) return;
  // A walk in tree order takes each block once; a painting walk in its
  // second pass.
  const bool plain = state == TRAVERSAL_PLAIN;
  if (!plain && state != TRAVERSAL_SECOND_PASS) return;
  const int64_t start = line->GetInlinePosition();
  // Most lines hold no inline block: the holder's style and the line's
  // alignment are asked for only once one is met.
  const ComputedStyle* holder_style = nullptr;
  int32_t shift = 0;
  LineAtomicWalk walk(line->GetFirstElement(), holder, nullptr);
  InlineBox* atomic = nullptr;
  while (MarkupNode* element = failed || targetDone ? nullptr : walk.Next(&atomic)) {
    BoxContent* content = atomic->GetContent();
    if (!content || content->IsReplaced()) continue;
    const int64_t position = atomic->GetLineStart();
    if (position < start) continue;
    if (!LineHoldsStart(line, position)) break;
    if (target && element != target && !element->IsAncestorOf(target) &&
        !target->IsAncestorOf(element)) {
      continue;
    }
    if (!holder_style) {
      holder_style = WalkedStyle(this, node);
      if (!holder_style) return;
      shift = LineAlignShift(line, holder_style, IsLastOfParagraph(line));
    }
    const ComputedStyle* style = nullptr;
    CascadeNode* child = PushAtomicNode(node, atomic, &style);
    if (!child) return;
    LayoutRect rect;
    if (!style || !PlaceAtomicBoxOnLine(line, element, style, &rect)) continue;
    // On a line of both directions the block stands where its run shows it.
    LayoutNode* holder_box = holder->GetLayoutBox();
    ContainerContent* container = holder_box ? holder_box->GetContainerContent() : nullptr;
    const int32_t margin_right =
        (style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_RIGHT_PERCENTAGE) ? 0
                                                                             : style->marginRight;
    const int32_t advance = static_cast<int32_t>(rect.left - (position - start)) +
                            (rect.right - rect.left) + margin_right;
    const int32_t bidi_shift = container ? SegmentShift(container->GetBidiRuns(), line,
                                                        static_cast<int32_t>(position), advance)
                                         : 0;
    const int32_t justify_shift =
        container ? JustificationShiftAt(container, line, holder_style, IsLastOfParagraph(line),
                                         static_cast<int32_t>(position))
                  : 0;
    const int32_t x = shift + rect.left + bidi_shift + justify_shift;
    const int32_t y = rect.top;
    Translate(x, y);
    TraversalScratch scratch;
    if (plain) {
      if (EnterBox(node, &child, atomic, &scratch)) {
        content->Traverse(this, child);
        LeaveBox(child, atomic, &scratch);
      }
      Translate(-x, -y);
      continue;
    }
    // Entered in the first pass for its backgrounds, then walked for its
    // lines.
    state = TRAVERSAL_FIRST_PASS;
    if (EnterBox(node, &child, atomic, &scratch)) {
      content->Traverse(this, child);
      PassBoundary(child, atomic);
      state = TRAVERSAL_SECOND_PASS;
      if (!failed) content->Traverse(this, child);
      LeaveBox(child, atomic, &scratch);
    }
    state = TRAVERSAL_SECOND_PASS;
    Translate(-x, -y);
  }
}
