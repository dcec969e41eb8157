// Each failing allocation in turn, for the builders and tables that had no
// sweep: the answer is STATUS_NO_MEMORY and the object keeps a consistent
// state; the leak check of the test build proves nothing is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/folder_table_resolver.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/site_patch_updater.h"
#include "core/prefs/ua/accept_language.h"
#include "core/prefs/ua/user_agent_builder.h"
#include "host_prefs_fixture.h"

namespace {

std::string Narrow(const uni_char* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

// Compares without allocating, so a check inside a sweep cannot meet the
// failing allocation itself.
bool Is(const uni_char* text, const char* expected) {
  for (; *text && *expected; ++text, ++expected)
    if (*text != static_cast<unsigned char>(*expected)) return false;
  return *text == 0 && *expected == 0;
}

TEST(AcceptLanguageSweepTest, FailureKeepsTheOldValue) {
  struct Case {
    const uni_char* languages;
    const char* expected;
  } cases[] = {
      {u"de_DE, de", "de-DE,de;q=0.9,en;q=0.8"},
      {u"en_GB", "en-GB"},
      {u"", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    uint64_t failures = SweepAllocationFailures([&] {
      UniString out;
      if (out.Set(u"old").IsError()) return;
      Status status = ComposeAcceptLanguage(c.languages, &out);
      if (status.IsOk()) {
        EXPECT_TRUE(Is(out.CStr(), c.expected)) << Narrow(out.CStr());
      } else {
        EXPECT_EQ(STATUS_NO_MEMORY, status);
        EXPECT_TRUE(Is(out.CStr(), "old")) << Narrow(out.CStr());
      }
    });
    EXPECT_GT(failures, 1u);
  }
}

TEST(UserAgentSweepTest, ComposeNeverAllocates) {
  std::string bytes;
  bool exists = false;
  HostPrefsStart start(&bytes, &exists);
  ASSERT_EQ(STATUS_OK, start.network.WriteString(NET_PHONE_SOFTWARE, u"Phone/1.0"));
  ASSERT_EQ(STATUS_OK, start.network.OverrideInt(u"own.example", NET_SPOOF_ID, UA_IDENTITY_AS_FIRST));
  UserAgentBuilder builder(&start.network, nullptr);
  const uni_char* hosts[] = {nullptr, u"own.example", u"OWN.Example.", u"plain.example", u"bad host"};
  std::vector<std::string> expected;
  for (const uni_char* host : hosts) {
    char text[256];
    builder.ComposeForHost(text, sizeof(text), host, 0);
    expected.push_back(text);
  }
  uint64_t failures = SweepAllocationFailures([&] {
    for (size_t i = 0; i < std::size(hosts); ++i) {
      char text[256];
      builder.ComposeForHost(text, sizeof(text), hosts[i], 0);
      EXPECT_EQ(expected[i], text);
    }
  });
  EXPECT_EQ(0u, failures);
}

// Every path is either the one before or the one wanted, and every set
// path ends with a backslash.
void ExpectEachPathOldOrNew(const FolderTable& table, const FolderTable& before, const FolderTable& wanted) {
  for (int32_t id = 0; id < FOLDER_COUNT; ++id) {
    const uni_char* path = table.GetPath(id);
    EXPECT_TRUE(UniStrEquals(path, before.GetPath(id)) || UniStrEquals(path, wanted.GetPath(id)))
        << id << " " << Narrow(path);
    size_t length = UniStrLen(path);
    if (length > 0) {
      EXPECT_EQ(u'\\', path[length - 1]) << id;
    }
  }
}

TEST(FolderTableSweepTest, SettersAnswerNoMemoryAndKeepEveryPathWhole) {
  FolderTable before, wanted;
  ASSERT_EQ(STATUS_OK, before.SetDefaults(u"\\Old"));
  ASSERT_EQ(STATUS_OK, wanted.SetDefaults(u"\\New"));
  const uni_char* record[FOLDER_COUNT] = {};
  record[3] = u"\\Record";
  record[25] = u"\\Storage Card\\";

  uint64_t failures = SweepAllocationFailures([&] {
    FolderTable table;
    if (table.SetDefaults(u"\\Old").IsError()) return;
    Status status = table.SetDefaults(u"\\New");
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
    }
    ExpectEachPathOldOrNew(table, status.IsOk() ? wanted : before, wanted);
  });
  EXPECT_GT(failures, 20u);

  FolderTable from_record;
  ASSERT_EQ(STATUS_OK, from_record.SetFrom(record, FOLDER_COUNT));
  failures = SweepAllocationFailures([&] {
    FolderTable table;
    if (table.SetDefaults(u"\\Old").IsError()) return;
    Status status = table.SetFrom(record, FOLDER_COUNT);
    if (status.IsError()) {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
    }
    ExpectEachPathOldOrNew(table, status.IsOk() ? from_record : before, from_record);
  });
  EXPECT_GT(failures, 1u);

  failures = SweepAllocationFailures([&] {
    FolderTable table;
    if (table.SetPath(FOLDER_DOWNLOAD, u"\\Old").IsError()) return;
    Status status = table.SetPath(FOLDER_DOWNLOAD, u"\\My Documents");
    if (status.IsOk()) {
      EXPECT_TRUE(Is(table.GetPath(FOLDER_DOWNLOAD), "\\My Documents\\")) << Narrow(table.GetPath(FOLDER_DOWNLOAD));
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      EXPECT_TRUE(Is(table.GetPath(FOLDER_DOWNLOAD), "\\Old\\")) << Narrow(table.GetPath(FOLDER_DOWNLOAD));
    }
  });
  EXPECT_GT(failures, 0u);
}

TEST(FolderTableSweepTest, LookUpsAnswerNoMemory) {
  FolderTable table;
  ASSERT_EQ(STATUS_OK, table.SetDefaults(u"\\Profile"));
  FolderTableResolver resolver(&table);
  uint64_t failures = SweepAllocationFailures([&] {
    UniString path;
    Status status = table.MakePath(FOLDER_CACHE, u"index.dat", &path);
    if (status.IsOk()) {
      EXPECT_TRUE(Is(path.CStr(), "\\Profile\\cache\\index.dat")) << Narrow(path.CStr());
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
    }
    UniString folder;
    status = resolver.GetFolderPath(FOLDER_SKINS, &folder);
    if (status.IsOk()) {
      EXPECT_TRUE(Is(folder.CStr(), "\\Profile\\skin\\")) << Narrow(folder.CStr());
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
    }
    // A folder that is not set is told without a copy.
    EXPECT_EQ(STATUS_FILE_NOT_FOUND, resolver.GetFolderPath(FOLDER_DOWNLOAD, &folder));
  });
  EXPECT_GT(failures, 1u);
}

TEST(HostNameSweepTest, NormalisingAnswersNoMemoryAndKeepsTheOldKey) {
  struct Case {
    const uni_char* host;
    const char* key;  // null: refused
  } cases[] = {
      {u"WWW.Example.COM.:443", "www.example.com:443"},
      {u"a", "a"},
      {u"example.com:0", nullptr},
      {u"bad host", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.host));
    uint64_t failures = SweepAllocationFailures([&] {
      UniString key;
      if (key.Set(u"old").IsError()) return;
      Status status = NormaliseHostKey(c.host, &key);
      if (!c.key) {
        EXPECT_EQ(STATUS_BAD_FORMAT, status);
      } else if (status.IsOk()) {
        EXPECT_TRUE(Is(key.CStr(), c.key)) << Narrow(key.CStr());
        EXPECT_TRUE(IsNormalisedHostKey(key.CStr()));
        EXPECT_TRUE(HostKeyMatches(key.CStr(), c.host));
      } else {
        EXPECT_EQ(STATUS_NO_MEMORY, status);
        EXPECT_TRUE(Is(key.CStr(), "old")) << Narrow(key.CStr());
      }
    });
    // A refused host is told before any copy is made: only the old key
    // of the test itself is allocated.
    if (!c.key) {
      EXPECT_EQ(1u, failures);
    }
  }
}

// A fetcher whose start needs memory, as a transfer's request does.
class AllocatingFetcher : public SitePatchFetcher {
 public:
  Status StartFetch() override {
    ByteString request;
    RETURN_IF_ERROR(request.Set("GET /site_patch.js"));
    ++starts;
    return STATUS_OK;
  }
  int starts = 0;
};

struct Events {
  int started = 0;
  int finished = 0;
};

class EventListener : public SitePatchUpdateListener {
 public:
  explicit EventListener(Events* events) : events_(events) {}
  void UpdateCheckStarted() override { ++events_->started; }
  void UpdateCheckFinished(Status) override { ++events_->finished; }

 private:
  Events* events_;
};

class SitePatchUpdaterSweepTest : public CoreFixture {};

TEST_F(SitePatchUpdaterSweepTest, AFetchThatCannotStartLeavesNoCheckRunning) {
  ASSERT_EQ(STATUS_OK, InitCore());
  Events events;
  AllocatingFetcher fetcher;
  SitePatchUpdater updater(1, 20, &fetcher);
  updater.SetListener(new EventListener(&events));

  uint64_t failures = SweepAllocationFailures([&] {
    events = Events();
    int starts = fetcher.starts;
    Status status = updater.CheckNow();
    if (status.IsOk()) {
      EXPECT_TRUE(updater.IsChecking());
      EXPECT_EQ(1, events.started);
      EXPECT_EQ(starts + 1, fetcher.starts);
      updater.FetchFinished(STATUS_OK);
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
      EXPECT_FALSE(updater.IsChecking());
      EXPECT_EQ(0, events.started);
      EXPECT_EQ(starts, fetcher.starts);
    }
  });
  EXPECT_GT(failures, 0u);

  // A due check that cannot start is tried again after the next interval.
  ASSERT_EQ(STATUS_OK, updater.SetCheckFlag(true));
  failures = SweepAllocationFailures([&] {
    events = Events();
    clock_.Advance(SitePatchUpdater::CHECK_INTERVAL_MS);
    RunDue();
    EXPECT_TRUE(updater.IsTimerRunning() != updater.IsChecking());
    if (updater.IsChecking()) {
      EXPECT_EQ(1, events.started);
      updater.FetchFinished(STATUS_OK);
    } else {
      EXPECT_EQ(0, events.started);
    }
    EXPECT_TRUE(updater.IsTimerRunning());
  });
  EXPECT_GT(failures, 0u);
  ASSERT_EQ(STATUS_OK, updater.SetCheckFlag(false));
}

}  // namespace
