// The SVG presentation properties: paints, references, numbers and lists.
#include "core/base/status/raise.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_value_parser.h"
#include "core/url/resource/url_attributes.h"

// Only fill and stroke take a URL here, stored as a URL string; a URL on another property, like
// any other single term, goes to the colour rule. A URL that resolves to no text is still accepted
// but appends nothing.
int32_t CssValueParser::ParsePaint() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  const bool url_paint = property_ == CSS_PROPERTY_FILL || property_ == CSS_PROPERTY_STROKE;
  if (url_paint && Type(0) == CSS_VALUE_URI) {
    uni_char* url = ResolvedUrlText(0, URL_USTR_FULL);
    if (url) AppendStringTaken(property_, url, STYLE_STRING_URL);
    return CSS_VALUE_ACCEPTED;
  }
  return ParseColorProperty();
}

int32_t CssValueParser::ParseReference() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (Type(0) != CSS_VALUE_URI) return CSS_VALUE_INVALID;
  uni_char* url = ResolvedUrlText(0, URL_USTR_FULL);
  if (url) AppendStringTaken(property_, url, STYLE_STRING_URL);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseColorProfile() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  // A lone identifier is accepted even when the property's row does not list it, but then nothing
  // is appended; ParseKeyword would answer invalid instead.
  if (IsIdent(0)) {
    if (Accepts(Keyword(0))) AppendKeyword(property_, Keyword(0));
    return CSS_VALUE_ACCEPTED;
  }
  if (Type(0) == CSS_VALUE_URI) {
    uni_char* url = ResolvedUrlText(0, URL_USTR_FULL);
    if (url) AppendStringTaken(property_, url, STYLE_STRING_URL);
    return CSS_VALUE_ACCEPTED;
  }
  if (Type(0) != CSS_VALUE_STRING) return CSS_VALUE_INVALID;
  AppendStringTaken(property_, TermText(0), STYLE_STRING_QUOTED);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseBaselineShift() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (!IsNumber(0)) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), PxUnlessLength(0));
  return CSS_VALUE_ACCEPTED;
}

// The unit is stored as written, so a plain 90 stays a plain number and is not turned into px.
int32_t CssValueParser::ParseGlyphOrientation() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (Type(0) != CSS_VALUE_ANGLE && Type(0) != CSS_VALUE_NUMBER) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), Unit(0));
  return CSS_VALUE_ACCEPTED;
}

// Reads up to 64 numbers and skips commas wherever they stand, so "5, 3 2" gives three items.
// Terms after the 64th number are not looked at, not even to reject them.
int32_t CssValueParser::ParseDashArray() {
  if (count_ == 1 && IsIdent(0)) return ParseKeyword();
  StyleArrayItem items[64] = {};
  int32_t count = 0;
  for (int32_t i = 0; i < count_ && count < 64; ++i) {
    if (Type(i) == ',') continue;
    if (!IsNumber(i)) return CSS_VALUE_INVALID;
    items[count].type = static_cast<uint16_t>(PxUnlessLength(i));
    items[count++].number = Number(i);
  }
  // A value of nothing but commas, or with no terms, ends up here.
  if (count == 0) return CSS_VALUE_INVALID;
  AppendArray(property_, items, count);
  return CSS_VALUE_ACCEPTED;
}

// The long form is the keyword new and four numbers: "new 0 0 100 50" stores terms 1 to 4 as items
// 0 to 3, where 0 keeps its plain unit and 100 becomes 100px. A single term that is not an
// identifier is accepted without a declaration.
int32_t CssValueParser::ParseEnableBackground() {
  if (count_ == 1) return IsIdent(0) ? ParseKeyword() : CSS_VALUE_ACCEPTED;
  if (count_ != 5 || Keyword(0) != CSS_KEYWORD_NEW) return CSS_VALUE_INVALID;
  StyleArrayItem items[4] = {};
  for (int32_t k = 0; k < 4; ++k) {
    if (!IsNumber(k + 1)) return CSS_VALUE_INVALID;
    items[k].type = static_cast<uint16_t>(PxUnlessLength(k + 1));
    items[k].number = Number(k + 1);
  }
  AppendArray(property_, items, 4);
  return CSS_VALUE_ACCEPTED;
}
