// The FTP server manager's entries: one per (host, port), with the control
// links logged in to the server, the requests waiting for one, and what the
// links have learnt about the server. A link serves one user only; a link
// that fell idle takes next the waiting request below its current folder.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/net/server_entry.h"
#include "core/url/service/url_module_state.h"

class FtpRequestNode;
class FtpServerEntry;
class FtpServerEntryList;
class NetConnection;
class NetNode;

// What an entry asks of one of its control links.
class FtpEntryLink {
 public:
  virtual ~FtpEntryLink() = default;
  virtual NetNode* LinkNode() = 0;
  // No request, not closed, not closing and not in the middle of its login.
  virtual bool IsIdleForRequest() = 0;
  virtual bool IsLoggedIn() = 0;
  virtual bool HasRequest() = 0;
  // The control connection can carry nothing more.
  virtual bool IsAtEnd() = 0;
  // The folder the server is in, as the escaped URL path that led there.
  virtual std::string_view CurrentDirectory() = 0;
  // 0 when the link cannot take the request.
  virtual int AssignRequest(FtpRequestNode* request, bool was_idle) = 0;
};

// Makes the control link of a new login over the connection, with the
// entry's recorded words; null when it cannot (the connection is then
// deleted). The link's node owns the connection.
using FtpLinkMaker = FtpEntryLink* (*)(FtpServerEntry* entry, Own<NetConnection> connection);
void SetFtpLinkMaker(FtpLinkMaker maker) noexcept;

// What the control links record about a server.
inline constexpr uint32_t FTP_SERVER_NO_SIZE = 0x1;
inline constexpr uint32_t FTP_SERVER_NO_MODE_B = 0x2;
inline constexpr uint32_t FTP_SERVER_NO_MDTM = 0x4;
inline constexpr uint32_t FTP_SERVER_SEGMENT_WALKING = 0x8;
inline constexpr uint32_t FTP_SERVER_WARFTPD = 0x10;
inline constexpr uint32_t FTP_SERVER_REST_PROBED = 0x20;
inline constexpr uint32_t FTP_SERVER_REST_SUPPORTED = 0x40;
inline constexpr uint32_t FTP_SERVER_BARE_CWD_REFUSED = 0x80;
inline constexpr uint32_t FTP_SERVER_EPSV_UNUSABLE = 0x100;
inline constexpr uint32_t FTP_SERVER_EPSV_DECIDED = 0x200;

// One control link of an entry and the user it logged in as. Deleting the
// item stops the link and destroys it once idle.
class FtpConnectionItem final : public ServerConnectionItem {
 public:
  FtpConnectionItem(FtpEntryLink* link, ByteString user) noexcept;
  ~FtpConnectionItem() override;

  bool IsIdle() override { return link_->IsIdleForRequest(); }
  bool IsUsable() override { return link_->IsLoggedIn(); }
  bool HasId(uint32_t id) override;
  bool IsNotInCall() override;
  uint32_t ConnectionId() override { return id_; }

  FtpEntryLink* Link() const noexcept { return link_; }
  const ByteString& User() const noexcept { return user_; }

 private:
  FtpEntryLink* link_;
  ByteString user_;
  uint32_t id_;
};

class FtpServerEntry final : public ServerEntry {
 public:
  static constexpr uint16_t DEFAULT_PORT = 21;

  // The entry of the host and port (0 is 21); with create a new one is
  // appended when none is found. *out is null when there is none;
  // STATUS_NO_MEMORY (recorded) when it could not be made.
  static Status FindOrCreate(FtpServerEntryList* list, UrlHost* host, uint16_t port, bool create,
                             FtpServerEntry** out);

  FtpServerEntry(FtpServerEntryList* list, UrlHost* host, uint16_t port) noexcept;
  ~FtpServerEntry() override;

  bool KeepWhenEmpty() override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  // Gives the request a link or leaves it waiting: 1 when under way or
  // waiting, 0 on failure.
  int Dispatch(FtpRequestNode* request);
  // Off the queue; a link that served it is told and its item deleted.
  void DetachRequest(FtpRequestNode* request);
  // The waiting request an idle link serves next: the first under the
  // link's current folder, else the first waiting one; null for none.
  FtpRequestNode* NextRequestFor(FtpEntryLink* link);

  // How many control links the server may have.
  int32_t ConnectionLimit() const noexcept;

  uint32_t Words() const noexcept { return words_; }
  void SetWords(uint32_t words, bool on) noexcept { words_ = on ? words_ | words : words_ & ~words; }
  bool FullConnectionLimit() const noexcept { return full_connection_limit_; }
  void SetFullConnectionLimit(bool full) noexcept { full_connection_limit_ = full; }
  // Requests that were set up here keep the entry while empty.
  void Hold() noexcept { ++holds_; }
  void Unhold() noexcept { --holds_; }

 private:
  FtpConnectionItem* NewConnection(FtpRequestNode* request);
  bool IsDead(FtpConnectionItem* item);

  FtpServerEntryList* list_;
  uint32_t words_ = 0;
  bool full_connection_limit_ = false;
  int32_t holds_ = 0;
};

// The FTP entries; also what the connection layer asks for room.
class FtpServerEntryList final : public ServerEntryList, public NetIdleCloser {
 public:
  // The router is not owned. The first list made while no other is
  // installed becomes the connection layer's FTP idle closer, until it goes.
  explicit FtpServerEntryList(MessageRouter* router) noexcept;
  ~FtpServerEntryList();

  bool CloseIdleConnection() override { return CloseOneIdleConnection(false, nullptr); }

  MessageRouter* Router() const noexcept { return router_; }

 private:
  MessageRouter* router_;
};
