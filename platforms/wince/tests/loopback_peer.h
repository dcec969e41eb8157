// The far end of the stand-in's sockets in tests: plain Linux sockets on
// 127.0.0.1, kept apart from the device's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wince::loopback {

class TcpListener {
 public:
  TcpListener();  // on a free port of 127.0.0.1
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  uint16_t port() const { return port_; }
  int Accept();  // blocks until a connection is there

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

class UdpPeer {
 public:
  UdpPeer();
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;
  uint16_t port() const { return port_; }
  // Waits for one datagram and sends it back to where it came from.
  std::string EchoOne();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port of 127.0.0.1 that nothing listens on.
uint16_t UnusedPort();
void WriteAll(int fd, std::string_view data);
std::string ReadExactly(int fd, size_t count);
void CloseFd(int fd);
// Closes with a reset instead of an orderly close.
void ResetFd(int fd);

}  // namespace wince::loopback
