// The stored data of one URL load: the bytes as they arrive, what they are
// (content code, MIME type, Content-Encoding) and whether they are complete.
// Readers read it at their own positions; it keeps nothing of theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_ids.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/file/core_file.h"
#include "core/url/resource/url_handle.h"

class MessageRouter;
class UrlReader;
class UrlRecord;
class Window;

class CacheContent {
 public:
  enum class Kind { MEMORY, LOCAL_FILE };

  // The record is not owned; it outlives its content.
  explicit CacheContent(UrlRecord* record) noexcept : record_(record) {}
  CacheContent(const CacheContent&) = delete;
  CacheContent& operator=(const CacheContent&) = delete;
  ~CacheContent();

  // Makes the content a view of a local file, finished at once: readers
  // read the file where it lies. Failures of opening the file pass up.
  Status ConstructLocalFile(const uni_char* path);
  Kind GetKind() const noexcept { return kind_; }

  // Appends; STATUS_NOT_ALLOWED once finished or for a local file. Past
  // the memory limit of its kind ("Document" or "Figure" kilobytes of the
  // cache settings) the bytes move to a file of the cache folder, which
  // goes with the content. A content that may not have a file (a secure
  // page the disk may not keep, or a folder that cannot take one) streams
  // instead: past the limit, the bytes every reader has taken are dropped.
  Status Write(const uint8_t* data, size_t size);
  // False once streaming dropped bytes: the content can no longer be read
  // from its start, kept or copied, and the URL must be fetched again.
  bool IsWhole() const noexcept { return dropped_ == 0; }
  // Asked by the puller (a loader's id) before each read: true while the
  // readers of a streaming content have a limit's worth yet to take, and
  // the read waits; the first reader to take enough posts
  // MSG_NODE_DATA_READY for the puller on the main router. Without readers
  // nothing waits.
  bool HoldBack(MessageParam puller) noexcept;
  // The bytes held in memory: once moved to a file, only the appended bytes
  // not yet written to it (under SPILL_BLOCK; none once finished).
  uint64_t MemoryHeld() const noexcept { return bytes_.Length() + block_used_; }
  // Appends to the file are gathered into writes of this size: large
  // writes let the file system hold the body in large pages, cheaper to
  // fill and to drop when the file goes.
  static constexpr size_t SPILL_BLOCK = 256 * 1024;
  bool IsSpilled() const noexcept { return spill_ != nullptr; }
  // The memory limit in bytes for a content code; never under 64 KB.
  static uint64_t MemoryLimit(int content_code) noexcept;
  // The gathered bytes go to the file; kept in memory when they cannot.
  void Finish() noexcept;
  bool IsFinished() const noexcept { return finished_; }
  // Drops the bytes (wiped) and starts over unfinished; the description stays.
  void Empty() noexcept;
  bool IsEmpty() const noexcept { return Size() == 0; }

  // The end of the bytes held now (bytes streaming dropped count), and the
  // bytes ever written (Empty does not lower it).
  // Brings what Size() reads into the processor's cache ahead of the read.
  void PrefetchSize() const noexcept {
    const char* line = reinterpret_cast<const char*>(this);
    const char* end = reinterpret_cast<const char*>(&bytes_ + 1);
    for (; line < end; line += 64) __builtin_prefetch(line);
    __builtin_prefetch(end - 1);
  }
  uint64_t Size() const noexcept {
    return kind_ == Kind::LOCAL_FILE || spill_ ? file_size_ : dropped_ + bytes_.Length();
  }
  uint64_t BytesWritten() const noexcept { return written_; }
  // Copies up to room bytes from the offset; answers the count (0 at the end,
  // before the bytes streaming kept, or when the file cannot be read).
  size_t CopyAt(uint64_t offset, uint8_t* out, size_t room) const;

  // Writes the bytes held into the file (replacing it). A local file given
  // its own path is left as it is: opening it for writing would empty the
  // data being copied. File failures pass up; STATUS_NOT_ALLOWED when the
  // content is not whole.
  Status CopyToFile(const uni_char* path) const;

  int ContentCode() const noexcept { return content_code_; }
  void SetContentCode(int code) noexcept { content_code_ = code; }
  const ByteString& MimeType() const noexcept { return mime_type_; }
  Status SetMimeType(std::string_view type) { return mime_type_.Set(type.data(), type.size()); }
  const ByteString& ContentEncoding() const noexcept { return content_encoding_; }
  Status SetContentEncoding(std::string_view value) { return content_encoding_.Set(value.data(), value.size()); }

  // A new reader over the content with its decoders set up; with
  // decode_encoding also the decoders of the stored Content-Encoding.
  // STATUS_NO_MEMORY, or a decoder set-up failure; STATUS_NOT_ALLOWED when
  // the content is not whole; *out empty then.
  Status CreateReader(MessageRouter* listener, bool no_decoders, bool decode_encoding, Window* window, int content_code,
                      int charset_id, Own<UrlReader>* out);
  // The reader at the bottom of a decoding reader: raw, same handler.
  Own<UrlReader> CreateSourceReader(MessageRouter* handler);
  // Readers alive over the content; it must not be dropped while any is.
  int32_t Readers() const noexcept { return readers_.Count(); }
  // The oldest reader with that handler, or null.
  UrlReader* FindReader(const MessageRouter* handler) const noexcept;

  // Body parts of a MIME message numbered so far.
  int32_t PartCount() const noexcept { return part_count_; }
  // Keeps a URL made for a part of the message (once; again only updates
  // the displayed flag); with count the part counter goes up by one.
  Status AddPartUrl(const UrlHandle& url, bool displayed, uintptr_t spare, bool count);
  // The part URL's entry, or false when it is not kept.
  bool FindPartUrl(const UrlHandle& url, bool* displayed, uintptr_t* spare) const;

  UrlRecord* Record() const noexcept { return record_; }

 private:
  friend class UrlReader;
  struct PartUrl : ListItem {
    UrlHandle url;
    uintptr_t spare = 0;
    bool displayed = false;
  };
  PartUrl* FindPart(const UrlHandle& url) const;
  // Moves the bytes held into a new spill file; false when none is made.
  bool Spill();
  void DropSpill() noexcept;
  // Writes the gathered bytes after the file's written part.
  Status WriteBlock();
  Status WriteToFile(const uint8_t* data, size_t size);
  // Drops the held bytes that every reader has taken; nothing without readers.
  void DropTaken() noexcept;
  // The least end any reader has taken; UINT64_MAX without readers.
  uint64_t LeastTaken() const noexcept;
  // The held bytes some reader has yet to take; 0 without readers.
  uint64_t Untaken() const noexcept;
  // A reader took bytes or went: a held-back puller may read again.
  void ReaderMoved() noexcept;

  UrlRecord* record_;
  // What Size() reads comes first, close together: a page's inline loads
  // ask thousands of contents their size in a row, each read a cache miss.
  Kind kind_ = Kind::MEMORY;
  // Read with the size on every look at the data: kept beside it.
  int content_code_ = 38;
  // The bytes streaming dropped before those held in bytes_.
  uint64_t dropped_ = 0;
  // The local file, or the spill file; file_size_ is the bytes in either.
  uint64_t file_size_ = 0;
  Own<CoreFile> spill_;
  ByteArray bytes_;
  bool finished_ = false;
  // The loader whose read waits for the readers; 0 for none.
  MessageParam held_puller_ = 0;
  Own<CoreFile> file_;
  // Bytes appended to a spill file gather here; file_size_ counts them.
  Own<uint8_t[]> block_;
  size_t block_used_ = 0;
  uint64_t written_ = 0;
  ByteString mime_type_;
  ByteString content_encoding_;
  ListHead part_urls_;
  int32_t part_count_ = 0;
  ListHead readers_;
  bool spill_refused_ = false;
  // Where the spill file's position stands; UINT64_MAX when not known.
  mutable uint64_t spill_position_ = UINT64_MAX;
};
