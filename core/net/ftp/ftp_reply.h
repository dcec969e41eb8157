// Reading an FTP control connection's replies: the reply buffer that frames
// them (multi-line replies, lines that are no reply), the text a reply
// leaves for the loader, and the passive addresses of PASV and EPSV
// replies, read by hand: no server text is ever used as a format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

struct FtpReply {
  int code = 0;
  // The reply's text, its end line included.
  std::string_view text;
};

class FtpReplyBuffer {
 public:
  static constexpr size_t GROWTH = 1024;
  static constexpr size_t MIN_FREE = 513;
  // No reply is longer: a server that sends more is not served further.
  static constexpr size_t LIMIT = 64 * 1024;

  FtpReplyBuffer() noexcept = default;
  FtpReplyBuffer(const FtpReplyBuffer&) = delete;
  FtpReplyBuffer& operator=(const FtpReplyBuffer&) = delete;

  // Room at the end for bytes to come, grown in steps while less than
  // MIN_FREE is free. STATUS_NO_MEMORY, or STATUS_OUT_OF_RANGE when the
  // buffer is at its limit and holds no whole reply.
  Status Reserve(char** at, size_t* room);
  // The bytes written at Reserve's place.
  void Commit(size_t count) noexcept;
  // Reserve and Commit over the bytes, in as many steps as they need.
  Status Append(std::string_view bytes);

  // The first whole reply, lines before it that are no reply dropped;
  // false while none is whole.
  bool Next(FtpReply* reply) noexcept;
  // Drops the reply Next gave.
  void Consume(const FtpReply& reply) noexcept;
  void Clear() noexcept { length_ = 0; }

  size_t Length() const noexcept { return length_; }
  size_t Capacity() const noexcept { return capacity_; }

 private:
  void DropFront(size_t count) noexcept;

  Own<char[]> data_;
  size_t capacity_ = 0;
  size_t length_ = 0;
};

// The reply's lines before its end line, the code and its separator taken
// off the lines that start with it, appended to *out.
Status AppendFtpReplyMessage(const FtpReply& reply, ByteString* out);

// The address of a 227 reply: the last run of digits and commas in the text
// read as six numbers. False when the text has no line end, fewer than six
// numbers or one above 255.
struct FtpPassiveAddress {
  uint8_t address[4] = {};
  uint16_t port = 0;
};
bool ParseFtpPasvReply(std::string_view text, FtpPassiveAddress* out) noexcept;

// The port of a 229 reply, "(|||port|)" with four equal printable
// delimiters; 0 when there is no usable port (1 to 65535).
uint16_t ParseFtpEpsvReply(std::string_view text) noexcept;

// The folder of a 257 reply: its first quoted text, a doubled quote inside
// standing for one. False when there is none.
bool ParseFtpPwdReply(std::string_view text, ByteString* folder);

// The size of a 213 reply: the decimal number after the first space, TAB,
// CR or LF; 0 when none can be read.
int64_t ParseFtpSizeReply(std::string_view text) noexcept;

// The time text of a 213 reply to MDTM, read as "%d %64s"; false when the
// reply does not read so.
inline constexpr size_t FTP_MDTM_TEXT_MAX = 64;
bool ParseFtpMdtmReply(std::string_view text, char (*time)[FTP_MDTM_TEXT_MAX + 1]) noexcept;
