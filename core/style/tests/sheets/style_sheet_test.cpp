/*
 * Checks style sheets from their text to their effect on elements: rules are parsed, written back,
 * inserted, replaced and removed, walked by media, and matched against the elements of loaded
 * pages. StyleSheetTest brings up the core and its modules and gives the parse and write helpers
 * the rest leans on. CollectTest adds a page, a sheet and a match context, EveryRuleTest holds the
 * sheet's indexed matching against a plain loop over MatchRule, and StyleImportTest serves imports
 * from a map of texts. Allocation sweeps rerun a parse and what follows it while allocations fail,
 * so their bodies must build what they change afresh on each run.
 */
#include "core/style/sheets/style_sheet.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/selector_dependencies.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_parse.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/sheets/style_rule_binding.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/style/testing/style_test_files.h"
#include "core/style/tests/values/round_trip_support.h"
#include "core/url/model/url_authority.h"
#include "core/url/service/url_module.h"
#include "testing/one_shot_oracle.h"

namespace {

// UTF-8 of the text (units of the basic plane; a lone surrogate as is).
std::string Narrow(const uni_char* text) {
  std::string out;
  // A null pointer is tested before it is read and gives an empty string.
  for (; text && *text; ++text) {
    const uint32_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00E9 goes this way: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+FEFF, which the byte-order mark test meets, goes this way: 0xF gives 0xEF, the middle
      // six bits 0x3B give 0xBB and the low six 0x3F give 0xBF.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The modules are members because the core is handed their addresses; they stay in place from
// SetUp until the fixture object goes, which is after TearDown.
class StyleSheetTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The slots are filled before InitCore runs. Each ASSERT leaves SetUp at the first failure, so
    // the font faces are installed only on a core that came up.
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(StyleModule::SLOT, &style_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    faces_.Install();
  }
  // Parses the text as one piece with an empty base URL and no document state. The piece only
  // points into the widened string, which therefore has to live until the parse returns. The
  // status is handed back rather than checked, because some callers expect less than success.
  static Status Parse(StyleSheet* sheet, const std::string& text) {
    const std::u16string wide = StyleTextFromUtf8(text);
    const CssTextPiece whole{wide.data(), static_cast<int32_t>(wide.size())};
    return CssParseStyleSheet(sheet, UrlHandle(), nullptr, &whole, 1);
  }
  // A rule that cannot be written is recorded as a failure, but the test goes on with whatever
  // text came out, so a comparison after it may fail as well.
  static std::string Text(const StyleSheet& sheet, const CssRule* rule) {
    TextBuffer out;
    EXPECT_EQ(rule->GetCssText(&sheet, &out), STATUS_OK);
    return Narrow(out.CStr());
  }
  // Walks the top-level rules and ends each with a newline. The children of a media rule are not
  // visited here: they appear inside the text of their parent.
  static std::string SheetText(const StyleSheet& sheet) {
    std::string all;
    for (const CssRule* rule = sheet.FirstRule(); rule; rule = rule->NextRule())
      all += Text(sheet, rule) + "\n";
    return all;
  }
  // The same walk as SheetText, kept in wide units so that the result can be parsed again without
  // passing through Narrow.
  static std::u16string WideSheetText(const StyleSheet& sheet) {
    std::u16string all;
    for (const CssRule* rule = sheet.FirstRule(); rule; rule = rule->NextRule()) {
      TextBuffer out;
      EXPECT_EQ(rule->GetCssText(&sheet, &out), STATUS_OK);
      all += out.CStr();
      all += u"\n";
    }
    return all;
  }

  // Members are destroyed in reverse order, so style_ goes first and faces_ last.
  FontFaceRegistryDouble faces_;
  MarkupModule markup_;
  UrlModule urls_;
  StyleModule style_;
};

TEST_F(StyleSheetTest, RulesWriteTheirText) {
  // Each pair is an input and the text its first rule must write. The inputs differ from the
  // outputs on purpose: type names turn to lower case, spaces around combinators and commas settle
  // to one form, bold becomes 700, the unknown page pseudo-class :heft is dropped, and children of
  // a media rule go on lines of their own, indented by two spaces.
  const std::pair<const char*, const char*> cases[] = {
      {"p { display: block }", "p { display: block }"},
      {"P.a#b > em + i ~ b, div  span { }", "p.a#b > em + i ~ b, div span {  }"},
      {"@media print { p { display: none } }", "@media print {\n  p { display: none }\n}"},
      {"@media screen, tv { a { display: block } b { display: inline } }",
       "@media screen, tv {\n  a { display: block }\n  b { display: inline }\n}"},
      {"@charset \"UTF-8\";", "@charset \"UTF-8\";"},
      {"@page :left { margin-left: 1in }", "@page :left { margin-left: 1in }"},
      {"@page { margin-left: 1in }", "@page { margin-left: 1in }"},
      {"@page :heft { margin-left: 1in }", "@page { margin-left: 1in }"},
      {"@page wide { margin-left: 2in }", "@page wide { margin-left: 2in }"},
      {"@font-face { font-weight: bold }", "@font-face { font-weight: 700 }"},
      {"@import url(http://example.test/a.css) print,  tv;",
       "@import url(\"http://example.test/a.css\") print, tv;"},
  };
  for (const auto& [text, expected] : cases) {
    StyleSheet sheet(nullptr, false);
    EXPECT_EQ(Parse(&sheet, text), STATUS_OK) << text;
    // Ends the test before a null first rule could be written on the next line.
    ASSERT_TRUE(sheet.FirstRule()) << text;
    EXPECT_EQ(Text(sheet, sheet.FirstRule()), expected) << text;
    // The text reads back as a rule with the same text.
    StyleSheet again(nullptr, false);
    EXPECT_EQ(Parse(&again, expected), STATUS_OK) << expected;
    ASSERT_TRUE(again.FirstRule());
    EXPECT_EQ(Text(again, again.FirstRule()), expected);
  }
}

TEST_F(StyleSheetTest, EmptyMediaListWritesAll) {
  // The rule is built by hand and belongs to no sheet; the sheet below is there only because
  // GetCssText takes one. With no children the braces hold a single newline.
  Own<CssMediaRule> rule = MakeOwn<CssMediaRule>(MakeOwn<MediaQueryList>());
  StyleSheet sheet(nullptr, false);
  TextBuffer out;
  ASSERT_EQ(rule->GetCssText(&sheet, &out), STATUS_OK);
  EXPECT_EQ(Narrow(out.CStr()), "@media all {\n}");
}

// The stretch of a type starts at the universal rules before it and is
// extended by universal rules after it; a type's only rule leaving
// empties its pair.
TEST_F(StyleSheetTest, TypeIndexKeepsEveryRuleOfAType) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet,
                  "* { display: block } p { display: inline } em { display: none } * { display: "
                  "list-item }"),
            STATUS_OK);
  // A pair's index is the element type less ANY_ELEMENT, so the universal rules have pair 0 and p
  // has the distance from ANY_ELEMENT to its own type.
  const int32_t p = HTML_ELEMENT_P - StyleSheet::ANY_ELEMENT;
  CssRule* first = sheet.RuleAt(0);
  CssRule* last = sheet.RuleAt(3);
  // The rules are * at 0, p at 1, em at 2 and * at 3. Both pairs run from 0 to 3, so the stretch
  // of p also spans the em rule: a pair bounds where to look, it does not list the rules of its
  // type.
  EXPECT_EQ(sheet.PairFirst(0), first);
  EXPECT_EQ(sheet.PairLast(0), last);
  EXPECT_EQ(sheet.PairFirst(p), first);
  EXPECT_EQ(sheet.PairLast(p), last);
  // Rule 1 is the only one that names p. With it gone the pair is null at both ends, although the
  // universal rules at either side are still in the sheet.
  EXPECT_TRUE(sheet.RemoveRule(sheet.RuleAt(1)));
  EXPECT_EQ(sheet.PairFirst(p), nullptr);
  EXPECT_EQ(sheet.PairLast(p), nullptr);
  // Three rules are left, so index 3 is one past the last: the call answers false and the count
  // stays.
  EXPECT_FALSE(sheet.RemoveRuleAt(3));
  EXPECT_EQ(sheet.RuleCount(), 3);
}

TEST_F(StyleSheetTest, IteratorEntersOnlyMatchingMedia) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(
      Parse(&sheet,
            "a { display: block } @media print { b { display: block } } i { display: block }"),
      STATUS_OK);
  // The names forward, and backward reversed: the same.
  auto names = [&](int32_t mask, CssRule* from, CssRule* to) {
    // Slot 0 collects the forward walk and slot 1 the backward one.
    std::string seen[2];
    for (int backward = 0; backward < 2; ++backward) {
      // Both ends belong to the walk, and they are given in sheet order for either direction; only
      // the last argument turns it round.
      StyleRuleIterator rules(from, to, CSS_RULE_STYLE, mask, nullptr, backward == 1);
      while (CssRule* rule = rules.Next()) {
        TextBuffer out;
        EXPECT_EQ(rule->GetSelectorText(&sheet, &out), STATUS_OK);
        // Putting each name in front during the backward walk restores sheet order: i, then b,
        // then a builds "i", "bi", "abi".
        seen[backward] =
            backward ? Narrow(out.CStr()) + seen[backward] : seen[backward] + Narrow(out.CStr());
      }
    }
    EXPECT_EQ(seen[0], seen[1]);
    return seen[0];
  };
  // The b rule is a child of the media rule and has no top-level index of its own, so i stands at
  // index 2. The cast relies on index 1 being the media rule.
  auto* media = static_cast<CssMediaRule*>(sheet.RuleAt(1));
  CssRule* a = sheet.RuleAt(0);
  CssRule* i = sheet.RuleAt(2);
  EXPECT_EQ(names(CSS_MEDIA_SCREEN, a, i), "ai");
  EXPECT_EQ(names(CSS_MEDIA_PRINT, a, i), "abi");
  EXPECT_EQ(names(CSS_MEDIA_ALL, a, i), "abi");
  // A walk may start inside a media rule. For the screen the starting rule b is itself refused,
  // and the walk still leaves the media rule and reaches i.
  EXPECT_EQ(names(CSS_MEDIA_SCREEN, media->FirstChild(), i), "i");
  EXPECT_EQ(names(CSS_MEDIA_SCREEN, media->FirstChild(), media->FirstChild()), "");
  // A walk may also end inside a media rule: for print it takes b and stops there, and in the line
  // after, for the screen, it ends with a alone.
  EXPECT_EQ(names(CSS_MEDIA_PRINT, a, media->FirstChild()), "ab");
  EXPECT_EQ(names(CSS_MEDIA_SCREEN, a, media->FirstChild()), "a");
  // Between two media rules of other media nothing is left.
  StyleSheet two(nullptr, false);
  ASSERT_EQ(Parse(&two,
                  "a { display: block } @media print { b { display: block } }"
                  "@media tv { i { display: block } } s { display: block }"),
            STATUS_OK);
  auto* print = static_cast<CssMediaRule*>(two.RuleAt(1));
  auto* tv = static_cast<CssMediaRule*>(two.RuleAt(2));
  for (int backward = 0; backward < 2; ++backward) {
    // Here both ends lie in media rules that the mask refuses, so the walk must come to an end
    // without meeting either end as a result.
    StyleRuleIterator none(print->FirstChild(), tv->FirstChild(), CSS_RULE_STYLE, CSS_MEDIA_SCREEN,
                           nullptr, backward == 1);
    EXPECT_EQ(none.Next(), nullptr);
    // With the tv mask the print child is passed over and the tv child is the one result,
    // whichever end the walk starts from.
    StyleRuleIterator into(print->FirstChild(), tv->FirstChild(), CSS_RULE_STYLE, CSS_MEDIA_TV,
                           nullptr, backward == 1);
    EXPECT_EQ(into.Next(), tv->FirstChild());
    EXPECT_EQ(into.Next(), nullptr);
  }
}

TEST_F(StyleSheetTest, MediaRulesTakeOnlyStyleAndPageRules) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet, "@media print { a { display: block } }"), STATUS_OK);
  auto* media = static_cast<CssMediaRule*>(sheet.FirstRule());
  const std::u16string rule = u"b { display: none }";
  // Index 0 puts b in front of a, which the written text below confirms.
  EXPECT_EQ(
      media->InsertChildAt(nullptr, &sheet, rule.data(), static_cast<int32_t>(rule.size()), 0),
      STATUS_OK);
  // Index 1 is a valid place at this point, so it is the kind of rule that is refused: a nested
  // media rule, an import, a font face and a charset each give STATUS_CSS_HIERARCHY.
  for (const std::u16string& refused :
       {std::u16string(u"@media tv { i { display: none } }"),
        std::u16string(u"@import url(x.css);"), std::u16string(u"@font-face { font-weight: bold }"),
        std::u16string(u"@charset \"x\";")}) {
    EXPECT_EQ(media->InsertChildAt(nullptr, &sheet, refused.data(),
                                   static_cast<int32_t>(refused.size()), 1),
              STATUS_CSS_HIERARCHY);
  }
  // The refused rules left two children, so 3 lies beyond the end. A bad place answers
  // STATUS_ERROR, unlike a bad kind, and the text after it shows that nothing was added.
  EXPECT_EQ(
      media->InsertChildAt(nullptr, &sheet, rule.data(), static_cast<int32_t>(rule.size()), 3),
      STATUS_ERROR);
  EXPECT_EQ(Text(sheet, media), "@media print {\n  b { display: none }\n  a { display: block }\n}");
  // Indexes 0 and 1 are the two children, so 2 deletes nothing.
  EXPECT_FALSE(media->DeleteChildAt(&sheet, 2));
  EXPECT_TRUE(media->DeleteChildAt(&sheet, 0));
  EXPECT_EQ(media->ChildCount(), 1);
  // Children of media rules are filed in the sheet's own pairs, and the deletion has left the pair
  // of a pointing at the child that remains.
  EXPECT_EQ(sheet.PairFirst(HTML_ELEMENT_A - StyleSheet::ANY_ELEMENT), media->FirstChild());
}

// Replacing a rule makes a new object: its script binding sees no rule.
TEST_F(StyleSheetTest, ReplacedRulesLeaveTheirBindingsEmpty) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet, "a { display: block } b { display: none }"), STATUS_OK);
  CssRule* a = sheet.FirstRule();
  // The test keeps its own hold on the binding, given back by Release below, so it can still ask
  // the binding for its rule after the rule is gone.
  auto* binding = new StyleRuleBinding(a, &sheet);
  a->SetBinding(binding);
  const std::u16string text = u"i { display: inline }";
  // Once this succeeds the pointer a must not be used again; the checks go through the binding and
  // the sheet instead.
  EXPECT_EQ(a->SetCssText(nullptr, &sheet, text.data(), static_cast<int32_t>(text.size())),
            STATUS_OK);
  EXPECT_EQ(binding->Rule(), nullptr);
  EXPECT_EQ(SheetText(sheet), "i { display: inline }\nb { display: none }\n");
  binding->Release();
  // Selector text keeps the rule.
  CssRule* b = sheet.RuleAt(1);
  // Setting selector text differs from setting rule text: the rule object and its declarations
  // stay, so b remains a valid pointer for the rest of the test.
  const std::u16string selector = u"em, strong";
  EXPECT_EQ(
      b->SetSelectorText(nullptr, &sheet, selector.data(), static_cast<int32_t>(selector.size())),
      STATUS_OK);
  EXPECT_EQ(sheet.RuleAt(1), b);
  EXPECT_EQ(Text(sheet, b), "em, strong { display: none }");
  // The index follows the new selectors: the rule is now filed under em, its first selector's
  // type.
  EXPECT_EQ(sheet.PairFirst(HTML_ELEMENT_EM - StyleSheet::ANY_ELEMENT), b);
  // A comma with no selector after it is a syntax error, and the rule keeps the selectors it had.
  const std::u16string bad = u"em,";
  EXPECT_EQ(b->SetSelectorText(nullptr, &sheet, bad.data(), static_cast<int32_t>(bad.size())),
            STATUS_CSS_PARSE_ERROR);
  EXPECT_EQ(Text(sheet, b), "em, strong { display: none }");
}

TEST_F(StyleSheetTest, NamespaceRulesKeepTheirText) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(
      Parse(&sheet, "@namespace svg url(http://www.w3.org/2000/svg); @namespace url(\"x y\");"),
      STATUS_OK);
  ASSERT_EQ(sheet.RuleCount(), 2);
  EXPECT_EQ(Text(sheet, sheet.RuleAt(0)), "@namespace svg url(\"http://www.w3.org/2000/svg\");");
  EXPECT_EQ(Text(sheet, sheet.RuleAt(1)), "@namespace url(\"x y\");");
  // The prefix was declared as svg, so the lookup takes no notice of case. A prefix that was not
  // declared gives -1.
  EXPECT_GE(sheet.FindNamespacePrefix(u"SVG"), 0);
  EXPECT_EQ(sheet.FindNamespacePrefix(u"html"), -1);
  // The second rule has no prefix, which makes its URI the default namespace and the index no
  // longer negative.
  EXPECT_GE(sheet.DefaultNamespaceIndex(), 0);
  // Setting the text of a namespace rule reports success and leaves the rule as it was.
  const std::u16string text = u"@namespace x url(y);";
  EXPECT_EQ(
      sheet.RuleAt(0)->SetCssText(nullptr, &sheet, text.data(), static_cast<int32_t>(text.size())),
      STATUS_OK);
  EXPECT_EQ(Text(sheet, sheet.RuleAt(0)), "@namespace svg url(\"http://www.w3.org/2000/svg\");");
}

// The reader takes at most 255 characters of a name's words as written: a
// name that escapes make longer than that is written quoted, and reads
// back whole.
TEST_F(StyleSheetTest, FamilyNameLongOnlyWithItsEscapesReadsBackWhole) {
  // Each round adds an escape for U+00A0, the space that ends the escape, and a b. The name is
  // thus 1 + 70 * 2 = 141 characters long when read, but 1 + 70 * 5 = 351 with its escapes, which
  // puts it on both sides of the limit of 255.
  std::string name = "a";
  for (int i = 0; i < 70; ++i) name += "\\a0 b";
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet, "p { font-family: \"" + name + "\" }"), STATUS_OK);
  ASSERT_EQ(sheet.RuleCount(), 1);
  const std::string written = Text(sheet, sheet.RuleAt(0));
  StyleSheet again(nullptr, false);
  ASSERT_EQ(Parse(&again, written), STATUS_OK);
  ASSERT_EQ(again.RuleCount(), 1);
  // The two writings are compared with each other and not with the input, so how the name is
  // quoted is left open as long as it is stable.
  EXPECT_EQ(Text(again, again.RuleAt(0)), written);
}

// A prefix declared for the empty URI shares the registry's entry for no
// namespace, which has no prefix: written without its own it would read
// back as a default namespace and put every plain name in no namespace.
TEST_F(StyleSheetTest, PrefixForTheEmptyUriIsWritten) {
  // The two spellings of an empty URI must come to the same written rule.
  for (const char* text : {"@namespace s url(); a { }", "@namespace s \"\"; a { }"}) {
    StyleSheet sheet(nullptr, false);
    ASSERT_EQ(Parse(&sheet, text), STATUS_OK);
    ASSERT_EQ(sheet.RuleCount(), 2);
    EXPECT_EQ(Text(sheet, sheet.RuleAt(0)), "@namespace s url(\"\");") << text;
    // A negative index means that the sheet has no default namespace; a prefixed declaration must
    // not set one.
    EXPECT_LT(sheet.DefaultNamespaceIndex(), 0) << text;
    StyleSheet again(nullptr, false);
    // The written rule is followed by a plain selector, which would show the loss of the prefix: a
    // would then be tied to a namespace instead of being free of one.
    ASSERT_EQ(Parse(&again, Text(sheet, sheet.RuleAt(0)) + " a { }"), STATUS_OK);
    EXPECT_LT(again.DefaultNamespaceIndex(), 0) << text;
    EXPECT_EQ(Text(again, again.RuleAt(1)), "a {  }") << text;
  }
}

// Without a default namespace an unprefixed name after a prefixed one is
// still in any namespace: it is written unprefixed and reads back the same.
TEST_F(StyleSheetTest, PlainNamesAfterAPrefixKeepAnyNamespace) {
  StyleSheet sheet(nullptr, false);
  // The rules are the namespace at 0, s|b at 1, [s|title] at 2, *|s > i at 3 and |u at 4.
  ASSERT_EQ(Parse(&sheet, "@namespace s url(x); s|b { } [s|title] { } *|s > i { } |u { }"),
            STATUS_OK);
  ASSERT_EQ(sheet.RuleCount(), 5);
  EXPECT_EQ(Text(sheet, sheet.RuleAt(2)), "[s|title] {  }");
  // With no default namespace *|s and s mean the same, so the shorter form is written.
  EXPECT_EQ(Text(sheet, sheet.RuleAt(3)), "s > i {  }");
  // The bar has to stay here, since |u asks for no namespace while u alone would accept any.
  EXPECT_EQ(Text(sheet, sheet.RuleAt(4)), "|u {  }");
}

// A prefix the parser could not copy for lack of memory is not an
// undeclared one: no run answers success with a namespaced rule dropped.
TEST_F(StyleSheetTest, OutOfMemoryInNamespacePrefixesFailsTheParse) {
  const std::string text =
      "@namespace s url(x); s|b { display: none } [s|title] { display: block } s|* > i { }";
  {
    // With memory to spare the text gives four rules. This is settled first so that the four
    // expected in the sweep is known to be the full number.
    StyleSheet sheet(nullptr, false);
    ASSERT_EQ(Parse(&sheet, text), STATUS_OK);
    ASSERT_EQ(sheet.RuleCount(), 4);
  }
  // The text is widened outside the sweep, so the failures fall on the work done inside it and not
  // on preparing the input.
  const std::u16string wide = StyleTextFromUtf8(text);
  const uint64_t runs = SweepAllocationFailures([&] {
    StyleSheet sheet(nullptr, false);
    const CssTextPiece whole{wide.data(), static_cast<int32_t>(wide.size())};
    const Status parsed = CssParseStyleSheet(&sheet, UrlHandle(), nullptr, &whole, 1);
    // Two outcomes are allowed: success with all four rules, or STATUS_NO_MEMORY. Success with
    // fewer would mean that a rule was lost without word.
    if (parsed.IsOk())
      EXPECT_EQ(sheet.RuleCount(), 4);
    else
      EXPECT_EQ(parsed, STATUS_NO_MEMORY);
  });
  // A sweep that ended after a few runs would prove little, so the number of runs has a lower
  // bound.
  EXPECT_GT(runs, 10u);
}

// A ratio too large for an integer saturates as it is read, and the media
// query keeps the largest ratio it holds.
TEST_F(StyleSheetTest, HugeRatiosSaturate) {
  // Each side of the ratio is held to the range from -32767 to 32767: 3000000000 becomes 32767,
  // and the huge negative number becomes -32767 and not -32768.
  const std::pair<const char*, const char*> cases[] = {
      {"(aspect-ratio: 1000000000000000000000000000000/1)", "(aspect-ratio: 32767/1)"},
      {"(min-aspect-ratio: 1/99999999999)", "(min-aspect-ratio: 1/32767)"},
      {"(max-device-aspect-ratio: 3000000000/-10000000000000000000000000000000000000)",
       "(max-device-aspect-ratio: 32767/-32767)"},
  };
  for (const auto& [query, expected] : cases) {
    StyleSheet sheet(nullptr, false);
    ASSERT_EQ(Parse(&sheet, std::string("@media all and ") + query + " { p { display: block } }"),
              STATUS_OK)
        << query;
    ASSERT_EQ(sheet.RuleCount(), 1) << query;
    EXPECT_EQ(Text(sheet, sheet.FirstRule()),
              std::string("@media all and ") + expected + " {\n  p { display: block }\n}")
        << query;
  }
}

// The text decoders keep a byte-order mark as a character; a sheet that
// starts with one reads as though it did not, and a mark anywhere else is
// a character of the text.
TEST_F(StyleSheetTest, ByteOrderMarkStartsNoSelector) {
  Utf8Decoder decoder;
  // The three escaped bytes are U+FEFF in UTF-8. The last escape ends at the @, which is no hex
  // digit.
  const std::string bytes = "\xEF\xBB\xBF@charset \"UTF-8\"; p { display: block }";
  // One unit for each byte is room enough, since UTF-8 never decodes to more UTF-16 units than it
  // has bytes.
  std::u16string text(bytes.size(), u' ');
  int consumed = 0;
  // The decoder measures its output in bytes, so the capacity is doubled here and the result is
  // halved before the resize.
  const int written = decoder.Convert(bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                      static_cast<int>(text.size() * 2), &consumed);
  ASSERT_GT(written, 0);
  text.resize(written / 2);
  // Makes sure that the decoder did pass the mark on; without it the parse below would show
  // nothing about marks.
  ASSERT_EQ(text[0], 0xFEFF);
  StyleSheet sheet(nullptr, false);
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  ASSERT_EQ(CssParseStyleSheet(&sheet, UrlHandle(), nullptr, &whole, 1), STATUS_OK);
  EXPECT_EQ(SheetText(sheet), "@charset \"UTF-8\";\np { display: block }\n");

  // A mark alone, and one in the second piece of a linked sheet's text.
  const std::u16string mark = u"\uFEFF";
  // The mark of this piece comes after the first piece's mark, so it is not at the start of the
  // sheet and belongs to the name of the type.
  const std::u16string rest = u"\uFEFFp { display: none } q { display: block }";
  // The first piece is one unit long and holds nothing but the mark that gets dropped.
  const CssTextPiece pieces[] = {{mark.data(), 1},
                                 {rest.data(), static_cast<int32_t>(rest.size())}};
  StyleSheet split(nullptr, false);
  EXPECT_EQ(CssParseStyleSheet(&split, UrlHandle(), nullptr, pieces, 2), STATUS_OK);
  ASSERT_EQ(split.RuleCount(), 2);
  TextBuffer selector;
  ASSERT_EQ(split.RuleAt(0)->GetSelectorText(&split, &selector), STATUS_OK);
  // The mark is written as a hex escape, with a space that ends it, so that the name would keep it
  // even if the text were put at the start of another sheet.
  EXPECT_EQ(std::u16string(selector.CStr()), u"\\feff p") << "the name keeps its mark";
  EXPECT_EQ(Text(split, split.RuleAt(1)), "q { display: block }");
}

TEST_F(StyleSheetTest, ImportOfTheSheetsOwnUrlIsIgnored) {
  // The sheet's URL is set as its base and also given to the parse, which resolves the relative
  // imports against it.
  UrlHandle own;
  ASSERT_EQ(urls_.Facade()->GetUrl(&own, u"http://example.test/css/site.css"), STATUS_OK);
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(sheet.SetBaseUrl(&own), STATUS_OK);
  // The first two imports both lead back to the sheet: site.css resolves to its own URL, and a
  // fragment such as #x makes no difference. Only other.css is left, written with its full URL.
  const std::u16string text =
      u"@import 'site.css'; @import url(site.css#x); @import 'other.css'; p { display: block }";
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  ASSERT_EQ(CssParseStyleSheet(&sheet, own, nullptr, &whole, 1), STATUS_OK);
  EXPECT_EQ(SheetText(sheet),
            "@import url(\"http://example.test/css/other.css\");\np { display: block }\n");
}

// What is offered to the record in one case: the two flags the declaration is made with, and the
// specificity that goes with the offer.
struct Winner {
  bool origin;
  bool important;
  uint16_t specificity;
};

TEST_F(StyleSheetTest, WinnerRecordChoosesByOriginImportanceAndSpecificity) {
  struct Case {
    Winner stored;
    Winner offered;
    bool replaces;
  };
  // Between offers alike in their flags a higher specificity replaces and a tie keeps what is
  // stored, so the order of the offers decides between equals. An important offer with specificity
  // 1 displaces a plain one with 10, and a plain one with 99 does not displace an important one
  // with 1. An offer with both flags set wins over an unflagged one even at specificity 0.
  const Case cases[] = {
      {{false, false, 10}, {false, false, 11}, true},
      {{false, false, 10}, {false, false, 10}, false},
      {{false, false, 10}, {false, false, 9}, false},
      {{false, false, 10}, {false, true, 1}, true},
      {{false, true, 1}, {false, false, 99}, false},
      {{false, false, 1}, {true, true, 0}, true},
      {{false, true, 1}, {true, true, 0}, true},
      {{false, false, 1}, {true, false, 99}, false},
      {{true, false, 1}, {false, true, 99}, false},
      {{true, true, 1}, {false, true, 99}, false},
  };
  for (const Case& c : cases) {
    // The test takes a reference of its own and gives it back at the end of the round; the
    // record's answers point into this list, so they are read before that.
    StyleDeclList* list = StyleDeclList::Create();
    ASSERT_TRUE(list);
    list->AddRef();
    StyleDecl* stored = nullptr;
    StyleDecl* offered = nullptr;
    // Both declarations are for property 12 and so compete for one slot; the values 1 and 2 only
    // tell them apart. The status is checked before either pointer is used.
    ASSERT_EQ(RecoveryFrame::Run([&] {
                stored = list->AppendKeyword(12, 1, c.stored.important, c.stored.origin);
                offered = list->AppendKeyword(12, 2, c.offered.important, c.offered.origin);
              }),
              STATUS_OK);
    StyleWinnerRecord record;
    record.Offer(stored, c.stored.specificity, false);
    record.Offer(offered, c.offered.specificity, false);
    // The declaration and its weight have to change together: a replaced declaration with the old
    // weight would win or lose later offers wrongly.
    EXPECT_EQ(record.Declaration(12), c.replaces ? offered : stored);
    EXPECT_EQ(record.Weight(12), c.replaces ? c.offered.specificity : c.stored.specificity);
    // A selection offer lands in a slot of its own and does not compete with what the record holds
    // for property 12.
    record.OfferSelection(stored, 3);
    EXPECT_EQ(record.Declaration(StyleWinnerRecord::SELECTION_COLOR_SLOT), stored);
    list->Release();
  }
}

// The walk over held slots meets each slot a declaration won, across the
// edges of its bit words, and nothing once the record is cleared.
TEST_F(StyleSheetTest, WinnerRecordWalksExactlyItsHeldSlots) {
  StyleDeclList* list = StyleDeclList::Create();
  ASSERT_TRUE(list);
  list->AddRef();
  StyleDecl* decl = nullptr;
  ASSERT_EQ(RecoveryFrame::Run([&] { decl = list->AppendKeyword(12, 1, false, false); }),
            STATUS_OK);
  StyleWinnerRecord record;
  // SLOTS is the answer for "no more", one past the last slot, which lets a loop use it as its
  // end.
  EXPECT_EQ(record.NextFilled(0), StyleWinnerRecord::SLOTS);
  // 63 and 64, and 127 and 128, lie on either side of a multiple of 64, and the list also takes
  // the first and the last slot. It is in rising order because the walk is compared with it as it
  // stands.
  const int32_t held[] = {0, 63, 64, 127, 128, 200, StyleWinnerRecord::SLOTS - 1};
  for (int32_t slot : held) record.OfferInto(slot, decl, 1);
  // Two offers that must leave no trace: one without a declaration, and one for the slot just past
  // the end.
  record.OfferInto(5, nullptr, 1);
  record.OfferInto(StyleWinnerRecord::SLOTS, decl, 1);
  std::vector<int32_t> walked;
  // Each search begins one past the slot just found; starting at the slot itself would find it
  // again without end.
  for (int32_t slot = record.NextFilled(0); slot < StyleWinnerRecord::SLOTS;
       slot = record.NextFilled(slot + 1))
    walked.push_back(slot);
  EXPECT_EQ(walked, std::vector<int32_t>(std::begin(held), std::end(held)));
  // Slot 64 is held but lies before the start, so the next one is 127. A negative start counts as
  // 0.
  EXPECT_EQ(record.NextFilled(65), 127);
  EXPECT_EQ(record.NextFilled(-3), 0);
  EXPECT_EQ(record.Declaration(5), nullptr);
  record.Clear();
  EXPECT_EQ(record.NextFilled(0), StyleWinnerRecord::SLOTS);
  list->Release();
}

TEST_F(StyleSheetTest, PropertyFiltersAndRestrictedMode) {
  auto id = [](const char16_t* name) { return CssLookupPropertyName(name); };
  // With no pseudo-element the filter lets everything through, display included.
  EXPECT_TRUE(CssPseudoElementPropertyFilter(0, id(u"display")));
  // The first letter takes margins and border colours but neither display nor border-collapse,
  // while the first line takes the font size and no margins.
  EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"margin-left")));
  EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"display")));
  EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LINE, id(u"margin-left")));
  EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LINE, id(u"font-size")));
  EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"border-top-color")));
  EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"border-collapse")));
  // A selection is limited to its two colours; even background-image is turned away, though
  // background-color is accepted.
  for (const char16_t* name : {u"color", u"background-color"})
    EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_SELECTION, id(name)));
  for (const char16_t* name : {u"font-size", u"margin-left", u"background-image", u"display"})
    EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_SELECTION, id(name)));
  // Counting over all properties pins the size of the set, so a change to it shows here even when
  // it touches none of the names tested below.
  int32_t kept = 0;
  for (int32_t property = 0; property < CSS_PROPERTY_COUNT; ++property)
    kept += CssIsRestrictedModeProperty(property);
  EXPECT_EQ(kept, 30);
  EXPECT_FALSE(CssIsRestrictedModeProperty(id(u"width")));
  EXPECT_TRUE(CssIsRestrictedModeProperty(id(u"color")));
}

// Reads the list of corpus paths and returns the content of each file named there. A file that
// comes back empty is reported but still added, so the caller meets it as an empty sheet.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::istringstream list(
      ReadStyleTestFile(std::string(NIMBO_SOURCE_DIR) + "/core/style/tests/data/corpus.txt"));
  for (std::string path; std::getline(list, path);) {
    // Blank lines and lines that start with # are not paths.
    if (path.empty() || path[0] == '#') continue;
    files.push_back(ReadStyleTestFile(path));
    EXPECT_FALSE(files.back().empty()) << path << " is missing: tools/setup installs it";
  }
  return files;
}

// Differences from cssutils that are this system's on purpose: names are
// written in lower case, hex escapes stay escapes (cssutils writes the
// character, which may not read back), and selectors with namespace
// prefixes need the sheet's @namespace rules, which cssutils does not get.
bool IsListedDifference(const std::string& ours, const std::string& theirs) {
  // Selectors with an escape or a namespace bar are accepted before any comparison is made.
  if (ours.find('\\') != std::string::npos || ours.find('|') != std::string::npos) return true;
  std::string lower = theirs;
  // Only A to Z are changed, by adding 32; bytes of other characters stay as they are. DIV.Note
  // and div.Note both become div.note and so count as listed.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::string ours_lower = ours;
  for (char& c : ours_lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower == ours_lower;
}

// Every rule of the corpus writes text that reads back as rules writing
// the same text, and the selector texts are those cssutils writes for them.
TEST_F(StyleSheetTest, CorpusRulesRoundTripAndSelectorsAgreeWithCssutils) {
  std::string selectors;
  std::vector<std::string> ours;
  int32_t rules = 0;
  for (const std::string& bytes : CorpusFiles()) {
    StyleSheet sheet(nullptr, false);
    // The corpus may hold text with syntax errors, so any status but a shortage of memory is
    // accepted and the test works with the rules that were built.
    EXPECT_NE(Parse(&sheet, bytes), STATUS_NO_MEMORY);
    const std::u16string written = WideSheetText(sheet);
    StyleSheet again(nullptr, false);
    const CssTextPiece piece{written.data(), static_cast<int32_t>(written.size())};
    EXPECT_NE(CssParseStyleSheet(&again, UrlHandle(), nullptr, &piece, 1), STATUS_NO_MEMORY);
    EXPECT_TRUE(ZeroAsPx(WideSheetText(again)) == ZeroAsPx(written)) << SheetText(sheet);
    // Asking for all media takes the walk into the media rules too, so nested selectors are
    // compared as well.
    StyleRuleIterator all(sheet.FirstRule(), sheet.LastRule(), CSS_RULE_STYLE, CSS_MEDIA_ALL,
                          nullptr);
    while (CssRule* rule = all.Next()) {
      TextBuffer text;
      ASSERT_EQ(rule->GetSelectorText(&sheet, &text), STATUS_OK);
      ours.push_back(Narrow(text.CStr()));
      // Each selector text gets one line. Line n of the script's output is later taken as the
      // answer to entry n of ours, so the two must grow together.
      selectors += ours.back() + "\n";
      ++rules;
    }
  }
  // Guards against a corpus that is missing or hardly read, which would otherwise agree without
  // showing anything, and does so before the script is started.
  ASSERT_GT(rules, 1000);
  nimbo_testing::OneShotOracle oracle;
  ASSERT_TRUE(oracle.RunPython(ReadStyleTestFile(std::string(NIMBO_SOURCE_DIR) +
                                                 "/core/style/tests/sheets/cssutils_selectors.py"),
                               {{"selectors.txt", selectors}}, {}, 180000))
      << oracle.Error();
  std::istringstream lines(oracle.Output());
  int32_t compared = 0;
  int32_t listed = 0;
  for (const std::string& mine : ours) {
    std::string theirs;
    // Output with fewer lines than there are selectors ends the test here.
    ASSERT_TRUE(std::getline(lines, theirs));
    ++compared;
    if (theirs == mine) continue;
    if (IsListedDifference(mine, theirs)) {
      ++listed;
      continue;
    }
    // Reports the pair and goes on, so one run shows all the selectors that disagree.
    ADD_FAILURE() << "ours: " << mine << "\ncssutils: " << theirs;
  }
  EXPECT_EQ(compared, rules);
  // The accepted differences have to stay the exception. With 2000 selectors compared, at most 199
  // may be listed.
  EXPECT_LT(listed, compared / 10);
}

// Every link is visited, so :visited and :link exchange states.
class VisitedHost : public StyleMatchHost {
 public:
  bool IsRootReady() const noexcept override { return true; }
  void StartIncrementalLayout() noexcept override {}
  // Elements of type a get the address of the host's own url and others get null, which marks them
  // as no links. Whether the element has an href is not looked at.
  const UrlHandle* GetAnchorUrl(const MarkupNode* element) noexcept override {
    return element->Type() == HTML_ELEMENT_A ? &url : nullptr;
  }
  // The handle is ignored, so it does not matter that url is left as it was constructed.
  bool IsUrlVisited(const UrlHandle&) noexcept override { return true; }
  const MarkupNode* TargetElement() const noexcept override { return nullptr; }
  const MarkupNode* PrefocusElement() const noexcept override { return nullptr; }
  bool IsClickable(const MarkupNode*) const noexcept override { return false; }
  bool IsFormControlElement(const MarkupNode*) const noexcept override { return false; }
  uint32_t GetPseudoClassBits(const MarkupNode*) const noexcept override { return 0; }
  bool IsDisabled(const MarkupNode*) const noexcept override { return false; }
  UrlHandle url;
};

// Holds one page and one sheet. The context points to the document's state and to host_, which
// Load sets, so Load has to come before any matching.
class CollectTest : public StyleSheetTest {
 protected:
  void Load(const std::string& html, const std::string& css) {
    doctree_testing::Utf8PageLoader loader(4096);
    // An ASSERT here leaves Load alone and not the test that called it, which goes on with the
    // failure recorded.
    ASSERT_TRUE(loader.Load(&document_, html));
    ASSERT_EQ(Parse(&sheet_, css), STATUS_OK);
    context_.doc_state = document_.State();
    context_.host = &host_;
  }
  // Walks the tree in document order and returns the first element whose id equals the text
  // exactly, case included, or null when there is none.
  MarkupNode* Find(const char16_t* id) {
    for (TreeNode* walk = document_.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      // The attribute is asked for only on elements; other nodes, such as text, count as having no
      // value.
      const uni_char* value = node->IsElement() ? node->GetAttributeAsString(HTML_ATTRIBUTE_ID, 0,
                                                                             false, false, nullptr)
                                                : nullptr;
      if (value && std::u16string(value) == id) return node;
    }
    return nullptr;
  }
  // "property=value-or-number@weight" of the record's slots, in id order.
  std::string Collect(MarkupNode* element, uint32_t pseudo = 0, bool restricted = false,
                      int32_t mask = 2) {
    StyleWinnerRecord record;
    uint32_t dependencies = 0;
    // The record starts empty for each call, so the returned text shows what this one sheet gives
    // this element and nothing from earlier calls.
    sheet_.CollectMatches(document_.State(), element, &context_, &record, mask, false, pseudo,
                          &dependencies, restricted, nullptr);
    std::string out;
    for (int32_t slot = 0; slot < StyleWinnerRecord::SLOTS; ++slot) {
      const StyleDecl* decl = record.Declaration(slot);
      if (!decl) continue;
      // Slots from CSS_PROPERTY_COUNT on belong to no property, so the name lookup is kept away
      // from them and they are shown as "selection".
      const char* name = slot < CSS_PROPERTY_COUNT ? CssGetPropertyName(slot) : "selection";
      out += std::string(name) + "@" + std::to_string(record.Weight(slot)) + " ";
    }
    return out;
  }

  // The document is given the address of quiet_, so quiet_ is declared first and destroyed after
  // it.
  doctree_testing::QuietPage quiet_;
  MarkupDocument document_{&quiet_, nullptr, nullptr, nullptr};
  StyleSheet sheet_{nullptr, false};
  VisitedHost host_;
  StyleMatchContext context_;
};

TEST_F(CollectTest, OffersTheWinningDeclarationsOfMatchingRules) {
  Load(
      "<!DOCTYPE html><html><body><p id=p class=c>x<em id=e>y</em></p><a id=a "
      "href=x>z</a></body></html>",
      "p { display: block; margin-left: 1px } .c { margin-left: 2px } * { margin-top: 3px }"
      "@media print { p { width: 5px } } #p { float: none } .nothing { width: 1px }"
      "a:visited { color: inherit; width: 9px } p em { display: inline }");
  MarkupNode* p = Find(u"p");
  MarkupNode* em = Find(u"e");
  MarkupNode* a = Find(u"a");
  ASSERT_TRUE(p && em && a);
  // A type weighs 1, a class 25 and an id 625. For this p, .c beats the type rule for margin-left
  // with 25 against 1, #p gives 625, and the universal rule gives its margin-top at 0.
  EXPECT_EQ(Collect(p), "FLOAT@625 DISPLAY@1 MARGIN-TOP@0 MARGIN-LEFT@25 ");
  // The print mask lets in the one rule of the media block, which adds a width at the weight of
  // its type selector.
  EXPECT_EQ(Collect(p, 0, false, CSS_MEDIA_PRINT),
            "FLOAT@625 WIDTH@1 DISPLAY@1 MARGIN-TOP@0 MARGIN-LEFT@25 ");
  // The selector p em adds up two types to 2.
  EXPECT_EQ(Collect(em), "DISPLAY@2 MARGIN-TOP@0 ");
  // A rule that matches through :visited gives its colour alone.
  EXPECT_EQ(Collect(a), "COLOR@26 MARGIN-TOP@0 ");
  // First letter keeps margins, drops display; restricted mode drops
  // margins.
  EXPECT_EQ(Collect(p, CSS_PSEUDO_FIRST_LETTER), "FLOAT@625 MARGIN-TOP@0 MARGIN-LEFT@25 ");
  EXPECT_EQ(Collect(p, 0, true), "FLOAT@625 DISPLAY@1 ");
}

// Of equal declarations the record keeps the one the sheet puts later:
// the later rule, whatever stretch it is indexed in, and the later
// declaration of a block.
TEST_F(CollectTest, TheLaterOfEqualDeclarationsIsKept) {
  // The index counts top-level rules. In the second case p and * p both weigh 1, so the later of
  // them, index 1, wins; the universal rule after them weighs 0 and does not count. In the last
  // two cases importance, and 26 against 1, keep the earlier rule.
  const struct {
    const char* css;
    int32_t rule;  // the winning rule's index, its last declaration
  } cases[] = {
      {"p { margin-left: 1px } p { margin-left: 2px }", 1},
      {"p { margin-left: 1px } * p { margin-left: 2px } * { margin-left: 3px }", 1},
      {"p { margin-left: 1px } body * { margin-left: 2px }", 1},
      {"body * { margin-left: 1px } p { margin-left: 2px }", 1},
      {"@media screen { p { margin-left: 1px } } p { margin-left: 2px }", 1},
      {"p { margin-left: 1px } @media screen { p { margin-left: 2px } }", 1},
      {"p { margin-left: 1px !important } p { margin-left: 2px }", 0},
      {"p.c { margin-left: 1px } p { margin-left: 2px }", 0},
  };
  // The shared sheet stays empty; each case parses a sheet of its own and only the page is reused.
  Load("<!DOCTYPE html><html><body><p id=p class=c>x</p></body></html>", "");
  const int32_t margin_left = CssLookupPropertyName(u"margin-left");
  auto winner = [&](StyleSheet* sheet) {
    // The returned declaration belongs to the sheet, so it can be compared only while that sheet
    // is alive.
    StyleWinnerRecord record;
    uint32_t dependencies = 0;
    sheet->CollectMatches(document_.State(), Find(u"p"), &context_, &record, CSS_MEDIA_SCREEN,
                          false, 0, &dependencies, false, nullptr);
    return record.Declaration(margin_left);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.css);
    StyleSheet sheet(nullptr, false);
    ASSERT_EQ(Parse(&sheet, c.css), STATUS_OK);
    CssRule* rule = sheet.RuleAt(c.rule);
    ASSERT_NE(rule, nullptr);
    // Where the index names a media rule, the rule that is meant is its first child.
    if (rule->GetKind() == CSS_RULE_MEDIA) rule = static_cast<CssMediaRule*>(rule)->FirstChild();
    EXPECT_EQ(winner(&sheet), static_cast<CssStyleRule*>(rule)->Declarations()->LastDecl());
  }
  // Two declarations of a property in one block, as the object model may
  // leave them: the later one.
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet, "p { margin-left: 1px }"), STATUS_OK);
  StyleDeclList* block = static_cast<CssStyleRule*>(sheet.FirstRule())->Declarations();
  // Appended directly to the block, without the parser, so the block now holds margin-left twice
  // and the match has to pick the second.
  const StyleDecl* later = block->AppendNumber(margin_left, 2, CSS_VALUE_PX, false, false);
  EXPECT_EQ(winner(&sheet), later);
}

// Rules whose selectors all need a class are not tried for an element
// without one.
TEST_F(CollectTest, ClassAndIdRulesSkipElementsWithout) {
  Load("<!DOCTYPE html><html><body><div id=d>x</div><div>y</div></body></html>",
       ".c { display: none } div.c, span.c { display: none } #d { width: 1px }");
  // The two divs touch in the markup, so the next sibling is the div without attributes and not a
  // text node.
  MarkupNode* plain = Find(u"d")->NextSiblingNode();
  ASSERT_TRUE(plain);
  uint16_t specificity = 0;
  uint16_t selection = 0;
  bool visited = false;
  uint32_t dependencies = 0;
  // MatchRule is called directly below, so the test itself has to say in the context that the
  // element has neither class nor id.
  context_.element_has_class = false;
  context_.element_has_id = false;
  // All the rules of this sheet are style rules, which the cast depends on.
  for (CssRule* rule = sheet_.FirstRule(); rule; rule = rule->NextRule())
    EXPECT_FALSE(sheet_.MatchRule(static_cast<CssStyleRule*>(rule), &context_, plain, &dependencies,
                                  &specificity, &selection, &visited));
  EXPECT_EQ(Collect(plain), "");
  EXPECT_EQ(Collect(Find(u"d")), "WIDTH@625 ");
  // Without a record, a listener or a place for dependencies the call is a plain question: does
  // any rule of the sheet match the element?
  EXPECT_FALSE(sheet_.CollectMatches(document_.State(), plain, &context_, nullptr, 2, false, 0,
                                     nullptr, false, nullptr));
  EXPECT_TRUE(sheet_.CollectMatches(document_.State(), Find(u"d"), &context_, nullptr, 2, false, 0,
                                    nullptr, false, nullptr));
}

// A failed allocation leaves the sheet, its index and its rules whole and
// leaks nothing, in parsing and in each way rules change.
TEST_F(StyleSheetTest, OutOfMemoryLeavesTheSheetConsistent) {
  // The text has an import, a namespace, a media, a page and a font-face rule and two style rules,
  // so that failures strike in the building of each kind.
  const std::u16string text =
      u"@import url(http://example.test/a.css) print; @namespace s url(x); p.a > em, * { display: "
      u"block }"
      u"@media screen, tv and (color) { a:hover { margin-left: 1px } } @page :left { margin-top: "
      u"1in }"
      u"@font-face { font-weight: bold } s|b ~ i { display: none }";
  // One rule each: an @media rule's children come after it, and the
  // parser keeps what it built before a failure.
  const std::u16string rule = u"b#x, i { display: none }";
  const std::u16string replacement = u"em { display: inline }";
  // Checks the index against the rules: for every selector of every style rule, the stretch of its
  // subject's type must contain the rule. A stretch that is too short would make matching miss the
  // rule without any error.
  auto stretch_holds_rules = [](const StyleSheet& sheet) {
    StyleRuleIterator all(sheet.FirstRule(), sheet.LastRule(), CSS_RULE_STYLE, CSS_MEDIA_ALL,
                          nullptr);
    while (CssRule* r = all.Next()) {
      for (const StyleSelector* s = static_cast<CssStyleRule*>(r)->FirstSelector(); s;
           s = CssStyleRule::NextSelector(s)) {
        int32_t pair = s->Subject()->Type() - StyleSheet::ANY_ELEMENT;
        // Types outside the table have no pair of their own and share pair 1.
        if (pair < 0 || pair >= StyleSheet::TYPE_PAIRS) pair = 1;
        bool found = false;
        // The stretch is walked with all media let in, since rules inside media blocks have to be
        // covered too.
        StyleRuleIterator in(sheet.PairFirst(pair), sheet.PairLast(pair), CSS_RULE_STYLE,
                             CSS_MEDIA_ALL, nullptr);
        while (CssRule* x = in.Next()) found |= x == r;
        if (!found) return false;
      }
    }
    return true;
  };
  const uint64_t runs = SweepAllocationFailures([&] {
    StyleSheet sheet(nullptr, false);
    const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
    const Status parsed = CssParseStyleSheet(&sheet, UrlHandle(), nullptr, &whole, 1);
    EXPECT_TRUE(parsed == STATUS_OK || parsed == STATUS_NO_MEMORY) << parsed.Value();
    EXPECT_TRUE(stretch_holds_rules(sheet));
    // A parse that ran out of memory has its index checked just as a complete one; the changes
    // below need the rule at index 2 and are tried only on a full sheet.
    if (!parsed.IsOk()) return;
    const int32_t before = sheet.RuleCount();
    const Status inserted =
        CssParseText(&sheet, UrlHandle(), nullptr, CssRule::Handle(sheet.RuleAt(2)), nullptr, false,
                     CSS_START_RULE, rule.data(), static_cast<int32_t>(rule.size()));
    EXPECT_TRUE(inserted == STATUS_OK || inserted == STATUS_NO_MEMORY) << inserted.Value();
    // The text holds exactly one rule, so the count goes up by one on success and not at all on
    // failure.
    EXPECT_EQ(sheet.RuleCount(), before + (inserted.IsOk() ? 1 : 0));
    EXPECT_TRUE(stretch_holds_rules(sheet));
    // Looked up again, since the insertion may have changed which rule stands at index 2.
    CssRule* target = sheet.RuleAt(2);
    const Status replaced = target->SetCssText(nullptr, &sheet, replacement.data(),
                                               static_cast<int32_t>(replacement.size()));
    EXPECT_TRUE(replaced == STATUS_OK || replaced == STATUS_NO_MEMORY) << replaced.Value();
    EXPECT_TRUE(stretch_holds_rules(sheet));
  });
  EXPECT_GT(runs, 50u);
}

// A binding outlives its rule, and a rule its binding's other holders, in
// either order.
TEST_F(StyleSheetTest, BindingsAndRulesGoInEitherOrder) {
  for (int order = 0; order < 2; ++order) {
    // Made with new, since one of the two orders has to delete the sheet while the bindings are
    // still held.
    auto* sheet = new StyleSheet(nullptr, false);
    ASSERT_EQ(Parse(sheet, "@media print { a { display: block } } b { display: none }"), STATUS_OK);
    auto* media = static_cast<CssMediaRule*>(sheet->FirstRule());
    auto* outer = new StyleRuleBinding(media, sheet);
    auto* inner = new StyleRuleBinding(media->FirstChild(), sheet);
    media->SetBinding(outer);
    media->FirstChild()->SetBinding(inner);
    // With the sheet gone first, both bindings must answer null, the one for the nested rule too,
    // and can still be released.
    if (order == 0) {
      delete sheet;
      EXPECT_EQ(outer->Rule(), nullptr);
      EXPECT_EQ(inner->Rule(), nullptr);
      outer->Release();
      inner->Release();
    } else {
      // With the bindings let go first, the rules must cope with their absence, both when one
      // child is deleted and when the whole sheet goes.
      outer->Release();
      inner->Release();
      EXPECT_TRUE(media->DeleteChildAt(sheet, 0));
      delete sheet;
    }
  }
}

}  // namespace

namespace {

// Page rules give their size and margins for the pages their pseudo-class
// names, and nothing else.
TEST_F(StyleSheetTest, PageRulesApplyByPagePseudoClass) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet,
                  "@page { margin-top: 1in; display: none } @page :first { margin-left: 2in }"
                  "@page :left { margin-right: 1in } @page :right { margin-bottom: 2in }"),
            STATUS_OK);
  auto pages = [&](bool first, bool left, int32_t mask) {
    StyleWinnerRecord record;
    // The two flags say whether the page is the first one and whether it is a left one; a page
    // that is not left counts as right.
    sheet.ApplyPageRules(nullptr, &record, first, left, mask);
    std::string out;
    for (int32_t slot = 0; slot < CSS_PROPERTY_COUNT; ++slot) {
      if (record.Declaration(slot)) out += std::string(CssGetPropertyName(slot)) + " ";
    }
    return out;
  };
  // The first page here is also a right one, so it gets the margins of the plain rule, of :first
  // and of :right. The display of the plain rule is missing from the result, as page rules do not
  // give it.
  EXPECT_EQ(pages(true, false, CSS_MEDIA_SCREEN), "MARGIN-TOP MARGIN-LEFT MARGIN-BOTTOM ");
  EXPECT_EQ(pages(false, true, CSS_MEDIA_SCREEN), "MARGIN-TOP MARGIN-RIGHT ");
  EXPECT_EQ(pages(false, false, CSS_MEDIA_SCREEN), "MARGIN-TOP MARGIN-BOTTOM ");

  // Of two equal page rules the later one gives the margin.
  StyleSheet twice(nullptr, false);
  ASSERT_EQ(Parse(&twice, "@page { margin-top: 1in } @page { margin-top: 2in }"), STATUS_OK);
  StyleWinnerRecord record;
  twice.ApplyPageRules(nullptr, &record, false, false, CSS_MEDIA_SCREEN);
  // The page rule is cast to CssStyleRule to reach its declarations. Comparing the pointer shows
  // which of the two rules won, and not just that a margin was set.
  EXPECT_EQ(record.Declaration(CssLookupPropertyName(u"margin-top")),
            static_cast<CssStyleRule*>(twice.LastRule())->Declarations()->LastDecl());
}

}  // namespace

namespace {

// The sheets of a page's style elements, built from their text children,
// give each element its declarations.
TEST_F(CollectTest, StyleElementsBuildTheirSheets) {
  Load(
      "<!DOCTYPE html><html><head><style>p { display: block } @media print { em { display: none } "
      "}</style>"
      "<style>.c > em { margin-left: 1px } #x { width: 2px }</style><style></style></head>"
      "<body><p class=c>a<em id=x>b</em></p></body></html>",
      "");
  std::vector<Own<StyleSheet>> sheets;
  int32_t styles = 0;
  for (TreeNode* walk = document_.Root(); walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->Type() != HTML_ELEMENT_STYLE) continue;
    ++styles;
    // The request names the element and the document state and gives no text, so the builder has
    // to take the text from the element's children.
    StyleSheetBuildRequest request;
    request.element = node;
    request.doc_state = document_.State();
    Own<StyleSheet> sheet;
    ASSERT_EQ(CssBuildStyleSheet(request, &sheet), STATUS_OK);
    // An empty style element is a success without a sheet, so the pointer is tested as well as the
    // status.
    if (sheet) {
      EXPECT_EQ(sheet->Owner(), node);
      sheets.push_back(std::move(sheet));
    }
  }
  EXPECT_EQ(styles, 3);
  ASSERT_EQ(sheets.size(), 2u);  // the empty style element has no sheet
  std::string dump;
  for (TreeNode* walk = document_.Root(); walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (!node->IsElement()) continue;
    std::string line;
    for (const Own<StyleSheet>& sheet : sheets) {
      // Each sheet fills a record of its own, so the line lists the sheets' answers one after
      // another and does not settle between them.
      StyleWinnerRecord record;
      sheet->CollectMatches(document_.State(), node, &context_, &record, CSS_MEDIA_SCREEN, false, 0,
                            nullptr, false, nullptr);
      for (int32_t slot = 0; slot < CSS_PROPERTY_COUNT; ++slot) {
        if (record.Declaration(slot))
          line += " " + std::string(CssGetPropertyName(slot)) + "@" +
                  std::to_string(record.Weight(slot));
      }
    }
    if (!line.empty()) dump += std::to_string(node->Type()) + ":" + line + "\n";
  }
  // The em has 625 from #x and 25 + 1 = 26 from .c > em. Its display is absent because that rule
  // is for print.
  EXPECT_EQ(dump, std::to_string(HTML_ELEMENT_P) + ": DISPLAY@1\n" +
                      std::to_string(HTML_ELEMENT_EM) + ": WIDTH@625 MARGIN-LEFT@26\n");
}

// Style text longer than a load chunk arrives in pieces and is kept as a
// text group; every piece, the last rule's included, makes the sheet.
TEST_F(CollectTest, StyleTextInSeveralChunksBuildsEveryRule) {
  // The 400 rules come to about 8300 characters, about twice the 4096 that Load gives the loader.
  // The div rule after them is in the last piece.
  std::string rules;
  for (int i = 0; i < 400; ++i) rules += ".c" + std::to_string(i) + "{color:#123456}\n";
  Load("<!DOCTYPE html><html><head><style>" + rules +
           "div{height:100px}</style></head><body><div id=d class=c0></div></body></html>",
       "");
  MarkupNode* style = nullptr;
  // The search stops at the first style element, by testing the pointer before each step.
  for (TreeNode* walk = document_.Root(); walk && !style; walk = walk->Next())
    if (static_cast<MarkupNode*>(walk)->Type() == HTML_ELEMENT_STYLE)
      style = static_cast<MarkupNode*>(walk);
  ASSERT_NE(style, nullptr);
  // The load must have cut the text, else this shows nothing.
  ASSERT_NE(style->FirstChildNode(), nullptr);
  ASSERT_EQ(style->FirstChildNode()->Type(), NODE_TYPE_TEXT_GROUP);
  StyleSheetBuildRequest request;
  request.element = style;
  request.doc_state = document_.State();
  Own<StyleSheet> sheet;
  ASSERT_EQ(CssBuildStyleSheet(request, &sheet), STATUS_OK);
  ASSERT_TRUE(sheet);
  StyleWinnerRecord record;
  sheet->CollectMatches(document_.State(), Find(u"d"), &context_, &record, CSS_MEDIA_SCREEN, false,
                        0, nullptr, false, nullptr);
  // The colour comes from .c0, the first rule, and the height from the rule at the very end, so
  // the two together cover both ends of the text.
  EXPECT_NE(record.Declaration(CssLookupPropertyName(u"color")), nullptr);
  EXPECT_NE(record.Declaration(CssLookupPropertyName(u"height")), nullptr);
}

// What a listener hears: the rules that matched, in order, with their
// specificity.
class HeardRules : public StyleMatchListener {
 public:
  Status RuleMatched(MarkupNode*, StyleRuleBinding* rule, uint16_t specificity) noexcept override {
    // The rule itself is kept and not its binding, so that the list can be compared with the one
    // TryEveryRule makes.
    heard.push_back({rule->Rule(), specificity});
    return STATUS_OK;
  }
  Status RuleMatchedInSheet(MarkupNode* element, StyleRuleBinding* rule,
                            uint16_t specificity) noexcept override {
    // Both callbacks are recorded alike, so it makes no difference which one the sheet uses.
    return RuleMatched(element, rule, specificity);
  }
  std::vector<std::pair<const CssRule*, uint16_t>> heard;
};

class EveryRuleTest : public CollectTest {
 protected:
  // Attribute conditions hold namespace references: the rules go while
  // the registry is still there.
  void TearDown() override {
    while (sheet_.FirstRule()) sheet_.RemoveRule(sheet_.FirstRule());
    CollectTest::TearDown();
  }
  // Every style rule of the sheet tried in document order, as if the
  // sheet had no index at all: the rules that match and the dependency
  // bits.
  std::vector<std::pair<const CssRule*, uint16_t>> TryEveryRule(StyleSheet* sheet,
                                                                MarkupNode* element, int32_t mask,
                                                                uint32_t* dependencies) {
    std::vector<std::pair<const CssRule*, uint16_t>> matched;
    // MatchRule is called here without CollectMatches, so the flags have to be set again for each
    // element; left over from another one, they could rule out selectors that match.
    context_.element_has_class = element->HasClassAttribute();
    context_.element_has_id = element->HasAttribute(HTML_ATTRIBUTE_ID, 0, false);
    auto try_rule = [&](CssRule* next) {
      auto* rule = static_cast<CssStyleRule*>(next);
      // The cast above is used only after the kind has been tested, as the second half of the
      // condition is not reached for other kinds. A style rule without a declaration list is
      // passed over.
      if (next->GetKind() != CSS_RULE_STYLE || !rule->Declarations()) return;
      uint16_t specificity = 0;
      uint16_t selection = 0;
      bool visited = false;
      // The same dependency bits are handed to each try and add up over the rules, whether or not
      // a rule goes on to match.
      if (sheet->MatchRule(rule, &context_, element, dependencies, &specificity, &selection,
                           &visited))
        matched.push_back({rule, specificity});
    };
    // One level of children is enough, since a media rule does not accept another media rule as
    // its child.
    for (CssRule* rule = sheet->FirstRule(); rule; rule = rule->NextRule()) {
      auto* media = rule->GetKind() == CSS_RULE_MEDIA ? static_cast<CssMediaRule*>(rule) : nullptr;
      if (!media) try_rule(rule);
      // A rule that is no media rule has been tried already and ends its round here; a media rule
      // opens up only if it matches the mask.
      if (!media || !media->MatchesMedia(document_.State(), mask)) continue;
      for (CssRule* child = media->FirstChild(); child; child = child->NextRule()) try_rule(child);
    }
    return matched;
  }
  // The sheet's answers for the element, heard and recorded, against
  // every rule tried; the number of rules that matched.
  size_t ExpectSameAsEveryRule(StyleSheet* sheet, MarkupNode* element, int32_t mask) {
    uint32_t expected_bits = 0;
    const auto expected = TryEveryRule(sheet, element, mask, &expected_bits);
    HeardRules listener;
    uint32_t heard_bits = 0;
    // The first pass has a listener and no record, so it shows which rules were met, in which
    // order and with what specificity.
    const bool heard_any = sheet->CollectMatches(document_.State(), element, &context_, nullptr,
                                                 mask, false, 0, &heard_bits, false, &listener);
    EXPECT_EQ(listener.heard, expected);
    EXPECT_EQ(heard_any, !expected.empty());
    // Equal bits mean that an index may not skip a rule in a way that loses what the element
    // depends on, even if that rule does not match now.
    EXPECT_EQ(heard_bits, expected_bits);
    StyleWinnerRecord record;
    // The second pass has a record and no listener. It has to give the same answer and the same
    // bits, so that being listened to changes nothing.
    uint32_t recorded_bits = 0;
    EXPECT_EQ(sheet->CollectMatches(document_.State(), element, &context_, &record, mask, false, 0,
                                    &recorded_bits, false, nullptr),
              !expected.empty());
    EXPECT_EQ(recorded_bits, expected_bits);
    return expected.size();
  }
  // Every element of a page that starts so (quirks or standards mode),
  // against a sheet of selectors whose subjects need ids, classes in any
  // case, types, unknown names, negations, several selectors in a rule,
  // media rules and states.
  void CheckEveryElement(const std::string& start) {
    // The markup is made to try the lookup by name: ids and classes that differ only by case,
    // classes split by double spaces and a tab, an unknown element, an empty class attribute and
    // an element with eight classes.
    Load(start +
             "<body><div id=main class=\"a  b\tc\"><p class=A>x</p><p class=\"B a\">y</p>"
             "<foo class=a>z</foo><span id=MAIN>w</span>"
             "<em title=t class=\"d e f g h i j a\">v</em><p>u</p><b class=\"\">t</b></div>"
             "</body></html>",
         "p { margin-left: 1px } .a { margin-left: 2px } .A.b, #Main { color: red }"
         "div#main > p.b { width: 1px } *:not(.a) { height: 1px } :not(#main) { top: 1px }"
         "span, .c, #main, p.zz { left: 1px } foo { right: 1px } FOO.a { bottom: 1px }"
         "@media print { .a { width: 9px } p { width: 9px } } @media screen { .b { float: left } }"
         "p:hover, .a:hover { color: blue } [title] { display: block }"
         "body .a em { display: inline } p:first-child.a { clear: both } .a.a { z-index: 1 }"
         "#main {} .j { color: green } * { margin-top: 1px } div * p { margin-bottom: 2px }");
    // The context has to follow the page that was loaded, as this decides how class and id names
    // compare.
    context_.strict_mode = document_.State()->StandardsMode();
    size_t elements = 0;
    size_t matched = 0;
    for (TreeNode* walk = document_.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (!node->IsElement()) continue;
      ++elements;
      // The masks let in the print block, the screen block and both of them in turn.
      for (int32_t mask : {CSS_MEDIA_SCREEN, CSS_MEDIA_PRINT, CSS_MEDIA_ALL}) {
        SCOPED_TRACE(std::to_string(node->Type()) + " in " + std::to_string(mask));
        matched += ExpectSameAsEveryRule(&sheet_, node, mask);
      }
    }
    // The markup writes ten elements, and the page has a head besides; fewer would mean that the
    // walk missed some.
    EXPECT_GE(elements, 11u);
    // The plain * rule alone matches every element once for each of the three masks, which makes 3
    // * elements. A greater sum shows that other rules matched too.
    EXPECT_GT(matched, 3 * elements);
  }
};

// An element meets exactly the rules that trying every rule finds, in the
// same order, with the same dependencies: in quirks mode names compare
// without regard to case, in standards mode exactly.
TEST_F(EveryRuleTest, QuirksModeElementsMeetTheRulesTryingEveryRuleFinds) {
  // Without a doctype the page is in quirks mode, so .A.b and #Main can match names written in
  // another case.
  CheckEveryElement("<html>");
}

TEST_F(EveryRuleTest, StandardsModeElementsMeetTheRulesTryingEveryRuleFinds) {
  CheckEveryElement("<!DOCTYPE html><html>");
}

// An element that more rules may match than a lookup holds is matched
// along its whole stretch, with the same answers.
TEST_F(EveryRuleTest, ElementsOfManyCandidatesMeetEveryRule) {
  std::string css;
  // Every third rule, starting with the first, is for p and the others are for .a. An element with
  // both has more candidates than CANDIDATE_CAPACITY, by 40.
  for (int32_t i = 0; i < StyleSheet::CANDIDATE_CAPACITY + 40; ++i)
    css += (i % 3 ? ".a" : "p") + std::string(" { margin-left: ") + std::to_string(i) + "px }\n";
  Load("<!DOCTYPE html><html><body><p id=x class=a>t</p><p>u</p></body></html>", css);
  MarkupNode* p = Find(u"x");
  ASSERT_TRUE(p);
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN),
            static_cast<size_t>(StyleSheet::CANDIDATE_CAPACITY + 40));
  // The second p has no class and meets only the rules whose number divides by 3. Adding 2 before
  // the division rounds up: five rules, 0 to 4, would give (5 + 2) / 3 = 2, namely 0 and 3.
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p->NextSiblingNode(), CSS_MEDIA_SCREEN),
            static_cast<size_t>((StyleSheet::CANDIDATE_CAPACITY + 40 + 2) / 3));
}

// After each way the rules change, matching sees the rules as they are.
TEST_F(EveryRuleTest, ChangedRulesAreMatchedAsTheyAre) {
  Load("<!DOCTYPE html><html><body><p id=x class=a>t</p></body></html>",
       ".a { color: red } @media screen { .b { width: 1px } }");
  MarkupNode* p = Find(u"x");
  ASSERT_TRUE(p);
  // Both pointers stay good through the changes below, because a new selector text keeps the rule
  // object and the media rule is altered only in its children.
  auto* first = static_cast<CssStyleRule*>(sheet_.FirstRule());
  auto* media = static_cast<CssMediaRule*>(sheet_.RuleAt(1));
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN), 1u);
  // The counts that follow trace the changes: .a matches once, #y not at all, and #x once again.
  // Each count comes after a matching that could have left stale lookups behind.
  const std::u16string y = u"#y";
  ASSERT_EQ(first->SetSelectorText(document_.State(), &sheet_, y.data(), 2), STATUS_OK);
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN), 0u);
  const std::u16string x = u"#x";
  ASSERT_EQ(first->SetSelectorText(document_.State(), &sheet_, x.data(), 2), STATUS_OK);
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN), 1u);
  const std::u16string child = u"p.a { height: 1px }";
  ASSERT_EQ(media->InsertChildAt(document_.State(), &sheet_, child.data(),
                                 static_cast<int32_t>(child.size()), 0),
            STATUS_OK);
  // The new child p.a joins #x on the screen, which makes two. For print its media rule is shut
  // and #x is left alone.
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN), 2u);
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_PRINT), 1u);
  // The new rule is placed by the handle of the first one, and the comparison also checks that
  // matching keeps to the new order. The match is now p, #x and p.a.
  const std::u16string before = u"p { width: 2px }";
  ASSERT_EQ(CssParseText(&sheet_, UrlHandle(), document_.State(), CssRule::Handle(first), nullptr,
                         false, CSS_START_RULE, before.data(), static_cast<int32_t>(before.size())),
            STATUS_OK);
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN), 3u);
  // Without #x there are p and p.a, and without the child only p. The pointer first is not used
  // after this.
  EXPECT_TRUE(sheet_.RemoveRule(first));
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN), 2u);
  EXPECT_TRUE(media->DeleteChildAt(&sheet_, 0));
  EXPECT_EQ(ExpectSameAsEveryRule(&sheet_, p, CSS_MEDIA_SCREEN), 1u);
}

// Out of memory while the rules are filed for matching, the element still
// gets every declaration that applies.
TEST_F(CollectTest, FilingFailuresStillMatchEveryRule) {
  const std::string css = "p { width: 1px } .a { height: 2px } #x { color: red } * { top: 1px }";
  Load("<!DOCTYPE html><html><body><p id=x class=\"b a\">t</p></body></html>", css);
  // Found with memory to spare, this fixes that each of the four rules gives the element one
  // declaration.
  const std::string expected = Collect(Find(u"x"));
  ASSERT_EQ(expected, "TOP@0 COLOR@625 WIDTH@1 HEIGHT@25 ");
  const std::u16string text = StyleTextFromUtf8(css);
  const uint64_t runs = SweepAllocationFailures([&] {
    StyleSheet sheet(nullptr, false);
    const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
    // Runs in which the parse itself fails say nothing about matching and end here. The others
    // have a whole sheet, so the failure falls on the matching.
    if (CssParseStyleSheet(&sheet, UrlHandle(), nullptr, &whole, 1) != STATUS_OK) return;
    StyleWinnerRecord record;
    sheet.CollectMatches(document_.State(), Find(u"x"), &context_, &record, CSS_MEDIA_SCREEN, false,
                         0, nullptr, false, nullptr);
    const int32_t width = CssLookupPropertyName(u"width");
    const int32_t height = CssLookupPropertyName(u"height");
    const int32_t color = CssLookupPropertyName(u"color");
    const int32_t top = CssLookupPropertyName(u"top");
    // It is enough that each declaration is there. The rules set four different properties, so a
    // rule that was missed leaves its slot empty.
    EXPECT_TRUE(record.Declaration(width) && record.Declaration(height) &&
                record.Declaration(color) && record.Declaration(top));
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace

namespace {

// A replacement that fails, by syntax or by memory, leaves the rule and
// its binding as they were.
TEST_F(StyleSheetTest, FailedReplacementsChangeNothing) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(
      Parse(&sheet,
            "a { display: block } @media print { b { display: none } } i { display: inline }"),
      STATUS_OK);
  const std::string before = SheetText(sheet);
  CssRule* a = sheet.FirstRule();
  auto* binding = new StyleRuleBinding(a, &sheet);
  a->SetBinding(binding);
  // Three ways to fail: something left over after a full rule, a block that does not close, and a
  // media rule offered in place of a style rule.
  for (const std::u16string& text :
       {std::u16string(u"em { display: none } junk"), std::u16string(u"em {"),
        std::u16string(u"@media tv { p { display: none } }")}) {
    EXPECT_NE(a->SetCssText(nullptr, &sheet, text.data(), static_cast<int32_t>(text.size())),
              STATUS_OK);
    EXPECT_EQ(SheetText(sheet), before);
    // The binding must still point to the same object, so a failed replacement may not have put an
    // equal copy in its place.
    EXPECT_EQ(binding->Rule(), a);
  }
  binding->Release();
  // The replacement has two children and the rule it replaces has one, so the number of children
  // tells below which of them is in the sheet.
  const std::u16string media = u"@media screen { s { display: block } u { display: none } }";
  const std::u16string start = u"a { display: block } @media print { b { display: none } }";
  const CssTextPiece piece{start.data(), static_cast<int32_t>(start.size())};
  const uint64_t runs = SweepAllocationFailures([&] {
    StyleSheet fresh(nullptr, false);
    if (CssParseStyleSheet(&fresh, UrlHandle(), nullptr, &piece, 1) != STATUS_OK) return;
    const Status status = fresh.RuleAt(1)->SetCssText(nullptr, &fresh, media.data(),
                                                      static_cast<int32_t>(media.size()));
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(fresh.RuleCount(), 2);
      EXPECT_EQ(static_cast<CssMediaRule*>(fresh.RuleAt(1))->ChildCount(), 1);
      // The old child must still be filed under its type, or matching would miss it although the
      // text looks unchanged.
      EXPECT_EQ(fresh.PairFirst(HTML_ELEMENT_B - StyleSheet::ANY_ELEMENT),
                static_cast<CssMediaRule*>(fresh.RuleAt(1))->FirstChild());
    } else {
      EXPECT_EQ(status, STATUS_OK);
      EXPECT_EQ(static_cast<CssMediaRule*>(fresh.RuleAt(1))->ChildCount(), 2);
    }
  });
  EXPECT_GT(runs, 5u);
}

}  // namespace

namespace {

// Sheets of link elements: the alternate state from rel and title, and
// two links to one URL share their source.
TEST_F(CollectTest, LinkOwnersGiveStateAndSource) {
  Load(
      "<!DOCTYPE html><html><head><link id=a rel=stylesheet href=http://example.test/s.css>"
      "<link id=b rel='Alternate stylesheet' title=x href=http://example.test/s.css>"
      "<link id=c rel=stylesheet title=y href=http://example.test/s.css#f>"
      "<link id=d rel=stylesheet href=http://example.test/t.css></head><body></body></html>",
      "");
  // The sheets are made directly on the link elements and have no text; everything checked here
  // comes from the attributes.
  StyleSheet a(Find(u"a"), false);
  StyleSheet b(Find(u"b"), false);
  StyleSheet c(Find(u"c"), false);
  StyleSheet d(Find(u"d"), false);
  // A stylesheet link without a title is persistent, one with a title is preferred, and one whose
  // rel also says alternate starts out disabled. The capital letter in rel makes no difference.
  EXPECT_EQ(a.AlternateState(), StyleSheet::PERSISTENT);
  EXPECT_TRUE(a.IsEnabled());
  EXPECT_EQ(b.AlternateState(), StyleSheet::ALTERNATE);
  EXPECT_FALSE(b.IsEnabled());
  EXPECT_EQ(c.AlternateState(), StyleSheet::PREFERRED);
  EXPECT_EQ(std::u16string(c.GetTitle()), u"y");
  EXPECT_FALSE(a.IsImported());
  // The fragment #f is left out of the comparison, so both links have one source.
  EXPECT_TRUE(a.SameSource(c, document_.State()));
  EXPECT_FALSE(a.SameSource(b, document_.State()));  // b is disabled
  EXPECT_FALSE(a.SameSource(d, document_.State()));
  EXPECT_EQ(a.OwnerKind(), StyleOwnerKind::kLinkElement);
}

}  // namespace

// Loads imported sheets at once from texts kept by URL, as a sheet with no
// document does; each load builds a real sheet that imports in turn.
class ImportLoaderDouble : public StyleImportHost {
 public:
  // Keyed by full URL, as LoadImportedSheet looks them up after the relative addresses have been
  // resolved.
  std::map<std::u16string, std::u16string> texts;
  // Every URL asked for, in order, whether or not there is a text for it; the loop test counts
  // these.
  std::vector<std::u16string> loads;

  // There is no document to put a link element in, so this succeeds and gives none.
  Status CreateImportLink(StyleSheet*, const UrlHandle&, Own<MediaQueryList>,
                          MarkupNode** link) override {
    *link = nullptr;
    return STATUS_OK;
  }
  int32_t WindowLayoutMode() override { return 0; }
  Status LoadImportedSheet(StyleSheet* importer, const UrlHandle& url,
                           Own<StyleSheet>* sheet) override {
    UniString name;
    RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name));
    loads.push_back(name.CStr());
    const auto found = texts.find(name.CStr());
    // An unknown URL is a success without a sheet: the import rule stays and has nothing behind
    // it.
    if (found == texts.end()) return STATUS_OK;
    // The imported sheet's own URL is its base, so its relative imports resolve against it and not
    // against the sheet that imports it.
    return Build(found->second, &url, importer, sheet);
  }
  Status Build(const std::u16string& text, const UrlHandle* base, StyleSheet* importer,
               Own<StyleSheet>* sheet) {
    // The request holds only pointers to the piece and through it to the text, so both have to
    // live until the build returns.
    const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
    StyleSheetBuildRequest request;
    request.pieces = &whole;
    request.count = 1;
    // Giving itself as the host brings the new sheet's imports back to LoadImportedSheet, so a
    // whole tree is loaded within one Build. The importer links each sheet to the one above it.
    request.import_host = this;
    request.importer = importer;
    request.base_url = base;
    return CssBuildStyleSheet(request, sheet);
  }
};

class StyleImportTest : public StyleSheetTest {
 protected:
  UrlHandle Url(const char16_t* text) {
    UrlHandle url;
    EXPECT_EQ(urls_.Facade()->GetUrl(&url, text), STATUS_OK);
    return url;
  }
  // Builds the sheet at the root of an import tree, without an importer, at the fixed URL top.css
  // that the tests' imports may name.
  Own<StyleSheet> Top(const char16_t* text) {
    const UrlHandle base = Url(u"http://example.test/top.css");
    Own<StyleSheet> sheet;
    EXPECT_EQ(loader_.Build(text, &base, nullptr, &sheet), STATUS_OK);
    return sheet;
  }
  // The file names of the sheets in the order the walk gives them.
  static std::string Walk(StyleSheet* top, StyleImportWalk::Filter filter = nullptr,
                          bool backward = false) {
    std::string order;
    // A null filter takes every sheet.
    StyleImportWalk walk(top, filter, nullptr, backward);
    while (StyleSheet* sheet = walk.Next()) {
      UniString name;
      EXPECT_EQ(sheet->BaseUrl().BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name), STATUS_OK);
      const std::string whole = Narrow(name.CStr());
      if (!order.empty()) order += " ";
      order += whole.substr(whole.rfind('/') + 1);
    }
    return order;
  }

  ImportLoaderDouble loader_;
};

TEST_F(StyleImportTest, ImportsAreWalkedBeforeTheSheetThatImportsThem) {
  loader_.texts[u"http://example.test/a.css"] = u"@import 'c.css'; q { display: block }";
  loader_.texts[u"http://example.test/b.css"] = u"s { display: block }";
  loader_.texts[u"http://example.test/c.css"] = u"r { display: block }";
  Own<StyleSheet> top =
      Top(u"@charset 'UTF-8'; @import 'a.css'; @import url(b.css) print;"
          u"@import 'missing.css'; p { display: block }");
  ASSERT_TRUE(top);
  // c.css comes first because a.css imports it, and the top sheet comes last. The import without a
  // text adds nothing to the walk.
  EXPECT_EQ(Walk(top.get()), "c.css a.css b.css top.css");
  // A null argument asks for the first import rule, which here stands behind the charset rule.
  const CssImportRule* first = top->FindImportRule(nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ImportedSheet()->OwnerRule(), first);
  EXPECT_EQ(first->ImportedSheet()->Importer(), top.get());
  UniString href;
  ASSERT_EQ(first->ImportedSheet()->GetHref(nullptr, &href), STATUS_OK);
  EXPECT_EQ(std::u16string(href.CStr()), u"http://example.test/a.css");

  // A refused sheet takes its imports with it; the import's own media list
  // is what a filter reads for a sheet loaded without a link.
  const StyleImportWalk::Filter no_print = [](const StyleSheet*, CssImportRule* import,
                                              const void*) {
    // The top sheet has no import rule, and an import may have no media list; both count as not
    // for print and are taken.
    const MediaQueryList* media = import ? import->GetMediaList(false) : nullptr;
    return !media || (media->GetMediaTypes() & CSS_MEDIA_PRINT) == 0;
  };
  EXPECT_EQ(Walk(top.get(), no_print), "c.css a.css top.css");
  const StyleImportWalk::Filter not_a = [](const StyleSheet* sheet, CssImportRule*, const void*) {
    // Refuses a sheet that begins with an import and was itself imported, which fits a.css alone:
    // the top sheet begins with its charset and has no owner rule. c.css goes missing with it.
    return sheet->FirstRule() == nullptr || sheet->FirstRule()->GetKind() != CSS_RULE_IMPORT ||
           sheet->OwnerRule() == nullptr;
  };
  EXPECT_EQ(Walk(top.get(), not_a), "b.css top.css");
  // Backward is the exact reverse, with the same sheets refused.
  EXPECT_EQ(Walk(top.get(), nullptr, true), "top.css b.css a.css c.css");
  EXPECT_EQ(Walk(top.get(), no_print, true), "top.css a.css c.css");
  EXPECT_EQ(Walk(top.get(), not_a, true), "top.css b.css");
  const StyleImportWalk::Filter none = [](const StyleSheet*, CssImportRule*, const void*) {
    return false;
  };
  for (bool backward : {false, true}) {
    StyleImportWalk refused(top.get(), none, nullptr, backward);
    // When the filter refuses the top sheet itself, nothing is walked in either direction.
    EXPECT_FALSE(refused.TookFirst());
    EXPECT_EQ(refused.Next(), nullptr);
  }
}

TEST_F(StyleImportTest, ImportLoopsAndDeepChainsEnd) {
  // a imports b, b imports a and the top: each URL loads once on a chain.
  loader_.texts[u"http://example.test/a.css"] = u"@import 'b.css'; a { display: block }";
  loader_.texts[u"http://example.test/b.css"] =
      u"@import 'a.css'; @import 'top.css'; @import 'b.css'; b { display: block }";
  Own<StyleSheet> top = Top(u"@import 'a.css'; @import 'top.css'; p { display: block }");
  ASSERT_TRUE(top);
  // Two loads in all: b's imports of a, of the top and of itself, and the top's import of itself,
  // are each on the chain already and are not asked for.
  EXPECT_EQ(loader_.loads, (std::vector<std::u16string>{u"http://example.test/a.css",
                                                        u"http://example.test/b.css"}));
  EXPECT_EQ(Walk(top.get()), "b.css a.css top.css");
  EXPECT_EQ(Walk(top.get(), nullptr, true), "top.css a.css b.css");

  // d0 imports d1 imports d2 ...: the loads stop at the walk's depth.
  for (int i = 0; i < 40; ++i) {
    // The 40 sheets are meant to be more than the depth allows, so that the limit ends the chain
    // and not a missing text.
    const std::string name = "http://example.test/d" + std::to_string(i) + ".css";
    const std::string next = "@import 'd" + std::to_string(i + 1) + ".css'; p { display: block }";
    loader_.texts[StyleTextFromUtf8(name)] = StyleTextFromUtf8(next);
  }
  // The loads of the first half of the test would otherwise be counted below.
  loader_.loads.clear();
  Own<StyleSheet> deep = Top(u"@import 'd0.css';");
  ASSERT_TRUE(deep);
  // The top sheet takes up one level without being loaded, so one load fewer than the depth is
  // expected, while the walk meets all MAX_DEPTH sheets.
  EXPECT_EQ(static_cast<int32_t>(loader_.loads.size()), StyleImportWalk::MAX_DEPTH - 1);
  for (bool backward : {false, true}) {
    int32_t walked = 0;
    StyleImportWalk walk(deep.get(), nullptr, nullptr, backward);
    while (walk.Next()) ++walked;
    EXPECT_EQ(walked, StyleImportWalk::MAX_DEPTH);
  }
}

TEST_F(StyleSheetTest, SelectorNamesReadBackFromTheStartOfAText) {
  // Each selector's text, parsed again as the first thing of a sheet,
  // writes the same text: nothing is taken for a mark, a number or a sign.
  const char* const cases[] = {
      "\\feff p", ".\\feff a", "#\\feff", "\\31 a", ".\\39",   "#-\\39 x",         ".-\\-",
      ".\\-",     "#a\\ b",    ".a\\\"b", ".a\\'b", ".a\\\\b", "[\\feff a=\"x\"]", "p.\\31 \\32",
      ".-a",      "\\2d x",
  };
  // The names hold characters that mean something else when written bare. The type \31 a is called
  // 1a and would start as a number, .\39 is the class 9, and \2d x begins with a minus sign.
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    StyleSheet first(nullptr, false);
    ASSERT_EQ(Parse(&first, std::string(text) + " { display: block }"), STATUS_OK);
    ASSERT_EQ(first.RuleCount(), 1);
    TextBuffer written;
    ASSERT_EQ(first.RuleAt(0)->GetSelectorText(&first, &written), STATUS_OK);
    StyleSheet again(nullptr, false);
    // The written selector is put at the very start, the one place where a bare U+FEFF would be
    // dropped as a mark.
    ASSERT_EQ(Parse(&again, Narrow(written.CStr()) + " { display: block }"), STATUS_OK);
    ASSERT_EQ(again.RuleCount(), 1);
    TextBuffer rewritten;
    ASSERT_EQ(again.RuleAt(0)->GetSelectorText(&again, &rewritten), STATUS_OK);
    // The second writing is compared with the first and not with the case's own spelling, so a
    // name may be escaped in another way as long as that way is stable.
    EXPECT_EQ(Narrow(rewritten.CStr()), Narrow(written.CStr()));
  }
}
