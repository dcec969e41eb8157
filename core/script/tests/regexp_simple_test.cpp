#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/regexp/simple_regexp.h"

namespace {

struct SimpleRow {
  const char16_t* pattern;
  SimpleRegExpOptions options;
  const char16_t* text;
  int32_t start, length;
};

TEST(SimpleRegExp, FindsTheFirstMatchAsStartAndLength) {
  const SimpleRow rows[] = {
      {u"a", {0, 1, 0}, u"xAy", 1, 1},
      {u"a", {0, 0, 0}, u"xAy", -1, -1},
      {u"x*", {0, 0, 0}, u"abc", 0, 0},
      {u"^b", {1, 0, 0}, u"a\nb", 2, 1},
      {u"^b", {0, 0, 0}, u"a\nb", -1, -1},
      {u"^https?://[^/]*\\.example/ # host\n", {0, 0, 1}, u"http://www.example/x", 0, 19},
      {u"c$", {0, 0, 0}, u"abc", 2, 1},
  };
  for (const SimpleRow& row : rows) {
    SimpleRegExp regexp;
    ASSERT_EQ(regexp.Compile(row.pattern, row.options), STATUS_OK);
    SimpleRegExpResult result;
    ASSERT_EQ(regexp.Match(row.text, &result), STATUS_OK);
    EXPECT_EQ(result.start, row.start);
    EXPECT_EQ(result.length, row.length);
  }
}

TEST(SimpleRegExp, BadPatternLeavesTheHolderAlone) {
  SimpleRegExp regexp;
  EXPECT_EQ(regexp.Compile(u"(", {0, 0, 0}), STATUS_ERROR);
  EXPECT_FALSE(regexp.Compiled());
  SimpleRegExpResult result;
  EXPECT_EQ(regexp.Match(u"(", &result), STATUS_MISSING);
  // A compiled holder keeps its program when a later compile fails.
  ASSERT_EQ(regexp.Compile(u"b", {0, 0, 0}), STATUS_OK);
  EXPECT_EQ(regexp.Compile(u"[", {0, 0, 0}), STATUS_ERROR);
  ASSERT_EQ(regexp.Match(u"ab", &result), STATUS_OK);
  EXPECT_EQ(result.start, 1);
  // The nesting limit holds here too.
  std::u16string deep(1000, u'(');
  EXPECT_EQ(regexp.Compile(deep, {0, 0, 0}), STATUS_ERROR);
  regexp.Release();
  EXPECT_FALSE(regexp.Compiled());
}

TEST(SimpleRegExp, OutOfMemoryComesBackAsAStatus) {
  uint64_t failures = SweepAllocationFailures([] {
    SimpleRegExp regexp;
    Status status = regexp.Compile(u"(a|b)*c[x-z]", {0, 1, 0});
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_FALSE(regexp.Compiled());
      return;
    }
    SimpleRegExpResult result;
    status = regexp.Match(u"ababbaz ababcY", &result);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    EXPECT_EQ(result.start, 8);
    EXPECT_EQ(result.length, 6);
  });
  EXPECT_GT(failures, 3u);
}

}  // namespace
