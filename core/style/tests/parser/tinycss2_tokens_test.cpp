/*
 * Compares the style tokenizer with tinycss2. The test collects the corpus files and generated
 * snippets under made-up names, hands them all to one run of a Python script, and splits its
 * output into a section for each name. CommonForm tokenizes the same text here and prints it in
 * the script's line format, smoothing over places where the two cut tokens differently; then the
 * two strings must be equal. Texts the script marks SKIP are left out, which is accepted for
 * snippets but not for corpus files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "core/style/testing/style_test_files.h"
#include "core/style/testing/style_token_dump.h"
#include "testing/one_shot_oracle.h"

namespace {

// Folds ASCII letters only, as CSS does for keywords; other letters keep their case.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

// The tokens in the form the tinycss2 oracle prints (tinycss2_tokens.py).
std::string CommonForm(const std::u16string& text) {
  StyleSourceBuffer source;
  if (!source.AllocSegments(3)) return "no memory";
  // Three segments can put edges inside tokens as well; the last takes the remainder, so 10 units
  // are cut 3, 3 and 4.
  const size_t third = text.size() / 3;
  source.AddSegment(text.data(), static_cast<int32_t>(third));
  source.AddSegment(text.data() + third, static_cast<int32_t>(third));
  source.AddSegment(text.data() + 2 * third, static_cast<int32_t>(text.size() - 2 * third));
  StyleTokenizer tokenizer(&source);
  StyleTokenValue value{};
  tokenizer.SetTokenValue(&value);
  auto span = [&](int32_t start, int32_t length, bool decode) {
    std::u16string out(length > 0 ? length : 0, u' ');
    out.resize(source.CopyText(out.data(), start, length, decode));
    return out;
  };
  auto dump = [](const std::u16string& part) { return StyleTextForDump(part); };
  std::string out;
  auto line = [&](const std::string& text) { out += text + "\n"; };
  for (;;) {
    const int32_t code = tokenizer.NextToken();
    if (code == 0 || code == CSS_TOKEN_EOF) break;
    // tinycss2 gives a block or function as one nested node, so its closing bracket is no token
    // there.
    if (code == CSS_TOKEN_SPACE || code == ')' || code == ']' || code == '}') continue;
    const std::u16string raw = span(value.start, value.length, false);
    const std::u16string decoded = span(value.start, value.length, true);
    // Codes below CSS_TOKEN_SPACE are the characters themselves. This comes after the closers,
    // which are such codes too.
    if (code < CSS_TOKEN_SPACE) {
      line("LIT " + dump(std::u16string(1, static_cast<char16_t>(code))));
      continue;
    }
    // Length of the number at the start, counted in the raw text so that it also serves as an
    // offset into the source: "1.5em" gives 3, which parts "1.5" from "em".
    size_t digits = 0;
    while (digits < raw.size() && ((raw[digits] >= '0' && raw[digits] <= '9') || raw[digits] == '.')) ++digits;
    switch (code) {
      case CSS_TOKEN_IDENT:
      // Words with a code of their own here are plain identifiers to tinycss2.
      case CSS_TOKEN_MEDIA_AND:
      case CSS_TOKEN_MEDIA_NOT:
      case CSS_TOKEN_MEDIA_ONLY:
        line("IDENT " + dump(decoded));
        break;
      case CSS_TOKEN_HASH:
        line("HASH " + dump(decoded));
        break;
      case CSS_TOKEN_STRING:
        line("STRING " + dump(decoded));
        break;
      case CSS_TOKEN_INVALID_STRING:
        line("ERROR bad-string");
        break;
      case CSS_TOKEN_ATKEYWORD:
        line("AT " + dump(Lower(decoded)));
        break;
      case CSS_TOKEN_IMPORT_SYM:
      case CSS_TOKEN_PAGE_SYM:
      case CSS_TOKEN_MEDIA_SYM:
      case CSS_TOKEN_FONT_FACE_SYM:
      case CSS_TOKEN_CHARSET_SYM:
      case CSS_TOKEN_NAMESPACE_SYM:
        // The range of these tokens starts at the "@", which is cut off; that of
        // CSS_TOKEN_ATKEYWORD is printed as it stands.
        line("AT " + dump(Lower(raw.substr(1))));
        break;
      case CSS_TOKEN_IMPORTANT_SYM:
        line("LIT !");
        // One token here, but a literal and an identifier in tinycss2. The last 9 units are the
        // word "important", whatever stands between it and the "!".
        line("IDENT " + dump(raw.substr(raw.size() - 9)));
        break;
      case CSS_TOKEN_URI: {
        // The value is only the text inside the parentheses and quotes, so the unit before it
        // tells the forms apart: url("a b") is a function and a string to tinycss2, url(x.png) a
        // single token.
        const uni_char before = value.start > 0 ? span(value.start - 1, 1, false)[0] : 0;
        if (before == '"' || before == '\'') {
          line("FUNCTION url");
          line("STRING " + dump(decoded));
        } else {
          line("URL " + dump(decoded));
        }
        break;
      }
      case CSS_TOKEN_UNICODE_RANGE:
        line("RANGE");
        break;
      case CSS_TOKEN_INTEGER:
      case CSS_TOKEN_NUMBER:
        line("NUM " + dump(raw));
        break;
      case CSS_TOKEN_PERCENTAGE:
        line("PCT " + dump(raw.substr(0, digits)));
        break;
      case CSS_TOKEN_NTH_N:
        // "2n" has one digit and is a dimension; a lone "n" is an identifier.
        line(digits ? "DIM " + dump(raw.substr(0, digits)) + " n" : "IDENT n");
        break;
      case CSS_TOKEN_CDO:
      case CSS_TOKEN_CDC:
      case CSS_TOKEN_INCLUDES:
      case CSS_TOKEN_DASHMATCH:
      case CSS_TOKEN_PREFIXMATCH:
      case CSS_TOKEN_SUFFIXMATCH:
      case CSS_TOKEN_SUBSTRINGMATCH:
      case CSS_TOKEN_DELIM:
        line("LIT " + dump(raw));
        break;
      default:
        // Unit codes are taken as one run from CSS_TOKEN_EMS to CSS_TOKEN_DPI; a unit code outside
        // it would be printed as a function.
        if (code >= CSS_TOKEN_EMS && code <= CSS_TOKEN_DPI) {
          const std::u16string unit = span(value.start + static_cast<int32_t>(digits),
                                           value.length - static_cast<int32_t>(digits), true);
          line("DIM " + dump(raw.substr(0, digits)) + " " + dump(unit));
        } else {
          // The function tokens, named or not.
          line("FUNCTION " + dump(Lower(decoded)));
        }
        break;
    }
  }
  return out;
}

// Short texts from the pieces a style sheet is made of, with the corners
// where the two syntaxes could part.
std::vector<std::string> Snippets() {
  const char* pieces[] = {
      "a", "div", "-x", "_y", "\\31 a", "\\:", "é", "url(x.png)", "url( 'q' )", "url(\"a b\")", "rgb(", "nth-child(",
      "nth-of-type(", "2n+1", "-n+3", "odd", "10px", "1.5em", "50%", ".5", "1.", "007", "3dpi", "90deg", "1e3",
      "-2", "+4", "#fff", "#a-b", "@media", "@import", "@foo", "!important ", "! important ", "<!--", "-->",
      "~=", "|=", "^=", "$=", "*=", "\"str\"", "'s\\'q'", "\"a\\\nb\"", "/* c */", "{", "}", "(", ")", "[", "]",
      ":", ";", ",", ">", "+", "~", "*", ".", "=", "$", "|", "^", "?", "&", " ", "\n", "\t", "lang(", "-n-skin(",
      "counter(", "attr(", "not(", "x(", "\\A ", "10pxx", "5s", "2khz", "--v", "@-moz-x",
  };
  std::mt19937 random(53);
  std::vector<std::string> snippets;
  for (int i = 0; i < 400; ++i) {
    std::string text;
    const size_t count = 1 + random() % 12;
    // Nothing is put between the pieces, so neighbours can merge: "a" and "10px" make the one
    // identifier "a10px".
    for (size_t k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    snippets.push_back(text);
  }
  return snippets;
}

// The corpus files and generated snippets give tinycss2's tokens, once its
// stream is brought to CSS 2.1 by the rules of tinycss2_tokens.py.
TEST(Tinycss2TokensTest, CorpusAndSnippetsAgreeWithTinycss2) {
  std::map<std::string, std::string> files;
  std::map<std::string, std::u16string> texts;
  std::string list;
  std::istringstream corpus(ReadStyleTestFile(std::string(NIMBO_TEST_DATA) + "/corpus.txt"));
  std::string path;
  int number = 0;
  while (std::getline(corpus, path)) {
    if (path.empty() || path[0] == '#') continue;
    const std::string bytes = ReadStyleTestFile(path);
    ASSERT_FALSE(bytes.empty()) << path << " is missing: tools/setup installs it";
    const std::string name = "corpus" + std::to_string(number++) + ".css";
    files[name] = bytes;
    texts[name] = StyleTextFromUtf8(bytes);
    list += name + "\n";
  }
  const std::vector<std::string> snippets = Snippets();
  for (size_t i = 0; i < snippets.size(); ++i) {
    const std::string name = "snippet" + std::to_string(i) + ".css";
    files[name] = snippets[i];
    texts[name] = StyleTextFromUtf8(snippets[i]);
    list += name + "\n";
  }
  // Added to files alone, not to texts, so no section is expected for it.
  files["list.txt"] = list;
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(ReadStyleTestFile(std::string(NIMBO_SOURCE_DIR) + "/core/style/testing/tinycss2_tokens.py"),
                               files, {}, 120000))
      << oracle.Error();
  const std::map<std::string, std::string> expected = SplitOracleSections(oracle.Output());
  int compared = 0;
  int skipped = 0;
  for (const auto& [name, text] : texts) {
    const auto found = expected.find(name);
    ASSERT_NE(found, expected.end()) << name;
    if (found->second.rfind("SKIP ", 0) == 0) {
      // Real sheets hold none of the corners the two syntaxes cut apart.
      EXPECT_EQ(name.rfind("snippet", 0), 0u) << name << ": " << found->second;
      ++skipped;
      continue;
    }
    ++compared;
    const std::string ours = CommonForm(text);
    if (ours == found->second) continue;
    // The first line that differs, with the two before it.
    size_t at = 0;
    while (at < ours.size() && at < found->second.size() && ours[at] == found->second[at]) ++at;
    size_t from = at;
    // Walks back over three newlines: the one that starts the differing line and those of the two
    // lines before. Both strings are equal up to at, so from fits either.
    for (int lines = 0; from > 0 && lines < 3; --from) lines += ours[from - 1] == '\n';
    ADD_FAILURE() << name << " (" << files[name].substr(0, 120) << ")\n ours:\n"
                  << ours.substr(from, at - from + 80) << "\n tinycss2:\n" << found->second.substr(from, at - from + 80);
  }
  // Keeps the test from passing when the script skips most texts.
  EXPECT_GT(compared, 350);
  EXPECT_LT(skipped, 80);
}

}  // namespace
