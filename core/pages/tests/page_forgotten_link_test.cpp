// An element that leaves a shown page and is deleted while the page still
// arrives leaves the parse nothing of it. A style sheet link that goes,
// whether its page is still arriving or its sheet still loading or loaded,
// leaves the page nothing either (no open element, no inline load, no
// sheet): its sheets are collected again and nothing loads for it after.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "core/xml/xml_ns_registry.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

constexpr char kTallCss[] = "#a { height: 900px }";

class PageForgottenLinkTest : public WindowPagesFixture {
 protected:
  static MarkupNode* FirstLink(PageDocument* page) {
    for (TreeNode* node = page ? page->GetRootElement() : nullptr; node; node = node->Next()) {
      auto* element = static_cast<MarkupNode*>(node);
      if (element->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML)) return element;
    }
    return nullptr;
  }
  // The element leaves the tree as a script's removal takes it out, and is
  // deleted.
  static void RemoveAndDelete(PageDocument* page, MarkupNode* element) {
    DocumentContext context;
    DocumentContext::InitFromMarkupDocument(&context, page->GetMarkupDocument());
    ASSERT_TRUE(element->DetachFromParent(context, nullptr));
    MarkupNode::DeleteSubtree(element);
  }
  static int32_t HeightAfterReflow(PageDocument* page) {
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    return page->GetDocumentHeight();
  }
  int SheetRequests() {
    int count = 0;
    for (const auto& request : nginx_.Requests())
      count += request.request_line.find("/tall.css") != std::string::npos ? 1 : 0;
    return count;
  }
  size_t Connections() const {
    size_t count = 0;
    for (const auto& arrival : slow_.Arrivals())
      count = std::max(count, static_cast<size_t>(arrival.connection) + 1);
    return count;
  }
  // Pumps for the time given, whatever happens.
  void PumpFor(int ms) {
    EXPECT_FALSE(PumpUntil([] { return false; }, ms));
  }
  ScriptedServer slow_;
};

// A script's removal takes an element still open out between two parts of
// its page and deletes it: the second part goes on outside it.
TEST_F(PageForgottenLinkTest, AnOpenElementDeletedWhileItsPageArrivesLeavesTheParseNothingOfIt) {
  const std::string first = "<!DOCTYPE html><html><body><div id=gone><p>one";
  const std::string rest = " two</p></div><p id=after>after</p></body></html>";
  ASSERT_TRUE(
      slow_.Start({ServerScript()
                       .ReadRequest()
                       .Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                             "Content-Length: " +
                             std::to_string(first.size() + rest.size()) + "\r\n\r\n" + first)
                       .Sleep(1200)
                       .Send(rest)}))
      << slow_.Error();
  port_ = slow_.Port();
  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  ASSERT_EQ(manager_->OpenUrl(Url("/open.html"), UrlHandle(), options), STATUS_OK);
  MarkupNode* gone = nullptr;
  ASSERT_TRUE(
      PumpUntil([&] { return (gone = ById(manager_->CurrentPage(), u"gone")) != nullptr; }));
  PageDocument* page = manager_->CurrentPage();
  ASSERT_FALSE(page->IsParseEndDone());
  RemoveAndDelete(page, gone);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_EQ(manager_->CurrentPage(), page);
  EXPECT_TRUE(page->IsParseEndDone());
  EXPECT_EQ(ById(page, u"gone"), nullptr);
  MarkupNode* after = ById(page, u"after");
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->ParentNode()->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML));
  EXPECT_EQ(page->Reflow(true, false, false), 0);
}

// The page arrives in two parts, the link still open after the first; it
// is forgotten and deleted before the second, which the parse reads on
// from the link's parent.
TEST_F(PageForgottenLinkTest, ALinkForgottenWhileItsPageArrivesLeavesTheParseNothingOfIt) {
  ASSERT_TRUE(Serve({{"tall.css", kTallCss}})) << nginx_.Error();
  const std::string first =
      "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title>"
      "<style>body { margin: 0 } #a { height: 300px }</style>"
      "<link rel='stylesheet' href='http://127.0.0.1:" +
      std::to_string(nginx_.Port()) + "/tall.css'>";
  const std::string rest =
      "</link></head><body><div id='a'><span id='after'>after</span></div></body></html>";
  ASSERT_TRUE(
      slow_.Start({ServerScript()
                       .ReadRequest()
                       .Send("HTTP/1.1 200 OK\r\nContent-Type: application/xhtml+xml\r\n"
                             "Content-Length: " +
                             std::to_string(first.size() + rest.size()) + "\r\n\r\n" + first)
                       .Sleep(1200)
                       .Send(rest)}))
      << slow_.Error();
  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  ASSERT_EQ(
      manager_->OpenUrl(Url("http://127.0.0.1:" + std::to_string(slow_.Port()) + "/page.xhtml"),
                        UrlHandle(), options),
      STATUS_OK);
  MarkupNode* link = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (link = FirstLink(manager_->CurrentPage())) != nullptr; }));
  PageDocument* page = manager_->CurrentPage();
  ASSERT_FALSE(page->IsParseEndDone());
  RemoveAndDelete(page, link);
  ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
  ASSERT_EQ(manager_->CurrentPage(), page);
  EXPECT_TRUE(page->IsParseEndDone());
  EXPECT_EQ(FirstLink(page), nullptr);
  EXPECT_NE(ById(page, u"after"), nullptr);
  EXPECT_EQ(HeightAfterReflow(page), 300);
  const UrlHandle sheet = Url("/tall.css");
  EXPECT_TRUE(page->GetInlineUrlById(sheet.Record()).IsEmpty());
  const int requests = SheetRequests();
  PumpFor(300);
  EXPECT_EQ(HeightAfterReflow(page), 300);
  EXPECT_EQ(SheetRequests(), requests);
}

// A shown page's sheet link goes once its sheet applies, and while its
// sheet is still on its way: the record of the sheet's load goes with it,
// the page is styled without the sheet, and the sheet arriving later
// changes nothing.
TEST_F(PageForgottenLinkTest, AForgottenLinksSheetLoadGoesAndItsSheetNoLongerApplies) {
  ASSERT_TRUE(slow_.Start({ServerScript().ReadRequest().Sleep(1500).Send(
      "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: " +
      std::to_string(sizeof kTallCss - 1) + "\r\n\r\n" + kTallCss)}))
      << slow_.Error();
  const std::string late_sheet = "http://127.0.0.1:" + std::to_string(slow_.Port()) + "/tall.css";
  auto page_with = [](const std::string& href) {
    return "<!DOCTYPE html><html><head><title>t</title><style>body { margin: 0 }"
           " #a { height: 300px }</style><link rel=stylesheet href=\"" +
           href + "\"></head><body><div id=a>a</div></body></html>";
  };
  ASSERT_TRUE(Serve({{"tall.css", kTallCss},
                     {"loaded.html", page_with("tall.css")},
                     {"loading.html", page_with(late_sheet)}}))
      << nginx_.Error();
  const struct {
    const char* path;
    bool sheet_arrives_first;
  } cases[] = {{"/loaded.html", true}, {"/loading.html", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    window_->SetViewSize(240, 200);
    OpenUrlOptions options;
    options.trusted = true;
    options.user_requested = true;
    ASSERT_EQ(manager_->OpenUrl(Url(c.path), UrlHandle(), options), STATUS_OK);
    const UrlHandle sheet = c.sheet_arrives_first ? Url("/tall.css") : Url(late_sheet);
    PageDocument* page = nullptr;
    if (c.sheet_arrives_first) {
      ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
      page = manager_->CurrentPage();
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(HeightAfterReflow(page), 900);
    } else {
      ASSERT_TRUE(PumpUntil([&] {
        page = manager_->CurrentPage();
        return page && page->IsParseEndDone() && !slow_.Arrivals().empty();
      }));
      ASSERT_EQ(sheet.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
    }
    ASSERT_FALSE(page->GetInlineUrlById(sheet.Record()).IsEmpty());
    MarkupNode* link = FirstLink(page);
    ASSERT_NE(link, nullptr);
    RemoveAndDelete(page, link);
    EXPECT_TRUE(page->GetInlineUrlById(sheet.Record()).IsEmpty());
    // Layout no longer waits for the sheet, nor does the page's load.
    EXPECT_FALSE(page->IsLayoutSuspended());
    EXPECT_EQ(HeightAfterReflow(page), 300);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    const int requests = SheetRequests();
    const size_t connections = Connections();
    PumpFor(c.sheet_arrives_first ? 300 : 1800);
    EXPECT_EQ(HeightAfterReflow(page), 300);
    EXPECT_TRUE(page->GetInlineUrlById(sheet.Record()).IsEmpty());
    EXPECT_EQ(SheetRequests(), requests);
    EXPECT_EQ(Connections(), connections);
  }
}

}  // namespace
