// The document's sheet set over pages built by the document tree: sheet
// order, the sources of an element's declarations and their precedence,
// the render-mode rewrite, removal and the file preference handler.
// Colours are written with blue in the high byte, as they are stored.
#include "core/layout/cascade/doc_style_sheet_set.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cascade_test_support.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/cascade/page_style_sheet_hooks.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_sheet_builder.h"

namespace {

using cascade_test::CascadeDocumentDouble;
using cascade_test::CascadePageFixture;
using cascade_test::DumpRecord;

class GlobalSheetsDouble : public GlobalStyleSheets {
 public:
  // Borrowed sheets, indexed by pair. In these tests 0 holds the browser sheet, 2 the local sheet,
  // and 3 and up the user sheets; null means the pair has no sheet. A test that puts its own
  // sheets here has to keep them alive for as long as a set may collect from them.
  std::vector<StyleSheet*> pairs = {nullptr, nullptr, nullptr};
  int32_t override_state = 0;
  bool raise = false;
  int32_t loads = 0;

  // An index past the end gives null instead of reading outside the vector, so the vector may be
  // shorter than the set asks for. The index must not be negative, as only the upper end is
  // checked.
  StyleSheet* GetSheet(int32_t pair) override {
    return pair < static_cast<int32_t>(pairs.size()) ? pairs[static_cast<size_t>(pair)] : nullptr;
  }
  int32_t PairCount() override { return static_cast<int32_t>(pairs.size()); }
  int32_t HostOverrideState(const uni_char*) override { return override_state; }
  // Reports failure by raising, not by a status, and then leaves both outputs untouched. Without
  // the raise it gives back null for owner and sheet: a load that worked but found nothing.
  void LoadHostSheetOrRaise(const uni_char*, int32_t, MarkupNode** owner,
                            StyleSheet** sheet) override {
    // Counted before the raise, so a failed attempt counts as well.
    ++loads;
    if (raise) RaiseFailure(STATUS_NO_MEMORY);
    *owner = nullptr;
    *sheet = nullptr;
  }
};

class SheetSetTest : public CascadePageFixture {
 protected:
  // A sheet of the element made from the text (a style element's own text
  // when text is null).
  Own<StyleSheet> Sheet(MarkupNode* owner, const char16_t* text, bool origin = false) {
    StyleSheetBuildRequest request;
    request.element = owner;
    request.doc_state = State();
    request.origin = origin;
    const std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
    // Kept outside the if block below because the request holds its address until the builder has
    // run.
    const CssTextPiece piece{view.data(), static_cast<int32_t>(view.size())};
    if (text) {
      request.pieces = &piece;
      request.count = 1;
    }
    Own<StyleSheet> sheet;
    EXPECT_EQ(CssBuildStyleSheet(request, &sheet), STATUS_OK);
    return sheet;
  }
  // Runs the whole cascade afresh for one element on screen. Nothing is kept between calls, so a
  // test can change a preference or a document setting and call it again on the same set.
  std::vector<std::string> Collect(DocStyleSheetSet* set, MarkupNode* element) {
    StyleWinnerRecord record;
    uint32_t dependencies = 0;
    CollectMatchedDeclarations(set, State(), element, &record, CSS_MEDIA_SCREEN, 0, &dependencies,
                               nullptr);
    return DumpRecord(record);
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Tells whether any line sets the property, whatever its value. The colon ends the name, so
  // asking for "margin" does not find "margin-left: 5px"; rfind at position 0 matches only at the
  // start of the line.
  static bool HasProperty(const std::vector<std::string>& lines, const std::string& property) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(property + ":", 0) == 0; });
  }
  // Lists the placed author sheets only. Pending sheets are in another list and do not show up
  // here.
  std::vector<MarkupNode*> Owners(DocStyleSheetSet* set) {
    std::vector<MarkupNode*> owners;
    for (ListItem* item = set->AuthorSheets()->First(); item; item = item->Next())
      owners.push_back(static_cast<StyleSheet*>(item)->Owner());
    return owners;
  }

  CascadeDocumentDouble doc_;
  GlobalSheetsDouble globals_;
};

// l1 and l2 share the address a.css with a style element between them, which is what the duplicate
// check needs. The style attribute gives p a margin-right that no sheet sets, and the center
// element has a built-in alignment that a sheet can override.
constexpr const char* kLinks =
    "<html><head><link id=l1 rel=stylesheet href=a.css><style id=s1>p { color: #00f }</style>"
    "<link id=l2 rel=stylesheet href=a.css><link id=l3 rel=stylesheet href=b.css></head>"
    "<body><p id=p class=c style='margin-right: 9px'>a</p><center id=c>b</center></body></html>";

TEST_F(SheetSetTest, PendingSheetsTakeDocumentOrderAndAnHrefCountsOnce) {
  Load(kLinks);
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  // The sheets arrive in the order l3, l2, s1, l1, the reverse of the document. With false they
  // only wait, so the author list is still empty until PlacePendingSheets runs.
  set.AddSheet(Sheet(ById("l3"), u"p { margin-top: 7px }").release(), false);
  set.AddSheet(Sheet(ById("l2"), u"p { margin-left: 5px; color: #0f0 }").release(), false);
  set.AddSheet(Sheet(ById("s1"), nullptr).release(), false);
  set.AddSheet(Sheet(ById("l1"), u"p { margin-left: 3px }").release(), false);
  EXPECT_EQ(set.AuthorSheets()->First(), nullptr);
  // Moves all four waiting sheets in one go, which is why a single reflow is counted and no one
  // sheet is named for it.
  set.PlacePendingSheets(nullptr);
  EXPECT_EQ(doc_.reflows, 1);
  EXPECT_EQ(doc_.reflowed_for, nullptr) << "several sheets reflow once for all";
  // l1 is listed although l2 has the same address. The set keeps both sheets, and the repeated
  // address matters only when declarations are collected.
  EXPECT_EQ(Owners(&set),
            (std::vector<MarkupNode*>{ById("l1"), ById("s1"), ById("l2"), ById("l3")}));

  const std::vector<std::string> lines = Collect(&set, ById("p"));
  EXPECT_TRUE(Has(lines, "margin-left: 5px")) << "the first sheet of a.css adds nothing";
  EXPECT_TRUE(Has(lines, "color: 0x00ff00")) << "the later sheet wins over the style element";
  EXPECT_TRUE(Has(lines, "margin-top: 7px"));
  EXPECT_TRUE(Has(lines, "margin-right: 9px"));
  EXPECT_TRUE(Has(lines, "display: block")) << "then the element's own look";
  EXPECT_TRUE(Has(lines, "margin-bottom: 1.125em"));
}

// Author against user sheets by importance whatever the order; within
// the user's sheets, and within the browser sheet, the later of equals.
TEST_F(SheetSetTest, OriginsThenTheLaterOfEqualsDecide) {
  // A null text means that source has no sheet in the case. The two declarations in conflict
  // always differ in value, so the expected margin names the source that won. Importance turns the
  // order round: a plain author rule beats a plain user rule, but with !important on both the
  // user's 2px wins.
  const struct {
    const char* name;
    const char16_t* author;
    const char16_t* user;   // pair 3
    const char16_t* user2;  // pair 4
    const char16_t* local;
    const char16_t* browser;
    const char* expected;
  } cases[] = {
      {"author over user", u"p { margin-left: 1px }", u"p { margin-left: 2px }", nullptr, nullptr,
       nullptr, "1px"},
      {"important user over author", u"p { margin-left: 1px !important }",
       u"p { margin-left: 2px !important }", nullptr, nullptr, nullptr, "2px"},
      {"important author over user", u"p { margin-left: 1px !important }",
       u"p { margin-left: 2px }", nullptr, nullptr, nullptr, "1px"},
      {"later user sheet", nullptr, u"p { margin-left: 1px }", u"p { margin-left: 2px }", nullptr,
       nullptr, "2px"},
      {"local sheet after the user sheets", nullptr, u"p { margin-left: 1px }",
       u"p { margin-left: 2px }", u"p { margin-left: 3px }", nullptr, "3px"},
      {"two rules of a user sheet", nullptr, u"p { margin-left: 1px } p { margin-left: 2px }",
       nullptr, nullptr, nullptr, "2px"},
      {"two rules of the browser sheet", nullptr, nullptr, nullptr, nullptr,
       u"p { margin-left: 1px } p { margin-left: 2px }", "2px"},
      {"author over browser", u"p { margin-left: 1px }", nullptr, nullptr, nullptr,
       u"p { margin-left: 2px }", "1px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load("<html><head><style id=s></style></head><body><p id=p>a</p></body></html>");
    // Made anew for each case and destroyed at the end of the pass, before the next Load replaces
    // the page that owns its sheet.
    DocStyleSheetSet set(&doc_, &globals_, nullptr);
    if (c.author) set.AddSheet(Sheet(ById("s"), c.author).release(), true);
    // Gives an empty Own for a null text, so the pair below is filled with null and that source
    // takes no part.
    auto global = [&](const char16_t* text, bool origin) {
      return text ? Sheet(nullptr, text, origin) : Own<StyleSheet>();
    };
    Own<StyleSheet> user = global(c.user, true);
    Own<StyleSheet> user2 = global(c.user2, true);
    Own<StyleSheet> local = global(c.local, true);
    Own<StyleSheet> browser = global(c.browser, false);
    // The local sheet sits at index 2, before the user sheets at 3 and 4, and yet it is weighed
    // after them: with 1px, 2px and 3px in user, user2 and local, 3px wins. The index is therefore
    // not the order of precedence.
    globals_.pairs = {browser.get(), nullptr, local.get(), user.get(), user2.get()};
    const std::vector<std::string> lines = Collect(&set, ById("p"));
    EXPECT_TRUE(Has(lines, std::string("margin-left: ") + c.expected))
        << ::testing::PrintToString(lines);
    // The sheets are freed at the end of this pass while globals_ lives on, so the pointers to
    // them have to be cleared first.
    globals_.pairs = {nullptr, nullptr, nullptr};
  }
}

TEST_F(SheetSetTest, OneSheetReflowsForItselfAndOrderedSheetsGoInPlace) {
  Load(kLinks);
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  // With true a sheet is placed at once, at its owner's position in the document. l3 is added
  // before l1 and still ends up after it.
  set.AddSheet(Sheet(ById("l3"), u"p { color: red }").release(), true);
  set.AddSheet(Sheet(ById("l1"), u"p { color: red }").release(), true);
  // The bare pointer is kept only to compare it with the sheet the reflow was asked for. The set
  // has the sheet from the next line on, and the pointer is not used after the removal below.
  StyleSheet* pending = Sheet(ById("s1"), nullptr).release();
  set.AddSheet(pending, false);
  set.PlacePendingSheets(nullptr);
  EXPECT_EQ(doc_.reflows, 1);
  // With exactly one sheet waiting the reflow names that sheet; the test before this one shows
  // null for several.
  EXPECT_EQ(doc_.reflowed_for, pending);
  EXPECT_EQ(Owners(&set), (std::vector<MarkupNode*>{ById("l1"), ById("s1"), ById("l3")}));
  set.PlacePendingSheets(nullptr);
  EXPECT_EQ(doc_.reflows, 1) << "nothing pending, no reflow";

  // True only when a sheet was actually taken out, so asking again for the same element, or for
  // one that never had a sheet, gives false and changes nothing.
  EXPECT_TRUE(set.RemoveSheetOfElement(ById("s1")));
  EXPECT_FALSE(set.RemoveSheetOfElement(ById("s1")));
  EXPECT_FALSE(set.RemoveSheetOfElement(ById("p")));
  EXPECT_EQ(Owners(&set), (std::vector<MarkupNode*>{ById("l1"), ById("l3")}));
}

TEST_F(SheetSetTest, StyleAttributeOutweighsEveryRule) {
  // The selector has an id, two classes and a type, and its colour still loses to the style
  // attribute. Blue, written #00f, is stored as 0xff0000. The rule's margin-right stays, because
  // the attribute does not set that property: winners are chosen property by property.
  Load(
      "<style id=s>p#p.c.d { color: #f00; margin-right: 1px }</style><p id=p class='c d' "
      "style='color: #00f'>a");
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  set.AddSheet(Sheet(ById("s"), nullptr).release(), true);
  const std::vector<std::string> lines = Collect(&set, ById("p"));
  EXPECT_TRUE(Has(lines, "color: 0xff0000"));
  EXPECT_TRUE(Has(lines, "margin-right: 1px"));
}

TEST_F(SheetSetTest, AuthorStylesOffLeaveUserBrowserAndBuiltInDeclarations) {
  Load(kLinks);
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  set.AddSheet(Sheet(ById("s1"), nullptr).release(), true);
  Own<StyleSheet> browser = Sheet(nullptr, u"p { margin-left: 4px } center { text-align: right }");
  Own<StyleSheet> user = Sheet(nullptr, u"p { padding-left: 6px }", true);
  Own<StyleSheet> local = Sheet(nullptr, u"p { padding-top: 2px }", true);
  // Four pairs, with index 1 empty. Each sheet sets a property of its own on p, so the checks
  // below can tell which sources were left out.
  globals_.pairs = {browser.get(), nullptr, local.get(), user.get()};
  // Turns off both author sources at once: the sheet of s1, seen by its colour, and the style
  // attribute, seen by its margin-right.
  doc_.prefs[CascadePref::AUTHOR_CSS] = false;
  std::vector<std::string> lines = Collect(&set, ById("p"));
  EXPECT_FALSE(HasProperty(lines, "color")) << "no author sheet";
  EXPECT_FALSE(HasProperty(lines, "margin-right")) << "no style attribute";
  EXPECT_TRUE(Has(lines, "margin-left: 4px"));
  EXPECT_TRUE(Has(lines, "padding-left: 6px"));
  EXPECT_TRUE(Has(lines, "padding-top: 2px"));
  EXPECT_TRUE(Has(lines, "display: block"));
  EXPECT_TRUE(Has(Collect(&set, ById("c")), "text-align: right"))
      << "a sheet beats the built-in look";

  // A window kind outside the user's own takes author styles anyway, and
  // no user sheets.
  doc_.kind = 7;
  // The author preference is still off here, so the colour from s1 returns because of the window
  // kind alone. The user's padding goes at the same time, while the browser sheet's margin stays.
  lines = Collect(&set, ById("p"));
  EXPECT_TRUE(Has(lines, "color: 0xff0000"));
  EXPECT_FALSE(HasProperty(lines, "padding-left"));
  EXPECT_TRUE(Has(lines, "margin-left: 4px"));

  doc_.kind = 0;
  // Back to the first kind, the user sheet is now kept out by its own preference rather than by
  // the kind of window.
  doc_.prefs[CascadePref::USER_CSS] = false;
  EXPECT_FALSE(HasProperty(Collect(&set, ById("p")), "padding-left"));
}

// The body's link colours stand above the browser sheet's link colours,
// for the link's present state only, and below the page's own sheets.
TEST_F(SheetSetTest, TheBodysLinkColoursStandAboveTheBrowserSheets) {
  // Three anchors for three situations: a has a target and no page rule, o has a target and a page
  // rule that colours it, and n has no target and so is not a link.
  Load(
      "<style id=s>a.own { color: #0f0 }</style><a id=a href=x>a</a><a id=o class=own "
      "href=x>o</a><a id=n>n</a>");
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  set.AddSheet(Sheet(ById("s"), nullptr).release(), true);
  Own<StyleSheet> browser = Sheet(nullptr, u"a { color: #123456 }");
  globals_.pairs = {browser.get(), nullptr, nullptr};
  // The browser sheet's #123456 as it is stored: red 0x12 in the low byte, green 0x34 in the
  // middle and blue 0x56 in the high byte.
  const std::string sheet = "color: 0x563412";
  // The colours in the map are already in stored form, so 0x0000AA is a red and is expected back
  // unchanged. The visited and active cases come with a twin in which the link is not in that
  // state, where the browser sheet's colour has to show again.
  struct Case {
    const char* what;
    std::map<DocumentColor, int32_t> colors;
    bool visited;
    bool active;
    const char* id;
    std::string expected;
  } cases[] = {
      {"no page colour", {}, false, false, "a", sheet},
      {"link", {{DocumentColor::LINK, 0x0000AA}}, false, false, "a", "color: 0x0000aa"},
      {"vlink on a link not visited",
       {{DocumentColor::VISITED_LINK, 0x00AA00}},
       false,
       false,
       "a",
       sheet},
      {"vlink", {{DocumentColor::VISITED_LINK, 0x00AA00}}, true, false, "a", "color: 0x00aa00"},
      {"alink while active",
       {{DocumentColor::ACTIVE_LINK, 0xAA0000}},
       false,
       true,
       "a",
       "color: 0xaa0000"},
      {"alink while not active",
       {{DocumentColor::ACTIVE_LINK, 0xAA0000}},
       false,
       false,
       "a",
       sheet},
      {"a page sheet's colour",
       {{DocumentColor::LINK, 0x0000AA}},
       false,
       false,
       "o",
       "color: 0x00ff00"},
      {"no link target", {{DocumentColor::LINK, 0x0000AA}}, false, false, "n", sheet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three settings are written in each pass, so no state is left over from the case before.
    // The set and its sheets are shared by all cases.
    doc_.colors = c.colors;
    doc_.links_visited = c.visited;
    doc_.active = c.active ? ById(c.id) : nullptr;
    EXPECT_TRUE(Has(Collect(&set, ById(c.id)), c.expected));
  }
  // The same settings as the "link" case, which gave 0x0000aa; only the preference differs. The
  // body's colours count as author colours and disappear with it.
  doc_.colors = {{DocumentColor::LINK, 0x0000AA}};
  doc_.active = nullptr;
  doc_.links_visited = false;
  doc_.prefs[CascadePref::AUTHOR_FONT_AND_COLORS] = false;
  EXPECT_TRUE(Has(Collect(&set, ById("a")), sheet)) << "author colours off";
}

TEST_F(SheetSetTest, RenderModesShowWhatSheetsHid) {
  Load(
      "<style id=s>div { display: none; visibility: hidden; margin-left: 3px }</style><div "
      "id=d>a</div>",
      2);
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  set.AddSheet(Sheet(ById("s"), nullptr).release(), true);
  // The state before any render setting: the sheet's own value comes through. The checks after it
  // change only document settings, with no reload and no new sheet.
  EXPECT_TRUE(Has(Collect(&set, ById("d")), "display: none"));
  doc_.render_settings = {{"mds", 1}, {"mvd", 2}};
  std::vector<std::string> lines = Collect(&set, ById("d"));
  EXPECT_TRUE(Has(lines, "display: block"));
  EXPECT_FALSE(HasProperty(lines, "visibility"));
  EXPECT_FALSE(HasProperty(lines, "margin-left")) << "the restricted set has no margins";
  // With this pair of values the outcome hangs on the scripting preference: display stays none
  // while scripting is on and becomes block once it is off.
  doc_.render_settings = {{"mds", 1}, {"mvd", 1}};
  EXPECT_TRUE(Has(Collect(&set, ById("d")), "display: none")) << "scripting is on";
  doc_.prefs[CascadePref::SCRIPTING] = false;
  EXPECT_TRUE(Has(Collect(&set, ById("d")), "display: block"));
}

TEST_F(SheetSetTest, InspectionHearsEachSourceOfEachAncestor) {
  // Notes each source together with the element it was reported for, so the expected list fixes
  // both the order of the sources and the way up through the ancestors.
  struct Listener : StyleInspectionListener {
    std::vector<std::string> heard;
    Status RuleMatched(MarkupNode*, StyleRuleBinding*, uint16_t) override {
      heard.push_back("rule");
      return STATUS_OK;
    }
    Status RuleMatchedInSheet(MarkupNode*, StyleRuleBinding*, uint16_t) override {
      heard.push_back("rule");
      return STATUS_OK;
    }
    Status StyleAttributeDeclarations(MarkupNode* element, StyleAttrValue*) override {
      heard.push_back(std::string("style ") + (element->Type() == HTML_ELEMENT_P ? "p" : "?"));
      return STATUS_OK;
    }
    Status BuiltInDeclarations(MarkupNode* element, StyleDeclList* list) override {
      int32_t count = 0;
      // The list is walked to count it, so the expected text has the element's type code followed
      // by the number of its built-in declarations.
      for (StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) ++count;
      heard.push_back("built-in " + std::to_string(element->Type()) + " " + std::to_string(count));
      // Fails on purpose at the body, after noting the call. The collection has to stop there and
      // return this same status, so the body's entry is the last one heard and nothing follows for
      // the html element.
      return element->Type() == HTML_ELEMENT_BODY ? STATUS_NO_MEMORY : STATUS_OK;
    }
  } listener;
  Load("<body><div><p id=p style='color: red'>a</p></div></body>");
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  EXPECT_EQ(CollectDeclarationsForInspection(&set, State(), ById("p"), CSS_MEDIA_SCREEN, 0, true,
                                             &listener),
            STATUS_NO_MEMORY);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"style p", "built-in 257 3", "built-in 286 1",
                                                      "built-in 308 4"}));
}

TEST_F(SheetSetTest, FilePreferenceChangesReloadTheDocumentsOfTheHost) {
  Load(kLinks);
  doc_.host = u"example.com";
  globals_.override_state = 1;
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  // Before the first collection the set has not asked for any host sheets, so there is nothing to
  // load again, even though the host name matches.
  set.OnFilePrefChanged(u"example.com");
  EXPECT_EQ(globals_.loads, 0) << "nothing before the first collection";
  Collect(&set, ById("p"));
  EXPECT_EQ(globals_.loads, 2) << "the browser and local pairs";
  // A change for another host must leave this document alone. Only the matching name in the next
  // call leads to a reformat.
  set.OnFilePrefChanged(u"other.example");
  EXPECT_EQ(doc_.reformats, 0);
  set.OnFilePrefChanged(u"example.com");
  EXPECT_EQ(doc_.reformats, 1);
  globals_.raise = true;
  // The load raises inside this call and the failure does not reach the test. The document keeps
  // its present formatting, so the count stays at 1.
  set.OnFilePrefChanged(u"example.com");
  EXPECT_EQ(doc_.reformats, 1) << "a failed load reformats nothing";
}

TEST_F(SheetSetTest, HooksAddTheElementsSheetAndNotePresentationalChanges) {
  Load(kLinks);
  DocStyleSheetSet set(&doc_, &globals_, nullptr);
  PageStyleSheetHooks hooks(&set);
  // The paragraph holds no sheet, so the hook has nothing to add and says so with -1. Likewise
  // nothing can be removed for it, while noting a presentational change needs no sheet and
  // succeeds.
  EXPECT_EQ(hooks.AddStyleSheet(ById("p"), false), -1) << "no sheet held";
  EXPECT_FALSE(hooks.RemoveSheetOfElement(ById("p")));
  EXPECT_TRUE(hooks.NotePresentationalChange(ById("p")));
}

TEST_F(SheetSetTest, DestroyingASetWithPendingSheetsUnderAllocationFailures) {
  Load(kLinks);
  // Taken after the page is loaded, so the page's own memory is part of the figure and only what
  // the set and its sheets leave behind could change it.
  const int32_t used = DocMemoryBudget::Current()->Used();
  SweepAllocationFailures([&] {
    // Made inside the swept function, so each run builds and destroys a whole set, whatever point
    // the run got to. There are no expectations in here, since any step may fail by design.
    DocStyleSheetSet set(&doc_, &globals_, nullptr);
    const std::u16string_view text = u"p { margin: 1px 2px } div > p + p { color: red }";
    const CssTextPiece piece{text.data(), static_cast<int32_t>(text.size())};
    for (const char* id : {"l3", "l1", "s1"}) {
      StyleSheetBuildRequest request;
      request.element = ById(id);
      request.doc_state = State();
      // The ids starting with l are links and need a text handed to them; s1 is a style element
      // and is built from its own.
      if (id[0] == 'l') {
        request.pieces = &piece;
        request.count = 1;
      }
      Own<StyleSheet> sheet;
      // A sheet that failed to build is skipped, so the set may end up with three, fewer or no
      // sheets waiting. The placing step below runs only when at least one is there.
      if (CssBuildStyleSheet(request, &sheet).IsOk() && sheet) set.AddSheet(sheet.release(), false);
    }
    if (set.PendingSheets()->First()) set.PlacePendingSheets(nullptr);
  });
  // The same figure as before the sweep shows that every run gave back all it had taken, the
  // cut-short ones included.
  EXPECT_EQ(DocMemoryBudget::Current()->Used(), used);
  EXPECT_EQ(DocStyleSheetSet::MaxDynamicReach(nullptr), 0);
}

}  // namespace
