// Nodes taken out of a shown page let go of the page's loads of them: a
// picture still loading when its element leaves reaches only the elements
// that stay, whichever context took the element out.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/graphics/testing/one_pixel_gif.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/loading/inline_load_table.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

class PageNodeRemovalTest : public WindowPagesFixture {
 protected:
  void TearDown() override {
    pictures_.Stop();
    WindowPagesFixture::TearDown();
  }
  // Whether any inline load of the page names the node.
  static bool PageLoadsName(PageDocument* page, const MarkupNode* node) {
    InlineLoadIterator walk;
    walk.Init(&page->GetInlineLoads());
    for (ListItem* item = walk.First(); item; item = walk.Next()) {
      for (InlineLoadRecord* record = static_cast<InlineUrlRecord*>(item)->FirstLoad(); record;
           record = record->NextRecord())
        if (record->Element() == node) return true;
    }
    return false;
  }

  ScriptedServer pictures_;
};

// Two pictures of one URL whose data comes late: one leaves the page while
// it loads and is kept (as a script holding it would), the other stays.
// The one that left has no load of the page's any more and gets nothing
// when the data comes; the page's load ends and the one that stayed shows
// the picture once painted. A script's removal names the page; the page's own form changes
// name only the tree's state.
TEST_F(PageNodeRemovalTest, AnImageRemovedWhileItLoadsIsReachedByNoLaterData) {
  const std::string& gif = test_images::OnePixelGif();
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: " +
                            std::to_string(gif.size()) + "\r\n\r\n";
  ServerScript script;
  script.ReadRequest().Sleep(1000).Send(reply + gif);
  ASSERT_TRUE(pictures_.Start({script, script})) << pictures_.Error();
  for (const bool named_page : {true, false}) {
    SCOPED_TRACE(named_page ? "the page's context" : "the state's context");
    const std::string picture = "http://127.0.0.1:" + std::to_string(pictures_.Port()) +
                                (named_page ? "/one.gif" : "/two.gif");
    const std::string name = named_page ? "one.html" : "two.html";
    ASSERT_TRUE(Serve({{name, "<html><body><div id=holder><img id=gone src=\"" + picture +
                                  "\"></div><img id=kept src=\"" + picture + "\"></body></html>"}}))
        << nginx_.Error();
    OpenUrlOptions options;
    options.trusted = true;
    options.user_requested = true;
    ASSERT_EQ(manager_->OpenUrl(Url("/" + name), UrlHandle(), options), STATUS_OK);
    PageDocument* page = nullptr;
    MarkupNode* gone = nullptr;
    MarkupNode* kept = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      page = manager_->CurrentPage();
      gone = ById(page, u"gone");
      kept = ById(page, u"kept");
      return gone && kept && PageLoadsName(page, gone) && PageLoadsName(page, kept);
    }));
    MarkupNode* holder = ById(page, u"holder");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(Url(picture).GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);

    auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
    ASSERT_NE(hosts, nullptr);
    DocumentContext context;
    if (named_page) context.page = hosts->TreeView();
    context.state = page->GetMarkupDocument()->State();
    bool may_delete = false;
    ASSERT_EQ(holder->RemoveChildFromScript(context, &may_delete), STATUS_OK);
    EXPECT_FALSE(PageLoadsName(page, gone));
    EXPECT_EQ(gone->GetInlineLoadRecord(false), nullptr);
    EXPECT_TRUE(PageLoadsName(page, kept));

    ASSERT_TRUE(PumpUntil([&] {
      return Url(picture).GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED &&
             page->IsLoadComplete();
    }));
    EXPECT_EQ(gone->GetInlineLoadRecord(false), nullptr);
    EXPECT_FALSE(PageLoadsName(page, gone));
    // Painted, the one that stayed decodes the picture and has its load.
    ASSERT_EQ(page->Reflow(true, false, false), 0);
    PaintShown(page);
    InlineLoadRecord* shown = kept->GetInlineLoadRecord(false);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return shown->HasFlag(InlineLoadRecord::FLAG_EVENT_SENT); }));
    EXPECT_EQ(gone->GetInlineLoadRecord(false), nullptr);
    if (may_delete) MarkupNode::DeleteSubtree(holder);
  }
}

// A script's 100,000-deep chain of elements on a shown page, laid out and
// then taken out by the script again: its boxes go with it and the page
// lays out what is left.
TEST_F(PageNodeRemovalTest, AVeryDeepChainLeavesTheShownPageWithItsBoxes) {
  ASSERT_TRUE(Serve({{"deep.html", "<html><body><div id=holder></div><p>after</p></body></html>"}}))
      << nginx_.Error();
  PageDocument* page = OpenLaidOut("/deep.html");
  ASSERT_NE(page, nullptr);
  MarkupNode* holder = ById(page, u"holder");
  ASSERT_NE(holder, nullptr);
  auto* hosts = dynamic_cast<PageLayoutHosts*>(page->GetLayoutHost());
  ASSERT_NE(hosts, nullptr);
  DocumentContext context;
  context.page = hosts->TreeView();
  context.state = page->GetMarkupDocument()->State();
  constexpr int32_t DEPTH = 100000;
  MarkupNode* top = nullptr;
  MarkupNode* parent = nullptr;
  for (int32_t i = 0; i < DEPTH; ++i) {
    MarkupNode* span = nullptr;
    ASSERT_EQ(MarkupNode::CreateElementForScript(&span, context, u"span", XML_NS_INDEX_HTML),
              STATUS_OK);
    if (parent)
      span->TreeNode::AppendTo(parent);
    else
      top = span;
    parent = span;
  }
  ASSERT_EQ(MarkupNode::InsertScriptNode(holder, context, top, nullptr), STATUS_OK);
  ASSERT_EQ(page->Reflow(true, false, false), 0);
  // Layout boxes the chain down to its nesting limit.
  auto boxed = [&] {
    int32_t count = 0;
    const TreeNode* end = top->NextAfterSubtree();
    for (TreeNode* walk = top; walk != end; walk = walk->Next())
      count += static_cast<MarkupNode*>(walk)->GetLayoutBox() != nullptr;
    return count;
  };
  ASSERT_GT(boxed(), 100);
  bool may_delete = false;
  ASSERT_EQ(top->RemoveChildFromScript(context, &may_delete), STATUS_OK);
  EXPECT_EQ(boxed(), 0);
  EXPECT_EQ(holder->FirstChild(), nullptr);
  if (may_delete) MarkupNode::DeleteSubtree(top);
  EXPECT_EQ(page->Reflow(true, false, false), 0);
}

}  // namespace
