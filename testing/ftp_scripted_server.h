// FtpScriptedServer: the scripted server's FTP mode, for tests of FTP
// clients. Each control connection plays one FtpScript: a greeting, then
// rules that answer command lines, open passive listeners and send data on
// them. Every command line the client sent is logged byte-exact per session.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testing/test_peer.h"

namespace nimbo_testing {

struct FtpRule {
  static FtpRule Answer(std::string match, std::string reply, int times = 0) {
    FtpRule rule;
    rule.match = std::move(match);
    rule.reply = std::move(reply);
    rule.times = times;
    return rule;
  }
  static FtpRule Transfer(std::string match, std::string mark, std::string data, std::string reply) {
    FtpRule rule = Answer(std::move(match), std::move(reply));
    rule.transfer = true;
    rule.mark = std::move(mark);
    rule.data = std::move(data);
    return rule;
  }

  // The whole command line without CR LF; a last "*" matches any rest.
  std::string match;
  // Sent after the data, if any. "{pasv}" stands for the numbers of a new
  // passive listener (h1,h2,h3,h4,p1,p2), "{epsv}" for its port, "{closed}"
  // for a port nothing listens on.
  std::string reply;
  std::vector<size_t> chunks;  // as ServerScript::Send; the last size repeats
  int gap_ms = 0;
  int times = 0;  // 0: any number of times
  // A transfer: the mark (a 1xx reply) goes first, then the data on the data
  // connection, which is closed unless kept.
  bool transfer = false;
  std::string mark;
  std::string data;
  std::vector<size_t> data_chunks;
  bool keep_data = false;
  // "close": the control connection is closed after the reply; "stall":
  // nothing more is answered.
  std::string after;
};

struct FtpScript {
  std::string greeting = "220 Scripted.\r\n";
  std::vector<size_t> chunks;
  int gap_ms = 0;
  std::vector<FtpRule> rules;
};

class FtpScriptedServer {
 public:
  struct Event {
    int session = 0;  // control connections in accept order, from 0
    long ms = 0;
    std::string kind;  // "cmd", "data" (a data connection taken) or "end"
    std::string line;  // the command line of "cmd"
  };

  // Session i plays scripts[i]; later sessions play the last.
  bool Start(const std::vector<FtpScript>& scripts);
  int Stop() { return peer_.Stop(); }
  int Port() const { return peer_.Port(); }
  const std::string& Error() const { return peer_.Error(); }

  std::vector<Event> Events() const;
  // The command lines of one session, in order.
  std::vector<std::string> Commands(int session) const;

 private:
  TestPeer peer_;
};

}  // namespace nimbo_testing
