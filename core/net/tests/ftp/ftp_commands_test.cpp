/*
 * Checks the exact text of FTP command lines at two levels. The first test finds a command by its
 * state and composes it from a given argument; the second hands over everything a link may know
 * and lets the state choose what it needs. Whole lines are compared, CR LF included, so an
 * argument that slipped a second command in would show.
 */
#include "core/net/ftp/ftp_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Folds each failing status into the word "refused", so that a table row can expect it like a
// line. A state without a command is reported and gives "", which keeps the null pointer from
// being used.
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
  // States without a command line of their own must give null, not the entry of a neighbouring
  // state.
  for (int unused : {0, 8, 10, 22, 29}) EXPECT_EQ(nullptr, FindFtpCommand(unused));
}

}  // namespace

namespace {

TEST(FtpCommandsTest, EachStateTakesItsArgumentFromWhatTheLinkKnows) {
  struct Row {
    const char* note;
    int state;
    FtpCommandInputs inputs;
    const char* line;
  };
  FtpCommandInputs named;
  named.user = "alice";
  named.password = "s3cret";
  // The segment has the slash that ended it in the path; the command must go out without it, as
  // "CWD pub".
  FtpCommandInputs walking;
  walking.segment = "pub/";
  walking.walk_rest = "pub/sub/file%20one.txt";
  walking.path = "pub/sub/file%20one.txt";
  // Copied once the fields above are filled in, so the two inputs differ only in the flag that
  // puts "/" before a path.
  FtpCommandInputs absolute = walking;
  absolute.use_absolute_path = true;
  FtpCommandInputs ascii;
  ascii.requested_type = 1;
  ascii.block_mode = true;
  // 3 * 1024 * 1024 is 3145728, the number the REST row expects in plain decimal.
  ascii.resume_offset = 3 * 1024 * 1024;
  FtpCommandInputs empty_password;
  // Null and empty are different inputs. A password that was never set gives "PASS guest@", while
  // this one gives "PASS" with no argument.
  empty_password.password = "";
  FtpCommandInputs known_home = named;
  // A named user's way home has three steps: a known home folder is used first, then a bare CWD,
  // and "CWD ~" once the bare form was refused. With no user the command goes to the root instead.
  known_home.home = "/home/alice";
  FtpCommandInputs refused_bare = named;
  refused_bare.bare_cwd_refused = true;
  const Row rows[] = {
      {"no user is anonymous", FTP_USER, FtpCommandInputs(), "USER anonymous\r\n"},
      {"a named user", FTP_USER, named, "USER alice\r\n"},
      {"no password is the anonymous one", FTP_PASS, FtpCommandInputs(), "PASS guest@\r\n"},
      {"an empty password is a bare PASS", FTP_PASS, empty_password, "PASS\r\n"},
      {"a segment without its slash", FTP_CWD_SEGMENT, walking, "CWD pub\r\n"},
      {"no segment is the root", FTP_CWD_SEGMENT, FtpCommandInputs(), "CWD /\r\n"},
      {"the walk's rest, decoded", FTP_RETR_SEGMENT, walking, "RETR pub/sub/file one.txt\r\n"},
      {"the path", FTP_RETR_PATH, walking, "RETR pub/sub/file one.txt\r\n"},
      {"the path from the root", FTP_SIZE_PATH, absolute, "SIZE /pub/sub/file one.txt\r\n"},
      {"the walk's rest from the root", FTP_MDTM_FILE, absolute, "MDTM /pub/sub/file one.txt\r\n"},
      {"ASCII", FTP_TYPE, ascii, "TYPE A\r\n"},
      {"image otherwise", FTP_TYPE, FtpCommandInputs(), "TYPE I\r\n"},
      {"block mode", FTP_MODE, ascii, "MODE B\r\n"},
      {"stream mode", FTP_MODE, FtpCommandInputs(), "MODE S\r\n"},
      {"the resume offset", FTP_REST, ascii, "REST 3145728\r\n"},
      {"the REST probe", FTP_REST_PROBE, FtpCommandInputs(), "REST 0\r\n"},
      {"a known home", FTP_CWD_HOME, known_home, "CWD /home/alice\r\n"},
      {"a named user's bare CWD", FTP_CWD_HOME, named, "CWD\r\n"},
      {"once refused, the tilde", FTP_CWD_HOME, refused_bare, "CWD ~\r\n"},
      {"anonymous goes to the root", FTP_CWD_HOME, FtpCommandInputs(), "CWD /\r\n"},
      {"the EPSV probe", FTP_EPSV_ALL, FtpCommandInputs(), "EPSV ALL\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.note);
    ByteString line;
    ASSERT_TRUE(ComposeFtpStateCommand(row.state, row.inputs, &line).IsOk());
    EXPECT_STREQ(row.line, line.CStr());
  }
  ByteString line;
  // An idle link has nothing to send, and asking for its command is an error, not an empty line.
  EXPECT_EQ(STATUS_ERROR, ComposeFtpStateCommand(FTP_IDLE, FtpCommandInputs(), &line));
}

}  // namespace
