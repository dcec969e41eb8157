// The text painting of the paint walk: each visible word with its shadows,
// the colour kept readable against what lies behind it, and once per text
// box the underline, line-through and overline of the run.
#include <algorithm>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/text/text_word.h"
#include "core/layout/traversal/selection_range.h"
#include "core/layout/traversal/traversal_words.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Colour ids of the user's selection colours.
constexpr int32_t SELECTED_BACKGROUND_COLOR = 6;
constexpr int32_t SELECTED_TEXT_COLOR = 13;
// The highlighted pair paints the current match, the unfocused pair below the other matches; the
// selected pair serves an ordinary selection whose element sets no selection colours.
constexpr int32_t HIGHLIGHTED_BACKGROUND_COLOR = 8;
constexpr int32_t HIGHLIGHTED_TEXT_COLOR = 15;
constexpr int32_t UNFOCUSED_BACKGROUND_COLOR = 9;
constexpr int32_t UNFOCUSED_TEXT_COLOR = 16;
// How far an other match's text must stand from its highlight to keep its
// own colour.
constexpr int32_t MATCH_MIN_CONTRAST = 70;
// A colour that draws nothing.
constexpr int32_t PAINT_NO_DRAW = 0x6000000;

// Blur radii are held to this range, so a shadow asking for 250 blurs at 100.
constexpr int32_t BLUR_RADIUS_MIN = 1;
constexpr int32_t BLUR_RADIUS_MAX = 100;

// As the words were measured, so they fit the widths the lines gave them.
int32_t TransformFlags(const ComputedStyle* style) noexcept {
  int32_t flags = 0;
  switch (style->textTransform) {
    case 1:
      flags = TEXT_MEASURE_CAPITALIZE;
      break;
    case 2:
      flags = TEXT_MEASURE_UPPERCASE;
      break;
    case 3:
      flags = TEXT_MEASURE_LOWERCASE;
      break;
    default:
      break;
  }
  // Small caps is added to whichever case flag was chosen, so the two can apply together.
  if (style->fontVariant == CSS_KW_SMALL_CAPS) flags |= TEXT_MEASURE_SMALL_CAPS;
  return flags;
}

// The colour behind the element's text: its own background, or the one
// it lies on.
int32_t BackgroundBehind(const ComputedStyle* style) noexcept {
  // The result can still be NO_COLOR when the inherited colour is unset, so callers test for that
  // before asking for contrast.
  return style->backgroundColor != ComputedStyle::NO_COLOR ? style->backgroundColor
                                                           : style->inheritedBackgroundColor;
}

// The phase is shared by every paint and starts on, so blinking text shows until SetBlinkPhase
// first turns it off.
bool g_blink_on = true;

bool Blinks(const ComputedStyle* style) noexcept {
  return (style->textDecoration & ComputedStyle::DECORATION_BLINK) != 0;
}

}  // namespace

bool IsBlinkPhaseOn() noexcept { return g_blink_on; }

void SetBlinkPhase(bool on) noexcept { g_blink_on = on; }

void BlinkInvalidator::VisitWord(const TraversalWordVisit& word) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade && word.node ? cascade->GetStyle(word.node) : nullptr;
  if (!style || !Blinks(style)) return;
  // The font has to be set before the ascent and descent are read, since both come from the view's
  // current font.
  style->ApplyFontToView(view);
  const int32_t ascent = view->GetFontAscent();
  const int32_t descent = view->GetFontDescent();
  // One row is added below the descent. With the baseline at 100, ascent 12 and descent 4, the
  // rectangle starts at 88 and is 17 high.
  view->InvalidateRect(PixelRect{word.x, word.baseline - ascent, word.width, ascent + descent + 1},
                       false);
}

int32_t PaintTraversal::TextColorOf(const ComputedStyle* style) const noexcept {
  const int32_t color = static_cast<int32_t>(style->color);
  const int32_t background = BackgroundBehind(style);
  // A minimum contrast of zero or less turns the adjustment off, and without a known background
  // there is nothing to measure against.
  if (minContrast <= 0 || background == ComputedStyle::NO_COLOR) return color;
  return ContrastColor(color, background, minContrast);
}

void PaintTraversal::BeginTextBox(CascadeNode* node, TextBox* /*box*/,
                                  LineItem* /*line*/) noexcept {
  // The run is emptied before the style is looked up, so EndTextBox draws no lines for a box whose
  // words were never counted.
  runStartX = PAINT_NO_RUN;
  runWidth = 0;
  const ComputedStyle* style = StyleAt(node);
  if (!style) return;
  // VisitWord neither sets the font nor picks the text colour; it draws with what is set on the
  // view here. Code that changes either while drawing a word must put it back.
  style->ApplyFontToView(view);
  SetViewColor(TextColorOf(style));
}

void PaintTraversal::EndTextBox(CascadeNode* node, LineItem* line, int32_t /*x*/) noexcept {
  if (runStartX == PAINT_NO_RUN) return;
  const ComputedStyle* style = StyleAt(node);
  if (!style) return;
  // The lines wait until the box's words are visited, because their start and width are gathered
  // word by word in VisitWord.
  DrawDecorations(node, line, runStartX, runWidth, BackgroundBehind(style));
}

void PaintTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  const ComputedStyle* style = StyleAt(word.node);
  if (!style) return;
  const bool rtl = word.right_to_left;
  const int32_t spacing = word.space_width + word.justification;
  const int32_t advance = word.width + spacing;
  // The spacing of the word before is kept before it is overwritten, as an ellipsis may have to be
  // pulled back over it. It is updated ahead of the visibility test, so a skipped word still
  // passes its spacing on.
  const int32_t previous_spacing = lastSpacing;
  lastSpacing = spacing;
  // In a right-to-left line the space and justification lie before the
  // word.
  const int32_t box_start = rtl ? word.x - spacing : word.x;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  // The sum is made in 64 bits so that a far scrolled offset cannot overflow.
  const int64_t view_start = int64_t{dx} + box_start;
  const bool meets = view_start <= right && view_start + advance > left;
  // A word outside the painted band also stays out of the run, so decorations cover the words that
  // got past this test. With dx -100, box_start 40 and advance 50 the word spans -60 to -10 and is
  // skipped when left is 0. A word with shadows goes on, since a shadow may reach into the band.
  if (!meets && style->GetTextShadowCount() == 0) return;

  int32_t flags = TransformFlags(style) | (rtl ? TEXT_MEASURE_RIGHT_TO_LEFT : 0);
  // Each word is drawn alone, so the view learns from the word whether it
  // opens one.
  if ((flags & TEXT_MEASURE_CAPITALIZE) && word.word &&
      word.word->Has(TextWord::FOLLOWS_WHITE_SPACE))
    flags |= TEXT_MEASURE_ALTERNATE;
  if (style->visibility == CSS_KW_VISIBLE) {
    paintedText = 1;
    view->NoteOutlineContent(0);
    // Kept for DrawDecorations, which places its lines from this baseline once the box ends.
    runBaseline = word.baseline;
    const int32_t ascent = view->GetFontAscent();
    const int32_t descent = view->GetFontDescent();
    // The text colour was adjusted against this background, so it is laid under the word again,
    // space included. The view's colour is saved around the fill because it holds the text colour.
    if (minContrast > 0 && style->backgroundColor != ComputedStyle::NO_COLOR) {
      const uint32_t text_color = view->GetColor();
      SetViewColor(style->backgroundColor);
      view->FillRect(PixelRect{box_start, word.baseline - ascent, advance, ascent + descent});
      view->SetColor(text_color);
    }
    if (Blinks(style) && document) document->SetBlinking();
    // Blinking text in its off phase leaves only its background.
    if (word.count > 0 && word.text && (!Blinks(style) || IsBlinkPhaseOn())) {
      // Selection comes first: a word that is drawn with a highlight is not shortened for an
      // ellipsis. False means that no part of it was highlighted and nothing has been drawn yet.
      if (DrawSelectedWord(word, style, flags)) {
        // Drawn with its highlight.
      } else if (CascadeNode* container = word.line ? EllipsisContainer(word.node) : nullptr) {
        DrawWordWithEllipsis(container, style, word.text, word.count, word.x, word.baseline, flags,
                             word.line, previous_spacing);
      } else {
        DrawWord(style, word.text, word.count, word.x, word.baseline, flags);
      }
    }
  }
  // Taking the smallest start finds the run's left edge in whichever direction the words come.
  // Words at 100 and 130 with advances 30 and 20 give a run from 100, 50 wide. Hidden words count
  // too, so the run keeps their place.
  runStartX = std::min(runStartX, box_start);
  runWidth += advance;
}

void PaintTraversal::DrawWord(const ComputedStyle* style, const uni_char* text, int32_t count,
                              int32_t x, int32_t baseline, int32_t flags) noexcept {
  // Words are placed by baseline but the view draws from the top: baseline 100 with ascent 12
  // draws at 88.
  const int32_t top = baseline - view->GetFontAscent();
  const uint32_t text_color = view->GetColor();
  // Shadows go first so that the text lies over them.
  DrawTextShadows(style, x, top, text, count, flags);
  view->SetColor(text_color);
  view->DrawTextRun(x, top, text, count, flags);
}

int32_t PaintTraversal::GetHostColor(int32_t id, const uni_char* host) noexcept {
  auto* colors = static_cast<FontColorPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FONT_COLOR));
  // Without the preference group the answer is PAINT_NO_DRAW. DrawSelectedWord then skips the
  // highlight's fill, or falls back to the element's own text colour.
  return colors ? colors->GetColor(id, host) : PAINT_NO_DRAW;
}

bool PaintTraversal::DrawSelectedWord(const TraversalWordVisit& word, const ComputedStyle* style,
                                      int32_t flags) noexcept {
  // The work below has two halves: it finds the selected stretch as pixel offsets from and to in
  // reading order, then draws the word in up to three clipped slices, before, inside and after
  // that stretch.
  if (!selection || !word.box || !word.word || !word.box->GetElementMark()) return false;
  MarkupNode* element = word.node->Element();
  // The points are copied, so resolving them works on the copies and leaves the selection's own
  // points alone.
  SelectionPoint start = selection->start;
  SelectionPoint end = selection->end;
  if (!start.element || !end.element || !start.Resolve() || !end.Resolve()) return false;
  const int32_t count = word.count;
  const int32_t advance = word.width + word.space_width + word.justification;
  auto width_before = [&](int32_t n) {
    n = std::clamp(n, 0, count);
    // The whole word uses its laid-out width instead of a new measurement, so a highlight to its
    // end meets the space exactly.
    return n == count ? word.width : view->GetTextRunWidth(word.text, n, flags);
  };
  SelectionPoint first;
  first.element = element;
  first.offset = word.word->start;
  SelectionPoint after = first;
  after.offset = word.word->start + count;
  int32_t from = 0;
  // The selection begins in this very word when both the element and the word's text pointer
  // match. Otherwise it has to begin before the word, or the word lies outside it.
  if (start.element == element && start.wordStart == word.text) {
    if (start.wordOffset >= count) {
      // Only the space after the word is selected, when it has one.
      if (!IsFollowedBySpace(word) || style->whiteSpace == CSS_KW_PRE_WRAP) return false;
      // Starting at the word's right end leaves just the space: width 30 and advance 34 highlight
      // 30 to 34.
      from = word.width;
    } else {
      from = width_before(start.wordOffset);
    }
  } else if (!SelectionPoint::IsBefore(start, first)) {
    return false;
  }
  int32_t to = 0;
  if (end.element == element && end.wordStart == word.text) {
    // An end offset equal to the count stops at the word's edge; one beyond it takes the space as
    // well. For five characters, width 30 and advance 34, offset 5 gives 30 and offset 6 gives 34.
    to = end.wordOffset > count ? advance : width_before(end.wordOffset);
  } else if (SelectionPoint::IsBefore(after, end)) {
    to = advance;
  } else {
    return false;
  }
  // An empty stretch, such as a selection that starts and ends at one point, is left to the plain
  // drawing.
  if (to <= from) return false;

  const int32_t ascent = view->GetFontAscent();
  const int32_t height = ascent + view->GetFontDescent();
  const int32_t top = word.baseline - ascent;
  const uint32_t text_color = view->GetColor();
  const int32_t element_color = static_cast<int32_t>(text_color);
  int32_t background = style->selectionBackgroundColor;
  int32_t foreground = style->selectionColor;
  if (selection->kind == SELECTION_KIND_CURRENT_MATCH) {
    background = GetHostColor(HIGHLIGHTED_BACKGROUND_COLOR, nullptr);
    foreground = GetHostColor(HIGHLIGHTED_TEXT_COLOR, nullptr);
  } else if (selection->kind == SELECTION_KIND_OTHER_MATCH) {
    background = GetHostColor(UNFOCUSED_BACKGROUND_COLOR, nullptr);
    foreground = element_color;
    // The text keeps its colour while it stays readable on the highlight.
    if (background != PAINT_NO_DRAW &&
        ContrastColor(element_color, background, MATCH_MIN_CONTRAST) != element_color) {
      foreground = GetHostColor(UNFOCUSED_TEXT_COLOR, nullptr);
    }
  } else if (background == -1 && foreground == -1) {
    // Here -1 stands for a colour the style does not set. With neither set, the user's pair is
    // used; with one set, the missing one comes from the element itself and not from the user's
    // pair, which was not chosen to go with it.
    background = GetHostColor(SELECTED_BACKGROUND_COLOR, nullptr);
    foreground = GetHostColor(SELECTED_TEXT_COLOR, nullptr);
  } else if (foreground == -1) {
    foreground = element_color;
  } else if (background == -1) {
    background = style->backgroundColor == ComputedStyle::NO_COLOR
                     ? PAINT_NO_DRAW
                     : static_cast<int32_t>(style->backgroundColor);
  }
  if (foreground == PAINT_NO_DRAW) foreground = element_color;
  const int32_t saved_ellipsis = ellipsisDone;
  // The whole word is drawn at its usual place and clipped to a slice, so the glyphs line up
  // across the cuts. The parameters are offsets from word.x and hide the walk's own left and
  // right.
  auto draw_clipped = [&](int32_t left, int32_t right) {
    if (right <= left) return;
    (void)view->BeginClipping(PixelRect{word.x + left, top, right - left, height});
    DrawWord(style, word.text, count, word.x, word.baseline, flags);
    view->EndClipping(0);
  };
  // Right to left the word reads from its right edge, and the space after
  // it lies to its left.
  const bool rtl = (flags & TEXT_MEASURE_RIGHT_TO_LEFT) != 0;
  // For a word 30 wide, selecting 0 to 10 right to left shows at 20 to 30. Selecting up to an
  // advance of 34 gives a start of -4, which covers the space on the left.
  const int32_t shown_from = rtl ? word.width - to : from;
  const int32_t shown_to = rtl ? word.width - from : to;
  draw_clipped(0, shown_from);
  if (background != PAINT_NO_DRAW) {
    SetViewColor(background);
    view->FillRect(PixelRect{word.x + shown_from, top, to - from, height});
  }
  SetViewColor(foreground);
  (void)view->BeginClipping(PixelRect{word.x + shown_from, top, to - from, height});
  // The highlighted slice is drawn straight through the view and so has no shadows, unlike the
  // slices drawn by DrawWord.
  view->DrawTextRun(word.x, top, word.text, count, flags);
  view->EndClipping(0);
  // The text colour must be back before the last slice, because DrawWord draws in the view's
  // current colour.
  view->SetColor(text_color);
  ellipsisDone = saved_ellipsis;
  // When the highlight runs past the word into its space, the slice starts and ends at the same
  // point and nothing is drawn.
  draw_clipped(shown_to, std::max(shown_to, word.width));
  return true;
}

CascadeNode* PaintTraversal::EllipsisContainer(CascadeNode* node) noexcept {
  for (CascadeNode* at = node ? node->GetParentElementNode() : nullptr; at;
       at = at->GetParentElementNode()) {
    MarkupNode* element = at->Element();
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    // Inline boxes and boxes without container content are passed over. The first block that holds
    // lines decides alone; an ellipsis set on a block further out has no effect.
    if (!box || !box->GetContainerContent() || box->IsInline()) continue;
    const ComputedStyle* style = StyleAt(at);
    if (!style) return nullptr;
    return style->textOverflow == CSS_KW_ELLIPSIS && style->overflowX != CSS_KW_VISIBLE ? at
                                                                                        : nullptr;
  }
  return nullptr;
}

void PaintTraversal::DrawWordWithEllipsis(CascadeNode* container, const ComputedStyle* style,
                                          const uni_char* text, int32_t count, int32_t x,
                                          int32_t baseline, int32_t flags, LineItem* line,
                                          int32_t previous_spacing) noexcept {
  static constexpr uni_char ELLIPSIS[] = u"...";
  const ComputedStyle* block = StyleAt(container);
  if (!block) {
    DrawWord(style, text, count, x, baseline, flags);
    return;
  }
  // The width is measured while the word's own font is still set, before the block's font is put
  // in for the ellipsis.
  const int32_t width = view->GetTextRunWidth(text, count, flags);
  // The line's own width is the room its block gives text beside floats.
  const int32_t edge = line->GetWidth();
  block->ApplyFontToView(view);
  const int32_t ellipsis_width = view->GetTextRunWidth(ELLIPSIS, 3, 0);
  style->ApplyFontToView(view);
  // With edge 200 and an ellipsis 12 wide, a word ending at 188 or before is drawn whole. One
  // ending later is also whole if the line's used width stays within the edge, as nothing is cut
  // off then.
  if (int64_t{x} + width <= int64_t{edge} - ellipsis_width || line->GetUsedWidth() <= edge) {
    DrawWord(style, text, count, x, baseline, flags);
    return;
  }
  const int32_t room = edge - ellipsis_width - x;
  int32_t ellipsis_x = 0;
  if (room <= 0) {
    // The word starts at or past the cut, so the ellipsis moves back to the cut and over the space
    // of the word before. With x 192, room -4 and spacing 5 it lands at 183. A spacing of -1
    // leaves it at x.
    ellipsis_x = previous_spacing == -1 ? x : x + room - previous_spacing;
    ellipsis_x = std::min(ellipsis_x, x);
  } else {
    int32_t kept = count;
    int32_t kept_width = width;
    while (kept > 0 && kept_width > room) kept_width = view->GetTextRunWidth(text, --kept, flags);
    // Characters are dropped from the end until the rest fits the room, and the ellipsis follows
    // what is kept. If not even one fits, it takes the word's place at x.
    if (kept > 0) DrawWord(style, text, kept, x, baseline, flags);
    ellipsis_x = x + (kept > 0 ? kept_width : 0);
  }
  // Further words past the cut come through here as well, and the flag keeps them from drawing a
  // second ellipsis.
  if (ellipsisDone) return;
  ellipsisDone = 1;
  const uint32_t text_color = view->GetColor();
  // The ellipsis belongs to the block and takes its font, colour and shadows. The word's font and
  // colour are put back after it for the words that follow.
  block->ApplyFontToView(view);
  SetViewColor(TextColorOf(block));
  DrawWord(block, ELLIPSIS, 3, ellipsis_x, baseline, 0);
  style->ApplyFontToView(view);
  view->SetColor(text_color);
}

void PaintTraversal::DrawTextShadows(const ComputedStyle* style, int32_t x, int32_t y,
                                     const uni_char* text, int32_t count, int32_t flags) noexcept {
  const int32_t shadows = style->GetTextShadowCount();
  if (shadows <= 0) return;
  const uint32_t text_color = view->GetColor();
  for (int32_t i = 0; i < shadows; ++i) {
    TextShadow shadow;
    style->GetTextShadow(view, i, &shadow);
    SetViewColor(static_cast<int32_t>(shadow.color));
    const int32_t at_x = x + shadow.x;
    const int32_t at_y = y + shadow.y;
    if (shadow.blur <= 0) {
      view->DrawTextRun(at_x, at_y, text, count, flags);
      continue;
    }
    const int32_t radius = std::clamp(shadow.blur, BLUR_RADIUS_MIN, BLUR_RADIUS_MAX);
    const PixelRect area{at_x, at_y, view->GetTextRunWidth(text, count, flags),
                         view->GetFontAscent() + view->GetFontDescent()};
    // A nonzero result means that no layer was opened, so this shadow is left out and EndBlurLayer
    // must not be called.
    if (view->BeginBlurLayer(area, radius) != 0) continue;
    view->DrawTextRun(at_x, at_y, text, count, flags);
    view->EndBlurLayer();
  }
  view->SetColor(text_color);
}

int32_t PaintTraversal::DecorationThickness(int32_t size) const noexcept {
  // Size 16 gives 1 and size 48 gives 3; thickDecorations raises a thickness of 1 to 2 and leaves
  // larger ones alone.
  const int32_t thickness = size / 24 + 1;
  return thickness == 1 && thickDecorations ? 2 : thickness;
}

void PaintTraversal::DrawDecorations(CascadeNode* node, LineItem* line, int32_t start_x,
                                     int32_t width, int32_t background) noexcept {
  const ComputedStyle* style = StyleAt(node);
  if (!style) return;
  // An element that also draws its parent's decorations draws those first.
  if (style->layoutFlags & ComputedStyle::LAYOUT_DECORATION_INHERITED) {
    if (CascadeNode* parent = node->GetParentElementNode(); parent && parent != node) {
      // The parent draws over the same run and against the same background, in its own colours.
      // This comes before the visibility test, so a hidden element does not suppress its parent's
      // lines.
      DrawDecorations(parent, line, start_x, width, background);
    }
  }
  if (style->visibility != CSS_KW_VISIBLE) return;
  struct Decoration {
    uint16_t bit;
    int32_t passed_color;
  } decorations[] = {
      {ComputedStyle::DECORATION_OVERLINE, style->overlineColor},
      {ComputedStyle::DECORATION_LINE_THROUGH, style->lineThroughColor},
      {ComputedStyle::DECORATION_UNDERLINE, style->underlineColor},
  };
  int32_t bits = style->textDecoration;
  for (const Decoration& d : decorations) {
    // A colour passed for a line switches that line on, even when the element's own textDecoration
    // lacks it.
    if (d.passed_color != ComputedStyle::NO_COLOR) bits |= d.bit;
  }
  if (!(bits & (ComputedStyle::DECORATION_OVERLINE | ComputedStyle::DECORATION_LINE_THROUGH |
                ComputedStyle::DECORATION_UNDERLINE))) {
    return;
  }
  // Internal leading is taken out so the lines follow the glyphs' size: ascent 12, descent 4 and
  // leading 2 give 14.
  const int32_t size = static_cast<int16_t>(view->GetFontAscent() + view->GetFontDescent() -
                                            view->GetFontInternalLeading());
  const int32_t thickness = DecorationThickness(size);
  const int32_t baseline = runBaseline;
  const uint32_t text_color = view->GetColor();
  for (const Decoration& d : decorations) {
    if (!(bits & d.bit)) continue;
    int32_t y = 0;
    // For baseline 100 and size 14 the overline lies at 88, the line-through at 96 and the
    // underline at 101. The overline is kept from going above 0.
    if (d.bit == ComputedStyle::DECORATION_OVERLINE) y = std::max(baseline - 9 * size / 10, 0);
    if (d.bit == ComputedStyle::DECORATION_LINE_THROUGH) y = baseline - size / 3;
    if (d.bit == ComputedStyle::DECORATION_UNDERLINE) y = baseline + size / 9;
    // A line without a passed colour takes the text colour saved before the loop, not the view's
    // current one, which the previous line may have changed.
    int32_t color = d.passed_color != ComputedStyle::NO_COLOR ? d.passed_color
                                                              : static_cast<int32_t>(text_color);
    if (minContrast > 0 && background != ComputedStyle::NO_COLOR) {
      color = ContrastColor(color, background, minContrast);
    }
    SetViewColor(color);
    view->FillRect(PixelRect{start_x, y, width, thickness});
  }
  view->SetColor(text_color);
}
