/*
 * Covers decimal parsing and formatting and the hex digit helpers, for both 8-bit and 16-bit text.
 * Each parse case runs in both widths and must agree, and formatted values are parsed back to
 * close the loop.
 */
#include "core/base/strings/integer_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Spaces and tabs around the number are accepted, but a line feed is not, and anything else left
// over rejects the whole text.
TEST(IntegerTextTest, ParseDecimalTakesOnlyAWholeNumber) {
  struct Case {
    const char* text;
    bool parsed;
    int32_t value;
  } cases[] = {
      {"0", true, 0},
      {" \t42\t ", true, 42},
      {"+7", true, 7},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"-", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"0x10", false, 0},
      {"\n5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A refused text must leave the output alone, so -99 has to survive. No accepted case has that
    // value.
    int32_t narrow = -99;
    EXPECT_EQ(ParseDecimal(std::string_view(c.text), &narrow), c.parsed);
    EXPECT_EQ(narrow, c.parsed ? c.value : -99);
    std::u16string wide(c.text, c.text + std::char_traits<char>::length(c.text));
    int32_t from_wide = -99;
    EXPECT_EQ(ParseDecimal(std::u16string_view(wide), &from_wide), c.parsed);
    EXPECT_EQ(from_wide, narrow);
  }
  // A NUL inside the view is no blank.
  int32_t value = 0;
  // The explicit length keeps the NUL inside the view; built from the pointer alone, the view
  // would be just "1".
  EXPECT_FALSE(ParseDecimal(std::string_view("1\0", 2), &value));
}

TEST(IntegerTextTest, FormatDecimalRoundTrips) {
  for (int32_t value : {0, 7, -7, 1000000, INT32_MAX, INT32_MIN}) {
    char narrow[DECIMAL_TEXT_SIZE];
    uni_char wide[DECIMAL_TEXT_SIZE];
    const int length = FormatDecimal(value, narrow);
    EXPECT_EQ(std::string(narrow), std::to_string(value));
    EXPECT_EQ(FormatDecimal(value, wide), length);
    int32_t back = 0;
    ASSERT_TRUE(ParseDecimal(std::u16string_view(wide), &back));
    EXPECT_EQ(back, value);
  }
}

TEST(IntegerTextTest, HexDigits) {
  EXPECT_EQ(HexDigitValue('0'), 0);
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue(u'F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
  // This byte is negative where char is signed, and it must still come out as no digit.
  EXPECT_EQ(HexDigitValue(static_cast<char>(0xC6)), -1);
  EXPECT_EQ(HexPairValue('7', 'e'), 0x7E);
  EXPECT_EQ(HexPairValue('7', 'x'), -1);
  EXPECT_EQ(HexDigitChar(10), 'A');
  EXPECT_EQ(HexDigitChar(10, false), 'a');
}

}  // namespace
