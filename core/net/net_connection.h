// NetConnection: the bottom node of a chain, one TCP connection to one host
// and port over the port's sockets. It looks the host up, keeps within the
// connection limits, queues outgoing buffers and sends one at a time, reads
// when asked, retries a failed connect once on the host's next address, and
// turns socket and look-up failures into the network error codes.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/net/net_node.h"
#include "core/port/port_resolver.h"
#include "core/port/port_socket.h"
#include "core/port/port_socket_address.h"

class MessageRouter;
class UrlHost;

// Told when memory ran out on behalf of the window whose router is the
// target (after the core condition is recorded); the documents layer
// installs it. Null: the condition alone.
using NetWindowMemoryHook = void (*)(MessageRouter* target);
void SetNetWindowMemoryHook(NetWindowMemoryHook hook) noexcept;

// The error code of a look-up or socket failure kind.
int NetLookupErrorCode(int kind) noexcept;
int NetSocketErrorCode(int kind) noexcept;

class NetConnection final : public NetNode, public PortResolverListener, public PortSocketListener {
 public:
  static constexpr uint32_t FLAG_CONNECTED = 0x1;
  static constexpr uint32_t FLAG_CLOSED = 0x2;
  static constexpr uint32_t FLAG_REPORT = 0x4;  // message 8 on connect, never a retry
  static constexpr uint32_t FLAG_NO_RETRY = 0x8;
  static constexpr uint32_t FLAG_PEER_CLOSED = 0x10;
  static constexpr uint32_t FLAG_SEND_LOOP = 0x20;
  static constexpr uint32_t FLAG_LOOKUP_ONLY = 0x40;
  static constexpr uint32_t FLAG_SEND_PROGRESS = 0x80;  // the connected kind is 11
  static constexpr uint32_t FLAG_LOCAL = 0x100;
  static constexpr uint32_t FLAG_RESOLVING = 0x200;
  static constexpr uint32_t FLAG_UNCOUNTED = 0x400;

  static constexpr uint32_t OPTION_REPORT = 1;
  static constexpr uint32_t RETRY_DELAY_MS = 5000;
  static constexpr int KIND_DEFAULT = 36;

  // A connection to the host (its use count raised while attached) at the
  // port (0: 80); null when memory runs out.
  static Own<NetConnection> Create(MessageRouter* target, UrlHost* host, uint16_t port, uint32_t options);
  // Create's first half; a connection made only through it has no address
  // to connect with.
  NetConnection(MessageRouter* target, UrlHost* host, uint16_t port, uint32_t options) noexcept;
  ~NetConnection() override;

  using NetNode::OnConnected;
  using NetNode::OnDataReady;

  // Resolves the host without connecting: 0 on failure (message 11 posted
  // when there is a target), 1 while a look-up runs (message 14 or 11
  // follows), 3 when the host has an address now (message 14 posted too).
  int LookUpHost(UrlHost* host);

  // Entries of the deferred-connection list with a bit of the mask.
  static int CountDeferred(uint8_t mask) noexcept;
  // Starts every waiting connection that the limits let start.
  static void StartWaitingConnections();
  // Starts the longest-waiting connection whose host is below its limit:
  // its Load's answer, -1 when none qualifies.
  static int StartOldestWaiting();
  // Deletes the listed connections that are idle now and frees finished
  // entries.
  static void ProcessDeferredConnections();

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  Status AttachListener(MessageListener* listener, NetNode* requester) override;
  // 0 on failure, 1 otherwise (waiting, resolving or connecting).
  int Load() override;
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override;
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void OnDisconnected(int /*first*/, int /*second*/) override {}
  void Close(int argument) override;
  int IsConnected(int first, int second) override;
  int AtEnd() override;
  void Stop() override;
  void SetConnectedKind(int kind, int argument) override;
  void SetConnectingKind(int kind, int argument) override;
  void AddToDeferredList() override;
  void ProcessDeferredList() override;
  void SetNoRetry(int flag, int argument) override;
  int IsClosed() override;

  // Look-up events.
  void OnResolved(PortResolver* resolver, int kind) override;
  void OnResolveError(PortResolver* resolver, int kind) override;
  // Socket events.
  void OnConnected(PortSocket* socket) override;
  void OnDataReady(PortSocket* socket) override;
  void OnDataSent(PortSocket* socket, uint32_t bytes) override;
  void OnClosed(PortSocket* socket) override;
  void OnConnectError(PortSocket* socket, int kind) override;
  void OnReceiveError(PortSocket* socket, int kind) override;
  void OnSendError(PortSocket* socket, int kind) override;
  void OnCloseError(PortSocket* socket, int kind) override;
  void OnAllSent(PortSocket* socket, uint32_t bytes) override;

  uint32_t Flags() const noexcept { return flags_; }
  // Before the socket: the connection is left out of the host's and the total counts.
  void SetUncounted() noexcept {
    if (!socket_) flags_ |= FLAG_UNCOUNTED;
  }
  int LastError() const noexcept { return last_error_; }
  int Attempts() const noexcept { return attempts_; }
  UrlHost* Host() const noexcept { return host_; }
  uint16_t Port() const noexcept { return port_; }
  bool HasSocket() const noexcept { return socket_ != nullptr; }
  // Buffers queued or in flight.
  int PendingSends() const noexcept;

 private:
  struct SendItem;

  // Load; a waiting connection started again keeps its queued sends.
  int StartLoad(bool keep_sends);
  // Answers of the steps, as the algorithms use them.
  int ResolveHost();
  int AcquireSocket();
  int Connect();
  int SendQueued();
  void CloseInternal();
  void Detach();
  void ReleaseSocket();
  void DropSends();
  void Wait(int progress_kind);
  void Fail(int code);
  // Stops and posts the code of the socket failure kind.
  void StopWith(int kind);
  // A receive or send failure: kinds 0 and 3 (would block) pass, the rest
  // stop the connection.
  void OnTransferError(int kind, bool receiving);
  void ClearResolving();
  void ReportWindowOutOfMemory();
  bool AtLoopback();
  bool HostIsLocal() const;
  const char* HostName() const;
  bool LimitsReached() const;

  UrlHost* host_ = nullptr;
  uint16_t port_;
  uint32_t flags_ = 0;
  int last_error_ = 0;
  int attempts_ = 0;
  int connected_kind_ = KIND_DEFAULT;
  int connecting_kind_ = KIND_DEFAULT;
  Own<PortSocketAddress> own_address_;
  Own<PortResolver> resolver_;
  Own<PortSocket> socket_;
  Own<SendItem> current_;
  ListHead queue_;
  // Counts the error callbacks, so a step can tell whether the port already
  // reported the failure it answers.
  uint32_t errors_seen_ = 0;
};
