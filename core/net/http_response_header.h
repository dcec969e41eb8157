// Reading the head of an HTTP response: the header block collected from
// the stream in one growing buffer (capped), the start check, the status
// line and the Content-Range value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"

// Whether the bytes begin an HTTP response: after leading CR and LF bytes,
// at least 5 bytes that start with "HTTP" in any case.
bool CheckHttpStart(const char* bytes, size_t length) noexcept;

class HttpHeaderCollector {
 public:
  static constexpr size_t LIMIT = 65536;

  enum class Result { kMore, kComplete, kTooLong, kNoMemory };

  HttpHeaderCollector() noexcept = default;
  HttpHeaderCollector(const HttpHeaderCollector&) = delete;
  HttpHeaderCollector& operator=(const HttpHeaderCollector&) = delete;
  ~HttpHeaderCollector() { Clear(); }

  // Takes the header's share of the input: *consumed bytes (the rest
  // belongs to the body or the next response). at_end: the connection
  // ended, so the header ends with the input.
  Result Add(const char* input, size_t length, bool at_end, size_t* consumed) noexcept;

  std::string_view Text() const noexcept { return {buffer_.get(), size_}; }
  bool IsEmpty() const noexcept { return size_ == 0; }
  // Wipes and frees the text.
  void Clear() noexcept;

 private:
  bool Append(const char* bytes, size_t length) noexcept;

  Own<char[]> buffer_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// The status line as read: whether "HTTP/" carried a version, the version,
// the status code (0 without one), the reason phrase and where the header
// fields start.
struct HttpStatusLine {
  bool version_missing = false;  // "HTTP" and a blank: HTTP/1.0
  bool version_read = false;
  int32_t major = 0;
  int32_t minor = 0;
  int32_t status = 0;
  std::string_view reason;
  size_t fields_start = 0;
};
HttpStatusLine ParseHttpStatusLine(std::string_view text) noexcept;

// Content-Range "bytes first-last/total": the fields read in order (0 to
// 3) as texts; total may be "*" or hold "*".
struct HttpContentRangeText {
  int fields = 0;
  std::string_view first, last, total;
};
// Empty when the value does not begin with "bytes " (any case).
HttpContentRangeText ScanContentRange(std::string_view value) noexcept;

// A decimal number of up to 64 bits, nothing else; false otherwise.
bool ParseDecimal64(std::string_view text, uint64_t* out) noexcept;

// What a response's "Server" header (null when there is none) says about
// the server, checked once per link.
struct HttpServerQuirks {
  bool header_seen = false;         // a "Server" value was given
  bool pipelining = false;          // requests may be pipelined
  bool one_per_connection = false;  // the link closes after its request
  int32_t iis_version = -1;         // the number after "IIS/", -1 without
};
HttpServerQuirks CheckServerQuirks(const std::string_view* server, bool plain_via_proxy, bool http11) noexcept;

class NameValueList;

// The body length a response's "Content-Length" headers give.
enum class HttpLengthResult {
  kNone,        // no header, or only empty ones
  kKnown,       // *length holds it
  kUnreadable,  // length 0 and not known
  kConflict,    // two values that disagree: a framing error
};
HttpLengthResult ReadContentLength(const NameValueList& headers, uint64_t* length) noexcept;

// What a 206's Content-Range fields mean for the response: a range that
// fails its check makes the request go again without a range; a total
// (the last byte plus 1 for "*") becomes the response length.
struct HttpRangeVerdict {
  bool failed = false;
  bool has_total = false;
  uint64_t total = 0;
};
HttpRangeVerdict JudgeContentRange(const HttpContentRangeText& range, bool explicit_first, uint64_t requested_first,
                                   uint64_t response_length) noexcept;

// Transfer codings of a response, in the order given.
inline constexpr int HTTP_CODING_DEFLATE = 1;
inline constexpr int HTTP_CODING_GZIP = 2;
struct HttpTransferCodings {
  static constexpr int MAX_DECODERS = 8;
  bool chunked = false;  // "chunked" was the last token
  int decoders[MAX_DECODERS] = {};
  int decoder_count = 0;  // codings past MAX_DECODERS are not kept
};
// Tokens of "Transfer-Encoding" values, comma-separated, without case.
HttpTransferCodings ReadTransferCodings(std::string_view value) noexcept;

// The "max" parameter of a "Keep-Alive" value; -1 without one.
int32_t ReadKeepAliveMax(std::string_view value) noexcept;
