// FtpControlLink: the control connection of one FTP login. It logs in,
// walks to the file or folder a request names, opens passive data links
// (EPSV, else PASV), starts RETR or LIST and then serves the next request
// its server entry has queued for the same user. What it learns the
// server cannot do goes back into the entry for later logins.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/net/ftp/ftp_commands.h"
#include "core/net/ftp/ftp_path_walk.h"
#include "core/net/ftp/ftp_reply.h"
#include "core/net/ftp/ftp_server_entry.h"
#include "core/net/net_node.h"

class FtpDataLink;
class FtpRequestNode;
class UrlHost;

// Makes the connection under a data link: to the control connection's
// server at the passive port. Null when it cannot be made.
using FtpDataConnectionMaker = Own<NetNode> (*)(MessageRouter* target, UrlHost* host, uint16_t port);
// Null restores the connection layer's own.
void SetFtpDataConnectionMaker(FtpDataConnectionMaker maker) noexcept;

class FtpControlLink final : public NetLayer, public FtpEntryLink {
 public:
  static constexpr uint32_t IDLE_CHECK_MS = 60000;
  static constexpr int32_t IDLE_CLOSE_SECONDS = 60;
  static constexpr uint32_t EPSV_CONNECT_MS = 10000;

  // The link over the control connection (owned). Listens for its idle
  // check; STATUS_NO_MEMORY.
  static Status Create(MessageRouter* target, NetNode* connection, Own<FtpControlLink>* out);
  // The maker the server entry uses.
  static FtpEntryLink* Make(FtpServerEntry* entry, Own<NetConnection> connection);

  FtpControlLink(MessageRouter* target, NetNode* connection) noexcept;
  ~FtpControlLink() override;

  // Keeps the entry and what it knows of the server.
  void SetServerEntry(FtpServerEntry* entry) noexcept;

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  Status AttachListener(MessageListener* listener, NetNode* requester) override;
  void OnSendReady() override {}
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void OnDataReady(MessageParam argument) override;
  void OnSideDataReady(MessageParam argument) override;
  void OnDisconnected(int first, int second) override;
  void Stop() override;
  int IsIdle(int first, int second) override;
  int IsClosed() override { return 0; }
  int IsConnected(int first, int second) override { return Sink() ? Sink()->IsConnected(first, second) : 0; }
  int AtEnd() override { return !Sink() || Sink()->AtEnd() ? 1 : 0; }

  // FtpEntryLink.
  NetNode* LinkNode() override { return this; }
  bool IsIdleForRequest() override;
  bool IsLoggedIn() override { return logged_in_ && reusable_; }
  bool HasRequest() override { return request_ != nullptr; }
  bool IsAtEnd() override { return !reusable_ || quitting_ || AtEnd() != 0; }
  std::string_view CurrentDirectory() override { return View(current_dir_); }
  int AssignRequest(FtpRequestNode* request, bool start) override;

  // Takes the entry's next request for this link, or quits when it may
  // not stay open.
  void NextRequest();

  FtpState State() const noexcept { return state_; }
  bool Reusable() const noexcept { return reusable_; }

 private:
  enum DataState { DATA_NONE = 0, DATA_CONNECTED = 1, DATA_CLOSED = 2, DATA_FAILED = 3, DATA_CONNECTING = 4 };
  static std::string_view View(const ByteString& text) noexcept {
    return {text.CStr(), static_cast<size_t>(text.Length())};
  }

  uint32_t Words() const noexcept;
  void SetWords(uint32_t words, bool on) noexcept;
  bool Has(uint32_t words) const noexcept { return (Words() & words) != 0; }
  bool Walking() const noexcept { return Has(FTP_SERVER_SEGMENT_WALKING) || walk_fallback_; }
  bool AtLastSegment() const noexcept { return walk_.Current() == FtpPathWalk::AT_LAST; }
  bool DirectoryRequest() const noexcept;

  void Send(int state);
  void Fail(int error);
  void Post11(int error);
  void PostToRequest(MessageId id, MessageParam second);
  void ReadReplies();
  void HandleReply(const FtpReply& reply);
  // The failure mapping of the reply; the state it chose is left in *next.
  void MapFailure(const FtpReply& reply, int* next);
  void ReportText(std::string_view text);
  void KeepText(const FtpReply& reply);
  void TakeModificationTime(const FtpReply& reply);
  void ReportError(bool chosen, int next);
  void DetachRequest();

  int DataStep() const noexcept;
  void Prepare(int goal);
  void PrepareData() { Prepare(DataStep()); }
  void SendData(int goal);
  int TransferCommand() const noexcept;
  int RetrCommand() const noexcept;
  void AfterLogin();
  void StepWalk();
  void StartFallback();
  void EndTransfer(bool listing);
  void OpenData(uint16_t port);
  bool PassiveAddressAllowed(const FtpPassiveAddress& address);
  void DropDataLink(DataState state);
  void Touch() noexcept;
  void IdleCheck();
  void HandleDataEnd(MessageId id, MessageParam second);
  void StartFromCurrentDirectory();
  bool WalkToLast();
  bool PortAllowed(uint16_t port);
  bool MayTakeNext() const noexcept { return !data_opened_ || transfer_done_; }

  FtpServerEntry* server_ = nullptr;
  FtpRequestNode* request_ = nullptr;
  FtpDataLink* data_link_ = nullptr;
  uint32_t data_wire_id_ = 0;  // the data link's connection
  DataState data_state_ = DATA_NONE;
  bool block_mode_ = false;
  int transfer_type_ = 0;
  FtpState state_ = FTP_IDLE;
  FtpReplyBuffer replies_;
  bool replies_cleared_ = false;
  int pending_error_ = 0;
  ByteString current_dir_;
  ByteString new_dir_;
  ByteString home_;
  bool home_known_ = false;
  FtpPathWalk walk_;
  bool data_reported_ = false;
  uint32_t words_ = 0;  // the entry's words while there is no entry
  bool walk_fallback_ = false;
  // The request's path was walked one folder at a time.
  bool walked_ = false;
  // LIST refused a folder's entry: it is fetched as a file.
  bool retr_segment_goal_ = false;
  bool greeted_ = false;
  bool logged_in_ = false;
  bool transfer_done_ = false;
  bool data_opened_ = false;
  bool reusable_ = true;
  bool quitting_ = false;
  int32_t last_activity_ = 0;
};
