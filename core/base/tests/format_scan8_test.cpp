// The 8-bit front end of the scan engine, against the C library's sscanf on
// the same formats and lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/base/format/scan_engine.h"

namespace {

TEST(ScanString8Test, ReadsWhatSscanfReadsOnListingLikeFormats) {
  const char* lines[] = {
      "-rw-r--r--   1 owner group     1234 Jan 05 12:30 a.txt",
      "drwxr-xr-x   2 owner group     4096 Mar 01 2004 pub",
      "lrwxrwxrwx   1 owner group       11 Dec 31 23:59 link -> target",
      "-rw-r--r--   1 owner    1234 Jan  5 12:30:15 2004 b c.txt",
      "01-15-04  03:20PM       <DIR>          folder",
      "15.01.04  15:20         1,234 file.bin",
      "  -rw-r--r-- 1 o g 5 Feb 29 1:2 x",
      "garbage",
      "",
      "d 12 34 5 Jun 1 2:03 name with spaces\r\n",
  };
  // A few of the listing formats, each with its fields read into char,
  // number and text outputs of the same kinds on both sides.
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    {
      char type[2] = {}, size[31] = {}, month[4] = {}, name[4001] = {};
      uint32_t day = 0, hour = 0;
      int32_t minute_signed = 0;
      char c_type[2] = {}, c_size[31] = {}, c_month[4] = {}, c_name[4001] = {};
      unsigned c_day = 0, c_hour = 0;
      int c_minute = 0;
      const char* format = " %c%*s %*s %*s %*s %30[0123456789] %3s %u %u:%d %4000[^\r\n]";
      const int ours = ScanString8(line, format, &type, &size, &month, &day, &hour, &minute_signed, &name);
      const int theirs = std::sscanf(line, format, c_type, c_size, c_month, &c_day, &c_hour, &c_minute, c_name);
      EXPECT_EQ(theirs < 0 ? 0 : theirs, ours);
      if (ours >= 1) {
        EXPECT_EQ(c_type[0], type[0]);
      }
      if (ours >= 2) {
        EXPECT_STREQ(c_size, size);
      }
      if (ours >= 3) {
        EXPECT_STREQ(c_month, month);
      }
      if (ours >= 4) {
        EXPECT_EQ(c_day, day);
      }
      if (ours >= 5) {
        EXPECT_EQ(c_hour, hour);
      }
      if (ours >= 6) {
        EXPECT_EQ(c_minute, minute_signed);
      }
      if (ours >= 7) {
        EXPECT_STREQ(c_name, name);
      }
    }
    {
      uint32_t a = 0, b = 0, year = 0;
      int32_t hour = 0, minute = 0;
      char size[101] = {}, name[4001] = {};
      unsigned c_a = 0, c_b = 0, c_year = 0;
      int c_hour = 0, c_minute = 0;
      char c_size[101] = {}, c_name[4001] = {};
      const char* format = "%u-%u-%u %d:%d%*s %100s %4000[^\r\n]";
      const int ours = ScanString8(line, format, &a, &b, &year, &hour, &minute, &size, &name);
      const int theirs = std::sscanf(line, format, &c_a, &c_b, &c_year, &c_hour, &c_minute, c_size, c_name);
      EXPECT_EQ(theirs < 0 ? 0 : theirs, ours);
      if (ours >= 3) {
        EXPECT_EQ(c_year, year);
      }
      if (ours >= 5) {
        EXPECT_EQ(c_minute, minute);
      }
      if (ours >= 6) {
        EXPECT_STREQ(c_size, size);
      }
      if (ours >= 7) {
        EXPECT_STREQ(c_name, name);
      }
    }
  }
}

TEST(ScanString8Test, AStoredRunMustFitItsOutput) {
  char word[4] = {};
  char room[5] = {};
  // Width 4 needs five bytes; without a width the run has no bound.
  EXPECT_EQ(-1, ScanString8("abcdef", "%4s", &word));
  EXPECT_EQ(-1, ScanString8("abcdef", "%s", &room));
  EXPECT_EQ(-1, ScanString8("abcdef", "%[a-z]", &room));
  EXPECT_EQ(1, ScanString8("abcdef", "%4s", &room));
  EXPECT_STREQ("abcd", room);
  EXPECT_EQ(1, ScanString8("  xy z", "%3s", &word));
  EXPECT_STREQ("xy", word);
  // Unstored runs need no room.
  uint32_t n = 0;
  EXPECT_EQ(1, ScanString8("word 42", "%*s %u", &n));
  EXPECT_EQ(42u, n);
  // Bytes above 127 are text, not white space or digits.
  char high[8] = {};
  EXPECT_EQ(1, ScanString8("\xC3\xA9t\xC3\xA9 x", "%7s", &high));
  EXPECT_STREQ("\xC3\xA9t\xC3\xA9", high);
}

}  // namespace
