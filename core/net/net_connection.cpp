/*
 * Runs one client connection to a host as a chain of steps driven by events: resolve the name, get
 * a socket within the connection limits, connect, then send queued buffers and read. Steps that
 * succeed at once call the next one directly; the others go on from resolver and socket events,
 * from a retry message, or from the module's list of deferred connections. That list is shared by
 * all connections and holds both those waiting to start and those to be deleted once idle, so code
 * that walks it must expect nested changes. Entries are freed only while no deletion is in
 * progress; until then they are marked finished. Failures reach the listeners as posted messages,
 * and closing or stopping by itself posts none.
 */
#include "core/net/net_connection.h"

#include <string_view>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/url/model/url_host.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"

namespace {

// Null until set; one hook serves all connections and is told the target of the one that ran out
// of memory.
NetWindowMemoryHook g_window_memory_hook = nullptr;

constexpr int PROGRESS_LOOKING_UP = 1;
constexpr int PROGRESS_WAITING = 4;
constexpr int PROGRESS_CONNECTING = 7;
constexpr int PROGRESS_CONNECTED = 8;
constexpr int PROGRESS_SENT = 19;

// Answers 0 without a module or its service, so callers then see no connection as open.
int32_t TotalOpen() noexcept {
  UrlModule* module = UrlModule::Current();
  return module && module->Service() ? module->Service()->Hosts().CountedConnections() : 0;
}

void RequestHousekeeping(UrlModuleState* state) {
  // A request that cannot be posted is made again by the next listing.
  RecoveryFrame::Run([state] { state->RequestDelayedNetMessage(); }).Ignore();
}

// Deletions go first, so the room they free can be used by the connections started next.
void ConnectionHousekeeping() {
  NetConnection::ProcessDeferredConnections();
  NetConnection::StartWaitingConnections();
}

// Asks the FTP and then the HTTP server manager for room; true when one of
// them closed a connection.
bool AskForRoom(UrlModuleState* state) {
  // The HTTP manager is asked only if the total is still at its limit. With a limit of 10 and 10
  // open, an FTP close brings the total to 9 and the HTTP connections are left alone.
  bool closed = false;
  if (NetIdleCloser* ftp = state->FtpIdleCloser()) closed = ftp->CloseIdleConnection();
  if (TotalOpen() < UrlModuleState::MaxConnectionsTotal()) return closed;
  // The call stands left of the "or", so it is made even when the FTP manager has already closed
  // one.
  if (NetIdleCloser* http = state->HttpIdleCloser()) closed = http->CloseIdleConnection() || closed;
  return closed;
}

// Frees the finished entries unless a deletion is under way (an outer walk
// may still hold them).
void FreeFinished(UrlModuleState* state) {
  if (state->DeletionsInProgress() != 0) return;
  ListHead* list = state->DeferredConnections();
  for (ListItem* item = list->First(); item;) {
    // Read before the free, which takes the entry and its link away.
    ListItem* next = item->Next();
    auto* entry = static_cast<NetConnectionEntry*>(item);
    if (entry->state == NetConnectionEntry::STATE_FINISHED) UrlModuleState::FreeConnectionEntry(entry);
    item = next;
  }
}

// Deletes the entry's connection when it is marked and idle.
void DeleteIfIdle(UrlModuleState* state, NetConnectionEntry* entry) {
  // The state is a set of bits: a waiting entry can carry the delete mark too, so the mark is
  // tested as a bit and the finished state by equality.
  if (entry->state == NetConnectionEntry::STATE_FINISHED) return;
  if (!(entry->state & NetConnectionEntry::STATE_DELETE_WHEN_IDLE)) return;
  if (!entry->connection || !entry->connection->IsIdle(0, 0)) return;
  Own<NetNode> connection(entry->connection);
  // The entry lets go of the connection before the destructor runs, so no walk started from there
  // can reach a half-destroyed object. The raised deletion count keeps entries from being freed
  // meanwhile, which keeps the caller's position in the list valid.
  entry->state = NetConnectionEntry::STATE_FINISHED;
  entry->connection = nullptr;
  state->BeginDeletion();
  connection.reset();
  state->EndDeletion();
}

bool IsDottedDigits(std::string_view name) noexcept {
  for (char c : name) {
    if (c != '.' && (c < '0' || c > '9')) return false;
  }
  return true;
}

// Ignores ASCII case without using the locale. "LocalHost" matches; "localhost." does not, as its
// length is 10 and not 9.
bool IsLocalhost(std::string_view name) noexcept {
  constexpr std::string_view LOCALHOST = "localhost";
  if (name.size() != LOCALHOST.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != LOCALHOST[i]) return false;
  }
  return true;
}

// Host names are ASCII and at most 255 bytes.
constexpr size_t MAX_HOST_NAME = 255;

// The answer points into the caller's buffer and must not outlive it. A name over 255 bytes gives
// an empty view.
std::u16string_view Widen(std::string_view name, char16_t (&wide)[MAX_HOST_NAME]) noexcept {
  if (name.size() > MAX_HOST_NAME) return {};
  // Going through unsigned char keeps high bytes from being sign-extended: 0xE9 becomes 0x00E9,
  // not 0xFFE9.
  for (size_t i = 0; i < name.size(); ++i) wide[i] = static_cast<unsigned char>(name[i]);
  return {wide, name.size()};
}

}  // namespace

void SetNetWindowMemoryHook(NetWindowMemoryHook hook) noexcept { g_window_memory_hook = hook; }

// Kind 0 is no error; a kind without a case of its own, such as 3, becomes the generic error.
int NetLookupErrorCode(int kind) noexcept {
  switch (kind) {
    case 0: return 0;
    case 1: return NETERR_NO_NETWORK;
    case 2: return NETERR_ADDRESS_REJECTED;
    case 4:
    case 5: return NETERR_HOST_NOT_FOUND;
    case 6: return NETERR_TIMEOUT;
    default: return NETERR_GENERIC;
  }
}

// Kinds 2 and 6 have no case and become the generic error, so a reset handled by OnCloseError is
// posted as generic. Kind 3 is no real failure; OnTransferError filters it out before it stops
// anything.
int NetSocketErrorCode(int kind) noexcept {
  switch (kind) {
    case 0: return 0;
    case 1: return NETERR_NO_NETWORK;
    case 3: return NETERR_WOULD_BLOCK;
    case 4: return NETERR_REFUSED;
    case 5: return NETERR_NETWORK;
    case 7:
    case 8:
    case 9: return NETERR_TIMEOUT;
    default: return NETERR_GENERIC;
  }
}

// A buffer on its way out: it lives until the socket has taken all of it,
// since the socket sends from it in place.
struct NetConnection::SendItem : ListItem {
  // Takes the buffer by reference, so when the allocation of the item fails the buffer is still
  // the caller's, and SendBytes can wipe it.
  SendItem(Own<uint8_t[]>&& data, uint32_t size) noexcept : buffer(std::move(data)), length(size) {}
  ~SendItem() override {
    if (buffer) WipeBytes(buffer.get(), length);
  }

  Own<uint8_t[]> buffer;
  uint32_t length;
  // Bytes the socket has reported as taken so far; the item is freed when this reaches length.
  uint32_t taken = 0;
  // Set once the buffer has been handed to the socket. From then on the item must not be handed
  // over again, nor freed before the socket is done with it or gone.
  bool sent = false;
};

// Holds a reference to the host until the destructor; port 0 means 80.
NetConnection::NetConnection(MessageRouter* target, UrlHost* host, uint16_t port, uint32_t options) noexcept
    : NetNode(nullptr, target), host_(host), port_(port ? port : 80) {
  if (host_) host_->AddRef();
  if (options & OPTION_REPORT) flags_ |= FLAG_REPORT;
}

// The address object can fail to be made, which a constructor could not report, so it is made here
// and null is answered on failure.
Own<NetConnection> NetConnection::Create(MessageRouter* target, UrlHost* host, uint16_t port, uint32_t options) {
  Own<NetConnection> connection = MakeOwn<NetConnection>(target, host, port, options);
  if (!connection) return nullptr;
  if (PortSocketAddress::Create(&connection->own_address_) != STATUS_OK || !connection->own_address_) return nullptr;
  // Hands the module the functions that work the deferred list. Repeating this for each new
  // connection just sets the same functions again.
  if (UrlModuleState* state = UrlModuleState::Current()) {
    state->SetConnectionHousekeeping(&ConnectionHousekeeping);
    state->SetStartWaitingConnections(&StartWaitingConnections);
  }
  return connection;
}

NetConnection::~NetConnection() {
  if (UrlModuleState* state = UrlModuleState::Current()) {
    // Entries are only marked here, not freed, because this destructor may be running inside a
    // walk of the same list.
    for (ListItem* item = state->DeferredConnections()->First(); item; item = item->Next()) {
      auto* entry = static_cast<NetConnectionEntry*>(item);
      if (entry->connection != this) continue;
      entry->state = NetConnectionEntry::STATE_FINISHED;
      entry->connection = nullptr;
    }
  }
  // Read before Stop clears it. Other connections may be waiting for this lookup, and OnResolved
  // will no longer come to start them.
  const bool ran_lookup = (flags_ & FLAG_RESOLVING) != 0;
  Stop();
  // Stop leaves the socket alone while a call is still in progress. It must go before the buffers
  // it sends from, and before the host is released, since the host's count is lowered with it.
  if (socket_) ReleaseSocket();
  resolver_.reset();
  current_.reset();
  own_address_.reset();
  if (ran_lookup) StartWaitingConnections();
  if (host_) host_->Release();
}

int NetConnection::PendingSends() const noexcept { return (current_ ? 1 : 0) + queue_.Count(); }

const char* NetConnection::HostName() const { return host_ ? host_->Name().CStr() : ""; }

bool NetConnection::HostIsLocal() const { return host_ && (host_->Flags() & URL_HOST_LOCAL); }

// Compares the host's current address with the module's local one; an unknown address on either
// side counts as not loopback.
bool NetConnection::AtLoopback() {
  UrlModuleState* state = UrlModuleState::Current();
  PortSocketAddress* local = state ? state->LocalSocketAddress() : nullptr;
  if (!local || !host_ || !host_->HasValidAddress()) return false;
  return host_->GetSocketAddress()->SameHost(local);
}

// Only reports; the callers still have to close the connection and post the failure themselves.
void NetConnection::ReportWindowOutOfMemory() {
  RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  if (g_window_memory_hook) g_window_memory_hook(Target());
}

void NetConnection::Fail(int code) { Post(MSG_NODE_FAILED, code); }

void NetConnection::StopWith(int kind) {
  last_error_ = NetSocketErrorCode(kind);
  Stop();
  Fail(last_error_);
}

// The running mark on the host is shared by its connections. It is taken off only by the
// connection that set it, so a lookup run by another one keeps its mark.
void NetConnection::ClearResolving() {
  if (!(flags_ & FLAG_RESOLVING)) return;
  flags_ &= ~FLAG_RESOLVING;
  if (host_) host_->SetFlags(URL_HOST_LOOKUP_RUNNING, false);
}

// Puts the connection on the deferred list, at most once as purely waiting, and asks for a
// housekeeping round. If no entry can be made the connection is closed and the failure posted
// here, so callers must not post another.
void NetConnection::Wait(int progress_kind) {
  UrlModuleState* state = UrlModuleState::Current();
  bool listed = false;
  if (state) {
    for (ListItem* item = state->DeferredConnections()->First(); item && !listed; item = item->Next()) {
      auto* entry = static_cast<NetConnectionEntry*>(item);
      // Compared by equality: an entry that also carries the delete mark does not count as
      // waiting.
      listed = entry->connection == this && entry->state == NetConnectionEntry::STATE_WAITING;
    }
  }
  if (!listed && (!state || !state->AddConnectionEntry(this, NetConnectionEntry::STATE_WAITING))) {
    ReportWindowOutOfMemory();
    CloseInternal();
    Fail(NETERR_NO_MEMORY);
    return;
  }
  RequestHousekeeping(state);
  ReportProgress(progress_kind, 0, HostName(), nullptr);
}

int NetConnection::CountDeferred(uint8_t mask) noexcept {
  UrlModuleState* state = UrlModuleState::Current();
  return state ? state->CountDeferred(mask) : 0;
}

// Takes up the retry that OnConnectError posted. Step results are 1 for go on, 2 for waiting or
// already dealt with, and 0 for failed.
void NetConnection::HandleMessage(MessageId id, MessageParam first, MessageParam /*second*/) {
  if (id != MSG_NODE_RETRY || first != static_cast<MessageParam>(Id())) return;
  if (!Target()) {
    Stop();
    return;
  }
  // The subscription serves one retry; OnConnectError subscribes again for the next.
  Target()->Unsubscribe(this, MSG_NODE_RETRY, static_cast<MessageParam>(Id()));
  int result = 1;
  if (!host_ || !host_->HasValidAddress()) result = ResolveHost();
  // An answer of 1 without a valid address can mean that a lookup is still running, and then its
  // event goes on from there. For a null host ResolveHost answers 0, so host_ is not read.
  if (result == 1 && host_->HasValidAddress()) {
    result = AcquireSocket();
    if (result == 1) result = Connect();
  }
  if (result != 1 && result != 2) {
    CloseInternal();
    Fail(0);
  }
}

// A requester takes the place of the listener. Without a target there is nothing to subscribe to,
// and that counts as success.
Status NetConnection::AttachListener(MessageListener* listener, NetNode* requester) {
  if (!Target()) return STATUS_OK;
  MessageListener* subscriber = requester ? static_cast<MessageListener*>(requester) : listener;
  static constexpr MessageId IDS[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED};
  return Target()->SubscribeMany(subscriber, static_cast<MessageParam>(Id()), IDS, 2);
}

int NetConnection::Load() { return StartLoad(false); }

// Load passes false and drops what was still unsent; a start from the waiting list passes true.
// Answers 1 when the connection is under way or waiting, 0 when it could not start.
int NetConnection::StartLoad(bool keep_sends) {
  flags_ &= ~FLAG_LOOKUP_ONLY;
  {
    NetCallGuard guard(this);
    ProcessDeferredList();
  }
  // A connection that waited to start keeps what was sent to it meanwhile.
  Own<SendItem> current;
  ListHead queue;
  // Stop empties the queue, so the items are moved aside first and put back in the same order
  // afterwards.
  if (keep_sends) {
    current = std::move(current_);
    while (ListItem* item = queue_.First()) item->AppendTo(&queue);
  }
  Stop();
  if (keep_sends) {
    current_ = std::move(current);
    while (ListItem* item = queue.First()) item->AppendTo(&queue_);
  }
  // A new load starts unconnected and open.
  flags_ &= ~(FLAG_CONNECTED | FLAG_CLOSED | FLAG_PEER_CLOSED);
  SetConnectedFlag(false);
  // A fresh start gets its full allowance of retries again, also when it comes from the waiting
  // list.
  attempts_ = 0;
  UrlModuleState* state = UrlModuleState::Current();
  // While connections are held not even the name is looked up; the whole load is run again from
  // the waiting list.
  if (state && state->ConnectionsHeld()) {
    Wait(PROGRESS_WAITING);
    return 1;
  }
  if (ResolveHost() == 0) return 0;
  // No address yet means that the lookup's end will go on from here; a closed connection has
  // already had its failure posted.
  if (!host_->HasValidAddress() || (flags_ & FLAG_CLOSED)) return 1;
  const int acquired = AcquireSocket();
  if (acquired == 1) return Connect();
  return acquired == 2 ? 1 : 0;
}

int NetConnection::LookUpHost(UrlHost* host) {
  if (host != host_) {
    // The new host is referenced before the old one is released, and the old one only after that
    // is it let go of.
    if (host) host->AddRef();
    if (host_) host_->Release();
    host_ = host;
  }
  // With this flag the work ends at the posted "resolved" message and no socket is opened;
  // StartLoad clears it.
  flags_ |= FLAG_LOOKUP_ONLY;
  return ResolveHost();
}

// Tries the cheap ways first: digits and dots, localhost, an address already known, a lookup
// another connection is running, and only then its own lookup. Answers 0 for failure, 3 when only
// the lookup was wanted and the address is known, else 1. As 1 also covers a pending lookup,
// callers must check the host's address before they connect.
int NetConnection::ResolveHost() {
  if (!host_ || host_->Name().Length() == 0) {
    last_error_ = NETERR_HOST_NOT_FOUND;
    Fail(NETERR_HOST_NOT_FOUND);
    return 0;
  }
  const std::string_view name(host_->Name().CStr(), host_->Name().Length());
  char16_t wide_buffer[MAX_HOST_NAME];
  const std::u16string_view wide = Widen(name, wide_buffer);
  const bool dotted = IsDottedDigits(name);
  if (!host_->HasValidAddress() && dotted) {
    Status status;
    {
      NetCallGuard guard(this);
      status = host_->SetAddressFromText(wide);
    }
    if (status != STATUS_OK) {
      if (status == STATUS_NO_MEMORY) ReportWindowOutOfMemory();
      CloseInternal();
      return 0;
    }
    if (host_->HasValidAddress() && AtLoopback()) {
      flags_ |= FLAG_LOCAL;
      host_->SetFlags(URL_HOST_LOCAL, true);
    }
  }
  if (!host_->HasValidAddress() && IsLocalhost(name)) {
    UrlModuleState* state = UrlModuleState::Current();
    PortSocketAddress* local = state ? state->LocalSocketAddress() : nullptr;
    if (!local || host_->SetSocketAddress(local) != STATUS_OK) {
      ReportWindowOutOfMemory();
      CloseInternal();
      Fail(NETERR_NO_MEMORY);
      return 0;
    }
    flags_ |= FLAG_LOCAL;
    host_->SetFlags(URL_HOST_LOCAL, true);
  }
  // A name of digits and dots that gave no address is not sent to the resolver. The failure is
  // posted and the closed flag tells StartLoad to go no further.
  if (!host_->HasValidAddress() && dotted) {
    CloseInternal();
    last_error_ = NETERR_BAD_ADDRESS;
    Fail(NETERR_BAD_ADDRESS);
    return 1;
  }
  if (host_->HasValidAddress()) {
    // At the loopback address the flag follows the host's own mark, which is set above for dotted
    // loopback addresses and localhost. Another name that merely resolves to loopback does not
    // count as local.
    if (AtLoopback()) flags_ = HostIsLocal() ? flags_ | FLAG_LOCAL : flags_ & ~FLAG_LOCAL;
    if (flags_ & FLAG_LOOKUP_ONLY) {
      Post(MSG_NODE_HOST_RESOLVED, 0);
      return 3;
    }
    return 1;
  }
  // One lookup per host is enough. This connection waits, and OnResolved of the other one starts
  // the waiting connections when the address is there.
  if (host_->Flags() & URL_HOST_LOOKUP_RUNNING) {
    Wait(PROGRESS_LOOKING_UP);
    return 1;
  }
  resolver_.reset();
  Own<PortResolver> resolver;
  if (PortResolver::Create(&resolver, this) != STATUS_OK || !resolver) {
    CloseInternal();
    Fail(NETERR_NO_SOCKET);
    return 0;
  }
  resolver_ = std::move(resolver);
  // Marked first: the resolver may report a failure from inside Resolve.
  flags_ |= FLAG_RESOLVING;
  host_->SetFlags(URL_HOST_LOOKUP_RUNNING, true);
  ReportProgress(PROGRESS_LOOKING_UP, 0, HostName(), nullptr);
  // OnResolveError raises this count. If it has moved after Resolve, the failure was already
  // handled and posted, and must not be posted twice.
  const uint32_t seen = errors_seen_;
  // Checked again because a Stop during the progress report drops the resolver.
  const Status status = resolver_ ? resolver_->Resolve(wide) : STATUS_ERROR;
  if (status != STATUS_OK && errors_seen_ == seen) {
    ClearResolving();
    if (status == STATUS_NO_MEMORY) ReportWindowOutOfMemory();
    CloseInternal();
    Fail(status == STATUS_NO_MEMORY ? NETERR_NO_MEMORY : NETERR_GENERIC);
    return 0;
  }
  return 1;
}

bool NetConnection::LimitsReached() const {
  return TotalOpen() >= UrlModuleState::MaxConnectionsTotal() ||
         host_->CountedConnections() >= UrlModuleState::MaxConnectionsServer();
}

// Answers 1 with a socket in place, 2 when the connection now waits or was stopped, and 0 on
// failure. The host must be set.
int NetConnection::AcquireSocket() {
  // An old socket is given back first, so that it does not count against the limits tested below.
  if (socket_) ReleaseSocket();
  UrlModuleState* state = UrlModuleState::Current();
  const bool counted = !(flags_ & FLAG_UNCOUNTED);
  if (counted) {
    const bool host_below = host_->CountedConnections() < UrlModuleState::MaxConnectionsServer();
    // Room is asked for only when the total limit alone is in the way. With limits of 8 per server
    // and 64 in all, 3 on this host and 64 open asks; 8 on this host just waits.
    if (host_below && TotalOpen() >= UrlModuleState::MaxConnectionsTotal() && state) AskForRoom(state);
    if (LimitsReached()) {
      Wait(PROGRESS_WAITING);
      return 2;
    }
  }
  // Create can succeed and still give no socket. Then idle connections are asked to close and a
  // second try is made; after that the connection waits.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Own<PortSocket> socket;
    if (PortSocket::Create(&socket, false, this) != STATUS_OK) return 0;
    // The target may have gone while the socket was being made; there is then nobody left to
    // connect for.
    if (!Target()) {
      socket.reset();
      Stop();
      return 2;
    }
    if (socket) {
      socket_ = std::move(socket);
      // Paired with the decrease in ReleaseSocket, which tests the same flag; the flag must not
      // change while the socket exists.
      if (counted) host_->AddCountedConnection();
      flags_ &= ~(FLAG_CLOSED | FLAG_PEER_CLOSED);
      return 1;
    }
    // With no counted connection open there is none whose end could free a socket, so waiting
    // would be pointless and the connection fails.
    if (TotalOpen() == 0) {
      flags_ |= FLAG_CLOSED;
      Detach();
      Fail(NETERR_NO_SOCKET);
      return 0;
    }
    if (attempt == 1 || !state || !AskForRoom(state)) break;
  }
  Wait(PROGRESS_WAITING);
  return 2;
}

int NetConnection::Connect() {
  ReportProgress(connecting_kind_ == KIND_DEFAULT ? PROGRESS_CONNECTING : connecting_kind_, 0, HostName(), nullptr);
  PortSocketAddress* address = host_ ? host_->GetSocketAddress() : nullptr;
  // The port is set on a private copy, since the host's address is shared by its connections.
  if (!socket_ || !address || !own_address_ || own_address_->CopyFrom(address) != STATUS_OK) return 0;
  own_address_->SetPort(port_);
  // Counted before the call, because a refusal can arrive from inside it and OnConnectError reads
  // the count.
  ++attempts_;
  const uint32_t seen = errors_seen_;
  // A refusal from inside Connect has been handled by its own event.
  if (socket_->Connect(own_address_.get()) != STATUS_OK) return errors_seen_ != seen ? 1 : 0;
  return 1;
}

// Takes over the buffer; an empty one is dropped silently. Buffers go out in the order given, and
// before the connection is up they just wait in the queue.
void NetConnection::SendBytes(Own<uint8_t[]> buffer, uint32_t length) {
  if (!buffer || length == 0) return;
  Own<SendItem> item = MakeOwn<SendItem>(std::move(buffer), length);
  if (!item) {
    WipeBytes(buffer.get(), length);
    ReportWindowOutOfMemory();
    Fail(NETERR_NO_MEMORY);
    Stop();
    return;
  }
  if (!current_ && queue_.IsEmpty()) {
    current_ = std::move(item);
  } else {
    item.release()->AppendTo(&queue_);
  }
  // Inside the send loop the item is only queued, as the loop further up the stack picks it up. An
  // answer of 0 means closed, and Stop then drops the item.
  if (!(flags_ & FLAG_SEND_LOOP) && SendQueued() == 0) Stop();
}

// Hands buffers to the socket one at a time. Answers 0 when closed, 4 when the socket did not take
// the buffer, else 3. After a 4 the item stays first in line and is tried again by the next call.
int NetConnection::SendQueued() {
  if (flags_ & FLAG_CLOSED) return 0;
  // Until the socket is connected what is sent waits in the queue.
  if (!socket_ || !(flags_ & FLAG_CONNECTED)) return 3;
  flags_ |= FLAG_SEND_LOOP;
  for (;;) {
    // With nothing left to send the node may supply more. It does so through SendBytes, which sees
    // the loop flag and only queues.
    if (!current_ && queue_.IsEmpty()) NetNode::OnSendReady();
    // Tested again because the call above may have closed the connection.
    if (!socket_ || (flags_ & FLAG_CLOSED)) break;
    if (!current_ && !queue_.IsEmpty()) current_.reset(static_cast<SendItem*>(queue_.First()->Unlink()));
    // A buffer already handed over is still in flight, so OnDataSent will continue once it is
    // taken.
    if (!current_ || current_->sent) break;
    SendItem* item = current_.get();
    // Set before Send, since OnDataSent can come from inside it and counts bytes only for an item
    // marked as sent.
    item->sent = true;
    const Status status = socket_->Send(item->buffer.get(), item->length);
    if (status != STATUS_OK) {
      // The item may have been freed during Send, so its address is compared before it is touched.
      if (current_.get() == item) item->sent = false;
      flags_ &= ~FLAG_SEND_LOOP;
      return 4;
    }
  }
  flags_ &= ~FLAG_SEND_LOOP;
  return 3;
}

uint32_t NetConnection::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  if (!(flags_ & FLAG_CONNECTED) || AtEnd() || !socket_) return 0;
  size_t received = 0;
  const uint32_t seen = errors_seen_;
  if (socket_->Receive(buffer, capacity, &received) == STATUS_OK) return static_cast<uint32_t>(received);
  // The port tells its failures through the events, which have acted.
  if (errors_seen_ != seen || !Target()) return 0;
  // A read that would block is no failure and leaves the connection open.
  if (last_error_ != 0 && last_error_ != NETERR_WOULD_BLOCK) {
    if (flags_ & FLAG_CLOSED) Fail(last_error_);
    CloseInternal();
  }
  return 0;
}

void NetConnection::Close(int /*argument*/) { CloseInternal(); }

// Sets the flag first, so that events still arriving from the socket are ignored. With a call in
// progress the socket stays, as its own event may be further up the stack; a later close,
// AcquireSocket or the destructor releases it.
void NetConnection::CloseInternal() {
  flags_ |= FLAG_CLOSED;
  if (socket_ && CallDepth() == 0) {
    ReleaseSocket();
    Detach();
    // The count has just gone down, so a waiting connection may now fit.
    if (TotalOpen() < UrlModuleState::MaxConnectionsTotal()) StartOldestWaiting();
    return;
  }
  Detach();
}

// Call only with a socket in place: the host's count is lowered without a further test, once for
// the increase made in AcquireSocket.
void NetConnection::ReleaseSocket() {
  socket_.reset();
  if (!(flags_ & FLAG_UNCOUNTED) && host_) host_->RemoveCountedConnection();
  // A buffer the dead socket was sending from cannot be sent again.
  if (current_ && current_->sent) current_.reset();
}

// Takes back a pending retry and the connection's waiting entries. Entries with the delete mark
// stay, or a connection due for deletion would be forgotten.
void NetConnection::Detach() {
  if (MessageRouter* target = Target()) {
    target->Unsubscribe(this, MSG_NODE_RETRY, static_cast<MessageParam>(Id()));
    target->CancelPending(MSG_NODE_RETRY, static_cast<MessageParam>(Id()), 0);
  }
  UrlModuleState* state = UrlModuleState::Current();
  if (!state) return;
  ListHead* list = state->DeferredConnections();
  for (ListItem* item = list->First(); item;) {
    ListItem* next = item->Next();
    auto* entry = static_cast<NetConnectionEntry*>(item);
    if (entry->connection == this && !(entry->state & NetConnectionEntry::STATE_DELETE_WHEN_IDLE)) {
      if (state->DeletionsInProgress() == 0) {
        UrlModuleState::FreeConnectionEntry(entry);
      } else {
        entry->state = NetConnectionEntry::STATE_FINISHED;
        entry->connection = nullptr;
      }
    }
    item = next;
  }
}

void NetConnection::DropSends() {
  // Queued items have not been handed to the socket yet and can go at once.
  queue_.DeleteAll();
  // The socket reads the buffer in flight until it is deleted.
  if (current_ && !(socket_ && current_->sent)) current_.reset();
}

// Drops the sends, the lookup and the socket, and posts nothing; callers post the outcome
// afterwards. It may be called repeatedly.
void NetConnection::Stop() {
  DropSends();
  if (resolver_) {
    // Done before the resolver goes, or the host would stay marked as being looked up and later
    // connections would wait for an answer that never comes.
    ClearResolving();
    resolver_.reset();
  }
  CloseInternal();
}

int NetConnection::IsConnected(int /*first*/, int /*second*/) { return (flags_ & FLAG_CONNECTED) ? 1 : 0; }

// The connected flag stays set after a close, which is what tells an ended connection from one
// that never got through. StartLoad and a connect retry clear it.
int NetConnection::AtEnd() { return (flags_ & FLAG_CONNECTED) && (!socket_ || (flags_ & FLAG_CLOSED)) ? 1 : 0; }

int NetConnection::IsClosed() {
  return (flags_ & FLAG_CONNECTED) && (flags_ & (FLAG_CLOSED | FLAG_PEER_CLOSED)) ? 1 : 0;
}

void NetConnection::SetConnectedKind(int kind, int /*argument*/) {
  connected_kind_ = kind;
  // Kind 11 also turns on a progress report for each batch of bytes the socket takes.
  flags_ = kind == 11 ? flags_ | FLAG_SEND_PROGRESS : flags_ & ~FLAG_SEND_PROGRESS;
}

void NetConnection::SetConnectingKind(int kind, int /*argument*/) { connecting_kind_ = kind; }

void NetConnection::SetNoRetry(int flag, int /*argument*/) {
  flags_ = flag ? flags_ | FLAG_NO_RETRY : flags_ & ~FLAG_NO_RETRY;
}

void NetConnection::AddToDeferredList() {
  UrlModuleState* state = UrlModuleState::Current();
  if (!state) return;
  bool listed = false;
  for (ListItem* item = state->DeferredConnections()->First(); item; item = item->Next()) {
    auto* entry = static_cast<NetConnectionEntry*>(item);
    if (entry->connection != this || entry->state == NetConnectionEntry::STATE_FINISHED) continue;
    // A waiting entry that gets this bit no longer equals the plain waiting state, so the
    // connection will not be started again before it is deleted.
    entry->state |= NetConnectionEntry::STATE_DELETE_WHEN_IDLE;
    listed = true;
  }
  if (listed) return;
  if (!state->AddConnectionEntry(this, NetConnectionEntry::STATE_DELETE_WHEN_IDLE)) {
    // The node list keeps a reserve for this.
    NetNode::AddToDeferredList();
    return;
  }
  RequestHousekeeping(state);
}

void NetConnection::ProcessDeferredList() {
  ProcessDeferredConnections();
  NetNode::ProcessDeferredNodes();
}

void NetConnection::ProcessDeferredConnections() {
  UrlModuleState* state = UrlModuleState::Current();
  if (!state) return;
  ListHead* list = state->DeferredConnections();
  for (ListItem* item = list->First(); item;) {
    ListItem* next = item->Next();
    auto* entry = static_cast<NetConnectionEntry*>(item);
    // The deletion can reach this list again, but entries are then only marked, so next stays
    // valid.
    DeleteIfIdle(state, entry);
    if (state->DeletionsInProgress() == 0 && entry->state == NetConnectionEntry::STATE_FINISHED) {
      UrlModuleState::FreeConnectionEntry(entry);
    }
    item = next;
  }
  // What is left is still busy or waiting, so another round is needed.
  if (!list->IsEmpty()) RequestHousekeeping(state);
}

// Gives each connection now on the waiting list a new start; those that find no room put
// themselves back. Does nothing while connections are held.
void NetConnection::StartWaitingConnections() {
  UrlModuleState* state = UrlModuleState::Current();
  if (!state || state->ConnectionsHeld()) return;
  ListHead* list = state->DeferredConnections();
  if (state->CountDeferred(NetConnectionEntry::STATE_WAITING) == 0) return;
  if (TotalOpen() >= UrlModuleState::MaxConnectionsTotal()) {
    AskForRoom(state);
    if (TotalOpen() >= UrlModuleState::MaxConnectionsTotal()) {
      // Nothing could be closed to make room, so the attempt is left to a later round.
      RequestHousekeeping(state);
      return;
    }
  }
  // Only the entries listed now: a connection that has to wait again is
  // appended behind them. No entry is freed while the counter is raised.
  ListItem* last = list->Last();
  state->BeginDeletion();
  for (ListItem* item = list->First(); item;) {
    ListItem* next = item == last ? nullptr : item->Next();
    auto* entry = static_cast<NetConnectionEntry*>(item);
    if (entry->state == NetConnectionEntry::STATE_WAITING && entry->connection) {
      auto* connection = static_cast<NetConnection*>(entry->connection);
      // The entry is given up before the start: StartLoad then finds no old entry, and if it must
      // wait again it lists a new one behind the last of this walk.
      entry->state = NetConnectionEntry::STATE_FINISHED;
      entry->connection = nullptr;
      connection->StartLoad(true);
    }
    item = next;
  }
  state->EndDeletion();
  FreeFinished(state);
  if (!list->IsEmpty()) RequestHousekeeping(state);
}

// Starts the one connection that has waited longest and fits both limits, or answers -1 when there
// is none. With entries of 40, 25 and 25 seconds the first 25 wins, as only a smaller value
// replaces it. Entries met on the way are tidied up too.
int NetConnection::StartOldestWaiting() {
  UrlModuleState* state = UrlModuleState::Current();
  if (!state) return -1;
  const int32_t per_server = UrlModuleState::MaxConnectionsServer();
  const int32_t total = UrlModuleState::MaxConnectionsTotal();
  NetConnectionEntry* oldest = nullptr;
  ListHead* list = state->DeferredConnections();
  for (ListItem* item = list->First(); item;) {
    ListItem* next = item->Next();
    auto* entry = static_cast<NetConnectionEntry*>(item);
    DeleteIfIdle(state, entry);
    if (entry->state == NetConnectionEntry::STATE_FINISHED) {
      // The chosen entry is kept even if it has finished since, because it is read again after the
      // loop.
      if (state->DeletionsInProgress() == 0 && entry != oldest) UrlModuleState::FreeConnectionEntry(entry);
    } else if (entry->state == NetConnectionEntry::STATE_WAITING && entry->connection) {
      UrlHost* host = static_cast<NetConnection*>(entry->connection)->Host();
      const bool room = (!host || host->CountedConnections() < per_server) && TotalOpen() < total;
      if (room && (!oldest || entry->seconds < oldest->seconds)) oldest = entry;
    }
    item = next;
  }
  // A deletion above may have started it meanwhile.
  if (!oldest || oldest->state != NetConnectionEntry::STATE_WAITING || !oldest->connection) return -1;
  // Load takes the finished entry off the list with the connection's others.
  oldest->state = NetConnectionEntry::STATE_FINISHED;
  // The entry may be freed during this call and is not read after it.
  return static_cast<NetConnection*>(oldest->connection)->StartLoad(true);
}

void NetConnection::OnResolved(PortResolver* /*resolver*/, int /*kind*/) {
  NetCallGuard guard(this);
  // Must come before the waiting connections are started below, or they would find the lookup
  // still marked as running and wait again.
  ClearResolving();
  if (!resolver_ || resolver_->GetAddressCount() == 0 ||
      resolver_->GetAddress(own_address_.get(), 0) != STATUS_OK) {
    CloseInternal();
    last_error_ = NETERR_HOST_NOT_FOUND;
    Fail(NETERR_HOST_NOT_FOUND);
    return;
  }
  Own<PortSocketAddress> result;
  // The first address becomes the host's address; the loop adds the others, which a connect retry
  // can move on to. own_address_ serves only as a carrier here, since Connect fills it anew.
  bool stored = host_->StoreLookupAddress(own_address_.get()) == STATUS_OK &&
                PortSocketAddress::Create(&result) == STATUS_OK && result;
  const uint32_t count = resolver_->GetAddressCount();
  for (uint32_t i = 1; stored && i < count; ++i) {
    stored = resolver_->GetAddress(result.get(), i) == STATUS_OK && host_->AddAddress(result.get()) == STATUS_OK;
  }
  if (!stored) {
    ReportWindowOutOfMemory();
    CloseInternal();
    Fail(NETERR_NO_MEMORY);
    return;
  }
  if (flags_ & FLAG_LOOKUP_ONLY) {
    Post(MSG_NODE_HOST_RESOLVED, 0);
  } else {
    int result_code = AcquireSocket();
    if (result_code == 1) result_code = Connect();
    // With the closed flag set the failure has already been posted by the step that met it.
    if (result_code == 0 && !(flags_ & FLAG_CLOSED)) {
      CloseInternal();
      Fail(NETERR_NO_SOCKET);
    }
  }
  // Connections to the same host were waiting for this address.
  StartWaitingConnections();
}

void NetConnection::OnResolveError(PortResolver* /*resolver*/, int kind) {
  NetCallGuard guard(this);
  // Counted even for kind 0, so that ResolveHost knows the resolver has reported.
  ++errors_seen_;
  if (kind == 0) return;
  ClearResolving();
  last_error_ = NetLookupErrorCode(kind);
  CloseInternal();
  Fail(last_error_);
}

void NetConnection::OnConnected(PortSocket* /*socket*/) {
  // A closed connection has had its last word; its socket only waits to go.
  if (flags_ & FLAG_CLOSED) return;
  NetCallGuard guard(this);
  // Must be set before the sends below, since SendQueued holds everything back until it is.
  flags_ |= FLAG_CONNECTED;
  flags_ &= ~FLAG_CLOSED;
  SetConnectedFlag(true);
  if (flags_ & FLAG_REPORT) Post(MSG_NODE_CONNECTED, 0);
  // An answer of 2 from the node ends the connection as a timeout.
  if (NetNode::OnConnected() == 2) {
    Stop();
    last_error_ = NETERR_TIMEOUT;
    Fail(NETERR_TIMEOUT);
    return;
  }
  NetNode::OnSendReady();
  ReportProgress(connected_kind_ == KIND_DEFAULT ? PROGRESS_CONNECTED : connected_kind_, 0, HostName(), nullptr);
  // Sends what was queued before the connection was up.
  if (SendQueued() == 0) Stop();
}

void NetConnection::OnDataReady(PortSocket* /*socket*/) {
  NetCallGuard guard(this);
  if (!(flags_ & FLAG_CLOSED)) NetNode::OnDataReady(0);
}

void NetConnection::OnDataSent(PortSocket* /*socket*/, uint32_t bytes) {
  NetCallGuard guard(this);
  if (current_ && current_->sent) {
    // The socket may take a buffer in parts: of 1000 bytes, 600 leave the item in place and a
    // further 400 free it.
    current_->taken += bytes;
    if (current_->taken >= current_->length) current_.reset();
  }
  if (flags_ & FLAG_SEND_PROGRESS) ReportProgress(PROGRESS_SENT, static_cast<int>(bytes), HostName(), nullptr);
  // When this comes from inside Send, the running loop carries on by itself.
  if (!(flags_ & FLAG_SEND_LOOP) && SendQueued() == 0) Stop();
}

void NetConnection::OnClosed(PortSocket* /*socket*/) {
  // Counted before the closed test, so that a call still in progress learns of the event even when
  // it is otherwise ignored.
  ++errors_seen_;
  if (flags_ & FLAG_CLOSED) return;
  NetCallGuard guard(this);
  flags_ |= FLAG_PEER_CLOSED;
  Stop();
  Post(MSG_NODE_FINISHED, 0);
}

void NetConnection::OnConnectError(PortSocket* /*socket*/, int kind) {
  ++errors_seen_;
  if (flags_ & FLAG_CLOSED) return;
  NetCallGuard guard(this);
  // Connect has already counted itself: the first failure sees 1 and may retry. The retry brings
  // the count to 3, so a second failure is final and a start gets one retry.
  const int before = attempts_++;
  last_error_ = NetSocketErrorCode(kind);
  const bool retry_kind = kind == 4 || kind == 5 || kind == 7;
  if (before < 2 && retry_kind && !AtLoopback() && !(flags_ & (FLAG_REPORT | FLAG_NO_RETRY))) {
    flags_ &= ~FLAG_CONNECTED;
    SetConnectedFlag(false);
    // Before the subscription below, because closing also removes any subscription for the retry
    // message.
    CloseInternal();
    MessageRouter* target = Target();
    const auto id = static_cast<MessageParam>(Id());
    // A retry is made only if the host moves on to another address; HandleMessage then connects
    // after the delay.
    if (host_->NextAddress() == 1 && target && target->Subscribe(this, MSG_NODE_RETRY, id) == STATUS_OK) {
      if (Post(MSG_NODE_RETRY, 0, RETRY_DELAY_MS) == 1) return;
      target->Unsubscribe(this, MSG_NODE_RETRY, id);
    }
    Fail(last_error_);
    return;
  }
  CloseInternal();
  // A refusal at the loopback address by a host that is not marked local is reported as a missing
  // network, not as a refusing server.
  if ((kind == 4 || kind == 5) && AtLoopback() && !HostIsLocal()) last_error_ = NETERR_NO_NETWORK;
  Fail(last_error_);
}

void NetConnection::OnReceiveError(PortSocket* /*socket*/, int kind) { OnTransferError(kind, true); }

void NetConnection::OnSendError(PortSocket* /*socket*/, int kind) { OnTransferError(kind, false); }

void NetConnection::OnTransferError(int kind, bool receiving) {
  ++errors_seen_;
  if (flags_ & FLAG_CLOSED) return;
  NetCallGuard guard(this);
  // Remembered so that ReadRaw can tell an empty read from a failed one.
  if (receiving && kind == 3) last_error_ = NETERR_WOULD_BLOCK;
  if (kind == 0 || kind == 3) return;
  // After a send failure the queue goes; the item in flight only with the
  // socket, which may still point into it.
  StopWith(kind);
}

void NetConnection::OnCloseError(PortSocket* /*socket*/, int kind) {
  ++errors_seen_;
  if (flags_ & FLAG_CLOSED) return;
  NetCallGuard guard(this);
  // The port reports a reset by the peer this way.
  if (kind == 6) {
    StopWith(kind);
    return;
  }
  if (kind != 0) return;
  // After the first Connect the count is 1, so one new connection is tried; that raises it to 3
  // and the next such close ends with a failure. The allowance is shared with OnConnectError.
  if ((flags_ & FLAG_NO_RETRY) || attempts_++ > 1) {
    Stop();
    Fail(0);
    return;
  }
  Stop();
  // Also releases the old socket, which Stop leaves in place during this event.
  int result = AcquireSocket();
  if (result == 1) result = Connect();
  if (result != 1 && result != 2) CloseInternal();
}

// Nothing to do, since OnDataSent counts the bytes and frees the buffers.
void NetConnection::OnAllSent(PortSocket* /*socket*/, uint32_t /*bytes*/) {}
