// The parser of multipart HTTP bodies: boundary lines split the body, each
// part's header block names its type, and its transfer encoding
// (quoted-printable, base64) is undone before its data is stored.
#pragma once

#include <string_view>

#include "core/base/records/byte_array.h"
#include "core/base/strings/byte_string.h"
#include "core/net/loaders/multipart_content.h"
#include "core/url/resource/url_part_store.h"

inline constexpr int TRANSFER_7BIT = 2;
inline constexpr int TRANSFER_8BIT = 3;
inline constexpr int TRANSFER_BINARY = 4;
inline constexpr int TRANSFER_QUOTED_PRINTABLE = 5;
inline constexpr int TRANSFER_BASE64 = 6;
inline constexpr int TRANSFER_UUENCODE = 7;
// The code of a Content-Transfer-Encoding word (any case); 0 for none known.
int TransferEncodingCode(std::string_view word) noexcept;

class HttpMultipartContent final : public MultipartContent {
 public:
  // The boundary is the "boundary" parameter of the response's
  // Content-Type, else the default (empty: taken from the first "--" line).
  static Own<HttpMultipartContent> Make(UrlRecord* record, MultipartEvents* events, int code,
                                        std::string_view content_type, std::string_view default_boundary);
  HttpMultipartContent(UrlRecord* record, MultipartEvents* events, int code) noexcept
      : MultipartContent(record, events, code) {}

  std::string_view Boundary() const noexcept {
    return std::string_view(boundary_.CStr() ? boundary_.CStr() : "", static_cast<size_t>(boundary_.Length()));
  }

  // Parsing starts again at the preamble; the boundary stays.
  void Reset() noexcept override;

 protected:
  void ParseRaw(bool ended) override;

 private:
  enum State { PREAMBLE = 0, HEADERS = 2, DATA = 4, EPILOGUE = 8 };
  // Whether the line is a boundary line; *closing for the closing form.
  bool IsBoundaryLine(std::string_view line, bool* closing);
  void StartPartFromHeaders();
  void EndPart();
  void WriteData(const uint8_t* bytes, size_t length, bool line_content);
  void WriteDecoded(const uint8_t* bytes, size_t length);

  ByteString boundary_;
  State state_ = PREAMBLE;
  SecureByteArray headers_;
  int encoding_ = TRANSFER_BINARY;
  // The line end after the last data line waits in the raw data: the line
  // end before a boundary belongs to the boundary.
  bool line_end_kept_ = false;
  // The last line was taken before its end arrived.
  bool in_line_ = false;
  // The last quoted-printable line ended in a soft line break.
  bool soft_break_ = false;
  // An unfinished base64 group.
  char base64_carry_[4] = {};
  size_t base64_carried_ = 0;
};

// A multipart HTTP response as its URL's part store: the parser, reporting
// to the URL's resource, which owns the store.
class HttpPartStore final : public UrlPartStore {
 public:
  // Null when memory runs out.
  static Own<HttpPartStore> Make(UrlResource* resource, int code, std::string_view content_type,
                                 std::string_view default_boundary);
  explicit HttpPartStore(UrlResource* resource) noexcept : events_(resource) {}

  Status CreatePartReader(MessageRouter* handler, Own<UrlReader>* out) override {
    return content_->CreateReader(handler, out);
  }
  bool PartsWaiting() const noexcept override { return content_ && content_->QueuedParts() > 0; }
  HttpMultipartContent* Content() const noexcept { return content_.get(); }

 private:
  UrlMultipartEvents events_;
  Own<HttpMultipartContent> content_;
};
