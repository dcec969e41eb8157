// Plain text into markup: escapes, links and where they stop, URLs wrapped
// across quoted lines, the namespaced and 8-bit forms, and memory running
// out.
#include "core/url/pages/text_to_html.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"

namespace {

std::u16string Wide(const std::string& text) {
  std::u16string wide;
  for (unsigned char c : text) wide += static_cast<char16_t>(c);
  return wide;
}

std::string Narrow(const uni_char* text) {
  std::string narrow;
  for (; *text; ++text) narrow += *text < 128 ? static_cast<char>(*text) : '?';
  return narrow;
}

std::string Converted(const std::string& text, bool no_links, bool prefixed, bool flowed) {
  const std::u16string wide = Wide(text);
  uni_char* out =
      ConvertTextToHtml(wide.data(), static_cast<int32_t>(wide.size()), no_links, prefixed, flowed);
  if (!out) return "(null)";
  std::string narrow = Narrow(out);
  CoreFree(out);
  return narrow;
}

class TextToHtmlTest : public CoreFixture {};

TEST_F(TextToHtmlTest, TextIsEscapedAndURLsBecomeLinks) {
  struct Case {
    const char* text;
    bool no_links, prefixed, flowed;
    const char* html;
  };
  const Case cases[] = {
      {"plain words stay", false, false, false, "plain words stay"},
      {"a < b & \"c\" > d", true, false, false, "a &lt; b &amp; &quot;c&quot; &gt; d"},
      {"tab\tand\nline\r\n", false, false, false, "tab\tand\nline\r\n"},
      {"feed\f vt\v nul\x01 del\x7F", false, false, false, "feed\\0C vt\\0B nul\\01 del\\7F"},
      {"see http://a.example/x.", false, false, false,
       "see <a href=\"http://a.example/x\">http://a.example/x</a>."},
      {"(at http://a.example/x)", false, false, false,
       "(at <a href=\"http://a.example/x\">http://a.example/x</a>)"},
      {"(http://a.example/w_(b))", false, false, false,
       "(<a href=\"http://a.example/w_(b))\">http://a.example/w_(b))</a>"},
      {"Mailto:me@a.example, ok?", false, false, false,
       "<a href=\"Mailto:me@a.example\">Mailto:me@a.example</a>, ok?"},
      {"http://a.example/?q=1&r=<2>", false, false, false,
       "<a href=\"http://a.example/?q=1&amp;r=&lt;2\">http://a.example/?q=1&amp;r=&lt;2</a>&gt;"},
      {"\"http://a.example/\"", false, false, false,
       "&quot;<a href=\"http://a.example/\">http://a.example/</a>&quot;"},
      {"x http://a.example/\x02y", false, false, false,
       "x <a href=\"http://a.example/%02y\">http://a.example/%02y</a>"},
      // A known scheme before a space, and a word that is no link scheme.
      {"http: later", false, false, false, "http: later"},
      {"note: here", false, false, false, "note: here"},
      {"javascript:alert(1) file:///etc/passwd", false, false, false,
       "javascript:alert(1) file:///etc/passwd"},
      {"ends in http:", false, false, false, "ends in http:"},
      {"http://a.example/", true, false, false, "http://a.example/"},
      {"go ftp://f.example", false, true, false,
       "go <html:a href=\"ftp://f.example\">ftp://f.example</html:a>"},
      // A URL broken by a space and a line break after the same quote marks
      // is one link; the break comes back after it.
      {"> http://a.example/long \n> path/end rest", false, false, true,
       "&gt; <a href=\"http://a.example/longpath/end\">http://a.example/longpath/end</a> \n&gt; "
       " rest"},
      {"> http://a.example/long \n>> path", false, false, true,
       "&gt; <a href=\"http://a.example/long\">http://a.example/long</a> \n&gt;&gt; path"},
      {"> http://a.example/long \n> path", false, false, false,
       "&gt; <a href=\"http://a.example/long\">http://a.example/long</a> \n&gt; path"},
      // The wrapped form goes on over a bare line break and keeps its
      // closing bracket as text.
      {"<URL:http://a.example/one\ntwo.html>", false, false, false,
       "&lt;URL:<a href=\"http://a.example/onetwo.html\">http://a.example/onetwo.html</a>\n&gt;"},
      {"<URL:http://a.example/one\n>", false, false, false,
       "&lt;URL:<a href=\"http://a.example/one\">http://a.example/one</a>\n&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Converted(c.text, c.no_links, c.prefixed, c.flowed), c.html);
  }
}

// The entry points, the 8-bit form over the same Latin-1 text, and the
// appending form.
TEST_F(TextToHtmlTest, EntryPointsAndTheEightBitFormAgree) {
  const std::string text = "caf\xE9 <b> http://a.example/\xE9 \v";
  const std::u16string wide = Wide(text);
  char* eight =
      ConvertTextToHtml8(text.data(), static_cast<int32_t>(text.size()), false, false, false);
  uni_char* sixteen = TextToHtml(wide.c_str());
  ASSERT_TRUE(eight && sixteen);
  const std::string eight_text(eight);
  std::u16string sixteen_text(sixteen);
  CoreFree(eight);
  CoreFree(sixteen);
  // Only the vertical tab differs: itself in bytes, escaped in 16 bits.
  EXPECT_EQ(Wide(eight_text.substr(0, eight_text.size() - 1)) + u"\\0B", sixteen_text);
  EXPECT_EQ(eight_text.back(), '\v');

  UniString string;
  ASSERT_EQ(string.Append(u"["), STATUS_OK);
  EXPECT_TRUE(AppendTextAsHtml(&string, u"a&b", 3, true));
  EXPECT_EQ(std::u16string(string.CStr()), u"[a&amp;b");
  EXPECT_EQ(ConvertTextToHtml(nullptr, 3, false, false, false), nullptr);
  uni_char* namespaced = TextToHtmlNamespaced(u"news:x", 6, false, false);
  ASSERT_NE(namespaced, nullptr);
  EXPECT_EQ(Narrow(namespaced), "<html:a href=\"news:x\">news:x</html:a>");
  CoreFree(namespaced);
}

// Checked without allocating, so that only the converter's allocations
// fail in turn.
TEST_F(TextToHtmlTest, RunningOutOfMemoryGivesNullAndLeavesTheStringAsItWas) {
  const uint64_t failures = SweepAllocationFailures([] {
    uni_char* out = ConvertTextToHtml(u"x http://a.example/", 19, false, false, false);
    if (out) {
      EXPECT_EQ(std::u16string_view(out), u"x <a href=\"http://a.example/\">http://a.example/</a>");
      CoreFree(out);
    }
    UniString string;
    if (string.Append(u"kept") != STATUS_OK) return;
    const bool appended = AppendTextAsHtml(&string, u"<", 1, false);
    EXPECT_EQ(std::u16string_view(string.CStr()), appended ? u"kept&lt;" : u"kept");
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
