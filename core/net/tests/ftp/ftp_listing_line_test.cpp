// Folder listing lines of FTP servers read into entries.
#include "core/net/loaders/ftp_listing_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/time/current_time.h"
#include "core/base/time/parsed_date.h"

namespace {

int64_t Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  ParsedDate date;
  date.years_since_1900 = year - 1900;
  date.month = month - 1;
  date.day_of_month = day;
  date.hours = hour;
  date.minutes = minute;
  date.seconds = second;
  return LocalCalendarToSeconds(date);
}

constexpr int64_t NO_TIME = -1;

struct Row {
  const char* note;
  std::string line;
  bool entry;
  char type = 0;
  int64_t size = 0;
  int64_t modified = NO_TIME;
  std::string name;
};

TEST(FtpListingLineTest, EveryLayoutAndItsEdges) {
  // Dates without a year are read in June 2026.
  const FtpListingClock now{2026, 6};
  const std::vector<Row> rows = {
      {"1: year and time with seconds", "-rw-r--r-- 1 owner group 1234 Jan 5 2004 12:30:15 a.txt", true, '-', 1234,
       Local(2004, 1, 5, 12, 30, 15), "a.txt"},
      {"2: year and time", "-rw-r--r-- 1 owner group 1234 Feb 6 2005 01:02 b.txt", true, '-', 1234,
       Local(2005, 2, 6, 1, 2), "b.txt"},
      {"3: one column less", "-rw-r--r-- 1 owner 77 Mar 7 1999 23:59:58 c.txt", true, '-', 77,
       Local(1999, 3, 7, 23, 59, 58), "c.txt"},
      {"4: time with seconds, no year", "-rw-r--r-- 1 owner group 5 Apr 8 10:11:12 d.txt", true, '-', 5,
       Local(2026, 4, 8, 10, 11, 12), "d.txt"},
      {"5: one column less", "-rw-r--r-- 1 owner 5 May 9 10:11:12 e.txt", true, '-', 5, Local(2026, 5, 9, 10, 11, 12),
       "e.txt"},
      {"6: the common Unix line", "-rw-r--r-- 1 owner group 1234 Jan 05 12:30 a.txt", true, '-', 1234,
       Local(2026, 1, 5, 12, 30), "a.txt"},
      {"7: one column less", "-rw-r--r-- 1 owner 9 Jun 30 00:00 f.txt", true, '-', 9, Local(2026, 6, 30), "f.txt"},
      {"8: DOS, day first, 24 hours, a size with commas", "15.01.04  15:20         1,234 file.bin", true, '-', 1234,
       Local(2004, 1, 15, 15, 20), "file.bin"},
      {"9: DOS, month first, PM applied", "01-15-04  03:20PM       <DIR>          folder", true, 'd', 0,
       Local(2004, 1, 15, 15, 20), "folder"},
      {"9: 12AM is midnight", "02-03-99  12:05AM  10 late night.txt", true, '-', 10, Local(1999, 2, 3, 0, 5),
       "late night.txt"},
      {"9: 12PM is noon", "02-03-99  12:05PM  10 noon.txt", true, '-', 10, Local(1999, 2, 3, 12, 5), "noon.txt"},
      {"10: a year instead of a time", "drwxr-xr-x 2 owner group 4096 Mar 01 2004 pub", true, 'd', 4096,
       Local(2004, 3, 1), "pub"},
      {"11: a lone type letter", "- 0 0 512 Jun 1 2:03 f11.txt", true, '-', 512, Local(2026, 6, 1, 2, 3), "f11.txt"},
      {"12: no group", "drwxr-xr-x 2 owner 4096 Mar 1 2004 f12", true, 'd', 4096, Local(2004, 3, 1), "f12"},
      {"13: no links", "drwxr-xr-x owner 4096 Mar 1 2004 f13", true, 'd', 4096, Local(2004, 3, 1), "f13"},
      {"a link is named without its target", "lrwxrwxrwx 1 owner group 11 Dec 31 23:59 link -> target", true, 'l', 11,
       Local(2025, 12, 31, 23, 59), "link"},
      {"a later month than now is last year's", "-rw-r--r-- 1 o g 1 Jul 01 00:00 x", true, '-', 1, Local(2025, 7, 1),
       "x"},
      {"years below 50 are this century's", "drwxr-xr-x 2 o 1 Mar 1 49 y49", true, 'd', 1, Local(2049, 3, 1), "y49"},
      {"years from 50 the last century's", "drwxr-xr-x 2 o 1 Mar 1 50 y50", true, 'd', 1, Local(1950, 3, 1), "y50"},
      {"names keep spaces, markup characters and UTF-8",
       "-rw-r--r-- 1 o g 3 Jan 05 12:30  a b <&> \xC3\xA9.txt  \r\n", true, '-', 3, Local(2026, 1, 5, 12, 30),
       "a b <&> \xC3\xA9.txt"},
      {"leading white space", "   -rw-r--r-- 1 o g 3 Jan 05 12:30 lead", true, '-', 3, Local(2026, 1, 5, 12, 30),
       "lead"},
      {"EPLF folder with a time", "+m1072915200,/,\tpub", true, 'd', 0, 1072915200, "pub"},
      {"EPLF file with a size and no time: kept without a date", "+r,s1234,\tfile name", true, 'i', 1234, NO_TIME,
       "file name"},
      {"EPLF time 0 is no time", "+/,m0\tz", true, 'd', 0, NO_TIME, "z"},
      {"EPLF without a tab", "+m5,r, name", false, 0, 0, NO_TIME, ""},
      {"the parent folder", "drwxr-xr-x 2 o g 4096 Jan 05 12:30 ..", false, 0, 0, NO_TIME, ""},
      {"an unknown month", "-rw-r--r-- 1 o g 1 Foo 05 12:30 x", false, 0, 0, NO_TIME, ""},
      {"hour 24", "-rw-r--r-- 1 o g 1 Jan 05 24:00 x", false, 0, 0, NO_TIME, ""},
      {"minute 60", "-rw-r--r-- 1 o g 1 Jan 05 12:60 x", false, 0, 0, NO_TIME, ""},
      {"day 32", "-rw-r--r-- 1 o g 1 Jan 32 12:00 x", false, 0, 0, NO_TIME, ""},
      {"a name of white space only", "01-15-04  03:20PM       <DIR>     ", false, 0, 0, NO_TIME, ""},
      {"a summary line", "total 12", false, 0, 0, NO_TIME, ""},
      {"empty", "\r\n", false, 0, 0, NO_TIME, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.note) + ": " + row.line);
    FtpListingEntry entry;
    ASSERT_EQ(row.entry, ParseFtpListingLine(row.line, now, &entry));
    if (!row.entry) continue;
    EXPECT_EQ(row.type, entry.type);
    EXPECT_EQ(row.size, entry.size);
    EXPECT_EQ(row.modified != NO_TIME, entry.has_time);
    if (row.modified != NO_TIME) {
      EXPECT_EQ(row.modified, entry.modified);
    }
    EXPECT_EQ(row.name, entry.Name());
  }
}

TEST(FtpListingLineTest, ALongNameIsCutAtTheNameLimit) {
  FtpListingEntry entry;
  const std::string name(5000, 'n');
  ASSERT_TRUE(ParseFtpListingLine("-rw-r--r-- 1 o g 1 Jan 05 12:30 " + name, {2026, 6}, &entry));
  EXPECT_EQ(FTP_LISTING_NAME_MAX, entry.name_length);
  ASSERT_TRUE(ParseFtpListingLine("+r,\t" + name, {2026, 6}, &entry));
  EXPECT_EQ(FTP_LISTING_NAME_MAX, entry.name_length);
}

}  // namespace
