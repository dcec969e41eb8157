/*
 * Checks the form number routines stage by stage: reading text, trimming noise, writing text,
 * reading limits, rounding and stepping. The larger tests are tables run through one loop, and a
 * failing row does not stop the rows after it. Format and Trim turn the routines' buffers into
 * strings so that results compare as plain text. Results are compared bit for bit where the exact
 * double matters, and as text where a binary tail is expected. No state is shared between tests,
 * so their order does not matter.
 */
#include "core/widgets/values/form_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Finds the end by the terminator the routine writes, then narrows each code unit to a char. That
// keeps the text intact only because number texts are ASCII.
std::string Format(double value) {
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  EXPECT_EQ(FormatFormNumber(value, buffer), STATUS_OK);
  return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
}

// TrimFloatNoise edits its argument in place, so the literal is first copied to writable memory. A
// table text may have at most 39 characters, plus the terminator.
std::string Trim(const char* text) {
  char buffer[40];
  std::strcpy(buffer, text);
  TrimFloatNoise(buffer);
  return buffer;
}

TEST(FormNumberTest, Grammar) {
  struct Case {
    const char16_t* text;
    bool valid;
    double value;
  };
  // Digits are required on both sides of the point and after a lowercase e, and only a minus sign
  // is allowed. The limit is 1e300, although a double reaches further. The last row's exponent
  // exceeds 64 bits and must be refused, not wrapped.
  const Case cases[] = {
      {u"1", true, 1},        {u"-1.5", true, -1.5},  {u"1e3", true, 1000},   {u"1e-3", true, 0.001},
      {u"0.5", true, 0.5},    {u"007", true, 7},      {u"1e300", true, 1e300}, {u"+1", false, 0},
      {u"1.", false, 0},      {u".5", false, 0},      {u"1E3", false, 0},     {u"1e+3", false, 0},
      {u"1e301", false, 0},   {u" 1", false, 0},      {u"1 ", false, 0},      {u"", false, 0},
      {u"-", false, 0},       {u"1e", false, 0},      {u"1e-", false, 0},     {u"--1", false, 0},
      {u"0x10", false, 0},    {u"1,5", false, 0},     {u"Infinity", false, 0},
      {u"1e99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    double value = 99;
    EXPECT_EQ(ParseFormNumber(text, &value), c.valid) << std::string(text.begin(), text.end());
    if (c.valid) {
      // Allows a few units in the last place, because reading a fraction can leave a tail.
      EXPECT_DOUBLE_EQ(value, c.value) << std::string(text.begin(), text.end());
    }
  }
  double value = 1;
  ASSERT_TRUE(ParseFormNumber(u"-0", &value));
  // -0 equals 0 in a comparison, so only the sign bit shows that the minus was kept.
  EXPECT_TRUE(std::signbit(value));
  // The fraction is read by repeated multiplication: 0.3 carries 3 x 0.1's tail.
  ASSERT_TRUE(ParseFormNumber(u"0.3", &value));
  EXPECT_EQ(value, 3 * 0.1);
  // A correctly rounding reader would fail here: 3 * 0.1 is 0.30000000000000004, one double above
  // 0.3.
  EXPECT_NE(value, 0.3);
}

TEST(FormNumberTest, TrimsOnlyBinaryNoise) {
  struct Case {
    const char* text;
    const char* trimmed;
  };
  // Dropping a run of nines carries upward, so 9.999999999999998 becomes 10. In
  // 9.999999999999999e-7 the carry reaches 1e-6, which is written without an exponent. A long run
  // alone is not noise: 1.000000005 and 9.9999999999999 stay as they are.
  const Case cases[] = {
      {"0.30000000000000004", "0.3"},
      {"1.0000000000000002", "1"},
      {"0.7999999999999999", "0.8"},
      {"9.999999999999998", "10"},
      {"-9.999999999999998", "-10"},
      {"-0.7999999999999999", "-0.8"},
      {"100.00000000000001", "100"},
      {"0.020000000000000004", "0.02"},
      // What a person typed keeps its digits.
      {"0.99999999", "0.99999999"},
      {"1.000000005", "1.000000005"},
      {"9.9999999999999", "9.9999999999999"},
      {"1.2100000000000002", "1.21"},
      {"0.1234567890123456", "0.1234567890123456"},
      {"1e-7", "1e-7"},
      {"1.0000000000000009e-7", "1e-7"},
      {"-5.000000000000006e-7", "-5e-7"},
      {"9.999999999999999e-7", "0.000001"},
      {"1.0000000000000002e+21", "1e+21"},
      {"-9.999999999999999e+22", "-1e+23"},
      {"1.2345678901234567e-7", "1.2345678901234567e-7"},
      {"12345678901234567000", "12345678901234567000"},
      {"0.3", "0.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
}

TEST(FormNumberTest, FormatsTheShortestCleanText) {
  EXPECT_EQ(Format(0.1 + 0.2), "0.3");
  // Doubles just below 0.8 lie about 1.1e-16 apart, so this is its lower neighbour,
  // 0.7999999999999999 before trimming.
  EXPECT_EQ(Format(0.8 - 1e-16), "0.8");
  EXPECT_EQ(Format(1e21), "1e+21");
  EXPECT_EQ(Format(-1.5), "-1.5");
  EXPECT_EQ(Format(0.99999999), "0.99999999");
  EXPECT_EQ(Format(1.000000005), "1.000000005");
  // The sign of zero is dropped here although ParseFormNumber keeps it.
  EXPECT_EQ(Format(-0.0), "0");
  EXPECT_EQ(Format(NAN), "NaN");
  EXPECT_EQ(Format(-INFINITY), "-Infinity");
  // The lowest finite double gives 24 characters, so the buffer needs room for 25 with the
  // terminator.
  EXPECT_EQ(Format(-1.7976931348623157e308), "-1.7976931348623157e+308");
}

TEST(FormNumberTest, Limits) {
  struct Case {
    bool range;
    const char16_t *min, *max, *step;
    double minimum, maximum, base, step_value;
  };
  // The base is the minimum if readable, else the maximum, else 0. With minimum 20 and maximum 10,
  // the maximum wins and both become 10. Lowercase "any" gives step 0, while "ANY", zero and
  // negative steps fall back to 1.
  const Case cases[] = {
      {true, nullptr, nullptr, nullptr, 0, 100, 0, 1},
      {false, nullptr, nullptr, nullptr, FORM_NUMBER_NO_MINIMUM, FORM_NUMBER_NO_MAXIMUM, 0, 1},
      {true, u"10", nullptr, nullptr, 10, 100, 10, 1},
      {false, nullptr, u"10", nullptr, FORM_NUMBER_NO_MINIMUM, 10, 10, 1},
      {false, u"20", u"10", nullptr, 10, 10, 10, 1},
      {false, u"x", u"5", u"any", FORM_NUMBER_NO_MINIMUM, 5, 5, 0},
      {false, nullptr, nullptr, u"ANY", FORM_NUMBER_NO_MINIMUM, FORM_NUMBER_NO_MAXIMUM, 0, 1},
      {false, nullptr, nullptr, u"0", FORM_NUMBER_NO_MINIMUM, FORM_NUMBER_NO_MAXIMUM, 0, 1},
      {false, nullptr, nullptr, u"-2", FORM_NUMBER_NO_MINIMUM, FORM_NUMBER_NO_MAXIMUM, 0, 1},
      {false, u"-1.5", nullptr, u"0.5", -1.5, FORM_NUMBER_NO_MAXIMUM, -1.5, 0.5},
  };
  for (const Case& c : cases) {
    std::u16string_view min, max, step;
    // A string_view must not be built from a null pointer, so an absent limit stays a null pointer
    // in the call below.
    if (c.min != nullptr) min = c.min;
    if (c.max != nullptr) max = c.max;
    if (c.step != nullptr) step = c.step;
    const NumberLimits limits = ReadNumberLimits(c.range, c.min ? &min : nullptr, c.max ? &max : nullptr,
                                                 c.step ? &step : nullptr);
    EXPECT_EQ(limits.minimum, c.minimum);
    EXPECT_EQ(limits.maximum, c.maximum);
    EXPECT_EQ(limits.base, c.base);
    EXPECT_EQ(limits.step, c.step_value);
  }
}

TEST(FormNumberTest, Rounding) {
  // Halves go towards minus infinity, not towards zero: 2.5 gives 2, but -2.5 gives -3.
  EXPECT_EQ(RoundHalfDown(2.5), 2);
  EXPECT_EQ(RoundHalfDown(-2.5), -3);
  EXPECT_EQ(RoundHalfDown(2.6), 3);
  EXPECT_EQ(RoundHalfDown(-2.4), -2);
  EXPECT_TRUE(IsIntegralDouble(-3));
  EXPECT_FALSE(IsIntegralDouble(0.5));
  EXPECT_TRUE(IsNaNDouble(NAN));
  EXPECT_FALSE(IsNaNDouble(INFINITY));
  EXPECT_TRUE(IsInfiniteDouble(-INFINITY));
  EXPECT_FALSE(IsInfiniteDouble(1e308));
  // Within a ten-thousandth of a step a value stays where it is.
  EXPECT_EQ(SnapToStep(1.00001, 0, 1, 1), 1);
  // A halfway value snaps against the direction of travel. One step up from 1.5 thus starts at 1
  // and lands on 2, as the lenient rows in Stepping expect.
  EXPECT_EQ(SnapToStep(1.5, 0, 1, 1), 1);
  EXPECT_EQ(SnapToStep(1.5, 0, 1, -1), 2);
  EXPECT_EQ(Format(SnapToStep(0.35, 0, 0.1, 1)), "0.3");
}

TEST(FormNumberTest, Stepping) {
  constexpr double LO = FORM_NUMBER_NO_MINIMUM, HI = FORM_NUMBER_NO_MAXIMUM;
  struct Case {
    double value, minimum, maximum, base, step;
    int32_t count;
    bool wrap, lenient;
    Status status;
    double result;
  };
  // A strict step refuses a value that is off the grid, where a lenient one moves to the next grid
  // point: 95 by 10 gives 100. When wrapping, both ends are the same point, so 10 on a circle from
  // 0 to 10 steps to 1. At 1e16 doubles lie 2 apart, so adding 1 changes nothing and no step is
  // reported.
  const Case cases[] = {
      {0.1, LO, HI, 0, 0.1, 2, false, false, STATUS_OK, 0.3},
      {1.5, LO, HI, 0, 1, 1, false, false, STATUS_OUT_OF_RANGE, 0},
      {1.5, LO, HI, 0, 1, 1, false, true, STATUS_OK, 2},
      {1.5, LO, HI, 0, 1, -1, false, true, STATUS_OK, 1},
      {100, 0, 100, 0, 1, 1, false, true, STATUS_OUT_OF_RANGE, 0},
      {100, 0, 100, 0, 1, 1, false, false, STATUS_OUT_OF_RANGE, 0},
      {99, 0, 100, 0, 1, 1, false, false, STATUS_OK, 100},
      {10, 0, 10, 0, 1, 1, true, true, STATUS_OK, 1},
      {0, 0, 10, 0, 1, -1, true, true, STATUS_OK, 9},
      {1e16, LO, HI, 0, 1, 1, false, false, STATUS_NO_STEP, 0},
      {5, LO, HI, 0, 0, 1, false, false, STATUS_NO_STEP, 0},
      {5, LO, HI, 0, 0, 1, true, true, STATUS_NO_STEP, 0},
      {5, LO, HI, 0, 1, 0, false, false, STATUS_NO_STEP, 0},
      {0, LO, HI, 0.5, 3, 1, false, false, STATUS_OUT_OF_RANGE, 0},
      {0.5, LO, HI, 0.5, 3, -2, false, false, STATUS_OK, -5.5},
      {95, 0, 100, 0, 10, 1, false, true, STATUS_OK, 100},
      {-5, -10, 10, -10, 2.5, 3, false, false, STATUS_OK, 2.5},
  };
  for (const Case& c : cases) {
    // A value no row produces, so the check below can tell that a failed step left the output
    // alone.
    double out = -12345;
    const Status status = StepNumber(c.value, c.minimum, c.maximum, c.base, c.step, c.count, c.wrap, c.lenient, &out);
    EXPECT_EQ(status, c.status) << c.value << " by " << c.count << " x " << c.step;
    if (status == STATUS_OK) {
      // Compared as text, since 0.1 plus two steps of 0.1 may differ from the literal 0.3 in its
      // last bits.
      EXPECT_EQ(Format(out), Format(c.result)) << c.value << " by " << c.count << " x " << c.step;
    } else {
      EXPECT_EQ(out, -12345);
    }
  }
}

}  // namespace
