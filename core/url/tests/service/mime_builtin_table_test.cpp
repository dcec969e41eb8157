/*
 * Checks the built-in table of MIME types and the searches over it: by type, by file extension and
 * by content code. The first test pins row positions and counts, since some types stand twice and
 * the order decides which row a search finds. The second goes through hits and near misses. The
 * tests only read the table and share no state.
 */
#include "core/url/service/mime_builtin_table.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core/url/resource/content_codes.h"

namespace {

// Rows are addressed by position here, so adding or moving one means revisiting the indexes and
// totals. The end row is not part of the 171; the last real row is 170.
TEST(MimeBuiltInTableTest, ShapeOfTheTable) {
  const auto rows = BuiltInMimeRows();
  ASSERT_EQ(rows.size(), 171u);
  EXPECT_STREQ(rows[0].mime_type, "...");
  EXPECT_STREQ(rows[0].extensions, "");
  EXPECT_EQ(BuiltInMimeEndRow().mime_type, nullptr);
  EXPECT_EQ(BuiltInMimeEndRow().action, 0);
  EXPECT_EQ(BuiltInMimeEndRow().content_code, CONTENT_UNKNOWN);
  EXPECT_STREQ(rows[170].mime_type, "multipart/mixed");
  // The types that stand twice, each first at its earlier row.
  EXPECT_STREQ(rows[94].mime_type, rows[112].mime_type);
  EXPECT_STREQ(rows[149].mime_type, rows[162].mime_type);
  // The search stops at the earlier of two equal types. That matters because the rows differ: row
  // 149 has action 4 and row 162 has action 2.
  EXPECT_EQ(FindBuiltInMimeRow(rows[149].mime_type), &rows[149]);
  EXPECT_EQ(rows[149].action, 4);
  EXPECT_EQ(rows[162].action, 2);
  int unknown_and_undecided = 0;
  for (const MimeBuiltInRow& row : rows) {
    EXPECT_NE(row.content_code, CONTENT_UNDETERMINED) << row.mime_type;
    EXPECT_TRUE(row.action == 0 || row.action == 2 || row.action == 4) << row.mime_type;
    if (row.action == 0 && row.content_code == CONTENT_UNKNOWN) ++unknown_and_undecided;
  }
  // 65 rows have an action or a known content code, which leaves 106 with neither.
  EXPECT_EQ(unknown_and_undecided, 171 - 65);
}

TEST(MimeBuiltInTableTest, LookUps) {
  const struct {
    const char* type;
    int code;
    int action;
  } types[] = {
      {"text/html", CONTENT_HTML, 2},        {"TEXT/HTML", CONTENT_HTML, 2},
      {"image/svg+xml", CONTENT_SVG, 2},     {"application/vnd.wap.xhtml+xml", CONTENT_HTML, 2},
      {"video/mp4", CONTENT_MP4, 0},         {"application/java-archive", CONTENT_UNKNOWN, 4},
      {"application/pdf", CONTENT_UNKNOWN, 0}, {"multipart/mixed", CONTENT_MULTIPART, 2},
  };
  // Upper case must find the same row as lower case.
  for (const auto& c : types) {
    const MimeBuiltInRow* row = FindBuiltInMimeRow(c.type);
    ASSERT_NE(row, nullptr) << c.type;
    EXPECT_EQ(row->content_code, c.code) << c.type;
    EXPECT_EQ(row->action, c.action) << c.type;
  }
  // A type must match as a whole: parameters after a semicolon are not stripped, and text/htm does
  // not pass as the start of text/html.
  for (const char* type : {"text/html; charset=utf-8", "text/htm", "", "image/xml"})
    EXPECT_FALSE(IsBuiltInMimeType(type)) << type;

  const struct {
    const char* extension;
    const char* type;
  } extensions[] = {
      {"der", "application/x-x509-ca-cert"},  // listed after a space
      {"JPG", "image/jpeg"},
      {"jad", "text/vnd.sun.j2me.app-descriptor"},
      {"mime", "application/mime"},
      {"htm", "text/html"},
      {"js", "application/x-javascript"},
      {"tgz", "application/x-gzip"},
      {"ht", nullptr},
      {"", nullptr},
      {"mim,mime", nullptr},
  };
  // Extensions ignore case as well, and must equal one whole entry: "ht" is only the start of
  // "htm", and "mim,mime" is a piece of a list.
  for (const auto& c : extensions) {
    const char* type = BuiltInMimeTypeForExtension(c.extension);
    if (c.type) {
      ASSERT_NE(type, nullptr) << c.extension;
      EXPECT_STREQ(type, c.type);
    } else {
      EXPECT_EQ(type, nullptr) << c.extension;
    }
  }
  // Both the space and the comma separate entries, so "a.b c,d" holds a.b, c and d.
  EXPECT_TRUE(ExtensionListHolds("a.b c,d", "c"));
  EXPECT_FALSE(ExtensionListHolds("abc", "b"));

  EXPECT_STREQ(MimeTypeForContentCode(CONTENT_MIME_ARCHIVE), "application/mime");
  EXPECT_STREQ(MimeTypeForContentCode(CONTENT_SCRIPT), "application/x-javascript");
  EXPECT_STREQ(MimeTypeForContentCode(CONTENT_JAD), "text/vnd.sun.j2me.app-descriptor");
  // Codes that have no type of their own give null, so callers must check before using the result
  // as a string.
  for (int code : {CONTENT_UNKNOWN, CONTENT_UNDETERMINED, CONTENT_TEXT_UNTYPED, 3, 99})
    EXPECT_EQ(MimeTypeForContentCode(code), nullptr) << code;
}

}  // namespace
