/*
 * Checks the path between doubles and text in both directions. DoubleToDigits yields bare digits
 * with a decimal point position, FormatDoubleC lays such digits out in the C conversions,
 * DtoaStrtod reads a number back, and ParseNumberText adds leading space, infinity and NaN on top
 * of reading. Expected values come from fixed tables, from the C library's strtod, or from the
 * general digit conversion when a faster path is being checked. Exactness matters throughout:
 * results are compared bit for bit or digit for digit, not within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/format/dtoa_digits.h"
#include "core/base/format/format_double.h"
#include "core/base/format/number_text.h"
#include "core/base/status/status.h"

namespace {

// The value reads as 0.digits times ten to the power of point: "123456" with point 3 is 123.456,
// and "1" with point -2 is 0.001.
struct DigitsCase {
  double value;
  DtoaMode mode;
  int ndigits;
  const char* digits;
  int point;
  bool negative;
};

TEST(DtoaDigitsTest, GivesDigitsPointAndSignWithoutTrailingZeros) {
  const double inf = std::numeric_limits<double>::infinity();
  // In fixed mode ndigits counts places after the point, in precision mode significant digits.
  // Rounding can carry: 9.9999 to 3 digits becomes "1" with point 2, which is 10. A value that
  // rounds away, such as 0.0004 to 3 places, gives no digits and point -3, whereas a true zero
  // gives "0" with point 1.
  const DigitsCase cases[] = {
      {123.456, DTOA_SHORTEST, 0, "123456", 3, false},
      {0.1, DTOA_SHORTEST, 0, "1", 0, false},
      {1e21, DTOA_SHORTEST, 0, "1", 22, false},
      {-1.5e-9, DTOA_SHORTEST, 0, "15", -8, true},
      {5e-324, DTOA_SHORTEST, 0, "5", -323, false},
      {0.0, DTOA_SHORTEST, 0, "0", 1, false},
      {-0.0, DTOA_FIXED, 3, "0", 1, true},
      {100.0, DTOA_PRECISION, 6, "1", 3, false},
      {2.0 / 3, DTOA_PRECISION, 4, "6667", 0, false},
      {9.9999, DTOA_PRECISION, 3, "1", 2, false},
      {1.5, DTOA_FIXED, 3, "15", 1, false},
      {0.001, DTOA_FIXED, 5, "1", -2, false},
      {0.0004, DTOA_FIXED, 3, "", -3, false},
      {0.0006, DTOA_FIXED, 3, "1", -2, false},
      {1e22, DTOA_FIXED, 2, "1", 23, false},
      {inf, DTOA_SHORTEST, 0, "Infinity", DTOA_SPECIAL_POINT, false},
      {-inf, DTOA_FIXED, 2, "Infinity", DTOA_SPECIAL_POINT, true},
      {std::nan(""), DTOA_PRECISION, 2, "NaN", DTOA_SPECIAL_POINT, false},
  };
  for (const DigitsCase& c : cases) {
    DtoaDigits d;
    ASSERT_EQ(DoubleToDigits(c.value, c.mode, c.ndigits, &d), STATUS_OK);
    EXPECT_STREQ(d.digits, c.digits) << c.value << " mode " << c.mode;
    EXPECT_EQ(d.length, static_cast<int>(std::string(c.digits).size()));
    EXPECT_EQ(d.point, c.point) << c.value << " mode " << c.mode;
    EXPECT_EQ(d.negative, c.negative) << c.value;
  }
}

TEST(DtoaDigitsTest, LargestFixedResultFitsAndLimitsAreChecked) {
  DtoaDigits d;
  // The largest double is a whole number of 309 digits. The requested fraction digits are all zero
  // and are stripped, so length and point agree.
  ASSERT_EQ(DoubleToDigits(1.7976931348623157e308, DTOA_FIXED, DTOA_MAX_FRACTION_DIGITS, &d), STATUS_OK);
  EXPECT_EQ(d.point, 309);
  EXPECT_EQ(d.length, 309);
  EXPECT_EQ(DoubleToDigits(1.0, DTOA_FIXED, DTOA_MAX_FRACTION_DIGITS + 1, &d), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(DoubleToDigits(1.0, DTOA_FIXED, -1, &d), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(DoubleToDigits(1.0, DTOA_PRECISION, DTOA_MAX_PRECISION_DIGITS + 1, &d), STATUS_OUT_OF_RANGE);
  // A precision of 0 is treated as 1 digit and is not an error.
  ASSERT_EQ(DoubleToDigits(0.1, DTOA_PRECISION, 0, &d), STATUS_OK);
  EXPECT_STREQ(d.digits, "1");
}

TEST(DtoaStrtodTest, ReadsCorrectlyRoundedNumbersAndReportsTheEnd) {
  struct Case {
    const char* text;
    double value;
    int consumed;
  };
  // An exponent counts only when it has digits, so "1e+" ends after the "1". Text without any
  // digit consumes nothing, not even its sign. Overflow gives infinity and underflow 0, with the
  // whole text still consumed.
  const Case cases[] = {
      {"1", 1, 1},
      {"-2.5e3x", -2500, 6},
      {"1e", 1, 1},
      {"1e+", 1, 1},
      {".5", 0.5, 2},
      {"5.", 5, 2},
      {".", 0, 0},
      {"-", 0, 0},
      {"abc", 0, 0},
      {"0.1", 0.1, 3},
      {"2.2250738585072011e-308", 2.2250738585072011e-308, 23},
      // Halfway between 1 and the next double: rounds to even.
      {"1.00000000000000011102230246251565404236316680908203125", 1.0, 55},
      {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002, 55},
      {"1e400", std::numeric_limits<double>::infinity(), 5},
      {"1e-400", 0, 6},
  };
  for (const Case& c : cases) {
    int consumed = -1;
    EXPECT_EQ(DtoaStrtod(c.text, static_cast<int>(std::string(c.text).size()), &consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
    std::u16string wide(c.text, c.text + std::string(c.text).size());
    // Reset so that the count left by the 8-bit call cannot pass for the 16-bit one.
    consumed = -1;
    EXPECT_EQ(DtoaStrtod(wide.c_str(), static_cast<int>(wide.size()), &consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

// Long texts are read without memory; the result must still be exact.
TEST(DtoaStrtodTest, OverlongTextsRoundCorrectly) {
  std::u16string halfway = u"1.00000000000000011102230246251565404236316680908203125";
  // Trailing zeros leave the value exactly halfway, so it still rounds to the even 1.0. The single
  // 1 after 2000 zeros in the next text tips it upwards, so a reader may not simply drop the
  // digits it has no room for.
  std::u16string long_even = halfway + std::u16string(2000, u'0');
  std::u16string long_above = long_even + u"1";
  int consumed = 0;
  EXPECT_EQ(DtoaStrtod(long_even.c_str(), static_cast<int>(long_even.size()), &consumed), 1.0);
  EXPECT_EQ(consumed, static_cast<int>(long_even.size()));
  EXPECT_EQ(DtoaStrtod(long_above.c_str(), static_cast<int>(long_above.size()), nullptr), 1.0000000000000002);
  // The exponent cancels the leading zeros: 0.1234 times 10^-1000 times 10^1001 is 1.234. Neither
  // part fits a double by itself, so they must be combined before conversion.
  std::u16string tiny = u"0." + std::u16string(1000, u'0') + u"1234e1001";
  EXPECT_EQ(DtoaStrtod(tiny.c_str(), static_cast<int>(tiny.size()), nullptr), 1.234);
  std::u16string big = std::u16string(500, u'9') + u"e-480";
  EXPECT_EQ(DtoaStrtod(big.c_str(), static_cast<int>(big.size()), nullptr), std::strtod(
      (std::string(500, '9') + "e-480").c_str(), nullptr));
  // The sign must survive although every digit is zero; the comparison with 0.0 would accept
  // either sign, hence the signbit check.
  std::u16string zeros = u"-" + std::u16string(3000, u'0') + u"e5";
  double zero = DtoaStrtod(zeros.c_str(), static_cast<int>(zeros.size()), nullptr);
  EXPECT_EQ(zero, 0.0);
  EXPECT_TRUE(std::signbit(zero));
}

// Generated texts read as the C library's strtod reads them (it rounds
// correctly too): the same value and the same end. Wide characters whose low
// byte is a digit, a point, a sign or an "e" are no part of a number.
TEST(DtoaStrtodTest, AgreesWithStrtodOnGeneratedTexts) {
  // U+0130 has the low byte 0x30, the code of "0", so a reader that narrowed before comparing
  // would take it for a digit. The set has no x, n or i, which keeps strtod from reading
  // hexadecimal, infinity or NaN forms.
  const char16_t characters[] = {u'0', u'1', u'5', u'9', u'.', u'e', u'E', u'+', u'-', u'a',
                             u'\u0130', u'\u012e', u'\u0165', u'\u012b', u'\u0660'};
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(31);
  for (int round = 0; round < 200000; ++round) {
    std::u16string wide;
    const int length = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      // Picks 0 to 24 give a digit. Picks 25 to 39 taken modulo 15 reach each of the 15 table
      // entries exactly once.
      const uint32_t pick = random() % 40;
      // Mostly digits, so long significands and exponents come often.
      wide += pick < 25 ? char16_t(u'0' + pick % 10) : characters[pick % std::size(characters)];
    }
    // Every fiftieth text gets 700 to 899 extra digits, to exercise the overlong path among the
    // ordinary ones.
    if (round % 50 == 0) wide.insert(random() % wide.size(), std::u16string(700 + random() % 200, u'7'));
    std::string narrow;
    // Characters outside ASCII become "a", which ends a number for strtod at the same index.
    for (char16_t c : wide) narrow += c < 128 ? static_cast<char>(c) : 'a';
    char* end = nullptr;
    const double expected = std::strtod(narrow.c_str(), &end);
    const int expected_end = static_cast<int>(end - narrow.c_str());
    int consumed = -1;
    const double value = DtoaStrtod(wide.c_str(), static_cast<int>(wide.size()), &consumed);
    ASSERT_EQ(consumed, expected_end) << narrow;
    ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << narrow;  // -0 too
    if (round % 4 == 0) {
      consumed = -1;
      const double from_narrow = DtoaStrtod(narrow.c_str(), static_cast<int>(narrow.size()), &consumed);
      ASSERT_EQ(consumed, expected_end) << narrow;
      ASSERT_EQ(std::memcmp(&from_narrow, &expected, sizeof value), 0) << narrow;
    }
  }
}

// The size must be at least 1: with 0 nothing is written, and the buffer would be read
// uninitialised. The check ties the returned count to the terminated text.
std::string DoubleC(double value, char conversion, int precision, int size = 64) {
  char buffer[FORMAT_DOUBLE_BUFFER_SIZE];
  int n = FormatDoubleC(value, buffer, size, conversion, precision);
  EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
  return buffer;
}

TEST(FormatDoubleCTest, LaysOutTheCConversions) {
  EXPECT_EQ(DoubleC(1e5, 'e', 2), "1.00e+05");
  // Unlike C, which would drop the zeros, the exponent form of "g" pads a mantissa of several
  // digits to the full precision. A mantissa of one digit stays bare, as 3e7 shows below.
  EXPECT_EQ(DoubleC(1.5e20, 'g', 6), "1.50000e+20");
  EXPECT_EQ(DoubleC(100000, 'g', 6), "100000");
  EXPECT_EQ(DoubleC(1e100, 'e', 0), "1e+100");
  EXPECT_EQ(DoubleC(1.25e-123, 'E', 3), "1.250E-123");
  EXPECT_EQ(DoubleC(0, 'e', 2), "0.00e+00");
  EXPECT_EQ(DoubleC(-2.5, 'f', 2), "2.50");  // the caller writes the sign
  EXPECT_EQ(DoubleC(0.0004, 'f', 3), "0.000");
  EXPECT_EQ(DoubleC(0.0006, 'f', 3), "0.001");
  EXPECT_EQ(DoubleC(7, 'f', 0), "7");
  EXPECT_EQ(DoubleC(0.00123, 'g', 6), "0.00123");
  EXPECT_EQ(DoubleC(1234567, 'G', 6), "1.23457E+06");
  EXPECT_EQ(DoubleC(3e7, 'g', 6), "3e+07");
  EXPECT_EQ(DoubleC(123456, 'g', 6), "123456");
  EXPECT_EQ(DoubleC(std::numeric_limits<double>::infinity(), 'f', 2), "Infinity");
  EXPECT_EQ(DoubleC(std::nan(""), 'e', 2), "NaN");
  // An unknown conversion gives empty text and a count of 0.
  EXPECT_EQ(DoubleC(1.5, 'q', 2), "");
}

// Whole numbers from 2^53 up take a faster way to their fixed form; it must
// give the exact digits the general conversion gives, at every magnitude and
// for values whose lowest bits are set.
TEST(FormatDoubleCTest, FixedFormOfLargeValuesIsExact) {
  EXPECT_EQ(DoubleC(9007199254740992.0, 'f', 0), "9007199254740992");
  EXPECT_EQ(DoubleC(18446744073709551616.0, 'f', 2), "18446744073709551616.00");
  // 1e23 has no exact double, and the digits shown are those of the nearest one. 1e22 is exact and
  // prints as round zeros.
  EXPECT_EQ(DoubleC(1e23, 'F', 1), "99999999999999991611392.0");
  EXPECT_EQ(DoubleC(1e22, 'f', 0), "10000000000000000000000");
  std::string largest = DoubleC(1.7976931348623157e308, 'f', 0, FORMAT_DOUBLE_BUFFER_SIZE);
  EXPECT_EQ(largest.size(), 309u);
  EXPECT_EQ(largest.substr(0, 20), "17976931348623157081");
  EXPECT_EQ(largest.substr(289), "50404026184124858368");

  std::vector<double> values;
  for (int power = 53; power <= 1023; power += 7) {
    values.push_back(std::ldexp(1.0, power));
    // The neighbour below a power of two has every significand bit set. For 2^53 it is
    // 9007199254740991, just under the point where the faster way begins.
    values.push_back(std::nextafter(std::ldexp(1.0, power), 0.0));
    values.push_back(std::ldexp(1.0, power) * 1.2345678901234567);
  }
  for (int exponent = 16; exponent <= 308; exponent += 3) values.push_back(std::pow(10.0, exponent));
  for (double value : values) {
    DtoaDigits general;
    ASSERT_EQ(DoubleToDigits(value, DTOA_FIXED, 3, &general), STATUS_OK);
    std::string expected(general.digits, static_cast<size_t>(general.length));
    // DoubleToDigits strips trailing zeros, so they are put back: "1" with point 23 needs 22 more.
    // The values are whole and large, so point is not below length.
    expected.append(static_cast<size_t>(general.point - general.length), '0');
    EXPECT_EQ(DoubleC(value, 'f', 3, FORMAT_DOUBLE_BUFFER_SIZE), expected + ".000") << value;
  }
}

TEST(FormatDoubleCTest, StaysWithinItsSize) {
  // Size 6 leaves room for five characters and the terminator; the text is cut without rounding
  // again.
  EXPECT_EQ(DoubleC(123456.789, 'f', 3, 6), "12345");
  EXPECT_EQ(DoubleC(1.5e20, 'g', 6, 4), "1.5");
  EXPECT_EQ(DoubleC(1.5, 'f', 2, 1), "");
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(FormatDoubleC(1.5, buffer, 0, 'f', 2), 0);
  EXPECT_EQ(buffer[0], '#');
  // A precision above the limit answers the status value and leaves an empty string in the buffer.
  EXPECT_EQ(FormatDoubleC(1.5, buffer, 4, 'f', FORMAT_DOUBLE_MAX_PRECISION + 1), STATUS_OUT_OF_RANGE.Value());
  EXPECT_EQ(buffer[0], 0);
  // 309 digits, the point and 100 decimals make 410.
  EXPECT_EQ(DoubleC(1.7976931348623157e308, 'f', FORMAT_DOUBLE_MAX_PRECISION, FORMAT_DOUBLE_BUFFER_SIZE).size(),
            410u);
}

TEST(ParseNumberTextTest, ReadsNumbersInfinityAndNaN) {
  struct Case {
    const char16_t* text;
    int limit;
    double value;
    int end;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A limit of -1 means none. The end counts skipped spaces, so "  12.5e1px" stops at 8, and
  // without a number it rests after the spaces and before any sign. An incomplete "infinity" falls
  // back to "inf": "-infinit" ends at 4.
  const Case cases[] = {
      {u"  12.5e1px", -1, 125, 8},
      {u"\u3000-3", -1, -3, 3},
      {u"+.25", -1, 0.25, 4},
      {u"1e", -1, 1, 1},
      {u"1234", 2, 12, 2},
      {u"inf", -1, inf, 3},
      {u"-INFinity!", -1, -inf, 9},
      {u"-infinit", -1, -inf, 4},
      {u"Infinity", 7, inf, 3},
      {u"in", -1, 0, 0},
      {u"  x", -1, 0, 2},
      {u" -", -1, 0, 1},
      {u"", -1, 0, 0},
  };
  for (const Case& c : cases) {
    const uni_char* end = nullptr;
    EXPECT_EQ(ParseNumberText(c.text, &end, c.limit), c.value) << std::u16string(c.text).size();
    EXPECT_EQ(end - c.text, c.end);
  }
  const uni_char* end = nullptr;
  EXPECT_TRUE(std::isnan(ParseNumberText(u" NaNa", &end, -1)));
  EXPECT_EQ(*end, u'a');
  EXPECT_EQ(ParseNumberText(nullptr, &end, -1), 0);
}

TEST(ParseNumberTextTest, LongTextsNeedNoMemory) {
  std::u16string text = u"1" + std::u16string(150, u'0');
  // The text is built before failures are switched on, and they are switched off again before the
  // check, so just the parse runs under them.
  CoreAllocator::FailNthAllocation(1, true);
  double value = ParseNumberText(text.c_str(), nullptr, -1);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(value, 1e150);
}

}  // namespace
