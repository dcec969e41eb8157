/*
 * Turns one property of a stored style record into a newly allocated declaration, either as
 * computed (px lengths, resolved colours) or, for the current style, in the units and keywords the
 * sheet declared. ComputedStyleValueDecl answers the four list properties itself and sends the
 * rest to Read, which searches four field tables and then a switch. A Reading carries the style
 * and the chosen mode down to the helpers, so one helper can serve both. Null has two meanings, no
 * value or failed allocation, and Read's known flag separates them until the entry point turns
 * them into a status.
 */
#include "core/layout/cascade/computed_style_value.h"

#include <new>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/image_references.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/values/css_value_tables.h"

namespace {

using CS = ComputedStyle;
using Slot = SpecifiedUnits::Slot;

constexpr uint32_t UNIT_NUMBER = 256;
// Also the unit UnitOf answers when no declared unit applies, so helpers that ask for a slot's
// unit give px for the computed style without a branch of their own.
constexpr uint32_t UNIT_PX = 261;

// Each answer is a new declaration or, for none, null; the caller tells
// the two apart by the property's rules.
StyleDecl* Keyword(int32_t property, int32_t keyword) noexcept {
  // These builders are noexcept, so a throwing new would end the process when memory runs out. The
  // nothrow form gives null instead, which travels up to the entry point and becomes
  // STATUS_NO_MEMORY there.
  return new (std::nothrow) StyleDecl(property, keyword);
}
StyleDecl* Length(int32_t property, float value, uint32_t unit) noexcept {
  return new (std::nothrow) StyleNumberDecl(property, value, unit);
}
StyleDecl* Px(int32_t property, float value) noexcept { return Length(property, value, UNIT_PX); }
StyleDecl* Number(int32_t property, float value) noexcept {
  return new (std::nothrow) StyleNumberDecl(property, value, UNIT_NUMBER);
}
StyleDecl* Integer(int32_t property, int32_t value) noexcept {
  return new (std::nothrow) StyleLongDecl(property, value);
}

// Unset: for color black, otherwise transparent; the markers become their
// keywords; a named colour is resolved.
StyleDecl* Color(int32_t property, int32_t word) noexcept {
  // The three markers are compared as whole words before the bit tests below, so a marker is not
  // read as a colour or a name because of the bits it happens to contain.
  if (word == CS::NO_COLOR)
    return property == CSS_PROPERTY_COLOR ? Integer(property, 0)
                                          : Keyword(property, CSS_KEYWORD_TRANSPARENT);
  if (word == CS::COLOR_TRANSPARENT) return Keyword(property, CSS_KEYWORD_TRANSPARENT);
  if (word == CS::COLOR_INVERT) return Keyword(property, CSS_KEYWORD_INVERT);
  const auto value = static_cast<uint32_t>(word);
  // A word counts as a name here if it has the named bit and nothing outside the index and system
  // masks. One with other bits set goes out unchanged as an integer, even with the named bit.
  if ((value & COLOR_NAMED) && !(value & ~(COLOR_INDEX_MASK | COLOR_SYSTEM)))
    return Integer(property, static_cast<int32_t>(ResolveColorValue(value)));
  return Integer(property, word);
}

StyleDecl* Image(int32_t property, uint32_t word) noexcept {
  // Word 0 means no image, so ImageReferenceText is not asked for it.
  if (word == 0) return Keyword(property, CSS_KEYWORD_NONE);
  const std::u16string_view text = ImageReferenceText(word);
  // Text that begins with s: is marked as a skin string and other text as a url. The prefix stays
  // in the stored text: s:a.gif is kept whole, with the skin kind beside it.
  const bool skin = text.size() >= 2 && text[0] == u's' && text[1] == u':';
  auto* decl = new (std::nothrow)
      StyleStringDecl(property, skin ? STYLE_STRING_SKIN : STYLE_STRING_URL, false, false);
  if (!decl) return nullptr;
  // The text is a view with its own length, so the length is passed along with the pointer. If
  // setting it fails, the half-built declaration is deleted here, because the null returned leaves
  // the caller nothing to release.
  if (decl->SetString(text.data(), static_cast<int32_t>(text.size())) != STATUS_OK) {
    delete decl;
    return nullptr;
  }
  return decl;
}

// A stored list, else none.
Status List(int32_t property, const StyleDecl* list, StyleDecl** out) noexcept {
  // The kind is checked as well as the pointer, so a stored declaration that is not an array also
  // reads as none and the array accessors below are not used on it.
  if (!list || list->GetKind() != STYLE_DECL_ARRAY) {
    *out = Keyword(property, CSS_KEYWORD_NONE);
    // Unlike the other helpers, this one reports a status itself: there is a value for every
    // input, so a null here can only be a failed allocation.
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  auto* copy = new (std::nothrow) StyleArrayDecl(property, list->GetCount());
  if (!copy) return STATUS_NO_MEMORY;
  // The new declaration is put in *out after its items are set. On failure *out keeps the null the
  // entry point stored there, and the partial copy is deleted.
  if (copy->SetValues(const_cast<StyleArrayItem*>(list->GetItems()), list->GetCount(), true) !=
      STATUS_OK) {
    delete copy;
    return STATUS_NO_MEMORY;
  }
  *out = copy;
  return STATUS_OK;
}

// A border style stored as inherit takes the first style up the chain that
// is not; none at the top.
int32_t BorderStyle(const CS& style, const CascadeNode* node, int16_t CS::*field) noexcept {
  int32_t value = style.*field;
  // Starts at the node before the given one, since the style's own field was read above. The test
  // runs before each step, so a style of its own ends the walk at once. With inherit here, inherit
  // on the next node and solid on the one after, the result is solid. Nodes without a part or a
  // style are passed over, and a null node means no chain to walk.
  for (const CascadeNode* up = node ? node->Previous() : nullptr;
       value == CSS_KEYWORD_INHERIT && up; up = up->Previous()) {
    if (up->Part() && up->Style()) value = up->Style()->*field;
  }
  return value == CSS_KEYWORD_INHERIT ? CSS_KEYWORD_NONE : value;
}

int32_t CursorKeyword(uint32_t code) noexcept {
  // Codes 0 and 3 share one keyword. Codes without a case, such as 2 or 16 to 18, read as default,
  // so an unexpected code still gives a valid keyword.
  switch (code) {
    case 0:
    case 3:
      return CSS_KEYWORD_POINTER;
    case 1:
      return CSS_KEYWORD_CROSSHAIR;
    case 4:
      return CSS_KEYWORD_MOVE;
    case 5:
      return CSS_KEYWORD_E_RESIZE;
    case 6:
      return CSS_KEYWORD_NE_RESIZE;
    case 7:
      return CSS_KEYWORD_NW_RESIZE;
    case 8:
      return CSS_KEYWORD_N_RESIZE;
    case 9:
      return CSS_KEYWORD_SE_RESIZE;
    case 10:
      return CSS_KEYWORD_SW_RESIZE;
    case 11:
      return CSS_KEYWORD_S_RESIZE;
    case 12:
      return CSS_KEYWORD_W_RESIZE;
    case 13:
      return CSS_KEYWORD_TEXT;
    case 14:
      return CSS_KEYWORD_WAIT;
    case 15:
      return CSS_KEYWORD_HELP;
    case 19:
      return CSS_KEYWORD_PROGRESS;
    default:
      return CSS_KEYWORD_DEFAULT;
  }
}

// The box's width or height without its borders and paddings when its
// box-sizing is content-box.
StyleDecl* BoxSize(const CS& style, const LayoutRect* box, int32_t property) noexcept {
  // No box means no value rather than an error. Read sets its known flag from the same test, and
  // the two must stay in step or a missing box would be reported as lack of memory.
  if (!box) return nullptr;
  const bool width = property == CSS_PROPERTY_WIDTH;
  int32_t size = width ? box->right - box->left : box->bottom - box->top;
  // A box 200 wide with borders of 1 and paddings of 10 on both sides reads 178px. An empty box is
  // left as it is and nothing is taken from it. With any other box-sizing the full extent is the
  // answer.
  if (size > 0 && style.boxSizing == CSS_KEYWORD_CONTENT_BOX) {
    size -= width ? style.borderLeftWidth + style.borderRightWidth + style.paddingLeft +
                        style.paddingRight
                  : style.borderTopWidth + style.borderBottomWidth + style.paddingTop +
                        style.paddingBottom;
  }
  return Px(property, static_cast<float>(size));
}

// The decoration bits as the keyword set of the declaration: none, or a
// list of the keywords in their CSS order.
StyleDecl* Decoration(const CS& style, int32_t property) noexcept {
  static constexpr struct {
    uint16_t bit;
    int16_t keyword;
  } BITS[] = {{CS::DECORATION_UNDERLINE, CSS_KEYWORD_UNDERLINE},
              {CS::DECORATION_OVERLINE, CSS_KEYWORD_OVERLINE},
              {CS::DECORATION_LINE_THROUGH, CSS_KEYWORD_LINE_THROUGH},
              {CS::DECORATION_BLINK, CSS_KEYWORD_BLINK}};
  // One place for each row of BITS. The loop below writes without a bounds check, so a new row
  // needs a larger array. Row order is output order: underline and blink together give a list of
  // two with underline first.
  int16_t keywords[4];
  int32_t count = 0;
  for (const auto& each : BITS)
    if (style.textDecoration & each.bit) keywords[count++] = each.keyword;
  // With no bits set the answer is a plain keyword declaration, not an empty list, so a consumer
  // meets two kinds of declaration for this property.
  if (count == 0) return Keyword(property, CSS_KEYWORD_NONE);
  return StyleShortListDecl::Create(property, keywords, count);
}

// The result is in px in both modes, because this takes the style and not a Reading. A percentage
// is taken of the box's own extent, so without a box it comes out as 0.
StyleDecl* BackgroundPosition(const CS& style, const LayoutRect* box, int32_t property) noexcept {
  float x = style.backgroundPositionX;
  // Made a float before scaling, so that a percentage keeps its fraction.
  float y = static_cast<float>(style.backgroundPositionY);
  const int32_t width = box ? box->right - box->left : 0;
  const int32_t height = box ? box->bottom - box->top : 0;
  if (style.backgroundFlags & CS::BACKGROUND_POSITION_X_PERCENTAGE) {
    // The flags tell how the percentage was stored. With width 200, a stored 50 gives 10000 and
    // then 100px after the 0.01 step, while a stored 0.5 with the hundredths flag gives 100px
    // directly.
    x *= width;
    if (!(style.backgroundFlags & CS::BACKGROUND_POSITION_X_HUNDREDTHS)) x *= 0.01f;
  }
  if (style.backgroundFlags & CS::BACKGROUND_POSITION_Y_PERCENTAGE) {
    y *= height;
    if (!(style.backgroundFlags & CS::BACKGROUND_POSITION_Y_HUNDREDTHS)) y *= 0.01f;
  }
  return new (std::nothrow) StyleNumberPairDecl(property, x, y, UNIT_PX, UNIT_PX);
}

// Edges below the smallest number of their field (no clip, auto) read 0.
StyleDecl* Clip(const CS& style, int32_t property) noexcept {
  auto* decl = new (std::nothrow) StyleFourNumberDecl(property);
  if (!decl) return nullptr;
  const int32_t edges[4] = {
      style.clipTop <= CS::CLIP_AUTO_32 ? 0 : style.clipTop,
      style.clipRight <= CS::CLIP_AUTO_16 ? 0 : style.clipRight,
      style.clipBottom <= CS::CLIP_AUTO_32 ? 0 : style.clipBottom,
      style.clipLeft <= CS::CLIP_AUTO_16 ? 0 : style.clipLeft,
  };
  // Values go in by position as top, right, bottom, left, the order of the CSS rect() notation, so
  // the array above must keep that order.
  for (int32_t i = 0; i < 4; ++i) decl->SetValue(i, static_cast<float>(edges[i]), UNIT_PX);
  return decl;
}

// In hundreds, as a declaration holds it: written out it is 700, not 70000.
StyleDecl* FontWeight(const CS& style, int32_t property) noexcept {
  return Number(property, static_cast<float>(style.fontWeight));
}

StyleDecl* PageName(const CS& style, int32_t property) noexcept {
  // A null name and an empty one both read as auto, so the string branch below has at least one
  // character to store.
  if (!style.page || !*style.page) return Keyword(property, CSS_KEYWORD_AUTO);
  auto* decl = new (std::nothrow) StyleStringDecl(property, STYLE_STRING_QUOTED, false, false);
  if (!decl) return nullptr;
  if (decl->SetString(style.page, -1) != STATUS_OK) {
    delete decl;
    return nullptr;
  }
  return decl;
}

// The current style: values in the units the sheets used. Without a
// record of units (a chain built without them) every length reads as px.
struct Reading {
  // A reference, not a copy: a Reading is meant for the length of one query and must not outlive
  // the style it was made from.
  const CS& s;
  bool current;
  uint16_t UnitOf(Slot slot) const noexcept {
    // A recorded unit is used for the current style alone. The computed style reads px even if the
    // record exists, since its fields are then taken as pixel values.
    return current && s.specifiedUnits ? s.specifiedUnits->units[slot] : UNIT_PX;
  }
  bool IsKeyword(Slot slot) const noexcept {
    return UnitOf(slot) == SpecifiedUnits::SPECIFIED_UNIT_KEYWORD;
  }
};

// A declared keyword (larger, smaller) is kept as its keyword.
StyleDecl* DeclaredLength(const Reading& r, int32_t property, int32_t value, Slot slot) noexcept {
  // The unit slot decides what the number in the field is. Under the keyword marker the field
  // holds the keyword's own code, so it must not be given out as a length.
  if (r.IsKeyword(slot)) return Keyword(property, value);
  return Length(property, static_cast<float>(value), r.UnitOf(slot));
}

// auto as the keyword, a skin size as -n-skin, a percentage with its sign
// back, anything else in its declared unit. A width marks auto and skin
// sizes in 16 bits, a height in 32.
StyleDecl* DeclaredSize(const Reading& r, int32_t property, int32_t stored) noexcept {
  const bool width = property == CSS_PROPERTY_WIDTH;
  const Slot slot = width ? SpecifiedUnits::WIDTH : SpecifiedUnits::HEIGHT;
  // Three neighbouring stored values are reserved here: the auto value and the next one both read
  // as auto, and the one after that is the skin size.
  const int32_t auto_value = width ? CS::AUTO_16 : CS::AUTO_32;
  // Must come before the keyword test, because a skin size whose slot carries the keyword marker
  // would otherwise be answered as auto.
  if (stored == auto_value + 2) return Keyword(property, CSS_KEYWORD_N_SKIN);
  if (r.IsKeyword(slot) || stored == auto_value || stored == auto_value + 1)
    return Keyword(property, CSS_KEYWORD_AUTO);
  const uint16_t unit = r.UnitOf(slot);
  // Percentages are stored negated, so a stored -50 goes out as 50 with the percentage unit.
  // Without this line the sign would leak into the declaration.
  if (unit == CSS_VALUE_PERCENTAGE) return Length(property, static_cast<float>(-stored), unit);
  return Length(property, static_cast<float>(stored), unit);
}

// A declared weight keyword: normal and bold, bolder and lighter as such.
StyleDecl* DeclaredWeight(const Reading& r, int32_t property) noexcept {
  if (!r.IsKeyword(SpecifiedUnits::FONT_WEIGHT)) return FontWeight(r.s, property);
  // Under the keyword marker the field holds either a weight in hundreds (4 for normal, 7 for
  // bold) or the code of a relative keyword, which is passed through as it is.
  switch (r.s.fontWeight) {
    case 4:
      return Keyword(property, CSS_KEYWORD_NORMAL);
    case 7:
      return Keyword(property, CSS_KEYWORD_BOLD);
    case CSS_KEYWORD_BOLDER:
    case CSS_KEYWORD_LIGHTER:
      return Keyword(property, r.s.fontWeight);
    default:
      return nullptr;
  }
}

// A named colour keeps its name; system colours are resolved as for the
// computed style.
StyleDecl* DeclaredColor(const Reading& r, int32_t property, int32_t word) noexcept {
  const auto value = static_cast<uint32_t>(word);
  // Words that do not qualify for a name go to Color, which handles the markers, plain values and
  // resolved names. The last test needs all the bits of the system mask to be set, not just one of
  // them, before a colour is treated as a system colour.
  if (!r.current || word == CS::NO_COLOR || !(value & COLOR_NAMED) ||
      (value & ~(COLOR_INDEX_MASK | COLOR_SYSTEM)) || (value & COLOR_SYSTEM) == COLOR_SYSTEM)
    return Color(property, word);
  const char* name = GetColorKeywordName(static_cast<int32_t>(value & COLOR_INDEX_MASK));
  // An index without a name still has a colour, so it falls back to the resolved form and the
  // property keeps its value.
  if (!name) return Color(property, word);
  auto* decl = new (std::nothrow) StyleStringDecl(property, STYLE_STRING_QUOTED, false, false);
  if (!decl) return nullptr;
  uni_char text[64];
  int32_t n = 0;
  // Widens the name to 16-bit characters and stops at 63, so the buffer cannot overflow and a
  // longer name would be cut. No terminator is written; the count passed to SetString marks the
  // end.
  for (; name[n] && n < 63; ++n) text[n] = static_cast<uni_char>(name[n]);
  if (decl->SetString(text, n) != STATUS_OK) {
    delete decl;
    return nullptr;
  }
  return decl;
}

// The face the family list chose, as a list of one.
StyleDecl* FontFamily(const CS& style, int32_t property) noexcept {
  // A negative number means no face was chosen. Read tests for the same thing when it sets known,
  // so this null is reported as no value.
  if (style.fontNumber < 0) return nullptr;
  const int16_t faces[1] = {style.fontNumber};
  return StyleShortListDecl::Create(property, faces, 1);
}

// An offset stored as auto reads, in the computed style, as the matching
// side of the box; in the current style as the keyword auto.
StyleDecl* Offset(const Reading& r, int32_t property, bool is_auto, int32_t value,
                  const LayoutRect* box, int32_t side, Slot slot) noexcept {
  // Auto is passed in as a flag because the sides mark it differently: top and bottom in 32 bits,
  // left and right in 16. Once it is ruled out, the value is an ordinary length in its declared
  // unit.
  if (!is_auto) return Length(property, static_cast<float>(value), r.UnitOf(slot));
  if (r.current) return Keyword(property, CSS_KEYWORD_AUTO);
  return box ? Px(property, static_cast<float>(side)) : nullptr;
}

StyleDecl* Maximum(const Reading& r, int32_t property, int32_t value, Slot slot) noexcept {
  // Both stored values mean no limit. They are tested before the unit is looked at, so neither can
  // come out as a length.
  return value == -1 || value == 32767
             ? Keyword(property, CSS_KEYWORD_NONE)
             : Length(property, static_cast<float>(value), r.UnitOf(slot));
}

StyleDecl* Margin(const Reading& r, int32_t property, int32_t value, uint32_t auto_flag,
                  Slot slot) noexcept {
  // The auto state lives in a layout flag, not in the margin field, so when the flag is set the
  // number in the field is ignored.
  return (r.s.layoutFlags & auto_flag)
             ? Keyword(property, CSS_KEYWORD_AUTO)
             : Length(property, static_cast<float>(value), r.UnitOf(slot));
}

// Thousandths: a length, or a multiple of the font size; the current
// style keeps a multiple as the plain number it was stored as.
StyleDecl* LineHeight(const Reading& r, int32_t property) noexcept {
  const CS& style = r.s;
  // Normal is a marker kept in the same field as the numbers, so it has to be tested before the
  // sign is used to choose a branch.
  if (style.lineHeight == CS::LINE_HEIGHT_NORMAL) return Keyword(property, CSS_KEYWORD_NORMAL);
  // The sign tells the two forms apart. A stored 1500 is a length of 1.5 in its unit. A stored
  // -1200 is a multiple: with font size 10 the computed style gives 12px, and the current style
  // gives the number 1200.
  if (style.lineHeight >= 0)
    return Length(property, style.lineHeight * 0.001f, r.UnitOf(SpecifiedUnits::LINE_HEIGHT));
  if (r.current) return Number(property, static_cast<float>(-style.lineHeight));
  return Px(property, static_cast<float>(style.lineHeight) / -1000.0f * style.fontSize);
}

// The keyword-valued properties and their fields.
struct KeywordField {
  int32_t property;
  int16_t CS::*field;
};
// Properties whose field already holds the keyword code. Read searches the tables before its
// switch, so a property listed here does not reach a case there; one that needs special handling
// has to leave the table first.
constexpr KeywordField KEYWORD_FIELDS[] = {
    {CSS_PROPERTY_CLEAR, &CS::clear},
    {CSS_PROPERTY_FLOAT, &CS::cssFloat},
    {CSS_PROPERTY_DISPLAY, &CS::display},
    {CSS_PROPERTY_POSITION, &CS::position},
    {CSS_PROPERTY_DIRECTION, &CS::direction},
    {CSS_PROPERTY_TEXT_ALIGN, &CS::textAlign},
    {CSS_PROPERTY_VISIBILITY, &CS::visibility},
    {CSS_PROPERTY_OVERFLOW_X, &CS::overflowX},
    {CSS_PROPERTY_OVERFLOW_Y, &CS::overflowY},
    {CSS_PROPERTY_WHITE_SPACE, &CS::whiteSpace},
    {CSS_PROPERTY_EMPTY_CELLS, &CS::emptyCells},
    {CSS_PROPERTY_TABLE_LAYOUT, &CS::tableLayout},
    {CSS_PROPERTY_CAPTION_SIDE, &CS::captionSide},
    {CSS_PROPERTY_FONT_VARIANT, &CS::fontVariant},
    {CSS_PROPERTY_UNICODE_BIDI, &CS::unicodeBidi},
    {CSS_PROPERTY_OUTLINE_STYLE, &CS::outlineStyle},
    {CSS_PROPERTY_BORDER_COLLAPSE, &CS::borderCollapse},
    {CSS_PROPERTY_LIST_STYLE_TYPE, &CS::listStyleType},
    {CSS_PROPERTY_PAGE_BREAK_AFTER, &CS::pageBreakAfter},
    {CSS_PROPERTY_BACKGROUND_REPEAT, &CS::backgroundRepeat},
    {CSS_PROPERTY_PAGE_BREAK_BEFORE, &CS::pageBreakBefore},
    {CSS_PROPERTY_PAGE_BREAK_INSIDE, &CS::pageBreakInside},
    {CSS_PROPERTY_LIST_STYLE_POSITION, &CS::listStylePosition},
    {CSS_PROPERTY_BACKGROUND_ATTACHMENT, &CS::backgroundAttachment},
};

// Lengths held in pixels, or in the current style in their declared unit.
struct LengthField {
  int32_t property;
  int16_t CS::*field;
  Slot slot;
};
// Members have no marker apart from the keyword unit in their slot. Properties with auto or none,
// such as margins, offsets and maximum sizes, are handled in the switch instead, because a table
// row would print their markers as lengths.
constexpr LengthField LENGTH_FIELDS[] = {
    {CSS_PROPERTY_MIN_WIDTH, &CS::minWidth, SpecifiedUnits::MIN_WIDTH},
    {CSS_PROPERTY_MIN_HEIGHT, &CS::minHeight, SpecifiedUnits::MIN_HEIGHT},
    {CSS_PROPERTY_PADDING_TOP, &CS::paddingTop, SpecifiedUnits::PADDING_TOP},
    {CSS_PROPERTY_PADDING_LEFT, &CS::paddingLeft, SpecifiedUnits::PADDING_LEFT},
    {CSS_PROPERTY_PADDING_RIGHT, &CS::paddingRight, SpecifiedUnits::PADDING_RIGHT},
    {CSS_PROPERTY_PADDING_BOTTOM, &CS::paddingBottom, SpecifiedUnits::PADDING_BOTTOM},
    {CSS_PROPERTY_TEXT_INDENT, &CS::textIndent, SpecifiedUnits::TEXT_INDENT},
    {CSS_PROPERTY_OUTLINE_WIDTH, &CS::outlineWidth, SpecifiedUnits::OUTLINE_WIDTH},
    {CSS_PROPERTY_LETTER_SPACING, &CS::letterSpacing, SpecifiedUnits::LETTER_SPACING},
    {CSS_PROPERTY_BORDER_TOP_WIDTH, &CS::borderTopWidth, SpecifiedUnits::BORDER_TOP_WIDTH},
    {CSS_PROPERTY_BORDER_LEFT_WIDTH, &CS::borderLeftWidth, SpecifiedUnits::BORDER_LEFT_WIDTH},
    {CSS_PROPERTY_BORDER_RIGHT_WIDTH, &CS::borderRightWidth, SpecifiedUnits::BORDER_RIGHT_WIDTH},
    {CSS_PROPERTY_BORDER_BOTTOM_WIDTH, &CS::borderBottomWidth, SpecifiedUnits::BORDER_BOTTOM_WIDTH},
    {CSS_PROPERTY_FONT_SIZE, &CS::fontSize, SpecifiedUnits::FONT_SIZE},
};

struct ColorField {
  int32_t property;
  int32_t CS::*field;
};
constexpr ColorField COLOR_FIELDS[] = {
    {CSS_PROPERTY_OUTLINE_COLOR, &CS::outlineColor},
    {CSS_PROPERTY_BACKGROUND_COLOR, &CS::backgroundColor},
    {CSS_PROPERTY_BORDER_TOP_COLOR, &CS::borderTopColor},
    {CSS_PROPERTY_BORDER_LEFT_COLOR, &CS::borderLeftColor},
    {CSS_PROPERTY_BORDER_RIGHT_COLOR, &CS::borderRightColor},
    {CSS_PROPERTY_BORDER_BOTTOM_COLOR, &CS::borderBottomColor},
};

// Kept apart from the other keyword fields because these may hold inherit, which BorderStyle
// settles by walking the node chain. They are the one use Read makes of its node argument.
constexpr struct {
  int32_t property;
  int16_t CS::*field;
} BORDER_STYLES[] = {
    {CSS_PROPERTY_BORDER_TOP_STYLE, &CS::borderTopStyle},
    {CSS_PROPERTY_BORDER_LEFT_STYLE, &CS::borderLeftStyle},
    {CSS_PROPERTY_BORDER_RIGHT_STYLE, &CS::borderRightStyle},
    {CSS_PROPERTY_BORDER_BOTTOM_STYLE, &CS::borderBottomStyle},
};

// Null for a property the rules give no value; *known tells a failed
// allocation from that.
StyleDecl* Read(const Reading& r, const CascadeNode* node, const LayoutRect* box, int32_t property,
                bool* known) noexcept {
  const CS& s = r.s;
  *known = true;
  for (const auto& each : KEYWORD_FIELDS)
    if (each.property == property) return Keyword(property, s.*each.field);
  for (const auto& each : LENGTH_FIELDS)
    if (each.property == property) return DeclaredLength(r, property, s.*each.field, each.slot);
  for (const auto& each : COLOR_FIELDS)
    if (each.property == property) return DeclaredColor(r, property, s.*each.field);
  for (const auto& each : BORDER_STYLES)
    if (each.property == property) return Keyword(property, BorderStyle(s, node, each.field));
  // The cases that follow set known to false where a rule gives no value. A new case that can
  // return null for such a reason has to do the same, or the entry point will report
  // STATUS_NO_MEMORY.
  switch (property) {
    case CSS_PROPERTY_COLOR:
      return DeclaredColor(r, property, static_cast<int32_t>(s.color));
    case CSS_PROPERTY_MAX_WIDTH:
      return Maximum(r, property, s.maxWidth, SpecifiedUnits::MAX_WIDTH);
    case CSS_PROPERTY_MAX_HEIGHT:
      return Maximum(r, property, s.maxHeight, SpecifiedUnits::MAX_HEIGHT);
    case CSS_PROPERTY_MARGIN_TOP:
      return Margin(r, property, s.marginTop, CS::LAYOUT_MARGIN_TOP_AUTO,
                    SpecifiedUnits::MARGIN_TOP);
    case CSS_PROPERTY_MARGIN_LEFT:
      return Margin(r, property, s.marginLeft, CS::LAYOUT_MARGIN_LEFT_AUTO,
                    SpecifiedUnits::MARGIN_LEFT);
    case CSS_PROPERTY_MARGIN_RIGHT:
      return Margin(r, property, s.marginRight, CS::LAYOUT_MARGIN_RIGHT_AUTO,
                    SpecifiedUnits::MARGIN_RIGHT);
    case CSS_PROPERTY_MARGIN_BOTTOM:
      // auto only in the current style.
      return Margin(r, property, s.marginBottom, r.current ? CS::LAYOUT_MARGIN_BOTTOM_AUTO : 0,
                    SpecifiedUnits::MARGIN_BOTTOM);
    case CSS_PROPERTY_WORD_SPACING:
      // The keyword marker is answered as normal whatever the field holds. Otherwise the field
      // counts in 256ths of a unit, so a stored 512 reads as 2.
      if (r.IsKeyword(SpecifiedUnits::WORD_SPACING)) return Keyword(property, CSS_KEYWORD_NORMAL);
      return Length(property, s.wordSpacing / 256.0f, r.UnitOf(SpecifiedUnits::WORD_SPACING));
    case CSS_PROPERTY_TOP:
      *known = r.current || box || !(s.top == CS::AUTO_32);
      // The known test above is the exact opposite of the one case in which Offset has nothing to
      // say: an auto side of the computed style without a box. The box is also checked before its
      // side is read, as arguments are evaluated even if unused.
      return Offset(r, property, s.top == CS::AUTO_32, s.top, box, box ? box->top : 0,
                    SpecifiedUnits::TOP);
    case CSS_PROPERTY_LEFT:
      *known = r.current || box || !(s.left == CS::AUTO_16);
      return Offset(r, property, s.left == CS::AUTO_16, s.left, box, box ? box->left : 0,
                    SpecifiedUnits::LEFT);
    case CSS_PROPERTY_RIGHT:
      *known = r.current || box || !(s.right == CS::AUTO_16);
      return Offset(r, property, s.right == CS::AUTO_16, s.right, box, box ? box->right : 0,
                    SpecifiedUnits::RIGHT);
    case CSS_PROPERTY_BOTTOM:
      *known = r.current || box || !(s.bottom == CS::AUTO_32);
      return Offset(r, property, s.bottom == CS::AUTO_32, s.bottom, box, box ? box->bottom : 0,
                    SpecifiedUnits::BOTTOM);
    case CSS_PROPERTY_WIDTH:
      // The declared size needs no box, so the current style has an answer even for an element
      // without one. The computed size is measured from the box.
      if (r.current) return DeclaredSize(r, property, s.width);
      *known = box != nullptr;
      return BoxSize(s, box, property);
    case CSS_PROPERTY_HEIGHT:
      if (r.current) return DeclaredSize(r, property, s.height);
      *known = box != nullptr;
      return BoxSize(s, box, property);
    case CSS_PROPERTY_WIDOWS:
      return Integer(property, s.widows);
    case CSS_PROPERTY_ORPHANS:
      return Integer(property, s.orphans);
    case CSS_PROPERTY_Z_INDEX:
      return s.zIndex == CS::Z_INDEX_AUTO ? Keyword(property, CSS_KEYWORD_AUTO)
                                          : Integer(property, s.zIndex);
    case CSS_PROPERTY_OPACITY:
      // Opacity is stored from 0 to 255, so 255 reads as 1 and 51 as 0.2.
      return Number(property, s.opacity / 255.0f);
    case CSS_PROPERTY_LINE_HEIGHT:
      return LineHeight(r, property);
    case CSS_PROPERTY_FONT_WEIGHT:
      return r.current ? DeclaredWeight(r, property) : FontWeight(s, property);
    case CSS_PROPERTY_FONT_FAMILY:
      *known = s.fontNumber >= 0;
      return FontFamily(s, property);
    case CSS_PROPERTY_FONT_STYLE:
      // Any stored value other than 1 reads as italic.
      return Keyword(property, s.fontStyle == 1 ? CSS_KEYWORD_NORMAL : CSS_KEYWORD_ITALIC);
    case CSS_PROPERTY_TEXT_TRANSFORM: {
      static constexpr int32_t KEYWORDS[] = {CSS_KEYWORD_NONE, CSS_KEYWORD_CAPITALIZE,
                                             CSS_KEYWORD_UPPERCASE, CSS_KEYWORD_LOWERCASE};
      // The range check guards the table index: a value outside 1 to 3 uses entry 0 and reads as
      // none.
      const bool known_value = s.textTransform >= 1 && s.textTransform <= 3;
      return Keyword(property, KEYWORDS[known_value ? s.textTransform : 0]);
    }
    case CSS_PROPERTY_VERTICAL_ALIGN:
      // Zero in the keyword field says that the alignment is a length, held in a field of its own
      // and given in px in both modes.
      return s.verticalAlign == 0 ? Px(property, s.verticalAlignLength)
                                  : Keyword(property, s.verticalAlign);
    case CSS_PROPERTY_TEXT_DECORATION:
      return Decoration(s, property);
    case CSS_PROPERTY_FONT_STRETCH:
      // This property and the size, marks and font-size-adjust cases below have fixed answers that
      // do not depend on the style.
      return Keyword(property, CSS_KEYWORD_NORMAL);
    case CSS_PROPERTY_SIZE:
      return Keyword(property, CSS_KEYWORD_PORTRAIT);
    case CSS_PROPERTY_MARKS:
    case CSS_PROPERTY_FONT_SIZE_ADJUST:
      return Keyword(property, CSS_KEYWORD_NONE);
    case CSS_PROPERTY_PAGE:
      return PageName(s, property);
    case CSS_PROPERTY_BACKGROUND_IMAGE:
      return Image(property, s.backgroundImage);
    case CSS_PROPERTY_LIST_STYLE_IMAGE:
      return Image(property, s.listStyleImage);
    case CSS_PROPERTY_BORDER_SPACING:
      // The two distances have separate unit slots, so in the current style they may carry
      // different units.
      return new (std::nothrow) StyleNumberPairDecl(property, s.borderSpacingH, s.borderSpacingV,
                                                    r.UnitOf(SpecifiedUnits::BORDER_SPACING_H),
                                                    r.UnitOf(SpecifiedUnits::BORDER_SPACING_V));
    case CSS_PROPERTY_BACKGROUND_POSITION:
      return BackgroundPosition(s, box, property);
    case CSS_PROPERTY_CLIP:
      return Clip(s, property);
    case CSS_PROPERTY_CURSOR:
      return Keyword(property, CursorKeyword(s.cursor));
    default:
      *known = false;
      return nullptr;
  }
}

}  // namespace

// On success *out is either a new declaration, to which nothing here keeps a pointer, or null for
// a property without a value. Callers therefore have to check the pointer even after STATUS_OK.
// Both node and box may be null: border styles then have no chain to inherit from, and computed
// sizes and auto offsets have no value.
Status ComputedStyleValueDecl(const ComputedStyle& style, const CascadeNode* node,
                              const LayoutRect* box, int32_t property, bool current,
                              StyleDecl** out) noexcept {
  *out = nullptr;
  // The list properties are settled before Read because List returns its own status and needs
  // neither the mode nor the box; they read the same in both styles.
  switch (property) {
    case CSS_PROPERTY_QUOTES:
      return List(property, style.quotes, out);
    case CSS_PROPERTY_CONTENT:
      return List(property, style.content, out);
    case CSS_PROPERTY_COUNTER_RESET:
      return List(property, style.counterReset, out);
    case CSS_PROPERTY_COUNTER_INCREMENT:
      return List(property, style.counterIncrement, out);
    default:
      break;
  }
  bool known = false;
  *out = Read(Reading{style, current}, node, box, property, &known);
  // Null becomes an error if Read had a value to give and could not build it. An unknown property,
  // or a computed width without a box, ends as STATUS_OK with null.
  return known && !*out ? STATUS_NO_MEMORY : STATUS_OK;
}
