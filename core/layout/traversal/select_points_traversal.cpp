/*
 * Searches the page's words for the character boundary nearest a point, using the rectangle itself
 * as the moving frame: Translate shifts it into each box, and its distance from originX_ and
 * originY_ is the translation. VisitWord overwrites the found fields whenever a word lies at least
 * as near along the line as the last find, and BoundaryAt turns the position along that word into
 * an index. The answer stands only when the walk has ended; foundElement is still null if no word
 * qualified.
 */
#include "core/layout/traversal/select_points_traversal.h"

#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/text/layout_view.h"
#include "core/layout/text/text_box_words.h"
#include "core/layout/text/text_word.h"
#include "core/style/computed/computed_style.h"

namespace {

constexpr uni_char SOFT_HYPHEN = 173;

}  // namespace

SelectPointsTraversal::SelectPointsTraversal(LayoutPageDocument* document, int32_t x, int32_t y,
                                             int32_t ax, int32_t ay) noexcept
    : RectTraversal(document, TraversalRect{std::min(x, ax), std::min(y, ay), std::max(x, ax),
                                            std::max(y, ay)}),
      pointX(x),
      pointY(y),
      anchorX(ax),
      anchorY(ay),
      originX_(std::min(x, ax)),
      originY_(std::min(y, ay)) {
  state = TRAVERSAL_PLAIN;
  visitAll = 1;
}

void SelectPointsTraversal::Translate(int32_t dx, int32_t dy) noexcept {
  // Shifting the rectangle back by dx raises GetTranslationX by dx: with originX_ 40, entering a
  // box at 15 moves left to 25, and 40 - 25 gives 15.
  left -= dx;
  right -= dx;
  top -= dy;
  bottom -= dy;
}

bool SelectPointsTraversal::EnterLine(CascadeNode* /*node*/, LineItem* line,
                                      MarkupNode* /*element*/,
                                      TraversalScratch* /*scratch*/) noexcept {
  currentLine = line;
  return true;
}

void SelectPointsTraversal::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* /*element*/,
                                      TraversalScratch* /*scratch*/) noexcept {
  // The next line down takes over from a word found on this one, wherever
  // along it that word lies.
  if (foundLine == line) exact = 1;
  // Cleared before the inline blocks are walked, as the lines inside them set it for themselves.
  currentLine = nullptr;
  WalkInlineBlocks(node, line);
}

int32_t SelectPointsTraversal::BoundaryAt(const TraversalWordVisit& word, int32_t offset) noexcept {
  if (offset <= 0) return 0;
  if (offset >= word.width) return word.count;
  LayoutView* view = GetView();
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(word.node) : nullptr;
  // Without a view or style nothing can be measured, so the boundary falls at the word's end.
  if (!view || !style) return word.count;
  style->ApplyFontToView(view);
  const int32_t flags = TextBoxWords::GetWordMeasureFlags(style, *word.word);
  int32_t i = word.count;
  int32_t width = view->GetTextWidth(word.text, i, flags);
  int32_t next = width;
  while (i > 0 && width > offset) {
    next = width;
    --i;
    width = view->GetTextWidth(word.text, i, flags);
  }
  // width is now the longest prefix that fits in offset, and next is the prefix one character
  // longer. With prefixes of 10, 20 and 30 pixels, offset 14 gives 1 (6 against 4) and offset 16
  // gives 2; a tie at 15 stays at the lower index, 1.
  return i < word.count && next - offset < offset - width ? i + 1 : i;
}

void SelectPointsTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  if (!word.node || !word.text || !word.word || word.count <= 0) return;
  MarkupNode* element = word.node->Element();
  if (scope && !scope->IsAncestorOf(element)) return;
  if (word.text[0] == SOFT_HYPHEN) return;
  LayoutView* view = GetView();
  const int32_t descent = view ? view->GetFontDescent() : 0;
  // The point (the lower of it and the anchor) lies below this line.
  if (bottom < 0 || bottom >= std::max(word.baseline + descent, word.line_height)) return;
  const int32_t x = pointX - GetTranslationX();
  // A right-to-left word reads from its right edge, the space after it on
  // its left.
  const bool rtl = word.right_to_left;
  // For a right-to-left word at x 50 with width 30, space 5 and justification 2, the box runs from
  // 43 to 80. A point at 75 is then 5 pixels into the word.
  const int32_t box_left = rtl ? word.x - word.space_width - word.justification : word.x;
  const int32_t box_right = word.x + word.width;
  const int32_t distance = x < box_left ? box_left - x : x > box_right ? x - box_right : 0;
  // Distances compete only until exact is set; the next qualifying word then wins at any distance
  // and resets it. On a tie the later word wins.
  if (!exact && distance > bestDistance) return;
  foundElement = element;
  foundChars = word.text;
  foundLine = currentLine;
  exact = 0;
  bestDistance = distance;
  // May be negative or exceed the width when the point is beside the word; foundPosition clamps
  // it, and BoundaryAt maps such values to the word's first or last boundary.
  const int32_t offset = rtl ? box_right - x : x - word.x;
  foundPosition = word.reading_x + std::clamp(offset, 0, word.width);
  foundIndex = BoundaryAt(word, offset);
}
