// A page laid out while its text still comes: an end tag that closes an
// element across others, met in the text that follows while layout is held
// back (as a blocking sheet holds it), leaves the box-less elements it
// closes inside a placeholder box at once, and the next layout gives the
// elements that show their own boxes.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/hooks/layout_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

class PageParsePlaceholdersTest : public WindowPagesFixture {
 protected:
  void TearDown() override {
    server_.Stop();
    WindowPagesFixture::TearDown();
  }

  ScriptedServer server_;
};

bool IsPlaceholder(const MarkupNode* element) {
  const LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  return box && box->IsPlaceholder();
}

TEST_F(PageParsePlaceholdersTest, AMisnestingInTextThatComesLaterAsksForPlaceholders) {
  // The hidden div and the i in it were laid out (without boxes) before
  // </b> comes; the u and s come with it and were never laid out.
  const std::string first =
      "<html><body><b id=b>1<div id=n style=\"display:none\"><p id=c>x</p><i id=i>2";
  const std::string rest = "</b>3</i></div><b id=v>5<u id=u>6<s id=s>7</b>8</s></u>9</body></html>";
  ASSERT_TRUE(
      server_.Start({ServerScript()
                         .ReadRequest()
                         .Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                               "Content-Length: " +
                               std::to_string(first.size() + rest.size()) + "\r\n\r\n" + first)
                         .Sleep(600)
                         .Send(rest)}))
      << server_.Error();
  window_->SetViewSize(240, 200);
  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  const UrlHandle url = Url("http://127.0.0.1:" + std::to_string(server_.Port()) + "/page.html");
  ASSERT_EQ(manager_->OpenUrl(url, UrlHandle(), options), STATUS_OK);
  // Laid out as soon as the first part is parsed.
  PageDocument* page = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    page = manager_->CurrentPage();
    if (!page || !ById(page, u"i") || ById(page, u"v")) return false;
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    return ById(page, u"b")->GetLayoutBox() != nullptr;
  }));
  EXPECT_EQ(ById(page, u"i")->GetLayoutBox(), nullptr);
  EXPECT_EQ(ById(page, u"n")->GetLayoutBox(), nullptr);
  page->SuspendLayout();
  ASSERT_TRUE(PumpUntil([&] { return ById(page, u"s") && page->IsParseEndDone(); }));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as the end tag is parsed" : "after the next layouts");
    for (const char16_t* id : {u"n", u"i"}) EXPECT_TRUE(IsPlaceholder(ById(page, id)));
    EXPECT_FALSE(IsPlaceholder(ById(page, u"b")));
    EXPECT_NE(ById(page, u"b")->GetLayoutBox(), nullptr);
    EXPECT_EQ(ById(page, u"c")->GetLayoutBox(), nullptr);
    // The elements new with the end tag hold a placeholder until their
    // first layout gives them their own boxes.
    for (const char16_t* id : {u"v", u"u", u"s"}) {
      EXPECT_NE(ById(page, id)->GetLayoutBox(), nullptr);
      EXPECT_EQ(IsPlaceholder(ById(page, id)), pass == 0);
    }
    if (pass == 0) {
      page->ResumeLayout();
      ASSERT_EQ(page->Reflow(true, false, false), 0);
      ASSERT_EQ(page->Reflow(true, true, false), 0);
    }
  }
}

}  // namespace
