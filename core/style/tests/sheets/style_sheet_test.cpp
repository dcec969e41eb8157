#include "core/style/sheets/style_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_parse.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/selectors/style_selector.h"
#include "core/style/sheets/style_rule_binding.h"
#include "core/style/sheets/style_value_parser.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/style/testing/style_test_files.h"
#include "core/url/service/url_module.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text < 128 ? *text : '?');
  return out;
}

// One declaration a value: a keyword by its id, a number with its unit.
int32_t KeywordOrNumber(StyleDeclList* list, int32_t property, bool important, bool origin,
                        const CssValueTerm* terms, int32_t count, const StyleSourceBuffer& source) {
  if (count != 1) return 1;
  const CssValueTerm& term = terms[0];
  int32_t keyword = 0;
  if (term.type == CSS_VALUE_IDENT) {
    keyword = source.LookupKeyword(term.start, term.length);
    if (keyword < 1 || keyword > 1023) return 1;
  } else if (!(term.type & CSS_VALUE_NUMBER_BIT) || term.type >= CSS_VALUE_IDENT) {
    return 1;
  }
  const Status made = RecoveryFrame::Run([&] {
    if (keyword)
      list->AppendKeyword(property, keyword, important, origin);
    else
      list->AppendNumber(property, term.number, term.type, important, origin);
  });
  return made == STATUS_NO_MEMORY ? 2 : 0;
}

class StyleSheetTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &markup_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    SetStyleValueParser(KeywordOrNumber);
  }
  void TearDown() override {
    SetStyleValueParser(nullptr);
    CoreFixture::TearDown();
  }

  static Status Parse(StyleSheet* sheet, const std::string& text) {
    const std::u16string wide = StyleTextFromUtf8(text);
    const CssTextPiece whole{wide.data(), static_cast<int32_t>(wide.size())};
    return CssParseStyleSheet(sheet, UrlHandle(), nullptr, &whole, 1);
  }
  static std::string Text(const StyleSheet& sheet, const CssRule* rule) {
    TextBuffer out;
    EXPECT_EQ(rule->GetCssText(&sheet, &out), STATUS_OK);
    return Narrow(out.CStr());
  }
  static std::string SheetText(const StyleSheet& sheet) {
    std::string all;
    for (const CssRule* rule = sheet.FirstRule(); rule; rule = rule->NextRule())
      all += Text(sheet, rule) + "\n";
    return all;
  }

  MarkupModule markup_;
  UrlModule urls_;
};

TEST_F(StyleSheetTest, RulesWriteTheirText) {
  const std::pair<const char*, const char*> cases[] = {
      {"p { display: block }", "p { display: block }"},
      {"P.a#b > em + i ~ b, div  span { }", "p.a#b > em + i ~ b, div span {  }"},
      {"@media print { p { display: none } }", "@media print {\n  p { display: none }\n}"},
      {"@media screen, tv { a { display: block } b { display: inline } }",
       "@media screen, tv {\n  a { display: block }\n  b { display: inline }\n}"},
      {"@charset \"UTF-8\";", "@charset \"UTF-8\";"},
      {"@page :left { margin-left: 1in }", "@page :left { margin-left: 1in }"},
      {"@page { margin-left: 1in }", "@page { margin-left: 1in }"},
      {"@page wide { margin-left: 2in }", "@page wide { margin-left: 2in }"},
      {"@font-face { font-weight: bold }", "@font-face { font-weight: bold }"},
      {"@import url(http://example.test/a.css) print,  tv;",
       "@import url(\"http://example.test/a.css\") print, tv;"},
  };
  for (const auto& [text, expected] : cases) {
    StyleSheet sheet(nullptr, false);
    EXPECT_EQ(Parse(&sheet, text), STATUS_OK) << text;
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
  const int32_t p = HTML_ELEMENT_P - StyleSheet::ANY_ELEMENT;
  CssRule* first = sheet.RuleAt(0);
  CssRule* last = sheet.RuleAt(3);
  EXPECT_EQ(sheet.PairFirst(0), first);
  EXPECT_EQ(sheet.PairLast(0), last);
  EXPECT_EQ(sheet.PairFirst(p), first);
  EXPECT_EQ(sheet.PairLast(p), last);
  EXPECT_TRUE(sheet.RemoveRule(sheet.RuleAt(1)));
  EXPECT_EQ(sheet.PairFirst(p), nullptr);
  EXPECT_EQ(sheet.PairLast(p), nullptr);
  EXPECT_FALSE(sheet.RemoveRuleAt(3));
  EXPECT_EQ(sheet.RuleCount(), 3);
}

TEST_F(StyleSheetTest, IteratorEntersOnlyMatchingMedia) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(
      Parse(&sheet,
            "a { display: block } @media print { b { display: block } } i { display: block }"),
      STATUS_OK);
  auto names = [&](int32_t mask, CssRule* from, CssRule* to) {
    std::string seen;
    StyleRuleIterator rules(from, to, CSS_RULE_STYLE, mask, nullptr);
    while (CssRule* rule = rules.Next()) {
      TextBuffer out;
      EXPECT_EQ(rule->GetSelectorText(&sheet, &out), STATUS_OK);
      seen += Narrow(out.CStr());
    }
    return seen;
  };
  auto* media = static_cast<CssMediaRule*>(sheet.RuleAt(1));
  CssRule* a = sheet.RuleAt(0);
  CssRule* i = sheet.RuleAt(2);
  EXPECT_EQ(names(CSS_MEDIA_SCREEN, a, i), "ai");
  EXPECT_EQ(names(CSS_MEDIA_PRINT, a, i), "abi");
  EXPECT_EQ(names(CSS_MEDIA_ALL, a, i), "abi");
  EXPECT_EQ(names(CSS_MEDIA_SCREEN, media->FirstChild(), i), "i");
  EXPECT_EQ(names(CSS_MEDIA_SCREEN, media->FirstChild(), media->FirstChild()), "");
  EXPECT_EQ(names(CSS_MEDIA_PRINT, a, media->FirstChild()), "ab");
}

TEST_F(StyleSheetTest, MediaRulesTakeOnlyStyleAndPageRules) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet, "@media print { a { display: block } }"), STATUS_OK);
  auto* media = static_cast<CssMediaRule*>(sheet.FirstRule());
  const std::u16string rule = u"b { display: none }";
  EXPECT_EQ(
      media->InsertChildAt(nullptr, &sheet, rule.data(), static_cast<int32_t>(rule.size()), 0),
      STATUS_OK);
  for (const std::u16string& refused :
       {std::u16string(u"@media tv { i { display: none } }"),
        std::u16string(u"@import url(x.css);"), std::u16string(u"@font-face { font-weight: bold }"),
        std::u16string(u"@charset \"x\";")}) {
    EXPECT_EQ(media->InsertChildAt(nullptr, &sheet, refused.data(),
                                   static_cast<int32_t>(refused.size()), 1),
              STATUS_CSS_HIERARCHY);
  }
  EXPECT_EQ(
      media->InsertChildAt(nullptr, &sheet, rule.data(), static_cast<int32_t>(rule.size()), 3),
      STATUS_ERROR);
  EXPECT_EQ(Text(sheet, media), "@media print {\n  b { display: none }\n  a { display: block }\n}");
  EXPECT_FALSE(media->DeleteChildAt(&sheet, 2));
  EXPECT_TRUE(media->DeleteChildAt(&sheet, 0));
  EXPECT_EQ(media->ChildCount(), 1);
  EXPECT_EQ(sheet.PairFirst(HTML_ELEMENT_A - StyleSheet::ANY_ELEMENT), media->FirstChild());
}

// Replacing a rule makes a new object: its script binding sees no rule.
TEST_F(StyleSheetTest, ReplacedRulesLeaveTheirBindingsEmpty) {
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(Parse(&sheet, "a { display: block } b { display: none }"), STATUS_OK);
  CssRule* a = sheet.FirstRule();
  auto* binding = new StyleRuleBinding(a, &sheet);
  a->SetBinding(binding);
  const std::u16string text = u"i { display: inline }";
  EXPECT_EQ(a->SetCssText(nullptr, &sheet, text.data(), static_cast<int32_t>(text.size())),
            STATUS_OK);
  EXPECT_EQ(binding->Rule(), nullptr);
  EXPECT_EQ(SheetText(sheet), "i { display: inline }\nb { display: none }\n");
  binding->Release();
  // Selector text keeps the rule.
  CssRule* b = sheet.RuleAt(1);
  const std::u16string selector = u"em, strong";
  EXPECT_EQ(
      b->SetSelectorText(nullptr, &sheet, selector.data(), static_cast<int32_t>(selector.size())),
      STATUS_OK);
  EXPECT_EQ(sheet.RuleAt(1), b);
  EXPECT_EQ(Text(sheet, b), "em, strong { display: none }");
  EXPECT_EQ(sheet.PairFirst(HTML_ELEMENT_EM - StyleSheet::ANY_ELEMENT), b);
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
  EXPECT_GE(sheet.FindNamespacePrefix(u"SVG"), 0);
  EXPECT_EQ(sheet.FindNamespacePrefix(u"html"), -1);
  EXPECT_GE(sheet.DefaultNamespaceIndex(), 0);
  const std::u16string text = u"@namespace x url(y);";
  EXPECT_EQ(
      sheet.RuleAt(0)->SetCssText(nullptr, &sheet, text.data(), static_cast<int32_t>(text.size())),
      STATUS_OK);
  EXPECT_EQ(Text(sheet, sheet.RuleAt(0)), "@namespace svg url(\"http://www.w3.org/2000/svg\");");
}

TEST_F(StyleSheetTest, ImportOfTheSheetsOwnUrlIsIgnored) {
  UrlHandle own;
  ASSERT_EQ(urls_.Facade()->GetUrl(&own, u"http://example.test/css/site.css"), STATUS_OK);
  StyleSheet sheet(nullptr, false);
  ASSERT_EQ(sheet.SetBaseUrl(&own), STATUS_OK);
  const std::u16string text =
      u"@import 'site.css'; @import url(site.css#x); @import 'other.css'; p { display: block }";
  const CssTextPiece whole{text.data(), static_cast<int32_t>(text.size())};
  ASSERT_EQ(CssParseStyleSheet(&sheet, own, nullptr, &whole, 1), STATUS_OK);
  EXPECT_EQ(SheetText(sheet),
            "@import url(\"http://example.test/css/other.css\");\np { display: block }\n");
}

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
    StyleDeclList* list = StyleDeclList::Create();
    ASSERT_TRUE(list);
    list->AddRef();
    StyleDecl* stored = nullptr;
    StyleDecl* offered = nullptr;
    ASSERT_EQ(RecoveryFrame::Run([&] {
                stored = list->AppendKeyword(12, 1, c.stored.important, c.stored.origin);
                offered = list->AppendKeyword(12, 2, c.offered.important, c.offered.origin);
              }),
              STATUS_OK);
    StyleWinnerRecord record;
    record.Offer(stored, c.stored.specificity, false);
    record.Offer(offered, c.offered.specificity, false);
    EXPECT_EQ(record.Declaration(12), c.replaces ? offered : stored);
    EXPECT_EQ(record.Weight(12), c.replaces ? c.offered.specificity : c.stored.specificity);
    record.OfferSelection(stored, 3);
    EXPECT_EQ(record.Declaration(StyleWinnerRecord::SELECTION_COLOR_SLOT), stored);
    list->Release();
  }
}

TEST_F(StyleSheetTest, PropertyFiltersAndRestrictedMode) {
  auto id = [](const char16_t* name) { return CssLookupPropertyName(name); };
  EXPECT_TRUE(CssPseudoElementPropertyFilter(0, id(u"display")));
  EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"margin-left")));
  EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"display")));
  EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LINE, id(u"margin-left")));
  EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LINE, id(u"font-size")));
  EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"border-top-color")));
  EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_FIRST_LETTER, id(u"border-collapse")));
  for (const char16_t* name : {u"color", u"background-color"})
    EXPECT_TRUE(CssPseudoElementPropertyFilter(CSS_PSEUDO_SELECTION, id(name)));
  for (const char16_t* name : {u"font-size", u"margin-left", u"background-image", u"display"})
    EXPECT_FALSE(CssPseudoElementPropertyFilter(CSS_PSEUDO_SELECTION, id(name)));
  int32_t kept = 0;
  for (int32_t property = 0; property < CSS_PROPERTY_COUNT; ++property)
    kept += CssIsRestrictedModeProperty(property);
  EXPECT_EQ(kept, 30);
  EXPECT_FALSE(CssIsRestrictedModeProperty(id(u"width")));
  EXPECT_TRUE(CssIsRestrictedModeProperty(id(u"color")));
}

}  // namespace
