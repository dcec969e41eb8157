// The four-sided box shorthands and the border and outline family.
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/values/css_value_parser.h"

namespace {

// The range test relies on the style keywords having consecutive ids from hidden on; none lies
// apart and is tested by itself.
bool IsBorderStyle(int32_t keyword) noexcept {
  return keyword == CSS_KEYWORD_NONE ||
         (keyword >= CSS_KEYWORD_HIDDEN && keyword <= CSS_KEYWORD_N_HIGHLIGHT_BORDER);
}

bool IsWidthKeyword(int32_t keyword) noexcept {
  return keyword == CSS_KEYWORD_THIN || keyword == CSS_KEYWORD_MEDIUM ||
         keyword == CSS_KEYWORD_THICK;
}

// The longhands of a box shorthand, top, right, bottom, left.
struct BoxSides {
  int32_t shorthand;
  int32_t sides[4];
};

// ParseBoxSides finds its row by the shorthand. The order of the four sides must match the columns
// of kPick there, or values land on the wrong side.
constexpr BoxSides kBoxSides[] = {
    {CSS_PROPERTY_MARGIN,
     {CSS_PROPERTY_MARGIN_TOP, CSS_PROPERTY_MARGIN_RIGHT, CSS_PROPERTY_MARGIN_BOTTOM,
      CSS_PROPERTY_MARGIN_LEFT}},
    {CSS_PROPERTY_PADDING,
     {CSS_PROPERTY_PADDING_TOP, CSS_PROPERTY_PADDING_RIGHT, CSS_PROPERTY_PADDING_BOTTOM,
      CSS_PROPERTY_PADDING_LEFT}},
    {CSS_PROPERTY_BORDER_WIDTH,
     {CSS_PROPERTY_BORDER_TOP_WIDTH, CSS_PROPERTY_BORDER_RIGHT_WIDTH,
      CSS_PROPERTY_BORDER_BOTTOM_WIDTH, CSS_PROPERTY_BORDER_LEFT_WIDTH}},
    {CSS_PROPERTY_BORDER_STYLE,
     {CSS_PROPERTY_BORDER_TOP_STYLE, CSS_PROPERTY_BORDER_RIGHT_STYLE,
      CSS_PROPERTY_BORDER_BOTTOM_STYLE, CSS_PROPERTY_BORDER_LEFT_STYLE}},
    {CSS_PROPERTY_BORDER_COLOR,
     {CSS_PROPERTY_BORDER_TOP_COLOR, CSS_PROPERTY_BORDER_RIGHT_COLOR,
      CSS_PROPERTY_BORDER_BOTTOM_COLOR, CSS_PROPERTY_BORDER_LEFT_COLOR}},
};

// The border sides in the order their longhands are appended: top, left,
// right, bottom; each with its colour, style and width.
struct BorderSide {
  int32_t shorthand;
  int32_t color;
  int32_t style;
  int32_t width;
};

// ParseBorder uses the whole array for the border shorthand and a pointer to one row for a single
// side, so both can be walked with an index and a count.
constexpr BorderSide kBorderSides[4] = {
    {CSS_PROPERTY_BORDER_TOP, CSS_PROPERTY_BORDER_TOP_COLOR, CSS_PROPERTY_BORDER_TOP_STYLE,
     CSS_PROPERTY_BORDER_TOP_WIDTH},
    {CSS_PROPERTY_BORDER_LEFT, CSS_PROPERTY_BORDER_LEFT_COLOR, CSS_PROPERTY_BORDER_LEFT_STYLE,
     CSS_PROPERTY_BORDER_LEFT_WIDTH},
    {CSS_PROPERTY_BORDER_RIGHT, CSS_PROPERTY_BORDER_RIGHT_COLOR, CSS_PROPERTY_BORDER_RIGHT_STYLE,
     CSS_PROPERTY_BORDER_RIGHT_WIDTH},
    {CSS_PROPERTY_BORDER_BOTTOM, CSS_PROPERTY_BORDER_BOTTOM_COLOR, CSS_PROPERTY_BORDER_BOTTOM_STYLE,
     CSS_PROPERTY_BORDER_BOTTOM_WIDTH},
};

constexpr BorderSide kOutline = {CSS_PROPERTY_OUTLINE, CSS_PROPERTY_OUTLINE_COLOR,
                                 CSS_PROPERTY_OUTLINE_STYLE, CSS_PROPERTY_OUTLINE_WIDTH};

}  // namespace

// Expands a box shorthand of one to four terms into its four longhands. Every term is checked and
// stored in values before the first append, so a bad last term leaves no declarations behind.
int32_t CssValueParser::ParseBoxSides() {
  if (count_ > 4) return CSS_VALUE_ACCEPTED;
  if (count_ == 0) return CSS_VALUE_INVALID;
  const BoxSides* box = nullptr;
  for (const BoxSides& candidate : kBoxSides) {
    if (candidate.shorthand == property_) box = &candidate;
  }
  if (!box) return CSS_VALUE_INVALID;
  enum class Kind { kKeyword, kColor, kNumber };
  struct Side {
    Kind kind;
    Color color;
    int32_t keyword;
    float number;
    uint32_t unit;
  };
  // One entry for each term as written, not for each side; kPick maps sides to entries once all
  // are read.
  Side values[4] = {};
  const bool colors = property_ == CSS_PROPERTY_BORDER_COLOR;
  for (int32_t i = 0; i < count_; ++i) {
    Side& side = values[i];
    if (colors && (IsIdent(i) || Type(i) == CSS_VALUE_RGB || Type(i) == CSS_VALUE_HASH)) {
      // An ident is tried as a colour name first, then as a keyword the property accepts, and only
      // then, in quirks mode, as hexadecimal digits without "#". NamedColor is used here because
      // ReadColor would take the hexadecimal reading before the keyword had its turn.
      Color color = IsIdent(i) ? NamedColor(i) : ReadColor(i);
      const int32_t keyword = Keyword(i);
      if (color.kind == ColorKind::kNone && IsIdent(i) && Accepts(keyword)) {
        // inherit stands for the whole value, so it is refused next to other terms.
        if (keyword == CSS_KEYWORD_INHERIT && count_ != 1) return CSS_VALUE_INVALID;
        side.kind = Kind::kKeyword;
        side.keyword = keyword;
        continue;
      }
      if (color.kind == ColorKind::kNone && IsIdent(i) && context_.quirks) color = ReadColor(i);
      if (color.kind == ColorKind::kNone) return CSS_VALUE_INVALID;
      side.kind = Kind::kColor;
      side.color = color;
      continue;
    }
    // In quirks mode a colour without "#" may have been read as a number, as 123456 would be. Only
    // terms of 3 or 6 characters are tried, and -1 marks failure.
    if (colors && IsNumber(i)) {
      const int32_t hex =
          context_.quirks && (Term(i).length == 3 || Term(i).length == 6) ? HexColor(i) : -1;
      if (hex < 0) return CSS_VALUE_INVALID;
      side.kind = Kind::kColor;
      side.color = Color{ColorKind::kRgb, hex};
      continue;
    }
    if (IsIdent(i)) {
      const int32_t keyword = Keyword(i);
      if (!Accepts(keyword) || (keyword == CSS_KEYWORD_INHERIT && count_ != 1))
        return CSS_VALUE_INVALID;
      side.kind = Kind::kKeyword;
      side.keyword = keyword;
      continue;
    }
    // Colour values have been dealt with by now, and border-style takes keywords alone, so a
    // number is left only to margin, padding and border-width.
    if (colors || !IsNumber(i) || property_ == CSS_PROPERTY_BORDER_STYLE) return CSS_VALUE_INVALID;
    const uint32_t unit = Unit(i);
    const float number = Number(i);
    // Only lengths, percentages and plain numbers: a time or an angle is no
    // side width, as each side's own property says.
    const bool length = unit >= CSS_VALUE_EMS && unit <= CSS_VALUE_PC;
    if (!length && unit != CSS_VALUE_NUMBER && unit != CSS_VALUE_PERCENTAGE)
      return CSS_VALUE_INVALID;
    // Percentages stay valid for margin and padding.
    if (property_ == CSS_PROPERTY_BORDER_WIDTH && unit == CSS_VALUE_PERCENTAGE)
      return CSS_VALUE_INVALID;
    // Margin is the one property left that may be negative.
    if ((property_ == CSS_PROPERTY_PADDING || property_ == CSS_PROPERTY_BORDER_WIDTH) &&
        number < 0) {
      return CSS_VALUE_INVALID;
    }
    side.kind = Kind::kNumber;
    side.number = number;
    side.unit = unit;
    // A number without a unit must be 0 unless in quirks mode, where it counts as pixels: margin 5
    // becomes 5px. A 0 keeps the plain number unit.
    if (unit == CSS_VALUE_NUMBER && number != 0) {
      if (!context_.quirks) return CSS_VALUE_INVALID;
      side.unit = CSS_VALUE_PX;
    }
  }
  // Row count_ - 1 gives the term used for top, right, bottom and left. With three terms the row
  // is 0, 1, 2, 1, so "1px 2px 3px" sets top 1px, right 2px, bottom 3px and left 2px.
  static constexpr int32_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  for (int32_t s = 0; s < 4; ++s) {
    const Side& side = values[kPick[count_ - 1][s]];
    const int32_t property = box->sides[s];
    if (side.kind == Kind::kKeyword)
      AppendKeyword(property, side.keyword);
    else if (side.kind == Kind::kColor)
      AppendColor(property, side.color);
    else
      AppendNumber(property, side.number, side.unit);
  }
  return CSS_VALUE_ACCEPTED;
}

// Serves the border, single-side and outline shorthands as well as the style, width and offset
// longhands. The first loop only records what each term is, in any order and at most once for each
// part; the appends follow when all terms have passed. A shorthand also writes the parts that were
// not given, which resets earlier declarations of them.
int32_t CssValueParser::ParseBorder() {
  // Stays null for a longhand; shorthand is derived from that, and covered may be indexed only
  // when it is true.
  const BorderSide* covered = nullptr;
  int32_t side_count = 0;
  if (property_ == CSS_PROPERTY_BORDER) {
    covered = kBorderSides;
    side_count = 4;
  } else if (property_ == CSS_PROPERTY_OUTLINE) {
    covered = &kOutline;
    side_count = 1;
  } else {
    for (const BorderSide& side : kBorderSides) {
      if (side.shorthand == property_) {
        covered = &side;
        side_count = 1;
      }
    }
  }
  const bool shorthand = covered != nullptr;
  const bool outline = property_ == CSS_PROPERTY_OUTLINE;

  // A lone inherit is spread over colour, style and width of each covered side. Mixed with other
  // terms it is not caught here and fails in the loop below.
  if (count_ == 1 && IsIdent(0) && Keyword(0) == CSS_KEYWORD_INHERIT) {
    if (!shorthand) {
      AppendKeyword(property_, CSS_KEYWORD_INHERIT);
      return CSS_VALUE_ACCEPTED;
    }
    for (int32_t s = 0; s < side_count; ++s) {
      AppendKeyword(covered[s].color, CSS_KEYWORD_INHERIT);
      AppendKeyword(covered[s].style, CSS_KEYWORD_INHERIT);
      AppendKeyword(covered[s].width, CSS_KEYWORD_INHERIT);
    }
    return CSS_VALUE_ACCEPTED;
  }

  const bool style_property =
      property_ == CSS_PROPERTY_OUTLINE_STYLE || property_ == CSS_PROPERTY_BORDER_TOP_STYLE ||
      property_ == CSS_PROPERTY_BORDER_RIGHT_STYLE ||
      property_ == CSS_PROPERTY_BORDER_BOTTOM_STYLE || property_ == CSS_PROPERTY_BORDER_LEFT_STYLE;
  // The offset shares the width path but refuses thin, medium and thick.
  const bool offset = property_ == CSS_PROPERTY_OUTLINE_OFFSET;
  const bool width_property =
      offset || property_ == CSS_PROPERTY_OUTLINE_WIDTH ||
      property_ == CSS_PROPERTY_BORDER_TOP_WIDTH || property_ == CSS_PROPERTY_BORDER_RIGHT_WIDTH ||
      property_ == CSS_PROPERTY_BORDER_BOTTOM_WIDTH || property_ == CSS_PROPERTY_BORDER_LEFT_WIDTH;
  // -1 means not given, for the style as for the two keyword variables below.
  int32_t style = -1;
  bool has_width = false;
  int32_t width_keyword = -1;
  float width = 0;
  uint32_t width_unit = CSS_VALUE_PX;
  bool has_color = false;
  int32_t color_keyword = -1;
  Color color;
  for (int32_t i = 0; i < count_; ++i) {
    const int32_t keyword = Keyword(i);
    if (IsIdent(i) && IsBorderStyle(keyword)) {
      // A second style is refused, and so is a style in a longhand that holds a width. none counts
      // as a style here.
      if (style >= 0 || !(shorthand || style_property)) return CSS_VALUE_INVALID;
      if (keyword == CSS_KEYWORD_HIDDEN && property_ == CSS_PROPERTY_OUTLINE_STYLE)
        return CSS_VALUE_INVALID;
      style = keyword;
      continue;
    }
    if (IsIdent(i) && IsWidthKeyword(keyword)) {
      if (has_width || offset) return CSS_VALUE_INVALID;
      has_width = true;
      width_keyword = keyword;
      continue;
    }
    // In a quirks-mode shorthand a number with an unknown unit may be a colour without "#", such
    // as 00f, so it is left for the colour branch. Plain numbers are still taken as widths.
    if (IsNumber(i) && !(shorthand && context_.quirks && Unit(i) == CSS_VALUE_DIMENSION)) {
      if (has_width || Number(i) < 0) return CSS_VALUE_INVALID;
      const uint32_t unit = LengthUnit(i);
      // 0 is no unit but the sign that the term is not a length.
      if (unit == 0) return CSS_VALUE_INVALID;
      has_width = true;
      width = Number(i);
      width_unit = unit;
      continue;
    }
    // What gets this far can only be a colour, which the longhands handled here don't take and a
    // shorthand takes once.
    if (!shorthand || has_color) return CSS_VALUE_INVALID;
    if (keyword == CSS_KEYWORD_TRANSPARENT || keyword == CSS_KEYWORD_CURRENTCOLOR ||
        keyword == CSS_KEYWORD_INVERT) {
      // invert only means something to the outline: the border shorthands
      // must not change it.
      if (keyword == CSS_KEYWORD_INVERT && !outline) return CSS_VALUE_INVALID;
      has_color = true;
      color_keyword = keyword;
      continue;
    }
    const uint32_t type = Type(i);
    if (type == CSS_VALUE_IDENT || type == CSS_VALUE_RGB || type == CSS_VALUE_HASH) {
      color = ReadColor(i);
      if (color.kind == ColorKind::kNone) return CSS_VALUE_INVALID;
      // An ident gives an RGB colour only through the quirks-mode hexadecimal reading. If the word
      // is also a known keyword, the keyword reading wins and the value is refused.
      if (type == CSS_VALUE_IDENT && keyword >= 0 && color.kind == ColorKind::kRgb)
        return CSS_VALUE_INVALID;
    } else if (Unit(i) == CSS_VALUE_DIMENSION && (Term(i).length == 3 || Term(i).length == 6)) {
      const int32_t hex = HexColor(i);
      if (hex < 0) return CSS_VALUE_INVALID;
      color = Color{ColorKind::kRgb, hex};
    } else {
      return CSS_VALUE_INVALID;
    }
    has_color = true;
  }
  // The loop accepts a width without asking which longhand is being parsed; this rejects one given
  // to a style property, such as border-top-style with 2px, before anything is appended.
  if (has_width && !shorthand && !width_property) return CSS_VALUE_INVALID;

  // For the shorthands, colours of all sides come first, then widths, then styles. With border-top
  // "2px" the result is a colour marked not given, a width of 2px and the style none.
  if (shorthand) {
    for (int32_t s = 0; s < side_count; ++s) {
      // The loop lets invert through for the outline alone, so the property can be named outright.
      if (color_keyword == CSS_KEYWORD_INVERT) {
        AppendKeyword(CSS_PROPERTY_OUTLINE_COLOR, CSS_KEYWORD_INVERT);
      } else if (color_keyword >= 0) {
        if (!outline) AppendKeyword(covered[s].color, color_keyword);
      } else if (has_color) {
        AppendColor(covered[s].color, color);
      } else {
        // Written as a marker value and not as a keyword, so a colour left out differs from one
        // that was stated.
        AppendLong(covered[s].color, CSS_COLOR_NOT_GIVEN);
      }
    }
  }
  // A longhand gets a declaration only if its term was a width; a shorthand always gets one,
  // medium by default.
  if (has_width || shorthand) {
    const int32_t one = shorthand ? side_count : 1;
    for (int32_t s = 0; s < one; ++s) {
      const int32_t property = shorthand ? covered[s].width : property_;
      if (!has_width)
        AppendKeyword(property, CSS_KEYWORD_MEDIUM);
      else if (width_keyword >= 0)
        AppendKeyword(property, width_keyword);
      else
        AppendNumber(property, width, width_unit);
    }
  }
  if (style >= 0 || shorthand) {
    const int32_t one = shorthand ? side_count : 1;
    for (int32_t s = 0; s < one; ++s) {
      AppendKeyword(shorthand ? covered[s].style : property_,
                    style >= 0 ? style : CSS_KEYWORD_NONE);
    }
  }
  return CSS_VALUE_ACCEPTED;
}
