#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/messages/message_ids.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/host/home_url_check_listener.h"
#include "core/prefs/host/site_override_loader.h"
#include "core/prefs/host/site_patch_updater.h"
#include "host_prefs_fixture.h"

namespace {

class RecordingLog : public SiteOverrideLog {
 public:
  void Refused(const char* host, const char* entry, const char* reason) override {
    lines.push_back(std::string(host) + " " + entry + ": " + reason);
  }
  std::vector<std::string> lines;
};

struct DownloadedStart {
  std::string user_bytes;
  bool user_exists = false;
  std::string downloaded_bytes;
  bool downloaded_exists = false;
  std::unique_ptr<HostPrefsStart> start;
  RecordingLog log;

  DownloadedStart() {
    start = std::make_unique<HostPrefsStart>(&user_bytes, &user_exists);
    start->store.SetDownloadedFile(new SharedIniSource(&downloaded_bytes, &downloaded_exists));
    EXPECT_EQ(STATUS_OK, start->store.Load());
  }
};

constexpr const char* SITE_LIST =
    "[Compat.Example]\n"
    "User Agent|Spoof UserAgent ID=4\n"
    "User Prefs|Enable Cookies=0\n"
    "Proxy|HTTP server=evil.example:8080\n"
    "User Prefs|Browser CSS File=../../secure/kiva.dat\n"
    "[words.example]\n"
    "User Agent|Spoof UserAgent ID=banana\n"
    "[bad host]\n"
    "User Agent|Spoof UserAgent ID=2\n";

TEST(SiteOverrideLoaderTest, OnlyHarmlessKeysApplyAndTheRestIsLogged) {
  DownloadedStart d;
  SiteOverrideLoader loader(&d.start->store, &d.log);
  Status accepted = loader.Apply(SITE_LIST, -1);
  ASSERT_EQ(Status(1), accepted);
  EXPECT_TRUE(loader.IsPending());
  HostPrefGroup& network = d.start->network;
  bool overridden = false;
  EXPECT_EQ(4, network.GetInt(NET_SPOOF_ID, u"compat.example", &overridden));
  EXPECT_TRUE(overridden);
  EXPECT_EQ(3, network.GetInt(NET_ENABLE_COOKIES, u"compat.example", &overridden));
  EXPECT_FALSE(overridden);
  EXPECT_EQ(5u, d.log.lines.size());
  EXPECT_EQ("Compat.Example User Prefs|Enable Cookies: not a preference a site list may set", d.log.lines[0]);
  EXPECT_EQ("bad host User Agent|Spoof UserAgent ID: not a host name", d.log.lines.back());

  // The user's own value wins over the list's.
  ASSERT_EQ(STATUS_OK, network.OverrideInt(u"compat.example", NET_SPOOF_ID, 2));
  EXPECT_EQ(2, network.GetInt(NET_SPOOF_ID, u"compat.example", nullptr));

  ASSERT_EQ(STATUS_OK, loader.CommitStep());
  EXPECT_FALSE(loader.IsPending());
  EXPECT_NE(std::string::npos, d.downloaded_bytes.find("User Agent|Spoof UserAgent ID=4"));
  EXPECT_EQ(std::string::npos, d.downloaded_bytes.find("Proxy"));
  EXPECT_EQ(std::string::npos, d.downloaded_bytes.find("Enable Cookies"));

  // A new list replaces the old one whole.
  ASSERT_EQ(Status(1), loader.Apply("[other.example]\nUser Prefs|CompatMode Override=2\n", -1));
  const IniSection* old = d.start->store.DownloadedFile()->GetLayerSection(IniFile::LAYER_USER, "compat.example");
  EXPECT_EQ(0, old ? old->EntryCount() : 0);
  EXPECT_EQ(2, network.GetInt(NET_SPOOF_ID, u"compat.example", nullptr));
}

// Only a shortage of memory or disk space is retried at the next step; any
// other failed commit drops the pending list.
TEST(SiteOverrideLoaderTest, PendingFlagStaysSetOnlyWhenMemoryOrDiskRanShort) {
  struct Case {
    Status failure;
    bool retried;
  };
  const Case cases[] = {
      {STATUS_NO_MEMORY, true},     {STATUS_DISK_FULL, true},          {STATUS_LOW_MEMORY, true},
      {STATUS_ERROR, false},        {STATUS_NOT_ALLOWED, false},       {STATUS_FILE_NOT_FOUND, false},
      {STATUS_OUT_OF_RANGE, false}, {STATUS_NOT_SUPPORTED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.Value());
    DownloadedStart d;
    SiteOverrideLoader loader(&d.start->store, &d.log);
    ASSERT_EQ(1, loader.Apply("[a.example]\nUser Agent|Spoof UserAgent ID=3\n", -1).Value());
    SharedIniSource::fail_status_ = c.failure;
    SharedIniSource::fail_ = true;
    EXPECT_EQ(c.failure, loader.CommitStep());
    EXPECT_EQ(c.retried, loader.IsPending());
    EXPECT_EQ(std::string::npos, d.downloaded_bytes.find("[a.example]"));
    SharedIniSource::fail_ = false;
    SharedIniSource::fail_status_ = STATUS_DISK_FULL;
    EXPECT_EQ(STATUS_OK, loader.CommitStep());
    EXPECT_FALSE(loader.IsPending());
    EXPECT_EQ(c.retried, d.downloaded_bytes.find("[a.example]") != std::string::npos);
    // The next list is pending again, whatever became of the last one.
    ASSERT_EQ(1, loader.Apply("[b.example]\nUser Agent|Spoof UserAgent ID=2\n", -1).Value());
    EXPECT_EQ(STATUS_OK, loader.CommitStep());
    EXPECT_NE(std::string::npos, d.downloaded_bytes.find("[b.example]"));
  }
}

class CountingChecker : public HomeUrlChecker {
 public:
  Status CheckHomeUrl() override {
    ++runs;
    return result;
  }
  int runs = 0;
  Status result = STATUS_OK;
};

class HomeUrlCheckTest : public CoreFixture {};

TEST_F(HomeUrlCheckTest, RunsOnceThenDeletesItselfAndClearsItsHolder) {
  ASSERT_EQ(STATUS_OK, InitCore());
  CountingChecker checker;
  checker.result = STATUS_NO_MEMORY;
  HomeUrlCheckListener* holder = nullptr;
  ASSERT_EQ(STATUS_OK, RecoveryFrame::Run([&] { HomeUrlCheckListener::CreateOrRaise(g_core.MainRouter(), &checker, &holder); }));
  ASSERT_NE(nullptr, holder);
  RunDue();
  EXPECT_EQ(1, checker.runs);
  EXPECT_EQ(nullptr, holder);
  // Gone: a second message finds no one.
  EXPECT_EQ(0, g_core.MainRouter()->Post(MSG_HOME_URL_CHECK, 0, 0));
}

class Fetcher : public SitePatchFetcher {
 public:
  Status StartFetch() override {
    ++starts;
    return STATUS_OK;
  }
  int starts = 0;
};

class Listener : public SitePatchUpdateListener {
 public:
  explicit Listener(std::vector<int>* events) : events_(events) {}
  ~Listener() override { events_->push_back(-100); }
  void UpdateCheckStarted() override { events_->push_back(1); }
  void UpdateCheckFinished(Status status) override { events_->push_back(status.Value()); }

 private:
  std::vector<int>* events_;
};

class SitePatchUpdaterTest : public CoreFixture {};

TEST_F(SitePatchUpdaterTest, ChecksEveryIntervalWhileOnAndReplacesItsListener) {
  ASSERT_EQ(STATUS_OK, InitCore());
  std::vector<int> events;
  Fetcher fetcher;
  {
    SitePatchUpdater updater(1, 20, &fetcher);
    updater.SetListener(new Listener(&events));
    updater.SetListener(new Listener(&events));
    EXPECT_EQ(std::vector<int>{-100}, events);
    ASSERT_EQ(STATUS_OK, updater.SetCheckFlag(true));
    EXPECT_TRUE(updater.IsTimerRunning());
    clock_.Advance(SitePatchUpdater::CHECK_INTERVAL_MS - 1);
    RunDue();
    EXPECT_EQ(0, fetcher.starts);
    clock_.Advance(1);
    RunDue();
    EXPECT_EQ(1, fetcher.starts);
    EXPECT_EQ(STATUS_OK, updater.CheckNow());  // one at a time
    EXPECT_EQ(1, fetcher.starts);
    updater.FetchFinished(STATUS_OK);
    EXPECT_TRUE(updater.IsTimerRunning());
    ASSERT_EQ(STATUS_OK, updater.SetCheckFlag(false));
    EXPECT_FALSE(updater.IsTimerRunning());
  }
  EXPECT_EQ((std::vector<int>{-100, 1, 0, -100}), events);
  SitePatchUpdater without(1, 20);
  EXPECT_EQ(STATUS_NOT_SUPPORTED, without.CheckNow());
}

}  // namespace
