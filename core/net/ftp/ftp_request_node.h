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

  // A resume asks for the file from the offset on (0 asks for none), when
  // the file still has the modification time the held bytes came with.
  void SetResume(uint64_t offset) noexcept {
    resume_offset_ = offset;
    resumes_ = offset != 0;
  }
  bool Resumes() const noexcept { return resumes_; }
  void CancelResume() noexcept { resumes_ = false; }
  uint64_t ResumeOffset() const noexcept { return resume_offset_; }
  // The server said it restarts at the offset.
  bool RestAccepted() const noexcept { return rest_accepted_; }
  void SetRestAccepted(bool accepted) noexcept { rest_accepted_ = accepted; }
  // The MDTM text: the stored one before a resume, then the server's.
  ByteString& ModificationTime() noexcept { return modification_time_; }
  // From SIZE; 0 while unknown.
  uint64_t FileSize() const noexcept { return file_size_; }
  void SetFileSize(uint64_t size) noexcept { file_size_ = size; }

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
  bool resumes_ = false;
  bool rest_accepted_ = false;
  uint64_t resume_offset_ = 0;
  uint64_t file_size_ = 0;
  ByteString modification_time_;
};
