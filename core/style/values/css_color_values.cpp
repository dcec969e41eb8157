// The colour rule and the colour, background and list-style properties.
#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/doctree/names/colors.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_hex_color.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/values/css_value_parser.h"
#include "core/url/resource/url_attributes.h"

namespace {

// Relies on the system colour keywords having consecutive ids.
bool IsSystemColor(int32_t keyword) noexcept {
  return keyword >= CSS_KEYWORD_FIRST_SYSTEM_COLOR && keyword <= CSS_KEYWORD_LAST_SYSTEM_COLOR;
}

// Two separate runs of ids make up the list types. none is not tested for here, because
// ParseListStyle has to decide whether it means the type or the image.
bool IsListType(int32_t keyword) noexcept {
  return (keyword >= CSS_KEYWORD_DISC && keyword <= CSS_KEYWORD_BOX) ||
         (keyword >= CSS_KEYWORD_DECIMAL && keyword <= CSS_KEYWORD_KATAKANA_IROHA);
}

}  // namespace

// Reads the term's source characters again instead of its parsed value, which is why it works for
// hashes, idents and numbers alike. A negative result means they are no colour.
int32_t CssValueParser::HexColor(int32_t i) const noexcept {
  return ParseHexColor(context_.tokenizer, terms_[i].start, terms_[i].length);
}

// Never tries hexadecimal digits, so callers can put their own checks between the name and the
// quirks-mode reading. The kind stays kNone when the word is no colour.
CssValueParser::Color CssValueParser::NamedColor(int32_t i) const noexcept {
  Color color;
  const int32_t keyword = Keyword(i);
  if (IsSystemColor(keyword)) {
    color.kind = ColorKind::kNamed;
    // System colours are stored as an offset plus the keyword, table colours as their bare index;
    // both have the kind kNamed.
    color.value = static_cast<int32_t>(CSS_COLOR_SYSTEM + static_cast<uint32_t>(keyword));
    return color;
  }
  const int32_t named = context_.source->LookupColorKeywordIndex(terms_[i].start, terms_[i].length);
  if (named >= 0) {
    color.kind = ColorKind::kNamed;
    color.value = named;
  }
  return color;
}

// Adds the numeric forms to NamedColor. In quirks mode an ident or number may be a colour without
// "#": the ident fff is read as hexadecimal digits there and gives kNone elsewhere. kNone is the
// only sign of failure.
CssValueParser::Color CssValueParser::ReadColor(int32_t i) const noexcept {
  Color color;
  const uint32_t type = Type(i);
  int32_t hex = -1;
  if (type == CSS_VALUE_RGB) {
    color.kind = ColorKind::kRgb;
    // For an RGB term, start holds the colour itself and not a position in the source.
    color.value = terms_[i].start;
    return color;
  }
  if (type == CSS_VALUE_HASH) {
    hex = HexColor(i);
  } else if (type == CSS_VALUE_IDENT) {
    color = NamedColor(i);
    if (color.kind != ColorKind::kNone) return color;
    if (context_.quirks) hex = HexColor(i);
  } else if (IsNumber(i) && context_.quirks) {
    hex = HexColor(i);
  }
  if (hex >= 0) {
    color.kind = ColorKind::kRgb;
    color.value = hex;
  }
  return color;
}

int32_t CssValueParser::ParseColorProperty() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  // Keywords the property accepts go first, so they are kept as keywords and never tried as
  // colours.
  if (IsIdent(0) && Accepts(Keyword(0))) {
    AppendKeyword(property_, Keyword(0));
    return CSS_VALUE_ACCEPTED;
  }
  if (Type(0) == CSS_VALUE_SKIN) {
    AppendStringTaken(property_, TermText(0), STYLE_STRING_SKIN);
    return CSS_VALUE_ACCEPTED;
  }
  const Color color = ReadColor(0);
  if (color.kind == ColorKind::kNone) return CSS_VALUE_INVALID;
  AppendColor(property_, color);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseImage() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (Type(0) == CSS_VALUE_URI) {
    uni_char* url = ResolvedUrlText(0, URL_USTR_ABSOLUTE);
    // If no text comes back, nothing is appended, yet the value still counts as accepted.
    if (url) AppendStringTaken(property_, url, STYLE_STRING_URL);
    return CSS_VALUE_ACCEPTED;
  }
  if (Type(0) == CSS_VALUE_SKIN) {
    AppendStringTaken(property_, SkinText(0), STYLE_STRING_SKIN);
    return CSS_VALUE_ACCEPTED;
  }
  return CSS_VALUE_INVALID;
}

// Background position.

namespace {

enum class PositionPart { kEnd, kFail, kHorizontal, kVertical, kCenter, kLength };

}  // namespace

// Reads one or two position terms from first on and returns how many it used, 0 if they form no
// position. It first sorts the terms into horizontal, vertical, centre or length, then assigns
// them to the axes. The outputs may have been set to the 50% defaults even when it returns 0, so
// callers must go by the result.
int32_t CssValueParser::ParseBackgroundPosition(int32_t first, float* x, uint32_t* x_unit, float* y,
                                                uint32_t* y_unit) {
  PositionPart parts[2] = {PositionPart::kEnd, PositionPart::kEnd};
  float percents[2] = {};
  int32_t used = 0;
  for (int32_t i = first; i < count_ && used < 2; ++i) {
    PositionPart part = PositionPart::kEnd;
    if (IsIdent(i)) {
      switch (Keyword(i)) {
        case CSS_KEYWORD_LEFT:
          part = PositionPart::kHorizontal;
          percents[used] = 0;
          break;
        case CSS_KEYWORD_RIGHT:
          part = PositionPart::kHorizontal;
          percents[used] = 100;
          break;
        case CSS_KEYWORD_TOP:
          part = PositionPart::kVertical;
          percents[used] = 0;
          break;
        case CSS_KEYWORD_BOTTOM:
          part = PositionPart::kVertical;
          percents[used] = 100;
          break;
        case CSS_KEYWORD_CENTER:
          part = PositionPart::kCenter;
          percents[used] = 50;
          break;
        default:
          // An unknown word fails as the first term but merely ends the position as the second, so
          // in "left no-repeat" one term is used and the rest is left to the caller.
          part = used == 0 ? PositionPart::kFail : PositionPart::kEnd;
          break;
      }
    } else if (LengthOrPercentUnit(i) != 0) {
      part = PositionPart::kLength;
    }
    if (part == PositionPart::kFail) return 0;
    if (part == PositionPart::kEnd) break;
    parts[used++] = part;
  }
  if (used == 0) return 0;
  // The lambdas below take k as 0 or 1, counted from the first term of the position and not of the
  // whole value.
  const int32_t at = first;
  auto length_of = [&](int32_t k, float* value, uint32_t* unit) {
    *value = Number(at + k);
    *unit = LengthOrPercentUnit(at + k);
  };
  auto percent_of = [&](int32_t k, float* value, uint32_t* unit) {
    *value = percents[k];
    *unit = CSS_VALUE_PERCENTAGE;
  };
  *x = 50;
  *y = 50;
  *x_unit = *y_unit = CSS_VALUE_PERCENTAGE;
  const PositionPart a = parts[0];
  const PositionPart b = parts[1];
  // The axis not named stays at 50%: "top" gives x 50% and y 0%, while "left" gives x 0% and y
  // 50%. A single length sets x.
  if (used == 1) {
    if (a == PositionPart::kLength)
      length_of(0, x, x_unit);
    else if (a == PositionPart::kVertical)
      percent_of(0, y, y_unit);
    else
      percent_of(0, x, x_unit);
    return 1;
  }
  const bool a_length = a == PositionPart::kLength;
  const bool b_length = b == PositionPart::kLength;
  if (a_length && b_length) {
    length_of(0, x, x_unit);
    length_of(1, y, y_unit);
  } else if (a_length) {
    // A length in first place is always x, so the second term can't be horizontal: "10px left" is
    // refused, "10px top" gives x 10px and y 0%.
    if (b == PositionPart::kHorizontal) return 0;
    length_of(0, x, x_unit);
    percent_of(1, y, y_unit);
  } else if (b_length) {
    // The mirror case: a length in second place is always y, so "top 10px" is refused.
    if (a == PositionPart::kVertical) return 0;
    percent_of(0, x, x_unit);
    length_of(1, y, y_unit);
  } else if (a == PositionPart::kVertical || b == PositionPart::kHorizontal) {
    if (a == b) return 0;
    // The keywords came in vertical-first order, so they are swapped: "top left" takes x from term
    // 1 and y from term 0. centre fits either axis, so "center left" comes through here too. Two
    // keywords of one axis were refused just above.
    percent_of(1, x, x_unit);
    percent_of(0, y, y_unit);
  } else {
    if (a == b && a != PositionPart::kCenter) return 0;
    percent_of(0, x, x_unit);
    percent_of(1, y, y_unit);
  }
  return 2;
}

int32_t CssValueParser::ParseBackgroundPositionProperty() {
  if (count_ == 1 && IsIdent(0) && Keyword(0) == CSS_KEYWORD_INHERIT) return ParseKeyword();
  float x = 0;
  float y = 0;
  uint32_t x_unit = 0;
  uint32_t y_unit = 0;
  // All terms must have been used; a leftover third term makes the value invalid.
  if (count_ == 0 || ParseBackgroundPosition(0, &x, &x_unit, &y, &y_unit) != count_)
    return CSS_VALUE_INVALID;
  AppendNumberPair(property_, x, y, x_unit, y_unit);
  return CSS_VALUE_ACCEPTED;
}

// Takes the parts in any order, each at most once, and appends all five longhands, so the parts
// left out are reset to their defaults. The loop only checks and records; resolving the image and
// appending wait until every term has passed.
int32_t CssValueParser::ParseBackground() {
  if (count_ == 1 && IsIdent(0) && Keyword(0) == CSS_KEYWORD_INHERIT) {
    for (int32_t property : {CSS_PROPERTY_BACKGROUND_ATTACHMENT, CSS_PROPERTY_BACKGROUND_REPEAT,
                             CSS_PROPERTY_BACKGROUND_POSITION, CSS_PROPERTY_BACKGROUND_COLOR,
                             CSS_PROPERTY_BACKGROUND_IMAGE}) {
      AppendKeyword(property, CSS_KEYWORD_INHERIT);
    }
    return CSS_VALUE_ACCEPTED;
  }
  if (count_ == 0) return CSS_VALUE_INVALID;
  int32_t attachment = -1;
  int32_t repeat = -1;
  bool has_position = false;
  float x = 0;
  float y = 0;
  uint32_t x_unit = CSS_VALUE_PERCENTAGE;
  uint32_t y_unit = CSS_VALUE_PERCENTAGE;
  bool has_color = false;
  Color color;
  int32_t color_keyword = -1;
  // Kept as an index so that no text is allocated while a later term can still make the value
  // invalid. none takes this slot too, which bars a second image.
  int32_t image = -1;  // the term of the image
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t keyword = Keyword(i);
    const uint32_t type = Type(i);
    if (keyword == CSS_KEYWORD_SCROLL || keyword == CSS_KEYWORD_FIXED) {
      if (attachment >= 0) return CSS_VALUE_INVALID;
      attachment = keyword;
      continue;
    }
    if (keyword == CSS_KEYWORD_REPEAT || keyword == CSS_KEYWORD_REPEAT_X ||
        keyword == CSS_KEYWORD_REPEAT_Y || keyword == CSS_KEYWORD_NO_REPEAT) {
      if (repeat >= 0) return CSS_VALUE_INVALID;
      repeat = keyword;
      continue;
    }
    if (keyword == CSS_KEYWORD_NONE || type == CSS_VALUE_URI || type == CSS_VALUE_SKIN) {
      if (image >= 0) return CSS_VALUE_INVALID;
      image = i;
      continue;
    }
    const bool position_keyword = keyword == CSS_KEYWORD_LEFT || keyword == CSS_KEYWORD_RIGHT ||
                                  keyword == CSS_KEYWORD_TOP || keyword == CSS_KEYWORD_BOTTOM ||
                                  keyword == CSS_KEYWORD_CENTER;
    if (position_keyword || IsNumber(i)) {
      // Once a position is known this gives 0, so a further number can only be a quirks-mode
      // colour and a further position keyword is refused.
      const int32_t used = has_position ? 0 : ParseBackgroundPosition(i, &x, &x_unit, &y, &y_unit);
      if (used > 0) {
        has_position = true;
        // The loop adds one itself, so a position of two terms moves i by one here.
        i += used - 1;
        continue;
      }
      // A number that forms no position gets a second chance in quirks mode as a colour without
      // "#". In "100 left" the two terms don't make a position, so 100 is tried as a colour and
      // left is then read by itself.
      if (position_keyword || !context_.quirks || has_color) return CSS_VALUE_INVALID;
      const int32_t hex = HexColor(i);
      if (hex < 0) return CSS_VALUE_INVALID;
      has_color = true;
      color = Color{ColorKind::kRgb, hex};
      continue;
    }
    if (has_color) return CSS_VALUE_INVALID;
    if (keyword == CSS_KEYWORD_TRANSPARENT || keyword == CSS_KEYWORD_CURRENTCOLOR) {
      has_color = true;
      color_keyword = keyword;
      continue;
    }
    if (type != CSS_VALUE_IDENT && type != CSS_VALUE_RGB && type != CSS_VALUE_HASH)
      return CSS_VALUE_INVALID;
    color = ReadColor(i);
    if (color.kind == ColorKind::kNone) return CSS_VALUE_INVALID;
    has_color = true;
  }
  // The image is resolved before the first append so that nothing is half
  // made when it raises.
  uni_char* image_text = nullptr;
  int32_t image_kind = STYLE_STRING_URL;
  if (image >= 0 && Type(image) == CSS_VALUE_URI) {
    image_text = ResolvedUrlText(image, URL_USTR_ABSOLUTE);
  } else if (image >= 0 && Type(image) == CSS_VALUE_SKIN) {
    image_text = SkinText(image);
    image_kind = STYLE_STRING_SKIN;
  }
  // Until the text is handed over, a raise in one of the appends below would leak it; this frees
  // it in that case.
  auto free_image = OnRaise([&] { CoreFree(image_text); });
  AppendKeyword(CSS_PROPERTY_BACKGROUND_ATTACHMENT,
                attachment >= 0 ? attachment : CSS_KEYWORD_SCROLL);
  AppendKeyword(CSS_PROPERTY_BACKGROUND_REPEAT, repeat >= 0 ? repeat : CSS_KEYWORD_REPEAT);
  // A failed position attempt may have left 50 in x and y, so they are cleared. The units are
  // still percentages then, which makes the default 0% 0%.
  if (!has_position) x = y = 0;
  AppendNumberPair(CSS_PROPERTY_BACKGROUND_POSITION, x, y, x_unit, y_unit);
  if (!has_color || color_keyword >= 0) {
    AppendKeyword(CSS_PROPERTY_BACKGROUND_COLOR,
                  has_color ? color_keyword : CSS_KEYWORD_TRANSPARENT);
  } else {
    AppendColor(CSS_PROPERTY_BACKGROUND_COLOR, color);
  }
  // AppendStringTaken takes the text over, so the guard has to go first or a raise inside it could
  // free the text twice.
  free_image.Pop();
  // The text is null when there was no image term, when it was none, or when nothing came back for
  // it; all three end as none.
  if (image_text)
    AppendStringTaken(CSS_PROPERTY_BACKGROUND_IMAGE, image_text, image_kind);
  else
    AppendKeyword(CSS_PROPERTY_BACKGROUND_IMAGE, CSS_KEYWORD_NONE);
  return CSS_VALUE_ACCEPTED;
}

// Stores one to three terms as an array of two sizes, with round as a third item if it was given.
// "10px" becomes 10px, auto, and "round 10px" becomes 10px, auto, round.
int32_t CssValueParser::ParseBackgroundSize() {
  if (count_ < 1 || count_ > 3) return CSS_VALUE_INVALID;
  StyleArrayItem items[3] = {};
  int32_t sizes = 0;
  bool round = false;
  for (int32_t i = 0; i < count_; ++i) {
    if (IsIdent(i)) {
      const int32_t keyword = Keyword(i);
      if (keyword == CSS_KEYWORD_ROUND) {
        // round may come before or after the sizes but not between them: "10px round 20px" is
        // refused.
        if (round || (count_ == 3 && i == 1)) return CSS_VALUE_INVALID;
        round = true;
      } else if (keyword == CSS_KEYWORD_AUTO) {
        if (sizes == 2) return CSS_VALUE_INVALID;
        items[sizes].type = CSS_VALUE_IDENT;
        items[sizes++].bits = CSS_KEYWORD_AUTO;
      }
      continue;
    }
    if (!IsNumber(i)) return CSS_VALUE_INVALID;
    uint32_t unit = Unit(i);
    // A plain number counts as pixels here, with no test for quirks mode.
    if (unit == CSS_VALUE_NUMBER) unit = CSS_VALUE_PX;
    if (unit != CSS_VALUE_PERCENTAGE && (unit < CSS_VALUE_EMS || unit > CSS_VALUE_PC))
      return CSS_VALUE_INVALID;
    if (sizes == 2) return CSS_VALUE_INVALID;
    items[sizes].type = static_cast<uint16_t>(unit);
    items[sizes++].number = Number(i);
  }
  // Sizes not given are filled with auto before round is added, so round is always the third item
  // and items never needs more than three places.
  while (sizes < 2) {
    items[sizes].type = CSS_VALUE_IDENT;
    items[sizes++].bits = CSS_KEYWORD_AUTO;
  }
  if (round) {
    items[sizes].type = CSS_VALUE_IDENT;
    items[sizes++].bits = CSS_KEYWORD_ROUND;
  }
  AppendArray(property_, items, sizes);
  return CSS_VALUE_ACCEPTED;
}

// Works like ParseBackground: record and check all terms, resolve the image, then append position,
// type and image, with defaults for those left out.
int32_t CssValueParser::ParseListStyle() {
  if (count_ == 1 && IsIdent(0) && Keyword(0) == CSS_KEYWORD_INHERIT) {
    AppendKeyword(CSS_PROPERTY_LIST_STYLE_POSITION, CSS_KEYWORD_INHERIT);
    AppendKeyword(CSS_PROPERTY_LIST_STYLE_TYPE, CSS_KEYWORD_INHERIT);
    AppendKeyword(CSS_PROPERTY_LIST_STYLE_IMAGE, CSS_KEYWORD_INHERIT);
    return CSS_VALUE_ACCEPTED;
  }
  int32_t position = -1;
  int32_t type = -1;
  int32_t image = -1;
  // none may mean the type or the image, which can't be told until the other terms are known, so
  // it is only counted here.
  int32_t nones = 0;
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t keyword = Keyword(i);
    if (keyword == CSS_KEYWORD_INSIDE || keyword == CSS_KEYWORD_OUTSIDE) {
      if (position >= 0) return CSS_VALUE_INVALID;
      position = keyword;
    } else if (IsListType(keyword)) {
      if (type >= 0) return CSS_VALUE_INVALID;
      type = keyword;
    } else if (Type(i) == CSS_VALUE_URI || Type(i) == CSS_VALUE_SKIN) {
      if (image >= 0) return CSS_VALUE_INVALID;
      image = i;
    } else if (keyword == CSS_KEYWORD_NONE) {
      ++nones;
    } else {
      return CSS_VALUE_INVALID;
    }
  }
  bool image_none = false;
  // The first none goes to the type if that is still open, the next to the image. "none disc"
  // therefore means no image, "none none" sets both, and a third none, or one beside both a type
  // and an image, is refused.
  for (; nones > 0; --nones) {
    if (type < 0) {
      type = CSS_KEYWORD_NONE;
    } else if (image < 0 && !image_none) {
      image_none = true;
    } else {
      return CSS_VALUE_INVALID;
    }
  }
  // Each accepted term sets one of these, so only an empty value is stopped here.
  if (position < 0 && type < 0 && image < 0 && !image_none) return CSS_VALUE_INVALID;
  uni_char* image_text = nullptr;
  int32_t image_kind = STYLE_STRING_URL;
  if (image >= 0 && Type(image) == CSS_VALUE_URI) {
    image_text = ResolvedUrlText(image, URL_USTR_ABSOLUTE);
  } else if (image >= 0) {
    image_text = SkinText(image);
    image_kind = STYLE_STRING_SKIN;
  }
  // Same handover as in ParseBackground: the guard covers the two appends and is removed before
  // the text is given away.
  auto free_image = OnRaise([&] { CoreFree(image_text); });
  AppendKeyword(CSS_PROPERTY_LIST_STYLE_POSITION, position >= 0 ? position : CSS_KEYWORD_OUTSIDE);
  AppendKeyword(CSS_PROPERTY_LIST_STYLE_TYPE, type >= 0 ? type : CSS_KEYWORD_DISC);
  free_image.Pop();
  if (image_text)
    AppendStringTaken(CSS_PROPERTY_LIST_STYLE_IMAGE, image_text, image_kind);
  else
    AppendKeyword(CSS_PROPERTY_LIST_STYLE_IMAGE, CSS_KEYWORD_NONE);
  return CSS_VALUE_ACCEPTED;
}
