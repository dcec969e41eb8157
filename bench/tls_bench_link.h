// What the TLS link benchmarks share: the core's pump, a layer over a
// client link that sends one request and counts what comes back, and a
// peer command timed as a whole process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/net/net_connection.h"
#include "core/security/tls/tls_client_link.h"

// Last: it brings Linux's socket headers, which come after the stand-in's.
#include "bench/loopback_bench.h"

namespace tls_bench {

constexpr uint32_t WAIT_MS = 1;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PumpCore() {
  loopback_bench::PumpOnce(WAIT_MS);
  bool handled = false;
  while (g_core.RunSlice(&handled) == 0 && handled) {
  }
}

// The layer above the link: sends its request once the handshake is
// through, counts what comes back and hears the end.
class CountingLayer final : public NetLayer {
 public:
  CountingLayer(NetNode* sink, std::string request)
      : NetLayer(nullptr, g_core.MainRouter(), sink), request_(std::move(request)) {}
  void HandleMessage(MessageId, MessageParam, MessageParam second) override {
    ended = true;
    end_code = second;
  }
  int OnConnected() override {
    connected = true;
    if (request_.empty()) return 1;
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(request_.size());
    if (!buffer) return 0;
    std::copy(request_.begin(), request_.end(), buffer.get());
    SendBytes(std::move(buffer), uint32_t(request_.size()));
    return 1;
  }
  void OnDataReady(MessageParam) override {
    while (uint32_t got = ReadBytes(buffer_, sizeof(buffer_))) {
      if (head_bytes_ < 0) ReadHead(got);
      received += got;
    }
  }
  // The response's body has arrived to its length (when it has one).
  bool BodyWhole() const { return body_bytes_ >= 0 && received - head_bytes_ >= body_bytes_; }
  // The link may make its hello again on a new connection (a probe).
  void ReportProgress(int kind, int, const char*, void* answer) override {
    if (kind == TlsClientLink::PROGRESS_REPEAT && answer) *static_cast<int*>(answer) = 1;
  }
  bool connected = false;
  bool ended = false;
  MessageParam end_code = 0;
  long long received = 0;

 private:
  // Keeps the response head until its end and takes its length.
  void ReadHead(uint32_t got) {
    head_.append(reinterpret_cast<const char*>(buffer_), got);
    const size_t end = head_.find("\r\n\r\n");
    if (end == std::string::npos) return;
    head_bytes_ = static_cast<long long>(end + 4);
    head_.resize(end);
    for (char& c : head_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t field = head_.find("\r\ncontent-length:");
    if (field != std::string::npos) body_bytes_ = std::atoll(head_.c_str() + field + 17);
  }

  std::string request_;
  std::string head_;
  long long head_bytes_ = -1;
  long long body_bytes_ = -1;
  uint8_t buffer_[16384];
};

// A peer client, timed whole: its input stays open until it ends by itself.
inline double RunClient(const std::vector<std::string>& argv, const std::string& input, const std::string& output) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) abort();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    FILE* out = std::freopen(output.c_str(), "w", stdout);
    if (!out || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    // The client speaks what its command line asks, as the servers do,
    // whatever the machine's library policy turns off.
    if (setenv("GNUTLS_SYSTEM_PRIORITY_FILE", "/dev/null", 1) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[0]);
  if (write(pipe_fds[1], input.data(), input.size()) != ssize_t(input.size())) abort();
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipe_fds[1]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 126) abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A client link to the host's port over a new connection, loading.
inline Own<CountingLayer> Connect(UrlHost* host, int port, const std::string& request) {
  Own<NetConnection> connection = NetConnection::Create(g_core.MainRouter(), host, uint16_t(port), 0);
  TlsClientLink* link = TlsClientLink::Create(g_core.MainRouter(), host, uint16_t(port));
  if (!connection || !link) abort();
  link->SetSink(connection.release());
  Own<CountingLayer> top = MakeOwn<CountingLayer>(link, request);
  if (!top || top->AttachListener(top.get(), top.get()).IsError() || top->Load() != 1) abort();
  return top;
}

}  // namespace tls_bench
