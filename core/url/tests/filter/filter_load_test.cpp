// "urlfilter.ini" read by the URL module from the profile folder, and the
// loads it blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/core_fixture.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"

namespace {

// A global, because the maker is installed as a plain function and has no object in which to keep
// a count.
int g_loaders_asked = 0;

// Counts the loaders asked for and makes none: such a load fails with
// NETERR_NO_MEMORY, so a load that got that far is told apart.
Own<UrlLoader> CountingMaker(UrlResource*, MessageRouter*, const UrlHandle&) {
  ++g_loaders_asked;
  return nullptr;
}

// Keeps the second parameter of each message it receives, in order of arrival; for load errors the
// test reads it as the error code.
class Errors : public MessageListener {
 public:
  void HandleMessage(MessageId, MessageParam, MessageParam second) override { codes.push_back(static_cast<int>(second)); }
  std::vector<int> codes;
};

class FilterLoadTest : public CoreFixture, public DeviceFolder {
 protected:
  // The folder and the file are put in place before InitCore, so the filter text is there when the
  // URL module starts. The counting maker replaces the HTTP loader after that, and before a test
  // starts any load.
  void SetUp() override {
    CoreFixture::SetUp();
    DeviceFolder::SetUp();
    resolver_.folders[UrlFilter::FOLDER_ID] = u"\\Profile\\";
    PutFile(u"\\Profile\\urlfilter.ini",
            "[exclude]\n1=http://ads.example.com/*\n2=*tracker*\n[include]\n1=http://ads.example.com/ok/*\n");
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    SetUrlLoaderMaker(URL_TYPE_HTTP, &CountingMaker);
    ASSERT_EQ(router_.Subscribe(&errors_, MSG_URL_LOAD_ERROR, 0), STATUS_OK);
  }
  // Takes the maker back first, since it is set outside the fixture and would otherwise stay for
  // later tests. The modules go before the folder and the core they were started on. The check of
  // Core::Exists covers a SetUp that stopped early.
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    if (Core::Exists()) g_core.DestroyModules();
    DeviceFolder::TearDown();
    CoreFixture::TearDown();
  }

  ConsoleModule console_;
  UrlModule urls_;
  MessageRouter router_;
  Errors errors_;
};

TEST_F(FilterLoadTest, ABlockedLoadFailsWithItsOwnCodeAndIsNamedOnTheConsole) {
  ASSERT_NE(urls_.Filter(), nullptr);
  EXPECT_EQ(urls_.Filter()->ExcludeCount(), 2);
  const struct {
    const char* url;
    int code;
    // A blocked URL must be refused before a loader is asked for, hence 0. The "ok/page.html" row
    // matches an exclude pattern as well, but the include pattern lets it through to the maker.
    int loaders;
  } cases[] = {
      {"http://ads.example.com/banner.gif", NETERR_BLOCKED_BY_FILTER, 0},
      {"http://user:pw@www.example.com/tracker.js#x", NETERR_BLOCKED_BY_FILTER, 0},
      {"http://ads.example.com/ok/page.html", NETERR_NO_MEMORY, 1},
      {"http://www.example.com/page.html", NETERR_NO_MEMORY, 1},
  };
  for (const auto& c : cases) {
    g_loaders_asked = 0;
    errors_.codes.clear();
    UrlHandle url;
    ASSERT_EQ(urls_.Facade()->GetUrlNarrow(&url, c.url), STATUS_OK);
    // Remembers the newest console entry, so that the difference below counts just what this load
    // wrote.
    const uint32_t mark = GetCoreConsole()->Newest();
    int started = 0;
    // Starting succeeds even for a blocked URL. The failure arrives as a message, which is why the
    // codes are checked after RunDue.
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    RunDue();
    // Compares the whole list, so an error reported twice fails as surely as a missing one.
    EXPECT_EQ(errors_.codes, std::vector<int>{c.code}) << c.url;
    EXPECT_EQ(g_loaders_asked, c.loaders) << c.url;
    const bool blocked = c.code == NETERR_BLOCKED_BY_FILTER;
    ASSERT_EQ(GetCoreConsole()->Newest() - mark, blocked ? 1u : 0u) << c.url;
    if (blocked) {
      const ConsoleEntry* entry = GetCoreConsole()->GetEntry(GetCoreConsole()->Newest());
      ASSERT_NE(entry, nullptr);
      // The second URL carries "user:pw", and the password must not show up in the address on the
      // console.
      EXPECT_EQ(std::u16string(entry->url.CStr()).find(u"pw"), std::u16string::npos);
    }
  }
}

}  // namespace
