/*
 * Holds the two ends of a selection in the element tree and turns them into text, marks on boxes
 * and a hover element. Ends are re-aimed by element and offset, and the word under them is looked
 * up afterwards, so a change of tree or layout only needs the lookup repeated or the end moved to
 * other text. Reading text, flagging and clearing are separate walks from a laid-out root, and a
 * walk's -2 is passed on to the caller. Element marks are set and cleared on the ends directly,
 * besides what the walks do between them.
 */
#include "core/layout/traversal/selection_range.h"

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/traversal/select_points_traversal.h"
#include "core/layout/traversal/selection_flag_traversal.h"
#include "core/layout/traversal/text_collector.h"
#include "core/layout/traversal/unit_traversal.h"

namespace {

// The root counts as part of its own subtree. A null node is in no subtree, so an unset end can be
// passed; the root must not be null.
bool InSubtree(const MarkupNode* root, const MarkupNode* node) noexcept {
  return node && (node == root || root->IsAncestorOf(node));
}

bool HasText(const MarkupNode* node) noexcept {
  return node->IsText() && node->GetOwnTextLength() > 0;
}

// A box without words answers null like a missing box, so callers may index the first and last
// word with no further check.
const TextBox* TextBoxOf(const MarkupNode* node) noexcept {
  LayoutNode* box = node->GetLayoutBox();
  if (!box || !box->IsText()) return nullptr;
  const TextBox* text = static_cast<const TextBox*>(box);
  return text->GetWordCount() > 0 ? text : nullptr;
}

void SetMark(MarkupNode* element, bool on) noexcept { SetSelectionEndMark(element, on); }

// The cached word belongs to the former element's text, so it is dropped before the new offset is
// looked up. If the new text has no words yet, the point keeps its element and offset and stays
// unresolved.
void MovePoint(SelectionPoint* point, MarkupNode* element, int32_t offset, bool at_element) {
  point->element = element;
  point->wordStart = nullptr;
  point->atElement = at_element ? 1 : 0;
  (void)point->SetOffset(offset);
  (void)point->Resolve();
}

// The first (or last) text inside the element, itself included, whose box
// has words.
MarkupNode* TextInside(MarkupNode* element, bool first) noexcept {
  if (element->IsText()) return TextBoxOf(element) ? element : nullptr;
  // The deepest last descendant is the last node of the subtree in document order, which is where
  // the backward search has to begin.
  TreeNode* last = element;
  while (last->LastChild()) last = last->LastChild();
  for (TreeNode* at = first ? element->Next() : last; at && at != element;
       at = first ? at->Next() : at->Prev()) {
    auto* node = static_cast<MarkupNode*>(at);
    // The forward search would otherwise run on into the nodes after the subtree. It also ends the
    // search at once for an element without children.
    if (!element->IsAncestorOf(node)) break;
    if (node->IsText() && TextBoxOf(node)) return node;
  }
  return nullptr;
}

}  // namespace

SelectionHoverHost::~SelectionHoverHost() = default;

void SetSelectionEndMark(MarkupNode* element, bool on) noexcept {
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  if (box) (void)box->SetElementMark(on);
}

// The search begins at the parent, so an element that scrolls itself is not its own answer.
MarkupNode* FindScrollContainer(MarkupNode* element) noexcept {
  for (MarkupNode* at = element ? element->ParentNode() : nullptr; at; at = at->ParentNode()) {
    LayoutNode* box = at->GetLayoutBox();
    ScrollableContent* content = box ? box->GetScrollableContent() : nullptr;
    if (content && (content->HasVerticalScrollbar() || content->HasHorizontalScrollbar())) {
      return at;
    }
  }
  return nullptr;
}

bool SelectionRange::IsEmpty() const noexcept {
  if (!start.element) return true;
  // A copy is resolved because the range is const here. Equality looks only at element and offset,
  // so the lookup on the copy cannot change its result.
  SelectionPoint placed = start;
  if (start.element->IsText() && !placed.Resolve()) return true;
  return SelectionPoint::Equals(start, end);
}

bool SelectionRange::IsEndpointElement(const MarkupNode* element) const noexcept {
  return element && (element == start.element || element == end.element);
}

// The range becomes dirty whenever a start exists, even if the given element holds neither end.
void SelectionRange::InvalidatePositions(const MarkupNode* element) noexcept {
  if (start.element) dirty = 1;
  for (SelectionPoint* point : {&start, &end}) {
    if (!element || point->element == element) point->position = SELECTION_POSITION_UNKNOWN;
  }
}

void SelectionRange::ForgetLayout(const MarkupNode* element) noexcept {
  for (SelectionPoint* point : {&start, &end}) {
    if (point->element != element) continue;
    // Element and offset are kept, since they are what the word is found from again.
    point->resolved = 0;
    point->position = SELECTION_POSITION_UNKNOWN;
  }
}

void SelectionRange::ResetPoints() noexcept {
  start.Reset();
  end.Reset();
  dirty = 0;
}

// Must run while the element is still linked into the tree: the searches step outwards from it
// with Next and Prev.
void SelectionRange::OnElementRemoved(MarkupNode* element) noexcept {
  if (!element) return;
  const bool holds_start = InSubtree(element, start.element);
  const bool holds_end = InSubtree(element, end.element);
  if (holds_start && holds_end) {
    SetMark(element, false);
    ResetPoints();
    return;
  }
  if (!holds_start && !holds_end) return;
  MarkupNode* found = nullptr;
  // A start moves forward and an end moves backward, so the range can only shrink. The search also
  // stops at the opposite end, with or without text, so the two ends do not cross.
  if (holds_start) {
    for (TreeNode* at = element->Next(); at; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      // Next descends into the leaving subtree first, and its nodes must not be chosen. The
      // backward search needs no such test, as descendants come after their element.
      if (InSubtree(element, node)) continue;
      if (node == end.element || HasText(node)) {
        found = node;
        break;
      }
    }
  } else {
    for (TreeNode* at = element->Prev(); at; at = at->Prev()) {
      auto* node = static_cast<MarkupNode*>(at);
      if (node == start.element || HasText(node)) {
        found = node;
        break;
      }
    }
  }
  if (!found) {
    ResetPoints();
    return;
  }
  const TextBox* box = TextBoxOf(found);
  if (holds_start) {
    MovePoint(&start, found, box ? box->GetWords()[0].start : 0, false);
    return;
  }
  if (box) {
    // The end lies just past the last word: a word starting at 10 with length 4 gives offset 14.
    const TextWord& last = box->GetWords()[box->GetWordCount() - 1];
    MovePoint(&end, found, last.start + last.length, false);
  } else if (HasText(found)) {
    // Text that has no words laid out still has a length, so the end goes behind its last
    // character and is resolved later.
    MovePoint(&end, found, found->GetOwnTextLength(), false);
  } else {
    MovePoint(&end, found, 0, true);
  }
}

int32_t SelectionRange::GetText(LayoutPageDocument* document, MarkupNode* root, bool plain_text,
                                uni_char* buffer, int32_t size) const noexcept {
  // No room even for the terminator: nothing is written.
  if (buffer && size <= 0) return 0;
  // Terminated before the early returns, so a root without layout gives an empty text.
  if (buffer) buffer[0] = 0;
  if (!root || !root->GetLayoutBox()) return 0;
  TextCollector collector(document, start, end, plain_text, buffer, size);
  if (collector.TraverseDocument(root, nullptr, false) == -2) {
    if (buffer) buffer[0] = 0;
    return -2;
  }
  if (!buffer) return collector.length;
  // The collector counts the full text even where the buffer ended. With size 5 and a text of 12,
  // four characters are kept and the terminator goes to index 4.
  const int32_t length = collector.length < size - 1 ? collector.length : size - 1;
  buffer[length] = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (buffer[i] == 0xA0) buffer[i] = u' ';
  }
  return length;
}

int32_t SelectionRange::Clear(LayoutPageDocument* document, MarkupNode* root,
                              BoxPaintView* view) noexcept {
  // A failed walk's answer is held until the marks on both ends are gone.
  int32_t answer = 0;
  if (root && root->GetLayoutBox() && view && !IsEmpty()) {
    SelectionFlagTraversal walk(document, view, start, end, false, false);
    answer = walk.TraverseDocument(root, nullptr, false);
  }
  // Even a range the walk cannot place leaves no flag on its ends.
  SetMark(start.element, false);
  SetMark(end.element, false);
  return answer;
}

int32_t SelectionRange::SetPoints(LayoutPageDocument* document, MarkupNode* root,
                                  BoxPaintView* view, const SelectionPoint& from,
                                  const SelectionPoint& to, bool flag_text,
                                  SelectionHoverHost* hover) noexcept {
  start = from;
  end = to;
  SetMark(start.element, true);
  SetMark(end.element, true);
  int32_t answer = 0;
  if (flag_text && root && root->GetLayoutBox() && view) {
    SelectionFlagTraversal walk(document, view, start, end, true, true);
    answer = walk.TraverseDocument(root, nullptr, false);
    // When the walk met no words the former bounds stay.
    if (walk.HasBounds()) bounds = TraversalRect{walk.minX, walk.minY, walk.maxX, walk.maxY};
    // The walk works on its own copies of the points; taking them back keeps what it found out
    // about them.
    start = walk.from;
    end = walk.to;
  }
  end.pending = 0;
  // Comes after the points are stored, because the hover update asks whether this range is empty.
  UpdateHoverElement(hover, start.element);
  return answer;
}

int32_t SelectionRange::SelectElementContents(LayoutPageDocument* document, MarkupNode* root,
                                              BoxPaintView* view, MarkupNode* element) noexcept {
  MarkupNode* first = element ? TextInside(element, true) : nullptr;
  MarkupNode* last = element ? TextInside(element, false) : nullptr;
  // Both searches accept only text whose box has words, so the boxes below are not null and have a
  // first and a last word. One text may serve as both ends.
  if (!first || !last) return 0;
  const TextBox* first_box = TextBoxOf(first);
  const TextBox* last_box = TextBoxOf(last);
  SelectionPoint from;
  MovePoint(&from, first, first_box->GetWords()[0].start, false);
  const TextWord& tail = last_box->GetWords()[last_box->GetWordCount() - 1];
  SelectionPoint to;
  MovePoint(&to, last, tail.start + tail.length, false);
  start = from;
  end = to;
  int32_t answer = 0;
  if (root && root->GetLayoutBox() && view) {
    SelectionFlagTraversal walk(document, view, start, end, true, false);
    answer = walk.TraverseDocument(root, nullptr, false);
    start = walk.from;
    end = walk.to;
  }
  SetMark(start.element, true);
  SetMark(end.element, true);
  start.pending = 0;
  end.pending = 0;
  return answer;
}

void SelectionRange::UpdateHoverElement(SelectionHoverHost* hover, MarkupNode* element) noexcept {
  if (!hover) return;
  if (IsEmpty()) {
    hover->SetHoverElement(nullptr);
    return;
  }
  // A null element leaves the present hover alone. The comparison is with the element itself, not
  // its link, so an element inside a link sets that link again.
  if (!element || hover->GetHoverElement() == element) return;
  MarkupNode* link = element->FindAnchorAncestor();
  hover->SetHoverElement(link ? link : element);
}

int32_t SelectionRange::SelectBetweenPoints(LayoutPageDocument* document, MarkupNode* root,
                                            BoxPaintView* view, int32_t x, int32_t y,
                                            SelectionHoverHost* hover) noexcept {
  if (!root || !root->GetLayoutBox() || !view) return 0;
  MarkupNode* moved = nullptr;
  const int32_t answer = DragTo(
      root, x, y,
      [&](int32_t px, int32_t py, int32_t ax, int32_t ay) {
        return SelectPointsTraversal(document, px, py, ax, ay);
      },
      [&](const SelectionPoint& from, const SelectionPoint& to, bool select) {
        return SelectionFlagTraversal(document, view, from, to, select, false);
      },
      &moved);
  // Stays null when the search failed, found nothing or hit the same place again; the hover is
  // then left as it was.
  if (moved) UpdateHoverElement(hover, moved);
  return answer;
}

int32_t SelectionRange::ExpandToUnit(LayoutPageDocument* document, MarkupNode* root,
                                     BoxPaintView* view, int32_t to_unit,
                                     SelectionHoverHost* hover) noexcept {
  // Units cannot be skipped: at unit 1 only 2 is accepted, and asking for 3 answers 0 with nothing
  // changed.
  if (to_unit != unit + 1 || to_unit > SELECTION_UNIT_PARAGRAPH || !start.element || !root ||
      !root->GetLayoutBox() || !view) {
    return 0;
  }
  UnitTraversal walk(document, view, start, to_unit);
  if (walk.TraverseDocument(root, nullptr, false) == -2) return -2;
  if (!walk.Found()) return 0;
  // Raised only once the unit was found, so a search without result can be repeated for the same
  // step.
  unit = to_unit;
  return SetPoints(document, root, view, walk.unitStart, walk.unitEnd, true, hover);
}
