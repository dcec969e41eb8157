// The client link in SSL 3.0 over a real connection against the tests'
// own server of that protocol (peers/ssl3_server.py): the server's
// certificates, its start with a suite and a fault to play, and what its
// log says each side saw.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/net/http_server_link.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/tls_fixture_base.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_session.h"
#include "core/url/service/net_errors.h"
#include "testing/test_peer.h"



inline constexpr size_t BODY_BYTES = 300000;
inline const std::string REQUEST = "GET /body HTTP/1.0\r\n\r\n";

// The server's body: the same letters its script makes.
inline std::string ExpectedBody() {
  std::string text(BODY_BYTES, '\0');
  for (size_t i = 0; i < BODY_BYTES; ++i) text[i] = char('a' + (i * 7 + i / 4096) % 26);
  return text;
}

// The certificate and key a suite's server shows.
enum class Leaf { RSA, DH_BY_RSA, DH_BY_DSA };

struct Versions {
  bool ssl3, tls10, tls11;
};

class TlsSsl3Fixture : public TlsFixtureBase<> {
 protected:
  static void SetUpTestSuite() {
    MakeAuthorityAndServer("nimbo-ssl3-peer", "/CN=Ssl3 Authority", "leaf");
    Request("dsaca", "/CN=Ssl3 DSA Authority",
            "openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa.param && "
            "openssl genpkey -paramfile dsa.param");
    Sign("dsaca", "", AUTHORITY_EXTENSIONS);
    // A named group for the ephemeral suites, and a key of it that the
    // fixed-DH certificates carry in place of their request's key.
    RunTool("openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out dhparam.pem && "
            "openssl genpkey -paramfile dhparam.pem -out dh.key && openssl pkey -in dh.key -pubout -out dh.pub");
    std::ofstream(g_cert_dir + "/dh.ext") << "subjectAltName = DNS:localhost\nkeyUsage = keyAgreement\n";
    for (const char* issuer : {"ca", "dsaca"}) {
      const std::string name = std::string("dh_") + issuer;
      Request(name, "/CN=localhost");
      RunTool("openssl x509 -req -sha1 -days 30 -in " + name + ".csr -CA " + issuer + ".pem -CAkey " + issuer +
              ".key -CAcreateserial -force_pubkey dh.pub -extfile dh.ext -out " + name + ".pem");
    }
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  // The program's texts, for the warnings the user is shown.
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return TlsFixtureBase::StartModules();
  }
  void SetUp() override {
    TlsFixtureBase::SetUp();
    if (HasFatalFailure()) return;
    UseGlobalSettings({"ca", "dsaca"});
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
  }

  // The versions switched on, and the one suite enabled (with RC4 when it
  // is one of those).
  void Configure(const Versions& versions, uint16_t suite, bool rc4) {
    TlsSettings* settings = TlsSettings::Global();
    settings->SetProtocolSwitches(versions.ssl3, versions.tls10, versions.tls11);
    settings->SetRc4Available(true);
    CipherSuiteList& enabled = settings->GetSuitePreferences()->Enabled();
    const bool is_rc4 = suite == 0x0004 || suite == 0x0005;
    ASSERT_EQ(enabled.Vector().SetCount(1), STATUS_OK);
    // RC4 not enabled: the site's choice is another suite.
    enabled.Vector().At(0)->SetId(is_rc4 && !rc4 ? 0x002F : suite);
    ASSERT_EQ(settings->UpdateOfferedSuites(), STATUS_OK);
  }

  bool StartServer(nimbo_testing::TestPeer& server, uint16_t suite, const std::string& mode, Leaf leaf) {
    char suite_hex[8];
    std::snprintf(suite_hex, sizeof suite_hex, "%04x", suite);
    const char* cert = leaf == Leaf::RSA ? "leaf" : leaf == Leaf::DH_BY_RSA ? "dh_ca" : "dh_dsaca";
    const std::map<std::string, std::string> files = {
        {"peer.py", ReadFile(NIMBO_SOURCE_DIR "/core/security/tests/peers/ssl3_server.py")},
        {"cert.pem", ReadFile(g_cert_dir + "/" + cert + ".pem")},
        {"key.pem", ReadFile(g_cert_dir + (leaf == Leaf::RSA ? "/leaf.key" : "/dh.key"))},
        {"dhparam.pem", ReadFile(g_cert_dir + "/dhparam.pem")}};
    return server.Start({"python3", "peer.py", "{port}", "{dir}", suite_hex, mode, std::to_string(BODY_BYTES)},
                        files, nimbo_testing::TestPeer::Ready::READY_FILE);
  }

  // A client link to the server over a new connection, asking for the body.
  TlsRequestLayer* Connect(int port) { return TlsFixtureBase::Connect(host_, port, REQUEST); }

  // Runs until the link has ended, then stops it; the server's log lines
  // once it ended the connections it took.
  std::vector<std::string> RunToTheEnd(nimbo_testing::TestPeer& server, TlsRequestLayer* top) {
    EXPECT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 60000)) << ServerLog(server);
    // As the HTTP client does once the response is whole.
    top->Stop();
    return ServerEnded(server);
  }

  // The server's log lines once every connection it took has ended.
  std::vector<std::string> ServerEnded(nimbo_testing::TestPeer& server) {
    std::vector<std::string> lines;
    auto all_ended = [&] {
      lines.clear();
      std::istringstream log(ServerLog(server));
      size_t taken = 0, ended = 0;
      for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
        if (line.find(" hello ") != std::string::npos) ++taken;
        if (line.size() > 4 && line.compare(line.size() - 4, 4, " end") == 0) ++ended;
      }
      return taken > 0 && ended >= taken;
    };
    EXPECT_TRUE(PumpUntil(all_ended, 30000)) << ServerLog(server);
    return lines;
  }

  static std::string ServerLog(nimbo_testing::TestPeer& server) { return ReadFile(server.Dir() + "/ssl3.log"); }

  LanguageModule language_;
};

// The words after "<conn> <event> " of each line with the event, in order.
inline std::vector<std::string> Events(const std::vector<std::string>& lines, const std::string& event) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const size_t at = line.find(' ' + event);
    if (at == std::string::npos || line.find(' ') != at) continue;
    out.push_back(at + event.size() + 2 <= line.size() ? line.substr(at + event.size() + 2) : "");
  }
  return out;
}

// Each hello's version, "+fallback" where it carries the fallback mark.
inline std::string Hellos(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& hello : Events(lines, "hello")) {
    std::istringstream words(hello);
    std::string version, suites;
    words >> version >> suites;
    out += (out.empty() ? "" : " ") + version + (suites.find("5600") != std::string::npos ? "+fallback" : "");
  }
  return out;
}

// A fault the server plays, what the client has switched on, and what
// each side saw: the link's end, the body, the client's alerts as the
// server read them ("level description", space-joined), the hellos and,
// where it is not 0, the fatal error's description the link ended with.
struct FaultCase {
  const char* name;
  const char* mode;
  uint16_t suite;
  Versions versions;
  bool rc4;
  const char* end;
  bool body_whole;
  const char* alerts;
  const char* hellos;
  uint32_t error = 0;
};

inline void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class TlsSsl3FaultTest : public TlsSsl3Fixture, public ::testing::WithParamInterface<FaultCase> {};

inline const std::string LINK_FAILED = "11:" + std::to_string(NETERR_NO_NETWORK);
inline const std::string LINK_CUT = "11:" + std::to_string(NETERR_NETWORK);
// The failure after the user was shown a warning text.
inline const std::string LINK_WARNED = "11:" + std::to_string(MessageParam(HTTP_ERROR_TLS_FAILED));
