#include "testing/test_peer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace nimbo_testing {

namespace {

constexpr int POLL_MS = 10;
constexpr int STOP_GRACE_MS = 2000;

// The peer's own TLS library settings, written into its folder: both are
// empty, so each library runs on its built-in defaults.
constexpr const char* PEER_OPENSSL_CONF = ".peer-openssl.cnf";
constexpr const char* PEER_GNUTLS_PRIORITIES = ".peer-gnutls-priorities";

// This process's environment with the TLS settings pointed into `dir`.
std::vector<std::string> PeerEnvironment(const std::string& dir) {
  const std::string overrides[] = {
      std::string("OPENSSL_CONF=") + dir + "/" + PEER_OPENSSL_CONF,
      std::string("GNUTLS_SYSTEM_PRIORITY_FILE=") + dir + "/" + PEER_GNUTLS_PRIORITIES,
  };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    bool replaced = false;
    for (const std::string& override_entry : overrides) {
      const size_t name_end = override_entry.find('=') + 1;
      if (text.compare(0, name_end, override_entry, 0, name_end) == 0) replaced = true;
    }
    if (!replaced) environment.push_back(std::move(text));
  }
  for (const std::string& override_entry : overrides) environment.push_back(override_entry);
  return environment;
}

void SleepMs(int ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool CanBind(int type, int port) {
  int fd = socket(AF_INET, type, 0);
  if (fd < 0) return false;
  sockaddr_in address = Loopback(port);
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return bound;
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address = Loopback(port);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The inodes of the sockets listening on the loopback port, from the
// kernel's tables.
std::set<std::string> ListeningInodes(int port) {
  std::set<std::string> inodes;
  char wanted[8];
  snprintf(wanted, sizeof(wanted), ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
        inodes.insert(inode);
    }
  }
  return inodes;
}

int ParentOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold spaces: the fields follow its last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string state;
  int parent = 0;
  fields >> state >> parent;
  return parent;
}

// Whether a socket listening on the port is held by the peer or one of its
// children: another process may have taken the port the peer was given, and
// a test would then talk to that process. When no holder can be read the
// peer is taken to hold it.
bool PeerHoldsPort(int peer, int port) {
  const std::set<std::string> inodes = ListeningInodes(port);
  if (inodes.empty()) return true;
  bool found_holder = false;
  DIR* processes = opendir("/proc");
  if (!processes) return true;
  bool ours = false;
  while (dirent* entry = readdir(processes)) {
    const int pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string fds = std::string("/proc/") + entry->d_name + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (!dir) continue;
    bool holds = false;
    while (dirent* fd = readdir(dir)) {
      char target[64];
      const ssize_t n = readlink((fds + "/" + fd->d_name).c_str(), target, sizeof(target) - 1);
      if (n <= 8) continue;
      target[n] = '\0';
      if (std::strncmp(target, "socket:[", 8) != 0) continue;
      std::string inode(target + 8, static_cast<size_t>(n) - 9);
      if (inodes.count(inode)) holds = true;
    }
    closedir(dir);
    if (!holds) continue;
    found_holder = true;
    for (int at = pid, steps = 0; at > 1 && steps < 64; at = ParentOf(at), ++steps) {
      if (at == peer) ours = true;
    }
  }
  closedir(processes);
  return ours || !found_holder;
}

// A listener on a port the system picks, not inherited by the peer.
int ListenOnLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof(address);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

int FreeLoopbackPort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    close(fd);
    // The same number must be free for datagrams too, for peers that use both.
    if (port && CanBind(SOCK_DGRAM, port)) return port;
  }
  return 0;
}

std::vector<std::string> LogLines(const std::string& path, size_t at_least, int timeout_ms) {
  std::vector<std::string> lines;
  for (int waited = 0;; waited += POLL_MS) {
    lines.clear();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= at_least || waited >= timeout_ms) return lines;
    SleepMs(POLL_MS);
  }
}

TestPeer::~TestPeer() { Stop(); }

bool TestPeer::Fail(const std::string& why) {
  error_ = why;
  std::string log = dir_.empty() ? std::string() : ReadFile(dir_ + "/peer.log");
  if (!log.empty()) error_ += "; the peer wrote: " + log;
  Stop();
  return false;
}

bool TestPeer::Start(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& files, Ready ready,
                     int ready_timeout_ms) {
  // The free port picked here can be taken by another process before the
  // peer binds it; the peer then ends at once, and another port is tried.
  for (int attempt = 1;; ++attempt) {
    if (StartOnce(argv, files, ready, ready_timeout_ms)) return true;
    if (attempt == 3 || error_.find("Address already in use") == std::string::npos) return false;
  }
}

bool TestPeer::StartOnce(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& files, Ready ready,
                         int ready_timeout_ms) {
  Stop();
  error_.clear();
  if (argv.empty()) return Fail("no program given");
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/nimbo-peer-XXXXXX";
  if (!mkdtemp(pattern.data())) return Fail(std::string("no temporary folder: ") + strerror(errno));
  dir_ = pattern;
  if (shared_) chmod(dir_.c_str(), 0755);
  if (ready == Ready::PEER_CONNECTS) {
    listener_ = ListenOnLoopback(&port_);
    if (listener_ < 0) return Fail(std::string("cannot listen on 127.0.0.1: ") + strerror(errno));
  } else {
    port_ = FreeLoopbackPort();
  }
  if (!port_) return Fail("no free 127.0.0.1 port");
  for (const auto& [name, content] : files) {
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      mkdir((dir_ + "/" + name.substr(0, slash)).c_str(), shared_ ? 0755 : 0700);
    }
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << (filled_in_.count(name)
                ? Replace(Replace(content, "{port}", std::to_string(port_)), "{dir}", dir_)
                : content);
    if (!out) return Fail("cannot write " + name);
    if (shared_) chmod((dir_ + "/" + name).c_str(), 0644);
  }

  for (const char* name : {PEER_OPENSSL_CONF, PEER_GNUTLS_PRIORITIES}) {
    std::ofstream settings(dir_ + "/" + name, std::ios::binary);
    if (!settings) return Fail(std::string("cannot write ") + name);
    if (shared_) chmod((dir_ + "/" + name).c_str(), 0644);
  }

  std::vector<std::string> args;
  for (const std::string& arg : argv) {
    args.push_back(Replace(Replace(arg, "{port}", std::to_string(port_)), "{dir}", dir_));
  }
  std::vector<char*> raw;
  for (std::string& arg : args) raw.push_back(arg.data());
  raw.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string log = dir_ + "/peer.log";
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
  std::vector<std::string> environment = PeerEnvironment(dir_);
  std::vector<char*> raw_environment;
  for (std::string& entry : environment) raw_environment.push_back(entry.data());
  raw_environment.push_back(nullptr);
  pid_t pid;
  int spawned = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), raw_environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return Fail("cannot start " + args[0] + ": " + strerror(spawned));
  pid_ = pid;
  if (!WaitReady(ready, ready_timeout_ms)) return false;
  return true;
}

bool TestPeer::StartPython(const std::string& script, Ready ready) {
  return Start({"python3", "peer.py", "{port}", "{dir}"}, {{"peer.py", script}}, ready);
}

bool TestPeer::WaitReady(Ready ready, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += POLL_MS) {
    // Looked at before the exit, so a client that connected and ended at once still counts.
    bool is_ready = false;
    if (ready == Ready::TCP_LISTEN) {
      is_ready = Accepts(port_);
      if (is_ready && !PeerHoldsPort(pid_, port_)) {
        // Start tries another port on this text.
        return Fail("port " + std::to_string(port_) +
                    " was taken by another process: Address already in use");
      }
    } else if (ready == Ready::PEER_CONNECTS) {
      connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      is_ready = connection_ >= 0;
    } else {
      struct stat info;
      is_ready = stat((dir_ + "/ready").c_str(), &info) == 0;
    }
    if (is_ready) {
      // The one connection is the peer's; later ones are refused.
      if (listener_ >= 0) close(listener_);
      listener_ = -1;
      return true;
    }
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return Fail("the peer ended before it was ready (status " + std::to_string(status) + ")");
    }
    SleepMs(POLL_MS);
  }
  return Fail("the peer was not ready within " + std::to_string(timeout_ms) + " ms");
}

int TestPeer::TakeConnection() {
  int taken = connection_;
  connection_ = -1;
  return taken;
}

void TestPeer::CloseSockets() {
  if (listener_ >= 0) close(listener_);
  if (connection_ >= 0) close(connection_);
  listener_ = -1;
  connection_ = -1;
}

int TestPeer::Stop() {
  int result = -1;
  CloseSockets();
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    int waited = 0;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
      if (waited >= STOP_GRACE_MS) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      SleepMs(POLL_MS);
      waited += POLL_MS;
    }
    result = status;
    pid_ = -1;
  }
  RemoveDir();
  port_ = 0;
  return result;
}

void TestPeer::RemoveDir() {
  if (dir_.empty()) return;
  nftw(
      dir_.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
  dir_.clear();
}

}  // namespace nimbo_testing
