// UrlFtpLoader: the loader of ftp URLs. It turns the URL into a request
// that a pooled control link serves, asks for credentials when the server
// refuses the login and restarts the same request with them, passes a
// file's bytes to the URL and writes a folder as the listing page.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_converter.h"
#include "core/net/ftp/ftp_request_node.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/loaders/ftp_listing_buffer.h"
#include "core/net/loaders/ftp_listing_line.h"
#include "core/net/loaders/loader_contract.h"

class DirectoryListingPage;
class FtpServerEntryList;
class UrlHost;

// Where loaders find the FTP server entries of the running core; the
// composition installs it. Null (or a source giving null) makes no loader.
using FtpLoaderServerSource = FtpServerEntryList* (*)();
void SetFtpLoaderServerSource(FtpLoaderServerSource source) noexcept;

// "Network Buffer Size" when unset: the listing buffer's kilobytes.
inline constexpr size_t FTP_LISTING_BUFFER_KB_DEFAULT = 8;

class UrlFtpLoader final : public NetUrlLoader {
 public:
  static constexpr uint32_t SLICE_WAIT_MS = 100;
  // Flag word bits.
  static constexpr uint32_t LISTING_WRITTEN = 0x01;
  static constexpr uint32_t TRANSFER_ENDED = 0x02;
  static constexpr uint32_t WAITING_FOR_CREDENTIALS = 0x04;
  static constexpr uint32_t CREDENTIALS_APPLIED = 0x08;
  static constexpr uint32_t DIRECTORY_LISTING = 0x10;

  UrlFtpLoader(UrlRecord* record, FtpServerEntryList* servers) noexcept;
  ~UrlFtpLoader() override;

  // The maker the composition puts in the loader table for ftp URLs.
  static Own<UrlLoader> Make(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);

  // 1 (the request's start result) when under way, 0 when it could not start.
  int Load() override;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  // A file's bytes; always 0 for a listing, which reaches the URL as its page.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override;
  size_t ReadRaw(uint8_t* buffer, size_t size) override { return NetUrlLoader::ReadRaw(buffer, size); }
  void ReportProgress(int kind, int value, const char* text, void* answer) override;
  using NetUrlLoader::ReportProgress;
  void Stop(bool abort) override;
  using NetUrlLoader::Stop;
  void ApplyCredentials(UrlAuthElement* element) override { ApplyAuthElement(element); }
  bool IsWaitingForCredentials(const UrlAuthElement* element, bool proxy) override {
    return UsesAuthElement(element, proxy);
  }

  // The user's (or a stored) element: its user and password go to the
  // request, which starts again.
  void ApplyAuthElement(UrlAuthElement* element);
  // True while the load waits for server credentials.
  bool UsesAuthElement(const UrlAuthElement* element, bool proxy) const;

  // One listing line into an entry, its name decoded with the decoder (its
  // bytes kept as characters without one); *taken is false for a line that
  // is no entry or names nothing. STATUS_NO_MEMORY.
  static Status ParseListingLine(std::string_view line, const FtpListingClock& now, CharsetDecoder* decoder,
                                 FileListEntry* out, bool* taken);

  uint32_t Flags() const noexcept { return flags_; }
  FtpRequestNode* Request() const noexcept { return request_.get(); }

 private:
  // The start; raises.
  int Start();
  // The URL's credentials, or a stored element's, into user and password;
  // false when the load ended.
  bool TakeCredentials(UrlHost* host, uint16_t port, ByteString* user, ByteString* password);
  void DataBegins(bool listing);
  void DataBeginsOrRaise(bool listing);
  // The size, time and restart a file's answer brought.
  void KeepTransferFacts(UrlResource* resource);
  void FailStep(int error);
  void FinishStep();
  void ReportRequestStarts();
  void DetachRequest() noexcept;
  void ChooseNamesDecoder(const uint8_t* bytes, size_t length);
  uint32_t ReadListing();
  void ParseLines(bool at_end);
  // Writes the page's start or the next slice of rows; finishes the page
  // and the load once the rows are written.
  void WriteListingSlice();
  void FreeListing() noexcept;

  FtpServerEntryList* servers_;
  Own<FtpRequestNode> request_;
  uint32_t flags_ = 0;
  // What the request is set up with, for a start with new credentials.
  UrlHost* host_ = nullptr;
  uint16_t port_ = 0;
  ByteString path_;
  int transfer_type_ = FTP_TRANSFER_NOT_GIVEN;
  bool data_begun_ = false;
  bool user_named_ = false;

  std::vector<FileListEntry> entries_;
  size_t next_row_ = 0;
  FtpListingBuffer listing_;
  ByteString welcome_;
  Own<CharsetDecoder> names_decoder_;
  bool decoder_chosen_ = false;
  Own<DirectoryListingPage> page_;
};
