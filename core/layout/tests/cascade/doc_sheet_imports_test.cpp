// Sheets an @import brings in through the document: the link element the
// import makes under the importing sheet's owner holds the loaded sheet,
// and the cascade puts each import, its own imports first, before the rules
// of the sheet that imported it. Colours are written with blue in the high
// byte, as they are stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cascade_test_support.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/style/media/media_attr_value.h"
#include "core/style/media/media_query_list.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_rule_binding.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/sheets/style_winner_record.h"
#include "core/url/model/url_authority.h"

namespace {

using cascade_test::CascadeDocumentDouble;
using cascade_test::CascadePageFixture;
using cascade_test::DumpRecord;

// Makes the import's link element as the document does (origin 5, under
// the sheet's owner, with the media list) and, when the test says so,
// "loads" it: the sheet built from the text kept for its URL goes into the
// link's sheet slot and into the set, as a finished load would put it.
class ImportDocumentDouble : public StyleImportHost {
 public:
  // Borrowed from the fixture, whose Start() fills both. CreateImportLink and Load use them
  // without a null check, so Start() must run before any sheet with an @import is built.
  MarkupDocState* state = nullptr;
  DocStyleSheetSet* set = nullptr;
  // Keyed by the full resolved URL, not by the text written in the @import. A URL with no entry
  // stands for a sheet that has not arrived: its link is still made, but it holds no sheet.
  std::map<std::u16string, std::u16string> texts;
  // In the order the links were made, which is depth first: an import's own imports come directly
  // after it and before its next sibling. The pointers are borrowed, as the nodes belong to the
  // tree.
  std::vector<MarkupNode*> links;

  // Makes the link in a fixed order: construct, append under the importing sheet's owner, set the
  // media, record, load. Load builds the sheet with this object as its import host, so an import
  // inside the loaded text comes back here with the new link as owner, and the links nest as the
  // imports do.
  Status CreateImportLink(StyleSheet* sheet, const UrlHandle& url, Own<MediaQueryList> media,
                          MarkupNode** link) override {
    *link = nullptr;
    UniString name;
    RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name));
    const std::u16string href = name.CStr();
    const std::u16string id = href.substr(href.rfind(u'/') + 1);
    TokenAttribute tokens[4];
    const std::pair<int32_t, const std::u16string*> parts[] = {{HTML_ATTRIBUTE_HREF, &href},
                                                               {HTML_ATTRIBUTE_ID, &id}};
    int32_t n = 0;
    for (const auto& [code, text] : parts) {
      tokens[n].code = code;
      // The tokens point into href and id without copying, so both strings have to stay alive
      // until Construct has returned.
      tokens[n].value = text->data();
      tokens[n].value_length = static_cast<int32_t>(text->size());
      ++n;
    }
    // Construct is given no count, so an entry with code 0 has to close the list. Here that is
    // tokens[2], after href and id.
    tokens[n].code = 0;
    MarkupNode* made = MarkupNode::Create();
    if (!made) return STATUS_NO_MEMORY;
    if (made->Construct(state, XML_NS_INDEX_HTML, HTML_ELEMENT_LINK, tokens,
                        NODE_ORIGIN_SYSTEM_LINK, false) != STATUS_OK) {
      // Until AppendTo succeeds nothing else holds the node, so both early failures have to delete
      // it here. After that the tree has it, and the later returns must leave it alone.
      MarkupNode::DeleteSubtree(made);
      return STATUS_NO_MEMORY;
    }
    const DocumentContext context{state->PageView(), state};
    // Appending comes before loading, so the link already has its place in the document when its
    // own sheet is built and nested imports are hung under it.
    if (made->AppendTo(context, sheet->Owner(), false) != STATUS_OK) {
      MarkupNode::DeleteSubtree(made);
      return STATUS_NO_MEMORY;
    }
    if (media) {
      Own<MediaAttrValue> holder = MediaAttrValue::CreateFromList(std::move(media));
      if (!holder) return STATUS_NO_MEMORY;
      // A negative result is a failure. The holder is still owned at that point and is freed by
      // the return; only after success does release() give it up to the attribute.
      if (made->SetAttribute(HTML_ATTRIBUTE_MEDIA, ATTR_VALUE_OBJECT,
                             reinterpret_cast<uintptr_t>(holder.get()), true, 0, false, false,
                             false, true, false) < 0)
        return STATUS_NO_MEMORY;
      holder.release();
    }
    // Recorded before Load because Load can come back here for nested imports. With a.css
    // importing c.css, this puts a.css at index 0 and c.css at index 1; pushing after Load would
    // swap them.
    links.push_back(made);
    *link = made;
    return Load(made, href);
  }
  int32_t WindowLayoutMode() override { return 0; }

  // Builds the sheet for one link at once, in place of a real asynchronous load. A URL without
  // text, a build that yields no sheet and a link without a slot for it all count as success, so
  // the importing sheet's build goes on; only a failed build is passed up.
  Status Load(MarkupNode* link, const std::u16string& href) {
    const auto found = texts.find(href);
    if (found == texts.end()) return STATUS_OK;
    // Points into the string kept in the map, with its length given separately. Nested imports
    // only look texts up during the build, so the characters stay where they are.
    const CssTextPiece whole{found->second.data(), static_cast<int32_t>(found->second.size())};
    StyleSheetBuildRequest request;
    // The link, not the style element at the top, becomes the owner of the new sheet. That is how
    // a listener can name the sheet by its URL's last part.
    request.element = link;
    request.doc_state = state;
    request.pieces = &whole;
    request.count = 1;
    request.import_host = this;
    Own<StyleSheet> sheet;
    RETURN_IF_ERROR(CssBuildStyleSheet(request, &sheet));
    if (!sheet) return STATUS_OK;
    // Only an existing slot is used, none is added. If there is none the sheet is still held by
    // the Own and is freed on return, without reaching the set.
    const int32_t slot = link->FindAttributeIndex(ATTR_PRIVATE_OBJECT, nullptr, ATTR_GROUP_MARKUP,
                                                  false, true, false);
    if (slot < 0) return STATUS_OK;
    // The slot receives the bare pointer while the Own still holds the sheet; release() follows in
    // the AddSheet call. Swapping the two steps would store null, since get() returns null after a
    // release.
    link->SetAttributeAtNoCopy(slot, ATTR_PRIVATE_OBJECT, ATTR_OBJECT,
                               reinterpret_cast<uintptr_t>(sheet.get()), ATTR_GROUP_MARKUP, false,
                               true, false, false, false);
    // A nested import gets here before the sheet that imports it, because it is loaded during that
    // sheet's build. For the first test's page the calls come in the order c.css, a.css, b.css,
    // and the style element's own sheet is added last.
    set->AddSheet(sheet.release(), true);
    return STATUS_OK;
  }
};

// Hears which sheet each matched rule came from, by its owner's id.
struct SheetOrderListener : StyleInspectionListener {
  // One entry for each rule heard, not for each sheet. The pages used with this listener keep to
  // one matching p rule in a sheet, so the list can be read as the order of the sheets.
  std::vector<std::string> heard;
  // Shared by both rule callbacks, so a rule counts the same whichever way the cascade reports it.
  // A sheet without an owner, or an owner without an id, is recorded as an empty name rather than
  // dropped, which keeps its place in the order visible.
  Status Heard(StyleRuleBinding* rule) {
    const MarkupNode* owner = rule->Sheet()->Owner();
    const uni_char* id =
        owner ? owner->GetAttributeAsString(HTML_ATTRIBUTE_ID, 0, false, false, nullptr) : nullptr;
    std::string name;
    // Narrows each character to one byte, which is enough for the plain ASCII ids of these pages.
    for (; id && *id; ++id) name += static_cast<char>(*id);
    heard.push_back(name);
    return STATUS_OK;
  }
  Status RuleMatched(MarkupNode*, StyleRuleBinding* rule, uint16_t) override { return Heard(rule); }
  Status RuleMatchedInSheet(MarkupNode*, StyleRuleBinding* rule, uint16_t) override {
    return Heard(rule);
  }
  Status StyleAttributeDeclarations(MarkupNode*, StyleAttrValue*) override { return STATUS_OK; }
  Status BuiltInDeclarations(MarkupNode*, StyleDeclList*) override { return STATUS_OK; }
};

// Runs page, imports and set together. A test calls Start(), fills imports_.texts, and then builds
// the style elements' sheets in document order; the imports are made and loaded inside those
// builds.
class DocSheetImportsTest : public CascadePageFixture {
 protected:
  // No pieces are given, so the builder reads the style element's own text. Its imports are loaded
  // during this call, so a text added to imports_.texts afterwards comes too late. The returned
  // pointer is only borrowed, as the set has taken the sheet, and it is null when nothing was
  // built; callers assert on that.
  StyleSheet* StyleElementSheet(const char* id) {
    StyleSheetBuildRequest request;
    request.element = ById(id);
    request.doc_state = State();
    request.import_host = &imports_;
    Own<StyleSheet> sheet;
    EXPECT_EQ(CssBuildStyleSheet(request, &sheet), STATUS_OK);
    StyleSheet* made = sheet.release();
    if (made) set_->AddSheet(made, true);
    return made;
  }
  void TearDown() override {
    // The sheets' owners go with the document.
    set_.reset();
    CascadePageFixture::TearDown();
  }
  // The page is loaded first because State() has to be that of the new document when it is handed
  // to imports_. The links list is not emptied here, so a test that counts links has to call this
  // only once.
  void Start(const std::string& page) {
    Load(page);
    // Null is passed for the global sheets, so no browser or user sheet takes part and what is
    // collected comes from the page itself and the built-in declarations.
    set_ = std::make_unique<DocStyleSheetSet>(&doc_, nullptr, nullptr);
    imports_.state = State();
    imports_.set = set_.get();
  }
  // Asks for the winning declarations only: a record and no listener. Order() below makes the same
  // call the other way round, with a listener and no record.
  std::vector<std::string> Collect(MarkupNode* element, int32_t medium = CSS_MEDIA_SCREEN) {
    StyleWinnerRecord record;
    uint32_t dependencies = 0;
    CollectMatchedDeclarations(set_.get(), State(), element, &record, medium, 0, &dependencies,
                               nullptr);
    return DumpRecord(record);
  }
  std::vector<std::string> Order(MarkupNode* element, int32_t medium = CSS_MEDIA_SCREEN) {
    SheetOrderListener listener;
    uint32_t dependencies = 0;
    CollectMatchedDeclarations(set_.get(), State(), element, nullptr, medium, 0, &dependencies,
                               &listener);
    return listener.heard;
  }
  // Compares whole lines, so both property and value have to match exactly: "margin-left: 2px" is
  // not found in "margin-left: 20px".
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  CascadeDocumentDouble doc_;
  ImportDocumentDouble imports_;
  // Declared after doc_ and imports_, and so destroyed before them. The set is built with the
  // address of doc_.
  std::unique_ptr<DocStyleSheetSet> set_;
};

// Each sheet of this page sets a different property of the same paragraph: margin-top from s,
// margin-bottom from t, margin-left from a.css, margin-right from b.css and padding-left from
// c.css. A line in the collected record therefore shows which sheet it came from.
constexpr const char* kPage =
    "<html><head><style id=s>@import 'http://example.test/a.css';"
    " @import url(http://example.test/b.css) print;"
    " p { margin-top: 1px }</style>"
    "<style id=t>p { margin-bottom: 4px }</style></head>"
    "<body><p id=p>a</p></body></html>";

TEST_F(DocSheetImportsTest, ImportsAreOfferedBeforeTheirSheetAndOnlyThroughIt) {
  Start(kPage);
  imports_.texts[u"http://example.test/a.css"] = u"@import 'c.css'; p { margin-left: 2px }";
  imports_.texts[u"http://example.test/b.css"] = u"p { margin-right: 3px }";
  imports_.texts[u"http://example.test/c.css"] = u"p { padding-left: 5px }";
  ASSERT_NE(StyleElementSheet("s"), nullptr);
  ASSERT_NE(StyleElementSheet("t"), nullptr);
  // Links are made for all three imports, including b.css, whose print medium does not apply on
  // screen. The media list decides at matching time, not when the link is made.
  ASSERT_EQ(imports_.links.size(), 3u);
  EXPECT_EQ(imports_.links[1]->ParentNode(), imports_.links[0])
      << "an import's import hangs under the link that loaded its sheet";

  EXPECT_EQ(Order(ById("p")), (std::vector<std::string>{"c.css", "a.css", "s", "t"}))
      << "print's b.css is passed over; imported sheets are not top-level sheets";
  // The same set is asked again for print. b.css now takes its place after a.css, following the
  // order of the @import rules, and still before s.
  EXPECT_EQ(Order(ById("p"), CSS_MEDIA_PRINT),
            (std::vector<std::string>{"c.css", "a.css", "b.css", "s", "t"}));
  const std::vector<std::string> lines = Collect(ById("p"));
  for (const char* line :
       {"margin-top: 1px", "margin-left: 2px", "padding-left: 5px", "margin-bottom: 4px"})
    EXPECT_TRUE(Has(lines, line)) << line;
  EXPECT_FALSE(Has(lines, "margin-right: 3px"));
}

TEST_F(DocSheetImportsTest, ASheetThatIsNotMatchedTakesItsImportsWithIt) {
  Start(kPage);
  imports_.texts[u"http://example.test/a.css"] = u"p { margin-left: 2px }";
  StyleSheet* s = StyleElementSheet("s");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(StyleElementSheet("t"), nullptr);
  // Nothing is rebuilt or removed here: the flag is read at the next collection. With s disabled,
  // a.css is not offered either although its own sheet is still enabled, because it is reached
  // only through s.
  s->SetEnabled(false);
  EXPECT_EQ(Order(ById("p")), (std::vector<std::string>{"t"}));
  s->SetEnabled(true);
  // A sheet not loaded yet (b.css has no text) adds nothing and stops nothing.
  EXPECT_EQ(Order(ById("p"), CSS_MEDIA_PRINT), (std::vector<std::string>{"a.css", "s", "t"}));
}

TEST_F(DocSheetImportsTest, ASheetsHrefIsItsOwnersResolvedInTheDocument) {
  Start(
      "<html><head><base href='http://example.test/dir/'>"
      "<link id=l rel=stylesheet href=y.css>"
      "<style id=s>@import 'x.css';</style></head><body></body></html>");
  StyleSheet linked(ById("l"), false);
  UniString linked_href;
  ASSERT_EQ(linked.GetHref(State(), &linked_href), STATUS_OK);
  EXPECT_EQ(std::u16string(linked_href.CStr()), u"http://example.test/dir/y.css");

  // The text is kept under the address resolved against the base element. Had x.css been resolved
  // in any other way, Load would find no text, and the check on the sheet in the link's slot would
  // fail.
  imports_.texts[u"http://example.test/dir/x.css"] = u"p { margin-left: 2px }";
  ASSERT_NE(StyleElementSheet("s"), nullptr);
  ASSERT_EQ(imports_.links.size(), 1u);
  StyleSheet* imported = reinterpret_cast<StyleSheet*>(imports_.links[0]->GetAttribute(
      ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, ATTR_GROUP_MARKUP, true));
  ASSERT_NE(imported, nullptr);
  EXPECT_TRUE(imported->IsImported());
  UniString href;
  ASSERT_EQ(imported->GetHref(State(), &href), STATUS_OK);
  EXPECT_EQ(std::u16string(href.CStr()), u"http://example.test/dir/x.css");
}

// Per element, the sheet (by its owner's id) and selector of each rule
// that matched, in the order the set offered them, after "style" when the
// element's style attribute was offered first.
struct MatchDumpListener : StyleInspectionListener {
  std::string line;
  // Puts " | " between items but not before the first, so "style" followed by "s p" reads "style |
  // s p", and an element with no match leaves an empty line.
  void Add(const std::string& item) { line += (line.empty() ? "" : " | ") + item; }
  Status Heard(StyleRuleBinding* rule) {
    const MarkupNode* owner = rule->Sheet()->Owner();
    std::string name;
    for (const uni_char* id =
             owner ? owner->GetAttributeAsString(HTML_ATTRIBUTE_ID, 0, false, false, nullptr)
                   : nullptr;
         id && *id; ++id)
      name += static_cast<char>(*id);
    TextBuffer selector;
    // A rule whose selector cannot be written out is left off the line, and the collection goes
    // on. The failure then shows as a missing item when the line is compared.
    if (rule->Rule()->GetSelectorText(rule->Sheet(), &selector) != STATUS_OK) return STATUS_OK;
    name += " ";
    std::string text;
    for (const uni_char* c = selector.CStr(); *c; ++c) text += static_cast<char>(*c);
    Add(name + text);
    return STATUS_OK;
  }
  Status RuleMatched(MarkupNode*, StyleRuleBinding* rule, uint16_t) override { return Heard(rule); }
  Status RuleMatchedInSheet(MarkupNode*, StyleRuleBinding* rule, uint16_t) override {
    return Heard(rule);
  }
  Status StyleAttributeDeclarations(MarkupNode*, StyleAttrValue*) override {
    Add("style");
    return STATUS_OK;
  }
  Status BuiltInDeclarations(MarkupNode*, StyleDeclList*) override { return STATUS_OK; }
};

// Of declarations equal in origin, importance and specificity the one the
// cascade puts later wins: a later rule, a later declaration of a block,
// a later sheet, the importing sheet over its imports and a later import
// over an earlier one.
TEST_F(DocSheetImportsTest, TheLaterOfEqualDeclarationsWins) {
  // In each case the two margin-left values are 1px and 2px, and the other one would show if the
  // order were wrong. "body *" serves as the any-element rule because its specificity, one type,
  // equals that of "p". The closing cases expect 1px from the earlier declaration: importance and
  // specificity are weighed before order.
  const struct {
    const char* name;
    std::vector<std::string> sheets;  // style elements s0, s1, ...
    std::vector<std::pair<std::u16string, std::u16string>> imports;
    const char* expected;
  } cases[] = {
      {"two rules", {"p { margin-left: 1px } p { margin-left: 2px }"}, {}, "2px"},
      {"one block", {"p { margin-left: 1px; margin-left: 2px }"}, {}, "2px"},
      {"shorthand then side", {"p { margin: 1px; margin-left: 2px }"}, {}, "2px"},
      {"side then shorthand", {"p { margin-left: 1px; margin: 2px }"}, {}, "2px"},
      {"type rule then any-element rule",
       {"p { margin-left: 1px } body * { margin-left: 2px }"},
       {},
       "2px"},
      {"media block later",
       {"p { margin-left: 1px } @media screen { p { margin-left: 2px } }"},
       {},
       "2px"},
      {"media block earlier",
       {"@media screen { p { margin-left: 1px } } p { margin-left: 2px }"},
       {},
       "2px"},
      {"two sheets", {"p { margin-left: 1px }", "p { margin-left: 2px }"}, {}, "2px"},
      {"import against its sheet",
       {"@import 'http://example.test/i.css'; p { margin-left: 2px }"},
       {{u"http://example.test/i.css", u"p { margin-left: 1px }"}},
       "2px"},
      {"two imports",
       {"@import 'http://example.test/i.css'; @import 'http://example.test/j.css';"},
       {{u"http://example.test/i.css", u"p { margin-left: 1px }"},
        {u"http://example.test/j.css", u"p { margin-left: 2px }"}},
       "2px"},
      {"an import's import",
       {"@import 'http://example.test/i.css';"},
       {{u"http://example.test/i.css",
         u"@import 'http://example.test/k.css'; p { margin-left: 2px }"},
        {u"http://example.test/k.css", u"p { margin-left: 1px }"}},
       "2px"},
      {"a later sheet's import against an earlier sheet",
       {"p { margin-left: 1px }", "@import 'http://example.test/i.css';"},
       {{u"http://example.test/i.css", u"p { margin-left: 2px }"}},
       "2px"},
      {"an earlier sheet's import against a later sheet",
       {"@import 'http://example.test/i.css';", "p { margin-left: 2px }"},
       {{u"http://example.test/i.css", u"p { margin-left: 1px }"}},
       "2px"},
      {"important against later normal",
       {"p { margin-left: 1px !important } p { margin-left: 2px }"},
       {},
       "1px"},
      {"important against later normal in a block",
       {"p { margin-left: 1px !important; margin-left: 2px }"},
       {},
       "1px"},
      {"important sheet against later sheet",
       {"p { margin-left: 1px !important }", "p { margin-left: 2px }"},
       {},
       "1px"},
      {"specificity against order", {"#p { margin-left: 1px } p { margin-left: 2px }"}, {}, "1px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page = "<html><head>";
    for (size_t i = 0; i < c.sheets.size(); ++i)
      page += "<style id=s" + std::to_string(i) + ">" + c.sheets[i] + "</style>";
    page += "</head><body><p id=p>a</p></body></html>";
    // Start() loads the new page before it replaces the set, so the old set has to go first, while
    // the owners of its sheets still exist.
    set_.reset();
    Start(page);
    // Several cases use the same URL for i.css with different text, so a text left from the case
    // before could answer for this one.
    imports_.texts.clear();
    for (const auto& [url, text] : c.imports) imports_.texts[url] = text;
    // Built only after all texts are in place, and in document order, so the imports of s0 are
    // loaded before s1 is looked at.
    for (size_t i = 0; i < c.sheets.size(); ++i)
      ASSERT_NE(StyleElementSheet(("s" + std::to_string(i)).c_str()), nullptr);
    const std::vector<std::string> lines = Collect(ById("p"));
    EXPECT_TRUE(Has(lines, std::string("margin-left: ") + c.expected))
        << ::testing::PrintToString(lines);
  }
}

TEST_F(DocSheetImportsTest, APageWithStyleElementsALinkAnImportAndMediaGetsItsMatches) {
  Start(
      "<html><head>"
      "<style id=s media=screen>@import 'http://example.test/i.css';"
      " p { margin-top: 1px } @media print { p { margin-top: 2px } }"
      " @media screen { .x { margin-left: 3px } }</style>"
      "<style id=m media=print>p { color: red }</style>"
      "<link id=l rel=stylesheet href='http://example.test/l.css'></head>"
      "<body><p id=a class=x style='margin-right: 4px'>a</p><div id=b><p id=c>c</p></div>"
      "</body></html>");
  // The two rules match different elements: "div p" only the paragraph c, which lies inside the
  // div, and "#b" only the div itself. The paragraph a is a child of body and matches neither.
  imports_.texts[u"http://example.test/i.css"] = u"div p { padding-left: 5px } #b { color: red }";
  ASSERT_NE(StyleElementSheet("s"), nullptr);
  ASSERT_NE(StyleElementSheet("m"), nullptr);
  const std::u16string linked =
      u"@media screen, print { #c { padding-right: 7px } } body > p { padding-bottom: 8px }";
  const CssTextPiece piece{linked.data(), static_cast<int32_t>(linked.size())};
  StyleSheetBuildRequest request;
  // A link has no text of its own, so its rules are passed as a piece. No import host is set, as
  // this text has no @import.
  request.element = ById("l");
  request.doc_state = State();
  request.pieces = &piece;
  request.count = 1;
  Own<StyleSheet> link_sheet;
  ASSERT_EQ(CssBuildStyleSheet(request, &link_sheet), STATUS_OK);
  set_->AddSheet(link_sheet.release(), true);

  // Written from the rules above: the import before its sheet, a sheet's
  // media attribute passing over it and its import, @media blocks by the
  // medium, the style attribute first.
  const struct {
    // On screen, a matches "p" and ".x" in s and "body > p" in l, but not m, which is for print.
    // In print s is passed over whole, even its own "@media print" block, so a gets "p" from m
    // instead. The div b then has no match left, as its only rule came through the import of s.
    // "#c" holds in both media.
    int32_t medium;
    const char* id;
    const char* expected;
  } rows[] = {
      {CSS_MEDIA_SCREEN, "a", "style | s p | s .x | l body > p"},
      {CSS_MEDIA_SCREEN, "b", "i.css #b"},
      {CSS_MEDIA_SCREEN, "c", "i.css div p | s p | l #c"},
      {CSS_MEDIA_PRINT, "a", "style | m p | l body > p"},
      {CSS_MEDIA_PRINT, "b", ""},
      {CSS_MEDIA_PRINT, "c", "m p | l #c"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.id) + (row.medium == CSS_MEDIA_PRINT ? " print" : " screen"));
    MatchDumpListener listener;
    StyleWinnerRecord record;
    uint32_t dependencies = 0;
    // Here record and listener are passed together, so the same call both picks winners and
    // reports matches. The listener hears rules that lose as well, in the order they were offered.
    CollectMatchedDeclarations(set_.get(), State(), ById(row.id), &record, row.medium, 0,
                               &dependencies, &listener);
    EXPECT_EQ(listener.line, row.expected);
  }
}

}  // namespace
