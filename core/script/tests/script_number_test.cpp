/*
 * Checks conversions between doubles and script text in both directions, and from doubles to
 * integers, against tables of exact results. Shortest and Format turn the routines that write into
 * a caller's buffer into functions returning a std::string, so that rows can be compared directly.
 * Two values need extra care in the comparisons: NaN equals nothing and is tested with isnan, and
 * a negative zero equals a positive one, so signbit is compared where the sign matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/script/script_number.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Shortest(double value) {
  char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
  // The result is copied into the string before the local buffer goes out of scope.
  return ScriptNumberToString(buffer, value);
}

TEST(ScriptNumberToString, LanguageRule) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain digits are used from 1e-6 up to below 1e21, and the exponent form outside that range.
  // Negative zero loses its sign, and so does a NaN with its sign bit set. Digits come from the
  // stored double and not from the literal, so the input ending in 4567 is printed ending in 4566.
  const Case cases[] = {
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {123.456, "123.456"},
      {-1.5e-9, "-1.5e-9"},
      {0.1, "0.1"},
      {-0.0, "0"},
      {0.0, "0"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {-std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-1.2345678901234567e-7, "-1.2345678901234566e-7"},
      {123456789012345680000.0, "123456789012345680000"},
      {1.5, "1.5"},
      {0.000001234, "0.000001234"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

TEST(ScriptNumberToString, WideTextMatches) {
  uni_char buffer[SCRIPT_NUMBER_BUFFER_SIZE];
  // The return value is the length without the terminator.
  EXPECT_EQ(NumberToText(-0.0, buffer), 1);
  EXPECT_EQ(std::u16string(buffer), u"0");
  NumberToText(-1.5e-9, buffer);
  EXPECT_EQ(std::u16string(buffer), u"-1.5e-9");
}

enum Form { EXPONENTIAL, FIXED, PRECISION };

// The bound is the room the formatter may use, terminator included. Every bound passed here is at
// most 64, well inside the 128-character buffer.
std::string Format(Form form, double value, int digits, int bound = 64) {
  char buffer[128];
  char* text = form == EXPONENTIAL ? FormatExponential(buffer, value, digits, bound)
               : form == FIXED     ? FormatFixed(buffer, value, digits, bound)
                                   : FormatPrecision(buffer, value, digits, bound);
  // Building a std::string from a null pointer is undefined, so a refusal becomes a visible text.
  return text == nullptr ? "(null)" : text;
}

TEST(NumberFormats, DigitLayouts) {
  struct Case {
    Form form;
    double value;
    int digits;
    const char* text;
  };
  // For the first two forms digits counts places after the point, with -1 in the exponential one
  // for as many as needed; for precision it counts all significant digits. 123456 at precision 2
  // has more integer digits than asked for, so it takes the exponent form, while at 6 it is
  // written out. 1.005 is stored slightly below its literal and so rounds to 1.00. Fixed form
  // writes even 1e21 in full.
  const Case cases[] = {
      {EXPONENTIAL, -1, 2, "-1.00e+0"},
      {EXPONENTIAL, 123456, -1, "1.23456e+5"},
      {EXPONENTIAL, 123456, 2, "1.23e+5"},
      {EXPONENTIAL, 0.00015, 1, "1.5e-4"},
      {EXPONENTIAL, 0, 2, "0.00e+0"},
      {EXPONENTIAL, 5, 0, "5e+0"},
      {EXPONENTIAL, -kInf, 2, "-Infinity"},
      {EXPONENTIAL, kNaN, 2, "NaN"},
      {FIXED, 1.005, 2, "1.00"},
      {FIXED, 1.5, 0, "2"},
      {FIXED, 123.456, 1, "123.5"},
      {FIXED, 0.0001, 2, "0.00"},
      {FIXED, 0.05, 3, "0.050"},
      {FIXED, -0.5, 2, "-0.50"},
      {FIXED, -0.0, 2, "0.00"},
      {FIXED, 1000, 2, "1000.00"},
      {FIXED, 0, 0, "0"},
      {FIXED, 1e21, 2, "1000000000000000000000.00"},
      {FIXED, kInf, 2, "Infinity"},
      {PRECISION, -123, 4, "-123.0"},
      {PRECISION, 0.00123, 4, "0.001230"},
      {PRECISION, 0.5, 3, "0.500"},
      {PRECISION, 123456, 2, "1.2e+5"},
      {PRECISION, 123456, 6, "123456"},
      {PRECISION, 123.456, 4, "123.5"},
      {PRECISION, 0, 3, "0.00"},
      // The exponent form shows no point unless digits follow the first.
      {PRECISION, 1e-7, 2, "1.0e-7"},
      {PRECISION, 100, 1, "1e+2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.form, c.value, c.digits), c.text) << c.form << " " << c.value << " " << c.digits;
  }
}

TEST(NumberFormats, CutAtTheBound) {
  // Three characters and the terminator fill a bound of 4. A bound of 1 leaves room for the
  // terminator alone.
  EXPECT_EQ(Format(FIXED, 123.456, 2, 4), "123");
  EXPECT_EQ(Format(PRECISION, -123, 4, 3), "-1");
  EXPECT_EQ(Format(EXPONENTIAL, 1.5, 3, 1), "");
  EXPECT_EQ(Format(FIXED, 1.7976931348623157e308, 20, 32).size(), 31u);
  // A digit count this large is refused with null and not cut to the bound.
  EXPECT_EQ(Format(PRECISION, 1, 500), "(null)");
}

TEST(StringToNumberValue, ToNumberAndParseFloatModes) {
  struct Case {
    const char16_t* text;
    // With allow_trailing the longest leading number is taken; without it anything but blanks
    // after the number gives NaN. With strict_empty a text without content is NaN and not 0.
    bool allow_trailing, strict_empty;
    double value;
  };
  // The modes part on the same text: "0x1F" is 31 as a whole number, but with trailing text
  // allowed it is the 0 before the x. Likewise "1e" is NaN in one mode and 1 in the other.
  const Case cases[] = {
      {u"  12  ", false, false, 12},
      {u"", false, false, 0},
      {u"   ", false, false, 0},
      {u"\b12", false, false, 12},
      {u"\u00a012\u3000", false, false, 12},
      {u"0x1F", false, false, 31},
      {u"0X1f", false, false, 31},
      {u"0x", false, false, kNaN},
      {u"12px", false, false, kNaN},
      {u"-Infinity", false, false, -kInf},
      {u"+Infinity", false, false, kInf},
      {u"inf", false, false, kInf},
      {u"-", false, false, kNaN},
      {u"- 5", false, false, kNaN},
      {u"+-5", false, false, kNaN},
      {u"1e", false, false, kNaN},
      {u".5", false, false, 0.5},
      {u"5.", false, false, 5},
      {u"-0", false, false, -0.0},
      {u"1e1000", false, false, kInf},
      {u"12px", true, true, 12},
      {u"", true, true, kNaN},
      {u"0x1F", true, true, 0},
      {u"1e", true, true, 1},
      {u"Infinityx", true, true, kInf},
      {u"x", true, true, kNaN},
      {u"", false, true, kNaN},
      {u"7 ", false, true, 7},
  };
  for (const Case& c : cases) {
    double value = StringToNumberValue(c.text, c.allow_trailing, c.strict_empty);
    std::string label(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << label;
    } else {
      EXPECT_EQ(value, c.value) << label << " " << c.allow_trailing;
      // Needed for "-0", as the comparison above takes both zeros for equal.
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << label;
    }
  }
}

TEST(ParseIntText, Cases) {
  struct Case {
    const char16_t* text;
    int radix;
    double value;
  };
  // The hex prefix is accepted for radix 16 and also for 10, while radix 8 stops at the x and
  // gives 0. Reading ends at the first character that is no digit of the radix, so "12" in radix 2
  // is 1 and "9" in radix 8 has no digit at all and is NaN. "Zz" is 35 * 36 + 35 = 1295.
  const Case cases[] = {
      {u"0x1A", 16, 26},  {u"0x1A", 10, 26},   {u"z", 36, 35},      {u"-", 10, kNaN},
      {u"  -12abc", 10, -12}, {u"\b7", 10, 7}, {u"101", 2, 5},      {u"12", 2, 1},
      {u"9", 8, kNaN},    {u"0x1A", 8, 0},     {u"1e3", 10, 1},     {u"", 10, kNaN},
      {u"Zz", 36, 1295},  {u"123456789012345678901234567890", 10, 1.2345678901234568e29},
  };
  for (const Case& c : cases) {
    double value = ParseIntText(c.text, c.radix);
    std::string label(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << label;
    } else {
      EXPECT_EQ(value, c.value) << label << " radix " << c.radix;
    }
  }
}

TEST(ParseDigits, StopsAtTheFirstOtherCharacter) {
  size_t consumed = 0;
  EXPECT_EQ(ParseDigits(u"ff!", &consumed, 16), 255);
  EXPECT_EQ(consumed, 2u);
  EXPECT_EQ(ParseDigits(u"  1.5e1x", &consumed, 10), 15);
  // Leading blanks count as consumed: two of them plus the five characters of 1.5e1.
  EXPECT_EQ(consumed, 7u);
  EXPECT_EQ(ScriptStringToNumber(u"  x", &consumed), 0);
  // Nothing counts as consumed, not even the blanks, which is how a caller tells a missing number
  // from a real 0.
  EXPECT_EQ(consumed, 0u);
}

TEST(IntegerConversions, ToInt32AndToUint32) {
  struct Case {
    double value;
    int32_t int32;
    uint32_t uint32;
  };
  // The value is cut toward zero and then taken modulo 2 to the 32nd; NaN and the infinities give
  // 0. So -4294967297 becomes -1, and -2147483649 wraps round to 2147483647. The last row is 2 to
  // the 63rd, as its literal rounds to 2 to the 53rd before the multiplication, and nothing is
  // left in the low 32 bits.
  const Case cases[] = {
      {2147483648.0, INT32_MIN, 2147483648u},
      {-1, -1, 4294967295u},
      {4294967296.5, 0, 0},
      {-4294967297.0, -1, 4294967295u},
      {-0.0, 0, 0},
      {kNaN, 0, 0},
      {kInf, 0, 0},
      {-kInf, 0, 0},
      {-1.9, -1, 4294967295u},
      {1.9, 1, 1},
      {1e20, 1661992960, 1661992960u},
      {-2147483649.0, 2147483647, 2147483647u},
      {9007199254740993.0 * 1024, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptToInt32(c.value), c.int32) << c.value;
    EXPECT_EQ(ScriptToUint32(c.value), c.uint32) << c.value;
  }
}

TEST(IntegerConversions, DoubleTruncate) {
  struct Case {
    double value, truncated;
  };
  // -0.5 must keep its sign and become negative zero. 2251799813685248 is 2 to the 51st, where a
  // double has one fraction bit left, and 1e300 has none to remove.
  const Case cases[] = {{1.9, 1}, {-1.9, -1}, {0.5, 0}, {-0.5, -0.0}, {2251799813685248.5, 2251799813685248.0},
                        {1e300, 1e300}, {kInf, kInf}, {-kInf, -kInf}, {123456.789, 123456}};
  for (const Case& c : cases) {
    double t = DoubleTruncate(c.value);
    EXPECT_EQ(t, c.truncated) << c.value;
    EXPECT_EQ(std::signbit(t), std::signbit(c.truncated)) << c.value;
  }
  EXPECT_TRUE(std::isnan(DoubleTruncate(kNaN)));
}

TEST(IntegerConversions, NaNBits) {
  NaNPayload payload{0xfff12345u, 0xabcdef01u};
  double nan = MakeNaN(&payload);
  EXPECT_TRUE(std::isnan(nan));
  uint64_t bits;
  std::memcpy(&bits, &nan, sizeof bits);
  // The high word loses its sign and gains the quiet bit: 0x12345 combined with 0x7ff80000 is
  // 0x7ff92345. The low word passes unchanged.
  EXPECT_EQ(bits, 0x7ff92345abcdef01ull);
  EXPECT_TRUE(std::isnan(MakeNaN(nullptr)));
  EXPECT_TRUE(IsNaNBits(0, 0x7ff80000u));
  // The low word comes first. Its single set bit makes this a NaN; with 0 there, the same high
  // word would be negative infinity.
  EXPECT_TRUE(IsNaNBits(1, 0xfff00000u));
  EXPECT_FALSE(IsNaNBits(0, 0x7ff00000u));
  EXPECT_FALSE(IsNaNBits(0, 0x3ff00000u));
}

}  // namespace
