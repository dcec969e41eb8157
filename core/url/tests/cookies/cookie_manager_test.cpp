/*
 * Runs CookieManager against a fixed clock, a cookie file in a test folder, and doubles for the
 * network preferences and the user's consent. Cookies go in as header text, response headers or
 * script text, and the checks read back the Cookie header that would be sent. A restart is played
 * by saving one manager and building a second one on the same folder, which sees the file only
 * after StartLoading and then either the loading message or a first call that needs cookies. The
 * fixture brings up the console too, so that tests can count the messages a call causes.
 */
#include "core/url/cookies/cookie_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/core_fixture.h"
#include "core/file/tests/device_folder_fixture.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_tables.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_record.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/damaged_record_files.h"

namespace {

constexpr int64_t NOW = 1800000000;
const std::u16string PROFILE = u"\\Profile\\";
const std::u16string FILE_PATH = PROFILE + u"cookies4.dat";

// Every manager in these tests gets this clock, so a cookie with Max-Age=3600 expires at
// 1800003600, a time that never comes here.
int64_t TestNow() { return NOW; }

// "Enable Cookies" per host and the tracking switch.
class NetworkDouble final : public PrefGroup {
 public:
  NetworkDouble() : PrefGroup(PREF_GROUP_NETWORK, NETWORK_PREF_TABLE) {}
  // Only the enable preference depends on the host: a listed host gives its own value, and a null
  // or unlisted host gives 3, which the host test below expects to allow cookies silently. The
  // tracking switch is the same for all hosts, and other indexes read as 0.
  int32_t GetInt(int32_t index, const uni_char* host, bool*) const override {
    if (index == CookieManager::PREF_TRACK_PASSWORD_COOKIES) return track;
    if (index != CookieManager::PREF_ENABLE_COOKIES) return 0;
    auto it = host ? enabled.find(host) : enabled.end();
    return it == enabled.end() ? 3 : it->second;
  }
  std::map<std::u16string, int32_t> enabled;
  int32_t track = 0;
};

// Answers as told and keeps the pages it was asked to show, so a test can check both the page name
// and how often the question was put.
class ConsentDouble final : public CookieConsent {
 public:
  bool NeedsConsent(const UrlHandle&) override { return needed; }
  Status Ask(const UrlHandle&, const char* page) override {
    pages.push_back(page);
    return answer;
  }
  bool needed = true;
  Status answer = STATUS_OK;
  std::vector<std::string> pages;
};

// Hears MSG_COOKIES_READY as a waiting loader does.
class Waiter final : public MessageListener {
 public:
  explicit Waiter(CookieManager* manager) : manager_(manager) {}
  // Samples IsLoading at the moment of delivery. Checking after RunDue alone would not show
  // whether the manager had finished loading before it told its listeners.
  void HandleMessage(MessageId, MessageParam, MessageParam) override { loading_when_told.push_back(manager_->IsLoading()); }
  std::vector<bool> loading_when_told;

 private:
  CookieManager* manager_;
};

class CookieManagerTest : public CoreFixture, public DeviceFolder {
 protected:
  // Order matters: the folder must be mapped and created before a manager reads or saves there,
  // and the console module is installed before InitCore. UrlService comes last, once the core is
  // running.
  void SetUp() override {
    CoreFixture::SetUp();
    DeviceFolder::SetUp();
    resolver_.folders[CookieManager::FOLDER_ID] = PROFILE;
    std::filesystem::create_directories(Host(PROFILE));
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_module_), STATUS_OK);
    ASSERT_TRUE(InitCore().IsOk());
    ASSERT_EQ(service_.Init(), STATUS_OK);
  }
  void TearDown() override {
    DeviceFolder::TearDown();
    CoreFixture::TearDown();
  }
  UrlHandle Url(const char* name) {
    UrlHandle url;
    EXPECT_EQ(service_.MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK) << name;
    return url;
  }
  std::string Header(CookieManager& manager, const char* name) {
    ByteString out;
    int cookie2 = 0;
    EXPECT_EQ(manager.BuildCookieHeader(Url(name), &out, &cookie2), STATUS_OK);
    return out.CStr();
  }
  std::string Script(CookieManager& manager, const char* name) {
    ByteString out;
    EXPECT_EQ(manager.GetCookies(Url(name), &out), STATUS_OK);
    return out.CStr();
  }
  uint32_t Mark() { return GetCoreConsole()->Newest(); }
  // Entry numbers rise by one for each message, so the difference from an earlier Mark is the
  // number of messages since; with the newest at 7 and a mark of 5 it gives 2.
  int Messages(uint32_t mark) { return static_cast<int>(GetCoreConsole()->Newest() - mark); }

  ConsoleModule console_module_;
  UrlService service_;
};

// A cookie without a Max-Age lives for the session only, so just kept=1 reaches the file and comes
// back.
TEST_F(CookieManagerTest, TheFileIsReadOnItsMessageBeforeWaitingLoadersHearIt) {
  {
    CookieManager before(CookieManager::FOLDER_ID, &TestNow);
    ASSERT_EQ(before.SetCookie(Url("http://www.example.com/"), "kept=1; Max-Age=3600", false), STATUS_OK);
    ASSERT_EQ(before.SetCookie(Url("http://www.example.com/"), "session=1", false), STATUS_OK);
    ASSERT_EQ(before.Save(), STATUS_OK);
  }
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  ASSERT_EQ(manager.StartLoading(g_core.MainRouter()), STATUS_OK);
  EXPECT_TRUE(manager.IsLoading());
  EXPECT_EQ(manager.Store().GetCount(), 0);
  Waiter waiter(&manager);
  ASSERT_EQ(g_core.MainRouter()->Subscribe(&waiter, MSG_COOKIES_READY, manager.Id()), STATUS_OK);
  RunDue();
  g_core.MainRouter()->UnsubscribeListener(&waiter);
  EXPECT_FALSE(manager.IsLoading());
  EXPECT_EQ(waiter.loading_when_told, std::vector<bool>{false});
  EXPECT_EQ(Header(manager, "http://www.example.com/"), "kept=1");

  // A call that needs the cookies before the message reads the file then.
  CookieManager early(CookieManager::FOLDER_ID, &TestNow);
  ASSERT_EQ(early.StartLoading(g_core.MainRouter()), STATUS_OK);
  EXPECT_EQ(Header(early, "http://www.example.com/"), "kept=1");
  EXPECT_FALSE(early.IsLoading());
  // The loading message may still be due after the early read; delivering it must not add the
  // cookies a second time, so the count stays at 1.
  RunDue();
  EXPECT_EQ(early.Store().GetCount(), 1);
}

TEST_F(CookieManagerTest, ADamagedFileIsHelpedOutByOld) {
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  ASSERT_EQ(manager.SetCookie(Url("http://www.example.com/"), "first=1; Max-Age=3600", false), STATUS_OK);
  ASSERT_EQ(manager.Save(), STATUS_OK);
  ASSERT_EQ(manager.SetCookie(Url("http://www.example.com/"), "second=2; Max-Age=3600", false), STATUS_OK);
  ASSERT_EQ(manager.Save(), STATUS_OK);
  // The second save put the first one's file aside as ".old", so that copy holds first=1 but not
  // second=2. This is why the fallback below yields first=1 alone.
  EXPECT_NE(Contents(FILE_PATH + u".old"), "<missing>");

  PutFile(FILE_PATH, url_testing::GarbageRecordFile());
  CookieManager after(CookieManager::FOLDER_ID, &TestNow);
  ASSERT_EQ(after.StartLoading(g_core.MainRouter()), STATUS_OK);
  const uint32_t mark = Mark();
  RunDue();
  EXPECT_GE(Messages(mark), 1);
  EXPECT_EQ(Header(after, "http://www.example.com/"), "first=1");
  // The next save writes the whole store again.
  ASSERT_EQ(after.Save(), STATUS_OK);
  CookieManager again(CookieManager::FOLDER_ID, &TestNow);
  // Asked before StartLoading, the manager does not read the file and sends nothing.
  EXPECT_EQ(Header(again, "http://www.example.com/"), "");
  ASSERT_EQ(again.StartLoading(g_core.MainRouter()), STATUS_OK);
  RunDue();
  EXPECT_EQ(Header(again, "http://www.example.com/"), "first=1");
}

TEST_F(CookieManagerTest, EnableCookiesPerHostAndTheUrlsOwnRefusal) {
  NetworkDouble network;
  // 0 refuses without a message, while 2 allows the cookie but puts one message on the console.
  network.enabled[u"off.example.com"] = 0;
  network.enabled[u"two.example.com"] = 2;
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  manager.SetNetworkPrefs(&network);
  const struct {
    const char* url;
    bool no_cookies;
    bool allowed;
    int messages;
  } cases[] = {
      {"http://www.example.com/", false, true, 0},
      {"http://off.example.com/", false, false, 0},
      {"http://two.example.com/", false, true, 1},
      {"http://refuse.example.com/", true, false, 0},
      {"file:///C:/page.html", false, false, 0},
      {"data:,text", false, false, 0},
  };
  for (const auto& c : cases) {
    UrlHandle url = Url(c.url);
    if (c.no_cookies) {
      ASSERT_NE(url.EnsureResource(), nullptr);
      ASSERT_EQ(url.SetIntAttribute(URL_INT_NO_COOKIES, 1), STATUS_OK);
    }
    // The mark is taken right before CookiesAllowed and the count right after it, as the later
    // SetCookie and BuildCookieHeader may add messages of their own.
    const uint32_t mark = Mark();
    EXPECT_EQ(manager.CookiesAllowed(url), c.allowed) << c.url;
    EXPECT_EQ(Messages(mark), c.messages) << c.url;
    ASSERT_EQ(manager.SetCookie(url, "a=1", false), STATUS_OK);
    ByteString header;
    int cookie2 = 0;
    ASSERT_EQ(manager.BuildCookieHeader(url, &header, &cookie2), STATUS_OK);
    EXPECT_EQ(std::string(header.CStr()), c.allowed ? "a=1" : "") << c.url;
  }
}

TEST_F(CookieManagerTest, PasswordCookiesMarkTheRequestsThatSendThemWhenTracked) {
  NetworkDouble network;
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  manager.SetNetworkPrefs(&network);
  UrlHandle login = Url("http://www.example.com/login");
  ASSERT_EQ(login.SetIntAttribute(URL_INT_SENT_PASSWORD, 1), STATUS_OK);
  // Path=/ lets the cookie set at /login reach /account. The plain cookie takes its path from its
  // own URL, /plain/, and so is not sent to /account at all.
  ASSERT_EQ(manager.SetCookie(login, "session=s; Path=/; Max-Age=3600", false), STATUS_OK);
  UrlHandle plain = Url("http://www.example.com/plain/");
  ASSERT_EQ(manager.SetCookie(plain, "plain=p; Max-Age=3600", false), STATUS_OK);

  const struct {
    int32_t track;
    const char* url;
    int password;
  } cases[] = {
      {0, "http://www.example.com/account", 0},
      {1, "http://www.example.com/account", 1},
      {1, "http://other.example.org/", 0},
  };
  for (const auto& c : cases) {
    network.track = c.track;
    // Each row gets its own service, so that a mark left on the URL by one row cannot be read by
    // the next.
    UrlService fresh;
    ASSERT_EQ(fresh.Init(), STATUS_OK);
    UrlHandle url;
    ASSERT_EQ(fresh.MakeUrlNarrow(&url, nullptr, c.url, false), STATUS_OK);
    ByteString header;
    int cookie2 = 0;
    ASSERT_EQ(manager.BuildCookieHeader(url, &header, &cookie2), STATUS_OK);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_SENT_PASSWORD), c.password) << c.track << " " << c.url;
    EXPECT_EQ(url.GetIntAttribute(URL_INT_SENT_CREDENTIALS), 0);
  }
  // The mark is kept in the file.
  ASSERT_EQ(manager.Save(), STATUS_OK);
  CookieManager after(CookieManager::FOLDER_ID, &TestNow);
  // The switch is still 1 from the last row; without it the reloaded mark would not show on the
  // request.
  after.SetNetworkPrefs(&network);
  ASSERT_EQ(after.StartLoading(g_core.MainRouter()), STATUS_OK);
  RunDue();
  UrlService next;
  ASSERT_EQ(next.Init(), STATUS_OK);
  UrlHandle account;
  ASSERT_EQ(next.MakeUrlNarrow(&account, nullptr, "http://www.example.com/account", false), STATUS_OK);
  ByteString header;
  int cookie2 = 0;
  ASSERT_EQ(after.BuildCookieHeader(account, &header, &cookie2), STATUS_OK);
  EXPECT_EQ(std::string(header.CStr()), "session=s");
  EXPECT_EQ(account.GetIntAttribute(URL_INT_SENT_PASSWORD), 1);
}

TEST_F(CookieManagerTest, CookiesWaitForTheUsersAnswer) {
  ConsentDouble consent;
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  manager.SetConsent(&consent);
  NameValueList headers(NV_TABLE_HEADER_NAMES);
  ASSERT_EQ(headers.Parse("Set-Cookie: a=1\r\nSet-Cookie: b=2\r\n\r\n", NV_PARSE_HEADER_BLOCK), STATUS_OK);

  // Refusal comes first: the accepted round leaves a=1 and b=2 in the store, which would hide
  // whether a refusal dropped them.
  for (bool accept : {false, true}) {
    consent.pages.clear();
    UrlHandle page = Url("http://www.example.com/");
    ASSERT_EQ(manager.SetCookiesFromHeaders(page, headers), STATUS_OK);
    EXPECT_TRUE(manager.IsCookieUpdatePending(page));
    EXPECT_FALSE(manager.IsCookieUpdatePending(Url("http://other.example.com/")));
    EXPECT_EQ(consent.pages, std::vector<std::string>{"askcookie.html"});  // once for the URL
    // Held cookies are not in the store yet, so no request sends them before AnswerConsent has
    // been called.
    EXPECT_EQ(Header(manager, "http://www.example.com/"), "");
    ASSERT_EQ(manager.AnswerConsent(page, accept), STATUS_OK);
    EXPECT_FALSE(manager.IsCookieUpdatePending(page));
    EXPECT_EQ(Header(manager, "http://www.example.com/"), accept ? "a=1; b=2" : "");
  }
  // A question that cannot be shown drops what it held.
  manager.Store().Clear();
  consent.answer = STATUS_ERROR;
  UrlHandle page = Url("http://www.example.com/");
  // Succeeds even though Ask fails: nothing stays pending, so a loader is not left waiting for an
  // answer that cannot come.
  ASSERT_EQ(manager.SetCookiesFromHeaders(page, headers), STATUS_OK);
  EXPECT_FALSE(manager.IsCookieUpdatePending(page));
  EXPECT_EQ(Header(manager, "http://www.example.com/"), "");
}

TEST_F(CookieManagerTest, ScriptsSeeNoHttpOnlyCookie) {
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  UrlHandle page = Url("http://www.example.com/");
  ASSERT_EQ(manager.SetCookie(page, "secret=1; HttpOnly", false), STATUS_OK);
  ASSERT_EQ(manager.SetCookie(page, "open=2", true), STATUS_OK);
  // The script's value is dropped with STATUS_OK; only the header check below shows that the old
  // value stood.
  ASSERT_EQ(manager.SetCookie(page, "secret=forged", true), STATUS_OK);
  EXPECT_EQ(Script(manager, "http://www.example.com/"), "open=2");
  EXPECT_EQ(Header(manager, "http://www.example.com/"), "secret=1; open=2");
}

TEST_F(CookieManagerTest, SettingFromThreeTexts) {
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  ASSERT_EQ(manager.SetCookieFromTexts(u"http://www.example.com/", u"a=1", u"", &service_), STATUS_OK);
  // The third text names the header form. An empty one gives a version 0 cookie, and set-cookie2
  // with Version=1 gives a version 1 cookie.
  ASSERT_EQ(manager.SetCookieFromTexts(u"http://www.example.com/", u"b=2; Version=1", u"set-cookie2", &service_),
            STATUS_OK);
  EXPECT_EQ(manager.SetCookieFromTexts(u"not a url", u"c=3", u"", &service_), STATUS_BAD_FORMAT);
  CookieStore::CookieList list;
  ASSERT_EQ(manager.ListCookies(&list, nullptr, nullptr), STATUS_OK);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Get(0)->version + list.Get(1)->version, 1);
}

TEST_F(CookieManagerTest, ClearingLeavesNoCookieBehind) {
  CookieManager manager(CookieManager::FOLDER_ID, &TestNow);
  ASSERT_EQ(manager.SetCookie(Url("http://www.example.com/"), "a=1; Max-Age=3600", false), STATUS_OK);
  ASSERT_EQ(manager.Save(), STATUS_OK);
  // Two saves are needed: the first writes the file and the second moves that copy to ".old",
  // which still holds a=1.
  ASSERT_EQ(manager.Save(), STATUS_OK);
  ASSERT_NE(Contents(FILE_PATH + u".old"), "<missing>");
  ASSERT_EQ(manager.ClearCookies(), STATUS_OK);
  EXPECT_EQ(manager.Store().GetCount(), 0);
  CookieManager after(CookieManager::FOLDER_ID, &TestNow);
  EXPECT_EQ(Header(after, "http://www.example.com/"), "");

  // The old files go before the empty store is saved: no ".old" copy keeps
  // the cleared cookies, even where one was in the way of a save.
  ASSERT_EQ(manager.SetCookie(Url("http://www.example.com/"), "b=1; Max-Age=3600", false), STATUS_OK);
  ASSERT_EQ(manager.Save(), STATUS_OK);
  ASSERT_EQ(manager.Save(), STATUS_OK);
  ASSERT_NE(Contents(FILE_PATH + u".old"), "<missing>");
  EXPECT_EQ(manager.ClearCookies(), STATUS_OK);
  EXPECT_FALSE(std::filesystem::exists(Host(FILE_PATH + u".old")));
  CookieManager cleared(CookieManager::FOLDER_ID, &TestNow);
  EXPECT_EQ(Header(cleared, "http://www.example.com/"), "");
}

}  // namespace
