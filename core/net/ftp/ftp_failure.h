// What a failing reply means for a control link: the error reported to the
// request and the state the link goes to next.
#pragma once

#include "core/net/ftp/ftp_commands.h"

struct FtpFailure {
  int error = 0;  // 0: none of its own
  FtpState next = FTP_IDLE;
  // The reply text goes to the progress report (all but 331).
  bool report_text = true;
  // A 226 ends the data link (a transfer the link did not wait for).
  bool drop_data_link = false;
};

// The mapping of a reply code in a state; without_password says the
// request has no password, or an empty one.
FtpFailure MapFtpFailure(int code, int state, bool without_password) noexcept;
