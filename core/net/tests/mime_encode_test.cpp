/*
 * Checks how header values that may hold other than plain ASCII are encoded, as encoded words and
 * as RFC 2231 parameters. Bytes or UTF-16 text go into a MimeHeaderParam, a HeaderValueList or a
 * MimeHeaderSet, and the written result is compared character by character. Conversions go through
 * a charset factory that the fixture installs globally for the length of a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/strings/text_converter.h"
#include "core/encodings/charsets/unicode_converters.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "core/net/mime_header_set.h"
#include "core/net/tests/two_charset_factory.h"
#include "core/url/headers/name_value_list.h"

namespace {

class MimeEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCharsetConverterFactory(&factory_); }
  // The global pointer is cleared here because factory_ is destroyed with the fixture, soon after
  // this call.
  void TearDown() override { SetCharsetConverterFactory(nullptr); }

  TwoCharsetFactory factory_;
};

std::string Text(const MimeValueElement& element) {
  // The spare bytes leave room for a small overrun, so that a wrong end pointer is reported by the
  // comparison below.
  std::string text(element.GetLength() + 4, '#');
  char* end = element.Write(text.data());
  EXPECT_EQ(static_cast<size_t>(end - text.data()), element.GetLength());
  text.resize(element.GetLength());
  return text;
}

TEST_F(MimeEncodeTest, EncodedWordsChooseTheShorterForm) {
  struct Case {
    std::string bytes;
    int type;
    bool quote;
    const char* text;
  };
  // Choosing compares the encoded lengths. "Hello world" takes 13 characters as Q and 16 as B, so
  // Q wins; "caf\xc3\xa9" takes 9 as Q and 8 as B, so B wins. Text that needs no encoding stays as
  // it is unless B is asked for, and an empty value writes nothing. CR and LF become =0D and =0A,
  // so they cannot end the header line.
  const Case cases[] = {
      {"Plain", MIME_WORD_CHOOSE, false, "Plain"},
      {"Plain", MIME_WORD_CHOOSE, true, "\"Plain\""},
      {"", MIME_WORD_B, false, ""},
      {"Hello world", MIME_WORD_CHOOSE, false, "=?utf-8?Q?Hello=20world?="},
      {"caf\xc3\xa9", MIME_WORD_CHOOSE, false, "=?utf-8?B?Y2Fmw6k=?="},
      {"abc", MIME_WORD_B, true, "=?utf-8?B?YWJj?="},  // a word is never quoted
      {"ab", MIME_WORD_B, false, "=?utf-8?B?YWI=?="},
      {"a_b=c?d\x7f\t", MIME_WORD_Q, false, "=?utf-8?Q?a=5Fb=3Dc=3Fd=7F=09?="},
      {"line\r\nX-Injected: 1", MIME_WORD_CHOOSE, false, "=?utf-8?Q?line=0D=0AX-Injected:=201?="},
  };
  for (const Case& c : cases) {
    MimeHeaderParam param;
    ASSERT_EQ(param.SetEncodedWord("", c.bytes, "utf-8", c.type, c.quote), STATUS_OK) << c.bytes;
    EXPECT_EQ(Text(param), c.text) << c.bytes;
  }
  MimeHeaderParam param;
  // A question mark separates the parts of an encoded word, so a charset name holding one is
  // refused, as is an empty name.
  EXPECT_EQ(param.SetEncodedWord("", "caf\xe9", "bad?charset", MIME_WORD_B, false), STATUS_NOT_ALLOWED);
  EXPECT_EQ(param.SetEncodedWord("", "caf\xe9", "", MIME_WORD_B, false), STATUS_NOT_ALLOWED);
}

TEST_F(MimeEncodeTest, EncodedWordsFromTextNameTheCharsetUsed) {
  struct Case {
    const char16_t* text;
    const char* charset;
    const char* word;
  };
  // An empty charset and UTF-16 both end up as utf-8. In iso-8859-1 the last letter is one byte,
  // so Q needs 6 characters against 8 for B and is chosen.
  const Case cases[] = {
      {u"Subject line", "", "Subject=20line"},
      {u"caf\u00e9", "", "=?utf-8?B?Y2Fmw6k=?="},
      {u"caf\u00e9", "UTF-16", "=?utf-8?B?Y2Fmw6k=?="},
      {u"caf\u00e9", "iso-8859-1", "=?iso-8859-1?Q?caf=E9?="},
  };
  for (const Case& c : cases) {
    MimeHeaderParam param;
    ASSERT_EQ(param.SetEncodedWordFromText("", c.text, c.charset, MIME_WORD_CHOOSE, false), STATUS_OK);
    const std::string text = Text(param);
    // A row without the leading =? gives only the encoded text, and the utf-8 Q wrapping is added
    // here.
    if (std::strncmp(c.word, "=?", 2) == 0) {
      EXPECT_EQ(text, c.word);
    } else {
      EXPECT_EQ(text, "=?utf-8?Q?" + std::string(c.word) + "?=");
    }
  }
  MimeHeaderParam plain;
  ASSERT_EQ(plain.SetEncodedWordFromText("", u"Plain", "", MIME_WORD_CHOOSE, false), STATUS_OK);
  EXPECT_EQ(Text(plain), "Plain");
  // An unknown charset fails even for text that is plain ASCII.
  EXPECT_EQ(plain.SetEncodedWordFromText("", u"x", "x-unknown", MIME_WORD_CHOOSE, false), STATUS_OUT_OF_RANGE);

  MimeHeaderSet set;
  ASSERT_EQ(set.SetValue("Subject", "old"), STATUS_OK);
  // With an empty parameter name the new word replaces the field's value, so "old" is gone from
  // the text below.
  ASSERT_EQ(set.SetEncodedWordParameter("Subject", "", u"\u00fcber", "", MIME_WORD_CHOOSE, false), STATUS_OK);
  const size_t length = set.GetLength();
  std::string text(length, '#');
  set.Write(text.data());
  EXPECT_EQ(text, "Subject: =?utf-8?B?w7xiZXI=?=\r\n");
}

// Percent-decodes the pieces of an extended parameter back into its bytes.
std::string Unpercent(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign; otherwise it is copied as it stands. They are
    // taken to be hex digits, since std::stoi throws when it can convert nothing.
    if (text[i] == '%' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

TEST_F(MimeEncodeTest, Rfc2231ParametersFollowTheirBytes) {
  struct Case {
    std::string bytes;
    const char* charset;
    std::string text;
  };
  const std::string seventy = std::string(35, 'a') + " " + std::string(34, 'b');
  // ASCII text under UTF-8 or US-ASCII is written plainly, or quoted when it holds a space or
  // quotes. Other bytes, control characters and other charsets take the starred form with percent
  // escapes. The 70-byte value splits into quoted pieces of 40 and 30 bytes; the 61-byte one into
  // 33 and 28, with the charset prefix on the first piece only.
  const Case cases[] = {
      {"report.pdf", "UTF-8", "filename=report.pdf"},
      {"report.pdf", "", "filename=report.pdf"},
      {"my file.pdf", "utf-8", "filename=\"my file.pdf\""},
      {"say \"hi\".txt", "US-ASCII", "filename=\"say \\\"hi\\\".txt\""},
      {"caf\xc3\xa9.txt", "UTF-8", "filename*=UTF-8''caf%C3%A9.txt"},
      {"my file", "ISO-8859-1", "filename*=ISO-8859-1''my%20file"},
      {"abc", "ISO-8859-1", "filename*=ISO-8859-1''abc"},
      {"a b", "", "filename*=''a%20b"},
      {"del\x7f", "UTF-8", "filename*=UTF-8''del%7F"},
      {seventy, "UTF-8",
       "filename*0=\"" + std::string(35, 'a') + " " + std::string(4, 'b') + "\";\r\n filename*1=\"" +
           std::string(30, 'b') + "\""},
      {std::string(61, 'x'), "UTF-8",
       "filename*0*=UTF-8''" + std::string(33, 'x') + ";\r\n filename*1*=" + std::string(28, 'x')},
  };
  for (const Case& c : cases) {
    HeaderValueList list(MIME_SEPARATOR_SEMICOLON_FOLD);
    ASSERT_EQ(EncodeRfc2231Parameter(&list, "filename", c.bytes, c.charset), STATUS_OK) << c.bytes;
    EXPECT_EQ(Text(list), c.text) << c.bytes;
  }

  HeaderValueList list(MIME_SEPARATOR_SEMICOLON_FOLD);
  EXPECT_EQ(EncodeRfc2231Parameter(&list, std::string(8173, 'n'), "v", "UTF-8"), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(EncodeRfc2231Parameter(&list, "n", "v", std::string(8173, 'c')), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(MimeEncodeTest, LongExtendedValuesSplitIntoNumberedPieces) {
  std::string bytes;
  // Each round adds 3 bytes that are written as 7 characters, so 30 rounds and the 7-character
  // prefix make 217, far more than one piece holds.
  for (int i = 0; i < 30; ++i) bytes += "\xc3\xa9-";
  HeaderValueList list(MIME_SEPARATOR_SEMICOLON_FOLD);
  ASSERT_EQ(EncodeRfc2231Parameter(&list, "filename", bytes, "UTF-8"), STATUS_OK);
  int number = 0;
  std::string joined;
  for (auto* piece = static_cast<MimeHeaderParam*>(list.First()); piece;
       piece = static_cast<MimeHeaderParam*>(piece->Next()), ++number) {
    EXPECT_EQ(piece->Name(), "filename*" + std::to_string(number) + "*");
    EXPECT_LE(piece->Value().size(), 42u);
    joined += piece->Value();
  }
  EXPECT_GT(number, 2);
  ASSERT_EQ(joined.substr(0, 7), "UTF-8''");
  // Only the first prefix is cut off, so one repeated in a later piece would show up as extra
  // bytes.
  EXPECT_EQ(Unpercent(joined.substr(7)), bytes);

  MimeHeaderSet set;
  ASSERT_EQ(set.SetValue("Content-Disposition", "form-data"), STATUS_OK);
  ASSERT_EQ(set.AddRfc2231Parameter("Content-Disposition", "filename", u"\u00e9t\u00e9.txt", ""), STATUS_OK);
  std::string text(set.GetLength(), '#');
  set.Write(text.data());
  EXPECT_EQ(text, "Content-Disposition: form-data; filename*=utf-8''%C3%A9t%C3%A9.txt\r\n");
}

}  // namespace
