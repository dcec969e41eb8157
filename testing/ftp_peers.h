// VsftpdPeer and PureFtpdPeer: FTP servers of a test's own, over TestPeer,
// listening on 127.0.0.1 only and serving files from their own folder.
// vsftpd serves anonymous users and logs the protocol (one "OK LOGIN" per
// login), so a test counts logins; pure-ftpd serves virtual users from a
// password database in its folder and greets with several lines. Both need
// root (they change root into the served folder); tools/setup installs them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/test_peer.h"

namespace nimbo_testing {

class VsftpdPeer {
 public:
  struct Options {
    // Served files: path under the anonymous root -> content.
    std::map<std::string, std::string> files;
    // Extra configuration lines, e.g. "max_per_ip=2".
    std::string directives;
  };

  bool Start(const Options& options);
  int Stop() { return peer_.Stop(); }
  int Port() const { return peer_.Port(); }
  const std::string& Error() const { return peer_.Error(); }
  // The served folder, for a test that changes a file's time or size.
  std::string Root() const { return peer_.Dir() + "/root"; }

  // The protocol log's lines; waits up to timeout_ms for at least `at_least`.
  std::vector<std::string> ProtocolLog(size_t at_least = 0, int timeout_ms = 3000) const;
  // The logins so far (one per control connection that logged in).
  size_t Logins(size_t at_least = 0, int timeout_ms = 3000) const;

 private:
  TestPeer peer_;
};

class PureFtpdPeer {
 public:
  struct Options {
    // Served files: path under the user's home -> content.
    std::map<std::string, std::string> files;
    std::string user = "tester";
    std::string password = "secret";
  };

  bool Start(const Options& options);
  int Stop() { return peer_.Stop(); }
  int Port() const { return peer_.Port(); }
  const std::string& Error() const { return peer_.Error(); }
  std::string Root() const { return peer_.Dir() + "/home"; }

 private:
  TestPeer peer_;
};

// The path of vsftpd as tools/setup unpacks it.
std::string VsftpdProgram();

}  // namespace nimbo_testing
