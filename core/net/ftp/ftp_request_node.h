// FtpRequestNode: one ftp: URL's work, queued at its server entry until a
// control link serves it, and driven by the loader like any child node.
// The password is wiped whenever it is replaced or freed.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/net/net_node.h"
#include "core/net/server_entry.h"

class FtpEntryLink;
class FtpServerEntry;
class FtpServerEntryList;
class UrlHost;

// Transfer types of a request (";type=" of the URL).
inline constexpr int FTP_TRANSFER_NOT_GIVEN = 0;
inline constexpr int FTP_TRANSFER_ASCII = 1;
inline constexpr int FTP_TRANSFER_IMAGE = 2;
inline constexpr int FTP_TRANSFER_DIRECTORY = 3;

// Progress kind of a request waiting for its server.
inline constexpr int FTP_PROGRESS_WAITING_FOR_SERVER = 26;

class FtpRequestNode final : public NetNode, public ServerWaitingRequest {
 public:
  // The list is not owned and holds the entry the request is set up for.
  FtpRequestNode(NetNode* parent, MessageRouter* target, FtpServerEntryList* servers) noexcept;
  ~FtpRequestNode() override;

  // Finds or makes the entry of the host and port (0 is 21) and keeps it;
  // stores the texts and the type. STATUS_ERROR when there is no entry.
  Status Setup(UrlHost* host, uint16_t port, const char* path, const char* user, const char* password, int type);
  // Replaces both (the user answered a login request).
  Status SetCredentials(const char* user, const char* password);
  // The server's text the link kept for the loader.
  Status CopyText(ByteString* out) const;
  // The link sets the text it keeps for the loader.
  ByteString& Text() noexcept { return text_; }
  // Clears the words a link keeps in the request, for a fresh start.
  void Reset() noexcept;

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  Status AttachListener(MessageListener* listener, NetNode* requester) override;
  int Load() override;
  int OnConnected() override { return 1; }
  void SendBytes(Own<uint8_t[]> /*buffer*/, uint32_t /*length*/) override {}
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  void OnDisconnected(int first, int second) override;
  void Close(int /*argument*/) override {}
  int IsConnected(int /*first*/, int /*second*/) override { return link_ ? 1 : 0; }
  int AtEnd() override { return link_ ? 0 : 1; }
  void Stop() override;
  void SetNoRetry(int /*flag*/, int /*argument*/) override {}
  int IsClosed() override { return 0; }

  NetNode* RequestNode() override { return this; }

  FtpServerEntry* Entry() const noexcept { return entry_; }
  FtpEntryLink* Link() const noexcept { return link_; }
  // Set by the link that takes the request, cleared when it lets it go.
  void SetLink(FtpEntryLink* link) noexcept { link_ = link; }
  // The entry is going away before the request.
  void LoseEntry() noexcept {
    entry_ = nullptr;
    link_ = nullptr;
  }
  const ByteString& Path() const noexcept { return path_; }
  const ByteString& User() const noexcept { return user_; }
  const ByteString& Password() const noexcept { return password_; }
  int TransferType() const noexcept { return type_; }
  uint32_t AuthId() const noexcept { return auth_id_; }
  void SetAuthId(uint32_t id) noexcept { auth_id_ = id; }
  uint32_t AddressKind() const noexcept { return address_kind_; }
  void SetAddressKind(uint32_t kind) noexcept { address_kind_ = kind; }
  // The words the link keeps in the request while serving it.
  uint32_t& LinkWords() noexcept { return link_words_; }
  uint32_t& TransferWords() noexcept { return transfer_words_; }

 private:
  void DetachFromEntry();
  void ReleaseEntry() noexcept;
  void FreePassword() noexcept;

  FtpServerEntryList* servers_;
  FtpEntryLink* link_ = nullptr;
  FtpServerEntry* entry_ = nullptr;
  ByteString path_;
  ByteString user_;
  ByteString password_;
  int type_ = FTP_TRANSFER_NOT_GIVEN;
  uint32_t auth_id_ = 0;
  ByteString text_;
  uint32_t address_kind_ = 0;
  uint32_t link_words_ = 0;
  uint32_t transfer_words_ = 0;
};
