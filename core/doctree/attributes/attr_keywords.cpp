/*
 * Converts HTML attribute values both ways: MapAttributeKeyword turns a keyword id into a number,
 * and MarkupNode::NumberAttributeToText turns a number back into text. The two must agree, so a
 * changed number, name table or keyword order has to be followed through on both sides. Two
 * further lookups tell which element and attribute pairs take percentages or hold resolved URLs.
 * Text comes back as a static string, in the caller's buffer, or in the scratch buffer of the
 * current document budget, which later conversions write over.
 */
#include "core/doctree/attributes/attr_keywords.h"

#include <cstring>
#include <initializer_list>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/integer_text.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/text/attribute_keywords.h"

namespace {

struct CssKeywordName {
  int32_t id;
  const uni_char* name;
};

// Searched by id, so the order of the rows is free, unlike that of kInputTypeNames.
constexpr CssKeywordName kCssKeywordNames[] = {
    {CSS_KEYWORD_JUSTIFY, u"justify"},         {CSS_KEYWORD_LEFT, u"left"},
    {CSS_KEYWORD_RIGHT, u"right"},             {CSS_KEYWORD_CENTER, u"center"},
    {CSS_KEYWORD_TOP, u"top"},                 {CSS_KEYWORD_BOTTOM, u"bottom"},
    {CSS_KEYWORD_BASELINE, u"baseline"},       {CSS_KEYWORD_MIDDLE, u"middle"},
    {CSS_KEYWORD_TEXT_BOTTOM, u"text-bottom"}, {CSS_KEYWORD_DISC, u"disc"},
    {CSS_KEYWORD_CIRCLE, u"circle"},           {CSS_KEYWORD_SQUARE, u"square"},
    {CSS_KEYWORD_LTR, u"ltr"},                 {CSS_KEYWORD_RTL, u"rtl"},
    {CSS_KEYWORD_DECIMAL, u"decimal"},         {CSS_KEYWORD_LOWER_ROMAN, u"lower-roman"},
    {CSS_KEYWORD_UPPER_ROMAN, u"upper-roman"}, {CSS_KEYWORD_LOWER_ALPHA, u"lower-alpha"},
    {CSS_KEYWORD_UPPER_ALPHA, u"upper-alpha"}, {CSS_KEYWORD_LOWER_GREEK, u"lower-greek"},
    {CSS_KEYWORD_ARMENIAN, u"armenian"},       {CSS_KEYWORD_GEORGIAN, u"georgian"},
    {CSS_KEYWORD_LOWER_LATIN, u"lower-latin"}, {CSS_KEYWORD_UPPER_LATIN, u"upper-latin"},
};

// The position is the meaning: entry n - 1 names input type n. The order must match the numbers of
// MapType, where reset is 5, button 9, add 22 and move-down 25.
constexpr const uni_char* kInputTypeNames[] = {
    u"text",     u"checkbox", u"radio",  u"submit", u"reset",          u"hidden", u"image",
    u"password", u"button",   u"pushbutton", u"file", u"url",          u"date",   u"week",
    u"time",     u"email",    u"number", u"range",  u"month",          u"datetime",
    u"datetime-local", u"add", u"remove", u"move-up", u"move-down",
};

// A range test, which needs the six heading codes to stay next to each other.
bool IsHeading(int32_t type) noexcept {
  return type >= HTML_ELEMENT_H1 && type <= HTML_ELEMENT_H6;
}

bool IsTablePart(int32_t type) noexcept {
  switch (type) {
    case HTML_ELEMENT_TH:
    case HTML_ELEMENT_TR:
    case HTML_ELEMENT_TD:
    case HTML_ELEMENT_TBODY:
    case HTML_ELEMENT_TFOOT:
    case HTML_ELEMENT_THEAD:
      return true;
    default:
      return false;
  }
}

// Elements whose align is read with the vertical keywords as well as the sides. Legend and caption
// are in the group too, though MapAlign treats middle on a caption apart.
bool IsReplacedAlignment(int32_t type) noexcept {
  switch (type) {
    case HTML_ELEMENT_IMG:
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_CANVAS:
    case HTML_ELEMENT_APPLET:
    case HTML_ELEMENT_IFRAME:
    case HTML_ELEMENT_LEGEND:
    case HTML_ELEMENT_CAPTION:
      return true;
    default:
      return false;
  }
}

// Translates between two separate sets of ids; 0 stands for a keyword that is not a side.
int32_t MapSideKeyword(int32_t keyword) noexcept {
  switch (keyword) {
    case ATTR_KEYWORD_LEFT:
      return CSS_KEYWORD_LEFT;
    case ATTR_KEYWORD_RIGHT:
      return CSS_KEYWORD_RIGHT;
    case ATTR_KEYWORD_CENTER:
      return CSS_KEYWORD_CENTER;
    default:
      return 0;
  }
}

// The element decides which keywords count. On HR only left, right and center do. In the replaced
// group every unknown keyword ends as bottom, so justify on an IMG gives CSS_KEYWORD_BOTTOM, while
// on a P it gives CSS_KEYWORD_JUSTIFY and on a LI it gives 0.
int32_t MapAlign(int32_t type, int32_t keyword) noexcept {
  if (type == HTML_ELEMENT_HR) return MapSideKeyword(keyword);
  if (IsReplacedAlignment(type)) {
    switch (keyword) {
      case ATTR_KEYWORD_TOP:
        return CSS_KEYWORD_TOP;
      case ATTR_KEYWORD_LEFT:
      case ATTR_KEYWORD_RIGHT:
      case ATTR_KEYWORD_CENTER:
        return MapSideKeyword(keyword);
      case ATTR_KEYWORD_MIDDLE:
      case ATTR_KEYWORD_ABSMIDDLE:
        // Returns 0 outright for a caption, as falling to the default would turn middle into
        // bottom.
        return type == HTML_ELEMENT_CAPTION ? 0 : CSS_KEYWORD_MIDDLE;
      case ATTR_KEYWORD_UP:  // also ABSBOTTOM
        return CSS_KEYWORD_TEXT_BOTTOM;
      default:
        return CSS_KEYWORD_BOTTOM;
    }
  }
  bool block_text = type == HTML_ELEMENT_P || IsHeading(type) || type == HTML_ELEMENT_DIV;
  int32_t value = 0;
  switch (keyword) {
    case ATTR_KEYWORD_JUSTIFY:
      if (IsTablePart(type) || block_text || type == HTML_ELEMENT_COL ||
          type == HTML_ELEMENT_COLGROUP)
        value = CSS_KEYWORD_JUSTIFY;
      break;
    case ATTR_KEYWORD_MIDDLE:
      // In table parts middle is taken as horizontal centering. Elsewhere value stays 0, which the
      // last line turns into left for block text.
      if (IsTablePart(type)) value = CSS_KEYWORD_CENTER;
      break;
    case ATTR_KEYWORD_BOTTOM:
      value = CSS_KEYWORD_BOTTOM;
      break;
    default:
      value = MapSideKeyword(keyword);
      break;
  }
  // The default applies only to block text: align=middle on a heading ends as left, while on a COL
  // the answer stays 0.
  return value == 0 && block_text ? CSS_KEYWORD_LEFT : value;
}

// Gives three kinds of number: for inputs the place in the keyword run, for buttons a pick from
// the same numbering, and for other elements a CSS list marker keyword, or 1 when none matches.
int32_t MapType(int32_t type, int32_t keyword) noexcept {
  if (type == HTML_ELEMENT_INPUT) {
    // Subtracting one less than the first keyword makes the numbers start at 1, so
    // ATTR_KEYWORD_TEXT gives 1 and GetInputTypeName(1) gives "text" back. Anything outside the
    // run is treated as text.
    return keyword >= ATTR_KEYWORD_TEXT && keyword <= ATTR_KEYWORD_MOVE_DOWN
               ? keyword - (ATTR_KEYWORD_TEXT - 1)
               : 1;
  }
  if (type == HTML_ELEMENT_BUTTON) {
    switch (keyword) {
      case ATTR_KEYWORD_RESET:
        return 5;
      case ATTR_KEYWORD_BUTTON:
        return 9;
      case ATTR_KEYWORD_ADD:
        return 22;
      case ATTR_KEYWORD_REMOVE:
        return 23;
      case ATTR_KEYWORD_MOVE_UP:
        return 24;
      case ATTR_KEYWORD_MOVE_DOWN:
        return 25;
      default:
        // A button without a known type submits: 4 is "submit" in kInputTypeNames.
        return 4;
    }
  }
  switch (keyword) {
    case ATTR_KEYWORD_DISC:
      return CSS_KEYWORD_DISC;
    case ATTR_KEYWORD_SQUARE:
      return CSS_KEYWORD_SQUARE;
    case ATTR_KEYWORD_CIRCLE:
      return CSS_KEYWORD_CIRCLE;
    default:
      return 1;
  }
}

}  // namespace

// Null for an id without a row, which NumberAttributeToText passes on to its caller.
const uni_char* GetCssKeywordName(int32_t id) noexcept {
  for (const CssKeywordName& row : kCssKeywordNames) {
    if (row.id == id) return row.name;
  }
  return nullptr;
}

const uni_char* GetInputTypeName(int32_t code) noexcept {
  constexpr int32_t count = static_cast<int32_t>(sizeof(kInputTypeNames) / sizeof(kInputTypeNames[0]));
  // Codes start at 1 and the table at 0: code 4 reads entry 3, "submit". Codes 0 and 26 are both
  // outside the 25 names and give null.
  return code >= 1 && code <= count ? kInputTypeNames[code - 1] : nullptr;
}

// The short forms used in the type attribute of an ordered list, in place of the CSS names. Alpha
// and latin ids share a letter, so both lower ones read as "a". Never null: decimal, and the 1
// that MapType gives for an unmatched keyword, read as "1".
const uni_char* GetListTypeText(int32_t value) noexcept {
  switch (value) {
    case CSS_KEYWORD_DISC:
      return u"disc";
    case CSS_KEYWORD_CIRCLE:
      return u"circle";
    case CSS_KEYWORD_SQUARE:
      return u"square";
    case CSS_KEYWORD_LOWER_ROMAN:
      return u"i";
    case CSS_KEYWORD_UPPER_ROMAN:
      return u"I";
    case CSS_KEYWORD_LOWER_ALPHA:
    case CSS_KEYWORD_LOWER_LATIN:
      return u"a";
    case CSS_KEYWORD_UPPER_ALPHA:
    case CSS_KEYWORD_UPPER_LATIN:
      return u"A";
    case CSS_KEYWORD_LOWER_GREEK:
      return u"lower_greek";
    case CSS_KEYWORD_ARMENIAN:
      return u"armenian";
    case CSS_KEYWORD_GEORGIAN:
      return u"georgian";
    default:
      return u"1";
  }
}

// The numbers given here are the ones NumberAttributeToText takes back. The trip can lose the
// spelling: clear=both becomes 3 and reads back as "all", and shape=circ becomes 2 and reads back
// as "circle".
int32_t MapAttributeKeyword(int32_t element_type, int32_t attribute_code, int32_t keyword) noexcept {
  switch (attribute_code) {
    case HTML_ATTRIBUTE_DIR:
      return keyword == ATTR_KEYWORD_LTR   ? CSS_KEYWORD_LTR
             : keyword == ATTR_KEYWORD_RTL ? CSS_KEYWORD_RTL
                                           : 0;
    case HTML_ATTRIBUTE_TYPE:
      return MapType(element_type, keyword);
    case HTML_ATTRIBUTE_ALIGN:
      return MapAlign(element_type, keyword);
    case HTML_ATTRIBUTE_CLEAR:
      switch (keyword) {
        case ATTR_KEYWORD_LEFT:
          return 1;
        case ATTR_KEYWORD_RIGHT:
          return 2;
        case ATTR_KEYWORD_ALL:
        case ATTR_KEYWORD_BOTH:
          return 3;
        default:
          return 0;
      }
    case HTML_ATTRIBUTE_SHAPE:
      switch (keyword) {
        case ATTR_KEYWORD_CIRCLE:
        case ATTR_KEYWORD_CIRC:
          return 2;
        case ATTR_KEYWORD_POLY:
        case ATTR_KEYWORD_POLYGON:
          return 3;
        case ATTR_KEYWORD_DEFAULT:
          return 0;
        default:
          // An unknown shape counts as 1, "rect" on the way back, while the keyword default has
          // its own 0.
          return 1;
      }
    case HTML_ATTRIBUTE_METHOD:
      return keyword == ATTR_KEYWORD_POST ? 1 : 0;
    case HTML_ATTRIBUTE_VALIGN:
      switch (keyword) {
        case ATTR_KEYWORD_TOP:
          return CSS_KEYWORD_TOP;
        case ATTR_KEYWORD_MIDDLE:
        case ATTR_KEYWORD_CENTER:
          // Center is accepted as another word for middle, so it reads back as "middle".
          return CSS_KEYWORD_MIDDLE;
        case ATTR_KEYWORD_BOTTOM:
          return CSS_KEYWORD_BOTTOM;
        case ATTR_KEYWORD_BASELINE:
          return CSS_KEYWORD_BASELINE;
        default:
          return 0;
      }
    case HTML_ATTRIBUTE_BEHAVIOR:
      // The keyword id is kept as it is; the way back counts from ATTR_KEYWORD_SLIDE.
      return keyword == ATTR_KEYWORD_SLIDE || keyword == ATTR_KEYWORD_SCROLL ||
                     keyword == ATTR_KEYWORD_ALTERNATE
                 ? keyword
                 : 0;
    case HTML_ATTRIBUTE_DIRECTION:
      return keyword == ATTR_KEYWORD_LEFT || keyword == ATTR_KEYWORD_RIGHT ||
                     keyword == ATTR_KEYWORD_UP || keyword == ATTR_KEYWORD_DOWN
                 ? keyword
                 : 0;
    case HTML_ATTRIBUTE_SCROLLING:
      // Here 0 is a real value, "no"; a keyword that is neither yes nor no gives 2, "auto".
      return keyword == ATTR_KEYWORD_YES ? 1 : keyword == ATTR_KEYWORD_NO ? 0 : 2;
    default:
      return 0;
  }
}

namespace {

// The shared scratch text of the document budget; null without one.
uni_char* ScratchText() noexcept {
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  return budget ? budget->ScratchBuffer(0) : nullptr;
}

// Takes a null out and answers null, so callers can pass ScratchText() straight in. The digits are
// formatted locally and then copied with their own NUL; out needs room for the sign, the digits
// and that NUL.
const uni_char* DecimalInto(int32_t value, uni_char* out) noexcept {
  if (!out) return nullptr;
  uni_char digits[DECIMAL_TEXT_SIZE];
  int length = FormatDecimal(value, digits);
  memcpy(out, digits, static_cast<size_t>(length) * sizeof(uni_char));
  out[length] = 0;
  return out;
}

const uni_char* ColorText(int32_t value) noexcept {
  uni_char* out = ScratchText();
  if (!out) return nullptr;
  uint32_t word = static_cast<uint32_t>(value);
  // A mask counts as set only when all its bits are. A named color that is not a system one is
  // looked up by its index; system colors and plain values go to FormatColorValue below.
  if ((word & COLOR_NAMED) == COLOR_NAMED && (word & COLOR_SYSTEM) != COLOR_SYSTEM) {
    const char* name = GetColorKeywordName(static_cast<int32_t>(word & COLOR_INDEX_MASK));
    if (!name) return nullptr;
    int32_t i = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being widened as a negative
    // number.
    for (; name[i]; ++i) out[i] = static_cast<unsigned char>(name[i]);
    out[i] = 0;
    return out;
  }
  FormatColorValue(word, out, false);
  return out;
}

// The names stand for consecutive values beginning at first: with first 0, value 2 for clear gives
// index 2, "right". A value outside the list gives null. Only the list itself is temporary; the
// returned string is a literal and outlives the call.
const uni_char* FromList(int32_t value, int32_t first, std::initializer_list<const uni_char*> names) noexcept {
  int32_t index = value - first;
  if (index < 0 || index >= static_cast<int32_t>(names.size())) return nullptr;
  return names.begin()[index];
}

}  // namespace

// May answer null, when a value has no text or a needed buffer is absent. The caller's buffer is
// used only for width, height and charoff, and percent matters only there. Other computed texts go
// to the scratch buffer, so they should be copied before the next conversion.
const uni_char* MarkupNode::NumberAttributeToText(int32_t code, uint32_t namespace_kind, int32_t value,
                                                  uni_char* buffer, bool percent) const noexcept {
  // The codes below are HTML's; in another namespace the same code could be a different attribute,
  // so the plain number is written.
  if (namespace_kind != XML_NS_TYPE_HTML) return DecimalInto(value, ScratchText());
  int32_t type = Type();
  switch (code) {
    case HTML_ATTRIBUTE_DIR:
      return value == CSS_KEYWORD_LTR ? u"ltr" : value == CSS_KEYWORD_RTL ? u"rtl" : nullptr;
    case HTML_ATTRIBUTE_TYPE: {
      if (type == HTML_ELEMENT_INPUT || type == HTML_ELEMENT_BUTTON) return GetInputTypeName(value);
      const MarkupNode* parent = ParentNode();
      // A list item takes its notation from its parent. CSS_KEYWORD_LOWER_ROMAN reads as "i" on an
      // OL or on an LI directly inside one, but as "lower-roman" on other elements. An LI without
      // a parent gets the CSS name.
      if (type == HTML_ELEMENT_OL ||
          (type == HTML_ELEMENT_LI && parent && parent->Type() == HTML_ELEMENT_OL))
        return GetListTypeText(value);
      return GetCssKeywordName(value);
    }
    case HTML_ATTRIBUTE_ALIGN:
    case HTML_ATTRIBUTE_VALIGN:
      // The text names the mapped value, not what was written: absmiddle on an IMG was stored as
      // middle and reads back as "middle".
      return GetCssKeywordName(value);
    case HTML_ATTRIBUTE_TEXT:
    case HTML_ATTRIBUTE_LINK:
    case HTML_ATTRIBUTE_VLINK:
    case HTML_ATTRIBUTE_COLOR:
    case HTML_ATTRIBUTE_ALINK:
    case HTML_ATTRIBUTE_BGCOLOR:
      return ColorText(value);
    case HTML_ATTRIBUTE_WIDTH:
    case HTML_ATTRIBUTE_HEIGHT:
    case HTML_ATTRIBUTE_CHAROFF: {
      if (!buffer) return nullptr;
      // Zero and positive numbers are written plain, even when percent is set.
      if (!percent || value >= 0) return DecimalInto(value, buffer);
      // The stored form of a percentage is its negation: the text without
      // its sign.
      DecimalInto(value, buffer);
      int32_t end = 0;
      // Shifts the text one place left over the minus sign. For -50 the buffer goes from "-50" to
      // "50", then the percent sign takes the freed place and gives "50%", so no more room is
      // needed than for the number itself.
      for (; buffer[end + 1]; ++end) buffer[end] = buffer[end + 1];
      buffer[end] = u'%';
      buffer[end + 1] = 0;
      return buffer;
    }
    case HTML_ATTRIBUTE_CLEAR:
      return FromList(value, 0, {u"none", u"left", u"right", u"all"});
    case HTML_ATTRIBUTE_SHAPE:
      return FromList(value, 0, {u"default", u"rect", u"circle", u"poly"});
    case HTML_ATTRIBUTE_FRAME:
      // Relies on the nine frame keywords being consecutive and in this order, as the value is the
      // keyword id itself.
      return FromList(value, ATTR_KEYWORD_BOX,
                      {u"box", u"lhs", u"rhs", u"void", u"above", u"below", u"hsides", u"vsides",
                       u"border"});
    case HTML_ATTRIBUTE_RULES:
      // Tested apart because ATTR_KEYWORD_ALL is not part of the run that starts at
      // ATTR_KEYWORD_NONE.
      if (value == ATTR_KEYWORD_ALL) return u"all";
      return FromList(value, ATTR_KEYWORD_NONE, {u"none", u"rows", u"cols", u"groups"});
    case HTML_ATTRIBUTE_METHOD:
      return FromList(value, 0, {u"get", u"post", u"head", u"connect", u"put"});
    case HTML_ATTRIBUTE_BEHAVIOR:
      // The three ids must follow one another in this order, beginning with ATTR_KEYWORD_SLIDE.
      return FromList(value, ATTR_KEYWORD_SLIDE, {u"slide", u"scroll", u"alternate"});
    case HTML_ATTRIBUTE_DIRECTION:
      switch (value) {
        case ATTR_KEYWORD_LEFT:
          return u"left";
        case ATTR_KEYWORD_RIGHT:
          return u"right";
        case ATTR_KEYWORD_UP:
          return u"up";
        case ATTR_KEYWORD_DOWN:
          return u"down";
        default:
          return nullptr;
      }
    case HTML_ATTRIBUTE_SCROLLING: {
      const uni_char* text = FromList(value, 0, {u"no", u"yes", u"auto"});
      // Unlike the other lists, an out-of-range value does not give null here but reads as "auto".
      return text ? text : u"auto";
    }
    default:
      // Attributes without a rule of their own are taken as plain numbers.
      return DecimalInto(value, ScratchText());
  }
}

namespace {

bool OneOf(int32_t type, std::initializer_list<int32_t> types) noexcept {
  for (int32_t t : types) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

// The answer depends on the pair, not on the attribute alone: width on a TABLE is in the list but
// height on a TABLE is not, and an IMG has neither. A pair that is not listed gives false.
bool IsPercentAttribute(int32_t element_type, int32_t code) noexcept {
  switch (code) {
    case HTML_ATTRIBUTE_WIDTH:
      return OneOf(element_type, {HTML_ELEMENT_HR, HTML_ELEMENT_TABLE, HTML_ELEMENT_OBJECT,
                                  HTML_ELEMENT_APPLET, HTML_ELEMENT_COLGROUP, HTML_ELEMENT_COL,
                                  HTML_ELEMENT_TH, HTML_ELEMENT_TR, HTML_ELEMENT_TD,
                                  HTML_ELEMENT_IFRAME});
    case HTML_ATTRIBUTE_HEIGHT:
      return OneOf(element_type, {HTML_ELEMENT_OBJECT, HTML_ELEMENT_APPLET, HTML_ELEMENT_TH,
                                  HTML_ELEMENT_TR, HTML_ELEMENT_TD, HTML_ELEMENT_IFRAME});
    case HTML_ATTRIBUTE_BORDER:
    case HTML_ATTRIBUTE_CELLSPACING:
    case HTML_ATTRIBUTE_CELLPADDING:
      return element_type == HTML_ELEMENT_TABLE;
    case HTML_ATTRIBUTE_VSPACE:
    case HTML_ATTRIBUTE_HSPACE:
      return OneOf(element_type, {HTML_ELEMENT_OBJECT, HTML_ELEMENT_APPLET});
    case HTML_ATTRIBUTE_CHAROFF:
      return OneOf(element_type, {HTML_ELEMENT_TH, HTML_ELEMENT_TR, HTML_ELEMENT_TD,
                                  HTML_ELEMENT_COL, HTML_ELEMENT_TBODY, HTML_ELEMENT_TFOOT,
                                  HTML_ELEMENT_THEAD, HTML_ELEMENT_COLGROUP});
    default:
      return false;
  }
}

// Also decided by pair: src counts on an IMG or a SCRIPT but not on an EMBED, and data only on an
// OBJECT. A new URL attribute has to be added here with its elements, or it is answered with
// false.
bool IsResolvedUrlAttribute(int32_t element_type, int32_t code) noexcept {
  switch (code) {
    case HTML_ATTRIBUTE_SRC:
      return OneOf(element_type, {HTML_ELEMENT_IMG, HTML_ELEMENT_INPUT, HTML_ELEMENT_SCRIPT,
                                  HTML_ELEMENT_FRAME, HTML_ELEMENT_IFRAME});
    case HTML_ATTRIBUTE_HREF:
      return OneOf(element_type,
                   {HTML_ELEMENT_A, HTML_ELEMENT_AREA, HTML_ELEMENT_BASE, HTML_ELEMENT_LINK});
    case HTML_ATTRIBUTE_CITE:
      return OneOf(element_type, {HTML_ELEMENT_Q, HTML_ELEMENT_DEL, HTML_ELEMENT_INS});
    case HTML_ATTRIBUTE_USEMAP:
      return OneOf(element_type, {HTML_ELEMENT_IMG, HTML_ELEMENT_INPUT, HTML_ELEMENT_OBJECT});
    case HTML_ATTRIBUTE_DATA:
      return element_type == HTML_ELEMENT_OBJECT;
    case HTML_ATTRIBUTE_CODEBASE:
      return OneOf(element_type, {HTML_ELEMENT_OBJECT, HTML_ELEMENT_APPLET});
    case HTML_ATTRIBUTE_LONGDESC:
      return OneOf(element_type, {HTML_ELEMENT_IMG, HTML_ELEMENT_FRAME, HTML_ELEMENT_IFRAME});
    default:
      return false;
  }
}
