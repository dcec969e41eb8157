/*
 * Drives TestPeer with small Python programs written into the peer's folder, covering three ways
 * of being ready: a file named ready, a TCP listener, and the peer's own connection to the test.
 * Start fills {port} and {dir} in the arguments, and the scripts read them from sys.argv. Two
 * tests make early tries fail and count the runs in a file outside the peer's folder, to see when
 * Start goes on to another port. Others check what Stop leaves behind, what a failed start
 * reports, and that a picked port can be bound.
 */
#include "testing/test_peer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace nimbo_testing {
namespace {

// Answers one line: the content of the file it was given, read in its folder.
constexpr const char* GREETER = R"(
import socket, sys, os
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen(4)
open(os.path.join(sys.argv[2], "ready"), "w").close()
while True:
    conn, _ = server.accept()
    conn.sendall(open("greeting.txt", "rb").read())
    conn.close()
)";

// Reads until the peer closes its end. A refused connection gives an empty string, just as a peer
// that sends nothing does, so "" can stand for "nobody answers here".
std::string ReadAllFrom(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string text;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    char buffer[256];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
      text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

TEST(TestPeerTest, RunsInItsOwnFolderOnAFreeLoopbackPortAndStopsByPid) {
  TestPeer peer;
  ASSERT_TRUE(peer.Start({"python3", "peer.py", "{port}", "{dir}"},
                         {{"peer.py", GREETER}, {"greeting.txt", "hello from the peer\n"}},
                         TestPeer::Ready::READY_FILE))
      << peer.Error();
  EXPECT_GT(peer.Port(), 0);
  EXPECT_TRUE(Exists(peer.Dir() + "/greeting.txt"));
  EXPECT_EQ(ReadAllFrom(peer.Port()), "hello from the peer\n");

  // Pid, folder and port are copied first, because the checks after Stop use them to look for
  // anything the peer left behind.
  pid_t pid = peer.Pid();
  std::string dir = peer.Dir();
  int port = peer.Port();
  EXPECT_GE(peer.Stop(), 0);
  EXPECT_FALSE(peer.Running());
  // Signal 0 delivers nothing and only asks whether the pid exists. A child that ended but was not
  // yet waited for still exists, so this passes only once Stop has reaped it.
  EXPECT_NE(kill(pid, 0), 0) << "the process is gone";
  EXPECT_FALSE(Exists(dir)) << "its folder is removed";
  EXPECT_EQ(ReadAllFrom(port), "");
  EXPECT_EQ(peer.Stop(), -1);
}

TEST(TestPeerTest, TwoPeersGetTwoPortsAndTcpReadinessWaitsForTheListener) {
  TestPeer first;
  TestPeer second;
  // Listens only after a pause, so a launcher that does not wait would fail the read.
  std::string slow = std::string("import time\ntime.sleep(0.3)\n") + GREETER;
  // The 0.3 second pause comes before the script even opens its socket, so the read below succeeds
  // only if TCP_LISTEN readiness really waited.
  ASSERT_TRUE(first.Start({"python3", "peer.py", "{port}", "{dir}"},
                          {{"peer.py", slow}, {"greeting.txt", "one"}},
                          TestPeer::Ready::TCP_LISTEN))
      << first.Error();
  ASSERT_TRUE(second.Start({"python3", "peer.py", "{port}", "{dir}"},
                           {{"peer.py", GREETER}, {"greeting.txt", "two"}},
                           TestPeer::Ready::READY_FILE))
      << second.Error();
  EXPECT_NE(first.Port(), second.Port());
  EXPECT_NE(first.Dir(), second.Dir());
  EXPECT_EQ(ReadAllFrom(first.Port()), "one");
  EXPECT_EQ(ReadAllFrom(second.Port()), "two");
}

TEST(TestPeerTest, APeerThatCannotStartIsReportedWithWhy) {
  // In each case the text in why must appear somewhere in Error. For the scripts that print and
  // exit, that text is their own output, so Error has to carry what the peer printed.
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::map<std::string, std::string> files;
    TestPeer::Ready ready;
    int timeout_ms;
    const char* why;
  } cases[] = {
      {"no such program",
       {"nimbo-no-such-peer-program"},
       {},
       TestPeer::Ready::READY_FILE,
       2000,
       "cannot start"},
      {"ends at once",
       {"python3", "peer.py"},
       {{"peer.py", "import sys\nprint('bad config')\nsys.exit(3)\n"}},
       TestPeer::Ready::READY_FILE,
       5000,
       "bad config"},
      {"never ready",
       {"python3", "-c", "import time; time.sleep(30)"},
       {},
       TestPeer::Ready::READY_FILE,
       300,
       "not ready within 300 ms"},
      {"nothing to run", {}, {}, TestPeer::Ready::READY_FILE, 100, "no program"},
      {"client ends without connecting",
       {"python3", "peer.py"},
       {{"peer.py", "import sys\nprint('no server named')\nsys.exit(2)\n"}},
       TestPeer::Ready::PEER_CONNECTS,
       5000,
       "no server named"},
      {"client never connects",
       {"python3", "-c", "import time; time.sleep(30)"},
       {},
       TestPeer::Ready::PEER_CONNECTS,
       300,
       "not ready within 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPeer peer;
    // A failed Start must leave the object as if nothing had run: no process, no folder and no
    // connection to take.
    EXPECT_FALSE(peer.Start(c.argv, c.files, c.ready, c.timeout_ms));
    EXPECT_NE(peer.Error().find(c.why), std::string::npos) << peer.Error();
    EXPECT_FALSE(peer.Running());
    EXPECT_TRUE(peer.Dir().empty());
    EXPECT_EQ(peer.TakeConnection(), -1);
  }
}

// A client: connects only after a pause, sends its file, and ends with 0
// when the answer is "ok".
constexpr const char* CALLER = R"(
import socket, sys, time
time.sleep(0.3)
conn = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
conn.sendall(open("greeting.txt", "rb").read())
conn.shutdown(socket.SHUT_WR)
answer = b""
while True:
    got = conn.recv(64)
    if not got:
        break
    answer += got
sys.exit(0 if answer == b"ok" else 4)
)";

// A port taken between the pick and the peer's bind ends the peer at once;
// the start is tried again on another port, and only for that failure.
TEST(TestPeerTest, APortTakenBeforeThePeerBindsIsTriedAgain) {
  // The counter file lives in a folder of the test's own, because the peer's folder is gone after
  // Stop and the count must outlast every try.
  char marker_dir[] = "/tmp/nimbo-peer-retry-XXXXXX";
  ASSERT_NE(mkdtemp(marker_dir), nullptr);
  const std::string tries = std::string(marker_dir) + "/tries";
  // Fails twice as a taken port would, then serves.
  const std::string script = R"(
import os, socket, sys
tries = sys.argv[3]
count = int(open(tries).read()) if os.path.exists(tries) else 0
open(tries, "w").write(str(count + 1))
if count < 2:
    print("OSError: [Errno 98] Address already in use")
    sys.exit(1)
server = socket.socket()
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen(1)
open(os.path.join(sys.argv[2], "ready"), "w").close()
server.accept()
)";
  TestPeer peer;
  ASSERT_TRUE(peer.Start({"python3", "peer.py", "{port}", "{dir}", tries}, {{"peer.py", script}},
                         TestPeer::Ready::READY_FILE))
      << peer.Error();
  peer.Stop();
  std::ifstream counted(tries);
  std::string count;
  counted >> count;
  // The first run finds no file, writes 1 and fails; the second reads 1, writes 2 and fails; the
  // third reads 2, writes 3 and serves.
  EXPECT_EQ(count, "3");

  // Any other early end is reported at once.
  remove(tries.c_str());
  // This script appends one x per run and exits without the "Address already in use" text, so a
  // single x in the file shows that it ran once.
  TestPeer other;
  EXPECT_FALSE(
      other.Start({"python3", "peer.py", "{port}", "{dir}", tries},
                  {{"peer.py", "import sys\nopen(sys.argv[3], 'a').write('x')\nsys.exit(1)\n"}},
                  TestPeer::Ready::READY_FILE));
  std::ifstream once(tries);
  std::string written;
  once >> written;
  EXPECT_EQ(written, "x");
  remove(tries.c_str());
  rmdir(marker_dir);
}

TEST(TestPeerTest, APortAnotherProcessListensOnIsNotTakenForThePeers) {
  char marker_dir[] = "/tmp/nimbo-peer-foreign-XXXXXX";
  ASSERT_NE(mkdtemp(marker_dir), nullptr);
  const std::string tries = std::string(marker_dir) + "/tries";
  // The first try leaves its port to a process outside the peer's own, as a
  // test running beside it could take it, and never listens itself.
  const std::string script = R"(
import os, socket, sys, time
tries = sys.argv[2]
count = int(open(tries).read()) if os.path.exists(tries) else 0
open(tries, "w").write(str(count + 1))
if count == 0:
    if os.fork() == 0:
        os.setsid()
        if os.fork() == 0:
            other = socket.socket()
            other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            other.bind(("127.0.0.1", int(sys.argv[1])))
            other.listen(1)
            time.sleep(5)
            os._exit(0)
        os._exit(0)
    time.sleep(30)
    sys.exit(0)
server = socket.socket()
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen(4)
while True:
    conn, _ = server.accept()
    conn.sendall(b"ours")
    conn.close()
)";
  TestPeer peer;
  // On the first run the script forks twice with setsid in between, so the listener sits in
  // another session and process group while the peer itself only sleeps. A readiness check that
  // merely connects to the port would accept that listener. It ends by itself after 5 seconds,
  // since a signal to the peer's group would not reach it.
  ASSERT_TRUE(peer.Start({"python3", "peer.py", "{port}", tries}, {{"peer.py", script}},
                         TestPeer::Ready::TCP_LISTEN))
      << peer.Error();
  // The foreign listener never sends anything, so "ours" can only come from the second run, which
  // binds and serves by itself.
  EXPECT_EQ(ReadAllFrom(peer.Port()), "ours");
  peer.Stop();
  std::ifstream counted(tries);
  std::string count;
  counted >> count;
  // The first run writes 1 and the second reads it and writes 2, so 2 means exactly one retry.
  EXPECT_EQ(count, "2");
  remove(tries.c_str());
  rmdir(marker_dir);
}

TEST(TestPeerTest, AClientIsReadyWhenItsOwnConnectionArrives) {
  TestPeer peer;
  ASSERT_TRUE(peer.Start({"python3", "peer.py", "{port}"},
                         {{"peer.py", CALLER}, {"greeting.txt", "from the client"}},
                         TestPeer::Ready::PEER_CONNECTS))
      << peer.Error();
  // The test owns the descriptor from here on and closes it below.
  int fd = peer.TakeConnection();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(peer.TakeConnection(), -1) << "handed out once";
  std::string text;
  char buffer[64];
  ssize_t got;
  // The loop ends because the client shuts down its sending side after the file, while it keeps
  // the other direction open for the answer.
  while ((got = read(fd, buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<size_t>(got));
  EXPECT_EQ(text, "from the client");
  EXPECT_EQ(ReadAllFrom(peer.Port()), "") << "no second connection is taken";
  ASSERT_EQ(write(fd, "ok", 2), 2);
  // The client reads until the end of the stream, so without this close it would never exit and
  // the wait below would hang.
  close(fd);
  // The client ends by itself (waited for, left for Stop to collect); its
  // status tells whether it read the answer.
  siginfo_t info{};
  // Waiting here lets the client reach its own exit before Stop is called; otherwise the status
  // could be that of a signal.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(peer.Pid()), &info, WEXITED | WNOWAIT), 0);
  int status = peer.Stop();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TestPeerTest, FreePortIsFreeForBothKinds) {
  int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  // TCP and UDP ports are separate spaces, so a port that is free for one can be taken for the
  // other; both binds have to succeed.
  for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << type;
    close(fd);
  }
}

}  // namespace
}  // namespace nimbo_testing
