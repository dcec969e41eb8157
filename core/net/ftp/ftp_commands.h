// The commands of an FTP control link: one per state, the state being the
// command last sent. Each names its verb and where its argument comes
// from; the link fills the argument in and ComposeFtpCommand writes the
// line that goes on the wire.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"

enum FtpState : int {
  FTP_IDLE = 0,
  FTP_USER = 1,
  FTP_PASS = 2,
  FTP_CWD_SEGMENT = 3,
  FTP_RETR_SEGMENT = 4,
  FTP_TYPE = 5,
  FTP_PASV = 6,
  FTP_LIST = 7,
  FTP_QUIT = 9,
  FTP_CWD_ROOT = 11,
  FTP_SIZE_SEGMENT = 12,
  FTP_SIZE_FILE = 13,
  FTP_MODE = 14,
  FTP_REST = 15,
  FTP_CDUP = 16,
  FTP_CWD_PATH = 17,
  FTP_RETR_PATH = 18,
  FTP_SIZE_PATH = 19,
  FTP_MDTM_PATH = 20,
  FTP_MDTM_FILE = 21,
  FTP_CWD_HOME = 23,
  FTP_REST_PROBE = 24,
  FTP_TYPE_IMAGE = 25,
  FTP_EPSV = 26,
  FTP_EPSV_ALL = 27,
  FTP_PWD = 28,
};

// Where a command's argument comes from.
enum class FtpArgument : uint8_t {
  NONE,
  USER,       // the request's user, "anonymous" when there is none
  PASSWORD,   // the request's password, the anonymous one when there is none
  SEGMENT,    // the current walk segment without a trailing "/"
  WALK_REST,  // the walk path from the current segment on
  TYPE,       // "A" for an ASCII request, else "I"
  MODE,       // "B" in block mode, else "S"
  OFFSET,     // the resume offset in decimal
  PATH,       // the request path
  HOME,       // the home folder, a bare CWD, "~" or "/"
  ROOT,       // "/"
  ZERO,       // "0"
  IMAGE,      // "I"
  ALL,        // "ALL"
};

struct FtpCommand {
  FtpState state;
  const char* verb;
  FtpArgument argument;
  // The argument is URL text: escapes are decoded in the composed line.
  bool decoded;
  // "Use Absolute FTP Path" puts "/" before the argument.
  bool absolute;
};

// The command of a state; null for FTP_IDLE and the unused states.
const FtpCommand* FindFtpCommand(int state) noexcept;

// "VERB\r\n", or "VERB prefix+argument\r\n" when the argument is not null.
// A decoded command has its escapes decoded, those of control characters
// kept, so no line end of the URL reaches the wire. STATUS_OUT_OF_RANGE
// when the line would still hold a CR, LF or NUL before its end.
Status ComposeFtpCommand(const FtpCommand& command, const char* argument, bool absolute_path, ByteString* out);

// What a control link knows when it sends the command of a state.
struct FtpCommandInputs {
  const char* user = nullptr;      // null or empty: "anonymous"
  const char* password = nullptr;  // null: the anonymous password; empty: a bare PASS
  const char* anonymous_password = "guest@";
  std::string_view segment;    // the current walk segment, maybe with its "/"
  std::string_view walk_rest;  // the walk path from the current segment on
  const char* path = "";       // the request path, without its first "/"
  const char* home = nullptr;  // the PWD folder, null while unknown
  int requested_type = 0;      // 1 ASCII
  bool block_mode = false;
  int64_t resume_offset = 0;
  bool use_absolute_path = false;  // "Use Absolute FTP Path"
  bool bare_cwd_refused = false;   // the server wants "CWD ~" for its home
};

// The whole command line of the state; STATUS_ERROR for a state without a
// command, STATUS_OUT_OF_RANGE for a line end in its argument.
Status ComposeFtpStateCommand(int state, const FtpCommandInputs& inputs, ByteString* out);
