#include "core/layout/cascade/style_fixups.h"

#include <algorithm>
#include <climits>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/svg_presentation.h"
#include "core/xml/xml_ns_registry.h"

StyleFixupHost::~StyleFixupHost() = default;

namespace {

// Null until a resolver is installed. GetStyleStepHost then returns null, and the fix-ups run on
// NoFixupHost's answers.
StyleStepHostResolver g_host_resolver = nullptr;

// The answers of a page without a skin, a page layout state, a WML
// context or boxes.
class NoFixupHost final : public StyleFixupHost {
 public:
  bool GetActiveHighlightSkin(int32_t*, int32_t*) override { return false; }
  bool GetSkinBackgroundSize(uint32_t, int32_t*, int32_t*) override { return false; }
  int32_t GetSkinBorderColor() override { return -1; }
  // True keeps NativeControlBorder from replacing the borders of form controls.
  bool IsFormStylingEnabled() override { return true; }
  bool GetFlexibleRootWidths(int32_t*, int32_t*) override { return false; }
  void RecordBodyStyle(int32_t, uint32_t) override {}
  void SetBodyRightToLeft(bool) override {}
  void RaiseBidiLevel() override {}
  bool IsInTableRowGroupBox(const MarkupNode*) override { return false; }
  bool HasTvImage(const MarkupNode*) override { return false; }
  // The element's own type comes back, so an object stays an object and is not treated as an
  // image.
  Status ResolveObjectType(MarkupNode* element, int32_t* type) override {
    *type = element->Type();
    return STATUS_OK;
  }
  int32_t GetWmlCardState(const MarkupNode*) override { return -1; }
};

using CS = ComputedStyle;

// kCurrentColor means the style's text colour. kInherit is looked for in the two selection
// colours: in selectionColor it gives the text colour, in selectionBackgroundColor the element's
// background colour.
constexpr int32_t kCurrentColor = 0x2000000;
constexpr int32_t kInherit = 0x4000000;
// Side margins made auto: the block is centred or right-aligned.
constexpr uint32_t kAutoLeft = CS::LAYOUT_MARGIN_LEFT_AUTO;
constexpr uint32_t kAutoSides = CS::LAYOUT_MARGIN_LEFT_AUTO | CS::LAYOUT_MARGIN_RIGHT_AUTO;
// Neither none nor hidden, so Borders leaves the width of a native border alone.
constexpr int32_t kNativeBorder = CSS_KW_AUTO;

// Takes 64 bits so that a product is formed without overflow before it is limited: 1000 characters
// of 40 px make 40000, which is stored as 32767.
int16_t Clamp16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

bool OneOf(int32_t value, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

bool IsAbsoluteOrFixed(const CS* s) {
  return s->position == CSS_KW_ABSOLUTE || s->position == CSS_KW_FIXED;
}

bool IsFloated(const CS* s) { return s->cssFloat == CSS_KW_LEFT || s->cssFloat == CSS_KW_RIGHT; }

// Displays that neither blockification nor a replaced element change.
bool KeepsOwnBox(int32_t display) {
  return OneOf(display, {CSS_KW_NONE, CSS_KW_BLOCK, CSS_KW_TABLE_CELL, CSS_KW_INLINE_BLOCK});
}

void SetBorderWidths(CS* s, int16_t width) {
  s->borderTopWidth = s->borderBottomWidth = s->borderLeftWidth = s->borderRightWidth = width;
}

void SetBorderStyles(CS* s, int16_t style) {
  s->borderTopStyle = s->borderBottomStyle = s->borderLeftStyle = s->borderRightStyle = style;
}

// The types that get a replaced content when they are boxed; an iframe
// only when frames are shown inline, which the element class tells.
bool IsReplacedElementType(int32_t type, bool replaced_class) {
  switch (type) {
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_CANVAS:
    case HTML_ELEMENT_APPLET:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_KEYGEN:
    case HTML_ELEMENT_TEXTAREA:
      return true;
    case HTML_ELEMENT_IFRAME:
      return replaced_class;
  }
  return false;
}

// One pass over one style. It keeps a reference to the input, which must outlive Run, and caches
// the element's namespace and type at construction. Style, element, host and render settings must
// not be null; the parent may be, so each step that reads p_ tests it first.
class Fixups {
 public:
  Fixups(const StyleFixupInput& in, StyleFixupHost* host)
      : in_(in), s_(in.style), p_(in.parent), e_(in.element), host_(host) {
    const uint32_t ns = e_->GetNamespaceType();
    html_ = ns == XML_NS_TYPE_HTML;
    svg_ = ns == XML_NS_TYPE_SVG;
    wml_ = ns == XML_NS_TYPE_WML;
    type_ = e_->Type();
  }

  // The order is part of the result. Display and float are settled before Overflow tests the
  // display, TextAlignFlags comes before Direction, which reads its flag, and the adaptation comes
  // before the font is selected on the view. A failing step returns at once and leaves the changes
  // made so far in the style.
  Status Run() {
    ResolveColorMarkers(s_);
    // A style with specifiedUnits gets its colour markers resolved and nothing else.
    if (s_->specifiedUnits) return STATUS_OK;
    RETURN_IF_ERROR(SvgProperties());
    FromParent();
    ActiveHighlight();
    // Pseudo-elements and the scratch element skip these rules, so they do not record a body style
    // or direction with the host.
    if (!in_.pseudo && !in_.scratch) ElementRules();
    AbsoluteBoxes();
    NarrowFloats();
    GeneratedContentAndCaptions();
    Blockify();
    QuirksRowBackground();
    Overflow();
    Borders();
    AlignFromParent();
    if (s_->unicodeBidi == CSS_KW_BIDI_OVERRIDE) host_->RaiseBidiLevel();
    TextAlignFlags();
    Direction();
    SkinSizes();
    RETURN_IF_ERROR(ReplacedAndControls());
    WmlCards();
    if (in_.render->Active()) Adapt();
    Marquee();
    ParentMetrics();
    if (in_.view) {
      s_->ApplyFontToView(in_.view);
      s_->CaptureFontMetrics(in_.view);
    }
    // The width is still a count of characters here. It can be turned into pixels now that the
    // metrics of the final font are captured: 20 characters of 7 px give 140. Negative widths are
    // not counts and stay as they are.
    if ((s_->layoutFlags & CS::LAYOUT_WIDTH_IN_CHARACTERS) && s_->width >= 0)
      s_->width = Clamp16(int64_t{s_->width} * s_->fontAverageCharWidth);
    Decorations();
    Legend();
    ThinLines();
    return STATUS_OK;
  }

 private:
  bool Html(int32_t type) const { return html_ && type_ == type; }
  bool IsRoot() const { return type_ == NODE_TYPE_ROOT; }

  // A style without SVG properties of its own gets a clone of the parent's, not the same object,
  // because the font size set below would otherwise change the parent's as well. With none on
  // either side there is nothing to do.
  Status SvgProperties() {
    if (!s_->svgProperties) {
      if (!p_ || !p_->svgProperties) return STATUS_OK;
      s_->svgProperties = p_->svgProperties->Clone();
      if (!s_->svgProperties) return STATUS_NO_MEMORY;
    }
    s_->svgProperties->SetFontSize(s_->fontSize);
    return STATUS_OK;
  }

  void FromParent() {
    if (!p_) return;
    s_->layoutFlags |= p_->layoutFlags & CS::LAYOUT_FONT_SIZE_SET;
    s_->styleFlags |= p_->styleFlags & CS::STYLE_FLAG_OUTLINE;
  }

  // Applies to the highlight outline style alone. The skin may know one value and not the other:
  // -1 leaves that field as the sheets set it, while 0 is a real value and is stored.
  void ActiveHighlight() {
    if (s_->outlineStyle != CSS_KW_N_HIGHLIGHT_BORDER) return;
    int32_t padding = -1, edge = -1;
    if (!host_->GetActiveHighlightSkin(&padding, &edge)) return;
    if (padding >= 0) s_->outlineOffset = Clamp16(padding);
    if (edge >= 0) s_->outlineWidth = Clamp16(edge);
  }

  void ElementRules() {
    if (IsRoot()) {
      // Set before AbsoluteBoxes, which then treats the root like other absolute boxes: its
      // display is made block and unspecified top and bottom margins become 0.
      s_->position = CSS_KW_ABSOLUTE;
      int32_t minimum = 0, maximum = 0;
      if (host_->GetFlexibleRootWidths(&minimum, &maximum)) {
        s_->minWidth = Clamp16(minimum);
        s_->maxWidth = Clamp16(maximum);
      }
      return;
    }
    if (wml_ && type_ == WML_ELEMENT_CARD) {
      host_->RecordBodyStyle(s_->fontSize, s_->color);
      return;
    }
    if (!html_) return;
    switch (type_) {
      case HTML_ELEMENT_HR: {
        // The alignment stands for the margins a sheet did not set.
        uint32_t sides = 0;
        // With center and a left margin from a sheet, both sides start as auto, the left bit is
        // cleared below and the right one remains. A sheet's margin thus wins over the alignment
        // on its own side.
        if (s_->textAlign == CSS_KW_RIGHT) sides = kAutoLeft;
        if (s_->textAlign == CSS_KW_CENTER) sides = kAutoSides;
        if (s_->layoutFlags & CS::LAYOUT_MARGIN_LEFT_SPECIFIED) sides &= ~kAutoLeft;
        if (s_->layoutFlags & CS::LAYOUT_MARGIN_RIGHT_SPECIFIED)
          sides &= ~CS::LAYOUT_MARGIN_RIGHT_AUTO;
        s_->layoutFlags |= sides;
        if (s_->width == CS::AUTO_16) s_->overflowX = s_->overflowY = CSS_KW_HIDDEN;
        break;
      }
      case HTML_ELEMENT_BODY:
        host_->RecordBodyStyle(s_->fontSize, s_->color);
        host_->SetBodyRightToLeft(s_->direction == CSS_KW_RTL);
        break;
      case HTML_ELEMENT_SELECT:
        if (s_->display == CSS_KW_TABLE_CELL) s_->display = CSS_KW_INLINE;
        NativeControlBorder();
        break;
      case HTML_ELEMENT_BUTTON:
        // An inline or list-item button becomes inline-block; none, block, table-cell and
        // inline-block are kept.
        if (!KeepsOwnBox(s_->display)) s_->display = CSS_KW_INLINE_BLOCK;
        NativeControlBorder();
        break;
      case HTML_ELEMENT_INPUT:
      case HTML_ELEMENT_TEXTAREA:
        NativeControlBorder();
        break;
      case HTML_ELEMENT_LEGEND:
        if (!KeepsOwnBox(s_->display)) s_->display = CSS_KW_BLOCK;
        break;
      case HTML_ELEMENT_FIELDSET:
        if (s_->display == CSS_KW_INLINE) {
          s_->display = CSS_KW_INLINE_BLOCK;
          s_->width = CS::AUTO_16;
        }
        // This has to come before Borders, which fills a missing colour with the text colour,
        // after which the skin's colour could no longer be chosen. A currentColor border was
        // already resolved by ResolveColorMarkers and so does not count as missing here.
        if (s_->borderTopColor == CS::NO_COLOR && s_->borderTopStyle == CSS_KW_GROOVE &&
            s_->borderLeftStyle == CSS_KW_GROOVE && s_->borderRightStyle == CSS_KW_GROOVE &&
            s_->borderBottomStyle == CSS_KW_GROOVE) {
          const int32_t color = host_->GetSkinBorderColor();
          s_->borderTopColor = s_->borderLeftColor = s_->borderRightColor = s_->borderBottomColor =
              color;
        }
        break;
    }
  }

  // With form styling disabled, the control's borders become 2 px wide in the native style,
  // whatever the sheets set.
  void NativeControlBorder() {
    if (host_->IsFormStylingEnabled()) return;
    SetBorderWidths(s_, 2);
    SetBorderStyles(s_, kNativeBorder);
  }

  // The inline origin is recorded first, since the display is overwritten right after. Clearing
  // the float keeps Blockify and Decorations from treating the box as floated. Top and bottom
  // margins survive if flagged as specified; others become 0.
  void AbsoluteBoxes() {
    if (!IsAbsoluteOrFixed(s_)) return;
    // Inline-level before: its static place is on the line.
    if (OneOf(s_->display, {CSS_KW_INLINE, CSS_KW_INLINE_BLOCK, CSS_KW_INLINE_TABLE}))
      s_->layoutFlags |= CS::LAYOUT_WAS_INLINE;
    if (!OneOf(s_->display, {CSS_KW_NONE, CSS_KW_WAP_MARQUEE, CSS_KW_LIST_ITEM, CSS_KW_TABLE}))
      s_->display = CSS_KW_BLOCK;
    s_->cssFloat = CSS_KW_NONE;
    if (!(s_->layoutFlags & CS::LAYOUT_MARGIN_TOP_SPECIFIED)) s_->marginTop = 0;
    if (!(s_->layoutFlags & CS::LAYOUT_MARGIN_BOTTOM_SPECIFIED)) s_->marginBottom = 0;
  }

  // In the narrow modes an "ifl" of 0 drops all floats, 1 keeps those of HTML images, and other
  // values keep them all. It runs before Blockify, so a span that loses its float here also stays
  // inline.
  void NarrowFloats() {
    if (!in_.render->Narrow()) return;
    const int32_t ifl = in_.render->current.ifl;
    if (ifl == 0 || (ifl == 1 && !Html(HTML_ELEMENT_IMG))) s_->cssFloat = CSS_KW_NONE;
  }

  void GeneratedContentAndCaptions() {
    const bool ordinary =
        !in_.pseudo && e_->Origin() != 4 && !e_->HasState(MarkupNode::STATE_GENERATED_TEXT);
    // The parent's content property replaces its children, so ordinary ones are not displayed.
    // Generated nodes are exempt, because they may be that content.
    if (p_ && p_->content && ordinary) {
      s_->display = CSS_KW_NONE;
      return;
    }
    if (s_->display != CSS_KW_TABLE_CAPTION) return;
    const int32_t parent_display = p_ ? p_->display : 0;
    // A caption outside a table, row group or row is laid out as a plain block. Without a parent
    // style the display counts as 0, which is in no list, so the caption becomes a block too.
    if (!OneOf(parent_display,
               {CSS_KW_TABLE, CSS_KW_INLINE_TABLE, CSS_KW_TABLE_ROW_GROUP, CSS_KW_TABLE_ROW}))
      s_->display = CSS_KW_BLOCK;
  }

  // An element without a parent node becomes a block unless it is not displayed. For floats,
  // inline-table turns into table and so keeps its table layout; other inline kinds become block.
  void Blockify() {
    if (!e_->ParentNode() && s_->display != CSS_KW_NONE) s_->display = CSS_KW_BLOCK;
    if (!IsFloated(s_)) return;
    if (s_->display == CSS_KW_INLINE_TABLE)
      s_->display = CSS_KW_TABLE;
    else if (!OneOf(s_->display, {CSS_KW_NONE, CSS_KW_WAP_MARQUEE, CSS_KW_LIST_ITEM, CSS_KW_TABLE}))
      s_->display = CSS_KW_BLOCK;
  }

  // In quirks mode a row takes the missing background parts from its row group, colour and image
  // separately: a row with its own colour but no image still gets the group's image. The test asks
  // about existing boxes, so an element without a box takes nothing.
  void QuirksRowBackground() {
    if (!in_.quirks || !p_ || s_->display != CSS_KW_TABLE_ROW) return;
    if (s_->backgroundColor != CS::NO_COLOR && s_->backgroundImage != 0) return;
    if (!host_->IsInTableRowGroupBox(e_)) return;
    if (s_->backgroundColor == CS::NO_COLOR) s_->backgroundColor = p_->backgroundColor;
    if (s_->backgroundImage == 0) s_->backgroundImage = p_->backgroundImage;
  }

  bool ClipsByDisplay() const {
    return OneOf(s_->display,
                 {CSS_KW_WAP_MARQUEE, CSS_KW_BLOCK, CSS_KW_LIST_ITEM, CSS_KW_RUN_IN, CSS_KW_COMPACT,
                  CSS_KW_TABLE, CSS_KW_INLINE_TABLE, CSS_KW_TABLE_CELL, CSS_KW_INLINE_BLOCK});
  }

  bool SvgKeepsOverflow() const {
    return OneOf(type_, {SVG_ELEMENT_SVG, SVG_ELEMENT_IMAGE, SVG_ELEMENT_VIDEO, SVG_ELEMENT_MARKER,
                         SVG_ELEMENT_SYMBOL, SVG_ELEMENT_PATTERN, SVG_ELEMENT_ANIMATION,
                         SVG_ELEMENT_FOREIGN_OBJECT});
  }

  void Overflow() {
    // Visible cannot be paired with another value: visible/hidden becomes auto/hidden. From here
    // on either both axes are visible or neither is, so the next test needs to look at overflowX
    // alone.
    if (s_->overflowX != s_->overflowY) {
      if (s_->overflowX == CSS_KW_VISIBLE)
        s_->overflowX = CSS_KW_AUTO;
      else if (s_->overflowY == CSS_KW_VISIBLE)
        s_->overflowY = CSS_KW_AUTO;
    }
    // Overflow other than visible holds for boxes that can clip. An inline span with hidden goes
    // back to visible on both axes, while an inline replaced element or form control keeps its
    // value.
    if (s_->overflowX != CSS_KW_VISIBLE && !ClipsByDisplay() && !in_.replaced &&
        !in_.form_control && !(svg_ && SvgKeepsOverflow()))
      s_->overflowX = s_->overflowY = CSS_KW_VISIBLE;
    if (s_->display == CSS_KW_WAP_MARQUEE) s_->overflowX = s_->overflowY = CSS_KW_HIDDEN;
  }

  void Borders() {
    struct Side {
      int16_t* width;
      int16_t style;
      int32_t* color;
      uint32_t uncolored;
    };
    const Side sides[] = {{&s_->borderTopWidth, s_->borderTopStyle, &s_->borderTopColor,
                           CS::STYLE_FLAG_BORDER_TOP_UNCOLORED},
                          {&s_->borderLeftWidth, s_->borderLeftStyle, &s_->borderLeftColor,
                           CS::STYLE_FLAG_BORDER_LEFT_UNCOLORED},
                          {&s_->borderRightWidth, s_->borderRightStyle, &s_->borderRightColor,
                           CS::STYLE_FLAG_BORDER_RIGHT_UNCOLORED},
                          {&s_->borderBottomWidth, s_->borderBottomStyle, &s_->borderBottomColor,
                           CS::STYLE_FLAG_BORDER_BOTTOM_UNCOLORED}};
    // An invisible border takes no space, so its width becomes 0. A missing colour is filled with
    // the text colour, and the flag remembers that it was derived rather than set.
    for (const Side& side : sides) {
      if (side.style == CSS_KW_NONE || side.style == CSS_KW_HIDDEN) *side.width = 0;
      if (*side.color == CS::NO_COLOR) {
        *side.color = static_cast<int32_t>(s_->color);
        s_->styleFlags |= side.uncolored;
      }
    }
  }

  // Alignment moves the child by auto side margins. Tables are left out as parents, as are
  // absolute or fixed children and legends. Storing the parent's value in a child that has none
  // carries the alignment on to the next level.
  void AlignFromParent() {
    if (!p_ || p_->blockAlign == 0 || IsAbsoluteOrFixed(s_)) return;
    if (p_->display == CSS_KW_TABLE || p_->display == CSS_KW_INLINE_TABLE) return;
    if (Html(HTML_ELEMENT_LEGEND)) return;
    if (p_->blockAlign == CSS_KW_RIGHT) s_->layoutFlags |= kAutoLeft;
    if (p_->blockAlign == CSS_KW_CENTER) s_->layoutFlags |= kAutoSides;
    if (s_->blockAlign == 0) s_->blockAlign = p_->blockAlign;
  }

  // Passes on the knowledge that text-align was set, which stops Direction from replacing the
  // alignment. The first flag does not enter tables or HTML input, select and textarea controls;
  // the row flag goes to rows and row groups alone.
  void TextAlignFlags() {
    if (!p_) return;
    if ((p_->layoutFlags & CS::LAYOUT_TEXT_ALIGN_SET) && s_->display != CSS_KW_TABLE &&
        !Html(HTML_ELEMENT_INPUT) && !Html(HTML_ELEMENT_SELECT) && !Html(HTML_ELEMENT_TEXTAREA))
      s_->layoutFlags |= CS::LAYOUT_TEXT_ALIGN_SET;
    if ((p_->layoutFlags & CS::LAYOUT_ROW_TEXT_ALIGN_SET) && html_ &&
        OneOf(type_, {HTML_ELEMENT_TR, HTML_ELEMENT_TBODY, HTML_ELEMENT_TFOOT, HTML_ELEMENT_THEAD}))
      s_->layoutFlags |= CS::LAYOUT_ROW_TEXT_ALIGN_SET;
  }

  // Without a set alignment, right-to-left text aligns right, and a left-to-right element inside a
  // right-to-left parent goes back to left. Side margins are swapped if a sheet set neither: 40
  // left and 0 right become 0 left and 40 right, so a default indent moves to the starting side.
  void Direction() {
    const bool align_set = (s_->layoutFlags & CS::LAYOUT_TEXT_ALIGN_SET) != 0;
    if (s_->direction == CSS_KW_RTL) {
      host_->RaiseBidiLevel();
      if (!align_set) s_->textAlign = CSS_KW_RIGHT;
      if (!(s_->layoutFlags &
            (CS::LAYOUT_MARGIN_LEFT_SPECIFIED | CS::LAYOUT_MARGIN_RIGHT_SPECIFIED)))
        std::swap(s_->marginLeft, s_->marginRight);
    } else if (s_->direction == CSS_KW_LTR && p_ && p_->direction == CSS_KW_RTL && !align_set) {
      s_->textAlign = CSS_KW_LEFT;
    }
  }

  // Replaces the skin-size markers, which are not usable lengths. A skin image whose element is
  // missing reports 0 x 0 and gives a size of 0, whereas an ordinary image or none gives auto.
  void SkinSizes() {
    const bool skin_width = s_->width == CS::WIDTH_SKIN_SIZE;
    const bool skin_height = s_->height == CS::HEIGHT_SKIN_SIZE;
    if (!skin_width && !skin_height) return;
    int32_t width = 0, height = 0;
    if (s_->backgroundImage != 0 &&
        host_->GetSkinBackgroundSize(s_->backgroundImage, &width, &height)) {
      if (skin_width) s_->width = Clamp16(std::max(width, 0));
      if (skin_height) s_->height = std::max(height, 0);
      return;
    }
    if (skin_width) s_->width = CS::AUTO_16;
    if (skin_height) s_->height = CS::AUTO_32;
  }

  Status ReplacedAndControls() {
    if (!html_) return STATUS_OK;
    int32_t type = type_;
    if ((type_ == HTML_ELEMENT_IMG || type_ == HTML_ELEMENT_OBJECT) && host_->HasTvImage(e_)) {
      if (s_->width == CS::AUTO_16) s_->width = -100;
      if (s_->height == CS::AUTO_32) s_->height = -100;
    }
    if (type_ == HTML_ELEMENT_OBJECT) {
      // The resolved type decides below whether the object counts as replaced, and object_type_
      // keeps it for Adapt, which therefore has to run later. A failure ends the whole run.
      RETURN_IF_ERROR(host_->ResolveObjectType(e_, &type));
      object_type_ = type;
    }
    if (type_ == HTML_ELEMENT_INPUT || type_ == HTML_ELEMENT_SELECT ||
        type_ == HTML_ELEMENT_TEXTAREA) {
      if (e_->GeneratedKind() == 3) {
        InnerCopy();
      } else if (s_->pseudoFlags & (CS::PSEUDO_AFTER | CS::PSEUDO_BEFORE)) {
        s_->display = CSS_KW_INLINE_BLOCK;
      }
    }
    if (IsReplacedElementType(type, in_.replaced)) {
      // Replaced content cannot act as a table or a table part, so these displays become block and
      // inline-table becomes inline. Table-cell is not in the list and stays.
      if (OneOf(s_->display, {CSS_KW_TABLE, CSS_KW_TABLE_ROW_GROUP, CSS_KW_TABLE_COLUMN_GROUP,
                              CSS_KW_TABLE_HEADER_GROUP, CSS_KW_TABLE_FOOTER_GROUP,
                              CSS_KW_TABLE_ROW, CSS_KW_TABLE_COLUMN}))
        s_->display = CSS_KW_BLOCK;
      else if (s_->display == CSS_KW_INLINE_TABLE)
        s_->display = CSS_KW_INLINE;
    }
    return STATUS_OK;
  }

  // The generated copy is centred vertically and takes the parent's whole background, position,
  // size, repeat and flags included, so that both paint the same one.
  void InnerCopy() {
    s_->verticalAlign = CSS_KW_MIDDLE;
    if (!p_) return;
    s_->backgroundImage = p_->backgroundImage;
    s_->backgroundColor = p_->backgroundColor;
    s_->backgroundPositionX = p_->backgroundPositionX;
    s_->backgroundPositionY = p_->backgroundPositionY;
    s_->backgroundSizeX = p_->backgroundSizeX;
    s_->backgroundSizeY = p_->backgroundSizeY;
    s_->backgroundRepeat = p_->backgroundRepeat;
    s_->backgroundAttachment = p_->backgroundAttachment;
    s_->backgroundFlags = p_->backgroundFlags;
  }

  void WmlCards() {
    if (!wml_ || type_ != WML_ELEMENT_CARD || in_.pseudo || !in_.wml_document) return;
    // 1 shows the current card and 0 removes the others. An answer of -1 matches no case and
    // leaves the style as computed.
    switch (host_->GetWmlCardState(e_)) {
      case 1:
        s_->visibility = CSS_KW_VISIBLE;
        break;
      case 0:
        s_->display = CSS_KW_NONE;
        break;
    }
  }

  void Adapt() {
    RenderModeElement element;
    element.element = e_;
    element.arial_face = in_.arial_face;
    element.replaced = in_.replaced;
    element.form_control = in_.form_control;
    element.document = in_.render_document;
    element.object_as_image = Html(HTML_ELEMENT_OBJECT) && object_type_ == HTML_ELEMENT_IMG;
    AdaptStyleToRenderMode(s_, p_, element, *in_.render, in_.content_lists);
  }

  // The flag spreads downwards: a horizontal marquee sets it, and each style computed from a
  // flagged parent sets it again, at any depth.
  void Marquee() {
    const bool horizontal =
        s_->display == CSS_KW_WAP_MARQUEE && (s_->marqueeDir == 128 || s_->marqueeDir == 129);
    if (horizontal || (p_ && (p_->styleFlags & CS::STYLE_FLAG_HORIZONTAL_MARQUEE)))
      s_->styleFlags |= CS::STYLE_FLAG_HORIZONTAL_MARQUEE;
  }

  // Copies the metrics the parent captured on the view, so they are right only if the parent's own
  // fix-ups ran first. The first-line mark is passed on as an ancestor flag and so reaches deeper
  // descendants too.
  void ParentMetrics() {
    if (!p_) return;
    s_->parentFontAscent = p_->fontAscent;
    s_->parentFontDescent = p_->fontDescent;
    s_->parentFontInternalLeading = p_->fontInternalLeading;
    if (p_->pseudoFlags & (CS::PSEUDO_FIRST_LINE | CS::PSEUDO_FIRST_LINE_ANCESTOR))
      s_->pseudoFlags |= CS::PSEUDO_FIRST_LINE_ANCESTOR;
  }

  // Inline-blocks, inline tables, floats and positioned boxes do not continue an ancestor's lines,
  // so the inherited colours are cleared first. The element's own decorations are set afterwards
  // in its text colour and survive the clearing.
  void Decorations() {
    if (s_->display == CSS_KW_INLINE_BLOCK || s_->display == CSS_KW_INLINE_TABLE || IsFloated(s_) ||
        IsAbsoluteOrFixed(s_)) {
      s_->overlineColor = s_->lineThroughColor = s_->underlineColor = CS::NO_COLOR;
      s_->layoutFlags &= ~CS::LAYOUT_DECORATION_INHERITED;
    }
    const auto color = static_cast<int32_t>(s_->color);
    if (s_->textDecoration & CS::DECORATION_OVERLINE) s_->overlineColor = color;
    if (s_->textDecoration & CS::DECORATION_LINE_THROUGH) s_->lineThroughColor = color;
    if (s_->textDecoration & CS::DECORATION_UNDERLINE) s_->underlineColor = color;
  }

  // Pulls the first boxed legend of a fieldset up over the fieldset's top padding and puts the
  // same space below it: a padding of 10 gives margins of -10 and 10. An earlier sibling that has
  // a box prevents this, so the result depends on the boxes that exist when the style is computed.
  void Legend() {
    if (!Html(HTML_ELEMENT_LEGEND) || !p_ || s_->position != CSS_KW_STATIC || IsFloated(s_)) return;
    const MarkupNode* parent = e_->ParentNode();
    if (!parent || !parent->IsType(HTML_ELEMENT_FIELDSET, XML_NS_TYPE_HTML)) return;
    for (const MarkupNode* before = e_->PrevSiblingNode(); before;
         before = before->PrevSiblingNode())
      if (before->GetLayoutBox()) return;
    s_->marginTop = Clamp16(-int32_t{p_->paddingTop});
    s_->marginBottom = p_->paddingTop;
    s_->layoutFlags |= CS::LAYOUT_MARGIN_TOP_SPECIFIED | CS::LAYOUT_MARGIN_BOTTOM_SPECIFIED;
  }

  // With "aif" on, vertical lengths of exactly 1 px become 2. Running last, it also covers margins
  // set by Legend and widths zeroed by Borders, which stay 0. Horizontal lengths are not touched.
  void ThinLines() {
    if (in_.render->aif == 0) return;
    for (int16_t* field :
         {&s_->marginTop, &s_->marginBottom, &s_->paddingTop, &s_->paddingBottom,
          &s_->borderTopWidth, &s_->borderBottomWidth, &s_->outlineWidth, &s_->borderSpacingV})
      if (*field == 1) *field = 2;
    if (s_->height == 1) s_->height = 2;
  }

  const StyleFixupInput& in_;
  CS* s_;
  const CS* p_;
  MarkupNode* e_;
  StyleFixupHost* host_;
  bool html_ = false, svg_ = false, wml_ = false;
  int32_t type_ = 0;
  // An object's presentation type once it is resolved.
  int32_t object_type_ = 0;
};

}  // namespace

void ResolveColorMarkers(ComputedStyle* style) noexcept {
  const auto color = static_cast<int32_t>(style->color);
  if (style->backgroundColor == kCurrentColor) style->backgroundColor = color;
  if (style->selectionBackgroundColor == kCurrentColor) style->selectionBackgroundColor = color;
  if (style->selectionColor == kInherit) style->selectionColor = color;
  // The background was resolved above, so a background of currentColor reaches the selection as
  // the real text colour and not as the marker.
  if (style->selectionBackgroundColor == kInherit)
    style->selectionBackgroundColor = style->backgroundColor;
  // currentColor in a border or the outline is the text colour as well.
  struct Side {
    int32_t* color;
    uint32_t uncolored;
  };
  const Side sides[] = {{&style->borderTopColor, CS::STYLE_FLAG_BORDER_TOP_UNCOLORED},
                        {&style->borderLeftColor, CS::STYLE_FLAG_BORDER_LEFT_UNCOLORED},
                        {&style->borderRightColor, CS::STYLE_FLAG_BORDER_RIGHT_UNCOLORED},
                        {&style->borderBottomColor, CS::STYLE_FLAG_BORDER_BOTTOM_UNCOLORED},
                        {&style->outlineColor, 0}};
  // A side given as currentColor gets the same flag that Borders sets for a side without a colour.
  // The outline has no such flag, and its 0 changes nothing.
  for (const Side& side : sides) {
    if (*side.color != kCurrentColor) continue;
    *side.color = color;
    style->styleFlags |= side.uncolored;
  }
}

Status ApplyStyleFixups(const StyleFixupInput& input) noexcept {
  if (!input.style || !input.element || !input.render) return STATUS_OK;
  NoFixupHost none;
  return Fixups(input, input.host ? input.host : &none).Run();
}

void SetStyleStepHostResolver(StyleStepHostResolver resolver) noexcept {
  g_host_resolver = resolver;
}

StyleStepHost* GetStyleStepHost(MarkupDocState* state) noexcept {
  return g_host_resolver && state ? g_host_resolver(state) : nullptr;
}

// The render mode this computation runs in, with the settings its own
// decisions fixed.
static RenderModeSettings SettingsOf(StyleStepHost* host, const StyleComputation& c) noexcept {
  // The host's state supplies the widths and the way the mode was chosen; mode, suppression and
  // band position come from the computation, so that all its steps work with the same decision.
  RenderModeState state = host ? host->GetRenderModeState() : RenderModeState{};
  state.mode = c.render_mode;
  state.suppressed = !c.adapting;
  state.band_percent = c.band_percent;
  RenderModeSettings settings = RenderModeSettings::Read(state);
  // In an active mode the kinds the computation has already fixed replace the ones just read.
  // Otherwise the neutral values from Read stay.
  if (settings.Active()) {
    settings.sizing_kind = c.sizing_kind;
    settings.mds = c.mds;
    settings.aif = c.aif;
  }
  return settings;
}

// Gathers the input from the computation and the page. The settings are a local that the input
// points to, which is enough because the call below finishes before they go away. Without a host
// there is no view, so no font is selected and no metrics are captured.
Status CascadeNode::ApplyStyleFixups(ComputedStyle* style, MarkupNode* element,
                                     CascadeNode* /*parent*/, MarkupDocState* state,
                                     const StyleComputation& computation) noexcept {
  StyleStepHost* host = GetStyleStepHost(state);
  const RenderModeSettings settings = SettingsOf(host, computation);
  StyleFixupInput in;
  in.style = style;
  in.parent = computation.parent_style;
  in.element = element;
  in.pseudo = computation.pseudo;
  in.scratch = computation.scratch;
  in.replaced = computation.replaced;
  in.form_control = computation.form_control;
  in.quirks = state && !state->StandardsMode();
  in.wml_document = state && state->IsWmlDocument();
  in.host = host;
  in.render = &settings;
  in.render_document = host;
  if (host) {
    in.view = host->GetStyleView();
    in.content_lists = host->GetContentLists();
    in.arial_face = host->GetArialFace();
  }
  // The leading :: is needed: inside the class the plain name would find this member function
  // first.
  return ::ApplyStyleFixups(in);
}

// Runs the adaptation step without the other fix-ups. As no Fixups pass has resolved an object's
// type here, it asks the host itself, and a failure returns before the style is touched. Without a
// host an object does not count as an image.
Status CascadeNode::ApplyRenderModeAdaptation(ComputedStyle* style, MarkupNode* element,
                                              CascadeNode* /*parent*/, MarkupDocState* state,
                                              const StyleComputation& computation) noexcept {
  StyleStepHost* host = GetStyleStepHost(state);
  const RenderModeSettings settings = SettingsOf(host, computation);
  RenderModeElement info;
  info.element = element;
  info.replaced = computation.replaced;
  info.form_control = computation.form_control;
  info.document = host;
  RenderModeContentLists lists;
  if (host) {
    info.arial_face = host->GetArialFace();
    lists = host->GetContentLists();
    if (element && element->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML)) {
      int32_t type = HTML_ELEMENT_OBJECT;
      RETURN_IF_ERROR(host->ResolveObjectType(element, &type));
      info.object_as_image = type == HTML_ELEMENT_IMG;
    }
  }
  AdaptStyleToRenderMode(style, computation.parent_style, info, settings, lists);
  return STATUS_OK;
}
