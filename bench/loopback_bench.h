// What the loopback socket benchmarks share: a sender thread of TOTAL_BYTES,
// the plain sockets around it, a port-socket receiver, and a pump of the
// core thread's messages.
#pragma once

#include <wince/window.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/port/port_socket.h"
#include "core/port/port_socket_address.h"

// Linux's socket headers come after the stand-in's: their macros would
// clash with its names.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback_bench {

inline constexpr size_t TOTAL_BYTES = 100u << 20;
inline constexpr size_t RECEIVE_BYTES = 8192;

// Handles the core thread's messages, waiting up to wait_ms for the next
// when none is there.
inline void PumpOnce(uint32_t wait_ms = 100) {
  wince::MSG message;
  if (!wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) {
    wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, wait_ms, wince::QS_ALLINPUT);
    return;
  }
  do {
    wince::DispatchMessageW(&message);
  } while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE));
}

inline int Listen(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    abort();
  }
  *port = ntohs(address.sin_port);
  return fd;
}

inline int ConnectPlain(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) abort();
  return fd;
}

inline Own<PortSocketAddress> Loopback(int port) {
  Own<PortSocketAddress> address;
  if (PortSocketAddress::Create(&address).IsError() || address->FromString(u"127.0.0.1").IsError()) abort();
  address->SetPort(static_cast<uint32_t>(port));
  return address;
}

// Reads TOTAL_BYTES from the port by plain blocking recv calls.
inline void ReceiveBlocking(int port) {
  int fd = ConnectPlain(port);
  char buffer[RECEIVE_BYTES];
  size_t received = 0;
  while (received < TOTAL_BYTES) {
    ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0) abort();
    received += static_cast<size_t>(got);
  }
  close(fd);
}

// Accepts one connection and sends TOTAL_BYTES on it; closes only once the
// receiver has all of them, so no close event races the last reads.
class Sender {
 public:
  Sender() : listener_(Listen(&port_)) {
    thread_ = std::thread([this] {
      int fd = accept(listener_, nullptr, nullptr);
      std::vector<char> chunk(64 * 1024, 'x');
      size_t sent = 0;
      while (sent < TOTAL_BYTES) {
        ssize_t wrote = send(fd, chunk.data(), std::min(chunk.size(), TOTAL_BYTES - sent), MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<size_t>(wrote);
      }
      while (!done_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      close(fd);
    });
  }
  ~Sender() {
    done_.store(true);
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }
  void Done() { done_.store(true); }

 private:
  int port_ = 0;
  int listener_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Reads RECEIVE_BYTES at a time on each ready: once, or when draining until
// a short read.
class Receiver : public PortSocketListener {
 public:
  explicit Receiver(bool drain) : drain_(drain) {}
  void OnConnected(PortSocket*) override { connected = true; }
  void OnDataReady(PortSocket* socket) override {
    size_t got = 0;
    do {
      got = 0;
      if (socket->Receive(buffer_, sizeof(buffer_), &got).IsError()) return;
      received += got;
      ++ready_count;
    } while (drain_ && got == sizeof(buffer_));
  }
  void OnDataSent(PortSocket*, uint32_t) override {}
  void OnClosed(PortSocket*) override { failed = true; }
  void OnConnectError(PortSocket*, int) override { failed = true; }
  void OnReceiveError(PortSocket*, int kind) override { failed = failed || kind != 3; }
  void OnSendError(PortSocket*, int) override { failed = true; }
  void OnCloseError(PortSocket*, int) override { failed = true; }
  void OnAllSent(PortSocket*, uint32_t) override {}

  size_t received = 0;
  uint64_t ready_count = 0;
  bool connected = false;
  bool failed = false;

 private:
  bool drain_;
  char buffer_[RECEIVE_BYTES];
};

}  // namespace loopback_bench
