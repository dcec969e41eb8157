/*
 * Reworks an element's computed style for the page's active render mode, driven by per-mode
 * preferences. RenderModeSettings::Read turns the page's state into the current and the upper
 * preference section; AdaptStyleToRenderMode then runs a short-lived Adapter over one style,
 * editing it in place. Font sizes are a separate step, ApplyRenderModeFontSize, and the Adapter
 * derives margins and paddings from the font size it finds, so that size has to be settled first.
 * Image replacement is decided by ClassifyImageForRenderMode, from declared and real image sizes,
 * and carried out by the Adapter with the two content declarations that MakeRenderModeContentLists
 * builds.
 */
#include "core/layout/cascade/render_mode.h"

#include <algorithm>
#include <climits>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/style_fixups.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_value_term.h"
#include "core/xml/xml_ns_registry.h"

RenderModeDocument::~RenderModeDocument() = default;

namespace {

constexpr uint32_t kAutoSideMargins =
    ComputedStyle::LAYOUT_MARGIN_LEFT_AUTO | ComputedStyle::LAYOUT_MARGIN_RIGHT_AUTO;
// Clears the top two bits of the minimum font size, so the masked value cannot be negative.
constexpr int32_t kFontSizeMask = 0x3FFFFFFF;

// Saturates instead of wrapping, since many style fields are 16 bits wide: 40000 becomes 32767,
// where a plain cast would give -25536.
int16_t Clamp16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// A "User Prefs" integer of the display group. The index of a key is the
// same in every group made from the table, so it is looked up once.
int32_t DisplayInt(const char* key, int32_t* index, int32_t fallback) {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (!display) return fallback;
  // An index that is still negative means the key has not been found yet, so the lookup is
  // repeated on the next call and the fallback is returned meanwhile.
  if (*index < 0) *index = display->FindInt("User Prefs", key);
  return *index >= 0 ? display->GetInt(*index) : fallback;
}

bool IsHtml(const MarkupNode* e, int32_t type) { return e && e->IsType(type, XML_NS_TYPE_HTML); }

// -1 for null and for elements of other namespaces, so that an element which merely shares a
// number with an HTML one matches no HTML rule. The root is tested before the namespace and is
// recognised whatever its namespace is.
int32_t HtmlType(const MarkupNode* e) {
  if (!e) return -1;
  if (e->Type() == NODE_TYPE_ROOT) return NODE_TYPE_ROOT;
  return e->GetNamespaceType() == XML_NS_TYPE_HTML ? e->Type() : -1;
}

bool HasAttr(const MarkupNode* e, int32_t code) {
  return e->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

// The stored value is pointer-sized, so it is clamped to the int range rather than cut to its low
// bits.
int32_t NumberAttr(const MarkupNode* e, int32_t code, int32_t fallback) {
  if (!HasAttr(e, code)) return fallback;
  const intptr_t value = static_cast<intptr_t>(e->GetAttribute(
      code, ATTR_NUMBER, static_cast<uintptr_t>(fallback), XML_NS_INDEX_HTML, false));
  return static_cast<int32_t>(std::clamp<intptr_t>(value, INT_MIN, INT_MAX));
}

const uni_char* TextAttr(const MarkupNode* e, int32_t code) {
  return reinterpret_cast<const uni_char*>(
      e->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

// The size attribute of a font element, 0 without one.
int32_t FontSizeAttr(const MarkupNode* e) {
  // Just the low byte of the stored number is used; the callers compare it with the sizes 1 to 7.
  return HasAttr(e, HTML_ATTRIBUTE_SIZE) ? NumberAttr(e, HTML_ATTRIBUTE_SIZE, 3) & 0xFF : 0;
}

// -1 when the element keeps the inherited size.
int32_t SizeClassOf(const MarkupNode* e) {
  // Headings from H3 down and font sizes 2 and 3 have no class of their own and fall through to
  // -1, which makes ApplyRenderModeFontSize work from the parent.
  switch (HtmlType(e)) {
    case NODE_TYPE_ROOT:
      return RENDER_SIZE_MEDIUM;
    case HTML_ELEMENT_H1:
      return RENDER_SIZE_X_LARGE;
    case HTML_ELEMENT_H2:
      return RENDER_SIZE_LARGE;
    case HTML_ELEMENT_FONT:
      switch (FontSizeAttr(e)) {
        case 1:
          return RENDER_SIZE_SMALL;
        case 4:
          return RENDER_SIZE_LARGE;
        case 5:
          return RENDER_SIZE_X_LARGE;
        case 6:
        case 7:
          return RENDER_SIZE_XX_LARGE;
      }
      return -1;
  }
  return -1;
}

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// The walk starts at the parent, so the element itself does not count, and an enclosing A counts
// with or without a target.
bool IsInsideLink(const MarkupNode* e) {
  for (const MarkupNode* up = e->ParentNode(); up; up = up->ParentNode())
    if (IsHtml(up, HTML_ELEMENT_A)) return true;
  return false;
}

bool IsAbsoluteOrFixed(const ComputedStyle* s) {
  return s->position == CSS_KW_ABSOLUTE || s->position == CSS_KW_FIXED;
}

bool IsBlockDisplay(int32_t display) {
  return display == CSS_KW_BLOCK || display == CSS_KW_LIST_ITEM || display == CSS_KW_TABLE;
}

void SetPaddings(ComputedStyle* s, int16_t value) {
  s->paddingTop = s->paddingBottom = s->paddingLeft = s->paddingRight = value;
}

void SetBorderStyles(ComputedStyle* s, int16_t value) {
  s->borderTopStyle = s->borderBottomStyle = s->borderLeftStyle = s->borderRightStyle = value;
}

// Side margins of a quotation by its level: the font size at levels 1
// and 2, half of it at 3 and 4, -1 (unchanged) deeper.
int16_t IndentFor(int32_t level, int16_t font_size) {
  // With a 16 pixel font this gives 16 at levels 1 and 2, 8 at levels 3 and 4, then -1, which the
  // caller must test for before storing it as a margin.
  if (level <= 2) return font_size;
  if (level <= 4) return static_cast<int16_t>(font_size / 2);
  return -1;
}

// One pass over one element's style. It holds references to the element info, settings and content
// lists, so these must outlive it; cur_ points into the settings. The steps in Run build on each
// other's results through the style itself.
class Adapter {
 public:
  Adapter(ComputedStyle* style, const ComputedStyle* parent, const RenderModeElement& info,
          const RenderModeSettings& settings, const RenderModeContentLists& lists)
      : s_(style),
        parent_(parent),
        info_(info),
        e_(info.element),
        set_(settings),
        cur_(settings.current),
        lists_(lists),
        type_(HtmlType(info.element)) {}

  // The order matters. Simplify clears the box first, so that later steps can add their own
  // margins and paddings; Tables and GreyBlocks look at the display value that Simplify and Images
  // may have changed; Widths needs the final margins, borders and paddings; BackgroundColors needs
  // to know whether the image was dropped and whether a grey was set.
  void Run() {
    // Remembered because the narrow modes reset heights to auto below, which would undo the
    // content-sized frame.
    const bool iframe_height_kept = IframeHeight();
    Simplify();
    Images();
    if (set_.Narrow() && !iframe_height_kept) s_->height = ComputedStyle::AUTO_32;
    Tables();
    GreyBlocks();
    // Must come before BackgroundColors, which records no colour at all for an element that has a
    // background image.
    if (cur_.ibs == 0) s_->backgroundImage = 0;
    s_->tableLayout = CSS_KW_AUTO;
    WhiteSpace();
    Widths();
    BackgroundColors();
  }

 private:
  bool Is(int32_t type) const { return type_ == type; }
  bool IsRoot() const { return type_ == NODE_TYPE_ROOT; }

  // True when the frame was given its content's height. With ifs 1 this applies to frames in
  // general, with 2 just to those whose scrolling attribute is stored as 0. A frame with a width
  // or height of 0 to 3 is passed over, so a tiny frame does not open up to its full content.
  bool IframeHeight() {
    if (!Is(HTML_ELEMENT_IFRAME)) return false;
    const bool scrolling_off =
        HasAttr(e_, HTML_ATTRIBUTE_SCROLLING) && NumberAttr(e_, HTML_ATTRIBUTE_SCROLLING, 1) == 0;
    if (!(cur_.ifs == 1 || (cur_.ifs == 2 && scrolling_off))) return false;
    if (InRange(s_->height, 0, 3) || InRange(s_->width, 0, 3)) return false;
    s_->height = ComputedStyle::HEIGHT_CONTENT_SIZE;
    return true;
  }

  // With mds 2 the author's box model stays, and at most the positioning is removed. Otherwise
  // position, margins, borders and paddings are reset and HtmlRules puts back a small set of its
  // own, so it has to run after the resets.
  void Simplify() {
    if (set_.mds == 2) {
      if (cur_.map == 1 && !IsRoot()) s_->position = CSS_KW_STATIC;
      return;
    }
    s_->position = CSS_KW_STATIC;
    // Controls keep their border widths and a little padding: at most 1 above and below and 3 at
    // the sides. Smaller values stay as they are.
    if (info_.form_control || Is(HTML_ELEMENT_BUTTON)) {
      SetBorderStyles(s_, CSS_KW_AUTO);
      s_->paddingTop = std::min<int16_t>(s_->paddingTop, 1);
      s_->paddingBottom = std::min<int16_t>(s_->paddingBottom, 1);
      s_->paddingLeft = std::min<int16_t>(s_->paddingLeft, 3);
      s_->paddingRight = std::min<int16_t>(s_->paddingRight, 3);
    } else {
      s_->borderTopWidth = s_->borderBottomWidth = s_->borderLeftWidth = s_->borderRightWidth = 0;
      SetPaddings(s_, 0);
    }
    s_->marginTop = s_->marginBottom = s_->marginLeft = s_->marginRight = 0;
    // Sends blocks below earlier floats instead of beside them. A BR keeps its own value, since
    // clearing may be the very purpose of the break.
    if (!Is(HTML_ELEMENT_BR)) s_->clear = CSS_KW_BOTH;
    // Taking the parent's font drops the page's choice of typeface, except on font elements, and
    // passes the face set on the root below down the tree.
    if (!Is(HTML_ELEMENT_FONT) && parent_) s_->fontNumber = parent_->fontNumber;
    if (IsRoot()) {
      // Overrides the static position set above. Being absolute, the root gets no maximum width
      // from its containing block in Widths.
      s_->position = CSS_KW_ABSOLUTE;
      if (info_.arial_face >= 0) s_->fontNumber = Clamp16(info_.arial_face);
    }
    HtmlRules();
    // Runs last, so it replaces paddings set by HtmlRules: a floated image ends with 3 on each
    // side, not 2 above and below.
    if (s_->cssFloat != CSS_KW_NONE) SetPaddings(s_, 3);
  }

  // Saturates: a page may nest lists deeper than the field counts.
  void RaiseIndentLevel() {
    if (s_->indentLevel < INT16_MAX) ++s_->indentLevel;
  }

  void Underline() { s_->textDecoration |= ComputedStyle::DECORATION_UNDERLINE; }

  void HtmlRules() {
    const int16_t size = s_->fontSize;
    switch (type_) {
      case HTML_ELEMENT_A:
        // An anchor without a target is just a named place in the page and gets no underline.
        if (HasAttr(e_, HTML_ATTRIBUTE_HREF)) Underline();
        break;
      case HTML_ELEMENT_AREA:
        Underline();
        break;
      case HTML_ELEMENT_P:
        s_->marginTop = size;
        s_->marginBottom = 1;
        break;
      case HTML_ELEMENT_LI:
        ListItem();
        break;
      case HTML_ELEMENT_DD:
        s_->marginLeft = size;
        break;
      case HTML_ELEMENT_H1:
      case HTML_ELEMENT_H2:
      case HTML_ELEMENT_H3:
      case HTML_ELEMENT_H4: {
        // Indexed by the distance from H1, so the codes of H1 to H4 must be consecutive: H3 is
        // entry 2 and gets a top margin of 4.
        static constexpr int16_t kTop[] = {8, 6, 4, 3};
        s_->marginTop = kTop[type_ - HTML_ELEMENT_H1];
        s_->fontWeight = 7;
        break;
      }
      case HTML_ELEMENT_H5:
      case HTML_ELEMENT_H6:
        s_->marginTop = 3;
        break;
      case HTML_ELEMENT_B:
      case HTML_ELEMENT_DT:
      case HTML_ELEMENT_STRONG:
        s_->fontWeight = 7;
        break;
      case HTML_ELEMENT_HR:
        // Simplify has zeroed the border widths, so this one-pixel top border is what shows the
        // rule.
        s_->borderTopWidth = 1;
        s_->borderTopStyle = CSS_KW_SOLID;
        s_->borderTopColor = 0;
        s_->marginTop = s_->marginBottom = 4;
        break;
      case HTML_ELEMENT_TH:
      case HTML_ELEMENT_TR:
      case HTML_ELEMENT_TD:
      case HTML_ELEMENT_DIV:
      case HTML_ELEMENT_TABLE:
        if (set_.mds == 0) s_->textAlign = s_->direction == CSS_KW_RTL ? CSS_KW_RIGHT : CSS_KW_LEFT;
        break;
      case HTML_ELEMENT_IMG:
        s_->paddingTop = s_->paddingBottom = 2;
        break;
      case HTML_ELEMENT_FONT:
        Font();
        break;
      case HTML_ELEMENT_BODY:
        // A quarter of the font size, 4 for 16 pixels. Widths uses the same quarter of
        // bodyFontSize to let blocks reach into this padding.
        SetPaddings(s_, static_cast<int16_t>(size / 4));
        s_->bodyFontSize = size;
        s_->layoutFlags |= kAutoSideMargins;
        // Widths later recomputes textWidthLimit and lowers maxWidth if the containing block
        // leaves less room.
        if (set_.Narrow() && !set_.state.chosen_by_width)
          s_->textWidthLimit = s_->maxWidth = Clamp16(set_.nvr_max_width);
        break;
      case HTML_ELEMENT_INPUT:
        // Leaves 2 percent of the containing block free: a width of 240 allows 235.
        if (e_->GetInputType() == 1 || HasAttr(e_, HTML_ATTRIBUTE_SIZE))
          s_->maxWidth = Clamp16(int64_t{s_->containingBlockWidth} * 98 / 100);
        if (HasAttr(e_, HTML_ATTRIBUTE_ALT)) Underline();
        break;
      case HTML_ELEMENT_TEXTAREA:
        s_->maxWidth = Clamp16(int64_t{s_->containingBlockWidth} * 98 / 100);
        break;
      case HTML_ELEMENT_EMBED:
      case HTML_ELEMENT_OBJECT:
      case HTML_ELEMENT_CANVAS:
      case HTML_ELEMENT_APPLET:
        // Images runs later, and its rule for mode 1 checks for this value so that it does not
        // turn a hidden object back into a block.
        if (set_.mds == 0) s_->display = CSS_KW_NONE;
        break;
      case HTML_ELEMENT_IFRAME:
        if (s_->width < 0 && s_->width != ComputedStyle::AUTO_16) s_->width = -100;
        break;
      case HTML_ELEMENT_BLOCKQUOTE:
        s_->marginTop = s_->marginBottom = 2;
        // Raised before use, so the quotation counts itself. Lists raise the same counter, so
        // quotations and bulleted items nested in each other share one level.
        RaiseIndentLevel();
        if (const int16_t side = IndentFor(s_->indentLevel, size); side >= 0)
          s_->marginLeft = s_->marginRight = side;
        s_->fontStyle = 2;
        break;
      case HTML_ELEMENT_I:
      case HTML_ELEMENT_EM:
        s_->fontStyle = 2;
        break;
    }
  }

  void ListItem() {
    // Bulleted items are indented by level: a 16 pixel font gives 20 at levels 1 and 2, 8 at
    // levels 3 and 4, and deeper ones keep the zero margin from Simplify. Other list styles need
    // room for a number, get four widened character widths, 36 for an average width of 7, and do
    // not raise the level.
    switch (s_->listStyleType) {
      case CSS_KW_NONE:
      case CSS_KW_DISC:
      case CSS_KW_CIRCLE:
      case CSS_KW_SQUARE:
      case CSS_KW_BOX:
        RaiseIndentLevel();
        if (s_->indentLevel <= 2)
          s_->marginLeft = Clamp16(int32_t{s_->fontSize} * 13 / 10);
        else if (s_->indentLevel <= 4)
          s_->marginLeft = static_cast<int16_t>(s_->fontSize / 2);
        break;
      default: {
        // The element's own metrics are captured only at the end of the
        // computation; the parent's are the ones known now.
        const int32_t width = parent_ ? parent_->fontAverageCharWidth : s_->fontAverageCharWidth;
        s_->marginLeft = Clamp16((int64_t{width} + 2) * 4);
        break;
      }
    }
  }

  // Treats a large font element as a heading: sizes 4, 5 and 6 or 7 get the top margins of H3, H2
  // and H1. Making it a block is also what lets GreyBlocks recognise it. Other sizes leave the
  // element as it is.
  void Font() {
    int16_t top = 0;
    switch (FontSizeAttr(e_)) {
      case 4:
        top = 4;
        break;
      case 5:
        top = 6;
        break;
      case 6:
      case 7:
        top = 8;
        break;
      default:
        return;
    }
    s_->marginTop = top;
    s_->display = CSS_KW_BLOCK;
  }

  void Images() {
    const bool image = (Is(HTML_ELEMENT_IMG) && !e_->FirstChildNode()) ||
                       (Is(HTML_ELEMENT_OBJECT) && info_.object_as_image);
    if (!image) return;
    // In mode 1 an image stands on a line of its own with auto side margins. A replacement below
    // sets the display back to inline, as the space or text belongs in the flow of the line.
    if (set_.state.mode == 1 && s_->display != CSS_KW_NONE) {
      s_->display = CSS_KW_BLOCK;
      s_->layoutFlags |= kAutoSideMargins;
      s_->marginTop = s_->marginBottom = 2;
    }
    if (!e_->IsImageReplacementCandidate() || !info_.document) return;
    switch (ClassifyImageForRenderMode(e_, info_.document)) {
      case RENDER_IMAGE_AS_SPACE:
        s_->content = lists_.single_space;
        s_->display = CSS_KW_INLINE;
        break;
      case RENDER_IMAGE_AS_ALT_TEXT:
        s_->content = lists_.alt_text;
        s_->display = CSS_KW_INLINE;
        s_->paddingRight = 3;
        break;
    }
  }

  // Goes by the display value, so other elements displayed as tables are covered and a table
  // element displayed otherwise is not. Spacing is capped at 2, and smaller spacing is kept.
  void Tables() {
    if (s_->display != CSS_KW_TABLE) return;
    if (cur_.tcs == 2) s_->layoutFlags |= kAutoSideMargins;
    if (set_.Narrow()) {
      s_->borderSpacingH = std::min<int16_t>(s_->borderSpacingH, 2);
      s_->borderSpacingV = std::min<int16_t>(s_->borderSpacingV, 2);
    }
  }

  bool HasDivAncestor() const {
    for (const MarkupNode* up = e_->ParentNode(); up; up = up->ParentNode())
      if (IsHtml(up, HTML_ELEMENT_DIV)) return true;
    return false;
  }

  // Overwrites the colour, margins and paddings of the earlier steps: an H1 that Simplify gave a
  // top margin of 8 ends with 2. A div inside another gets the darker grey so that the nesting
  // shows.
  void GreyBlocks() {
    if (cur_.shb != 1 || type_ <= 0) return;
    int32_t color;
    if (Is(HTML_ELEMENT_DIV))
      color = HasDivAncestor() ? 0xdddddd : 0xeeeeee;
    else if (Is(HTML_ELEMENT_H1) || Is(HTML_ELEMENT_H2) || Is(HTML_ELEMENT_H3) ||
             (Is(HTML_ELEMENT_FONT) && s_->display == CSS_KW_BLOCK))
      color = 0xeeeeee;
    else
      return;
    s_->backgroundColor = color;
    s_->marginTop = s_->marginBottom = 2;
    SetPaddings(s_, 2);
  }

  // Lets long lines wrap unless thn is 2. Pre becomes pre-wrap, not normal, so that its spaces and
  // line breaks survive.
  void WhiteSpace() {
    if (cur_.thn == 2) return;
    if (s_->whiteSpace == CSS_KW_NOWRAP || s_->whiteSpace == CSS_KW_PRE_LINE)
      s_->whiteSpace = CSS_KW_NORMAL;
    else if (s_->whiteSpace == CSS_KW_PRE)
      s_->whiteSpace = CSS_KW_PRE_WRAP;
  }

  // Scales the page's lengths where asked, derives the width limits from the containing block and,
  // in narrow modes, turns side margins into padding. The limits are computed before that last
  // step, while the margins still hold their own values.
  void Widths() {
    const bool absolute = IsAbsoluteOrFixed(s_);
    const bool content_box = s_->boxSizing == CSS_KW_CONTENT_BOX;
    int32_t scaled = -1;
    const RenderModeState& st = set_.state;
    // Shrinks lengths by the ratio of layout to natural page width: at 300 over 1000, a width of
    // 500 becomes 150. The test for a positive natural width guards the division. Zero and
    // negative widths, margins and paddings are left alone, while left is scaled with either sign
    // unless it is auto.
    if (cur_.map == 2 && st.natural_width > st.layout_width && st.natural_width > 0) {
      auto scale = [&](int64_t v) {
        return Clamp16(v * std::max(st.layout_width, 0) / st.natural_width);
      };
      if (info_.replaced || IsBlockDisplay(s_->display)) {
        if (s_->width > 0) scaled = scale(s_->width);
        if (s_->marginLeft > 0) s_->marginLeft = scale(s_->marginLeft);
        if (s_->paddingLeft > 0) s_->paddingLeft = scale(s_->paddingLeft);
      }
      if (absolute && s_->left != ComputedStyle::AUTO_16) s_->left = scale(s_->left);
    }

    // The room from the element's content edge to the far side of the containing block: 320 less a
    // margin of 10, a border of 1 and a padding of 5 gives 304. Border and padding are subtracted
    // just for content-box sizing, as otherwise the width already includes them.
    int64_t limit = int64_t{s_->containingBlockWidth} - s_->marginLeft;
    if (content_box) limit -= int64_t{s_->borderLeftWidth} + s_->paddingLeft;
    if (s_->position != CSS_KW_STATIC && s_->left != ComputedStyle::AUTO_16) limit -= s_->left;
    s_->textWidthLimit = Clamp16(std::max<int64_t>(limit, 0));
    // The limits set here follow the containing block's width, so the style is flagged as
    // depending on it.
    s_->styleFlags |= ComputedStyle::STYLE_FLAG_MIN_WIDTH_PERCENTAGE |
                      ComputedStyle::STYLE_FLAG_MAX_WIDTH_PERCENTAGE;
    s_->layoutFlags |= ComputedStyle::LAYOUT_DEPENDS_ON_WIDTH;

    // 32767 stands for no bound. A scaled width takes precedence over the room available, and an
    // absolute or fixed element without one stays unbounded.
    int64_t bound = 32767;
    if (scaled >= 0)
      bound = scaled;
    else if (!absolute)
      bound = s_->textWidthLimit;
    // The limit so far took off the left side alone. An element that fills the line must fit its
    // right side too, so 304 drops to 288 with the same sizes on the right.
    if (!absolute && set_.Narrow() &&
        (s_->width == ComputedStyle::AUTO_16 || Is(HTML_ELEMENT_BODY))) {
      bound -= s_->marginRight;
      if (content_box) bound -= int64_t{s_->borderRightWidth} + s_->paddingRight;
    }
    if (bound != 32767) {
      const int16_t m = Clamp16(std::max<int64_t>(bound, 0));
      // The minimum is lowered as well, because in CSS a minimum width wins over a smaller
      // maximum. A negative maxWidth is replaced whatever its value.
      if (s_->minWidth > m) s_->minWidth = m;
      if (s_->maxWidth < 0 || s_->maxWidth > m) s_->maxWidth = m;
    }

    if (!set_.Narrow()) return;
    // Moving a margin into the padding leaves the content where it was but lets the box, and so
    // its background, cover the space. List items are left out and keep the indent that ListItem
    // gave them.
    if (type_ > 0 && !Is(HTML_ELEMENT_LI)) {
      MoveMargin(&s_->marginLeft, &s_->paddingLeft);
      MoveMargin(&s_->marginRight, &s_->paddingRight);
    }
    // Widens the box by a quarter of the body font size on each side without moving its content.
    // With 16 pixels, a margin of 0 and a padding of 2 become -4 and 6, which covers the padding
    // that HtmlRules gave the body.
    if (IsBlockDisplay(s_->display) && !Is(HTML_ELEMENT_BODY) && !Is(HTML_ELEMENT_HTML)) {
      const int16_t quarter = static_cast<int16_t>(s_->bodyFontSize / 4);
      s_->marginLeft = Clamp16(int32_t{s_->marginLeft} - quarter);
      s_->paddingLeft = Clamp16(int32_t{s_->paddingLeft} + quarter);
      s_->marginRight = Clamp16(int32_t{s_->marginRight} - quarter);
      s_->paddingRight = Clamp16(int32_t{s_->paddingRight} + quarter);
    }
  }

  // Zero and negative margins stay put; a margin of 16 with a padding of 2 becomes 0 and 18.
  static void MoveMargin(int16_t* margin, int16_t* padding) {
    if (*margin <= 0) return;
    *padding = Clamp16(int32_t{*padding} + *margin);
    *margin = 0;
  }

  // The first case that matches decides. An image hides what colour lies behind, so both fields
  // become -1; an own colour becomes the inherited one; a caption copies its parent. Floated or
  // positioned elements without a colour record the inherited one as their own, and the rest keep
  // both fields.
  void BackgroundColors() {
    if (s_->backgroundImage != 0) {
      s_->inheritedBackgroundColor = s_->ownBackgroundColor = -1;
    } else if (s_->backgroundColor != -1) {
      s_->inheritedBackgroundColor = s_->backgroundColor;
      s_->ownBackgroundColor = -1;
    } else if (s_->display == CSS_KW_TABLE_CAPTION) {
      if (parent_) {
        s_->inheritedBackgroundColor = parent_->inheritedBackgroundColor;
        s_->ownBackgroundColor = parent_->ownBackgroundColor;
      }
    } else if (s_->cssFloat != CSS_KW_NONE || s_->position != CSS_KW_STATIC) {
      s_->ownBackgroundColor = s_->inheritedBackgroundColor;
    }
  }

  ComputedStyle* s_;
  // May be null, so each use checks it first.
  const ComputedStyle* parent_;
  const RenderModeElement& info_;
  const MarkupNode* e_;
  const RenderModeSettings& set_;
  const RenderModeSection& cur_;
  const RenderModeContentLists& lists_;
  int32_t type_;
};

}  // namespace

// Modes count from 1 while the preference table counts from 0. A mode outside 1 to 4, or a missing
// display group, gives a default section, and a key without an index reads as 0.
RenderModeSection RenderModeSection::Read(int32_t mode) noexcept {
  RenderModeSection section;
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (!display || mode < 1 || mode > 4) return section;
  auto get = [&](RenderModeKey key) {
    const int32_t index = DisplayPrefGroup::RenderModePrefIndex(mode - 1, key);
    return index >= 0 ? display->GetInt(index) : 0;
  };
  section.fxf = get(RENDER_MODE_KEY_FXF);
  section.class_px[RENDER_SIZE_SMALL] = get(RENDER_MODE_KEY_FSM);
  section.class_px[RENDER_SIZE_MEDIUM] = get(RENDER_MODE_KEY_FME);
  section.class_px[RENDER_SIZE_LARGE] = get(RENDER_MODE_KEY_FLA);
  section.class_px[RENDER_SIZE_X_LARGE] = get(RENDER_MODE_KEY_FXL);
  section.class_px[RENDER_SIZE_XX_LARGE] = get(RENDER_MODE_KEY_FXX);
  section.mds = get(RENDER_MODE_KEY_MDS);
  section.aif = get(RENDER_MODE_KEY_AIF);
  section.ifl = get(RENDER_MODE_KEY_IFL);
  section.ibs = get(RENDER_MODE_KEY_IBS);
  section.ifs = get(RENDER_MODE_KEY_IFS);
  section.shb = get(RENDER_MODE_KEY_SHB);
  section.tcs = get(RENDER_MODE_KEY_TCS);
  section.thn = get(RENDER_MODE_KEY_THN);
  section.iro = get(RENDER_MODE_KEY_IRO);
  section.irl = get(RENDER_MODE_KEY_IRL);
  section.iua = get(RENDER_MODE_KEY_IUA);
  section.map = get(RENDER_MODE_KEY_MAP);
  return section;
}

// Modes 1 and 2 do not size towards the author: off becomes fixed, and towards-author becomes a
// blend of two sections. Mode 4 does the reverse for the blend. The range check relies on fixed
// being the lowest kind and off the highest.
int32_t RenderModeSizingKind(int32_t mode, int32_t fxf) noexcept {
  if (mode == 1 || mode == 2) {
    if (fxf == RENDER_FONT_OFF) return RENDER_FONT_FIXED;
    if (fxf == RENDER_FONT_TOWARDS_AUTHOR) return RENDER_FONT_BETWEEN_SECTIONS;
  }
  if (mode == 4 && fxf == RENDER_FONT_BETWEEN_SECTIONS) return RENDER_FONT_TOWARDS_AUTHOR;
  // Settings outside the four kinds read as off.
  if (fxf < RENDER_FONT_FIXED || fxf > RENDER_FONT_OFF) return RENDER_FONT_OFF;
  return fxf;
}

RenderModeSettings RenderModeSettings::Read(const RenderModeState& state) noexcept {
  RenderModeSettings settings;
  settings.state = state;
  static int32_t nvr_index = -1;
  // Read before the test for an active mode, so the width is filled in even when the rest stays at
  // its defaults.
  settings.nvr_max_width = DisplayInt("NVR Max Width", &nvr_index, 240);
  if (!state.Active()) return settings;
  settings.current = RenderModeSection::Read(state.mode);
  settings.upper = RenderModeSection::Read(state.UpperMode());
  settings.sizing_kind = RenderModeSizingKind(state.mode, settings.current.fxf);
  settings.mds = settings.current.mds;
  settings.aif = settings.current.aif;
  return settings;
}

void ReadFontSizeLimits(int32_t* minimum, int32_t* maximum) noexcept {
  static int32_t minimum_index = -1, maximum_index = -1;
  *minimum = DisplayInt("Minimum Font Size", &minimum_index, 9) & kFontSizeMask;
  *maximum = DisplayInt("Maximum Font Size", &maximum_index, 10000);
}

// The style's fontSizeFixed must already hold the author's size, and the parent must have been
// sized first, since elements without a size class build on it.
void ApplyRenderModeFontSize(ComputedStyle* style, const MarkupNode* element,
                             const ComputedStyle* parent, const RenderModeSection& current,
                             const RenderModeSection& upper, int32_t sizing_kind,
                             int32_t band_percent) noexcept {
  int32_t minimum, maximum;
  ReadFontSizeLimits(&minimum, &maximum);
  const int32_t size_class = SizeClassOf(element);
  int64_t g = -1, u = -1;
  if (size_class >= 0) {
    g = current.class_px[size_class];
    u = upper.class_px[size_class];
  } else if (sizing_kind == RENDER_FONT_TOWARDS_AUTHOR && parent) {
    g = parent->renderModeFontSize;
  }
  if (g < 0) {
    // No size of its own in this mode: the parent's final size is taken, and without a parent the
    // style keeps what it has.
    if (parent) style->fontSize = parent->fontSize;
    return;
  }
  // Stored before blending and limits, because children in the towards-author kind start from it.
  // Storing the blended size would apply the blend again at each level.
  style->renderModeFontSize = Clamp16(g);
  const int64_t band = std::clamp(band_percent, 0, 100);
  if (sizing_kind == RENDER_FONT_BETWEEN_SECTIONS) {
    // Moves from the current section's size to the upper one's: 12 and 20 at 25 percent give 14.
    // The upper size is valid here, as an element without a size class has already returned for
    // this kind.
    g += band * (u - g) / 100;
  } else if (sizing_kind == RENDER_FONT_TOWARDS_AUTHOR) {
    // The author's size is in sixteenths of a pixel and is rounded half up: 200 is 12.5 and counts
    // as 13. At 50 percent, 12 moves halfway to an author's size of 20, which gives 16.
    const int32_t sixteenths = style->fontSizeFixed;
    const int64_t author = sixteenths / 16 + ((sixteenths & 8) ? 1 : 0);
    g += (author - g) * band / 100;
  }
  if (g > maximum)
    style->fontSize = Clamp16(maximum);
  else
    style->fontSize = Clamp16(std::max<int64_t>(g, minimum));
}

int32_t ClassifyImageForRenderMode(const MarkupNode* element,
                                   RenderModeDocument* document) noexcept {
  if (!element || !document) return RENDER_IMAGE_KEEP;
  const RenderModeState state = document->GetRenderModeState();
  if (!state.Active()) return RENDER_IMAGE_KEEP;
  const RenderModeSection section = RenderModeSection::Read(state.mode);
  if (!section.iro && !section.irl && !section.iua) return RENDER_IMAGE_KEEP;

  // Missing sizes read as 0. The small ranges start at 1, so an unknown size does not count as
  // small.
  const int32_t w = NumberAttr(element, HTML_ATTRIBUTE_WIDTH, 0);
  const int32_t h = NumberAttr(element, HTML_ATTRIBUTE_HEIGHT, 0);
  int32_t iw = 0, ih = 0;
  document->GetImageSize(element, &iw, &ih);
  const bool in_link = IsInsideLink(element);
  const uni_char* alt = TextAttr(element, HTML_ATTRIBUTE_ALT);
  const bool has_alt = HasAttr(element, HTML_ATTRIBUTE_ALT);

  bool keep_alt = false;
  // One small side is enough, so a 200 by 10 divider qualifies. With iro 2 an alt attribute, even
  // an empty one, spares the image here and from the alt-text rule below. Inside a link the image
  // is kept, as a blank would leave nothing to see or click.
  if (section.iro &&
      (InRange(w, 1, 28) || InRange(h, 1, 15) || InRange(iw, 1, 28) || InRange(ih, 1, 15))) {
    if (section.iro == 2 && has_alt)
      keep_alt = true;
    else
      return in_link ? RENDER_IMAGE_KEEP : RENDER_IMAGE_AS_SPACE;
  }
  // Both sides of the same pair must exceed 600, so 700 by 500 stays. This holds inside links too.
  if (section.irl && ((w > 600 && h > 600) || (iw > 600 && ih > 600))) return RENDER_IMAGE_AS_SPACE;
  if (section.iua && !keep_alt && alt && *alt &&
      (InRange(w, 1, 35) || InRange(h, 1, 34) || InRange(iw, 1, 35) || InRange(ih, 1, 34)))
    return RENDER_IMAGE_AS_ALT_TEXT;
  if (!section.iro) return RENDER_IMAGE_KEEP;
  // A second, stricter test that can still blank an image spared by keep_alt; the others reaching
  // it have no small side left. Declared sizes decide if they are tiny, that is one side up to 4
  // or both up to 9, else the real ones do. With alt text, 20 by 10 is kept and 3 by 3 becomes a
  // space.
  if (w <= 0 || h <= 0 || (w > 4 && h > 4 && (w > 9 || h > 9))) {
    const bool tiny = iw > 0 && ih > 0 && (iw <= 4 || ih <= 4 || (iw <= 9 && ih <= 9));
    return tiny && !in_link ? RENDER_IMAGE_AS_SPACE : RENDER_IMAGE_KEEP;
  }
  return in_link ? RENDER_IMAGE_KEEP : RENDER_IMAGE_AS_SPACE;
}

// Builds the equivalents of content with a single space and content with attr(alt). The caller
// gets both or neither: if the second fails, the first is deleted and both pointers stay null.
bool MakeRenderModeContentLists(StyleDecl** single_space, StyleDecl** alt_text) noexcept {
  *single_space = *alt_text = nullptr;
  const int32_t content = CssLookupPropertyName(u"content");
  uni_char space[] = u" ";
  uni_char alt[] = u"alt";
  StyleArrayItem item{};
  item.type = static_cast<uint16_t>(CSS_VALUE_STRING);
  item.text = space;
  StyleDecl* spaced = StyleArrayDecl::Create(content, &item, 1, true);
  item.type = static_cast<uint16_t>(CSS_VALUE_ATTR);
  item.text = alt;
  StyleDecl* labelled = spaced ? StyleArrayDecl::Create(content, &item, 1, true) : nullptr;
  if (!labelled) {
    delete spaced;
    return false;
  }
  *single_space = spaced;
  *alt_text = labelled;
  return true;
}

void AdaptStyleToRenderMode(ComputedStyle* style, const ComputedStyle* parent,
                            const RenderModeElement& element, const RenderModeSettings& settings,
                            const RenderModeContentLists& lists) noexcept {
  // An inactive mode leaves the style untouched. The parent may be null, but the style and the
  // element may not.
  if (!style || !element.element || !settings.Active()) return;
  Adapter(style, parent, element, settings, lists).Run();
}

// Takes section numbers and reads both sections from the preferences on each call. The leading ::
// is needed because the member's name hides the free function.
void CascadeNode::ApplyRenderModeFontSize(ComputedStyle* style, MarkupNode* element,
                                          const ComputedStyle* parent_style,
                                          int32_t current_section, int32_t upper_section,
                                          int32_t sizing_kind, int32_t band_percent) noexcept {
  ::ApplyRenderModeFontSize(style, element, parent_style, RenderModeSection::Read(current_section),
                            RenderModeSection::Read(upper_section), sizing_kind, band_percent);
}

int32_t CascadeNode::ClassifyImageForRenderMode(MarkupNode* element,
                                                MarkupDocState* state) noexcept {
  // A null host is answered with RENDER_IMAGE_KEEP by the free function.
  return ::ClassifyImageForRenderMode(element, GetStyleStepHost(state));
}
