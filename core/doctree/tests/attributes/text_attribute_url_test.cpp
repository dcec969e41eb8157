/*
 * Exercises the cleaning of URL attribute values: line breaks and tabs dropped, characters escaped
 * in the page's charset, and escapes in mail-like queries read back. Most tests go through the
 * fixture's Clean, which runs the in-place form in a guarded buffer and checks its contract on
 * every call, then compares the text with a table. The allocating copy is held against the
 * in-place result, and both forms are run under allocation failures. The converter factory is
 * global state, so the fixture installs it before each test and clears it afterwards.
 */
#include "core/doctree/text/attribute_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_factory.h"

namespace {

// Converters that need no tables: UTF-8 and ISO-8859-1 stand for the page
// charsets.
class AttributeUrlTest : public testing::Test {
 protected:
  void SetUp() override { SetCharsetConverterFactory(&factory_); }
  // The factory is a member of the fixture, so the global pointer is cleared before that member is
  // destroyed.
  void TearDown() override { SetCharsetConverterFactory(nullptr); }

  // Cleaned in a buffer of the capacity, with guard units after it.
  std::u16string Clean(const std::u16string& value, const AttributeUrlDocument* document, int32_t capacity = 256) {
    // The four units past the capacity keep the 0xBEEF pattern; a write beyond the limit shows up
    // as a changed guard.
    std::vector<uni_char> buffer(static_cast<size_t>(capacity) + 4, u'\uBEEF');
    // A long value is cut to the capacity, so the length passed in can equal it, with no room left
    // for a terminator. The cleaning then has to shorten the value itself.
    const size_t copied = std::min(value.size(), static_cast<size_t>(capacity));
    std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(copied), buffer.begin());
    int32_t length = static_cast<int32_t>(copied);
    EXPECT_EQ(CleanAttributeUrl(buffer.data(), &length, capacity, document), buffer.data());
    // Strictly less, because the terminator takes one of the units. Clean therefore needs a
    // capacity of at least 1.
    EXPECT_LT(length, capacity);
    EXPECT_EQ(buffer[length], 0);
    for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], u'\uBEEF');
    return std::u16string(buffer.data(), static_cast<size_t>(length));
  }

  CharsetFactory factory_;
};

struct Row {
  const char16_t* value;
  const char16_t* cleaned;
};

TEST_F(AttributeUrlTest, LegacyPagesEncodeThePathUnlessUtf8EscapesAreOn) {
  AttributeUrlDocument latin1;
  latin1.charset = "iso-8859-1";
  AttributeUrlDocument latin1_utf8_escapes = latin1;
  latin1_utf8_escapes.utf8_escape_urls = true;
  AttributeUrlDocument file_page = latin1;
  file_page.url_is_file = true;

  const Row legacy[] = {
      {u"http://h\u00e9/p\u00e9?q=\u00e9#fr\u00e9", u"http://h\u00e9/p%E9?q=%E9#fr\u00e9"},
      {u"http://h\u00e9", u"http://h\u00e9"},  // no path: nothing encoded
      {u"caf\u00e9.html?x=\u00e9", u"caf%E9.html?x=%E9"},
      {u"#\u00e9", u"#\u00e9"},
      {u"a\r\nb\tc/\u00e9", u"abc/%E9"},
      {u"\u4e2d", u"?"},  // not in the charset: the encoder's replacement
  };
  for (const Row& row : legacy) EXPECT_EQ(Clean(row.value, &latin1), row.cleaned);

  // With UTF-8 escapes on, the path is left unescaped, yet the query still goes through the page
  // charset and gives %E9, not %C3%A9.
  const Row utf8_escapes[] = {
      {u"http://h/p\u00e9?q=\u00e9#fr\u00e9", u"http://h/p\u00e9?q=%E9#fr\u00e9"},
      {u"caf\u00e9.html", u"caf\u00e9.html"},
  };
  for (const Row& row : utf8_escapes) EXPECT_EQ(Clean(row.value, &latin1_utf8_escapes), row.cleaned);

  // On a file page a relative value keeps its path and has its query escaped. A value with its own
  // http scheme is treated by that scheme, so its path is escaped even here.
  const Row file_rows[] = {
      {u"caf\u00e9.html?\u00e9", u"caf\u00e9.html?%E9"},
      {u"FILE://c/\u00e9?\u00e9", u"FILE://c/\u00e9?%E9"},
      {u"http://h/\u00e9", u"http://h/%E9"},
  };
  for (const Row& row : file_rows) EXPECT_EQ(Clean(row.value, &file_page), row.cleaned);

  const Row no_document[] = {
      {u"http://h/\u00e9?\u00e9#\u00e9", u"http://h/\u00e9?%C3%A9#\u00e9"},
      {u"a\nb", u"ab"},
  };
  for (const Row& row : no_document) EXPECT_EQ(Clean(row.value, nullptr), row.cleaned);
}

TEST_F(AttributeUrlTest, MailAndScriptAddresses) {
  AttributeUrlDocument latin1;
  latin1.charset = "ISO-8859-1";
  const Row rows[] = {
      {u"mailto:a@b?subject=caf%E9%20%26%25&body=x%0Ay%1B", u"mailto:a@b?subject=caf\u00e9 %26%25&body=x%0Ay\x1b"},
      {u"mailto:a@b?subject=%", u"mailto:a@b?subject=%"},
      {u"mailto:a@b?subject=%4", u"mailto:a@b?subject=%4"},
      {u"mailto:a@b?\u00e9", u"mailto:a@b?\u00e9"},  // no '%': left as it is
      {u"mailto:\u00e9@b", u"mailto:\u00e9@b"},
      {u"JavaScript:f('\u00e9%41?%41')", u"JavaScript:f('\u00e9%41?%41')"},
      {u"data:,\u00e9?%41", u"data:,\u00e9?%41"},
      {u"news:x?%41&%42", u"news:x?A&B"},
  };
  for (const Row& row : rows) EXPECT_EQ(Clean(row.value, &latin1), row.cleaned);
}

TEST_F(AttributeUrlTest, YenAndOverlineInJapanesePages) {
  AttributeUrlDocument japanese;
  japanese.charset = "iso-2022-jp";
  japanese.utf8_escape_urls = true;
  // The yen sign comes out as a backslash and the overline as a tilde, although path escaping is
  // off for this page.
  EXPECT_EQ(Clean(u"\u00a5dir\u00a5\u203Ename", &japanese), u"\\dir\\~name");
}

TEST_F(AttributeUrlTest, NeverPastTheCapacityNorOnAHalfEscape) {
  AttributeUrlDocument latin1;
  latin1.charset = "iso-8859-1";
  const std::u16string value = u"a\u00e9\u00e9#f";  // a%E9%E9#f
  struct Cut {
    int32_t capacity;
    const char16_t* cleaned;
  };
  // An escape is written whole or not at all, and one unit goes to the terminator. Capacity 4
  // leaves three units, too few for "a%E9", so the result is "a"; capacity 5 fits it exactly.
  const Cut cuts[] = {{1, u""}, {2, u"a"}, {4, u"a"}, {5, u"a%E9"}, {7, u"a%E9"}, {8, u"a%E9%E9"},
                      {9, u"a%E9%E9#"}, {10, u"a%E9%E9#f"}, {64, u"a%E9%E9#f"}};
  for (const Cut& cut : cuts) EXPECT_EQ(Clean(value, &latin1, cut.capacity), cut.cleaned) << cut.capacity;

  // Reading a query back never lengthens it; a value cut to the buffer is
  // read as it stands, a lone '%' copied as written.
  const std::u16string mail = u"mailto:x?a=%26%E9";
  // The value is 17 units long, so 18 is the first capacity that holds it all with the terminator.
  // At 17 the last digit is lost and "%E" stays as plain text.
  const Cut mail_cuts[] = {{10, u"mailto:x?"}, {15, u"mailto:x?a=%26"}, {16, u"mailto:x?a=%26%"},
                           {17, u"mailto:x?a=%26%E"}, {18, u"mailto:x?a=%26\u00e9"}};
  for (const Cut& cut : mail_cuts) EXPECT_EQ(Clean(mail, &latin1, cut.capacity), cut.cleaned) << cut.capacity;

  // A value longer than the buffer keeps what fits.
  EXPECT_EQ(Clean(u"abcdef", nullptr, 4), u"abc");
  // With capacity 0 there is no unit even for a terminator: the length becomes 0 and the buffer
  // must not be touched. Clean cannot test this, since it reads the terminator.
  int32_t length = 3;
  uni_char none[1] = {u'x'};
  CleanAttributeUrl(none, &length, 0, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(none[0], u'x');
}

TEST_F(AttributeUrlTest, CopiesAreCutTo4094Characters) {
  AttributeUrlDocument latin1;
  latin1.charset = "iso-8859-1";
  Own<uni_char[]> copy = CleanAttributeUrlCopy(u"x\n/\u00e9", &latin1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy.get()), u"x/%E9");

  // After 4093 units one more would fit, but the escape needs three, so the copy stops at 4093.
  const std::u16string long_value = std::u16string(4093, u'a') + u"\u00e9\u00e9";
  copy = CleanAttributeUrlCopy(long_value, &latin1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy.get()), std::u16string(4093, u'a'));  // "%E9" would pass 4094
  copy = CleanAttributeUrlCopy(std::u16string(5000, u'b'), nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy.get()), std::u16string(4094, u'b'));

  copy.reset();
  // Taken after the last copy is released, so that the comparison at the end counts nothing but
  // what the sweep left behind.
  const uint64_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    Own<uni_char[]> swept = CleanAttributeUrlCopy(u"x/\u00e9", &latin1);
    // Null, or cleaned whole or as far as memory allowed.
    const bool answered = swept == nullptr || std::u16string_view(swept.get()) == u"x/%E9" ||
                          std::u16string_view(swept.get()) == u"x/\u00e9";
    EXPECT_TRUE(answered);
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

// A copy answers what cleaning in place in the copy's 4095 units answers,
// for values that come through as they are and values next to them that
// do not.
TEST_F(AttributeUrlTest, CopiesAgreeWithCleaningInPlace) {
  AttributeUrlDocument documents[4];
  documents[1].charset = "ISO-8859-1";
  documents[2].charset = "utf-16";
  documents[3].charset = "iso-2022-jp";
  // The two long values sit on either side of the limit: 4094 units fit the 4095-unit buffer with
  // the terminator, while 4095 lose their last unit.
  const std::u16string values[] = {
      u"library/os.html#os.path",
      u"http://h/a%20b?c=d",
      u"news:x?%41&%42",
      u"mailto:a@b?subject=%E9",
      u"news:x%41?b",
      u"javascript:f(%41)?%41",
      u"a b",
      u"a\tb",
      u"x\u007f",
      u"caf\u00e9",
      u"",
      u"?",
      std::u16string(4094, u'b'),
      std::u16string(4095, u'b'),
  };
  for (const AttributeUrlDocument& document : documents) {
    for (const std::u16string& value : values) {
      Own<uni_char[]> copy = CleanAttributeUrlCopy(value, &document);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(std::u16string(copy.get()), Clean(value, &document, 4095)) << document.charset << " " << value.size();
    }
  }
}

TEST_F(AttributeUrlTest, OutOfMemoryLeavesTheValueAsCleanedSoFar) {
  AttributeUrlDocument latin1;
  latin1.charset = "iso-8859-1";
  const uint64_t before = CoreAllocator::BytesInUse();
  for (const char16_t* value : {u"a\n\u00e9?\u00e9", u"mailto:a?b=%E9"}) {
    // Worked out before the sweep, because Clean allocates its own buffer and string.
    const std::u16string whole = Clean(value, &latin1);
    std::u16string unencoded(value);
    std::erase(unencoded, u'\n');
    const std::u16string_view source(value);
    const uint64_t runs = SweepAllocationFailures([&] {
      // Nothing here allocates but the cleaning itself.
      uni_char buffer[64];
      // No terminator is copied; the cleaning knows the end of the value from the length alone.
      std::copy(source.begin(), source.end(), buffer);
      int32_t length = static_cast<int32_t>(source.size());
      CleanAttributeUrl(buffer, &length, 64, &latin1);
      const std::u16string_view cleaned(buffer, static_cast<size_t>(length));
      const bool as_before_or_whole = cleaned == whole || cleaned == unencoded;
      EXPECT_TRUE(as_before_or_whole);
    });
    EXPECT_GT(runs, 0u);
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
