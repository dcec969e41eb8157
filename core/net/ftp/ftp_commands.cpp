#include "core/net/ftp/ftp_commands.h"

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
    size_t length = static_cast<size_t>(out->Length());
    UnescapeUrlInPlace(out->Data(), &length);
    out->Delete(static_cast<int>(length));
  }
  // A line end inside a name or credential would start a command of its own.
  const char* text = out->CStr();
  const size_t length = static_cast<size_t>(out->Length());
  if (std::strcspn(text, "\r\n") != length) {
    out->Clear();
    return STATUS_OUT_OF_RANGE;
  }
  return out->Append("\r\n");
}
