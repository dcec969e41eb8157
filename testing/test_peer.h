// TestPeer: a real server or client a test talks to over 127.0.0.1. Its
// files go into a temporary folder of its own, it gets a port that was free,
// and it is stopped by its pid when the test ends. A peer that cannot start
// is a test failure: Start answers false and Error says why.
//
// A peer reads the TLS library settings of its own folder, never the
// machine's: a machine-wide policy (suites, groups or signatures turned off)
// would change what the peer speaks and so what a test checks. The tests set
// what they need on the peer's command line.
#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nimbo_testing {

class TestPeer {
 public:
  enum class Ready {
    TCP_LISTEN,  // ready once a connection to the port is taken
    READY_FILE,  // ready once the peer has made the file "ready" in its folder
    // A client: the port is listened on here before the peer starts, and it
    // is ready once its own connection to the port arrives (TakeConnection).
    PEER_CONNECTS,
  };

  TestPeer() = default;
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;
  ~TestPeer();

  // Writes the files (name -> content; a name may hold folders) into a new
  // temporary folder, then runs
  // the program with the arguments, in which "{port}" and "{dir}" stand for
  // the port and the folder. The program is looked for on PATH.
  bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& files,
             Ready ready = Ready::TCP_LISTEN, int ready_timeout_ms = 10000);
  // Before Start: the folder and files are made readable by every user, for
  // a peer that drops its privileges when the tests run as root.
  void ShareWithOtherUsers() { shared_ = true; }
  // Before Start: "{port}" and "{dir}" are also filled in inside the named
  // file, for a peer that reads its port from a configuration file.
  void FillInFile(const std::string& name) { filled_in_.insert(name); }
  // A python3 script, run as "python3 peer.py {port} {dir}".
  bool StartPython(const std::string& script, Ready ready = Ready::READY_FILE);
  // Ends the peer (SIGTERM, then SIGKILL after a grace period), waits for it
  // and removes its folder. Answers the peer's exit status as waitpid gave it,
  // or -1 when none was running.
  int Stop();

  // The peer's connection of PEER_CONNECTS, now the caller's to close; -1
  // when there is none or it was taken.
  int TakeConnection();

  bool Running() const { return pid_ > 0; }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  const std::string& Dir() const { return dir_; }
  const std::string& Error() const { return error_; }

 private:
  bool StartOnce(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& files, Ready ready,
                 int ready_timeout_ms);
  bool Fail(const std::string& why);
  bool WaitReady(Ready ready, int timeout_ms);
  void RemoveDir();
  void CloseSockets();

  pid_t pid_ = -1;
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
  std::string dir_;
  std::string error_;
  bool shared_ = false;
  std::set<std::string> filled_in_;
};

// A 127.0.0.1 TCP and UDP port that nothing was bound to a moment ago; 0 when
// none could be had.
int FreeLoopbackPort();

// The lines of a log a peer writes; waits up to timeout_ms for at least
// `at_least` of them (servers log a request after its response).
std::vector<std::string> LogLines(const std::string& path, size_t at_least, int timeout_ms);

}  // namespace nimbo_testing
