/*
 * Wraps Linux sockets, epoll and eventfd in small calls that turn errno values into Winsock codes.
 * Descriptors are plain ints that the caller owns and closes, and nothing is remembered here
 * between calls. A caller registers descriptors on a poller through Watch, each with a key, and
 * WaitReady hands that key back with the readiness bits. A waker ends a wait only if it is itself
 * watched for READY_IN; Wake then makes it readable and Drain resets it.
 */
#include "platforms/wince/src/socket_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wince::internal::host {

int WsaErrorFromErrno(int error) {
  switch (error) {
    case ECONNREFUSED: return 10061;
    case ETIMEDOUT: return 10060;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so this case serves both.
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ECONNRESET: return 10054;
    case EPIPE: return 10054;
    case ECONNABORTED: return 10053;
    case EINTR: return 10004;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case ENOTSOCK: return 10038;
    case EBADF: return 10038;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENOBUFS: return 10055;
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case EMFILE: return 10024;
    // Shares its code with ENETDOWN, so 10050 may also mean an errno this table doesn't list.
    default: return 10050;
  }
}

namespace {
// Has to run straight after the failing call, before anything else can overwrite errno.
int Fail(int* error) {
  *error = WsaErrorFromErrno(errno);
  return -1;
}
}  // namespace

int OpenSocket(bool datagram, int* error) {
  int fd = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  return fd < 0 ? Fail(error) : fd;
}

int SetNonBlocking(int fd, bool on, int* error) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return Fail(error);
  // Changes one bit of the flags just read, so the descriptor's other status flags survive.
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) < 0 ? Fail(error) : 0;
}

// Address and port arrive in network byte order and are stored unswapped. On a non-blocking
// descriptor a connect that has merely started answers -1 with 10036; ConnectOutcome later tells
// how it ended.
int Connect(int fd, uint32_t address_net, uint16_t port_net, int* error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = port_net;
  address.sin_addr.s_addr = address_net;
  int result;
  do {
    result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? Fail(error) : 0;
}

long Send(int fd, const void* data, size_t length, bool wait, int* error) {
  ssize_t n;
  do {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE, reported as 10054, where SIGPIPE
    // would by default end the process. MSG_DONTWAIT affects this call alone; with wait set, the
    // descriptor's own mode decides. The count sent may be less than length.
    n = ::send(fd, data, length, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(error) : static_cast<long>(n);
}

long Receive(int fd, void* buffer, size_t length, bool wait, int* error) {
  ssize_t n;
  do {
    n = ::recv(fd, buffer, length, wait ? 0 : MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? Fail(error) : static_cast<long>(n);
}

long Peek(int fd, int* error) {
  char byte;
  ssize_t n;
  do {
    // MSG_PEEK leaves the byte queued for the next Receive, and one byte is enough to tell data
    // from a close.
    n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<long>(n);
  *error = (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : WsaErrorFromErrno(errno);
  return -1;
}

bool HasWaitingBytes(int fd) {
  int count = 0;
  // False also covers a closed peer with nothing queued and a failed ioctl; Peek tells these
  // apart.
  return ioctl(fd, FIONREAD, &count) == 0 && count > 0;
}

// Reading SO_ERROR clears it, so a second call can answer 0 after a failure: keep the first
// result. It is also 0 while the connect is still pending, so ask only once the descriptor reports
// ready.
int ConnectOutcome(int fd) {
  int value = 0;
  socklen_t size = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &size) < 0) return WsaErrorFromErrno(errno);
  return value == 0 ? 0 : WsaErrorFromErrno(value);
}

void Shutdown(int fd, int how) { ::shutdown(fd, how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR); }

void Close(int fd) { ::close(fd); }

int CreatePoller() { return epoll_create1(EPOLL_CLOEXEC); }

// Non-blocking, so that Drain on a waker nobody has woken returns at once instead of hanging.
int CreateWaker() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

// Wakes add up in the eventfd's counter: after three of them a single Drain reads 3 and sets it
// back to 0.
void Wake(int waker) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(waker, &one, sizeof one);
}

void Drain(int waker) {
  uint64_t count;
  [[maybe_unused]] ssize_t n = ::read(waker, &count, sizeof count);
}

// The caller must keep track of watched: epoll refuses to add a descriptor twice or to modify one
// it doesn't hold, and that failure is not reported.
void Watch(int poller, int fd, bool watched, unsigned interest, uint64_t key) {
  if (interest == 0) {
    if (watched) epoll_ctl(poller, EPOLL_CTL_DEL, fd, nullptr);
    return;
  }
  epoll_event event{};
  // Level-triggered, so a descriptor is reported again until its condition is dealt with. Hang-up
  // and error need no request, as epoll reports them regardless.
  event.events = ((interest & READY_IN) ? EPOLLIN : 0u) | ((interest & READY_OUT) ? EPOLLOUT : 0u) |
                 ((interest & READY_RDHUP) ? EPOLLRDHUP : 0u);
  event.data.u64 = key;
  epoll_ctl(poller, watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
}

int WaitReady(int poller, Ready* ready, int capacity) {
  epoll_event events[64];
  // Descriptors beyond the local array's 64 stay ready and come with a later call.
  if (capacity > 64) capacity = 64;
  int n = epoll_wait(poller, events, capacity, -1);
  // A signal can interrupt the wait, so callers must take 0 as "nothing this time" and wait again.
  if (n < 0) return 0;
  for (int i = 0; i < n; ++i) {
    unsigned bits = 0;
    if (events[i].events & EPOLLIN) bits |= READY_IN;
    if (events[i].events & EPOLLOUT) bits |= READY_OUT;
    if (events[i].events & EPOLLRDHUP) bits |= READY_RDHUP;
    if (events[i].events & EPOLLHUP) bits |= READY_HUP;
    if (events[i].events & EPOLLERR) bits |= READY_ERR;
    ready[i] = Ready{events[i].data.u64, bits};
  }
  return n;
}

unsigned WritableNow(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  // A timeout of 0 only samples the state and never blocks.
  if (poll(&entry, 1, 0) != 1) return 0;
  unsigned bits = 0;
  if (entry.revents & POLLOUT) bits |= READY_OUT;
  if (entry.revents & POLLHUP) bits |= READY_HUP;
  if (entry.revents & POLLERR) bits |= READY_ERR;
  return bits;
}

int LookUp(const char* name, std::vector<uint32_t>* addresses) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type, getaddrinfo would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int result = getaddrinfo(name, nullptr, &hints, &list);
  if (result != 0) {
    switch (result) {
      case EAI_NONAME: return 11001;
      case EAI_AGAIN: return 11002;
#ifdef EAI_NODATA
      case EAI_NODATA: return 11004;
#endif
      default: return 11003;
    }
  }
  // push_back can throw, and the list must be freed before the exception travels on.
  try {
    for (addrinfo* item = list; item; item = item->ai_next) {
      if (item->ai_family != AF_INET) continue;
      uint32_t address = reinterpret_cast<sockaddr_in*>(item->ai_addr)->sin_addr.s_addr;
      bool seen = false;
      // Compares with entries the caller already had too, since the vector is appended to and
      // never cleared. Pass it empty, or the final check for 11004 can't tell that nothing was
      // found.
      for (uint32_t known : *addresses) seen = seen || known == address;
      if (!seen) addresses->push_back(address);
    }
  } catch (...) {
    freeaddrinfo(list);
    throw;
  }
  freeaddrinfo(list);
  return addresses->empty() ? 11004 : 0;
}

}  // namespace wince::internal::host
