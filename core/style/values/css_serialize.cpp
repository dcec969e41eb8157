/*
 * Appends typed style declarations, and the parts they are made of, to a text buffer as CSS.
 * SerializeDeclarationValue first deals with properties that have a syntax of their own, then
 * chooses a writer by the declaration's kind. Arrays are walked item by item, and text, numbers
 * and colours end in shared writers that escape, quote or add a unit. The leading_space flag is
 * handed down so that neighbouring values stay apart. The one shared state is a table of property
 * ids, built on first use and constant afterwards.
 */
#include "core/style/values/css_serialize.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/base/format/rounding.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/colors.h"
#include "core/prefs/font_setting.h"
#include "core/script/script_number.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_escapes.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "core/style/values/css_value_parser.h"
#include "core/style/values/css_value_tables.h"

namespace {

constexpr int32_t KEYWORD_NONE = 1;
constexpr int32_t KEYWORD_INHERIT = 4;
// Besides being a keyword id, this number occurs as a unit and as an array item type, where it
// means the word auto and the stored number is ignored.
constexpr int32_t KEYWORD_AUTO = 12;
constexpr int32_t KEYWORD_CURRENT_COLOR = 608;
constexpr int32_t FIRST_SYSTEM_FONT = 32;
constexpr int32_t LAST_SYSTEM_FONT = 37;
// A border colour that the border shorthand did not give: currentColor.
constexpr uint32_t COLOR_NOT_GIVEN = 0x5000000;

// The tokenizer reads the wide separators (U+00A0 among them) as white
// space, so they are escaped like any other unit that ends a name.
bool IsNameStart(uni_char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (c >= 128 && !CssIsWideWhiteSpace(c));
}

// Digits and the hyphen may continue a name but not freely begin one, so code that writes a whole
// identifier must treat its first units separately.
bool IsNameUnit(uni_char c) noexcept {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

bool IsDigit(uni_char c) noexcept { return c >= '0' && c <= '9'; }

// The properties the writer treats apart, looked up once.
struct PropertyIds {
  // Ids() fills these fields by position, so their order here must match its initialiser list.
  // Exchanging two of them would still compile but attach special handling to the wrong property.
  int32_t clip, page, font_size, font_style, line_height, font_family, font_variant, font_weight,
      text_decoration, background_position, enable_background, counter_reset, counter_increment,
      wap_accesskey;
  // Indexed directly by property id, so the id of a colour property must stay below 256.
  bool color[256];
};

int32_t Id(const char16_t* name) noexcept { return CssLookupPropertyName(name); }

const PropertyIds& Ids() noexcept {
  // A function-local static is initialised once, on the first call, so the name lookups are not
  // repeated for each declaration written.
  static const PropertyIds ids = [] {
    PropertyIds made{Id(u"CLIP"),
                     Id(u"PAGE"),
                     Id(u"FONT-SIZE"),
                     Id(u"FONT-STYLE"),
                     Id(u"LINE-HEIGHT"),
                     Id(u"FONT-FAMILY"),
                     Id(u"FONT-VARIANT"),
                     Id(u"FONT-WEIGHT"),
                     Id(u"TEXT-DECORATION"),
                     Id(u"BACKGROUND-POSITION"),
                     Id(u"ENABLE-BACKGROUND"),
                     Id(u"COUNTER-RESET"),
                     Id(u"COUNTER-INCREMENT"),
                     Id(u"-WAP-ACCESSKEY"),
                     {}};
    for (const char16_t* name : {u"FILL",
                                 u"COLOR",
                                 u"STROKE",
                                 u"STOP-COLOR",
                                 u"SOLID-COLOR",
                                 u"FLOOD-COLOR",
                                 u"OUTLINE-COLOR",
                                 u"VIEWPORT-FILL",
                                 u"LIGHTING-COLOR",
                                 u"BACKGROUND-COLOR",
                                 u"BORDER-TOP-COLOR",
                                 u"BORDER-RIGHT-COLOR",
                                 u"BORDER-BOTTOM-COLOR",
                                 u"BORDER-LEFT-COLOR",
                                 u"SCROLLBAR-BASE-COLOR",
                                 u"SCROLLBAR-FACE-COLOR",
                                 u"SCROLLBAR-ARROW-COLOR",
                                 u"SCROLLBAR-TRACK-COLOR",
                                 u"SCROLLBAR-SHADOW-COLOR",
                                 u"SCROLLBAR-3DLIGHT-COLOR",
                                 u"SCROLLBAR-HIGHLIGHT-COLOR",
                                 u"SCROLLBAR-DARKSHADOW-COLOR"}) {
      const int32_t id = Id(name);
      // A negative id cannot index the array, so a name without one is passed over.
      if (id >= 0) made.color[id] = true;
    }
    // This id is marked directly, not through a name; when written, it shares its name with the
    // ordinary colour property.
    made.color[STYLE_PROPERTY_INTERNAL_COLOR] = true;
    return made;
  }();
  return ids;
}

void Blank(TextBuffer* buffer, bool leading_space) {
  if (leading_space) buffer->AppendCharOrRaise(' ');
}

// The blank ends the escape: without it, a following hex digit would be read as part of the code.
// U+001F before "a" becomes "\1f a". The array has room for the backslash, eight hex digits, the
// blank and the terminator.
void AppendHexEscape(TextBuffer* buffer, uint32_t code) {
  char text[12];
  std::snprintf(text, sizeof text, "\\%x ", static_cast<unsigned>(code));
  buffer->AppendNarrowOrRaise(text);
}

// A unit of a name (start rules aside), escaped when it would not read back.
void AppendNameUnit(TextBuffer* buffer, uni_char c) {
  if (IsNameUnit(c)) {
    buffer->AppendCharOrRaise(c);
  } else if (c >= 0x20 && c <= 0x7E) {
    // A backslash before a hex digit would start a numeric escape, but letters and digits have
    // already been taken as name units. What remains is punctuation and the space, so "a.b"
    // becomes "a\.b".
    buffer->AppendCharOrRaise('\\');
    buffer->AppendCharOrRaise(c);
  } else {
    // Control characters, DEL and wide white space come here; U+00A0 is written as "\a0 ".
    AppendHexEscape(buffer, c);
  }
}

void AppendNameText(TextBuffer* buffer, const uni_char* text) {
  for (; *text; ++text) AppendNameUnit(buffer, *text);
}

// The wide parameter lets the smallest 32-bit integer be negated without overflow: -2147483648
// becomes 2147483648, which fits the unsigned append. The magnitude must fit 32 bits, as the cast
// keeps no more.
void AppendInteger(TextBuffer* buffer, int64_t value) {
  if (value < 0) {
    buffer->AppendCharOrRaise('-');
    value = -value;
  }
  buffer->AppendUnsignedOrRaise(static_cast<uint32_t>(value));
}

void AppendKeywordName(TextBuffer* buffer, int32_t id, bool leading_space) {
  const uni_char* name = CssGetKeywordName(id);
  // The name is looked up before the blank is written, so an id without a name leaves no stray
  // space behind.
  if (!name) return;
  Blank(buffer, leading_space);
  buffer->AppendOrRaise(name);
}

void AppendHexColor(TextBuffer* buffer, uint32_t color) {
  uni_char text[COLOR_TEXT_SIZE];
  FormatColorValue(color, text, true);
  buffer->AppendOrRaise(text);
}

// A colour word of a declaration: an RGB colour as #rrggbb, a named colour
// by its name and a system colour by its keyword, so that each reads back
// as it was; the border shorthand's "no colour" as currentColor.
void AppendColorWord(TextBuffer* buffer, uint32_t value, bool leading_space) {
  Blank(buffer, leading_space);
  // The whole word is compared before any flag is tested, so this marker cannot be taken for a
  // named or an RGB colour.
  if (value == COLOR_NOT_GIVEN) {
    AppendKeywordName(buffer, KEYWORD_CURRENT_COLOR, false);
    return;
  }
  if (value & COLOR_NAMED) {
    const int32_t index = static_cast<int32_t>(value & COLOR_INDEX_MASK);
    const char* name = nullptr;
    const uni_char* keyword = nullptr;
    // The full COLOR_SYSTEM pattern must be present; a value with only some of its bits is looked
    // up among the named colours instead.
    if ((value & COLOR_SYSTEM) == COLOR_SYSTEM) {
      keyword = CssGetKeywordName(index);
    } else {
      name = GetColorKeywordName(index);
    }
    if (keyword) {
      buffer->AppendOrRaise(keyword);
    } else if (name) {
      buffer->AppendNarrowOrRaise(name);
    } else {
      // An index without a name in its table still yields a colour: the value is resolved and
      // written in hex.
      AppendHexColor(buffer, ResolveColorValue(value));
    }
    return;
  }
  AppendHexColor(buffer, value);
}

// Whether the text reads back as the arguments of attr( ) (one identifier)
// or counter( ) and counters( ) (an identifier, then up to two identifiers
// or strings after commas), as the grammar took them from the source.
bool ReadsAsArguments(const uni_char* text, bool single) noexcept {
  // The text holds no escapes: a backslash in it is the character itself,
  // which reading it again would take as the start of one.
  for (const uni_char* c = text; *c; ++c)
    if (*c == '\\') return false;
  // The text is run through the real tokenizer instead of a separate set of rules, so the answer
  // follows what the style reader would make of it.
  StyleSourceBuffer source;
  if (!source.AllocSegments(1)) return false;
  source.AddSegment(text, static_cast<int32_t>(UniStrLen(text)));
  StyleTokenizer tokenizer(&source);
  StyleTokenValue value{};
  tokenizer.SetTokenValue(&value);
  // Arguments and commas must alternate, and this flag tells which is due. "a, b" passes; "a b"
  // fails at the second identifier, where a comma was due. Empty text and "a," fail at the end
  // because an argument is still awaited.
  bool want_argument = true;
  int32_t arguments = 0;
  for (;;) {
    const int32_t code = tokenizer.NextToken();
    if (code == CSS_TOKEN_SPACE) continue;
    // Reaching the end is not enough: non-zero end flags from the tokenizer also reject the text.
    if (code == CSS_TOKEN_EOF) return !want_argument && tokenizer.EndFlags() == 0;
    if (want_argument) {
      // The first argument must be an identifier; strings are accepted only from the second one
      // on.
      if (code != CSS_TOKEN_IDENT && (arguments == 0 || code != CSS_TOKEN_STRING)) return false;
      want_argument = false;
      ++arguments;
    } else {
      // With single set, even one comma is refused. Otherwise a comma after the third argument is,
      // which caps the list at three.
      if (code != ',' || single || arguments == 3) return false;
      want_argument = true;
    }
  }
}

// Text that does not read back as it is (its escapes are gone) is written
// as one identifier where the function reads one, which reads back to the
// same text; counters( ) reads no single name, so there it is a string.
void AppendTextWithin(TextBuffer* buffer, const char* prefix, const uni_char* text, bool single,
                      bool one_name) {
  // The prefix brings the opening parenthesis with it, and the closing one is added at the end on
  // each path. An attribute name "a.b" does not read as one identifier, so it comes out as
  // "attr(a\.b)".
  buffer->AppendNarrowOrRaise(prefix);
  if (ReadsAsArguments(text, single)) {
    buffer->AppendOrRaise(text);
  } else if (one_name) {
    SerializeCssIdentifierText(buffer, text);
  } else {
    SerializeCssString(buffer, text);
  }
  buffer->AppendCharOrRaise(')');
}

void AppendNumberText(TextBuffer* buffer, double number) {
  // CSS has no numeral for infinity or NaN, so these are written as 0.
  if (!std::isfinite(number)) number = 0;
  // Halves move away from zero on both sides: 0.125 gives 0.13 and -0.125 gives -0.13, while 0.004
  // becomes 0.
  number = RoundToDigits(number, 2, ROUND_HALF_AWAY_FROM_ZERO);
  char text[64];
  // The script engine's text of these has an exponent, which CSS does not
  // read.
  if (std::fabs(number) >= 1e21) {
    std::snprintf(text, sizeof text, "%.0f", number);
  } else {
    ScriptNumberToString(text, number);
  }
  buffer->AppendNarrowOrRaise(text);
}

// Units not listed, the plain number among them, give an empty string and not null, so the caller
// can append the result without a test. The suffix must name the unit the number is already in,
// since nothing is converted.
const char* UnitSuffix(uint32_t unit) noexcept {
  switch (unit) {
    case CSS_VALUE_PERCENTAGE:
      return "%";
    case CSS_VALUE_TIME:
      return "s";
    case CSS_VALUE_EMS:
      return "em";
    case CSS_VALUE_EXS:
      return "ex";
    case CSS_VALUE_PX:
      return "px";
    case CSS_VALUE_CM:
      return "cm";
    case CSS_VALUE_MM:
      return "mm";
    case CSS_VALUE_IN:
      return "in";
    case CSS_VALUE_PT:
      return "pt";
    case CSS_VALUE_PC:
      return "pc";
    case CSS_VALUE_MS:
      return "ms";
    case CSS_VALUE_FREQ:
      return "Hz";
    case CSS_VALUE_DEG:
      return "deg";
    case CSS_VALUE_ANGLE:
      return "rad";
    case CSS_VALUE_KHZ:
      return "kHz";
    case CSS_VALUE_GRAD:
      return "grad";
    default:
      return "";
  }
}

// A number of a four-number or array value: unit 12 is auto.
void AppendNumberOrAuto(TextBuffer* buffer, double number, uint32_t unit, bool leading_space) {
  if (unit == KEYWORD_AUTO) {
    AppendKeywordName(buffer, KEYWORD_AUTO, leading_space);
  } else {
    SerializeCssNumber(number, unit, buffer, leading_space);
  }
}

bool IsFaceNameSpace(uni_char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A font face of a family list by its name. A family list reads names as
// words only (a quoted name is refused), so the name is written as its
// words, each an identifier, with the white space between them as it is.
// A one-word name that would read as a generic family or as inherit
// cannot be written so and stays quoted.
bool AppendFaceName(TextBuffer* buffer, int32_t face, bool separator) {
  // The result tells the caller whether anything was written. Without a database or a name nothing
  // is, not even the separator, so the list gets no dangling comma.
  const FontFaceDatabase* faces = FontSetting::FaceDatabase();
  const uni_char* name = faces ? faces->GetFaceName(face) : nullptr;
  if (!name) return false;
  if (separator) buffer->AppendNarrowOrRaise(", ");
  const int32_t keyword = CssLookupKeyword(name);
  // The generic families are tested as a range, so their keyword ids must stay contiguous, from
  // serif to monospace.
  const bool lone_keyword = keyword == CSS_KEYWORD_INHERIT ||
                            (keyword >= CSS_KEYWORD_SERIF && keyword <= CSS_KEYWORD_MONOSPACE);
  int32_t length = 0;
  while (name[length]) ++length;
  // An empty name (from "") has no words to be written as.
  if (length == 0 || lone_keyword || length > 255 || IsFaceNameSpace(name[0]) ||
      IsFaceNameSpace(name[length - 1])) {
    // White space at either end lies outside the words and would be lost on reading, and a longer
    // name could overrun the word array below.
    SerializeCssString(buffer, name);
    return true;
  }
  // The length is at most 255 here, so even a name that is one long word fits with its terminator.
  uni_char word[256];
  // The position is taken after the separator, so undoing the words further down leaves the
  // separator in place.
  const int start = buffer->Length();
  for (int32_t i = 0; i < length;) {
    if (IsFaceNameSpace(name[i])) {
      buffer->AppendCharOrRaise(name[i++]);
      continue;
    }
    int32_t n = 0;
    while (i < length && !IsFaceNameSpace(name[i])) word[n++] = name[i++];
    word[n] = 0;
    // Each word begins an identifier of its own, so the start rules apply to it again: "Foo 3D" is
    // written as "Foo \33 D".
    SerializeCssIdentifierText(buffer, word);
  }
  // The reader takes at most 255 characters of the words' source text, so
  // words that escapes made longer than that are written quoted instead.
  if (buffer->Length() - start > CssValueParser::MAX_FONT_NAME) {
    // The limit applies to the escaped text, not to the name. A word of 130 "&" units passes the
    // earlier length test but takes 260 units once escaped, so it is removed and written again as
    // a string.
    buffer->SetLength(start);
    SerializeCssString(buffer, name);
  }
  return true;
}

// Entries hold two things told apart by sign: a negative one has its top bit set over a keyword
// id, so 0x8020 means keyword 32, while others are font face numbers. The written flag is set only
// after real output, so skipped entries produce no separator.
void AppendShortList(TextBuffer* buffer, const StyleDecl* decl) {
  const int16_t* entries = decl->GetShortList();
  bool written = false;
  for (int32_t i = 0; i < decl->GetCount(); ++i) {
    const int16_t entry = entries[i];
    if (entry < 0) {
      const uni_char* name = CssGetKeywordName(entry & 0x7FFF);
      if (!name) continue;
      if (written) buffer->AppendNarrowOrRaise(", ");
      buffer->AppendOrRaise(name);
      written = true;
    } else if (AppendFaceName(buffer, entry, written)) {
      written = true;
    }
  }
}

// A string item of the properties whose strings are names: an identifier,
// or for -wap-accesskey "#", "*" and digit runs as they are.
void AppendNameItem(TextBuffer* buffer, const uni_char* text, bool accesskey) {
  // The second unit is read only when the first is "#" or "*", so empty text is not read past its
  // terminator. Such marks and digits are written bare because the identifier writer would escape
  // them.
  if (accesskey && (IsDigit(text[0]) || ((text[0] == '#' || text[0] == '*') && !text[1]))) {
    buffer->AppendOrRaise(text);
  } else {
    SerializeCssIdentifierText(buffer, text);
  }
}

void AppendArray(TextBuffer* buffer, const StyleDecl* decl, bool leading_space) {
  const PropertyIds& ids = Ids();
  const int32_t property = decl->PropertyId();
  const bool names = property == ids.counter_reset || property == ids.counter_increment;
  const bool accesskey = property == ids.wap_accesskey;
  const StyleArrayItem* items = decl->GetItems();
  // Tells whether the next item needs a space before it. It starts as the caller's wish and
  // becomes true once something is written; skipped items leave it unchanged.
  bool blank = leading_space;
  if (property == ids.enable_background) {
    Blank(buffer, blank);
    // The word is not among the stored items, so it is supplied here, even for an empty array.
    buffer->AppendNarrowOrRaise("new");
    blank = true;
  }
  for (int32_t i = 0; i < decl->GetCount(); ++i) {
    const StyleArrayItem& item = items[i];
    const uint32_t type = item.type;
    if (type == CSS_VALUE_COMMA) {
      // No space goes before the comma, but one is requested after it, giving "a, b".
      buffer->AppendCharOrRaise(',');
      blank = true;
      continue;
    }
    // Missing text is caught before the switch, because the blank would otherwise be written for
    // nothing and the name writer reads the first unit unchecked.
    if (StyleItemHoldsText(type) && !item.text) continue;
    switch (type) {
      case CSS_VALUE_INTEGER:
        Blank(buffer, blank);
        AppendInteger(buffer, item.integer);
        break;
      case CSS_VALUE_IDENT:
        // Only the low 16 bits are the keyword id; anything above them is dropped before the
        // lookup.
        AppendKeywordName(buffer, item.integer & 0xFFFF, blank);
        break;
      case CSS_VALUE_STRING:
      case CSS_VALUE_STRING_2:
        Blank(buffer, blank);
        // In these properties a quoted string would not read back as a name, so the text is
        // written as an identifier.
        if (names || accesskey) {
          AppendNameItem(buffer, item.text, accesskey);
        } else {
          SerializeCssString(buffer, item.text);
        }
        break;
      case CSS_VALUE_HASH:
        SerializeCssTextItem(item.text, CSS_ITEM_HASH_NAME, buffer, blank);
        break;
      case CSS_VALUE_URI:
        SerializeCssTextItem(item.text, CSS_ITEM_URL, buffer, blank);
        break;
      case CSS_VALUE_ATTR:
        SerializeCssTextItem(item.text, CSS_ITEM_ATTR, buffer, blank);
        break;
      case CSS_VALUE_COUNTER:
        SerializeCssTextItem(item.text, CSS_ITEM_COUNTER, buffer, blank);
        break;
      case CSS_VALUE_COUNTERS:
        SerializeCssTextItem(item.text, CSS_ITEM_COUNTERS, buffer, blank);
        break;
      case CSS_VALUE_SKIN:
        SerializeCssTextItem(item.text, CSS_ITEM_SKIN, buffer, blank);
        break;
      case 2:
      case 8:
      case CSS_VALUE_RGB:
        AppendColorWord(buffer, static_cast<uint32_t>(item.integer), blank);
        break;
      case CSS_VALUE_SLASH:
        Blank(buffer, blank);
        buffer->AppendCharOrRaise('/');
        break;
      case CSS_VALUE_LANGUAGE_STRING:
        Blank(buffer, blank);
        buffer->AppendNarrowOrRaise("-n-language-string(");
        AppendInteger(buffer, item.integer);
        buffer->AppendCharOrRaise(')');
        break;
      case KEYWORD_AUTO:
        AppendKeywordName(buffer, KEYWORD_AUTO, blank);
        break;
      default:
        // Inside the switch, continue acts on the loop, so an item of unknown type is skipped
        // without requesting a space for the next.
        if (!StyleItemHoldsNumber(type)) continue;
        SerializeCssNumber(item.number, type, buffer, blank);
        break;
    }
    blank = true;
  }
}

// Lines are written in table order, whatever order the source had: 0x50 gives "underline
// line-through". Bits outside the table are ignored, and if none matches, not even the leading
// space is written.
void AppendTextDecoration(TextBuffer* buffer, int32_t bits, bool leading_space) {
  static constexpr struct {
    int32_t bit;
    const char* name;
  } kLines[] = {{0x10, "underline"}, {0x20, "overline"}, {0x40, "line-through"}, {0x80, "blink"}};
  bool blank = leading_space;
  for (const auto& line : kLines) {
    if (!(bits & line.bit)) continue;
    Blank(buffer, blank);
    buffer->AppendNarrowOrRaise(line.name);
    blank = true;
  }
}

bool IsSystemFont(const StyleDecl* decl) noexcept {
  // The kind is checked first because the code is compared as a keyword id, which it is only in a
  // keyword declaration. Both ends of the range count.
  return decl->GetKind() == STYLE_DECL_KEYWORD && decl->GetCode() >= FIRST_SYSTEM_FONT &&
         decl->GetCode() <= LAST_SYSTEM_FONT;
}

}  // namespace

// Accepts one optional hyphen, a name start, then name units. "-a" passes; "-", "--a", "-1" and
// null or empty text do not.
bool CssIsPlainIdentifier(const uni_char* text) noexcept {
  if (!text || !*text) return false;
  const uni_char* rest = text;
  if (*rest == '-') ++rest;
  // The terminator is not a name start, so a lone hyphen fails here and the loop below cannot step
  // past the end.
  if (!IsNameStart(*rest)) return false;
  for (++rest; *rest; ++rest) {
    if (!IsNameUnit(*rest)) return false;
  }
  return true;
}

void SerializeCssIdentifierText(TextBuffer* buffer, const uni_char* text) {
  if (!text || !*text) return;
  // Only the beginning needs care of its own. A leading digit must be written by its code, since a
  // backslash before the digit itself would be read as a hex escape: "3d" becomes "\33 d".
  const uni_char* rest = text;
  if (*rest == '-') {
    // "-" must be followed by the start of a name to begin one.
    if (IsNameStart(rest[1]) || (rest[1] && !IsNameUnit(rest[1]))) {
      // A following unit that will be escaped also begins a name, so the hyphen can stay bare:
      // "-.x" becomes "-\.x".
      buffer->AppendCharOrRaise('-');
    } else {
      // A digit, a second hyphen or the end cannot begin a name after the hyphen, so the hyphen
      // itself is escaped: "-1" becomes "\-1".
      buffer->AppendNarrowOrRaise("\\-");
    }
    ++rest;
  } else if (IsDigit(*rest) || *rest == 0xFEFF) {
    // A leading U+FEFF would be read as the byte-order mark of the text.
    AppendHexEscape(buffer, *rest);
    ++rest;
  }
  AppendNameText(buffer, rest);
}

void SerializeCssString(TextBuffer* buffer, const uni_char* text, int32_t length) {
  buffer->AppendCharOrRaise('"');
  if (text) {
    const size_t count = length < 0 ? UniStrLen(text) : static_cast<size_t>(length);
    // Start of the run not yet copied. Ordinary units are only counted and then appended together
    // when an escape or the end is reached. For a"b, the quote flushes "a", the run restarts after
    // it, and "b" follows at the end.
    size_t plain = 0;
    for (size_t i = 0; i < count; ++i) {
      const uni_char c = text[i];
      const char* escape = nullptr;
      switch (c) {
        case '\n':
        case 11:
          escape = "\\a ";
          break;
        case 12:
          escape = "\\c ";
          break;
        case '\r':
          escape = "\\d ";
          break;
        case '"':
          escape = "\\\"";
          break;
        case '\\':
          escape = "\\\\";
          break;
        default:
          // This break leaves the switch with no ready escape, so the unit is written in hex
          // below. The continue after it keeps an ordinary unit, tab included, in the current run.
          if ((c >= 1 && c < 0x20 && c != '\t') || c == 0x7F) break;
          continue;
      }
      buffer->AppendOrRaise(text + plain, static_cast<int>(i - plain));
      plain = i + 1;
      if (escape) {
        buffer->AppendNarrowOrRaise(escape);
      } else {
        AppendHexEscape(buffer, c);
      }
    }
    buffer->AppendOrRaise(text + plain, static_cast<int>(count - plain));
  }
  buffer->AppendCharOrRaise('"');
}

void SerializeCssStringValue(TextBuffer* buffer, const uni_char* text, const char* prefix,
                             const char* suffix, bool force_quotes) {
  if (prefix) buffer->AppendNarrowOrRaise(prefix);
  // Null and empty text are not plain identifiers, so they come out as a pair of quotes instead of
  // vanishing.
  if (force_quotes || !CssIsPlainIdentifier(text)) {
    SerializeCssString(buffer, text);
  } else {
    buffer->AppendOrRaise(text);
  }
  if (suffix) buffer->AppendNarrowOrRaise(suffix);
}

void SerializeCssValueItem(uintptr_t value, int32_t type, TextBuffer* buffer, bool leading_space) {
  const uni_char* text = reinterpret_cast<const uni_char*>(value);
  // Types whose value is a number are finished before the null test, because there 0 is a valid
  // value and not a missing text. The pointer made above is dereferenced only for the text types.
  switch (type) {
    case CSS_ITEM_INTEGER:
      Blank(buffer, leading_space);
      // The narrowing cast recovers the sign of a negative integer that was widened into the
      // pointer-sized value.
      AppendInteger(buffer, static_cast<int32_t>(value));
      return;
    case CSS_ITEM_COLOR:
      Blank(buffer, leading_space);
      AppendHexColor(buffer, static_cast<uint32_t>(value));
      return;
    case CSS_ITEM_KEYWORD:
      AppendKeywordName(buffer, static_cast<int32_t>(value), leading_space);
      return;
    default:
      break;
  }
  if (!text) return;
  switch (type) {
    case CSS_ITEM_HASH_NAME:
      Blank(buffer, leading_space);
      buffer->AppendCharOrRaise('#');
      // A name after "#" may begin with a digit, so the start rules of an identifier are not
      // applied and "1a" stays "#1a".
      AppendNameText(buffer, text);
      return;
    case CSS_ITEM_STRING:
      Blank(buffer, leading_space);
      SerializeCssString(buffer, text);
      return;
    case CSS_ITEM_URL:
      Blank(buffer, leading_space);
      SerializeCssStringValue(buffer, text, "url(", ")", true);
      return;
    case CSS_ITEM_ATTR:
      Blank(buffer, leading_space);
      AppendTextWithin(buffer, "attr(", text, true, true);
      return;
    case CSS_ITEM_SKIN:
      Blank(buffer, leading_space);
      // The first two units are a marker and are left out. Text too short to hold them gives an
      // empty name, and the second unit is read only if the first is not the terminator.
      SerializeCssStringValue(buffer, text[0] && text[1] ? text + 2 : u"", "-n-skin(", ")", true);
      return;
    case CSS_ITEM_COUNTER:
      Blank(buffer, leading_space);
      AppendTextWithin(buffer, "counter(", text, false, true);
      return;
    case CSS_ITEM_COUNTERS:
      Blank(buffer, leading_space);
      AppendTextWithin(buffer, "counters(", text, false, false);
      return;
    case CSS_ITEM_RAW:
      Blank(buffer, leading_space);
      SerializeCssStringValue(buffer, text, nullptr, nullptr, false);
      return;
    default:
      return;
  }
}

void SerializeCssNumber(double number, uint32_t unit, TextBuffer* buffer, bool leading_space) {
  Blank(buffer, leading_space);
  if (unit == CSS_VALUE_BORDER_WIDTH) {
    // The keyword covers the whole step above its number, so 3.4 is written as medium, while 2 has
    // no keyword and becomes "2px".
    if (const char* keyword = CssBorderWidthKeyword(number)) {
      buffer->AppendNarrowOrRaise(keyword);
      return;
    }
    unit = CSS_VALUE_PX;
  }
  // Marks where the digits begin, so that a point in text already in the buffer is not mistaken
  // for one in this number.
  const int start = buffer->Length();
  AppendNumberText(buffer, number);
  // Bare digits past 32 bits read back as a saturated integer: a plain
  // number keeps a point so that it reads back as the same number.
  if (unit == CSS_VALUE_NUMBER && std::fabs(number) >= 2147483648.0) {
    bool point = false;
    for (int i = start; i < buffer->Length(); ++i) point = point || buffer->CStr()[i] == u'.';
    // 4294967296 is thus written as "4294967296.0".
    if (!point) buffer->AppendNarrowOrRaise(".0");
  }
  buffer->AppendNarrowOrRaise(UnitSuffix(unit));
}

// The cases tied to a property must come before the switch on kind, since the same kind would
// otherwise be written in its general form.
void SerializeDeclarationValue(TextBuffer* buffer, const StyleDecl* decl, bool leading_space) {
  const PropertyIds& ids = Ids();
  const int32_t property = decl->PropertyId();
  const int32_t kind = decl->GetKind();

  if (property == ids.clip && kind == STYLE_DECL_FOUR_NUMBERS) {
    Blank(buffer, leading_space);
    buffer->AppendNarrowOrRaise("rect(");
    for (int32_t i = 0; i < 4; ++i) {
      if (i > 0) buffer->AppendCharOrRaise(',');
      // Each side after the first asks for a space after its comma, as in "rect(1px, auto, 3px,
      // 4px)".
      AppendNumberOrAuto(buffer, decl->GetNumber(i), static_cast<uint32_t>(decl->GetUnit(i)),
                         i > 0);
    }
    buffer->AppendCharOrRaise(')');
    return;
  }
  if (property == ids.page && kind == STYLE_DECL_STRING) {
    if (!decl->GetString()) return;
    Blank(buffer, leading_space);
    // A page name is an identifier in CSS, so it must not take the general string path, which
    // would quote it.
    SerializeCssIdentifierText(buffer, decl->GetString());
    return;
  }
  if ((property == ids.font_size || property == ids.font_style || property == ids.line_height ||
       property == ids.font_family || property == ids.font_variant ||
       property == ids.font_weight) &&
      IsSystemFont(decl)) {
    // A system font keyword is valid only in the font shorthand and not as the value of one of
    // these properties, so nothing is written.
    return;
  }
  if (property == ids.font_weight && kind == STYLE_DECL_NUMBER) {
    // The weight is stored in hundreds: 7 is written as 700.
    SerializeCssNumber(static_cast<double>(decl->GetNumber(0)) * 100,
                       static_cast<uint32_t>(decl->GetUnit(0)), buffer, leading_space);
    return;
  }
  // Other codes are sets of line bits, which start at 0x10 and so cannot be confused with none (1)
  // or inherit (4). Those two take the keyword path below.
  if (property == ids.text_decoration && kind == STYLE_DECL_KEYWORD &&
      decl->GetCode() != KEYWORD_NONE && decl->GetCode() != KEYWORD_INHERIT) {
    AppendTextDecoration(buffer, decl->GetCode(), leading_space);
    return;
  }

  switch (kind) {
    case STYLE_DECL_KEYWORD:
      AppendKeywordName(buffer, decl->GetCode(), leading_space);
      return;
    case STYLE_DECL_SHORT_LIST:
      Blank(buffer, leading_space);
      AppendShortList(buffer, decl);
      return;
    case STYLE_DECL_LONG:
      // Colours and plain integers share this kind, so only the property tells which one the value
      // is.
      if (CssIsColorProperty(property)) {
        AppendColorWord(buffer, static_cast<uint32_t>(decl->GetValue()), leading_space);
      } else {
        Blank(buffer, leading_space);
        AppendInteger(buffer, decl->GetValue());
      }
      return;
    case STYLE_DECL_STRING: {
      // The kind was just checked, which is what makes this downcast valid.
      const StyleStringDecl* string = static_cast<const StyleStringDecl*>(decl);
      const int32_t type = string->StringKind() == STYLE_STRING_URL    ? CSS_ITEM_URL
                           : string->StringKind() == STYLE_STRING_SKIN ? CSS_ITEM_SKIN
                                                                       : CSS_ITEM_STRING;
      SerializeCssTextItem(string->GetString(), type, buffer, leading_space);
      return;
    }
    case STYLE_DECL_NUMBER:
      SerializeCssNumber(decl->GetNumber(0), static_cast<uint32_t>(decl->GetUnit(0)), buffer,
                         leading_space);
      return;
    case STYLE_DECL_NUMBER_PAIR: {
      SerializeCssNumber(decl->GetNumber(0), static_cast<uint32_t>(decl->GetUnit(0)), buffer,
                         leading_space);
      const bool same =
          decl->GetNumber(0) == decl->GetNumber(1) && decl->GetUnit(0) == decl->GetUnit(1);
      // Two equal values are normally written once. For a background position, a single value
      // leaves the vertical one at center, so "0% 0%" cut to "0%" would read back as "0% 50%";
      // both are kept there.
      if (!same || property == ids.background_position) {
        SerializeCssNumber(decl->GetNumber(1), static_cast<uint32_t>(decl->GetUnit(1)), buffer,
                           true);
      }
      return;
    }
    case STYLE_DECL_ARRAY:
      AppendArray(buffer, decl, leading_space);
      return;
    case STYLE_DECL_FOUR_NUMBERS:
      for (int32_t i = 0; i < 4; ++i) {
        AppendNumberOrAuto(buffer, decl->GetNumber(i), static_cast<uint32_t>(decl->GetUnit(i)),
                           i > 0 || leading_space);
      }
      return;
    case STYLE_DECL_COLOR_KEYWORD: {
      const uint32_t value = static_cast<uint32_t>(decl->GetValue());
      // The flag separates two uses of the same word: with it the value is a colour, without it
      // the low bits are a keyword id.
      if (value & COLOR_NAMED) {
        AppendColorWord(buffer, value, leading_space);
      } else {
        AppendKeywordName(buffer, static_cast<int32_t>(value & COLOR_INDEX_MASK), leading_space);
      }
      return;
    }
    default:
      return;
  }
}

void CssLowerPropertyName(int32_t property, uni_char* out) noexcept {
  if (property == STYLE_PROPERTY_INTERNAL_COLOR) property = STYLE_PROPERTY_COLOR;
  // Terminating first means an id out of range leaves an empty name instead of stale contents.
  out[0] = 0;
  if (property < 0 || property >= CSS_PROPERTY_COUNT) return;
  const char* name = CssGetPropertyName(property);
  int32_t i = 0;
  // The length limit leaves the last unit of the caller's array free for the terminator.
  for (; name[i] && i < CSS_PROPERTY_NAME_LONGEST; ++i) {
    const char c = name[i];
    // Only ASCII capitals are shifted, by a fixed 32, so the result does not depend on the locale.
    out[i] = static_cast<uni_char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  out[i] = 0;
}

void SerializePropertyName(int32_t property, TextBuffer* buffer) {
  // Sized as CssLowerPropertyName requires. For an id without a name it stays empty, and only the
  // colon and the blank are appended.
  uni_char name[CSS_PROPERTY_NAME_LONGEST + 1];
  CssLowerPropertyName(property, name);
  buffer->AppendOrRaise(name);
  buffer->AppendNarrowOrRaise(": ");
}

void SerializeRatio(int32_t numerator, int32_t denominator, TextBuffer* buffer) {
  // The ratio is not reduced: 16 and 8 are written as "16/8".
  AppendInteger(buffer, numerator);
  buffer->AppendCharOrRaise('/');
  AppendInteger(buffer, denominator);
}

const char* CssBorderWidthKeyword(double number) noexcept {
  // Written as a negated test so that NaN is refused too. The bounds also keep the cast to an
  // integer below within range.
  if (!(number >= 1 && number < 7)) return nullptr;
  switch (static_cast<int32_t>(std::floor(number))) {
    case 1:
      return "thin";
    case 3:
      return "medium";
    case 6:
      return "thick";
    default:
      return nullptr;
  }
}

bool CssIsColorProperty(int32_t property) noexcept {
  // The range test must come first, as it keeps the index inside the table.
  return property >= 0 && property <= 255 && Ids().color[property];
}
