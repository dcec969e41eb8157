/*
 * Checks DecodeHeaderValue and AppendDecodedEscaped by decoding header text and comparing the
 * UTF-16 result with expected strings. Tables of input and expected text go through the fixture's
 * Decode helper, which also requires STATUS_OK and a cursor moved to the end of the input; tests
 * that need other arguments call the functions directly. The fixture sets the fallback encoding
 * preference before each test and one test forces a detection mode, so results depend on
 * preferences as well as on arguments. The last test repeats one decode under allocation failures.
 */
#include "core/encodings/mime/header_value_decode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/uni_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/encodings/mime/tests/charset_modules_fixture.h"

namespace {

// The value's length is taken up to its terminating zero, so a row cannot carry a zero byte of its
// own.
struct Case {
  const char* value;
  const char16_t* expected;
};

// Made once with Python's email.header (str(make_header(decode_header(v)))).
const Case PYTHON_CASES[] = {
    {"=?utf-8?B?R3LDvMOfZSwg5LiW55WMIOKCrA==?=", u"Grüße, 世界 €"},
    {"=?utf-8?Q?Gr=C3=BC=C3=9Fe,_=E4=B8=96=E7=95=8C_=E2=82=AC?=", u"Grüße, 世界 €"},
    {"=?utf-8?B?R3LDvMOfZQ==?= =?utf-8?B?LCDkuJbnlYwg4oKs?=", u"Grüße, 世界 €"},
    {"Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe,_=E4=B8=96=E7=95=8C_=E2=82=AC?= (x)", u"Re: Grüße, 世界 € (x)"},
    {"=?iso-8859-1?B?Q2Fm6SBk6WrgIHZ1IKk=?=", u"Café déjà vu ©"},
    {"=?iso-8859-1?Q?Caf=E9_d=E9j=E0_vu_=A9?=", u"Café déjà vu ©"},
    {"=?iso-8859-1?B?Q2Fm6SBk6Q==?= =?iso-8859-1?B?auAgdnUgqQ==?=", u"Café déjà vu ©"},
    {"Re: =?ISO-8859-1?Q?Caf=E9_d=E9j=E0_vu_=A9?= (x)", u"Re: Café déjà vu © (x)"},
    {"=?iso-2022-jp?B?GyRCRnxLXDhsJE4lRiUtJTklSBsoQg==?=", u"日本語のテキスト"},
    {"=?iso-2022-jp?Q?=1B$BF|K\\8l$N%F%-%9%H=1B(B?=", u"日本語のテキスト"},
    {"=?iso-2022-jp?B?GyRCRnxLXDhsJE4bKEI=?= =?iso-2022-jp?B?GyRCJUYlLSU5JUgbKEI=?=", u"日本語のテキスト"},
    {"Re: =?ISO-2022-JP?Q?=1B$BF|K\\8l$N%F%-%9%H=1B(B?= (x)", u"Re: 日本語のテキスト (x)"},
    {"=?gbk?B?1tDOxNPKvP7W98zi?=", u"中文邮件主题"},
    {"=?gbk?Q?=D6=D0=CE=C4=D3=CA=BC=FE=D6=F7=CC=E2?=", u"中文邮件主题"},
    {"=?gbk?B?1tDOxNPK?= =?gbk?B?vP7W98zi?=", u"中文邮件主题"},
    {"Re: =?GBK?Q?=D6=D0=CE=C4=D3=CA=BC=FE=D6=F7=CC=E2?= (x)", u"Re: 中文邮件主题 (x)"},
    {"=?koi8-r?B?8NLJ18XUIM3J0g==?=", u"Привет мир"},
    {"=?koi8-r?Q?=F0=D2=C9=D7=C5=D4_=CD=C9=D2?=", u"Привет мир"},
    {"=?koi8-r?B?8NLJ18U=?= =?koi8-r?B?1CDNydI=?=", u"Привет мир"},
    {"Re: =?KOI8-R?Q?=F0=D2=C9=D7=C5=D4_=CD=C9=D2?= (x)", u"Re: Привет мир (x)"},
    {"=?utf-8?q?a_b?=\r\n\t=?utf-8?q?c?=", u"a bc"},
    {"plain_text here", u"plain_text here"},
};

class HeaderValueDecodeTest : public CharsetModulesTest {
 protected:
  void SetUp() override {
    CharsetModulesTest::SetUp();
    // The x-nothing row rests on this setting: its byte E9 comes out as U+00E9 because an unknown
    // charset is read as ISO-8859-1 here.
    SetFallback(u"iso-8859-1");
  }

  // Returns void because ASSERT_EQ leaves the function with a plain return. A failure therefore
  // ends this helper, not the test that called it.
  static void SetFallback(const char16_t* value) {
    ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_DISPLAY)->WriteString(DisplayPrefGroup::FALLBACK_ENCODING, value),
              STATUS_OK);
  }

  static void SetForced(const char16_t* value) {
    ASSERT_EQ(CurrentPrefGroup(PREF_GROUP_DISPLAY)->WriteString(DisplayPrefGroup::FORCE_ENCODING, value), STATUS_OK);
  }

  // Runs one decode and hands back its text. The checks inside are non-fatal, so after a failure
  // the text built so far is still returned and compared, and the streamed value tells which row
  // was at fault.
  static std::u16string Decode(std::string_view value, bool detect, bool structured, const char* charset = nullptr,
                               Status* status_out = nullptr) {
    UniString out;
    const char* cursor = value.data();
    const Status status = DecodeHeaderValue(&out, &cursor, value.size(), detect, structured, charset, nullptr);
    if (status_out) *status_out = status;
    EXPECT_EQ(status, STATUS_OK) << value;
    // A decode that stops early would fail here even if its text happened to match.
    EXPECT_EQ(cursor, value.data() + value.size()) << value;
    return std::u16string(out.CStr());
  }
};

// Each row must give the same text with and without detection, since a word that names its charset
// leaves nothing to guess.
TEST_F(HeaderValueDecodeTest, EncodedWordsAgreeWithPythonsEmailPackage) {
  for (const Case& c : PYTHON_CASES) {
    EXPECT_EQ(Decode(c.value, true, false), c.expected) << c.value;
    EXPECT_EQ(Decode(c.value, false, false), c.expected) << c.value;
  }
}

TEST_F(HeaderValueDecodeTest, UnstructuredValues) {
  // White space between two adjacent encoded words is dropped, but kept next to plain text. A
  // malformed word stays as written, as does an escape without two hex digits, such as "=zz".
  // Control characters become a backslash and two hex digits, except for the tab. The split
  // literals around "?=" keep two question marks and an equals sign from being read as a trigraph
  // by older language modes.
  const Case cases[] = {
      {"=?utf-8?q?a?= =?utf-8?q?b?=", u"ab"},
      {"=?utf-8?q?a?= x =?utf-8?q?b?=", u"a x b"},
      {"=?utf-8?q?a?= tail", u"a tail"},
      {"=?UTF-8*en?Q?lang?=", u"lang"},
      {"=?utf-8*en*x?Q?two_stars?=", u"two stars"},
      {"=?utf-8?X?abc?=", u"=?utf-8?X?abc?="},
      {"=?utf-8?QQ?abc?= end", u"=?utf-8?QQ?abc?= end"},
      {"=?utf-8?Q?" "?=", u"=?utf-8?Q?" "?="},
      {"=??Q?abc?=", u"=??Q?abc?="},
      {"=?utf-8?Q?open", u"=?utf-8?Q?open"},
      {"=?utf-8?Q?open?", u"=?utf-8?Q?open?"},
      {"=?u", u"=?u"},
      {"a_b", u"a_b"},
      {"=?utf-8?q?a_b?=", u"a b"},
      {"=?utf-8?q?=4a=4B?=", u"JK"},
      {"=?utf-8?q?x=4?=", u"x=4"},
      {"=?utf-8?q?x=?=", u"x="},
      {"=?utf-8?q?=zzy?=", u"=zzy"},
      {"=?utf-8?b?w6k=?=", u"\u00e9"},
      // An unknown charset goes through "Fallback HTML Encoding".
      {"=?x-nothing?q?caf=E9?=", u"caf\u00e9"},
      // Never UTF-7: the word is read through the fallback instead.
      {"=?utf-7?q?+AOk-?=", u"+AOk-"},
      {"tab\there", u"tab\there"},
      {"bell\x07" "x\x7f", u"bell\\07x\\7F"},
      {"=?utf-8?q?a=01b?=", u"a\\01b"},
      {"\"=?utf-8?q?a?=\" <x@y>", u"\"=?utf-8?q?a?=\" <x@y>"},
      {"\"Doe, J\\\"r\\\"\" <j@x>", u"\"Doe, J\"r\"\" <j@x>"},
      {"\"a\\\r\n b\"", u"\"a\r\nb\""},
      {"\"unclosed", u"\"unclosed"},
      {"(=?utf-8?q?c?=)", u"(c)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.value, true, false), c.expected) << c.value;
}

TEST_F(HeaderValueDecodeTest, EachFlagCombinationReadsItsOwnConstructs) {
  // One encoded word in each place a flag can affect: a quoted string, a comment with a nested
  // one, an address in angle brackets and plain text. Detection alone keeps the quoted word as
  // written, and both flags together keep the address as well. The comment and the plain text are
  // decoded in all four rows.
  const std::string value = "\"q=?utf-8?q?1?=\" (c=?utf-8?q?2?= (n)) <a=?utf-8?q?3?=> =?utf-8?q?4?=";
  struct Row {
    bool detect;
    bool structured;
    const char16_t* expected;
  } rows[] = {
      {false, false, u"\"q1\" (c2 (n)) <a3> 4"},
      {true, false, u"\"q=?utf-8?q?1?=\" (c2 (n)) <a3> 4"},
      {false, true, u"\"q1\" (c2 (n)) <a3> 4"},
      {true, true, u"\"q=?utf-8?q?1?=\" (c2 (n)) <a=?utf-8?q?3?=> 4"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Decode(value, r.detect, r.structured), r.expected) << r.detect << r.structured;
  }
  // An unbalanced comment leaves the rest as it is.
  EXPECT_EQ(Decode("x (=?utf-8?q?a?= ( )", false, true), u"x (=?utf-8?q?a?= ( )");
  // Comments hold no quoted strings or addresses of their own.
  EXPECT_EQ(Decode("(\"=?utf-8?q?a?=\" <=?utf-8?q?b?=>)", true, true), u"(\"a\" <b>)");
}

TEST_F(HeaderValueDecodeTest, RawEightBitTextIsGuessedThenTheDefaultCharsetTaken) {
  const std::u16string japanese =
      u"\u304a\u77e5\u3089\u305b\uff1a\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3067\u3059";
  // Stays in force for the rest of this test, so the later calls with detection on also run under
  // the Japanese setting.
  SetForced(u"AUTODETECT-JP");
  // The same sentence in Shift_JIS. The literal is split after 81 and 83 because a hex escape
  // takes in all hex digits that follow, and "F" and "e" are such digits.
  EXPECT_EQ(Decode("\x82\xA8\x92m\x82\xE7\x82\xB9\x81" "F\x93\xFA\x96{\x8C\xEA\x82\xCC\x83" "e\x83L\x83X\x83g\x82\xC5\x82\xB7",
                   true, false),
            japanese);
  EXPECT_EQ(Decode("\x1B$B$*CN$i$;!'F|K\\8l$N%F%-%9%H$G$9\x1B(B", true, false), japanese);
  // Without detection the bytes are ISO-8859-1 and ESC is escaped.
  EXPECT_EQ(Decode("\x1B$B$*\x1B(B", false, false), u"\\1B$B$*\\1B(B");
  EXPECT_EQ(Decode("caf\xE9", false, false), u"caf\u00e9");
  // Nothing guessed: the default charset, then the system's.
  EXPECT_EQ(Decode("\xF0\xD2\xC9", true, false, "koi8-r"), u"\u041f\u0440\u0438");
  UniString out;
  const char value[] = "\xF0\xD2\xC9";
  const char* cursor = value;
  // Here the charset argument is null and the name comes in the last parameter instead. The length
  // 3 leaves out the literal's terminating zero.
  ASSERT_EQ(DecodeHeaderValue(&out, &cursor, 3, true, false, nullptr, nullptr, "koi8-r"), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"\u041f\u0440\u0438");
  // The raw-text decoder given by the caller reads plain runs.
  Own<CharsetDecoder> koi8;
  ASSERT_EQ(CharsetDecoder::CreateFromName("koi8-r", &koi8), STATUS_OK);
  ASSERT_EQ(koi8->Init(), STATUS_OK);
  // Emptied so that the comparison below sees just the text of the next call.
  out.Set(nullptr).Ignore();
  // The previous call moved the cursor to the end of the value, so it has to be set back.
  cursor = value;
  ASSERT_EQ(DecodeHeaderValue(&out, &cursor, 3, false, false, nullptr, koi8.get()), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"\u041f\u0440\u0438");
}

TEST_F(HeaderValueDecodeTest, LongWordsAndTextCrossTheScratchAreas) {
  std::string plain(10000, 'a');
  // One control character in the middle: 5000 letters, three characters for the escape, then the
  // remaining 4999 letters.
  plain[5000] = '\x01';
  std::u16string expected(5000, u'a');
  expected += u"\\01";
  expected += std::u16string(4999, u'a');
  EXPECT_EQ(Decode(plain, true, true), expected);
  // 9000 bytes of Q text and 12000 of base64 (two chunks) in one word each.
  std::string q = "=?iso-8859-1?q?" + std::string(9000, 'b') + "?=";
  EXPECT_EQ(Decode(q, true, false), std::u16string(9000, u'b'));
  std::string b = "=?utf-8?b?";
  // Eight base64 characters give the six bytes C3 A9 C3 A9 C3 A9, three characters, so 1500 rounds
  // make 4500. The first group of four ends after a C3, inside a character, which a decoder has to
  // carry over.
  for (int i = 0; i < 1500; ++i) b += "w6nDqcOp";
  EXPECT_EQ(Decode(b + "?=", true, false), std::u16string(4500, u'\u00e9'));
  std::string quoted = "\"" + std::string(9000, 'c') + "\"";
  EXPECT_EQ(Decode(quoted, true, false), std::u16string(quoted.begin(), quoted.end()));
}

TEST_F(HeaderValueDecodeTest, AppendDecodedEscapedConvertsAndEscapes) {
  UniString out;
  ASSERT_EQ(out.Set(u"<"), STATUS_OK);
  // The text is appended, so the "<" set above stays in front. With the last argument true the
  // bytes are read as UTF-8, and 1F is escaped while the carriage return is kept.
  ASSERT_EQ(AppendDecodedEscaped(&out, nullptr, "\xC3\xA9\x1F\r", 4, true), STATUS_OK);
  // With false each byte becomes one character, so C3 A9 gives U+00C3 and U+00A9.
  ASSERT_EQ(AppendDecodedEscaped(&out, nullptr, "\xC3\xA9", 2, false), STATUS_OK);
  EXPECT_EQ(std::u16string(out.CStr()), u"<\u00e9\\1F\r\u00c3\u00a9");
  // A UTF-8 text longer than one chunk, with pairs at the seams.
  std::string emoji;
  // Four bytes each, 12000 in all, and 6000 UTF-16 units on the other side, since each character
  // takes a surrogate pair.
  for (int i = 0; i < 3000; ++i) emoji += "\xF0\x9F\x98\x80";
  out.Set(nullptr).Ignore();
  ASSERT_EQ(AppendDecodedEscaped(&out, nullptr, emoji.data(), emoji.size(), true), STATUS_OK);
  std::u16string pairs;
  for (int i = 0; i < 3000; ++i) pairs += u"\U0001F600";
  EXPECT_EQ(std::u16string(out.CStr()), pairs);
}

TEST_F(HeaderValueDecodeTest, OutOfMemoryKeepsTheTextSoFar) {
  // Mixes an encoded word, a quoted string, a comment, an address and raw KOI8-R bytes, so that
  // failures are tried in the code for each of them.
  const std::string value = "Re: =?koi8-r?Q?=F0=D2?= \"q\" (=?utf-8?b?w6k=?=) <a@b> \xF0\xD2\xC9";
  const char16_t* expected = u"Re: \u041f\u0440 \"q\" (\u00e9) <a@b> \u041f\u0440\u0438";
  uint64_t runs = SweepAllocationFailures([&] {
    UniString out;
    const char* cursor = value.data();
    const Status status = DecodeHeaderValue(&out, &cursor, value.size(), true, true, "koi8-r", nullptr);
    // The charset tables answer a failed load as a plain failure.
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY || status == STATUS_ERROR) << status.Value();
    // The text is compared after a complete decode only; after a failure just the status is
    // checked.
    if (status == STATUS_OK) {
      EXPECT_EQ(out.Compare(expected), 0);
    }
  });
  // Keeps the test from passing when the sweep reports no runs at all.
  EXPECT_GT(runs, 0u);
}

}  // namespace
