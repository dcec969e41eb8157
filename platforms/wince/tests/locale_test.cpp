#include <gtest/gtest.h>

#include "wince/locale.h"
#include "wince/stand_in.h"

namespace wince {
namespace {

TEST(LocaleTest, NumberFormattingAndCollation) {
  StandIn::Reset();
  NUMBERFMTW format{2, 1, 3, const_cast<char16_t*>(u"."), const_cast<char16_t*>(u","), 1};
  struct Case {
    const char16_t* value;
    UINT digits;
    UINT grouping;
    const char16_t* expected;
  } cases[] = {
      {u"1234567", 0, 3, u"1,234,567"}, {u"-1234.5", 2, 3, u"-1,234.50"}, {u".005", 2, 0, u"0.01"},
      {u"999.996", 2, 0, u"1000.00"},   {u"-0.001", 2, 0, u"0.00"},       {u"12", 0, 0, u"12"},
  };
  // The cases cover rounding up (.005 gives 0.01), a carry into a new digit (999.996 gives
  // 1000.00) and a negative that rounds to zero and loses its sign.
  for (const Case& c : cases) {
    format.NumDigits = c.digits;
    format.Grouping = c.grouping;
    char16_t out[32];
    ASSERT_GT(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, c.value, &format, out, 32), 0);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  char16_t tiny[3];
  // Four digits and a terminator do not fit in three characters, and the answer is 0, the same as
  // for text that is not a number.
  EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"1234", &format, tiny, 3), 0);
  EXPECT_EQ(GetNumberFormatW(LOCALE_USER_DEFAULT, 0, u"12x", &format, tiny, 3), 0);
  EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, u"ABc", 3, u"abd", 3), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, u"ÄB", -1, u"äb", -1), CSTR_EQUAL);
  EXPECT_GT(lstrcmpW(u"a", u"B"), 0);
  EXPECT_LT(lstrcmpiW(u"a", u"B"), 0);
  int point = 0, sign = 0;
  // The digits come without a point, whose place is given apart: "5" with -1 is 0.05, and "123"
  // with 2 is 12.3.
  EXPECT_STREQ(_fcvt(0.05, 2, &point, &sign), "5");
  EXPECT_EQ(point, -1);
  EXPECT_STREQ(_fcvt(-12.345, 1, &point, &sign), "123");
  EXPECT_EQ(point, 2);
  EXPECT_EQ(sign, 1);
}

}  // namespace
}  // namespace wince
