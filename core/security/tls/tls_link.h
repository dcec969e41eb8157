// TlsLink: the record transport between the protocol link above and the
// connection below. It cuts the bytes read from the sink into records,
// removes their protection and hands each plain record to the subclass one
// at a time, keeps application data until the layer above reads it, and
// packs queued messages into protected records for the sink. It reads no
// handshake itself: the client link does, through RecordReceived.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/records/error_status.h"
#include "core/net/net_node.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_record.h"

class PrefGroup;
class UrlHost;

// The receive buffer for "Network Buffer Size" in KB: the bytes as a 16-bit
// number, 4096 for 0, at most 32768.
uint32_t TlsLinkBufferCapacity(int32_t kilobytes) noexcept;

// One outgoing message or data chunk waiting in a queue; it owns its bytes.
class TlsOutgoingItem final : public ListItem {
 public:
  // A copy of the bytes; null when memory runs out.
  static Own<TlsOutgoingItem> Copy(uint32_t type, const uint8_t* bytes, size_t length);
  TlsOutgoingItem(uint32_t type, Own<uint8_t[]> bytes, size_t length) noexcept;
  // Anything but application data is wiped.
  ~TlsOutgoingItem() override;

  uint32_t Type() const noexcept { return type_; }
  size_t Unread() const noexcept { return length_ - read_; }
  const uint8_t* Next() const noexcept { return bytes_.get() + read_; }
  void Consume(size_t n) noexcept { read_ += n; }
  void Rewind() noexcept { read_ = 0; }

 private:
  uint32_t type_;
  Own<uint8_t[]> bytes_;
  size_t length_;
  size_t read_ = 0;
};

// A record waiting in an inbound or delivered queue.
class TlsQueuedRecord final : public ListItem {
 public:
  explicit TlsQueuedRecord(Own<TlsRecord> record) noexcept : record_(std::move(record)) {}
  TlsRecord* Record() const noexcept { return record_.get(); }
  Own<TlsRecord> Take() noexcept { return std::move(record_); }

 private:
  Own<TlsRecord> record_;
};

class TlsLink : public NetLayer, public ErrorStatus {
 public:
  // Queue-only kinds: switch the write protection here (never sent), and a
  // warning alert (sent as an alert record).
  static constexpr uint32_t CONTENT_SWITCH_WRITE = 4096;
  static constexpr uint32_t CONTENT_WARNING_ALERT = 4117;
  // Re-posts while the user is asked.
  static constexpr uint32_t USER_WAIT_DELAY_MS = 500;
  // The layer above may keep queueing while fewer items, or fewer bytes,
  // wait.
  static constexpr int32_t DATA_QUEUE_ITEMS = 16;
  static constexpr size_t DATA_QUEUE_BYTES = 65536;

  // Raises (511, 336) without memory, (511, 848) when the library failed
  // and (511, 1104) when no protocol is enabled; the caller checks
  // IsPending(). Without a settings object the global one is made.
  TlsLink(MessageRouter* target, UrlHost* server, uint16_t port, TlsSettings* settings = nullptr,
          const PrefGroup* network = nullptr);
  ~TlsLink() override;

  // NetNode slots.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  Status AttachListener(MessageListener* listener, NetNode* requester) override;
  int OnConnected() override;
  void OnSendReady() override;
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void OnDataReady(MessageParam argument) override;
  int IsClosed() override;
  // No more data can come only once the closed sink's records are all read.
  int AtEnd() override { return IsClosed(); }

  // The plain record now handed to the handshake layer.
  virtual void RecordReceived(uint32_t type, TlsRecord& record);
  // A record of another version than the read version; false refuses it.
  virtual bool AcceptServerVersion(const ProtocolVersion& version);

  // Answers the bytes consumed.
  size_t ParseInbound(const uint8_t* bytes, size_t length);
  void DecryptInbound();

  // Takes the item; a fatal alert goes ahead of queued handshake data.
  void QueueOutgoing(Own<TlsOutgoingItem> item);
  void Pump();
  void ActivatePendingCipher(TlsConnectionState::Direction direction);
  void DeliverApplicationData();
  void DiscardCurrentRecord() { current_.reset(); }
  // Null when there is no current record.
  TlsRecord* CurrentRecordPayload() const { return current_.get(); }
  void EnableApplicationData();
  void DisableApplicationData() { application_data_enabled_ = false; }
  void HoldOutput(int value, bool purge);
  void Flush();
  void ClearQueues(bool all);
  bool IsDrained(bool ignore_partial);
  // Every record taken from the peer has been read by the layer above.
  bool AllRead() const;
  bool QueuesEmpty() const;
  // Empties the records and makes a fresh receive buffer; STATUS_NO_MEMORY
  // (raised) leaves none.
  void ResetBuffers();

  TlsConnectionState* Active() const { return active_.get(); }
  TlsConnectionState* Pending() const { return pending_.get(); }
  TlsServerInfo* ServerInfo() const { return server_info_; }
  UrlHost* Server() const { return server_; }
  uint16_t Port() const { return port_; }
  uint32_t BufferCapacity() const { return buffer_capacity_; }
  uint32_t BufferUsed() const { return buffer_used_; }
  bool LinkConnected() const { return link_connected_; }
  void SetLinkConnected(bool on) { link_connected_ = on; }
  bool WaitingForCipherChange() const { return wait_for_cipher_change_; }
  bool ApplicationDataEnabled() const { return application_data_enabled_; }
  int ReadProtection() const { return read_protection_; }
  int WriteProtection() const { return write_protection_; }
  int32_t UserWaitCount() const { return user_wait_count_; }
  void RaiseUserWait() { ++user_wait_count_; }
  void LowerUserWait() {
    if (user_wait_count_ > 0) --user_wait_count_;
  }
  int32_t MessageDepth() const { return message_depth_; }
  bool Retrying() const { return retrying_; }
  void SetRetrying(bool on) { retrying_ = on; }
  bool RetryRequested() const { return retry_requested_; }
  void SetRetryRequested(bool on) { retry_requested_ = on; }
  int32_t ControlCount() const { return out_control_.Count(); }
  int32_t DataCount() const { return out_data_.Count(); }
  int32_t DeliveredCount() const { return delivered_.Count(); }
  bool HasPartialRecord() const;

  // 0 none, 1 MAC only, 2 cipher only, 3 both.
  static int ProtectionOf(const TlsCipherState* state);

 protected:
  // The router the link's timers and re-posts go to.
  MessageRouter* Router() const;
  int PostSelf(MessageId id, MessageParam second, uint32_t delay_ms = 0);
  // The end of input when the sink closed: MSG_NODE_FAILED 32864 for a
  // record cut there, else MSG_NODE_FINISHED, once.
  virtual void ReportEndOfInput();
  TlsSettings* Settings() const { return settings_; }
  bool SinkClosed();
  // Raises unless an error is pending already.
  void RaiseFirst(uint32_t level, uint32_t description);

  // Records queued while one lives go out together when the outermost one
  // ends: a flight is one send, never one per record (a small last record
  // would wait for the peer's delayed acknowledgement).
  class OutputBatch {
   public:
    explicit OutputBatch(TlsLink& link) : link_(link) { ++link_.batching_; }
    ~OutputBatch();
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

   private:
    TlsLink& link_;
  };

 private:
  void Setup();
  void MakeConnectionState(Own<TlsConnectionState>& slot);
  Own<TlsRecord> TakeRecord(TlsOutgoingItem* first);
  // Serialises the record being sent after the bytes not yet given to the
  // sink; SendSerialised gives them to it in one buffer.
  void SendCurrent();
  void SendSerialised();
  void Announce();
  bool AnythingWaiting() const;

  TlsSettings* settings_;
  const PrefGroup* network_;
  bool reset_ = false;
  bool link_connected_ = false;
  bool wait_for_cipher_change_ = false;
  bool pump_posted_ = false;
  bool record_complete_ = false;
  bool application_data_enabled_ = false;
  int read_protection_ = 0;
  int write_protection_ = 0;
  bool in_data_available_ = false;
  bool in_read_own_data_ = false;
  // A data-ready pass left the connection unread for records not yet taken.
  bool read_held_ = false;
  bool in_pump_ = false;
  bool end_reported_ = false;

  ListHead delivered_;
  ListHead inbound_;
  ListHead out_data_;
  ListHead out_control_;
  uint32_t buffer_capacity_ = 0;
  uint32_t buffer_used_ = 0;
  Own<uint8_t[]> buffer_;
  Own<TlsRecord> reading_;
  size_t reading_fed_ = 0;
  Own<TlsRecord> current_;
  Own<TlsRecord> next_protected_;
  Own<TlsRecord> sending_;
  Own<uint8_t[]> serialised_;
  size_t serialised_used_ = 0;
  int32_t batching_ = 0;
  int32_t user_wait_count_ = 0;
  int32_t message_depth_ = 0;
  UrlHost* server_;
  uint16_t port_;
  TlsServerInfo* server_info_ = nullptr;
  Own<TlsConnectionState> active_;
  Own<TlsConnectionState> pending_;
  bool retrying_ = false;
  bool retry_requested_ = false;
  int output_held_ = 0;
};
