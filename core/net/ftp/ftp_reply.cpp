/*
 * Frames the bytes of a control connection into replies and reads values out of them. Bytes enter
 * through Append, or through Reserve followed by Commit; Next then shows the first whole reply as
 * a view into the buffer, and Consume removes it. That view can go stale with the next Reserve or
 * Consume, so a reply has to be read before either. The parsers share no state with the buffer and
 * do not compare the reply's code, which is left to their caller.
 */
#include "core/net/ftp/ftp_reply.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/base/format/scan_engine.h"

namespace {

constexpr uint32_t NUMBER_CAP = 999999999;

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The decimal number at the start and how many digits it has; saturated.
uint32_t LeadingNumber(std::string_view line, size_t* digits) noexcept {
  uint32_t value = 0;
  size_t at = 0;
  for (; at < line.size() && IsDigit(line[at]); ++at) value = std::min(value * 10 + (line[at] - '0'), NUMBER_CAP);
  *digits = at;
  return value;
}

}  // namespace

// With 511 bytes held of 1024, 513 are free and the buffer stays as it is; with 512 held it grows
// to 2048. At LIMIT the last free bytes are still handed out, until only the terminator's byte
// remains.
Status FtpReplyBuffer::Reserve(char** at, size_t* room) {
  if (capacity_ - length_ < MIN_FREE) {
    if (capacity_ >= LIMIT) {
      if (length_ + 1 >= capacity_) return STATUS_OUT_OF_RANGE;
    } else {
      const size_t grown = std::min(capacity_ + GROWTH, LIMIT);
      Own<char[]> bigger = MakeOwnArray<char>(grown);
      if (!bigger) return STATUS_NO_MEMORY;
      if (length_) std::memcpy(bigger.get(), data_.get(), length_);
      data_ = std::move(bigger);
      capacity_ = grown;
    }
  }
  // One byte stays for the terminator.
  *at = data_.get() + length_;
  *room = capacity_ - length_ - 1;
  return STATUS_OK;
}

// count must not exceed the room Reserve gave, or the terminator lands outside the buffer.
void FtpReplyBuffer::Commit(size_t count) noexcept {
  length_ += count;
  data_[length_] = 0;
}

// A failure part way leaves the bytes already taken in the buffer. The source must lie outside
// this buffer, whose memory Reserve may replace.
Status FtpReplyBuffer::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    char* at = nullptr;
    size_t room = 0;
    RETURN_IF_ERROR(Reserve(&at, &room));
    const size_t take = std::min(room, bytes.size());
    std::memcpy(at, bytes.data(), take);
    Commit(take);
    bytes.remove_prefix(take);
  }
  return STATUS_OK;
}

void FtpReplyBuffer::DropFront(size_t count) noexcept {
  std::memmove(data_.get(), data_.get() + count, length_ - count);
  length_ -= count;
  data_[length_] = 0;
}

// False leaves a started reply in place, to be tried again when more bytes have come. In "220-Hi"
// followed by "220 Ready", the first line has a "-" after the code, so the second is the end line
// and the reply's text covers both.
bool FtpReplyBuffer::Next(FtpReply* reply) noexcept {
  while (length_ >= 4) {
    const std::string_view text(data_.get(), length_);
    const size_t first_end = text.find('\n');
    if (first_end == std::string_view::npos) return false;
    size_t digits = 0;
    const uint32_t code = LeadingNumber(text, &digits);
    if (digits == 0 || code == 0) {
      // A line with no number, or with zero, cannot open a reply. The bytes move here, so the next
      // turn takes its view afresh.
      DropFront(first_end + 1);
      continue;
    }
    // The end line: the first, the first one included, that starts with
    // the code and a space; lines that start otherwise are skipped.
    for (size_t line = 0; line < text.size();) {
      const size_t end = text.find('\n', line);
      if (end == std::string_view::npos) return false;
      size_t line_digits = 0;
      const std::string_view current = text.substr(line, end - line);
      if (LeadingNumber(current, &line_digits) == code && line_digits > 0 && line_digits < current.size() &&
          current[line_digits] == ' ') {
        reply->code = static_cast<int>(code);
        reply->text = text.substr(0, end + 1);
        return true;
      }
      line = end + 1;
    }
    return false;
  }
  return false;
}

void FtpReplyBuffer::Consume(const FtpReply& reply) noexcept {
  DropFront(std::min(reply.text.size(), length_));
}

// "220-Hi" followed by "220 Ready" appends "Hi" and its line end. A one-line reply appends
// nothing, as its only line is the end line. When an append fails, the lines before it stay in
// *out.
Status AppendFtpReplyMessage(const FtpReply& reply, ByteString* out) {
  std::string_view text = reply.text;
  char code[16];
  const int code_length = std::snprintf(code, sizeof code, "%d", reply.code);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t line_length = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(0, line_length);
    text.remove_prefix(line_length);
    if (text.empty()) break;  // the end line
    if (line.size() >= 4 && line.compare(0, static_cast<size_t>(code_length), code) == 0) line.remove_prefix(4);
    RETURN_IF_ERROR(out->Append(line.data(), static_cast<int>(line.size())));
  }
  return STATUS_OK;
}

// In "227 Ok (10,0,0,5,19,137)" the search runs from the end, so the leading 227 is not taken for
// part of the address; the port is 19 * 256 + 137 = 5001. *out is written only after all six
// numbers have passed.
bool ParseFtpPasvReply(std::string_view text, FtpPassiveAddress* out) noexcept {
  if (text.find('\n') == std::string_view::npos) return false;
  size_t last = text.size();
  while (last > 0 && !IsDigit(text[last - 1])) --last;
  if (last == 0) return false;
  size_t start = last;
  while (start > 0 && (IsDigit(text[start - 1]) || text[start - 1] == ',')) --start;
  uint32_t numbers[6];
  size_t at = start;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      if (at >= last || text[at] != ',') return false;
      ++at;
    }
    size_t digits = 0;
    numbers[i] = LeadingNumber(text.substr(at, last - at), &digits);
    if (digits == 0 || numbers[i] > 255) return false;
    at += digits;
  }
  for (int i = 0; i < 4; ++i) out->address[i] = static_cast<uint8_t>(numbers[i]);
  out->port = static_cast<uint16_t>(numbers[4] * 256 + numbers[5]);
  return true;
}

uint16_t ParseFtpEpsvReply(std::string_view text) noexcept {
  const size_t open = text.find('(');
  if (open == std::string_view::npos) return 0;
  std::string_view rest = text.substr(open + 1);
  if (rest.size() < 2 || rest[0] != rest[1]) return 0;
  const char delimiter = rest[0];
  // A digit as delimiter could not be told from the digits of the port.
  if (delimiter < 33 || delimiter > 126 || IsDigit(delimiter)) return 0;
  rest.remove_prefix(2);
  // "(|||port|)", or text between the second and third delimiters.
  if (!rest.empty() && rest[0] == delimiter) {
    rest.remove_prefix(1);
    size_t digits = 0;
    const uint32_t port = LeadingNumber(rest, &digits);
    if (digits > 0 && rest.size() >= digits + 2 && rest[digits] == delimiter && rest[digits + 1] == ')') {
      return port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
    }
    return 0;
  }
  const size_t third = rest.find(delimiter);
  if (third == 0 || third == std::string_view::npos) return 0;
  rest.remove_prefix(third + 1);
  size_t digits = 0;
  const uint32_t port = LeadingNumber(rest, &digits);
  // The last delimiter and a closing character of any kind.
  if (digits == 0 || rest.size() < digits + 2 || rest[digits] != delimiter) return 0;
  return port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

// The text 257 "/a""b" gives the folder /a"b. When a line end comes before the closing quote, or
// an append fails, *folder keeps its old value.
bool ParseFtpPwdReply(std::string_view text, ByteString* folder) {
  const size_t open = text.find('"');
  if (open == std::string_view::npos) return false;
  ByteString value;
  for (size_t at = open + 1; at < text.size(); ++at) {
    if (text[at] == '\r' || text[at] == '\n') return false;
    if (text[at] == '"') {
      if (at + 1 < text.size() && text[at + 1] == '"') {
        if (!value.AppendChar('"').IsOk()) return false;
        ++at;
        continue;
      }
      return folder->Set(value.CStr()).IsOk();
    }
    if (!value.AppendChar(text[at]).IsOk()) return false;
  }
  return false;
}

// An empty file and a size that cannot be read both give 0, so a caller cannot tell them apart.
int64_t ParseFtpSizeReply(std::string_view text) noexcept {
  const size_t gap = text.find_first_of(" \t\r\n");
  if (gap == std::string_view::npos) return 0;
  int64_t size = 0;
  bool any = false;
  for (size_t at = gap + 1; at < text.size() && IsDigit(text[at]); ++at) {
    // Up to this bound size * 10 + 9 still fits in an int64_t, so the step below cannot overflow.
    if (size > (INT64_MAX - 9) / 10) return 0;
    size = size * 10 + (text[at] - '0');
    any = true;
  }
  return any ? size : 0;
}

bool ParseFtpMdtmReply(std::string_view text, char (*time)[FTP_MDTM_TEXT_MAX + 1]) noexcept {
  // The scan reads terminated text: the first line is enough.
  char line[256];
  const size_t length = std::min(text.size(), sizeof line - 1);
  std::memcpy(line, text.data(), length);
  line[length] = 0;
  int32_t code = 0;
  // Both fields must convert, so a code with no time after it is refused. The 64 characters and
  // their terminator just fill the FTP_MDTM_TEXT_MAX + 1 places.
  return ScanString8(line, "%d %64s", &code, time) == 2;
}
