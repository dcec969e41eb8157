/*
 * Checks the decoding of character references, in place, up to a terminator and into a fresh copy
 * for attribute values, along with the entity lookup behind it. Rows pass through Decode, which
 * surrounds the call with bounds checks before handing back the text to compare. The fixture
 * installs a charset table for the codes 128 to 159 and removes it afterwards, so tests without it
 * must set or avoid that shared hook themselves. Expected results come from written rows, a
 * generated data file and a separate entity list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/charset_table_hook.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/strings/utf_convert.h"
#include "core/doctree/tests/text_html4_entities.h"
#include "core/doctree/text/document_text.h"
#include "core/doctree/text/keyword_tables.h"

namespace {

// One byte per unit is room enough: UTF-8 spends at least one byte on each UTF-16 unit, and four
// on a surrogate pair.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out(utf8.size(), u'\0');
  out.resize(static_cast<size_t>(DecodeUtf8(utf8.data(), static_cast<int>(utf8.size()), out.data())));
  return out;
}

// The decoded text, with a guard unit after the count that must survive.
std::u16string Decode(std::u16string text, CharacterReferenceFlags flags = {}) {
  // The guard lies outside the count passed on, so a write past the text changes it.
  std::u16string buffer = text + u'\uABCD';
  const int32_t length = DecodeCharacterReferences(buffer.data(), static_cast<int32_t>(text.size()), flags);
  EXPECT_LE(length, static_cast<int32_t>(text.size()));
  EXPECT_EQ(buffer.back(), u'\uABCD');
  // A terminator is expected only when the text shrank: "a&amp b" goes from 7 units to 4, so
  // buffer[4] must be 0. At full length it would land on the guard.
  if (length < static_cast<int32_t>(text.size())) {
    EXPECT_EQ(buffer[length], 0);
  }
  return buffer.substr(0, length);
}

class Windows1252Tables : public CharsetTableHook {
 public:
  Status GetHighHalf(const char* charset, uni_char* out, size_t count) override {
    // The table has 32 entries, so a larger count is refused before the loop could read past it.
    if (std::strcmp(charset, "windows-1252") != 0 || count > 32) return STATUS_NOT_SUPPORTED;
    for (size_t i = 0; i < count; ++i) out[i] = text_test::kWindows1252High[i];
    return STATUS_OK;
  }
};

class CharacterReferencesTest : public testing::Test {
 protected:
  void SetUp() override { SetCharsetTableHook(&tables_); }
  // The hook points into this fixture, which is destroyed after the test, so it must be cleared
  // here.
  void TearDown() override { SetCharsetTableHook(nullptr); }
  Windows1252Tables tables_;
};

TEST(EntityTableTest, HoldsHtml4AsPythonHasItAndTheEightMore) {
  // 252 names from the list plus the eight spellings below.
  EXPECT_EQ(kEntities.count, 260);
  for (const text_test::Html4Entity& entity : text_test::kHtml4Entities) {
    const std::string name(entity.name);
    EXPECT_EQ(LookupEntity(std::u16string(name.begin(), name.end())), entity.character) << name;
  }
  const struct {
    const char16_t* name;
    uni_char character;
  } more[] = {{u"AMP", 38}, {u"GT", 62}, {u"LT", 60}, {u"QUOT", 34}, {u"REG", 174},
              {u"COPY", 169}, {u"TRADE", 8482}, {u"apos", 39}};
  for (const auto& row : more) EXPECT_EQ(LookupEntity(row.name), row.character);
  // Zero means unknown: case matters, and a known name with a letter added does not match.
  EXPECT_EQ(LookupEntity(u"Amp"), 0);
  EXPECT_EQ(LookupEntity(u"thetasymx"), 0);
  EXPECT_EQ(LookupEntity(u""), 0);
}

TEST_F(CharacterReferencesTest, AgreesWithPythonsUnescapeOnGeneratedTexts) {
  // Binary mode keeps line breaks inside the rows as they are.
  std::ifstream in(std::string(NIMBO_TEST_DATA) + "/char_refs_unescape.txt", std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string data = whole.str();
  int rows = 0;
  // 0x1E ends a row and 0x1F parts input from expected text. A last row without 0x1E runs to the
  // end of the data.
  for (size_t start = 0; start < data.size();) {
    size_t end = data.find('\x1e', start);
    if (end == std::string::npos) end = data.size();
    const std::string row = data.substr(start, end - start);
    const size_t split = row.find('\x1f');
    ASSERT_NE(split, std::string::npos);
    const std::u16string text = Utf16(row.substr(0, split));
    EXPECT_EQ(Decode(text), Utf16(row.substr(split + 1))) << row.substr(0, split);
    ++rows;
    start = end + 1;
  }
  // A file that fails to open gives no rows, which only this count notices.
  EXPECT_EQ(rows, 300);
}

struct ReferenceCase {
  const char16_t* text;
  const char16_t* decoded;
  CharacterReferenceFlags flags;
};

// Without flags, "&copy" decodes without its semicolon but "&euro" does not. The first flag keeps
// an unterminated "&copy" while "&gt" still decodes, the second keeps tab references, and the
// third turns no-break spaces into plain ones. "&amp;amp;" gives "&amp;" because decoded output is
// not read again.
TEST_F(CharacterReferencesTest, ReadsReferencesAsTheTreeBuilderDoes) {
  const ReferenceCase cases[] = {
      {u"a&amp b", u"a& b", {}},
      {u"&copy 2026", u"\u00a9 2026", {}},
      {u"&copy 2026", u"&copy 2026", {true, false, false}},
      {u"&lt;&gt&amp&quot", u"<>&\"", {true, false, false}},
      {u"&euro 5", u"&euro 5", {}},
      {u"&euro;5", u"\u20ac5", {}},
      {u"&#128;", u"\u20ac", {}},
      {u"&#0;", u"\ufffd", {}},
      {u"&#x1F600;", u"\U0001F600", {}},
      {u"&#x110000;", u"\ufffd", {}},
      {u"&#99999999999999999999999999999999999", u"\ufffd", {}},
      {u"&#x0000000000000041;", u"A", {}},
      {u"&bogus; &", u"&bogus; &", {}},
      {u"&#; &#x; &#xg", u"&#; &#x; &#xg", {}},
      {u"&#9;", u"\t", {}},
      {u"&#9;&#x9", u"&#9;&#x9", {false, true, false}},
      {u"&nbsp;&#160;", u"\u00a0\u00a0", {}},
      {u"&nbsp;&#160;", u"  ", {false, false, true}},
      {u"&amp;amp;", u"&amp;", {}},
      {u"&", u"&", {}},
      {u"&#", u"&#", {}},
  };
  for (const ReferenceCase& c : cases) EXPECT_EQ(Decode(c.text, c.flags), c.decoded) << std::u16string(c.text).size();
}

// Where the tree builder's reading and Python's html.unescape part ways;
// the second text is ours, the comment Python's.
TEST_F(CharacterReferencesTest, RowsWhereTheReadingDiffersFromPython) {
  const ReferenceCase cases[] = {
      {u"&apos x", u"' x", {}},          // Python keeps "&apos x": apos needs its semicolon there
      {u"&ampx", u"&ampx", {}},          // "&x": Python decodes the longest known prefix
      {u"&notin x", u"&notin x", {}},    // "\u00acin x"
      {u"&ltx;", u"&ltx;", {}},          // "<x;"
      {u"&#1;", u"\u0001", {}},          // "": Python drops references to invalid code points
      {u"&#xFFFF;", u"\uffff", {}},      // ""
      {u"&#xD800;", u"\xD800", {}},      // "\ufffd" for a surrogate
      {u"&hellip;&larrb;", u"\u2026&larrb;", {}},  // "\u2026\u21e4": only HTML 4.01's names are known
      {u"&lang;&rang;", u"\u2329\u232a", {}},  // "\u27e8\u27e9", the later standard's brackets
  };
  for (const ReferenceCase& c : cases) EXPECT_EQ(Decode(c.text, c.flags), c.decoded);
}

// 150 and 0x9F fall within 128 to 159 and need the table; 127 lies just below and stays. With the
// fixture's table, 150 would be entry 22, U+2013.
TEST(CharacterReferencesNoTableTest, HighControlsWithoutTheTableAreReplaced) {
  SetCharsetTableHook(nullptr);
  EXPECT_EQ(Decode(u"&#150;&#x9F;&#127;"), u"\ufffd\ufffd\u007f");
}

TEST(CharacterReferencesZTest, DecodesUpToTheTerminator) {
  uni_char text[] = u"x&lt;y\0&amp;";
  EXPECT_EQ(DecodeCharacterReferencesZ(text), 3);
  EXPECT_EQ(std::u16string(text), u"x<y");
  EXPECT_EQ(text[7], u'&');  // past the terminator: untouched
}

TEST(AttributeReferencesTest, CopiesOnlyValuesThatHoldAnAmpersand) {
  Own<uni_char[]> decoded;
  int32_t length = -1;
  // NONE leaves both outputs untouched, hence the -1 still expected below.
  EXPECT_EQ(DecodeAttributeReferences(u"", &decoded, &length), ATTRIBUTE_REFERENCES_NONE);
  EXPECT_EQ(DecodeAttributeReferences(u"plain", &decoded, &length), ATTRIBUTE_REFERENCES_NONE);
  EXPECT_EQ(decoded, nullptr);
  EXPECT_EQ(length, -1);
  ASSERT_EQ(DecodeAttributeReferences(u"a&amp;b&copy", &decoded, &length), ATTRIBUTE_REFERENCES_DECODED);
  EXPECT_EQ(std::u16string(decoded.get()), u"a&b\u00a9");
  EXPECT_EQ(length, 4);
}

TEST(AttributeReferencesTest, OutOfMemoryKeepsNothing) {
  const uint64_t before = CoreAllocator::BytesInUse();
  // The lambda accepts either outcome, and its owner is local so that nothing is still held when
  // the bytes are compared.
  const uint64_t runs = SweepAllocationFailures([] {
    Own<uni_char[]> decoded;
    int32_t length = -1;
    const Status status = DecodeAttributeReferences(u"&lt;", &decoded, &length);
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(decoded, nullptr);
    } else {
      EXPECT_EQ(status, ATTRIBUTE_REFERENCES_DECODED);
      EXPECT_EQ(length, 1);
    }
  });
  EXPECT_EQ(runs, 1u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
