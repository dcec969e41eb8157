// Winsock over Linux sockets. Handles are the stand-in's own numbers, never
// reused, so a late call on a closed socket answers WSAENOTSOCK. One watcher
// thread polls the selected sockets and records their network events on the
// stand-in events that the kernel's waits see, keeping Winsock's re-enable
// rules: connect once, write after the connect and after a would-block send,
// read again after each recv, close once.
#include "wince/winsock.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platforms/wince/src/internal.h"
#include "platforms/wince/src/socket_host.h"
#include "wince/kernel.h"

namespace wince {
namespace internal {
namespace {

// Held by shared_ptr from the socket table and from calls in progress, so a record can outlive its
// handle. The flags below say which events may still be reported. They are changed under
// Winsock::lock.
struct SocketRecord {
  SOCKET handle = INVALID_SOCKET;
  int fd = -1;
  bool datagram = false;
  bool nonblocking = false;
  bool closed = false;
  WSAEVENT event = nullptr;
  // mask holds the FD_ bits the caller selected. recorded gathers the bits that have happened,
  // until WSAEnumNetworkEvents takes them.
  long mask = 0;
  long recorded = 0;
  int codes[FD_MAX_EVENTS] = {};
  // True while the next arrival is still to be reported. Reporting it clears the flag and a
  // receive sets it again, so one FD_READ stands for any number of arrivals between two receives.
  bool read_armed = true;
  bool write_armed = false;
  bool connecting = false;
  bool connected = false;
  // The outcome of a connect is known but not yet recorded. It waits here until FD_CONNECT is
  // selected, so a selection made after the connect still gets it.
  bool connect_due = false;
  int connect_code = 0;
  bool peer_closed = false;
  bool close_due = false;
  // Once set it stays set, even over a new WSAEventSelect, so a socket reports FD_CLOSE one time
  // at most.
  bool close_done = false;
  int close_code = 0;
  // Nonzero after a stream failed. Later sends and receives then return this code without a host
  // call.
  int reset_code = 0;
  bool watched = false;
  unsigned watched_interest = 0;  // what the poller was last asked for
  // Bytes of a non-blocking stream read ahead of the caller, as Winsock's
  // own buffer holds them: one host call serves several receives, and
  // whether bytes wait is known without asking the host.
  char* ahead = nullptr;
  // Unread bytes lie from ahead_start up to, not including, ahead_end. Equal values mean the
  // buffer is empty.
  size_t ahead_start = 0;
  size_t ahead_end = 0;

  // Runs when the last holder lets go. A call still inside the host therefore keeps its descriptor
  // open, and the number cannot be given to another socket under it.
  ~SocketRecord() {
    if (fd >= 0) host::Close(fd);
    free(ahead);
  }
};

constexpr size_t READ_AHEAD_BYTES = 64 * 1024;

// Backing memory for one hostent. The entry points into the other members, so it holds only while
// they stay in place and unchanged.
struct HostEntryStore {
  std::string name;
  std::vector<uint32_t> addresses;
  std::vector<char*> address_pointers;
  char* no_aliases[1] = {nullptr};
  hostent entry{};
};

// The one state behind every call. The lock guards the table, the records' flags and the settings,
// and is released around host calls that may block, so that the watcher and other sockets go on.
struct Winsock {
  std::mutex lock;
  std::map<SOCKET, std::shared_ptr<SocketRecord>> sockets;
  // Handles run 100, 104, 108 and so on, and the last clean-up does not start them over. Key 0 is
  // thus free to mean the waker in the poller.
  SOCKET next_handle = 100;
  int startups = 0;
  int poller = -1;
  int waker = -1;
  bool stopping = false;
  std::thread watcher;
  // Keys are in lower case, addresses in network byte order.
  std::map<std::string, std::vector<uint32_t>> hosts;
  bool system_lookups = false;
  size_t send_cap = 0;
  bool hold_lookups = false;
  // Raised by each lookup before it waits at the gate and lowered as it passes, all under the
  // lock, so other threads see just the lookups that are parked.
  int held_lookups = 0;
  std::condition_variable gate;
};

Winsock& State() {
  static Winsock state;
  return state;
}

// Lets a caller set the error and return in one statement. Functions with another return type drop
// the result and return their own failure value.
int Fail(int code) {
  SetLastError(static_cast<DWORD>(code));
  return SOCKET_ERROR;
}

// Changes A to Z and no other bytes, independent of the locale, so that host names are stored and
// found under the same key.
std::string LowerAscii(const char* text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Strict dotted decimal: four parts of 0 to 255 without leading zeros.
bool ParseDotted(const char* text, uint32_t* address_net) {
  uint8_t parts[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != '.') return false;
    if (*p < '0' || *p > '9') return false;
    // A lone "0" passes, "01" does not.
    if (*p == '0' && p[1] >= '0' && p[1] <= '9') return false;
    unsigned value = 0;
    int digits = 0;
    // Stopping after four digits keeps value from overflowing. "12345" stops at 1234, which the
    // range check below refuses.
    while (*p >= '0' && *p <= '9' && digits < 4) {
      value = value * 10 + static_cast<unsigned>(*p++ - '0');
      ++digits;
    }
    if (value > 255) return false;
    parts[i] = static_cast<uint8_t>(value);
  }
  if (*p != '\0') return false;
  memcpy(address_net, parts, 4);
  return true;
}

// bit is an index, not a mask: index 5 sets the flag 32 and fills codes[5]. A repeat before the
// caller has looked merges into the same flag and keeps the latest code. Call under the lock.
void Record(SocketRecord& record, int bit, int code) {
  record.recorded |= 1L << bit;
  record.codes[bit] = code;
  if (record.event) SetEvent(record.event);
}

// Records what is due and selected, then asks the poller for what can still
// come. Under the lock.
void Settle(Winsock& ws, SocketRecord& record) {
  // closesocket has already withdrawn the descriptor from the poller. A late call settling here
  // would put it back.
  if (record.closed) return;
  // When FD_CONNECT is not selected the outcome stays due, and a later WSAEventSelect brings it
  // out through this same step.
  if (record.connect_due && (record.mask & FD_CONNECT)) {
    record.connect_due = false;
    Record(record, FD_CONNECT_BIT, record.connect_code);
  }
  if (record.close_due && !record.close_done && (record.mask & FD_CLOSE)) {
    record.close_due = false;
    record.close_done = true;
    Record(record, FD_CLOSE_BIT, record.close_code);
  }
  // A datagram socket can send and receive without a connect.
  bool open = record.connected || record.datagram;
  if (open && record.write_armed && (record.mask & FD_WRITE) && (host::WritableNow(record.fd) & host::READY_OUT)) {
    // Room to write is mostly there already: recorded now rather than
    // after a round through the poller's thread.
    record.write_armed = false;
    Record(record, FD_WRITE_BIT, 0);
  }
  unsigned interest = 0;
  // FD_CLOSE alone also needs read interest, because the end of a stream shows as readiness to
  // read.
  if (open && record.read_armed && (record.mask & (FD_READ | FD_CLOSE))) {
    interest |= host::READY_IN | host::READY_RDHUP;
  }
  // A pending connect is watched whatever the mask says, since its outcome arrives as writability
  // and the connected flag depends on it.
  if (record.connecting || (open && record.write_armed && (record.mask & FD_WRITE))) interest |= host::READY_OUT;
  // The poller reports by level: asking again for the same adds nothing.
  if (ws.poller >= 0 && !(record.watched && interest == record.watched_interest)) {
    host::Watch(ws.poller, record.fd, record.watched, interest, record.handle);
  }
  // An interest of 0 means the poller no longer holds the descriptor, so the next request has to
  // add it anew.
  record.watched = interest != 0;
  record.watched_interest = interest;
}

// Code 0 is an orderly end, any other a failure that later calls repeat. Reads are disarmed
// because an ended stream stays readable, and a poller that reports by level would wake the
// watcher without pause. The caller must follow with Settle to record FD_CLOSE.
void PeerClosed(SocketRecord& record, int code) {
  record.peer_closed = true;
  record.read_armed = false;
  if (code != 0) record.reset_code = code;
  if (!record.close_done) {
    record.close_due = true;
    record.close_code = code;
  }
}

// Turns readiness into events. Call under the lock; the watcher does, and so does WSAConnect when
// a connect is through at once.
void OnReady(Winsock& ws, SocketRecord& record, unsigned bits) {
  // Writable, error and hang-up each end the attempt. ConnectOutcome then tells success from
  // failure.
  if (record.connecting && (bits & (host::READY_OUT | host::READY_ERR | host::READY_HUP))) {
    record.connecting = false;
    record.connect_due = true;
    record.connect_code = host::ConnectOutcome(record.fd);
    if (record.connect_code == 0) {
      record.connected = true;
      record.write_armed = true;
    }
  }
  // Worked out after the connect step, so the round that completes a connect can record FD_WRITE
  // too. The lock is held throughout, so the caller finds both events in one look.
  bool open = record.connected || record.datagram;
  if (open && (bits & host::READY_OUT) && record.write_armed && (record.mask & FD_WRITE)) {
    record.write_armed = false;
    Record(record, FD_WRITE_BIT, 0);
  }
  if (open && record.read_armed && (bits & (host::READY_IN | host::READY_RDHUP | host::READY_HUP | host::READY_ERR))) {
    int error = 0;
    // A stream readable with no end or error in sight has bytes waiting:
    // no peek needed to know it.
    const bool plain_data = !record.datagram && (bits & host::READY_IN) &&
                            !(bits & (host::READY_RDHUP | host::READY_HUP | host::READY_ERR));
    long peeked = plain_data ? 1 : host::Peek(record.fd, &error);
    // An empty datagram is still a message to receive, while 0 on a stream is its end.
    if (peeked > 0 || (peeked == 0 && record.datagram)) {
      // Disarmed even when FD_READ is not selected, or the waiting bytes would wake the poller
      // again and again. A receive or a new selection arms it.
      record.read_armed = false;
      if (record.mask & FD_READ) Record(record, FD_READ_BIT, 0);
    } else if (peeked == 0) {
      PeerClosed(record, 0);
    } else if (error != 0) {
      // An error on a datagram socket does not end it. It is reported as readable, and the receive
      // that follows asks the host itself.
      if (record.datagram) {
        record.read_armed = false;
        if (record.mask & FD_READ) Record(record, FD_READ_BIT, 0);
      } else {
        PeerClosed(record, error);
      }
    }
  }
  Settle(ws, record);
}

// Waits without the lock, then handles up to 64 results under it. WSACleanup ends the loop by
// setting stopping and waking the poller.
void WatchLoop(Winsock* ws) {
  host::Ready ready[64];
  for (;;) {
    int count = host::WaitReady(ws->poller, ready, 64);
    std::lock_guard<std::mutex> guard(ws->lock);
    if (ws->stopping) return;
    for (int i = 0; i < count; ++i) {
      if (ready[i].key == 0) {
        host::Drain(ws->waker);
        continue;
      }
      // The socket may have been closed between the wait and the lock. As handles are not reused,
      // a stale key finds nothing rather than some other socket.
      auto found = ws->sockets.find(static_cast<SOCKET>(ready[i].key));
      if (found != ws->sockets.end()) OnReady(*ws, *found->second, ready[i].bits);
    }
  }
}

// Under the lock: the live record, or null with WSAENOTSOCK set.
std::shared_ptr<SocketRecord> Find(Winsock& ws, SOCKET s) {
  auto found = ws.sockets.find(s);
  if (found == ws.sockets.end()) {
    SetLastError(static_cast<DWORD>(WSAENOTSOCK));
    return nullptr;
  }
  return found->second;
}

}  // namespace

// Puts the test settings back and lets held lookups go. Sockets, start-ups and the watcher are
// left as they are.
void ResetWinsock() {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  ws.hosts.clear();
  ws.system_lookups = false;
  ws.send_cap = 0;
  ws.hold_lookups = false;
  ws.gate.notify_all();
}

}  // namespace internal

using namespace internal;

// Counts start-ups; the first one builds the poller, the waker and the watcher thread. Failures
// come back as the return value and leave the count unchanged, so only a successful call needs a
// WSACleanup.
int WSAStartup(WORD version, WSADATA* data) noexcept {
  if (data == nullptr) return WSAEFAULT;
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  if (ws.startups == 0) {
    ws.poller = host::CreatePoller();
    ws.waker = host::CreateWaker();
    if (ws.poller < 0 || ws.waker < 0) {
      if (ws.poller >= 0) host::Close(ws.poller);
      if (ws.waker >= 0) host::Close(ws.waker);
      ws.poller = ws.waker = -1;
      return WSASYSNOTREADY;
    }
    host::Watch(ws.poller, ws.waker, false, host::READY_IN, 0);
    ws.stopping = false;
    // Starting a thread can throw, which would end the process in a noexcept function. The poller
    // and waker are given back first.
    try {
      ws.watcher = std::thread(WatchLoop, &ws);
    } catch (...) {
      host::Close(ws.poller);
      host::Close(ws.waker);
      ws.poller = ws.waker = -1;
      return WSASYSNOTREADY;
    }
  }
  ++ws.startups;
  memset(data, 0, sizeof *data);
  data->wVersion = version;
  data->wHighVersion = MAKEWORD(2, 2);
  strcpy(data->szDescription, "WinSock 2.2");
  strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 1024;
  data->iMaxUdpDg = 65467;
  return 0;
}

int WSACleanup() noexcept {
  Winsock& ws = State();
  // Declared outside the locked block so that the records, and with them the descriptors, go when
  // the function returns: after the watcher has ended and with the lock free.
  std::map<SOCKET, std::shared_ptr<SocketRecord>> dropped;
  std::thread watcher;
  {
    std::lock_guard<std::mutex> guard(ws.lock);
    if (ws.startups == 0) return Fail(WSANOTINITIALISED);
    if (--ws.startups > 0) return 0;
    // The last clean-up closes what is still open, as the device does.
    dropped.swap(ws.sockets);
    // Calls still inside the host hold their own reference. This flag makes them answer
    // WSAENOTSOCK when they return.
    for (auto& [handle, record] : dropped) record->closed = true;
    ws.stopping = true;
    host::Wake(ws.waker);
    watcher = std::move(ws.watcher);
  }
  // Must happen without the lock: the watcher takes it before it looks at stopping, so joining
  // under it would deadlock. The poller and waker are closed afterwards because the watcher uses
  // them until it ends.
  watcher.join();
  std::lock_guard<std::mutex> guard(ws.lock);
  host::Close(ws.poller);
  host::Close(ws.waker);
  ws.poller = ws.waker = -1;
  return 0;
}

// Winsock and kernel errors share one slot, so a kernel call made in between can replace a socket
// error.
int WSAGetLastError() noexcept { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) noexcept { SetLastError(static_cast<DWORD>(error)); }

SOCKET socket(int family, int type, int) noexcept {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  if (ws.startups == 0) {
    Fail(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  if (family != AF_INET) {
    Fail(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (type != SOCK_STREAM && type != SOCK_DGRAM) {
    Fail(WSAEINVAL);
    return INVALID_SOCKET;
  }
  if (FaultFires(Fault::SOCKET_CREATE)) return INVALID_SOCKET;
  // Allocating the record and growing the table can throw. The record owns the descriptor from the
  // moment it is opened, so leaving early closes it.
  return Guarded<SOCKET>(INVALID_SOCKET, [&]() -> SOCKET {
    auto record = std::make_shared<SocketRecord>();
    int error = 0;
    record->fd = host::OpenSocket(type == SOCK_DGRAM, &error);
    if (record->fd < 0) {
      Fail(error);
      return INVALID_SOCKET;
    }
    record->datagram = type == SOCK_DGRAM;
    // A datagram socket can send from the start. A stream is armed when its connect succeeds.
    record->write_armed = record->datagram;
    record->handle = ws.next_handle;
    ws.sockets.emplace(record->handle, record);
    ws.next_handle += 4;
    SetLastError(0);
    return record->handle;
  });
}

// Supports FIONBIO alone. The flag is changed only after the host agrees, because connect, send
// and recv choose between waiting and WSAEWOULDBLOCK by it.
int ioctlsocket(SOCKET s, long command, u_long* argument) noexcept {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  auto record = Find(ws, s);
  if (!record) return SOCKET_ERROR;
  if (command != FIONBIO) return Fail(WSAEINVAL);
  if (argument == nullptr) return Fail(WSAEFAULT);
  int error = 0;
  if (host::SetNonBlocking(record->fd, *argument != 0, &error) < 0) return Fail(error);
  record->nonblocking = *argument != 0;
  return 0;
}

// Checks under the lock, connects without it, then stores the result under it again. A
// non-blocking stream gets WSAEWOULDBLOCK even when the host connects or fails at once; the
// outcome arrives as FD_CONNECT.
int WSAConnect(SOCKET s, const sockaddr* name, int name_length, void*, void*, void*, void*) noexcept {
  Winsock& ws = State();
  std::shared_ptr<SocketRecord> record;
  {
    std::lock_guard<std::mutex> guard(ws.lock);
    record = Find(ws, s);
    if (!record) return SOCKET_ERROR;
    if (name == nullptr || name_length < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
    if (record->connecting) return Fail(WSAEALREADY);
    // A datagram socket may connect again to change its peer.
    if (record->connected && !record->datagram) return Fail(WSAEISCONN);
    if (FaultFires(Fault::SOCKET_CONNECT)) {
      int code = static_cast<int>(GetLastError());
      // On a non-blocking stream the injected code takes the way a real failure would:
      // WSAEWOULDBLOCK now, the code later with FD_CONNECT.
      if (record->datagram || !record->nonblocking) return Fail(code);
      record->connect_due = true;
      record->connect_code = code;
      Settle(ws, *record);
      return Fail(WSAEWOULDBLOCK);
    }
  }
  // Copied because the caller's buffer need not be aligned for sockaddr_in.
  sockaddr_in address;
  memcpy(&address, name, sizeof address);
  if (address.sin_family != AF_INET) return Fail(WSAEAFNOSUPPORT);
  // Outside the lock: a blocking socket waits here.
  int error = 0;
  int result = host::Connect(record->fd, address.sin_addr.s_addr, address.sin_port, &error);
  std::lock_guard<std::mutex> guard(ws.lock);
  // Another thread may have closed the socket during the wait. The record is still valid through
  // the local reference, but its handle is gone.
  if (record->closed) return Fail(WSAENOTSOCK);
  if (record->datagram || !record->nonblocking) {
    if (result < 0) return Fail(error);
    record->connected = true;
    record->write_armed = true;
    Settle(ws, *record);
    return 0;
  }
  if (result == 0) {
    record->connected = true;
    record->write_armed = true;
    record->connect_due = true;
    record->connect_code = 0;
  } else if (error == WSAEINPROGRESS || error == WSAEWOULDBLOCK) {
    // Set before OnReady, which ignores a connect outcome without it, and before Settle, which
    // then asks the poller for writability.
    record->connecting = true;
    // A loopback connect is mostly through already: its outcome is taken
    // here rather than after a round through the poller's thread.
    if (unsigned bits = host::WritableNow(record->fd)) {
      OnReady(ws, *record, bits);
      return Fail(WSAEWOULDBLOCK);
    }
  } else {
    record->connect_due = true;
    record->connect_code = error;
  }
  Settle(ws, *record);
  return Fail(WSAEWOULDBLOCK);
}

// May send less than asked and returns the count. The caller sends the rest after the next
// FD_WRITE.
int send(SOCKET s, const char* data, int length, int) noexcept {
  Winsock& ws = State();
  std::shared_ptr<SocketRecord> record;
  size_t take;
  {
    std::lock_guard<std::mutex> guard(ws.lock);
    record = Find(ws, s);
    if (!record) return SOCKET_ERROR;
    if (length < 0 || (data == nullptr && length > 0)) return Fail(WSAEFAULT);
    if (FaultFires(Fault::SOCKET_SEND)) return SOCKET_ERROR;
    if (record->reset_code != 0) return Fail(record->reset_code);
    if (!record->connected) return Fail(WSAENOTCONN);
    take = static_cast<size_t>(length);
    // With a cap of 1000 a send of 4000 hands 1000 to the host. The result is below length, so a
    // stream is armed for FD_WRITE as if the host had run out of room.
    if (ws.send_cap != 0 && take > ws.send_cap) take = ws.send_cap;
  }
  int error = 0;
  long sent = host::Send(record->fd, data, take, !record->nonblocking, &error);
  std::lock_guard<std::mutex> guard(ws.lock);
  if (record->closed) return Fail(WSAENOTSOCK);
  if (sent < 0) {
    if (error == WSAEWOULDBLOCK) {
      record->write_armed = true;
      Settle(ws, *record);
    }
    return Fail(error);
  }
  // A send cut short ran out of room, so the next room is reported.
  if (static_cast<size_t>(sent) < static_cast<size_t>(length) && !record->datagram) {
    record->write_armed = true;
    Settle(ws, *record);
  }
  return static_cast<int>(sent);
}

namespace {
// Under the lock: serves a receive from the bytes read ahead; what still
// waits, there or at the host, is reported at once, as Winsock does after
// a receive.
int TakeAhead(Winsock& ws, SocketRecord& record, char* buffer, int length) {
  const size_t available = record.ahead_end - record.ahead_start;
  const size_t n = available < static_cast<size_t>(length) ? available : static_cast<size_t>(length);
  memcpy(buffer, record.ahead + record.ahead_start, n);
  record.ahead_start += n;
  // Taken before the reset below, which would lose it. A fill of all 65536 bytes means the host
  // may hold more; a shorter one emptied it, and the host need not be asked.
  const bool filled = record.ahead_end == READ_AHEAD_BYTES;
  if (record.ahead_start == record.ahead_end) record.ahead_start = record.ahead_end = 0;
  const bool waiting =
      record.ahead_end > 0 || (!record.peer_closed && filled && host::HasWaitingBytes(record.fd));
  // Either the rest is reported now or the watcher reports the next arrival, never both. With 100
  // bytes ahead, a receive of 40 leaves 60 and records FD_READ; the next takes 60 and arms the
  // watcher.
  if (!record.peer_closed) record.read_armed = !waiting;
  if (waiting && (record.mask & FD_READ)) Record(record, FD_READ_BIT, 0);
  Settle(ws, record);
  return static_cast<int>(n);
}
}  // namespace

int recv(SOCKET s, char* buffer, int length, int) noexcept {
  Winsock& ws = State();
  std::shared_ptr<SocketRecord> record;
  {
    std::lock_guard<std::mutex> guard(ws.lock);
    record = Find(ws, s);
    if (!record) return SOCKET_ERROR;
    if (length < 0 || (buffer == nullptr && length > 0)) return Fail(WSAEFAULT);
    if (FaultFires(Fault::SOCKET_RECEIVE)) return SOCKET_ERROR;
    if (record->reset_code != 0) return Fail(record->reset_code);
    if (!record->connected && !record->datagram) return Fail(WSAENOTCONN);
  }
  // Datagrams are not read ahead, as the buffer would lose their boundaries. Blocking sockets read
  // straight into the caller's buffer.
  const bool reads_ahead = record->nonblocking && !record->datagram && length > 0;
  if (reads_ahead) {
    std::lock_guard<std::mutex> guard(ws.lock);
    if (record->ahead_start < record->ahead_end) return TakeAhead(ws, *record, buffer, length);
    // If the allocation fails, the receive below goes straight into the caller's buffer instead.
    if (!record->ahead) record->ahead = static_cast<char*>(malloc(READ_AHEAD_BYTES));
  }
  int error = 0;
  long received;
  if (reads_ahead && record->ahead) {
    received = host::Receive(record->fd, record->ahead, READ_AHEAD_BYTES, false, &error);
    std::lock_guard<std::mutex> guard(ws.lock);
    if (record->closed) return Fail(WSAENOTSOCK);
    // Only data returns from here. An end, a would-block or an error goes on to the shared
    // handling below, after this guard is released; the mutex cannot be locked twice by one
    // thread.
    if (received > 0) {
      record->ahead_start = 0;
      record->ahead_end = static_cast<size_t>(received);
      return TakeAhead(ws, *record, buffer, length);
    }
  } else {
    received = host::Receive(record->fd, buffer, static_cast<size_t>(length), !record->nonblocking, &error);
  }
  std::lock_guard<std::mutex> guard(ws.lock);
  if (record->closed) return Fail(WSAENOTSOCK);
  // A receive of length 0 also returns 0, which says nothing about the peer.
  if (received == 0 && length > 0 && !record->datagram) {
    PeerClosed(*record, 0);
  } else if (received < 0 && error != WSAEWOULDBLOCK && !record->datagram) {
    PeerClosed(*record, error);
  } else if (!record->peer_closed) {
    record->read_armed = true;
    // Bytes still waiting are reported at once, as Winsock does after a
    // receive, without a round through the watcher thread.
    // A short read left nothing; bytes that come later are the watcher's.
    if (received == length && length > 0 && !record->datagram && (record->mask & FD_READ) &&
        host::HasWaitingBytes(record->fd)) {
      record->read_armed = false;
      Record(*record, FD_READ_BIT, 0);
    }
  }
  // Records an FD_CLOSE that has just come due, or asks the poller for the next arrival.
  Settle(ws, *record);
  if (received < 0) return Fail(error);
  return static_cast<int>(received);
}

// The handle stays in the table and still needs closesocket.
int shutdown(SOCKET s, int how) noexcept {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  auto record = Find(ws, s);
  if (!record) return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
  host::Shutdown(record->fd, how);
  return 0;
}

int closesocket(SOCKET s) noexcept {
  Winsock& ws = State();
  std::shared_ptr<SocketRecord> record;
  {
    std::lock_guard<std::mutex> guard(ws.lock);
    record = Find(ws, s);
    if (!record) return SOCKET_ERROR;
    ws.sockets.erase(s);
    // The descriptor may live on inside another call, so the poller has to be told now rather than
    // left to notice the close.
    if (record->watched && ws.poller >= 0) host::Watch(ws.poller, record->fd, true, 0, 0);
    record->watched = false;
    record->closed = true;
  }
  return 0;  // the descriptor closes with the last call still using it
}

// Manual reset: it stays signalled until WSAEnumNetworkEvents or the caller resets it.
WSAEVENT WSACreateEvent() noexcept { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

BOOL WSACloseEvent(WSAEVENT event) noexcept { return CloseHandle(event); }

// Replaces the earlier selection and drops events not yet taken. A mask of 0 cancels it, with or
// without an event, but the socket stays non-blocking.
int WSAEventSelect(SOCKET s, WSAEVENT event, long network_events) noexcept {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  auto record = Find(ws, s);
  if (!record) return SOCKET_ERROR;
  if (event == nullptr && network_events != 0) return Fail(WSAEINVAL);
  if (!record->nonblocking) {
    int error = 0;
    if (host::SetNonBlocking(record->fd, true, &error) < 0) return Fail(error);
    record->nonblocking = true;
  }
  record->event = network_events != 0 ? event : nullptr;
  record->mask = network_events;
  record->recorded = 0;
  // A new selection reports again what already holds.
  record->read_armed = !record->peer_closed;
  if (record->connected || record->datagram) record->write_armed = true;
  Settle(ws, *record);
  return 0;
}

// Hands over the recorded events and clears them. Copying, clearing and resetting the event happen
// under the lock that Record runs under, so an event arriving meanwhile is not lost.
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, WSANETWORKEVENTS* events) noexcept {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  auto record = Find(ws, s);
  if (!record) return SOCKET_ERROR;
  if (events == nullptr) return Fail(WSAEFAULT);
  events->lNetworkEvents = record->recorded;
  memcpy(events->iErrorCode, record->codes, sizeof events->iErrorCode);
  record->recorded = 0;
  memset(record->codes, 0, sizeof record->codes);
  if (event) ResetEvent(event);
  return 0;
}

// Tries dotted text, then the table of hosts, then the system if that is switched on. The result
// belongs to the calling thread and is overwritten by its next lookup.
hostent* gethostbyname(const char* name) noexcept {
  Winsock& ws = State();
  thread_local HostEntryStore store;
  std::vector<uint32_t> addresses;
  {
    std::unique_lock<std::mutex> lock(ws.lock);
    if (ws.startups == 0) {
      Fail(WSANOTINITIALISED);
      return nullptr;
    }
    if (name == nullptr) {
      Fail(WSAEFAULT);
      return nullptr;
    }
    ++ws.held_lookups;
    // The wait releases the lock, so sockets go on working and HoldLookups can open the gate.
    ws.gate.wait(lock, [&] { return !ws.hold_lookups; });
    --ws.held_lookups;
    if (FaultFires(Fault::HOST_LOOKUP)) return nullptr;
  }
  int code = Guarded<int>(WSAENOBUFS, [&]() -> int {
    uint32_t dotted;
    if (ParseDotted(name, &dotted)) {
      addresses.push_back(dotted);
      return 0;
    }
    bool system;
    {
      std::lock_guard<std::mutex> guard(ws.lock);
      auto found = ws.hosts.find(LowerAscii(name));
      if (found != ws.hosts.end()) {
        addresses = found->second;
        return 0;
      }
      system = ws.system_lookups;
    }
    // Runs without the lock, since a system lookup can take long and would hold up the watcher.
    return system ? host::LookUp(name, &addresses) : WSAHOST_NOT_FOUND;
  });
  if (code != 0) {
    Fail(code);
    return nullptr;
  }
  return Guarded<hostent*>(nullptr, [&]() -> hostent* {
    store.name = name;
    store.addresses = std::move(addresses);
    store.address_pointers.clear();
    // The pointers are taken after the addresses have reached their final place. Changing
    // store.addresses later would leave them dangling.
    for (uint32_t& address : store.addresses) store.address_pointers.push_back(reinterpret_cast<char*>(&address));
    store.address_pointers.push_back(nullptr);
    store.entry.h_name = store.name.data();
    store.entry.h_aliases = store.no_aliases;
    store.entry.h_addrtype = AF_INET;
    store.entry.h_length = 4;
    store.entry.h_addr_list = store.address_pointers.data();
    SetLastError(0);
    return &store.entry;
  });
}

u_long inet_addr(const char* dotted) noexcept {
  uint32_t address;
  if (dotted == nullptr || !ParseDotted(dotted, &address)) return INADDR_NONE;
  return address;
}

char* inet_ntoa(in_addr address) noexcept {
  thread_local char text[16];
  unsigned char bytes[4];
  memcpy(bytes, &address.s_addr, 4);
  snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

// Swaps unconditionally, as suits a little-endian machine: port 80, 0x0050, becomes 0x5000. The
// cast drops the bits shifted above 16.
u_short htons(u_short value) noexcept { return static_cast<u_short>((value >> 8) | (value << 8)); }
u_short ntohs(u_short value) noexcept { return htons(value); }
u_long htonl(u_long value) noexcept { return __builtin_bswap32(value); }
u_long ntohl(u_long value) noexcept { return __builtin_bswap32(value); }

// Entries that are not strict dotted decimal are skipped. If none is left the name is removed, and
// lookups of it fall through to the system or to WSAHOST_NOT_FOUND.
void StandIn::SetHostAddresses(const std::string& name, const std::vector<std::string>& dotted) {
  std::vector<uint32_t> addresses;
  for (const std::string& text : dotted) {
    uint32_t address;
    if (ParseDotted(text.c_str(), &address)) addresses.push_back(address);
  }
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  if (addresses.empty()) {
    ws.hosts.erase(LowerAscii(name.c_str()));
  } else {
    ws.hosts[LowerAscii(name.c_str())] = std::move(addresses);
  }
}

void StandIn::UseSystemLookups(bool on) {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  ws.system_lookups = on;
}

// Zero lifts the cap.
void StandIn::SetSendCap(size_t bytes) {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  ws.send_cap = bytes;
}

void StandIn::HoldLookups(bool held) {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  ws.hold_lookups = held;
  ws.gate.notify_all();
}

// Lets a test wait until a lookup is parked before it acts.
int StandIn::HeldLookups() {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  return ws.held_lookups;
}

// Counts open handles. A closed socket is gone from the count even while a call still holds its
// record.
int StandIn::LiveSockets() {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  return static_cast<int>(ws.sockets.size());
}

int StandIn::WinsockStartups() {
  Winsock& ws = State();
  std::lock_guard<std::mutex> guard(ws.lock);
  return ws.startups;
}

}  // namespace wince
