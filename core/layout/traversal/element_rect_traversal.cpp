// The element rectangle: the walk goes down the way to the element; at the
// element's box the rectangle of the mode is taken, and in mode 2 the walk
// goes on through the element's descendants, adding what each paints.
#include "core/layout/traversal/element_rect_traversal.h"

#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/text/text_word.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

const ComputedStyle* StyleAt(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

int32_t NonNegative(int16_t value) noexcept { return std::max<int16_t>(value, 0); }

int32_t Clamp(int64_t v) noexcept {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

ElementRectTraversal::ElementRectTraversal(LayoutPageDocument* document, BoxPaintView* view,
                                           MarkupNode* element, int32_t mode) noexcept
    : ViewRectTraversal(document, view, TraversalRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}),
      element(element),
      mode(mode) {
  state = TRAVERSAL_PLAIN;
  target = element;
  walkHiddenText = 1;
}

void ElementRectTraversal::Add(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept {
  if (right <= left || bottom <= top) return;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  resultLeft = std::min(resultLeft, Clamp(left + dx));
  resultTop = std::min(resultTop, Clamp(top + dy));
  resultRight = std::max(resultRight, Clamp(right + dx - 1));
  resultBottom = std::max(resultBottom, Clamp(bottom + dy - 1));
}

void ElementRectTraversal::SetBox(int64_t left, int64_t top, int64_t right,
                                  int64_t bottom) noexcept {
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  right = std::max(right, left);
  bottom = std::max(bottom, top);
  resultLeft = Clamp(left + dx);
  resultTop = Clamp(top + dy);
  resultRight = Clamp(right + dx - 1);
  resultBottom = Clamp(bottom + dy - 1);
  boxPlaced_ = true;
}

void ElementRectTraversal::Finish() noexcept {
  done = 1;
  // Nothing after the element changes its rectangle.
  targetDone = 1;
}

bool ElementRectTraversal::GetResult(TraversalRect* out) const noexcept {
  if (!started) return false;
  const int64_t least = boxPlaced_ ? 1 : 0;
  if (int64_t{resultRight} < resultLeft - least || int64_t{resultBottom} < resultTop - least) {
    return false;
  }
  *out = TraversalRect{resultLeft, resultTop, resultRight, resultBottom};
  return true;
}

bool ElementRectTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                    TraversalScratch* scratch) noexcept {
  if (done) return false;
  MarkupNode* at = box->GetElement();
  if (started) {
    // Mode 2 inside the element: every box adds what it paints.
    if (!RectTraversal::EnterBox(parent, child, box, scratch)) return false;
    BoxRect visual;
    GetVisualRect(box, &visual);
    Add(visual.x, visual.y, int64_t{visual.x} + visual.width, int64_t{visual.y} + visual.height);
    return true;
  }
  if (!RectTraversal::EnterBox(parent, child, box, scratch)) return false;
  const ComputedStyle* style = StyleAt(*child);
  if (style && style->visibility != CSS_KW_VISIBLE) visibleOnly = 0;
  if (at != element) return true;
  started = 1;
  // A plain inline element's fragments give its rectangle; a box that
  // stands in its line as one piece has its own.
  if (box->IsInline() && !box->IsAtomicInline() &&
      !(box->IsInlineBlock() && !box->HasPlainContent())) {
    return true;
  }
  const int32_t width = box->GetWidth();
  const int32_t height = box->GetHeight();
  if (mode == ELEMENT_RECT_CONTENT && style) {
    SetBox(NonNegative(style->borderLeftWidth) + NonNegative(style->paddingLeft),
           NonNegative(style->borderTopWidth) + NonNegative(style->paddingTop),
           int64_t{width} - NonNegative(style->borderRightWidth) - NonNegative(style->paddingRight),
           int64_t{height} - NonNegative(style->borderBottomWidth) -
               NonNegative(style->paddingBottom));
  } else if (mode == ELEMENT_RECT_EXTENT) {
    SetBox(0, 0, width, height);
    BoxRect visual;
    GetVisualRect(box, &visual);
    Add(visual.x, visual.y, int64_t{visual.x} + visual.width, int64_t{visual.y} + visual.height);
    if (!ignoreDescendants) {
      // What the element's descendants paint, wherever they lie.
      target = nullptr;
      pathElement = nullptr;
      visitAll = 1;
      return true;
    }
  } else {
    SetBox(0, 0, width, height);
  }
  Finish();
  return false;
}

void ElementRectTraversal::LeaveBox(CascadeNode* child, LayoutBox* box,
                                    TraversalScratch* scratch) noexcept {
  RectTraversal::LeaveBox(child, box, scratch);
  if (started && !done && box->GetElement() == element) Finish();
}

bool ElementRectTraversal::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                          const TraversalRect& fragment, const InlineFragment& data,
                                          TraversalScratch* scratch) noexcept {
  if (done) return false;
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  if (box->GetElement() != element) return true;
  started = 1;
  int64_t left = fragment.left;
  int64_t top = fragment.top;
  int64_t right = int64_t{fragment.right} + 1;
  int64_t bottom = int64_t{fragment.bottom} + 1;
  const ComputedStyle* style = StyleAt(node);
  if (mode == ELEMENT_RECT_CONTENT && style) {
    // Only the first fragment has the left edge and only the last the right.
    if (data.first) left += NonNegative(style->borderLeftWidth) + NonNegative(style->paddingLeft);
    if (data.last) {
      right -= NonNegative(style->borderRightWidth) + NonNegative(style->paddingRight);
    }
    top += NonNegative(style->borderTopWidth) + NonNegative(style->paddingTop);
    bottom -= NonNegative(style->borderBottomWidth) + NonNegative(style->paddingBottom);
  }
  Add(left, top, right, bottom);
  return true;
}

void ElementRectTraversal::LeaveInlineBox(CascadeNode* node, LayoutBox* box,
                                          const TraversalRect& fragment, bool last,
                                          TraversalScratch* scratch) noexcept {
  RectTraversal::LeaveInlineBox(node, box, fragment, last, scratch);
  if (last && box->GetElement() == element && started) Finish();
}

bool ElementRectTraversal::EnterLine(CascadeNode* node, LineItem* line, MarkupNode* first_element,
                                     TraversalScratch* scratch) noexcept {
  if (done) return false;
  // Once the element began, every line until its end holds more of it.
  if (started && target) return true;
  if (started || !target) return RectTraversal::EnterLine(node, line, first_element, scratch);
  // A line that begins at or before the element, or inside it, may hold it.
  MarkupNode* first = line->GetFirstElement();
  if (!first) return false;
  if (first == element || first->IsAncestorOf(element) || element->IsAncestorOf(first)) return true;
  if (!StartsBefore(first)) return false;
  // A line the next one follows with a start still before the element
  // holds none of it.
  auto* next = static_cast<LayoutItem*>(line->Next());
  MarkupNode* after =
      next && next->IsLine() ? static_cast<LineItem*>(next)->GetFirstElement() : nullptr;
  return !after || after == element || after->IsAncestorOf(element) ||
         element->IsAncestorOf(after) || !StartsBefore(after);
}

bool ElementRectTraversal::StartsBefore(MarkupNode* first) noexcept {
  if (first == lineBefore_) return true;
  // Lines come in document order: a walk on from the last line's start
  // meets this one's before the element at the cost of one line's nodes,
  // where the order test costs the distance to the element on every line.
  if (lineBefore_) {
    for (TreeNode* at = lineBefore_->Next(); at && at != element; at = at->Next()) {
      if (at != first) continue;
      lineBefore_ = first;
      return true;
    }
  }
  if (!first->Precedes(element)) return false;
  lineBefore_ = first;
  return true;
}

void ElementRectTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  if (done || !word.node || word.node->Element() != element) return;
  if (word.word) {
    const int32_t first = word.word->start;
    const int32_t end = first + word.word->length;
    if (charEnd >= 0 && first >= charEnd) {
      // Past the range: no later word can count.
      if (started) Finish();
      return;
    }
    if (end <= charStart) return;
  }
  const ComputedStyle* style = StyleAt(word.node);
  if (style) style->ApplyFontToView(view);
  started = 1;
  const int32_t advance = word.width + word.space_width + word.justification;
  Add(word.x, int64_t{word.baseline} - view->GetFontAscent(), int64_t{word.x} + advance,
      int64_t{word.baseline} + view->GetFontDescent());
}

void ElementRectTraversal::VisitReplacedContent(CascadeNode* node, ReplacedContent* content,
                                                LineItem* line) noexcept {
  // Off a line the box was entered whole already.
  if (done || started || !line || !content || !node || node->Element() != element) return;
  started = 1;
  const int64_t width = content->GetWidth();
  const int64_t height = content->GetHeight();
  const ComputedStyle* style = StyleAt(node);
  if (mode == ELEMENT_RECT_CONTENT && style) {
    SetBox(NonNegative(style->borderLeftWidth) + NonNegative(style->paddingLeft),
           NonNegative(style->borderTopWidth) + NonNegative(style->paddingTop),
           width - NonNegative(style->borderRightWidth) - NonNegative(style->paddingRight),
           height - NonNegative(style->borderBottomWidth) - NonNegative(style->paddingBottom));
  } else {
    SetBox(0, 0, width, height);
  }
  Finish();
}

bool ElementRectTraversal::EnterTablePart(LayoutNode* part, int32_t a, int32_t b) noexcept {
  if (done) return false;
  if (started) {
    Add(0, a, part->GetWidth(), b);
    return true;
  }
  if (part->GetElement() != element) return true;
  started = 1;
  SetBox(0, a, part->GetWidth(), b);
  if (mode == ELEMENT_RECT_EXTENT && !ignoreDescendants) {
    target = nullptr;
    pathElement = nullptr;
    visitAll = 1;
    return true;
  }
  Finish();
  return false;
}

void ElementRectTraversal::LeaveTablePart(LayoutNode* part) noexcept {
  if (started && !done && part->GetElement() == element) Finish();
}

bool ElementRectTraversal::EnterRowGroup(LayoutNode* group, int32_t a, int32_t b) noexcept {
  if (!RectTraversal::EnterRowGroup(group, a, b)) return false;
  return EnterTablePart(group, a, b);
}

void ElementRectTraversal::LeaveRowGroup(LayoutNode* group) noexcept {
  RectTraversal::LeaveRowGroup(group);
  LeaveTablePart(group);
}

bool ElementRectTraversal::EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept {
  if (!RectTraversal::EnterTableRow(row, a, b)) return false;
  return EnterTablePart(row, a, b);
}

void ElementRectTraversal::LeaveTableRow(LayoutNode* row, TableContent* table, bool last) noexcept {
  RectTraversal::LeaveTableRow(row, table, last);
  LeaveTablePart(row);
}

void ElementRectTraversal::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* first_element,
                                     TraversalScratch* scratch) noexcept {
  // The inline blocks that begin on the line are walked where it placed
  // them.
  if (!done) WalkInlineBlocks(node, line);
  RectTraversal::LeaveLine(node, line, first_element, scratch);
}
