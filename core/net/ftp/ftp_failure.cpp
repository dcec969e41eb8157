/*
 * Turns a reply code, together with the link state it arrived in, into the error, next state and
 * flags of an FtpFailure. The switch starts from the struct's defaults, so a case sets only what
 * differs, and a code without a case of its own ends in the default branch.
 */
#include "core/net/ftp/ftp_failure.h"

#include "core/url/service/net_errors.h"

namespace {

bool InLogin(int state) noexcept { return state == FTP_USER || state == FTP_PASS; }

// The states where a missing name is the request's own file or folder.
bool NamesTheTarget(int state) noexcept {
  return state == FTP_CWD_SEGMENT || state == FTP_RETR_SEGMENT || state == FTP_LIST || state == FTP_SIZE_SEGMENT ||
         state == FTP_SIZE_FILE;
}

}  // namespace

FtpFailure MapFtpFailure(int code, int state, bool without_password) noexcept {
  FtpFailure failure;
  switch (code) {
    case 226:
      failure.drop_data_link = true;
      return failure;
    case 331:
      failure.error = FTPERR_PASSWORD_REQUIRED;
      failure.next = FTP_QUIT;
      failure.report_text = false;
      return failure;
    case 332:
    case 530:
    case 531:
      // A 530 in FTP_PASS gives FTPERR_LOGIN_FAILED, while the same code in FTP_LIST gives
      // FTPERR_NOT_LOGGED_IN; a 531 gives the first in any state.
      failure.error = InLogin(state) || code == 531 ? FTPERR_LOGIN_FAILED : FTPERR_NOT_LOGGED_IN;
      failure.next = FTP_QUIT;
      return failure;
    case 421:
      failure.error = FTPERR_SERVICE_UNAVAILABLE;
      failure.next = FTP_QUIT;
      return failure;
    case 425:
      failure.error = FTPERR_DATA_CONNECTION;
      return failure;
    case 426:
    case 451:
      failure.error = FTPERR_TRANSFER_ABORTED;
      return failure;
    case 450:
    case 501:
    case 550:
    case 553:
      failure.error = NamesTheTarget(state) ? FTPERR_NOT_FOUND : FTPERR_LOGIN_FAILED;
      return failure;
    default:
      // A 500 in FTP_PASS ends the link when the request had no password; with one it is a generic
      // error.
      if (code >= 500 && state == FTP_PASS && without_password) {
        failure.error = FTPERR_LOGIN_FAILED;
        failure.next = FTP_QUIT;
      } else {
        failure.error = FTPERR_GENERIC;
      }
      return failure;
  }
}
