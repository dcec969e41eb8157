/*
 * Starts Xvfb in a child process and learns its display number through a pipe. Start first stops
 * an earlier server, then forks, and the parent reads the pipe until a newline, the end of the
 * stream or the deadline. Each failure goes through Fail, which records the reason and calls Stop,
 * so no child outlives a failed start.
 */
#include "testing/xvfb_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace nimbo_testing {

bool XvfbPeer::Fail(const std::string& why) {
  error_ = why;
  Stop();
  return false;
}

bool XvfbPeer::Start(int width, int height, int timeout_ms) {
  Stop();
  error_.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail("pipe failed");
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    return Fail("fork failed");
  }
  if (pid_ == 0) {
    setpgid(0, 0);
    int out = dup(fds[1]);  // the copy survives exec
    std::string fd = std::to_string(out);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // When exec fails, this exit closes the last write end, so the parent sees the end of the
    // stream at once.
    _exit(127);
  }
  // The parent must drop its own write end, or the read below would never see the child's end.
  close(fds[1]);
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (number.empty() || number.back() != '\n') {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    pollfd wait{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&wait, 1, left) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') return Fail("Xvfb (xvfb) did not report a display number");
  // The bytes "7\n" become the display ":7".
  number.pop_back();
  display_ = ":" + number;
  return true;
}

int XvfbPeer::Stop() {
  display_.clear();
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  // The grace period is 100 tries of 20 ms, about two seconds, before SIGKILL.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

}  // namespace nimbo_testing
