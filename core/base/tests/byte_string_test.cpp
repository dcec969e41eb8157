/*
 * Checks an 8-bit string class: setting, joining, searching, converting from 16-bit text, and its
 * behaviour when memory runs out. Many cases pass the string's own text back to it as a source,
 * which works only if the new text is complete before the old storage goes. The same idea carries
 * the failure tests, where a setter that fails must leave the old text in place. Converters come
 * from test doubles, and the charset lookup goes through a global factory that its test installs
 * and removes.
 */
#include "core/base/strings/byte_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/converter_doubles.h"

namespace {

std::string Text(const ByteString& s) { return s.CStr(); }

TEST(ByteStringTest, SettersConcatAndSteal) {
  ByteString s;
  // A string that was never set has no storage, while one set to empty text has. Both read as
  // empty.
  EXPECT_EQ(s.Data(), nullptr);
  ASSERT_EQ(s.Set(""), STATUS_OK);
  EXPECT_NE(s.Data(), nullptr);
  ASSERT_EQ(s.Set("hello world", 5), STATUS_OK);
  EXPECT_EQ(Text(s), "hello");
  ASSERT_EQ(s.Append(" there"), STATUS_OK);
  ASSERT_EQ(s.Append("!?", 1), STATUS_OK);
  ASSERT_EQ(s.AppendChar('.'), STATUS_OK);
  EXPECT_EQ(Text(s), "hello there!.");
  // A null part is skipped and does not end the list.
  ASSERT_EQ(s.SetConcat("a", nullptr, "c", "d"), STATUS_OK);
  EXPECT_EQ(Text(s), "acd");
  const char* eight[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
  ASSERT_EQ(s.SetConcat8(eight, 8), STATUS_OK);
  EXPECT_EQ(Text(s), "12345678");
  // The count is refused outright, as the array has no ninth entry to read.
  EXPECT_EQ(s.SetConcat8(eight, 9), STATUS_OUT_OF_RANGE);
  // Two of the parts point into the string being replaced. The result is the old text, a colon and
  // the old text from index 6, which is "78".
  ASSERT_EQ(s.SetConcat(s.CStr(), ":", s.CStr() + 6), STATUS_OK);
  EXPECT_EQ(Text(s), "12345678:78");
  ASSERT_EQ(s.Append(s.CStr()), STATUS_OK);
  EXPECT_EQ(Text(s), "12345678:7812345678:78");

  ByteString other;
  ASSERT_EQ(other.Set(s), STATUS_OK);
  EXPECT_EQ(Text(other), Text(s));
  ASSERT_EQ(other.Set(other), STATUS_OK);
  char* storage = s.Data();
  // Stealing hands over the storage itself, so the pointer stays the same and the source is left
  // without any.
  other.StealFrom(s);
  EXPECT_EQ(other.Data(), storage);
  EXPECT_EQ(s.Data(), nullptr);
  // Removes the three characters ":78" at index 8. The call without a count further down removes
  // everything from its index to the end.
  other.Delete(8, 3);
  EXPECT_EQ(Text(other), "1234567812345678:78");
  other.Delete(16);
  EXPECT_EQ(Text(other), "1234567812345678");
  other.Clear();
  EXPECT_EQ(other.Length(), 0);
  EXPECT_NE(other.Data(), nullptr);
  ASSERT_EQ(other.Set(nullptr), STATUS_OK);
  EXPECT_EQ(Text(other), "");
}

TEST(ByteStringTest, CompareFindAndSpan) {
  ByteString s;
  ASSERT_EQ(s.Set("Content-Type: text/HTML"), STATUS_OK);
  EXPECT_EQ(s.Compare("Content-Type: text/HTML"), 0);
  EXPECT_NE(s.Compare("content-type: text/html"), 0);
  // Only the first 8 characters are compared, and "Content-" is the same in both.
  EXPECT_EQ(s.Compare("Content-Length", 8), 0);
  EXPECT_EQ(s.CompareNoCase("CONTENT-TYPE: TEXT/html"), 0);
  EXPECT_EQ(s.CompareNoCase("content-typo", 11), 0);
  EXPECT_LT(s.CompareNoCase("content-typz"), 0);
  EXPECT_EQ(s.Find("text"), 14);
  EXPECT_EQ(s.Find("html"), -1);
  // An empty search text is not found, unlike in strstr, which would answer the start.
  EXPECT_EQ(s.Find(""), -1);
  EXPECT_EQ(s.FindNoCase("html"), 19);
  EXPECT_EQ(s.FindNoCase("xml"), -1);
  EXPECT_EQ(s.FindChar(':'), 12);
  EXPECT_EQ(s.FindChar('#'), -1);
  // Counts the leading characters that are not in the set: the 12 of "Content-Type" before the
  // colon. If none occurs, the answer is the whole length.
  EXPECT_EQ(s.SpanNotIn(":/"), 12);
  EXPECT_EQ(s.SpanNotIn("#"), s.Length());
  s.MakeUpper();
  EXPECT_EQ(Text(s), "CONTENT-TYPE: TEXT/HTML");
  ByteString empty;
  EXPECT_EQ(empty.Compare(""), 0);
  EXPECT_EQ(empty.FindChar('a'), -1);
  EXPECT_EQ(empty.SpanNotIn("a"), 0);
}

TEST(ByteStringTest, From16Utf8AndEncoded) {
  ByteString s;
  ASSERT_EQ(s.SetFrom16(u"caf\u00E9\u0141"), STATUS_OK);
  // Only the low byte of each unit is kept, so U+0141 turns into 0x41, the letter A.
  EXPECT_EQ(Text(s), "caf\xE9\x41");
  ASSERT_EQ(s.SetUtf8(u"caf\u00E9\U0001F600"), STATUS_OK);
  // The last character is a surrogate pair in the 16-bit text and has to become one four-byte
  // sequence, not two of three bytes.
  EXPECT_EQ(Text(s), "caf\xC3\xA9\xF0\x9F\x98\x80");
  ASSERT_EQ(s.SetUtf8(u"abc", 2), STATUS_OK);
  EXPECT_EQ(Text(s), "ab");

  std::u16string long_text(3000, u'x');
  long_text[1500] = u'\u20AC';
  ShiftTestEncoder encoder;
  ASSERT_EQ(s.SetEncoded(&encoder, long_text.c_str()), STATUS_OK);
  // 3000 characters, with the unencodable one replaced by a single question mark, plus one closing
  // byte.
  EXPECT_EQ(s.Length(), 3001);
  EXPECT_EQ(s.CStr()[1500], '?');
  EXPECT_EQ(s.CStr()[3000], '~');  // the encoder's closing bytes

  ShiftTestEncoder failing;
  // The encoder fails on its second call, when part of the text is already converted. The old text
  // must survive, so the converted bytes cannot go straight over it.
  failing.fail_on_call = 2;
  ASSERT_EQ(s.Set("old"), STATUS_OK);
  EXPECT_EQ(s.SetEncoded(&failing, long_text.c_str()), STATUS_NO_MEMORY);
  EXPECT_EQ(Text(s), "old");

  ShiftTestEncoder empty;
  ASSERT_EQ(s.SetEncoded(&empty, u""), STATUS_OK);
  EXPECT_NE(s.Data(), nullptr);
  EXPECT_EQ(Text(s), "");
  EXPECT_EQ(s.SetEncodedByCharset("x-shift", u"ab"), STATUS_OUT_OF_RANGE);  // no factory
  TestConverterFactory factory;
  SetCharsetConverterFactory(&factory);
  ASSERT_EQ(s.SetEncodedByCharset("x-shift", u"ab"), STATUS_OK);
  EXPECT_EQ(Text(s), "ab~");
  // An unknown charset is raised here, and the recovery frame turns the raise back into a status.
  EXPECT_EQ(RecoveryFrame::Run([&] { s.SetEncodedByCharsetOrRaise("klingon", u"x"); }), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(Text(s), "ab~");
  SetCharsetConverterFactory(nullptr);
}

// The kept length must follow every way the text changes, a write through
// handed-out storage and zeros from a converter included.
TEST(ByteStringTest, LengthFollowsEveryEdit) {
  ByteString s;
  ByteString other;
  ShiftTestEncoder encoder;
  struct Step {
    const char* what;
    std::function<void()> edit;
  };
  // The steps run in order on the same two strings, each on the text the one before it left. After
  // the delete the text is "heworld worldab"; the zero written at index 4 cuts it to "hewo", and
  // the next append must give "hewoxy". An append that still trusted the old length would put its
  // text behind the zero.
  const Step steps[] = {
      {"set", [&] { ASSERT_EQ(s.Set("hello world"), STATUS_OK); }},
      {"append own text", [&] { ASSERT_EQ(s.Append(s.CStr() + 5), STATUS_OK); }},
      {"append stops at nul", [&] { ASSERT_EQ(s.Append("ab\0cd", 5), STATUS_OK); }},
      {"append nul char", [&] { ASSERT_EQ(s.AppendChar(0), STATUS_OK); }},
      {"delete", [&] { s.Delete(2, 4); }},
      {"write through Data", [&] { s.Data()[4] = 0; }},
      {"append after the write", [&] { ASSERT_EQ(s.Append("xy"), STATUS_OK); }},
      {"reserve and write", [&] {
         char* buffer = s.ReserveBuffer(30);
         ASSERT_NE(buffer, nullptr);
         // Fills 25 of the reserved characters and ends them by hand. The string is not told the
         // new length and has to find it from the zero.
         memset(buffer, 'q', 25);
         buffer[25] = 0;
       }},
      {"append after the reserve", [&] { ASSERT_EQ(s.AppendChar('r'), STATUS_OK); }},
      {"format", [&] { ASSERT_EQ(s.AppendFormat("%d%s", 7, s.CStr() + 20), STATUS_OK); }},
      {"from16 with a low zero byte", [&] { ASSERT_EQ(s.SetFrom16(u"ab\u0100cd"), STATUS_OK); }},
      {"utf8", [&] { ASSERT_EQ(s.SetUtf8(u"caf\u00E9"), STATUS_OK); }},
      {"encoded", [&] { ASSERT_EQ(s.SetEncoded(&encoder, u"abc"), STATUS_OK); }},
      {"concat", [&] { ASSERT_EQ(s.SetConcat(s.CStr(), "-", s.CStr() + 1), STATUS_OK); }},
      {"copy into other", [&] { ASSERT_EQ(other.Set(s), STATUS_OK); }},
      {"clear", [&] { s.Clear(); }},
      {"steal", [&] { s.StealFrom(other); }},
      {"append after steal", [&] { ASSERT_EQ(s.Append("!"), STATUS_OK); }},
      {"free", [&] { s.Free(); }},
  };
  for (const Step& step : steps) {
    step.edit();
    // strlen is the reference. Both strings are checked after each step because copying and
    // stealing change the other one as well.
    EXPECT_EQ(s.Length(), static_cast<int>(strlen(s.CStr()))) << step.what;
    EXPECT_EQ(other.Length(), static_cast<int>(strlen(other.CStr()))) << step.what;
  }
}

TEST(ByteStringTest, AppendsGrowGeometrically) {
  ByteString s;
  uint64_t before = CoreAllocator::AllocationCount();
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(s.AppendChar(static_cast<char>('a' + i % 26)), STATUS_OK);
  // Doubling reaches 100000 characters in about 17 steps, as 2 to the 17th is 131072. Growth by a
  // fixed small amount would need thousands of allocations.
  EXPECT_LT(CoreAllocator::AllocationCount() - before, 40u);
  EXPECT_EQ(s.Length(), 100000);
}

TEST(ByteStringTest, SettersUnderAllocationFailureKeepTheOldText) {
  std::vector<std::function<Status(ByteString&)>> setters = {
      [](ByteString& s) { return s.Set("a much longer replacement text"); },
      [](ByteString& s) { return s.Append(s.CStr()); },
      [](ByteString& s) { return s.SetConcat(s.CStr(), "-", s.CStr(), "-"); },
      [](ByteString& s) {
        const char* parts[] = {"1", s.CStr(), "3", "4", "5", s.CStr(), "7", "8"};
        return s.SetConcat8(parts, 8);
      },
      [](ByteString& s) { return s.AppendChar('!'); },
      [](ByteString& s) { return s.SetFrom16(u"a much longer replacement text"); },
      [](ByteString& s) { return s.SetUtf8(u"\u00E9 a much longer replacement text"); },
      [](ByteString& s) {
        ShiftTestEncoder encoder;
        return s.SetEncoded(&encoder, u"encoded text");
      },
      [](ByteString& s) {
        // If making the copy fails, s has not been touched, and the error goes through the same
        // check as a failed Set.
        ByteString copy;
        Status status = copy.Set("another string's text");
        return status.IsOk() ? s.Set(copy) : status;
      },
  };
  // Compared again after all the sweeps: a buffer left behind on a failure path would show as a
  // higher count.
  size_t before = CoreAllocator::BytesInUse();
  for (auto& setter : setters) {
    uint64_t failures = SweepAllocationFailures([&] {
      ByteString s;
      if (s.Set("old text").IsError()) return;
      Status status = setter(s);
      if (status.IsError()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_EQ(s.Compare("old text"), 0);
      }
    });
    // One failure hits the setup of the old text, so at least one more must have hit the setter
    // itself. Otherwise its failure path was never run.
    EXPECT_GE(failures, 2u);
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(ByteStringTest, OrRaiseTwinsRaiseTheFailure) {
  ByteString s;
  ASSERT_EQ(s.Set("kept"), STATUS_OK);
  ByteString other;
  ASSERT_EQ(other.Set("another, longer text"), STATUS_OK);
  const char* parts[] = {"a", "b"};
  // Each of these calls has to allocate, even the joins whose result "ab" is shorter than the old
  // text. One that managed without would succeed, and the status check below would fail.
  std::function<void()> raisers[] = {
      [&] { s.SetOrRaise("longer than before"); },
      [&] { s.CopyOrRaise(other); },
      [&] { s.SetConcatOrRaise("a", "b"); },
      [&] { s.SetConcat8OrRaise(parts, 2); },
      [&] { s.AppendOrRaise(" and more"); },
      [&] { s.AppendCharOrRaise('x'); },
      [&] { (void)s.ReserveBufferOrRaise(1000); },
      [&] { s.SetFrom16OrRaise(u"longer than before"); },
      [&] { s.SetUtf8OrRaise(u"longer than before"); },
  };
  for (auto& raiser : raisers) {
    CoreAllocator::FailNthAllocation(1, true);
    Status status = RecoveryFrame::Run(raiser);
    // Disarmed before the checks, so that nothing they do can run into the injected failure.
    CoreAllocator::FailNthAllocation(0);
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(Text(s), "kept");
  }
}

}  // namespace
