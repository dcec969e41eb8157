#include "core/prefs/connection_settings_watcher.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/own.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_tables.h"
#include "core/prefs/tests/memory_ini.h"

namespace {

class CountingListener : public ConnectionSettingsListener {
 public:
  void OnConnectionSettingsChanged() override { ++changes; }
  int changes = 0;
};

class ConnectionSettingsWatcherTest : public CoreFixture {
 protected:
  void Load(const char* user) {
    file_.reset(NewMemoryIni(user, nullptr, nullptr));
    ASSERT_EQ(group_.Load(file_.get()), STATUS_OK);
  }

  Own<IniFile> file_;
  PrefGroup group_{PREF_GROUP_NETWORK, NETWORK_PREF_TABLE};
};

TEST(ConnectionGuidTest, TextFormsAsThePlatformKeepsThem) {
  struct Case {
    const char16_t* text;
    bool parsed;
    ConnectionGuid guid;
  } cases[] = {
      {u"{436EF144-B4FB-4863-A041-8F905A62C572}", true, ConnectionSettings::INTERNET},
      {u"{436ef144-b4fb-4863-a041-8f905a62c572}", true, ConnectionSettings::INTERNET},
      {u"{00010203-0405-0607-0809-0A0B0C0D0E0F}", true,
       {{0x03, 0x02, 0x01, 0x00, 0x05, 0x04, 0x07, 0x06, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}}},
      {u"436EF144-B4FB-4863-A041-8F905A62C572", false, {}},
      {u"{436EF144-B4FB-4863-A041-8F905A62C57}", false, {}},
      {u"{436EF144-B4FB-4863-A041-8F905A62C5720}", false, {}},
      {u"{436EF144B-4FB-4863-A041-8F905A62C572}", false, {}},
      {u"{436EF144-B4FB-4863-A041-8F905A62C57G}", false, {}},
      {u"{436EF144-B4FB-4863-A041-8F905A62C5\u0663\u0662}", false, {}},
      {u"", false, {}},
  };
  for (const Case& c : cases) {
    ConnectionGuid guid;
    guid.bytes[0] = 0xEE;
    EXPECT_EQ(ParseConnectionGuid(c.text, &guid), c.parsed) << std::string(c.text, c.text + 3);
    if (c.parsed) {
      EXPECT_TRUE(guid == c.guid);
    } else {
      EXPECT_EQ(guid.bytes[0], 0xEE) << "left as it was";
    }
  }
}

TEST_F(ConnectionSettingsWatcherTest, ReadsItsKeysAndHearsOnlyThem) {
  Load("[Network]\nConn Cache Timeout=5\nConn Mgr Attempt Timeout=12000\nConn Mgr Step Up Priority=1000\n"
       "Conn Settings Source=1\nConn Mgr Destination GUID Index={00010203-0405-0607-0809-0A0B0C0D0E0F}\n");
  CountingListener listener;
  ConnectionSettingsWatcher watcher;
  ASSERT_EQ(watcher.Start(&group_, &listener), STATUS_OK);
  ConnectionSettings* settings = watcher.Settings();
  EXPECT_EQ(settings->cache_seconds, 5);
  EXPECT_EQ(settings->attempt_timeout_ms, 12000u);
  EXPECT_EQ(settings->step_up_priority, 1000u);
  EXPECT_EQ(settings->step_down_priority, 512u);
  EXPECT_EQ(settings->disconnect_timeout_ms, 300000u);
  EXPECT_EQ(settings->settings_mode, 1);
  EXPECT_EQ(settings->destination.bytes[0], 0x03);
  EXPECT_TRUE(settings->destinations.Selected() == settings->destination);
  EXPECT_EQ(listener.changes, 0);

  struct Case {
    const char* key;
    bool integer;
    const char16_t* value;
    bool heard;
  } cases[] = {
      {"Conn Cache Timeout", true, u"2", true},
      {"Conn Settings Source", true, u"0", true},
      {"Conn Mgr Step Down Priority", true, u"256", true},
      {"Check Local HostName", true, u"0", false},
      {"Enable HTTP 1.1 for proxy", true, u"1", false},
      {"Conn Mgr Destination GUID Index", false, u"{436EF144-B4FB-4863-A041-8F905A62C572}", true},
      {"HTTP Accept", false, u"text/html", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    int before = listener.changes;
    EXPECT_TRUE(group_.WritePrefByKey("Network", c.key, c.value));
    EXPECT_EQ(listener.changes - before, c.heard ? 1 : 0);
  }
  EXPECT_EQ(settings->cache_seconds, 2);
  EXPECT_EQ(settings->settings_mode, 2);
  EXPECT_EQ(settings->step_down_priority, 256u);
  EXPECT_TRUE(settings->destination == ConnectionSettings::INTERNET);
}

// 0 keeps the stored destination; any other source lets each URL choose.
TEST_F(ConnectionSettingsWatcherTest, TheSettingsSourceChoosesTheModeAndUrlMapping) {
  struct Case {
    const char* text;
    int32_t mode;
    bool map_urls;
  } cases[] = {
      {"", 2, false}, {"0", 2, false}, {"1", 1, true}, {"2", 1, true}, {"-1", 1, true}, {"zero", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Load((std::string("[Network]\nConn Settings Source=") + c.text + "\n").c_str());
    ConnectionSettingsWatcher watcher;
    ASSERT_EQ(watcher.Start(&group_, nullptr), STATUS_OK);
    EXPECT_EQ(watcher.Settings()->settings_mode, c.mode);
    EXPECT_EQ(watcher.Settings()->map_urls, c.map_urls);
  }
  ConnectionSettingsWatcher watcher;
  ASSERT_EQ(watcher.Start(&group_, nullptr), STATUS_OK);
  EXPECT_TRUE(group_.WritePrefByKey("Network", "Conn Settings Source", u"3"));
  EXPECT_TRUE(watcher.Settings()->map_urls) << "a change is read again";
  EXPECT_TRUE(group_.WritePrefByKey("Network", "Conn Settings Source", u"0"));
  EXPECT_FALSE(watcher.Settings()->map_urls);
}

TEST_F(ConnectionSettingsWatcherTest, ADestinationThatIsNoGuidSelectsTheInternet) {
  Load("[Network]\nConn Mgr Destination GUID Index=work\n");
  ConnectionSettingsWatcher watcher;
  ASSERT_EQ(watcher.Start(&group_, nullptr), STATUS_OK);
  EXPECT_TRUE(watcher.Settings()->destination == ConnectionSettings::INTERNET);
  EXPECT_TRUE(watcher.Settings()->destinations.Selected() == ConnectionSettings::INTERNET);
}

TEST_F(ConnectionSettingsWatcherTest, DestinationListFindsTheSelectedOne) {
  ConnectionDestinationList list;
  ConnectionGuid work;
  ASSERT_TRUE(ParseConnectionGuid(u"{00010203-0405-0607-0809-0A0B0C0D0E0F}", &work));
  EXPECT_EQ(list.SelectedIndex(), -1);
  ASSERT_EQ(list.Add(ConnectionSettings::INTERNET, u"The Internet"), STATUS_OK);
  ASSERT_EQ(list.Add(work, u"Work"), STATUS_OK);
  EXPECT_EQ(list.SelectedIndex(), -1);
  list.SetSelected(work);
  EXPECT_EQ(list.SelectedIndex(), 1);
  list.SetSelected(ConnectionSettings::INTERNET);
  EXPECT_EQ(list.SelectedIndex(), 0);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.SelectedIndex(), -1);
}

}  // namespace
