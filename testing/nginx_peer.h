// NginxPeer: an nginx of a test's own, over TestPeer. Everything it writes
// (pid, logs, temporary bodies) stays in its folder, it runs in the
// foreground, and each request is logged with its connection's serial
// number and its number on that connection, so a test counts connections.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/test_peer.h"

namespace nimbo_testing {

class NginxPeer {
 public:
  struct Options {
    // Served files: path under the document root -> content.
    std::map<std::string, std::string> files;
    // Directives for the server block, e.g. "keepalive_requests 3;" or "gzip on;".
    std::string server_directives;
  };
  // One line of the connection log.
  struct Request {
    long connection = 0;
    long number = 0;  // the request's number on its connection, from 1
    std::string request_line;
    int status = 0;
  };

  bool Start(const Options& options);
  int Stop() { return peer_.Stop(); }
  int Port() const { return peer_.Port(); }
  const std::string& Error() const { return peer_.Error(); }
  const std::string& Dir() const { return peer_.Dir(); }

  // The requests logged so far; waits up to timeout_ms for at least
  // `at_least` of them (nginx logs a request after its response).
  std::vector<Request> Requests(size_t at_least = 0, int timeout_ms = 3000) const;

 private:
  TestPeer peer_;
};

}  // namespace nimbo_testing
