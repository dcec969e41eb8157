// One element's computed style: reset from the parent, HTML presets and
// defaults, the element's style items in order, then the fix-ups.
#include <algorithm>
#include <cmath>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/render_mode.h"
#include "core/layout/cascade/style_fixups.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_extras.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/length_resolution.h"
#include "core/style/computed/style_item.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_values.h"
#include "core/style/computed/svg_presentation.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/fonts/font_face_registry.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/module/style_module.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/values/css_value_tables.h"
#include "core/xml/xml_ns_registry.h"

namespace {

using CS = ComputedStyle;
using Slot = SpecifiedUnits::Slot;

constexpr int32_t I16_MIN = -32768;
constexpr int32_t I16_MAX = 32767;
// One above the smallest 32-bit number, which top, bottom and height keep as their mark for auto.
// A length clamped to this range can't be taken for auto.
constexpr int32_t I32_MIN = -2147483647;
constexpr int32_t I32_MAX = 2147483647;
constexpr uint16_t UNIT_KEYWORD = SpecifiedUnits::SPECIFIED_UNIT_KEYWORD;
constexpr uint16_t UNIT_PERCENT = 257;

// Keyword tables of the packed types; 4 is inherit.
constexpr int16_t TEXT_ALIGNS[] = {65, 66, 64, 67, 4, 113};
// Indexes 4 and 5 give the same codes as 1 and 2; Box reads them as a float that came from an
// attribute.
constexpr int16_t FLOATS[] = {1, 65, 66, 4, 65, 66};
constexpr int16_t DISPLAYS[] = {1,  48, 49, 63, 50, 51, 52, 0,  53, 54,
                                55, 57, 58, 59, 56, 62, 60, 61, 47, 4};
constexpr int16_t VISIBILITIES[] = {260, 148, 5, 4};
// Index 5 means not given and is tested before the lookup, so its 0 merely fills the place before
// the last code.
constexpr int16_t WHITE_SPACES[] = {14, 17, 9, 158, 4, 0, 159};
constexpr int16_t CLEARS[] = {1, 65, 66, 11, 4};
constexpr int16_t POSITIONS[] = {31, 13, 10, 3, 4};
constexpr int16_t BOX_SIZINGS[] = {161, 160, 4};
constexpr int16_t VERTICAL_ALIGNS[] = {80, 68, 69, 81, 82, 83, 84, 85, 4};
constexpr int16_t BORDER_STYLES[] = {4, 1, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157};
constexpr int16_t TABLE_LAYOUTS[] = {12, 3, 4};
constexpr int16_t CAPTION_SIDES[] = {68, 69, 65, 66, 4};
constexpr int16_t BORDER_COLLAPSES[] = {5, 6, 4};
constexpr int16_t EMPTY_CELLS[] = {8, 7, 4};
constexpr int16_t DIRECTIONS[] = {184, 185, 4};
constexpr int16_t UNICODE_BIDIS[] = {14, 261, 262, 4};
constexpr int16_t LIST_POSITIONS[] = {104, 105, 4};
constexpr int16_t LIST_TYPES[] = {4,   96,  97,  98,  99,  352, 363, 353, 354, 357, 355, 360,
                                  356, 361, 362, 358, 359, 364, 365, 366, 367, 368, 1};
constexpr int16_t OVERFLOWS[] = {260, 148, 2, 12, 4};
constexpr int16_t ATTACHMENTS[] = {4, 2, 3};
constexpr int16_t REPEATS[] = {4, 140, 141, 142, 143};
constexpr int16_t PAGE_BREAKS[] = {4, 12, 38, 39, 65, 66};
constexpr int16_t MARQUEE_STYLES[] = {2, 512, 513};
constexpr int16_t MARQUEE_DIRS[] = {128, 129, 164, 165};
constexpr int16_t MARQUEE_DELAYS[] = {150, 85, 40};

// An index past the table returns false and leaves *out alone. Callers rely on this to keep the
// style's value when an item carries a number outside the table.
template <size_t N>
bool Pick(const int16_t (&table)[N], uint32_t index, int16_t* out) noexcept {
  if (index >= N) return false;
  *out = table[index];
  return true;
}

bool IsHtmlType(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

// Takes 64 bits so that products are clamped before they are narrowed: a font size of 3000 px in
// sixteenths is 48000 and is stored as 32767.
int16_t Clamp16(int64_t value, int64_t low = I16_MIN, int64_t high = I16_MAX) noexcept {
  return static_cast<int16_t>(value < low ? low : value > high ? high : value);
}

// The padding box size a length and its two paddings and borders give:
// border-box sizing takes the borders off, down to the paddings.
int32_t PaddingBoxSize(const CS* s, int64_t size, int32_t padding_a, int32_t padding_b,
                       int32_t borders) noexcept {
  // With size 100, paddings of 10 and 10 and borders of 4 in sum, content-box sizing gives 120 and
  // border-box 96. A border-box size of 15 gives 20, because the paddings can't be squeezed.
  // Negative paddings count as 0.
  const int64_t paddings = std::max<int32_t>(padding_a, 0) + std::max<int32_t>(padding_b, 0);
  size = s->boxSizing == CSS_KW_BORDER_BOX ? std::max(size - borders, paddings) : size + paddings;
  return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
}

// The padding box height a positioned box's own style gives it, which the
// boxes it holds take before its box is made; none when the height follows
// the content or a percentage.
bool GivenPaddingHeight(const CS* s, int32_t* out) noexcept {
  // Auto, the content and skin sizes and percentages are stored as negative numbers (see
  // StyleComputer::Height), so a negative value is no length that could be used before layout.
  if (s->height < 0) return false;
  *out = PaddingBoxSize(s, s->height, s->paddingTop, s->paddingBottom,
                        content_extras::Border(s->borderTopWidth, s->borderTopStyle) +
                            content_extras::Border(s->borderBottomWidth, s->borderBottomStyle));
  return true;
}

// The padding box width a style gives in a length, as GivenPaddingHeight.
bool GivenPaddingWidth(const CS* s, int32_t* out) noexcept {
  // Width uses the same signs as height: a length is 0 or more, while auto and the other special
  // sizes are negative.
  if (s->width < 0) return false;
  *out = PaddingBoxSize(s, s->width, s->paddingLeft, s->paddingRight,
                        content_extras::Border(s->borderLeftWidth, s->borderLeftStyle) +
                            content_extras::Border(s->borderRightWidth, s->borderRightStyle));
  return true;
}

// Decodes one element's items into its style.
class StyleComputer {
 public:
  // The unit record's pointer is taken here once, so the style must have been reset, and its unit
  // record created if units are kept, before the computer is built. The computation is held by
  // reference and has to outlive the computer.
  StyleComputer(CS* style, MarkupNode* element, const CS* parent, MarkupDocState* state,
                StyleDocumentView* view, const StyleComputation& computation) noexcept
      : s_(style), e_(element), p_(parent), state_(state), view_(view), c_(computation) {
    units_ = style->specifiedUnits;
  }

  Status Apply(const StyleItem& item) noexcept;
  // Steps 5 and 6 of the font size once the items are through.
  void FinishFontSize() noexcept;
  // A size that follows a size keyword, in the family the items left.
  void FollowFontKeyword() noexcept;

 private:
  // Null when the style keeps no specified units, which is the usual sign in this class that
  // values are to be resolved to pixels.
  uint16_t* U(Slot slot) noexcept { return units_ ? &units_->units[slot] : nullptr; }
  void SetUnit(Slot slot, uint16_t unit) noexcept {
    if (units_) units_->units[slot] = unit;
  }
  void InheritUnit(Slot slot) noexcept {
    if (units_ && p_ && p_->specifiedUnits) units_->units[slot] = p_->specifiedUnits->units[slot];
  }
  // Font-relative units are resolved with the font size the style has at this moment. A length
  // item applied before the element's font item would therefore be computed from the size set up
  // earlier.
  int32_t Resolve(uint32_t unit, int32_t value, bool percent, bool hundredths, int32_t base,
                  bool horizontal, int32_t low, int32_t high, Slot slot) noexcept {
    return ResolveStyleLength(static_cast<int32_t>(unit), value, percent, hundredths, s_->fontSize,
                              base, horizontal, low, high, view_, U(slot));
  }
  int32_t CbW() const noexcept { return s_->containingBlockWidth; }
  int32_t CbH() const noexcept { return s_->containingBlockHeight; }

  void Box(const StyleItem& item) noexcept;
  void Font(const StyleItem& item) noexcept;
  void Color(const StyleItem& item) noexcept;
  void Horizontal(int32_t which, uint32_t unit, int32_t value, bool percent, bool hundredths,
                  bool inherit, bool is_auto) noexcept;
  void Vertical(int32_t which, uint32_t unit, int32_t value, bool percent, bool hundredths,
                bool inherit, bool is_auto) noexcept;
  void LineHeightAlign(const StyleItem& item) noexcept;
  // side: 0 left, 1 top, 2 right, 3 bottom.
  void Margin(int32_t side, int32_t value, uint32_t unit, bool percent, bool hundredths,
              bool attribute, bool quirks, bool reserved_inherit, bool reserved_auto,
              bool single_form) noexcept;
  void Padding(int32_t side, int32_t value, uint32_t unit, bool percent, bool hundredths,
               bool inherit) noexcept;
  void BorderWidth(int32_t side, int32_t value, uint32_t unit, bool percent, bool hundredths,
                   bool inherit) noexcept;
  void BorderSide(int32_t side, uint32_t word) noexcept;
  void Width(int32_t value, uint32_t unit, bool percent, bool hundredths, int32_t marker,
             bool paired) noexcept;
  void Height(int32_t value, uint32_t unit, bool percent, bool hundredths, int32_t marker,
              bool paired) noexcept;
  void MinMax(int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths,
              int32_t marker) noexcept;
  void TextTable(const StyleItem& item) noexcept;
  void BackgroundPosition(bool x, int32_t value, uint32_t unit, bool percent, bool hundredths,
                          bool inherit) noexcept;
  void BackgroundSize(bool x, int32_t value, uint32_t unit, bool percent, bool hundredths,
                      bool is_auto) noexcept;
  void Clip(const StyleItem& item) noexcept;
  void FontSize(const StyleItem& item) noexcept;

  // A group of lengths unpacked into (value, unit, percent, hundredths).
  template <class Fn>
  void Pair(const StyleItem& item, Fn fn) noexcept {
    // Both halves are handed on, even when one was not given. The callback has to sort out the
    // reserved numbers itself, which the callers in Apply do with pair_marker.
    uint32_t word = item.Value();
    fn(0, PairFirst(word), PairFirstUnit(word), (item.flags & STYLE_PAIR_FLAG_FIRST_PERCENT) != 0,
       (item.flags & STYLE_PAIR_FLAG_FIRST_HUNDREDTHS) != 0);
    fn(1, PairSecond(word), PairSecondUnit(word),
       (item.flags & STYLE_PAIR_FLAG_SECOND_PERCENT) != 0,
       (item.flags & STYLE_PAIR_FLAG_SECOND_HUNDREDTHS) != 0);
  }

  // The style being filled. Inherited values and defaults are already in it, so an item that gives
  // nothing for a property leaves the right value behind.
  CS* s_;
  MarkupNode* e_;
  // Null when there is no parent level with a part. Each inherit case then either keeps the
  // current value or falls back to a fixed one.
  const CS* p_;
  MarkupDocState* state_;
  StyleDocumentView* view_;
  const StyleComputation& c_;
  SpecifiedUnits* units_ = nullptr;
  // The font item already set fontSize (kept units).
  bool font_size_done_ = false;
  // The last font size given was an explicit 0.
  bool explicit_zero_ = false;
  // The font item gave a size that follows a size keyword.
  bool size_follows_keyword_ = false;
  // Top and bottom given as a pair resolve as horizontal lengths.
  bool paired_vertical_ = false;
};

// Each field of the packed word stands alone, and a field that was not given leaves its property
// untouched. The containing block is chosen at the end, because it depends on the position read
// just before. Offsets, margins and sizes in later items are resolved against the block stored
// here, so the box item has to come before them.
void StyleComputer::Box(const StyleItem& item) noexcept {
  uint32_t v = item.Value();
  uint32_t lines = BOX_DECORATION_LINES.Get(v);
  // Inherit wins over given lines. Lines that are given as 0 clear the decoration, which differs
  // from a word that gives none and keeps what is there.
  if (BOX_DECORATION_INHERIT.Get(v)) {
    if (p_) s_->textDecoration = p_->textDecoration;
  } else if (BOX_DECORATION_GIVEN.Get(v)) {
    s_->textDecoration = static_cast<uint16_t>(lines);
  }
  uint32_t align = BOX_TEXT_ALIGN.Get(v);
  if (align != 6 && align < 6) {
    // Any alignment given here first resets blockAlign, so an alignment kept from earlier does not
    // survive a later item.
    s_->blockAlign = 1;
    int16_t code = TEXT_ALIGNS[align];
    if (code == 4) {
      if (p_) s_->textAlign = p_->textAlign;
    } else {
      // Code 113 is stored as 65. Only values that are given, not inherited ones, set the two
      // flags below.
      if (code == 113) code = 65;
      s_->textAlign = code;
      s_->layoutFlags |= CS::LAYOUT_TEXT_ALIGN_SET | CS::LAYOUT_ROW_TEXT_ALIGN_SET;
      // The alignment reaches blockAlign only when one of flag bits 1 to 8 is set and the element
      // is one of those listed. Otherwise blockAlign keeps the 1 stored above, and only textAlign
      // changes.
      if ((item.flags & 0x1FE) &&
          (IsHtmlType(e_, HTML_ELEMENT_P) || IsHtmlType(e_, HTML_ELEMENT_TH) ||
           IsHtmlType(e_, HTML_ELEMENT_TR) || IsHtmlType(e_, HTML_ELEMENT_TD) ||
           IsHtmlType(e_, HTML_ELEMENT_DIV) || IsHtmlType(e_, HTML_ELEMENT_TBODY) ||
           IsHtmlType(e_, HTML_ELEMENT_TFOOT) || IsHtmlType(e_, HTML_ELEMENT_THEAD) ||
           IsHtmlType(e_, HTML_ELEMENT_CENTER)))
        s_->blockAlign = code;
    }
  }
  uint32_t fl = BOX_FLOAT.Get(v);
  int16_t code = 0;
  if (fl != 6 && Pick(FLOATS, fl, &code)) {
    if (code == 4) {
      if (p_) s_->cssFloat = p_->cssFloat;
    } else {
      s_->cssFloat = code;
    }
    // A later float that is not from an attribute has to take the mark away again, so both cases
    // write the flag.
    if (fl == 4 || fl == 5)
      s_->layoutFlags |= CS::LAYOUT_FLOAT_FROM_ATTRIBUTE;
    else
      s_->layoutFlags &= ~CS::LAYOUT_FLOAT_FROM_ATTRIBUTE;
  }
  // From here on, inherit without a parent falls back to a fixed code for each property, for
  // example 48 for display and 31, static, for position.
  uint32_t display = BOX_DISPLAY.Get(v);
  if (display != 20 && Pick(DISPLAYS, display, &code))
    s_->display = code == 4 ? (p_ ? p_->display : 48) : code;
  uint32_t visibility = BOX_VISIBILITY.Get(v);
  if (visibility != 4 && Pick(VISIBILITIES, visibility, &code))
    s_->visibility = code == 4 ? (p_ ? p_->visibility : 260) : code;
  uint32_t white = BOX_WHITE_SPACE.Get(v);
  if (white != 5 && Pick(WHITE_SPACES, white, &code))
    s_->whiteSpace = code == 4 ? (p_ ? p_->whiteSpace : 14) : code;
  uint32_t clear = BOX_CLEAR.Get(v);
  if (clear != 5 && Pick(CLEARS, clear, &code)) s_->clear = code == 4 ? (p_ ? p_->clear : 1) : code;
  uint32_t position = BOX_POSITION.Get(v);
  if (position != 5 && Pick(POSITIONS, position, &code))
    s_->position = code == 4 ? (p_ ? p_->position : 31) : code;
  uint32_t sizing = BOX_BOX_SIZING.Get(v);
  if (sizing != 3 && Pick(BOX_SIZINGS, sizing, &code))
    s_->boxSizing = code == 4 ? (p_ ? p_->boxSizing : 161) : code;

  // A float positioned absolutely or fixed loses its float in the fix-ups
  // and is laid out as a positioned box: its offsets and percentages take
  // the same containing block as any positioned box's.
  if (s_->position == 10 || s_->position == 3) {
    // A fixed box takes the viewport. Without a host or a page layout state, the size that
    // ComputeStyle put in before the items stays in force.
    if (s_->position == 3) {
      int32_t width = 0;
      int32_t height = 0;
      CascadeChainHost* host = CascadeChainHost::Current();
      if (host && host->GetViewportSize(state_, &width, &height)) {
        s_->containingBlockWidth = width;
        s_->containingBlockHeight = height;
      }
    } else if (CascadeBoxes* boxes = CascadeBoxes::Current(); boxes && c_.parent_node) {
      bool found = false;
      // Width and height may come from different levels. A boxless relative ancestor that gives a
      // width of 300 but no height supplies the 300; the walk then goes on upwards for the height
      // alone, and this mark keeps the 300 from being overwritten.
      bool width_given = false;
      for (CascadeNode* node = c_.parent_node; node; node = node->Previous()) {
        MarkupNode* level = node->Element();
        LayoutNode* box = level ? level->GetLayoutBox() : nullptr;
        const CS* held = node->Style();
        // A positioned ancestor styled before its first layout has no box
        // yet, but is the containing block all the same: a height its style
        // gives is its height already (an inline's is not its height).
        // Passed over, the offsets would take the view's height, and the
        // reach placed by them a scroller's bar.
        if (!box && node->Part() && held && level && level->Type() != 0 &&
            held->display != CSS_KW_INLINE &&
            (held->position == CSS_KW_RELATIVE || held->position == CSS_KW_ABSOLUTE ||
             held->position == CSS_KW_FIXED)) {
          int32_t given = 0;
          // So is a width it gives: taken from the view instead, the
          // percentages of the box's margins and offsets place its reach
          // where it will not stay, and a scroller around keeps the bar
          // that reach asked for.
          if (!width_given && GivenPaddingWidth(held, &given)) {
            s_->containingBlockWidth = given;
            width_given = true;
          }
          if (GivenPaddingHeight(held, &given)) {
            // A block that sizes to fit has no width until its first
            // layout: taken from the room around, the percentages of the
            // box's margins place its reach far past where it stays, and
            // a scroller around keeps the bar that reach asked for.
            if (!width_given && held->IsShrinkToFit(0)) s_->containingBlockWidth = 0;
            // A given height ends the walk even when no width was found. The containing width is
            // then the one already in the style, or the 0 set above for a box that sizes to fit.
            s_->containingBlockHeight = given;
            found = true;
            break;
          }
        }
        if (!box || !node->Part() || !boxes->IsPositioned(box)) continue;
        // Brings the border box down to the padding box: a box 200 wide with side borders of 1
        // gives 198, and a shown bar 17 wide on its right leaves 181.
        int32_t width = boxes->GetWidth(box) - held->borderLeftWidth - held->borderRightWidth;
        int32_t height = boxes->GetHeight(box) - held->borderTopWidth - held->borderBottomWidth;
        // A scroller's bars lie outside its padding box, as the layout that
        // places the box against it leaves them; a bar taller than the box
        // leaves it no height.
        if (const ScrollableContent* scroller = box->GetScrollableContent()) {
          height = std::max(0, height - scroller->ShownBarHeight());
          if (!scroller->VerticalBarOnLeft()) width -= scroller->ShownBarWidth();
        }
        if (level->Type() == 0) {
          // The document's own box gives the width; the height is the view's.
          if (!width_given) s_->containingBlockWidth = width;
          // The mark found stays false here, so the view's height is taken after the loop.
          break;
        }
        // For an inline box the paddings come off as well, which leaves the size of its content.
        // An inline block is measured like a block.
        if (boxes->IsInlineBox(box) && !boxes->IsInlineBlockBox(box)) {
          width -= held->paddingLeft + held->paddingRight;
          height -= held->paddingTop + held->paddingBottom;
        }
        if (!width_given) s_->containingBlockWidth = width;
        s_->containingBlockHeight = height;
        found = true;
        break;
      }
      // Without a positioned ancestor below the document, offsets take
      // their heights from the view, as the box does in layout.
      int32_t view_width = 0;
      int32_t height = 0;
      CascadeChainHost* host = CascadeChainHost::Current();
      // An ancestor that supplied a height is left alone; the view only fills in when the walk
      // found none. The view's width is read but not used.
      if (!found && host && host->GetViewportSize(state_, &view_width, &height)) {
        s_->containingBlockHeight = height;
      }
    }
  }
}

// Works in fontSizeFixed, which counts sixteenths of a pixel, so that fractions are not lost from
// level to level: 90% of 16 px is 230 sixteenths, and a child scales the 230, not a rounded 14. It
// also keeps keywordFontSize, the size the keyword alone would give, for FollowFontKeyword. Except
// where units are kept, the pixel size is written later, by FinishFontSize.
void StyleComputer::FontSize(const StyleItem& item) noexcept {
  uint32_t v = item.Value();
  uint32_t size = FONT_SIZE.Get(v);
  if (size == STYLE_FONT_SIZE_NOT_GIVEN) return;
  int32_t parent_fixed = p_ ? p_->fontSizeFixed : s_->fontSizeFixed;
  if (size == STYLE_FONT_SIZE_INHERIT) {
    // When units are kept, the parent's value and its unit are taken over as they stand, and the
    // pixel steps that follow are switched off for this element.
    if (units_ && p_) {
      s_->fontSize = p_->fontSize;
      InheritUnit(SpecifiedUnits::FONT_SIZE);
      font_size_done_ = true;
      return;
    }
    s_->fontSizeFixed = static_cast<int16_t>(parent_fixed);
    s_->keywordFontSize = p_ ? p_->keywordFontSize : 0;
    s_->fontSizeStep = p_ ? p_->fontSizeStep : 0;
    // A parent size that came from a keyword keeps following it here, so that a change of family
    // on this element can still rescale it.
    size_follows_keyword_ = s_->keywordFontSize > 0;
    return;
  }
  const int32_t parent_keyword = p_ ? p_->keywordFontSize : s_->keywordFontSize;
  if (size == STYLE_FONT_SIZE_LARGER || size == STYLE_FONT_SIZE_SMALLER) {
    bool larger = size == STYLE_FONT_SIZE_LARGER;
    // With kept units the field holds a keyword code instead of a size, and the unit slot tells
    // readers so.
    if (units_) {
      s_->fontSize = larger ? 135 : 136;
      SetUnit(SpecifiedUnits::FONT_SIZE, UNIT_KEYWORD);
      font_size_done_ = true;
      return;
    }
    // From 16 px, which is 256, larger gives 307 and so 19 px, and smaller gives 204 and so 13 px.
    s_->fontSizeFixed = Clamp16(static_cast<int64_t>(parent_fixed * (larger ? 1.2 : 0.8)));
    // The keyword size is scaled by the same factor, so the monospace ratio can still be applied
    // to it. The step is dropped, because a scaled size no longer matches a row of the keyword
    // tables.
    s_->keywordFontSize = parent_keyword > 0
                              ? Clamp16(static_cast<int64_t>(parent_keyword * (larger ? 1.2 : 0.8)))
                              : 0;
    s_->fontSizeStep = 0;
    size_follows_keyword_ = s_->keywordFontSize > 0;
    return;
  }
  const bool from_attribute = (item.flags & FONT_FLAG_SIZE_FROM_ATTRIBUTE) != 0;
  const bool monospace_element =
      IsHtmlType(e_, HTML_ELEMENT_TT) || IsHtmlType(e_, HTML_ELEMENT_PRE) ||
      IsHtmlType(e_, HTML_ELEMENT_KBD) || IsHtmlType(e_, HTML_ELEMENT_XMP) ||
      IsHtmlType(e_, HTML_ELEMENT_CODE) || IsHtmlType(e_, HTML_ELEMENT_SAMP) ||
      IsHtmlType(e_, HTML_ELEMENT_LISTING) || IsHtmlType(e_, HTML_ELEMENT_PLAINTEXT);
  // Under a size that follows a keyword, the monospace elements' smaller
  // default comes from their family instead (FollowFontKeyword), so that
  // an author's other family keeps the size.
  if (from_attribute && monospace_element && p_ && parent_keyword > 0 && !units_) return;
  // The size these elements get from an attribute-level default gives way to a size that was set
  // explicitly on an ancestor, as the parent's flag shows. Without this test, such a default would
  // replace the inherited size.
  bool keep_inherited =
      from_attribute && p_ && (p_->layoutFlags & CS::LAYOUT_FONT_SIZE_SET) && monospace_element;
  if (!keep_inherited) {
    uint32_t unit = FONT_SIZE_UNIT.Get(v);
    uint32_t hundredths = FONT_FLAG_SIZE_HUNDREDTHS.Get(item.flags);
    bool percent = (item.flags & FONT_FLAG_SIZE_PERCENT) != 0;
    bool with_hundredths = hundredths != 0;
    // Whole part and hundredths are joined into one number: 1.25em arrives as 1 and 25 and becomes
    // 125, marked as hundredths.
    int32_t number = with_hundredths
                         ? static_cast<int32_t>(size) * 100 + static_cast<int32_t>(hundredths)
                         : static_cast<int32_t>(size);
    // Relative sizes are resolved against the parent's sixteenths and so come out in sixteenths.
    // Other sizes come out in pixels and are multiplied by 16 below. Both 150% of 16 px and a
    // plain 24px end as 384.
    bool relative = percent || unit == STYLE_UNIT_EM || unit == STYLE_UNIT_EX;
    int32_t resolved =
        ResolveStyleLength(static_cast<int32_t>(unit), number, percent, with_hundredths,
                           parent_fixed, parent_fixed, false, I16_MIN, I16_MAX, view_, nullptr);
    if (unit == STYLE_UNIT_EM || unit == STYLE_UNIT_EX)
      s_->layoutFlags |= CS::LAYOUT_FONT_SIZE_RELATIVE;
    s_->layoutFlags |= CS::LAYOUT_FONT_SIZE_SET;
    s_->fontSizeFixed = relative ? Clamp16(resolved) : Clamp16(int64_t(resolved) * 16);
    // A size of 0 is taken as meant: it is exempt from the minimum and maximum at the end and does
    // not follow a keyword.
    explicit_zero_ = size == 0;
    s_->fontSizeStep = 0;
    // A keyword starts a new keyword size and remembers its table row. A relative size scales the
    // parent's keyword size, if there is one. Any other size, such as a length, ends the link to
    // the keyword by storing 0.
    if (item.flags & FONT_FLAG_SIZE_KEYWORD) {
      s_->keywordFontSize = s_->fontSizeFixed;
      s_->fontSizeStep = static_cast<uint8_t>(FONT_FLAG_SIZE_KEYWORD_STEP.Get(item.flags));
    } else if (relative && !from_attribute && parent_keyword > 0) {
      s_->keywordFontSize = Clamp16(ResolveStyleLength(
          static_cast<int32_t>(unit), number, percent, with_hundredths, parent_keyword,
          parent_keyword, false, I16_MIN, I16_MAX, view_, nullptr));
    } else {
      s_->keywordFontSize = 0;
    }
    size_follows_keyword_ = s_->keywordFontSize > 0 && !explicit_zero_;
    // With kept units the rounded pixels are written at once and the function is left before the
    // limits are applied.
    if (units_) {
      int32_t px = s_->fontSizeFixed / 16 + ((s_->fontSizeFixed & 8) ? 1 : 0);
      s_->fontSize = static_cast<int16_t>(px);
      SetUnit(SpecifiedUnits::FONT_SIZE, SpecifiedUnits::SPECIFIED_UNIT_PX);
      font_size_done_ = true;
      return;
    }
  }
  // The SVG object gets the size before the limits below are applied to it. FollowFontKeyword
  // passes it a new size if the family changes it.
  if (s_->svgProperties)
    s_->svgProperties->SetFontSize(s_->fontSizeFixed / 16 + ((s_->fontSizeFixed & 8) ? 1 : 0));
  if (!explicit_zero_) {
    int32_t minimum = 0;
    int32_t maximum = 0;
    ReadFontSizeLimits(&minimum, &maximum);
    // The limits are in pixels and the size in sixteenths: a minimum of 9 becomes 144.
    s_->fontSizeFixed = Clamp16(s_->fontSizeFixed, int64_t(16) * minimum, int64_t(16) * maximum);
  }
}

// Turns the sixteenths into the pixel size that lengths use. It runs before the items when a
// render mode sizes fonts, after each item with a font size or face, and once at the end, so that
// lengths applied in between find a finished size. fontSize is rebuilt from fontSizeFixed on each
// call.
void StyleComputer::FinishFontSize() noexcept {
  if (font_size_done_) return;
  int32_t fixed = s_->fontSizeFixed;
  // Rounds to the nearest pixel, halves upwards, by testing the bit worth 8 sixteenths: 200 gives
  // 13 and 199 gives 12.
  s_->fontSize = static_cast<int16_t>(fixed / 16 + ((fixed & 8) ? 1 : 0));
  // The rounded size is stored first because the render mode's step works on the style itself.
  if (c_.sizing_kind != RENDER_FONT_OFF) {
    RenderModeSettings settings =
        RenderModeSettings::Read(RenderModeState{c_.render_mode, !c_.adapting});
    ApplyRenderModeFontSize(s_, e_, p_, settings.current, settings.upper, c_.sizing_kind,
                            c_.band_percent);
  }
}

// Scales a keyword-based size to the family in effect. It starts from keywordFontSize each time,
// not from the last result, so it can run after every font or face item without shrinking the size
// twice, and going back from monospace to another family restores the full size.
void StyleComputer::FollowFontKeyword() noexcept {
  const int32_t keyword = s_->keywordFontSize;
  if (units_ || keyword <= 0) return;
  // A size the items did not give follows the keyword only while it is
  // still the parent's.
  if (!size_follows_keyword_ &&
      !(p_ && s_->fontSizeFixed == p_->fontSizeFixed && keyword == p_->keywordFontSize))
    return;
  int64_t wanted = keyword;
  if (s_->monospaceFamily) {
    // The generic monospace family's medium is 13px where the others' is
    // 16px; its keywords step from that by their own table, a scaled one
    // by the medium's ratio.
    static constexpr int32_t kProportional[8] = {9, 10, 13, 16, 18, 24, 32, 48};
    static constexpr int32_t kMonospace[8] = {9, 10, 12, 13, 16, 20, 26, 39};
    // A step picks the same row in both tables, and half the divisor is added to round. Step 4
    // with 16 px: (256 * 13 + 8) / 16 is 208, which is 13 px. A size without a step uses 13 to 16:
    // larger than medium, 307, becomes 249 and so 16 px.
    const int32_t step = s_->fontSizeStep;
    if (step >= 1 && step <= 8)
      wanted = (int64_t{keyword} * kMonospace[step - 1] + kProportional[step - 1] / 2) /
               kProportional[step - 1];
    else
      wanted = (int64_t{keyword} * 13 + 8) / 16;
  }
  int32_t minimum = 0;
  int32_t maximum = 0;
  ReadFontSizeLimits(&minimum, &maximum);
  wanted = Clamp16(wanted, int64_t(16) * minimum, int64_t(16) * maximum);
  // Nothing changed, so the SVG object keeps the size it was given before.
  if (wanted == s_->fontSizeFixed) return;
  s_->fontSizeFixed = static_cast<int16_t>(wanted);
  if (s_->svgProperties)
    s_->svgProperties->SetFontSize(s_->fontSizeFixed / 16 + ((s_->fontSizeFixed & 8) ? 1 : 0));
}

// Weight, style and variant are taken first, the size last. A bolder or lighter step uses the face
// number the style holds at that moment; a face item applied later does not step the weight again.
void StyleComputer::Font(const StyleItem& item) noexcept {
  uint32_t v = item.Value();
  uint32_t weight = FONT_WEIGHT.Get(v);
  if (weight == 0) {
    if (p_) s_->fontWeight = p_->fontWeight;
    InheritUnit(SpecifiedUnits::FONT_WEIGHT);
  } else if (weight <= 9) {
    s_->fontWeight = static_cast<int16_t>(weight);
    SetUnit(SpecifiedUnits::FONT_WEIGHT, 256);
  } else if (weight == 10 || weight == 11) {
    // The step starts from the weight in the style, which is the inherited one unless an earlier
    // item changed it. The registry decides when there is one; otherwise the weight moves by 3 and
    // is held within 1 to 9, so 4 becomes 7 and 8 becomes 9.
    int32_t stepped = s_->fontWeight + (weight == 10 ? 3 : -3);
    FontsModule* fonts = FontsModule::Active();
    if (fonts && fonts->Registry())
      stepped = fonts->Registry()->StepWeight(s_->fontNumber, s_->fontWeight, weight == 10);
    s_->fontWeight = Clamp16(stepped, 1, 9);
    SetUnit(SpecifiedUnits::FONT_WEIGHT, UNIT_KEYWORD);
  } else if (weight == 12 || weight == 13) {
    s_->fontWeight = weight == 12 ? 7 : 4;
    SetUnit(SpecifiedUnits::FONT_WEIGHT, UNIT_KEYWORD);
  }
  // Numbers 2 and 3 share one stored value, 2, so the difference between them is not kept.
  uint32_t font_style = FONT_STYLE.Get(v);
  if (font_style == 0) {
    if (p_) s_->fontStyle = p_->fontStyle;
  } else if (font_style <= 3) {
    s_->fontStyle = font_style == 1 ? 1 : 2;
  }
  uint32_t variant = FONT_VARIANT.Get(v);
  if (variant == 0) {
    if (p_) s_->fontVariant = p_->fontVariant;
  } else if (variant < 3) {
    s_->fontVariant = variant == 1 ? 14 : 27;
  }
  FontSize(item);
  // An item without a size must leave the size steps alone, since the face that decides between
  // the two keyword tables may still follow.
  if (FONT_SIZE.Get(v) != STYLE_FONT_SIZE_NOT_GIVEN) {
    FollowFontKeyword();
    FinishFontSize();
  }
}

// The upper 4 bits of the word are no part of the colour and are masked off. A word without a
// colour returns before the decoration step below, so that step runs just for a colour that was
// given or inherited.
void StyleComputer::Color(const StyleItem& item) noexcept {
  uint32_t color = item.Value() & 0x0FFFFFFFu;
  if (color == STYLE_COLOR_INHERIT) {
    if (p_) s_->color = p_->color;
  } else if (color != STYLE_COLOR_NOT_GIVEN) {
    s_->color = color;
  } else {
    return;
  }
  // The whole flag byte has to match, not merely contain the bit. Each line that has a colour then
  // becomes the element's own decoration and the inherited mark is dropped.
  if (((item.flags >> 1) & 0xFF) == (COLOR_FLAG_FONT_ELEMENT_QUIRKS >> 1)) {
    if (s_->overlineColor != -1) s_->textDecoration |= CS::DECORATION_OVERLINE;
    if (s_->lineThroughColor != -1) s_->textDecoration |= CS::DECORATION_LINE_THROUGH;
    if (s_->underlineColor != -1) s_->textDecoration |= CS::DECORATION_UNDERLINE;
    s_->layoutFlags &= ~CS::LAYOUT_DECORATION_INHERITED;
  }
}

// which: 0 left, 1 right.
void StyleComputer::Horizontal(int32_t which, uint32_t unit, int32_t value, bool percent,
                               bool hundredths, bool inherit, bool is_auto) noexcept {
  // Auto is -32768 and lengths are clamped to -32767 and above, so the two can't be confused. The
  // field is 16 bits wide, unlike top and bottom.
  int16_t* field = which == 0 ? &s_->left : &s_->right;
  Slot slot = which == 0 ? SpecifiedUnits::LEFT : SpecifiedUnits::RIGHT;
  if (inherit) {
    if (p_) *field = which == 0 ? p_->left : p_->right;
    InheritUnit(slot);
    // The parent's value is already resolved. If it came from a width percentage, this style
    // depends on that width too and has to carry the same flag.
    if (p_) s_->layoutFlags |= p_->layoutFlags & CS::LAYOUT_DEPENDS_ON_WIDTH;
    return;
  }
  if (is_auto) {
    *field = -32768;
    return;
  }
  *field = Clamp16(Resolve(unit, value, percent, hundredths, CbW(), true, -32767, 32767, slot));
  // A percentage has been turned into pixels by now; the flags are what remains to tell that the
  // result depends on the containing width.
  if (percent) s_->layoutFlags |= which == 0 ? 0x408000u : 0x400000u;
}

// As Horizontal, but in 32 bits, with the smallest 32-bit number for auto. While paired_vertical_
// is set, the length is resolved as a horizontal one, though still against the containing height.
void StyleComputer::Vertical(int32_t which, uint32_t unit, int32_t value, bool percent,
                             bool hundredths, bool inherit, bool is_auto) noexcept {
  int32_t* field = which == 0 ? &s_->top : &s_->bottom;
  Slot slot = which == 0 ? SpecifiedUnits::TOP : SpecifiedUnits::BOTTOM;
  if (inherit) {
    if (p_) *field = which == 0 ? p_->top : p_->bottom;
    InheritUnit(slot);
    if (p_) s_->layoutFlags |= p_->layoutFlags & CS::LAYOUT_DEPENDS_ON_HEIGHT;
    return;
  }
  if (is_auto) {
    *field = INT32_MIN;
    return;
  }
  *field =
      Resolve(unit, value, percent, hundredths, CbH(), paired_vertical_, I32_MIN, I32_MAX, slot);
  if (percent) s_->layoutFlags |= CS::LAYOUT_DEPENDS_ON_HEIGHT;
}

// The first half is the line height, the second the vertical alignment. They are handled in this
// order because an alignment given as a length or percentage is resolved against the line height
// just stored.
void StyleComputer::LineHeightAlign(const StyleItem& item) noexcept {
  uint32_t word = item.Value();
  int32_t first = PairFirst(word);
  uint32_t first_unit = PairFirstUnit(word);
  bool first_percent = (item.flags & STYLE_PAIR_FLAG_FIRST_PERCENT) != 0;
  bool first_hundredths = (item.flags & STYLE_PAIR_FLAG_FIRST_HUNDREDTHS) != 0;
  if (first == STYLE_PAIR_INHERIT) {
    if (p_) s_->lineHeight = p_->lineHeight;
    InheritUnit(SpecifiedUnits::LINE_HEIGHT);
  } else if (first == STYLE_PAIR_AUTO) {
    s_->lineHeight = I32_MAX;
  } else if (first != STYLE_PAIR_NOT_GIVEN && first > STYLE_PAIR_NOT_GIVEN) {
    // lineHeight uses its sign. A plain number is stored negative, in thousandths of the font
    // size, so it scales again for each font: 2 becomes -2000, and 1.5, which arrives as 150
    // hundredths, becomes -1500. A length is stored positive, in thousandths of a pixel: 18 px is
    // 18000.
    if (first_unit == STYLE_UNIT_NUMBER && !first_percent) {
      s_->lineHeight = first_hundredths ? -(first * 10) : -(first * 1000);
    } else {
      int32_t px = ResolveStyleLength(static_cast<int32_t>(first_unit), first, first_percent,
                                      first_hundredths, s_->fontSize, s_->fontSize, true, I16_MIN,
                                      I16_MAX, view_, U(SpecifiedUnits::LINE_HEIGHT));
      CascadeDocument* document =
          GetStyleStepHost(state_) ? GetStyleStepHost(state_)->GetCascadeDocument() : nullptr;
      int32_t minimum = document ? document->MinimumFontSize() : 0;
      // A line height given as a length is raised to the minimum font size so that enlarged text
      // still fits: with a minimum of 9, 6 becomes 9. An exact 0 is kept.
      if (px != 0 && px < minimum) px = minimum;
      s_->lineHeight = px * 1000;
    }
  }
  int32_t second = PairSecond(word);
  uint32_t second_unit = PairSecondUnit(word);
  bool second_percent = (item.flags & STYLE_PAIR_FLAG_SECOND_PERCENT) != 0;
  bool second_hundredths = (item.flags & STYLE_PAIR_FLAG_SECOND_HUNDREDTHS) != 0;
  if (second == STYLE_PAIR_NOT_GIVEN || second < STYLE_PAIR_INHERIT) return;
  if (second == STYLE_PAIR_INHERIT) {
    if (p_) {
      s_->verticalAlign = p_->verticalAlign;
      s_->verticalAlignLength = p_->verticalAlignLength;
    }
    return;
  }
  if (second_unit != 0 || second_percent) {
    // The base for percentages. With the normal line height, which is stored as the largest
    // number, the font's ascent and descent are added up instead.
    int32_t line =
        s_->lineHeight == I32_MAX ? s_->fontAscent + s_->fontDescent : s_->GetLineHeight(view_);
    // The 0 tells readers that verticalAlignLength holds the alignment. It is written before the
    // length.
    s_->verticalAlign = 0;
    s_->verticalAlignLength = Clamp16(ResolveStyleLength(
        static_cast<int32_t>(second_unit), second, second_percent, second_hundredths, s_->fontSize,
        line, true, I16_MIN, I16_MAX, view_, U(SpecifiedUnits::VERTICAL_ALIGN_LENGTH)));
    return;
  }
  int16_t code = 0;
  // Without a unit or a percent mark the number is an index into the keyword table, not a length.
  if (!Pick(VERTICAL_ALIGNS, static_cast<uint32_t>(second), &code)) return;
  if (code == 4) {
    if (p_) {
      s_->verticalAlign = p_->verticalAlign;
      s_->verticalAlignLength = p_->verticalAlignLength;
    }
  } else {
    s_->verticalAlign = code;
  }
}

// Stores the margin and keeps several flag bits in step with it: whether it is auto, whether it
// depends on a percentage, whether it is a quirk default and whether it was given by other than an
// attribute. Later items overwrite earlier ones, so bits that no longer hold are cleared as well
// as set.
void StyleComputer::Margin(int32_t side, int32_t value, uint32_t unit, bool percent,
                           bool hundredths, bool attribute, bool quirks, bool inherit, bool is_auto,
                           bool single_form) noexcept {
  // The tables are indexed by side in the order left, top, right, bottom. The bit values do not
  // rise in that order, so a bit can't be computed from the side number.
  static constexpr uint32_t STYLE_BITS[] = {1, 4, 2, 8};
  static constexpr uint32_t LAYOUT_BITS[] = {0x8, 0x4, 0x10, 0x20};
  static constexpr uint32_t AUTO_BITS[] = {0x40, 0x100, 0x80, 0x200};
  static constexpr uint32_t PERCENT_BITS[] = {0x410000, 0x800000, 0x440000, 0x800000};
  static constexpr Slot SLOTS[] = {SpecifiedUnits::MARGIN_LEFT, SpecifiedUnits::MARGIN_TOP,
                                   SpecifiedUnits::MARGIN_RIGHT, SpecifiedUnits::MARGIN_BOTTOM};
  int16_t* fields[] = {&s_->marginLeft, &s_->marginTop, &s_->marginRight, &s_->marginBottom};
  if (inherit) {
    if (p_) {
      const int16_t parents[] = {p_->marginLeft, p_->marginTop, p_->marginRight, p_->marginBottom};
      *fields[side] = parents[side];
      uint32_t percent_bit = side == 0 ? 0x10000u : side == 2 ? 0x40000u : 0x800000u;
      s_->layoutFlags |= p_->layoutFlags & percent_bit;
      // The pair and single items hand the parent's auto bit on with its value; the item that
      // holds four sides hands on the value and the percentage bit.
      if (single_form) s_->layoutFlags |= p_->layoutFlags & AUTO_BITS[side];
    }
    InheritUnit(SLOTS[side]);
  } else if (is_auto) {
    // Auto is a value of 0 plus a bit, since each 16-bit number is a possible margin. A length
    // given later has to clear the bit again, as the branch below does.
    s_->layoutFlags |= AUTO_BITS[side];
    *fields[side] = 0;
  } else {
    bool horizontal = side == 0 || side == 2;
    *fields[side] = Clamp16(Resolve(unit, value, percent, hundredths, CbW(), horizontal, I16_MIN,
                                    I16_MAX, SLOTS[side]));
    s_->layoutFlags &= ~AUTO_BITS[side];
    if (percent) s_->layoutFlags |= PERCENT_BITS[side];
  }
  if (side == 1 || side == 3) {
    // The quirk bit follows the last item that set the side: a margin from quirk defaults sets it,
    // and a page's own margin or an inherited one clears it.
    const uint32_t quirk_bit = side == 1 ? ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK
                                         : ComputedStyle::STYLE_FLAG_MARGIN_BOTTOM_QUIRK;
    if (quirks && !inherit)
      s_->styleFlags |= quirk_bit;
    else
      s_->styleFlags &= ~quirk_bit;
  }
  // A margin that is not from an attribute is marked in both flag words. One from an attribute is
  // marked in layoutFlags alone, and just for top and bottom outside the quirk defaults.
  if (!attribute) {
    s_->styleFlags |= STYLE_BITS[side];
    s_->layoutFlags |= LAYOUT_BITS[side];
  } else if ((side == 1 || side == 3) && !quirks) {
    s_->layoutFlags |= LAYOUT_BITS[side];
  }
}

// Unlike margins, paddings have no auto, so a value is either inherited or resolved. Percentages
// on all four sides, top and bottom included, use the containing width.
void StyleComputer::Padding(int32_t side, int32_t value, uint32_t unit, bool percent,
                            bool hundredths, bool inherit) noexcept {
  static constexpr Slot SLOTS[] = {SpecifiedUnits::PADDING_LEFT, SpecifiedUnits::PADDING_TOP,
                                   SpecifiedUnits::PADDING_RIGHT, SpecifiedUnits::PADDING_BOTTOM};
  static constexpr uint32_t PERCENT_BITS[] = {0x420000, 0x400000, 0x480000, 0x400000};
  int16_t* fields[] = {&s_->paddingLeft, &s_->paddingTop, &s_->paddingRight, &s_->paddingBottom};
  if (inherit) {
    if (p_) {
      const int16_t parents[] = {p_->paddingLeft, p_->paddingTop, p_->paddingRight,
                                 p_->paddingBottom};
      *fields[side] = parents[side];
      // The left and right bits are tested one by one, so a parent whose left padding alone was a
      // percentage does not mark this element's right padding. The common bit 0x400000 goes with
      // each.
      if (side == 0 && (p_->layoutFlags & 0x20000)) s_->layoutFlags |= 0x420000;
      if (side == 2 && (p_->layoutFlags & 0x80000)) s_->layoutFlags |= 0x480000;
      if ((side == 1 || side == 3) && (p_->layoutFlags & 0x400000)) s_->layoutFlags |= 0x400000;
    }
    InheritUnit(SLOTS[side]);
    return;
  }
  bool horizontal = side == 0 || side == 2;
  *fields[side] = Clamp16(
      Resolve(unit, value, percent, hundredths, CbW(), horizontal, I16_MIN, I16_MAX, SLOTS[side]));
  if (percent) s_->layoutFlags |= PERCENT_BITS[side];
}

// The width is stored whatever style the side has. Code that needs the space taken has to look at
// the style as well, as PositionedParentHeight does by counting a side of style none as 0.
void StyleComputer::BorderWidth(int32_t side, int32_t value, uint32_t unit, bool percent,
                                bool hundredths, bool inherit) noexcept {
  static constexpr Slot SLOTS[] = {
      SpecifiedUnits::BORDER_LEFT_WIDTH, SpecifiedUnits::BORDER_TOP_WIDTH,
      SpecifiedUnits::BORDER_RIGHT_WIDTH, SpecifiedUnits::BORDER_BOTTOM_WIDTH};
  int16_t* fields[] = {&s_->borderLeftWidth, &s_->borderTopWidth, &s_->borderRightWidth,
                       &s_->borderBottomWidth};
  if (inherit) {
    if (p_) {
      const int16_t parents[] = {p_->borderLeftWidth, p_->borderTopWidth, p_->borderRightWidth,
                                 p_->borderBottomWidth};
      *fields[side] = parents[side];
    }
    InheritUnit(SLOTS[side]);
    return;
  }
  bool horizontal = side == 0 || side == 2;
  *fields[side] = Clamp16(
      Resolve(unit, value, percent, hundredths, CbW(), horizontal, I16_MIN, I16_MAX, SLOTS[side]));
  if (percent && side == 1) s_->layoutFlags |= 0x400000;
}

// side: 0 left, 1 right, 2 top, 3 bottom.
void StyleComputer::BorderSide(int32_t side, uint32_t word) noexcept {
  // This order, left, right, top, bottom, is not the left, top, right, bottom of Margin, Padding
  // and BorderWidth. A side number must not be carried from one to the other.
  int32_t* colors[] = {&s_->borderLeftColor, &s_->borderRightColor, &s_->borderTopColor,
                       &s_->borderBottomColor};
  int16_t* styles[] = {&s_->borderLeftStyle, &s_->borderRightStyle, &s_->borderTopStyle,
                       &s_->borderBottomStyle};
  uint32_t color = BorderColor(word);
  if (color == STYLE_COLOR_INHERIT) {
    if (p_) {
      const int32_t parents[] = {p_->borderLeftColor, p_->borderRightColor, p_->borderTopColor,
                                 p_->borderBottomColor};
      const uint32_t uncolored[] = {
          CS::STYLE_FLAG_BORDER_LEFT_UNCOLORED, CS::STYLE_FLAG_BORDER_RIGHT_UNCOLORED,
          CS::STYLE_FLAG_BORDER_TOP_UNCOLORED, CS::STYLE_FLAG_BORDER_BOTTOM_UNCOLORED};
      // A side that took the parent's text colour hands on currentColor,
      // which is this element's own text colour, still unmarked here.
      *colors[side] = (p_->styleFlags & uncolored[side]) ? CS::NO_COLOR : parents[side];
    }
  } else if (color != STYLE_COLOR_NOT_GIVEN) {
    *colors[side] = static_cast<int32_t>(color);
  }
  // Colour and style are independent parts of the word: code 12 means that no style was given, and
  // the colour set above still counts.
  uint32_t code = BorderStyleCode(word);
  int16_t value = 0;
  if (code == 12 || !Pick(BORDER_STYLES, code, &value)) return;
  if (value == 4) {
    if (p_) {
      const int16_t parents[] = {p_->borderLeftStyle, p_->borderRightStyle, p_->borderTopStyle,
                                 p_->borderBottomStyle};
      *styles[side] = parents[side];
    }
  } else {
    *styles[side] = value;
  }
}

// One 16-bit field holds five kinds of width: -32768 is auto, -32767 the content size, -32766 the
// skin size, -32765 to -1 a percentage with its sign turned, and 0 or more a length in pixels.
void StyleComputer::Width(int32_t value, uint32_t unit, bool percent, bool hundredths,
                          int32_t marker, bool /*paired*/) noexcept {
  switch (marker) {
    case 1:  // inherit
      if (p_) {
        s_->width = p_->width;
        s_->layoutFlags |= p_->layoutFlags & CS::LAYOUT_DEPENDS_ON_WIDTH;
      }
      SetUnit(SpecifiedUnits::WIDTH, UNIT_KEYWORD);
      return;
    case 2:  // auto
      s_->width = -32768;
      SetUnit(SpecifiedUnits::WIDTH, UNIT_KEYWORD);
      return;
    case 3:  // content size
      // Only object and iframe keep the content size as a value of its own; for other elements it
      // is the same as auto.
      s_->width = IsHtmlType(e_, HTML_ELEMENT_OBJECT) || IsHtmlType(e_, HTML_ELEMENT_IFRAME)
                      ? -32767
                      : -32768;
      return;
    case 4:  // skin size
      s_->width = -32766;
      return;
    default:
      break;
  }
  if (percent) {
    // Percentages stay unresolved for layout and lose their fraction: 33.33% arrives as 3333
    // hundredths and is stored as -33. The clamp below keeps large ones clear of the three special
    // values.
    int64_t stored = hundredths ? -(int64_t(value) / 100) : -int64_t(value);
    s_->width = Clamp16(stored, -32765, 0);
    SetUnit(SpecifiedUnits::WIDTH, UNIT_PERCENT);
    s_->layoutFlags |= CS::LAYOUT_DEPENDS_ON_WIDTH;
    return;
  }
  s_->width = Clamp16(
      Resolve(unit, value, false, hundredths, CbW(), true, 0, I16_MAX, SpecifiedUnits::WIDTH));
}

// The same scheme as Width in 32 bits: the smallest number is auto, the next two are the content
// and skin sizes, other negative numbers are percentages, and 0 or more is a length.
void StyleComputer::Height(int32_t value, uint32_t unit, bool percent, bool hundredths,
                           int32_t marker, bool paired) noexcept {
  switch (marker) {
    case 1:
      if (p_) {
        s_->height = p_->height;
        s_->layoutFlags |= p_->layoutFlags & CS::LAYOUT_DEPENDS_ON_HEIGHT;
      }
      // When units are kept, a height inherited through the size pair is recorded as a keyword,
      // while one from a single height item takes over the parent's unit.
      if (paired)
        SetUnit(SpecifiedUnits::HEIGHT, UNIT_KEYWORD);
      else
        InheritUnit(SpecifiedUnits::HEIGHT);
      return;
    case 2:
      s_->height = INT32_MIN;
      SetUnit(SpecifiedUnits::HEIGHT, UNIT_KEYWORD);
      return;
    case 3:
      s_->height = IsHtmlType(e_, HTML_ELEMENT_OBJECT) || IsHtmlType(e_, HTML_ELEMENT_IFRAME)
                       ? static_cast<int32_t>(0x80000001u)
                       : INT32_MIN;
      return;
    case 4:
      s_->height = static_cast<int32_t>(0x80000002u);
      SetUnit(SpecifiedUnits::HEIGHT, UNIT_KEYWORD);
      return;
    default:
      break;
  }
  if (percent) {
    // 50% is stored as -50. PositionedParentHeight reads this form when it works out the height
    // for the children's percentages.
    s_->height = static_cast<int32_t>(hundredths ? -(int64_t(value) / 100) : -int64_t(value));
    SetUnit(SpecifiedUnits::HEIGHT, UNIT_PERCENT);
    s_->layoutFlags |= CS::LAYOUT_DEPENDS_ON_HEIGHT;
    return;
  }
  s_->height =
      Resolve(unit, value, false, hundredths, CbH(), false, 0, I32_MAX, SpecifiedUnits::HEIGHT);
}

// which: 0 min-width, 1 min-height, 2 max-width, 3 max-height.
void StyleComputer::MinMax(int32_t which, int32_t value, uint32_t unit, bool percent,
                           bool hundredths, int32_t marker) noexcept {
  static constexpr Slot SLOTS[] = {SpecifiedUnits::MIN_WIDTH, SpecifiedUnits::MIN_HEIGHT,
                                   SpecifiedUnits::MAX_WIDTH, SpecifiedUnits::MAX_HEIGHT};
  int16_t* fields[] = {&s_->minWidth, &s_->minHeight, &s_->maxWidth, &s_->maxHeight};
  bool width = which == 0 || which == 2;
  bool maximum = which >= 2;
  // While a render mode adapts the page, a maximum height is left out, so that content which grows
  // taller in the narrower layout is not cut short.
  if (which == 3 && c_.adapting) return;
  if (marker == 1) {
    if (p_) {
      const int16_t parents[] = {p_->minWidth, p_->minHeight, p_->maxWidth, p_->maxHeight};
      *fields[which] = parents[which];
      s_->layoutFlags |=
          p_->layoutFlags & (width ? CS::LAYOUT_DEPENDS_ON_WIDTH : CS::LAYOUT_DEPENDS_ON_HEIGHT);
    }
    InheritUnit(SLOTS[which]);
    return;
  }
  // Auto is the stored "no maximum" of 32767 for the two maximums. For a minimum it changes
  // nothing and the value from the reset stays.
  if (marker == 2) {
    if (!maximum) return;
    *fields[which] = 32767;
    SetUnit(SLOTS[which], UNIT_KEYWORD);
    return;
  }
  if (marker != 0) return;
  // The flags let ClampWidth leave these limits out while widths are measured. Unless units are
  // kept, the percentage is resolved at once: 50% of 640 is 320, and 33.33%, held as 3333, gives
  // 213.
  if (width && percent) {
    s_->styleFlags |= maximum ? 0x80u : 0x40u;
    s_->layoutFlags |= CS::LAYOUT_DEPENDS_ON_WIDTH;
    if (units_) {
      *fields[which] = Clamp16(value);
      SetUnit(SLOTS[which], UNIT_PERCENT);
    } else {
      int64_t base = CbW();
      int64_t resolved = hundredths ? int64_t(value) * base / 10000 : int64_t(value) * base / 100;
      *fields[which] = Clamp16(resolved, 0, I16_MAX);
    }
    return;
  }
  if (!width && percent) {
    s_->layoutFlags |= CS::LAYOUT_DEPENDS_ON_HEIGHT;
    // A percentage of a height that is itself auto has no base. A maximum then becomes no maximum,
    // and a minimum is resolved against 0. Absolute and fixed boxes skip this, since their base is
    // the containing block and not the parent's height.
    bool positioned = s_->position == 10 || s_->position == 3;
    bool parent_auto = p_ && p_->height == INT32_MIN;
    if (parent_auto && !positioned) {
      if (maximum) {
        *fields[which] = 32767;
        return;
      }
      *fields[which] =
          Clamp16(Resolve(unit, value, true, hundredths, 0, false, 0, I16_MAX, SLOTS[which]));
      return;
    }
  }
  *fields[which] = Clamp16(Resolve(unit, value, percent, hundredths, width ? CbW() : CbH(), width,
                                   0, I16_MAX, SLOTS[which]));
}

// Unpacks the word's text, table, list and overflow fields, each on its own. The overflow part
// comes last, because the values of html and body may be moved from the element to the viewport
// once they are stored.
void StyleComputer::TextTable(const StyleItem& item) noexcept {
  uint32_t v = item.Value();
  int16_t code = 0;
  uint32_t transform = TEXT_TRANSFORM.Get(v);
  if (transform == 4) {
    if (p_) s_->textTransform = p_->textTransform;
  } else if (transform < 4) {
    s_->textTransform = static_cast<int16_t>(transform);
  }
  if (Pick(TABLE_LAYOUTS, TEXT_TABLE_LAYOUT.Get(v), &code))
    s_->tableLayout = code == 4 ? (p_ ? p_->tableLayout : 12) : code;
  uint32_t caption = TEXT_CAPTION_SIDE.Get(v);
  if (caption != 5 && Pick(CAPTION_SIDES, caption, &code)) {
    // Of the four sides only 69 is kept as it is; the codes for left and right become 68.
    if (code == 4)
      s_->captionSide = p_ ? p_->captionSide : 68;
    else
      s_->captionSide = code == 69 ? 69 : 68;
  }
  uint32_t collapse = TEXT_BORDER_COLLAPSE.Get(v);
  if (collapse != 3 && Pick(BORDER_COLLAPSES, collapse, &code))
    s_->borderCollapse = code == 4 ? (p_ ? p_->borderCollapse : 5) : code;
  if (Pick(EMPTY_CELLS, TEXT_EMPTY_CELLS.Get(v), &code)) {
    s_->emptyCells = code == 4 ? (p_ ? p_->emptyCells : 8) : code;
    // An explicit value clears this bit; an inherited one leaves it as it was.
    if (code != 4) s_->styleFlags &= ~0x200u;
  }
  uint32_t direction = TEXT_DIRECTION.Get(v);
  if (direction != 3 && Pick(DIRECTIONS, direction, &code))
    s_->direction = code == 4 ? (p_ ? p_->direction : 184) : code;
  uint32_t bidi = TEXT_UNICODE_BIDI.Get(v);
  if (bidi != 4 && Pick(UNICODE_BIDIS, bidi, &code))
    s_->unicodeBidi = code == 4 ? (p_ ? p_->unicodeBidi : 14) : code;
  uint32_t list_position = TEXT_LIST_POSITION.Get(v);
  if (list_position != 3 && Pick(LIST_POSITIONS, list_position, &code))
    s_->listStylePosition = code == 4 ? (p_ ? p_->listStylePosition : 104) : code;
  uint32_t list_type = TEXT_LIST_TYPE.Get(v);
  if (list_type != 23 && Pick(LIST_TYPES, list_type, &code))
    s_->listStyleType = code == 4 ? (p_ ? p_->listStyleType : 96) : code;
  if (TEXT_OVERFLOW_ELLIPSIS.Get(v)) s_->textOverflow = 519;
  uint32_t ox = TEXT_OVERFLOW_X.Get(v);
  uint32_t oy = TEXT_OVERFLOW_Y.Get(v);
  if (ox != 5 && Pick(OVERFLOWS, ox, &code))
    s_->overflowX = code == 4 ? (p_ ? p_->overflowX : 260) : code;
  // Remembered because the viewport may only take over a vertical overflow that this item gave,
  // not one that was in the style already.
  bool y_set = oy != 5 && Pick(OVERFLOWS, oy, &code);
  if (y_set) s_->overflowY = code == 4 ? (p_ ? p_->overflowY : 260) : code;
  if (!state_ || e_->GetNamespaceType() != XML_NS_TYPE_HTML) return;
  // The root's vertical overflow belongs to the viewport. It is noted in the document state, and
  // the element itself goes back to 260 in both directions, so that the page does not get a second
  // scroller inside the viewport.
  if (IsHtmlType(e_, HTML_ELEMENT_HTML)) {
    if (y_set) state_->SetRootViewportOverflow(s_->overflowY);
    s_->overflowX = 260;
    s_->overflowY = 260;
  } else if (IsHtmlType(e_, HTML_ELEMENT_BODY) && e_ == state_->BodyElement()) {
    int32_t root = state_->RootViewportOverflow();
    // The body's value is passed on only while the root left its own at 260 or at the 12 that
    // ComputeStyle presets. With nothing on html and 148 on body, the state gets 148 and the
    // body's style 260. The html element has to be computed first, which holds in a chain that
    // runs downwards.
    if ((root == 260 || root == 12) && y_set) {
      state_->SetBodyViewportOverflow(s_->overflowY);
      s_->overflowX = 260;
      s_->overflowY = 260;
    }
  }
}

void StyleComputer::BackgroundPosition(bool x, int32_t value, uint32_t unit, bool percent,
                                       bool hundredths, bool inherit) noexcept {
  Slot slot = x ? SpecifiedUnits::BACKGROUND_POSITION_X : SpecifiedUnits::BACKGROUND_POSITION_Y;
  uint32_t percent_bit = x ? 0x2u : 0x4u;
  uint32_t hundredths_bit = x ? 0x8u : 0x10u;
  // Value and flags go together: the same number means pixels or a percentage depending on the
  // bits, so the element's own bits are replaced by the parent's.
  if (inherit) {
    if (p_) {
      if (x)
        s_->backgroundPositionX = p_->backgroundPositionX;
      else
        s_->backgroundPositionY = p_->backgroundPositionY;
      s_->backgroundFlags = (s_->backgroundFlags & ~(percent_bit | hundredths_bit)) |
                            (p_->backgroundFlags & (percent_bit | hundredths_bit));
    }
    InheritUnit(slot);
    return;
  }
  int32_t stored = 0;
  // A percentage is not resolved here but kept with its flag. Hundredths are kept undivided: 12.5%
  // is stored as 1250 with both bits set.
  if (percent) {
    stored = Clamp16(value);
    s_->backgroundFlags |= percent_bit;
    if (hundredths) s_->backgroundFlags |= hundredths_bit;
  } else {
    stored = Clamp16(
        Resolve(unit, value, false, hundredths, x ? CbW() : CbH(), x, I16_MIN, I16_MAX, slot));
  }
  if (x)
    s_->backgroundPositionX = static_cast<int16_t>(stored);
  else
    s_->backgroundPositionY = stored;
}

void StyleComputer::BackgroundSize(bool x, int32_t value, uint32_t unit, bool percent,
                                   bool hundredths, bool is_auto) noexcept {
  // Auto stores nothing, so the value left by the reset or by an earlier item remains.
  if (is_auto) return;
  Slot slot = x ? SpecifiedUnits::BACKGROUND_SIZE_X : SpecifiedUnits::BACKGROUND_SIZE_Y;
  // As for the position, percentages stay raw and are told apart by flags. For the width, 0x20
  // marks the percentage and 0x80 its hundredths; for the height 0x40 and 0x100.
  if (percent) {
    if (x)
      s_->backgroundSizeX = Clamp16(value);
    else
      s_->backgroundSizeY = value;
    SetUnit(slot, UNIT_PERCENT);
    s_->backgroundFlags |= (x ? 0x20u : 0x40u) | (hundredths ? (x ? 0x80u : 0x100u) : 0u);
    return;
  }
  if (x)
    s_->backgroundSizeX =
        Clamp16(Resolve(unit, value, false, hundredths, CbW(), true, -32767, 32767, slot));
  else
    s_->backgroundSizeY =
        Resolve(unit, value, false, hundredths, CbH(), true, I32_MIN, I32_MAX, slot);
}

// The item points to a list of four lengths in the order top, right, bottom, left. Anything else,
// such as a shorter list or a null pointer, leaves the clip as it is. Top and bottom are kept in
// 32 bits, left and right are clamped to 16.
void StyleComputer::Clip(const StyleItem& item) noexcept {
  if (item.flags & DECL_ITEM_FLAG_INHERIT) {
    if (p_) {
      s_->clipTop = p_->clipTop;
      s_->clipRight = p_->clipRight;
      s_->clipBottom = p_->clipBottom;
      s_->clipLeft = p_->clipLeft;
    }
    InheritUnit(SpecifiedUnits::CLIP_TOP);
    InheritUnit(SpecifiedUnits::CLIP_RIGHT);
    InheritUnit(SpecifiedUnits::CLIP_BOTTOM);
    InheritUnit(SpecifiedUnits::CLIP_LEFT);
    return;
  }
  if (!e_->HasState(MarkupNode::STATE_STYLE_COMPUTED)) return;
  const StyleDecl* rect = static_cast<const StyleDecl*>(item.Pointer());
  if (!rect || rect->GetKind() != STYLE_DECL_ARRAY || rect->GetCount() < 4) return;
  int32_t font = p_ ? p_->fontSize : s_->fontSize;
  s_->clipTop = ResolveListLength(rect, 0, view_, static_cast<int32_t>(0x80000001u),
                                  static_cast<int32_t>(0x80000002u), I32_MAX, false, font,
                                  U(SpecifiedUnits::CLIP_TOP));
  s_->clipRight = Clamp16(ResolveListLength(rect, 1, view_, -32767, -32766, 32767, true, font,
                                            U(SpecifiedUnits::CLIP_RIGHT)));
  s_->clipBottom = ResolveListLength(rect, 2, view_, static_cast<int32_t>(0x80000001u),
                                     static_cast<int32_t>(0x80000002u), I32_MAX, false, font,
                                     U(SpecifiedUnits::CLIP_BOTTOM));
  s_->clipLeft = Clamp16(ResolveListLength(rect, 3, view_, -32767, -32766, 32767, true, font,
                                           U(SpecifiedUnits::CLIP_LEFT)));
}

// Applies one item to the style. Items are taken in order, so for a property given twice the later
// item wins. An item of an unknown type is passed over with STATUS_OK, and the one failure
// possible is running out of memory while an SVG object is copied.
Status StyleComputer::Apply(const StyleItem& item) noexcept {
  uint32_t v = item.Value();
  uint16_t f = item.flags;
  auto single = [&](auto fn) {
    int32_t value = SingleValue(v);
    fn(value, SingleUnit(v), (f & STYLE_SINGLE_FLAG_PERCENT) != 0,
       (f & STYLE_SINGLE_FLAG_HUNDREDTHS) != 0);
  };
  // Reserved single and pair numbers: 1 inherit, 2 auto, 3 content, 4 skin.
  auto single_marker = [](int32_t value) {
    switch (value) {
      case STYLE_SINGLE_INHERIT:
        return 1;
      case STYLE_SINGLE_AUTO:
        return 2;
      case STYLE_SINGLE_CONTENT_SIZE:
        return 3;
      case STYLE_SINGLE_SKIN:
        return 4;
      default:
        // Marker 5 is for a number below the smallest length that is none of the reserved ones, as
        // when the item does not give the property. Marker 0 is an ordinary length.
        return value < STYLE_SINGLE_MIN ? 5 : 0;
    }
  };
  auto pair_marker = [](int32_t value) {
    switch (value) {
      case STYLE_PAIR_INHERIT:
        return 1;
      case STYLE_PAIR_AUTO:
        return 2;
      case STYLE_PAIR_CONTENT_SIZE:
        return 3;
      case STYLE_PAIR_SKIN:
        return 4;
      default:
        return value < STYLE_PAIR_MIN ? 5 : 0;
    }
  };
  auto quad = [&](auto fn) {
    // Bytes left, top, right, bottom.
    for (int32_t side = 0; side < 4; ++side) {
      // Sides that were not given are left out here, so the callback sees inherit, auto and real
      // values and needs no marker of its own.
      int32_t value = QuadValue(v, side);
      if (value == STYLE_QUAD_NOT_GIVEN || value < STYLE_QUAD_INHERIT) continue;
      fn(side, value, QuadUnit(v, side), (f & StyleQuadPercentFlag(side)) != 0,
         (f & StyleQuadHundredthsFlag(side)) != 0, value == STYLE_QUAD_INHERIT,
         value == STYLE_QUAD_AUTO);
    }
  };
  switch (item.type) {
    case STYLE_ITEM_BOX:
      Box(item);
      break;
    case STYLE_ITEM_FONT:
      Font(item);
      break;
    case STYLE_ITEM_FONT_FACE:
      // The monospace mark travels with the face number. Without it, a child that inherits a
      // monospace face would lose the smaller keyword size.
      if (v == STYLE_FONT_FACE_INHERIT) {
        if (p_) s_->fontNumber = p_->fontNumber;
        s_->monospaceFamily = p_ && p_->monospaceFamily;
      } else {
        // An unusable face keeps the number the style has, but the monospace mark is still taken
        // from this item.
        if (v != STYLE_FONT_FACE_UNUSABLE) s_->fontNumber = Clamp16(static_cast<int32_t>(v));
        s_->monospaceFamily = (item.flags & FONT_FACE_FLAG_MONOSPACE_ALONE) != 0;
      }
      // The lengths after it are in the family's size.
      FollowFontKeyword();
      FinishFontSize();
      break;
    case STYLE_ITEM_COLOR:
      Color(item);
      break;
    case STYLE_ITEM_LEFT_RIGHT:
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        // Content and skin sizes have no meaning for an offset, so markers 3 and 4 are dropped
        // together with values not given.
        if (marker == 5 || marker >= 3) return;
        Horizontal(which, unit, value, percent, hundredths, marker == 1, marker == 2);
      });
      break;
    case STYLE_ITEM_LEFT:
    case STYLE_ITEM_RIGHT:
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker == 5 || marker >= 3) return;
        Horizontal(item.type == STYLE_ITEM_LEFT ? 0 : 1, unit, value, percent, hundredths,
                   marker == 1, marker == 2);
      });
      break;
    case STYLE_ITEM_TOP_BOTTOM:
      // Set just for this item and cleared right after it, so that a single top or bottom item is
      // resolved as a vertical length.
      paired_vertical_ = true;
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        if (marker == 5 || marker >= 3) return;
        Vertical(which, unit, value, percent, hundredths, marker == 1, marker == 2);
      });
      paired_vertical_ = false;
      break;
    case STYLE_ITEM_TOP:
    case STYLE_ITEM_BOTTOM:
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker == 5 || marker >= 3) return;
        Vertical(item.type == STYLE_ITEM_TOP ? 0 : 1, unit, value, percent, hundredths, marker == 1,
                 marker == 2);
      });
      break;
    case STYLE_ITEM_Z_INDEX:
      if (v == STYLE_Z_INDEX_INHERIT) {
        if (p_) s_->zIndex = p_->zIndex;
      } else {
        s_->zIndex = static_cast<int32_t>(v);
      }
      break;
    case STYLE_ITEM_LINE_HEIGHT_VALIGN:
      LineHeightAlign(item);
      break;
    case STYLE_ITEM_MARGINS:
      quad([&](int32_t side, int32_t value, uint32_t unit, bool percent, bool hundredths,
               bool inherit, bool is_auto) {
        // Each side has its own attribute and quirk flags in the item, so one item can mix sides
        // from the page with sides from defaults.
        Margin(side, value, unit, percent, hundredths, (f & StyleQuadAttributeFlag(side)) != 0,
               (f & StyleQuadQuirksFlag(side)) != 0, inherit, is_auto, false);
      });
      break;
    case STYLE_ITEM_MARGIN_TB:
    case STYLE_ITEM_MARGIN_LR: {
      bool tb = item.type == STYLE_ITEM_MARGIN_TB;
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        if (marker == 5 || marker >= 3) return;
        // Turns the half of the pair into Margin's side number: first and second are 1 and 3 for
        // top and bottom, 0 and 2 for left and right.
        int32_t side = tb ? (which == 0 ? 1 : 3) : (which == 0 ? 0 : 2);
        uint16_t attribute =
            which == 0 ? STYLE_MARGIN_FIRST_ATTRIBUTE : STYLE_MARGIN_SECOND_ATTRIBUTE;
        uint16_t quirks = which == 0 ? STYLE_MARGIN_FIRST_QUIRKS : STYLE_MARGIN_SECOND_QUIRKS;
        Margin(side, value, unit, percent, hundredths, (f & attribute) != 0, (f & quirks) != 0,
               marker == 1, marker == 2, true);
      });
      break;
    }
    case STYLE_ITEM_MARGIN_TOP:
    case STYLE_ITEM_MARGIN_BOTTOM:
    case STYLE_ITEM_MARGIN_LEFT:
    case STYLE_ITEM_MARGIN_RIGHT: {
      static constexpr int32_t SIDES[] = {1, 3, 0, 2};
      // Relies on the four item types being consecutive in the order top, bottom, left, right: the
      // second, bottom, gives side 3.
      int32_t side = SIDES[item.type - STYLE_ITEM_MARGIN_TOP];
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker == 5 || marker >= 3) return;
        Margin(side, value, unit, percent, hundredths, (f & STYLE_MARGIN_FIRST_ATTRIBUTE) != 0,
               (f & STYLE_MARGIN_FIRST_QUIRKS) != 0, marker == 1, marker == 2, true);
      });
      break;
    }
    case STYLE_ITEM_PADDINGS:
    case STYLE_ITEM_BORDER_WIDTHS:
      quad([&](int32_t side, int32_t value, uint32_t unit, bool percent, bool hundredths,
               bool inherit, bool is_auto) {
        // There is no auto padding or border width; such a byte leaves the side unchanged.
        if (is_auto) return;
        if (item.type == STYLE_ITEM_PADDINGS)
          Padding(side, value, unit, percent, hundredths, inherit);
        else
          BorderWidth(side, value, unit, percent, hundredths, inherit);
      });
      break;
    case STYLE_ITEM_PADDING_TB:
    case STYLE_ITEM_PADDING_LR:
    case STYLE_ITEM_BORDER_WIDTH_LR:
    case STYLE_ITEM_BORDER_WIDTH_TB: {
      bool tb = item.type == STYLE_ITEM_PADDING_TB || item.type == STYLE_ITEM_BORDER_WIDTH_TB;
      bool padding = item.type == STYLE_ITEM_PADDING_TB || item.type == STYLE_ITEM_PADDING_LR;
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        if (marker == 5 || marker >= 2) return;
        int32_t side = tb ? (which == 0 ? 1 : 3) : (which == 0 ? 0 : 2);
        if (padding)
          Padding(side, value, unit, percent, hundredths, marker == 1);
        else
          BorderWidth(side, value, unit, percent, hundredths, marker == 1);
      });
      break;
    }
    case STYLE_ITEM_PADDING_TOP:
    case STYLE_ITEM_PADDING_BOTTOM:
    case STYLE_ITEM_PADDING_LEFT:
    case STYLE_ITEM_PADDING_RIGHT: {
      static constexpr int32_t SIDES[] = {1, 3, 0, 2};
      // The same mapping as for the single margins, and it needs the same order of the item types.
      int32_t side = SIDES[item.type - STYLE_ITEM_PADDING_TOP];
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker == 5 || marker >= 2) return;
        Padding(side, value, unit, percent, hundredths, marker == 1);
      });
      break;
    }
    case STYLE_ITEM_BORDER_ALL:
      for (int32_t side = 0; side < 4; ++side) BorderSide(side, v);
      break;
    case STYLE_ITEM_BORDER_LEFT:
      BorderSide(0, v);
      break;
    case STYLE_ITEM_BORDER_RIGHT:
      BorderSide(1, v);
      break;
    case STYLE_ITEM_BORDER_TOP:
      BorderSide(2, v);
      break;
    case STYLE_ITEM_BORDER_BOTTOM:
      BorderSide(3, v);
      break;
    case STYLE_ITEM_OUTLINE_SIZE:
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        Slot slot = which == 0 ? SpecifiedUnits::OUTLINE_WIDTH : SpecifiedUnits::OUTLINE_OFFSET;
        int16_t* field = which == 0 ? &s_->outlineWidth : &s_->outlineOffset;
        if (marker == 1) {
          if (p_) *field = which == 0 ? p_->outlineWidth : p_->outlineOffset;
          InheritUnit(slot);
        } else if (marker == 0) {
          *field = Clamp16(
              Resolve(unit, value, percent, hundredths, CbW(), true, I16_MIN, I16_MAX, slot));
        }
      });
      // Copied after both halves were handled, so it holds the final offset, whether given or
      // inherited.
      s_->inheritedOutlineOffset = s_->outlineOffset;
      break;
    case STYLE_ITEM_OUTLINE: {
      uint32_t color = BorderColor(v);
      if (color == STYLE_COLOR_INHERIT) {
        if (p_) s_->outlineColor = p_->outlineColor;
      } else if (color != STYLE_COLOR_NOT_GIVEN) {
        s_->outlineColor = static_cast<int32_t>(color);
      }
      int16_t code = 0;
      uint32_t style = BorderStyleCode(v);
      if (style != 12 && Pick(BORDER_STYLES, style, &code)) {
        s_->outlineStyle = code == 4 ? (p_ ? p_->outlineStyle : 1) : code;
        // Style 1 draws no outline, so the flag is raised for the other styles only.
        if (s_->outlineStyle != 1) s_->styleFlags |= 0x400u;
      }
      break;
    }
    case STYLE_ITEM_CURSOR:
      if (f & CURSOR_FLAG_INHERIT) {
        if (p_) s_->cursor = p_->cursor;
      } else if (v == 0) {
        s_->cursor = CURSOR_FLAG_CODE.Get(f);
      }
      break;
    case STYLE_ITEM_BORDER_SPACING:
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        Slot slot =
            which == 0 ? SpecifiedUnits::BORDER_SPACING_H : SpecifiedUnits::BORDER_SPACING_V;
        int16_t* field = which == 0 ? &s_->borderSpacingH : &s_->borderSpacingV;
        if (marker == 1) {
          if (p_) *field = which == 0 ? p_->borderSpacingH : p_->borderSpacingV;
          InheritUnit(slot);
        } else if (marker == 0) {
          *field = Clamp16(Resolve(unit, value, percent, hundredths, which == 0 ? CbW() : CbH(),
                                   which == 0, I16_MIN, I16_MAX, slot));
        }
      });
      break;
    case STYLE_ITEM_TEXT_INDENT:
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        // Reserved numbers, inherit among them, are ignored, so the indent keeps what the reset or
        // an earlier item left.
        if (marker != 0) return;
        s_->textIndent = Clamp16(Resolve(unit, value, percent, hundredths, CbW(), true, I16_MIN,
                                         I16_MAX, SpecifiedUnits::TEXT_INDENT));
      });
      break;
    case STYLE_ITEM_WIDTH:
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker != 5) Width(value, unit, percent, hundredths, marker, false);
      });
      break;
    case STYLE_ITEM_HEIGHT:
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker != 5) Height(value, unit, percent, hundredths, marker, false);
      });
      break;
    case STYLE_ITEM_SIZE:
    case STYLE_ITEM_MIN_SIZE:
    case STYLE_ITEM_MAX_SIZE:
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        if (marker == 5) return;
        if (item.type == STYLE_ITEM_SIZE) {
          if (which == 0)
            Width(value, unit, percent, hundredths, marker, true);
          else
            Height(value, unit, percent, hundredths, marker, true);
        } else {
          // Turns type and half into MinMax's number: the minimums are 0 and 1, the maximums 2 and
          // 3, with the width first.
          int32_t base = item.type == STYLE_ITEM_MAX_SIZE ? 2 : 0;
          MinMax(base + which, value, unit, percent, hundredths, marker);
        }
      });
      break;
    case STYLE_ITEM_MIN_WIDTH:
    case STYLE_ITEM_MIN_HEIGHT:
    case STYLE_ITEM_MAX_WIDTH:
    case STYLE_ITEM_MAX_HEIGHT: {
      int32_t which = item.type == STYLE_ITEM_MIN_WIDTH    ? 0
                      : item.type == STYLE_ITEM_MIN_HEIGHT ? 1
                      : item.type == STYLE_ITEM_MAX_WIDTH  ? 2
                                                           : 3;
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker != 5) MinMax(which, value, unit, percent, hundredths, marker);
      });
      break;
    }
    case STYLE_ITEM_LIST_IMAGE:
      s_->listStyleImage = static_cast<uint32_t>(item.value);
      break;
    case STYLE_ITEM_SPACING:
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        if (which == 0) {
          if (marker == 1) {
            if (p_) s_->wordSpacing = p_->wordSpacing;
            InheritUnit(SpecifiedUnits::WORD_SPACING);
          } else if (marker == 2) {
            s_->wordSpacing = 0;
            SetUnit(SpecifiedUnits::WORD_SPACING, UNIT_KEYWORD);
          } else if (marker == 0) {
            // Word spacing is stored in 256ths of a pixel, so 3 px becomes 768. Letter spacing, in
            // the branch below, is stored in whole pixels.
            s_->wordSpacing = Resolve(unit, value, percent, hundredths, CbW(), true, I16_MIN,
                                      I16_MAX, SpecifiedUnits::WORD_SPACING) *
                              256;
          }
        } else {
          if (marker == 1) {
            if (p_) s_->letterSpacing = p_->letterSpacing;
            InheritUnit(SpecifiedUnits::LETTER_SPACING);
          } else if (marker == 2) {
            s_->letterSpacing = 0;
          } else if (marker == 0) {
            s_->letterSpacing = Clamp16(Resolve(unit, value, percent, hundredths, CbW(), true,
                                                I16_MIN, I16_MAX, SpecifiedUnits::LETTER_SPACING));
          }
        }
      });
      break;
    case STYLE_ITEM_TEXT_TABLE:
      TextTable(item);
      break;
    case STYLE_ITEM_BACKGROUND_IMAGE:
      if (f & BACKGROUND_IMAGE_FLAG_INHERIT) {
        if (p_) s_->backgroundImage = p_->backgroundImage;
      } else {
        s_->backgroundImage = static_cast<uint32_t>(item.value);
      }
      break;
    case STYLE_ITEM_BACKGROUND_POSITION:
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        // Just lengths and inherit count for a position; auto, content and skin numbers are left
        // out.
        if (marker == 0 || marker == 1)
          BackgroundPosition(which == 0, value, unit, percent, hundredths, marker == 1);
      });
      break;
    case STYLE_ITEM_BACKGROUND_X:
    case STYLE_ITEM_BACKGROUND_Y:
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker == 0 || marker == 1)
          BackgroundPosition(item.type == STYLE_ITEM_BACKGROUND_X, value, unit, percent, hundredths,
                             marker == 1);
      });
      break;
    case STYLE_ITEM_BACKGROUND: {
      uint32_t color = BACKGROUND_COLOR.Get(v);
      if (color == STYLE_COLOR_INHERIT) {
        if (p_) s_->backgroundColor = p_->backgroundColor;
      } else if (color == STYLE_COLOR_TRANSPARENT) {
        s_->backgroundColor = -1;
        s_->backgroundFlags |= 1;
      } else if (color != STYLE_COLOR_BACKGROUND_NOT_GIVEN) {
        s_->backgroundColor = static_cast<int32_t>(color);
      }
      int16_t code = 0;
      if (Pick(ATTACHMENTS, BACKGROUND_ATTACHMENT.Get(v), &code))
        s_->backgroundAttachment = code == 4 ? (p_ ? p_->backgroundAttachment : 2) : code;
      if (Pick(REPEATS, BACKGROUND_REPEAT.Get(v), &code))
        s_->backgroundRepeat = code == 4 ? (p_ ? p_->backgroundRepeat : 140) : code;
      break;
    }
    case STYLE_ITEM_BACKGROUND_SIZE:
      Pair(item, [&](int32_t which, int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = pair_marker(value);
        if (marker == 0 || marker == 2)
          BackgroundSize(which == 0, value, unit, percent, hundredths, marker == 2);
      });
      break;
    case STYLE_ITEM_BACKGROUND_SIZE_X:
    case STYLE_ITEM_BACKGROUND_SIZE_Y:
      single([&](int32_t value, uint32_t unit, bool percent, bool hundredths) {
        int32_t marker = single_marker(value);
        if (marker == 0 || marker == 2)
          BackgroundSize(item.type == STYLE_ITEM_BACKGROUND_SIZE_X, value, unit, percent,
                         hundredths, marker == 2);
      });
      break;
    case STYLE_ITEM_PAGE: {
      int16_t code = 0;
      if (Pick(PAGE_BREAKS, PAGE_BREAK_AFTER.Get(v), &code))
        s_->pageBreakAfter = code == 4 ? (p_ ? p_->pageBreakAfter : 12) : code;
      if (Pick(PAGE_BREAKS, PAGE_BREAK_BEFORE.Get(v), &code))
        s_->pageBreakBefore = code == 4 ? (p_ ? p_->pageBreakBefore : 12) : code;
      // Breaks inside a box take only the first four entries of the shared table. The last two, 65
      // and 66, exist for breaks before and after.
      if (PAGE_BREAK_INSIDE.Get(v) < 4 && Pick(PAGE_BREAKS, PAGE_BREAK_INSIDE.Get(v), &code))
        s_->pageBreakInside = code == 4 ? (p_ ? p_->pageBreakInside : 12) : code;
      s_->orphans = static_cast<int16_t>(PAGE_ORPHANS.Get(v));
      s_->widows = static_cast<int16_t>(PAGE_WIDOWS.Get(v));
      // Kind 1 clears the page name. A name itself comes with an item of its own type, handled
      // next.
      if (PAGE_NAME_KIND.Get(v) == 1) s_->page = nullptr;
      break;
    }
    case STYLE_ITEM_PAGE_NAME:
      s_->page = static_cast<const uni_char*>(item.Pointer());
      break;
    case STYLE_ITEM_CLIP:
      Clip(item);
      break;
    case STYLE_ITEM_CONTENT:
    case STYLE_ITEM_COUNTER_RESET:
    case STYLE_ITEM_COUNTER_INCREMENT:
    case STYLE_ITEM_NAV_UP:
    case STYLE_ITEM_NAV_DOWN:
    case STYLE_ITEM_NAV_LEFT:
    case STYLE_ITEM_NAV_RIGHT:
    case STYLE_ITEM_ACCESSKEY: {
      // The three list properties are picked by position, so their item types must be consecutive
      // and in the order of this array. The comparison below also needs them to lie before the
      // other types of this case.
      const StyleDecl* CS::*fields[] = {&CS::content, &CS::counterReset, &CS::counterIncrement};
      const StyleDecl* CS::*field = nullptr;
      if (item.type <= STYLE_ITEM_COUNTER_INCREMENT)
        field = fields[item.type - STYLE_ITEM_CONTENT];
      else if (item.type == STYLE_ITEM_ACCESSKEY)
        field = &CS::accessKey;
      else
        field = item.type == STYLE_ITEM_NAV_UP     ? &CS::navUp
                : item.type == STYLE_ITEM_NAV_DOWN ? &CS::navDown
                : item.type == STYLE_ITEM_NAV_LEFT ? &CS::navLeft
                                                   : &CS::navRight;
      if (f & DECL_ITEM_FLAG_INHERIT) {
        if (p_) s_->*field = p_->*field;
      } else {
        // The style stores the item's pointer and makes no copy, so the declaration has to live as
        // long as the style that refers to it.
        s_->*field = static_cast<const StyleDecl*>(item.Pointer());
      }
      break;
    }
    case STYLE_ITEM_QUOTES:
      // Inherit stores nothing. GetQuote climbs the chain past levels without quotes, so the
      // ancestor's pairs are found there.
      if (!(f & DECL_ITEM_FLAG_INHERIT)) s_->quotes = static_cast<const StyleDecl*>(item.Pointer());
      break;
    case STYLE_ITEM_MARQUEE: {
      int16_t code = 0;
      if (Pick(MARQUEE_STYLES, MARQUEE_STYLE.Get(v), &code)) s_->marqueeStyle = code;
      if (Pick(MARQUEE_DIRS, MARQUEE_DIRECTION.Get(v), &code)) s_->marqueeDir = code;
      if (MARQUEE_SPEED.Get(v) != 3 && Pick(MARQUEE_DELAYS, MARQUEE_SPEED.Get(v), &code))
        s_->marqueeScrollDelay = code;
      s_->marqueeLoop = static_cast<int32_t>(MARQUEE_LOOP.Get(v));
      break;
    }
    case STYLE_ITEM_GRAPHIC: {
      // The values themselves are the SVG code's to apply; the record
      // only needs the object they go into.
      if (!s_->svgProperties && p_ && p_->svgProperties) {
        SvgPresentation* copy = p_->svgProperties->Clone();
        if (!copy) return STATUS_NO_MEMORY;
        s_->svgProperties = copy;
      }
      break;
    }
    case STYLE_ITEM_TEXT_SHADOW:
      if (f & DECL_ITEM_FLAG_INHERIT) {
        if (p_) s_->textShadow = p_->textShadow;
      } else if (e_->HasState(MarkupNode::STATE_STYLE_COMPUTED)) {
        // Only a list is stored. A declaration of another kind, or none, removes the shadow that
        // was there.
        const StyleDecl* list = static_cast<const StyleDecl*>(item.Pointer());
        s_->textShadow = list && list->GetKind() == STYLE_DECL_ARRAY ? list : nullptr;
      }
      break;
    case STYLE_ITEM_TABLE_BASELINE:
      if (v == STYLE_TABLE_BASELINE_INHERIT) {
        if (p_) s_->tableBaseline = p_->tableBaseline;
      } else if (v != STYLE_TABLE_BASELINE_NOT_GIVEN) {
        s_->tableBaseline = static_cast<int32_t>(v);
      }
      if (uint32_t rules = TABLE_BASELINE_FLAG_RULES.Get(f))
        s_->tableRules = static_cast<int16_t>(rules);
      break;
    case STYLE_ITEM_SCRIPT_FAMILY:
      s_->scriptFamily = static_cast<int32_t>(v);
      break;
    case STYLE_ITEM_SELECTION_COLOR:
      s_->selectionColor = static_cast<int32_t>(v);
      break;
    case STYLE_ITEM_SELECTION_BACKGROUND:
      s_->selectionBackgroundColor = static_cast<int32_t>(v);
      break;
    case STYLE_ITEM_ALPHA:
      // The inherit bit is tested first; without it the low byte is the opacity.
      if (v & STYLE_ALPHA_INHERIT) {
        if (p_) s_->opacity = p_->opacity;
      } else {
        s_->opacity = static_cast<uint8_t>(v & 0xFF);
      }
      break;
    default:
      break;
  }
  return STATUS_OK;
}

// The content height an absolutely positioned or fixed box offers its
// children's percentages: its given height, a percentage of its own
// containing height, or none (0) when it follows its content.
int32_t PositionedParentHeight(const CS* parent) noexcept {
  // Reads the sign scheme written by StyleComputer::Height. With a containing height of 600, a
  // stored -50 gives 300.
  const int32_t height = parent->height;
  int64_t content = 0;
  if (height >= 0) {
    content = height;
  } else if (height != CS::AUTO_32 && height != CS::HEIGHT_CONTENT_SIZE &&
             height != CS::HEIGHT_SKIN_SIZE) {
    content = int64_t{parent->containingBlockHeight} * -int64_t{height} / 100;
  } else {
    return 0;
  }
  // With border-box sizing the height includes borders and paddings, which children can't fill:
  // 300 with borders of 1 and paddings of 10 at top and bottom leaves 278. A result below 0
  // becomes 0.
  if (parent->boxSizing == CSS_KW_BORDER_BOX) {
    const auto side = [](int16_t width, int16_t style) {
      return style == CSS_KW_NONE || width < 0 ? 0 : int32_t{width};
    };
    content -= side(parent->borderTopWidth, parent->borderTopStyle) +
               side(parent->borderBottomWidth, parent->borderBottomStyle) +
               std::max<int32_t>(parent->paddingTop, 0) +
               std::max<int32_t>(parent->paddingBottom, 0);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(content, 0, INT32_MAX));
}

}  // namespace

// Computes one style from top to bottom; the order of the steps is part of the result. The reset
// must come before anything is written, the containing block before the defaults and items that
// resolve lengths against it, and the items before the fix-ups that judge the finished values. A
// null style or element does nothing and returns STATUS_OK. After an error the style is only
// partly computed and should not be used.
Status CascadeNode::ComputeStyle(ComputedStyle* style, MarkupNode* element, CascadeNode* parent,
                                 MarkupDocState* state, ContainerContent* container) noexcept {
  if (!style || !element) return STATUS_OK;
  // 1. The parent level, passing over what layout generated.
  CascadeNode* from = parent;
  // Skips elements of origin 4 that are no pseudo-element, so a wrapper made by layout does not
  // stand between an element and the style it inherits. Generated content such as ::before is a
  // real parent and ends the loop.
  while (from && from->Element() && from->Element()->Origin() == 4 &&
         from->Element()->GeneratedKind() == MarkupNode::GENERATED_NONE)
    from = from->Previous();
  const CS* parent_style = from && from->Part() ? from->StyleInEffect() : nullptr;
  StyleComputation c;
  c.parent_node = from;
  c.parent_style = parent_style;
  c.container = container;

  // 2. Context and render mode.
  uint32_t ns = element->GetNamespaceType();
  c.namespace_type = static_cast<int32_t>(ns);
  c.element_type = element->Type();
  bool html = ns == XML_NS_TYPE_HTML;
  StyleStepHost* host = GetStyleStepHost(state);
  RenderModeState render = host ? host->GetRenderModeState() : RenderModeState{};
  c.render_mode = render.mode;
  c.adapting = render.Active();
  c.narrow = render.Narrow();
  c.band_percent = render.band_percent;
  c.pseudo = element->GeneratedKind() != MarkupNode::GENERATED_NONE;
  CascadePoolsModule* pools = CascadePoolsModule::Active();
  c.scratch = pools && element == pools->ScratchElement();

  // 3. Reset from the parent.
  c.keep_units = style->specifiedUnits || (parent_style && parent_style->specifiedUnits);
  style->Reset(parent_style, nullptr, c.keep_units);
  // The unit record has to exist before the computer is built, because the computer takes its
  // pointer only once.
  if (c.keep_units && !style->specifiedUnits && !style->CreateSpecifiedUnits())
    return STATUS_NO_MEMORY;

  // 4. The mode's settings.
  if (c.adapting) {
    RenderModeSettings settings = RenderModeSettings::Read(render);
    c.sizing_kind = RenderModeSizingKind(render.mode, settings.current.fxf);
    c.mds = settings.current.mds;
    c.aif = settings.current.aif;
  }

  // 5. HTML presets.
  bool standards = state && state->StandardsMode();
  if (html && state) {
    int32_t type = c.element_type;
    // The document state outlives a single computation. What an earlier run noted for body or html
    // is reset here, so that an overflow since removed from the page does not stay on the
    // viewport.
    if (type == HTML_ELEMENT_BODY) state->SetBodyViewportOverflow(0);
    if (type == HTML_ELEMENT_HTML) state->SetRootViewportOverflow(12);
    // These are presets: an item of the page that gives box-sizing or white-space still replaces
    // them in step 12.
    if (type == HTML_ELEMENT_INPUT) {
      int32_t input = element->GetInputType();
      // text 1, checkbox 2, radio 3, submit 4, reset 5, password 8,
      // pushbutton 10, file 11.
      if (input == 1 || input == 8)
        style->boxSizing = standards ? 161 : 160;
      else if (input == 2 || input == 3 || input == 4 || input == 5 || input == 10 || input == 11)
        style->boxSizing = 160;
      else
        style->boxSizing = 161;
    } else if (type == HTML_ELEMENT_TEXTAREA) {
      style->boxSizing = standards ? 161 : 160;
      style->whiteSpace = 0;
    } else if (type == HTML_ELEMENT_TABLE || type == HTML_ELEMENT_SELECT ||
               type == HTML_ELEMENT_BUTTON) {
      style->boxSizing = 160;
    }
  }

  // 6. The containing block.
  CascadeBoxes* boxes = CascadeBoxes::Current();
  // The container knows the room it really offers, so it is asked first. parent_style can be null
  // in this call. Without a container, the parent's containing block is passed down.
  if (container && boxes) {
    int32_t width = 0;
    int32_t height = 0;
    boxes->GetAvailableSize(container, parent_style, &width, &height);
    style->containingBlockWidth = width;
    style->containingBlockHeight = height;
  } else if (parent_style) {
    style->containingBlockWidth = parent_style->containingBlockWidth;
    style->containingBlockHeight = parent_style->containingBlockHeight;
    // A positioned parent's own containing height is its positioned
    // ancestor's: what it holds takes the parent's height instead.
    if (parent_style->position == CSS_KW_ABSOLUTE || parent_style->position == CSS_KW_FIXED)
      style->containingBlockHeight = PositionedParentHeight(parent_style);
  }

  // 7. Decorations inherited.
  if (parent_style &&
      ((parent_style->layoutFlags & CS::LAYOUT_DECORATION_INHERITED) ||
       (parent_style->textDecoration &
        (CS::DECORATION_UNDERLINE | CS::DECORATION_LINE_THROUGH | CS::DECORATION_OVERLINE))))
    style->layoutFlags |= CS::LAYOUT_DECORATION_INHERITED;

  // 8. Element classes.
  if (html) {
    int32_t type = c.element_type;
    CascadeDocument* document = host ? host->GetCascadeDocument() : nullptr;
    // An iframe counts as replaced only when there is a document to ask and its preference allows
    // iframes.
    c.replaced =
        type == HTML_ELEMENT_IMG || type == HTML_ELEMENT_EMBED || type == HTML_ELEMENT_OBJECT ||
        type == HTML_ELEMENT_CANVAS || type == HTML_ELEMENT_APPLET ||
        (type == HTML_ELEMENT_IFRAME && document && document->Preference(CascadePref::IFRAMES));
    c.form_control = type == HTML_ELEMENT_INPUT || type == HTML_ELEMENT_SELECT ||
                     type == HTML_ELEMENT_KEYGEN || type == HTML_ELEMENT_TEXTAREA;
  }

  // 9. Element defaults.
  if (c.pseudo) {
    MarkupNode* owner = element->ParentNode();
    // Set before the items, so a content declaration of the page replaces the quotation mark.
    if (owner && owner->IsType(HTML_ELEMENT_Q, XML_NS_TYPE_HTML) && pools) {
      // One list for each quote: a shared list rewritten per element
      // would change the quotes of elements styled before.
      style->content = element->GeneratedKind() == MarkupNode::GENERATED_BEFORE
                           ? pools->OpenQuoteContent()
                           : pools->CloseQuoteContent();
    }
  } else if (!c.scratch && html) {
    Status status =
        ApplyHtmlDefaults(style, element, parent_style, c.replaced, c.form_control, state);
    if (status.IsError()) return status;
  }

  // 10. Pseudo-element rules of the element's selectors.
  uint8_t pseudo = 0;
  // These bits record which pseudo-elements have rules for this element. They are collected and
  // written in one go, so bits from an earlier computation do not remain.
  if (element->HasState(MarkupNode::STATE_FIRST_LETTER_RULE)) pseudo |= CS::PSEUDO_FIRST_LETTER;
  if (element->HasState(MarkupNode::STATE_FIRST_LINE_RULE)) pseudo |= CS::PSEUDO_FIRST_LINE;
  if (element->HasState(MarkupNode::STATE_AFTER_RULE)) pseudo |= CS::PSEUDO_AFTER;
  if (element->HasState(MarkupNode::STATE_BEFORE_RULE)) pseudo |= CS::PSEUDO_BEFORE;
  style->pseudoFlags = pseudo;

  StyleDocumentView* view = host ? host->GetStyleView() : nullptr;
  // Built only now, after the reset and after the defaults, so that its first font step starts
  // from the size they left.
  StyleComputer computer(style, element, parent_style, state, view, c);

  // 11. The render mode's font size.
  if (c.sizing_kind != RENDER_FONT_OFF) computer.FinishFontSize();

  // 12. The items in order.
  const auto* items = static_cast<const StyleItem*>(element->GetPresentation());
  // An element without compiled items is normal: its style is then the inherited and default
  // values plus the fix-ups.
  int32_t count = items ? element->PresentationCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    Status status = computer.Apply(items[i]);
    if (status.IsError()) return status;
  }
  // Needed even when no font item came: the family or the default size may call for another
  // keyword size. The keyword step changes the sixteenths, so the pixels have to be written after
  // it.
  computer.FollowFontKeyword();
  computer.FinishFontSize();

  // 13. The fix-ups, the render-mode adaptation among them.
  return ApplyStyleFixups(style, element, from, state, c);
}

// Fills the alternate style with the element's ::first-line look. The pool's scratch element is
// dressed up as this element, placed in the tree, matched against the first-line rules and
// computed as a child of this node, so properties the rules do not give come from the element
// itself. Nothing is done, with STATUS_OK, when there is no scratch element or it is already in a
// tree, and so in use.
Status CascadeNode::ComputeFirstLineStyle(MarkupDocState* state) noexcept {
  CascadePoolsModule* pools = CascadePoolsModule::Active();
  MarkupNode* scratch = pools ? pools->ScratchElement() : nullptr;
  if (!element_ || !scratch || !EnsurePart() || scratch->ParentNode()) return STATUS_OK;
  scratch->SetType(element_->Type());
  scratch->SetNamespaceIndex(element_->NamespaceIndex());
  // The class and id go with the element so the same rules match.
  static constexpr int32_t COPIED[] = {HTML_ATTRIBUTE_CLASS, HTML_ATTRIBUTE_ID};
  // Declared outside the loop so that values read into them live on until the scratch element has
  // been matched.
  TextBuffer buffers[2];
  for (int32_t i = 0; i < 2; ++i) {
    const uni_char* value = element_->GetAttributeAsString(COPIED[i], 0, false, false, &buffers[i]);
    if (value)
      scratch->SetAttribute(COPIED[i], ATTR_STRING, reinterpret_cast<uintptr_t>(value), false, 0,
                            false, false, COPIED[i] == HTML_ATTRIBUTE_ID, true, false);
  }
  // Placed beside the element, under the same parent, so that rules which name ancestors match it
  // as they match the element.
  scratch->InsertBefore(element_);
  CascadeChainHost* chain_host = CascadeChainHost::Current();
  int32_t media = chain_host ? chain_host->GetMediaType(state) : 0;
  // Matching takes the scratch element for the element it stands in for.
  StyleModule* matching = StyleModule::Active();
  MarkupNode* stand_in = matching ? matching->FirstLineElement() : nullptr;
  if (matching) matching->SetFirstLineElement(scratch);
  UpdateStyleProperties(scratch, state, media, STYLE_PSEUDO_FIRST_LINE, false);
  if (matching) matching->SetFirstLineElement(stand_in);
  ComputedStyle line;
  // Passing this node as the parent makes the line inherit from the element's style, and its
  // container gives the available size.
  Status status = ComputeStyle(&line, scratch, this, state, Container());
  // The scratch element is shared, so it is taken out of the tree and stripped before the status
  // is looked at. Left in place after an error, it would count as in use, and later first-line
  // styles would be skipped.
  scratch->Detach();
  scratch->FreePresentationProperties();
  scratch->RemoveAttribute(HTML_ATTRIBUTE_CLASS, 0, false);
  scratch->RemoveAttribute(HTML_ATTRIBUTE_ID, 0, false);
  if (status.IsError()) return status;
  // The result is copied, since the local style ends with this function. A failed copy or
  // allocation is reported as out of memory.
  if (!EnsureAltStyle(false) || !AltStyle()->CopyFrom(line)) return STATUS_NO_MEMORY;
  return STATUS_OK;
}
