/*
 * Runs the port's sockets, resolver and address type against scripted loopback peers and checks
 * which callbacks come, in what order and with which error kinds. Socket events and look-up
 * results reach the test as messages to the network window, so asynchronous outcomes show up only
 * once a test pumps. Two clocks are in play: waits use the real one, while the core's timers move
 * only when a test advances clock_. Faults that loopback cannot give on demand are injected
 * through StandIn. NetworkTest installs a fake data connection before the window exists and checks
 * after each test that no socket, resolver or Winsock start-up remains.
 */
#include <gtest/gtest.h>
#include <wince/stand_in.h>
#include <wince/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/modules/module_slots.h"
#include "platforms/winmob/port/port_time.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_port_socket.h"
#include "testing/test_peer.h"
#include "platforms/winmob/port/tests/network_fixture.h"

using nimbo_testing::TestPeer;
using wince::StandIn;

namespace {

using namespace network_testing;

// 20000 bytes, then the peer closes.
constexpr const char* CLOSING_PEER = R"(
def last_words(conn):
    conn.sendall(bytes(i % 251 for i in range(20000)))
    conn.close()
serve_tcp(last_words)
)";

// Waits for a byte, then sends 20000 and closes.
constexpr const char* ASKED_CLOSING_PEER = R"(
def on_ask(conn):
    conn.recv(1)
    conn.sendall(bytes(i % 251 for i in range(20000)))
    conn.close()
serve_tcp(on_ask)
)";

// What the closing peers send.
std::string ClosingPeerBytes() {
  // The pattern has a period of 251, a prime, so a lost or repeated block of 256, 1024 or 4096
  // bytes shifts it and shows in a comparison. 20000 is 79 * 251 + 171, so the last byte is 170.
  // It must stay the same formula as in the two scripts.
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes.push_back(static_cast<char>(i % 251));
  return bytes;
}

// The peer calls ready() only after bind: a datagram sent to a port nobody has bound is lost, and
// UDP would not send it again.
constexpr const char* UDP_ECHO_PEER = R"(
server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind(("127.0.0.1", PORT))
ready()
while True:
    data, sender = server.recvfrom(65536)
    server.sendto(data, sender)
)";

// Answers like the connection manager would: up or down, and whether a
// request is taken.
class FakeConnection : public DataConnection {
 public:
  bool IsConnected() override { return connected; }
  Status RequestConnection() override {
    ++requests;
    return accepts ? STATUS_OK : STATUS_ERROR;
  }
  // The lists only borrow their entries. A test plays the manager by calling StartConnect or
  // StartLookup on an entry and then clearing the list itself.
  Status AddWaitingSocket(WinPortSocket* socket) override {
    sockets.push_back(socket);
    return STATUS_OK;
  }
  Status AddWaitingResolver(WinPortResolver* resolver) override {
    resolvers.push_back(resolver);
    return STATUS_OK;
  }
  // std::erase does nothing when the pointer is not in the list, so a removal is harmless for a
  // socket that was not waiting.
  void RemoveWaitingSocket(WinPortSocket* socket) override { std::erase(sockets, socket); }
  void RemoveWaitingResolver(WinPortResolver* resolver) override { std::erase(resolvers, resolver); }
  // Uses must balance: the echo test expects 1 while its socket is connected and 0 once the socket
  // is destroyed.
  void AddUse() override { ++uses; }
  void DropUse() override { --uses; }

  // Decides whether Connect and Resolve start at once or first go through RequestConnection and
  // the waiting lists.
  bool connected = true;
  // Matters only while connected is false: true puts the caller on a waiting list, false makes its
  // Connect or Resolve fail immediately.
  bool accepts = true;
  int requests = 0;
  int uses = 0;
  std::vector<WinPortSocket*> sockets;
  std::vector<WinPortResolver*> resolvers;
};

class NetworkTest : public PortFixture {
 protected:
  // The connection is set before the window is made, so it is there before any socket work can
  // begin. The thread id is kept to prove later that callbacks run on this same thread.
  void SetUp() override {
    PortFixture::SetUp();
    SetDataConnection(&connection_);
    ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
    thread_ = wince::GetCurrentThreadId();
  }

  // Sockets and resolvers are locals of the test bodies, so they are already destroyed here and
  // every count must be zero. The window goes first, since Winsock stays started as long as it
  // exists. The connection pointer is cleared because connection_ dies with the fixture.
  void TearDown() override {
    DestroyNetworkWindow();
    SetDataConnection(nullptr);
    EXPECT_EQ(StandIn::LiveSockets(), 0);
    EXPECT_EQ(StandIn::WinsockStartups(), 0);
    EXPECT_EQ(WinPortSocket::LiveCount(), 0);
    EXPECT_EQ(WinPortResolver::LiveCount(), 0);
    PortFixture::TearDown();
  }

  // Handles the network window's messages and the core's due ones until
  // done, or false after the time-out (only to wait, never to judge speed).
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
    // The deadline uses the real clock, not clock_: peers and worker threads run in real time,
    // while clock_ stands still unless a test moves it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // done is asked before the deadline is looked at, so a condition that already holds returns
    // true without handling a message, and one that comes true during the last pump still counts
    // even if the time has run out.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Pump(20);
    }
    return true;
  }

  // Sleeps until input comes or wait_ms is over, empties the window queue, then runs the core. The
  // queue comes first so that core messages posted by the window's handlers can run in the same
  // call. A wait of 0 handles just what is already queued.
  void Pump(wince::DWORD wait_ms) {
    wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, wait_ms, wince::QS_ALLINPUT);
    wince::MSG message;
    while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) wince::DispatchMessageW(&message);
    RunDue();
  }

  // Pumps for a while, for events that must not come.
  void PumpQuietly(int ms = 60) {
    // The condition is never true, so this pumps for the full time, and the false it returns is
    // expected and dropped.
    PumpUntil([] { return false; }, ms);
  }

  // The milliseconds until the core's next timed message, -1 when none waits.
  int32_t NextCoreMessage() {
    // The figure comes from running a slice of the core, so this is not a pure query.
    bool handled = false;
    return g_core.RunSlice(&handled);
  }

  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns one. After a failed Create the caller therefore gets whatever the pointer holds. The
  // recorder is passed by address, so a test must declare it before its socket for it to be
  // destroyed later.
  Own<PortSocket> Open(SocketRecorder* recorder, bool datagram = false) {
    Own<PortSocket> socket;
    EXPECT_EQ(PortSocket::Create(&socket, datagram, recorder), STATUS_OK);
    return socket;
  }

  // A stream socket connected to the peer.
  Own<PortSocket> Connected(SocketRecorder* recorder, PortSocketAddress* address) {
    // STATUS_OK from Connect says only that the attempt was taken up; success or failure comes
    // later as the recorder's first event. That is why the wait is for any event and the check
    // then asks for the right one, so a failed connect is reported at once rather than by
    // time-out.
    Own<PortSocket> socket = Open(recorder);
    EXPECT_EQ(socket->Connect(address), STATUS_OK);
    EXPECT_TRUE(PumpUntil([&] { return !recorder->events.empty(); }));
    // A peer that speaks first may already have been heard.
    EXPECT_EQ(recorder->events.front(), "connected");
    EXPECT_EQ(recorder->Outcomes(), std::vector<std::string>{"connected"});
    return socket;
  }

  FakeConnection connection_;
  wince::DWORD thread_ = 0;
};

// Follows one stream socket through its whole life: connect, an early receive, send, echo, peer
// address and destruction.
TEST_F(NetworkTest, ConnectSendAndEchoReachTheCoreThreadAsMessages) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  // With automatic reading off, the only Receive before the send is the explicit one below, so its
  // error is sure to be the second outcome.
  recorder.read_on_ready = false;
  Own<PortSocket> socket = Connected(&recorder, address.get());
  EXPECT_EQ(connection_.uses, 1);

  // Nothing has come yet.
  char buffer[64];
  // 99 is a marker: a Receive that fails must leave the count untouched, and the error is told
  // twice, as the return status and as an event of kind 3.
  size_t got = 99;
  EXPECT_EQ(socket->Receive(buffer, sizeof(buffer), &got), STATUS_ERROR);
  EXPECT_EQ(got, 99u);
  EXPECT_EQ(recorder.events.back(), "receive-error 3");

  recorder.read_on_ready = true;
  ASSERT_EQ(socket->Send("hello", 5), STATUS_OK);
  // The echo is a stream and may come in pieces, so the wait is on the total length and not on a
  // single read.
  ASSERT_TRUE(PumpUntil([&] { return recorder.received.size() == 5; }));
  EXPECT_EQ(recorder.received, "hello");
  EXPECT_EQ(recorder.Outcomes(),
            (std::vector<std::string>{"connected", "receive-error 3", "sent 5", "all 5"}));
  // The recorder notes the thread of its callbacks. All must be the thread that pumps the window,
  // so users of a socket need no locking against the manager's thread.
  for (wince::DWORD thread : recorder.threads) EXPECT_EQ(thread, thread_);

  // Starts with port 0, so the comparison holds only if GetPeerAddress fills in the port as well
  // as the host.
  Own<PortSocketAddress> peer_address = Loopback(0);
  EXPECT_EQ(socket->GetPeerAddress(peer_address.get()), STATUS_OK);
  EXPECT_TRUE(peer_address->Equals(address.get()));
  EXPECT_EQ(socket->GetPeerAddress(nullptr), STATUS_ERROR);

  socket.reset();
  EXPECT_EQ(connection_.uses, 0);
}

// A datagram socket can send straight after Connect, with no wait for a "connected" event, since
// Connect here only fixes the peer's address.
TEST_F(NetworkTest, DatagramSocketEchoes) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, UDP_ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  Own<PortSocket> socket = Open(&recorder, true);
  EXPECT_TRUE(socket->IsDatagram());
  ASSERT_EQ(socket->Connect(address.get()), STATUS_OK);
  ASSERT_EQ(socket->Send("datagram", 8), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return recorder.received == "datagram"; })) << recorder.received;
  EXPECT_TRUE(recorder.Has("all 8"));
}

// With the close event at core time 0, the check is due at 100. A read event before that makes the
// check at 100 wait again, so "closed" comes at 200 and not at 199.
TEST_F(NetworkTest, PeerCloseIsToldOnlyAfterAQuietInterval) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, CLOSING_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  Own<PortSocket> socket = Connected(&recorder, address.get());

  // The close event arms the check; everything was read before it.
  ASSERT_TRUE(PumpUntil([&] { return recorder.received.size() == 20000 && NextCoreMessage() > 0; }));
  EXPECT_EQ(recorder.received, ClosingPeerBytes());
  // The full 100 is left however long the transfer took, because clock_ has not been advanced.
  EXPECT_EQ(NextCoreMessage(), 100);
  EXPECT_FALSE(recorder.Has("closed"));

  // A read event within the interval puts the close off by another one.
  wince::PostMessageW(NetworkWindow(), WM_SOCKET_EVENT, static_cast<WinPortSocket*>(socket.get())->Handle(),
                      wince::FD_READ);
  // With reading off, the event by itself has to put the close off, not a successful Receive. The
  // posted message is still in the queue, so the switch takes effect before it is handled.
  recorder.read_on_ready = false;
  // Handles the read event at core time 0, inside the first interval.
  Pump(0);
  clock_.Advance(100);
  RunDue();
  EXPECT_FALSE(recorder.Has("closed"));
  clock_.Advance(99);
  RunDue();
  EXPECT_FALSE(recorder.Has("closed"));
  clock_.Advance(1);
  RunDue();
  EXPECT_EQ(recorder.events.back(), "closed");
  // The handle is given up together with the "closed" event, while the PortSocket object lives on
  // until its owner lets go.
  EXPECT_EQ(static_cast<WinPortSocket*>(socket.get())->Handle(), wince::INVALID_SOCKET);
  EXPECT_EQ(NextCoreMessage(), -1);

  // The connection is gone: a receive finds nothing to read from.
  char buffer[8];
  // Kind 2 sets a lost connection apart from kind 3, which an open socket gives when nothing has
  // arrived yet.
  size_t got;
  EXPECT_EQ(socket->Receive(buffer, sizeof(buffer), &got), STATUS_ERROR);
  EXPECT_EQ(recorder.events.back(), "receive-error 2");
}

// A message that could not be posted must be kept and posted later, and data must still come
// before the close.
TEST_F(NetworkTest, EventsWhoseMessageCannotBePostedComeLaterInOrder) {
  TestPeer peer;
  // This peer stays silent until asked, so no data or close event can be posted before the faults
  // are in place. Connected has already consumed the connect event, so the faults cannot hit that
  // one either.
  ASSERT_TRUE(StartPeer(&peer, ASKED_CLOSING_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  Own<PortSocket> socket = Connected(&recorder, address.get());
  // The queue refuses the next messages, as when it cannot grow.
  StandIn::InjectFault(wince::Fault::POST_MESSAGE, wince::ERROR_NOT_ENOUGH_MEMORY, 3);
  ASSERT_EQ(socket->Send("?", 1), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return recorder.received.size() == 20000 && NextCoreMessage() > 0; }))
      << recorder.received.size();
  EXPECT_EQ(recorder.received, ClosingPeerBytes());
  clock_.Advance(100);
  RunDue();
  EXPECT_EQ(recorder.events.back(), "closed");
}

// Takes a few bytes a call; can delete its socket on a given call.
class SmallReader : public SocketRecorder {
 public:
  // Takes at most 7 bytes a call. On the deleting call it reads nothing, and it must return right
  // after the reset, because the socket pointer then refers to a destroyed object.
  void OnDataReady(PortSocket* socket) override {
    ++calls;
    // calls is raised first and so is at least 1 here, which makes a delete_on_call of 0 mean that
    // the socket is not deleted.
    if (calls == delete_on_call) {
      owner->reset();
      return;
    }
    if (!read_on_ready) return;
    char buffer[7];
    size_t got = 0;
    if (socket->Receive(buffer, sizeof(buffer), &got).IsOk()) received.append(buffer, got);
  }
  int calls = 0;
  int delete_on_call = 0;
  // Must be set whenever delete_on_call is. It points at the test's own variable, so the reset
  // both destroys the socket and leaves a null pointer the test can wait for.
  Own<PortSocket>* owner = nullptr;
};

// Winsock announces waiting data again only after a receive, so a reader that takes less than what
// waits depends on being called back for the rest, and one that takes nothing gets no further
// call.
TEST_F(NetworkTest, BytesStillWaitingBringTheReaderBackUntilItStopsReading) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  std::string text;
  // Builds "0,1,2," and so on. The text passes 3000 bytes with "777,", at 3002 bytes, and as no
  // number occurs twice, a lost or swapped piece shows.
  for (int i = 0; text.size() < 3000; ++i) text += std::to_string(i) + ",";

  // A few bytes a call: every byte comes, in order.
  SmallReader reader;
  Own<PortSocket> socket = Connected(&reader, address.get());
  ASSERT_EQ(socket->Send(text.data(), text.size()), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return reader.received.size() >= text.size(); }));
  EXPECT_EQ(reader.received, text);
  // Each call takes at most 7 bytes, so 3002 bytes need at least 3002 / 7 = 428 calls, rounded
  // down.
  EXPECT_GE(reader.calls, static_cast<int>(text.size() / 7));

  // A reader that takes nothing is not called again; once it receives,
  // what still waits brings it back.
  SmallReader idle;
  idle.read_on_ready = false;
  Own<PortSocket> quiet = Connected(&idle, address.get());
  ASSERT_EQ(quiet->Send("abcdefghij", 10), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return idle.calls > 0; }));
  // The ten bytes are still unread all this time, so a reader that was called again without having
  // received would push the count past 1.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(idle.calls, 1);
  // Turned on before the receive below, so that the calls it brings about do read.
  idle.read_on_ready = true;
  char first[2];
  size_t got = 0;
  // Takes 2 of the 10 bytes from outside a callback; the other 8 then need at least two calls, 7
  // and 1. These first two are appended by hand because the recorder stores only what it reads
  // itself.
  ASSERT_EQ(quiet->Receive(first, sizeof first, &got), STATUS_OK);
  idle.received.append(first, got);
  ASSERT_TRUE(PumpUntil([&] { return idle.received.size() == 10; }));
  EXPECT_EQ(idle.received, "abcdefghij");

  // Deleted by its reader in the middle of a row: no call after that.
  SmallReader deleting;
  Own<PortSocket> doomed = Connected(&deleting, address.get());
  // Calls 1 and 2 read 7 bytes each and call 3 deletes, so exactly the first 14 of the 100 bytes
  // sent are kept.
  deleting.delete_on_call = 3;
  deleting.owner = &doomed;
  ASSERT_EQ(doomed->Send(text.data(), 100), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return doomed == nullptr; }));
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(deleting.calls, 3);
  EXPECT_EQ(deleting.received, text.substr(0, 14));
}

// The close check must not cut a slow stream short: the text has to be complete, with "closed" as
// the very last event.
TEST_F(NetworkTest, TrickleArrivesWholeBeforeTheClose) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, TricklePeer(50))) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  Own<PortSocket> socket = Connected(&recorder, address.get());
  // The core's clock follows the real one here, so the close check runs
  // while the bytes come.
  auto last = std::chrono::steady_clock::now();
  // The condition also drives the clock. PumpUntil asks it once a turn, just before pumping, so
  // the core then runs with up-to-date time.
  ASSERT_TRUE(PumpUntil([&] {
    auto now = std::chrono::steady_clock::now();
    // Whole milliseconds only: the fraction is dropped and last moves on regardless, so the core's
    // clock may lag the real one but does not run ahead of it and end an interval early.
    clock_.Advance(static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count()));
    last = now;
    return recorder.Has("closed");
  }));
  EXPECT_EQ(recorder.received, "one byte at a time");
  EXPECT_EQ(recorder.events.back(), "closed");
}

// In every case Connect itself returns STATUS_OK and the failure arrives as exactly one event. The
// listening peer makes sure that only the injected error can fail those connects.
TEST_F(NetworkTest, ConnectFailuresGiveTheirKinds) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  struct Case {
    const char* name;
    int injected;  // 0: none
    bool listening;
    std::string expected;
  } cases[] = {
      {"refused", 0, false, "connect-error 4"},
      {"timed out", wince::WSAETIMEDOUT, true, "connect-error 7"},
      {"aborted", wince::WSAECONNABORTED, true, "connect-error 6"},
      {"reset", wince::WSAECONNRESET, true, "connect-error 5"},
      {"network down", wince::WSAENETDOWN, true, "connect-error 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.injected) StandIn::InjectFault(wince::Fault::SOCKET_CONNECT, static_cast<wince::DWORD>(c.injected));
    // For the refused case a free port with no listener gives a genuine refusal, without any
    // injected fault.
    Own<PortSocketAddress> address = Loopback(c.listening ? peer.Port() : nimbo_testing::FreeLoopbackPort());
    SocketRecorder recorder;
    Own<PortSocket> socket = Open(&recorder);
    EXPECT_EQ(socket->Connect(address.get()), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{c.expected});
  }
}

TEST_F(NetworkTest, ResetMidStreamIsAnErrorNotAClose) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, RESET_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  Own<PortSocket> socket = Connected(&recorder, address.get());
  // Either event is right: the reset may be noticed through the close event or by a receive that
  // fails, depending on which comes first.
  ASSERT_TRUE(PumpUntil([&] {
    return recorder.Has("close-error 6") || recorder.Has("receive-error 2");
  }));
  EXPECT_EQ(recorder.received, "abc");
  // Ten times the quiet interval of 100, so a close check that was still armed would run now and
  // tell "closed".
  clock_.Advance(1000);
  RunDue();
  EXPECT_FALSE(recorder.Has("closed"));
}

// With 4 bytes taken a call, the 11 bytes go as 4, 4 and 3. The second Send falls between the
// first two, is refused with kind 3 and must not disturb the rest.
TEST_F(NetworkTest, SendWhileBytesArePendingIsRefusedAndThePendingOnesStillGo) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  Own<PortSocket> socket = Connected(&recorder, address.get());
  StandIn::SetSendCap(4);
  const char text[] = "hello world";
  ASSERT_EQ(socket->Send(text, 11), STATUS_OK);
  EXPECT_EQ(socket->Send("more", 4), STATUS_ERROR);
  ASSERT_TRUE(PumpUntil([&] { return recorder.received.size() == 11; }));
  EXPECT_EQ(recorder.received, "hello world");
  // No "all" event is listed after a send that went in parts, unlike the echo test, where "sent 5"
  // is followed by "all 5".
  EXPECT_EQ(recorder.Outcomes(), (std::vector<std::string>{"connected", "sent 4", "send-error 3", "sent 4", "sent 3"}));
}

TEST_F(NetworkTest, ASocketDeletedWithBytesPendingForgetsThem) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder recorder;
  Own<PortSocket> socket = Connected(&recorder, address.get());
  StandIn::SetSendCap(2);
  // On the heap so that it can be freed right after the socket: any later touch of the 11 bytes
  // still unsent would then be a use of freed memory.
  auto* text = new std::string("pending bytes");
  ASSERT_EQ(socket->Send(text->data(), text->size()), STATUS_OK);
  // Kept because the socket is gone after the reset, while the late event below still has to name
  // it.
  wince::SOCKET handle = static_cast<WinPortSocket*>(socket.get())->Handle();
  socket.reset();
  delete text;
  // A late event for the deleted socket finds nothing.
  wince::PostMessageW(NetworkWindow(), WM_SOCKET_EVENT, handle, wince::FD_WRITE);
  PumpQuietly();
  EXPECT_EQ(recorder.Outcomes(), (std::vector<std::string>{"connected", "sent 2"}));
}

// Takes Connect through the four answers it can get while the device is offline: accepted and
// later connected, accepted and later failed, refused, and no manager at all.
TEST_F(NetworkTest, WaitingForTheConnection) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  connection_.connected = false;

  // Taken: the socket waits until the manager answers.
  SocketRecorder waiting;
  Own<PortSocket> socket = Open(&waiting);
  EXPECT_EQ(socket->Connect(address.get()), STATUS_OK);
  ASSERT_EQ(connection_.sockets.size(), 1u);
  EXPECT_TRUE(waiting.events.empty());
  // The manager's answer is the argument. connection_.connected is still false here, yet the
  // connect goes ahead.
  connection_.sockets[0]->StartConnect(true);
  connection_.sockets.clear();
  ASSERT_TRUE(PumpUntil([&] { return waiting.Has("connected"); }));

  // Told of a failure.
  SocketRecorder failed;
  Own<PortSocket> second = Open(&failed);
  EXPECT_EQ(second->Connect(address.get()), STATUS_OK);
  connection_.sockets[0]->StartConnect(false);
  connection_.sockets.clear();
  // Checked without pumping: a failure told by StartConnect reaches the recorder within that call.
  EXPECT_EQ(failed.events, std::vector<std::string>{"connect-error 2"});

  // Refused at once; a socket deleted while waiting leaves the list.
  connection_.accepts = false;
  SocketRecorder refused;
  Own<PortSocket> third = Open(&refused);
  // A refusal is told both ways at once, as STATUS_ERROR and as an event. The same socket may
  // still try again, as the next Connect shows.
  EXPECT_EQ(third->Connect(address.get()), STATUS_ERROR);
  EXPECT_EQ(refused.events, std::vector<std::string>{"connect-error 2"});
  EXPECT_TRUE(connection_.sockets.empty());
  connection_.accepts = true;
  EXPECT_EQ(third->Connect(address.get()), STATUS_OK);
  third.reset();
  EXPECT_TRUE(connection_.sockets.empty());

  SetDataConnection(nullptr);
  SocketRecorder alone;
  Own<PortSocket> fourth = Open(&alone);
  EXPECT_EQ(fourth->Connect(address.get()), STATUS_ERROR);
  EXPECT_EQ(alone.events, std::vector<std::string>{"connect-error 2"});
  // Put back before the local sockets are destroyed, since the first one is still connected and
  // counted as a use of connection_.
  SetDataConnection(&connection_);
}

// Two sockets, so that waking only the first registration would not pass.
TEST_F(NetworkTest, DisconnectWakeGivesEveryRegisteredSocketAReceiveError) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  SocketRecorder first;
  SocketRecorder second;
  Own<PortSocket> one = Connected(&first, address.get());
  Own<PortSocket> two = Connected(&second, address.get());
  PortSocketManager::Get()->WakeAll();
  ASSERT_TRUE(PumpUntil([&] { return first.Has("receive-error 2") && second.Has("receive-error 2"); }))
      << ::testing::PrintToString(first.events) << ::testing::PrintToString(second.events);
}

TEST_F(NetworkTest, SixtyTwoSocketsWorkAndTheNextIsRefused) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  Own<PortSocketAddress> address = Loopback(peer.Port());
  constexpr int LIMIT = PortSocketManager::MAX_REGISTRATIONS;
  // Ties the test's name to the constant, so a changed limit stops the build here.
  static_assert(LIMIT == 62);
  // Sized once and not grown: the sockets hold pointers to the elements, which a reallocation
  // would leave dangling.
  std::vector<SocketRecorder> recorders(LIMIT + 1);
  std::vector<Own<PortSocket>> sockets;
  for (int i = 0; i < LIMIT; ++i) {
    sockets.push_back(Open(&recorders[i]));
    ASSERT_EQ(sockets.back()->Connect(address.get()), STATUS_OK);
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (int i = 0; i < LIMIT; ++i) {
      if (!recorders[i].Has("connected")) return false;
    }
    return true;
  }));
  sockets.push_back(Open(&recorders[LIMIT]));
  // Unlike a refused data connection, a full manager gives STATUS_OK from Connect; the error comes
  // only as an event, and it is there before any pumping.
  EXPECT_EQ(sockets.back()->Connect(address.get()), STATUS_OK);
  EXPECT_EQ(recorders[LIMIT].events, std::vector<std::string>{"connect-error 2"});
  EXPECT_EQ(PortSocketManager::Get()->RegistrationCount(), LIMIT);

  // Tries the first and the last registration, 0 and 61, so an off-by-one at either end of the
  // table shows as a missing echo.
  for (int i : {0, LIMIT - 1}) {
    ASSERT_EQ(sockets[i]->Send("still here", 10), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return recorders[i].received == "still here"; })) << i;
  }
  // With one gone, a new one gets its place.
  sockets[5].reset();
  SocketRecorder late;
  Own<PortSocket> replacement = Open(&late);
  EXPECT_EQ(replacement->Connect(address.get()), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return late.Has("connected"); }));
}

class NetworkResolverTest : public NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    StandIn::SetHostAddresses("localhost", {"127.0.0.1"});
    StandIn::SetHostAddresses("many.test", {"10.0.0.1", "10.0.0.2", "192.168.1.254"});
    StandIn::SetHostAddresses("other.test", {"10.9.9.9"});
  }

  // Held look-ups must be let go first, or their threads could not end. The threads can outlive
  // their resolver, so they are waited for while the window still exists and before the base class
  // counts what is left.
  void TearDown() override {
    StandIn::HoldLookups(false);
    EXPECT_TRUE(PumpUntil([] { return PortLookupThread::LiveCount() == 0; }));
    NetworkTest::TearDown();
  }

  // A resolver supplies only the host: the port 8080 set beforehand must survive each GetAddress.
  std::vector<std::u16string> Addresses(PortResolver* resolver) {
    std::vector<std::u16string> addresses;
    Own<PortSocketAddress> address = Loopback(8080);
    for (uint32_t i = 0; i < resolver->GetAddressCount(); ++i) {
      EXPECT_EQ(resolver->GetAddress(address.get(), i), STATUS_OK);
      EXPECT_EQ(address->GetPort(), 8080u);
      UniString text;
      EXPECT_EQ(address->ToString(&text), STATUS_OK);
      addresses.emplace_back(text.CStr());
    }
    return addresses;
  }
};

// An unknown name is accepted and fails later, whereas a name with characters outside ASCII or of
// 300 characters is refused by Resolve itself; the event is "error 4" in both cases.
TEST_F(NetworkResolverTest, HostsTableLookUps) {
  struct Case {
    std::u16string name;
    Status resolve;
    std::vector<std::string> events;
    std::vector<std::u16string> addresses;
  } cases[] = {
      {u"many.test", STATUS_OK, {"resolved 0"}, {u"10.0.0.1", u"10.0.0.2", u"192.168.1.254"}},
      {u"localhost", STATUS_OK, {"resolved 0"}, {u"127.0.0.1"}},
      {u"unknown.test", STATUS_OK, {"error 4"}, {}},
      {u"caf\u00e9.test", STATUS_ERROR, {"error 4"}, {}},
      {u"\u0100many.test", STATUS_ERROR, {"error 4"}, {}},
      {std::u16string(300, u'a'), STATUS_ERROR, {"error 4"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
    ResolverRecorder recorder;
    Own<PortResolver> resolver;
    ASSERT_EQ(PortResolver::Create(&resolver, &recorder), STATUS_OK);
    Own<PortSocketAddress> address = Loopback(1);
    // GetAddress tells the states apart: STATUS_NO_MEMORY before any look-up, STATUS_OUT_OF_RANGE
    // for an index equal to the count afterwards, even when the look-up failed and the count is 0.
    EXPECT_EQ(resolver->GetAddress(address.get(), 0), STATUS_NO_MEMORY) << "before any look-up";
    EXPECT_EQ(resolver->Resolve(c.name), c.resolve);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, c.events);
    EXPECT_EQ(Addresses(resolver.get()), c.addresses);
    EXPECT_EQ(resolver->GetAddress(address.get(), static_cast<uint32_t>(c.addresses.size())), STATUS_OUT_OF_RANGE);
  }
}

TEST_F(NetworkResolverTest, ResolvedLocalhostIsConnectedTo) {
  TestPeer peer;
  ASSERT_TRUE(StartPeer(&peer, ECHO_PEER)) << peer.Error();
  ResolverRecorder resolved;
  Own<PortResolver> resolver;
  ASSERT_EQ(PortResolver::Create(&resolver, &resolved), STATUS_OK);
  UniString name;
  ASSERT_EQ(resolver->GetLocalHostName(&name), STATUS_OK);
  ASSERT_EQ(resolver->Resolve(name.CStr()), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !resolved.events.empty(); }));
  Own<PortSocketAddress> address = Loopback(0);
  ASSERT_EQ(resolver->GetAddress(address.get(), 0), STATUS_OK);
  // The look-up fills in no port, so the address still has 0 from Loopback until the caller sets
  // it.
  address->SetPort(static_cast<uint32_t>(peer.Port()));
  SocketRecorder recorder;
  Own<PortSocket> socket = Connected(&recorder, address.get());
  ASSERT_EQ(socket->Send("x", 1), STATUS_OK);
  EXPECT_TRUE(PumpUntil([&] { return recorder.received == "x"; }));
}

// The first thread cannot be stopped while it is held, so two run side by side. Whichever finishes
// first, only the newer look-up may report and set the addresses.
TEST_F(NetworkResolverTest, ASecondResolveDuringAHeldLookUpDropsTheFirst) {
  StandIn::HoldLookups(true);
  ResolverRecorder recorder;
  Own<PortResolver> resolver;
  ASSERT_EQ(PortResolver::Create(&resolver, &recorder), STATUS_OK);
  ASSERT_EQ(resolver->Resolve(u"many.test"), STATUS_OK);
  ASSERT_TRUE(PumpUntil([] { return StandIn::HeldLookups() == 1; }));
  EXPECT_EQ(resolver->GetAddressCount(), 0u) << "no result while it runs";
  ASSERT_EQ(resolver->Resolve(u"other.test"), STATUS_OK);
  ASSERT_TRUE(PumpUntil([] { return StandIn::HeldLookups() == 2; }));
  StandIn::HoldLookups(false);
  ASSERT_TRUE(PumpUntil([&] { return PortLookupThread::LiveCount() == 0 && !recorder.events.empty(); }));
  // Gives a late result of the first look-up time to show up as a second event.
  PumpQuietly();
  EXPECT_EQ(recorder.events, std::vector<std::string>{"resolved 0"});
  EXPECT_EQ(Addresses(resolver.get()), std::vector<std::u16string>{u"10.9.9.9"});

  // Deleted while its look-up is held: no callback, and nothing left behind.
  StandIn::HoldLookups(true);
  ASSERT_EQ(resolver->Resolve(u"many.test"), STATUS_OK);
  ASSERT_TRUE(PumpUntil([] { return StandIn::HeldLookups() == 1; }));
  resolver.reset();
  StandIn::HoldLookups(false);
  ASSERT_TRUE(PumpUntil([] { return PortLookupThread::LiveCount() == 0; }));
  PumpQuietly();
  // Still the one event from the first half; the held look-up ended without calling the recorder
  // of the deleted resolver.
  EXPECT_EQ(recorder.events.size(), 1u);
}

// Mirrors the socket's waiting cases: a refusal fails at once with kind 7, and an accepted look-up
// waits on the list for StartLookup.
TEST_F(NetworkResolverTest, LookUpWithTheConnectionDown) {
  connection_.connected = false;
  connection_.accepts = false;
  ResolverRecorder recorder;
  Own<PortResolver> resolver;
  ASSERT_EQ(PortResolver::Create(&resolver, &recorder), STATUS_OK);
  EXPECT_EQ(resolver->Resolve(u"many.test"), STATUS_ERROR);
  EXPECT_EQ(recorder.events, std::vector<std::string>{"error 7"});
  EXPECT_TRUE(connection_.resolvers.empty());

  // Accepted: it waits; the manager's answer starts or fails it.
  connection_.accepts = true;
  recorder.events.clear();
  EXPECT_EQ(resolver->Resolve(u"many.test"), STATUS_OK);
  ASSERT_EQ(connection_.resolvers.size(), 1u);
  connection_.resolvers[0]->StartLookup(false);
  connection_.resolvers.clear();
  EXPECT_EQ(recorder.events, std::vector<std::string>{"error 7"});
  EXPECT_EQ(resolver->Resolve(u"many.test"), STATUS_OK);
  connection_.resolvers[0]->StartLookup(true);
  connection_.resolvers.clear();
  // The "error 7" from the failed answer is still in the list, so the successful look-up makes it
  // two.
  ASSERT_TRUE(PumpUntil([&] { return recorder.events.size() == 2; }));
  EXPECT_EQ(recorder.events.back(), "resolved 0");

  // A resolver deleted while waiting leaves the list.
  EXPECT_EQ(resolver->Resolve(u"many.test"), STATUS_OK);
  resolver.reset();
  EXPECT_TRUE(connection_.resolvers.empty());
}

// Kind 7 covers a look-up that broke down or could not start, as against kind 4 for a name that
// was not found.
TEST_F(NetworkResolverTest, FailedLookUpStartsAndStaleResultsAreIgnored) {
  ResolverRecorder recorder;
  Own<PortResolver> resolver;
  ASSERT_EQ(PortResolver::Create(&resolver, &recorder), STATUS_OK);
  StandIn::InjectFault(wince::Fault::HOST_LOOKUP, wince::WSANO_RECOVERY);
  ASSERT_EQ(resolver->Resolve(u"many.test"), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"error 7"});

  StandIn::InjectFault(wince::Fault::THREAD_CREATE, wince::ERROR_NOT_ENOUGH_MEMORY);
  recorder.events.clear();
  EXPECT_EQ(resolver->Resolve(u"many.test"), STATUS_OK);
  // A thread that cannot be created leaves Resolve at STATUS_OK; the error event is already there
  // without pumping.
  EXPECT_EQ(recorder.events, std::vector<std::string>{"error 7"});

  // Results for look-ups no resolver runs.
  recorder.events.clear();
  for (wince::WPARAM serial : {0u, 1u, 1000000u}) {
    wince::PostMessageW(NetworkWindow(), WM_LOOKUP_RESULT, serial, 0);
  }
  // A result whose serial matches no running look-up must be dropped without a callback.
  PumpQuietly();
  EXPECT_TRUE(recorder.events.empty());
}

TEST(PortSocketAddressTest, DottedTextOnly) {
  Own<PortSocketAddress> address;
  ASSERT_EQ(PortSocketAddress::Create(&address), STATUS_OK);
  EXPECT_EQ(PortSocketAddress::Create(nullptr), STATUS_MISSING);
  struct Case {
    std::u16string text;
    bool valid;
    std::u16string back;
  } cases[] = {
      {u"10.0.0.1", true, u"10.0.0.1"},
      {u"255.255.255.255", true, u"255.255.255.255"},
      {u"0.0.0.0", false, u"0.0.0.0"},
      {u"1.2.3.4", true, u"1.2.3.4"},
      {u"www.example.com", false, u"0.0.0.0"},
      {u"256.0.0.1", false, u"0.0.0.0"},
      {u"10.0.0", false, u"0.0.0.0"},
      {u"10.0.0.1.5", false, u"0.0.0.0"},
      {u"10.0.0.01", false, u"0.0.0.0"},
      {u"10..0.1", false, u"0.0.0.0"},
      {u" 10.0.0.1", false, u"0.0.0.0"},
      {u"10.0.0.1 ", false, u"0.0.0.0"},
      {u"0x0A.0.0.1", false, u"0.0.0.0"},
      {u"1\u0132.0.0.1", false, u"0.0.0.0"},  // its low byte would read as a digit
      {u"", false, u"0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    address->SetPort(80);
    EXPECT_EQ(address->FromString(u"9.9.9.9"), STATUS_OK);
    EXPECT_EQ(address->FromString(c.text), STATUS_OK);
    EXPECT_EQ(address->IsValid(), c.valid);
    UniString text;
    ASSERT_EQ(address->ToString(&text), STATUS_OK);
    EXPECT_EQ(std::u16string(text.CStr()), c.back);
    EXPECT_EQ(address->GetNetType(), 3);
    EXPECT_EQ(address->GetPort(), 80u);
  }

  Own<PortSocketAddress> other;
  ASSERT_EQ(PortSocketAddress::Create(&other), STATUS_OK);
  ASSERT_EQ(address->FromString(u"10.1.2.3"), STATUS_OK);
  address->SetPort(443);
  ASSERT_EQ(other->CopyFrom(address.get()), STATUS_OK);
  EXPECT_TRUE(other->Equals(address.get()));
  // Equals compares host and port, SameHost only the host, so a new port breaks the first and not
  // the second.
  other->SetPort(444);
  EXPECT_FALSE(other->Equals(address.get()));
  EXPECT_TRUE(other->SameHost(address.get()));
  ASSERT_EQ(other->FromString(u"10.1.2.4"), STATUS_OK);
  EXPECT_FALSE(other->SameHost(address.get()));
}

// The kinds are the numbers in the recorders' events: 10060 gives 7, as in "connect-error 7" for a
// time-out. Codes without a kind of their own, such as 1 or 11001, fall to 2.
TEST(ConnectErrorKindTest, WinsockErrorsMapToKinds) {
  struct Case {
    int error;
    int kind;
  } cases[] = {{0, 0},         {10035, 3}, {10036, 3}, {10061, 4}, {10013, 5}, {10014, 5}, {10022, 5},
               {10037, 5},     {10038, 5}, {10047, 5}, {10048, 5}, {10049, 5}, {10054, 5}, {10055, 5},
               {10056, 5},     {10064, 5}, {10065, 5}, {10093, 5}, {10004, 6}, {10053, 6}, {10060, 7},
               {10050, 2},     {10057, 2}, {11001, 2}, {1, 2}};
  for (const Case& c : cases) EXPECT_EQ(ConnectErrorKind(c.error), c.kind) << c.error;
}

// Built on PortFixture and not on NetworkTest, because these tests make and destroy the window
// themselves.
class NetworkModuleTest : public PortFixture {};

TEST_F(NetworkModuleTest, TearDownLeavesNoThreadWindowOrStartUp) {
  // A local object that the core points to once installed, so DestroyModules has to run before the
  // test ends.
  NetworkModule module;
  ASSERT_EQ(g_core.InstallModule(MODULE_SLOT_NETWORK, &module), STATUS_OK);
  ASSERT_EQ(InitCore(), STATUS_OK);
  EXPECT_TRUE(IsTimeZoneRefresherRunning());
  ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
  // Kept because NetworkWindow() is null after the teardown, and the old handle is needed to show
  // that the window is really gone.
  wince::HWND window = NetworkWindow();
  EXPECT_EQ(wince::FindWindowW(u"NimboNetwork", u"NimboNetwork"), window);
  EXPECT_EQ(StandIn::WinsockStartups(), 1);
  EXPECT_TRUE(PortSocketManager::Get()->IsRunning());
  EXPECT_EQ(StandIn::ThreadStackRequest(PortSocketManager::Get()->Handle()), 16u * 1024);

  // Must also take down the window that the test made by hand, along with the manager's thread and
  // the Winsock start-up that came with it.
  g_core.DestroyModules();
  EXPECT_FALSE(IsTimeZoneRefresherRunning());
  EXPECT_FALSE(PortSocketManager::Get()->IsRunning());
  EXPECT_FALSE(wince::IsWindow(window));
  EXPECT_EQ(StandIn::WinsockStartups(), 0);
  EXPECT_EQ(NetworkWindow(), nullptr);
  // The class is gone with it, so the window can be made again.
  ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
  // The module is already torn down, so this second window has to be destroyed by hand.
  DestroyNetworkWindow();
  Core::Delete();
}

TEST_F(NetworkModuleTest, WindowThatCannotBeMadeStartsNothing) {
  StandIn::InjectFault(wince::Fault::WINDOW_CREATE, wince::ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateNetworkWindow(), STATUS_ERROR);
  EXPECT_EQ(NetworkWindow(), nullptr);
  EXPECT_FALSE(PortSocketManager::Get()->IsRunning());
  EXPECT_EQ(StandIn::WinsockStartups(), 0);
  // Must be harmless when no window was made.
  DestroyNetworkWindow();
}

}  // namespace
