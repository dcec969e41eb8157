#include <gtest/gtest.h>
#include <wince/connmgr.h>
#include <wince/registry.h>
#include <wince/stand_in.h>
#include <wince/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/port/port_system_info.h"
#include "core/prefs/connection_destination_list.h"
#include "core/prefs/ini_file.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_tables.h"
#include "core/prefs/tests/memory_ini.h"
#include "platforms/winmob/port/port_environment.h"
#include "platforms/winmob/port/tests/network_fixture.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_connection_manager.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_port_socket.h"

using namespace network_testing;
using wince::ConnectionPlanner;
using wince::PlannerCall;
using wince::PlannerCallKind;
using wince::StandIn;

namespace {

constexpr wince::GUID INTERNET = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};
constexpr wince::GUID WORK = {0xA1B2C3D4, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Keeps what the front end was asked to show.
class RecordingEnvironment : public PortEnvironment {
 public:
  int32_t SendHostMessage(int32_t code, intptr_t* words, int count) override {
    if (code == HOST_MESSAGE_MESSAGE_BOX && count == HOST_MESSAGE_BOX_WORDS) {
      boxes.push_back({words[0], words[7], reinterpret_cast<const char*>(words[2]),
                       reinterpret_cast<const char*>(words[3])});
    }
    return 0;
  }
  struct Box {
    intptr_t status;
    intptr_t flags;
    std::string title;
    std::string text;
  };
  std::vector<Box> boxes;
};

class NetworkEvents : public NetworkStatusListener {
 public:
  void OnNetworkUp() override { events.push_back("up"); }
  void OnNetworkDown() override { events.push_back("down"); }
  std::vector<std::string> events;
};

class CountingRereader : public ProxyRereader {
 public:
  void RereadProxy() override { ++count; }
  int count = 0;
};

class ConnectionManagerTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    SetPortEnvironment(&environment_);
    ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
    ASSERT_EQ(RecoveryFrame::Run([&] { module_.Init(CoreStartupInfo()); }), STATUS_OK);
    manager_ = module_.Manager();
    ASSERT_NE(manager_, nullptr);
    manager_->SetNetworkStatusListener(&network_);
    manager_->SetProxyRereader(&rereader_);
  }

  void TearDown() override {
    module_.Destroy();
    EXPECT_EQ(CurrentConnectionManager(), nullptr);
    EXPECT_EQ(CurrentDataConnection(), nullptr);
    StandIn::HoldLookups(false);
    EXPECT_TRUE(PumpUntil([] { return PortLookupThread::LiveCount() == 0; }));
    DestroyNetworkWindow();
    SetPortEnvironment(nullptr);
    EXPECT_EQ(StandIn::LiveSockets(), 0);
    PortFixture::TearDown();
  }

  // Handles what waits now, without waiting: the stand-in's clock may be
  // the manual one.
  void PumpNow() {
    wince::MSG message;
    while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) wince::DispatchMessageW(&message);
    RunDue();
  }

  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, 20, wince::QS_ALLINPUT);
      PumpNow();
    }
    return true;
  }

  Own<PortSocket> Open(SocketRecorder* recorder) {
    Own<PortSocket> socket;
    EXPECT_EQ(PortSocket::Create(&socket, false, recorder), STATUS_OK);
    return socket;
  }

  Own<PortResolver> MakeResolver(ResolverRecorder* recorder) {
    Own<PortResolver> resolver;
    EXPECT_EQ(PortResolver::Create(&resolver, recorder), STATUS_OK);
    return resolver;
  }

  // Two sockets that connect to an echo peer over the connection brought up.
  struct Pair {
    TestPeer peer;
    Own<PortSocketAddress> address;
    SocketRecorder first;
    SocketRecorder second;
    Own<PortSocket> one;
    Own<PortSocket> two;
  };
  void ConnectPair(Pair* pair) {
    ASSERT_TRUE(StartPeer(&pair->peer, ECHO_PEER)) << pair->peer.Error();
    BringUp();
    pair->address = Loopback(pair->peer.Port());
    pair->one = Open(&pair->first);
    pair->two = Open(&pair->second);
    ASSERT_EQ(pair->one->Connect(pair->address.get()), STATUS_OK);
    ASSERT_EQ(pair->two->Connect(pair->address.get()), STATUS_OK);
  }

  // Brings the connection up with the default script.
  void BringUp() {
    ASSERT_EQ(manager_->RequestConnection(), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return manager_->IsConnected(); }));
  }

  std::vector<PlannerCallKind> Kinds() {
    std::vector<PlannerCallKind> kinds;
    for (const PlannerCall& call : ConnectionPlanner::Log()) kinds.push_back(call.kind);
    return kinds;
  }

  std::vector<uint32_t> Priorities() {
    std::vector<uint32_t> priorities;
    for (const PlannerCall& call : ConnectionPlanner::Log()) {
      if (call.kind == PlannerCallKind::PRIORITY) priorities.push_back(call.value);
    }
    return priorities;
  }

  RecordingEnvironment environment_;
  NetworkEvents network_;
  CountingRereader rereader_;
  ConnectionsModule module_;
  WinConnectionManager* manager_ = nullptr;
};

TEST_F(ConnectionManagerTest, ConnectedTellsTheCoreAndTheWaitingAndLaterSocketsConnect) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());

  SocketRecorder waiting;
  Own<PortSocket> early = Open(&waiting);
  EXPECT_EQ(early->Connect(address.get()), STATUS_OK);
  EXPECT_TRUE(manager_->IsConnecting());
  std::vector<PlannerCall> log = ConnectionPlanner::Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].destination == INTERNET);
  EXPECT_EQ(log[0].params, wince::CONNMGR_PARAM_GUIDDESTNET);
  EXPECT_EQ(log[0].flags, 3u);
  EXPECT_EQ(log[0].value, 8192u);
  // A second request while one is under way establishes nothing more.
  EXPECT_EQ(manager_->RequestConnection(), STATUS_OK);
  EXPECT_EQ(ConnectionPlanner::Log().size(), 1u);

  ASSERT_TRUE(PumpUntil([&] { return manager_->IsConnected(); }));
  EXPECT_FALSE(manager_->IsConnecting());
  EXPECT_EQ(network_.events, std::vector<std::string>{"up"});
  EXPECT_EQ(rereader_.count, 1);
  ASSERT_EQ(environment_.boxes.size(), 1u);
  EXPECT_EQ(environment_.boxes[0].status, 16);
  EXPECT_EQ(environment_.boxes[0].flags, 257);
  EXPECT_EQ(environment_.boxes[0].title, "Connection Error");
  EXPECT_EQ(environment_.boxes[0].text, "Could not able to connect! Kindly check your connection settings.");
  // The socket that waited connects now: nothing else would start its
  // load again.
  ASSERT_TRUE(PumpUntil([&] { return waiting.Has("connected"); }));
  ASSERT_EQ(early->Send("early", 5), STATUS_OK);
  EXPECT_TRUE(PumpUntil([&] { return waiting.received == "early"; }));

  SocketRecorder recorder;
  Own<PortSocket> socket = Open(&recorder);
  EXPECT_EQ(socket->Connect(address.get()), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has("connected"); }));
  ASSERT_EQ(socket->Send("up", 2), STATUS_OK);
  EXPECT_TRUE(PumpUntil([&] { return recorder.received == "up"; }));
}

TEST_F(ConnectionManagerTest, WaitingEndsWithEveryWaiterToldAtTheAttemptTimeout) {
  StandIn::UseManualClock(1000, 0);
  ConnectionPlanner::SetScript({{wince::CONNMGR_STATUS_WAITINGCONNECTION, 0}});
  Own<PortSocketAddress> address = Loopback(9);
  SocketRecorder first;
  SocketRecorder second;
  ResolverRecorder looked_up;
  Own<PortSocket> one = Open(&first);
  Own<PortSocket> two = Open(&second);
  Own<PortResolver> resolver = MakeResolver(&looked_up);
  EXPECT_EQ(one->Connect(address.get()), STATUS_OK);
  EXPECT_EQ(two->Connect(address.get()), STATUS_OK);
  EXPECT_EQ(resolver->Resolve(u"host.test"), STATUS_OK);
  PumpNow();
  EXPECT_EQ(manager_->LastStatus(), wince::CONNMGR_STATUS_WAITINGCONNECTION);

  StandIn::AdvanceClock(29999);
  PumpNow();
  EXPECT_TRUE(first.events.empty());
  EXPECT_TRUE(looked_up.events.empty());
  StandIn::AdvanceClock(1);
  PumpNow();
  EXPECT_EQ(first.events, std::vector<std::string>{"connect-error 2"});
  EXPECT_EQ(second.events, std::vector<std::string>{"connect-error 2"});
  EXPECT_EQ(looked_up.events, std::vector<std::string>{"error 7"});
  EXPECT_EQ(Kinds(), (std::vector<PlannerCallKind>{PlannerCallKind::ESTABLISH, PlannerCallKind::PRIORITY, PlannerCallKind::RELEASE}));
  EXPECT_EQ(ConnectionPlanner::LiveConnections(), 0);
  EXPECT_TRUE(environment_.boxes.empty()) << "a time-out shows no message";
  EXPECT_EQ(network_.events, std::vector<std::string>{"down"});
  EXPECT_EQ(manager_->LastStatus(), CONNECTION_STATUS_ATTEMPT_TIMEOUT);

  // The timer is gone; a later attempt starts afresh.
  StandIn::AdvanceClock(60000);
  PumpNow();
  EXPECT_EQ(first.events.size(), 1u);
  EXPECT_EQ(manager_->RequestConnection(), STATUS_OK);
  EXPECT_EQ(ConnectionPlanner::LiveConnections(), 1);
}

TEST_F(ConnectionManagerTest, FailureStatusesReleaseAndShowTheMessageOnce) {
  struct Case {
    wince::DWORD status;
    bool shown;
  } cases[] = {{33, true}, {34, true}, {36, true}, {42, true}, {0, true}, {1025, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    StandIn::UseManualClock(1000, 0);
    ConnectionPlanner::Reset();
    environment_.boxes.clear();
    ConnectionPlanner::SetScript({{wince::CONNMGR_STATUS_WAITINGCONNECTION, 0}, {c.status, 10}});
    ResolverRecorder looked_up;
    Own<PortResolver> resolver = MakeResolver(&looked_up);
    EXPECT_EQ(resolver->Resolve(u"host.test"), STATUS_OK);
    StandIn::AdvanceClock(10);
    PumpNow();
    EXPECT_EQ(looked_up.events, std::vector<std::string>{"error 7"});
    EXPECT_EQ(Kinds(), (std::vector<PlannerCallKind>{PlannerCallKind::ESTABLISH, PlannerCallKind::PRIORITY, PlannerCallKind::RELEASE}));
    ASSERT_EQ(environment_.boxes.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(environment_.boxes[0].status, static_cast<intptr_t>(c.status));
    }
    EXPECT_FALSE(manager_->IsConnecting());
    StandIn::AdvanceClock(60000);
    PumpNow();
    EXPECT_EQ(looked_up.events.size(), 1u);
  }
}

TEST_F(ConnectionManagerTest, AFailedConnectionFailsEveryWaitingSocketWithOneMessage) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  StandIn::UseManualClock(1000, 0);
  ConnectionPlanner::SetScript({{wince::CONNMGR_STATUS_WAITINGCONNECTION, 0}, {33, 10}});
  SocketRecorder first;
  SocketRecorder second;
  Own<PortSocket> one = Open(&first);
  Own<PortSocket> two = Open(&second);
  ASSERT_EQ(one->Connect(address.get()), STATUS_OK);
  ASSERT_EQ(two->Connect(address.get()), STATUS_OK);
  PumpNow();
  EXPECT_TRUE(first.events.empty());
  StandIn::AdvanceClock(10);
  PumpNow();
  EXPECT_EQ(first.events, std::vector<std::string>{"connect-error 2"});
  EXPECT_EQ(second.events, std::vector<std::string>{"connect-error 2"});
  ASSERT_EQ(environment_.boxes.size(), 1u);
  EXPECT_EQ(environment_.boxes[0].status, 33);
  EXPECT_EQ(Kinds(), (std::vector<PlannerCallKind>{PlannerCallKind::ESTABLISH, PlannerCallKind::PRIORITY, PlannerCallKind::RELEASE}));
  EXPECT_EQ(network_.events, std::vector<std::string>{"down"});
  // Nothing reached the peer, and nothing more comes.
  StandIn::AdvanceClock(60000);
  PumpNow();
  EXPECT_EQ(first.events.size(), 1u);
  EXPECT_EQ(environment_.boxes.size(), 1u);
  EXPECT_EQ(StandIn::LiveSockets(), 0);
}

TEST_F(ConnectionManagerTest, SettingsChangedWhileConnectedReleasesAndWakesEverySocket) {
  Pair pair;
  ASSERT_NO_FATAL_FAILURE(ConnectPair(&pair));
  SocketRecorder& first = pair.first;
  SocketRecorder& second = pair.second;
  ASSERT_TRUE(PumpUntil([&] { return first.Has("connected") && second.Has("connected"); }));
  network_.events.clear();

  manager_->OnSettingsChanged();
  ASSERT_TRUE(PumpUntil([&] { return first.Has("receive-error 2") && second.Has("receive-error 2"); }));
  EXPECT_FALSE(manager_->IsConnected());
  EXPECT_EQ(ConnectionPlanner::LiveConnections(), 0);
  EXPECT_EQ(network_.events, std::vector<std::string>{"down"});
  std::vector<PlannerCall> log = ConnectionPlanner::Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().kind, PlannerCallKind::RELEASE);
  EXPECT_EQ(log.back().value, 1u) << "the release cache time";

  // With the connection down a look-up waits again, and a refused establish fails it.
  ConnectionPlanner::SetEstablishResult(wince::E_FAIL);
  ResolverRecorder looked_up;
  Own<PortResolver> resolver = MakeResolver(&looked_up);
  EXPECT_EQ(resolver->Resolve(u"host.test"), STATUS_ERROR);
  EXPECT_EQ(looked_up.events, std::vector<std::string>{"error 7"});
  EXPECT_FALSE(manager_->IsConnecting());
}

TEST_F(ConnectionManagerTest, PriorityStepsUpWithTheFirstUseAndDownAfterTheLast) {
  Pair pair;
  ASSERT_NO_FATAL_FAILURE(ConnectPair(&pair));
  Own<PortSocket>& one = pair.one;
  Own<PortSocket>& two = pair.two;
  EXPECT_EQ(manager_->UseCount(), 2);
  EXPECT_EQ(Priorities(), std::vector<uint32_t>{32768});
  one.reset();
  EXPECT_EQ(Priorities(), std::vector<uint32_t>{32768});
  two.reset();
  EXPECT_EQ(Priorities(), (std::vector<uint32_t>{32768, 512}));
  manager_->DropUse();
  EXPECT_EQ(manager_->UseCount(), 0);
  EXPECT_EQ(Priorities().size(), 2u);
}

TEST_F(ConnectionManagerTest, PriorityWaitsForTheApiBeforeSettingIt) {
  BringUp();
  ConnectionPlanner::WithholdApiReady(true);
  auto started = std::chrono::steady_clock::now();
  manager_->AddUse();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
  EXPECT_EQ(Priorities(), std::vector<uint32_t>{32768}) << "set after the wait all the same";
  manager_->DropUse();
}

TEST_F(ConnectionManagerTest, UrlsMappedToAnotherDestinationDropTheConnection) {
  ConnectionPlanner::MapHost(u"work.example", WORK);
  ConnectionPlanner::MapHost(u"www.example", INTERNET);
  EXPECT_FALSE(manager_->CheckUrlDestination(u"http://work.example/")) << "not mapping";
  manager_->Settings()->map_urls = true;
  EXPECT_FALSE(manager_->CheckUrlDestination(u""));

  BringUp();
  EXPECT_FALSE(manager_->CheckUrlDestination(u"http://www.example/a"));
  EXPECT_FALSE(manager_->CheckUrlDestination(u"http://unmapped.example/"));
  EXPECT_TRUE(manager_->IsConnected());
  EXPECT_TRUE(manager_->CheckUrlDestination(u"http://work.example/mail"));
  EXPECT_FALSE(manager_->IsConnected());
  EXPECT_TRUE(manager_->Settings()->destination == ToConnectionGuid(WORK));
  EXPECT_EQ(Kinds(), (std::vector<PlannerCallKind>{PlannerCallKind::ESTABLISH, PlannerCallKind::PRIORITY, PlannerCallKind::RELEASE}));

  // Without a connection the destination is only stored.
  EXPECT_FALSE(manager_->CheckUrlDestination(u"www.example"));
  EXPECT_TRUE(manager_->Settings()->destination == ToConnectionGuid(INTERNET));
  ASSERT_EQ(manager_->RequestConnection(), STATUS_OK);
  EXPECT_TRUE(ConnectionPlanner::Log().back().destination == INTERNET);
}

TEST_F(ConnectionManagerTest, ProxyRecordsReachTheSystemInformation) {
  Own<PortSystemInfo> system_info;
  ASSERT_EQ(PortSystemInfo::Create(&system_info), STATUS_OK);
  int32_t enabled = 9;
  UniString proxy;
  UniString user;
  UniString password;
  EXPECT_EQ(manager_->GetProxyConfig(u"http", &enabled, &proxy, &user, &password), STATUS_ERROR) << "not connected";
  BringUp();
  EXPECT_EQ(manager_->GetProxyConfig(nullptr, &enabled, &proxy, &user, &password), STATUS_ERROR);

  struct Case {
    const char* name;
    wince::PlannerProxy record;
    wince::HRESULT provider;
    const char16_t* port_text;
    int32_t enabled;
    std::u16string proxy;
  } cases[] = {
      {"HTTP", {1, 1, u"proxy.example:8080", u"ann", u"secret"}, wince::S_OK, u"9201", 1, u"proxy.example:8080"},
      {"WAP takes the settings' port", {2, 1, u"wap.example:80", u"", u""}, wince::S_OK, u"9201", 1,
       u"wap.example:9201"},
      {"WAP, first colon", {2, 1, u"wap.example:80:81", u"", u""}, wince::S_OK, u"9201", 1, u"wap.example:9201"},
      {"WAP without a colon", {2, 0, u"wap.example", u"", u""}, wince::S_OK, u"9201", 0, u"wap.example"},
      {"WAP without a port text", {2, 1, u"wap.example:80", u"", u""}, wince::S_OK, u"", 1, u"wap.example:80"},
      {"provider fails", {1, 1, u"proxy.example:8080", u"", u""}, wince::E_FAIL, u"", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionPlanner::SetProxy(c.record, c.provider);
    ASSERT_EQ(manager_->Settings()->proxy_port.Set(c.port_text), STATUS_OK);
    ASSERT_EQ(manager_->GetProxyConfig(u"http", &enabled, &proxy, &user, &password), STATUS_OK);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(std::u16string(proxy.IsEmpty() ? u"" : proxy.CStr()), c.proxy);
    if (c.provider == wince::S_OK) {
      EXPECT_EQ(std::u16string(user.IsEmpty() ? u"" : user.CStr()), c.record.user);
      EXPECT_EQ(std::u16string(password.IsEmpty() ? u"" : password.CStr()), c.record.password);
    }
    // The system information asks the same manager.
    int32_t system_enabled = 9;
    UniString system_proxy;
    system_info->GetProxyForScheme(u"http", &system_enabled, &system_proxy);
    EXPECT_EQ(system_enabled, c.enabled);
    EXPECT_EQ(std::u16string(system_proxy.IsEmpty() ? u"" : system_proxy.CStr()), c.proxy);
  }
}

TEST_F(ConnectionManagerTest, DestinationListIsThePlannersWithTheSettingsSelection) {
  wince::CONNMGR_DESTINATION_INFO internet{INTERNET, u"The Internet"};
  wince::CONNMGR_DESTINATION_INFO work{WORK, u"Work"};
  ConnectionPlanner::SetDestinations({internet, work});
  ConnectionDestinationList list;
  ASSERT_EQ(list.Add(ConnectionGuid{}, u"stale"), STATUS_OK);
  manager_->Settings()->destination = ToConnectionGuid(WORK);
  ASSERT_EQ(manager_->FillDestinationList(&list), STATUS_OK);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(std::u16string(list.Get(0)->name.CStr()), u"The Internet");
  EXPECT_EQ(std::u16string(list.Get(1)->name.CStr()), u"Work");
  EXPECT_EQ(list.SelectedIndex(), 1);
  ConnectionGuid parsed;
  ASSERT_TRUE(ParseConnectionGuid(u"{436EF144-B4FB-4863-A041-8F905A62C572}", &parsed));
  EXPECT_TRUE(list.Get(0)->guid == parsed) << "the text form reads as the platform keeps it";
}

TEST_F(ConnectionManagerTest, SubclassedNetworkWindowStillCarriesSocketMessagesAndIsGivenBack) {
  wince::HWND window = NetworkWindow();
  EXPECT_EQ(manager_->Window(), window);
  EXPECT_EQ(wince::GetPropW(window, u"WCEConMgr"), manager_);
  EXPECT_NE(wince::GetWindowLongPtrW(window, wince::GWL_WNDPROC), reinterpret_cast<intptr_t>(&NetworkWindowProc));
  // Other messages reach the network window's own procedure.
  EXPECT_EQ(wince::SendMessageW(window, WM_SOCKET_EVENT, 12345, wince::FD_READ), 0);
  module_.Destroy();
  EXPECT_EQ(wince::GetWindowLongPtrW(window, wince::GWL_WNDPROC), reinterpret_cast<intptr_t>(&NetworkWindowProc));
  EXPECT_EQ(wince::GetPropW(window, u"WCEConMgr"), nullptr);
}

TEST_F(ConnectionManagerTest, WithoutANetworkWindowTheManagerMakesOneNotifier) {
  module_.Destroy();
  WinConnectionManager own;
  ASSERT_EQ(own.Attach(nullptr), 0);
  wince::HWND notifier = wince::FindWindowW(u"WINCE_CONN_NOTIFIER", u"Nimbo");
  ASSERT_NE(notifier, nullptr);
  EXPECT_EQ(own.Window(), notifier);
  {
    WinConnectionManager second;
    EXPECT_EQ(second.Attach(nullptr), -1) << "one notifier in the system";
  }
  ASSERT_EQ(own.RequestConnection(), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return own.IsConnected(); }));
  own.Detach();
  EXPECT_FALSE(wince::IsWindow(notifier));
}

// Module 56 over a network group read from a user file of the given text.
struct ModuleOverFile {
  explicit ModuleOverFile(const char* user_text) : file(NewMemoryIni(user_text, nullptr, nullptr, &user_file)) {
    EXPECT_EQ(network.Load(file.get()), STATUS_OK);
    module.SetNetworkGroup(&network);
    EXPECT_EQ(RecoveryFrame::Run([&] { module.Init(CoreStartupInfo()); }), STATUS_OK);
  }
  ~ModuleOverFile() { module.Destroy(); }
  MemoryIniSource* user_file = nullptr;
  Own<IniFile> file;
  PrefGroup network{PREF_GROUP_NETWORK, NETWORK_PREF_TABLE};
  ConnectionsModule module;
};

TEST_F(ConnectionManagerTest, WritingTheDestinationLetsTheConnectionGo) {
  module_.Destroy();
  wince::CONNMGR_DESTINATION_INFO internet{INTERNET, u"The Internet"};
  wince::CONNMGR_DESTINATION_INFO work{WORK, u"Work"};
  ConnectionPlanner::SetDestinations({internet, work});
  ModuleOverFile setup("[Network]\nConn Mgr Destination GUID Index={A1B2C3D4-1111-2222-0102-030405060708}\n"
                       "Conn Mgr Attempt Timeout=5000\n");
  PrefGroup& network = setup.network;
  ConnectionsModule& module = setup.module;
  WinConnectionManager* manager = module.Manager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->Settings()->attempt_timeout_ms, 5000u);
  const ConnectionDestinationList& list = module.Watcher()->Settings()->destinations;
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(std::u16string(list.Get(1)->name.CStr()), u"Work");
  EXPECT_EQ(list.SelectedIndex(), 1) << "the stored GUID";

  ASSERT_EQ(manager->RequestConnection(), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return manager->IsConnected(); }));
  EXPECT_TRUE(ConnectionPlanner::Log().back().destination == WORK);

  // Another setting of the connection's lets it go too; others do not.
  EXPECT_TRUE(network.WritePrefByKey("Network", "Check Local HostName", u"0"));
  PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(manager->IsConnected());
  EXPECT_TRUE(network.WritePrefByKey("Network", "Conn Mgr Destination GUID Index",
                                     u"{436EF144-B4FB-4863-A041-8F905A62C572}"));
  ASSERT_TRUE(PumpUntil([&] { return !manager->IsConnected(); }));
  EXPECT_EQ(manager->LastStatus(), CONNECTION_STATUS_SETTINGS_CHANGED);
  EXPECT_EQ(ConnectionPlanner::LiveConnections(), 0);
  ASSERT_EQ(manager->RequestConnection(), STATUS_OK);
  EXPECT_TRUE(ConnectionPlanner::Log().back().destination == INTERNET);
  module.Destroy();
}

// The connection's proxy reaches the network group at each up and down as
// run-time values: the user's file is never written, and a value the user
// stored there still wins.
TEST_F(ConnectionManagerTest, HttpAndWapProxyRecordsReachTheNetworkGroupNimboIniUnchanged) {
  module_.Destroy();
  wince::HKEY key;
  ASSERT_EQ(wince::RegCreateKeyExW(wince::HKEY_CURRENT_USER,
                                   u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, nullptr,
                                   0, wince::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  const char16_t exceptions[] = u"*.local;intranet";
  ASSERT_EQ(wince::RegSetValueExW(key, u"ProxyOverride", 0, wince::REG_SZ,
                                  reinterpret_cast<const wince::BYTE*>(exceptions), sizeof exceptions),
            0);
  wince::RegCloseKey(key);

  const char* user_text = "[Proxy]\nUse FTP=0\nHTTPS server=mine.example:3128\n"
                          "[Network]\nConn Settings Source=0\n";
  ModuleOverFile setup(user_text);
  PrefGroup& network = setup.network;
  WinConnectionManager* manager = setup.module.Manager();
  ASSERT_NE(manager, nullptr);
  auto text = [&](const char* key) {
    UniString value;
    EXPECT_EQ(network.GetString(&value, network.FindString("Proxy", key)), STATUS_OK);
    return std::u16string(value.IsEmpty() ? u"" : value.CStr());
  };
  auto number = [&](const char* key) { return network.GetInt(network.FindInt("Proxy", key)); };

  struct Case {
    const char* name;
    wince::PlannerProxy record;
    const char16_t* port_text;
    std::u16string server;
  } cases[] = {
      {"HTTP", {1, 1, u"proxy.example:8080", u"ann", u"secret"}, u"9201", u"proxy.example:8080"},
      {"WAP", {2, 1, u"wap.example:80", u"", u""}, u"9201", u"wap.example:9201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionPlanner::SetProxy(c.record);
    ASSERT_EQ(manager->Settings()->proxy_port.Set(c.port_text), STATUS_OK);
    ASSERT_EQ(manager->RequestConnection(), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return manager->IsConnected(); }));
    EXPECT_EQ(number("Use HTTP"), 1);
    EXPECT_EQ(number("Use HTTPS"), 1);
    EXPECT_EQ(number("Use FTP"), 0) << "the user's own value";
    EXPECT_EQ(text("HTTP server"), c.server);
    EXPECT_EQ(text("FTP server"), c.server);
    EXPECT_EQ(text("HTTPS server"), u"mine.example:3128") << "the user's own value";
    EXPECT_EQ(text("No Proxy Servers"), u"*.local,intranet");

    manager->Disconnect(CONNECTION_STATUS_SETTINGS_CHANGED);
    EXPECT_EQ(number("Use HTTP"), 0) << "no connection, no proxy";
    EXPECT_EQ(text("HTTP server"), u"");
    EXPECT_EQ(text("HTTPS server"), u"mine.example:3128");
  }
  ASSERT_EQ(setup.file->Commit(), STATUS_OK);
  EXPECT_EQ(setup.user_file->WriteCount(), 0);
  EXPECT_EQ(std::string(setup.user_file->Bytes().CStr()), user_text);

  // A disabled record turns the stored-nowhere switches off and keeps its server.
  ConnectionPlanner::SetProxy({1, 0, u"off.example:8080", u"", u""});
  ASSERT_EQ(manager->RequestConnection(), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return manager->IsConnected(); }));
  EXPECT_EQ(number("Use HTTP"), 0);
  EXPECT_EQ(text("HTTP server"), u"off.example:8080");
}

}  // namespace
