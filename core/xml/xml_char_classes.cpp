/*
 * Sorts code points into the classes of XML 1.0 and 1.1 and checks whole names against them. Code
 * points below 0x80 are looked up in a 128-entry bit table built at compile time; higher ones go
 * through range tables or plain comparisons. The name checks first turn a negative length into a
 * measured one, then read the UTF-16 text one code point at a time and stop at the first that
 * fails.
 */
#include "core/xml/xml_char_classes.h"

#include <cstddef>

#include "core/base/strings/uni_cstring.h"

namespace {

#include "core/xml/generated/xml_char_ranges.inc"

// One bit per class, so a single table byte answers several tests: 'A' holds 0x02, 0x04, 0x08,
// 0x20, 0x40 and 0x80, together 0xEE. All eight bits are taken, so another class needs a wider
// type.
constexpr uint8_t ASCII_WHITESPACE = 0x01;
constexpr uint8_t ASCII_NAME_START = 0x02;
constexpr uint8_t ASCII_NAME = 0x04;
constexpr uint8_t ASCII_HEX_DIGIT = 0x08;
constexpr uint8_t ASCII_DIGIT = 0x10;
constexpr uint8_t ASCII_CHAR10 = 0x20;
constexpr uint8_t ASCII_CHAR11 = 0x40;
constexpr uint8_t ASCII_UNRESTRICTED = 0x80;

struct AsciiTable {
  uint8_t bits[128];
};

constexpr AsciiTable MakeAsciiTable() {
  AsciiTable table{};
  for (int c = 0; c < 128; ++c) {
    uint8_t b = 0;
    bool white = c == '\t' || c == '\n' || c == '\r' || c == ' ';
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (white) b |= ASCII_WHITESPACE;
    if (letter || c == ':' || c == '_') b |= ASCII_NAME_START | ASCII_NAME;
    if (digit || c == '-' || c == '.') b |= ASCII_NAME;
    if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) b |= ASCII_HEX_DIGIT;
    if (digit) b |= ASCII_DIGIT;
    if (white || c >= 0x20) b |= ASCII_CHAR10;
    // XML 1.1 refuses only U+0000 here. Controls such as 0x01 pass as Char but miss
    // ASCII_UNRESTRICTED below, as does 0x7F.
    if (c >= 1) b |= ASCII_CHAR11;
    if (white || (c >= 0x20 && c <= 0x7E)) b |= ASCII_UNRESTRICTED;
    table.bits[c] = b;
  }
  return table;
}

constexpr AsciiTable ASCII = MakeAsciiTable();

// Inclusive pairs in ascending order, as the binary search requires. Gaps count: 0x00D7 lies
// between 0x00D6 and 0x00D8 and so cannot start a name.
constexpr uint16_t XML11_NAME_START_RANGES[] = {
    0x00C0, 0x00D6, 0x00D8, 0x00F6, 0x00F8, 0x02FF, 0x0370, 0x037D, 0x037F, 0x1FFF, 0x200C,
    0x200D, 0x2070, 0x218F, 0x2C00, 0x2FEF, 0x3001, 0xD7FF, 0xF900, 0xFDCF, 0xFDF0, 0xFFFD,
};

// Binary search over {first, last} pairs.
template <size_t N>
bool InRanges(const uint16_t (&table)[N], uint32_t c) {
  static_assert(N % 2 == 0);
  int low = 0;
  int high = static_cast<int>(N) - 2;
  while (low <= high) {
    // Clearing the low bit lands on the first value of a pair: low 6 and high 8 give 7, which
    // becomes 6.
    int middle = ((low + high) / 2) & ~1;
    if (c < table[middle]) {
      high = middle - 2;
    } else if (c > table[middle + 1]) {
      low = middle + 2;
    } else {
      return true;
    }
  }
  return false;
}

// Expects c to be 0x80 or more. Above 0xFFFF everything up to 0xEFFFF passes, so 0xF0000 is a Char
// but not a name start.
bool IsXml11NameStartAbove7F(uint32_t c) {
  if (c <= 0xFFFF) return InRanges(XML11_NAME_START_RANGES, c);
  return c <= 0xEFFFF;
}

// Null text counts as empty whatever length was passed.
int MeasuredLength(const uni_char* text, int length) {
  if (!text) return 0;
  return length < 0 ? static_cast<int>(UniStrLen(text)) : length;
}

// Calls test(code point, offset of its first unit) for each code point until
// the test answers false.
template <class Test>
bool EveryCodePoint(const uni_char* text, int length, Test test) {
  int remaining = length;
  const uni_char* p = text;
  while (remaining > 0) {
    // Taken before the call, because XmlReadCodePoint moves p.
    int offset = static_cast<int>(p - text);
    if (!test(XmlReadCodePoint(&p, &remaining), offset)) return false;
  }
  return true;
}

}  // namespace

bool XmlIsWhitespace(uint32_t c) noexcept { return c < 0x80 && (ASCII.bits[c] & ASCII_WHITESPACE); }

bool XmlIsWhitespaceOrLineEnd(int version, uint32_t c) noexcept {
  return XmlIsWhitespace(c) || (version == XML_VERSION_11 && (c == 0x85 || c == 0x2028));
}

bool XmlIsNameStartChar(int version, uint32_t c) noexcept {
  if (c < 0x80) return ASCII.bits[c] & ASCII_NAME_START;
  if (version == XML_VERSION_11) return IsXml11NameStartAbove7F(c);
  // The ranges are 16-bit values, so in XML 1.0 no code point above 0xFFFF is a letter.
  return c <= 0xFFFF && InRanges(XML10_LETTER_RANGES, c);
}

bool XmlIsNameChar(int version, uint32_t c) noexcept {
  if (c < 0x80) return ASCII.bits[c] & ASCII_NAME;
  if (version == XML_VERSION_11) {
    return IsXml11NameStartAbove7F(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
  }
  return c <= 0xFFFF && (InRanges(XML10_LETTER_RANGES, c) || InRanges(XML10_NAME_EXTRA_RANGES, c));
}

bool XmlIsDecimalDigit(uint32_t c) noexcept { return c < 0x80 && (ASCII.bits[c] & ASCII_DIGIT); }
bool XmlIsHexDigit(uint32_t c) noexcept { return c < 0x80 && (ASCII.bits[c] & ASCII_HEX_DIGIT); }

bool XmlIsChar10(uint32_t c) noexcept {
  if (c < 0x80) return ASCII.bits[c] & ASCII_CHAR10;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool XmlIsChar11(uint32_t c) noexcept {
  if (c < 0x80) return ASCII.bits[c] & ASCII_CHAR11;
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool XmlIsChar(int version, uint32_t c) noexcept {
  return version == XML_VERSION_11 ? XmlIsChar11(c) : XmlIsChar10(c);
}

// U+0000 also counts as restricted, since it lacks the unrestricted bit. 0x85 is left out of the
// upper ranges.
bool XmlIsRestrictedChar(uint32_t c) noexcept {
  if (c < 0x80) return !(ASCII.bits[c] & ASCII_UNRESTRICTED);
  return (c >= 0x80 && c <= 0x84) || (c >= 0x86 && c <= 0x9F);
}

bool XmlIsUnrestrictedChar11(uint32_t c) noexcept {
  if (c < 0x80) return ASCII.bits[c] & ASCII_UNRESTRICTED;
  return XmlIsChar11(c) && !XmlIsRestrictedChar(c);
}

// Needs at least one unit remaining, as the first is read unchecked. The pair 0xD83D 0xDE00 gives
// 0x10000 + 0xF400 + 0x200 = 0x1F600.
uint32_t XmlReadCodePoint(const uni_char** text, int* remaining) noexcept {
  const uni_char* p = *text;
  uint32_t c = p[0];
  if (c >= 0xD800 && c <= 0xDBFF && *remaining >= 2 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
    *text = p + 2;
    *remaining -= 2;
    return 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
  }
  *text = p + 1;
  *remaining -= 1;
  return c;
}

bool XmlIsValidName(int version, const uni_char* text, int length) noexcept {
  length = MeasuredLength(text, length);
  if (length == 0) return false;
  return EveryCodePoint(text, length, [version](uint32_t c, int offset) {
    return offset == 0 ? XmlIsNameStartChar(version, c) : XmlIsNameChar(version, c);
  });
}

bool XmlIsValidNmtoken(int version, const uni_char* text, int length) noexcept {
  length = MeasuredLength(text, length);
  if (length == 0) return false;
  return EveryCodePoint(text, length, [version](uint32_t c, int) { return XmlIsNameChar(version, c); });
}

bool XmlIsValidNCName(int version, const uni_char* text, int length) noexcept {
  length = MeasuredLength(text, length);
  if (!XmlIsValidName(version, text, length)) return false;
  // Looking at single units is enough, since a surrogate never equals ':'.
  for (int i = 0; i < length; ++i) {
    if (text[i] == ':') return false;
  }
  return true;
}

bool XmlIsValidQualifiedName(int version, const uni_char* text, int length) noexcept {
  length = MeasuredLength(text, length);
  if (!XmlIsValidName(version, text, length)) return false;
  // XmlIsValidName has already refused empty text, so the last unit exists. With "a:b" the count
  // below is 1 and passes; "a:b:c" gives 2 and fails.
  if (text[0] == ':' || text[length - 1] == ':') return false;
  int colons = 0;
  for (int i = 0; i < length; ++i) colons += text[i] == ':';
  return colons <= 1;
}

bool XmlIsAllWhitespace(const uni_char* text, int length) noexcept {
  length = MeasuredLength(text, length);
  for (int i = 0; i < length; ++i) {
    if (!XmlIsWhitespace(text[i])) return false;
  }
  return true;
}
