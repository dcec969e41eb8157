/*
 * Feeds markup to the lexer and checks the tokens, attributes and raw text it gives back. One
 * table of rows serves two tests: Lex turns chunks into printable token strings, for the whole
 * markup first, then for the markup cut in two at each offset and cut into single units. The tests
 * that read tokens or raw text directly first need a successful Init, then pass a position that
 * the calls move forward, an end pointer, and a flag telling whether more data will follow. The
 * memory test repeats a chunked read while allocations fail in turn and checks that the tags still
 * come.
 */
#include "core/doctree/parse/markup_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/tests/lexer_token_stream.h"

namespace {

using lexer_test::LexMode;
using lexer_test::Narrow;

// Each byte becomes one UTF-16 unit and no UTF-8 is decoded, so markup passed through here has to
// be ASCII. Rows that need other characters use u"" literals instead.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// EXPECT is used rather than ASSERT because gtest's ASSERT macros return void and cannot stand in
// a function with a result. The tokens are therefore still returned and compared after a faulty
// run.
std::vector<std::string> Lex(const std::vector<std::u16string>& chunks, LexMode mode = {}) {
  lexer_test::LexResult result = lexer_test::LexChunks(chunks, mode);
  EXPECT_FALSE(result.faulty);
  return result.tokens;
}

std::vector<std::string> LexWhole(const std::string& markup, LexMode mode = {}) { return Lex({Wide(markup)}, mode); }

struct Row {
  // The default mode lets a row leave out its third member. The rows that pass one show both flags
  // at work: {true, false} changes where a comment ends, and {false, true} reads the markup as
  // XML.
  Row(const char* markup, std::vector<std::string> tokens, LexMode mode = {})
      : markup(markup), tokens(std::move(tokens)), mode(mode) {}
  // Not owned: it points to a string literal, which lives as long as the program.
  const char* markup;
  // One string a token. T is text, C a comment, D a doctype, X a CDATA section, P a processing
  // instruction and "!" another declaration. A tag is its number, then [its attribute source, or
  // the name where the tag has a name entry], then one {code:name=value} for each attribute. An
  // end tag is the start tag's number plus 1024: 257 and 1281 for p. Control characters print as a
  // backslash and four hex digits, so a line feed is \000a.
  std::vector<std::string> tokens;
  LexMode mode;
};

const std::vector<Row>& Rows() {
  // Built at the first call and shared after that, so the whole parse and the split parses are
  // held to the same expected tokens. The small differences between rows matter: "<pre>\r\n" loses
  // one line break, while "<pre>\n\r" loses only the line feed and keeps the CR as text.
  static const std::vector<Row> rows = {
      {"a<b", {"T:a<b"}},
      {"a < b", {"T:a < b"}},
      {"a<1 <", {"T:a<1 <"}},
      {"x&amp;y", {"T:x&amp;y"}},
      {"<p>a</p>", {"257[]", "T:a", "1281[]"}},
      {"<P CLASS=c id='i'>", {"257[ CLASS=c id='i']{41:CLASS=c}{8:id=i}"}},
      {"<a href=\"x>y\">t", {"256[ href=\"x>y\"]{17:href=x>y}", "T:t"}},
      // The data ends inside the quote: read again with values ending at '>'.
      {"<a href=\"x>y", {"256[ href=\"x]{17:href=x}", "T:y"}},
      {"<br/>", {"276[/]"}},
      {"<script src=x/>", {"4435[ src=x/]{9:src=x/}"}},
      {"<script>", {"339[]"}},
      {"<pre>\r\ntext", {"284[]", "T:text"}},
      {"<listing>\n\nx", {"348[]", "T:\\000ax"}},
      {"<pre>\n\rx", {"284[]", "T:\\000dx"}},
      {"</>", {"1279[]"}},
      {"<a b=c></>", {"256[ b=c]{1:b=c}", "1279[]"}},  // no attributes left from the tag before
      {"<>", {"T:<>"}},
      {"</p foo=1>", {"1281[ foo=1]{1:foo=1}"}},
      {"<foo bar>", {"255[foo]{1:bar}{14:=<:foo}"}},
      {"<a=b>", {"255[a]{14:=<:a}"}},  // a nameless attribute is not kept
      {"<a\nhref=x\tchecked>", {"256[\\000ahref=x\\0009checked]{17:href=x}{87:checked}"}},
      {"<!DOCTYPE html>", {"D: html"}},
      {"<!doctype html PUBLIC \"a\" [<!ENTITY x 'y'>]>", {"D: html PUBLIC \"a\" [<!ENTITY x 'y'>]"}},
      {"<![CDATA[a<b]]>c", {"X:a<b", "T:c"}},
      {"<!foo bar>", {"!:foo bar"}},
      {"<!x]>a<p>", {"!:x]>a", "257[]"}},
      {"<!x", {"T:<!x"}},
      {"<?xml version=\"1.0\"?>", {"P:{74:xml=xml}{91:= version=\"1.0\"}{107:version=1.0}"}},
      {"<?php echo 1 ?>x", {"P:{74:php=php}{91:= echo 1 }{1:echo}{1:1}", "T:x"}},
      {"<?x a", {"T:<?x a"}},
      {"<?x a=\"?> \" ", {"P:{91:=x a=\"?}", "T: \" "}},
      {"<!---->", {"C:"}},
      {"<!-- a -- b -->c", {"C: a -- b ", "T:c"}},
      {"<!-->x", {"C:", "T:x"}},
      {"<!-->a-->b", {"C:>a", "T:b"}, {true, false}},
      {"<!-- abc > def", {"C: abc ", "T: def"}},
      {"<!-- abc > def", {"C: abc > def"}, {true, false}},
      {"<!-- a > b --> c", {"C: a > b ", "T: c"}},
      {"<!-- abc", {"T:<!-- abc"}},
      {"<!-- abc", {"C: abc"}, {true, false}},
      // In an XML document the name entry comes first and every tag has one.
      {"<a:b c='d'>", {"255[a:b]{14:=<:a:b}{1:c=d}"}, {false, true}},
      {"<p>", {"257[p]{14:=<:p}"}, {false, true}},
  };
  return rows;
}

TEST(MarkupLexerTokens, TheTableOfMarkupAndTokens) {
  for (const Row& row : Rows()) {
    EXPECT_EQ(LexWhole(row.markup, row.mode), row.tokens) << row.markup;
  }
}

TEST(MarkupLexerTokens, EverySplitGivesTheSameTokens) {
  for (const Row& row : Rows()) {
    const std::u16string markup = Wide(row.markup);
    // The cuts at 0 and at the full size make an empty first or last chunk, which must add no
    // token and must not be taken for the end of the data. "<br/>" has 5 units and so is tried
    // with 6 cuts.
    for (size_t cut = 0; cut <= markup.size(); ++cut) {
      EXPECT_EQ(Lex({markup.substr(0, cut), markup.substr(cut)}, row.mode), row.tokens)
          << row.markup << " cut at " << cut;
    }
    // Single units put a chunk end inside each multi-unit mark at once, such as the four units of
    // "<!--", which one cut in two cannot do.
    std::vector<std::u16string> units;
    for (char16_t c : markup) units.push_back(std::u16string(1, c));
    EXPECT_EQ(Lex(units, row.mode), row.tokens) << row.markup << " one unit at a time";
  }
}

TEST(MarkupLexerTokens, AKnownTagKeepsItsFirst245AttributesAndAnUnknownOneRoomForItsName) {
  std::string attributes;
  // The attributes are a0=0 to a299=299, so entry i of the array should hold the attribute named
  // "a" and i. An index thus shows at once whether something was skipped or moved.
  for (int i = 0; i < 300; ++i) attributes += " a" + std::to_string(i) + "=" + std::to_string(i);
  for (const char* name : {"p", "foo"}) {
    MarkupLexer lexer;
    ASSERT_EQ(lexer.Init(), STATUS_OK);
    const std::u16string markup = Wide(std::string("<") + name + attributes + ">");
    const uni_char* position = markup.data();
    const uni_char* text;
    int32_t length;
    TokenAttribute* array = lexer.Attributes();
    // The false after the end pointer says that no more data follows, and the null pointer that
    // there is no document state to mark.
    lexer.GetNextToken(&position, &text, &length, array, MarkupLexer::ATTRIBUTE_CAPACITY,
                       markup.data() + markup.size(), false, nullptr, false);
    // The list ends at the first entry with code 0, so the lexer has to write that entry after the
    // last one it keeps. Names it does not know get code 1, not 0.
    int32_t count = 0;
    while (array[count].code != 0) ++count;
    const bool known = name[0] == 'p';
    EXPECT_EQ(count, 245) << name;
    EXPECT_EQ(Narrow(array[243].name, array[243].name_length), "a243");
    // Both tags fill 245 entries, but not with the same things. For p the last one, 244, is the
    // attribute a244; for foo it is the element name, so only a0 to a243 are kept.
    EXPECT_EQ(array[244].code, known ? 1 : ATTR_PRIVATE_ELEMENT_NAME);
    // The attributes past the limit are read and dropped. Were the position left among them, the
    // next call would give them out as text.
    EXPECT_EQ(position, markup.data() + markup.size());
  }
}

// A run longer than the limit is cut before the limit where neither a
// character reference nor a grapheme cluster is split.
TEST(MarkupLexerTokens, LongTextRunsAreCutWhereTheTextMaySplit) {
  struct Case {
    std::u16string tail;  // placed so that the limit falls inside it
    int32_t first_run;
  };
  // The limit is 32766, so the filler ends at 32763 and the tail's first three units are the last
  // that fit in the run. The tail's fourth unit, at 32766, is the first one beyond the limit, and
  // the cut falls just before it.
  const std::u16string filler(MAX_TEXT_RUN - 3, u'x');
  // In the third row the limit falls between 'c' and its first mark, and in the fourth between CR
  // and LF. Either way the cut moves back one unit, to 32765, and the whole cluster opens the
  // second run.
  const Case cases[] = {
      {u"ab&amp;cd", MAX_TEXT_RUN - 1},   // '&' at 32765: the cut moves to it
      {u"abcd\u0301e", MAX_TEXT_RUN},     // 'd' at 32766, its mark after the limit
      {u"abc\u0301\u0301e", MAX_TEXT_RUN - 1},
      {u"ab\r\ncd", MAX_TEXT_RUN - 1},
      {u"abcdef", MAX_TEXT_RUN},
  };
  for (const Case& c : cases) {
    // Padding to 40000 units gives more than one run and less than two full ones, so exactly two
    // are expected: 32766 and 7234, or 32765 and 7235.
    std::u16string text = filler + c.tail + std::u16string(40000 - filler.size() - c.tail.size(), u'y');
    MarkupLexer lexer;
    ASSERT_EQ(lexer.Init(), STATUS_OK);
    const uni_char* position = text.data();
    const uni_char* end = text.data() + text.size();
    std::vector<int32_t> runs;
    const uni_char* run;
    int32_t length;
    // The position carries over from call to call, and the first answer that is not text, here the
    // end of the data, stops the loop.
    while (lexer.GetNextToken(&position, &run, &length, lexer.Attributes(), MarkupLexer::ATTRIBUTE_CAPACITY, end,
                              false, nullptr, false) == TOKEN_TEXT)
      runs.push_back(length);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], c.first_run) << Narrow(c.tail.data(), static_cast<int32_t>(c.tail.size()));
    // The sum shows that moving the cut neither drops units nor gives them twice.
    EXPECT_EQ(runs[0] + runs[1], 40000);
  }
}

TEST(MarkupLexerTokens, PushedBackTokensAndEndMarkersComeFirst) {
  MarkupLexer lexer;
  ASSERT_EQ(lexer.Init(), STATUS_OK);
  const std::u16string markup = u"<p>";
  const uni_char* position = markup.data();
  const uni_char* end = position + markup.size();
  const uni_char* text;
  int32_t length;
  // The lambda captures by reference, so setting position and end again further down points the
  // same lexer at another text.
  auto next = [&] {
    return lexer.GetNextToken(&position, &text, &length, lexer.Attributes(), MarkupLexer::ATTRIBUTE_CAPACITY, end,
                              false, nullptr, false);
  };
  // Pushed-back tokens come out in the order they went in, and the markup at the position is not
  // read until they are used up. A token pushed with no text comes back with length 0.
  lexer.PushBack(TOKEN_END_MARKER | HTML_ELEMENT_P, nullptr, 0);
  lexer.PushBack(TOKEN_TEXT, markup.data() + 1, 1);
  EXPECT_EQ(next(), TOKEN_END_MARKER | HTML_ELEMENT_P);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(next(), TOKEN_TEXT);
  EXPECT_EQ(Narrow(text, length), "p");
  EXPECT_EQ(next(), HTML_ELEMENT_P);
  EXPECT_EQ(next(), TOKEN_END_OF_DATA);

  const uni_char* value;
  const std::u16string tag = u"<a href=x>";
  position = tag.data();
  end = position + tag.size();
  ASSERT_EQ(next(), HTML_ELEMENT_A);
  EXPECT_TRUE(MarkupLexer::FindTokenAttribute(HTML_ATTRIBUTE_HREF, lexer.Attributes(), &value, &length));
  EXPECT_EQ(Narrow(value, length), "x");
  EXPECT_FALSE(MarkupLexer::FindTokenAttribute(HTML_ATTRIBUTE_CLASS, lexer.Attributes(), &value, &length));
  // A miss sets the value to null, so the pointer to "x" from the hit before does not remain for a
  // caller to use by mistake.
  EXPECT_EQ(value, nullptr);
}

// The reader stops at the given end, whatever the text holds after it (a
// nameless attribute looked one past it).
TEST(MarkupLexerTokens, AnAttributeEndingAtTheEndOfTheTextLeavesMoreToRead) {
  MarkupLexer lexer;
  ASSERT_EQ(lexer.Init(), STATUS_OK);
  // The end pointer stops before the '>', so the reader sees only ="v". The attribute starts with
  // '=' and has no name, yet its value is still read.
  const std::u16string text = u"=\"v\">";
  const uni_char* position = text.data();
  const uni_char* end = position + text.size() - 1;
  TokenAttribute entry;
  EXPECT_EQ(lexer.ParseAttribute(&position, end, &entry, true, nullptr, false), 0);
  EXPECT_EQ(Narrow(entry.value, entry.value_length), "v");
  // Nothing is left before the end. The answer is 1 with the position at the end, even though a
  // '>' stands right there in memory.
  EXPECT_EQ(lexer.ParseAttribute(&position, end, &entry, true, nullptr, false), 1);
  EXPECT_EQ(position, end);
}

// Raw text of script-like elements: (kind, source, text, left over).
TEST(MarkupLexerRaw, ScriptTextRunsToItsEndTag) {
  // Here more tells whether data will follow, and rest is what remains from the position after the
  // call.
  struct Case {
    int32_t kind;
    std::string source;
    bool more;
    int32_t answer;
    std::string text;
    std::string rest;
  };
  const int32_t script_end = TOKEN_END_TAG + HTML_ELEMENT_SCRIPT;
  // An end tag counts only with its full name, so "</scripts>" stays text, and one inside "<!--
  // -->" is passed over. A partial "</scr" depends on more: with data to come nothing is consumed
  // and the whole source is offered again; without it the text before the '<' is given and "</scr"
  // is left over. The last row looks for a start tag, so the end tag before it is part of the
  // text.
  const Case cases[] = {
      {script_end, "a<b>c</SCRIPT >d", false, script_end, "a<b>c", "d"},
      {script_end, "x = '</scripts>'</script>", false, script_end, "x = '</scripts>'", ""},
      {script_end, "<!-- </script> -->y</script>", false, script_end, "<!-- </script> -->y", ""},
      {script_end, "<!-- </script>", true, TOKEN_NEED_MORE, "", "<!-- </script>"},
      {script_end, "a</scr", true, TOKEN_NEED_MORE, "", "a</scr"},
      {script_end, "a</scr", false, TOKEN_END_OF_DATA, "a", "</scr"},
      {script_end, "abc<", false, TOKEN_END_OF_DATA, "abc", "<"},
      {script_end, "abc", false, TOKEN_END_OF_DATA, "abc", ""},
      {HTML_ELEMENT_SCRIPT, "a</script><script>b", false, HTML_ELEMENT_SCRIPT, "a</script>", "b"},
  };
  for (const Case& c : cases) {
    MarkupLexer lexer;
    ASSERT_EQ(lexer.Init(), STATUS_OK);
    const std::u16string source = Wide(c.source);
    const uni_char* position = source.data();
    const uni_char* end = position + source.size();
    // Text and length also carry a name into the call, as the unknown element below shows, so they
    // start out null and 0 for a kind that needs none.
    const uni_char* text = nullptr;
    int32_t length = 0;
    EXPECT_EQ(lexer.GetRawTextUntilEndTag(nullptr, c.kind, &position, &text, &length, end, c.more), c.answer)
        << c.source;
    EXPECT_EQ(Narrow(text, length), c.text) << c.source;
    EXPECT_EQ(Narrow(position, static_cast<int32_t>(end - position)), c.rest) << c.source;
  }
  // An unknown element's end tag by the name passed in.
  MarkupLexer lexer;
  ASSERT_EQ(lexer.Init(), STATUS_OK);
  const std::u16string source = u"x</Foo-1>y";
  // The name is passed with its slash and in lower case, and still matches "Foo-1" in the source.
  // On return the same two variables hold the raw text "x" instead.
  const std::u16string name = u"/foo-1";
  const uni_char* position = source.data();
  const uni_char* text = name.data();
  int32_t length = static_cast<int32_t>(name.size());
  EXPECT_EQ(lexer.GetRawTextUntilEndTag(nullptr, TOKEN_UNKNOWN_TAG, &position, &text, &length,
                                        source.data() + source.size(), false),
            TOKEN_END_TAG + TOKEN_UNKNOWN_TAG);
  EXPECT_EQ(Narrow(text, length), "x");
}

TEST(MarkupLexerRaw, PlainTextComesInRunsOfTheLimit) {
  MarkupLexer lexer;
  ASSERT_EQ(lexer.Init(), STATUS_OK);
  // A source of nothing but '<' shows that this call looks for no markup at all.
  const std::u16string source(MAX_TEXT_RUN + 10, u'<');
  const uni_char* position = source.data();
  const uni_char* end = position + source.size();
  const uni_char* text;
  int32_t length;
  EXPECT_EQ(lexer.GetRawText(&position, &text, &length, end, true, false), TOKEN_TEXT);
  EXPECT_EQ(length, MAX_TEXT_RUN);
  // Ten units are left, less than a full run. While more data may come they are held back; with
  // the last flag set they are given out short, as the next call shows.
  EXPECT_EQ(lexer.GetRawText(&position, &text, &length, end, true, false), TOKEN_NEED_MORE);
  EXPECT_EQ(lexer.GetRawText(&position, &text, &length, end, true, true), TOKEN_TEXT);
  EXPECT_EQ(length, 10);
  // With everything taken and no more data to come, the answer turns into the end of the data.
  EXPECT_EQ(lexer.GetRawText(&position, &text, &length, end, false, false), TOKEN_END_OF_DATA);
}

// (source, id, more, answer, the element's source).
TEST(MarkupLexerRaw, AnElementsSourceIsFoundByItsId) {
  struct Case {
    std::string source;
    bool more;
    int32_t answer;
    std::string element;
  };
  // The attribute name matches in either case but the value does not, so ID='x' is found and id=X
  // is not. An id inside a comment, a processing instruction or a CDATA section is passed over.
  // The element's source runs to its matching end tag, or ends with its own tag when that closes
  // itself. An element never closed is not found, or waits if more data may come.
  const Case cases[] = {
      {"<div><p id=x>a<b>c</b><br/></p></div>", false, HTML_ELEMENT_P, "<p id=x>a<b>c</b><br/></p>"},
      {"<div ID='x'><p>t</p></div>", false, HTML_ELEMENT_DIV, "<div ID='x'><p>t</p></div>"},
      {"<p id=X></p>", false, TOKEN_END_OF_DATA, ""},
      {"<!-- <p id=x></p> --><?pi id=x?><![CDATA[<p id=x>]]><i id=x>t</i>", false, HTML_ELEMENT_I, "<i id=x>t</i>"},
      {"<a><foo id=\"x\"/></a>", false, TOKEN_UNKNOWN_TAG, "<foo id=\"x\"/>"},
      {"<p id=x>abc", true, TOKEN_NEED_MORE, ""},
      {"<p id=x>abc", false, TOKEN_END_OF_DATA, ""},
      {"<p id=\"x", true, TOKEN_NEED_MORE, ""},
  };
  for (const Case& c : cases) {
    MarkupLexer lexer;
    ASSERT_EQ(lexer.Init(), STATUS_OK);
    const std::u16string source = Wide(c.source);
    int32_t start = -1;
    int32_t length = -1;
    EXPECT_EQ(lexer.FindSourceById(u"x", source.data(), static_cast<int32_t>(source.size()), &start, &length, c.more),
              c.answer)
        << c.source;
    // Start and length are checked only where an element is expected. The -1 they begin with shows
    // up if the call never set them.
    if (!c.element.empty()) {
      ASSERT_GE(start, 0);
      EXPECT_EQ(Narrow(source.data() + start, length), c.element) << c.source;
    }
  }
}

TEST(MarkupLexerGraphemes, BoundariesFollowTheClusterRule) {
  struct Case {
    char16_t before;
    char16_t after;
    bool boundary;
  };
  // A mark joins the letter before it, but not a control character or U+2028, and U+200D and
  // U+00AD do not join at all. The Hangul rows follow the syllable parts: U+AC00 has no final
  // consonant and still takes a vowel, while U+AC01 has one and takes only a further final.
  const Case cases[] = {
      {u'a', u'b', true},       {u'a', 0, true},          {u'\r', u'\n', false},     {u'a', u'\u0301', false},
      {u'a', u'\u20DD', false},  {u'\u0001', u'\u0301', true}, {u'a', u'\u200D', true}, {u'a', u'\u00AD', true},
      {u'\u1100', u'\u1161', false}, {u'\u1100', u'\uAC00', false}, {u'\uAC00', u'\u1161', false},
      {u'\uAC00', u'\u11A8', false}, {u'\uAC01', u'\u1161', true},  {u'\uAC01', u'\u11A8', false},
      {u'\u11A8', u'\u1100', true},  {char16_t(0xD83D), char16_t(0xDE00), false}, {u'\u2028', u'\u0301', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGraphemeBoundary(c.before, UniCharClass(c.before), c.after, UniCharClass(c.after)), c.boundary)
        << std::hex << static_cast<int>(c.before) << " " << static_cast<int>(c.after);
  }
}

TEST(MarkupLexerGraphemes, ASafeSplitMovesBackToAReferenceOrABoundary) {
  struct Case {
    // The text and cut go in; settled_at is where the cut should end up, counted from the start of
    // the text. With split_inside false, nothing follows the cut.
    std::u16string text;
    int32_t cut;
    bool split_inside;
    int32_t settled_at;
    bool result;
  };
  // In "abc&amp;def" the '&' is at 3 and the ';' at 7, so a cut at 6 would split the reference and
  // moves back to 3. In these rows the answer is false where the walk back reaches offset 1, and
  // true where it settles later. A lone first half of a surrogate pair at the end is held back, as
  // a CR is.
  const Case cases[] = {
      {u"abc&amp;def", 6, true, 3, true},
      {u"abc&amp;def", 9, true, 9, true},    // past the ';'
      {u"abcdefghijk&", 12, true, 11, true},
      {u"a&bcdefghijkl", 12, true, 12, true},  // '&' more than 9 back
      {u"ab\u0301\u0301c", 3, true, 1, false},  // back to the second unit: after the first
      {u"ab\u0301\u0301c", 4, true, 4, true},
      {u"ab\u0301", 3, false, 3, true},          // nothing follows: a mark may end the text
      {u"ab\r", 3, false, 2, true},             // a CR waits for its LF
      {std::u16string{char16_t(0xD83D), char16_t(0xDE00), char16_t(0xD83D)}, 3, false, 2, true},
      {u"\u1100\u1100\u1161", 3, false, 1, false},
      {u"a\u0301\u0301\u0301\u0301", 4, true, 1, false},
  };
  for (const Case& c : cases) {
    const uni_char* cut = c.text.data() + c.cut;
    EXPECT_EQ(MarkupLexer::FindSafeSplit(c.text.data(), &cut, c.split_inside), c.result) << c.cut;
    EXPECT_EQ(cut - c.text.data(), c.settled_at) << c.cut;
  }
}

// The comment's record and the element name are the lexer's allocations:
// without them the state is marked and the tokens still come, the comment
// as the end of the data.
TEST(MarkupLexerMemory, ACommentKeptAcrossChunksAndTheElementNameSurviveAllocationFailures) {
  // The comment is spread over three chunks, so it has to be kept between calls. The tags foo and
  // a:b both need a name entry.
  const std::vector<std::u16string> chunks = {u"<!-- a long ", u"comment", u" --><foo x>", u"<a:b>"};
  // Made before the sweep, which fails every allocation in turn.
  std::u16string pending;
  // The chunks come to 35 units in all, so appending them never allocates inside the sweep, and
  // clear() keeps the capacity from one run to the next.
  pending.reserve(64);
  uint64_t runs = SweepAllocationFailures([&] {
    MarkupLexer lexer;
    if (lexer.Init() != STATUS_OK) return;
    MarkupDocState state;
    state.SetStandardsMode(true);
    pending.clear();
    // A plain array rather than a vector, so that the test itself makes no allocation the sweep
    // could fail.
    int32_t kinds[8] = {};
    int32_t count = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      pending += chunks[i];
      const uni_char* position = pending.data();
      const uni_char* end = position + pending.size();
      const uni_char* text;
      int32_t length;
      int32_t kind;
      while ((kind = lexer.GetNextToken(&position, &text, &length, lexer.Attributes(), MarkupLexer::ATTRIBUTE_CAPACITY,
                                        end, i + 1 < chunks.size(), &state, false)) >= 0) {
        if (count < 8) kinds[count++] = kind;
        const uni_char* name;
        int32_t name_length;
        // After a failed allocation the name may be absent, so the entry is required only while
        // the state is unmarked.
        if (kind == TOKEN_UNKNOWN_TAG && !state.OutOfMemory()) {
          EXPECT_TRUE(MarkupLexer::FindTokenAttribute(ATTR_PRIVATE_ELEMENT_NAME, lexer.Attributes(), &name,
                                                      &name_length));
        }
      }
      // Only what the lexer consumed is dropped. The rest stays in front of the next chunk, so a
      // token cut by the chunk end is offered again from its start.
      pending.erase(0, position - pending.data());
    }
    // The tags come whatever failed; the comment only with its record.
    ASSERT_GE(count, 2);
    // The two tags are counted from the back because a lost comment moves them forward: they are
    // kinds 1 and 2 with the comment, 0 and 1 without it.
    EXPECT_EQ(kinds[count - 1], TOKEN_UNKNOWN_TAG);
    EXPECT_EQ(kinds[count - 2], TOKEN_UNKNOWN_TAG);
    if (!state.OutOfMemory()) {
      EXPECT_EQ(count, 3);
      EXPECT_EQ(kinds[0], TOKEN_COMMENT);
    }
  });
  // Guards against a sweep that ends early and so would prove nothing.
  EXPECT_GE(runs, 3u);
}

}  // namespace
