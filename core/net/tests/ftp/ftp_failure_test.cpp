#include "core/net/ftp/ftp_failure.h"

#include <gtest/gtest.h>

#include "core/url/service/net_errors.h"

namespace {

TEST(FtpFailureTest, ReplyCodesMapToTheRequestsErrorAndTheNextState) {
  struct Row {
    int code;
    int state;
    bool without_password;
    int error;
    FtpState next;
    bool report_text;
  };
  const Row rows[] = {
      {331, FTP_USER, false, FTPERR_PASSWORD_REQUIRED, FTP_QUIT, false},
      {530, FTP_PASS, false, FTPERR_LOGIN_FAILED, FTP_QUIT, true},
      {530, FTP_USER, false, FTPERR_LOGIN_FAILED, FTP_QUIT, true},
      {530, FTP_CWD_PATH, false, FTPERR_NOT_LOGGED_IN, FTP_QUIT, true},
      {332, FTP_LIST, false, FTPERR_NOT_LOGGED_IN, FTP_QUIT, true},
      {531, FTP_LIST, false, FTPERR_LOGIN_FAILED, FTP_QUIT, true},
      {421, FTP_RETR_PATH, false, FTPERR_SERVICE_UNAVAILABLE, FTP_QUIT, true},
      {425, FTP_RETR_PATH, false, FTPERR_DATA_CONNECTION, FTP_IDLE, true},
      {426, FTP_RETR_PATH, false, FTPERR_TRANSFER_ABORTED, FTP_IDLE, true},
      {451, FTP_LIST, false, FTPERR_TRANSFER_ABORTED, FTP_IDLE, true},
      {550, FTP_RETR_SEGMENT, false, FTPERR_NOT_FOUND, FTP_IDLE, true},
      {550, FTP_LIST, false, FTPERR_NOT_FOUND, FTP_IDLE, true},
      {450, FTP_SIZE_FILE, false, FTPERR_NOT_FOUND, FTP_IDLE, true},
      {553, FTP_CWD_SEGMENT, false, FTPERR_NOT_FOUND, FTP_IDLE, true},
      {550, FTP_RETR_PATH, false, FTPERR_LOGIN_FAILED, FTP_IDLE, true},
      {500, FTP_PASS, true, FTPERR_LOGIN_FAILED, FTP_QUIT, true},
      {500, FTP_PASS, false, FTPERR_GENERIC, FTP_IDLE, true},
      {502, FTP_TYPE, true, FTPERR_GENERIC, FTP_IDLE, true},
      {226, FTP_LIST, false, 0, FTP_IDLE, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.code) + " in state " + std::to_string(row.state));
    const FtpFailure failure = MapFtpFailure(row.code, row.state, row.without_password);
    EXPECT_EQ(row.error, failure.error);
    EXPECT_EQ(row.next, failure.next);
    EXPECT_EQ(row.report_text, failure.report_text);
    EXPECT_EQ(row.code == 226, failure.drop_data_link);
  }
}

}  // namespace
