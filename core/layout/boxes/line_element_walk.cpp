// The walk of one line's elements: text words placed again from their
// widths, inline elements entered with the fragment their words take.
#include "core/layout/boxes/line_element_walk.h"

#include <algorithm>

#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/inline/inline_metrics.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/lines/line_segments.h"
#include "core/layout/text/layout_view.h"
#include "core/layout/text/text_words.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr uni_char SOFT_HYPHEN = 0xAD;

bool IsWhiteSpaceChar(uni_char c) noexcept {
  const int cls = UniCharClass(c);
  return cls >= UNI_CLASS_ZL && cls <= UNI_CLASS_ZS;
}

int32_t Border(int16_t width, int16_t style) noexcept {
  return style == CSS_KW_NONE || width < 0 ? 0 : width;
}

int32_t Padding(int16_t padding) noexcept { return padding > 0 ? padding : 0; }

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// An inline box that stands in its line as one piece: its content lies in
// lines of its own.
bool IsOnePiece(const LayoutNode* box) noexcept {
  return box->IsAtomicInline() || (box->IsInlineBlock() && !box->HasPlainContent());
}

// A plain inline element: its children flow in the line.
bool IsPlainInline(const LayoutNode* box) noexcept {
  return box && box->IsInline() && box->HasContent() && !IsOnePiece(box);
}

// The child of ancestor that is node or holds it.
MarkupNode* ChildHolding(const MarkupNode* ancestor, MarkupNode* node) noexcept {
  MarkupNode* at = node;
  while (at && at->ParentNode() != ancestor) at = at->ParentNode();
  return at;
}

// One word of a text as its layout placed it: where it stands in the
// container's running inline position, the width it took there (0 when it
// was not placed) and the advance after it up to the next word.
struct PlacedWord {
  int32_t width = 0;
  int32_t after = 0;
  bool shown = false;
};

// Mirrors how the text's layout handed each word and space to the lines.
PlacedWord PlaceWord(const TextBox* box, const TextWord& word, const uni_char* text,
                     int32_t white_space) noexcept {
  PlacedWord placed;
  const uni_char* letters = text + word.start;
  const bool tab = word.Has(TextWord::TAB);
  const int32_t width = tab && word.length == 0 ? 0 : word.GetWidth();
  const bool adds = word.length > 0 && !(width == 0 && word.Has(TextWord::WHITE_SPACE_AFTER)) &&
                    letters[0] != SOFT_HYPHEN;
  if (adds) {
    placed.width = width;
    placed.shown = !word.Has(TextWord::IGNORED);
  }
  const bool ends_white = word.length > 0 && IsWhiteSpaceChar(letters[word.length - 1]);
  const bool pre = white_space == WHITE_SPACE_PRE;
  if (tab) {
    // Only a tab of its own keeps its advance; one closing a word of
    // preserved spaces took none the walk can know.
    if (word.length == 0) placed.after = word.GetWidth();
  } else if (word.Has(TextWord::WHITE_SPACE_AFTER) && !(pre && ends_white)) {
    const int32_t space = box->GetSpaceWidth(word.Has(TextWord::ALTERNATE_MODE));
    if (pre) {
      placed.after = space;
    } else if (white_space != WHITE_SPACE_PRE_WRAP && !word.Has(TextWord::IGNORED)) {
      placed.after = space;
    }
  }
  return placed;
}

// The justification offset of the line's current opportunity.
int32_t CurrentOffset(const LineJustification& j) noexcept {
  if (!j.active || j.next_index <= 0) return 0;
  return JustificationOffset(j.free_space, j.next_index - 1, j.opportunities);
}

// The run, of the line's runs in reading order, that holds the inline
// position; the runs cover the line without a hole.
int32_t RunHolding(const LineSegment* runs, int32_t count, int64_t position) noexcept {
  int32_t low = 0;
  int32_t high = count - 1;
  while (low < high) {
    const int32_t middle = low + (high - low + 1) / 2;
    if (runs[middle].start <= position) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

}  // namespace

LineElementWalk::LineElementWalk(BoxTraversal* traversal, LineItem* line, MarkupNode* container,
                                 LineJustification* justification,
                                 const LineWindow* window) noexcept
    : traversal_(traversal),
      line_(line),
      container_(container),
      justification_(justification),
      start_(window ? window->start : line->GetInlinePosition()),
      end_(window ? int64_t{window->end}
                  : int64_t{line->GetInlinePosition()} + line->GetUsedWidth()),
      baseline_(line->GetBaselineOffset()),
      mirrored_(window && window->mirrored),
      windowed_(window != nullptr) {}

MarkupNode* LineElementWalk::Next(const MarkupNode* container, MarkupNode* element) noexcept {
  if (!container || !element || element == container) return nullptr;
  MarkupNode* top = ChildHolding(container, element);
  return top ? top->NextSiblingNode() : nullptr;
}

void LineElementWalk::CountGaps(MarkupNode* element, int32_t white_space) noexcept {
  MarkupNode* outer = element && container_ ? ChildHolding(container_, element) : nullptr;
  if (!outer || !justification_ || !(justification_->counting || justification_->querying)) return;
  Extent extent;
  MeasureFrom(outer, element, white_space, justification_, &extent, 0);
}

int32_t LineElementWalk::TakeOffset(LineJustification* justify, const TextWord* word,
                                    int64_t position) const noexcept {
  LineJustification& j = *justify;
  const bool gap_before = word && word->Has(TextWord::FOLLOWS_WHITE_SPACE);
  if (j.querying) {
    if (!word) return 0;
    if (j.first_word == INT64_MIN) {
      j.first_word = position;
    } else if (gap_before && position > j.first_word && position > j.query_from &&
               position < j.query_to) {
      ++j.query_gaps;
    }
    return 0;
  }
  if (j.counting) {
    if (!word) return 0;
    if (j.first_word == INT64_MIN) {
      j.first_word = position;
    } else if (gap_before && position > j.first_word && j.counting_count > 0) {
      // The white space before the word stands in the run that holds its
      // last unit: at a run's start, the run before it in reading order.
      ++j.counting[RunHolding(j.counting, j.counting_count, position - 1)].gaps;
    }
    return 0;
  }
  if (!j.active) return 0;
  if (j.by_runs && windowed_) {
    if (gap_before && position > j.first_word && position > start_) ++j.run_passed;
    // A run read right to left shows the gaps it has not passed yet to
    // the left of the word.
    const int32_t index =
        mirrored_ ? j.run_first_gap + j.run_gaps - j.run_passed : j.run_first_gap + j.run_passed;
    return JustificationOffset(j.free_space, index, j.opportunities);
  }
  if (word && (j.next_index == 0 || gap_before)) ++j.next_index;
  return CurrentOffset(j);
}

int32_t LineElementWalk::SpaceShare(const LineJustification& j, int32_t offset,
                                    int64_t space_end) const noexcept {
  if (!j.active || j.counting || j.querying) return 0;
  if (j.by_runs && windowed_) {
    // The line's trailing white space stands in no run.
    if (space_end > end_) return 0;
    const int32_t index =
        mirrored_ ? j.run_first_gap + j.run_gaps - j.run_passed : j.run_first_gap + j.run_passed;
    // The space lies on the word's left when the run reads right to left.
    return mirrored_ ? offset - JustificationOffset(j.free_space, index - 1, j.opportunities)
                     : JustificationOffset(j.free_space, index + 1, j.opportunities) - offset;
  }
  return JustificationOffset(j.free_space, j.next_index, j.opportunities) - offset;
}

bool LineElementWalk::Visit(CascadeNode* node, MarkupNode* element) noexcept {
  if (!node || !element || !container_) return false;
  MarkupNode* outer = ChildHolding(container_, element);
  if (!outer) return false;
  const bool on = WalkInside(node, outer, element, 0);
  // The nodes of the line's elements go with the visit.
  node->ClearAfter();
  return on && !traversal_->failed;
}

const ComputedStyle* LineElementWalk::StyleAt(CascadeNode* node) const noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

CascadeNode* LineElementWalk::Push(CascadeNode* node, MarkupNode* element) noexcept {
  CascadeNode* child = node->PushChild(element);
  MarkupDocState* state = traversal_->document ? traversal_->document->GetParseState() : nullptr;
  if (child && state && !child->ComputeNodeStyle(state, node, false, false)) child = nullptr;
  if (!child) traversal_->failed = 1;
  return child;
}

int32_t LineElementWalk::BaselineShift(const ComputedStyle* style) const noexcept {
  const int16_t align = style->verticalAlign;
  if (align == CSS_KW_BASELINE || align == CSS_KW_TOP || align == CSS_KW_BOTTOM) return 0;
  const int32_t height = style->GetLineHeight(traversal_->GetView());
  const int32_t half_leading = (height - style->fontAscent - style->fontDescent) / 2;
  return VerticalAlignOffset(style, style->fontAscent + half_leading,
                             height - half_leading - style->fontAscent);
}

bool LineElementWalk::WalkSiblings(CascadeNode* node, MarkupNode* first, int32_t depth) noexcept {
  for (MarkupNode* at = first; at; at = at->NextSiblingNode()) {
    if (!WalkElement(node, at, depth)) return false;
  }
  return true;
}

bool LineElementWalk::WalkInside(CascadeNode* node, MarkupNode* outer, MarkupNode* start,
                                 int32_t depth) noexcept {
  if (outer == start) return WalkElement(node, start, depth);
  if (depth >= TRAVERSAL_DEPTH_LIMIT || traversal_->failed) return false;
  LayoutNode* box = outer->GetLayoutBox();
  if (IsPlainInline(box)) {
    return WalkInlineBox(node, static_cast<InlineBox*>(box), start, depth);
  }
  // A group without a box of its own: its children stand in the line.
  MarkupNode* child = ChildHolding(outer, start);
  return child && WalkInside(node, child, start, depth + 1) &&
         WalkSiblings(node, child->NextSiblingNode(), depth + 1);
}

bool LineElementWalk::WalkElement(CascadeNode* node, MarkupNode* element, int32_t depth) noexcept {
  if (traversal_->failed) return false;
  LayoutNode* box = element->GetLayoutBox();
  // Deeper than any walk goes: passed over.
  if (!box || depth >= TRAVERSAL_DEPTH_LIMIT) return true;
  MarkupNode* target = traversal_->target;
  if (target && element != target && !element->IsAncestorOf(target) &&
      !target->IsAncestorOf(element)) {
    // Passed over, its words still take their gaps of the line's
    // justification.
    if (justification_->active) {
      const ComputedStyle* style = StyleAt(node);
      Extent skipped;
      MeasureNode(element, style ? style->whiteSpace : WHITE_SPACE_NORMAL, justification_, &skipped,
                  depth);
      return !skipped.continues;
    }
    return true;
  }
  if (box->IsText()) return VisitText(node, static_cast<TextBox*>(box));
  if (box->IsPassThrough()) return WalkSiblings(node, element->FirstChildNode(), depth + 1);
  if (!box->IsInline()) {
    // Floats and out-of-flow boxes stand beside the line; any other box
    // ends it.
    return box->IsFloat() || box->IsAbsolutelyPositioned() || box->IsFixedPositioned();
  }
  auto* inline_box = static_cast<InlineBox*>(box);
  if (inline_box->GetLineStart() >= end_ && inline_box->GetLineStart() > start_) return false;
  // Atomic boxes are walked where the line placed them.
  if (IsOnePiece(box) || !box->HasContent()) return true;
  return WalkInlineBox(node, inline_box, nullptr, depth);
}

void LineElementWalk::Measure(MarkupNode* first, int32_t white_space, LineJustification* justify,
                              Extent* extent, int32_t depth) noexcept {
  for (MarkupNode* at = first; at && !extent->continues; at = at->NextSiblingNode()) {
    MeasureNode(at, white_space, justify, extent, depth);
  }
}

void LineElementWalk::MeasureNode(MarkupNode* at, int32_t white_space, LineJustification* justify,
                                  Extent* extent, int32_t depth) noexcept {
  LayoutNode* box = at->GetLayoutBox();
  if (!box) return;
  if (box->IsText()) {
    (void)WalkWords(static_cast<TextBox*>(box), white_space, justify, extent, nullptr);
  } else if (box->IsInline() && IsOnePiece(box)) {
    const int64_t position = static_cast<InlineBox*>(box)->GetLineStart();
    if (position >= end_ && position > start_) {
      extent->continues = true;
    } else if (position >= start_) {
      const int64_t x =
          Place(position - start_, box->GetWidth()) + TakeOffset(justify, nullptr, position);
      extent->left = extent->found ? std::min(extent->left, x) : x;
      extent->right = std::max(extent->found ? extent->right : x, x + box->GetWidth());
      extent->found = true;
    }
  } else if ((box->IsPassThrough() || IsPlainInline(box)) && depth < TRAVERSAL_DEPTH_LIMIT) {
    Measure(at->FirstChildNode(), white_space, justify, extent, depth + 1);
    ReachStartEdge(box, justify, extent);
  } else if (!box->IsInline() && !box->IsFloat() && !box->IsAbsolutelyPositioned() &&
             !box->IsFixedPositioned()) {
    // A block inside ends the line.
    extent->continues = true;
  }
}

// An inner element starting on this line has its start edge before its
// words: the element around it begins there.
void LineElementWalk::ReachStartEdge(LayoutNode* box, LineJustification* justify,
                                     Extent* extent) const noexcept {
  if (!extent->found || mirrored_ || !IsPlainInline(box)) return;
  const int64_t position = static_cast<InlineBox*>(box)->GetLineStart();
  if (position < start_ || position >= end_) return;
  const int64_t x = Place(position - start_, 0) + TakeOffset(justify, nullptr, position);
  extent->left = std::min(extent->left, x);
}

void LineElementWalk::MeasureFrom(MarkupNode* first, MarkupNode* start, int32_t white_space,
                                  LineJustification* justify, Extent* extent,
                                  int32_t depth) noexcept {
  LayoutNode* box = first->GetLayoutBox();
  MarkupNode* inner = first != start ? ChildHolding(first, start) : nullptr;
  if (!inner || !box || !(box->IsPassThrough() || IsPlainInline(box)) ||
      depth >= TRAVERSAL_DEPTH_LIMIT) {
    Measure(first, white_space, justify, extent, depth);
    return;
  }
  MeasureFrom(inner, start, white_space, justify, extent, depth + 1);
  ReachStartEdge(box, justify, extent);
  if (!extent->continues) Measure(first->NextSiblingNode(), white_space, justify, extent, depth);
}

bool LineElementWalk::WalkInlineBox(CascadeNode* node, InlineBox* box, MarkupNode* start,
                                    int32_t depth) noexcept {
  MarkupNode* element = box->GetElement();
  MarkupNode* first = start ? ChildHolding(element, start) : element->FirstChildNode();
  CascadeNode* child = Push(node, element);
  if (!child) return false;
  const ComputedStyle* style = StyleAt(child);
  if (!style) return true;
  LineJustification ahead = *justification_;
  Extent extent;
  if (start) {
    MeasureFrom(first, start, style->whiteSpace, &ahead, &extent, depth + 1);
  } else {
    Measure(first, style->whiteSpace, &ahead, &extent, depth + 1);
  }
  // Nothing of it on this line: no fragment to enter.
  if (!extent.found) return !extent.continues;
  const int32_t saved_baseline = baseline_;
  baseline_ += BaselineShift(style);
  const int32_t left_edge =
      Border(style->borderLeftWidth, style->borderLeftStyle) + Padding(style->paddingLeft);
  InlineFragment data;
  data.first = box->GetLineStart() >= start_;
  // A run holds no edges: the element's left edge may stand just before
  // the run that holds its first words.
  if (windowed_) {
    data.first = box->GetLineStart() >= line_->GetInlinePosition() &&
                 int64_t{box->GetLineStart()} + left_edge >= start_;
  }
  data.last = !extent.continues;
  const int32_t right_edge =
      Border(style->borderRightWidth, style->borderRightStyle) + Padding(style->paddingRight);
  int64_t left = extent.left;
  int64_t right = extent.right - 1;
  if (mirrored_) {
    // In a run read right to left the words stand mirrored; the edges
    // follow the element's own direction: a left-to-right one starts with
    // its left edge.
    const bool rtl = style->direction == CSS_KW_RTL;
    left = extent.left - ((rtl ? data.last : data.first) ? left_edge : 0);
    right = extent.right - 1 + ((rtl ? data.first : data.last) ? right_edge : 0);
  } else {
    if (data.first) left -= left_edge;
    if (data.last) right += right_edge;
  }
  TraversalRect fragment;
  fragment.left = Clamp32(left);
  fragment.right = Clamp32(right);
  fragment.top = Clamp32(int64_t{baseline_} - style->fontAscent - Padding(style->paddingTop) -
                         Border(style->borderTopWidth, style->borderTopStyle));
  fragment.bottom =
      Clamp32(int64_t{baseline_} + style->fontDescent + Padding(style->paddingBottom) +
              Border(style->borderBottomWidth, style->borderBottomStyle) - 1);
  TraversalScratch scratch;
  bool on = true;
  if (traversal_->EnterInlineBox(child, box, fragment, data, &scratch)) {
    if (start) {
      on = WalkInside(child, first, start, depth + 1) &&
           WalkSiblings(child, first->NextSiblingNode(), depth + 1);
    } else {
      on = WalkSiblings(child, first, depth + 1);
    }
    traversal_->LeaveInlineBox(child, box, fragment, data.last, &scratch);
  } else {
    // Skipped, it still takes its share of the line's justification.
    *justification_ = ahead;
    on = !extent.continues;
  }
  baseline_ = saved_baseline;
  return on && !traversal_->failed;
}

bool LineElementWalk::VisitText(CascadeNode* node, TextBox* box) noexcept {
  MarkupNode* text = box->GetElement();
  // A text the last layout did not place holds no words of any line.
  if (!text || box->GetLaidOutWidth() == 0 || box->GetWordCount() == 0) return true;
  if (box->GetStartPosition() >= end_ && box->GetStartPosition() > start_) return false;
  if (int64_t{box->GetStartPosition()} + box->GetLaidOutWidth() <= start_) return true;
  CascadeNode* child = Push(node, text);
  if (!child) return false;
  const ComputedStyle* style = StyleAt(child);
  if (!style) return true;
  TraversalWordVisit visit;
  visit.node = child;
  visit.box = box;
  visit.line = line_;
  visit.line_height = line_->GetHeight();
  visit.baseline = baseline_;
  if (style->visibility != CSS_KW_VISIBLE && !traversal_->walkHiddenText) {
    Extent skipped;
    return WalkWords(box, style->whiteSpace, justification_, &skipped, nullptr);
  }
  traversal_->BeginTextBox(child, box, line_);
  Extent extent;
  const bool on = WalkWords(box, style->whiteSpace, justification_, &extent, &visit);
  traversal_->EndTextBox(child, line_, extent.found ? Clamp32(extent.right) : 0);
  return on;
}

bool LineElementWalk::WalkWords(TextBox* box, int32_t white_space, LineJustification* justify,
                                Extent* extent, TraversalWordVisit* visit) noexcept {
  MarkupNode* element = box->GetElement();
  const uni_char* text = element ? element->GetTextOrNewline() : nullptr;
  if (!text) return true;
  const TextWord* words = box->GetWords();
  const int32_t count = box->GetWordCount();
  int32_t index = 0;
  int64_t position = box->GetStartPosition();
  // A text walked line by line goes on where the last line ended.
  if (traversal_ && traversal_->textElement == element && traversal_->resumeWord > 0 &&
      traversal_->resumeWord < count && traversal_->wordX >= position &&
      traversal_->wordX <= start_) {
    index = traversal_->resumeWord;
    position = traversal_->wordX;
  }
  for (; index < count; ++index) {
    const TextWord& word = words[index];
    const PlacedWord placed = PlaceWord(box, word, text, white_space);
    if (placed.width > 0 || placed.shown) {
      // An empty line, as a blank row of preformatted text, holds none of
      // the words that start where it stands.
      if (position >= end_ && (position > start_ || end_ == start_)) {
        if (visit && index <= INT16_MAX) {
          traversal_->textElement = element;
          traversal_->resumeWord = static_cast<int16_t>(index);
          traversal_->wordX = Clamp32(position);
        }
        extent->continues = true;
        return false;
      }
    }
    if (position >= start_ && placed.width > 0) {
      // The line's first word, and each word after white space, is a
      // place justification widens.
      const bool sharing = justify->active || justify->counting || justify->querying;
      const int32_t offset = sharing ? TakeOffset(justify, &word, position) : 0;
      // Where it stands from the window's left edge.
      const int64_t x = Place(position - start_, placed.width) + offset;
      int32_t extra = 0;
      if (sharing && placed.after > 0) {
        extra = SpaceShare(*justify, offset, position + placed.width + placed.after);
      }
      extent->left = extent->found ? std::min(extent->left, x) : x;
      extent->right = std::max(extent->found ? extent->right : x, x + placed.width);
      extent->found = true;
      if (visit && placed.shown) {
        visit->text = text + word.start;
        visit->count = word.length;
        visit->width = placed.width;
        visit->space_width = placed.after;
        visit->justification = std::max(extra, 0);
        visit->word = &word;
        visit->x = Clamp32(x);
        visit->right_to_left = mirrored_;
        visit->reading_x = Clamp32(position - box->GetStartPosition());
        traversal_->VisitWord(*visit);
        if (traversal_->failed || traversal_->targetDone) return false;
      }
    }
    position += int64_t{placed.width} + placed.after;
  }
  return true;
}
