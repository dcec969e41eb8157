// The FTP loader's listing entries: names decoded, trimmed and dropped
// when empty, folders told apart, and nothing half made when memory runs out.
#include "core/net/loaders/ftp_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"

namespace {

const FtpListingClock NOW{2026, 6};

std::u16string Name(const FileListEntry& entry) {
  return std::u16string(entry.name.CStr() ? entry.name.CStr() : u"", static_cast<size_t>(entry.name.Length()));
}

struct Row {
  const char* line;
  const char* charset;  // "utf-8", "latin-1" or none
  bool taken;
  std::u16string name;
  int kind = 0;
  int64_t size = 0;
  // The bytes a link names when they are not the shown name's UTF-8.
  const char* link_bytes = "";
};

TEST(FtpLoaderTest, ListingLinesBecomeEntriesWithDecodedNames) {
  const std::vector<Row> rows = {
      {"-rw-r--r--   1 ftp ftp  1234 Jan 05 12:30 a.txt", nullptr, true, u"a.txt", 0, 1234},
      {"drwxr-xr-x   2 ftp ftp  4096 Mar 01  2004 pub", nullptr, true, u"pub", FILE_LIST_FOLDER, 4096},
      // UTF-8 names read as UTF-8; without a decoder each byte stays a
      // character, and the link keeps the bytes.
      {"-rw-r--r--   1 ftp ftp     2 Jan 05 12:30 \xC3\xA9t\xC3\xA9", "utf-8", true, u"\u00E9t\u00E9", 0, 2},
      {"-rw-r--r--   1 ftp ftp     2 Jan 05 12:30 \xC3\xA9", nullptr, true, u"\u00C3\u00A9", 0, 2, "\xC3\xA9"},
      // A name in another charset shows decoded and links by its bytes.
      {"-rw-r--r--   1 ftp ftp     3 Jan 05 12:30 caf\xE9 au lait.txt", "latin-1", true, u"caf\u00E9 au lait.txt", 0, 3,
       "caf\xE9 au lait.txt"},
      {"01-15-04  03:20PM       <DIR>          Folder One", nullptr, true, u"Folder One", FILE_LIST_FOLDER, 0},
      {"+m1100000000,/,\tepl dir", nullptr, true, u"epl dir", FILE_LIST_FOLDER, 0},
      {"drwxr-xr-x   2 ftp ftp  4096 Mar 01  2004 ..", nullptr, false, u""},
      {"-rw-r--r--   1 ftp ftp  1234 Foo 05 12:30 a.txt", nullptr, false, u""},
      {"total 12", nullptr, false, u""},
  };
  Utf8Decoder utf8;
  Latin1Decoder latin1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    FileListEntry entry;
    bool taken = false;
    CharsetDecoder* decoder = !row.charset ? nullptr : row.charset[0] == 'u' ? static_cast<CharsetDecoder*>(&utf8) : &latin1;
    ASSERT_EQ(UrlFtpLoader::ParseListingLine(row.line, NOW, decoder, &entry, &taken), STATUS_OK);
    EXPECT_EQ(taken, row.taken);
    if (!taken) continue;
    EXPECT_TRUE(Name(entry) == row.name);
    EXPECT_EQ(entry.kind, row.kind);
    EXPECT_EQ(entry.size, row.size);
    EXPECT_STREQ(entry.name_bytes.CStr() ? entry.name_bytes.CStr() : "", row.link_bytes);
  }
}

TEST(FtpLoaderTest, AShortageOfMemoryGivesNoEntry) {
  const uint64_t failures = SweepAllocationFailures([] {
    Utf8Decoder utf8;
    FileListEntry entry;
    bool taken = false;
    const Status status = UrlFtpLoader::ParseListingLine("-rw-r--r--   1 ftp ftp  7 Jan 05 12:30 some name.bin", NOW,
                                                         &utf8, &entry, &taken);
    if (status == STATUS_NO_MEMORY) {
      EXPECT_FALSE(taken);
    } else {
      EXPECT_EQ(status, STATUS_OK);
      EXPECT_TRUE(taken);
      // A view: the check itself allocates nothing.
      EXPECT_TRUE(std::u16string_view(entry.name.CStr(), static_cast<size_t>(entry.name.Length())) == u"some name.bin");
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
