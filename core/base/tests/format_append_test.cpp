/*
 * Appends formatted text to UniString and ByteString and checks that a failure, from a mismatched
 * argument or from lack of memory, leaves the old text whole. The sweep repeats its body with
 * allocations failing, so each outcome is checked inside the body.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/strings/byte_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/strings/uni_string.h"

namespace {

TEST(AppendFormatTest, AppendsToBothStringKinds) {
  UniString text;
  ASSERT_EQ(text.Set(u"id="), STATUS_OK);
  ASSERT_EQ(text.AppendFormat(u"%ld %s %i", 42L, u"name", -3), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"id=42 name -3");
  ByteString bytes;
  ASSERT_EQ(bytes.AppendFormat("%g|%c|%d|%02x", 0.5, 'z', 7, 10), STATUS_OK);
  EXPECT_STREQ(bytes.CStr(), "0.5|z|7|0a");
  // An empty format is a success that changes nothing.
  ASSERT_EQ(bytes.AppendFormat(""), STATUS_OK);
  EXPECT_STREQ(bytes.CStr(), "0.5|z|7|0a");
}

TEST(AppendFormatTest, AFailedFormatKeepsTheText) {
  UniString text;
  ASSERT_EQ(text.Set(u"keep"), STATUS_OK);
  // A 16-bit format does not accept 8-bit text for %s.
  EXPECT_EQ(text.AppendFormat(u"%s", "narrow"), STATUS_ERROR);
  EXPECT_EQ(std::u16string(text.CStr()), u"keep");
}

// The string's own text may be an argument although growing moves it.
TEST(AppendFormatTest, AppendsTheStringToItself) {
  UniString text;
  ASSERT_EQ(text.Set(u"ab"), STATUS_OK);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(text.AppendFormat(u"[%s]", text.CStr()), STATUS_OK);
  // Each round turns length n into 2n + 2: 2, 6, 14, 30, 62.
  EXPECT_EQ(text.Length(), 2 * 16 + 2 * 15);
  EXPECT_EQ(std::u16string(text.CStr()).substr(0, 8), u"ab[ab][a");
}

// The checks inside compare without allocating, so only the append can fail.
TEST(AppendFormatTest, OutOfMemoryAnswersMinusTwoAndKeepsTheText) {
  uint64_t failures = SweepAllocationFailures([] {
    UniString text;
    // Set may be the step that fails; then there is no old text to compare, so the run ends.
    if (text.Set(u"old").IsError()) return;
    Status status = text.AppendFormat(u"%s-%d-%s", u"a long enough piece of text", 12345, u"more text");
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(text.Compare(u"old"), 0);
    } else {
      EXPECT_EQ(text.Compare(u"olda long enough piece of text-12345-more text"), 0);
    }
    ByteString bytes;
    if (bytes.Set("old").IsError()) return;
    status = bytes.AppendFormat("%s:%u", "host", 8080u);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_STREQ(bytes.CStr(), "old");
    } else {
      EXPECT_STREQ(bytes.CStr(), "oldhost:8080");
    }
  });
  // Guards against a sweep that injected hardly any failures and so proved little.
  EXPECT_GE(failures, 3u);
}

}  // namespace
