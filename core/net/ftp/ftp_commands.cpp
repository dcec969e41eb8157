/*
 * Turns a state of an FTP control link into the line of text sent for it. A constant table gives
 * the state its verb, the source of its argument and two flags. ComposeFtpStateCommand looks the
 * state up, picks the argument out of the caller's inputs and passes both to ComposeFtpCommand,
 * which joins them, decodes escapes, checks the result and adds the line end. Nothing is kept
 * between calls, so the output depends on the arguments alone.
 */
#include "core/net/ftp/ftp_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/base/encoding/url_unescape.h"

namespace {

using A = FtpArgument;

// User and password are not decoded here: the loader decodes the URL's once
// when it takes them, and typed or stored ones go out as given.
constexpr FtpCommand COMMANDS[] = {
    {FTP_USER, "USER", A::USER, false, false},
    {FTP_PASS, "PASS", A::PASSWORD, false, false},
    {FTP_CWD_SEGMENT, "CWD", A::SEGMENT, true, false},
    {FTP_RETR_SEGMENT, "RETR", A::WALK_REST, true, false},
    {FTP_TYPE, "TYPE", A::TYPE, false, false},
    {FTP_PASV, "PASV", A::NONE, false, false},
    {FTP_LIST, "LIST", A::NONE, false, false},
    {FTP_QUIT, "QUIT", A::NONE, false, false},
    {FTP_CWD_ROOT, "CWD", A::ROOT, false, false},
    {FTP_SIZE_SEGMENT, "SIZE", A::SEGMENT, true, false},
    {FTP_SIZE_FILE, "SIZE", A::WALK_REST, true, false},
    {FTP_MODE, "MODE", A::MODE, false, false},
    {FTP_REST, "REST", A::OFFSET, false, false},
    {FTP_CDUP, "CDUP", A::NONE, false, false},
    {FTP_CWD_PATH, "CWD", A::PATH, true, true},
    {FTP_RETR_PATH, "RETR", A::PATH, true, true},
    {FTP_SIZE_PATH, "SIZE", A::PATH, true, true},
    {FTP_MDTM_PATH, "MDTM", A::PATH, true, true},
    {FTP_MDTM_FILE, "MDTM", A::WALK_REST, true, true},
    {FTP_CWD_HOME, "CWD", A::HOME, false, false},
    {FTP_REST_PROBE, "REST", A::ZERO, false, false},
    {FTP_TYPE_IMAGE, "TYPE", A::IMAGE, false, false},
    {FTP_EPSV, "EPSV", A::NONE, false, false},
    {FTP_EPSV_ALL, "EPSV", A::ALL, false, false},
    {FTP_PWD, "PWD", A::NONE, false, false},
};

}  // namespace

const FtpCommand* FindFtpCommand(int state) noexcept {
  for (const FtpCommand& command : COMMANDS) {
    if (command.state == state) return &command;
  }
  return nullptr;
}

Status ComposeFtpCommand(const FtpCommand& command, const char* argument, bool absolute_path, ByteString* out) {
  if (argument) {
    const char* prefix = command.absolute && absolute_path ? "/" : "";
    RETURN_IF_ERROR(out->SetConcat(command.verb, " ", prefix, argument));
  } else {
    RETURN_IF_ERROR(out->Set(command.verb));
  }
  if (command.decoded) {
    // The decoded text is no longer than the escaped one, so it is written over it; the new length
    // comes back in length and the leftover tail is cut off.
    size_t length = static_cast<size_t>(out->Length());
    UnescapeUrlInPlace(out->Data(), &length);
    out->Delete(static_cast<int>(length));
  }
  // A line end inside a name or credential would start a command of its own.
  const char* text = out->CStr();
  const size_t length = static_cast<size_t>(out->Length());
  // strcspn stops at a CR, an LF or the terminating NUL, so a count short of the full length means
  // one of them lies inside. "CWD a\nb" gives 5 against a length of 7. The check comes after the
  // decoding, which could have produced such a byte.
  if (std::strcspn(text, "\r\n") != length) {
    out->Clear();
    return STATUS_OUT_OF_RANGE;
  }
  return out->Append("\r\n");
}

namespace {

bool IsEmpty(const char* text) noexcept { return !text || !*text; }

// A user other than "anonymous" that gave a password gets the bare CWD,
// which takes it to its own home.
bool HasOwnHome(const FtpCommandInputs& in) noexcept {
  return !IsEmpty(in.user) && std::strcmp(in.user, "anonymous") != 0 && !IsEmpty(in.password);
}

}  // namespace

Status ComposeFtpStateCommand(int state, const FtpCommandInputs& in, ByteString* out) {
  const FtpCommand* command = FindFtpCommand(state);
  if (!command) return STATUS_ERROR;
  // Arguments that are views are copied to be terminated.
  ByteString view_copy;
  // Null sends the bare verb, while an empty string would still add the space after it.
  const char* argument = nullptr;
  // The longest int64_t takes 20 characters with its sign, 21 with the NUL.
  char number[24];
  switch (command->argument) {
    case FtpArgument::NONE:
      break;
    case FtpArgument::USER:
      argument = IsEmpty(in.user) ? "anonymous" : in.user;
      break;
    case FtpArgument::PASSWORD:
      argument = !in.password ? in.anonymous_password : (*in.password ? in.password : nullptr);
      break;
    case FtpArgument::SEGMENT: {
      std::string_view segment = in.segment;
      // "pub/" becomes "pub"; a segment that is empty or only "/" ends up empty and is sent as
      // "/".
      if (!segment.empty() && segment.back() == '/') segment.remove_suffix(1);
      if (segment.empty()) {
        argument = "/";
        break;
      }
      RETURN_IF_ERROR(view_copy.Set(segment.data(), static_cast<int>(segment.size())));
      argument = view_copy.CStr();
      break;
    }
    case FtpArgument::WALK_REST:
      RETURN_IF_ERROR(view_copy.Set(in.walk_rest.data(), static_cast<int>(in.walk_rest.size())));
      argument = view_copy.CStr();
      break;
    case FtpArgument::TYPE:
      argument = in.requested_type == 1 ? "A" : "I";
      break;
    case FtpArgument::MODE:
      argument = in.block_mode ? "B" : "S";
      break;
    case FtpArgument::OFFSET:
      std::snprintf(number, sizeof number, "%" PRId64, in.resume_offset);
      argument = number;
      break;
    case FtpArgument::PATH:
      argument = in.path ? in.path : "";
      break;
    case FtpArgument::HOME:
      if (in.home) {
        argument = in.home;
      } else if (!in.use_absolute_path && HasOwnHome(in)) {
        // Without a known home, a named user with a password gets the bare CWD first and "~" once
        // the server has refused that. Other users, and absolute paths, get "/".
        argument = in.bare_cwd_refused ? "~" : nullptr;
      } else {
        argument = "/";
      }
      break;
    case FtpArgument::ROOT:
      argument = "/";
      break;
    case FtpArgument::ZERO:
      argument = "0";
      break;
    case FtpArgument::IMAGE:
      argument = "I";
      break;
    case FtpArgument::ALL:
      argument = "ALL";
      break;
  }
  return ComposeFtpCommand(*command, argument, in.use_absolute_path, out);
}
