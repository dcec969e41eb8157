/*
 * Reads attribute values and text as real pages write them, clamping numbers rather than failing
 * on them. Keyword and entity lookups go to constant tables bucketed by name length, while the
 * number, colour and white-space functions build on the small character tests at the top. The
 * in-place functions walk one buffer with a read and a write position and rely on the result never
 * outgrowing the input. The one piece of state that changes is the installed font lookup, which
 * both face functions consult and which may be null.
 */
#include "core/doctree/text/document_text.h"

#include <bitset>
#include <climits>

#include "core/base/strings/charset_table_hook.h"
#include "core/base/strings/integer_text.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/text/keyword_tables.h"

namespace {

// Borrowed: SetFontFaceLookup only stores the pointer, so the installer must uninstall the lookup
// before destroying it.
FontFaceLookup* g_font_faces = nullptr;

constexpr uni_char REPLACEMENT = 0xFFFD;
constexpr uint32_t LAST_CODE_POINT = 0x10FFFF;

// Relies on the numbering of the class constants: every class from UNI_CLASS_ZL upward counts as
// white space.
bool IsSpace(uni_char c) noexcept { return UniCharClass(c) >= UNI_CLASS_ZL; }

bool IsLetter(uni_char c) noexcept {
  const int char_class = UniCharClass(c);
  return char_class >= UNI_CLASS_LL && char_class <= UNI_CLASS_LU;
}

bool IsAsciiDigit(uni_char c) noexcept { return c >= u'0' && c <= u'9'; }

bool IsAsciiAlnum(uni_char c) noexcept {
  return IsAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

uni_char AsciiUpper(uni_char c) noexcept { return c >= u'a' && c <= u'z' ? c - 32 : c; }

// A decimal run with an optional sign from text[*at], clamped to 32 bits;
// false without a digit.
bool ReadSignedDecimal(std::u16string_view text, size_t* at, int32_t* value) noexcept {
  // Works on a local position, so *at and *value stay as they were when there is no digit, as for
  // a lone sign.
  size_t i = *at;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  const size_t first_digit = i;
  int64_t magnitude = 0;
  while (i < text.size() && IsAsciiDigit(text[i])) {
    // Digits past the limit are still consumed but no longer added, so the magnitude stops at
    // 21474836479 at most and cannot overflow 64 bits; the clamp below then brings it to 32 bits.
    if (magnitude <= INT32_MAX) magnitude = magnitude * 10 + (text[i] - u'0');
    ++i;
  }
  if (i == first_digit) return false;
  if (negative) magnitude = -magnitude;
  *value = static_cast<int32_t>(magnitude < INT32_MIN ? INT32_MIN : magnitude > INT32_MAX ? INT32_MAX : magnitude);
  *at = i;
  return true;
}

}  // namespace

FontFaceLookup::~FontFaceLookup() = default;

int32_t LookupAttributeKeyword(std::u16string_view text) noexcept {
  // Find is given the text's length, so name[i] stays within the name. Only the text is folded,
  // because the table is stored in upper case.
  const AttributeKeywordRow* row = kAttributeKeywords.Find(text.size(), [&](const char* name) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (AsciiUpper(text[i]) != static_cast<unsigned char>(name[i])) return false;
    }
    return true;
  });
  return row ? row->code : 0;
}

int32_t ParseLoopCount(std::u16string_view text) noexcept {
  if (text.empty() || LookupAttributeKeyword(text) == LookupAttributeKeyword(u"INFINITE")) return LOOP_INFINITE;
  size_t at = 0;
  int32_t value = 0;
  // No white space is skipped: "3 times" gives 3, "-1" gives -1 and " 3" gives 0.
  return ReadSignedDecimal(text, &at, &value) ? value : 0;
}

bool ParseDecimalAttribute(std::u16string_view text, int32_t* value) noexcept {
  if (text.empty() || text.size() > 19) return false;
  size_t at = 0;
  int32_t read = 0;
  if (!ReadSignedDecimal(text, &at, &read) || at != text.size()) return false;
  *value = read;
  return true;
}

// The caller vouches for count characters. With count up to 7 the value stays below 2^28, so it
// neither overflows nor gets mistaken for the strict -1; the colour code passes 2.
int32_t ParseHexNumber(const uni_char* text, int32_t count, bool strict) noexcept {
  int32_t value = 0;
  for (int32_t i = 0; i < count; ++i) {
    int digit = HexDigitValue(text[i]);
    if (digit < 0) {
      if (strict) return -1;
      digit = 0;
    }
    value = value * 16 + digit;
  }
  return value;
}

int32_t ParseColorValue(std::u16string_view text, bool short_form, bool names, bool strict) noexcept {
  size_t at = 0;
  if (names && !text.empty() && text[0] == u'#') {
    ++at;
    names = false;
  }
  while (at < text.size() && IsSpace(text[at])) ++at;
  // A word that is no colour keyword is not refused here: it goes on to be read as hexadecimal
  // digits, as "abc" must be.
  if (names && at < text.size() && IsLetter(text[at])) {
    const int32_t named = LookupColorKeyword(text.substr(at));
    if (named != -1) return named;
  }
  uni_char digits[6] = {u'0', u'0', u'0', u'0', u'0', u'0'};
  int collected = 0;
  // White space between digits is skipped, characters after the sixth are ignored, and a character
  // that is no digit is collected too, for ParseHexNumber to judge. Places left unfilled stay '0',
  // so a non-strict "f" reads as f00000.
  for (; at < text.size() && collected < 6; ++at) {
    if (!IsSpace(text[at])) digits[collected++] = text[at];
  }
  if (collected >= 3 && collected <= 5) {
    // Three digits double with short_form, "abc" to aabbcc, and are otherwise padded, to 0a0b0c.
    // With four or five, short_form drops what follows the third, while without it the zeros on
    // the right complete them, "abcd" to abcd00.
    if (short_form) {
      const uni_char r = digits[0], g = digits[1], b = digits[2];
      const uni_char doubled[6] = {r, r, g, g, b, b};
      for (int i = 0; i < 6; ++i) digits[i] = doubled[i];
    } else if (collected == 3) {
      const uni_char r = digits[0], g = digits[1], b = digits[2];
      const uni_char low[6] = {u'0', r, u'0', g, u'0', b};
      for (int i = 0; i < 6; ++i) digits[i] = low[i];
    }
  } else if (collected < 3 && strict) {
    return -1;
  }
  // The red pair is strict with short_form as well: "xyz" then gives -1, while a non-strict "ayz"
  // gives red 0xAA with the other two read as 0.
  const int32_t red = ParseHexNumber(digits, 2, short_form || strict);
  const int32_t green = ParseHexNumber(digits + 2, 2, strict);
  const int32_t blue = ParseHexNumber(digits + 4, 2, strict);
  if (red < 0 || green < 0 || blue < 0) return -1;
  // Red is the lowest byte: "112233" gives 0x00332211.
  return red | (green << 8) | (blue << 16);
}

void SetFontFaceLookup(FontFaceLookup* lookup) noexcept { g_font_faces = lookup; }

int32_t FontNumberByName(std::u16string_view face) noexcept {
  if (g_font_faces == nullptr) return 1;
  const int32_t number = g_font_faces->GetFontNumberByName(face);
  return number < 0 ? 0 : number > 32767 ? 32767 : number;
}

int32_t FirstKnownFontFace(std::u16string_view list) noexcept {
  if (g_font_faces == nullptr) return -1;
  list = list.substr(0, MAX_FACE_LIST);
  while (!list.empty()) {
    const size_t comma = list.find(u',');
    std::u16string_view item = list.substr(0, comma);
    list = comma == std::u16string_view::npos ? std::u16string_view() : list.substr(comma + 1);
    while (!item.empty() && IsSpace(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsSpace(item.back())) item.remove_suffix(1);
    if (item.empty()) continue;
    const int32_t number = g_font_faces->GetFontNumber(item);
    if (number >= 0 && g_font_faces->IsUsable(number)) return number;
  }
  return -1;
}

bool IsBlankText(std::u16string_view text) noexcept {
  for (uni_char c : text) {
    if (c != u' ' && c >= 32 && UniCharClass(c) != UNI_CLASS_CC) return false;
  }
  return true;
}

// Leading and trailing runs are kept as one character too, so "  a  b " becomes " a b "; a caller
// that wants trimmed ends trims first, as DupCollapsedText does.
int32_t CollapseWhiteSpace(std::u16string_view text, uni_char* destination, bool keep) noexcept {
  int32_t written = 0;
  for (size_t i = 0; i < text.size();) {
    if (IsSpace(text[i])) {
      destination[written++] = keep ? text[i] : u' ';
      while (i < text.size() && IsSpace(text[i])) ++i;
    } else {
      destination[written++] = text[i++];
    }
  }
  destination[written] = 0;
  return written;
}

void CollapseWhiteSpaceInPlace(uni_char* text) noexcept {
  const uni_char* read = text;
  uni_char* write = text;
  while (*read && IsSpace(*read)) ++read;
  while (*read) {
    if (IsSpace(*read)) {
      while (*read && IsSpace(*read)) ++read;
      // A run is written only once text is known to follow it, which is what drops the trailing
      // space.
      if (*read) *write++ = u' ';
    } else {
      *write++ = *read++;
    }
  }
  *write = 0;
}

void RemoveTabs(uni_char* text) noexcept {
  uni_char* write = text;
  for (const uni_char* read = text; *read; ++read) {
    if (*read != u'\t') *write++ = *read;
  }
  *write = 0;
}

void NormalizeAttributeText(uni_char* text, int32_t* length) noexcept {
  auto trimmed = [](uni_char c) { return IsSpace(c) || c == u'\t' || c == u'\n' || c == u'\r'; };
  int32_t start = 0;
  int32_t end = *length;
  while (start < end && trimmed(text[start])) ++start;
  while (end > start && trimmed(text[end - 1])) --end;
  int32_t written = 0;
  for (int32_t i = start; i < end; ++i) {
    const uni_char c = text[i];
    // A line break of carriage return and line feed thus becomes one space, while a lone line feed
    // joins its neighbours: "a\nb" gives "ab".
    if (c == u'\n') continue;
    text[written++] = c == u'\r' || c == u'\t' ? u' ' : c;
  }
  text[written] = 0;
  *length = written;
}

Own<uni_char[]> DupCollapsedText(std::u16string_view text, bool collapse) {
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(text.size() + 1);
  if (!copy) return copy;
  if (!collapse) {
    for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
    copy[text.size()] = 0;
    return copy;
  }
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  CollapseWhiteSpace(text, copy.get(), false);
  return copy;
}

uni_char LookupEntity(std::u16string_view name) noexcept {
  const EntityRow* row = kEntities.Find(name.size(), [&](const char* stored) {
    for (size_t i = 0; i < name.size(); ++i) {
      if (name[i] != static_cast<unsigned char>(stored[i])) return false;
    }
    return true;
  });
  return row ? row->character : 0;
}

// A reference is read whole before its character is written, and yields fewer units than it took:
// "&#x10000" is 8 units and writes 2. That is what lets one buffer serve for both. "a&lt;b" comes
// out as "a<b", length 3.
int32_t DecodeCharacterReferences(uni_char* text, int32_t count, CharacterReferenceFlags flags) noexcept {
  int32_t read = 0;
  int32_t write = 0;
  const uni_char* windows_1252 = nullptr;
  bool windows_1252_asked = false;
  while (read < count) {
    if (text[read] != u'&') {
      text[write++] = text[read++];
      continue;
    }
    // The reference's character and where the text after it starts; none
    // leaves the '&' to be copied.
    uint32_t character = 0;
    int32_t next = read + 1;
    bool numeric = false;
    if (next < count && text[next] == u'#') {
      const bool hex = next + 1 < count && (text[next + 1] == u'x' || text[next + 1] == u'X');
      int32_t digit_at = next + (hex ? 2 : 1);
      // Without a digit, as in "&#;" or "&#x;", nothing is decoded and the text stays as written.
      if (digit_at < count && (hex ? HexDigitValue(text[digit_at]) >= 0 : IsAsciiDigit(text[digit_at]))) {
        numeric = true;
        uint32_t value = 0;
        for (; digit_at < count; ++digit_at) {
          const int digit = hex ? HexDigitValue(text[digit_at]) : (IsAsciiDigit(text[digit_at]) ? text[digit_at] - u'0' : -1);
          if (digit < 0) break;
          // Saturates one past the last code point, however long the run.
          value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
          // Holding value at 0x110000 keeps the next multiplication by 16 well inside 32 bits.
          if (value > LAST_CODE_POINT) value = LAST_CODE_POINT + 1;
        }
        if (digit_at < count && text[digit_at] == u';') ++digit_at;
        // Zero also becomes the replacement character, because character 0 means further down that
        // no reference was found.
        character = value == 0 || value > LAST_CODE_POINT ? REPLACEMENT : value;
        next = digit_at;
      }
    } else {
      int32_t name_end = next;
      while (name_end < count && IsAsciiAlnum(text[name_end])) ++name_end;
      // The whole run of letters and digits is the name; there is no match on a leading part, so
      // "&ltx" asks for "ltx" and not "lt".
      const uni_char named = LookupEntity(std::u16string_view(text + next, name_end - next));
      if (named != 0) {
        // A missing semicolon is forgiven for the four markup characters and, unless
        // strict_latin1, for characters below 256; one such as 0x20AC needs it.
        if (name_end < count && text[name_end] == u';') {
          character = named;
          next = name_end + 1;
        } else if (named == u'<' || named == u'>' || named == u'&' || named == u'"' ||
                   (!flags.strict_latin1 && named < 256)) {
          character = named;
          next = name_end;
        }
      }
    }
    if (character == 0 || (character == u'\t' && flags.keep_tab)) {
      text[write++] = text[read++];
      continue;
    }
    if (character == 0xA0 && flags.no_break_space_as_space) character = u' ';
    // Pages write numbers 128 to 159 meaning Windows-1252, so "&#128;" becomes the euro sign. The
    // table is asked for at the first such number, once per call, and null gives the replacement
    // character.
    if (numeric && character >= 128 && character <= 159) {
      if (!windows_1252_asked) {
        windows_1252 = GetWindows1252Table();
        windows_1252_asked = true;
      }
      character = windows_1252 ? windows_1252[character - 128] : REPLACEMENT;
    }
    // Beyond 16 bits a surrogate pair is written: 0x1F600 less 0x10000 is 0xF600, giving 0xD83D
    // and 0xDE00.
    if (character > 0xFFFF) {
      character -= 0x10000;
      text[write++] = static_cast<uni_char>(0xD800 | (character >> 10));
      text[write++] = static_cast<uni_char>(0xDC00 | (character & 0x3FF));
    } else {
      text[write++] = static_cast<uni_char>(character);
    }
    read = next;
  }
  if (write < count) text[write] = 0;
  return write;
}

int32_t DecodeCharacterReferencesZ(uni_char* text, CharacterReferenceFlags flags) noexcept {
  int32_t count = 0;
  while (text[count]) ++count;
  const int32_t length = DecodeCharacterReferences(text, count, flags);
  text[length] = 0;
  return length;
}

Status DecodeAttributeReferences(std::u16string_view value, Own<uni_char[]>* decoded, int32_t* decoded_length) {
  if (value.find(u'&') == std::u16string_view::npos) return ATTRIBUTE_REFERENCES_NONE;
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(value.size() + 1);
  if (!copy) return STATUS_NO_MEMORY;
  for (size_t i = 0; i < value.size(); ++i) copy[i] = value[i];
  copy[value.size()] = 0;
  *decoded_length = DecodeCharacterReferences(copy.get(), static_cast<int32_t>(value.size()));
  *decoded = std::move(copy);
  return ATTRIBUTE_REFERENCES_DECODED;
}

bool IsInlineElementType(int32_t element_type, bool scripts_run) noexcept {
  // Text, text group, comment, processing instruction, doctype and the two
  // node types after them.
  if (element_type >= 128 && element_type <= 134) return true;
  if (element_type == MARKUP_UNKNOWN_ELEMENT) return true;
  if (element_type == HTML_ELEMENT_NOSCRIPT) return scripts_run;
  static const std::bitset<512> inline_elements = [] {
    std::bitset<512> set;
    for (const char* name : {"a", "i", "b", "u", "s", "br", "em", "tt", "img", "kbd", "var", "map", "wbr", "big",
                             "dfn", "sub", "sup", "del", "ins", "font", "area", "nobr", "cite", "code", "samp",
                             "span", "input", "small", "embed", "label", "canvas", "strike", "strong", "select",
                             "option", "script", "keygen", "noembed", "textarea", "optgroup"}) {
      // A name added here needs a tag code below 512: set() throws beyond that, and in a noexcept
      // function the program would end.
      set.set(static_cast<size_t>(LookupHtmlTagCode(name)));
    }
    return set;
  }();
  return element_type >= 0 && element_type < 512 && inline_elements.test(static_cast<size_t>(element_type));
}

char HexDigitHighUpper(uint8_t byte) noexcept { return HexDigitChar(byte >> 4, true); }
char HexDigitLowUpper(uint8_t byte) noexcept { return HexDigitChar(byte & 15, true); }
bool IsHexDigit(uni_char c) noexcept { return HexDigitValue(c) >= 0; }
