// Showing a stored MIME message: its header block makes the top-level part
// reader of the MIME layer, which then takes the rest of the data and
// writes the message's display (its parts become URLs of their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/status.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_handle.h"

// The top-level part of a message as the URL layer drives it.
class MimeMessagePart {
 public:
  virtual ~MimeMessagePart() = default;
  // The bytes after the header block, as they arrive.
  virtual Status Feed(const uint8_t* data, size_t size) = 0;
  // The data is complete.
  virtual Status Finish() = 0;
  // Writes what can be shown of the message so far.
  virtual Status Display() = 0;
};

// What the parts of one message inherit.
struct MimeMessageSettings {
  // The type of the part URLs: news, secure news or attachment parts.
  int part_url_type = 0;
  // Integer attribute 18 of the part URLs.
  int storage_kind = 1;
  bool secure = false;
  bool prefer_plain_text = true;

  // By the message URL: its type, storage kind and security level.
  static MimeMessageSettings ForMessage(const UrlHandle& message);
};

// Makes the top-level part from the header block (the header lines with
// their line breaks, without the empty line). The MIME layer installs it;
// without it no message is shown in parts.
using MimeMessagePartMaker = Status (*)(std::string_view header_block, const MimeMessageSettings& settings,
                                        const UrlHandle& message, Own<MimeMessagePart>* out);
void SetMimeMessagePartMaker(MimeMessagePartMaker maker) noexcept;
bool HasMimeMessagePartMaker() noexcept;

class MimeMessageProcess {
 public:
  MimeMessageProcess(const UrlHandle& message, const MimeMessageSettings& settings) noexcept
      : message_(message), settings_(settings) {}
  MimeMessageProcess(const MimeMessageProcess&) = delete;
  MimeMessageProcess& operator=(const MimeMessageProcess&) = delete;

  // Takes the message's next bytes: the header block is gathered up to its
  // empty line, then the part is made and everything after goes to it.
  // STATUS_OUT_OF_RANGE for a header block over the header limit (named on
  // the console); STATUS_NOT_SUPPORTED without a part maker; the part's
  // failures pass up. After a failure further data is refused with it.
  Status Feed(const uint8_t* data, size_t size);
  // The end of the data: a message that never ended its header block is
  // all header. The part finishes and is shown a last time.
  Status Finish();
  bool HasPart() const noexcept { return part_ != nullptr; }

 private:
  // The offset of the empty line ending the header block and the length of
  // its line break; false while it is not there yet.
  bool FindHeaderEnd(size_t* end, size_t* line_break);
  Status MakePart(size_t header_length);
  Status Fail(Status status);

  UrlHandle message_;
  MimeMessageSettings settings_;
  ByteArray header_;
  // Where the search for the empty line goes on.
  size_t scan_from_ = 0;
  Own<MimeMessagePart> part_;
  Status failed_ = STATUS_OK;
  bool finished_ = false;
};

// The MIME decoding cache object: a message's stored bytes kept aside and
// fed to its process as they come. What the MIME layer writes into the
// message URL meanwhile (its display) is the URL's data. The process, which
// holds the message URL, goes once the message is done, so the URL's own
// resource does not keep its record alive.
class MimeDecodingContent {
 public:
  MimeDecodingContent() noexcept = default;
  MimeDecodingContent(const MimeDecodingContent&) = delete;
  MimeDecodingContent& operator=(const MimeDecodingContent&) = delete;

  // The process for the message: STATUS_NO_MEMORY.
  Status Begin(const UrlHandle& message);
  // The message's bytes; the load writes on into it.
  void SetRaw(Own<CacheContent> raw) noexcept { raw_ = std::move(raw); }
  Own<CacheContent> TakeRaw() noexcept { return std::move(raw_); }
  CacheContent* Raw() const noexcept { return raw_.get(); }
  // Feeds the bytes the raw content holds beyond those fed; once it is
  // finished and all is fed the process finishes. The process's failures
  // pass up, and end it: nothing more is fed.
  Status CatchUp();
  // The raw content will get no more bytes.
  Status Finish();
  bool IsDone() const noexcept { return !process_; }

 private:
  Status End(Status status) noexcept;

  Own<CacheContent> raw_;
  Own<MimeMessageProcess> process_;
  uint64_t fed_ = 0;
};
