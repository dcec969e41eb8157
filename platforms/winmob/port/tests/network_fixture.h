// What the network tests share: python3 peers started through the peer
// launcher, and listeners that record what they are told as text.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <wince/kernel.h>

#include "core/port/port_resolver.h"
#include "core/port/port_socket.h"
#include "core/port/port_socket_address.h"
#include "platforms/winmob/port/tests/always_connected.h"
#include "testing/test_peer.h"

namespace network_testing {

using nimbo_testing::TestPeer;

// Every peer binds the port and folder it is given and marks itself ready.
constexpr const char* PEER_PRELUDE = R"(
import os, socket, struct, sys, threading, time
PORT = int(sys.argv[1])
DIR = sys.argv[2]
def ready():
    open(os.path.join(DIR, "ready"), "w").close()
def serve_tcp(handle):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", PORT))
    server.listen(128)
    ready()
    while True:
        conn, _ = server.accept()
        threading.Thread(target=handle, args=(conn,), daemon=True).start()
)";

constexpr const char* ECHO_PEER = R"(
def echo(conn):
    while True:
        data = conn.recv(65536)
        if not data:
            break
        conn.sendall(data)
    conn.close()
serve_tcp(echo)
)";

// The text one byte at a time, a pause of the milliseconds between bytes,
// then the peer closes.
inline std::string TricklePeer(int pause_ms) {
  return R"(
def trickle(conn):
    for b in b"one byte at a time":
        conn.send(bytes([b]))
        time.sleep()" +
         std::to_string(pause_ms) + R"( / 1000)
    conn.close()
serve_tcp(trickle)
)";
}

// Three bytes, then a reset instead of a close.
constexpr const char* RESET_PEER = R"(
def reset(conn):
    conn.sendall(b"abc")
    time.sleep(0.2)
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()
serve_tcp(reset)
)";

// 127.0.0.1 at the port.
inline Own<PortSocketAddress> Loopback(int port) {
  Own<PortSocketAddress> address;
  EXPECT_EQ(PortSocketAddress::Create(&address), STATUS_OK);
  EXPECT_EQ(address->FromString(u"127.0.0.1"), STATUS_OK);
  address->SetPort(static_cast<uint32_t>(port));
  return address;
}

inline bool StartPeer(TestPeer* peer, std::string_view script) {
  return peer->StartPython(std::string(PEER_PRELUDE).append(script));
}

// Records what the socket tells, as text; reads once for each ready unless
// told not to.
class SocketRecorder : public PortSocketListener {
 public:
  void OnConnected(PortSocket*) override { Add("connected"); }
  void OnDataReady(PortSocket* socket) override {
    Add("ready");
    if (!read_on_ready) return;
    char buffer[8192];
    size_t got = 0;
    if (socket->Receive(buffer, sizeof(buffer), &got).IsOk()) received.append(buffer, got);
  }
  void OnDataSent(PortSocket*, uint32_t bytes) override { Add("sent " + std::to_string(bytes)); }
  void OnClosed(PortSocket*) override { Add("closed"); }
  void OnConnectError(PortSocket*, int kind) override { Add("connect-error " + std::to_string(kind)); }
  void OnReceiveError(PortSocket*, int kind) override { Add("receive-error " + std::to_string(kind)); }
  void OnSendError(PortSocket*, int kind) override { Add("send-error " + std::to_string(kind)); }
  void OnCloseError(PortSocket*, int kind) override { Add("close-error " + std::to_string(kind)); }
  void OnAllSent(PortSocket*, uint32_t bytes) override { Add("all " + std::to_string(bytes)); }

  bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
  // The events other than "ready", which comes as often as the reads need.
  std::vector<std::string> Outcomes() const {
    std::vector<std::string> outcomes;
    for (const std::string& event : events) {
      if (event != "ready") outcomes.push_back(event);
    }
    return outcomes;
  }

  std::vector<std::string> events;
  std::vector<wince::DWORD> threads;
  std::string received;
  bool read_on_ready = true;

 private:
  void Add(const std::string& event) {
    events.push_back(event);
    threads.push_back(wince::GetCurrentThreadId());
  }
};

class ResolverRecorder : public PortResolverListener {
 public:
  void OnResolved(PortResolver*, int kind) override { events.push_back("resolved " + std::to_string(kind)); }
  void OnResolveError(PortResolver*, int kind) override { events.push_back("error " + std::to_string(kind)); }
  std::vector<std::string> events;
};

}  // namespace network_testing
