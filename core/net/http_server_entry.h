// The HTTP server manager's entries: one per (host, port, secure), with the
// links to the server and what has been learnt about it. The 100-continue
// finding is also kept per "host:port" in the network preferences.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/net/server_entry.h"
#include "core/url/service/url_module_state.h"

class HostPrefGroup;
class HttpConnectionItem;
class HttpServerLink;
class HttpTransaction;
class NetNode;

// What a link asks of the server manager: another link for a request, and
// work for a link that fell idle.
class HttpRequestDispatcher {
 public:
  virtual ~HttpRequestDispatcher() = default;
  // 1 when the request is queued on a link, 0 when that failed.
  virtual int Dispatch(HttpTransaction* transaction, bool report) = 0;
  virtual void Rebalance(HttpServerLink* idle) = 0;
};

// Puts a TLS link for the origin over the bottom of a new chain; null when
// none can be made (the bottom stays the caller's).
using HttpTlsLinkMaker = NetNode* (*)(NetNode* bottom, UrlHost* origin, uint16_t origin_port);
void SetHttpTlsLinkMaker(HttpTlsLinkMaker maker) noexcept;

// Entry flags.
inline constexpr uint32_t HTTP_SERVER_HTTP11 = 0x1;
inline constexpr uint32_t HTTP_SERVER_EXPECT_OK = 0x2;
inline constexpr uint32_t HTTP_SERVER_KEEPALIVE_10 = 0x8;
inline constexpr uint32_t HTTP_SERVER_CLOSE_10 = 0x10;
inline constexpr uint32_t HTTP_SERVER_PIPELINE_ALLOWED = 0x20;
inline constexpr uint32_t HTTP_SERVER_KEEPS_OPEN = 0x40;
inline constexpr uint32_t HTTP_SERVER_ONE_PER_CONNECTION = 0x80;
inline constexpr uint32_t HTTP_SERVER_HEADER_SEEN = 0x100;
inline constexpr uint32_t HTTP_SERVER_VERSION_KNOWN = 0x200;
inline constexpr uint32_t HTTP_SERVER_WANTS_100_CONTINUE = 0x400;
inline constexpr uint32_t HTTP_SERVER_PIPELINE_TRY = 0x800;
inline constexpr uint32_t HTTP_SERVER_INITIAL_FLAGS = 0x803;

// Network preference rows the entries read.
inline constexpr int32_t NET_NON_COMPLIANT_100_CONTINUE = 35;
inline constexpr int32_t NET_REDUCE_PERSISTENT_CONNECTIONS = 46;

// The flags a new link starts with, from what its entry knows.
uint32_t HttpLinkFlagsFromEntry(uint32_t entry_flags) noexcept;

// What an entry asks of one of its links.
class HttpEntryLink {
 public:
  virtual ~HttpEntryLink() = default;
  virtual NetNode* LinkNode() = 0;
  virtual bool IsIdleAndUsable() = 0;
  virtual bool CanTakeRequest() = 0;
  // Takes no further requests.
  virtual void StopTaking() = 0;
  // The item is going; the link must not reach it any more.
  virtual void ClearConnectionItem() = 0;
  // The server link behind the interface; null for other kinds.
  virtual HttpServerLink* ServerLink() { return nullptr; }
  virtual uint32_t LinkFlags() = 0;
  virtual void SetLinkFlags(uint32_t flags, bool on) = 0;
  // Takes a stopped or deleted transaction off the link.
  virtual void RemoveRequest(HttpTransaction* transaction) = 0;
  virtual bool HasCurrentTransaction() = 0;
  // The item holding the link in its entry; null once the item went.
  virtual HttpConnectionItem* ConnectionItem() = 0;
};

// One link of an entry. Deleting the item stops the link and destroys it
// once idle.
class HttpConnectionItem final : public ServerConnectionItem {
 public:
  explicit HttpConnectionItem(HttpEntryLink* link) noexcept;
  ~HttpConnectionItem() override;

  bool IsIdle() override { return link_ && link_->IsIdleAndUsable(); }
  bool IsUsable() override { return link_ && link_->CanTakeRequest(); }
  bool HasId(uint32_t id) override;
  bool IsNotInCall() override;
  void StopTaking() {
    if (link_) link_->StopTaking();
  }
  uint32_t ConnectionId() override;

  HttpEntryLink* Link() const noexcept { return link_; }
  // The link went first.
  void ClearLink() noexcept { link_ = nullptr; }

 private:
  HttpEntryLink* link_;
  uint32_t id_;  // the link's, kept for when the link went first
};

class HttpServerEntryList;

class HttpServerEntry final : public ServerEntry, public HttpRequestDispatcher {
 public:
  static constexpr int32_t FAILURE_LIMIT = 10;
  static constexpr int32_t DRAIN_BYTES = 8192;

  // The entry with the same host, port and secure flag; with create a new
  // one is appended when none is found. *out is null when there is none;
  // STATUS_NO_MEMORY when it could not be made.
  static Status FindOrCreate(HttpServerEntryList* list, UrlHost* host, uint16_t port, bool secure, bool create,
                             HttpServerEntry** out);

  HttpServerEntry(HttpServerEntryList* list, UrlHost* host, uint16_t port, bool secure) noexcept;

  bool KeepWhenEmpty() override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  uint32_t Flags() const noexcept { return flags_; }
  void SetFlags(uint32_t flags, bool on) noexcept { flags_ = on ? flags_ | flags : flags_ & ~flags; }
  int32_t Failures() const noexcept { return failures_; }
  // Above FAILURE_LIMIT the server gets one request per connection.
  void CountFailure() noexcept;
  // Set, the finding is also stored for "host:port" so it outlives the
  // program; a failure to store it leaves the flag set.
  void SetWants100Continue(bool wants);
  // Entries held are kept while empty.
  void Hold() noexcept { ++holds_; }
  void Unhold() noexcept { --holds_; }

  // How many links the server may have.
  int32_t ConnectionLimit() const noexcept;

  int Dispatch(HttpTransaction* transaction, bool report) override;
  void Rebalance(HttpServerLink* idle) override;

  // Listens for the request's messages 9, 11 and 12 and queues it last.
  Status AddWaitingRequest(ServerWaitingRequest* request);
  // Out of the waiting queue, no longer heard; the request is not disposed of.
  void RemoveWaitingRequest(ServerWaitingRequest* request) noexcept;
  // The transaction leaves the queue and its link; a link left with nothing
  // to answer goes with its item. The transaction is stopped.
  void ForgetTransaction(HttpTransaction* transaction);
  // Closes every idle link, forced, and tells every other link but the
  // spared one (progress 32) to take no further requests.
  void StopLinks(HttpEntryLink* spared);

 private:
  // A new chain and link for the transaction; null when one part could
  // not be made (nothing is left behind).
  HttpConnectionItem* NewConnection(HttpTransaction* transaction);
  // "host:port"; false when the host has no name or the key is too long.
  bool HostKey(UniString* key) const;
  void ForgetWaitingRequest(ServerWaitingRequest* request);

  HttpServerEntryList* list_;
  uint32_t flags_ = HTTP_SERVER_INITIAL_FLAGS;
  int32_t failures_ = 0;
  int32_t holds_ = 0;
};

// The HTTP entries; also what the connection layer asks for room.
class HttpServerEntryList final : public ServerEntryList, public NetIdleCloser {
 public:
  // Neither is owned. Without preferences nothing is read or stored and the
  // defaults apply.
  // The first list made while no other is installed becomes the connection
  // layer's HTTP idle closer, until it goes.
  HttpServerEntryList(MessageRouter* router, HostPrefGroup* prefs) noexcept;
  ~HttpServerEntryList();

  bool CloseIdleConnection() override { return CloseOneIdleConnection(false, nullptr); }

  MessageRouter* Router() const noexcept { return router_; }
  HostPrefGroup* Prefs() const noexcept { return prefs_; }

 private:
  MessageRouter* router_;
  HostPrefGroup* prefs_;
};
