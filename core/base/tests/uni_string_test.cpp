/*
 * Walks a UTF-16 string class through setting, editing, searching, comparing, case changes,
 * formatting and decoding, and then a vector of such strings. Three promises come back in several
 * cases: a text may be taken from the string it is written to, the length agrees with the
 * terminator after an edit, and a failed allocation leaves the old text. Failures come from
 * CoreAllocator, armed for a single call or swept over a whole body, and RecoveryFrame::Run turns
 * a raise into a status. The converter factory is process-wide and is removed again by the case
 * that installs it.
 */
#include "core/base/strings/uni_string.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/containers/string_vector.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/converter_doubles.h"

namespace {

// Copies up to the terminator without asking Length(), so the length checks below compare two
// independent answers. CStr() gives an empty text for a string without storage, which makes this
// usable on one.
std::u16string Text(const UniString& s) { return s.CStr(); }

TEST(UniStringTest, EmptyNullAndAllocatedEmpty) {
  UniString s;
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(Text(s), u"");
  // Setting an empty text allocates, so Data() tells a string that was never set from one set to
  // nothing. After Free() it is null again.
  ASSERT_EQ(s.Set(u""), STATUS_OK);
  EXPECT_NE(s.Data(), nullptr);
  EXPECT_EQ(s.Length(), 0);
  ASSERT_EQ(s.Set(u"abc"), STATUS_OK);
  ASSERT_EQ(s.Set(nullptr), STATUS_OK);
  EXPECT_EQ(s.Length(), 0);
  s.Free();
  EXPECT_EQ(s.Data(), nullptr);
  EXPECT_EQ(s.Capacity(), 0);
}

TEST(UniStringTest, SettersAndEditing) {
  UniString s;
  ASSERT_EQ(s.Set(u"hello world", 5), STATUS_OK);
  EXPECT_EQ(Text(s), u"hello");
  ASSERT_EQ(s.Set(u"ab\0cd", 5), STATUS_OK);  // stops at the terminator
  EXPECT_EQ(Text(s), u"ab");
  ASSERT_EQ(s.SetFrom8("caf\xE9"), STATUS_OK);
  EXPECT_EQ(Text(s), u"caf\u00E9");
  // C3 A9 decodes to U+00E9, while FF cannot start a UTF-8 sequence and becomes one U+FFFD instead
  // of making the call fail.
  ASSERT_EQ(s.SetFromUtf8("caf\xC3\xA9 \xFF"), STATUS_OK);
  EXPECT_EQ(Text(s), u"caf\u00E9 \uFFFD");
  ASSERT_EQ(s.SetConcat(u"a", nullptr, u"c"), STATUS_OK);
  EXPECT_EQ(Text(s), u"ac");
  ASSERT_EQ(s.Append(u"def", 2), STATUS_OK);
  ASSERT_EQ(s.Append8("!?", 1), STATUS_OK);
  ASSERT_EQ(s.AppendChar(u'\u00E9'), STATUS_OK);
  EXPECT_EQ(Text(s), u"acde!\u00E9");
  ASSERT_EQ(s.Insert(1, u"XY"), STATUS_OK);
  ASSERT_EQ(s.Insert8(0, "<"), STATUS_OK);
  ASSERT_EQ(s.Insert(100, u">"), STATUS_OK);
  EXPECT_EQ(Text(s), u"<aXYcde!\u00E9>");
  s.Delete(2, 2);
  EXPECT_EQ(Text(s), u"<acde!\u00E9>");
  s.Delete(5);
  EXPECT_EQ(Text(s), u"<acde");
  s.Delete(9, 1);
  s.Delete(0, 100);
  EXPECT_EQ(Text(s), u"");

  ASSERT_EQ(s.Set(u"0123456789"), STATUS_OK);
  UniString part;
  ASSERT_EQ(s.Substring(2, 3, &part), STATUS_OK);
  EXPECT_EQ(Text(part), u"234");
  // A count of -1 takes everything to the end. A start past the end, as below, gives an empty text
  // and replaces what part held.
  ASSERT_EQ(s.Substring(7, -1, &part), STATUS_OK);
  EXPECT_EQ(Text(part), u"789");
  ASSERT_EQ(s.Substring(20, 2, &part), STATUS_OK);
  EXPECT_EQ(Text(part), u"");
}

TEST(UniStringTest, TextsFromTheStringItself) {
  UniString s;
  ASSERT_EQ(s.Set(u"abc"), STATUS_OK);
  ASSERT_EQ(s.Append(s.CStr()), STATUS_OK);
  EXPECT_EQ(Text(s), u"abcabc");
  // The source is the first two characters, ab, and the insertion moves the b out of the way.
  // Reading the old address after that move would give the wrong unit; the right result is a, then
  // ab, then bcabc.
  ASSERT_EQ(s.Insert(1, s.CStr(), 2), STATUS_OK);
  EXPECT_EQ(Text(s), u"aabbcabc");
  ASSERT_EQ(s.Set(s.CStr() + 5), STATUS_OK);
  EXPECT_EQ(Text(s), u"abc");
  ASSERT_EQ(s.SetConcat(s.CStr(), u"-", s.CStr()), STATUS_OK);
  EXPECT_EQ(Text(s), u"abc-abc");
  ASSERT_EQ(s.Substring(4, 3, &s), STATUS_OK);
  EXPECT_EQ(Text(s), u"abc");
  ASSERT_EQ(s.Set(s.CStr()), STATUS_OK);
  EXPECT_EQ(Text(s), u"abc");
}

TEST(UniStringTest, SearchingAndComparing) {
  UniString s;
  ASSERT_EQ(s.Set(u"a.b.Text"), STATUS_OK);
  EXPECT_EQ(s.Find(u"b.T"), 2);
  EXPECT_EQ(s.Find(u"text"), -1);  // case counts
  EXPECT_EQ(s.Find(u""), -1);
  EXPECT_EQ(s.Find8("Text"), 4);
  EXPECT_EQ(s.FindChar(u'.'), 1);
  EXPECT_EQ(s.FindLastChar(u'.'), 3);
  EXPECT_EQ(s.FindLastChar(u'/'), -1);
  // The earliest position in the string counts, not the order of the set: b at 2 comes before T at
  // 4 and x at 6.
  EXPECT_EQ(s.FindFirstOf(u"xTb"), 2);
  UniString empty;
  EXPECT_EQ(empty.Find(u"a"), -1);
  EXPECT_EQ(empty.FindChar(u'a'), -1);

  EXPECT_EQ(s.Compare(u"a.b.Text"), 0);
  EXPECT_LT(s.Compare(u"a.b.Tey"), 0);
  EXPECT_EQ(s.Compare(u"a.b.XX", 4), 0);
  EXPECT_GT(s.Compare(nullptr), 0);
  EXPECT_EQ(s.Compare8("a.b.Text"), 0);
  EXPECT_EQ(s.CompareNoCase(u"A.B.TEXT"), 0);
  EXPECT_EQ(s.CompareNoCase(u"A.B.TEXTS", 8), 0);
  EXPECT_EQ(s.CompareNoCase8("A.B.tEXT"), 0);
  // With an empty text: whether the string is non-empty.
  EXPECT_NE(s.CompareNoCase(u""), 0);
  EXPECT_EQ(empty.CompareNoCase(u""), 0);
  EXPECT_EQ(empty.CompareNoCase(nullptr), 0);
}

TEST(UniStringTest, CaseAndStrip) {
  UniString s;
  ASSERT_EQ(s.Set(u"\u00C9t\u00C9 Abc"), STATUS_OK);
  s.MakeLower();
  EXPECT_EQ(Text(s), u"\u00E9t\u00E9 abc");
  s.MakeUpper();
  EXPECT_EQ(Text(s), u"\u00C9T\u00C9 ABC");

  // White space here is more than the ASCII kind: U+00A0 and U+2029 go too, while the space
  // between a and b stays because only the ends are cut.
  struct Case {
    bool leading, trailing;
    std::u16string expected;
  } cases[] = {
      {true, true, u"a b"},
      {true, false, u"a b \u2029\t"},
      {false, true, u" \u00A0\na b"},
      {false, false, u" \u00A0\na b \u2029\t"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(s.Set(u" \u00A0\na b \u2029\t"), STATUS_OK);
    s.Strip(c.leading, c.trailing);
    EXPECT_EQ(Text(s), c.expected);
  }
  ASSERT_EQ(s.Set(u" \t "), STATUS_OK);
  s.Strip();
  EXPECT_EQ(Text(s), u"");
  // On a string without storage these edits return without allocating, so Data() stays null.
  UniString null_string;
  null_string.Strip();
  null_string.MakeLower();
  EXPECT_EQ(null_string.Data(), nullptr);
}

TEST(UniStringTest, ReserveBufferKeepsTextAndGivesRoomForTheTerminator) {
  UniString s;
  ASSERT_EQ(s.Set(u"ab"), STATUS_OK);
  uni_char* buffer = s.ReserveBuffer(10);
  ASSERT_NE(buffer, nullptr);
  EXPECT_GE(s.Capacity(), 10);
  EXPECT_EQ(Text(s), u"ab");
  for (int i = 0; i < 10; ++i) buffer[i] = u'x';
  // Ten characters fill indexes 0 to 9, and index 10 is the terminator's place, which a
  // reservation of 10 includes. Length() has to notice the new end by itself, since the writes
  // went past the string's own methods.
  buffer[10] = 0;
  EXPECT_EQ(s.Length(), 10);
  std::u16string utf8_back;
  char* utf8 = s.DupUtf8();
  ASSERT_NE(utf8, nullptr);
  EXPECT_STREQ(utf8, "xxxxxxxxxx");
  CoreFree(utf8);
}

// The kept length must follow every way the text changes, a write through
// handed-out storage included.
TEST(UniStringTest, LengthFollowsEveryEdit) {
  UniString s;
  UniString other;
  struct Step {
    const char* what;
    std::function<void()> edit;
  };
  // The steps share s and other, and each works on what the previous one left, so the offsets hold
  // only in this order. The write through Data at index 4 cuts helo worl down to helo, the format
  // step reads the last three of 41 characters from offset 38, and the move needs other filled by
  // the substring before it.
  const Step steps[] = {
      {"set", [&] { ASSERT_EQ(s.Set(u"hello world"), STATUS_OK); }},
      {"append own text", [&] { ASSERT_EQ(s.Append(s.CStr() + 5), STATUS_OK); }},
      {"append8", [&] { ASSERT_EQ(s.Append8("ab\0cd", 5), STATUS_OK); }},
      {"append nul char", [&] { ASSERT_EQ(s.AppendChar(0), STATUS_OK); }},
      {"insert", [&] { ASSERT_EQ(s.Insert(3, u"XYZ"), STATUS_OK); }},
      {"insert8 past end", [&] { ASSERT_EQ(s.Insert8(1000, "!"), STATUS_OK); }},
      {"delete", [&] { s.Delete(2, 4); }},
      {"delete to end", [&] { s.Delete(9); }},
      {"write through Data", [&] { s.Data()[4] = 0; }},
      {"append after the write", [&] { ASSERT_EQ(s.Append(u"  "), STATUS_OK); }},
      {"strip", [&] { s.Strip(); }},
      {"utf8", [&] { ASSERT_EQ(s.SetFromUtf8("\xF0\x9F\x98\x80 \xC3"), STATUS_OK); }},
      {"reserve and write", [&] {
         uni_char* buffer = s.ReserveBuffer(50);
         ASSERT_NE(buffer, nullptr);
         for (int i = 0; i < 40; ++i) buffer[i] = u'q';
         buffer[40] = 0;
       }},
      {"append after the reserve", [&] { ASSERT_EQ(s.AppendChar(u'r'), STATUS_OK); }},
      {"format", [&] { ASSERT_EQ(s.AppendFormat(u"%d-%s", 42, s.CStr() + 38), STATUS_OK); }},
      {"concat", [&] { ASSERT_EQ(s.SetConcat(s.CStr() + 39, u"+", s.CStr()), STATUS_OK); }},
      {"substring into other", [&] { ASSERT_EQ(s.Substring(1, 3, &other), STATUS_OK); }},
      {"move from other", [&] { s = std::move(other); }},
      {"set null", [&] { ASSERT_EQ(s.Set(nullptr), STATUS_OK); }},
      {"append to emptied", [&] { ASSERT_EQ(s.Append(u"abc"), STATUS_OK); }},
      {"free", [&] { s.Free(); }},
  };
  for (const Step& step : steps) {
    step.edit();
    EXPECT_EQ(s.Length(), static_cast<int>(Text(s).size())) << step.what;
    // The second string is checked after each step too, because the move must leave it with a
    // length that fits its text.
    EXPECT_EQ(other.Length(), static_cast<int>(Text(other).size())) << step.what;
  }
}

// Growth is geometric: a long run of one-character appends reallocates a
// number of times that grows with the logarithm of the length.
TEST(UniStringTest, AppendsGrowGeometrically) {
  UniString s;
  uint64_t before = CoreAllocator::AllocationCount();
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(s.AppendChar(u'a' + i % 26), STATUS_OK);
  EXPECT_LT(CoreAllocator::AllocationCount() - before, 40u);
  EXPECT_EQ(s.Length(), 100000);
  EXPECT_EQ(s.CStr()[99999], u'a' + 99999 % 26);
}

// Each setter run under every allocation failure in turn: -2 keeps the old
// text, and nothing leaks.
TEST(UniStringTest, SettersUnderAllocationFailureKeepTheOldText) {
  const std::u16string old_text = u"old text";
  // Several of these read s.CStr() while changing s, so the old storage has to stay intact until
  // the new text is complete. Otherwise a failure could not leave the old text, nor a success read
  // its source.
  std::vector<std::function<Status(UniString&)>> setters = {
      [](UniString& s) { return s.Set(u"a much longer replacement text"); },
      [](UniString& s) { return s.SetFrom8("a much longer replacement text"); },
      [](UniString& s) { return s.SetFromUtf8("\xC3\xA9 a much longer replacement text"); },
      [](UniString& s) { return s.SetConcat(u"one ", s.CStr(), u" three"); },
      [](UniString& s) { return s.Append(s.CStr()); },
      [](UniString& s) { return s.Append8(" and more bytes than fit"); },
      [](UniString& s) { return s.AppendChar(u'!'); },
      [](UniString& s) { return s.AppendFormat(u"%s %d", s.CStr(), 42); },
      [](UniString& s) { return s.Insert(3, u" inserted in the middle"); },
      [](UniString& s) { return s.Insert8(0, "at the start, quite long "); },
      [](UniString& s) { return s.Insert(2, s.CStr() + 1, 3); },
      [](UniString& s) {
        // Both the copy into part and the append can run out of memory, and s must come out
        // unchanged from either.
        UniString part;
        Status status = s.Substring(1, 3, &part);
        if (status.IsOk()) status = s.Append(part.CStr());
        return status;
      },
  };
  size_t before = CoreAllocator::BytesInUse();
  for (auto& setter : setters) {
    uint64_t failures = SweepAllocationFailures([&] {
      UniString s;
      if (s.Set(old_text.c_str()).IsError()) return;  // the failure hit the set-up
      Status status = setter(s);
      if (status.IsError()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_EQ(Text(s), old_text);
      }
    });
    // One failure may belong to the set-up, so a count of two shows that the sweep also reached
    // the setter.
    EXPECT_GE(failures, 2u);
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(UniStringTest, OrRaiseTwinsRaiseTheFailure) {
  UniString s;
  ASSERT_EQ(s.Set(u"kept"), STATUS_OK);
  using Raiser = std::function<void()>;
  // Every entry has to allocate for the armed failure to show. AppendCharOrRaise needs room for
  // just one character more than the four in place, and SetConcatOrRaise is expected to take fresh
  // storage even for a text of three.
  Raiser raisers[] = {
      [&] { s.SetOrRaise(u"longer than before"); },
      [&] { s.SetFrom8OrRaise("longer than before"); },
      [&] { s.SetFromUtf8OrRaise("longer than before"); },
      [&] { s.SetConcatOrRaise(u"a", u"b", u"c"); },
      [&] { s.AppendOrRaise(u" and more"); },
      [&] { s.Append8OrRaise(" and more"); },
      [&] { s.AppendCharOrRaise(u'x'); },
      [&] { s.InsertOrRaise(0, u"longer than before"); },
      [&] { s.Insert8OrRaise(0, "longer than before"); },
      [&] { (void)s.ReserveBufferOrRaise(1000); },
  };
  for (auto& raiser : raisers) {
    CoreAllocator::FailNthAllocation(1, true);
    Status status = RecoveryFrame::Run(raiser);
    // Disarmed before the checks, so that the failure can hit nothing but the raiser.
    CoreAllocator::FailNthAllocation(0);
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(Text(s), u"kept");
  }
  UniString part;
  CoreAllocator::FailNthAllocation(1, true);
  EXPECT_EQ(RecoveryFrame::Run([&] { s.SubstringOrRaise(0, 2, &part); }), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(RecoveryFrame::Run([&] { s.AppendOrRaise(u"!"); }), STATUS_OK);
  EXPECT_EQ(Text(s), u"kept!");
}

TEST(UniStringTest, SetDecodedWorksInChunksOf1024Characters) {
  std::string bytes(2500, 'a');
  bytes[0] = '\xE9';
  bytes[2499] = 'z';
  Latin1TestDecoder decoder;
  UniString s;
  ASSERT_EQ(s.SetDecoded(&decoder, bytes.data(), static_cast<int>(bytes.size())), STATUS_OK);
  EXPECT_EQ(s.Length(), 2500);
  EXPECT_EQ(s.CStr()[0], u'\u00E9');
  EXPECT_EQ(s.CStr()[2499], u'z');
  // 2500 bytes split into chunks of 1024, 1024 and 452 characters, hence three calls. The capacity
  // is in bytes: 1024 units of two bytes make 2048.
  EXPECT_EQ(decoder.calls, 3);
  EXPECT_EQ(decoder.largest_capacity, 2048);

  Latin1TestDecoder failing;
  // The first chunk decodes and the second fails, so what was decoded so far must not have
  // replaced the text of s.
  failing.fail_on_call = 2;
  ASSERT_EQ(s.Set(u"old"), STATUS_OK);
  EXPECT_EQ(s.SetDecoded(&failing, bytes.data(), 2500), STATUS_NO_MEMORY);
  EXPECT_EQ(Text(s), u"old");
  Latin1TestDecoder raising;
  raising.fail_on_call = 1;
  EXPECT_EQ(RecoveryFrame::Run([&] { s.SetDecodedOrRaise(&raising, "x", 1); }), STATUS_NO_MEMORY);

  ASSERT_EQ(s.SetDecoded(&decoder, "", 0), STATUS_OK);
  EXPECT_NE(s.Data(), nullptr);
  EXPECT_EQ(s.Length(), 0);

  const std::u16string decoded = u"\u00E9" + std::u16string(2498, u'a') + u"z";
  size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    UniString t;
    if (t.Set(u"old").IsError()) return;
    Latin1TestDecoder d;
    Status status = t.SetDecoded(&d, bytes.data(), 2500);
    // Compared without allocating: the sweep's failure may still be ahead.
    EXPECT_EQ(t.Compare(status.IsOk() ? decoded.c_str() : u"old"), 0);
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(UniStringTest, SetDecodedByCharsetUsesTheInstalledFactory) {
  UniString s;
  EXPECT_EQ(s.SetDecodedByCharset("latin1", "x", 1), STATUS_OUT_OF_RANGE);  // no factory
  TestConverterFactory factory;
  // The factory is a local installed by address, so it must be taken out before the case returns.
  // The checks up to that point are EXPECT ones, which go on after a mismatch; an ASSERT would
  // return early and leave the address behind.
  SetCharsetConverterFactory(&factory);
  EXPECT_EQ(s.SetDecodedByCharset("latin1", "caf\xE9", 4), STATUS_OK);
  EXPECT_EQ(Text(s), u"caf\u00E9");
  EXPECT_EQ(s.SetDecodedByCharset("klingon", "x", 1), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(RecoveryFrame::Run([&] { s.SetDecodedByCharsetOrRaise("klingon", "x", 1); }), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(Text(s), u"caf\u00E9");
  SetCharsetConverterFactory(nullptr);
}

TEST(StringVectorTest, ResizeGetCopyAndFailure) {
  StringVector names;
  EXPECT_EQ(names.Get(0), nullptr);
  ASSERT_EQ(names.Resize(2), STATUS_OK);
  ASSERT_EQ(names.Get(0)->Set(u"first"), STATUS_OK);
  ASSERT_EQ(names.Get(1)->Set(u"second"), STATUS_OK);
  ASSERT_EQ(names.Resize(3), STATUS_OK);
  EXPECT_EQ(Text(*names.Get(1)), u"second");
  EXPECT_EQ(names.Get(2)->Length(), 0);
  EXPECT_EQ(names.Get(3), nullptr);
  EXPECT_EQ(names.Get(-1), nullptr);
  ASSERT_EQ(names.Resize(1), STATUS_OK);
  EXPECT_EQ(names.Count(), 1);
  EXPECT_EQ(Text(*names.Get(0)), u"first");
  EXPECT_EQ(names.Resize(-1), STATUS_OUT_OF_RANGE);

  size_t before = CoreAllocator::BytesInUse();
  // CopyFrom is all or nothing: the target has either the copied string or its old one, and a
  // failed Resize(4) leaves the count at 1.
  SweepAllocationFailures([&] {
    StringVector copy;
    if (copy.Resize(1).IsError() || copy.Get(0)->Set(u"old").IsError()) return;
    Status status = copy.CopyFrom(names);
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Get(0)->Compare(status.IsOk() ? u"first" : u"old"), 0);
    if (status.IsOk()) {
      status = copy.Resize(4);
      EXPECT_EQ(copy.Count(), status.IsOk() ? 4 : 1);
    }
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  names.Free();
  EXPECT_EQ(names.Count(), 0);
}

}  // namespace
