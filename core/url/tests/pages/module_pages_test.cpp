// The internal pages whose content other modules give: what each writes,
// that outside text is escaped, which pages run no script and which go
// only into the program's own URLs; and internal paths answered by files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/pages/feed_page.h"
#include "core/url/pages/generated_page.h"
#include "core/url/pages/internal_file_source.h"
#include "core/url/pages/internal_pages.h"
#include "core/url/pages/module_pages.h"
#include "core/url/testing/url_loader_double.h"
#include "core/url/testing/url_prefs_running.h"

namespace {

class ModulePagesTest : public UrlLoadFixture {
 protected:
  // Skips the two bytes of the byte order mark without checking them. A URL without data gives an
  // empty text, so a later search fails instead of reading past the end.
  std::u16string Page(const UrlHandle& url) {
    const std::string bytes = Data(url);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
  }
  // For failure messages only: it cuts each unit down to one char, so text beyond that range is
  // not kept.
  static std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
  // What the listing pages share: loaded, marked as generated, free of script elements and closed
  // properly. A fatal failure in here ends this helper and not the test that called it.
  void ExpectLoadedListing(const UrlHandle& url, const std::u16string& page) {
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_GENERATED), 1) << "a listing runs no script";
    EXPECT_EQ(page.find(u"<script"), std::u16string::npos);
    // Guards the next line, where a shorter page would make size minus 14 wrap round to a huge
    // position and substr throw.
    ASSERT_GE(page.size(), 14u);
    EXPECT_EQ(page.substr(page.size() - 14), u"</body></html>");
  }
};

// Answers from a plain list that the test fills before writing the page. An index outside the list
// gives false and leaves the output alone; entries are copied out, so the list stays as it was.
class HistoryDouble : public HistoryPageSource {
 public:
  int32_t VisitedCount() override { return static_cast<int32_t>(entries.size()); }
  bool VisitedAt(int32_t index, HistoryPageEntry* out) override {
    if (index < 0 || index >= VisitedCount()) return false;
    *out = entries[static_cast<size_t>(index)];
    return true;
  }
  std::vector<HistoryPageEntry> entries;
};

TEST_F(ModulePagesTest, TheHistoryPageLinksEachVisitWithItsTitleEscaped) {
  HistoryDouble history;
  // One entry for each rule. The first has markup in address and title. The second runs script,
  // with a leading space and mixed case that must not hide the scheme. The third has no title, so
  // its address becomes the link text and is not repeated in small print.
  history.entries = {
      {u"http://a.example/?x=1&y=<2>", u"T<i>tle & \"q\""},
      {u" JavaScript:alert(document.cookie)", u"<script>bad()</script>"},
      {u"http://b.example/'", u""},
  };
  const UrlHandle url = Url("nimbo:history");
  ASSERT_EQ(WriteHistoryPage(url, &history), STATUS_OK);
  const std::u16string page = Page(url);
  ExpectLoadedListing(url, page);
  EXPECT_NE(page.find(u"<title>History</title>"), std::u16string::npos);
  EXPECT_NE(page.find(u"<li><a href=\"http://a.example/?x=1&amp;y=&lt;2&gt;\">T&lt;i&gt;tle &amp; &quot;q&quot;</a> "
                      u"<small>http://a.example/?x=1&amp;y=&lt;2&gt;</small></li>"),
            std::u16string::npos)
      << Narrow(page);
  // An address that runs script is named, never linked.
  EXPECT_NE(page.find(u"<li>&lt;script&gt;bad()&lt;/script&gt; <small> JavaScript:"), std::u16string::npos);
  EXPECT_EQ(page.find(u"href=\" JavaScript"), std::u16string::npos);
  EXPECT_NE(page.find(u"<li><a href=\"http://b.example/&#39;\">http://b.example/&#39;</a></li>"), std::u16string::npos);

  const UrlHandle empty = Url("nimbo:history?none");
  // A null source is allowed and gives a complete page with an empty list.
  ASSERT_EQ(WriteHistoryPage(empty, nullptr), STATUS_OK);
  EXPECT_NE(Page(empty).find(u"<ul>\n</ul>"), std::u16string::npos);
}

TEST_F(ModulePagesTest, AHistoryPageShortOfMemoryFailsAsSuchAndIsWholeOtherwise) {
  HistoryDouble history;
  history.entries = {{u"http://a.example/", u"A & B"}};
  // Nothing but the page allocates inside the sweep.
  std::vector<std::pair<UrlHandle, Status>> written;
  // Room is taken before the sweep starts, since growing the vector inside it would allocate and
  // be counted as a failure of the page.
  written.reserve(2000);
  int n = 0;
  // The sweep runs the body again and again with allocations failing. The name is formatted into a
  // stack buffer to avoid allocating, and its number gives every run a fresh URL, because an
  // earlier one may already be finished.
  const uint64_t failures = SweepAllocationFailures([&] {
    char name[32];
    std::snprintf(name, sizeof name, "nimbo:history?%d", n++);
    UrlHandle url;
    // Making the URL can run out of memory too; such a run is not about the page and leaves no
    // record. The capacity test keeps emplace_back from ever growing the vector.
    if (service_.MakeUrlNarrow(&url, nullptr, name, false) != STATUS_OK || written.size() == written.capacity()) return;
    const Status status = WriteHistoryPage(url, &history);
    written.emplace_back(url, status);
  });
  EXPECT_GT(failures, 0u);
  ASSERT_FALSE(written.empty());
  // The last recorded run must have had all the memory it wanted, or the sweep would have stopped
  // short of a whole page.
  EXPECT_EQ(written.back().second, STATUS_OK);
  // Allows two outcomes and nothing between: a loaded page with its entry, or STATUS_NO_MEMORY and
  // a URL that is not loaded. A cut-off page reported as good would fail here.
  for (const auto& [url, status] : written) {
    if (status == STATUS_OK) {
      EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
      EXPECT_NE(Page(url).find(u">A &amp; B</a>"), std::u16string::npos);
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_NE(State(url), URL_LOAD_STATE_LOADED);
    }
  }
}

class PluginsDouble : public PluginPageSource {
 public:
  bool PluginAt(int32_t index, PluginPageEntry* out) override {
    // Only index 0 has a plug-in; false for a higher one marks the end of the list. The entry's
    // fields are file, name and description, while the page shows name, description and file.
    if (index > 0) return false;
    *out = {u"\\Windows\\np<x>.dll", u"Player & Co", u"<b>plays</b>"};
    return true;
  }
};

// Writes its own markup straight into the page it is given. The h2 tags must arrive unescaped,
// unlike the plug-in texts, which are data. The counter shows that the body is asked for exactly
// once.
class ActiveXDouble : public ActiveXPageBody {
 public:
  Status WritePage(GeneratedPage* page) override {
    ++calls;
    return page->Append(u"<h2>There are no known OLE objects</h2>\r\n");
  }
  int calls = 0;
};

TEST_F(ModulePagesTest, PluginAndActiveXPagesFrameWhatTheirModulesGive) {
  PluginsDouble plugins;
  const UrlHandle list = Url("nimbo:plugins");
  ASSERT_EQ(WritePluginsPage(list, &plugins), STATUS_OK);
  const std::u16string page = Page(list);
  ExpectLoadedListing(list, page);
  EXPECT_NE(page.find(u"<tr><td>Player &amp; Co</td><td>&lt;b&gt;plays&lt;/b&gt;</td><td>\\Windows\\np&lt;x&gt;.dll</td></tr>"),
            std::u16string::npos)
      << Narrow(page);

  ActiveXDouble body;
  const UrlHandle controls = Url("nimbo:activex");
  ASSERT_EQ(WriteActiveXPage(controls, &body), STATUS_OK);
  const std::u16string xhtml = Page(controls);
  ExpectLoadedListing(controls, xhtml);
  EXPECT_EQ(body.calls, 1);
  // rfind with position 0 looks at the start only, so this asks whether the page begins with the
  // XML declaration.
  EXPECT_EQ(xhtml.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", 0), 0u);
  EXPECT_NE(xhtml.find(u"<h1>ActiveX controls</h1>\n<h2>There are no known OLE objects</h2>\r\n</body></html>"),
            std::u16string::npos)
      << Narrow(xhtml);
}

class DebuggerDouble : public DebugPageSource {
 public:
  bool IsConnected() override { return connected; }
  bool connected = true;
};

TEST_F(ModulePagesTest, TheDebugPageGoesOnlyIntoTheProgramsOwnUrlAndShowsTheConnection) {
  DebuggerDouble debugger;
  // An ordinary web address must be refused before anything is loaded into it, for the debug page
  // and the configuration page alike.
  const UrlHandle web = Url("http://h.example/debug");
  EXPECT_EQ(WriteDebugPage(web, &debugger), STATUS_NOT_ALLOWED);
  EXPECT_NE(State(web), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(WriteConfigPage(web), STATUS_NOT_ALLOWED);

  for (bool connected : {true, false}) {
    debugger.connected = connected;
    // The query makes a second URL, since the first is already finished when the disconnected
    // state is tried.
    const UrlHandle url = Url(connected ? "nimbo:debug" : "nimbo:debug?again");
    ASSERT_EQ(WriteDebugPage(url, &debugger), STATUS_OK);
    const std::u16string page = Page(url);
    // Checks the state alone and not the whole listing helper, because this page is meant to call
    // nimbo.connect.
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_NO_SHARE), 1);
    EXPECT_NE(page.find(connected ? u">Connected</p>" : u">Not connected</p>"), std::u16string::npos);
    // Without preferences: the debugging proxy's defaults.
    EXPECT_NE(page.find(u"name=\"host\" value=\"127.0.0.1\""), std::u16string::npos) << Narrow(page);
    EXPECT_NE(page.find(u"name=\"port\" value=\"7001\""), std::u16string::npos);
    EXPECT_NE(page.find(u"nimbo.connect("), std::u16string::npos);
  }
}

TEST_F(ModulePagesTest, TheFeedPageLinksItsFilesAndNamesTheFeedItPreviews) {
  // Only two of the files are set. The others stay empty, and the page must leave out their links
  // instead of writing empty ones.
  FeedPageFiles files;
  ASSERT_EQ(files.style_sheet.Set(u"file:///styles/webfeed.css"), STATUS_OK);
  ASSERT_EQ(files.common_script.Set(u"file:///scripts/common.js"), STATUS_OK);
  // The feed id is written in decimal: 0x1234ABCD is 305397760 + 43981 = 305441741. Without a feed
  // the script gets Infinity.
  const struct {
    int64_t feed;
    std::u16string_view previewed;
  } cases[] = {{0x1234ABCD, u"feedsManager.previewedFeedId = 305441741;"},
               {FEED_PAGE_NO_FEED, u"feedsManager.previewedFeedId = Infinity;"}};
  int n = 0;
  for (const auto& c : cases) {
    const UrlHandle url = Url(("nimbo:feeds?" + std::to_string(n++)).c_str());
    GeneratedPage page(url, PAGE_FORM_XHTML_BASIC);
    ASSERT_EQ(WriteFeedPage(&page, files, c.feed), STATUS_OK);
    const std::u16string text = Page(url);
    EXPECT_EQ(State(url), URL_LOAD_STATE_LOADED);
    EXPECT_NE(text.find(c.previewed), std::u16string::npos) << Narrow(text);
    EXPECT_NE(text.find(u"<link rel=\"stylesheet\" href=\"file:///styles/webfeed.css\" />"), std::u16string::npos);
    EXPECT_NE(text.find(u"<script type=\"text/javascript\" src=\"file:///scripts/common.js\"></script>"),
              std::u16string::npos);
    EXPECT_EQ(text.find(u"substance.js"), std::u16string::npos) << "a file it has none of is not linked";
    // These ids and names must all be present in both cases. Two parts also fix an order: 1440 is
    // the last option of its list, and 10 is the first for maxEntries.
    for (std::u16string_view part :
         {u"id=\"feedEntries\"", u"id=\"feedEntry\"", u"id=\"smartGroup_preview\"", u"id=\"smartGroup_unviewed\"",
          u"id=\"smartGroup_flagged\"", u"name=\"feedName\"", u"name=\"moveToNewGroup\"", u"name=\"moveToGroup\"",
          u"<option value=\"1440\">1440</option></select>", u"name=\"maxEntries\"><option value=\"10\">",
          u"<option value=\"Infinity\">Infinity</option>", u"name=\"showImages\"", u"id=\"darkBox\"", u"id=\"strings\""}) {
      EXPECT_NE(text.find(part), std::u16string::npos) << Narrow(std::u16string(part));
    }
  }
}

class SourceDouble : public InternalFileSource {
 public:
  explicit SourceDouble(std::string_view name) noexcept : InternalFileSource(name) {}
  Status Open(const UrlHandle&, UniString* file) override { return file->Set(u"\\x"); }
};

// Reports its own end through a counter that belongs to the test, which can still be read when the
// link is gone.
class LinkDouble : public InternalFileSourceLink {
 public:
  explicit LinkDouble(int* gone) noexcept : gone_(gone) {}
  ~LinkDouble() override { ++*gone_; }

 private:
  int* gone_;
};

// Join is a plain function without an object of its own, so its counters and the answer it should
// give live here. The test sets them before installing it.
int g_joined = 0;
int g_links_gone = 0;
Status g_join_answer = STATUS_OK;
// Counts refused joins as well. A link is attached only when the answer is good, so a refused
// source has none to release.
Status Join(InternalFileSource* source) {
  ++g_joined;
  if (g_join_answer == STATUS_OK) source->Attach(MakeOwn<LinkDouble>(&g_links_gone));
  return g_join_answer;
}

TEST_F(ModulePagesTest, FileSourcesAreFoundByTheirPathAndJoinedToTheLoaderOnce) {
  g_joined = g_links_gone = 0;
  g_join_answer = STATUS_OK;
  SetInternalFileSourceJoiner(&Join);
  {
    SourceDouble image("style/image.css");
    SourceDouble twin("style/image.css");
    ASSERT_EQ(service_.RegisterInternalFileSource(&image), STATUS_OK);
    // Registering the same source again is accepted and does nothing more, while another source
    // with the same path is refused. The count of 1 after all three calls shows that neither the
    // repeat nor the twin was joined.
    ASSERT_EQ(service_.RegisterInternalFileSource(&image), STATUS_OK);
    EXPECT_EQ(service_.RegisterInternalFileSource(&twin), STATUS_NOT_ALLOWED);
    EXPECT_EQ(g_joined, 1);
    EXPECT_EQ(service_.FindInternalFileSource("style/image.css"), &image);
    // Paths match exactly: case counts, and the start of a registered path is not enough.
    EXPECT_EQ(service_.FindInternalFileSource("style/IMAGE.css"), nullptr);
    EXPECT_EQ(service_.FindInternalFileSource("style/"), nullptr);

    // When the join fails, its status is handed back and the source must not stay findable.
    g_join_answer = STATUS_NO_MEMORY;
    SourceDouble refused("refused.css");
    EXPECT_EQ(service_.RegisterInternalFileSource(&refused), STATUS_NO_MEMORY);
    EXPECT_EQ(service_.FindInternalFileSource("refused.css"), nullptr);
  }
  // A source that went takes its link along and is found no more.
  EXPECT_EQ(g_links_gone, 1);
  EXPECT_EQ(service_.FindInternalFileSource("style/image.css"), nullptr);
  SetInternalFileSourceJoiner(nullptr);
}

}  // namespace
