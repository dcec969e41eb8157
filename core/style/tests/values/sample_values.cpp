/*
 * Builds a sample value for a property from the handler in its table row, so that a sweep over the
 * properties reaches the parsing code of each handler listed here. Handlers with a case get a
 * fixed text, often with several parts so that more is allocated; the rest fall back to the
 * property's first keyword or a plain 2. Both functions allocate their strings, so a caller that
 * makes allocations fail must build the texts beforehand.
 */
#include "core/style/tests/values/sample_values.h"

#include <string_view>

#include "core/style/names/css_names.h"
#include "core/style/values/css_value_tables.h"

// The id indexes the table unchecked, so it must be one of the table's own.
std::u16string CssSampleValue(int32_t property) {
  const CssPropertyValueRow& row = kCssPropertyValueRows[property];
  switch (row.handler) {
    case CSS_HANDLER_BOX_SIDES:
      if (property == CSS_PROPERTY_BORDER_COLOR) return u"red #00f";
      if (property == CSS_PROPERTY_BORDER_STYLE) return u"solid dotted none";
      return u"1px 2px 3px";
    case CSS_HANDLER_BORDER: {
      // The longhands (names in capitals) take one part of the shorthand's value.
      const std::string_view name = CssGetPropertyName(property);
      // The suffixes are tested first; a name with none of them is a shorthand and gets all three
      // parts.
      if (name.ends_with("-WIDTH")) return u"thin";
      if (name.ends_with("-OFFSET")) return u"2px";
      if (name.ends_with("-STYLE")) return u"dotted";
      if (name.ends_with("-COLOR")) return u"red";
      return u"1px solid red";
    }
    case CSS_HANDLER_FONT:
      return u"italic bold 12px/1.5 Times New Roman, serif";
    case CSS_HANDLER_FONT_FAMILY:
      return u"Arial, Times New Roman, serif";
    case CSS_HANDLER_TEXT_SHADOW:
      return u"1px 1px red, 2px 2px 3px";
    case CSS_HANDLER_BACKGROUND:
      return u"url(a.png) no-repeat left top red";
    case CSS_HANDLER_IMAGE:
      return u"url(a.png)";
    case CSS_HANDLER_LIST_STYLE:
      return u"inside url(dot.gif) square";
    case CSS_HANDLER_BACKGROUND_SIZE:
      return u"50% round";
    case CSS_HANDLER_CONTENT_LIST:
      if (property == CSS_PROPERTY_QUOTES) return u"'<' '>' '[' ']'";
      // One name has a number and the other has none, so both forms are read.
      if (property != CSS_PROPERTY_CONTENT) return u"c 2 d";
      return u"\"a\" attr(title) url(i.png) counter(c) open-quote -n-skin(\"s\")";
    case CSS_HANDLER_CURSOR:
      return u"url(a.cur), url(b.cur), pointer";
    case CSS_HANDLER_CLIP:
      return u"rect(1px, 2px, 3px, auto)";
    case CSS_HANDLER_PAGE:
      return u"name";
    case CSS_HANDLER_ACCESSKEY:
      return u"1-4, #, send";
    case CSS_HANDLER_INPUT_FORMAT:
      return u"\"*N\"";
    case CSS_HANDLER_NAV:
      return u"#menu \"frame\"";
    case CSS_HANDLER_LINK:
      return u"url(x.html)";
    case CSS_HANDLER_PAINT:
      if (std::string_view(CssGetPropertyName(property)).ends_with("-COLOR")) return u"red";
      return u"url(#a)";
    case CSS_HANDLER_REFERENCE:
    case CSS_HANDLER_COLOR_PROFILE:
      return u"url(#a)";
    case CSS_HANDLER_COLOR:
      return u"-n-skin(\"Face\")";
    case CSS_HANDLER_DASHARRAY:
      return u"5, 3 2";
    default:
      break;
  }
  if (row.keyword_count == 0) return u"2";
  // The row holds a position in the shared keyword list, and the entry there is the keyword's id.
  const uni_char* name = CssGetKeywordName(kCssPropertyKeywords[row.first_keyword]);
  return name ? std::u16string(name) : u"2";
}

std::u16string CssSampleDeclaration(int32_t property) {
  std::u16string text;
  // Property names are plain ASCII, so widening each char gives the right unit.
  for (const char* c = CssGetPropertyName(property); *c; ++c) text += static_cast<char16_t>(*c);
  return text + u": " + CssSampleValue(property);
}
