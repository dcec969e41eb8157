/*
 * Calls the connection functions through pointers that GetCellcoreProc returns for their ordinals,
 * with ConnectionPlanner playing the network behind them. A test first sets the planner's script,
 * proxy, host map or destinations, then makes the call, and reads the outcome from the result
 * code, the planner's log or the messages posted to a window. The fixture owns that window and a
 * manual clock, so a scripted status becomes due only when a test advances the time; one test
 * switches to the real clock to cover a blocking wait. A connection handle stays live in the
 * planner until it is released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wince/connmgr.h"
#include "wince/kernel.h"
#include "wince/stand_in.h"
#include "wince/testing/device_fixture.h"
#include "wince/window.h"

namespace wince {
namespace {

constexpr GUID INTERNET = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};
// Serves both as a second destination and, in the proxy test, as a provider id that must be
// refused.
constexpr GUID WORK = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// The cast is unchecked: Proc must be the signature that belongs to the ordinal, and a null lookup
// would come back as a null function pointer.
template <class Proc>
Proc Entry(WORD ordinal) {
  return reinterpret_cast<Proc>(GetCellcoreProc(ordinal));
}

// Status messages are taken from the queue with PeekMessageW and not dispatched, so this procedure
// needs no handling of its own.
LRESULT QuietProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, message, wparam, lparam);
}

class ConnMgrTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // With the clock stopped, a step scripted 10 later stays pending until AdvanceClock has moved
    // that far, which lets the tests check the moment just before a status is due.
    StandIn::UseManualClock(1000, 0);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &QuietProc;
    window_class.lpszClassName = u"PlannerTarget";
    ASSERT_NE(RegisterClassW(&window_class), 0);
    window_ = CreateWindowExW(0, u"PlannerTarget", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }

  void TearDown() override {
    // One test destroys the window itself, hence the check. The window has to go before its class,
    // because a class with a live window cannot be unregistered.
    if (IsWindow(window_)) DestroyWindow(window_);
    UnregisterClassW(u"PlannerTarget", nullptr);
    DeviceFixture::TearDown();
  }

  // A request that is accepted as it stands; a test that wants a refusal spoils one field of it.
  // The message number and the 77 come back with each status, where Statuses checks them, and the
  // priority 8192 shows up in the planner's log.
  CONNMGR_CONNECTIONINFO Info() {
    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = sizeof(info);
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP;
    info.dwPriority = 8192;
    info.guidDestNet = INTERNET;
    info.hWnd = window_;
    info.uMsg = WM_USER;
    info.lParam = 77;
    return info;
  }

  // The caller must release the returned handle, or LiveConnections goes on counting it. A failed
  // establish is recorded by EXPECT_EQ but does not stop the test, so callers that depend on the
  // handle check it for null.
  HANDLE Establish() {
    CONNMGR_CONNECTIONINFO info = Info();
    HANDLE connection = nullptr;
    EXPECT_EQ(Entry<ConnMgrEstablishConnectionProc>(CONNMGR_ORDINAL_ESTABLISH)(&info, &connection), S_OK);
    return connection;
  }

  // The statuses waiting for the window now, in order.
  std::vector<WPARAM> Statuses() {
    std::vector<WPARAM> statuses;
    MSG message;
    // Removing the messages makes each call report only what has arrived since the one before,
    // which the step by step expectations rely on.
    while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
      EXPECT_EQ(message.message, WM_USER);
      EXPECT_EQ(message.lParam, 77);
      statuses.push_back(message.wParam);
    }
    return statuses;
  }

  HWND window_ = nullptr;
};

TEST_F(ConnMgrTest, EveryOrdinalAnswersAndOthersDoNot) {
  for (WORD ordinal : {120, 121, 122, 123, 124, 128, 129}) EXPECT_NE(GetCellcoreProc(ordinal), nullptr) << ordinal;
  // Zero, the neighbours on both sides of the range and the gap from 125 to 127 must all give
  // null, so a caller can probe for a function.
  for (WORD ordinal : {0, 119, 125, 126, 127, 130}) EXPECT_EQ(GetCellcoreProc(ordinal), nullptr) << ordinal;
}

TEST_F(ConnMgrTest, ScriptedStatusesArriveOnTheStandInClock) {
  struct Case {
    const char* name;
    // Each step is a status and its delay after the step before, so delays add up. For {65, 10},
    // {16, 500} the 65 is due at 10 and the 16 at 510: advancing 0 and 9 yields nothing, 1 more
    // yields 65, 499 reaches 509 with nothing, and the last 1 yields 16.
    std::vector<PlannerStep> script;
    std::vector<std::pair<DWORD, std::vector<WPARAM>>> expected;  // advance, then these
  } cases[] = {
      {"connected at once by default", {{16, 0}}, {{0, {16}}, {100000, {}}}},
      {"waiting, then nothing", {{64, 0}}, {{0, {64}}, {100000, {}}}},
      {"waiting for a resource, then connected later",
       {{65, 10}, {16, 500}},
       {{0, {}}, {9, {}}, {1, {65}}, {499, {}}, {1, {16}}}},
      {"failed", {{64, 0}, {33, 200}}, {{0, {64}}, {200, {33}}}},
      {"two at the same time keep their order", {{64, 5}, {16, 0}}, {{5, {64, 16}}}},
      {"nothing scripted", {}, {{0, {}}, {100000, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script has to be in place before the connection is made, since a step with delay 0 is
    // due at once.
    ConnectionPlanner::SetScript(c.script);
    HANDLE connection = Establish();
    ASSERT_NE(connection, nullptr);
    for (const auto& [advance, statuses] : c.expected) {
      StandIn::AdvanceClock(advance);
      EXPECT_EQ(Statuses(), statuses) << "after " << advance;
    }
    // Releasing in each round keeps one case's connection out of the next and lets the count after
    // the loop reach zero.
    EXPECT_EQ(Entry<ConnMgrReleaseConnectionProc>(CONNMGR_ORDINAL_RELEASE)(connection, 1), S_OK);
  }
  EXPECT_EQ(ConnectionPlanner::LiveConnections(), 0);
}

TEST_F(ConnMgrTest, ADelayedStatusWakesAWaitOnTheRealClock) {
  StandIn::UseRealClock();
  ConnectionPlanner::SetScript({{16, 30}});
  HANDLE connection = Establish();
  // With no handles to wait for, WAIT_OBJECT_0 means that input reached the queue. The status is
  // due after 30 ms, so the 5000 ms limit is reached only if posting it fails to wake the wait.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_EQ(Statuses(), std::vector<WPARAM>{16});
  Entry<ConnMgrReleaseConnectionProc>(CONNMGR_ORDINAL_RELEASE)(connection, 1);
}

TEST_F(ConnMgrTest, ReleaseDropsStatusesNotYetDueAndEndsTheHandle) {
  // The script runs separately for each connection, so two of them give 64 twice at once and would
  // give 16 twice at 1000.
  ConnectionPlanner::SetScript({{64, 0}, {16, 1000}});
  HANDLE first = Establish();
  HANDLE second = Establish();
  EXPECT_NE(first, second);
  EXPECT_EQ(ConnectionPlanner::LiveConnections(), 2);
  EXPECT_EQ(Statuses(), (std::vector<WPARAM>{64, 64}));

  auto release = Entry<ConnMgrReleaseConnectionProc>(CONNMGR_ORDINAL_RELEASE);
  auto priority = Entry<ConnMgrSetConnectionPriorityProc>(CONNMGR_ORDINAL_SET_PRIORITY);
  EXPECT_EQ(priority(first, 32768), S_OK);
  // Releasing the first connection here, before its second step is due, is what leaves a single 16
  // after the clock moves.
  EXPECT_EQ(release(first, 1), S_OK);
  StandIn::AdvanceClock(1000);
  EXPECT_EQ(Statuses(), std::vector<WPARAM>{16}) << "only the connection still held reports";

  // A released handle and a null one are refused alike. These three refusals also leave no trace
  // in the log, which is why it holds six entries and not nine.
  EXPECT_EQ(release(first, 1), E_INVALIDARG);
  EXPECT_EQ(priority(first, 512), E_INVALIDARG);
  EXPECT_EQ(release(nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(priority(second, 512), S_OK);
  EXPECT_EQ(release(second, 5), S_OK);

  std::vector<PlannerCall> log = ConnectionPlanner::Log();
  ASSERT_EQ(log.size(), 6u);
  struct Expected {
    PlannerCallKind kind;
    HANDLE connection;
    // The meaning depends on the kind: the priority for ESTABLISH and PRIORITY, the second
    // argument of the call for RELEASE.
    DWORD value;
  } expected[] = {{PlannerCallKind::ESTABLISH, first, 8192},  {PlannerCallKind::ESTABLISH, second, 8192},
                  {PlannerCallKind::PRIORITY, first, 32768},  {PlannerCallKind::RELEASE, first, 1},
                  {PlannerCallKind::PRIORITY, second, 512},   {PlannerCallKind::RELEASE, second, 5}};
  for (size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log[i].kind, expected[i].kind);
    EXPECT_EQ(log[i].connection, expected[i].connection);
    EXPECT_EQ(log[i].value, expected[i].value);
  }
  EXPECT_TRUE(log[0].destination == INTERNET);
  EXPECT_EQ(log[0].params, CONNMGR_PARAM_GUIDDESTNET);
  EXPECT_EQ(log[0].flags, CONNMGR_FLAG_PROXY_HTTP | CONNMGR_FLAG_PROXY_WAP);
}

TEST_F(ConnMgrTest, RefusedOrMalformedEstablishGivesNoConnection) {
  auto establish = Entry<ConnMgrEstablishConnectionProc>(CONNMGR_ORDINAL_ESTABLISH);
  HANDLE connection = nullptr;
  CONNMGR_CONNECTIONINFO info = Info();
  // A size that does not match the structure is refused before the planner hears of the call. The
  // same goes for the two null pointers below, so the log later holds one entry only.
  info.cbSize = 52;
  EXPECT_EQ(establish(&info, &connection), E_INVALIDARG);
  info = Info();
  EXPECT_EQ(establish(&info, nullptr), E_INVALIDARG);
  EXPECT_EQ(establish(nullptr, &connection), E_INVALIDARG);

  // From here the request itself is sound and the planner turns it down: its error code reaches
  // the caller unchanged, no handle is given out and no status follows.
  ConnectionPlanner::SetEstablishResult(E_FAIL);
  EXPECT_EQ(establish(&info, &connection), E_FAIL);
  EXPECT_EQ(connection, nullptr);
  EXPECT_EQ(ConnectionPlanner::LiveConnections(), 0);
  StandIn::AdvanceClock(1000);
  EXPECT_TRUE(Statuses().empty());
  ASSERT_EQ(ConnectionPlanner::Log().size(), 1u) << "the refused establish is still logged";
  EXPECT_EQ(ConnectionPlanner::Log()[0].connection, nullptr);
}

TEST_F(ConnMgrTest, StatusesForADestroyedWindowAreDropped) {
  ConnectionPlanner::SetScript({{16, 50}});
  HANDLE connection = Establish();
  ASSERT_TRUE(DestroyWindow(window_));
  StandIn::AdvanceClock(50);
  MSG message;
  // A null window asks for messages of the whole thread, so this also shows that the status was
  // not posted elsewhere. The connection outlives its window and still has to be released.
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(Entry<ConnMgrReleaseConnectionProc>(CONNMGR_ORDINAL_RELEASE)(connection, 1), S_OK);
}

TEST_F(ConnMgrTest, ProxyProviderAnswersTheTypesAskedForThatItHas) {
  auto message = Entry<ConnMgrProviderMessageProc>(CONNMGR_ORDINAL_PROVIDER_MESSAGE);
  HANDLE connection = Establish();
  // Longer than the user name field: 31 characters are kept, which leaves room for the terminator.
  std::u16string long_user(40, u'u');
  struct Case {
    const char* name;
    PlannerProxy proxy;
    HRESULT provider_result;
    DWORD asked;
    HRESULT result;
    // On success this is the overlap of the types asked for and those the proxy has: asking 3 of a
    // proxy with 2 gives 2, and asking 2 of one with 3 gives 2. With no overlap, or when the
    // provider fails, the call returns E_FAIL and the asked value stays as it was.
    DWORD type;
    std::u16string server, user;
  } cases[] = {
      {"HTTP", {1, 1, u"proxy.example:8080", u"ann", u"pw"}, S_OK, 3, S_OK, 1, u"proxy.example:8080", u"ann"},
      {"WAP, disabled", {2, 0, u"wap.example:9201", u"", u""}, S_OK, 3, S_OK, 2, u"wap.example:9201", u""},
      {"both", {3, 1, u"p:1", u"a", u"b"}, S_OK, 3, S_OK, 3, u"p:1", u"a"},
      {"only what was asked", {3, 1, u"p:1", u"a", u"b"}, S_OK, 2, S_OK, 2, u"p:1", u"a"},
      {"user cut to its field", {1, 1, u"p", long_user, u""}, S_OK, 3, S_OK, 1, u"p", long_user.substr(0, 31)},
      {"no proxy", {}, S_OK, 3, E_FAIL, 3, u"", u""},
      {"asked for neither", {1, 1, u"p", u"", u""}, S_OK, 0, E_FAIL, 0, u"", u""},
      {"provider fails", {1, 1, u"p", u"", u""}, E_FAIL, 3, E_FAIL, 3, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionPlanner::SetProxy(c.proxy, c.provider_result);
    PROXY_CONFIG config{};
    config.dwType = c.asked;
    EXPECT_EQ(message(connection, &CONNMGR_PROXY_PROVIDER, reinterpret_cast<BYTE*>(&config), sizeof(config)),
              c.result);
    EXPECT_EQ(config.dwType, c.type);
    EXPECT_EQ(std::u16string(config.szProxyServer), c.server);
    EXPECT_EQ(std::u16string(config.szUsername), c.user);
    if (c.result == S_OK) {
      EXPECT_EQ(config.dwEnable, c.proxy.enable);
      EXPECT_EQ(std::u16string(config.szPassword), c.proxy.password);
    }
  }

  ConnectionPlanner::SetProxy({1, 1, u"p", u"", u""});
  PROXY_CONFIG config{};
  config.dwType = 3;
  auto* record = reinterpret_cast<BYTE*>(&config);
  EXPECT_EQ(message(connection, &WORK, record, sizeof(config)), E_INVALIDARG) << "another provider";
  // One character short of the full record, which is enough to be refused.
  EXPECT_EQ(message(connection, &CONNMGR_PROXY_PROVIDER, record, sizeof(config) - 2), E_INVALIDARG);
  Entry<ConnMgrReleaseConnectionProc>(CONNMGR_ORDINAL_RELEASE)(connection, 1);
  EXPECT_EQ(message(connection, &CONNMGR_PROXY_PROVIDER, record, sizeof(config)), E_INVALIDARG) << "released";
  // The three refused calls wrote nothing: the server name is still empty although a proxy is set.
  EXPECT_EQ(config.szProxyServer[0], 0);
}

TEST_F(ConnMgrTest, UrlsMapByTheirHost) {
  // Stored in mixed case and found in other spellings, so the comparison ignores case. For the
  // second address below, the scheme, user, password, port and query are dropped, which leaves
  // MAIL.example.com. The whole host has to match, so a longer name that merely begins with a
  // mapped one fails.
  ConnectionPlanner::MapHost(u"Mail.Example.com", WORK);
  ConnectionPlanner::MapHost(u"www.example.com", INTERNET);
  auto map = Entry<ConnMgrMapURLProc>(CONNMGR_ORDINAL_MAP_URL);
  struct Case {
    const char16_t* url;
    HRESULT result;
    GUID destination;
  } cases[] = {
      {u"http://mail.example.com/inbox", S_OK, WORK},
      {u"https://user:pw@MAIL.example.com:8443/?q=1", S_OK, WORK},
      {u"mail.example.com", S_OK, WORK},
      {u"www.example.com/a/b#c", S_OK, INTERNET},
      {u"http://other.example.com/", E_FAIL, {}},
      {u"http://mail.example.com.evil/", E_FAIL, {}},
      {u"", E_INVALIDARG, {}},
      {u"http:///path", E_INVALIDARG, {}},
  };
  for (const Case& c : cases) {
    // Zeroed for each round, because the failing cases expect an empty GUID afterwards.
    GUID destination{};
    EXPECT_EQ(map(c.url, &destination), c.result) << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url));
    EXPECT_TRUE(destination == c.destination);
  }
  GUID destination;
  EXPECT_EQ(map(nullptr, &destination), E_INVALIDARG);
  EXPECT_EQ(map(u"mail.example.com", nullptr), E_INVALIDARG);
}

TEST_F(ConnMgrTest, DestinationsListInOrder) {
  auto enumerate = Entry<ConnMgrEnumDestinationsProc>(CONNMGR_ORDINAL_ENUM_DESTINATIONS);
  CONNMGR_DESTINATION_INFO info{};
  // With no destinations set, index 0 is already past the end. A bad index gives E_FAIL, whereas a
  // null record gives E_INVALIDARG.
  EXPECT_EQ(enumerate(0, &info), E_FAIL);
  CONNMGR_DESTINATION_INFO internet{INTERNET, u"The Internet"};
  CONNMGR_DESTINATION_INFO work{WORK, u"Work"};
  ConnectionPlanner::SetDestinations({internet, work});
  EXPECT_EQ(enumerate(0, &info), S_OK);
  EXPECT_TRUE(info.guid == INTERNET);
  EXPECT_EQ(std::u16string(info.szDescription), u"The Internet");
  EXPECT_EQ(enumerate(1, &info), S_OK);
  EXPECT_TRUE(info.guid == WORK);
  EXPECT_EQ(enumerate(2, &info), E_FAIL);
  EXPECT_EQ(enumerate(-1, &info), E_FAIL);
  EXPECT_EQ(enumerate(0, nullptr), E_INVALIDARG);
}

TEST_F(ConnMgrTest, ApiReadyEventIsSetUnlessWithheld) {
  auto ready = Entry<ConnMgrApiReadyEventProc>(CONNMGR_ORDINAL_API_READY_EVENT);
  HANDLE event = ready();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // A second wait succeeds only if the first did not reset the event.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "stays set";
  EXPECT_TRUE(CloseHandle(event));

  ConnectionPlanner::WithholdApiReady(true);
  // Withholding still yields a valid handle, only unsignalled, so a caller must wait on it and not
  // just test it for null. Each handle received is closed by its receiver.
  event = ready();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
}

}  // namespace
}  // namespace wince
