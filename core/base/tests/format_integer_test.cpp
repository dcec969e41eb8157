/*
 * Pins down the 16-bit integer parsers and formatters and the placeholder substitution, using
 * tables of literal inputs and exact expected results. The parser tables check three answers from
 * one call: the clamped value, the overflow flag and the position where reading stopped. The
 * formatter and substitution tests reuse one output buffer, so each check of the text has to come
 * before the next call overwrites it. Return values are checked along with the text, since they
 * carry the length or the failure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "core/base/format/substitute_args.h"
#include "core/base/format/uni_integer.h"

namespace {

// The value is 64 bits wide so that one table type can hold both INT32_MIN and UINT32_MAX. The end
// counts code units from the start of the text, skipped blanks included: "  42x" stops at 4. It is
// 0 when no number was found, even after blanks, as in "  -".
struct ParseCase {
  const char16_t* text;
  int base;
  int64_t value;
  bool overflow;
  int end;
};

TEST(UniIntegerTest, SignedParsingClampsAndReportsTheEnd) {
  const ParseCase cases[] = {
      {u"  42x", 10, 42, false, 4},
      {u"\u00A0\u2003-17", 10, -17, false, 5},
      {u"+7", 10, 7, false, 2},
      {u"2147483647", 10, INT32_MAX, false, 10},
      {u"2147483648", 10, INT32_MAX, true, 10},
      {u"-2147483648", 10, INT32_MIN, false, 11},
      {u"-2147483649", 10, INT32_MIN, true, 11},
      {u"99999999999999999999999", 10, INT32_MAX, true, 23},
      {u"0x1F", 0, 31, false, 4},
      {u"0x1F", 16, 31, false, 4},
      {u"1F", 16, 31, false, 2},
      {u"0xg", 0, 0, false, 1},
      {u"017", 0, 15, false, 3},
      {u"019", 0, 1, false, 2},
      {u"zz", 36, 1295, false, 2},
      {u"101", 2, 5, false, 3},
      {u"12", 1, 0, false, 0},
      {u"12", 37, 0, false, 0},
      {u"  -", 10, 0, false, 0},
      {u"abc", 10, 0, false, 0},
      {u"", 10, 0, false, 0},
  };
  for (const ParseCase& c : cases) {
    const uni_char* end = nullptr;
    // Starts as the opposite of the expected flag, so a parser that never writes it fails the
    // check.
    bool overflow = !c.overflow;
    EXPECT_EQ(UniStrToOrRaise(c.text, &end, c.base, &overflow), c.value) << c.end << " base " << c.base;
    EXPECT_EQ(overflow, c.overflow) << c.value;
    EXPECT_EQ(end - c.text, c.end) << c.value;
  }
  EXPECT_EQ(UniAtoi(u" -12abc"), -12);
  EXPECT_EQ(UniAtoi(u"99999999999"), INT32_MAX);
  EXPECT_EQ(UniAtoi(u"x1"), 0);
  EXPECT_EQ(UniAtoi(nullptr), 0);
}

// A minus sign negates modulo 2^32, so "-1" gives 4294967295 and does not count as overflow.
TEST(UniIntegerTest, UnsignedParsingClampsAndWrapsANegation) {
  const ParseCase cases[] = {
      {u"4294967295", 10, UINT32_MAX, false, 10},
      {u"4294967296", 10, UINT32_MAX, true, 10},
      {u"123abc", 10, 123, false, 3},
      {u"ffffffff", 16, UINT32_MAX, false, 8},
      {u"-1", 10, UINT32_MAX, false, 2},
      {u"", 10, 0, false, 0},
  };
  for (const ParseCase& c : cases) {
    const uni_char* end = nullptr;
    bool overflow = !c.overflow;
    EXPECT_EQ(UniStrToUL(c.text, &end, c.base, &overflow), c.value) << c.end;
    EXPECT_EQ(overflow, c.overflow) << c.value;
    EXPECT_EQ(end - c.text, c.end) << c.value;
  }
  EXPECT_EQ(UniStrToUL(u"7", nullptr, 10, nullptr), 7u);
}

TEST(UniIntegerTest, FormattersCoverTheWholeRange) {
  uni_char out[UNI_INTEGER_TEXT_SIZE];
  EXPECT_EQ(UniFormatInt(INT32_MIN, out), 11);
  EXPECT_EQ(std::u16string(out), u"-2147483648");
  EXPECT_EQ(UniFormatInt(0, out), 1);
  EXPECT_EQ(std::u16string(out), u"0");
  EXPECT_EQ(UniFormatUnsigned(UINT32_MAX, out), 10);
  EXPECT_EQ(std::u16string(out), u"4294967295");
  EXPECT_EQ(UniFormatUnsigned(255, out, 16), 2);
  EXPECT_EQ(std::u16string(out), u"ff");
  // The longest text of all: a sign and 32 binary digits make 33, and the buffer needs one more
  // unit for the terminator.
  EXPECT_EQ(FormatIntWide(INT32_MIN, out, 2), 33);
  EXPECT_EQ(std::u16string(out), u"-1" + std::u16string(31, u'0'));
  EXPECT_EQ(FormatIntWide(-255, out, 16), 3);
  EXPECT_EQ(std::u16string(out), u"-ff");
  EXPECT_EQ(UniFormatIntBounded(-1234, out, 10, 6), 5);
  EXPECT_EQ(std::u16string(out), u"-1234");
  // The size counts the terminator. "-1234" needs 6, so a size of 4 leaves room for "-12" and the
  // NUL, and the answer is -1 instead of a length.
  EXPECT_EQ(UniFormatIntBounded(-1234, out, 10, 4), -1);
  EXPECT_EQ(std::u16string(out), u"-12");
  EXPECT_EQ(UniFormatIntBounded(35, out, 36, 2), 1);
  EXPECT_EQ(std::u16string(out), u"z");
  EXPECT_EQ(UniFormatIntBounded(5, out, 1, 8), -1);
  EXPECT_EQ(std::u16string(out), u"");
  EXPECT_EQ(UniFormatIntBounded(5, out, 10, 0), -1);
}

TEST(SubstituteArgsTest, ReplacesNumberedPlaceholdersWithinTheSize) {
  uni_char out[32];
  EXPECT_EQ(SubstituteTwoArgs(out, 32, u"%2 of %1 (%3, %%)", u"ten", u"two"), 19);
  EXPECT_EQ(std::u16string(out), u"two of ten (%3, %%)");
  EXPECT_EQ(SubstituteTwoArgs(out, 32, u"[%1][%2]", nullptr, u""), 4);
  EXPECT_EQ(std::u16string(out), u"[][]");
  // Unlike the two-argument form above, which copies %3 and %% as they stand, this one turns %%
  // into a single percent sign. An unknown %d and a lone % at the end still pass through.
  EXPECT_EQ(SubstitutePercentArgs(out, 32, u"%1/%2/%3 100%% %d %", u"a", u"b", u"c"), 15);
  EXPECT_EQ(std::u16string(out), u"a/b/c 100% %d %");
  // Cut output stays terminated; the answer says how much was needed.
  EXPECT_EQ(SubstitutePercentArgs(out, 6, u"x%1y", u"abcdef", nullptr, nullptr), 8);
  EXPECT_EQ(std::u16string(out), u"xabcd");
  // A size of 1 holds just the terminator, yet the answer is still the full length, 3.
  EXPECT_EQ(SubstituteTwoArgs(out, 1, u"%1", u"abc", nullptr), 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(SubstituteTwoArgs(out, 8, nullptr, u"abc", nullptr), 0);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
