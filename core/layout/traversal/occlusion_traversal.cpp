// Occlusion and the text-block rectangles.
#include "core/layout/traversal/occlusion_traversal.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/text/layout_view.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// These limits are compared with a strict greater-than: a widget 60 wide is not large, one 61 wide
// and 61 high is.
constexpr int32_t LARGE_WIDGET = 60;
constexpr int32_t BLOCK_MIN_WORDS = 3;
constexpr int32_t BLOCK_MIN_WIDTH = 70;
constexpr int32_t BLOCK_MIN_HEIGHT = 30;

// Saturates instead of wrapping, so a sum of offsets beyond the 32-bit range stays at the edge it
// passed.
int32_t Clamp(int64_t v) noexcept {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

bool IsWidgetBox(LayoutNode* box) noexcept {
  return box->IsFormControlContent() || box->HasScrollWidget();
}

const ComputedStyle* StyleAt(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

// A word's rectangle in the view's font for the word's style.
bool WordRect(BoxTraversal* walk, const TraversalWordVisit& word, int64_t* top,
              int64_t* bottom) noexcept {
  LayoutView* view = walk->GetView();
  const ComputedStyle* style = StyleAt(word.node);
  if (!view || !style || style->visibility != CSS_KW_VISIBLE) return false;
  // The view's font is changed here and not put back; ascent and descent must be read after this
  // call. With a baseline of 100, an ascent of 12 and a descent of 3 the word spans 88 to 103, the
  // bottom being exclusive.
  style->ApplyFontToView(view);
  *top = int64_t{word.baseline} - view->GetFontAscent();
  *bottom = int64_t{word.baseline} + view->GetFontDescent();
  return true;
}

}  // namespace

OcclusionTraversal::OcclusionTraversal(LayoutPageDocument* document,
                                       LayoutNode* target_box) noexcept
    : PlainRectTraversal(document, TraversalRect{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}),
      targetBox(target_box) {}

// ItemExtentIndex::Visit also stops on targetDone, so a long container's remaining items are not
// walked.
void OcclusionTraversal::Cover() noexcept {
  covered = 1;
  // Nothing more to learn.
  targetDone = 1;
}

// Tells whether a rectangle, given in the walk's current coordinates with exclusive right and
// bottom, meets the target at all; a partial overlap is enough. What is visited before the target
// was found does not count.
bool OcclusionTraversal::Covers(MarkupNode* element, int64_t l, int64_t t, int64_t r,
                                int64_t b) noexcept {
  if (!targetFound) return false;
  MarkupNode* own = targetBox->GetElement();
  // What the box itself holds paints over it, but does not hide it.
  if (element && own && (element == own || own->IsAncestorOf(element))) return false;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  l += dx;
  r += dx;
  t += dy;
  b += dy;
  // The target's right and bottom are inclusive, the other rectangle's exclusive. For a target
  // from 10 to 19, a box starting at 19 meets it and one starting at 20 does not; a box ending at
  // 10 does not either.
  return r > l && b > t && l <= right && r > left && t <= bottom && b > top;
}

bool OcclusionTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                  TraversalScratch* scratch) noexcept {
  if (covered) return false;
  if (!RectTraversal::EnterBox(parent, child, box, scratch)) return false;
  // The target is measured once, on its first entry, and its content is still walked; Covers
  // leaves that content out by its element.
  if (!targetFound && box == targetBox) {
    int32_t dx = 0, dy = 0;
    GetRectOffset(&dx, &dy);
    BoxRect visual;
    GetVisualRect(box, &visual);
    left = Clamp(int64_t{dx} + visual.x);
    top = Clamp(int64_t{dy} + visual.y);
    // Edges are kept inclusive: an offset of 100 with a visual x of -2 and a width of 50 gives
    // left 98 and right 147.
    right = Clamp(int64_t{left} + visual.width - 1);
    bottom = Clamp(int64_t{top} + visual.height - 1);
    targetFound = 1;
    return true;
  }
  if (state == TRAVERSAL_FIRST_PASS &&
      Covers(box->GetElement(), 0, 0, box->GetWidth(), box->GetHeight())) {
    Cover();
    return false;
  }
  return true;
}

bool OcclusionTraversal::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                        const TraversalRect& fragment, const InlineFragment& data,
                                        TraversalScratch* scratch) noexcept {
  if (covered) return false;
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  // Fragment edges are inclusive, so one is added to get the exclusive edges Covers expects, in 64
  // bits so that the largest coordinate cannot overflow.
  if (Covers(box->GetElement(), fragment.left, fragment.top, int64_t{fragment.right} + 1,
             int64_t{fragment.bottom} + 1)) {
    Cover();
    return false;
  }
  return true;
}

bool OcclusionTraversal::EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                                   TraversalScratch* scratch) noexcept {
  return !covered && RectTraversal::EnterLine(node, line, element, scratch);
}

bool OcclusionTraversal::EnterScrollArea(const ComputedStyle* /*style*/,
                                         ScrollableContent* /*content*/, int32_t visible_width,
                                         int32_t visible_height,
                                         TraversalScratch* /*scratch*/) noexcept {
  if (covered) return false;
  if (Covers(nullptr, 0, 0, visible_width, visible_height)) {
    Cover();
    return false;
  }
  return true;
}

void OcclusionTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  if (covered || !targetFound) return;
  int64_t word_top = 0, word_bottom = 0;
  if (!WordRect(this, word, &word_top, &word_bottom)) return;
  MarkupNode* text = word.node ? word.node->Element() : nullptr;
  // The gap after the word counts as part of it: a width of 40, a space of 5 and a justification
  // of 2 cover 47 units from the word's x.
  const int64_t advance = int64_t{word.width} + word.space_width + word.justification;
  if (Covers(text, word.x, word_top, word.x + advance, word_bottom)) Cover();
}

// Takes exclusive right and bottom edges and stores inclusive ones, so 10 to 60 becomes 10 to 59.
// Without an output list nothing is recorded and the walk goes on.
void BlockRectCollector::Output(int64_t l, int64_t t, int64_t r, int64_t b) noexcept {
  if (!output) return;
  Own<BoxRectItem> item =
      MakeOwn<BoxRectItem>(LayoutRect{Clamp(l), Clamp(t), Clamp(r - 1), Clamp(b - 1)});
  if (!item) {
    failed = 1;
    return;
  }
  item.release()->AppendTo(output);
}

// Writes the gathered text if it is big enough, then starts afresh. Four words pass at any size;
// two words pass at 80 by 40 but not at 80 by 20. With no words gathered nothing is written, so
// repeated calls do no harm.
void BlockRectCollector::EndBlock() noexcept {
  if (wordCount > BLOCK_MIN_WORDS ||
      (wordCount > 0 && width > BLOCK_MIN_WIDTH && height > BLOCK_MIN_HEIGHT)) {
    Output(x, y, int64_t{x} + width, int64_t{y} + height);
  }
  wordCount = 0;
  x = y = width = height = 0;
}

void BlockRectCollector::OutputLargeWidget(LayoutNode* box, int64_t l, int64_t t, int64_t w,
                                           int64_t h) noexcept {
  if (!IsWidgetBox(box) || w <= LARGE_WIDGET || h <= LARGE_WIDGET) return;
  // The text gathered so far is written first, so it precedes the widget in the list and later
  // words begin a new block.
  EndBlock();
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  Output(l + dx, t + dy, l + dx + w, t + dy + h);
}

bool BlockRectCollector::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                  TraversalScratch* scratch) noexcept {
  if (!RectTraversal::EnterBox(parent, child, box, scratch)) return false;
  // Only a box that is really entered splits the text; one the base class refuses leaves the
  // current block open.
  EndBlock();
  BoxRect visual;
  GetVisualRect(box, &visual);
  OutputLargeWidget(box, visual.x, visual.y, visual.width, visual.height);
  return true;
}

void BlockRectCollector::LeaveBox(CascadeNode* child, LayoutBox* box,
                                  TraversalScratch* scratch) noexcept {
  RectTraversal::LeaveBox(child, box, scratch);
  // Text after the box must not join the text inside it, so the block is closed on the way out as
  // well.
  EndBlock();
}

bool BlockRectCollector::EnterInlineBox(CascadeNode* node, LayoutBox* box,
                                        const TraversalRect& fragment, const InlineFragment& data,
                                        TraversalScratch* scratch) noexcept {
  if (!RectTraversal::EnterInlineBox(node, box, fragment, data, scratch)) return false;
  // Inclusive edges need the added one: a fragment from 10 to 69 is 60 wide and so not yet large.
  // A smaller widget leaves the text block open, as the words around it belong together.
  OutputLargeWidget(box, fragment.left, fragment.top, int64_t{fragment.right} - fragment.left + 1,
                    int64_t{fragment.bottom} - fragment.top + 1);
  return true;
}

void BlockRectCollector::LeaveInlineBox(CascadeNode* node, LayoutBox* box,
                                        const TraversalRect& fragment, bool last,
                                        TraversalScratch* scratch) noexcept {
  RectTraversal::LeaveInlineBox(node, box, fragment, last, scratch);
}

void BlockRectCollector::VisitWord(const TraversalWordVisit& word) noexcept {
  int64_t word_top = 0, word_bottom = 0;
  if (!WordRect(this, word, &word_top, &word_bottom)) return;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  const int64_t l = int64_t{word.x} + dx;
  // The space after the word is left out, so a block ends at its last letter and not at the gap
  // behind it.
  const int64_t r = l + word.width;
  const int64_t t = word_top + dy;
  const int64_t b = word_bottom + dy;
  // The first word sets the rectangle outright; a union with the zeros left by EndBlock would
  // stretch the block to the origin.
  if (wordCount == 0) {
    x = Clamp(l);
    y = Clamp(t);
    width = Clamp(r - l);
    height = Clamp(b - t);
  } else {
    const int64_t nl = std::min<int64_t>(x, l);
    const int64_t nt = std::min<int64_t>(y, t);
    // The old right edge is rebuilt from x and width before x changes. A block at 10 with width 40
    // joined by a word from 55 to 80 becomes 10 with width 70.
    const int64_t nr = std::max<int64_t>(int64_t{x} + width, r);
    const int64_t nb = std::max<int64_t>(int64_t{y} + height, b);
    x = Clamp(nl);
    y = Clamp(nt);
    width = Clamp(nr - nl);
    height = Clamp(nb - nt);
  }
  ++wordCount;
}
