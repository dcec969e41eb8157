#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/apache_peer.h"
#include "testing/nginx_peer.h"
#include "testing/scripted_server.h"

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

void SendAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    ssize_t sent = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (sent <= 0) return;
    at += static_cast<size_t>(sent);
  }
}

// Reads until `want` bytes arrived, the peer closed, or nothing came for quiet_ms.
std::string ReadSome(int fd, size_t want, int quiet_ms = 3000, bool* closed = nullptr) {
  std::string bytes;
  if (closed) *closed = false;
  while (bytes.size() < want) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, quiet_ms) <= 0) break;
    char buffer[4096];
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      if (closed) *closed = true;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

void SleepMs(int ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

TEST(NginxPeerTest, ServesFilesAndLogsConnectionsAndTheirRequests) {
  const std::string body(2048, 'n');
  NginxPeer nginx;
  ASSERT_TRUE(nginx.Start({{{"a.txt", body}, {"dir/b.html", "<p>b</p>"}}, "keepalive_requests 3;"})) << nginx.Error();
  const std::string get_a = "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string get_b = "GET /dir/b.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

  // Three requests on the first connection, after which nginx closes it; one on a second.
  int first = Connect(nginx.Port());
  ASSERT_GE(first, 0);
  SendAll(first, get_a + get_b + get_a);
  bool closed = false;
  const std::string replies = ReadSome(first, SIZE_MAX, 3000, &closed);
  close(first);
  EXPECT_TRUE(closed);
  EXPECT_EQ(0u, replies.find("HTTP/1.1 200 OK\r\n"));
  EXPECT_NE(std::string::npos, replies.find("Content-Length: 2048\r\n"));
  EXPECT_NE(std::string::npos, replies.find("Content-Type: text/html\r\n"));
  EXPECT_NE(std::string::npos, replies.find("\r\n\r\n" + body));
  EXPECT_NE(std::string::npos, replies.find("<p>b</p>"));

  int second = Connect(nginx.Port());
  ASSERT_GE(second, 0);
  SendAll(second, "GET /missing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(0u, ReadSome(second, SIZE_MAX).find("HTTP/1.1 404 "));
  close(second);

  const std::vector<NginxPeer::Request> log = nginx.Requests(4);
  ASSERT_EQ(4u, log.size());
  const long c = log[0].connection;
  const struct {
    long connection;
    long number;
    int status;
    const char* line;
  } expected[] = {{c, 1, 200, "GET /a.txt HTTP/1.1"},
                  {c, 2, 200, "GET /dir/b.html HTTP/1.1"},
                  {c, 3, 200, "GET /a.txt HTTP/1.1"},
                  {-1, 1, 404, "GET /missing HTTP/1.1"}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (expected[i].connection >= 0) {
      EXPECT_EQ(expected[i].connection, log[i].connection);
    } else {
      EXPECT_NE(c, log[i].connection);
    }
    EXPECT_EQ(expected[i].number, log[i].number);
    EXPECT_EQ(expected[i].status, log[i].status);
    EXPECT_EQ(expected[i].line, log[i].request_line);
  }
}

TEST(NginxPeerTest, EverythingItWritesStaysInItsFolder) {
  NginxPeer nginx;
  ASSERT_TRUE(nginx.Start({{{"x.txt", "x"}}, ""})) << nginx.Error();
  const std::string dir = nginx.Dir();
  EXPECT_EQ(0, access((dir + "/nginx.pid").c_str(), F_OK));
  EXPECT_EQ(0, access((dir + "/logs/error.log").c_str(), F_OK));
  EXPECT_EQ(0, access((dir + "/temp/body").c_str(), F_OK));
  nginx.Stop();
  EXPECT_NE(0, access(dir.c_str(), F_OK));
}

TEST(ApachePeerTest, GuardedFoldersChallengeAndTheLogNamesTheUser) {
  ApachePeer apache;
  ApachePeer::Options options;
  options.files = {{"open.txt", "open"}, {"basic/a.txt", "basic"}, {"digest/a.txt", "digest"}};
  options.guards = {{"/basic/", "Basic", "vault"}, {"/digest/", "Digest", "vault"}};
  options.users = {{"Aladdin", "open sesame"}};
  ASSERT_TRUE(apache.Start(options)) << apache.Error();
  const std::string dir = apache.Dir();
  // "Aladdin:open sesame"
  const std::string requests[] = {
      "GET /open.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "GET /basic/a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
      "GET /basic/a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n",
      "GET /digest/a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"};
  int fd = Connect(apache.Port());
  ASSERT_GE(fd, 0);
  // Pipelined on one connection; the last one closes it.
  for (const std::string& request : requests) SendAll(fd, request);
  bool closed = false;
  const std::string replies = ReadSome(fd, SIZE_MAX, 5000, &closed);
  close(fd);
  EXPECT_TRUE(closed);
  EXPECT_NE(std::string::npos, replies.find("WWW-Authenticate: Basic realm=\"vault\"\r\n")) << replies;
  EXPECT_NE(std::string::npos, replies.find("WWW-Authenticate: Digest realm=\"vault\"")) << replies;
  EXPECT_NE(std::string::npos, replies.find("qop=\"auth\"")) << replies;
  EXPECT_NE(std::string::npos, replies.find("\r\n\r\nbasic")) << replies;
  const std::vector<ApachePeer::Request> log = apache.Requests(4);
  ASSERT_EQ(4u, log.size());
  const struct {
    int status;
    const char* user;
    const char* line;
  } expected[] = {{200, "-", "GET /open.txt HTTP/1.1"},
                  {401, "-", "GET /basic/a.txt HTTP/1.1"},
                  {200, "Aladdin", "GET /basic/a.txt HTTP/1.1"},
                  {401, "-", "GET /digest/a.txt HTTP/1.1"}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // All on the one connection.
    EXPECT_NE(0, log[i].connection);
    EXPECT_EQ(log[0].connection, log[i].connection);
    EXPECT_EQ(expected[i].status, log[i].status);
    EXPECT_EQ(expected[i].user, log[i].user);
    EXPECT_EQ(expected[i].line, log[i].request_line);
  }
  EXPECT_EQ(0, access((dir + "/run/apache.pid").c_str(), F_OK));
  apache.Stop();
  EXPECT_NE(0, access(dir.c_str(), F_OK));
}

const std::string RESPONSE = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";

TEST(ScriptedServerTest, ScenariosPlayByteExact) {
  const struct {
    const char* name;
    ServerScript script;
    std::string request;
    std::string expected;
    bool closes;
  } cases[] = {
      {"send in chunks", ServerScript().ReadRequest().Send(RESPONSE, {1, 7, 3}, 20),
       "GET / HTTP/1.1\r\n\r\n", RESPONSE, true},
      {"close mid-body", ServerScript().ReadRequest().Send(RESPONSE.substr(0, RESPONSE.size() - 4)).Close(),
       "GET / HTTP/1.1\r\n\r\n", RESPONSE.substr(0, RESPONSE.size() - 4), true},
      {"a request body is read before the answer",
       ServerScript().ReadRequest().Send("HTTP/1.1 204 No Content\r\n\r\n"),
       "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 204 No Content\r\n\r\n", true},
      {"bytes exact, NUL and high bytes too", ServerScript().Read(4).Send(std::string("\0\xff\r\n\"\\", 6)),
       "abcd", std::string("\0\xff\r\n\"\\", 6), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    ASSERT_TRUE(server.Start({c.script})) << server.Error();
    int fd = Connect(server.Port());
    ASSERT_GE(fd, 0);
    SendAll(fd, c.request);
    bool closed = false;
    EXPECT_EQ(c.expected, ReadSome(fd, SIZE_MAX, 3000, &closed));
    EXPECT_EQ(c.closes, closed);
    close(fd);
    EXPECT_EQ(c.request, server.Received(0));
  }
}

TEST(ScriptedServerTest, RecordsWhenRequestBytesArrived) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start({ServerScript().ReadRequest().Send(RESPONSE)})) << server.Error();
  int fd = Connect(server.Port());
  ASSERT_GE(fd, 0);
  SendAll(fd, "GET / HTTP/1.1\r\n");
  SleepMs(300);
  SendAll(fd, "\r\n");
  EXPECT_EQ(RESPONSE, ReadSome(fd, SIZE_MAX));
  close(fd);
  const std::vector<ScriptedServer::Arrival> arrivals = server.Arrivals();
  ASSERT_GE(arrivals.size(), 2u);
  EXPECT_EQ("GET / HTTP/1.1\r\n", arrivals[0].bytes);
  EXPECT_EQ("\r\n", arrivals[1].bytes);
  EXPECT_GE(arrivals[1].ms - arrivals[0].ms, 250);
}

TEST(ScriptedServerTest, StallSendsNothingUntilTheClientCloses) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start({ServerScript().ReadRequest().Stall()})) << server.Error();
  int fd = Connect(server.Port());
  ASSERT_GE(fd, 0);
  SendAll(fd, "GET / HTTP/1.1\r\n\r\n");
  bool closed = false;
  EXPECT_EQ("", ReadSome(fd, SIZE_MAX, 400, &closed));
  EXPECT_FALSE(closed);
  close(fd);
  std::vector<ScriptedServer::Arrival> arrivals;
  for (int i = 0; i < 300 && (arrivals.empty() || !arrivals.back().bytes.empty()); ++i) {
    SleepMs(10);
    arrivals = server.Arrivals();
  }
  ASSERT_FALSE(arrivals.empty());
  EXPECT_EQ("", arrivals.back().bytes);  // the close is recorded
}

TEST(ScriptedServerTest, EachConnectionPlaysItsOwnScriptAndLaterOnesAreClosed) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start({ServerScript().ReadRequest().Send("one"), ServerScript().ReadRequest().Reset()}))
      << server.Error();
  int first = Connect(server.Port());
  SendAll(first, "GET /1 HTTP/1.1\r\n\r\n");
  EXPECT_EQ("one", ReadSome(first, SIZE_MAX));
  int second = Connect(server.Port());
  SendAll(second, "GET /2 HTTP/1.1\r\n\r\n");
  SleepMs(200);
  char byte;
  errno = 0;
  EXPECT_LT(recv(second, &byte, 1, 0), 0);  // a reset, not an orderly end
  EXPECT_EQ(ECONNRESET, errno);
  int third = Connect(server.Port());
  bool closed = false;
  EXPECT_EQ("", ReadSome(third, SIZE_MAX, 3000, &closed));
  EXPECT_TRUE(closed);
  close(first);
  close(second);
  close(third);
  EXPECT_EQ("GET /1 HTTP/1.1\r\n\r\n", server.Received(0));
  EXPECT_EQ("GET /2 HTTP/1.1\r\n\r\n", server.Received(1));
}

}  // namespace
}  // namespace nimbo_testing
