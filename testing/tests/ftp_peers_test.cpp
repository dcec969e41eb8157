#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/ftp_peers.h"
#include "testing/ftp_scripted_server.h"

namespace nimbo_testing {
namespace {

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes or nothing came for quiet_ms.
std::string ReadAll(int fd, int quiet_ms = 15000) {
  std::string bytes;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, quiet_ms) <= 0) break;
    char buffer[4096];
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// A plain control connection: whole replies, multi-line ones included.
class Control {
 public:
  explicit Control(int port) : fd_(Connect(port)) {}
  ~Control() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connected() const { return fd_ >= 0; }

  void Send(const std::string& line) { (void)!send(fd_, line.data(), line.size(), MSG_NOSIGNAL); }

  // One reply: up to the line "ddd " of a "ddd-" first line; empty on time-out
  // (pure-ftpd answers a wrong password after a pause of seconds).
  std::string Reply() {
    std::string reply;
    for (;;) {
      size_t end = held_.find("\r\n");
      while (end == std::string::npos) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, 15000) <= 0) return reply;
        char buffer[4096];
        ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) return reply;
        held_.append(buffer, static_cast<size_t>(got));
        end = held_.find("\r\n");
      }
      const std::string line = held_.substr(0, end + 2);
      held_.erase(0, end + 2);
      reply += line;
      if (reply.size() < 4 || reply[3] != '-') return reply;
      if (line.size() >= 4 && line.compare(0, 3, reply, 0, 3) == 0 && line[3] == ' ') return reply;
    }
  }

  std::string Command(const std::string& line) {
    Send(line + "\r\n");
    return Reply();
  }

  // The port of a 229 reply.
  int Epsv() {
    const std::string reply = Command("EPSV");
    const size_t at = reply.find("(|||");
    return reply.compare(0, 4, "229 ") == 0 && at != std::string::npos ? std::atoi(reply.c_str() + at + 4) : 0;
  }

 private:
  int fd_;
  std::string held_;
};

// Logs in, fetches the file over an EPSV data connection and quits.
std::string Fetch(int port, const std::string& user, const std::string& password, const std::string& path) {
  Control control(port);
  if (!control.Connected() || control.Reply().compare(0, 3, "220") != 0) return "no greeting";
  std::string reply = control.Command("USER " + user);
  if (reply.compare(0, 4, "331 ") == 0) reply = control.Command("PASS " + password);
  if (reply.compare(0, 4, "230 ") != 0) return "no login: " + reply;
  if (control.Command("TYPE I").compare(0, 4, "200 ") != 0) return "no type";
  const int data_port = control.Epsv();
  if (!data_port) return "no EPSV";
  int data = Connect(data_port);
  if (data < 0) return "no data connection";
  control.Send("RETR " + path + "\r\n");
  if (control.Reply()[0] != '1') return "no transfer";
  const std::string bytes = ReadAll(data);
  close(data);
  if (control.Reply().compare(0, 3, "226") != 0) return "transfer not finished";
  control.Command("QUIT");
  return bytes;
}

TEST(VsftpdPeerTest, ServesAnonymousFilesAndLogsEachLogin) {
  VsftpdPeer vsftpd;
  ASSERT_TRUE(vsftpd.Start({{{"a.txt", "alpha\n"}, {"dir/b c.bin", std::string("\0\r\n\xff", 4)}}, ""}))
      << vsftpd.Error();
  EXPECT_EQ("alpha\n", Fetch(vsftpd.Port(), "anonymous", "", "a.txt"));
  EXPECT_EQ(std::string("\0\r\n\xff", 4), Fetch(vsftpd.Port(), "anonymous", "", "/dir/b c.bin"));
  EXPECT_EQ(2u, vsftpd.Logins(2));
  // The root is the test's folder and cannot be written.
  Control control(vsftpd.Port());
  control.Reply();
  control.Command("USER anonymous");
  EXPECT_EQ('5', control.Command("MKD new")[0]);
}

TEST(PureFtpdPeerTest, GreetsOnSeveralLinesAndLogsInItsVirtualUser) {
  PureFtpdPeer pure;
  ASSERT_TRUE(pure.Start({{{"f.txt", "pure file"}}, "alice", "s3cret"})) << pure.Error();
  Control control(pure.Port());
  const std::string greeting = control.Reply();
  EXPECT_EQ(0u, greeting.find("220-")) << greeting;
  EXPECT_NE(std::string::npos, greeting.find("\r\n220 ")) << greeting;
  EXPECT_EQ(0u, control.Command("USER alice").find("331 "));
  // A refused login is answered after a pause of seconds: the wrong
  // password's pause runs beside the two fetches, not before them.
  control.Send("PASS wrong\r\n");
  EXPECT_EQ("pure file", Fetch(pure.Port(), "alice", "s3cret", "f.txt"));
  EXPECT_NE("pure file", Fetch(pure.Port(), "anonymous", "", "f.txt"));
  EXPECT_EQ(0u, control.Reply().find("530 "));
}

TEST(FtpScriptedServerTest, AnswersByRulesSendsDataAndLogsEveryCommandLine) {
  FtpScript script;
  script.greeting = "220-Two\r\n lines\r\n220 Hello.\r\n";
  script.chunks = {1};
  FtpRule retr = FtpRule::Transfer("RETR f", "150 Here.\r\n", "file\r\ndata", "226 Done.\r\n");
  retr.chunks = {2};
  retr.data_chunks = {3};
  const FtpRule user = FtpRule::Answer("USER *", "331 Password.\r\n", 1);
  const FtpRule user_again = FtpRule::Answer("USER *", "530 Once only.\r\n");
  const FtpRule pasv = FtpRule::Answer("PASV", "227 Entering Passive Mode ({pasv}).\r\n");
  const FtpRule epsv = FtpRule::Answer("EPSV", "229 Extended ({closed})\r\n");
  script.rules = {user, user_again, pasv, epsv, retr};
  FtpScriptedServer server;
  ASSERT_TRUE(server.Start({script})) << server.Error();

  Control control(server.Port());
  EXPECT_EQ("220-Two\r\n lines\r\n220 Hello.\r\n", control.Reply());
  EXPECT_EQ("331 Password.\r\n", control.Command("USER a"));
  EXPECT_EQ("530 Once only.\r\n", control.Command("USER b"));
  const std::string closed = control.Command("EPSV");
  const int refused = Connect(std::atoi(closed.c_str() + closed.find('(') + 1));
  EXPECT_LT(refused, 0) << closed;
  const std::string pasv_reply = control.Command("PASV");
  int h1, h2, h3, h4, p1, p2;
  ASSERT_EQ(6, std::sscanf(pasv_reply.c_str(), "227 Entering Passive Mode (%d,%d,%d,%d,%d,%d)", &h1, &h2, &h3, &h4,
                           &p1, &p2))
      << pasv_reply;
  EXPECT_EQ(127, h1);
  int data = Connect(p1 * 256 + p2);
  ASSERT_GE(data, 0);
  control.Send("RETR f\r\n");
  EXPECT_EQ("150 Here.\r\n", control.Reply());
  EXPECT_EQ("file\r\ndata", ReadAll(data));
  close(data);
  EXPECT_EQ("226 Done.\r\n", control.Reply());
  // A bare LF is no line end: the line below is one command.
  EXPECT_EQ("502 Command not scripted.\r\n", control.Command("RETR a\nDELE b"));
  control.Command("QUIT");

  const std::vector<std::string> expected = {"USER a", "USER b", "EPSV", "PASV", "RETR f", "RETR a\nDELE b", "QUIT"};
  EXPECT_EQ(expected, server.Commands(0));
  int data_events = 0;
  for (const FtpScriptedServer::Event& event : server.Events()) data_events += event.kind == "data";
  EXPECT_EQ(1, data_events);
}

}  // namespace
}  // namespace nimbo_testing
