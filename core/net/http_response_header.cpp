/*
 * Collects the head of an HTTP response from reads of any size, then takes it and its header
 * values apart. HttpHeaderCollector holds the state: it gathers bytes over repeated Add calls
 * until a blank line ends the block. ParseHttpStatusLine splits such a text and tells where its
 * header fields start; the other functions work on single header values and keep nothing between
 * calls. ScanContentRange cuts a range into pieces of text that JudgeContentRange turns into
 * numbers and checks. The string views in the results point into the caller's text, so that text
 * must outlive them.
 */
#include "core/net/http_response_header.h"

#include <cstring>

#include "core/base/records/byte_array.h"
#include "core/net/http_chunked.h"
#include "core/url/headers/name_value_list.h"

namespace {

bool IsLineByte(char c) noexcept { return c == '\r' || c == '\n'; }
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only the text, so the start must be given in lower case or it can never match.
// EqualsNoCase inherits this rule.
bool StartsNoCase(std::string_view text, std::string_view start) noexcept {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i) {
    if (Lower(text[i]) != start[i]) return false;
  }
  return true;
}

// A run of the accepted bytes, at least one.
size_t ScanSet(std::string_view text, size_t at, bool star) noexcept {
  size_t i = at;
  while (i < text.size() && (IsDigit(text[i]) || (star && text[i] == '*'))) ++i;
  // Zero means no accepted byte stood here, which ScanContentRange takes as a missing field.
  return i - at;
}

}  // namespace

bool CheckHttpStart(const char* bytes, size_t length) noexcept {
  size_t i = 0;
  while (i < length && IsLineByte(bytes[i])) ++i;
  // Asks for one byte beyond the four letters: "\r\nHTTP/" passes, a bare "HTTP" does not.
  return length - i >= 5 && StartsNoCase(std::string_view(bytes + i, length - i), "http");
}

// Wipes the whole capacity before freeing, so no header text lingers in released memory. With the
// size back at zero, the next Add skips leading line ends again.
void HttpHeaderCollector::Clear() noexcept {
  if (buffer_) WipeBytes(buffer_.get(), capacity_);
  buffer_.reset();
  size_ = 0;
  capacity_ = 0;
}

bool HttpHeaderCollector::Append(const char* bytes, size_t length) noexcept {
  if (length == 0) return true;
  if (size_ + length > capacity_) {
    // Capacity starts at 1024 and doubles until the new bytes fit: 1000 bytes held and 1500 more
    // give 4096.
    size_t capacity = capacity_ ? capacity_ : 1024;
    while (capacity < size_ + length) capacity *= 2;
    Own<char[]> grown = MakeOwnArray<char>(capacity);
    // Nothing has changed yet, so after a failed allocation the text gathered so far is still
    // whole.
    if (!grown) return false;
    if (size_) std::memcpy(grown.get(), buffer_.get(), size_);
    // The old block is wiped only after its bytes were copied, and before the assignment below
    // frees it.
    if (buffer_) WipeBytes(buffer_.get(), capacity_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
  std::memcpy(buffer_.get() + size_, bytes, length);
  size_ += length;
  return true;
}

// Takes input up to and including the end of the header block and reports that count in consumed;
// what follows belongs to the caller. On kTooLong or kNoMemory consumed stays 0 and the collected
// text is unchanged.
HttpHeaderCollector::Result HttpHeaderCollector::Add(const char* input, size_t length, bool at_end,
                                                     size_t* consumed) noexcept {
  *consumed = 0;
  size_t skipped = 0;
  size_t end = 0;
  // An end can straddle the two buffers only if the last stored byte is itself a line byte, so
  // other cases skip the join.
  if (size_ > 0 && IsLineByte(buffer_[size_ - 1])) {
    // An end split between the text and this input (also after a short
    // text: the end must be found wherever the read was cut).
    char joined[6];
    // The longest mark has four bytes, so a split one has at most three on either side; hence the
    // six bytes of joined.
    const size_t from_text = size_ < 3 ? size_ : 3;
    std::memcpy(joined, buffer_.get() + size_ - from_text, from_text);
    const size_t from_input = length < 3 ? length : 3;
    std::memcpy(joined + from_text, input, from_input);
    const std::string_view join(joined, from_text + from_input);
    // The earliest end, as an uncut read would find it.
    for (std::string_view mark : {std::string_view("\n\n"), std::string_view("\r\n\r\n"), std::string_view("\n\r\n")}) {
      for (size_t at = join.find(mark); at != std::string_view::npos; at = join.find(mark, at + 1)) {
        // A mark lying wholly in the stored text is passed over; it has to take in at least one
        // new byte. With "\r\n\r" stored and "\n" arriving, the mark ends at 4 in the join, 3 came
        // from the text, so one input byte completes the block.
        if (at + mark.size() <= from_text) continue;
        const size_t found = at + mark.size() - from_text;
        if (end == 0 || found < end) end = found;
        break;
      }
    }
  } else if (size_ == 0) {
    while (skipped < length && IsLineByte(input[skipped])) ++skipped;
  }
  if (end == 0) {
    const size_t found = FindHttpBlockEnd(input + skipped, length - skipped, 0);
    if (found) end = skipped + found;
  }
  // When the input is at its end, remaining bytes count as a complete head even without a blank
  // line; input of nothing but skipped line ends does not.
  const bool complete = end > 0 || (at_end && length > skipped);
  if (end == 0) end = length;
  // Tested before Append, so the stored text never grows past LIMIT.
  if (size_ + (end - skipped) > LIMIT) return Result::kTooLong;
  if (!Append(input + skipped, end - skipped)) return Result::kNoMemory;
  *consumed = end;
  return complete ? Result::kComplete : Result::kMore;
}

HttpStatusLine ParseHttpStatusLine(std::string_view text) noexcept {
  HttpStatusLine line;
  // Accepts a line such as "HTTP 200 OK", which names no version; the status is still read from it
  // below.
  if (!StartsNoCase(text, "http/") && text.size() > 4 && StartsNoCase(text, "http") && IsBlank(text[4])) {
    line.version_missing = true;
  } else if (StartsNoCase(text, "http/")) {
    // "%d.%d": optional blanks and sign before each number.
    size_t i = 5;
    // Advances the shared position i, so the second call goes on where the first stopped. The
    // output is written only when at least one digit was read.
    auto read_number = [&](int32_t* out) {
      while (i < text.size() && IsBlank(text[i])) ++i;
      bool negative = false;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
      const size_t start = i;
      int64_t value = 0;
      while (i < text.size() && IsDigit(text[i])) {
        // Stops adding once the value reaches INT32_MAX, so the 64-bit sum cannot overflow however
        // long the digit run; the result is clamped afterwards.
        if (value < INT32_MAX) value = value * 10 + (text[i] - '0');
        ++i;
      }
      if (i == start) return false;
      if (value > INT32_MAX) value = INT32_MAX;
      *out = static_cast<int32_t>(negative ? -value : value);
      return true;
    };
    if (read_number(&line.major) && i < text.size() && text[i] == '.') {
      ++i;
      line.version_read = read_number(&line.minor);
    }
  }
  size_t line_end = 0;
  while (line_end < text.size() && !IsLineByte(text[line_end])) ++line_end;
  // The status is the first number that directly follows a space. In "HTTP/1.1 404 Not Found" that
  // is the space at 8, giving 404 and the reason "Not Found".
  for (size_t i = 0; i + 1 < line_end; ++i) {
    if (text[i] != ' ' || !IsDigit(text[i + 1])) continue;
    size_t j = i + 1;
    int64_t status = 0;
    while (j < line_end && IsDigit(text[j])) {
      if (status < INT32_MAX) status = status * 10 + (text[j] - '0');
      ++j;
    }
    line.status = static_cast<int32_t>(status > INT32_MAX ? INT32_MAX : status);
    // The reason is sought after three status digits; the clamp below keeps a short line such as
    // "HTTP/1.1 20" from reaching past its end.
    size_t reason = i + 1 + 3;
    if (reason > line_end) reason = line_end;
    while (reason < line_end && IsBlank(text[reason])) ++reason;
    size_t reason_end = line_end;
    while (reason_end > reason && IsBlank(text[reason_end - 1])) --reason_end;
    line.reason = text.substr(reason, reason_end - reason);
    break;
  }
  size_t fields = line_end;
  while (fields < text.size() && IsLineByte(text[fields])) ++fields;
  line.fields_start = fields;
  return line;
}

HttpContentRangeText ScanContentRange(std::string_view value) noexcept {
  HttpContentRangeText range;
  if (!StartsNoCase(value, "bytes ")) return range;
  // Starts on the blank that the prefix test has already matched, so further blanks are skipped by
  // the same loop.
  size_t i = 5;
  while (i < value.size() && (IsBlank(value[i]) || IsLineByte(value[i]))) ++i;
  size_t n = ScanSet(value, i, false);
  if (n == 0) return range;
  range.first = value.substr(i, n);
  range.fields = 1;
  i += n;
  if (i >= value.size() || value[i] != '-') return range;
  n = ScanSet(value, ++i, false);
  if (n == 0) return range;
  range.last = value.substr(i, n);
  range.fields = 2;
  i += n;
  if (i >= value.size() || value[i] != '/') return range;
  // Stars are let through for an unknown total. A mix such as "1*2" passes here too, but
  // ParseDecimal64 refuses it later.
  n = ScanSet(value, ++i, true);
  if (n == 0) return range;
  range.total = value.substr(i, n);
  range.fields = 3;
  return range;
}

bool ParseDecimal64(std::string_view text, uint64_t* out) noexcept {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Checks before multiplying, so the value never wraps: after 1844674407370955161 a digit 5
    // still fits and a 6 is refused. The output is left alone on failure.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;
  return true;
}

HttpServerQuirks CheckServerQuirks(const std::string_view* server, bool plain_via_proxy, bool http11) noexcept {
  HttpServerQuirks quirks;
  if (plain_via_proxy) {
    quirks.pipelining = true;
    return quirks;
  }
  // A null pointer means there was no Server header, and the HTTP version decides; an empty value
  // leaves the defaults.
  if (!server) {
    quirks.one_per_connection = !http11;
    return quirks;
  }
  if (server->empty()) return quirks;
  quirks.header_seen = true;
  const size_t iis = server->find("IIS/");
  if (iis != std::string_view::npos) {
    size_t i = iis + 4;
    int32_t version = 0;
    const size_t start = i;
    while (i < server->size() && IsDigit((*server)[i]) && version < 1000) version = version * 10 + ((*server)[i++] - '0');
    if (i > start) quirks.iis_version = version;
  }
  // "IIS/5.0" reads as 5 and loses pipelining, "IIS/10.0" reads as 10 and keeps it.
  const bool old_iis = quirks.iis_version >= 1 && quirks.iis_version <= 5;
  const bool xitami = iis == std::string_view::npos && server->find("xitami") != std::string_view::npos;
  quirks.one_per_connection = StartsNoCase(*server, "netscape");
  quirks.pipelining = !quirks.one_per_connection && !old_iis && !xitami;
  return quirks;
}

HttpLengthResult ReadContentLength(const NameValueList& headers, uint64_t* length) noexcept {
  *length = 0;
  HttpLengthResult result = HttpLengthResult::kNone;
  for (const NameValueItem* item = headers.FindByName("Content-Length"); item;
       item = headers.FindByName("Content-Length", NV_FIND_ANY, item)) {
    // A list in one header counts as that many headers: "5, 5" is 5, while
    // "5, 6" leaves the body's end in doubt, as two headers that differ do.
    std::string_view rest = item->Value();
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      std::string_view value = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
      while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
      if (value.empty()) continue;
      uint64_t read = 0;
      const bool readable = ParseDecimal64(value, &read);
      // The first non-empty value sets the result and each later one must be readable and equal to
      // it. An unreadable value followed by any other is a conflict, even if both have the same
      // text.
      if (result == HttpLengthResult::kNone) {
        result = readable ? HttpLengthResult::kKnown : HttpLengthResult::kUnreadable;
        if (readable) *length = read;
      } else if (!readable || result == HttpLengthResult::kUnreadable || read != *length) {
        *length = 0;
        return HttpLengthResult::kConflict;
      }
    }
  }
  return result;
}

// Sets failed only when first, last and total are all known; an incomplete or unreadable range
// returns earlier.
HttpRangeVerdict JudgeContentRange(const HttpContentRangeText& range, bool explicit_first, uint64_t requested_first,
                                   uint64_t response_length) noexcept {
  HttpRangeVerdict verdict;
  if (range.fields < 3) return verdict;
  uint64_t first = 0, last = 0;
  const bool numbers = ParseDecimal64(range.first, &first) && ParseDecimal64(range.last, &last);
  if (range.total == "*") {
    if (!numbers || last == UINT64_MAX) return verdict;
    verdict.has_total = true;
    verdict.total = last + 1;
  } else {
    verdict.has_total = ParseDecimal64(range.total, &verdict.total);
  }
  if (!numbers || !verdict.has_total) return verdict;
  verdict.failed = first != (explicit_first ? requested_first : 0) || last < first || response_length < last;
  return verdict;
}

namespace {

bool EqualsNoCase(std::string_view text, std::string_view lower) noexcept {
  return text.size() == lower.size() && StartsNoCase(text, lower);
}

std::string_view Trimmed(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Calls the visitor on each comma-separated token, trimmed, without its
// parameters.
template <class Visit>
void ForEachToken(std::string_view value, Visit visit) noexcept {
  while (!value.empty()) {
    const size_t comma = value.find(',');
    std::string_view token = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    visit(Trimmed(token));
  }
}

}  // namespace

HttpTransferCodings ReadTransferCodings(std::string_view value) noexcept {
  HttpTransferCodings codings;
  ForEachToken(value, [&codings](std::string_view token) {
    // The token arrives with its parameters still attached, so the name is cut at the semicolon
    // here.
    const std::string_view name = Trimmed(token.substr(0, token.find(';')));
    if (name.empty()) return;
    // Assigned anew for each named token, so the last one decides: "gzip, chunked" sets it,
    // "chunked, gzip" clears it. Empty tokens return earlier and leave it as it was.
    codings.chunked = EqualsNoCase(name, "chunked");
    int kind = 0;
    if (EqualsNoCase(name, "deflate") || EqualsNoCase(name, "x-deflate")) kind = HTTP_CODING_DEFLATE;
    if (EqualsNoCase(name, "gzip") || EqualsNoCase(name, "x-gzip")) kind = HTTP_CODING_GZIP;
    // Decoders are kept in the order listed, and the bound keeps the write inside the array.
    if (kind && codings.decoder_count < HttpTransferCodings::MAX_DECODERS) {
      codings.decoders[codings.decoder_count++] = kind;
    }
  });
  return codings;
}

// Returns -1 when no usable "max" is present: "timeout=5, max=100" gives 100. If several are
// readable the last wins; one that is malformed or above INT32_MAX leaves the earlier result
// standing.
int32_t ReadKeepAliveMax(std::string_view value) noexcept {
  int32_t max = -1;
  // Parameters may be joined by commas or semicolons.
  std::string_view rest = value;
  while (!rest.empty()) {
    const size_t cut = rest.find_first_of(",;");
    const std::string_view item = Trimmed(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos || !EqualsNoCase(Trimmed(item.substr(0, equals)), "max")) continue;
    uint64_t number = 0;
    if (ParseDecimal64(Trimmed(item.substr(equals + 1)), &number) && number <= INT32_MAX) {
      max = static_cast<int32_t>(number);
    }
  }
  return max;
}
