// The window's status line during a load: the loaders' progress kinds in
// the language file's texts, the waiting count, the text kept apart for
// scripts, and transfers starting and ending.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/messages/message_router.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/testing/pages_fixture.h"
#include "core/pages/testing/recorded_window.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/window_progress_hook.h"

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class WaitingConnections : public DeferredConnectionCounter {
 public:
  int32_t CountDeferred() override { return count; }
  int32_t count = 3;
};

class WindowStatusTest : public PagesFixture {
 protected:
  Status InstallMore() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return g_core.InstallModule(BrowserWindowListModule::SLOT, &module_);
  }
  void SetUp() override {
    PagesFixture::SetUp();
    if (HasFatalFailure()) return;
    std::ifstream file(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng", std::ios::binary);
    const std::string texts((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    OpenRecordedWindow(&list_, &host_, &control_, &window_);
    if (HasFatalFailure()) return;
    window_->SetConnectionCounter(&connections_);
  }
  void TearDown() override {
    CloseRecordedWindow(list_, &host_);
    PagesFixture::TearDown();
  }
  std::vector<std::string> Statuses() {
    std::vector<std::string> out;
    for (const std::u16string& s : control_->statuses) out.push_back(Narrow(s));
    return out;
  }
  std::vector<std::string> Transfers() {
    std::vector<std::string> out;
    for (const std::string& e : control_->events)
      if (e.rfind("transfer", 0) == 0 || e.rfind("link", 0) == 0) out.push_back(e);
    return out;
  }

  LanguageModule language_;
  BrowserWindowListModule module_;
  BrowserWindowList* list_ = nullptr;
  std::unique_ptr<RecordingWindowHost> host_;
  RecordingWindowControl* control_ = nullptr;
  BrowserWindow* window_ = nullptr;
  WaitingConnections connections_;
};

TEST_F(WindowStatusTest, ProgressKindsShowTheirTextsOncePerChange) {
  window_->SetProgressStatus(1, u"example.test");
  window_->SetProgressStatus(1, nullptr);          // the same kind without a text
  window_->SetProgressStatus(1, u"example.test");  // the same line
  window_->SetProgressStatus(4, u"example.test");
  window_->SetProgressStatus(3, u"%1 %2 100%");  // a loader's text is no format
  EXPECT_EQ(Statuses(),
            (std::vector<std::string>{"Looking up example.test",
                                      "Waiting for example.test (3 connections waiting)",
                                      "Connecting to %1 %2 100%"}));
  const std::u16string long_text(300, u'x');
  window_->SetProgressStatus(8, long_text.c_str());
  EXPECT_EQ(window_->GetProgressStatus().Length(), 200);
}

TEST_F(WindowStatusTest, TransfersStartAndEndOnceAndKindZeroClearsTheLine) {
  window_->SetProgressStatus(11, u"page.html");
  window_->SetProgressStatus(11, u"image.png");
  window_->SetProgressStatus(12, nullptr);
  window_->SetProgressStatus(12, nullptr);
  window_->SetProgressStatus(0, nullptr);
  EXPECT_EQ(Transfers(), (std::vector<std::string>{"transfer started", "link text cleared",
                                                   "transfer ended", "link text cleared"}));
  EXPECT_TRUE(window_->GetProgressStatus().IsEmpty());
}

TEST_F(WindowStatusTest, TheScriptsTextIsKeptApartFromTheLine) {
  window_->SetProgressStatus(9, u"page.html");
  window_->SetProgressStatus(14, nullptr);
  EXPECT_TRUE(window_->GetProgressStatus().IsEmpty());
  // While it holds its text the line stays as it is.
  window_->SetProgressStatus(14, nullptr);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"Loading page.html", ""}));
}

TEST_F(WindowStatusTest, TheHostHearsOfEachFallOfTheSecurityLevelAndOfResets) {
  struct Step {
    int32_t level;
    bool told;
    int32_t host_level;
    int32_t kept;
  };
  // A page shows the lowest level of its loads; 10 starts again, and the
  // host sees levels above 3 as 5.
  const Step steps[] = {{3, true, 3, 3},    {1, true, 1, 1}, {3, false, 0, 1},  {1, false, 0, 1},
                        {10, true, 5, 10},  {4, true, 5, 4}, {10, true, 5, 10}, {0, false, 0, 0},
                        {10, false, 0, 10}, {2, true, 2, 2}};
  for (const Step& step : steps) {
    const size_t before = control_->security.size();
    window_->SetSecurityState(step.level, 7, u"TLS 1.2");
    ASSERT_EQ(control_->security.size(), before + (step.told ? 1 : 0)) << step.level;
    if (step.told) {
      EXPECT_EQ(control_->security.back(), std::make_pair(step.host_level, 7)) << step.level;
    }
    EXPECT_EQ(window_->GetSecurityLevel(), step.kept) << step.level;
  }
  EXPECT_EQ(Narrow(std::u16string(window_->GetSecurityText().CStr())), "TLS 1.2");
  window_->SetSecurityState(0, 0, u"none");
  EXPECT_TRUE(window_->GetSecurityText().IsEmpty());
}

TEST_F(WindowStatusTest, TitlesAreTrimmedAndCutForTheHostAndToldOncePerChange) {
  ASSERT_EQ(window_->SetTitle(u"  \t "), STATUS_OK);
  ASSERT_EQ(window_->SetTitle(u" News "), STATUS_OK);
  ASSERT_EQ(window_->SetTitle(u"News"), STATUS_OK);        // the same title
  ASSERT_EQ(window_->SetTitle(u"News", true), STATUS_OK);  // forced
  const std::u16string long_title(130, u'a');
  ASSERT_EQ(window_->SetTitle(long_title, false, true), STATUS_OK);
  const std::u16string just_short(127, u'b');
  ASSERT_EQ(window_->SetTitle(just_short), STATUS_OK);
  ASSERT_EQ(control_->titles.size(), 5u);
  EXPECT_EQ(control_->titles[0], u"...");
  EXPECT_EQ(control_->titles[1], u"News");
  EXPECT_EQ(control_->titles[2], u"News");
  EXPECT_EQ(control_->titles[3], std::u16string(124, u'a') + u"...");
  EXPECT_EQ(control_->titles[4], just_short);
  // The window keeps the whole title.
  EXPECT_EQ(window_->GetTitle().Length(), 127);
  EXPECT_FALSE(window_->IsTitleFromUrl());
}

TEST_F(WindowStatusTest, TheStatusLineIsTheScriptsTextElseTheDefaultOne) {
  ASSERT_EQ(window_->SetDefaultStatusText(u"welcome"), STATUS_OK);
  ASSERT_EQ(window_->SetStatusText(u"busy"), STATUS_OK);
  ASSERT_EQ(window_->SetDefaultStatusText(u"welcome"), STATUS_OK);  // no change
  ASSERT_EQ(window_->SetStatusText(nullptr), STATUS_OK);
  // A new title takes the default text away.
  ASSERT_EQ(window_->SetTitle(u"Next page"), STATUS_OK);
  std::vector<std::string> lines;
  for (const std::u16string& line : control_->status_lines) lines.push_back(Narrow(line));
  EXPECT_EQ(lines, (std::vector<std::string>{"welcome", "busy", "welcome", ""}));
  // A link's text comes and goes over the line, which shows again.
  ASSERT_EQ(window_->SetStatusMessage(u"http://a.test/", 0, nullptr), STATUS_OK);
  ASSERT_EQ(window_->SetStatusMessage(nullptr, 0, nullptr), STATUS_OK);
  ASSERT_EQ(window_->SetStatusMessage(nullptr, 0, nullptr), STATUS_OK);
  EXPECT_EQ(control_->link_texts, (std::vector<std::u16string>{u"http://a.test/"}));
  EXPECT_EQ(Transfers(), (std::vector<std::string>{"link text cleared"}));
  EXPECT_EQ(control_->status_lines.size(), 5u);
}

// A link named with its anchor shows as "name#anchor", on the line and as
// the window list's status text, whose kind is the flag given.
TEST_F(WindowStatusTest, ALinksNameAndAnchorShowJoined) {
  const struct Case {
    const char16_t* name;
    const char16_t* anchor;
    int32_t flag;
    std::u16string shown;
  } cases[] = {
      {u"http://a.test/p", u"part", 1, u"http://a.test/p#part"},
      {u"http://a.test/p", nullptr, 2, u"http://a.test/p"},
      {nullptr, u"part", 0, u"#part"},
  };
  for (const Case& c : cases) {
    control_->link_texts.clear();
    ASSERT_EQ(window_->SetStatusMessageWithName(c.name, c.anchor, c.flag, nullptr), STATUS_OK);
    EXPECT_EQ(control_->link_texts, std::vector<std::u16string>{c.shown});
    int32_t value = -1;
    const uni_char* listed = list_->GetStatusText(&value);
    EXPECT_EQ(std::u16string(listed ? listed : u""), c.shown);
    EXPECT_EQ(list_->GetStatusKind(), c.flag);
  }
}

TEST_F(WindowStatusTest, BrowsingWindowsShowBusyPointersWhileLoadingAndThePagesOwnAfter) {
  window_->SetCursorLoadState(0);
  EXPECT_EQ(window_->GetCurrentCursor(), 14) << "a new page loads";
  window_->SetCursorLoadState(1);
  EXPECT_EQ(window_->GetCurrentCursor(), 18) << "loading with a page shown";
  window_->SetCursor(5, true);
  EXPECT_EQ(window_->GetCurrentCursor(), 18) << "the page's pointer waits for the load";
  window_->SetCursorLoadState(2);
  EXPECT_EQ(window_->GetCurrentCursor(), 5) << "idle: the page's own pointer";
  EXPECT_EQ(window_->GetCursorForStateIgnoringExplicit(), 2);
  window_->ResetExplicitCursor();
  EXPECT_EQ(window_->GetCurrentCursor(), 2);
}

TEST_F(WindowStatusTest, LoadersReportsReachTheWindowWhoseManagerListensOnTheRouter) {
  NavigationManager* manager = window_->GetNavigationManager();
  ASSERT_NE(manager, nullptr);
  if (!manager->GetMessageRouter()) {
    ASSERT_EQ(manager->CreateMessageRouter(), STATUS_OK);
  }
  window_->SetExpectedTransferSize(4000);
  WindowProgressHook hook(list_);
  hook.ReportProgress(manager->GetMessageRouter(), nullptr, 11, 1000, u"file.zip");
  hook.ReportProgress(manager->GetMessageRouter(), nullptr, 13, 500, u"file.zip");
  hook.ReportProgress(manager->GetMessageRouter(), nullptr, 18, 0x102, u"");
  hook.ReportProgress(manager->GetMessageRouter(), nullptr, 9, 0, u"page.html");
  MessageRouter stranger;
  hook.ReportProgress(&stranger, nullptr, 18, 0, u"");
  hook.ReportProgress(&stranger, nullptr, 9, 0, u"other.html");
  EXPECT_EQ(control_->security, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
  EXPECT_EQ(Statuses().back(), "Loading page.html");
  EXPECT_EQ(window_->GetProgressInfo().bytes_received, 1500);
  EXPECT_EQ(Transfers().front(), "transfer started");
  // The transfer's first report waits for the transfer to show.
  ASSERT_FALSE(control_->progress.empty());
  EXPECT_EQ(control_->progress.front(), "0/0 1000/4000 transfer");
  EXPECT_EQ(WindowProgressHook::FindWindowByRouter(list_, &stranger), nullptr);
}

}  // namespace
