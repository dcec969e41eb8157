/*
 * Keeps what the network nodes share: ids, deferred lists, connection limits and one receive
 * buffer. Requests for housekeeping fold into a single delayed message, whose handler runs the
 * installed hooks. List entries come from the reserve pools and unlink themselves when freed,
 * which is what lets the destructor drain both lists. The loopback address and the buffer are made
 * on first use.
 */
#include "core/url/service/url_module_state.h"

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/prefs/pref_module.h"
#include "core/url/service/url_module.h"

namespace {

// Gives 0 when there is no clock; the cast keeps the low 32 bits of the seconds.
uint32_t NowSeconds() noexcept {
  CoreClock* clock = CurrentCoreClock();
  return clock ? static_cast<uint32_t>(clock->WallMs() / 1000) : 0;
}

int32_t NetworkInt(int32_t index, int32_t fallback) noexcept {
  const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  return network ? network->GetInt(index) : fallback;
}

}  // namespace

Status UrlModuleState::InitReserves() {
  RETURN_IF_ERROR(deletion_reserve_.Init(RESERVE_ITEMS));
  return connection_reserve_.Init(RESERVE_ITEMS);
}

UrlModuleState::~UrlModuleState() {
  // Freeing an entry unlinks it, so First() moves on and the loop ends.
  while (ListItem* item = deferred_deletions_.First())
    FreeEntry(static_cast<NetDeferredEntry*>(item));
  while (ListItem* item = deferred_connections_.First())
    FreeConnectionEntry(static_cast<NetConnectionEntry*>(item));
  if (subscribed_ && Core::Exists()) g_core.MainRouter()->UnsubscribeListener(this);
  if (receive_buffer_) WipeBytes(receive_buffer_.get(), receive_size_);
}

uint32_t UrlModuleState::NextNodeId() noexcept {
  // Keeps 0 from being handed out, at the start and after a wrap: 4294967295 is followed by 1.
  if (next_node_id_ == 0) next_node_id_ = 1;
  return next_node_id_++;
}

NetDeferredEntry* UrlModuleState::TakeEntry() noexcept { return deletion_reserve_.Take(); }

void UrlModuleState::FreeEntry(NetDeferredEntry* entry) noexcept {
  Own<NetDeferredEntry> freed(entry);  // unlinks itself
}

void UrlModuleState::RequestDelayedNetMessage() {
  if (housekeeping_pending_) return;
  MessageRouter* router = g_core.MainRouter();
  if (!subscribed_) {
    RaiseIfError(router->Subscribe(this, MSG_NET_HOUSEKEEPING, 0));
    subscribed_ = true;
  }
  if (router->Post(MSG_NET_HOUSEKEEPING, 0, 0, HOUSEKEEPING_DELAY_MS) == 0) RaiseNoMemory();
  // Set only after the post worked, so a raise above leaves the next request free to try again.
  housekeeping_pending_ = true;
}

void UrlModuleState::HandleMessage(MessageId id, MessageParam /*first*/, MessageParam /*second*/) {
  if (id != MSG_NET_HOUSEKEEPING) return;
  // Cleared before the pass, so a hook can ask for another one while it runs.
  housekeeping_pending_ = false;
  RunNetHousekeeping();
}

NetConnectionEntry* UrlModuleState::AddConnectionEntry(NetNode* connection, uint8_t state) {
  Own<NetConnectionEntry> entry(connection_reserve_.Take());
  if (!entry) return nullptr;
  entry->connection = connection;
  entry->state = state;
  entry->seconds = NowSeconds();
  entry->AppendTo(&deferred_connections_);
  // The list holds the entry from here on; the returned pointer is valid until
  // FreeConnectionEntry.
  return entry.release();
}

void UrlModuleState::FreeConnectionEntry(NetConnectionEntry* entry) noexcept {
  Own<NetConnectionEntry> freed(entry);  // unlinks itself
}

int UrlModuleState::CountDeferred(uint8_t mask) const noexcept {
  int count = 0;
  for (ListItem* item = deferred_connections_.First(); item; item = item->Next()) {
    // Any shared bit counts: with mask 0x11, entries in states 1, 0x10 and 32 give 2.
    if (static_cast<NetConnectionEntry*>(item)->state & mask) ++count;
  }
  return count;
}

void UrlModuleState::SetConnectionsHeld(bool held) {
  const bool released = connections_held_ && !held;
  // Stored before the hook runs, so connections it starts see the hold as gone. Letting go when
  // nothing was held calls nothing.
  connections_held_ = held;
  if (released && start_waiting_) start_waiting_();
}

PortSocketAddress* UrlModuleState::LocalSocketAddress() {
  if (!local_address_) {
    // Kept in a local until parsed, so a failure is not remembered and the next call tries afresh.
    Own<PortSocketAddress> address;
    if (PortSocketAddress::Create(&address) != STATUS_OK || !address) return nullptr;
    if (address->FromString(u"127.0.0.1") != STATUS_OK) return nullptr;
    local_address_ = std::move(address);
  }
  return local_address_.get();
}

int32_t UrlModuleState::MaxConnectionsServer() noexcept {
  return NetworkInt(PREF_MAX_CONNECTIONS_SERVER, DEFAULT_MAX_CONNECTIONS);
}

int32_t UrlModuleState::MaxConnectionsTotal() noexcept {
  return NetworkInt(PREF_MAX_CONNECTIONS_TOTAL, DEFAULT_MAX_CONNECTIONS);
}

size_t UrlModuleState::NetworkBufferBytes() noexcept {
  const int32_t kb = NetworkInt(PREF_NETWORK_BUFFER_SIZE, DEFAULT_NETWORK_BUFFER_KB);
  // Zero or negative settings fall back to the default: 8 * 1024 = 8192 bytes, which makes a
  // receive buffer of 8193.
  return static_cast<size_t>(kb > 0 ? kb : DEFAULT_NETWORK_BUFFER_KB) * 1024;
}

// A changed preference frees the old buffer, so pointers from earlier calls must not be kept. On
// null, *size is left untouched.
uint8_t* UrlModuleState::ReceiveBuffer(size_t* size) noexcept {
  const size_t wanted = NetworkBufferBytes() + 1;
  if (!receive_buffer_ || receive_size_ != wanted) {
    if (receive_buffer_) WipeBytes(receive_buffer_.get(), receive_size_);
    receive_buffer_.reset();
    receive_size_ = 0;
    receive_buffer_ = MakeOwnArray<uint8_t>(wanted);
    if (!receive_buffer_) return nullptr;
    receive_size_ = wanted;
  }
  *size = receive_size_;
  return receive_buffer_.get();
}

UrlModuleState* UrlModuleState::Current() noexcept {
  UrlModule* module = UrlModule::Current();
  return module ? module->NetState() : nullptr;
}
