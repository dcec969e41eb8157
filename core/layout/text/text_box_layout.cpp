// TextBox layout: the text is cut once, each word measured once per mode
// (the width kept in the word), and the words and spaces handed to the
// container's lines in the white-space mode of the text.
#include "core/layout/text/text_box_layout.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string_view>

#include "core/base/unicode/uni_bidi.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/text/font_run_cursor.h"
#include "core/layout/text/layout_view.h"
#include "core/layout/text/text_words.h"
#include "core/layout/traversal/selection_point.h"
#include "core/style/computed/computed_style.h"

namespace {

constexpr int32_t FONT_VARIANT_SMALL_CAPS = 27;
constexpr uni_char SOFT_HYPHEN = 0xAD;

bool IsWhiteSpaceChar(uni_char c) noexcept {
  const int cls = UniCharClass(c);
  return cls >= UNI_CLASS_ZL && cls <= UNI_CLASS_ZS;
}

// White space that collapses away: the no-break space is a space
// character too, but the words keep it as a letter, and text of it keeps
// its line as any other text does.
bool IsCollapsibleWhiteSpace(uni_char c) noexcept { return c != 0x00A0 && IsWhiteSpaceChar(c); }

bool StartsRightToLeft(uni_char c) noexcept {
  const int cls = GetBidiClass(c);
  return cls == BIDI_R || cls == BIDI_AL;
}

// A character the narrow modes start a new line before.
bool EndsLineBefore(uni_char c) noexcept {
  return c == 0x00B7 || c == 0x30FB || (c >= 0x2460 && c <= 0x27BF);
}

struct LineMetrics {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t line_height = 0;
};

// The font centred in the line height, raised by the text's shadows. Text
// inside an inline element of the container's lines takes the extents the
// element's box worked out, which carry its vertical alignment; a box
// aligned with the line's top or bottom is placed once the line is, so its
// text counts as the font.
LineMetrics MetricsOf(const ComputedStyle* style, LayoutView* view, const MarkupNode* text,
                      ContainerContent* container) noexcept {
  LineMetrics m;
  const int32_t ascent = style->fontAscent;
  const int32_t descent = style->fontDescent;
  const int32_t line_height = style->GetLineHeight(view);
  const int32_t above = (line_height - descent - ascent) / 2;
  const int32_t shadow = std::max(style->GetTextShadowExtent(view), 0);
  m.ascent = ascent + above + shadow;
  m.descent = line_height - ascent - above + shadow;
  m.line_height = line_height;
  LayoutNode* box = nullptr;
  for (MarkupNode* parent = text ? text->ParentNode() : nullptr; parent && !box;
       parent = parent->ParentNode()) {
    box = parent->GetLayoutBox();
    if (box && box->IsPassThrough()) box = nullptr;
  }
  ContentBoxSide* side = container->GetBoxSide();
  if (!box || !box->IsInline() || (side && box->GetElement() == side->GetElement())) return m;
  int16_t box_ascent = INT16_MIN, box_descent = INT16_MIN, height = 0, top = 0, bottom = 0,
          shift = 0;
  int32_t line_aligned = 0;
  box->GetInlineExtents(&box_ascent, &box_descent, &height, &top, &bottom, &shift, &line_aligned);
  if (box_ascent == INT16_MIN || box_descent == INT16_MIN || line_aligned) return m;
  m.ascent = box_ascent + shadow;
  m.descent = box_descent + shadow;
  return m;
}

int32_t MeasureWord(const TextBoxRun& run, const TextWord& word) noexcept {
  int32_t flags = TextBoxWords::GetWordMeasureFlags(run.style, word);
  const uni_char* letters = run.text + word.start;
  if (StartsRightToLeft(letters[0])) flags |= TEXT_MEASURE_RIGHT_TO_LEFT;
  // A style without a face leaves the view's as it is.
  if (run.style->fontNumber >= 0 && run.view->GetFontNumber() != word.GetFace()) {
    run.view->SetFontNumber(word.GetFace());
  }
  return run.view->GetTextRunWidth(letters, word.length, flags);
}

// Nothing in the line yet but inline start edges, or a space last. A
// word placed after a break leaves the space flag standing, so the last
// character decides.
bool LineOpen(const ContainerContent* container) noexcept {
  const ContainerReflowState* state = container->GetReflowState();
  return container->IsLineNearlyEmpty() || container->HoldsOnlyEdges() ||
         (state->whitespace_pending && state->previous_character == u' ');
}

}  // namespace

int32_t TextBox::CutWords(const TextBoxRun& run, bool line_open) noexcept {
  // Shared by every text box; the cut never re-enters.
  static TextWord scratch[TEXT_WORD_SCRATCH_SIZE];
  TextWord* heap = nullptr;
  TextWord* words = scratch;
  int32_t capacity = TEXT_WORD_SCRATCH_SIZE;
  if (run.length > TEXT_WORD_SCRATCH_SIZE) {
    heap = new (std::nothrow) TextWord[static_cast<size_t>(run.length)];
    if (!heap) return LAYOUT_ABORT;
    words = heap;
    capacity = run.length;
  }
  const ComputedStyle* style = run.style;
  const int32_t mode = style->whiteSpace;
  const bool at_spaces = mode == WHITE_SPACE_NOWRAP ||
                         style->fontVariant == FONT_VARIANT_SMALL_CAPS || style->wordSpacing != 0;
  TextWords cutter(run.context ? run.context->parse_state : nullptr, 0);
  FontRunCursor fonts(style->fontNumber);
  const uni_char* cursor = run.text + run.first_letter;
  // Word starts are 16 bits: what lies beyond is not cut.
  int32_t remaining = std::min(run.length, 0xFFFF) - std::min(run.first_letter, 0xFFFF);
  uni_char previous = previous_;
  bool spaced = false;
  int32_t count = 0;
  while (count < capacity && remaining > 0) {
    TextWord word;
    word.start = static_cast<uint16_t>(cursor - run.text);
    word.SetFace(style->fontNumber);
    if (!cutter.NextWord(&cursor, &remaining, &previous, spaced, &word, mode, at_spaces, false,
                         &fonts, 0)) {
      break;
    }
    spaced = word.Has(TextWord::WHITE_SPACE_AFTER);
    if (count > 0) {
      if (word.start > 0 && IsWhiteSpaceChar(run.text[word.start - 1])) {
        word.bits |= TextWord::FOLLOWS_WHITE_SPACE;
      }
    } else if (run.after_generated) {
      int32_t lead = 0;
      while (lead < word.length && IsCollapsibleWhiteSpace(run.text[word.start + lead])) ++lead;
      word.start = static_cast<uint16_t>(word.start + lead);
      word.length = static_cast<uint16_t>(word.length - lead);
      // Only white space leading the text goes; a first word keeps the
      // space that follows it.
      if (word.length == 0)
        word.bits &= ~(TextWord::LINE_BREAK_AFTER | TextWord::WHITE_SPACE_AFTER);
    } else if (line_open) {
      word.bits |= TextWord::FOLLOWS_WHITE_SPACE;
    }
    words[count++] = word;
  }
  const Status stored = StoreWords(words, count);
  delete[] heap;
  if (!stored.IsOk()) return LAYOUT_ABORT;
  SetTextFlags(GetTextFlags() & ~((1u << 26) - 1));
  return LAYOUT_CONTINUE;
}

int32_t TextBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* /*resume*/,
                        int32_t resume_value) noexcept {
  const int32_t base = BaseLayout(this, node, context);
  if (base != LAYOUT_CONTINUE) return base;
  MarkupNode* element = GetElement();
  LayoutCascade* cascade = LayoutCascade::Current();
  if (!node || !context || !element || !cascade) return LAYOUT_CONTINUE;
  TextBoxRun run;
  run.text = element->GetTextOrNewline();
  run.length = run.text ? element->GetTextLength() : 0;
  if (run.length == 0 && run.text && run.text[0] == u'\n') run.length = 1;
  run.style = cascade->GetStyle(node);
  if (!run.style) return LAYOUT_CONTINUE;
  run.container = cascade->GetContainer(node);
  // Boxes built outside a container's pass (the box factory making them)
  // have no lines to go to yet; the pass lays them out.
  if (!run.container || !run.container->GetReflowState()) return LAYOUT_CONTINUE;
  run.context = context;
  run.view = context->view;
  run.element = element;
  const MarkupNode* before = element->PrevSiblingNode();
  run.after_generated = before && before->GeneratedKind() != 0;
  if (before && before->GeneratedKind() == MarkupNode::GENERATED_FIRST_LETTER)
    run.first_letter = std::min(before->GetTextLength(), run.length);
  run.layout_mode = context->document ? context->document->GetLayoutMode() : 0;
  run.narrow_splitting = context->setting_tsh &&
                         !(run.layout_mode == 0 && run.style->whiteSpace == WHITE_SPACE_NOWRAP);
  return LayoutRun(run, resume_value);
}

int32_t TextBox::LayoutRun(const TextBoxRun& run, int32_t resume_value) noexcept {
  const bool resuming = resume_value != TEXT_RESUME_NONE;
  if (resuming) {
    // The words before the resume point are placed again without a call
    // to the lines, so the width counts them from the text's start.
    width_ =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t(resume_value) - start_, 0, INT32_MAX));
  } else {
    width_ = 0;
  }

  const ComputedStyle* style = run.style;
  ContainerContent* container = run.container;
  if (run.length > 0 && run.text && style) {
    if (!container || !container->GetReflowState() || !run.view) return LAYOUT_ABORT;
    const bool line_open = LineOpen(container);
    const int32_t mode = style->whiteSpace;
    const bool keeps_spaces = mode == WHITE_SPACE_PRE || mode == WHITE_SPACE_PRE_WRAP;

    bool only_white = true;
    for (int32_t i = 0; i < run.length && only_white; ++i) {
      only_white = IsCollapsibleWhiteSpace(run.text[i]);
    }
    if (!(only_white && line_open && !keeps_spaces)) {
      if (GetWordCount() == 0 || (GetTextFlags() & TEXT_WORDS_TEMPORARY)) {
        const int32_t cut = CutWords(run, line_open);
        if (cut != LAYOUT_CONTINUE) return cut;
      }
      const int32_t placed = PlaceWords(run, resuming);
      if (placed != LAYOUT_CONTINUE) return placed;
    }
  }

  if (GetTextFlags() & TEXT_WORDS_TEMPORARY) {
    FreeWords();
    width_ = 0;
  }
  return LAYOUT_CONTINUE;
}

int32_t TextBox::PlaceWords(const TextBoxRun& run, bool resuming) noexcept {
  const ComputedStyle* style = run.style;
  ContainerContent* container = run.container;
  LayoutContext* context = run.context;
  LayoutView* view = run.view;
  const int32_t mode = style->whiteSpace;
  const bool second = run.alternate;
  const bool at_spaces = mode == WHITE_SPACE_NOWRAP ||
                         style->fontVariant == FONT_VARIANT_SMALL_CAPS || style->wordSpacing != 0;
  const std::u16string_view text(run.text, static_cast<size_t>(run.length));

  int32_t space = GetSpaceWidth(second);
  if (!HasSpaceWidth(second)) {
    int64_t width = style->wordSpacing / 256;
    if (mode != WHITE_SPACE_PRE && mode != WHITE_SPACE_PRE_WRAP) {
      static const uni_char kSpace = u' ';
      width += view->GetTextWidth(&kSpace, 1, second ? TEXT_MEASURE_ALTERNATE : 0);
    }
    space = static_cast<int32_t>(std::clamp<int64_t>(width, 0, SPACE_WIDTH_MAX));
    SetSpaceWidth(second, space);
  }

  int32_t skip = 0;
  if (resuming) {
    skip = width_;
  } else {
    int32_t position = 0;
    if (!container->GetLinePosition(nullptr, context, &position)) return LAYOUT_ABORT;
    start_ = position;
  }

  const LineMetrics metrics = MetricsOf(style, view, run.element, container);
  const bool narrow_mode = run.layout_mode == 1 || run.layout_mode == 2;
  const bool wraps = mode != WHITE_SPACE_NOWRAP && mode != WHITE_SPACE_PRE;
  bool split = false;
  for (int32_t i = 0; i < GetWordCount(); ++i) {
    TextWord* word = &GetWords()[i];
    const uni_char* letters = run.text + word->start;
    const bool tab = word->Has(TextWord::TAB);
    // A tab's advance is cached apart from its letters.
    int32_t width = tab && word->length == 0 ? 0 : word->GetWidth();
    // A width at the field's largest may stand for a wider word.
    if (skip <= 0 && word->length > 0 &&
        (width == 0 || width == TextWord::WIDTH_MAX ||
         word->Has(TextWord::ALTERNATE_MODE) != second)) {
      word->bits =
          second ? word->bits | TextWord::ALTERNATE_MODE : word->bits & ~TextWord::ALTERNATE_MODE;
      width = MeasureWord(run, *word);
      word->SetWidth(width);
    }
    const int32_t skip_before = skip;

    const bool adds = word->length > 0 && !(width == 0 && word->Has(TextWord::WHITE_SPACE_AFTER));
    if (adds && skip <= 0) {
      if (narrow_mode && !at_spaces && width > 0 && EndsLineBefore(letters[0])) {
        const int32_t status = container->WrapLine(context);
        if (status != CONTENT_DONE) return status;
      }
      if (letters[0] != SOFT_HYPHEN) {
        // White space before the word is a break wherever lines wrap.
        bool break_before = (wraps && word->Has(TextWord::FOLLOWS_WHITE_SPACE)) ||
                            (i > 0 ? word->Has(TextWord::BREAK_OPPORTUNITY)
                                   : container->CanBreakBefore(letters[0]));
        if (width > TextWord::WIDTH_MAX) {
          const int32_t cut = SplitWord(text, i, TextWord::WIDTH_MAX, view, style, true);
          if (cut == STATUS_NO_MEMORY.Value()) return LAYOUT_ABORT;
          if (cut == SPLIT_WORD_DONE) {
            --i;
            continue;
          }
        }
        int32_t minimum = width;
        if (run.narrow_splitting) {
          if (split) {
            minimum = 0;
            break_before = true;
          } else {
            minimum = container->IsLineNearlyEmpty() || break_before
                          ? std::min<int32_t>(width, 2 * style->fontAverageCharWidth)
                          : 0;
            if (container->GetAvailableWidth(break_before) < width) {
              const int32_t there = container->GetAvailableWidth(break_before);
              int32_t cut = SplitWord(text, i, there, view, style, false);
              if (cut == STATUS_NO_MEMORY.Value()) return LAYOUT_ABORT;
              if (cut == SPLIT_WORD_DONE) {
                split = true;
                --i;
                continue;
              }
              if (!break_before) split = true;
              const int32_t fresh = container->GetAvailableWidth(true);
              if (fresh < width) {
                cut = SplitWord(text, i, fresh, view, style, false);
                if (cut == STATUS_NO_MEMORY.Value()) return LAYOUT_ABORT;
                if (cut == SPLIT_WORD_DONE) {
                  --i;
                  continue;
                }
              } else {
                break_before = true;
              }
            }
          }
        }
        width_ += width;
        const int32_t status = container->AddWord(
            run.element, context, width, minimum, metrics.ascent, metrics.descent,
            metrics.line_height, 0, 0, 0, 0, letters, break_before, split);
        if (status != CONTENT_DONE) return status;
      }
    }
    skip -= width;

    const bool ends_white = word->length > 0 && IsWhiteSpaceChar(letters[word->length - 1]);
    if (skip_before <= 0 && mode == WHITE_SPACE_PRE && ends_white) {
      if (!container->AddSpace(context, 0, run.element)) return LAYOUT_ABORT;
    }

    if (tab) {
      if (skip_before > 0) {
        skip -= word->GetWidth();
      } else {
        const int32_t advance = container->NextTabStop();
        if (word->length == 0) word->SetWidth(advance);
        width_ += advance;
        if (mode == WHITE_SPACE_PRE || mode == WHITE_SPACE_PRE_WRAP) {
          const int32_t status = container->AddWord(
              run.element, context, advance, advance, metrics.ascent, metrics.descent,
              metrics.line_height, 0, 0, 0, 0, nullptr, mode == WHITE_SPACE_PRE_WRAP, false);
          if (status != CONTENT_DONE) return status;
        } else if (!container->AddSpace(context, advance, run.element)) {
          return LAYOUT_ABORT;
        }
      }
    } else if (word->Has(TextWord::WHITE_SPACE_AFTER) && !(mode == WHITE_SPACE_PRE && ends_white)) {
      // In pre a word of spaces holds its own width already.
      if (skip_before > 0) {
        if (!word->Has(TextWord::IGNORED)) skip -= space;
      } else if (mode == WHITE_SPACE_PRE) {
        width_ += space;
        const int32_t status =
            container->AddWord(run.element, context, space, space, metrics.ascent, metrics.descent,
                               metrics.line_height, 0, 0, 0, 0, nullptr, false, false);
        if (status != CONTENT_DONE) return status;
      } else if (mode == WHITE_SPACE_PRE_WRAP) {
        word->bits &= ~TextWord::IGNORED;
        if (!container->AddSpace(context, 0, run.element)) return LAYOUT_ABORT;
      } else if (width == 0 && LineOpen(container)) {
        word->bits |= TextWord::IGNORED;
      } else {
        word->bits &= ~TextWord::IGNORED;
        width_ += space;
        if (!container->AddSpace(context, space, run.element)) return LAYOUT_ABORT;
      }
    }

    // A word passed over by the resume had its break made before.
    if (word->Has(TextWord::LINE_BREAK_AFTER)) {
      if (skip_before <= 0) {
        const int32_t status = container->BreakLine(context, run.element, true);
        if (status != CONTENT_DONE) return status;
      }
      split = false;
    }
  }
  // What follows a text that does not wrap may not break against it.
  if (mode == WHITE_SPACE_NOWRAP || mode == WHITE_SPACE_PRE) {
    container->GetReflowState()->previous_character = 0;
  }
  return LAYOUT_CONTINUE;
}

bool TextBox::GetTextSelectionStart(TextSelectionPoint* point,
                                    bool right_to_left_numbers) const noexcept {
  const int32_t count = GetWordCount();
  MarkupNode* element = GetElement();
  if (!point || count == 0 || !element) return false;
  const TextWord* words = GetWords();
  int32_t index = 0;
  while (index + 1 < count && words[index].length == 0) ++index;
  const TextWord& word = words[index];
  const uni_char* text = element->GetTextOrNewline();
  bool right_to_left = false;
  if (text && word.length > 0) {
    const int cls = GetBidiClass(text[word.start]);
    right_to_left = cls == BIDI_R || cls == BIDI_AL || (right_to_left_numbers && cls == BIDI_ON);
  }
  point->element = element;
  point->word_start = word.start;
  point->offset = 0;
  point->position = start_;
  if (right_to_left) {
    point->position += word.GetWidth();
    if (word.Has(TextWord::WHITE_SPACE_AFTER)) point->position += GetSpaceWidth(false);
  }
  point->valid = true;
  return true;
}

bool TextBox::GetTextSelectionEnd(TextSelectionPoint* point) const noexcept {
  const int32_t count = GetWordCount();
  MarkupNode* element = GetElement();
  if (!point || count == 0 || !element) return false;
  const TextWord& word = GetWords()[count - 1];
  const uni_char* text = element->GetTextOrNewline();
  point->element = element;
  point->word_start = word.start;
  point->offset = word.length;
  point->position = start_ + width_;
  if (text && word.length > 0 && StartsRightToLeft(text[word.start])) {
    point->position -= word.GetWidth();
  }
  point->valid = true;
  return true;
}

namespace {

// A text end as the selection code holds it: resolved to its word, the
// offset in the node's text taken from there.
bool ToSelectionPoint(const TextSelectionPoint& end, SelectionPoint* point) noexcept {
  const uni_char* text = end.element->GetTextOrNewline();
  point->element = end.element;
  point->wordStart = text ? text + end.word_start : nullptr;
  point->wordOffset = end.offset;
  point->position = end.position;
  point->atElement = 0;
  point->resolved = 1;
  point->Normalize();
  return true;
}

}  // namespace

bool TextBox::GetSelectionStart(SelectionPoint* point, int32_t value) noexcept {
  TextSelectionPoint start;
  return point && GetTextSelectionStart(&start, value != 0) && ToSelectionPoint(start, point);
}

bool TextBox::GetSelectionEnd(SelectionPoint* point, int32_t /*value*/) noexcept {
  TextSelectionPoint end;
  return point && GetTextSelectionEnd(&end) && ToSelectionPoint(end, point);
}
