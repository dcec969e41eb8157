// Stopping a load in a window: before the new page's headers the page
// shown before stays, with its tree; once the new page is shown it keeps
// what arrived, parsed to the end, so it is never left without a tree.
#include <gtest/gtest.h>

#include <string>

#include "core/doctree/nodes/markup_node.h"
#include "core/pages/testing/window_pages_fixture.h"
#include "testing/scripted_server.h"

namespace {

using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

class PageStopTest : public WindowPagesFixture {
 protected:
  std::string TextOf(const std::u16string& id) {
    MarkupNode* element = ById(manager_->CurrentPage(), id);
    if (!element) return "<none>";
    uni_char buffer[64] = {};
    element->GetTextContentInto(buffer, 64);
    const std::u16string wide(buffer);
    return std::string(wide.begin(), wide.end());
  }
  std::string ShownPath() {
    PageDocument* page = manager_->CurrentPage();
    if (!page) return "<none>";
    ByteString path;
    page->GetUrl().GetStringAttribute(URL_STR_PATH_QUERY, &path);
    return path.CStr() ? path.CStr() : "";
  }
};

// The served page's first bytes, then nothing until the client goes.
const std::string HEADERS =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4000\r\n\r\n";

TEST_F(PageStopTest, AStoppedLoadLeavesTheOldPageOrTheNewOneWhole) {
  ASSERT_TRUE(Serve({{"/old.html", "<p id=t>old page</p>"}}));
  const struct {
    const char* name;
    std::string sent;
    const char* shown;  // the path shown after the stop
    const char* text;   // the text of the element with id t
  } cases[] = {
      {"during the status line", "HTTP/1.1 20", "/old.html", "old page"},
      {"during the headers", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConte", "/old.html",
       "old page"},
      {"after the headers", HEADERS, "/new.html", "<none>"},
      {"during the first bytes", HEADERS + "<title>n</title><p id=t>new pa", "/new.html", "new pa"},
      {"inside a tag", HEADERS + "<p id=t>new page</p><div cla", "/new.html", "new page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("/old.html");
    ASSERT_EQ(TextOf(u"t"), "old page");
    ScriptedServer server;
    ASSERT_TRUE(server.Start({ServerScript().ReadRequest().Send(c.sent).Stall()}))
        << server.Error();
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port()) + "/new.html";
    PageDocument* old_page = manager_->CurrentPage();
    OpenUrlOptions options;
    options.trusted = true;
    options.user_requested = true;
    ASSERT_EQ(manager_->OpenUrl(Url(address), UrlHandle(), options), STATUS_OK);
    // Until the server has sent its part.
    ASSERT_TRUE(PumpUntil([&] {
      for (const auto& arrival : server.Arrivals())
        if (arrival.sent) return true;
      return false;
    }));
    // What was sent has reached the window, and its messages are handled.
    const size_t body = c.sent.size() > HEADERS.size() ? c.sent.size() - HEADERS.size() : 0;
    const UrlHandle url = Url(address);
    ASSERT_TRUE(PumpUntil([&] { return url.GetContentLoaded() >= body; }));
    int rounds = 0;
    ASSERT_TRUE(PumpUntil([&] { return ++rounds > 20; }));
    window_->StopLoading();
    ASSERT_TRUE(PumpUntil([&] { return Settled(); }));
    EXPECT_FALSE(window_->IsLoading());
    EXPECT_EQ(ShownPath(), c.shown);
    PageDocument* page = manager_->CurrentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page == old_page, std::string(c.shown) == "/old.html");
    // Whole: a root with a body, laid out.
    ASSERT_NE(page->GetRootElement(), nullptr);
    EXPECT_EQ(TextOf(u"t"), c.text);
    EXPECT_EQ(page->Reflow(true, false, false), 0);
    server.Stop();
  }
}

}  // namespace
