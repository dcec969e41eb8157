// The text of a javascript: URL: escapes decoded in one pass, broken and
// cut escapes kept, the bytes read in the charset; texts of valid escapes
// agree with python3's urllib.parse.unquote_to_bytes read as UTF-8.
#include "core/pages/script/script_url_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/pages/testing/pages_fixture.h"
#include "testing/one_shot_oracle.h"

namespace {

// Feeds javascript: URL texts to DecodeScriptUrlText and checks the UTF-16 that comes back. The
// fixed cases and the Python comparison both go through Decode, which needs the charset module
// that InstallMore adds to the fixture. The failure test calls the function directly, because it
// has to see both the status and what became of the old result. The comparison takes its expected
// text from a Python run and matches it as hex.
class ScriptUrlTextTest : public PagesFixture {
 protected:
  Status InstallMore() override { return g_core.InstallModule(CharsetModule::SLOT, &charsets_); }
  // A status other than STATUS_OK is reported with EXPECT, since ASSERT cannot be used in a
  // function that returns a value. The caller's comparison then still runs, on whatever the result
  // holds.
  std::u16string Decode(std::string_view text, const char* charset = "utf-8") {
    UniString result;
    EXPECT_EQ(DecodeScriptUrlText(text, &result, charset), STATUS_OK) << text;
    return result.CStr();
  }
  CharsetModule charsets_;
};

TEST_F(ScriptUrlTextTest, EscapesAreDecodedAndTheRestKept) {
  struct Case {
    std::string text;
    std::u16string decoded;
  };
  const Case cases[] = {
      {"alert(1)", u"alert(1)"},
      {"alert(%22hi%22)", u"alert(\"hi\")"},
      {"%41%62%7a%5A", u"AbzZ"},
      // A percent sign without two hex digits is kept, at the end too.
      {"100%", u"100%"},
      {"a%4", u"a%4"},
      {"%%41", u"%A"},
      {"%g1%1g", u"%g1%1g"},
      {"x%25", u"x%"},
      // The decoded bytes are read as UTF-8.
      {"%C3%A9t%C3%A9", u"\u00e9t\u00e9"},
      {"%E2%82%AC", u"\u20ac"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.decoded) << c.text;
  // The byte E9 is a whole character in this charset but only the start of a sequence in UTF-8, so
  // this shows that the charset argument is used.
  EXPECT_EQ(Decode("%E9t%E9", "iso-8859-1"), u"\u00e9t\u00e9");
}

TEST_F(ScriptUrlTextTest, AnEmptyTextEmptiesTheResultAndAFailureKeepsIt) {
  UniString result;
  ASSERT_EQ(result.Set(u"kept"), STATUS_OK);
  ASSERT_EQ(DecodeScriptUrlText("", &result, "utf-8"), STATUS_OK);
  EXPECT_TRUE(result.IsEmpty());
  ASSERT_EQ(result.Set(u"kept"), STATUS_OK);
  const uint64_t runs = SweepAllocationFailures([&] {
    const Status status = DecodeScriptUrlText("alert(%22a%22)", &result, "utf-8");
    // Checked without allocating, while allocations may fail.
    if (status == STATUS_NO_MEMORY) {
      EXPECT_TRUE(UniStrEquals(result.CStr(), u"kept"));
    } else {
      EXPECT_EQ(status, STATUS_OK);
      EXPECT_TRUE(UniStrEquals(result.CStr(), u"alert(\"a\")"));
      CoreAllocator::FailNthAllocation(0);
      // A failed run leaves "kept" in place by itself. Only a successful one has to put it back,
      // so that a further run would again start from it.
      ASSERT_EQ(result.Set(u"kept"), STATUS_OK);
    }
  });
  // Without a run the checks in the lambda would pass by never being reached.
  EXPECT_GT(runs, 0u);
}

TEST_F(ScriptUrlTextTest, AgreesWithPythonsUnquoteOnValidEscapes) {
  // The last text must come out as "%25"; a second pass over the result would shorten it to "%".
  const std::vector<std::string> texts = {
      "void(0)",
      "alert(%27%E4%BD%A0%E5%A5%BD%27)",
      "%3Cscript%3E%20x%3D1%3B",
      "a%2Bb%2fc%3f%26",
      "%F0%9F%98%80%20smile",
      "plain%20text%0Aline",
      "%7e%7E%5C%22",
      "%25%32%35",
  };
  std::string input;
  // Every text ends in a newline, so the script drops the empty piece after the last one. A text
  // must not hold a raw newline itself, while %0A is fine because the output is hex.
  for (const std::string& text : texts) input += text + "\n";
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(
      "import sys, urllib.parse\n"
      "for line in open(sys.argv[1] + '/texts').read().split('\\n')[:-1]:\n"
      "    print(urllib.parse.unquote_to_bytes(line).decode('utf-8').encode('utf-16-le').hex())\n",
      {{"texts", input}}))
      << oracle.Error();
  std::vector<std::string> expected;
  size_t start = 0;
  for (size_t end; (end = oracle.Output().find('\n', start)) != std::string::npos; start = end + 1)
    expected.push_back(oracle.Output().substr(start, end - start));
  // The loop below indexes expected by the position in texts, so the counts must agree first.
  ASSERT_EQ(expected.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::u16string decoded = Decode(texts[i]);
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (char16_t unit : decoded) {
      // Low byte first, to match utf-16-le: the unit 4F60 becomes "604f".
      for (int byte : {unit & 0xFF, unit >> 8}) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
      }
    }
    EXPECT_EQ(hex, expected[i]) << texts[i];
  }
}

}  // namespace
