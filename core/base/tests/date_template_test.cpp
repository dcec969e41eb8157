#include "core/base/time/date_template.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/time/calendar.h"

namespace {

// The error log's entry head: each code letter follows the byte 0xA7.
constexpr const char* LOG_HEAD = "\n+++ \xA7" "D \xA7" "n \xA7" "Y \xA7" "h:\xA7" "m:\xA7" "s +++";

ParsedDate Sunday6Nov1994() {
  ParsedDate date;
  SecondsToUtcCalendar(784111777, &date);  // 06 Nov 1994 08:49:37 UTC
  return date;
}

std::u16string Format(const ParsedDate& date, const char* text, size_t capacity, int* result) {
  std::u16string out(capacity + 4, u'#');
  *result = FormatDateTemplate(date, text, out.data(), capacity);
  EXPECT_EQ(out[capacity], u'#') << "wrote past the capacity";
  return out;
}

std::u16string Text(const std::u16string& out) { return out.substr(0, out.find(u'\0')); }

TEST(DateTemplateTest, WritesTheErrorLogHead) {
  int result = 0;
  const std::u16string out = Format(Sunday6Nov1994(), LOG_HEAD, 64, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Text(out), u"\n+++ 06 Nov 1994 08:49:37 +++");
}

TEST(DateTemplateTest, EveryCode) {
  const struct {
    const char* text;
    const char16_t* expected;
  } cases[] = {
      {"\xA7w \xA7M/\xA7y", u"Sun 11/94"},
      {"[\xA7W\xA7N\xA7q]", u"[]"},   // W, N and unknown letters write nothing
      {"a\xA7", u"a"},                // a code byte at the very end ends the template
      {"", u""},
      {"\xA7s\xA7m\xA7h", u"374908"},
  };
  for (const auto& c : cases) {
    int result = 0;
    EXPECT_EQ(Text(Format(Sunday6Nov1994(), c.text, 32, &result)), c.expected) << c.text;
    EXPECT_EQ(result, 1) << c.text;
  }
  ParsedDate date = Sunday6Nov1994();
  date.years_since_1900 = 106;
  int result = 0;
  EXPECT_EQ(Text(Format(date, "\xA7y \xA7Y", 32, &result)), u"06 2006");
}

TEST(DateTemplateTest, AFieldOutOfRangeFailsTheCall) {
  const struct {
    int32_t ParsedDate::*field;
    int32_t value;
    const char* text;
  } cases[] = {
      {&ParsedDate::hours, 24, "\xA7h"},       {&ParsedDate::hours, -1, "\xA7h"},
      {&ParsedDate::minutes, 60, "\xA7m"},     {&ParsedDate::seconds, 60, "\xA7s"},
      {&ParsedDate::day_of_month, 0, "\xA7" "D"}, {&ParsedDate::day_of_month, 32, "\xA7" "D"},
      {&ParsedDate::month, 12, "\xA7M"},       {&ParsedDate::month, -1, "\xA7n"},
      {&ParsedDate::weekday, 7, "\xA7w"},      {&ParsedDate::years_since_1900, -1, "\xA7Y"},
  };
  for (const auto& c : cases) {
    ParsedDate date = Sunday6Nov1994();
    date.*c.field = c.value;
    int result = 1;
    Format(date, c.text, 32, &result);
    EXPECT_EQ(result, 0) << c.text << " " << c.value;
  }
}

TEST(DateTemplateTest, RoomForEachCodeAndTheTerminator) {
  const struct {
    const char* text;
    size_t needed;  // the smallest capacity that succeeds
  } cases[] = {
      {"\xA7h", 3}, {"\xA7n", 4}, {"\xA7Y", 6}, {"ab", 3}, {LOG_HEAD, 30},
  };
  for (const auto& c : cases) {
    for (size_t capacity = 0; capacity <= c.needed; ++capacity) {
      int result = -1;
      Format(Sunday6Nov1994(), c.text, capacity, &result);
      EXPECT_EQ(result, capacity == c.needed ? 1 : 0) << c.text << " capacity " << capacity;
    }
  }
  int result = 1;
  EXPECT_EQ(FormatDateTemplate(Sunday6Nov1994(), nullptr, nullptr, 0), 0);
  Format(Sunday6Nov1994(), nullptr, 8, &result);
  EXPECT_EQ(result, 0);
}

}  // namespace
