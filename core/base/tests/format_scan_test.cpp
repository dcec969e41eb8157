/*
 * Checks the 16-bit scan engine by comparing its return value and the outputs it filled. The
 * return value is the number of stored fields, so a scan that stops early gives a smaller count,
 * while -1 reports a bad format or target. The date test drives this through a table, with
 * ScanDate lining up the output pointers with each format and DateFields showing which outputs
 * were reached. The other tests call the engine directly for sets, widths, number bases, clamping
 * and mismatched targets.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "core/base/format/scan_engine.h"

namespace {

// The scanned fields of a date, in the order the date forms assign them.
struct DateFields {
  // No date yields -1, so a number that still holds it after the scan was never assigned.
  int32_t numbers[5] = {-1, -1, -1, -1, -1};
  // Exactly three units with no room for a terminator, because %3c does not write one. Read it
  // with an explicit length.
  uni_char month[3] = {0, 0, 0};
};

// The expected count covers stored fields only; skipped ones such as %*1[ -] add nothing. Numbers
// are listed in the order they are scanned, so a month-first asctime date has its year last.
struct DateCase {
  const char16_t* text;
  const char16_t* format;
  bool month_first;  // the month name is the first field
  int expected_count;
  int32_t expected_numbers[5];
  const char16_t* expected_month;
};

// The pointers must follow the order and kinds of the format's fields, so each of the three
// layouts needs its own call. An all-number date has six fields for five slots, so minute and
// second share the last one and the second, scanned later, is what remains.
int ScanDate(const DateCase& c, DateFields* f) {
  int32_t* n = f->numbers;
  if (c.month_first) return ScanUniString(c.text, c.format, f->month, &n[0], &n[1], &n[2], &n[3], &n[4]);
  bool numeric_month = std::u16string(c.format).find(u"%3c") == std::u16string::npos;
  if (numeric_month) return ScanUniString(c.text, c.format, &n[0], &n[1], &n[2], &n[3], &n[4], &n[4]);
  return ScanUniString(c.text, c.format, &n[0], f->month, &n[1], &n[2], &n[3], &n[4]);
}

// Every date form the HTTP date parser tries, each on the text left after
// its day name, in the parser's order; a form that does not take all its
// fields lets the parser move on to the next one.
TEST(ScanUniStringTest, ScansEveryHttpDateForm) {
  // The short counts show where a form gives up. With "01-01-2004", %3c swallows "01-", and the
  // literal dash then meets a 0, which leaves 2 fields. With "Nov  6", %*[^ ] finds a space right
  // after the month and matches nothing, which leaves 1.
  const DateCase cases[] = {
      // Day first, with and without seconds.
      {u"06 Nov 1994 08:49:37 GMT", u"%u%*1[ -]%3c%*1[ -]%u %u:%u:%u", false, 6, {6, 1994, 8, 49, 37}, u"Nov"},
      {u"06 Nov 1994 08:49", u"%u%*1[ -]%3c%*1[ -]%u %u:%u:%u", false, 5, {6, 1994, 8, 49, -1}, u"Nov"},
      {u"06 Nov 1994 08:49", u"%u%*1[ -]%3c%*1[ -]%u %u:%u", false, 5, {6, 1994, 8, 49, -1}, u"Nov"},
      {u"06-Nov-1994 08:49:37", u"%u%*1[ -]%3c%*1[ -]%u %u:%u:%u", false, 6, {6, 1994, 8, 49, 37}, u"Nov"},
      // Full day names.
      {u"06-Nov-94 08:49:37 GMT", u"%u-%3c-%u %u:%u:%u", false, 6, {6, 94, 8, 49, 37}, u"Nov"},
      {u"01-01-2004 10:00:00", u"%u-%3c-%u %u:%u:%u", false, 2, {1, -1, -1, -1, -1}, u"01-"},
      {u"01-01-2004 10:00:00", u"%u-%u-%u %u:%u:%u", false, 6, {1, 1, 2004, 10, 0}, u""},
      {u"06 November 1994 08:49:37 GMT", u"%u%*1[ -]%3c%*[^ -]%*1[ -]%u %u:%u:%u", false, 6,
       {6, 1994, 8, 49, 37}, u"Nov"},
      {u"06 Nov 1994 08:49:37 GMT", u"%u%*1[ -]%3c%*[^ -]%*1[ -]%u %u:%u:%u", false, 2, {6, -1, -1, -1, -1},
       u"Nov"},
      // Month first: the asctime form and the comma forms.
      {u"Nov  6 08:49:37 1994", u"%3c%*[^ ] %u %u:%u:%u %u", true, 1, {-1, -1, -1, -1, -1}, u"Nov"},
      {u"November 6 08:49:37 1994", u"%3c%*[^ ] %u %u:%u:%u %u", true, 6, {6, 8, 49, 37, 1994}, u"Nov"},
      {u"Nov  6 08:49:37 1994", u"%3c %u %u:%u:%u %u", true, 6, {6, 8, 49, 37, 1994}, u"Nov"},
      {u"Nov 6, 1994, 08:49:37", u"%3c %u, %u, %u:%u:%u", true, 6, {6, 1994, 8, 49, 37}, u"Nov"},
      {u"November 6, 1994, 08:49:37", u"%3c %u, %u, %u:%u:%u", true, 1, {-1, -1, -1, -1, -1}, u"Nov"},
      {u"November 6, 1994, 08:49:37", u"%3c%*[^ ] %u, %u, %u:%u:%u", true, 6, {6, 1994, 8, 49, 37}, u"Nov"},
  };
  for (const DateCase& c : cases) {
    DateFields fields;
    EXPECT_EQ(ScanDate(c, &fields), c.expected_count) << std::u16string(c.text).size() << " chars, form "
                                                      << std::u16string(c.format).size();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fields.numbers[i], c.expected_numbers[i]) << "field " << i;
    // Compares as many units as the expected month has, so an empty expectation checks nothing
    // about the month.
    EXPECT_EQ(std::u16string(fields.month, std::u16string(c.expected_month).size()), c.expected_month);
  }
}

TEST(ScanUniStringTest, SetsAndCharactersTakeExactCounts) {
  uni_char text[4] = {0, 0, 0, u'#'};
  // %3c needs three characters; it does not terminate.
  EXPECT_EQ(ScanUniString(u"ab", u"%3c", text), 0);
  // The # in the fourth place must survive, which shows that no terminator was written after the
  // three characters.
  EXPECT_EQ(ScanUniString(u"abcd", u"%3c", text), 1);
  EXPECT_EQ(std::u16string(text, 4), u"abc#");
  // One separator exactly: a second space is left for the next directive.
  uint32_t value = 0;
  // The set takes the dash alone because of its width of 1, and %3c does not skip white space, so
  // the blank becomes its first character.
  EXPECT_EQ(ScanUniString(u"- 5x", u"%*1[ -]%3c", text), 1);
  EXPECT_EQ(std::u16string(text, 3), u" 5x");
  EXPECT_EQ(ScanUniString(u"x5", u"%*1[ -]%u", &value), 0);
  // Skipping sets must match something.
  EXPECT_EQ(ScanUniString(u" 5", u"%*[^ ] %u", &value), 0);
  EXPECT_EQ(ScanUniString(u"ab 5", u"%*[^ ] %u", &value), 1);
  EXPECT_EQ(value, 5u);
  uni_char word[8];
  EXPECT_EQ(ScanUniString(u"abc-def", u"%7[a-c]", word), 1);
  EXPECT_EQ(std::u16string(word), u"abc");
  // A closing bracket right after the opening one is a member of the set, not its end.
  EXPECT_EQ(ScanUniString(u"]]x", u"%[]]", word), 1);
  EXPECT_EQ(std::u16string(word), u"]]");
  EXPECT_EQ(ScanUniString(u"abc", u"%2[^-]", word), 1);
  EXPECT_EQ(std::u16string(word), u"ab");
}

TEST(ScanUniStringTest, IntegersHonourWidthBaseAndRange) {
  uint32_t r = 0, g = 0, b = 0;
  // Widths split digits that run together: "1a2B3c" becomes 0x1A, 0x2B and 0x3C.
  EXPECT_EQ(ScanUniString(u"1a2B3c", u"%2x%2x%2x", &r, &g, &b), 3);
  EXPECT_EQ(r, 0x1Au);
  EXPECT_EQ(g, 0x2Bu);
  EXPECT_EQ(b, 0x3Cu);
  uint32_t wide = 0;
  uint32_t rest = 0;
  EXPECT_EQ(ScanUniString(u"deadBEEF99", u"%8x%u", &wide, &rest), 2);
  EXPECT_EQ(wide, 0xDEADBEEFu);
  EXPECT_EQ(rest, 99u);
  EXPECT_EQ(ScanUniString(u"0x1F", u"%x", &wide), 1);
  EXPECT_EQ(wide, 0x1Fu);
  int32_t i = 0, j = 0, k = 0;
  // %i picks the base from the prefix: 0x10 is 16, 010 is octal 8 and -10 is decimal.
  EXPECT_EQ(ScanUniString(u"0x10 010 -10", u"%i %i %i", &i, &j, &k), 3);
  EXPECT_EQ(i, 16);
  EXPECT_EQ(j, 8);
  EXPECT_EQ(k, -10);
  // Numbers out of range are clamped and still count as stored fields.
  EXPECT_EQ(ScanUniString(u"99999999999 -99999999999", u"%d %d", &i, &j), 2);
  EXPECT_EQ(i, INT32_MAX);
  EXPECT_EQ(j, INT32_MIN);
  EXPECT_EQ(ScanUniString(u"99999999999", u"%u", &wide), 1);
  EXPECT_EQ(wide, UINT32_MAX);
  EXPECT_EQ(ScanUniString(u"\t 100% x", u"%u%% x", &wide), 1);
  EXPECT_EQ(ScanUniString(u"12:x", u"%u:%u", &i, &j), 1);
  EXPECT_EQ(ScanUniString(u"", u"%u", &wide), 0);
}

TEST(ScanUniStringTest, WrongOrMissingTargetsFail) {
  uni_char text[4];
  int32_t number = 7;
  EXPECT_EQ(ScanUniString(u"12", u"%u", text), -1);
  EXPECT_EQ(ScanUniString(u"abc", u"%3c", &number), -1);
  EXPECT_EQ(ScanUniString(u"abc", u"%[abc]", &number), -1);
  EXPECT_EQ(ScanUniString(u"abc", u"%[abc", text), -1);
  EXPECT_EQ(ScanUniString(u"1", u"%f", &number), -1);
  EXPECT_EQ(ScanUniString(u"1", u"%"), -1);
  EXPECT_EQ(ScanUniString(nullptr, u"%u", &number), -1);
  EXPECT_EQ(number, 7) << "nothing written through a wrong target";
  // Two conversions with one target give -1, not a count of 1. The check that number is still 7
  // comes before this call, whose first %u does have a fitting target.
  EXPECT_EQ(ScanUniString(u"1 2", u"%u %u", &number), -1);
}

}  // namespace
