// Date templates are written into the caller's buffer: with any allocation
// failing they still write the same text, because they make none.
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/calendar.h"
#include "core/base/time/date_template.h"

namespace {

TEST(DateTemplateSweepTest, WritesTheSameTextWithoutAllocating) {
  ParsedDate date;
  SecondsToUtcCalendar(784111777, &date);  // 06 Nov 1994 08:49:37 UTC
  const char* templates[] = {
      "\n+++ \xA7" "D \xA7" "n \xA7" "Y \xA7" "h:\xA7" "m:\xA7" "s +++",
      "\xA7" "w, \xA7" "y-\xA7" "M",
      "",
  };
  uni_char expected[3][64];
  for (size_t i = 0; i < std::size(templates); ++i) {
    ASSERT_EQ(1, FormatDateTemplate(date, templates[i], expected[i], 64));
  }
  uint64_t failures = SweepAllocationFailures([&] {
    for (size_t i = 0; i < std::size(templates); ++i) {
      uni_char out[64];
      EXPECT_EQ(1, FormatDateTemplate(date, templates[i], out, 64));
      EXPECT_EQ(0, std::memcmp(out, expected[i], sizeof(out[0]) * (std::char_traits<uni_char>::length(expected[i]) + 1)));
      // Too small an output is refused the same way.
      EXPECT_EQ(0, FormatDateTemplate(date, templates[0], out, 8));
    }
  });
  EXPECT_EQ(0u, failures);
}

}  // namespace
