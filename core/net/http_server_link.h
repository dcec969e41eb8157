// HttpServerLink: the HTTP requests of one server over one connection. It
// queues and writes them (pipelined where the server allows), frames each
// response out of the byte stream and hands it to the transaction being
// answered, and after a broken connection decides which requests fail,
// which end as they are and which go again on another connection.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/net/http_chunked.h"
#include "core/net/http_response_header.h"
#include "core/net/http_server_entry.h"
#include "core/net/net_node.h"

class HttpResponse;
class HttpServerLink;
class HttpTransaction;
class UrlHost;

// Link flags.
inline constexpr uint32_t HTTP_LINK_STARTED = 0x1;
inline constexpr uint32_t HTTP_LINK_PARSING_STATUS = 0x2;
inline constexpr uint32_t HTTP_LINK_EXPECT_OK = 0x4;
inline constexpr uint32_t HTTP_LINK_NO_MORE = 0x8;
inline constexpr uint32_t HTTP_LINK_WRITING_BODY = 0x10;
inline constexpr uint32_t HTTP_LINK_CHUNKED = 0x20;
inline constexpr uint32_t HTTP_LINK_KEEPALIVE = 0x400;
inline constexpr uint32_t HTTP_LINK_PIPELINE = 0x800;
inline constexpr uint32_t HTTP_LINK_FIRST_RESPONSE = 0x2000;
inline constexpr uint32_t HTTP_LINK_CONNECTED_SEEN = 0x4000;
inline constexpr uint32_t HTTP_LINK_QUIRKS_CHECKED = 0x8000;
inline constexpr uint32_t HTTP_LINK_UNREQUESTED_100 = 0x10000;
inline constexpr uint32_t HTTP_LINK_READ_ONCE = 0x20000;
inline constexpr uint32_t HTTP_LINK_LOSS_RUNNING = 0x40000;

// Load errors the link gives its transactions.
inline constexpr int32_t HTTP_ERROR_BROKEN = 32864;
inline constexpr int32_t HTTP_ERROR_GENERIC = 32865;
inline constexpr int32_t HTTP_ERROR_NO_MEMORY = 32868;
inline constexpr int32_t HTTP_ERROR_NEVER_CONNECTED = 32873;
inline constexpr int32_t HTTP_ERROR_NEVER_RESEND = 32874;
inline constexpr int32_t HTTP_ERROR_NO_FINAL_ANSWER = 33045;
inline constexpr int32_t HTTP_ERROR_HOST_NOT_FOUND = 33366;
inline constexpr int32_t HTTP_ERROR_TIMEOUT = 32869;
inline constexpr int32_t HTTP_ERROR_TLS_FAILED = static_cast<int32_t>(0xA4FB287D);
inline constexpr int32_t HTTP_ERROR_TLS_REFUSED = 33426;
inline constexpr int32_t HTTP_ERROR_TLS_ABORTED = 0x40FF2620;

// Told, for a response over a secure connection whose "Server" names
// "IIS/" with a version, whether that version is above 4; the TLS layer
// fills it.
using HttpServerVersionNotice = void (*)(UrlHost* origin, uint16_t origin_port,
                                         bool version_5_or_later);
void SetHttpServerVersionNotice(HttpServerVersionNotice notice) noexcept;

class HttpServerLink final : public NetLayer, public HttpEntryLink {
 public:
  static constexpr uint32_t INITIAL_FLAGS = 0x2004;
  static constexpr uint32_t IDLE_CHECK_MS = 3000;
  static constexpr int32_t IDLE_CLOSE_SECONDS = 120;
  static constexpr int32_t STALL_SECONDS = 6;
  // Less than this in each of two loading-delayed periods in a row, and
  // the answer is given up.
  static constexpr uint64_t SLOW_PERIOD_BYTES = 1024;
  static constexpr uint32_t UNREQUESTED_CONTINUE_MS = 40000;
  static constexpr uint32_t EXPECT_WAIT_MS = 1500;
  static constexpr uint32_t EMPTY_BODY_GRACE_MS = 1000;
  static constexpr int32_t LOADING_DELAYED_DEFAULT_SECONDS = 30;
  static constexpr int32_t WRITE_LIMIT = 5;

  HttpServerLink(MessageRouter* target, UrlHost* origin, uint16_t origin_port) noexcept;
  ~HttpServerLink() override;

  // The shared receive buffer, the link's own response record and the
  // idle check. Raises.
  void Init();
  // Where the link belongs (none is owned).
  void SetEntry(HttpServerEntry* entry, HttpRequestDispatcher* dispatcher) noexcept {
    entry_ = entry;
    dispatcher_ = dispatcher;
  }
  void SetConnectionItem(HttpConnectionItem* item) noexcept { item_ = item; }

  // 1 when queued, 0 when refused.
  int AddRequest(HttpTransaction* transaction);
  // A request that is not being answered, given up for the idle link;
  // null when there is none.
  HttpTransaction* TakeBackRequest(HttpServerLink* idle);
  int32_t CountUnwritten() const noexcept;
  int32_t QueueLength() const noexcept { return queue_.Count(); }
  HttpTransaction* Current() const noexcept { return current_; }
  int32_t LastStatus() const noexcept { return last_status_; }

  // HttpEntryLink
  NetNode* LinkNode() override { return this; }
  HttpServerLink* ServerLink() override { return this; }
  bool IsIdleAndUsable() override;
  bool CanTakeRequest() override;
  void StopTaking() override { flags_ |= HTTP_LINK_NO_MORE; }
  // Without its item the link reaches its entry no more.
  void ClearConnectionItem() override {
    item_ = nullptr;
    entry_ = nullptr;
    dispatcher_ = nullptr;
  }
  uint32_t LinkFlags() override { return flags_; }
  void SetLinkFlags(uint32_t flags, bool on) override { flags_ = on ? flags_ | flags : flags_ & ~flags; }
  void RemoveRequest(HttpTransaction* transaction) override;
  bool HasCurrentTransaction() override { return current_ != nullptr; }
  HttpConnectionItem* ConnectionItem() override { return item_; }

  // NetNode
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  Status AttachListener(MessageListener* listener, NetNode* second) override;
  int Load() override;
  int OnConnected() override;
  void OnSendReady() override;
  void OnDataReady(MessageParam argument) override;
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void ReportProgress(int kind, int value, const char* text, void* answer) override;
  void OnDisconnected(int first, int second) override;
  void Stop() override;
  int IsBusyAbove() override;
  int IsIdle(int first, int second) override;
  int AtEnd() override { return Sink() ? Sink()->AtEnd() : 1; }
  int IsClosed() override { return Sink() ? Sink()->IsClosed() : 1; }

 private:
  struct QueueItem final : ListItem {
    HttpTransaction* transaction = nullptr;
  };

  QueueItem* Head() const noexcept { return static_cast<QueueItem*>(queue_.First()); }
  static QueueItem* NextItem(const QueueItem* item) noexcept { return static_cast<QueueItem*>(item->Next()); }
  QueueItem* ItemOf(const HttpTransaction* transaction) const noexcept;
  bool Has(uint32_t flag) const noexcept { return (flags_ & flag) != 0; }
  uint32_t EntryFlags() const noexcept;
  void SetEntryFlags(uint32_t flags, bool on) noexcept;
  void Touch() noexcept;
  void CancelFor(const HttpTransaction* transaction, MessageId id);
  Status SubscribeTransaction(HttpTransaction* transaction);
  void UnsubscribeTransaction(HttpTransaction* transaction);
  // The transaction becomes the one answered: parent, sink, response.
  Status MakeCurrent(HttpTransaction* transaction);
  void Detach(HttpTransaction* transaction);

  // Reading (response framing).
  void ReadLoop();
  bool CollectHeader();
  void NotHttpAnswer(const char* input, size_t length);
  bool ParseStatusAndHeaders();
  static constexpr int PERSIST_NONE = 0;
  static constexpr int PERSIST_CLOSE = 1;
  static constexpr int PERSIST_KEEP_ALIVE = 2;
  // What "Connection" (or "Proxy-Connection") says of this response.
  int ApplyConnectionHeader(bool http11);
  void ApplyQuirks();
  void FinishHeader();
  uint32_t ReadBody(uint8_t* buffer, uint32_t capacity);
  uint32_t ReadChunked(uint8_t* buffer, uint32_t capacity);
  void FramingError();
  void SetPending(const uint8_t* bytes, size_t length);
  bool AppendPending(const uint8_t* bytes, size_t length);
  void FreePending() noexcept;
  size_t PendingSize() const noexcept { return pending_length_ - pending_position_; }
  const uint8_t* PendingData() const noexcept { return pending_.get() + pending_position_; }
  void ConsumePending(size_t count) noexcept;
  uint32_t ReadSink(uint8_t* buffer, uint32_t capacity);
  bool IsCutShort() const noexcept;
  void Spent();

  // Queue.
  void WriteRequests();
  void WalkQueue();
  void WriteBody(HttpTransaction* sending);
  void FinishResponse();
  void OnConnectionLost(int32_t code);
  // Decides for the current transaction; true when it is to go again.
  bool LoseCurrent(int32_t code);
  void EndCurrent(MessageId id, int32_t code);
  void RepeatCurrent();
  void HandOnRequests(QueueItem* from, bool mark_resend);
  void Redispatch(HttpTransaction* transaction, bool report);
  void ParsePartialHeader();
  void IdleCheck();
  // Whether the current request's answer came too slowly to go on with.
  bool AnswerTooSlow();

  HttpTransaction* current_ = nullptr;
  HttpTransaction* sending_ = nullptr;
  ListHead queue_;
  int32_t queue_count_ = 0;
  HttpServerEntry* entry_ = nullptr;
  HttpRequestDispatcher* dispatcher_ = nullptr;
  HttpConnectionItem* item_ = nullptr;
  uint32_t flags_ = INITIAL_FLAGS;
  int32_t last_status_ = 0;
  HttpResponse* response_ = nullptr;      // counted
  HttpResponse* own_response_ = nullptr;  // counted
  HttpHeaderCollector header_;
  Own<uint8_t[]> pending_;
  size_t pending_position_ = 0;
  size_t pending_length_ = 0;
  size_t pending_capacity_ = 0;
  // The pending size the last connection-loss handling left to be read.
  size_t lost_pending_ = 0;
  uint64_t body_length_ = 0;
  uint64_t body_delivered_ = 0;
  HttpChunkDecoder chunks_;
  int32_t request_limit_ = 0;
  int32_t requests_ = 0;
  int32_t last_activity_ = 0;
  // What the slow-answer check of the idle check measures: bytes read from
  // the connection, and the period of the current request.
  uint64_t received_ = 0;
  uint32_t timed_request_ = 0;
  int32_t period_start_ = 0;
  uint64_t period_received_ = 0;
  bool slow_period_ = false;
  UrlHost* origin_;
  uint16_t origin_port_;
  bool parsing_ = false;
  int32_t passes_ = 0;  // data-ready passes on the stack
};
