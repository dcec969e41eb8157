#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/encoding/base64_decode.h"
#include "core/base/encoding/mime_encode.h"
#include "core/base/encoding/url_file_name.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

struct Decoded {
  std::string bytes;
  size_t used = 0;
  bool error = false;
};

Decoded Decode(const std::string& text, size_t output_size = 0) {
  Decoded d;
  uint8_t out[256];
  size_t n = Base64DecodeBuffer(text.data(), text.size(), &d.used, out, &d.error, output_size);
  d.bytes.assign(reinterpret_cast<char*>(out), n);
  return d;
}

std::string Encode(const std::string& bytes, int encoding) {
  char* out = nullptr;
  size_t length = 99;
  int answer = MimeEncodeBuffer(&out, &length, reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size(), 0, encoding);
  EXPECT_EQ(answer, MIME_ENCODE_OK);
  std::string text(out ? out : "", length);
  EXPECT_EQ(std::strlen(out), length);
  CoreFree(out);
  return text;
}

TEST(Base64Test, RoundTripsEveryPaddingLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  for (size_t n = 0; n <= 7; ++n) {
    std::string bytes = all.substr(250 - n, n);
    std::string text = Encode(bytes, MIME_ENCODING_BASE64);
    EXPECT_EQ(text.size() % 4, 0u);
    Decoded d = Decode(text);
    EXPECT_EQ(d.bytes, bytes) << n;
    EXPECT_EQ(d.used, text.size());
    EXPECT_FALSE(d.error);
  }
  EXPECT_EQ(Encode("Man", MIME_ENCODING_BASE64_PLAIN), "TWFu");
  EXPECT_EQ(Encode("Ma", MIME_ENCODING_BASE64), "TWE=");
  EXPECT_EQ(Encode("M", MIME_ENCODING_BASE64), "TQ==");
  EXPECT_EQ(Decode(Encode(all, MIME_ENCODING_BASE64)).bytes, all);
}

TEST(Base64Test, SkipsWhiteSpaceAnywhereAndFlagsBadCharacters) {
  struct Case {
    const char* text;
    const char* bytes;
    size_t used;
    bool error;
  } cases[] = {
      {"TW\r\nFu\tTW E=\n  ", "ManMa", 15, false},
      {" T W F u ", "Man", 9, false},
      {"TW!Fu", "Man", 5, true},          // bad character skipped, decoding goes on
      {"TW\xc3\xa9" "Fu", "Man", 6, true},   // bytes of 128 and above
      {"=TWFu", "Man", 5, true},          // padding at the start of a group
      {"TQ=TWFu", "MMan", 7, true},       // one "=" then data closes the group
      {"TWFuTQ", "Man", 4, false},        // an unfinished group stays unused
      {"TWFu\n!", "Man", 5, true},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.text);
    EXPECT_EQ(d.bytes, c.bytes) << c.text;
    EXPECT_EQ(d.used, c.used) << c.text;
    EXPECT_EQ(d.error, c.error) << c.text;
  }
}

TEST(Base64Test, StopsBeforeAGroupThatDoesNotFitOrSpillsIt) {
  const char* text = "TWFuTWFu";  // "ManMan"
  Decoded d = Decode(text, 4);
  EXPECT_EQ(d.bytes, "Man");
  EXPECT_EQ(d.used, 4u);

  uint8_t out[4];
  uint8_t spill[3];
  size_t spill_count = 9;
  size_t used = 0;
  bool error = false;
  size_t n = Base64DecodeBuffer(text, 8, &used, out, &error, 4, spill, &spill_count);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "ManM");
  EXPECT_EQ(spill_count, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spill), 2), "an");
  EXPECT_EQ(used, 8u);

  // Counting only.
  EXPECT_EQ(Base64DecodeBuffer(text, 8, nullptr, nullptr, nullptr), 6u);
}

// Whole groups are decoded four characters at a time and everything else one
// by one; an odd byte at every offset, every split of the input and every
// small output size must give the same bytes either way.
TEST(Base64Test, OddBytesSplitsAndOutputLimitsAtEveryOffset) {
  std::string data;
  for (int i = 0; i < 48; ++i) data.push_back(static_cast<char>(i * 37 + 5));
  const std::string encoded = Encode(data, MIME_ENCODING_BASE64_PLAIN);
  ASSERT_EQ(encoded.size(), 64u);

  // Decodes by calls the way a caller carries unused input over.
  auto decode_in_calls = [](const std::string& text, size_t output_size, bool* error) {
    std::string bytes;
    size_t at = 0;
    *error = false;
    while (at < text.size()) {
      uint8_t out[64];
      size_t used = 0;
      bool bad = false;
      size_t n = Base64DecodeBuffer(text.data() + at, text.size() - at, &used, out, &bad, output_size);
      bytes.append(reinterpret_cast<char*>(out), n);
      *error = *error || bad;
      if (used == 0) break;
      at += used;
    }
    return bytes;
  };

  const struct {
    char byte;
    bool bad;
  } odd[] = {{' ', false}, {'\n', false}, {'!', true}, {'\x80', true}};
  for (const auto& o : odd) {
    for (size_t k = 0; k <= encoded.size(); ++k) {
      const std::string text = encoded.substr(0, k) + o.byte + encoded.substr(k);
      SCOPED_TRACE(testing::Message() << int(o.byte) << " at " << k);
      Decoded whole = Decode(text);
      EXPECT_EQ(whole.bytes, data);
      EXPECT_EQ(whole.error, o.bad);
      EXPECT_EQ(whole.used, o.bad && k == encoded.size() ? k : text.size());
      for (size_t limit : {3, 4, 5, 31}) {
        bool error = false;
        EXPECT_EQ(decode_in_calls(text, limit, &error), data) << limit;
      }
      // Split into two calls; the second starts where the first stopped.
      Decoded first = Decode(text.substr(0, k));
      Decoded rest = Decode(text.substr(first.used));
      EXPECT_EQ(first.bytes + rest.bytes, data);
    }
  }
  // Padding at a group's start is skipped wherever the group falls.
  for (size_t k = 0; k <= encoded.size(); k += 4) {
    Decoded d = Decode(encoded.substr(0, k) + "=" + encoded.substr(k));
    EXPECT_EQ(d.bytes, data) << k;
    EXPECT_TRUE(d.error) << k;
  }
}

TEST(MimeEncodeTest, QuotedPrintableHeaderWords) {
  EXPECT_EQ(Encode("a b=c?d_e\tf\x7f\xe9z", MIME_ENCODING_QP_HEADER_WORD),
            "a=20b=3Dc=3Fd=5Fe=09f=7F=E9z");
  EXPECT_EQ(Encode("", MIME_ENCODING_QP_HEADER_WORD), "");
  EXPECT_EQ(Encode("", MIME_ENCODING_BASE64), "");
}

TEST(MimeEncodeTest, FreesTheEarlierBufferAndRefusesUnknownEncodings) {
  char* out = static_cast<char*>(CoreAlloc(10));
  size_t length = 0;
  const uint8_t byte = 'x';
  EXPECT_EQ(MimeEncodeBuffer(&out, &length, &byte, 1, 0, 2), MIME_ENCODE_UNKNOWN_ENCODING);
  EXPECT_EQ(out, nullptr);  // the earlier buffer is gone, and nothing leaks

  SweepAllocationFailures([&] {
    char* result = nullptr;
    size_t n = 0;
    int answer = MimeEncodeBuffer(&result, &n, &byte, 1, 0, MIME_ENCODING_BASE64);
    if (answer == MIME_ENCODE_NO_MEMORY) {
      EXPECT_EQ(result, nullptr);
    } else {
      EXPECT_STREQ(result, "eA==");
    }
    CoreFree(result);
  });
}

TEST(MimeEncodeTest, NeedsQuotedPrintableFlags) {
  struct Case {
    uint8_t byte;
    bool plain;
    bool header;
  } cases[] = {
      {'a', false, false}, {'=', true, true},   {' ', false, true},  {'?', false, true},
      {'_', false, true},  {'\t', false, false}, {'\r', false, false}, {'\n', false, false},
      {0x01, true, true},  {0x7F, true, true},   {0x80, true, true},   {0xFF, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeedsQuotedPrintable(c.byte, 0), c.plain) << int(c.byte);
    EXPECT_EQ(NeedsQuotedPrintable(c.byte, 1), c.header) << int(c.byte);
  }
  const char* word = "a b?c_d=\t\xe9";
  EXPECT_EQ(CountHeaderWordSpecials(reinterpret_cast<const uint8_t*>(word), std::strlen(word)), 5u);
}

TEST(UrlUnescapeTest, HexPairValue) {
  EXPECT_EQ(HexPairValue('4', '1'), 0x41);
  EXPECT_EQ(HexPairValue('f', 'F'), 0xFF);
  EXPECT_EQ(HexPairValue(u'0', u'a'), 0x0A);
  EXPECT_EQ(HexPairValue('g', '0'), -1);
  EXPECT_EQ(HexPairValue('0', '\0'), -1);
  EXPECT_EQ(HexPairValue(u'\xff10', u'0'), -1);  // full-width digits are not hex
}

TEST(UrlUnescapeTest, KeepsControlEscapesOtherThanEsc) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a%20b%2Fc", "a b/c"},
      {"RETR x%0D%0ADELE y", "RETR x%0D%0ADELE y"},
      {"%00%09%1f%7F", "%00%09%1f%7F"},
      {"%1B[0m", "\x1b[0m"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"100%", "100%"},
      {"%e9", "\xe9"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.in);
    UnescapeUrlInPlace(buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
  char bytes[] = {'%', '4', '1', '%', '0', 'a', 'X'};
  size_t length = 6;  // the "X" lies past the length and must stay
  UnescapeUrlInPlace(bytes, &length);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::string(bytes, 4), "A%0a");
  EXPECT_EQ(bytes[6], 'X');
}

TEST(UrlUnescapeTest, UniUnescapeFollowsTheUtf8Preference) {
  auto run = [](const char16_t* in, int mode, bool use_preference) {
    std::u16string text(in);
    size_t length = text.size();
    UniUnescapeUrl(text.data(), &length, mode, use_preference);
    return text.substr(0, length);
  };
  EXPECT_TRUE(Utf8EscapeUrls());
  EXPECT_EQ(run(u"caf%C3%A9%20x", UNESCAPE_ALL, true), u"caf\u00e9 x");
  EXPECT_EQ(run(u"%F0%9F%98%80", UNESCAPE_ALL, true), u"\U0001F600");
  EXPECT_EQ(run(u"%E2%82", UNESCAPE_ALL, true), u"\u00e2\u0082");  // cut sequence: bytes as characters
  EXPECT_EQ(run(u"%ED%A0%80", UNESCAPE_ALL, true), u"\u00ed\u00a0\u0080");  // no surrogates from UTF-8
  EXPECT_EQ(run(u"caf%C3%A9", UNESCAPE_ALL, false), u"caf\u00c3\u00a9");
  EXPECT_EQ(run(u"a%0D%0Ab", UNESCAPE_KEEP_CONTROLS, true), u"a%0D%0Ab");
  EXPECT_EQ(run(u"a%0D%0Ab", UNESCAPE_ALL, true), u"a\r\nb");

  SetUtf8EscapeUrls(false);
  EXPECT_EQ(run(u"caf%C3%A9", UNESCAPE_ALL, true), u"caf\u00c3\u00a9");
  SetUtf8EscapeUrls(true);

  char16_t fragment[] = u"sec%20tion%C3%A9";
  UniUnescapeUrlInPlace(fragment);
  EXPECT_EQ(std::u16string(fragment), u"sec tion\u00e9");
}

TEST(UrlUnescapeTest, CompareUnescapedNoCase) {
  EXPECT_EQ(CompareUrlUnescapedNoCase("J%6Fhn%20Doe", "john doe"), 0);
  EXPECT_EQ(CompareUrlUnescapedNoCase("a%2", "A%2"), 0);
  EXPECT_LT(CompareUrlUnescapedNoCase("abc", "abd"), 0);
  EXPECT_GT(CompareUrlUnescapedNoCase("abcd", "abc"), 0);
  EXPECT_LT(CompareUrlUnescapedNoCase("ab", "a%62c"), 0);
}

TEST(UrlFileNameTest, SplitsTheLastSegment) {
  struct Case {
    const char16_t* url;
    const char16_t* name;
    const char16_t* filter;
  } cases[] = {
      {u"http://host/dir/photo.JPEG?size=2", u"photo.jpg", u"*.jpg"},
      {u"http://host/a/b/report.pdf;jsessionid=1", u"report.pdf", u"*.pdf"},
      {u"http://host/dir/", u"", u""},
      {u"http://host", u"", u""},
      {u"ftp://host/README", u"README", u""},
      {u"file://localhost/C:\\docs\\notes.txt", u"notes.txt", u"*.txt"},
  };
  for (const Case& c : cases) {
    char16_t name[64];
    char16_t filter[64];
    SplitUrlFileName(c.url, name, 64, filter, 64);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_EQ(std::u16string(filter), c.filter);
  }
  std::u16string long_url = u"http://h/f." + std::u16string(300, u'x');
  std::u16string name(400, u'?');
  std::u16string filter(400, u'?');
  SplitUrlFileName(long_url.c_str(), name.data(), 400, filter.data(), 4);
  EXPECT_EQ(std::u16string(name.c_str()), u"f." + std::u16string(254, u'x'));
  EXPECT_EQ(std::u16string(filter.c_str()), u"*.x");
}

}  // namespace
