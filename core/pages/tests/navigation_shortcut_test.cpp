// A downloaded Internet shortcut opens the address it holds as a link of
// its own page would, never what that page could not open; nginx serves
// the shortcuts.
#include <gtest/gtest.h>

#include <string>

#include "core/pages/testing/window_pages_fixture.h"
#include "core/url/resource/url_attributes.h"

namespace {

using nimbo_testing::NginxPeer;

// Each page's title matches its file name, so Title() and ShownPath() tell separately which page
// the window shows.
std::string Page(const std::string& title) {
  return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><p>" + title +
         "</p></body></html>";
}

class NavigationShortcutTest : public WindowPagesFixture {
 protected:
  std::string Title() {
    // Narrows each unit to one char, which suits the plain ASCII titles served here; no title
    // gives an empty string.
    const uni_char* title = window_->GetTitle().CStr();
    return title ? std::string(title, title + std::char_traits<uni_char>::length(title)) : "";
  }
  std::string ShownPath() {
    PageDocument* page = manager_->CurrentPage();
    if (!page) return "<none>";
    ByteString path;
    page->GetUrl().GetStringAttribute(URL_STR_PATH_QUERY, &path);
    return path.CStr() ? path.CStr() : "";
  }
};

TEST_F(NavigationShortcutTest,
       AShortcutOpensItsAddressWithItselfAsReferrerAndNothingItsPageCouldNot) {
  NginxPeer::Options options;
  // The empty types block drops nginx's mapping by extension, so default_type decides the type of
  // every .url file.
  options.server_directives =
      "location ~ \\.url$ { types { } default_type application/internet-shortcut; }";
  options.files = {
      {"start.html", Page("start")},
      {"target.html", Page("target")},
      {"near.url", "[InternetShortcut]\r\nURL=target.html\r\n"},
      {"file.url", "[InternetShortcut]\r\nURL=file:///etc/hosts\r\n"},
      {"script.url", "[InternetShortcut]\r\nURL=javascript:document.title='run'\r\n"},
      {"other.url", "[Other]\r\nURL=target.html\r\n"},
      {"empty.url", "[InternetShortcut]\r\nURL=\r\n"},
  };
  ASSERT_TRUE(StartNginx(options)) << nginx_.Error();
  ASSERT_NE(KeptDiskCache(), nullptr);
  // Only near.url names something its page could open, by a relative address. The others fail
  // differently: a local file, a script, an address under another section, and an address left
  // empty.
  const struct {
    const char* shortcut;
    const char* shown;
  } cases[] = {
      {"/near.url", "/target.html"},
      // A web page's link cannot reach local files, nor can its shortcut.
      {"/file.url", "/start.html"},
      {"/script.url", "/start.html"},
      {"/other.url", "/start.html"},
      {"/empty.url", "/start.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortcut);
    Open("/start.html");
    PageDocument* start = manager_->CurrentPage();
    ASSERT_NE(start, nullptr);
    const int32_t entries = manager_->GetEntryCount();
    OpenUrlOptions click;
    click.from_user_action = true;
    click.origin = start->GetUrl();
    const UrlHandle shortcut = Url(c.shortcut);
    ASSERT_EQ(manager_->OpenUrl(shortcut, start->GetUrl(), click), STATUS_OK);
    // A shortcut can lead to a second load, so the wait also asks that the window has stopped
    // loading.
    ASSERT_TRUE(PumpUntil([&] { return Settled() && !window_->IsLoading(); }));
    EXPECT_EQ(ShownPath(), c.shown);
    // script.url would set the title to "run", so the title "start" also shows that the script did
    // not run.
    EXPECT_EQ(Title(), std::string(c.shown) == "/target.html" ? "target" : "start");
    if (std::string(c.shown) == "/target.html") {
      // Two addresses were fetched but one entry is added: the shortcut gets none of its own. The
      // referrer is the shortcut, although the click passed the start page.
      EXPECT_EQ(manager_->GetEntryCount(), entries + 1);
      EXPECT_EQ(manager_->GetReferrer().Record(), shortcut.Record());
    } else {
      // The same document object must remain, so a reload of the start page would fail here too.
      EXPECT_EQ(manager_->CurrentPage(), start);
      EXPECT_EQ(manager_->GetEntryCount(), entries);
    }
  }
  nginx_.Stop();
}

}  // namespace
