/*
 * Opens, feeds and closes the host sockets that tests talk to, and throws when a call it checks
 * fails. Bound makes the socket for listeners and datagram peers, whose destructors close it. An
 * accepted connection belongs to the caller, who ends it with CloseFd or ResetFd.
 */
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace wince::loopback {
namespace {

// The port is left at 0, so the kernel picks a free one and getsockname reads back which.
int Bound(int type, uint16_t* port) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) < 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) < 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

TcpListener::TcpListener() {
  fd_ = Bound(SOCK_STREAM, &port_);
  if (listen(fd_, 128) < 0) throw std::runtime_error("listen");
}

TcpListener::~TcpListener() { ::close(fd_); }

int TcpListener::Accept() {
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) throw std::runtime_error("accept");
  return fd;
}

UdpPeer::UdpPeer() { fd_ = Bound(SOCK_DGRAM, &port_); }

UdpPeer::~UdpPeer() { ::close(fd_); }

std::string UdpPeer::EchoOne() {
  char buffer[2048];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  // One call takes one datagram, and bytes beyond 2048 are cut off.
  ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
  if (n < 0) throw std::runtime_error("recvfrom");
  sendto(fd_, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
  return std::string(buffer, static_cast<size_t>(n));
}

// Bound but not listened on, then released, so the number stays unused only until something else
// binds it.
uint16_t UnusedPort() {
  uint16_t port;
  int fd = Bound(SOCK_STREAM, &port);
  ::close(fd);
  return port;
}

void WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // May send only part, hence the loop. MSG_NOSIGNAL turns a closed far end into an error
    // instead of SIGPIPE.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send");
    data.remove_prefix(static_cast<size_t>(n));
  }
}

std::string ReadExactly(int fd, size_t count) {
  std::string data(count, '\0');
  size_t have = 0;
  while (have < count) {
    ssize_t n = ::recv(fd, data.data() + have, count - have, 0);
    // 0 means the far end closed before count bytes came, so it fails too.
    if (n <= 0) throw std::runtime_error("recv");
    have += static_cast<size_t>(n);
  }
  return data;
}

void CloseFd(int fd) { ::close(fd); }

void ResetFd(int fd) {
  // Lingering switched on with a time of 0 makes close send a reset.
  linger option{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
  ::close(fd);
}

}  // namespace wince::loopback
