// file: URLs: a file is handed to the URL as a view of the file and loaded
// before the call returns; a folder becomes an HTML listing that its
// loader writes in slices, one per data pull.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/url/pages/directory_listing_page.h"
#include "core/url/resource/url_loader.h"

class UrlResource;

inline constexpr int FILE_LIST_FOLDER = 1;
// Rows a listing slice writes at most, so the core's run slice stays short.
inline constexpr size_t LISTING_ROWS_PER_SLICE = 161;

struct FileListEntry {
  bool written = false;
  int kind = 0;  // FILE_LIST_FOLDER or a file
  int64_t modified = 0;  // seconds since 1970
  int64_t size = 0;
  UniString name;
  // The name as the server sent it, when that is not its UTF-8: the link
  // must name those bytes for the server to find the file.
  ByteString name_bytes;
  uintptr_t spare = 0;
};

// Sends the headers and data messages, then lets the URL's listeners go.
void CompleteUrlLoad(UrlResource* resource);
void DetachUrlListeners(UrlResource* resource);
// An id for a loader of the core's own, unique among the network nodes'.
MessageParam NewLoaderNodeId() noexcept;

class UrlFileLoader final : public UrlLoader {
 public:
  UrlFileLoader(UrlRecord* record, Own<uni_char[]> folder) noexcept;
  ~UrlFileLoader() override;

  // Loads a file: URL. A file (or a failure) is complete on return and
  // gives no loader; a folder gives the loader that lists it.
  static Own<UrlLoader> LoadFile(UrlResource* resource, bool sniff_now);
  // The maker the URL layer's loader table holds for file: URLs.
  static Own<UrlLoader> Make(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);

  MessageParam NodeId() const noexcept override { return id_; }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  int Load() override;
  // Writes the next slice into the URL itself: always 0 bytes.
  size_t ReadRaw(uint8_t* buffer, size_t size) override;
  void DestroyWhenIdle(Own<UrlLoader> self) override { self.reset(); }
  void Stop(bool abort) override;

  // Writes up to LISTING_ROWS_PER_SLICE unwritten entries from the first
  // unwritten one on; *done when none is left. For a file: URL names are
  // escaped as their UTF-8 bytes.
  static Status WriteRows(DirectoryListingPage* page, std::vector<FileListEntry>* entries, size_t* next,
                          bool utf8_bytes, bool* done);
  // Reads the folder (a last part with "*" is a pattern) into the entries,
  // folders first, then by name without case.
  static Status ReadFolder(const uni_char* path, std::vector<FileListEntry>* entries);
  // Folders first, then by name without case.
  static void SortFileListEntries(std::vector<FileListEntry>* entries) noexcept;

 private:
  void PostToSelf(MessageId id);

  MessageParam id_;
  Own<uni_char[]> folder_;
  std::vector<FileListEntry> entries_;
  size_t next_ = 0;
  Own<DirectoryListingPage> page_;
  bool page_started_ = false;
};
