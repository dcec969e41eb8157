/*
 * Turns the keyword id of an HTML attribute's value into the number that stands for it, and gives
 * the name of a CSS keyword id. MapAttributeKeyword picks the rule by attribute, and hands type
 * and align on to helpers because those also depend on the element. The functions are pure lookups
 * over constants: they keep no state, allocate nothing and can be called in any order.
 */
#include "core/doctree/attr_keywords.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/text/attribute_keywords.h"

namespace {

struct CssKeywordName {
  int32_t id;
  const char* name;
};

constexpr CssKeywordName kCssKeywordNames[] = {
    {CSS_KEYWORD_JUSTIFY, "justify"},         {CSS_KEYWORD_LEFT, "left"},
    {CSS_KEYWORD_RIGHT, "right"},             {CSS_KEYWORD_CENTER, "center"},
    {CSS_KEYWORD_TOP, "top"},                 {CSS_KEYWORD_BOTTOM, "bottom"},
    {CSS_KEYWORD_BASELINE, "baseline"},       {CSS_KEYWORD_MIDDLE, "middle"},
    {CSS_KEYWORD_TEXT_BOTTOM, "text-bottom"}, {CSS_KEYWORD_DISC, "disc"},
    {CSS_KEYWORD_CIRCLE, "circle"},           {CSS_KEYWORD_SQUARE, "square"},
    {CSS_KEYWORD_LTR, "ltr"},                 {CSS_KEYWORD_RTL, "rtl"},
    {CSS_KEYWORD_DECIMAL, "decimal"},         {CSS_KEYWORD_LOWER_ROMAN, "lower-roman"},
    {CSS_KEYWORD_UPPER_ROMAN, "upper-roman"}, {CSS_KEYWORD_LOWER_ALPHA, "lower-alpha"},
    {CSS_KEYWORD_UPPER_ALPHA, "upper-alpha"}, {CSS_KEYWORD_LOWER_GREEK, "lower-greek"},
    {CSS_KEYWORD_ARMENIAN, "armenian"},       {CSS_KEYWORD_GEORGIAN, "georgian"},
    {CSS_KEYWORD_LOWER_LATIN, "lower-latin"}, {CSS_KEYWORD_UPPER_LATIN, "upper-latin"},
};

// Relies on the codes of H1 to H6 being consecutive; a code placed between them would count as a
// heading.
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

// Answers 0 for a keyword that names no side, which MapAlign uses to tell that nothing matched.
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

// The same keyword means different things by element, so the element groups are tried in order: HR
// takes sides only, the replaced group has its own table, and the rest share the last switch. For
// example, middle gives CSS_KEYWORD_MIDDLE on an IMG, CSS_KEYWORD_CENTER on a TD, and
// CSS_KEYWORD_LEFT on a DIV, where it matches nothing and the closing default applies.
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
        // A caption has no middle; the explicit 0 keeps it from ending up with the bottom value of
        // the default case.
        return type == HTML_ELEMENT_CAPTION ? 0 : CSS_KEYWORD_MIDDLE;
      case ATTR_KEYWORD_UP:  // also ABSBOTTOM
        return CSS_KEYWORD_TEXT_BOTTOM;
      default:
        // Unknown keywords land here too, so this group gets bottom where other elements would get
        // 0 or left.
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
      if (IsTablePart(type)) value = CSS_KEYWORD_CENTER;
      break;
    case ATTR_KEYWORD_BOTTOM:
      value = CSS_KEYWORD_BOTTOM;
      break;
    default:
      value = MapSideKeyword(keyword);
      break;
  }
  // Paragraphs, headings and DIVs fall back to left. Other elements keep the 0, so an unknown
  // keyword on a TD stays 0.
  return value == 0 && block_text ? CSS_KEYWORD_LEFT : value;
}

int32_t MapType(int32_t type, int32_t keyword) noexcept {
  if (type == HTML_ELEMENT_INPUT) {
    // Input types are numbered by their place in the keyword run that starts at ATTR_KEYWORD_TEXT:
    // that keyword gives 1, the one after it 2. Reordering the run would renumber the types. A
    // keyword outside it counts as text, 1.
    return keyword >= ATTR_KEYWORD_TEXT && keyword <= ATTR_KEYWORD_MOVE_DOWN
               ? keyword - (ATTR_KEYWORD_TEXT - 1)
               : 1;
  }
  // Buttons use the same numbers as inputs but accept fewer keywords, and the fallback is 4
  // instead of 1.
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

// Null when the id has no row. The name is a static string, which the caller must not free.
const char* GetCssKeywordName(int32_t id) noexcept {
  for (const CssKeywordName& row : kCssKeywordNames) {
    if (row.id == id) return row.name;
  }
  return nullptr;
}

// What 0 means depends on the attribute. For dir, clear, valign, behavior and direction it says
// that no keyword matched, but for shape, method and scrolling it is a value of its own, so a
// caller can't take 0 as a general sign of failure.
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
        // The keyword default has the number 0, while an unknown keyword gives 1.
        case ATTR_KEYWORD_DEFAULT:
          return 0;
        default:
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
          return CSS_KEYWORD_MIDDLE;
        case ATTR_KEYWORD_BOTTOM:
          return CSS_KEYWORD_BOTTOM;
        case ATTR_KEYWORD_BASELINE:
          return CSS_KEYWORD_BASELINE;
        default:
          return 0;
      }
    case HTML_ATTRIBUTE_BEHAVIOR:
      // Behavior and direction keep the attribute keyword id itself, not a CSS keyword or a small
      // number.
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
      // An unknown keyword gives 2, apart from both yes and no.
      return keyword == ATTR_KEYWORD_YES ? 1 : keyword == ATTR_KEYWORD_NO ? 0 : 2;
    default:
      return 0;
  }
}
