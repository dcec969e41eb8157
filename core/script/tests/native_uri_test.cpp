// The URI percent coding: tables of texts, a round trip over the code
// points, and the four global functions against node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/library/script_uri_text.h"
#include "core/script/tests/library_test_support.h"

namespace {

// One case for both tables. Characters in set stay unescaped when encoding; when decoding, an
// escape that stands for one of them stays as written. Where ok is false, expected is not looked
// at.
struct Row {
  std::u16string text;
  std::u16string_view set;
  bool ok;
  std::u16string expected;
};

TEST(NativeUriTest, EncodingTable) {
  // The third row sits on the edges of the UTF-8 lengths: U+07FF is the last to take two bytes,
  // U+0800 the first to take three. The last four rows hold surrogates without a proper partner,
  // which have no encoding.
  const Row rows[] = {
      {u" ", u"", true, u"%20"},
      {u"\u00e9", u"", true, u"%C3%A9"},
      {u"\u07ff\u0800\uffff", u"", true, u"%DF%BF%E0%A0%80%EF%BF%BF"},
      {u"\xd83d\xde00", u"", true, u"%F0%9F%98%80"},
      {u"\xdbff\xdfff", u"", true, u"%F4%8F%BF%BF"},
      {u"a/b?Z9", u"/", true, u"a/b%3FZ9"},
      {u"\xd83d", u"", false, u""},
      {u"\xde00", u"", false, u""},
      {u"\xd83d" u"a", u"", false, u""},
      {u"\xde00\xd83d", u"", false, u""},
  };
  for (const Row& row : rows) {
    std::u16string out;
    EXPECT_EQ(EncodeUriText(row.text, row.set, &out), row.ok) << row.expected.size();
    if (row.ok) {
      EXPECT_EQ(out, row.expected);
    }
  }
}

TEST(NativeUriTest, DecodingTableRefusesMalformedOverlongAndSurrogateForms) {
  // A kept escape keeps its own spelling, so %2f stays in lower case. The set is matched against
  // the whole decoded character, as the euro sign shows. Among the refused forms, %F4%90%80%80
  // would be U+110000, one past the last code point, and %E0%9F%BF would be U+07FF, which fits in
  // two bytes.
  const Row rows[] = {
      {u"%41%42", u"", true, u"AB"},
      {u"a%2fb", u"/", true, u"a%2fb"},
      {u"%2F%3a", u"/", true, u"%2F:"},
      {u"%c3%A9", u"", true, u"\u00e9"},
      {u"%E2%82%AC", u"\u20ac", true, u"%E2%82%AC"},
      {u"%EF%BF%BF%F4%8F%BF%BF", u"", true, u"\uffff\xdbff\xdfff"},
      {u"%F0%9F%98%80", u"", true, u"\xd83d\xde00"},
      {u"%E9", u"", false, u""},
      {u"%C3%29", u"", false, u""},
      {u"%C3A9", u"", false, u""},
      {u"%4", u"", false, u""},
      {u"a%", u"", false, u""},
      {u"%G1", u"", false, u""},
      {u"%80", u"", false, u""},
      {u"%F8%80%80%80%80", u"", false, u""},
      {u"%F4%90%80%80", u"", false, u""},
      // Overlong forms of "/" and of U+0000.
      {u"%C0%AF", u"", false, u""},
      {u"%C1%BF", u"", false, u""},
      {u"%E0%80%AF", u"", false, u""},
      {u"%E0%9F%BF", u"", false, u""},
      {u"%F0%80%80%AF", u"", false, u""},
      {u"%F0%8F%BF%BF", u"", false, u""},
      // Encoded surrogates.
      {u"%ED%A0%80", u"", false, u""},
      {u"%ED%BF%BF", u"", false, u""},
      {u"%ED%A0%BD%ED%B8%80", u"", false, u""},
  };
  for (const Row& row : rows) {
    std::u16string out;
    bool ok = DecodeUriText(row.text, row.set, &out);
    EXPECT_EQ(ok, row.ok) << std::string(row.text.begin(), row.text.end());
    // An unexpected refusal is already reported above, so the text is compared only when both
    // agree on success.
    if (row.ok && ok) {
      EXPECT_EQ(out, row.expected) << std::string(row.text.begin(), row.text.end());
    }
  }
}

TEST(NativeUriTest, EveryCodePointSurvivesEncodingAndDecoding) {
  // Each code point below 0x30000 is tried, then one in 97. As 97 is odd, the steps still run
  // through all values of the last UTF-8 byte.
  for (uint32_t code = 0; code <= 0x10ffff; code += code < 0x30000 ? 1 : 97) {
    // A lone surrogate is refused by the encoder, so it cannot make the round trip.
    if (code >= 0xd800 && code <= 0xdfff) continue;
    std::u16string text;
    if (code > 0xffff) {
      // For U+1F600 the remainder is 0xF600: its upper bits give 0xD83D and its lower ten 0xDE00.
      text = {static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10)),
              static_cast<char16_t>(0xdc00 + ((code - 0x10000) & 0x3ff))};
    } else {
      text = {static_cast<char16_t>(code)};
    }
    std::u16string encoded, decoded;
    ASSERT_TRUE(EncodeUriText(text, u"", &encoded)) << code;
    ASSERT_TRUE(DecodeUriText(encoded, u"", &decoded)) << code;
    ASSERT_EQ(decoded, text) << code;
  }
}

TEST(NativeUriTest, GlobalFunctionsGiveWhatNodeGives) {
  // decodeURI leaves %23 and %2F escaped while decodeURIComponent turns them into # and /. The
  // refusals are compared through the error's name and class, not its message.
  const std::vector<std::string> rows = {
      "encodeURI('a b#;/?\\u00e9\\ud83d\\ude00') + '|' + encodeURIComponent('a b#;/?&=')",
      "escape(decodeURI('%23%2F%41%c3%a9%F0%9F%98%80')) + '|' + decodeURIComponent('%23%2F%41')",
      "var s = ''; ['%C0%AF', '%E0%80%AF', '%ED%A0%80', '%F4%90%80%80', '%E9', '%C3%29', '%4', '%G1'].forEach("
      "function (t) { try { decodeURIComponent(t); s += 'ok '; } catch (e) { s += e.name + ' '; } }); s",
      "var s = ''; ['\\ud83d', '\\ude00', '\\ud83dx'].forEach(function (t) {"
      " try { encodeURI(t); s += 'ok '; } catch (e) { s += (e instanceof URIError) + ' '; } }); s",
  };
  library_testing::ExpectNodeAgrees("TZ=UTC node", 0, rows);
}

}  // namespace
