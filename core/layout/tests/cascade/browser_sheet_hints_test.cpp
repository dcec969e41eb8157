// The shipped browser sheet against the presentational attributes: the
// built-in look fills only what no sheet set, so the browser's own sheet
// must leave every property an attribute gives to the attribute, while an
// author rule still beats it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "cascade_test_support.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/cascade/page_style_sheet_hooks.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_sheet_builder.h"

namespace {

using cascade_test::CascadeDocumentDouble;
using cascade_test::CascadePageFixture;
using cascade_test::DumpRecord;

// The browser pair only.
class BrowserSheetOnly : public GlobalStyleSheets {
 public:
  // Borrowed: Collect points it at a sheet it owns and resets it before that sheet goes.
  StyleSheet* sheet = nullptr;
  StyleSheet* GetSheet(int32_t pair) override { return pair == 0 ? sheet : nullptr; }
  // Three pairs are announced but only pair 0 can have a sheet, so a caller walking the pairs must
  // cope with null for 1 and 2.
  int32_t PairCount() override { return 3; }
  int32_t HostOverrideState(const uni_char*) override { return 0; }
  // Both outputs are set to null, so no host sheet ever joins the cascade.
  void LoadHostSheetOrRaise(const uni_char*, int32_t, MarkupNode** owner,
                            StyleSheet** sheet_out) override {
    *owner = nullptr;
    *sheet_out = nullptr;
  }
};

// Each case loads a page, collects the declarations that win for the element with id x, and
// compares them as text lines. Every page therefore needs an element with that id.
class BrowserSheetHintsTest : public CascadePageFixture {
 protected:
  // A sheet of the text, or of the style element's own text without one.
  Own<StyleSheet> Sheet(MarkupNode* owner, const std::u16string* text) {
    StyleSheetBuildRequest request;
    request.element = owner;
    request.doc_state = State();
    // Declared outside the if because the request keeps a pointer to it until the build call
    // below.
    CssTextPiece piece{nullptr, 0};
    if (text) {
      piece = {text->data(), static_cast<int32_t>(text->size())};
      request.pieces = &piece;
      request.count = 1;
    }
    Own<StyleSheet> sheet;
    // EXPECT rather than ASSERT, since a gtest ASSERT can't be used in a function that returns a
    // value.
    EXPECT_EQ(CssBuildStyleSheet(request, &sheet), STATUS_OK);
    return sheet;
  }
  static std::u16string ShippedSheet() {
    std::ifstream in(NIMBO_SOURCE_DIR "/data/browser.css", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each byte becomes one UTF-16 unit with no decoding, so the sheet is read as plain ASCII.
    return std::u16string(text.begin(), text.end());
  }
  // The element's declarations with the browser sheet given (the shipped
  // one without) and the page's first style element, when it has one, as
  // the author's.
  std::vector<std::string> Collect(const std::string& page,
                                   const char16_t* browser_text = nullptr) {
    Load(page);
    const std::u16string text = browser_text ? std::u16string(browser_text) : ShippedSheet();
    // This local owns the browser sheet and outlives set and record, which are declared after it;
    // globals_ only borrows the pointer.
    Own<StyleSheet> browser = Sheet(nullptr, &text);
    globals_.sheet = browser.get();
    DocStyleSheetSet set(&doc_, &globals_, nullptr);
    // Pages without a style element add no author sheet. Where there is one, release() hands the
    // built sheet over to the set.
    if (MarkupNode* style = FirstOfType(HTML_ELEMENT_STYLE))
      set.AddSheet(Sheet(style, nullptr).release(), true);
    StyleWinnerRecord record;
    // An output the call requires; these tests don't look at it.
    uint32_t dependencies = 0;
    CollectMatchedDeclarations(&set, State(), ById("x"), &record, CSS_MEDIA_SCREEN, 0,
                               &dependencies, nullptr);
    // globals_ outlives this call while browser is freed on return, so the pointer must not stay
    // behind for the next case.
    globals_.sheet = nullptr;
    return DumpRecord(record);
  }

  CascadeDocumentDouble doc_;
  BrowserSheetOnly globals_;
};

// Lines that must and must not appear among the winners of a page's element x. Lines in neither
// list are ignored, so a case names only what it is about.
struct Case {
  const char* page;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

void Check(const Case& c, const std::vector<std::string>& lines) {
  // Whole lines are compared, so "margin-left: 1px" is not satisfied by "margin-left: 1px" with
  // anything added.
  auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // EXPECT lets one run report each wrong line, together with the full dump.
  for (const std::string& line : c.present)
    EXPECT_TRUE(has(line)) << line << " missing from " << ::testing::PrintToString(lines);
  for (const std::string& line : c.absent)
    EXPECT_FALSE(has(line)) << line << " in " << ::testing::PrintToString(lines);
}

// However specific, a browser rule only fills what the page left, unless
// it is important; within the browser sheet specificity still decides.
TEST_F(BrowserSheetHintsTest, TheBrowserSheetGivesWayToThePage) {
  // The p.a rule stands before the plain p rule, so padding-top 3px can only win over 4px by
  // specificity, not by order. Likewise margin-top is 1px from the long selector although the
  // later p rule says 2px.
  const char16_t* browser =
      u"html body p.a#x { margin-left: 1px; margin-right: 1px; margin-top: 1px }"
      u" p { margin-top: 2px; padding-left: 2px !important; padding-right: 2px !important }"
      u" p.a { padding-top: 3px } p { padding-top: 4px }";
  // In the first page the author's plain p gives margin-left 5px over the browser's far more
  // specific 1px. In the second, the browser's important padding-left 2px beats the author's
  // normal 5px, but where both are important, as for padding-right, the author's 5px wins.
  const Case cases[] = {
      {"<style>p { margin-left: 5px }</style><p id=x class=a style='margin-right: 6px'>a</p>",
       {"margin-left: 5px", "margin-right: 6px", "margin-top: 1px", "padding-top: 3px"},
       {}},
      {"<style>p { padding-left: 5px; padding-right: 5px !important }</style><p id=x class=a>a</p>",
       {"padding-left: 2px", "padding-right: 5px"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Check(c, Collect(c.page, browser));
  }
}

TEST_F(BrowserSheetHintsTest, AttributesBeatTheBrowserSheetAndDefaultsStay) {
  // Most attributes are paired with the same element without them, to show that the default
  // returns: cellspacing 6 gives 6px, none gives 2px. A cellpadding of 0 still counts as given, so
  // the sheet's 1px must be gone. List markers follow nesting depth, disc, circle, then square,
  // and an outer ol counts as a level. Author rules win per property: with cellpadding 5 and a td
  // rule of 3px for the left side, left is 3px and right stays 5px.
  const Case cases[] = {
      {"<table id=x cellspacing=6><tr><td>a</table>", {"border-spacing: 6px"}, {}},
      {"<table id=x><tr><td>a</table>", {"border-spacing: 2px"}, {}},
      {"<table cellpadding=5><tr><td id=x>a</table>",
       {"padding-left: 5px", "padding-right: 5px", "padding-top: 5px", "padding-bottom: 5px"},
       {}},
      {"<table cellpadding=0><tr><td id=x>a</table>", {}, {"padding-left: 1px"}},
      {"<table><tr><td id=x>a</table>", {"padding-left: 1px", "padding-top: 1px"}, {}},
      {"<ul id=x type=square><li>a</ul>", {"list-style-type: square"}, {}},
      {"<ul id=x><li>a</ul>", {"list-style-type: disc"}, {}},
      {"<ol id=x type=I><li>a</ol>", {"list-style-type: upper-roman"}, {}},
      {"<ol id=x><li>a</ol>", {"list-style-type: decimal"}, {}},
      {"<ul><li><ul id=x><li>a</ul></ul>", {"list-style-type: circle"}, {}},
      {"<ul><li><ul id=x type=disc><li>a</ul></ul>", {"list-style-type: disc"}, {}},
      {"<ol><li><ul><li><ul id=x><li>a</ul></ul></ol>", {"list-style-type: square"}, {}},
      {"<hr id=x noshade size=4>",
       {"background-color: 0x808080", "height: 4px"},
       {"border-top-style: inset", "border-left-width: 1px"}},
      {"<hr id=x color=green>",
       {"border-left-color: 0x008000", "border-right-color: 0x008000", "border-top-color: 0x008000",
        "border-bottom-color: 0x008000", "border-top-style: inset", "border-top-width: 1px",
        "background-color: 0x008000"},
       {}},
      {"<hr id=x align=left width=50>",
       {"text-align: left", "margin-top: 0.5em", "margin-bottom: 0.5em"},
       {"margin-left: auto", "margin-right: auto"}},
      {"<hr id=x>", {"text-align: center", "border-top-style: inset"}, {}},
      {"<table><tr><th id=x align=left>a</table>", {"text-align: left"}, {"text-align: center"}},
      {"<table><caption id=x align=right>a</caption><tr><td>b</table>", {"text-align: right"}, {}},
      {"<table><caption id=x>a</caption><tr><td>b</table>", {"text-align: center"}, {}},
      {"<body id=x>a</body>",
       {"margin-left: 8px", "margin-right: 8px", "margin-top: 8px", "margin-bottom: 8px"},
       {}},
      // An author rule still beats the attribute.
      {"<style>td { padding-left: 3px } ul { list-style-type: lower-roman }</style>"
       "<table cellpadding=5><tr><td id=x>a</table>",
       {"padding-left: 3px", "padding-right: 5px"},
       {}},
      {"<style>ul { list-style-type: lower-roman }</style><ul id=x type=square><li>a</ul>",
       {"list-style-type: lower-roman"},
       {}},
      {"<style>ul { list-style-type: lower-roman }</style><ul><li><ul id=x><li>a</ul></ul>",
       {"list-style-type: lower-roman"},
       {"list-style-type: circle"}},
      {"<style>body { margin-left: 30px }</style><body id=x>a</body>",
       {"margin-left: 30px", "margin-right: 8px"},
       {}},
      {"<style>hr { border-top-color: blue }</style><hr id=x color=green>",
       {"border-left-color: 0x008000"},
       {"border-top-color: 0x008000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // No browser text is passed, so the shipped sheet is read afresh for each page.
    Check(c, Collect(c.page));
  }
}

}  // namespace
