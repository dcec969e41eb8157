/*
 * Checks the escaping of URLs, form text and listing names, along with small helpers used beside
 * them. The byte escapers are tested together with their counters, because a caller sizes its
 * buffer from the count. The error page is written through a recording writer that can fail at a
 * chosen step. The charset tests run on a fixture that supplies the encoding tables, and they
 * check both the escaped text and where it is cut when room runs out.
 */
#include "core/url/model/escapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/strings/uni_string.h"
#include "core/encodings/charsets/tests/shipped_tables_fixture.h"
#include "core/url/tests/escapes_charset_quotes.h"

namespace {

TEST(UrlEscapesTest, BytesThatNeedEscaping) {
  std::string picked;
  for (int byte = 0; byte < 256; ++byte) {
    // Control and high bytes are left to the loop below, so picked holds printable characters in
    // byte order. 0x7F is in the range but not picked, so it passes unescaped here, unlike in
    // EscapeListingName.
    if (byte >= 0x20 && byte < 0x80 && UrlByteNeedsEscape(static_cast<uint8_t>(byte), false)) {
      picked += static_cast<char>(byte);
    }
  }
  EXPECT_EQ(picked, " \"<>\\`");
  for (int byte : {0, 9, 10, 13, 0x1F, 0x80, 0xFF}) {
    EXPECT_TRUE(UrlByteNeedsEscape(static_cast<uint8_t>(byte), false)) << byte;
  }
  EXPECT_FALSE(UrlByteNeedsEscape('#', false));
  EXPECT_FALSE(UrlByteNeedsEscape('%', false));
  // The second argument adds '#' and '%', which otherwise stay as they are because they may
  // already have a meaning in the URL.
  EXPECT_TRUE(UrlByteNeedsEscape('#', true));
  EXPECT_TRUE(UrlByteNeedsEscape('%', true));
}

// A URL that starts with lower-case "file:" is left as it is, spaces included; "FILE:" gets no
// such exception.
TEST(UrlEscapesTest, CountsAndEscapes) {
  struct Row {
    const char* url;
    int32_t count;
    const char* escaped;
  };
  const Row rows[] = {
      {"http://a/b c", 1, "http://a/b%20c"},
      {"http://a/\"<x>\"\\`#%", 6, "http://a/%22%3Cx%3E%22%5C%60#%"},
      {"http://a/\xC3\xA9\t", 3, "http://a/%C3%A9%09"},
      {"file://c/my file", 0, "file://c/my file"},
      {"FILE://c/my file", 1, "FILE://c/my%20file"},
      {"", 0, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CountUrlBytesToEscape(row.url), row.count) << row.url;
    const size_t size = std::strlen(row.url) + 2 * row.count + 1;
    std::vector<char> out(size + 1, '*');
    EXPECT_EQ(EscapeUrlBytes(row.url, out.data(), size), static_cast<int32_t>(std::strlen(row.escaped)));
    EXPECT_STREQ(out.data(), row.escaped);
    // The spare byte behind the stated size must stay untouched, and with one byte less the call
    // answers -1.
    EXPECT_EQ(out[size], '*');
    EXPECT_EQ(EscapeUrlBytes(row.url, out.data(), size - 1), -1);
  }
}

TEST(UrlEscapesTest, UnsafeFormCharacters) {
  EXPECT_FALSE(IsUnsafeFormChar(u'a') || IsUnsafeFormChar(u'Z') || IsUnsafeFormChar(u'7') ||
               IsUnsafeFormChar(u'.') || IsUnsafeFormChar(u'_') || IsUnsafeFormChar(u'-'));
  EXPECT_TRUE(IsUnsafeFormChar(u' ') && IsUnsafeFormChar(u'~') && IsUnsafeFormChar(u'\u00e9') &&
              IsUnsafeFormChar(u'*') && IsUnsafeFormChar(0));
  EXPECT_EQ(CountUnsafeFormChars(u"a b&c\u00e9"), 3);
  EXPECT_EQ(CountUnsafeFormChars(u""), 0);
  // Counting stops at the NUL although the view goes on: only the first space counts. The same
  // holds for the 16-bit form below, which gives 3 and not 5.
  EXPECT_EQ(CountUnsafeFormChars8(std::string_view("a b\0 & ", 7)), 1);
  // The 8-bit form counts bytes, so one accented letter in UTF-8 counts twice.
  EXPECT_EQ(CountUnsafeFormChars8("x\xC3\xA9"), 2);
  EXPECT_EQ(CountUnsafeFormCharsN(std::u16string_view(u"+ +\0+", 5)), 3);
}

// The items live on the stack and outlast the list. Its destructor must unlink them and not delete
// them.
TEST(UnlinkingListHeadTest, LetsGoOfItsItemsWithoutDeletingThem) {
  ListItem first, second;
  {
    UnlinkingListHead list;
    first.AppendTo(&list);
    second.AppendTo(&list);
    EXPECT_EQ(list.Count(), 2);
  }
  EXPECT_FALSE(first.IsLinked());
  EXPECT_FALSE(second.IsLinked());
  EXPECT_EQ(first.Next(), nullptr);
}

// Collects the page as one string. Each override goes through Step, so the calls share one
// numbering and any of them can be made to fail.
class RecordingPage : public GeneratedPageWriter {
 public:
  Status WriteHead(std::u16string_view title) override { return Step(u"[head " + std::u16string(title) + u"]"); }
  Status WriteBodyStart(std::u16string_view heading) override {
    return Step(u"[body " + std::u16string(heading) + u"]");
  }
  Status Append(std::u16string_view markup) override { return Step(std::u16string(markup)); }
  Status WriteEnd() override { return Step(u"[end]"); }

  Status Step(const std::u16string& text) {
    // The failing call is counted too but adds no text. With fail_at at -1 no step matches, as
    // steps starts at 0.
    if (fail_at == steps++) return STATUS_NO_MEMORY;
    page += text;
    return STATUS_OK;
  }
  std::u16string page;
  int steps = 0;
  int fail_at = -1;
};

// In order: page title, body heading, the words before and after the address, and the list entry.
const IllegalUrlPageTexts kTexts{u"Bad address", u"Cannot open", u"The address", u"is not valid.", u"Check it."};

TEST(IllegalUrlPageTest, WritesThePageWithTheUrlAsText) {
  RecordingPage page;
  // Quotes, angle brackets, apostrophes and ampersands in the address must come out as entities,
  // or the address could add markup to the page.
  ASSERT_EQ(WriteIllegalUrlPage(&page, kTexts, u"http://[x\"><script>alert('&')</script>"), STATUS_OK);
  EXPECT_EQ(page.page,
            u"[head Bad address][body Cannot open]<div>\n<p>The address <cite>http://[x&quot;&gt;&lt;script&gt;"
            u"alert(&#39;&amp;&#39;)&lt;/script&gt;</cite> is not valid.</p>\n<ul>\n <li>Check it.</li>\n</ul>\n"
            u"</div>\n[end]");
}

TEST(IllegalUrlPageTest, AnswersTheFirstFailureOfTheWriter) {
  RecordingPage whole;
  ASSERT_EQ(WriteIllegalUrlPage(&whole, kTexts, u"a&b"), STATUS_OK);
  for (int fail_at = 0; fail_at < whole.steps; ++fail_at) {
    RecordingPage page;
    page.fail_at = fail_at;
    EXPECT_EQ(WriteIllegalUrlPage(&page, kTexts, u"a&b"), STATUS_NO_MEMORY) << fail_at;
    // The full run above gave the number of steps. Here each one fails in turn, and a count of
    // fail_at + 1 shows that nothing is written after the first failure.
    EXPECT_EQ(page.steps, fail_at + 1);
  }
}

struct Keyed {
  int32_t key;
  const char* name;
};

// The search key comes first and the record second. Comparing instead of subtracting avoids
// overflow for distant keys.
int CompareKeyed(const void* key, const void* record) {
  const int32_t a = *static_cast<const int32_t*>(key);
  const int32_t b = static_cast<const Keyed*>(record)->key;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Tries every table length from 0 to 7 with keys below, between and above the records, against a
// plain scan. With count 3, key 8 must give null although it sits just behind the searched part.
TEST(BinarySearchTableTest, FindsEveryRecordAndNothingBetween) {
  const Keyed table[] = {{2, "b"}, {3, "c"}, {5, "e"}, {8, "h"}, {13, "m"}, {21, "u"}, {34, "z"}};
  for (size_t count = 0; count <= 7; ++count) {
    for (int32_t key = 0; key <= 35; ++key) {
      const void* found = BinarySearchTable(&key, table, count, sizeof(Keyed), CompareKeyed);
      const Keyed* want = nullptr;
      for (size_t i = 0; i < count; ++i) {
        if (table[i].key == key) want = &table[i];
      }
      EXPECT_EQ(found, want) << count << " " << key;
    }
  }
}

class CharsetPercentEncodingTest : public charsets_test::ShippedTablesTest {};

TEST_F(CharsetPercentEncodingTest, EqualsPythonsQuoteWithAsciiKept) {
  for (const escapes_test::CharsetQuoteRow& row : escapes_test::kCharsetQuoteRows) {
    const std::u16string text(row.text);
    // Room for the worst case: three units per escaped byte, four bytes per character, plus one.
    std::vector<uni_char> out(3 * 4 * text.size() + 1);
    int32_t written = -1;
    ASSERT_EQ(PercentEncodeInCharset(text, row.charset, out.data(), static_cast<int32_t>(out.size()), &written),
              STATUS_OK)
        << row.charset;
    const std::string quoted(row.quoted);
    EXPECT_EQ(std::u16string(out.data(), written), std::u16string(quoted.begin(), quoted.end()))
        << row.charset << " " << row.quoted;
  }
}

// Hangul syllables outside KS X 1001 are written as the charset's encoder
// writes them (its extended two-byte codes); Python writes an eight-byte
// jamo sequence ("%A4%D4%A4%A8%A4%C7%A4%B1" for U+B620).
TEST_F(CharsetPercentEncodingTest, HangulOutsideKsX1001TakesTheEncodersTwoBytes) {
  uni_char out[16];
  int32_t written = -1;
  ASSERT_EQ(PercentEncodeInCharset(u"\uB620", "euc-kr", out, 16, &written), STATUS_OK);
  // Of the two bytes 0x8C 0x63 only the first is escaped; the second is the ASCII letter "c" and
  // stays.
  EXPECT_EQ(std::u16string(out, written), u"%8Cc");
}

// An escaped character is written whole or not at all. The accented letter takes six units, so
// after "a" it needs a capacity of 7, and 6 still gives just "a". No terminator is written, which
// the '*' check proves.
TEST_F(CharsetPercentEncodingTest, CutsBetweenCharactersAtTheCapacity) {
  const std::u16string text = u"a\u00e9b";  // "a%C3%A9b" in UTF-8
  struct Row {
    int32_t capacity;
    const char16_t* want;
  };
  const Row rows[] = {{0, u""}, {1, u"a"}, {4, u"a"}, {6, u"a"}, {7, u"a%C3%A9"}, {8, u"a%C3%A9b"}};
  for (const Row& row : rows) {
    std::vector<uni_char> out(16, u'*');
    int32_t written = -1;
    ASSERT_EQ(PercentEncodeInCharset(text, "utf-8", out.data(), row.capacity, &written), STATUS_OK);
    EXPECT_EQ(std::u16string(out.data(), written), row.want) << row.capacity;
    EXPECT_EQ(out[written], u'*');
  }
  int32_t written = -1;
  uni_char out[8];
  EXPECT_EQ(PercentEncodeInCharset(text, "no-such-charset", out, 8, &written), STATUS_NOT_SUPPORTED);
  // A refused charset still sets the count, so a caller doesn't read a stale length.
  EXPECT_EQ(written, 0);
}

// '#' and '%' are escaped whatever the flags. The first flag adds '&', ':', ';' and '?'. The
// second writes U+00E9 as the single byte %E9, not as UTF-8.
TEST(EscapeListingNameTest, EscapesByFlags) {
  const struct {
    std::u16string name;
    bool reserved, non_ascii;
    std::u16string want;
  } cases[] = {
      {u"a b\"<>\\`#%", false, false, u"a%20b%22%3C%3E%5C%60%23%25"},
      {u"a&b:c;d?e", false, false, u"a&b:c;d?e"},
      {u"a&b:c;d?e", true, false, u"a%26b%3Ac%3Bd%3Fe"},
      {u"\t\n\r\u007f", false, false, u"%09%0A%0D%7F"},
      {u"caf\u00e9", false, false, u"caf\u00e9"},
      {u"caf\u00e9", false, true, u"caf%E9"},
  };
  for (const auto& c : cases) {
    UniString out;
    ASSERT_EQ(EscapeListingName(&out, c.name, c.reserved, c.non_ascii), STATUS_OK);
    EXPECT_EQ(std::u16string(out.CStr() ? out.CStr() : u""), c.want);
  }
}

}  // namespace
