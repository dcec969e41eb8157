// Font families as font numbers, font weights, the font shorthand, text
// decoration and shadows, and the text spacing properties.
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/doctree/text/document_text.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/values/css_value_parser.h"

namespace {

// The system colour that font counts as menu.
constexpr int32_t SYSTEM_COLOR_MENU = 4135;
// Text-shadow colour items.
constexpr uint16_t SHADOW_COLOR_ITEM = 8;

// A range test on keyword ids: the generic families must stay consecutive from serif to monospace.
bool IsGenericFamily(int32_t keyword) noexcept {
  return keyword >= CSS_KEYWORD_SERIF && keyword <= CSS_KEYWORD_MONOSPACE;
}

// The absolute sizes are tested as a range of consecutive ids; larger and smaller are compared one
// by one.
bool IsSizeKeyword(int32_t keyword) noexcept {
  return (keyword >= CSS_KEYWORD_XX_SMALL && keyword <= CSS_KEYWORD_XX_LARGE) ||
         keyword == CSS_KEYWORD_LARGER || keyword == CSS_KEYWORD_SMALLER;
}

// A weight of 100 to 900 in hundreds; 0 for any other number.
int32_t WeightInHundreds(float value) noexcept {
  if (value < 100 || value > 900) return 0;
  const int32_t hundreds = static_cast<int32_t>(value / 100);
  // Multiplying back finds the numbers that are not full hundreds: 700 gives 7 and 700 again,
  // while 650 gives 6 and 600, so the result is 0.
  return static_cast<float>(hundreds * 100) == value ? hundreds : 0;
}

}  // namespace

// Reads the terms from first to the end as a family list, which lets the font shorthand pass the
// place where its families begin. Entries are collected first and stored only at the end, so a
// false return has declared nothing. An entry is either a font number or CSS_FONT_GENERIC plus a
// keyword id.
bool CssValueParser::ParseFontFamilyList(int32_t first) {
  int16_t entries[MAX_LIST_ITEMS];
  int32_t count = 0;
  for (int32_t i = first; i < count_; ++i) {
    // Commas are not stored. They matter because they end a run of words, and so separate one
    // unquoted name from the next.
    if (Type(i) == ',') continue;
    if (Type(i) == CSS_VALUE_STRING) {
      // A quoted name is a family name as written, never a generic one.
      if (count >= MAX_LIST_ITEMS) continue;
      uni_char* name = TermText(i);
      int32_t name_length = 0;
      while (name[name_length] && name_length < MAX_FONT_NAME) ++name_length;
      entries[count++] =
          static_cast<int16_t>(FontNumberByName(std::u16string_view(name, name_length)));
      // Only the number goes into the list, so the text is done with once the font has been looked
      // up.
      CoreFree(name);
      continue;
    }
    if (!IsIdent(i)) return false;
    // Unquoted words in a row form one name. In "Times New Roman, serif" the first name runs from
    // term 0 to term 2, and serif is then met alone.
    int32_t last = i;
    while (last + 1 < count_ && IsIdent(last + 1)) ++last;
    int32_t start = Term(i).start;
    int32_t length = Term(i).length;
    if (last == i) {
      const int32_t keyword = Keyword(i);
      // A generic keyword counts only when it stands alone. As part of a longer run, as in "serif
      // foo", it is just a word of the name.
      if (IsGenericFamily(keyword)) {
        if (count < MAX_LIST_ITEMS)
          entries[count++] = static_cast<int16_t>(CSS_FONT_GENERIC + keyword);
        continue;
      }
    } else {
      // The words as written, up to the end of the last one: what follows
      // the list (a priority, a comment) is no part of the name.
      length = Term(last).start + Term(last).length - start;
    }
    if (length > MAX_FONT_NAME) length = MAX_FONT_NAME;
    // Of a name of several words the later words are in the text already.
    i = last;
    if (count >= MAX_LIST_ITEMS) continue;
    uni_char* name = SpanText(start, length);
    int32_t name_length = 0;
    while (name[name_length]) ++name_length;
    entries[count++] =
        static_cast<int16_t>(FontNumberByName(std::u16string_view(name, name_length)));
    CoreFree(name);
  }
  // A list of nothing but commas, or no terms at all, is no family list.
  if (count == 0) return false;
  // The property is named outright because property_ is the shorthand when ParseFont calls this.
  AppendShortList(CSS_PROPERTY_FONT_FAMILY, entries, count);
  return true;
}

int32_t CssValueParser::ParseFontFamily() {
  // inherit is a keyword only as the whole value; otherwise the terms are read as family names.
  if (count_ == 1 && Keyword(0) == CSS_KEYWORD_INHERIT) {
    AppendKeyword(property_, CSS_KEYWORD_INHERIT);
    return CSS_VALUE_ACCEPTED;
  }
  return ParseFontFamilyList(0) ? CSS_VALUE_ACCEPTED : CSS_VALUE_INVALID;
}

int32_t CssValueParser::ParseFontWeight() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) {
    const int32_t keyword = Keyword(0);
    if (keyword == CSS_KEYWORD_NORMAL || keyword == CSS_KEYWORD_BOLD) {
      // normal and bold are stored on the same scale as numbers, in hundreds: bold and 700 both
      // give 7, normal and 400 both give 4. Other words go through ParseKeyword below.
      AppendNumber(property_, keyword == CSS_KEYWORD_BOLD ? 7.0f : 4.0f, CSS_VALUE_NUMBER);
      return CSS_VALUE_ACCEPTED;
    }
    return ParseKeyword();
  }
  if (Type(0) != CSS_VALUE_NUMBER) return CSS_VALUE_INVALID;
  const int32_t hundreds = WeightInHundreds(Number(0));
  if (hundreds == 0) return CSS_VALUE_INVALID;
  AppendNumber(property_, static_cast<float>(hundreds), CSS_VALUE_NUMBER);
  return CSS_VALUE_ACCEPTED;
}

// Reads the shorthand into locals and stores the six properties only after every check has passed,
// so an invalid value leaves none of them changed. "bold 12px/1.5 Arial, serif" gives weight 7,
// size 12px, line height 1.5 and a family list starting at term 4; style and variant become
// normal.
int32_t CssValueParser::ParseFont() {
  if (count_ == 1 && IsIdent(0)) {
    int32_t keyword = Keyword(0);
    // The word menu can arrive with its colour id, which has to be turned into the font keyword
    // before Accepts is asked.
    if (keyword == SYSTEM_COLOR_MENU) keyword = CSS_KEYWORD_MENU;
    if (Accepts(keyword)) {
      // A single accepted keyword is given to each of the six properties the shorthand covers, so
      // no separate part is left over from an earlier declaration.
      for (int32_t property :
           {CSS_PROPERTY_FONT_STYLE, CSS_PROPERTY_FONT_VARIANT, CSS_PROPERTY_FONT_WEIGHT,
            CSS_PROPERTY_FONT_SIZE, CSS_PROPERTY_LINE_HEIGHT, CSS_PROPERTY_FONT_FAMILY}) {
        AppendKeyword(property, keyword);
      }
      return CSS_VALUE_ACCEPTED;
    }
  }
  // In these locals -1 means not given yet. The branches below depend on it to see which places
  // are still free.
  int32_t style = -1;
  int32_t variant = -1;
  int32_t weight = -1;  // 1 to 9 in hundreds, or a keyword id above that
  bool weight_is_normal = false;
  int32_t size_keyword = -1;
  bool has_size = false;
  float size = 0;
  uint32_t size_unit = CSS_VALUE_PX;
  int32_t line_keyword = -1;
  bool has_line = false;
  float line = 0;
  uint32_t line_unit = CSS_VALUE_NUMBER;
  bool after_slash = false;
  int32_t family = -1;
  auto given_size = [&] { return has_size || size_keyword >= 0; };
  // Finding the family ends the loop, since everything from there on belongs to the family list.
  for (int32_t i = 0; i < count_ && family < 0; ++i) {
    const uint32_t type = Type(i);
    if (type == CSS_VALUE_IDENT) {
      const int32_t keyword = Keyword(i);
      if (after_slash) {
        if (keyword != CSS_KEYWORD_INHERIT && keyword != CSS_KEYWORD_NORMAL)
          return CSS_VALUE_INVALID;
        line_keyword = keyword;
        after_slash = false;
        continue;
      }
      // An unknown word, or any word after the size, starts the family. An unknown word before the
      // size also stops the loop here, and the value then fails for want of a size.
      if (keyword < 0 || given_size()) {
        family = i;
        continue;
      }
      const bool is_normal = keyword == CSS_KEYWORD_NORMAL;
      const bool is_inherit = keyword == CSS_KEYWORD_INHERIT;
      const bool slanted = keyword == CSS_KEYWORD_ITALIC || keyword == CSS_KEYWORD_OBLIQUE;
      const bool boldish = keyword == CSS_KEYWORD_BOLD || keyword == CSS_KEYWORD_BOLDER ||
                           keyword == CSS_KEYWORD_LIGHTER;
      // normal fits style, variant and weight alike, so it takes the first free place in that
      // order. A later, more exact word may move it on.
      if ((is_normal || slanted || is_inherit) && style < 0) {
        style = keyword;
      } else if (slanted && style == CSS_KEYWORD_NORMAL && (variant < 0 || weight < 0)) {
        // The earlier normal was put under style, but the slanted word needs that place. It moves
        // to variant if that is free, otherwise to weight: "normal italic" ends with style italic
        // and variant normal.
        if (variant < 0) {
          variant = CSS_KEYWORD_NORMAL;
        } else {
          weight = 4;
          weight_is_normal = true;
        }
        style = keyword;
      } else if ((is_normal || keyword == CSS_KEYWORD_SMALL_CAPS || is_inherit) && variant < 0) {
        variant = keyword;
      } else if (keyword == CSS_KEYWORD_SMALL_CAPS && variant == CSS_KEYWORD_NORMAL &&
                 (style < 0 || weight < 0)) {
        if (style < 0) {
          style = CSS_KEYWORD_NORMAL;
        } else {
          // Here normal held the variant place. In "italic normal small-caps" it moves on to
          // weight as 4, and variant becomes small-caps.
          weight = 4;
          weight_is_normal = true;
        }
        variant = keyword;
      } else if ((is_normal || boldish || is_inherit) && weight < 0) {
        // Bold and normal become hundreds, while bolder and lighter keep their keyword ids. The
        // final store tells the two forms apart by size.
        weight = keyword == CSS_KEYWORD_BOLD ? 7 : (is_normal || is_inherit) ? 4 : keyword;
        weight_is_normal = is_normal;
      } else if (boldish && weight_is_normal && (style < 0 || variant < 0)) {
        if (style < 0)
          style = CSS_KEYWORD_NORMAL;
        else
          variant = CSS_KEYWORD_NORMAL;
        weight = keyword == CSS_KEYWORD_BOLD ? 7 : keyword;
        weight_is_normal = false;
      } else if (IsSizeKeyword(keyword) && !given_size()) {
        size_keyword = keyword;
      } else {
        family = i;
      }
      continue;
    }
    if (IsNumber(i)) {
      // A plain number that is a full hundred from 100 to 900 is taken as the weight while none is
      // set. 12 gives 0 here and goes on to be tried as a size.
      const int32_t hundreds =
          type == CSS_VALUE_NUMBER && weight < 0 ? WeightInHundreds(Number(i)) : 0;
      if (hundreds > 0) {
        weight = hundreds;
        continue;
      }
      if (after_slash) {
        // As line-height itself: a number, a length or a percentage, never
        // a time, an angle or a frequency.
        const uint32_t unit = Unit(i);
        const bool fits = unit == CSS_VALUE_NUMBER || unit == CSS_VALUE_PERCENTAGE ||
                          (unit >= CSS_VALUE_EMS && unit <= CSS_VALUE_PC);
        if (Number(i) < 0 || !fits) return CSS_VALUE_INVALID;
        has_line = true;
        line = Number(i);
        line_unit = Unit(i);
        after_slash = false;
        continue;
      }
      // A second size or a negative one makes the whole shorthand invalid.
      if (given_size() || Number(i) < 0) return CSS_VALUE_INVALID;
      const uint32_t unit = LengthOrPercentUnit(i);
      if (unit == 0) return CSS_VALUE_INVALID;
      has_size = true;
      size = Number(i);
      size_unit = unit;
      continue;
    }
    if (type == '/' && !after_slash) {
      after_slash = true;
      continue;
    }
    // A quoted name can only follow the size; before it, the string falls through to the invalid
    // return.
    if (type == CSS_VALUE_STRING && given_size()) {
      family = i;
      continue;
    }
    return CSS_VALUE_INVALID;
  }
  // The size is the one part that must be present in every mode.
  if (!given_size()) return CSS_VALUE_INVALID;
  const bool listed = family >= 0 && ParseFontFamilyList(family);
  // Quirks mode lets the family be absent or unreadable. The other parts are then stored without a
  // font-family declaration.
  if (!listed && !context_.quirks) return CSS_VALUE_INVALID;
  // Parts not mentioned are stored as normal and not left out, because the shorthand resets them.
  AppendKeyword(CSS_PROPERTY_FONT_STYLE, style >= 0 ? style : CSS_KEYWORD_NORMAL);
  AppendKeyword(CSS_PROPERTY_FONT_VARIANT, variant >= 0 ? variant : CSS_KEYWORD_NORMAL);
  if (weight < 0) weight = 4;
  // Up to 9 the weight is in hundreds and is stored as a number; above that it is a keyword id
  // such as bolder.
  if (weight <= 9)
    AppendNumber(CSS_PROPERTY_FONT_WEIGHT, static_cast<float>(weight), CSS_VALUE_NUMBER);
  else
    AppendKeyword(CSS_PROPERTY_FONT_WEIGHT, weight);
  if (size_keyword >= 0)
    AppendKeyword(CSS_PROPERTY_FONT_SIZE, size_keyword);
  else
    AppendNumber(CSS_PROPERTY_FONT_SIZE, size, size_unit);
  if (line_keyword >= 0)
    AppendKeyword(CSS_PROPERTY_LINE_HEIGHT, line_keyword);
  else if (!has_line)
    AppendKeyword(CSS_PROPERTY_LINE_HEIGHT, CSS_KEYWORD_NORMAL);
  else
    AppendNumber(CSS_PROPERTY_LINE_HEIGHT, line, line_unit);
  return CSS_VALUE_ACCEPTED;
}

// A lone keyword is stored by its id. Several words are combined into a bit mask, so "underline
// overline" stores both bits; their order does not matter and a repeated word changes nothing.
int32_t CssValueParser::ParseTextDecoration() {
  if (count_ == 0) return CSS_VALUE_ACCEPTED;
  int32_t keyword = -1;
  if (OnlyKeyword(&keyword)) {
    AppendKeyword(property_, keyword);
    return CSS_VALUE_ACCEPTED;
  }
  int32_t bits = 0;
  for (int32_t i = 0; i < count_; ++i) {
    switch (Keyword(i)) {
      case CSS_KEYWORD_UNDERLINE:
        bits |= CSS_DECORATION_UNDERLINE;
        break;
      case CSS_KEYWORD_OVERLINE:
        bits |= CSS_DECORATION_OVERLINE;
        break;
      case CSS_KEYWORD_LINE_THROUGH:
        bits |= CSS_DECORATION_LINE_THROUGH;
        break;
      case CSS_KEYWORD_BLINK:
        bits |= CSS_DECORATION_BLINK;
        break;
      // A word such as none cannot be combined with others, and a term that is not one of the four
      // lines ends here too.
      default:
        return CSS_VALUE_INVALID;
    }
  }
  // The mask is stored through the keyword slot, so whoever reads this property must expect bits
  // there as well as keyword ids.
  AppendKeyword(property_, bits);
  return CSS_VALUE_ACCEPTED;
}

// Flattens the shadows into one array with comma items between them. Each shadow has two or three
// lengths and at most one colour, before or after the lengths but not among them. The three locals
// after item_count describe the current shadow and start afresh at each comma.
int32_t CssValueParser::ParseTextShadow() {
  if (count_ == 1) return ParseKeyword();
  if (count_ == 0) return CSS_VALUE_INVALID;
  StyleArrayItem items[MAX_LIST_ITEMS] = {};
  int32_t item_count = 0;
  int32_t lengths = 0;
  bool has_color = false;
  bool color_last = false;
  for (int32_t i = 0; i < count_ && item_count < MAX_LIST_ITEMS; ++i) {
    if (Type(i) == ',') {
      // A comma must close a shadow that has at least its two offsets, and another shadow must
      // follow it.
      if (lengths < 2 || i == count_ - 1) return CSS_VALUE_INVALID;
      items[item_count++].type = CSS_VALUE_COMMA;
      lengths = 0;
      has_color = false;
      color_last = false;
      continue;
    }
    if (IsNumber(i)) {
      const uint32_t unit = LengthUnit(i);
      // Once a colour has followed the lengths no more may come: "2px 2px red 4px" is invalid,
      // while "red 2px 2px 4px" is fine.
      if (unit == 0 || lengths == 3 || color_last) return CSS_VALUE_INVALID;
      items[item_count].type = static_cast<uint16_t>(unit);
      items[item_count++].number = Number(i);
      ++lengths;
      continue;
    }
    const Color color = ReadColor(i);
    // A colour after exactly one length would split the two offsets. After two it is allowed, and
    // color_last then closes the shadow to further lengths.
    if (color.kind == ColorKind::kNone || has_color || lengths == 1) return CSS_VALUE_INVALID;
    has_color = true;
    color_last = lengths > 0;
    // A colour item has its own type because the type of a length item is its unit.
    items[item_count].type = SHADOW_COLOR_ITEM;
    items[item_count++].integer = color.value;
  }
  if (item_count < MAX_LIST_ITEMS && lengths < 2) return CSS_VALUE_INVALID;
  AppendArray(property_, items, item_count);
  return CSS_VALUE_ACCEPTED;
}

int32_t CssValueParser::ParseTextSpacing() {
  if (count_ != 1) return CSS_VALUE_INVALID;
  if (IsIdent(0)) return ParseKeyword();
  if (!IsNumber(0) || Unit(0) == CSS_VALUE_DIMENSION) return CSS_VALUE_INVALID;
  const bool spacing =
      property_ == CSS_PROPERTY_WORD_SPACING || property_ == CSS_PROPERTY_LETTER_SPACING;
  // Word and letter spacing take no percentages; the other properties that come here do, through
  // LengthOrPercentUnit below.
  if (spacing && Unit(0) == CSS_VALUE_PERCENTAGE) return CSS_VALUE_INVALID;
  const uint32_t unit = LengthOrPercentUnit(0);
  // A unit of 0 means the number is neither a usable length nor a percentage.
  if (unit == 0) return CSS_VALUE_INVALID;
  AppendNumber(property_, Number(0), unit);
  return CSS_VALUE_ACCEPTED;
}
