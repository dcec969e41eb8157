// Style sheet resources over a token double (the CSS tokenizer stands above
// the network layer): which tokens name a resource, and the rewrite.
#include "core/net/saved_page/style_resources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

using Token = SavedPageStyleToken;

// Plays the tokens a tokenizer would give for the source.
class TokenList final : public StyleTokenWalk {
 public:
  // The tokens outlive the walk.
  explicit TokenList(const std::vector<Token>& tokens) : tokens_(tokens) {}
  // Hands out the tokens in list order and keeps its place in at_, so a walk serves one pass and a
  // second rewrite needs a new one. At the end it leaves *token as it was.
  bool Next(Token* token) override {
    if (at_ >= tokens_.size()) return false;
    *token = tokens_[at_++];
    return true;
  }

 private:
  const std::vector<Token>& tokens_;
  size_t at_ = 0;
};

// A token whose URL text is the n-th occurrence of `text` in the source.
Token At(const std::u16string& source, Token::Kind kind, const std::u16string& text, int nth = 0) {
  // Offsets count char16_t units from the start of the source. In the first test below, the first
  // "x.css" gives {STRING, 9, 5}: the range leaves out the quotes. With nth = 1 the search goes on
  // from one past that place.
  size_t at = source.find(text);
  while (nth-- > 0) at = source.find(text, at + 1);
  EXPECT_NE(std::u16string::npos, at);
  return {kind, at, text.size()};
}
Token Plain(Token::Kind kind) { return {kind, 0, 0}; }

using NameMap = std::map<std::u16string, std::u16string>;

class Names final : public StyleLocalNames {
 public:
  explicit Names(std::map<std::u16string, std::u16string> names) : names_(std::move(names)) {}
  bool LocalName(std::u16string_view url, UniString* name) override {
    // Noted before the lookup, so a URL without a name is listed too and a test can tell a refused
    // URL from one that was not asked about.
    asked.emplace_back(url);
    const auto found = names_.find(std::u16string(url));
    if (found == names_.end()) return false;
    // A failed Set answers false just as a missing name does, so the reference is then kept.
    return name->Set(reinterpret_cast<const uni_char*>(found->second.c_str())).IsOk();
  }
  std::vector<std::u16string> asked;

 private:
  std::map<std::u16string, std::u16string> names_;
};

// A braced token list in a caller's expression lives until that whole expression ends, which is
// long enough for the walk that only refers to it. The result is copied into a string before `out`
// goes.
std::u16string Rewrite(const std::u16string& source, const std::vector<Token>& tokens, Names* names) {
  TokenList walk(tokens);
  UniString out;
  EXPECT_TRUE(RewriteStyleSource(source, &walk, names, &out).IsOk());
  return reinterpret_cast<const char16_t*>(out.CStr());
}

// Offsets stay those of the source even after a longer name went in: "x.css" grows from 5 to 11
// characters and the later tokens still point right. The quotes lie outside the replaced ranges
// and so stay, while the name in the unquoted url() gets backslashes.
TEST(StyleResourcesTest, UrlTokensAndImportedStringsAreRewrittenAndNothingElse) {
  const std::u16string source =
      u"@import \"x.css\";\n"
      u"p { background: url(a b.png) } q:before { content: \"x.css\" }\n"
      u"@import url('y.css') screen;";
  std::vector<Token> tokens = {
      Plain(Token::AT_IMPORT),
      Plain(Token::SPACE),
      At(source, Token::STRING, u"x.css"),
      Plain(Token::OTHER),
      At(source, Token::URL, u"a b.png"),
      Plain(Token::OTHER),
      // The same string, not after "@import".
      At(source, Token::STRING, u"x.css", 1),
      Plain(Token::OTHER),
      Plain(Token::AT_IMPORT),
      At(source, Token::URL, u"y.css"),
  };
  Names names(NameMap{{u"x.css", u"files/x.css"}, {u"a b.png", u"files/a b(1).png"}, {u"y.css", u"files/y.css"}});
  EXPECT_EQ(u"@import \"files/x.css\";\n"
            u"p { background: url(files/a\\ b\\(1\\).png) } q:before { content: \"x.css\" }\n"
            u"@import url('files/y.css') screen;",
            Rewrite(source, tokens, &names));
  // Asked in source order, and "x.css" only once: the string in `content` is passed over without a
  // lookup.
  EXPECT_EQ((std::vector<std::u16string>{u"x.css", u"a b.png", u"y.css"}), names.asked);
}

// A space between "@import" and its string is let through, as the first test shows; another token
// ends the wait. The map does hold a name for "s.css", so the empty list of questions is what
// proves the point.
TEST(StyleResourcesTest, AStringAfterAnotherTokenThanImportIsNoResource) {
  const std::u16string source = u"@import /* */ x \"s.css\";";
  Names names(NameMap{{u"s.css", u"local.css"}});
  EXPECT_EQ(source, Rewrite(source,
                            {Plain(Token::AT_IMPORT), Plain(Token::SPACE), Plain(Token::OTHER),
                             At(source, Token::STRING, u"s.css")},
                            &names));
  EXPECT_TRUE(names.asked.empty());
}

TEST(StyleResourcesTest, AReferenceWithoutALocalNameStaysAsItWas) {
  const std::u16string source = u"a{b:url(one.png)}c{d:url(two.png)}";
  Names names(NameMap{{u"two.png", u"2.png"}});
  EXPECT_EQ(u"a{b:url(one.png)}c{d:url(2.png)}",
            Rewrite(source, {At(source, Token::URL, u"one.png"), At(source, Token::URL, u"two.png")}, &names));
}

// Eight of the 21 characters get a backslash: tab, space, both quotes, both parentheses, comma and
// the backslash itself. The result has 29.
TEST(StyleResourcesTest, EscapingPutsABackslashBeforeWhatWouldEndAnUnquotedUrl) {
  UniString out;
  ASSERT_TRUE(EscapeCssUrl(u"a\tb c\"d'e(f)g,h\\i.png", &out).IsOk());
  EXPECT_EQ(std::u16string(u"a\\\tb\\ c\\\"d\\'e\\(f\\)g\\,h\\\\i.png"),
            reinterpret_cast<const char16_t*>(out.CStr()));
}

TEST(StyleResourcesTest, OutOfMemoryInTheRewriteIsReported) {
  // A saver that needs no memory of its own for its answer's lookup.
  class OneName final : public StyleLocalNames {
   public:
    bool LocalName(std::u16string_view, UniString* name) override {
      return name->Set(reinterpret_cast<const uni_char*>(u"files/a name.png")).IsOk();
    }
  } names;
  const std::u16string source = u"p{background:url(" + std::u16string(300, u'a') + u".png)}";
  const std::vector<Token> tokens = {At(source, Token::URL, std::u16string(300, u'a') + u".png")};
  const std::u16string whole = u"p{background:url(files/a\\ name.png)}";
  const uint64_t failures = SweepAllocationFailures([&] {
    // Made anew in each run, since a walk that has reached its end gives no more tokens.
    TokenList walk(tokens);
    UniString out;
    const Status status = RewriteStyleSource(source, &walk, &names, &out);
    if (status.IsOk()) {
      // A saver that could not answer leaves the reference as it was.
      const std::u16string_view written(reinterpret_cast<const char16_t*>(out.CStr()));
      EXPECT_TRUE(written == whole || written == source);
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
    }
  });
  // Without at least one failed allocation the checks above would have shown nothing about a
  // shortage.
  EXPECT_GT(failures, 0u);
}

}  // namespace
