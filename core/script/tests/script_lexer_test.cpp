/*
 * Runs the script lexer over short UTF-16 texts and compares its tokens with expected ones.
 * Describe pulls tokens until the end or an invalid one and flattens them into a single line,
 * fetching the text of names, strings and regular expressions from the RecordingHost that the
 * lexer reported them to. Lex wraps this for a text in one segment. Tests about segment seams,
 * debug switches, peeking and embedded NULs build their own lexer, because they need several
 * segments, a switches object or a look between two tokens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/compiler/script_lexer.h"

namespace {

// Keeps every name and string it is asked for; a value's payload is its index.
class RecordingHost : public LexerHost {
 public:
  // Equal names are not merged: each request gets a new index. That is enough here, since the
  // tests compare text and not values.
  EngineValue InternName(std::u16string_view name) override { return Keep(name); }
  EngineValue MakeString(std::u16string_view text) override { return Keep(text); }
  // The payload is used as an index unchecked, so the value must come from this same host.
  std::u16string Text(const EngineValue& value) const { return texts_[value.AsInt32()]; }

 private:
  EngineValue Keep(std::u16string_view text) {
    texts_.emplace_back(text);
    return EngineValue::Int32(static_cast<int32_t>(texts_.size() - 1));
  }
  std::vector<std::u16string> texts_;
};

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 128 && c >= 32) {
      out += static_cast<char>(c);
    } else {
      out += "\\u" + std::to_string(c);
    }
  }
  return out;
}

// Each token as kind plus its text or value, regular expressions read where a slash starts an operand.
std::string Describe(ScriptLexer* lexer, RecordingHost* host) {
  std::string out;
  // A slash at the very start has no left operand, so it opens a regular expression.
  bool operand = true;
  while (true) {
    TokenCode code = lexer->NextToken();
    // The lexer leaves a slash undecided, and the caller must settle it before asking for the next
    // token. ScanDivision may return a different code from plain division: in x/2/=1 the first
    // slash gives k35 and the second k6.
    if (code == TOKEN_SLASH) code = operand ? lexer->ScanRegExp() : lexer->ScanDivision();
    if (!out.empty()) out += " ";
    switch (code) {
      // The end and an invalid token both stop the loop, so "invalid" is the last word of any
      // description that has it.
      case TOKEN_END: return out + "end";
      case TOKEN_INVALID: return out + "invalid";
      case TOKEN_IDENTIFIER: out += "id:" + Narrow(host->Text(lexer->TokenValue())); break;
      case TOKEN_STRING: out += "str:" + Narrow(host->Text(lexer->TokenValue())); break;
      case TOKEN_REGEXP: out += "re:" + Narrow(host->Text(lexer->TokenValue())); break;
      case TOKEN_NUMBER: {
        char text[40];
        // Seventeen significant digits tell any two doubles apart, and such a text with sign,
        // point and exponent stays well under 40 characters.
        snprintf(text, sizeof text, "%.17g", lexer->TokenValue().AsNumber());
        out += std::string("num:") + text;
        break;
      }
      case TOKEN_LINE_BREAK: out += "nl"; break;
      default: out += "k" + std::to_string(TokenKind(code));
    }
    // After one of these codes a slash divides; after any other, such as an operator or a keyword,
    // it opens a regular expression.
    operand = code != TOKEN_IDENTIFIER && code != TOKEN_NUMBER && code != TOKEN_STRING && code != TOKEN_RIGHT_PAREN &&
              code != TOKEN_RIGHT_BRACKET && code != TOKEN_LINE_BREAK;
  }
}

std::string Lex(std::u16string_view text, int* lines = nullptr) {
  RecordingHost host;
  ScriptSourceSegment segment{text.data(), static_cast<uint32_t>(text.size())};
  ScriptLexer lexer(&segment, 1, &host, nullptr);
  std::string out = Describe(&lexer, &host);
  // Read only after Describe has run, so it is the line on which scanning stopped.
  if (lines != nullptr) *lines = lexer.Line();
  return out;
}

TEST(ScriptLexer, Tokens) {
  struct Case {
    const char16_t* text;
    const char* tokens;
  };
  // "08" is decimal because 8 is no octal digit, while "010" is octal and gives 8. A backslash
  // before a line break inside a word joins its halves, so ret and urn become keyword k67, yet
  // "if" spelled with an escape stays an identifier. A raw line break in a regular expression is
  // accepted with the x flag and refused without it. "<!--" hides the rest of its line, but "-->"
  // is read as the ordinary tokens k41 and k24.
  const Case cases[] = {
      {u"\uFEFFa \uFEFFb", "id:a id:b end"},
      {u"a\u2028b", "id:a nl id:b end"},
      {u"0x", "num:0 end"},
      {u"0x1fZ", "num:31 id:Z end"},
      {u"08", "num:8 end"},
      {u"010", "num:8 end"},
      {u"0.5", "num:0.5 end"},
      {u"1e", "invalid"},
      {u"1e+", "invalid"},
      {u".5", "num:0.5 end"},
      {u"1.", "num:1 end"},
      {u"1e5", "num:100000 end"},
      {u"10px", "num:10 id:px end"},
      {u"1234567890123", "num:1234567890123 end"},
      {u"'\\777'", "str:\\u511 end"},
      {u"'\\x4G'", "str:x4G end"},
      {u"'\\U0041'", "str:A end"},
      {u"'\\u00e9\\n\\q'", "str:\\u233\\u10q end"},
      {u"'a\"b'", "str:a\"b end"},
      {u"'a\nb'", "invalid"},
      {u"'abc", "invalid"},
      {u"'a\\\r\nb'", "str:ab end"},
      {u"ret\\\nurn", "k67 end"},
      {u"\\u0069f", "id:if end"},
      {u"iffy if( if\u00e9", "id:iffy k66 k76 id:if\\u233 end"},
      {u"/a[/]b/g", "re:/a[/]b/g end"},
      {u"x/2/=1", "id:x k35 num:2 k6 num:1 end"},
      {u"/a\nb/x", "re:/a\\u10b/x end"},
      {u"/a\nb/", "invalid"},
      {u"/ab", "invalid"},
      {u"a>>>=b!==c", "id:a k13 id:b k20 id:c end"},
      {u"a /* x */ b /* \n */ c", "id:a id:b nl id:c end"},
      {u"a /* x", "id:a invalid"},
      {u"a <!-- b\nc --> d", "id:a nl id:c k41 k24 id:d end"},
      {u"a # b", "id:a invalid"},
      {u"const class debugger", "k57 id:class id:debugger end"},
      {u"var\u00A0x in\u3000y", "k71 id:x k28 id:y end"},
      {u"true\u2028&&\u2029if\u1680(", "k49 nl k15 nl k66 k76 end"},
      {u"return\u2028x", "k67 nl id:x end"},
      {u"typeof\u200Bx new\uFEFFy", "k39 id:x k44 id:y end"},
      {u"/a\u2028b/", "invalid"},
      {u"/a\u2029b/x", "re:/a\\u8233b/x end"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(c.text), c.tokens) << Narrow(c.text);
}

TEST(ScriptLexer, CountsLines) {
  struct Case {
    const char16_t* text;
    int lines;
  };
  // CR LF counts as one break and CR CR as two. Breaks inside comments and escaped breaks in
  // strings count, but the one inside the regular expression does not, so that row stays at 1.
  const Case cases[] = {
      {u"a\r\nb", 2}, {u"a\r\rb", 3}, {u"a\n\nb", 3}, {u"a /*\n\n*/ b", 3},
      {u"'a\\\nb'", 2}, {u"/a\nb/x", 1}, {u"a\u2029b", 2},
  };
  for (const Case& c : cases) {
    int lines = 0;
    Lex(c.text, &lines);
    EXPECT_EQ(lines, c.lines) << Narrow(c.text);
  }
}

TEST(ScriptLexer, SegmentSeamsAreInvisible) {
  const std::u16string_view texts[] = {
      u"return 'a string' + 0x1F * 1.5e-3 /re[/]x/g; // c\nif (x >>>= 2) y = \"q\\u0041\" ",
      u"ret\\\nurn a\r\nb /* c\n */ 0777 1e+5",
  };
  for (std::u16string_view text : texts) {
    std::string joined = Lex(text);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      // Starting at cut makes the middle segment empty on the first pass; cuts at 0 and at the
      // text's end empty the outer ones. The step of 7 keeps the number of pairs small.
      for (size_t cut2 = cut; cut2 <= text.size(); cut2 += 7) {
        RecordingHost host;
        ScriptSourceSegment segments[3] = {{text.data(), static_cast<uint32_t>(cut)},
                                           {text.data() + cut, static_cast<uint32_t>(cut2 - cut)},
                                           {text.data() + cut2, static_cast<uint32_t>(text.size() - cut2)}};
        ScriptLexer lexer(segments, 3, &host, nullptr);
        // The assertion ends the test at the first differing pair of cuts and prints both.
        ASSERT_EQ(Describe(&lexer, &host), joined) << cut << " " << cut2;
      }
    }
  }
}

TEST(ScriptLexer, DebugMarkerClearsTheSwitchesFromThereOn) {
  std::u16string_view text = u"a\n//$NO-DEBUGINFO-OR-DECOMPILER\nb";
  RecordingHost host;
  LexerSwitches switches;
  ScriptSourceSegment segment{text.data(), static_cast<uint32_t>(text.size())};
  ScriptLexer lexer(&segment, 1, &host, &switches);
  EXPECT_EQ(lexer.NextToken(), TOKEN_IDENTIFIER);
  EXPECT_TRUE(switches.debug_info);
  EXPECT_EQ(lexer.NextToken(), TOKEN_LINE_BREAK);
  // The marker comment is read on the way to this second line break, so the switches change during
  // this call and not before.
  EXPECT_EQ(lexer.NextToken(), TOKEN_LINE_BREAK);
  EXPECT_FALSE(switches.debug_info);
  EXPECT_FALSE(switches.keep_source);

  // One letter short of the marker, this is a plain comment and must leave the switches as they
  // were.
  std::u16string_view near = u"//$NO-DEBUGINFO-OR-DECOMPILE\nx";
  LexerSwitches other;
  ScriptSourceSegment near_segment{near.data(), static_cast<uint32_t>(near.size())};
  ScriptLexer near_lexer(&near_segment, 1, &host, &other);
  EXPECT_EQ(Describe(&near_lexer, &host), "nl id:x end");
  EXPECT_TRUE(other.debug_info);
}

TEST(ScriptLexer, PeekChar) {
  std::u16string_view text = u"a::b  /* c */ \n( /* x";
  RecordingHost host;
  ScriptSourceSegment segment{text.data(), static_cast<uint32_t>(text.size())};
  ScriptLexer lexer(&segment, 1, &host, nullptr);
  EXPECT_EQ(lexer.NextToken(), TOKEN_IDENTIFIER);
  // With a double colon right after the name the answer is 32, and both colons still arrive as
  // tokens afterwards.
  EXPECT_EQ(lexer.PeekChar(), 32);
  EXPECT_EQ(lexer.NextToken(), TOKEN_COLON);
  EXPECT_EQ(lexer.NextToken(), TOKEN_COLON);
  EXPECT_EQ(lexer.NextToken(), TOKEN_IDENTIFIER);
  EXPECT_EQ(lexer.PeekChar(), 10);
  // The previous peek stopped at the line break and consumed it, so this one sees the parenthesis
  // and NextToken reports no break.
  EXPECT_EQ(lexer.PeekChar(), u'(');
  EXPECT_EQ(lexer.NextToken(), TOKEN_LEFT_PAREN);
  // The comment is not closed, so no character is left to peek at.
  EXPECT_EQ(lexer.PeekChar(), -1);
}

TEST(ScriptLexer, NulInsideTheTextIsNotTheEnd) {
  const char16_t text[] = {u'a', 0, u'b'};
  RecordingHost host;
  // The length is given by hand, since a conversion from a plain pointer would stop at the NUL.
  ScriptSourceSegment segment{text, 3};
  ScriptLexer lexer(&segment, 1, &host, nullptr);
  EXPECT_EQ(lexer.NextToken(), TOKEN_IDENTIFIER);
  EXPECT_FALSE(lexer.AtEnd());
  EXPECT_EQ(lexer.NextToken(), TOKEN_INVALID);
  EXPECT_FALSE(lexer.AtEnd());

  const char16_t literal[] = {u'\'', 0, u'\'', u' ', u'/', 0, u'/'};
  ScriptSourceSegment segment2{literal, 7};
  ScriptLexer lexer2(&segment2, 1, &host, nullptr);
  EXPECT_EQ(lexer2.NextToken(), TOKEN_STRING);
  EXPECT_EQ(host.Text(lexer2.TokenValue()), std::u16string(1, u'\0'));
  EXPECT_EQ(lexer2.NextToken(), TOKEN_SLASH);
  EXPECT_EQ(lexer2.ScanRegExp(), TOKEN_REGEXP);
  // The string keeps the NUL as a character, but the regular expression's text spells it as a
  // six-character escape.
  EXPECT_EQ(host.Text(lexer2.TokenValue()), u"/\\u0000/");
}

}  // namespace
