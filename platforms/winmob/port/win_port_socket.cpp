/*
 * Drives sockets and host-name lookups from window messages instead of blocking calls. Live
 * sockets and resolvers sit in two global lists; an incoming event names a socket handle and a
 * lookup result names a serial, and one that matches no list entry is dropped. Connect and Resolve
 * start at once when the data connection is up, or else queue on it until StartConnect or
 * StartLookup runs. The blocking connect and name lookup run on their own threads, which work on
 * copied or reference-counted data, not on the socket or resolver. Listener calls may delete the
 * object making them, so code after such a call must not touch members unchecked.
 */
#include "platforms/winmob/port/win_port_socket.h"

#include <wince/kernel.h>

#include <climits>
#include <cstring>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/messages/message_ids.h"
#include "platforms/winmob/port/host_entry.h"
#include "platforms/winmob/port/win_network.h"

namespace {

// How long a reported close waits for further reads before the socket is really closed; see
// OnCloseCheck.
constexpr uint32_t CLOSE_CHECK_DELAY_MS = 100;
constexpr uint32_t LOOKUP_THREAD_STACK = 16 * 1024;
// Replaces the connect-only event mask of a stream socket once its connect has succeeded.
constexpr long CONNECTED_EVENTS = wince::FD_READ | wince::FD_WRITE | wince::FD_CLOSE;
// Receives one read event may lead to while bytes keep waiting.
constexpr int READS_PER_EVENT = 64;

// Heads of intrusive lists without a lock: sockets and resolvers must be created, destroyed and
// dispatched to on one thread.
WinPortSocket* g_sockets = nullptr;
WinPortResolver* g_resolvers = nullptr;
// Rises with each lookup started, so a late result of an abandoned lookup cannot match a newer
// one.
uint64_t g_next_lookup_serial = 1;
// Atomic because a lookup thread object deletes itself when done, away from the thread that
// created it.
std::atomic<int> g_lookup_threads{0};

// Sets *flag when the watched object is deleted meanwhile.
class DeletionWatch {
 public:
  // The slot holds the watch's own flag only while the watch lives: its
  // destructor puts the outer one back.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  // Watches nest: the flag already in the slot is kept and takes its place again later.
  explicit DeletionWatch(bool** slot) : slot_(slot), outer_(*slot) { *slot_ = &deleted_; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // After a deletion the slot was part of the deleted object, so it is left alone and the news
  // goes to the outer watch. Example: ReadInRow watches, its listener calls Send, which watches
  // too, and OnDataSent deletes the socket. The destructor sets Send's flag, and Send's watch then
  // sets ReadInRow's.
  ~DeletionWatch() {
    if (!deleted_) *slot_ = outer_;
    else if (outer_) *outer_ = true;
  }
  bool Deleted() const { return deleted_; }

 private:
  // Points into the watched object, so it dangles once deleted_ is true.
  bool** slot_;
  bool* outer_;
  bool deleted_ = false;
};

// Accepts 0 to 255 without leading zeros: "0" passes, "007" and "256" do not. The limit of three
// digits keeps the sum at 999 or less, so it cannot overflow. *value is written on success alone.
bool ParseOctet(std::u16string_view text, uint32_t* value) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == u'0')) return false;
  uint32_t number = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    number = number * 10 + static_cast<uint32_t>(c - u'0');
  }
  if (number > 255) return false;
  *value = number;
  return true;
}

}  // namespace

Status PortSocketAddress::Create(Own<PortSocketAddress>* out) {
  if (!out) return STATUS_MISSING;
  *out = MakeOwn<WinPortSocketAddress>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

Status WinPortSocketAddress::ToString(UniString* text) {
  // The address is kept in network order, so its bytes in memory are the parts from left to right.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address_);
  char dotted[16];
  int length = 0;
  for (int i = 0; i < 4; ++i) {
    if (i) dotted[length++] = '.';
    unsigned value = bytes[i];
    if (value >= 100) dotted[length++] = static_cast<char>('0' + value / 100);
    // Tests the whole value, not the digit, so that an inner zero stays: 105 gives '1', then 105 /
    // 10 % 10 = 0, then '5'.
    if (value >= 10) dotted[length++] = static_cast<char>('0' + value / 10 % 10);
    dotted[length++] = static_cast<char>('0' + value % 10);
  }
  return text->SetFrom8(dotted, length);
}

// Malformed text also answers STATUS_OK and leaves the address at 0, so a caller has to look at
// the address to tell.
Status WinPortSocketAddress::FromString(std::u16string_view text) {
  // Exactly four decimal parts, so that whatever is accepted reads back the
  // same; a character above 7 bits is never narrowed into a digit.
  address_ = 0;
  uint32_t parts[4];
  for (int i = 0; i < 4; ++i) {
    // The last part takes all the text left: "1.2.3.4.5" ends with "4.5", which ParseOctet refuses
    // for its dot, while "1.2.3" fails earlier for want of a third dot.
    size_t dot = i < 3 ? text.find(u'.') : text.size();
    if (dot == std::u16string_view::npos || !ParseOctet(text.substr(0, dot), &parts[i])) return STATUS_OK;
    text.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  unsigned char bytes[4] = {static_cast<unsigned char>(parts[0]), static_cast<unsigned char>(parts[1]),
                            static_cast<unsigned char>(parts[2]), static_cast<unsigned char>(parts[3])};
  std::memcpy(&address_, bytes, 4);
  return STATUS_OK;
}

// The cast is unchecked: other has to be a WinPortSocketAddress, as Create makes them. Equals and
// SameHost rely on the same.
Status WinPortSocketAddress::CopyFrom(PortSocketAddress* other) {
  address_ = static_cast<WinPortSocketAddress*>(other)->address_;
  port_ = other->GetPort();
  return STATUS_OK;
}

bool WinPortSocketAddress::Equals(PortSocketAddress* other) {
  return SameHost(other) && port_ == other->GetPort();
}

bool WinPortSocketAddress::SameHost(PortSocketAddress* other) {
  return address_ == static_cast<WinPortSocketAddress*>(other)->address_;
}

// Folds Winsock codes into the kinds that OnConnectError takes: WSAECONNREFUSED becomes 4,
// WSAETIMEDOUT 7. A code not listed becomes 2, the kind also reported when a connect cannot even
// be started.
int ConnectErrorKind(int error) {
  switch (error) {
    case 0:
      return 0;
    case wince::WSAEWOULDBLOCK:
    case wince::WSAEINPROGRESS:
      return 3;
    case wince::WSAECONNREFUSED:
      return 4;
    case wince::WSAEACCES:
    case wince::WSAEFAULT:
    case wince::WSAEINVAL:
    case wince::WSAEALREADY:
    case wince::WSAENOTSOCK:
    case wince::WSAEAFNOSUPPORT:
    case wince::WSAEADDRINUSE:
    case wince::WSAEADDRNOTAVAIL:
    case wince::WSAECONNRESET:
    case wince::WSAENOBUFS:
    case wince::WSAEISCONN:
    case wince::WSAEHOSTDOWN:
    case wince::WSAEHOSTUNREACH:
    case wince::WSANOTINITIALISED:
      return 5;
    case wince::WSAEINTR:
    case wince::WSAECONNABORTED:
      return 6;
    case wince::WSAETIMEDOUT:
      return 7;
    default:
      return 2;
  }
}

Status PortSocket::Create(Own<PortSocket>* out, bool datagram, PortSocketListener* listener) {
  *out = MakeOwn<WinPortSocket>(datagram, listener);
  return STATUS_OK;
}

WinPortSocket::WinPortSocket(bool datagram, PortSocketListener* listener)
    : listener_(listener), datagram_(datagram) {
  next_ = g_sockets;
  if (g_sockets) g_sockets->previous_ = this;
  g_sockets = this;
}

WinPortSocket::~WinPortSocket() {
  // Tells a DeletionWatch further up the stack that this object is going, before anything else
  // happens.
  if (deleted_) *deleted_ = true;
  // Has to come before the socket is closed, since the pending check is cancelled by the socket's
  // handle.
  StopCloseCheck();
  if (DataConnection* connection = CurrentDataConnection()) {
    if (waiting_) connection->RemoveWaitingSocket(this);
    if (uses_connection_) connection->DropUse();
  }
  if (socket_ != wince::INVALID_SOCKET) {
    // Event selection is withdrawn while the handle is still valid; after closesocket the system
    // may give the same number to another socket.
    PortSocketManager::Get()->SelectEvents(socket_, WM_SOCKET_EVENT, 0);
    wince::shutdown(socket_, wince::SD_SEND);
    wince::closesocket(socket_);
  }
  if (previous_) previous_->next_ = next_;
  else g_sockets = next_;
  if (next_) next_->previous_ = previous_;
}

int WinPortSocket::LiveCount() {
  int count = 0;
  for (WinPortSocket* socket = g_sockets; socket; socket = socket->next_) ++count;
  return count;
}

// STATUS_OK means started or queued, not connected: a later failure comes through OnConnectError.
// The address is kept by pointer for StartConnect and GetPeerAddress, so it must outlive those
// uses.
Status WinPortSocket::Connect(PortSocketAddress* address) {
  peer_ = address;
  DataConnection* connection = CurrentDataConnection();
  if (!connection) {
    if (listener_) listener_->OnConnectError(this, 2);
    return STATUS_ERROR;
  }
  if (connection->IsConnected()) {
    StartConnect(true);
    return STATUS_OK;
  }
  if (connection->AddWaitingSocket(this).IsOk()) {
    // Set before the request, so that the destructor and StartConnect find the right state if
    // either runs meanwhile; undone below when the request fails.
    waiting_ = true;
    if (connection->RequestConnection().IsOk()) return STATUS_OK;
    connection->RemoveWaitingSocket(this);
    waiting_ = false;
  }
  if (listener_) listener_->OnConnectError(this, 2);
  return STATUS_ERROR;
}

namespace {
// Lives on StartConnect's stack, which is why the thread signals started as soon as it has its
// copy.
struct ConnectStart {
  wince::SOCKET socket;
  wince::sockaddr_in address;
  wince::HANDLE started;
};
}  // namespace

// Works on the copied handle and address alone, so the WinPortSocket may be deleted while the
// connect runs. The call's result is not used: for a stream socket the outcome arrives as
// FD_CONNECT.
uint32_t WinPortSocket::ConnectThreadMain(void* argument) noexcept {
  // Copied before the starter is released: from then on its record is gone.
  ConnectStart start = *static_cast<ConnectStart*>(argument);
  wince::SetEvent(start.started);
  wince::WSAConnect(start.socket, reinterpret_cast<const wince::sockaddr*>(&start.address), sizeof(start.address),
                    nullptr, nullptr, nullptr, nullptr);
  return 0;
}

void WinPortSocket::StartConnect(bool available) {
  waiting_ = false;
  if (!available || !peer_) {
    if (listener_) listener_->OnConnectError(this, 2);
    return;
  }
  socket_ = wince::socket(wince::AF_INET, datagram_ ? wince::SOCK_DGRAM : wince::SOCK_STREAM, 0);
  bool ready = socket_ != wince::INVALID_SOCKET;
  if (ready) {
    wince::u_long non_blocking = 1;
    // Events are selected before the connect begins, so that its outcome has somewhere to go. A
    // datagram socket gets read and write events right away, as it will see no FD_CONNECT.
    ready = wince::ioctlsocket(socket_, wince::FIONBIO, &non_blocking) == 0 &&
            PortSocketManager::Get()->SelectEvents(
                socket_, WM_SOCKET_EVENT, datagram_ ? wince::FD_READ | wince::FD_WRITE : wince::FD_CONNECT) == 0;
  }
  if (ready) {
    ConnectStart start{};
    start.socket = socket_;
    start.address.sin_family = wince::AF_INET;
    start.address.sin_port = wince::htons(static_cast<wince::u_short>(peer_->GetPort()));
    start.address.sin_addr.s_addr = static_cast<WinPortSocketAddress*>(peer_)->Address();
    start.started = wince::CreateEventW(nullptr, wince::FALSE, wince::FALSE, nullptr);
    wince::HANDLE thread = nullptr;
    if (start.started) thread = wince::CreateThread(nullptr, 0, &ConnectThreadMain, &start, 0, nullptr);
    ready = thread != nullptr;
    if (ready) {
      // Returning earlier would free start while the new thread is still reading it.
      wince::WaitForSingleObject(start.started, wince::INFINITE);
      // A datagram socket has no connect event to wait for: until its
      // connect has run a send would go nowhere, and that connect never blocks.
      if (datagram_) wince::WaitForSingleObject(thread, wince::INFINITE);
      // Gives up the handle, not the thread, which runs on until its connect ends.
      wince::CloseHandle(thread);
    }
    if (start.started) wince::CloseHandle(start.started);
  }
  if (!ready) {
    if (listener_) listener_->OnConnectError(this, 2);
    return;
  }
  if (DataConnection* connection = CurrentDataConnection()) {
    // Counted once the connect is under way; uses_connection_ makes the destructor drop it again.
    connection->AddUse();
    uses_connection_ = true;
  }
}

// Unsent bytes are not copied, so the caller's buffer must stay valid until they are gone. If 4000
// of 10000 bytes are taken, pending_ points at byte 4000, pending_length_ is 6000, and FD_WRITE
// goes on from there.
Status WinPortSocket::Send(const void* data, size_t length) {
  // One send at a time: a second would overwrite the pointer to the bytes still waiting.
  if (pending_length_ > 0) {
    if (listener_) listener_->OnSendError(this, 3);
    return STATUS_ERROR;
  }
  int count = static_cast<int>(length > INT_MAX ? INT_MAX : length);
  int sent = wince::send(socket_, static_cast<const char*>(data), count, 0);
  if (sent >= 0) {
    pending_ = static_cast<const char*>(data) + sent;
    pending_length_ = length - static_cast<size_t>(sent);
    // Pending state is already stored, because OnDataSent may send again or delete this socket;
    // the watch decides whether OnAllSent may still be called.
    DeletionWatch watch(&deleted_);
    if (listener_) listener_->OnDataSent(this, static_cast<uint32_t>(sent));
    if (!watch.Deleted() && static_cast<size_t>(sent) == length && listener_) {
      listener_->OnAllSent(this, static_cast<uint32_t>(sent));
    }
    return STATUS_OK;
  }
  // Nothing was taken, so the whole buffer waits for the next FD_WRITE.
  if (wince::WSAGetLastError() == wince::WSAEWOULDBLOCK) {
    pending_ = static_cast<const char*>(data);
    pending_length_ = length;
    return STATUS_OK;
  }
  return STATUS_ERROR;
}

Status WinPortSocket::Receive(void* buffer, size_t size, size_t* received) {
  int count = static_cast<int>(size > INT_MAX ? INT_MAX : size);
  int got = wince::recv(socket_, static_cast<char*>(buffer), count, 0);
  if (got > 0) {
    *received = static_cast<size_t>(got);
    return STATUS_OK;
  }
  // The peer has ended the stream. This is reported as OnClosed plus an error status, not as a
  // successful read of 0 bytes, and *received stays unset.
  if (got == 0) {
    if (listener_) listener_->OnClosed(this);
    return STATUS_ERROR;
  }
  // Kind 3 means no bytes are waiting yet; other failures are kind 2.
  int kind = wince::WSAGetLastError() == wince::WSAEWOULDBLOCK ? 3 : 2;
  if (listener_) listener_->OnReceiveError(this, kind);
  return STATUS_ERROR;
}

Status WinPortSocket::GetPeerAddress(PortSocketAddress* address) {
  if (!address) return STATUS_ERROR;
  if (!peer_) return STATUS_ERROR;
  return address->CopyFrom(peer_);
}

void WinPortSocket::DispatchNetworkEvent(wince::SOCKET socket, int code, int error) {
  for (WinPortSocket* live = g_sockets; live; live = live->next_) {
    if (live->socket_ == socket) {
      live->HandleNetworkEvent(code, error);
      // Leaves the loop at once: the handler may have deleted live, so its next_ must not be read.
      return;
    }
  }
}

void WinPortSocket::ReadInRow(int error) {
  PortSocketManager* manager = PortSocketManager::Get();
  // A local copy, since EndRead needs the handle even after the listener has deleted or closed
  // this socket.
  const wince::SOCKET socket = socket_;
  manager->BeginRead(socket);
  DeletionWatch watch(&deleted_);
  // While bytes keep waiting after a receive the reader is called again at
  // once, rather than after a round through the event thread and the
  // window; a bound keeps other messages coming.
  for (int round = 0; listener_; ++round) {
    if (error) {
      listener_->OnReceiveError(this, 2);
      break;
    }
    listener_->OnDataReady(this);
    // The order matters: Deleted() guards the read of socket_, and a changed socket_ means the
    // listener closed it. TakeReadEvent also fills in the error that the next round looks at.
    if (watch.Deleted() || socket_ != socket || !manager->TakeReadEvent(socket_, &error)) break;
    close_pending_ = false;
    if (round + 1 >= READS_PER_EVENT) {
      // The rest waits behind the messages already queued, without a round
      // through the event thread.
      manager->PostReadEvent(socket_, error);
      break;
    }
  }
  // Gone or closed, its registration went with it.
  manager->EndRead(socket);
}

void WinPortSocket::HandleNetworkEvent(int code, int error) {
  switch (code) {
    case wince::FD_READ: {
      // Bytes still arriving put off a close already reported; OnCloseCheck then waits another
      // interval.
      close_pending_ = false;
      ReadInRow(error);
      return;
    }
    case wince::FD_WRITE: {
      if (error) {
        if (listener_) listener_->OnSendError(this, 2);
        return;
      }
      // A write event also comes when the socket merely becomes writable, with nothing left to
      // send.
      if (pending_length_ == 0) return;
      int count = static_cast<int>(pending_length_ > INT_MAX ? INT_MAX : pending_length_);
      int sent = wince::send(socket_, pending_, count, 0);
      if (sent > 0) {
        pending_ += sent;
        pending_length_ -= static_cast<size_t>(sent);
        if (listener_) listener_->OnDataSent(this, static_cast<uint32_t>(sent));
      } else if (sent < 0 && wince::WSAGetLastError() != wince::WSAEWOULDBLOCK) {
        // Dropped before the listener is told, so that its next Send is not refused as
        // overlapping. A would-block result keeps the bytes for another FD_WRITE instead.
        pending_ = nullptr;
        pending_length_ = 0;
        if (listener_) listener_->OnSendError(this, 2);
      }
      return;
    }
    case SOCKET_EVENT_WAKE:
      if (listener_) listener_->OnReceiveError(this, 2);
      return;
    case wince::FD_CONNECT:
      if (error) {
        if (listener_) listener_->OnConnectError(this, ConnectErrorKind(error));
        return;
      }
      if (PortSocketManager::Get()->SelectEvents(socket_, WM_SOCKET_EVENT, CONNECTED_EVENTS) != 0) return;
      if (listener_) listener_->OnConnected(this);
      return;
    case wince::FD_CLOSE:
      if (error) {
        if (listener_) listener_->OnCloseError(this, 6);
        return;
      }
      // Received bytes may still be unread at this point, so the close is put off rather than done
      // here.
      close_pending_ = true;
      PostCloseCheck();
      return;
    default:
      return;
  }
}

// Uses the socket handle as message id, and keeps its subscription from one check to the next. If
// the check cannot be subscribed or posted, the socket closes at once, as nothing would close it
// later.
void WinPortSocket::PostCloseCheck() {
  MessageRouter* router = Core::Exists() ? g_core.MainRouter() : nullptr;
  auto id = static_cast<MessageParam>(socket_);
  if (!close_check_subscribed_) {
    close_check_subscribed_ = RouterSubscribe(router, &close_check_, MSG_SOCKET_CLOSE_CHECK, id).IsOk();
  }
  if (!close_check_subscribed_ || router->Post(MSG_SOCKET_CLOSE_CHECK, id, 0, CLOSE_CHECK_DELAY_MS) == 0) {
    CloseNow();
  }
}

void WinPortSocket::CloseCheck::HandleMessage(MessageId, MessageParam, MessageParam) { socket_->OnCloseCheck(); }

// Closes after a full interval without a read. Example: FD_CLOSE at 0 ms, a read at 40 ms clears
// close_pending_, the check at 100 ms sets it and posts again, and with no further read the one at
// 200 ms closes.
void WinPortSocket::OnCloseCheck() {
  if (socket_ == wince::INVALID_SOCKET) return;
  if (close_pending_) {
    CloseNow();
    return;
  }
  // A read came within the interval: give the reader another one.
  close_pending_ = true;
  PostCloseCheck();
}

// StopCloseCheck goes first because it needs socket_ as the message id. socket_ is made invalid
// before OnClosed, which comes last because the listener may delete this object.
void WinPortSocket::CloseNow() {
  StopCloseCheck();
  PortSocketManager::Get()->SelectEvents(socket_, WM_SOCKET_EVENT, 0);
  wince::closesocket(socket_);
  socket_ = wince::INVALID_SOCKET;
  if (listener_) listener_->OnClosed(this);
}

void WinPortSocket::StopCloseCheck() {
  if (!close_check_subscribed_) return;
  // Cleared even when the core is already gone and there is no router left to unsubscribe from.
  close_check_subscribed_ = false;
  if (!Core::Exists()) return;
  if (MessageRouter* router = g_core.MainRouter()) {
    router->CancelPending(MSG_SOCKET_CLOSE_CHECK, static_cast<MessageParam>(socket_), 0);
    router->UnsubscribeListener(&close_check_);
  }
}

PortLookupThread::PortLookupThread(wince::HWND window, wince::UINT message, LookupRecord* record)
    : window_(window), message_(message), record_(record) {
  // Taken by the creating thread before the lookup starts, so the record survives a resolver that
  // cancels or dies meanwhile. The destructor gives it back, also when the thread was never
  // started.
  record_->AddRef();
  g_lookup_threads.fetch_add(1);
}

PortLookupThread::~PortLookupThread() {
  record_->Release();
  g_lookup_threads.fetch_sub(1);
}

int PortLookupThread::LiveCount() { return g_lookup_threads.load(); }

uint32_t PortLookupThread::Run() {
  wince::hostent* entry = wince::gethostbyname(record_->name);
  int error = entry ? 0 : wince::WSAGetLastError();
  // The lookup itself cannot be interrupted, so cancelling takes effect here. A cancel just after
  // this test still lets the message out, but its serial then matches no running resolver.
  if (record_->cancelled.load()) return 0;
  // An entry that does not fit whole is no answer.
  if (entry && !CopyHostEntry(record_->result, LookupRecord::RESULT_SIZE, entry)) error = wince::WSANO_RECOVERY;
  // The error travels in the upper 16 bits of the LPARAM: 11001 is sent as 11001 << 16, and
  // success as 0.
  wince::PostMessageW(window_, message_, static_cast<wince::WPARAM>(record_->serial),
                      static_cast<wince::LPARAM>(static_cast<uint32_t>(error) << 16));
  return 0;
}

Status PortResolver::Create(Own<PortResolver>* out, PortResolverListener* listener) {
  *out = MakeOwn<WinPortResolver>(listener);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

WinPortResolver::WinPortResolver(PortResolverListener* listener) : listener_(listener) {
  next_ = g_resolvers;
  if (g_resolvers) g_resolvers->previous_ = this;
  g_resolvers = this;
}

WinPortResolver::~WinPortResolver() {
  if (waiting_) {
    if (DataConnection* connection = CurrentDataConnection()) connection->RemoveWaitingResolver(this);
  }
  if (previous_) previous_->next_ = next_;
  else g_resolvers = next_;
  if (next_) next_->previous_ = previous_;
  // Last use of the record by this resolver; a thread still in its lookup keeps the record alive
  // through its own reference.
  CancelLookup();
}

int WinPortResolver::LiveCount() {
  int count = 0;
  for (WinPortResolver* resolver = g_resolvers; resolver; resolver = resolver->next_) ++count;
  return count;
}

void WinPortResolver::CancelLookup() {
  if (!record_) return;
  // Stored before Release, after which the record may be gone. The thread is not stopped, just
  // told to stay silent.
  record_->cancelled.store(true);
  record_->Release();
  record_ = nullptr;
  running_ = false;
}

void WinPortResolver::ReportError(int kind) {
  if (listener_) listener_->OnResolveError(this, kind);
}

Status WinPortResolver::Resolve(std::u16string_view host_name) {
  // A resolver has one lookup at a time: a new call abandons the old one and its addresses.
  CancelLookup();
  count_ = 0;
  Own<LookupRecord> record = MakeOwn<LookupRecord>();
  if (!record) return STATUS_NO_MEMORY;
  // The resolver now holds the record by reference count; CancelLookup releases it.
  record_ = record.release();
  // Strictly less, to leave a byte for the terminating zero that gethostbyname needs.
  bool fits = host_name.size() < sizeof(record_->name);
  for (size_t i = 0; fits && i < host_name.size(); ++i) {
    // Never narrowed: a name outside 7 bits cannot be asked for.
    if (host_name[i] == 0 || host_name[i] > 0x7F) fits = false;
    else record_->name[i] = static_cast<char>(host_name[i]);
  }
  if (!fits) {
    ReportError(4);
    return STATUS_ERROR;
  }
  DataConnection* connection = CurrentDataConnection();
  if (!connection) {
    ReportError(7);
    return STATUS_ERROR;
  }
  if (connection->IsConnected()) {
    StartLookup(true);
    return STATUS_OK;
  }
  if (connection->AddWaitingResolver(this).IsOk()) {
    waiting_ = true;
    if (connection->RequestConnection().IsOk()) return STATUS_OK;
    connection->RemoveWaitingResolver(this);
    waiting_ = false;
  }
  ReportError(7);
  return STATUS_ERROR;
}

void WinPortResolver::StartLookup(bool available) {
  waiting_ = false;
  if (!available || !record_) {
    ReportError(7);
    return;
  }
  // Set before the thread exists, since the thread reads it for its message.
  record_->serial = g_next_lookup_serial++;
  Own<PortLookupThread> thread = MakeOwn<PortLookupThread>(NetworkWindow(), WM_LOOKUP_RESULT, record_);
  if (!thread) {
    ReportError(7);
    return;
  }
  thread->SetSelfDelete(true);
  // On failure thread still owns the object, so returning deletes it and releases its reference to
  // the record.
  if (thread->Start(nullptr, false, true, LOOKUP_THREAD_STACK).IsError()) {
    ReportError(7);
    return;
  }
  thread.release();  // it deletes itself when done
  // Setting this after the start is early enough, because the result comes back as a window
  // message and not as a direct call.
  running_ = true;
}

void WinPortResolver::DispatchLookupResult(uint64_t serial, int error) {
  for (WinPortResolver* resolver = g_resolvers; resolver; resolver = resolver->next_) {
    // running_ is tested first because it implies a record: CancelLookup clears both together.
    if (!resolver->running_ || resolver->record_->serial != serial) continue;
    // Cleared before the callback, as GetAddressCount answers 0 while a lookup runs.
    resolver->running_ = false;
    if (error == 0) {
      if (resolver->listener_) resolver->listener_->OnResolved(resolver, 0);
    } else {
      // WSATRY_AGAIN counts as not found too, giving kind 4; other errors give 7, like a missing
      // data connection.
      bool not_found = error == wince::WSAHOST_NOT_FOUND || error == wince::WSATRY_AGAIN || error == wince::WSANO_DATA;
      resolver->ReportError(not_found ? 4 : 7);
    }
    return;
  }
}

Status WinPortResolver::GetLocalHostName(UniString* text) { return text->Set(u"localhost"); }

// Answers 0 while a lookup runs, when its thread may be writing the result. Otherwise the list is
// counted up to its null entry and the count kept until the next Resolve.
uint32_t WinPortResolver::GetAddressCount() {
  if (!record_ || running_) return 0;
  if (count_) return count_;
  const auto* entry = reinterpret_cast<const wince::hostent*>(record_->result);
  if (!entry->h_addr_list) return 0;
  uint32_t count = 0;
  while (entry->h_addr_list[count]) ++count;
  count_ = count;
  return count;
}

Status WinPortResolver::GetAddress(PortSocketAddress* address, uint32_t index) {
  if (!record_) return STATUS_NO_MEMORY;
  // Also covers a lookup still running, where the count is 0 and so no index is in range.
  if (index >= GetAddressCount()) return STATUS_OUT_OF_RANGE;
  const auto* entry = reinterpret_cast<const wince::hostent*>(record_->result);
  uint32_t value;
  // Copies the four IPv4 bytes in network order, as SetAddress takes them, without relying on
  // their alignment.
  std::memcpy(&value, entry->h_addr_list[index], sizeof(value));
  static_cast<WinPortSocketAddress*>(address)->SetAddress(value);
  return STATUS_OK;
}
