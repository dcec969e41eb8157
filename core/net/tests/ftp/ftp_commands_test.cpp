#include "core/net/ftp/ftp_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Compose(int state, const char* argument, bool absolute = false) {
  const FtpCommand* command = FindFtpCommand(state);
  EXPECT_NE(nullptr, command);
  if (!command) return "";
  ByteString line;
  const Status status = ComposeFtpCommand(*command, argument, absolute, &line);
  return status.IsOk() ? std::string(line.CStr()) : "refused";
}

TEST(FtpCommandsTest, CommandLinesOfTheStates) {
  struct Row {
    int state;
    const char* argument;
    bool absolute;
    const char* line;
  };
  const Row rows[] = {
      {FTP_USER, "anonymous", false, "USER anonymous\r\n"},
      {FTP_PASV, nullptr, false, "PASV\r\n"},
      {FTP_EPSV_ALL, "ALL", false, "EPSV ALL\r\n"},
      {FTP_RETR_PATH, "pub/a%20b.txt", false, "RETR pub/a b.txt\r\n"},
      {FTP_RETR_PATH, "pub/a.txt", true, "RETR /pub/a.txt\r\n"},
      {FTP_CWD_SEGMENT, "pub", true, "CWD pub\r\n"},  // no "/" for a segment
      {FTP_SIZE_PATH, "%E2%82%AC", false, "SIZE \xE2\x82\xAC\r\n"},
      // The URL's line ends stay escaped: one command, never two.
      {FTP_RETR_PATH, "a%0D%0ADELE%20b", false, "RETR a%0D%0ADELE b\r\n"},
      {FTP_CWD_PATH, "a%00b", false, "CWD a%00b\r\n"},
      // Credentials are sent as given; the loader decoded the URL's once.
      {FTP_PASS, "p%41ss", false, "PASS p%41ss\r\n"},
      // A raw line end from a typed or stored text is refused.
      {FTP_PASS, "pw\r\nDELE x", false, "refused"},
      {FTP_USER, "me\n", false, "refused"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(row.line, Compose(row.state, row.argument, row.absolute));
  }
  for (int unused : {0, 8, 10, 22, 29}) EXPECT_EQ(nullptr, FindFtpCommand(unused));
}

}  // namespace
