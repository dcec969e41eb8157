#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "loopback_peer.h"
#include "wince/kernel.h"
#include "wince/stand_in.h"
#include "wince/testing/device_fixture.h"
#include "wince/winsock.h"

namespace wince {
namespace {

// Long enough for loopback never to miss it; used only to wait, never to
// judge speed.
constexpr DWORD EVENT_WAIT_MS = 5000;
// How long a test looks for an event that must not come.
constexpr DWORD QUIET_MS = 60;

// The event object is shared by the sockets of a test, so a test that waits on two sockets at once
// could not tell from the wait which of them signalled.
class WinsockTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    event_ = WSACreateEvent();
    ASSERT_NE(event_, nullptr);
  }

  void TearDown() override {
    WSACloseEvent(event_);
    WSACleanup();
    // The fixture's cleanup has to be the last one outstanding, as that is the one that closes
    // leftover sockets. A test that changes the startup count must bring it back to one.
    EXPECT_EQ(StandIn::LiveSockets(), 0);
    DeviceFixture::TearDown();
  }

  SOCKET Open(int type) {
    SOCKET s = socket(AF_INET, type, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    // A non-zero FIONBIO argument makes the socket non-blocking. Connect, recv and send then
    // answer WSAEWOULDBLOCK where they would otherwise wait, which the tests rely on.
    u_long on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    return s;
  }

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_addr already answers in network byte order, so only the port needs htons.
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
  }

  static int Connect(SOCKET s, uint16_t port) {
    sockaddr_in address = Loopback(port);
    return WSAConnect(s, reinterpret_cast<sockaddr*>(&address), sizeof address, nullptr, nullptr, nullptr,
                      nullptr);
  }

  // The events recorded once the event is signalled; none after the wait.
  WSANETWORKEVENTS Next(SOCKET s, DWORD wait = EVENT_WAIT_MS) {
    // Zeroed first, so a wait that times out answers lNetworkEvents 0, which matches no event.
    WSANETWORKEVENTS events{};
    if (WaitForSingleObject(event_, wait) == WAIT_OBJECT_0) {
      // Passing event_ resets it together with taking the socket's record. Without the reset the
      // next wait would return at once for events already seen.
      EXPECT_EQ(WSAEnumNetworkEvents(s, event_, &events), 0);
    }
    return events;
  }

  // A stream socket connected to the listener, selected for read, write and
  // close, its first write event taken; *peer is the accepted end.
  SOCKET Connected(loopback::TcpListener& listener, int* peer) {
    SOCKET s = Open(SOCK_STREAM);
    // FD_CONNECT is selected before connecting so that the outcome is recorded on event_.
    EXPECT_EQ(WSAEventSelect(s, event_, FD_CONNECT), 0);
    EXPECT_EQ(Connect(s, listener.port()), SOCKET_ERROR);
    WSANETWORKEVENTS connected = Next(s);
    EXPECT_EQ(connected.lNetworkEvents, FD_CONNECT);
    EXPECT_EQ(connected.iErrorCode[FD_CONNECT_BIT], 0);
    *peer = listener.Accept();
    // A new selection replaces the earlier one, so FD_CONNECT is no longer watched. The connected
    // socket has room to send, and its FD_WRITE is taken here so that it cannot mix with the
    // events a test waits for.
    EXPECT_EQ(WSAEventSelect(s, event_, FD_READ | FD_WRITE | FD_CLOSE), 0);
    EXPECT_EQ(Next(s).lNetworkEvents, FD_WRITE);
    return s;
  }

  std::string ReceiveAll(SOCKET s, size_t count) {
    std::string data;
    while (data.size() < count) {
      WSANETWORKEVENTS events = Next(s);
      if (!(events.lNetworkEvents & FD_READ)) break;
      char buffer[4096];
      int n = recv(s, buffer, sizeof buffer, 0);
      if (n > 0) data.append(buffer, static_cast<size_t>(n));
    }
    return data;
  }

  WSAEVENT event_ = nullptr;
};

TEST_F(WinsockTest, ConnectIsReportedOnceAndWriteFollowsIt) {
  loopback::TcpListener listener;
  SOCKET s = Open(SOCK_STREAM);
  ASSERT_EQ(WSAEventSelect(s, event_, FD_CONNECT), 0);
  // Loopback settles a connect at once; it is still reported as an event.
  EXPECT_EQ(Connect(s, listener.port()), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  WSANETWORKEVENTS events = Next(s);
  EXPECT_EQ(events.lNetworkEvents, FD_CONNECT);
  EXPECT_EQ(events.iErrorCode[FD_CONNECT_BIT], 0);
  EXPECT_EQ(Next(s, QUIET_MS).lNetworkEvents, 0);
  // The handshake is over, so a second connect fails with WSAEISCONN instead of starting anew.
  EXPECT_EQ(Connect(s, listener.port()), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEISCONN);

  ASSERT_EQ(WSAEventSelect(s, event_, FD_READ | FD_WRITE | FD_CLOSE), 0);
  EXPECT_EQ(Next(s).lNetworkEvents, FD_WRITE);
  // Write comes again only after a send that would block.
  EXPECT_EQ(send(s, "hello", 5, 0), 5);
  EXPECT_EQ(Next(s, QUIET_MS).lNetworkEvents, 0);
  int peer = listener.Accept();
  EXPECT_EQ(loopback::ReadExactly(peer, 5), "hello");
  loopback::CloseFd(peer);
  closesocket(s);
}

TEST_F(WinsockTest, ReadIsReportedAgainOnlyAfterEachReceive) {
  loopback::TcpListener listener;
  int peer;
  SOCKET s = Connected(listener, &peer);
  loopback::WriteAll(peer, "ab");
  EXPECT_EQ(Next(s).lNetworkEvents, FD_READ);
  loopback::WriteAll(peer, "cd");
  EXPECT_EQ(Next(s, QUIET_MS).lNetworkEvents, 0);  // still not read
  char buffer[8];
  // One of the four bytes "abcd" is taken, leaving "bcd" for the next receive.
  EXPECT_EQ(recv(s, buffer, 1, 0), 1);
  // Bytes are left: recorded by the time the receive returns.
  EXPECT_EQ(Next(s, 0).lNetworkEvents, FD_READ);
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 3);
  EXPECT_EQ(std::string(buffer, 3), "bcd");
  // The last receive emptied the socket, so no event follows it and a further recv would block.
  EXPECT_EQ(Next(s, QUIET_MS).lNetworkEvents, 0);
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  loopback::CloseFd(peer);
  closesocket(s);
}

TEST_F(WinsockTest, ManySmallReceivesOfALongStreamGetEveryByteBeforeTheClose) {
  loopback::TcpListener listener;
  int peer;
  SOCKET s = Connected(listener, &peer);
  // More than the stand-in reads ahead at once, in an odd size.
  std::string sent;
  // Counting up gives "0 1 2 " and so on, 100004 bytes in the end, with numbers that differ so
  // that lost or swapped parts show in the final comparison. With a buffer of 1000 bytes, at least
  // 101 receives are needed.
  for (int i = 0; sent.size() < 100001; ++i) sent += std::to_string(i) + " ";
  loopback::WriteAll(peer, sent);
  loopback::CloseFd(peer);
  std::string got;
  char buffer[1000];
  bool closed = false;
  // The limit ends the test if events keep coming without a close.
  for (int events = 0; !closed && events < 10000; ++events) {
    WSANETWORKEVENTS next = Next(s);
    // One receive is made for each read event, so the stream gets through only if leftover bytes
    // record FD_READ again. Reading comes before the close check because one record may hold both
    // events, and the count must include the last bytes.
    if (next.lNetworkEvents & FD_READ) {
      int n = recv(s, buffer, sizeof buffer, 0);
      ASSERT_GT(n, 0);
      got.append(buffer, static_cast<size_t>(n));
    }
    if (next.lNetworkEvents & FD_CLOSE) {
      // The close comes only once every byte is read.
      EXPECT_EQ(got.size(), sent.size());
      closed = true;
    }
    // An empty record means that the wait ran out; leaving the loop lets the check on closed fail
    // instead of waiting again.
    if (next.lNetworkEvents == 0) break;
  }
  EXPECT_TRUE(closed);
  EXPECT_EQ(got, sent);
  // After an orderly close with nothing left to read, recv answers 0, not an error.
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
  closesocket(s);
}

TEST_F(WinsockTest, PeerCloseAfterItsLastBytesIsReportedOnceAllAreRead) {
  loopback::TcpListener listener;
  int peer;
  SOCKET s = Connected(listener, &peer);
  loopback::WriteAll(peer, "tail");
  loopback::CloseFd(peer);
  EXPECT_EQ(Next(s).lNetworkEvents, FD_READ);
  char buffer[16];
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 4);
  WSANETWORKEVENTS events = Next(s);
  EXPECT_EQ(events.lNetworkEvents, FD_CLOSE);
  // Code 0 marks an orderly close; the reset test below gets the same event with WSAECONNRESET.
  EXPECT_EQ(events.iErrorCode[FD_CLOSE_BIT], 0);
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
  EXPECT_EQ(Next(s, QUIET_MS).lNetworkEvents, 0);
  closesocket(s);
}

TEST_F(WinsockTest, ResetPeerGivesCloseWithResetAndNoSignal) {
  loopback::TcpListener listener;
  int peer;
  SOCKET s = Connected(listener, &peer);
  loopback::ResetFd(peer);
  WSANETWORKEVENTS events = Next(s);
  EXPECT_EQ(events.lNetworkEvents, FD_CLOSE);
  EXPECT_EQ(events.iErrorCode[FD_CLOSE_BIT], WSAECONNRESET);
  char buffer[4];
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  // Writing to a reset connection fails; the process is not signalled.
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  closesocket(s);
}

TEST_F(WinsockTest, ConnectFailuresArriveAsTheConnectEventsCode) {
  struct Case {
    const char* name;
    // A non-zero value is the code that InjectFault gives the next connect; with 0 nothing is
    // injected and the unused port refuses by itself.
    DWORD injected;  // 0: a real refusal
    int code;
  };
  const Case cases[] = {
      {"refused", 0, WSAECONNREFUSED},
      {"timed out", WSAETIMEDOUT, WSAETIMEDOUT},
      {"aborted", WSAECONNABORTED, WSAECONNABORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.injected) StandIn::InjectFault(Fault::SOCKET_CONNECT, c.injected);
    SOCKET s = Open(SOCK_STREAM);
    ASSERT_EQ(WSAEventSelect(s, event_, FD_CONNECT), 0);
    EXPECT_EQ(Connect(s, loopback::UnusedPort()), SOCKET_ERROR);
    // The call itself answers WSAEWOULDBLOCK even when the connect is bound to fail; the real code
    // comes with the event.
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    WSANETWORKEVENTS events = Next(s);
    EXPECT_EQ(events.lNetworkEvents, FD_CONNECT);
    EXPECT_EQ(events.iErrorCode[FD_CONNECT_BIT], c.code);
    EXPECT_EQ(Next(s, QUIET_MS).lNetworkEvents, 0);
    closesocket(s);
  }
}

TEST_F(WinsockTest, SendCutShortOrBlockedReportsTheNextRoom) {
  loopback::TcpListener listener;
  int peer;
  SOCKET s = Connected(listener, &peer);
  // With a cap of 3, sending "abcdef" takes "abc" and answers 3. A send cut short counts as
  // blocked, so FD_WRITE is recorded again and the caller sends "def" itself.
  StandIn::SetSendCap(3);
  EXPECT_EQ(send(s, "abcdef", 6, 0), 3);
  EXPECT_EQ(Next(s).lNetworkEvents, FD_WRITE);
  EXPECT_EQ(send(s, "def", 3, 0), 3);
  EXPECT_EQ(loopback::ReadExactly(peer, 6), "abcdef");
  StandIn::SetSendCap(0);

  // Fill the connection until it would block; the write event comes back
  // once the peer has read what was sent.
  std::string chunk(64 * 1024, 'z');
  size_t total = 0;
  // Nothing reads at the peer yet, so the buffers fill up and a send fails in the end. This relies
  // on the non-blocking mode set by Open; total adds up what was really accepted, partial sends
  // included.
  for (;;) {
    int n = send(s, chunk.data(), static_cast<int>(chunk.size()), 0);
    if (n == SOCKET_ERROR) break;
    total += static_cast<size_t>(n);
  }
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  // The peer is drained on another thread while this one waits for the write event. The join has
  // to come before CloseFd, as the thread uses peer and total by reference.
  std::thread reader([&] { loopback::ReadExactly(peer, total); });
  EXPECT_EQ(Next(s).lNetworkEvents, FD_WRITE);
  reader.join();
  loopback::CloseFd(peer);
  closesocket(s);
}

TEST_F(WinsockTest, DatagramEchoes) {
  loopback::UdpPeer peer;
  SOCKET s = Open(SOCK_DGRAM);
  // Connected first: a selection made before the connect may see the connect's
  // write event apart from its own.
  EXPECT_EQ(Connect(s, peer.port()), 0);
  ASSERT_EQ(WSAEventSelect(s, event_, FD_READ | FD_WRITE), 0);
  EXPECT_EQ(Next(s).lNetworkEvents, FD_WRITE);
  EXPECT_EQ(send(s, "ping", 4, 0), 4);
  EXPECT_EQ(peer.EchoOne(), "ping");
  EXPECT_EQ(Next(s).lNetworkEvents, FD_READ);
  char buffer[16];
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");
  closesocket(s);
}

TEST_F(WinsockTest, HandlesAreNeverReusedAndClosedOnesAnswerNotASocket) {
  SOCKET first = Open(SOCK_STREAM);
  EXPECT_EQ(StandIn::LiveSockets(), 1);
  EXPECT_EQ(closesocket(first), 0);
  EXPECT_EQ(StandIn::LiveSockets(), 0);
  // The second socket stays open during the calls below, so an old handle that reached it by
  // mistake would not answer SOCKET_ERROR throughout.
  SOCKET second = Open(SOCK_STREAM);
  EXPECT_NE(second, first);
  char byte = 0;
  WSANETWORKEVENTS events;
  sockaddr_in address = Loopback(1);
  // Entries in a braced list are evaluated in order, so closesocket runs last and the
  // WSAGetLastError check below sees its code.
  const std::pair<const char*, int> calls[] = {
      {"send", send(first, &byte, 1, 0)},
      {"recv", recv(first, &byte, 1, 0)},
      {"select", WSAEventSelect(first, event_, FD_READ)},
      {"enumerate", WSAEnumNetworkEvents(first, event_, &events)},
      {"connect", WSAConnect(first, reinterpret_cast<sockaddr*>(&address), sizeof address, nullptr, nullptr,
                             nullptr, nullptr)},
      {"close", closesocket(first)},
  };
  for (const auto& [name, result] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(result, SOCKET_ERROR);
  }
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  closesocket(second);
}

TEST_F(WinsockTest, InjectedFaultsFailTheirCallWithTheCode) {
  StandIn::InjectFault(Fault::SOCKET_CREATE, WSAENOBUFS);
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAENOBUFS);
  EXPECT_EQ(StandIn::LiveSockets(), 0);

  loopback::TcpListener listener;
  int peer;
  SOCKET s = Connected(listener, &peer);
  StandIn::InjectFault(Fault::SOCKET_SEND, WSAENETDOWN);
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENETDOWN);
  // A fault is used up by the call it fails, so this send goes through. The peer later reads just
  // "y", which shows that the failed "x" was not sent.
  EXPECT_EQ(send(s, "y", 1, 0), 1);
  loopback::WriteAll(peer, "z");
  EXPECT_EQ(Next(s).lNetworkEvents, FD_READ);
  StandIn::InjectFault(Fault::SOCKET_RECEIVE, WSAECONNABORTED);
  char byte;
  EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNABORTED);
  // The injected failure did not consume the waiting byte, so "z" can still be received.
  EXPECT_EQ(recv(s, &byte, 1, 0), 1);
  EXPECT_EQ(byte, 'z');
  EXPECT_EQ(loopback::ReadExactly(peer, 1), "y");
  loopback::CloseFd(peer);
  closesocket(s);
}

TEST_F(WinsockTest, StartupsAreCountedAndTheLastCleanupClosesSockets) {
  WSADATA data;
  // SetUp has already made one startup, so the count begins at 1 here.
  EXPECT_EQ(StandIn::WinsockStartups(), 1);
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(StandIn::WinsockStartups(), 2);
  // Left open on purpose: the first cleanup takes the count from 2 to 1 and keeps the socket, the
  // second takes it to 0 and closes it.
  Open(SOCK_STREAM);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(StandIn::LiveSockets(), 1);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(StandIn::WinsockStartups(), 0);
  EXPECT_EQ(StandIn::LiveSockets(), 0);
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);  // for TearDown
}

// Walks the address list up to its null end. Each item holds four raw bytes, copied out because a
// char pointer promises no alignment. The text from inet_ntoa lives in a buffer that the next call
// overwrites, so it is stored as a string at once.
std::vector<std::string> Addresses(const hostent* entry) {
  std::vector<std::string> out;
  for (char** item = entry->h_addr_list; *item; ++item) {
    in_addr address;
    memcpy(&address.s_addr, *item, 4);
    out.push_back(inet_ntoa(address));
  }
  return out;
}

TEST_F(WinsockTest, LookUpsReadTheHostsTableOnly) {
  StandIn::SetHostAddresses("www.example.test", {"10.0.0.2", "10.0.0.1"});
  // Host names match without regard to case, and the addresses keep the order they were set in.
  const hostent* entry = gethostbyname("WWW.Example.Test");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->h_addrtype, AF_INET);
  EXPECT_EQ(entry->h_length, 4);
  EXPECT_EQ(entry->h_aliases[0], nullptr);
  EXPECT_EQ(Addresses(entry), (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));

  // Dotted text is turned into an address directly, without an entry in the table.
  entry = gethostbyname("192.168.1.7");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(Addresses(entry), std::vector<std::string>{"192.168.1.7"});

  // Not in the table: not found, whatever the system would say.
  EXPECT_EQ(gethostbyname("localhost"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  // An empty list makes the name unknown again.
  StandIn::SetHostAddresses("www.example.test", {});
  EXPECT_EQ(gethostbyname("www.example.test"), nullptr);

  StandIn::SetHostAddresses("www.example.test", {"10.0.0.1"});
  // The fault wins over an existing entry, but for one look-up; the next finds the address.
  StandIn::InjectFault(Fault::HOST_LOOKUP, WSATRY_AGAIN);
  EXPECT_EQ(gethostbyname("www.example.test"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSATRY_AGAIN);
  EXPECT_NE(gethostbyname("www.example.test"), nullptr);
}

TEST_F(WinsockTest, HeldLookUpWaitsAtTheGateUntilReleased) {
  StandIn::SetHostAddresses("held.test", {"10.1.2.3"});
  StandIn::HoldLookups(true);
  std::atomic<bool> done{false};
  std::vector<std::string> found;
  // The look-up needs its own thread because the gate blocks its caller. Waiting until HeldLookups
  // is non-zero shows that it reached the gate, so done being false means held and not merely
  // unstarted. The join makes reading found safe from a race.
  std::thread lookup([&] {
    const hostent* entry = gethostbyname("held.test");
    if (entry) found = Addresses(entry);
    done = true;
  });
  while (StandIn::HeldLookups() == 0) Sleep(1);
  EXPECT_FALSE(done);
  StandIn::HoldLookups(false);
  lookup.join();
  EXPECT_EQ(found, std::vector<std::string>{"10.1.2.3"});
  EXPECT_EQ(StandIn::HeldLookups(), 0);
}

TEST_F(WinsockTest, DottedTextIsStrictDecimal) {
  const std::pair<const char*, u_long> cases[] = {
      {"10.0.0.1", 0x0100000Au},  {"0.0.0.0", 0u},           {"255.255.255.254", 0xFEFFFFFFu},
      {"1.2.3", INADDR_NONE},     {"1.2.3.4.5", INADDR_NONE}, {"01.2.3.4", INADDR_NONE},
      {"256.1.1.1", INADDR_NONE}, {"1.2.3.4 ", INADDR_NONE},  {"a.b.c.d", INADDR_NONE},
      {"", INADDR_NONE},          {"1..3.4", INADDR_NONE},    {"1000.2.3.4", INADDR_NONE},
  };
  for (const auto& [text, address] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(inet_addr(text), address);
    // Accepted text must come back unchanged from inet_ntoa, which works because leading zeros
    // such as "01" are refused.
    if (address != INADDR_NONE) {
      EXPECT_STREQ(inet_ntoa(in_addr{address}), text);
    }
  }
  EXPECT_EQ(htons(0x1234), 0x3412);
}

}  // namespace
}  // namespace wince
