// XvfbPeer: a virtual X server for tests that show windows. It takes a
// display number of its own (Xvfb picks a free one and writes it to a pipe),
// and it is stopped by its pid. A server that cannot start is a test
// failure: Start answers false and Error says why.
#pragma once

#include <sys/types.h>

#include <string>

namespace nimbo_testing {

class XvfbPeer {
 public:
  XvfbPeer() = default;
  XvfbPeer(const XvfbPeer&) = delete;
  XvfbPeer& operator=(const XvfbPeer&) = delete;
  ~XvfbPeer() { Stop(); }

  // One screen of the size at 24 bits; ready once the display number came.
  bool Start(int width, int height, int timeout_ms = 10000);
  // SIGTERM, then SIGKILL after a grace period; the exit status as waitpid
  // gave it, or -1 when none was running.
  int Stop();

  // ":N" while running.
  const std::string& Display() const { return display_; }
  pid_t Pid() const { return pid_; }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why);

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace nimbo_testing
