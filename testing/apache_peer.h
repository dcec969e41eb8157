// ApachePeer: an apache2 of a test's own, over TestPeer. Its configuration,
// pid file, logs, locks and password files stay in its folder (no system
// configuration is read); it runs in the foreground with the event MPM and
// the authn, authz, auth_basic and auth_digest modules. Password files are
// written at start by htpasswd and htdigest. Every request is logged with
// its connection (the client's port) and the user it authenticated as.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/test_peer.h"

namespace nimbo_testing {

class ApachePeer {
 public:
  // A folder that asks for credentials: scheme "Basic" or "Digest" (qop auth).
  struct Guard {
    std::string path;  // a URL path ending in "/"
    std::string scheme;
    std::string realm;
  };
  struct User {
    std::string name;
    std::string password;
  };
  struct Options {
    // Served files: path under the document root -> content.
    std::map<std::string, std::string> files;
    std::vector<Guard> guards;
    // Known to every guard's realm.
    std::vector<User> users;
  };
  // One line of the request log.
  struct Request {
    int connection = 0;  // the client's port: one per connection
    int status = 0;
    std::string user;  // "-" when none
    std::string request_line;
  };

  bool Start(const Options& options);
  int Stop() { return peer_.Stop(); }
  int Port() const { return peer_.Port(); }
  const std::string& Error() const { return error_.empty() ? peer_.Error() : error_; }
  const std::string& Dir() const { return peer_.Dir(); }

  // The requests logged so far; waits up to timeout_ms for at least
  // `at_least` of them (apache logs a request after its response).
  std::vector<Request> Requests(size_t at_least = 0, int timeout_ms = 3000) const;

 private:
  TestPeer peer_;
  std::string error_;
};

}  // namespace nimbo_testing
