/*
 * Checks the XML character classes, the code point reader, the name validators and the stop
 * searches against expectations worked out in the tests themselves. The range tables restate the
 * XML 1.1 name rules and the character rules of both versions, and one test compares them with the
 * predicates for every code point. XML 1.0 names have no such table here and are sampled at chosen
 * points instead. The stop searches are run over short texts with one odd unit moved through each
 * position, so that a result depending on alignment or run length shows up.
 */
#include "core/xml/xml_char_classes.h"

#include "core/xml/xml_scan_ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Both ends of a range are included, so a single character is written as a pair of equal ends,
// such as 0xB7 to 0xB7. A code point in no range, such as a surrogate, gives false.
bool In(const Ranges& ranges, uint32_t c) {
  for (const auto& [first, last] : ranges) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

// The productions of the XML 1.1 Recommendation, written as it gives them.
const Ranges XML11_NAME_START = {{':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},
                                 {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
                                 {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
                                 {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
// What may continue a name but not begin one. The test joins these with the start ranges, so this
// list alone is not the full set of name characters.
const Ranges XML11_NAME_MORE = {{'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};
const Ranges XML11_CHAR = {{0x1, 0xD7FF}, {0xE000, 0xFFFD}, {0x10000, 0x10FFFF}};
const Ranges XML11_RESTRICTED = {{0x1, 0x8}, {0xB, 0xC}, {0xE, 0x1F}, {0x7F, 0x84}, {0x86, 0x9F}};
const Ranges XML10_CHAR = {{0x9, 0xA}, {0xD, 0xD}, {0x20, 0xD7FF}, {0xE000, 0xFFFD}, {0x10000, 0x10FFFF}};

TEST(XmlCharClassesTest, Xml11AndCharTestsHoldForEveryCodePoint) {
  // The sweep takes in the surrogates 0xD800 to 0xDFFF, which the tables leave out. ASSERT ends
  // the test at the first mismatch, where EXPECT could report over a million.
  for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
    bool start = In(XML11_NAME_START, c);
    ASSERT_EQ(XmlIsNameStartChar(XML_VERSION_11, c), start) << std::hex << c;
    ASSERT_EQ(XmlIsNameChar(XML_VERSION_11, c), start || In(XML11_NAME_MORE, c)) << std::hex << c;
    ASSERT_EQ(XmlIsChar11(c), In(XML11_CHAR, c)) << std::hex << c;
    ASSERT_EQ(XmlIsChar10(c), In(XML10_CHAR, c)) << std::hex << c;
    ASSERT_EQ(XmlIsChar(XML_VERSION_10, c), XmlIsChar10(c));
    ASSERT_EQ(XmlIsChar(XML_VERSION_11, c), XmlIsChar11(c));
    // U+0000 is neither a Char nor restricted in XML 1.1.
    bool restricted = In(XML11_RESTRICTED, c) || c == 0;
    ASSERT_EQ(XmlIsRestrictedChar(c), restricted) << std::hex << c;
    // 0x85 lies between the restricted ranges that end at 0x84 and begin at 0x86, so it is a Char
    // and unrestricted. U+0000 fails on both counts.
    ASSERT_EQ(XmlIsUnrestrictedChar11(c), In(XML11_CHAR, c) && !restricted) << std::hex << c;
  }
}

TEST(XmlCharClassesTest, Xml10NamesAreTheAppendixLettersAndExtras) {
  struct Case {
    uint32_t c;
    bool start;
    bool name;
  };
  // Neighbours on either side of a boundary are paired where a wrong range end would show: 0xD6
  // and 0xD7, 0x9FA5 and 0x9FA6, 0xD7A3 and 0xD7A4. Entries with start false and name true may
  // only follow another character.
  const Case cases[] = {
      {'a', true, true},     {':', true, true},     {'_', true, true},     {'-', false, true},
      {'7', false, true},    {'.', false, true},    {' ', false, false},   {0xB7, false, true},
      {0xC0, true, true},    {0xD6, true, true},    {0xD7, false, false},  {0xE9, true, true},
      {0x0131, true, true},  {0x0132, false, false}, {0x0300, false, true}, {0x0660, false, true},
      {0x3005, false, true}, {0x3007, true, true},  {0x3099, false, true}, {0x309A, false, true},
      {0x30FE, false, true}, {0x4E00, true, true},  {0x9FA5, true, true},  {0x9FA6, false, false},
      {0xAC00, true, true},  {0xD7A3, true, true},  {0xD7A4, false, false}, {0xFFFD, false, false},
      {0x10000, false, false}, {0xF0000, false, false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(XmlIsNameStartChar(XML_VERSION_10, test.c), test.start) << std::hex << test.c;
    EXPECT_EQ(XmlIsNameChar(XML_VERSION_10, test.c), test.name) << std::hex << test.c;
  }
  // The version decides: 0x10000 is refused in the 1.0 table above yet starts a name in 1.1, while
  // 0xF0000 lies past the last 1.1 range, which ends at 0xEFFFF.
  EXPECT_TRUE(XmlIsNameStartChar(XML_VERSION_11, 0xE9));
  EXPECT_TRUE(XmlIsNameStartChar(XML_VERSION_11, 0x10000));
  EXPECT_FALSE(XmlIsNameChar(XML_VERSION_11, 0xF0000));
}

TEST(XmlCharClassesTest, SpaceAndDigits) {
  // The bound reaches beyond 0x2028, the higher of the two line ends that only XML 1.1 adds; 0x85
  // is the other.
  for (uint32_t c = 0; c < 0x3000; ++c) {
    bool white = c == 0x9 || c == 0xA || c == 0xD || c == 0x20;
    EXPECT_EQ(XmlIsWhitespace(c), white);
    EXPECT_EQ(XmlIsWhitespaceOrLineEnd(XML_VERSION_10, c), white);
    EXPECT_EQ(XmlIsWhitespaceOrLineEnd(XML_VERSION_11, c), white || c == 0x85 || c == 0x2028);
    bool digit = c >= '0' && c <= '9';
    EXPECT_EQ(XmlIsDecimalDigit(c), digit);
    EXPECT_EQ(XmlIsHexDigit(c), digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
  }
}

TEST(XmlCharClassesTest, ReadCodePointKeepsLoneSurrogates) {
  struct Case {
    std::u16string text;
    std::vector<uint32_t> points;
  };
  // A high surrogate at the end, one followed by an ordinary letter, and a pair in the wrong order
  // each come back as the separate units they are.
  const Case cases[] = {
      {u"a\U0001F600b", {'a', 0x1F600, 'b'}},
      {std::u16string(1, 0xD83D), {0xD83D}},
      {std::u16string{0xD83D, u'x'}, {0xD83D, 'x'}},
      {std::u16string{0xDE00, 0xD83D}, {0xDE00, 0xD83D}},
  };
  for (const Case& test : cases) {
    // The reader moves the pointer and lowers the count by the units it took, which is what ends
    // the loop. The first case has four units but three points, as its pair takes two off the
    // count in one call.
    const uni_char* p = test.text.data();
    int remaining = static_cast<int>(test.text.size());
    std::vector<uint32_t> points;
    while (remaining > 0) points.push_back(XmlReadCodePoint(&p, &remaining));
    EXPECT_EQ(points, test.points);
    EXPECT_EQ(p, test.text.data() + test.text.size());
    EXPECT_EQ(remaining, 0);
  }
  // A pair cut by the end of the counted text is not joined.
  const std::u16string pair = u"\U0001F600";
  const uni_char* p = pair.data();
  int remaining = 1;
  EXPECT_EQ(XmlReadCodePoint(&p, &remaining), 0xD83Du);
  EXPECT_EQ(remaining, 0);
  EXPECT_FALSE(XmlIsChar10(0xD83D));
}

TEST(XmlCharClassesTest, NameValidity) {
  struct Case {
    const char16_t* text;
    bool name, nmtoken, ncname, qname;
  };
  // An Nmtoken has no rule for its first character, so "1a" and "-" pass only there. A qualified
  // name allows one colon with a name on both sides, an NCName none, while a plain name treats
  // colons as ordinary characters.
  const Case cases[] = {
      {u"ab", true, true, true, true},
      {u"a:b", true, true, false, true},
      {u"a:", true, true, false, false},
      {u":a", true, true, false, false},
      {u"a:b:c", true, true, false, false},
      {u"1a", false, true, false, false},
      {u"-", false, true, false, false},
      {u"", false, false, false, false},
      {u"a b", false, false, false, false},
      {u"\u00E9t\u00E9", true, true, true, true},
      {u"a\U00010000", false, false, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::u16string(test.text).size());
    // The length -1 stands for text that runs to its terminating null.
    EXPECT_EQ(XmlIsValidName(XML_VERSION_10, test.text, -1), test.name);
    EXPECT_EQ(XmlIsValidNmtoken(XML_VERSION_10, test.text, -1), test.nmtoken);
    EXPECT_EQ(XmlIsValidNCName(XML_VERSION_10, test.text, -1), test.ncname);
    EXPECT_EQ(XmlIsValidQualifiedName(XML_VERSION_10, test.text, -1), test.qname);
  }
  // A supplementary code point is read as one character in XML 1.1.
  EXPECT_TRUE(XmlIsValidName(XML_VERSION_11, u"a\U00010000", -1));
  // The given length bounds the text.
  EXPECT_TRUE(XmlIsValidName(XML_VERSION_10, u"ab cd", 2));
  EXPECT_TRUE(XmlIsAllWhitespace(u"", -1));
  EXPECT_TRUE(XmlIsAllWhitespace(u" \t\r\n", -1));
  // The no-break space U+00A0 is not XML white space.
  EXPECT_FALSE(XmlIsAllWhitespace(u" \u00A0", -1));
  EXPECT_TRUE(XmlIsAllWhitespace(u"  x", 2));
}

TEST(XmlCharClassesTest, QuotedAndTextStopsAreTheFirstUnitsTheScansCannotStepOver) {
  // One unit of each kind at every place in runs that end at, inside and past
  // a vector's width, searched from the start and from one in; for XML 1.0
  // text also with a line feed just before and just after it.
  for (uni_char unit : {u'a', u' ', u'~', u'\x1F', u'\x7F', u'\t', u'\n', u'\r', u'"', u'\'', u'&', u'<', u']', u'>',
                        u'\x80', u'\u00E9', u'\xD7FF', u'\xD800', u'\xE000', u'\xFFFF', u'\x2020', u'\x3C00'}) {
    // The expected answers come from the same ASCII classes that the scans are named after. 0x2020
    // and 0x3C00 are made of bytes that equal a space and '<', so a search comparing bytes instead
    // of whole units would stop wrongly.
    bool stops = !XmlScanAsciiIs(unit, XML_ASCII_PLAIN_UNQUOTED);
    // A tab ends the text search whatever its class says.
    bool text_stops = unit == u'\t' || !XmlScanAsciiIs(unit, XML_ASCII_TEXT_IN_LINE);
    // Spelled out by hand: tab and line feed are passed over, '>' does not stop, and every unit
    // from 0xD800 up does, including 0xE000, which is no surrogate.
    bool text10_stops = (unit < 0x20 && unit != u'\t' && unit != u'\n') || unit == u'<' || unit == u'&' ||
                        unit == u']' || unit >= 0xD800;
    for (int32_t length : {1, 7, 8, 9, 16, 17, 25}) {
      for (int32_t at = 0; at < length; ++at) {
        std::u16string text(static_cast<size_t>(length), u'x');
        text[static_cast<size_t>(at)] = unit;
        for (int32_t from : {0, 1}) {
          // A search that begins after the unit could not find it.
          if (from > at) continue;
          SCOPED_TRACE(testing::Message() << "unit " << int(unit) << " at " << at << " of " << length << " from " << from);
          EXPECT_EQ(XmlFindQuotedStop(text.data(), from, length), stops ? at : length);
          EXPECT_EQ(XmlFindTextStop(text.data(), from, length), text_stops ? at : length);
          if (unit != u'x') {
            EXPECT_EQ(XmlFindUnit(text.data(), from, length, unit), at);
          }
          // Line feeds just before and after it, and at the start: those
          // before the answer are counted, the last one's place kept.
          for (int32_t feed : {at - 1, at + 1}) {
            // A line feed as the unit is left to the plain run below, and feeds outside the
            // searched part would not be seen.
            if (unit == u'\n' || feed < from || feed >= length) continue;
            std::u16string fed = text;
            fed[static_cast<size_t>(feed)] = u'\n';
            // The unit keeps its place when it is also the first one searched. With '<' at 3, from
            // 0 and a feed at 2, feeds stand at 0 and 2, so the count is 2 and the last place 2;
            // with the feed at 4 it lies past the stop, leaving 1 and 0.
            fed[static_cast<size_t>(from)] = from == at ? unit : u'\n';
            int32_t feeds = 0;
            int32_t last_feed = -1;
            const int32_t found = XmlFindText10Stop(fed.data(), from, length, &feeds, &last_feed);
            EXPECT_EQ(found, text10_stops ? at : length) << "feed at " << feed;
            int32_t expected = 0;
            int32_t expected_last = -1;
            for (int32_t i = from; i < found; ++i) {
              if (fed[static_cast<size_t>(i)] != u'\n') continue;
              ++expected;
              expected_last = i;
            }
            EXPECT_EQ(feeds, expected) << "feed at " << feed;
            EXPECT_EQ(last_feed, expected_last) << "feed at " << feed;
          }
          int32_t feeds = 0;
          int32_t last_feed = -1;
          // Here the unit itself is the only possible line feed. It does not stop the search, so
          // the answer is the whole length with one feed counted; otherwise the count stays 0 and
          // the place keeps its initial -1.
          EXPECT_EQ(XmlFindText10Stop(text.data(), from, length, &feeds, &last_feed), text10_stops ? at : length);
          EXPECT_EQ(feeds, unit == u'\n' ? 1 : 0);
          EXPECT_EQ(last_feed, unit == u'\n' ? at : -1);
        }
      }
    }
  }
}

}  // namespace
