/*
 * Compares the character class and simple case lookups for 16-bit units with hand-picked values
 * and with the generated tables themselves. The hand-picked lists pin down results a reader can
 * check, and the loops over the tables cover run edges and the neighbours of mapped units, where a
 * search can be off by one. The last case converts a whole string in place.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/base/unicode/uni_case.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/base/unicode/unicode_tables.h"

namespace {

struct ClassCase {
  uni_char c;
  int expected;
};

TEST(UniCharClassTest, RangeEdgesAndEveryClass) {
  // Many entries sit on either side of a class change, such as 0008 and 0009 or D7A3 and D7A4. Tab
  // to carriage return answer as white space rather than as control characters, while U+0085 stays
  // a control character.
  const ClassCase cases[] = {
      {0x0000, UNI_CLASS_CC}, {0x0008, UNI_CLASS_CC}, {0x0009, UNI_CLASS_ZS}, {0x000D, UNI_CLASS_ZS},
      {0x000E, UNI_CLASS_CC}, {0x001F, UNI_CLASS_CC}, {0x0020, UNI_CLASS_ZS}, {0x0021, UNI_CLASS_PO},
      {0x002B, UNI_CLASS_SM}, {0x002D, UNI_CLASS_PD}, {0x0024, UNI_CLASS_SC}, {0x0030, UNI_CLASS_ND},
      {0x0039, UNI_CLASS_ND}, {0x0041, UNI_CLASS_LU}, {0x005A, UNI_CLASS_LU}, {0x005B, UNI_CLASS_PS},
      {0x005D, UNI_CLASS_PE}, {0x005E, UNI_CLASS_SK}, {0x005F, UNI_CLASS_PC}, {0x0061, UNI_CLASS_LL},
      {0x007A, UNI_CLASS_LL}, {0x007F, UNI_CLASS_CC}, {0x0085, UNI_CLASS_CC}, {0x009F, UNI_CLASS_CC},
      {0x00A0, UNI_CLASS_ZS}, {0x00A6, UNI_CLASS_SO}, {0x00AB, UNI_CLASS_PI}, {0x00AD, UNI_CLASS_CF},
      {0x00B2, UNI_CLASS_NO}, {0x00BB, UNI_CLASS_PF}, {0x01C5, UNI_CLASS_LT}, {0x02B0, UNI_CLASS_LM},
      {0x0300, UNI_CLASS_MN}, {0x036F, UNI_CLASS_MN}, {0x0378, UNI_CLASS_UNASSIGNED},
      {0x0488, UNI_CLASS_ME}, {0x0903, UNI_CLASS_MC}, {0x16EE, UNI_CLASS_NL}, {0x180E, UNI_CLASS_ZS},
      {0x180F, UNI_CLASS_ZS}, {0x1810, UNI_CLASS_ND}, {0x2028, UNI_CLASS_ZL}, {0x2029, UNI_CLASS_ZP},
      {0x200B, UNI_CLASS_CF}, {0x3400, UNI_CLASS_LO}, {0x4DBF, UNI_CLASS_LO}, {0x4E00, UNI_CLASS_LO},
      {0x9FFF, UNI_CLASS_LO}, {0xAC00, UNI_CLASS_LO}, {0xD7A3, UNI_CLASS_LO},
      {0xD7A4, UNI_CLASS_UNASSIGNED}, {0xD800, UNI_CLASS_CS}, {0xDFFF, UNI_CLASS_CS},
      {0xE000, UNI_CLASS_CO}, {0xF8FF, UNI_CLASS_CO}, {0xF900, UNI_CLASS_LO}, {0xFFFD, UNI_CLASS_SO},
      {0xFFFE, UNI_CLASS_UNASSIGNED}, {0xFFFF, UNI_CLASS_UNASSIGNED},
  };
  for (const ClassCase& test : cases) {
    EXPECT_EQ(UniCharClass(test.c), test.expected) << std::hex << "U+" << int(test.c);
  }
}

TEST(UniCharClassTest, WhiteSpaceIsExactlyTheListedUnits) {
  std::vector<uni_char> listed;
  // Filled in ascending order, because the loop below finds units that way and the vectors are
  // compared element by element.
  for (uni_char c = 0x0009; c <= 0x000D; ++c) listed.push_back(c);
  for (uni_char c : {0x0020, 0x00A0, 0x1680, 0x180E, 0x180F}) listed.push_back(c);
  for (uni_char c = 0x2000; c <= 0x200A; ++c) listed.push_back(c);
  for (uni_char c : {0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) listed.push_back(c);

  std::vector<uni_char> found;
  // The counter is wider than a unit: a 16-bit one would wrap from FFFF to 0 and the loop would
  // not end.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    int cls = UniCharClass(static_cast<uni_char>(c));
    EXPECT_GE(cls, 0);
    EXPECT_LE(cls, 29);
    // This counts on the white space classes having the highest numbers, with UNI_CLASS_ZL the
    // lowest of them. Units of another class numbered above it would show up here as white space.
    if (cls >= UNI_CLASS_ZL) found.push_back(static_cast<uni_char>(c));
  }
  EXPECT_EQ(found, listed);
}

// Every run of the generated class table answers its value at its first
// and its last unit, so no lookup slips across a run edge.
TEST(UniCharClassTest, AnswersMatchTheGeneratedTableAtEveryRunEdge) {
  const UniRangeTable& table = unicode_tables::CHAR_CLASS;
  for (size_t i = 0; i < table.count; ++i) {
    uint32_t first = table.starts[i];
    // The table keeps only where a run starts. A run ends one unit before the next start, and the
    // last one reaches FFFF.
    uint32_t last = i + 1 < table.count ? table.starts[i + 1] - 1u : 0xFFFFu;
    EXPECT_EQ(UniCharClass(static_cast<uni_char>(first)), table.values[i]) << std::hex << "U+" << first;
    EXPECT_EQ(UniCharClass(static_cast<uni_char>(last)), table.values[i]) << std::hex << "U+" << last;
  }
}

// Every pair of the generated case tables maps, the units on either side of
// a pair that have none stay as they are, and ASCII answers as the table.
TEST(UniCaseTest, AnswersMatchTheGeneratedTablesAroundEveryPair) {
  struct Mapping {
    const UniPairTable& table;
    uni_char (*map)(uni_char);
  };
  const Mapping mappings[] = {{unicode_tables::TO_LOWER, UniToLower}, {unicode_tables::TO_UPPER, UniToUpper}};
  for (const Mapping& mapping : mappings) {
    std::set<uint32_t> keys;
    for (size_t i = 0; i < mapping.table.count; ++i) keys.insert(mapping.table.pairs[i].first);
    for (size_t i = 0; i < mapping.table.count; ++i) {
      const UniCodePair& pair = mapping.table.pairs[i];
      EXPECT_EQ(mapping.map(pair.first), pair.second) << std::hex << "U+" << pair.first;
      for (uint32_t neighbour : {pair.first - 1u, pair.first + 1u}) {
        // Below 0 the unsigned subtraction wraps to a huge value and above FFFF the sum leaves the
        // range, so one comparison drops both. A neighbour with a pair of its own is skipped
        // because it need not map to itself; the outer loop checks it in its own turn.
        if (neighbour > 0xFFFF || keys.count(neighbour)) continue;
        EXPECT_EQ(mapping.map(static_cast<uni_char>(neighbour)), neighbour) << std::hex << "U+" << neighbour;
      }
    }
  }
}

struct CasePair {
  uni_char c;
  uni_char lower;
  uni_char upper;
};

TEST(UniCaseTest, SimpleMappingsInsideTheBmp) {
  // The mappings go from one unit to one unit and need not lead back: U+1E9E lowers to U+00DF,
  // which stays itself in upper case. U+01C5 is a title case letter, so both directions change it.
  // A surrogate such as D801 is left alone.
  const CasePair cases[] = {
      {u'A', u'a', u'A'},        {u'Z', u'z', u'Z'},        {u'a', u'a', u'A'},
      {u'@', u'@', u'@'},        {u'[', u'[', u'['},        {u'`', u'`', u'`'},
      {u'{', u'{', u'{'},        {0x00C0, 0x00E0, 0x00C0},  {0x00D7, 0x00D7, 0x00D7},
      {0x00DF, 0x00DF, 0x00DF},  {0x00FF, 0x00FF, 0x0178},  {0x0130, 0x0069, 0x0130},
      {0x0131, 0x0131, 0x0049},  {0x017F, 0x017F, 0x0053},  {0x1E9E, 0x00DF, 0x1E9E},
      {0x01C5, 0x01C6, 0x01C4},  {0x0391, 0x03B1, 0x0391},  {0x03C2, 0x03C2, 0x03A3},
      {0x0410, 0x0430, 0x0410},  {0x044F, 0x044F, 0x042F},  {0x1F80, 0x1F80, 0x1F88},
      {0x2C65, 0x2C65, 0x023A},  {0xFF21, 0xFF41, 0xFF21},  {0xFF5A, 0xFF5A, 0xFF3A},
      {0x4E00, 0x4E00, 0x4E00},  {0xD801, 0xD801, 0xD801},  {0xFFFF, 0xFFFF, 0xFFFF},
  };
  for (const CasePair& test : cases) {
    EXPECT_EQ(UniToLower(test.c), test.lower) << std::hex << "U+" << int(test.c);
    EXPECT_EQ(UniToUpper(test.c), test.upper) << std::hex << "U+" << int(test.c);
  }
}

TEST(UniCaseTest, StringsConvertInPlaceUpToTheTerminator) {
  uni_char text[] = u"Gr\u00FC\u00DFe \u0391\u03B2Z\0x";
  UniStrLower(text);
  EXPECT_EQ(std::u16string(text), u"gr\u00FC\u00DFe \u03B1\u03B2z");
  // The text is nine characters, index 9 is its terminator and index 10 the x behind it.
  EXPECT_EQ(text[10], u'x');  // past the terminator stays untouched
  UniStrUpper(text);
  EXPECT_EQ(std::u16string(text), u"GR\u00DC\u00DFE \u0391\u0392Z");
  EXPECT_EQ(text[10], u'x');
  UniStrLower(nullptr);
  UniStrUpper(nullptr);
}

}  // namespace
