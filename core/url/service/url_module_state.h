// UrlModuleState: the URL module's state that the network layer shares
// between all its nodes: the node id counter, the deferred-deletion list
// with its reserve of entries, the deletions-in-progress counter, the
// network housekeeping message, the connections waiting to start, the
// held-connections switch, the loopback address and the connection limits.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/port/port_socket_address.h"
#include "core/url/service/reserve_item_pool.h"

class NetNode;

// One node waiting to be deleted once it is idle.
struct NetDeferredEntry : ListItem {
  static constexpr uint8_t STATE_PENDING = 1;
  static constexpr uint8_t STATE_FINISHED = 2;

  NetNode* node = nullptr;
  uint8_t state = 0;
};

// One connection on the deferred-connection list: waiting to start, or to
// be deleted once idle.
struct NetConnectionEntry : ListItem {
  static constexpr uint8_t STATE_WAITING = 1;
  static constexpr uint8_t STATE_DELETE_WHEN_IDLE = 0x10;
  static constexpr uint8_t STATE_FINISHED = 32;

  NetNode* connection = nullptr;
  uint8_t state = 0;
  uint32_t seconds = 0;  // when it was listed
};

// A server manager that can give up one of its idle connections to make
// room under the connection limits.
class NetIdleCloser {
 public:
  virtual ~NetIdleCloser() = default;
  // True when a connection of any host was closed.
  virtual bool CloseIdleConnection() = 0;
};

// The queues' two reserve pools: deferred deletions (node, state) and
// deferred connections (connection, state, time in seconds).
using CommReservePool = ReserveItemPool<NetDeferredEntry>;
using ConnectionReservePool = ReserveItemPool<NetConnectionEntry>;
static_assert(sizeof(NetDeferredEntry) <= sizeof(ReserveItem<2>));
static_assert(sizeof(NetConnectionEntry) <= sizeof(ReserveItem<3>));

class UrlModuleState : public MessageListener {
 public:
  // Items each reserve pool holds.
  static constexpr int32_t RESERVE_ITEMS = 100;
  static constexpr uint32_t HOUSEKEEPING_DELAY_MS = 100;
  // Network preference rows of the limits, and their defaults.
  static constexpr int32_t PREF_MAX_CONNECTIONS_SERVER = 42;
  static constexpr int32_t PREF_MAX_CONNECTIONS_TOTAL = 43;
  static constexpr int32_t DEFAULT_MAX_CONNECTIONS = 4;

  // Without InitReserves the queues work from the heap alone.
  UrlModuleState() noexcept = default;
  ~UrlModuleState() override;
  UrlModuleState(const UrlModuleState&) = delete;
  UrlModuleState& operator=(const UrlModuleState&) = delete;

  // Fills both reserve pools (RESERVE_ITEMS each) and subscribes them to
  // their refills; -2 when memory runs out.
  [[nodiscard]] Status InitReserves();
  CommReservePool* DeletionReserve() noexcept { return &deletion_reserve_; }
  ConnectionReservePool* ConnectionReserve() noexcept { return &connection_reserve_; }

  // 1, 2, 3, ... for the life of the state.
  uint32_t NextNodeId() noexcept;

  ListHead* DeferredDeletions() noexcept { return &deferred_deletions_; }
  // A cleared entry from the heap, else from the reserve pool (which
  // reports the shortage once under half); null when neither has one. The
  // entry is in no list.
  NetDeferredEntry* TakeEntry() noexcept;
  // Unlinks and frees the entry.
  void FreeEntry(NetDeferredEntry* entry) noexcept;

  int DeletionsInProgress() const noexcept { return deletions_in_progress_; }
  void BeginDeletion() noexcept { ++deletions_in_progress_; }
  void EndDeletion() noexcept { --deletions_in_progress_; }

  // What message 7 runs for nodes and, first, for connections. The network
  // layer installs them before asking.
  using Housekeeping = void (*)();
  void SetHousekeeping(Housekeeping run) noexcept { housekeeping_ = run; }
  void SetConnectionHousekeeping(Housekeeping run) noexcept { connection_housekeeping_ = run; }
  // Posts message 7 to the core's main router after 100 ms unless one is
  // pending; raises when it cannot be posted.
  void RequestDelayedNetMessage();
  bool HousekeepingPending() const noexcept { return housekeeping_pending_; }
  // One pass now, connections before nodes (message 7, and at shutdown for
  // what is idle but still listed).
  void RunNetHousekeeping() {
    if (connection_housekeeping_) connection_housekeeping_();
    if (housekeeping_) housekeeping_();
  }

  // Connections waiting to start or to be deleted, oldest first.
  ListHead* DeferredConnections() noexcept { return &deferred_connections_; }
  // A new entry (from the heap, else the reserve pool) at the end of the
  // list stamped with the current time; null when neither has one.
  NetConnectionEntry* AddConnectionEntry(NetNode* connection, uint8_t state);
  // Unlinks and frees the entry.
  static void FreeConnectionEntry(NetConnectionEntry* entry) noexcept;
  // Entries whose state has a bit of the mask.
  int CountDeferred(uint8_t mask) const noexcept;

  // While held, new connections wait on the deferred list; letting go starts
  // them through the hook the network layer installs.
  void SetConnectionsHeld(bool held);
  bool ConnectionsHeld() const noexcept { return connections_held_; }
  void SetStartWaitingConnections(Housekeeping run) noexcept { start_waiting_ = run; }

  // 127.0.0.1, made on first use; null when it cannot be made.
  PortSocketAddress* LocalSocketAddress();

  // "Max Connections Server" and "Max Connections Total", read at each use
  // (the defaults without the preference module).
  static int32_t MaxConnectionsServer() noexcept;
  static int32_t MaxConnectionsTotal() noexcept;

  // The server managers asked to close an idle connection (not owned; null
  // for none).
  void SetIdleClosers(NetIdleCloser* ftp, NetIdleCloser* http) noexcept {
    ftp_closer_ = ftp;
    http_closer_ = http;
  }
  NetIdleCloser* FtpIdleCloser() const noexcept { return ftp_closer_; }
  NetIdleCloser* HttpIdleCloser() const noexcept { return http_closer_; }

  // The receive buffer every HTTP link reads into: "Network Buffer Size"
  // kilobytes and one byte, made again when the preference changed (the
  // old one wiped). *size is the whole size; null when memory is short.
  static constexpr int32_t PREF_NETWORK_BUFFER_SIZE = 44;
  static constexpr int32_t DEFAULT_NETWORK_BUFFER_KB = 8;
  static size_t NetworkBufferBytes() noexcept;
  uint8_t* ReceiveBuffer(size_t* size) noexcept;

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  // The state of the URL module in g_core, or null.
  static UrlModuleState* Current() noexcept;

 private:
  uint32_t next_node_id_ = 0;
  ListHead deferred_deletions_;
  int deletions_in_progress_ = 0;
  Housekeeping housekeeping_ = nullptr;
  Housekeeping connection_housekeeping_ = nullptr;
  Housekeeping start_waiting_ = nullptr;
  bool housekeeping_pending_ = false;
  bool subscribed_ = false;
  ListHead deferred_connections_;
  CommReservePool deletion_reserve_;
  ConnectionReservePool connection_reserve_;
  bool connections_held_ = false;
  Own<PortSocketAddress> local_address_;
  NetIdleCloser* ftp_closer_ = nullptr;
  NetIdleCloser* http_closer_ = nullptr;
  Own<uint8_t[]> receive_buffer_;
  size_t receive_size_ = 0;
};
