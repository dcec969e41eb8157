// Whole handshakes of the client link over a real connection against the
// crypto library's own server, with certificates made for the test.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_router.h"
#include "core/base/tests/records_test_support.h"
#include "core/net/net_connection.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/security/security_module.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

// The protocol layer above the link: sends its request once the link is
// through the handshake and keeps whatever comes back.
class FetchingLayer final : public NetLayer {
 public:
  FetchingLayer(MessageRouter* target, NetNode* sink, std::string request)
      : NetLayer(nullptr, target, sink), request_(std::move(request)) {}
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    ends.push_back(std::to_string(id) + ":" + std::to_string(second));
  }
  int OnConnected() override {
    ++connected;
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(request_.size());
    if (!buffer) return 0;
    std::memcpy(buffer.get(), request_.data(), request_.size());
    SendBytes(std::move(buffer), uint32_t(request_.size()));
    return 1;
  }
  void OnDataReady(MessageParam) override {
    uint8_t buffer[8192];
    while (uint32_t got = ReadBytes(buffer, sizeof(buffer))) received.append(reinterpret_cast<char*>(buffer), got);
  }
  // A repeat on a new connection is allowed, as the HTTP client allows it.
  void ReportProgress(int kind, int, const char*, void* answer) override {
    progress.push_back(kind);
    if (kind == TlsClientLink::PROGRESS_REPEAT && answer) *static_cast<int*>(answer) = 1;
  }
  TlsClientLink* Link() { return static_cast<TlsClientLink*>(Sink()); }

  std::vector<int> progress;

  int connected = 0;
  std::string received;
  std::vector<std::string> ends;

 private:
  std::string request_;
};

struct ServerCase {
  const char* version_flags;
  const char* cipher;
  uint16_t suite;
  uint8_t minor;
};

void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.cipher << " " << c.version_flags; }

class TlsServerPeerFixture : public NetPortFixture {
 protected:
  static void SetUpTestSuite() {
    // An authority and a server certificate for "localhost" it signed.
    MakeCertFolder("nimbo-server-peer");
    Request("ca", "/CN=Peer Authority", "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048");
    Sign("ca", "", "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign, cRLSign");
    Request("leaf", "/CN=localhost", "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048");
    Sign("leaf", "ca", "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(SecurityModule::SLOT, &security_));
    return InitCore();
  }
  void SetUp() override {
    NetPortFixture::SetUp();
    if (HasFatalFailure()) return;
    router_ = g_core.MainRouter();
    ASSERT_TRUE(TlsSettings::EnsureGlobal());
    StoreCertificate(TlsSettings::STORE_AUTHORITIES, "ca");
    host_ = urls_.Facade()->GetHostNarrow("localhost", true);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    layers_.clear();
    if (host_) TlsDeleteHostServerInfo(host_);
    CloseNetwork();
    NetPortFixture::TearDown();
  }

  bool StartServer(TestPeer& server, const ServerCase& c, const std::vector<std::string>& extra,
                   const std::map<std::string, std::string>& more_files = {}) {
    std::vector<std::string> argv = {"openssl", "s_server"};
    std::istringstream flags(c.version_flags);
    for (std::string flag; flags >> flag;) argv.push_back(flag);
    argv.insert(argv.end(), {"-cipher",
                                     std::string(c.cipher) + ":@SECLEVEL=0", "-no_ticket", "-accept",
                                     "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem"});
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::map<std::string, std::string> files = {{"cert.pem", ReadFile(g_cert_dir + "/leaf.pem")},
                                                {"key.pem", ReadFile(g_cert_dir + "/leaf.key")}};
    files.insert(more_files.begin(), more_files.end());
    return server.Start(argv, files);
  }

  // A client link to the server over a new connection, under a layer that
  // sends the request and hears the link's end.
  FetchingLayer* Connect(int port, const std::string& request) { return Connect(host_, port, request); }
  FetchingLayer* Connect(UrlHost* host, int port, const std::string& request) {
    host_ = host;
    NetConnection* connection = NetConnection::Create(router_, host_, uint16_t(port), 0).release();
    EXPECT_NE(connection, nullptr);
    TlsClientLink* link = TlsClientLink::Create(router_, host_, uint16_t(port));
    EXPECT_NE(link, nullptr);
    if (!connection || !link) return nullptr;
    link->SetSink(connection);
    layers_.push_back(MakeOwn<FetchingLayer>(router_, link, request));
    FetchingLayer* top = layers_.back().get();
    EXPECT_EQ(top->AttachListener(top, top), STATUS_OK);
    EXPECT_EQ(top->Load(), 1);
    return top;
  }

  void Switches(const ServerCase& c) { TlsSettings::Global()->SetProtocolSwitches(false, true, c.minor >= 2); }

  SecurityModule security_;
  MessageRouter* router_ = nullptr;
  UrlHost* host_ = nullptr;
  std::vector<Own<FetchingLayer>> layers_;
};

class TlsServerPeerTest : public TlsServerPeerFixture, public ::testing::WithParamInterface<ServerCase> {};

std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = char('a' + (i * 7 + i / 4096) % 26);
  return text;
}

TEST_P(TlsServerPeerTest, AFileArrivesWholeThroughTheLink) {
  const ServerCase& c = GetParam();
  Switches(c);
  const std::string file = Pattern(1 << 20);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, c, {"-WWW"}, {{"file.txt", file}})) << server.Error();
  FetchingLayer* top = Connect(server.Port(), "GET /file.txt HTTP/1.0\r\n\r\n");
  ASSERT_NE(top, nullptr);
  const std::string head = "HTTP/1.0 200 ok\r\nContent-type: text/plain\r\n\r\n";
  // The core clock stands still through the handshake and the transfer,
  // then moves for the close.
  PumpUntil([&] { return top->received.size() >= head.size() + file.size() || !top->ends.empty(); }, 30000, 0);
  ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000)) << "received " << top->received.size();
  EXPECT_EQ(top->ends, std::vector<std::string>{"12:0"}) << ReadFile(server.Dir() + "/peer.log");
  EXPECT_EQ(top->connected, 1);
  ASSERT_GE(top->received.size(), head.size());
  EXPECT_EQ(top->received.substr(0, head.size()), head);
  EXPECT_TRUE(top->received.substr(head.size()) == file) << top->received.size();
  TlsSession* session = top->Link()->Active()->Session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->SuiteId().Id(), c.suite);
  EXPECT_EQ(session->Version().Minor(), c.minor);
}

std::string CaseName(const ::testing::TestParamInfo<ServerCase>& info) {
  std::string name = std::string(info.param.cipher) + (info.param.minor == 1 ? "_tls10" : "_tls11");
  for (char& ch : name) ch = ch == '-' ? '_' : ch;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Suites, TlsServerPeerTest,
                         ::testing::Values(ServerCase{"-tls1", "AES128-SHA", 0x002F, 1},
                                           ServerCase{"-tls1", "AES256-SHA", 0x0035, 1},
                                           ServerCase{"-tls1", "DHE-RSA-AES128-SHA", 0x0033, 1},
                                           ServerCase{"-tls1", "DHE-RSA-AES256-SHA", 0x0039, 1},
                                           // A first contact offers 1.0; 1.1 comes with the next connection.
                                           ServerCase{"-min_protocol TLSv1 -max_protocol TLSv1.1", "AES128-SHA", 0x002F, 2},
                                           ServerCase{"-min_protocol TLSv1 -max_protocol TLSv1.1", "DHE-RSA-AES256-SHA", 0x0039, 2}),
                         CaseName);

using TlsServerSessionTest = TlsServerPeerFixture;

TEST_F(TlsServerSessionTest, AChainThatWouldNeedAQuestionFailsUnasked) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, c, {"-WWW"}, {{"small.txt", "small file"}})) << server.Error();
  // The certificate names "localhost", not the address.
  UrlHost* address = urls_.Facade()->GetHostNarrow("127.0.0.1", true);
  ASSERT_NE(address, nullptr);
  FetchingLayer* top = Connect(address, server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000));
  EXPECT_EQ(top->ends, std::vector<std::string>{"11:33366"});
  EXPECT_EQ(top->connected, 0);
  EXPECT_EQ(top->received, "");
  // The server heard why: access_denied (its log line may come after our end).
  EXPECT_TRUE(PumpUntil(
      [&] { return ReadFile(server.Dir() + "/peer.log").find("alert access denied") != std::string::npos; },
      10000))
      << ReadFile(server.Dir() + "/peer.log");
}

TEST_F(TlsServerSessionTest, AServerAskingForACertificateHearsThereIsNone) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, c, {"-WWW", "-verify", "1", "-msg"}, {{"small.txt", "small file"}})) << server.Error();
  FetchingLayer* top = Connect(server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000)) << ReadFile(server.Dir() + "/peer.log");
  EXPECT_EQ(top->ends, std::vector<std::string>{"12:0"}) << ReadFile(server.Dir() + "/peer.log");
  EXPECT_NE(top->received.find("small file"), std::string::npos);
  // The answer is a Certificate message with an empty list.
  const std::string log = ReadFile(server.Dir() + "/peer.log");
  EXPECT_NE(log.find("<<< TLS 1.0, Handshake [length 0007], Certificate"), std::string::npos) << log;
}

TEST_F(TlsServerSessionTest, TheNextConnectionResumesAndEachCloseSendsCloseNotify) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  TestPeer server;
  // Lines come back reversed; the server logs every record it reads.
  ASSERT_TRUE(StartServer(server, c, {"-rev", "-msg"})) << server.Error();
  const std::string log = server.Dir() + "/peer.log";
  auto closes_logged = [&] {
    const std::string text = ReadFile(log);
    size_t count = 0;
    for (size_t at = text.find("warning close_notify"); at != std::string::npos;
         at = text.find("warning close_notify", at + 1)) {
      const size_t line = text.rfind('\n', at);
      if (text.compare(line == std::string::npos ? 0 : line + 1, 3, "<<<") == 0) ++count;
    }
    return count;
  };
  Bytes first_id;
  for (int round = 0; round < 2; ++round) {
    FetchingLayer* top = Connect(server.Port(), "hello\n");
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return top->received.size() >= 6 || !top->ends.empty(); }, 30000, 0)) << round;
    EXPECT_EQ(top->received, "olleh\n") << round;
    EXPECT_EQ(top->ends, std::vector<std::string>{}) << round;
    TlsSession* session = top->Link()->Active()->Session();
    ASSERT_NE(session, nullptr);
    const Bytes id = Collect(session->SessionId());
    EXPECT_EQ(id.size(), 32u);
    if (round == 0) first_id = id;
    // The same id again: the server took the session up again.
    EXPECT_EQ(id, first_id) << round;
    top->Stop();
    ASSERT_TRUE(PumpUntil([&] { return closes_logged() == size_t(round + 1); }, 30000)) << ReadFile(log);
  }
}

}  // namespace
