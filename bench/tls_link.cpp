// TlsClientLink over NetConnection against command clients on the same
// loopback server, in one run: 100 MB from a server's file mode
// (AES128-SHA and AES256-SHA from the crypto library's server beside its
// client; RC4-MD5 and DES-CBC3-SHA from the other library's server beside
// a download client over that library), and full and resumed RSA-2048
// AES128-SHA handshakes a second beside the crypto library's connection
// timer; and a full handshake, a GET and the server's orderly close beside
// a download client. The clients are timed as whole processes, wall clock,
// as ours is in process; a body with a length ends there for both. The by-turns rows
// alternate ours and the peer so that both see the same load.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/network_core.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/net_connection.h"
#include "core/security/security_module.h"
#include "core/security/testing/tls_https_setup.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_version.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "testing/test_peer.h"

// Last: it brings Linux's socket headers, which come after the stand-in's.
#include "bench/tls_bench_link.h"

namespace {

using nimbo_testing::TestPeer;

using tls_bench::CountingLayer;
using tls_bench::PumpCore;
using tls_bench::ReadAll;
using tls_bench::RunClient;

constexpr long long FILE_BYTES = 100LL << 20;

// An authority and a "localhost" leaf it signed, both RSA-2048, in a folder
// of their own.
struct Certificates {
  Certificates() {
    char pattern[] = "/tmp/nimbo-bench-tls-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    dir = pattern;
    const std::string script =
        "cd " + dir + " && printf 'basicConstraints=critical,CA:TRUE\\nkeyUsage=keyCertSign\\n' > ca.ext && "
        "printf 'subjectAltName=DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > leaf.ext && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=Bench-Authority -keyout ca.key -out ca.csr && "
        "openssl x509 -req -in ca.csr -signkey ca.key -days 2 -extfile ca.ext -out ca.pem && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=localhost -keyout key.pem -out leaf.csr && "
        "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile leaf.ext "
        "-out cert.pem";
    if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0) abort();
  }
  ~Certificates() { (void)std::system(("rm -rf " + dir).c_str()); }
  std::map<std::string, std::string> Files() const {
    return {{"cert.pem", ReadAll(dir + "/cert.pem")}, {"key.pem", ReadAll(dir + "/key.pem")}};
  }
  std::string dir;
};

// The core with the security module, the global settings trusting the
// authority, and the server's host.
struct TlsCore {
  TlsCore() : network({{SecurityModule::SLOT, &security}}) {
    if (!TlsSettings::EnsureGlobal()) abort();
    if (TlsTrustAuthority(*TlsSettings::Global(), ReadAll(certificates.dir + "/ca.pem")).IsError()) abort();
    host = network.urls.Facade()->GetHostNarrow("localhost", true);
    if (!host) abort();
  }
  ~TlsCore() { TlsDeleteHostServerInfo(host); }
  SecurityModule security;
  NetworkCore network;
  Certificates certificates;
  UrlHost* host = nullptr;
};

TlsCore& UseCore() {
  static TlsCore core;
  return core;
}

// A client link to the port over a new connection, loading.
Own<CountingLayer> Connect(int port, const std::string& request) {
  return tls_bench::Connect(UseCore().host, port, request);
}

struct Transfer {
  const char* name;
  uint16_t suite;
  bool other_library;
  const char* openssl_cipher;
  const char* priority;  // the other library's, for server and client
};

// Indexed by the benchmarks' first argument.
const Transfer TRANSFERS[] = {
    {"AES128-SHA", 0x002F, false, "AES128-SHA", nullptr},
    {"AES256-SHA", 0x0035, false, "AES256-SHA", nullptr},
    {"RC4-MD5", 0x0004, true, nullptr, "NONE:+VERS-TLS1.0:+RSA:+ARCFOUR-128:+MD5:+COMP-NULL:+SIGN-ALL"},
    {"DES-CBC3-SHA", 0x000A, true, nullptr, "NONE:+VERS-TLS1.0:+RSA:+3DES-CBC:+SHA1:+COMP-NULL:+SIGN-ALL"},
};

const std::string REQUEST = "GET /big.bin HTTP/1.0\r\n\r\n";

// One server per row, serving 100 MB of zeros, for the whole run.
TestPeer& Server(int row) {
  static std::map<int, std::unique_ptr<TestPeer>> servers;
  std::unique_ptr<TestPeer>& server = servers[row];
  if (server) return *server;
  server = std::make_unique<TestPeer>();
  const Transfer& t = TRANSFERS[row];
  std::string command = "head -c " + std::to_string(FILE_BYTES) + " /dev/zero > big.bin && exec ";
  if (t.other_library) {
    command += "gnutls-serv --http --httpdata=big.bin --noticket -p {port} --x509certfile cert.pem "
               "--x509keyfile key.pem --priority '" + std::string(t.priority) + "'";
  } else {
    command += "openssl s_server -tls1 -cipher '" + std::string(t.openssl_cipher) +
               ":@SECLEVEL=0' -no_ticket -quiet -WWW -accept 127.0.0.1:{port} -cert cert.pem -key key.pem";
  }
  if (!server->Start({"sh", "-c", command}, UseCore().certificates.Files(), TestPeer::Ready::TCP_LISTEN, 60000)) {
    std::fprintf(stderr, "%s\n", server->Error().c_str());
    abort();
  }
  return *server;
}

// The file through our link once: its wall time, or -1 when it did not
// arrive whole.
double OurTransfer(int port) {
  const auto start = std::chrono::steady_clock::now();
  Own<CountingLayer> top = Connect(port, REQUEST);
  while (!top->ended && !top->BodyWhole()) PumpCore();
  // A body read to its length ends the load there, as the HTTP client and
  // the peer client both do, without waiting for the server's close.
  if (!top->ended) top->Stop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return top->received < FILE_BYTES || top->end_code != 0 ? -1 : seconds;
}

void BM_TlsClientLink100MB(benchmark::State& state) {
  const Transfer& t = TRANSFERS[state.range(0)];
  const int port = Server(int(state.range(0))).Port();
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  if (TlsEnableOnlySuites(*TlsSettings::Global(), {t.suite}).IsError()) abort();
  for (auto _ : state) {
    const double seconds = OurTransfer(port);
    if (seconds < 0) {
      state.SkipWithError("the file did not arrive whole");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetLabel(t.name);
  state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}

// The peer client's command line for the row, writing what it reads into
// the file.
std::vector<std::string> PeerArgv(const Transfer& t, const std::string& port, const std::string& into) {
  // The other library's own client writes what it reads a byte per call:
  // a download client over that library reads its server instead, with
  // the server's priority as its own.
  if (t.other_library) {
    return {"wget", "-q", "-O", into, "--no-check-certificate", std::string("--ciphers=") + t.priority,
            "https://127.0.0.1:" + port + "/big.bin"};
  }
  return {"openssl", "s_client", "-tls1", "-quiet", "-no_ticket", "-cipher",
          std::string(t.openssl_cipher) + ":@SECLEVEL=0", "-connect", "127.0.0.1:" + port};
}

// Once into a file to see that the peer client reads the file whole; then
// its command timed into nothing, as ours only counts; empty when it fell
// short.
std::vector<std::string> CheckedPeerArgv(const Transfer& t, int port) {
  const std::string output = UseCore().certificates.dir + "/client.out";
  const std::string port_text = std::to_string(port);
  RunClient(PeerArgv(t, port_text, t.other_library ? output : "-"), REQUEST, output);
  if (std::ifstream(output, std::ios::binary | std::ios::ate).tellg() < FILE_BYTES) return {};
  return PeerArgv(t, port_text, t.other_library ? "/dev/null" : "-");
}

void BM_PeerClient100MB(benchmark::State& state) {
  const Transfer& t = TRANSFERS[state.range(0)];
  const std::vector<std::string> argv = CheckedPeerArgv(t, Server(int(state.range(0))).Port());
  if (argv.empty()) {
    state.SkipWithError("the peer client did not read the file whole");
    return;
  }
  for (auto _ : state) state.SetIterationTime(RunClient(argv, REQUEST, "/dev/null"));
  state.SetLabel(t.name);
  state.SetBytesProcessed(state.iterations() * FILE_BYTES);
}

BENCHMARK(BM_TlsClientLink100MB)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PeerClient100MB)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Ours and the peer client by turns on the same server, so that both see
// the same load: both times and ours as a share of the peer's rate.
void BM_Transfer100MBByTurns(benchmark::State& state) {
  const Transfer& t = TRANSFERS[state.range(0)];
  const int port = Server(int(state.range(0))).Port();
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  if (TlsEnableOnlySuites(*TlsSettings::Global(), {t.suite}).IsError()) abort();
  const std::vector<std::string> argv = CheckedPeerArgv(t, port);
  if (argv.empty()) {
    state.SkipWithError("the peer client did not read the file whole");
    return;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double seconds = OurTransfer(port);
    if (seconds < 0) {
      state.SkipWithError("the file did not arrive whole");
      return;
    }
    ours += seconds;
    theirs += RunClient(argv, REQUEST, "/dev/null");
  }
  state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
  state.counters["peer_ms"] = 1000 * theirs / double(state.iterations());
  state.counters["share"] = theirs / ours;
  state.SetLabel(t.name);
}
BENCHMARK(BM_Transfer100MBByTurns)->DenseRange(0, 3)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(4);

// The handshake server: AES128-SHA, RSA-2048, sessions by id.
int HandshakePort() { return Server(0).Port(); }

// One handshake over a new connection, ended at once; false when it failed.
// With resume the session of the one before is taken up, else forgotten.
bool OneHandshake(int port, bool resume) {
  if (!resume) TlsForgetHostSessions(UseCore().host);
  Own<CountingLayer> top = Connect(port, "");
  while (!top->connected && !top->ended) PumpCore();
  const bool done = top->connected;
  top->Stop();
  top.reset();
  return done;
}

// The server's memory settles first (the first contact's probe).
void PrepareHandshakes(int port) {
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  if (TlsEnableOnlySuites(*TlsSettings::Global(), {0x002F}).IsError()) abort();
  if (!OneHandshake(port, true) || !OneHandshake(port, true)) abort();
}

// Argument 0: every handshake full; 1: each resumes the session of the one
// before.
void BM_TlsClientLinkHandshakes(benchmark::State& state) {
  const bool resume = state.range(0) == 1;
  const int port = HandshakePort();
  PrepareHandshakes(port);
  for (auto _ : state) {
    if (!OneHandshake(port, resume)) {
      state.SkipWithError("a handshake failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TlsClientLinkHandshakes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// The crypto library's connection timer for the seconds: adds its count
// and its whole run's wall time; false when it gave no count.
bool RunSTime(bool resume, int run_seconds, long long* connections, double* seconds) {
  const std::string port = std::to_string(HandshakePort());
  const std::string output = UseCore().certificates.dir + "/s_time.out";
  *seconds += RunClient({"openssl", "s_time", "-connect", "127.0.0.1:" + port, "-tls1", "-cipher",
                         "AES128-SHA:@SECLEVEL=0", resume ? "-reuse" : "-new", "-time", std::to_string(run_seconds)},
                        "", output);
  std::istringstream text(ReadAll(output));
  long long last = -1;
  for (std::string line; std::getline(text, line);) {
    long long count = 0;
    if (std::sscanf(line.c_str(), "%lld connections in", &count) == 1) last = count;
  }
  if (last < 0) return false;
  *connections += last;
  return true;
}

// The timer for 3 s: connections made a second of its whole run.
void BM_STimeHandshakes(benchmark::State& state) {
  long long connections = 0;
  double seconds = 0;
  for (auto _ : state) {
    if (!RunSTime(state.range(0) == 1, 3, &connections, &seconds)) {
      state.SkipWithError("no count from the timer");
      break;
    }
  }
  state.counters["handshakes_per_s"] = double(connections) / seconds;
}
BENCHMARK(BM_STimeHandshakes)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// Ours and the timer by turns, 2 s each, so that both see the same load on
// a shared machine: both rates and ours as a share of the timer's.
void BM_HandshakesByTurns(benchmark::State& state) {
  const bool resume = state.range(0) == 1;
  const int port = HandshakePort();
  PrepareHandshakes(port);
  long long ours = 0, theirs = 0;
  double our_seconds = 0, their_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      if (!OneHandshake(port, resume)) {
        state.SkipWithError("a handshake failed");
        return;
      }
      ++ours;
    }
    our_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!RunSTime(resume, 2, &theirs, &their_seconds)) {
      state.SkipWithError("no count from the timer");
      return;
    }
  }
  const double our_rate = double(ours) / our_seconds;
  const double their_rate = double(theirs) / their_seconds;
  state.counters["ours_per_s"] = our_rate;
  state.counters["timer_per_s"] = their_rate;
  state.counters["share"] = our_rate / their_rate;
}
BENCHMARK(BM_HandshakesByTurns)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(4);

// A full handshake, a GET and the server's orderly close, as a page load
// over a server that ends each answer with close_notify (no length): ours
// ends when the link reports the end, the download client when its process
// ends, both verifying the server against the same authority.
const std::string SMALL_REQUEST = "GET /small.txt HTTP/1.0\r\n\r\n";
constexpr size_t SMALL_BYTES = 4096;

TestPeer& ClosingServer() {
  static TestPeer server;
  if (server.Port() > 0) return server;
  const std::string command = "head -c " + std::to_string(SMALL_BYTES) +
                              " /dev/zero > small.txt && exec openssl s_server -tls1 -cipher 'AES128-SHA:@SECLEVEL=0' "
                              "-no_ticket -quiet -WWW -accept 127.0.0.1:{port} -cert cert.pem -key key.pem";
  if (!server.Start({"sh", "-c", command}, UseCore().certificates.Files(), TestPeer::Ready::TCP_LISTEN, 60000)) {
    std::fprintf(stderr, "%s\n", server.Error().c_str());
    abort();
  }
  return server;
}

// One fresh connection to the end the server gives it: its wall time, or
// -1 when it did not end cleanly with the whole file.
double OurClosedFetch(int port) {
  const auto start = std::chrono::steady_clock::now();
  TlsForgetHostSessions(UseCore().host);
  Own<CountingLayer> top = Connect(port, SMALL_REQUEST);
  while (!top->ended) PumpCore();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return top->end_code != 0 || top->received < static_cast<long long>(SMALL_BYTES) ? -1 : seconds;
}

std::vector<std::string> CurlArgv(int port, const std::string& into) {
  return {"curl", "-s", "-f", "--tlsv1.0", "--tls-max", "1.0", "--ciphers", "AES128-SHA:@SECLEVEL=0",
          "--cacert", UseCore().certificates.dir + "/ca.pem", "-o", into,
          "https://localhost:" + std::to_string(port) + "/small.txt"};
}

// Ours and the download client by turns on the same server: both times
// per fetch and ours as a share of the client's rate.
void BM_HandshakeGetCloseByTurns(benchmark::State& state) {
  const int port = ClosingServer().Port();
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  if (TlsEnableOnlySuites(*TlsSettings::Global(), {0x002F}).IsError()) abort();
  const std::string output = UseCore().certificates.dir + "/curl.out";
  RunClient(CurlArgv(port, output), "", "/dev/null");
  if (std::ifstream(output, std::ios::binary | std::ios::ate).tellg() != std::streamoff(SMALL_BYTES)) {
    state.SkipWithError("the download client did not read the file whole");
    return;
  }
  const std::vector<std::string> argv = CurlArgv(port, "/dev/null");
  // The server's memory settles first (the first contact's probe).
  if (OurClosedFetch(port) < 0) abort();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double seconds = OurClosedFetch(port);
    if (seconds < 0) {
      state.SkipWithError("the fetch did not end cleanly");
      return;
    }
    ours += seconds;
    theirs += RunClient(argv, "", "/dev/null");
  }
  state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
  state.counters["curl_ms"] = 1000 * theirs / double(state.iterations());
  state.counters["share"] = theirs / ours;
}
BENCHMARK(BM_HandshakeGetCloseByTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The key derivation alone, as a resumed handshake uses it: a key block of
// AES128-SHA under TLS 1.0 (104 bytes) and the two Finished values.
void BM_TlsPrfResumed(benchmark::State& state) {
  ByteArrayRecord secret(2), seed(2), out(2);
  uint8_t bytes[64];
  for (size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = uint8_t(i * 7 + 1);
  secret.SetTrapped(bytes, 48);
  seed.SetTrapped(bytes, 64);
  for (auto _ : state) {
    if (!TlsPrf(out, 104, secret, "key expansion", seed) || !TlsPrf(out, 12, secret, "client finished", seed) ||
        !TlsPrf(out, 12, secret, "server finished", seed)) {
      state.SkipWithError("the derivation failed");
      break;
    }
    benchmark::DoNotOptimize(out.Data());
  }
}
BENCHMARK(BM_TlsPrfResumed)->Unit(benchmark::kMicrosecond);

}  // namespace
