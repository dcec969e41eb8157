// Full TLS 1.0 handshakes (AES128-SHA, RSA-2048, the leaf and its
// intermediate sent, a stapled status answer) with each chain verified
// against the stored root and the stapled answer checked, by turns with the
// crypto library's client on the same server verifying the same, timed as
// whole commands; and the look-up of each subject's issuer among 500 stored
// authorities and intermediates beside the crypto library's store.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/network_core.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/security_module.h"
#include "core/security/testing/tls_https_setup.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"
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

const std::string REQUEST = "GET /small.txt HTTP/1.0\r\n\r\n";

void Run(const std::string& dir, const std::string& script) {
  if (std::system(("cd " + dir + " && (" + script + ") >/dev/null 2>&1").c_str()) != 0) abort();
}

// A root, an intermediate it signed and a "localhost" leaf the intermediate
// signed, all RSA-2048, and the intermediate's good answer for the leaf.
struct Chain {
  Chain() {
    char pattern[] = "/tmp/nimbo-bench-verify-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    dir = pattern;
    Run(dir,
        "printf 'basicConstraints=critical,CA:TRUE\\nkeyUsage=keyCertSign,cRLSign\\n' > ca.ext && "
        "printf 'subjectAltName=DNS:localhost\\nextendedKeyUsage=serverAuth\\n' > leaf.ext && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=Verify-Root -keyout root.key -out root.csr && "
        "openssl x509 -req -in root.csr -signkey root.key -days 2 -extfile ca.ext -out root.pem && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=Verify-Intermediate -keyout int.key -out int.csr && "
        "openssl x509 -req -in int.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 -extfile ca.ext "
        "-out int.pem && "
        "openssl req -new -newkey rsa:2048 -nodes -subj /CN=localhost -keyout key.pem -out leaf.csr && "
        "openssl x509 -req -in leaf.csr -CA int.pem -CAkey int.key -CAcreateserial -days 2 -extfile leaf.ext "
        "-out cert.pem && "
        "printf 'V\\t300101000000Z\\t\\t%s\\tunknown\\t/CN=localhost\\n' "
        "$(openssl x509 -in cert.pem -noout -serial | sed 's/serial=//') > index.txt && "
        "openssl ocsp -issuer int.pem -cert cert.pem -no_nonce -reqout req.der && "
        "openssl ocsp -index index.txt -rsigner int.pem -rkey int.key -CA int.pem -reqin req.der "
        "-respout resp.der -ndays 2 && "
        "head -c 512 /dev/zero > small.txt");
  }
  ~Chain() { (void)std::system(("rm -rf " + dir).c_str()); }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const char* name : {"cert.pem", "key.pem", "int.pem", "resp.der", "small.txt"}) {
      files[name] = ReadAll(dir + "/" + name);
    }
    return files;
  }
  std::string dir;
};

struct VerifyCore {
  VerifyCore() : network({{SecurityModule::SLOT, &security}}) {
    if (!TlsSettings::EnsureGlobal()) abort();
    if (TlsTrustAuthority(*TlsSettings::Global(), ReadAll(chain.dir + "/root.pem")).IsError()) abort();
    host = network.urls.Facade()->GetHostNarrow("localhost", true);
    if (!host) abort();
    host->AddRef();
  }
  ~VerifyCore() {
    TlsDeleteHostServerInfo(host);
    host->Release();
  }
  SecurityModule security;
  NetworkCore network;
  Chain chain;
  UrlHost* host = nullptr;
};

VerifyCore& UseCore() {
  static VerifyCore core;
  return core;
}

TestPeer& Server() {
  static TestPeer server;
  if (server.Port() > 0) return server;
  if (!server.Start({"openssl", "s_server", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0", "-no_ticket", "-quiet",
                     "-WWW", "-accept", "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem", "-cert_chain",
                     "int.pem", "-status_file", "resp.der"},
                    UseCore().chain.Files(), TestPeer::Ready::TCP_LISTEN, 60000)) {
    std::fprintf(stderr, "%s\n", Server().Error().c_str());
    abort();
  }
  return server;
}

// One full handshake and the page, nothing remembered of the server or of
// the status answer: its wall time, or -1 when it did not end cleanly or
// the stapled answer was not kept and found good.
double OurHandshake(int port) {
  VerifyCore& core = UseCore();
  const auto start = std::chrono::steady_clock::now();
  TlsForgetHostSessions(core.host);
  TlsSettings::Global()->OcspResults().DeleteAll();
  Own<CountingLayer> top = tls_bench::Connect(core.host, port, REQUEST);
  while (!top->ended) PumpCore();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The session kept the server's stapled answer and found nothing wrong
  // with it.
  TlsServerInfo* info = TlsServerInfo::FindOrCreate(core.host, uint16_t(port));
  TlsSession* session = info ? info->FindResumableSession() : nullptr;
  const bool checked = session && session->OcspResponse().Length() > 0 &&
                       !(session->Flags() & TlsSession::FLAG_OCSP_RESPONSE_FAILED);
  return top->end_code != 0 || top->received == 0 || !checked ? -1 : seconds;
}

std::vector<std::string> ClientArgv(int port) {
  return {"openssl", "s_client", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0", "-status", "-CAfile",
          UseCore().chain.dir + "/root.pem", "-verify_return_error", "-quiet", "-no_ticket",
          "-connect", "127.0.0.1:" + std::to_string(port)};
}

// 200 of ours and 200 of the crypto library's client by turns: both
// whole times and ours as a share of the client's.
void BM_VerifiedHandshakesByTurns(benchmark::State& state) {
  const int port = Server().Port();
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  if (TlsEnableOnlySuites(*TlsSettings::Global(), {0x002F}).IsError()) abort();
  // The server's memory settles first (the first contact's probe).
  if (OurHandshake(port) < 0) abort();
  const std::vector<std::string> argv = ClientArgv(port);
  const std::string output = UseCore().chain.dir + "/client.out";
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      const double seconds = OurHandshake(port);
      if (seconds < 0) {
        state.SkipWithError("a handshake failed or its status answer was not checked");
        return;
      }
      ours += seconds;
      theirs += RunClient(argv, REQUEST, output);
    }
  }
  state.counters["ours_s"] = ours / double(state.iterations());
  state.counters["client_s"] = theirs / double(state.iterations());
  state.counters["share"] = theirs / ours;
}
BENCHMARK(BM_VerifiedHandshakesByTurns)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
