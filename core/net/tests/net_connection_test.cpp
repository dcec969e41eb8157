// NetConnection over the port's real sockets on 127.0.0.1, against python3
// peers, with a recording layer on top.
#include "core/net/net_connection.h"

#include <gtest/gtest.h>
#include <wince/stand_in.h>
#include <wince/window.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_router.h"
#include "core/base/records/byte_array.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/service/net_errors.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "platforms/winmob/port/tests/network_fixture.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_port_socket.h"
#include "testing/test_peer.h"

namespace {

using namespace network_testing;
using wince::StandIn;

// Sends 20000 bytes and closes its side, then reads until the client closes.
constexpr const char* HALF_CLOSING_PEER = R"(
def last_words(conn):
    conn.sendall(bytes(i % 251 for i in range(20000)))
    conn.shutdown(socket.SHUT_WR)
    while conn.recv(65536):
        pass
    conn.close()
serve_tcp(last_words)
)";

// The echo server, on 127.0.0.3 instead.
const std::string ECHO_ON_THREE_PEER = std::string(R"(
bind = socket.socket.bind
socket.socket.bind = lambda self, address: bind(self, ("127.0.0.3", address[1]))
)") + ECHO_PEER;

// One ReportProgress call. In the expectations below, kind 1 is a name being looked up, 4 waiting
// for a free slot, 7 connecting, 8 connected, and 19 bytes sent, with the byte count as value.
struct Progress {
  int kind;
  int value;
  std::string text;
  bool operator==(const Progress&) const = default;
};

// The layer a protocol would be: it reads everything it is told of, hands
// out the next chunk whenever the connection's queue runs empty, and
// records the progress it hears.
class TopLayer : public NetLayer {
 public:
  explicit TopLayer(NetConnection* sink) : NetLayer(nullptr, nullptr, sink) {}

  // What AttachListener subscribed it to.
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    // Kept as "id:second", the same form MessageLog::Of returns, so both records can be compared
    // with the same literals.
    messages.push_back(std::to_string(id) + ":" + std::to_string(second));
  }
  // The answer decides whether the connection goes on: 1 accepts it, and a test sets 2 to refuse
  // it.
  int OnConnected() override {
    ++connected;
    return connected_answer;
  }
  // Called at the connect and whenever the queue has run empty. Each call hands out at most one
  // chunk, so send_ready ends up one higher than the number of chunks: the last call finds nothing
  // left and returns.
  void OnSendReady() override {
    ++send_ready;
    if (next_chunk >= chunks.size()) return;
    const std::string& chunk = chunks[next_chunk++];
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(chunk.size());
    if (!buffer) return;
    std::memcpy(buffer.get(), chunk.data(), chunk.size());
    // The buffer changes hands here. The layer keeps its own copy of the text in chunks, which
    // lets a test compare the echo with it afterwards.
    SendBytes(std::move(buffer), static_cast<uint32_t>(chunk.size()));
  }
  // Reads until nothing is left, because one notice may stand for more than the 8192 bytes of a
  // single read.
  void OnDataReady(MessageParam) override {
    uint8_t buffer[8192];
    while (uint32_t got = ReadBytes(buffer, sizeof(buffer))) received.append(reinterpret_cast<char*>(buffer), got);
  }
  void ReportProgress(int kind, int value, const char* text, void*) override {
    progress.push_back({kind, value, text ? text : ""});
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const Progress& p : progress) kinds.push_back(p.kind);
    return kinds;
  }
  // The cast holds because the constructor takes nothing but a NetConnection as the sink.
  NetConnection* Connection() { return static_cast<NetConnection*>(Sink()); }

  int connected = 0;
  int connected_answer = 1;
  int send_ready = 0;
  std::vector<std::string> chunks;
  size_t next_chunk = 0;
  std::string received;
  std::vector<Progress> progress;
  std::vector<std::string> messages;
};

// The connection messages of every node.
class MessageLog : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    seen.push_back({id, first, second});
  }
  struct Seen {
    MessageId id;
    MessageParam first, second;
  };
  // The messages of one node, as "id:second".
  std::vector<std::string> Of(uint32_t node) const {
    // Filters by the first parameter, which carries the node's id. Several connections share one
    // log, and a test still wants the exact sequence of one of them.
    std::vector<std::string> out;
    for (const Seen& s : seen) {
      if (s.first == static_cast<MessageParam>(node)) out.push_back(std::to_string(s.id) + ":" + std::to_string(s.second));
    }
    return out;
  }
  bool Has(uint32_t node, MessageId id) const {
    for (const Seen& s : seen) {
      if (s.first == static_cast<MessageParam>(node) && s.id == id) return true;
    }
    return false;
  }
  std::vector<Seen> seen;
};

// Stands in for a server manager that may own an idle connection. It counts how often it is asked
// and gives up its connection at most once.
class CountingCloser : public NetIdleCloser {
 public:
  bool CloseIdleConnection() override {
    ++asked;
    if (!idle) return false;
    NetNode::DestroyWhenIdle(idle);
    // Cleared so that a second request answers false instead of destroying the same node twice.
    idle = nullptr;
    return true;
  }
  int asked = 0;
  NetNode* idle = nullptr;
};

// Runs real connections under a controlled core clock. Nothing happens in the background of the
// core: socket events and timed messages are handled inside Pump, so between two pumps a test sees
// a fixed state. The teardown checks that no look-up, socket or counted connection is left.
class NetConnectionTest : public NetPortFixture {
 protected:
  void SetUp() override {
    NetPortFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so the failure has to be
    // looked for before the router is used.
    if (HasFatalFailure()) return;
    router_ = g_core.MainRouter();
    for (MessageId id : {MSG_NODE_CONNECTED, MSG_NODE_DATA_READY, MSG_NODE_FAILED, MSG_NODE_FINISHED,
                         MSG_NODE_HOST_RESOLVED}) {
      // Subscribed with 0 instead of a node's id, which brings in the messages of all nodes;
      // MessageLog sorts them out by id.
      ASSERT_EQ(router_->Subscribe(&log_, id, 0), STATUS_OK);
    }
    state_ = UrlModuleState::Current();
    // The first Pump measures from here, so time spent in the set-up does not move the core clock.
    last_ = std::chrono::steady_clock::now();
  }

  void TearDown() override {
    // Held look-ups are let go first, or the wait for their threads below would run into its
    // time-out. This setting and the send cap are global and would otherwise carry over into the
    // next test.
    StandIn::HoldLookups(false);
    StandIn::SetSendCap(0);
    // The connections must be gone before housekeeping runs, so that whatever their deletion left
    // for later is cleared in that pass. state_ is null when the set-up stopped early.
    layers_.clear();
    if (state_) state_->RunNetHousekeeping();
    // A look-up runs on a thread of its own and can outlast the connection that started it. Its
    // thread is waited for before the network is closed.
    EXPECT_TRUE(PumpUntil([] { return PortLookupThread::LiveCount() == 0; }));
    router_->UnsubscribeListener(&log_);
    EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 0);
    // Sockets and resolvers are counted after the network is closed, and the system's own sockets
    // only after the base fixture is down as well.
    CloseNetwork();
    EXPECT_EQ(WinPortSocket::LiveCount(), 0);
    EXPECT_EQ(WinPortResolver::LiveCount(), 0);
    NetPortFixture::TearDown();
    EXPECT_EQ(StandIn::LiveSockets(), 0);
  }

  // The second argument lets the host be created when it is not known yet. Calls with the same
  // name are meant to reach the same host, and with it the addresses and limits kept there.
  UrlHost* Host(const char* name) {
    UrlHost* host = urls_.Facade()->GetHostNarrow(name, true);
    EXPECT_NE(host, nullptr) << name;
    return host;
  }

  // A connection under a recording layer, owned by the test.
  TopLayer* Make(const char* host, int port, uint32_t options = 0) {
    // Host and port are fixed here, but nothing connects until Load is called on the layer.
    Own<NetConnection> connection = NetConnection::Create(router_, Host(host), static_cast<uint16_t>(port), options);
    EXPECT_NE(connection, nullptr);
    // The layer takes over the connection, so erasing a layer also deletes the connection under
    // it. The returned pointer stays valid while layers_ grows, because only the owning pointers
    // are moved.
    layers_.push_back(MakeOwn<TopLayer>(connection.release()));
    return layers_.back().get();
  }

  // Copies the text into a buffer of its own, since SendBytes takes ownership and the text may be
  // a temporary. It works before the connect too, where the buffer waits in the queue.
  static void Send(NetNode* node, const std::string& text) {
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(text.size());
    ASSERT_TRUE(buffer);
    std::memcpy(buffer.get(), text.data(), text.size());
    node->SendBytes(std::move(buffer), static_cast<uint32_t>(text.size()));
  }

  // Handles the network window's messages and the core's due ones, the
  // core clock following real time, until done or the time-out (only to
  // wait, never to judge speed).
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before the clock, so one that already holds returns true without
    // pumping.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Pump(10);
    }
    return true;
  }

  // One round: wait up to wait_ms for a window message, dispatch all that are queued, move the
  // core clock, then run what has come due. The order matters, since a socket event dispatched
  // here may post core messages that RunDue then delivers in the same round.
  void Pump(wince::DWORD wait_ms) {
    wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, wait_ms, wince::QS_ALLINPUT);
    wince::MSG message;
    while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) wince::DispatchMessageW(&message);
    auto now = std::chrono::steady_clock::now();
    // With the flag off the core clock stands still however long the pumping takes, and a test
    // moves it by hand to the exact millisecond.
    if (follow_real_time_) {
      clock_.Advance(static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count()));
    }
    // Updated even when the clock does not follow, so turning the flag on again would not add all
    // the time that passed meanwhile.
    last_ = now;
    RunDue();
  }

  void PumpQuietly(int ms = 100) {
    // The condition is never met, so this pumps for the whole time. It gives an unwanted message
    // the chance to show up before a test states that there was none.
    PumpUntil([] { return false; }, ms);
  }

  // The milliseconds until the core's next timed message, -1 when none.
  int32_t NextCoreMessage() {
    bool handled = false;
    return g_core.RunSlice(&handled);
  }

  // The code of the node's first failure as text, or "none". The text form goes straight into the
  // comparison with the allowed codes and into the failure output.
  std::string Failure(const MessageLog& log, uint32_t id) const {
    for (const MessageLog::Seen& s : log.seen) {
      if (s.first == static_cast<MessageParam>(id) && s.id == MSG_NODE_FAILED) return std::to_string(s.second);
    }
    return "none";
  }

  MessageRouter* router_ = nullptr;
  UrlModuleState* state_ = nullptr;
  MessageLog log_;
  std::vector<Own<TopLayer>> layers_;
  bool follow_real_time_ = true;
  std::chrono::steady_clock::time_point last_;
};

// Since 7 and 251 have no common factor, the bytes run through 251 different values before they
// repeat; seed 1 starts 1, 8, 15. A piece that is lost, doubled or out of place therefore changes
// the text.
std::string Pattern(size_t size, int seed) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
  return text;
}

TEST_F(NetConnectionTest, DataSentBeforeTheConnectGoesAfterItAndTheLayerFillsEachEmptyQueue) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  // Short sends: every buffer is taken in many pieces.
  StandIn::SetSendCap(3000);
  TopLayer* top = Make("localhost", peer.Port());
  top->chunks = {Pattern(100000, 1), Pattern(1, 2), Pattern(70001, 3)};
  EXPECT_EQ(top->Load(), 1);
  // There is no connection yet, so the buffer stays queued and must go out ahead of the first
  // chunk, which the layer adds at the connect.
  Send(top, "first:");
  EXPECT_EQ(top->Connection()->PendingSends(), 1);
  // 170008 bytes in all. With at most 3000 taken at a time, the first chunk alone needs at least
  // 34 sends, and the queue has to remember how far it got in a buffer.
  const std::string expected = "first:" + top->chunks[0] + top->chunks[1] + top->chunks[2];
  ASSERT_TRUE(PumpUntil([&] { return top->received.size() >= expected.size(); }, 10000));
  EXPECT_TRUE(top->received == expected) << "echoed " << top->received.size() << " bytes";
  EXPECT_EQ(top->connected, 1);
  // At the connect (its chunk queued behind "first:"), then each time the
  // queue ran empty.
  EXPECT_EQ(top->send_ready, 4);
  EXPECT_EQ(top->Connection()->PendingSends(), 0);
  // "localhost" needs no look-up and counts as local.
  EXPECT_EQ(top->progress, (std::vector<Progress>{{7, 0, "localhost"}, {8, 0, "localhost"}}));
  NetConnection* connection = top->Connection();
  EXPECT_TRUE(connection->Flags() & NetConnection::FLAG_LOCAL);
  EXPECT_TRUE(connection->Host()->Flags() & URL_HOST_LOCAL);
  EXPECT_EQ(connection->IsConnected(0, 0), 1);
  EXPECT_EQ(connection->AtEnd(), 0);
  EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 1);
  // Every read ended on "would block", which is no failure.
  EXPECT_EQ(connection->LastError(), NETERR_WOULD_BLOCK);
  // A connection under a layer tells the layer directly. Without the report option neither the
  // connect nor the data is posted as a message.
  EXPECT_EQ(log_.Of(connection->Id()), std::vector<std::string>{});
}

TEST_F(NetConnectionTest, SentBuffersAreWipedOnceTheSocketHasTakenThem) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  // Static because the observer is a lambda without captures. It is cleared at the start, as a
  // static keeps its contents when the test is repeated in one process.
  static std::vector<size_t> wiped;
  wiped.clear();
  SetByteWipeObserver([](const uint8_t*, size_t size) { wiped.push_back(size); });
  TopLayer* top = Make("localhost", peer.Port());
  ASSERT_EQ(top->Load(), 1);
  Send(top, "secret credentials");
  // The echo is complete, so the socket must have taken the whole buffer by now, and the wipe is
  // due.
  ASSERT_TRUE(PumpUntil([&] { return top->received.size() == 18; }));
  SetByteWipeObserver(nullptr);
  // Counts just the 18-byte wipes, the length of the text sent. Buffers of other sizes may be
  // wiped during the exchange without disturbing the result.
  EXPECT_EQ(std::count(wiped.begin(), wiped.end(), 18u), 1);
}

TEST_F(NetConnectionTest, APeerThatClosesItsSideIsReadToTheEndThenFinished) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, HALF_CLOSING_PEER)) << peer.Error();
  TopLayer* top = Make("localhost", peer.Port());
  // The listener can be given in either form: here a layer as second argument, further down a
  // plain message listener as first.
  ASSERT_EQ(top->Connection()->AttachListener(nullptr, top), STATUS_OK);
  MessageLog listener;
  // A bystander that is never loaded; it must not receive the messages of the first connection.
  TopLayer* other = Make("localhost", 1);
  ASSERT_EQ(top->Connection()->AttachListener(&listener, nullptr), STATUS_OK);
  ASSERT_EQ(top->Load(), 1);
  const uint32_t id = top->Connection()->Id();
  // Waits for either outcome, so a failure ends the wait at once and shows in the checks below
  // instead of as a time-out.
  ASSERT_TRUE(PumpUntil([&] { return log_.Has(id, MSG_NODE_FINISHED) || log_.Has(id, MSG_NODE_FAILED); }));
  // Subscribed by the connection's id only.
  EXPECT_EQ(top->messages, std::vector<std::string>{"12:0"});
  EXPECT_EQ(listener.Of(id), std::vector<std::string>{"12:0"});
  EXPECT_EQ(other->messages, std::vector<std::string>{});
  router_->UnsubscribeListener(&listener);
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected.push_back(static_cast<char>(i % 251));
  // The peer closes its side right behind the data. The close may be noticed while bytes are still
  // unread, and all 20000 must be delivered before the finish is told.
  EXPECT_TRUE(top->received == expected) << top->received.size();
  EXPECT_EQ(log_.Of(id), std::vector<std::string>{"12:0"});
  NetConnection* connection = top->Connection();
  EXPECT_TRUE(connection->Flags() & NetConnection::FLAG_PEER_CLOSED);
  EXPECT_EQ(connection->AtEnd(), 1);
  EXPECT_EQ(connection->IsClosed(), 1);
  uint8_t buffer[16];
  // Reading after the end gives 0 bytes and no error.
  EXPECT_EQ(connection->ReadRaw(buffer, sizeof(buffer)), 0u);
}

// Data that comes in very small pieces causes many notices. A moment with nothing to read must not
// be taken for the end, so the finish is posted once, after the last byte.
TEST_F(NetConnectionTest, ASlowTrickleArrivesWhole) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, TricklePeer(30))) << peer.Error();
  TopLayer* top = Make("localhost", peer.Port());
  ASSERT_EQ(top->Load(), 1);
  const uint32_t id = top->Connection()->Id();
  ASSERT_TRUE(PumpUntil([&] { return log_.Has(id, MSG_NODE_FINISHED) || log_.Has(id, MSG_NODE_FAILED); }));
  EXPECT_EQ(top->received, "one byte at a time");
  EXPECT_EQ(log_.Of(id), std::vector<std::string>{"12:0"});
}

// With no layer above, OnDataReady has nobody to go to. The connection posts a message instead,
// and the owner fetches the bytes itself with ReadRaw.
TEST_F(NetConnectionTest, WithoutAParentDataIsAnnouncedByMessage) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<NetConnection> connection =
      NetConnection::Create(router_, Host("localhost"), static_cast<uint16_t>(peer.Port()), NetConnection::OPTION_REPORT);
  ASSERT_NE(connection, nullptr);
  ASSERT_EQ(connection->Load(), 1);
  Send(connection.get(), "ping");
  const uint32_t id = connection->Id();
  ASSERT_TRUE(PumpUntil([&] { return log_.Has(id, MSG_NODE_DATA_READY); }));
  uint8_t buffer[16];
  EXPECT_EQ(connection->ReadRaw(buffer, sizeof(buffer)), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "ping");
  EXPECT_EQ(log_.Of(id).front(), "8:0") << "the report option posts the connect";
}

// Checks the code of each failure and that it is told a single time. The codes are written as
// numbers, as they travel in the second message parameter.
TEST_F(NetConnectionTest, FailuresEndInOneMessageWithTheirCode) {
  TestPeer echo;
  ASSERT_TRUE(StartPeer(&echo, ECHO_PEER)) << echo.Error();
  TestPeer reset;
  ASSERT_TRUE(StartPeer(&reset, RESET_PEER)) << reset.Error();
  const int closed_port = nimbo_testing::FreeLoopbackPort();
  ASSERT_NE(closed_port, 0);
  // The name leads to the loopback address through a look-up, which sets it apart from "localhost"
  // and the literal address: the same refusal must then be reported as a missing network.
  StandIn::SetHostAddresses("far.test", {"127.0.0.1"});
  struct Case {
    const char* host;
    int port;
    std::vector<std::string> codes;  // any one of them
  } cases[] = {
      // Refused at the loopback address: a local name is refused, a
      // remote name meant another machine and finds no network.
      {"localhost", closed_port, {"32873"}},
      {"far.test", closed_port, {"33366"}},
      {"127.0.0.1", closed_port, {"32873"}},
      // The peer resets after three bytes: read or close notice.
      {"localhost", reset.Port(), {"32865", "32864"}},
      {"unknown.test", echo.Port(), {"32871"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port));
    TopLayer* top = Make(c.host, c.port);
    EXPECT_EQ(top->Load(), 1);
    const uint32_t id = top->Connection()->Id();
    ASSERT_TRUE(PumpUntil([&] { return log_.Has(id, MSG_NODE_FAILED); }));
    // Pumps on after the failure, so a second message or a renewed attempt would be caught by the
    // count below.
    PumpQuietly(50);
    ASSERT_EQ(log_.Of(id).size(), 1u) << "one message, no retry";
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), Failure(log_, id)), c.codes.end()) << Failure(log_, id);
    EXPECT_TRUE(top->Connection()->Flags() & NetConnection::FLAG_CLOSED);
    layers_.clear();
    EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 0);
  }
}

// The names look like addresses but are none that can be used: a part above 255, too few parts,
// all zero, and dots alone. They must not be passed on as host names.
TEST_F(NetConnectionTest, ADottedNameThatIsNoAddressFailsWithoutALookUp) {
  for (const char* name : {"10.0.0.300", "1.2.3", "0.0.0.0", "..."}) {
    SCOPED_TRACE(name);
    TopLayer* top = Make(name, 80);
    // Load still answers 1. The failure arrives later as a message, so a caller has one place to
    // handle it.
    EXPECT_EQ(top->Load(), 1);
    // Checked before any pumping, when a look-up that had been started would still be alive.
    EXPECT_EQ(WinPortResolver::LiveCount(), 0);
    EXPECT_EQ(top->Connection()->HasSocket(), false);
    PumpQuietly(20);
    EXPECT_EQ(log_.Of(top->Connection()->Id()), std::vector<std::string>{"11:32832"});
    EXPECT_EQ(top->Connection()->LastError(), NETERR_BAD_ADDRESS);
    layers_.clear();
  }
}

TEST_F(NetConnectionTest, ARefusedConnectIsRetriedOnceOnTheNextAddressAfterFiveSeconds) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_ON_THREE_PEER.c_str())) << peer.Error();
  StandIn::SetHostAddresses("two.test", {"127.0.0.2", "127.0.0.3"});
  StandIn::SetHostAddresses("dead.test", {"127.0.0.2", "127.0.0.4"});
  StandIn::SetHostAddresses("once.test", {"127.0.0.2", "127.0.0.3"});
  struct Case {
    const char* host;
    bool connects;
  } cases[] = {{"two.test", true}, {"dead.test", false}};
  follow_real_time_ = false;
  // Neither with the report option nor with no-retry is a connect retried.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    TopLayer* top = Make("once.test", peer.Port(), way == 0 ? NetConnection::OPTION_REPORT : 0);
    top->Connection()->SetNoRetry(way == 1, 0);
    ASSERT_EQ(top->Load(), 1);
    const uint32_t id = top->Connection()->Id();
    ASSERT_TRUE(PumpUntil([&] { return log_.Has(id, MSG_NODE_FAILED); }));
    EXPECT_EQ(log_.Of(id), std::vector<std::string>{"11:32873"});
    // The counter reads 2 after the first refusal even where no retry follows, so by itself it
    // does not show that a second connect was made. The host's address, still the first one, shows
    // that.
    EXPECT_EQ(top->Connection()->Attempts(), 2);
    layers_.clear();
    // The host moves on only when a retry is due.
    UniString text;
    ASSERT_EQ(Host("once.test")->GetSocketAddress()->ToString(&text), STATUS_OK);
    EXPECT_EQ(std::u16string(text.CStr()), u"127.0.0.2");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    TopLayer* top = Make(c.host, peer.Port());
    ASSERT_EQ(top->Load(), 1);
    EXPECT_EQ(top->Kinds(), std::vector<int>{1}) << "looking the name up";
    NetConnection* connection = top->Connection();
    // Refused at 127.0.0.2: nothing is told, a retry waits.
    ASSERT_TRUE(PumpUntil([&] { return connection->Attempts() == 2; }));
    EXPECT_EQ(log_.Of(connection->Id()), std::vector<std::string>{});
    // The clock stands still, so the full delay is left to the millisecond. One millisecond short
    // of it nothing may happen, and the last one sets off the retry.
    EXPECT_EQ(NextCoreMessage(), static_cast<int32_t>(NetConnection::RETRY_DELAY_MS));
    clock_.Advance(NetConnection::RETRY_DELAY_MS - 1);
    PumpQuietly(20);
    EXPECT_EQ(connection->Attempts(), 2);
    clock_.Advance(1);
    if (c.connects) {
      ASSERT_TRUE(PumpUntil([&] { return top->connected == 1; }));
      Send(top, "again");
      ASSERT_TRUE(PumpUntil([&] { return top->received == "again"; }));
      // One look-up, two connects and one success: the retry uses the addresses already found and
      // does not look the name up again.
      EXPECT_EQ(top->Kinds(), (std::vector<int>{1, 7, 7, 8}));
      EXPECT_EQ(log_.Of(connection->Id()), std::vector<std::string>{});
    } else {
      ASSERT_TRUE(PumpUntil([&] { return log_.Has(connection->Id(), MSG_NODE_FAILED); }));
      // The failure is posted after the second refusal. The first one was not reported, so the
      // owner sees a single message.
      EXPECT_EQ(log_.Of(connection->Id()), std::vector<std::string>{"11:32873"});
    }
    layers_.clear();
  }
}

// One host takes four connections at a time. Further loads are accepted, reported as waiting and
// started by age when a slot becomes free.
TEST_F(NetConnectionTest, AtTheLimitsAFifthLoadWaitsAndTheOldestStartsWhenOneCloses) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  std::vector<TopLayer*> tops;
  for (int i = 0; i < 6; ++i) tops.push_back(Make("localhost", peer.Port()));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(tops[i]->Load(), 1);
  // A connection counts against the limit from its load on, not from the moment it is connected;
  // nothing has been pumped yet.
  EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 4);
  // The wall clock is moved between the two loads to give the waiting entries different ages.
  // Without the step, which of them is the oldest would not be settled.
  clock_.SetWallMs(clock_.WallMs() + 1000);
  EXPECT_EQ(tops[4]->Load(), 1);
  clock_.SetWallMs(clock_.WallMs() + 1000);
  EXPECT_EQ(tops[5]->Load(), 1);
  for (int i = 4; i < 6; ++i) {
    EXPECT_EQ(tops[i]->progress, (std::vector<Progress>{{4, 0, "localhost"}}));
    EXPECT_FALSE(tops[i]->Connection()->HasSocket());
  }
  EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 2);
  EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 4);
  ASSERT_TRUE(PumpUntil([&] { return tops[3]->connected == 1; }));

  // A housekeeping pass changes nothing while all four are open.
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS);
  RunDue();
  EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 2);

  // The slot passes on inside Close itself: the checks that follow run without a pump in between.
  tops[1]->Connection()->Close(0);
  EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 1);
  EXPECT_TRUE(tops[4]->Connection()->HasSocket()) << "the older of the two";
  EXPECT_FALSE(tops[5]->Connection()->HasSocket());
  Send(tops[4], "fifth");
  ASSERT_TRUE(PumpUntil([&] { return tops[4]->received == "fifth"; }));
  EXPECT_EQ(tops[4]->Kinds(), (std::vector<int>{4, 7, 8}));

  // Deleting a connection frees its slot the same way.
  layers_.erase(layers_.begin());
  // Erasing the first layer has deleted tops[0], which must not be used from here on. The sixth
  // connection has taken its place, and the count stays at four.
  Send(tops[5], "sixth");
  ASSERT_TRUE(PumpUntil([&] { return tops[5]->received == "sixth"; }));
  EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 0);
  EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 4);
}

// The four connections to one host also use up the total. A connection to a different host is not
// held back by its own host's limit, so the managers are asked to give up an idle one.
TEST_F(NetConnectionTest, AtTheTotalLimitTheServerManagersAreAskedForRoom) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  CountingCloser ftp, http;
  state_->SetIdleClosers(&ftp, &http);
  std::vector<TopLayer*> tops;
  for (int i = 0; i < 4; ++i) {
    tops.push_back(Make("localhost", peer.Port()));
    ASSERT_EQ(tops[i]->Load(), 1);
  }
  // The HTTP manager holds the first as idle; another host asks for room.
  http.idle = layers_[0].release();
  TopLayer* other = Make("127.0.0.1", peer.Port());
  ASSERT_EQ(other->Load(), 1);
  EXPECT_EQ(ftp.asked, 1);
  EXPECT_EQ(http.asked, 1);
  EXPECT_TRUE(other->Connection()->HasSocket());
  Send(other, "room");
  ASSERT_TRUE(PumpUntil([&] { return other->received == "room"; }));
  // Both closers are locals of this test, while the module state lives on into the teardown. It
  // must not keep their addresses.
  state_->SetIdleClosers(nullptr, nullptr);
}

// The hold applies even with all slots free, and a housekeeping pass does not lift it. Letting go
// starts the waiting connection inside the call, without a pump.
TEST_F(NetConnectionTest, HeldConnectionsWaitUntilLetGo) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  state_->SetConnectionsHeld(true);
  TopLayer* top = Make("localhost", peer.Port());
  EXPECT_EQ(top->Load(), 1);
  EXPECT_EQ(top->Kinds(), std::vector<int>{4});
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS);
  RunDue();
  EXPECT_FALSE(top->Connection()->HasSocket());
  state_->SetConnectionsHeld(false);
  EXPECT_TRUE(top->Connection()->HasSocket());
  Send(top, "go");
  ASSERT_TRUE(PumpUntil([&] { return top->received == "go"; }));
}

// Two connections to a name being looked up: the second waits for the
// first's look-up, or takes it over when the first is deleted meanwhile.
TEST_F(NetConnectionTest, ASecondConnectionWaitsForTheFirstsLookUp) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  StandIn::SetHostAddresses("shared.test", {"127.0.0.1"});
  StandIn::SetHostAddresses("again.test", {"127.0.0.1"});
  for (bool delete_first : {false, true}) {
    SCOPED_TRACE(delete_first ? "first deleted" : "both kept");
    // Each round uses a name of its own, because a host remembers its addresses once they are
    // known and a second round would not look anything up.
    const char* name = delete_first ? "again.test" : "shared.test";
    StandIn::HoldLookups(true);
    TopLayer* first = Make(name, peer.Port());
    TopLayer* second = Make(name, peer.Port());
    ASSERT_EQ(first->Load(), 1);
    ASSERT_EQ(second->Load(), 1);
    // Waits until the look-up's thread has reached the hold, so the state checked below cannot
    // change until it is let go.
    ASSERT_TRUE(PumpUntil([] { return StandIn::HeldLookups() == 1; }));
    UrlHost* host = first->Connection()->Host();
    EXPECT_EQ(WinPortResolver::LiveCount(), 1);
    EXPECT_EQ(second->Kinds().front(), 1);
    EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 1);
    EXPECT_TRUE(host->Flags() & URL_HOST_LOOKUP_RUNNING);
    if (delete_first) {
      // Deletes the first connection; layers_ was cleared after the previous round, so it is at
      // the front. The second must leave the waiting list and carry on the look-up, otherwise
      // nobody would be there to take the result.
      layers_.erase(layers_.begin());
      EXPECT_TRUE(host->Flags() & URL_HOST_LOOKUP_RUNNING);
      EXPECT_TRUE(second->Connection()->Flags() & NetConnection::FLAG_RESOLVING);
      EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 0);
    }
    StandIn::HoldLookups(false);
    if (!delete_first) Send(first, "one");
    Send(second, "two");
    // In the round with the deletion the first layer no longer exists; the left side of the "or"
    // keeps it from being read.
    ASSERT_TRUE(PumpUntil([&] { return (delete_first || first->received == "one") && second->received == "two"; }));
    EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 0);
    EXPECT_FALSE(host->Flags() & URL_HOST_LOOKUP_RUNNING);
    // Not local: the name was looked up, even though it gave 127.0.0.1.
    EXPECT_FALSE(second->Connection()->Flags() & NetConnection::FLAG_LOCAL);
    layers_.clear();
  }
}

// A load again while its own look-up runs starts a new look-up rather than
// waiting for the one it dropped.
TEST_F(NetConnectionTest, ALoadDuringItsOwnLookUpLooksUpAgain) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  StandIn::SetHostAddresses("reload.test", {"127.0.0.1"});
  StandIn::HoldLookups(true);
  TopLayer* top = Make("reload.test", peer.Port());
  ASSERT_EQ(top->Load(), 1);
  ASSERT_TRUE(PumpUntil([] { return StandIn::HeldLookups() == 1; }));
  ASSERT_EQ(top->Load(), 1);
  EXPECT_TRUE(top->Connection()->Flags() & NetConnection::FLAG_RESOLVING);
  EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_WAITING), 0);
  // Two look-up reports, one for each load. Had the second load found the host marked as busy and
  // queued up, the waiting count above would be 1.
  EXPECT_EQ(top->Kinds(), (std::vector<int>{1, 1}));
  StandIn::HoldLookups(false);
  ASSERT_TRUE(PumpUntil([&] { return top->connected == 1; }));
  Send(top, "again");
  ASSERT_TRUE(PumpUntil([&] { return top->received == "again"; }));
}

// The answers of LookUpHost are 1 for a look-up that was started, 3 for an address already known
// and 0 for no host. In each case the outcome is also posted, as 14 for an address and 11 for a
// failure, so a caller can rely on the message alone.
TEST_F(NetConnectionTest, LookUpOnlyReportsTheAddress) {
  StandIn::SetHostAddresses("many.test", {"10.0.0.1", "10.0.0.2"});
  Own<NetConnection> connection = NetConnection::Create(router_, nullptr, 0, 0);
  ASSERT_NE(connection, nullptr);
  // Port 0 is replaced by 80 on creation.
  EXPECT_EQ(connection->Port(), 80);
  EXPECT_EQ(connection->LookUpHost(Host("many.test")), 1);
  const uint32_t id = connection->Id();
  ASSERT_TRUE(PumpUntil([&] { return !log_.Of(id).empty(); }));
  EXPECT_EQ(log_.Of(id), std::vector<std::string>{"14:0"});
  EXPECT_FALSE(connection->HasSocket());
  UniString text;
  ASSERT_EQ(connection->Host()->GetSocketAddress()->ToString(&text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"10.0.0.1");
  // Known now: answered at once.
  EXPECT_EQ(connection->LookUpHost(Host("many.test")), 3);
  EXPECT_EQ(connection->LookUpHost(Host("localhost")), 3);
  PumpQuietly(20);
  EXPECT_EQ(log_.Of(id), (std::vector<std::string>{"14:0", "14:0", "14:0"}));
  EXPECT_EQ(connection->LookUpHost(nullptr), 0);
  PumpQuietly(20);
  EXPECT_EQ(log_.Of(id).back(), "11:32871");
  EXPECT_EQ(connection->LookUpHost(Host("unknown.test")), 1);
  // Five messages: three addresses, the failure for the missing host and the one for the unknown
  // name.
  ASSERT_TRUE(PumpUntil([&] { return log_.Of(id).size() == 5; }));
  EXPECT_EQ(log_.Of(id).back(), "11:32871");
}

// The socket is connected by the time the layer refuses. The connection then ends as a failure,
// and the connected report is left out because it would follow the layer's consent.
TEST_F(NetConnectionTest, ALayerThatRefusesTheConnectionStopsIt) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  TopLayer* top = Make("localhost", peer.Port());
  top->connected_answer = 2;
  ASSERT_EQ(top->Load(), 1);
  const uint32_t id = top->Connection()->Id();
  ASSERT_TRUE(PumpUntil([&] { return log_.Has(id, MSG_NODE_FAILED); }));
  EXPECT_EQ(log_.Of(id), std::vector<std::string>{"11:32869"});
  EXPECT_EQ(top->Kinds(), std::vector<int>{7}) << "no connected report";
}

// The connecting and connected kinds can be replaced. With 11 as the connected kind each send adds
// a report of kind 19 whose value is the number of bytes, here 5; the default kind 8 gives no such
// reports in the other tests.
TEST_F(NetConnectionTest, WithConnectedKindElevenEachSendIsReported) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  TopLayer* top = Make("localhost", peer.Port());
  top->Connection()->SetConnectedKind(11, 0);
  top->Connection()->SetConnectingKind(5, 0);
  ASSERT_EQ(top->Load(), 1);
  Send(top, "12345");
  ASSERT_TRUE(PumpUntil([&] { return top->received == "12345"; }));
  EXPECT_EQ(top->progress, (std::vector<Progress>{{5, 0, "localhost"}, {11, 0, "localhost"}, {19, 5, "localhost"}}));
}

// The port never sends these, but a port may: they are driven here by hand.
TEST_F(NetConnectionTest, CloseNoticesAndIgnoredKinds) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  struct Case {
    const char* what;
    int no_retry;
    std::function<void(NetConnection*)> event;
    std::vector<std::string> messages;
    bool reconnects;
  } cases[] = {
      {"reset", 0, [](NetConnection* c) { c->OnCloseError(nullptr, 6); }, {"11:32865"}, false},
      {"close notice", 0, [](NetConnection* c) { c->OnCloseError(nullptr, 0); }, {}, true},
      {"close notice, no retry", 1, [](NetConnection* c) { c->OnCloseError(nullptr, 0); }, {"11:0"}, false},
      {"read would block", 0, [](NetConnection* c) { c->OnReceiveError(nullptr, 3); }, {}, false},
      {"write would block", 0, [](NetConnection* c) { c->OnSendError(nullptr, 3); }, {}, false},
      {"read failed", 0, [](NetConnection* c) { c->OnReceiveError(nullptr, 5); }, {"11:32864"}, false},
      {"write failed", 0, [](NetConnection* c) { c->OnSendError(nullptr, 7); }, {"11:32869"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TopLayer* top = Make("localhost", peer.Port());
    NetConnection* connection = top->Connection();
    // Set before the load. It matters for the plain close notice: with retries allowed the
    // connection connects again and tells nobody, without them it fails with code 0.
    connection->SetNoRetry(c.no_retry, 0);
    ASSERT_EQ(top->Load(), 1);
    ASSERT_TRUE(PumpUntil([&] { return top->connected == 1; }));
    c.event(connection);
    PumpQuietly(30);
    EXPECT_EQ(log_.Of(connection->Id()), c.messages);
    if (c.reconnects) {
      ASSERT_TRUE(PumpUntil([&] { return top->Kinds().size() == 4; }));
      // The second pair comes from the new connect, which the layer sees like the first.
      EXPECT_EQ(top->Kinds(), (std::vector<int>{7, 8, 7, 8}));
    }
    // A case without messages must leave a usable connection, so the echo is tried on it; one with
    // a message must be closed.
    const bool alive = c.messages.empty();
    EXPECT_EQ((connection->Flags() & NetConnection::FLAG_CLOSED) == 0, alive);
    if (alive) {
      Send(top, "still");
      EXPECT_TRUE(PumpUntil([&] { return top->received == "still"; }));
    }
    layers_.clear();
  }
}

// While a guard is held, the connection is in the middle of a call and cannot be deleted under it.
// The request is put on a list, and asking twice must leave one entry, or the connection would be
// deleted twice.
TEST_F(NetConnectionTest, ADeletionAskedInsideANoticeWaitsForHousekeeping) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<NetConnection> owned = NetConnection::Create(router_, Host("localhost"), static_cast<uint16_t>(peer.Port()), 0);
  NetConnection* connection = owned.release();
  ASSERT_EQ(connection->Load(), 1);
  // The id is kept because the connection is gone when the log is checked at the end.
  const uint32_t id = connection->Id();
  ASSERT_TRUE(PumpUntil([&] { return connection->IsConnected(0, 0) == 1; }));
  {
    NetCallGuard busy(connection);
    NetNode::DestroyWhenIdle(connection);
    NetNode::DestroyWhenIdle(connection);
  }
  EXPECT_EQ(NetConnection::CountDeferred(NetConnectionEntry::STATE_DELETE_WHEN_IDLE), 1);
  // The guard has ended, yet the connection still exists and takes up its slot. Only the
  // housekeeping pass deletes it and gives the slot back.
  EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 1);
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS);
  RunDue();
  EXPECT_EQ(NetConnection::CountDeferred(0xFF), 0);
  EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 0);
  EXPECT_EQ(WinPortSocket::LiveCount(), 0);
  EXPECT_EQ(log_.Of(id), std::vector<std::string>{});
}

TEST_F(NetConnectionTest, ASendThatFindsNoMemoryFailsTheConnectionAndWipesTheBuffer) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  TopLayer* top = Make("localhost", peer.Port());
  ASSERT_EQ(top->Load(), 1);
  ASSERT_TRUE(PumpUntil([&] { return top->connected == 1; }));
  // The hook and the observer are lambdas without captures and can reach nothing but statics.
  static MessageRouter* told = nullptr;
  static std::vector<size_t> wiped;
  told = nullptr;
  wiped.clear();
  SetNetWindowMemoryHook([](MessageRouter* target) { told = target; });
  SetByteWipeObserver([](const uint8_t*, size_t size) { wiped.push_back(size); });
  Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(11);
  ASSERT_TRUE(buffer);
  // Set after the buffer is allocated, so the allocation that fails is one made inside SendBytes.
  // It is switched off right after the call, before the checks allocate anything themselves.
  CoreAllocator::FailNthAllocation(1);
  top->Connection()->SendBytes(std::move(buffer), 11);
  CoreAllocator::FailNthAllocation(0);
  SetByteWipeObserver(nullptr);
  SetNetWindowMemoryHook(nullptr);
  EXPECT_EQ(told, router_);
  // SendBytes owns the buffer even when it cannot queue it, so it has to wipe all 11 bytes before
  // letting it go.
  EXPECT_EQ(wiped, std::vector<size_t>{11});
  EXPECT_NE(g_core.LowMemory()->Conditions() & LowMemoryManager::CONDITION_OUT_OF_MEMORY, 0u);
  EXPECT_TRUE(top->Connection()->Flags() & NetConnection::FLAG_CLOSED);
  PumpQuietly(20);
  EXPECT_EQ(log_.Of(top->Connection()->Id()), std::vector<std::string>{"11:32868"});
}

// Socket events reach the core thread as posted messages. The system's
// queue is not the program's memory: running out of the latter must not
// drop an event, or a load waits for data that was already told.
TEST_F(NetConnectionTest, PostedMessagesSurviveTheProgramRunningOutOfMemory) {
  constexpr wince::UINT kMessage = wince::WM_USER + 77;
  constexpr int kCount = 200;
  // Empties the queue first, so handling older messages does not fall into the stretch where
  // memory is failing.
  Pump(0);
  const wince::DWORD self = wince::GetCurrentThreadId();
  std::vector<wince::WPARAM> seen;
  // Room for all entries is made beforehand. push_back would otherwise allocate while allocations
  // fail, and the test itself would cause the hit it checks for.
  seen.reserve(kCount);
  CoreAllocator::FailNthAllocation(1, true);
  int posted = 0;
  for (int i = 0; i < kCount; ++i)
    posted += wince::PostThreadMessageW(self, kMessage, i, 0) ? 1 : 0;
  wince::MSG message;
  // The filter takes this one message number and leaves others in the queue.
  while (wince::PeekMessageW(&message, nullptr, kMessage, kMessage, wince::PM_REMOVE))
    seen.push_back(message.wParam);
  const bool hit = CoreAllocator::InjectedFailureHit();
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(posted, kCount);
  ASSERT_EQ(seen.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(seen[i], static_cast<wince::WPARAM>(i));
  // Stronger than the arrival of all messages: no allocation was even tried through the program's
  // allocator while posting and fetching.
  EXPECT_FALSE(hit);
}

// The port numbers its look-up errors and its socket errors separately, so the same number can
// mean different things: 3 gives 32865 from a look-up and 32866 from a socket.
TEST_F(NetConnectionTest, ErrorCodeTables) {
  const int lookup[][2] = {{0, 0}, {1, 33366}, {2, 32881}, {3, 32865}, {4, 32871}, {5, 32871}, {6, 32869}, {7, 32865}};
  for (const auto& row : lookup) EXPECT_EQ(NetLookupErrorCode(row[0]), row[1]) << row[0];
  const int socket[][2] = {{0, 0},     {1, 33366}, {2, 32865}, {3, 32866}, {4, 32873},
                           {5, 32864}, {6, 32865}, {7, 32869}, {8, 32869}, {9, 32869}};
  for (const auto& row : socket) EXPECT_EQ(NetSocketErrorCode(row[0]), row[1]) << row[0];
}

// Every allocation of a whole exchange failing in turn (the port's own
// included): whatever the outcome, nothing stays counted, open or leaked.
TEST_F(NetConnectionTest, AllocationFailuresLeaveNothingBehind) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  // The log must not grow while allocations are made to fail, or its own push_back would be among
  // those hit. The host is created before the sweep as well, so its allocations are not part of
  // it.
  log_.seen.reserve(100000);
  int echoed = 0;
  UrlHost* host = Host("localhost");
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<NetConnection> connection = NetConnection::Create(router_, host, static_cast<uint16_t>(peer.Port()), 0);
    // Giving up is a valid outcome at any step. What counts is that the connection cleans up
    // behind itself on every way out.
    if (!connection) return;
    if (connection->Load() == 0) return;
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(4);
    if (buffer) std::memcpy(buffer.get(), "ping", 4);
    // When the buffer could not be allocated, null goes in with length 4, which puts that case
    // through the sweep too.
    connection->SendBytes(std::move(buffer), 4);
    const uint32_t id = connection->Id();
    uint8_t got[8];
    uint32_t count = 0;
    // No std::function here: its allocation would be one of those failing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Stops at the full echo, at either final message or after 300 ms. The time limit is needed
    // because a lost event may leave the connection with nothing more to say.
    while (count < 4 && !log_.Has(id, MSG_NODE_FAILED) && !log_.Has(id, MSG_NODE_FINISHED) &&
           std::chrono::steady_clock::now() < deadline) {
      Pump(5);
      if (connection->IsConnected(0, 0)) count += connection->ReadRaw(got + count, sizeof(got) - count);
    }
    if (count == 4) ++echoed;

    // Deleted before the count is checked, in failed runs and successful ones alike.
    connection.reset();
    EXPECT_EQ(urls_.Service()->Hosts().CountedConnections(), 0);
  });
  EXPECT_GT(runs, 5u);
  // At least one run has to get its echo; otherwise the sweep might have covered no more than the
  // first steps of an exchange.
  EXPECT_GT(echoed, 0);
  // Closed sockets may need further pumping before they are gone, so their count is waited for
  // instead of being checked at once.
  EXPECT_TRUE(PumpUntil([] { return WinPortSocket::LiveCount() == 0; }));
}

}  // namespace
