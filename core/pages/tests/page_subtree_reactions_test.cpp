// A shown page's tree changed the way scripts and form seeding change it:
// a removed style element or style sheet link takes its sheet out of the
// page whatever the change's context holds (the removed subtree is then
// deleted, and the next restyle must not read its sheets), an inserted
// style element's rules apply, and a seeded list whose old children held a
// style element leaves nothing of it behind.
#include "core/pages/document/page_subtree_reactions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_submit_document.h"
#include "core/pages/forms/page_seed_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/style/sheets/style_sheet.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// #a is 300 px high by the head's sheet, 700 or 900 by the holder's.
std::string Page(const std::string& holder) {
  return "<!DOCTYPE html><html><head><title>t</title><style>body { margin: 0 }"
         " #a { height: 300px }</style></head><body><div id=holder>" +
         holder + "</div><div id=a>a</div></body></html>";
}

const char* const kTallCss = "#a { height: 900px }";

enum class ContextKind { STATE_ONLY, TREE_VIEW_ONLY, SEED_DOCUMENT, SUBMIT_DOCUMENT };

class PageSubtreeReactionsTest : public WindowPagesFixture {
 protected:
  PageDocument* Show(const std::string& path) {
    window_->SetViewSize(240, 200);
    return OpenLaidOut(path);
  }
  // The document height once the page is laid out again.
  static int32_t HeightAfterReflow(PageDocument* page) {
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    return page->GetDocumentHeight();
  }
  // Sheets of the page's set whose element is no longer in the document.
  static int32_t SheetsOfRemovedElements(PageDocument* page) {
    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    EXPECT_NE(hosts, nullptr);
    if (!hosts) return -1;
    int32_t count = 0;
    for (ListHead* list : {hosts->Sheets()->AuthorSheets(), hosts->Sheets()->PendingSheets()})
      for (ListItem* item = list->First(); item; item = item->Next()) {
        MarkupNode* owner = static_cast<StyleSheet*>(item)->Owner();
        if (owner && !owner->IsInDocument()) ++count;
      }
    return count;
  }
  // The context each program path builds for its changes.
  DocumentContext ContextOf(ContextKind kind, PageDocument* page) {
    switch (kind) {
      case ContextKind::STATE_ONLY: {
        DocumentContext context;
        context.state = page->GetMarkupDocument()->State();
        return context;
      }
      case ContextKind::TREE_VIEW_ONLY: {
        DocumentContext context;
        auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
        EXPECT_NE(hosts, nullptr);
        context.page = hosts ? hosts->TreeView() : nullptr;
        context.state = page->GetMarkupDocument()->State();
        return context;
      }
      case ContextKind::SEED_DOCUMENT:
        seed_.emplace(page);
        return seed_->GetDocumentContext();
      case ContextKind::SUBMIT_DOCUMENT:
        submit_.emplace(page);
        return submit_->GetDocumentContext();
    }
    return DocumentContext{};
  }

  std::optional<PageSeedDocument> seed_;
  std::optional<PageSubmitDocument> submit_;
};

TEST_F(PageSubtreeReactionsTest, ARemovedAndDeletedStyleHolderLeavesNoSheetInThePage) {
  // Each case loads its own page and sheet: what a removal leaves must
  // not be met again through the cache.
  std::map<std::string, std::string> files;
  for (char k : {'0', '1', '2', '3'}) {
    files[std::string("style") + k + ".html"] = Page("<style>#a { height: 700px }</style>");
    files[std::string("link") + k + ".html"] =
        Page(std::string("<link rel=stylesheet href=tall") + k + ".css>");
    files[std::string("tall") + k + ".css"] = kTallCss;
  }
  ASSERT_TRUE(Serve(files)) << nginx_.Error();
  const struct {
    const char* path;
    int32_t before;
    ContextKind kind;
  } cases[] = {
      {"/style0.html", 700, ContextKind::TREE_VIEW_ONLY},
      {"/style1.html", 700, ContextKind::SEED_DOCUMENT},
      {"/style2.html", 700, ContextKind::SUBMIT_DOCUMENT},
      {"/link0.html", 900, ContextKind::TREE_VIEW_ONLY},
      {"/link1.html", 900, ContextKind::SEED_DOCUMENT},
      {"/link2.html", 900, ContextKind::SUBMIT_DOCUMENT},
      {"/style3.html", 700, ContextKind::STATE_ONLY},
      {"/link3.html", 900, ContextKind::STATE_ONLY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " context " + std::to_string(static_cast<int>(c.kind)));
    PageDocument* page = Show(c.path);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return HeightAfterReflow(page) == c.before; }))
        << page->GetDocumentHeight();
    MarkupNode* holder = ById(page, u"holder");
    ASSERT_NE(holder, nullptr);
    const DocumentContext context = ContextOf(c.kind, page);
    bool may_delete = false;
    ASSERT_EQ(holder->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    ASSERT_TRUE(may_delete);
    EXPECT_EQ(SheetsOfRemovedElements(page), 0);
    MarkupNode::DeleteSubtree(holder);
    // The restyle reads the page's sheets: none may be the deleted one's.
    EXPECT_EQ(HeightAfterReflow(page), 300);
    EXPECT_EQ(HeightAfterReflow(page), 300);
  }
}

// The whole document element goes, with the head's sheet in it.
TEST_F(PageSubtreeReactionsTest, ARemovedDocumentElementTakesItsSheetsAlong) {
  ASSERT_TRUE(Serve({{"style.html", Page("<style>#a { height: 700px }</style>")}}))
      << nginx_.Error();
  for (ContextKind kind : {ContextKind::STATE_ONLY, ContextKind::TREE_VIEW_ONLY,
                           ContextKind::SEED_DOCUMENT, ContextKind::SUBMIT_DOCUMENT}) {
    SCOPED_TRACE(static_cast<int>(kind));
    PageDocument* page = Show("/style.html");
    ASSERT_NE(page, nullptr);
    MarkupNode* html = ById(page, u"a");
    while (html && html->ParentNode() && html->ParentNode()->Type() != NODE_TYPE_ROOT)
      html = html->ParentNode();
    ASSERT_NE(html, nullptr);
    const DocumentContext context = ContextOf(kind, page);
    bool may_delete = false;
    ASSERT_EQ(html->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    EXPECT_EQ(SheetsOfRemovedElements(page), 0);
    if (may_delete) MarkupNode::DeleteSubtree(html);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
  }
}

// A style element a change inserts applies its rules at the next layout;
// the tree view's bare context carries no reactions and builds no sheet.
TEST_F(PageSubtreeReactionsTest, AnInsertedStyleElementAppliesItsRules) {
  ASSERT_TRUE(Serve({{"plain.html", Page("")}})) << nginx_.Error();
  const struct {
    ContextKind kind;
    int32_t after;
  } cases[] = {
      {ContextKind::SEED_DOCUMENT, 700},
      {ContextKind::SUBMIT_DOCUMENT, 700},
      {ContextKind::TREE_VIEW_ONLY, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    PageDocument* page = Show("/plain.html");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(HeightAfterReflow(page), 300);
    MarkupNode* holder = ById(page, u"holder");
    ASSERT_NE(holder, nullptr);
    const DocumentContext context = ContextOf(c.kind, page);
    MarkupNode* style = nullptr;
    ASSERT_EQ(MarkupNode::CreateElementForScript(&style, context, u"style", XML_NS_INDEX_HTML),
              STATUS_OK);
    MarkupNode* text = nullptr;
    ASSERT_EQ(
        MarkupNode::CreateTextForScript(&text, context, u"#a { height: 700px }", false, false),
        STATUS_OK);
    ASSERT_EQ(MarkupNode::InsertScriptNode(style, context, text, nullptr), STATUS_OK);
    ASSERT_EQ(MarkupNode::InsertScriptNode(holder, context, style, nullptr), STATUS_OK);
    EXPECT_EQ(HeightAfterReflow(page), c.after);
  }
}

// Seed data replaces a list's children: a style element among them goes
// with its sheet, and the page lays out and restyles cleanly after.
TEST_F(PageSubtreeReactionsTest, ASeededListWhoseOldChildrenHeldAStyleKeepsNoneOfIt) {
  const std::string list =
      "<?xml version='1.0'?><select xmlns='http://www.w3.org/1999/xhtml'>"
      "<option>one</option><option>two</option></select>";
  nimbo_testing::NginxPeer::Options options;
  options.server_directives = "location ~ \\.xml$ { default_type text/xml; }";
  options.files = {{"list.html", Page("<datalist id=l data=list.xml><style>#a { height: 700px }"
                                      "</style><option>zero</option></datalist>")},
                   {"list.xml", list}};
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  PageDocument* page = Show("/list.html");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return manager_->IsLoadFinished() && !page->IsSeedingPending(); }));
  MarkupNode* datalist = ById(page, u"l");
  ASSERT_NE(datalist, nullptr);
  int32_t styles = 0;
  int32_t options_seen = 0;
  for (MarkupNode* child = datalist->FirstChildNode(); child; child = child->NextSiblingNode()) {
    styles += child->IsStyleElement() ? 1 : 0;
    options_seen += child->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) ? 1 : 0;
  }
  EXPECT_EQ(styles, 0);
  EXPECT_EQ(options_seen, 2);
  EXPECT_EQ(HeightAfterReflow(page), 300);
  EXPECT_EQ(HeightAfterReflow(page), 300);
  nginx_.Stop();
}

}  // namespace
