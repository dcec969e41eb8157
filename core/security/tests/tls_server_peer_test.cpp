// Whole handshakes of the client link over a real connection against the
// crypto library's own server (the other library's for finite-field DH),
// with certificates made for the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/messages/message_router.h"
#include "core/base/tests/records_test_support.h"
#include "core/net/http_server_link.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/dialog_user.h"
#include "core/security/tests/tls_fixture_base.h"
#include "core/security/tls/tls_client_certificates.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

struct ServerCase {
  const char* version_flags;
  const char* cipher;
  uint16_t suite;
  uint8_t minor;
  // The other library's server with this priority, for the suites the
  // crypto library's own server has none of here (finite-field DH).
  const char* gnutls = nullptr;
};

void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.cipher << " " << c.version_flags; }

class TlsServerPeerFixture : public TlsFixtureBase<> {
 protected:
  static void SetUpTestSuite() {
    // An authority and a server certificate for "localhost" it signed.
    MakeAuthorityAndServer("nimbo-server-peer", "/CN=Peer Authority", "leaf");
    // What a question is about: out of its dates, its own issuer, an
    // issuer nobody stored.
    Request("expired", "/CN=localhost", RSA_KEY_COMMAND);
    SignDated("expired", "ca", "20200101000000Z", "20210101000000Z");
    Request("self", "/CN=localhost", RSA_KEY_COMMAND);
    Sign("self", "", "subjectAltName = DNS:localhost");
    Request("other_ca", "/CN=Other Authority");
    Sign("other_ca", "", AUTHORITY_EXTENSIONS);
    Request("stranger", "/CN=localhost", RSA_KEY_COMMAND);
    Sign("stranger", "other_ca", "subjectAltName = DNS:localhost");
    // What is never asked about: an issuer that is no authority, one whose
    // key may not sign certificates, one below a root allowing none.
    Request("not_ca", "/CN=Not An Authority");
    Sign("not_ca", "ca", "basicConstraints = critical, CA:FALSE");
    Request("no_signing", "/CN=No Certificate Signing");
    Sign("no_signing", "ca", "basicConstraints = critical, CA:TRUE\nkeyUsage = digitalSignature");
    Request("short_root", "/CN=Short Root");
    Sign("short_root", "",
         "basicConstraints = critical, CA:TRUE, pathlen:0\nkeyUsage = keyCertSign");
    // The user's own certificate under the same authority, and its key as
    // the stores will hand it over.
    Request("client", "/CN=Nimbo Test Client", RSA_KEY_COMMAND);
    Sign("client", "ca", "extendedKeyUsage = clientAuth");
    RunTool("openssl pkey -in client.key -outform DER -out client.key.der");
    Request("too_deep", "/CN=Too Deep");
    Sign("too_deep", "short_root", AUTHORITY_EXTENSIONS);
    for (const char* issuer : {"not_ca", "no_signing", "too_deep"}) {
      const std::string leaf = std::string("under_") + issuer;
      Request(leaf, "/CN=localhost", RSA_KEY_COMMAND);
      Sign(leaf, issuer, "subjectAltName = DNS:localhost");
    }
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return TlsFixtureBase::StartModules();
  }
  void SetUp() override {
    TlsFixtureBase::SetUp();
    if (HasFatalFailure()) return;
    UseGlobalSettings({"ca", "short_root"});
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    SetTlsQuestionWindows(&user_);
  }
  void TearDown() override {
    SetTlsQuestionWindows(nullptr);
    TlsFixtureBase::TearDown();
  }

  bool StartServer(TestPeer& server, const ServerCase& c, const std::vector<std::string>& extra,
                   const std::map<std::string, std::string>& more_files = {}) {
    std::vector<std::string> argv = {"openssl", "s_server"};
    std::istringstream flags(c.version_flags);
    for (std::string flag; flags >> flag;) argv.push_back(flag);
    argv.insert(argv.end(),
                {"-cipher", std::string(c.cipher) + ":@SECLEVEL=0", "-no_ticket", "-accept",
                 "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem"});
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::map<std::string, std::string> files = ServerFiles();
    files.insert(more_files.begin(), more_files.end());
    return server.Start(argv, files);
  }
  // The server's certificate and key.
  std::map<std::string, std::string> ServerFiles() const {
    return {{"cert.pem", ReadFile(g_cert_dir + "/" + cert_ + ".pem")},
            {"key.pem", ReadFile(g_cert_dir + "/" + cert_ + ".key")}};
  }

  // A client link to the server over a new connection.
  TlsRequestLayer* Connect(int port, const std::string& request) {
    return Connect(host_, port, request);
  }
  using TlsFixtureBase::Connect;

  void Switches(const ServerCase& c) {
    TlsSettings::Global()->SetProtocolSwitches(false, true, c.minor >= 2);
  }

  LanguageModule language_;
  DialogUser user_;
  // The server's certificate.
  std::string cert_ = "leaf";
};

class TlsServerPeerTest : public TlsServerPeerFixture,
                          public ::testing::WithParamInterface<ServerCase> {};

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
  std::string head = "HTTP/1.0 200 ok\r\nContent-type: text/plain\r\n\r\n";
  if (c.gnutls) {
    std::map<std::string, std::string> files = ServerFiles();
    files["file.bin"] = file;
    ASSERT_TRUE(StartGnutlsHttpServer(server, files, c.gnutls)) << server.Error();
    head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(file.size()) + "\r\n\r\n";
  } else {
    ASSERT_TRUE(StartServer(server, c, {"-WWW"}, {{"file.txt", file}})) << server.Error();
  }
  TlsRequestLayer* top = Connect(server.Port(), "GET /file.txt HTTP/1.0\r\n\r\n");
  ASSERT_NE(top, nullptr);
  // The core clock stands still through the handshake and the transfer,
  // then moves for the close.
  PumpUntil([&] { return top->received.size() >= head.size() + file.size() || !top->ends.empty(); },
            30000, 0);
  ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000))
      << "received " << top->received.size();
  EXPECT_EQ(top->ends, std::vector<std::string>{"12:0"}) << ReadFile(server.Dir() + "/peer.log");
  EXPECT_EQ(top->connected, 1);
  ASSERT_GE(top->received.size(), head.size());
  EXPECT_EQ(top->received.substr(0, head.size()), head);
  EXPECT_TRUE(top->received.substr(head.size()) == file) << top->received.size();
  TlsSession* session = top->Link()->Active()->Session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->SuiteId().Id(), c.suite);
  EXPECT_EQ(session->Version().Minor(), c.minor);
  // A good chain is nothing to ask about; the layer above hears the level.
  EXPECT_TRUE(user_.asked.empty());
  EXPECT_NE(std::find(top->progress.begin(), top->progress.end(), TlsClientLink::PROGRESS_SECURITY),
            top->progress.end());
}

// Finite-field groups need one named, or the server has no DH values.
constexpr const char* GNUTLS_DHE_RSA_AES128_TLS10 =
    "NONE:+VERS-TLS1.0:+DHE-RSA:+AES-128-CBC:+SHA1:+COMP-NULL:+SIGN-ALL:+GROUP-FFDHE2048";
constexpr const char* GNUTLS_DHE_RSA_AES256_TLS10 =
    "NONE:+VERS-TLS1.0:+DHE-RSA:+AES-256-CBC:+SHA1:+COMP-NULL:+SIGN-ALL:+GROUP-FFDHE2048";
constexpr const char* GNUTLS_DHE_RSA_AES256_TLS11 =
    "NONE:+VERS-TLS1.0:+VERS-TLS1.1:+DHE-RSA:+AES-256-CBC:+SHA1:+COMP-NULL:+SIGN-ALL:+GROUP-"
    "FFDHE2048";

std::string CaseName(const ::testing::TestParamInfo<ServerCase>& info) {
  std::string name = std::string(info.param.cipher) + (info.param.minor == 1 ? "_tls10" : "_tls11");
  if (std::string(info.param.version_flags) == "-tls1_1") name += "_only";
  for (char& ch : name) ch = ch == '-' ? '_' : ch;
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Suites, TlsServerPeerTest,
    ::testing::Values(ServerCase{"-tls1", "AES128-SHA", 0x002F, 1},
                      ServerCase{"-tls1", "AES256-SHA", 0x0035, 1},
                      ServerCase{"", "DHE-RSA-AES128-SHA", 0x0033, 1, GNUTLS_DHE_RSA_AES128_TLS10},
                      ServerCase{"", "DHE-RSA-AES256-SHA", 0x0039, 1, GNUTLS_DHE_RSA_AES256_TLS10},
                      // A first contact offers 1.0; 1.1 comes with the next connection.
                      ServerCase{"-min_protocol TLSv1 -max_protocol TLSv1.1", "AES128-SHA", 0x002F,
                                 2},
                      ServerCase{"", "DHE-RSA-AES256-SHA", 0x0039, 2, GNUTLS_DHE_RSA_AES256_TLS11},
                      // The 1.0 probe hears protocol_version; 1.1 is offered next.
                      ServerCase{"-tls1_1", "AES128-SHA", 0x002F, 2}),
    CaseName);

using TlsServerSessionTest = TlsServerPeerFixture;

std::string FailedAfterWarning() {
  return "11:" + std::to_string(MessageParam(HTTP_ERROR_TLS_FAILED));
}

// Each kind of chain against the user: asked or not, and what the answer
// makes of the connection.
TEST_F(TlsServerSessionTest, TheChainsProblemsAreAskedAboutOrRefused) {
  struct Case {
    const char* name;
    const char* cert;
    const char* issuer_sent;  // an intermediate the server sends too, or ""
    bool by_address;
    bool unattended;
    int answer;
    int kind;              // 0: no question
    uint32_t description;  // of the question, or of the text shown without one
    // What each warning line says, in part.
    std::vector<std::u16string> lines;
    std::string end;
    const char* server_heard;  // in the server's log, or ""
  };
  const std::string refused = FailedAfterWarning();
  const Case cases[] = {
      {"expired, accepted", "expired", "", false, false, 1, 10, 45, {u"expired on"}, "12:0", ""},
      {"expired, nobody to ask",
       "expired",
       "",
       false,
       true,
       1,
       0,
       45,
       {},
       refused,
       "certificate expired"},
      // No listener takes the question (answer 0 marks the row).
      {"expired, no listener",
       "expired",
       "",
       false,
       false,
       0,
       0,
       80,
       {},
       refused,
       "internal error"},
      {"wrong host, refused",
       "leaf",
       "",
       true,
       false,
       2,
       5,
       49,
       {u"is not named by its certificate"},
       refused,
       "access denied"},
      {"wrong host, accepted",
       "leaf",
       "",
       true,
       false,
       1,
       5,
       49,
       {u"is not named by its certificate"},
       "12:0",
       ""},
      // The library names a lone self-signed certificate's issuer unknown.
      {"self-signed, refused",
       "self",
       "",
       false,
       false,
       0,
       7,
       48,
       {u"\" was issued by \""},
       refused,
       "unknown ca"},
      {"unknown issuer, accepted",
       "stranger",
       "",
       false,
       false,
       1,
       7,
       48,
       {u"\" was issued by \""},
       "12:0",
       ""},
      {"issuer not an authority",
       "under_not_ca",
       "not_ca",
       false,
       false,
       1,
       0,
       554,
       {},
       refused,
       "bad certificate"},
      {"issuer may not sign certificates",
       "under_no_signing",
       "no_signing",
       false,
       false,
       1,
       0,
       554,
       {},
       refused,
       "bad certificate"},
      {"below a root allowing no more",
       "under_too_deep",
       "too_deep",
       false,
       false,
       1,
       0,
       554,
       {},
       refused,
       "bad certificate"},
  };
  UrlHost* address = HeldHost("127.0.0.1");
  ASSERT_NE(address, nullptr);
  UrlHost* name = host_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_.asked.clear();
    user_.answer = c.answer;
    const bool listened = c.kind != 0 || c.answer != 0;
    SetTlsQuestionWindows(listened ? &user_ : nullptr);
    cert_ = c.cert;
    const ServerCase server_case{"-tls1", "AES128-SHA", 0x002F, 1};
    Switches(server_case);
    TestPeer server;
    std::vector<std::string> extra = {"-WWW"};
    std::map<std::string, std::string> files = {{"small.txt", "small file"}};
    if (*c.issuer_sent) {
      extra.insert(extra.end(), {"-cert_chain", "chain.pem"});
      files["chain.pem"] = ReadFile(g_cert_dir + "/" + c.issuer_sent + ".pem");
    }
    ASSERT_TRUE(StartServer(server, server_case, extra, files)) << server.Error();
    UrlHost* host = c.by_address ? address : name;
    layers_.clear();
    // The clean-up a real clock runs meanwhile leaves the hosts in use.
    UrlModule::Current()->Service()->PeriodicCleanup(false);
    TlsDeleteHostServerInfo(address);
    TlsDeleteHostServerInfo(name);
    TlsRequestLayer* top = Connect(host, server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
    ASSERT_NE(top, nullptr);
    // An unattended chain is one nobody may be asked for.
    top->SetUnattended(c.unattended);
    ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000))
        << ReadFile(server.Dir() + "/peer.log");
    EXPECT_EQ(top->ends, std::vector<std::string>{c.end}) << ReadFile(server.Dir() + "/peer.log");
    if (c.kind == 0) {
      EXPECT_TRUE(user_.asked.empty());
    } else {
      ASSERT_EQ(user_.asked.size(), 1u);
      const DialogUser::Seen& seen = user_.asked[0];
      EXPECT_EQ(seen.kind, c.kind);
      EXPECT_EQ(seen.description, c.description);
      ASSERT_EQ(seen.lines.size(), c.lines.size());
      for (size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_NE(seen.lines[i].find(c.lines[i]), std::u16string::npos) << i;
      }
      EXPECT_EQ(seen.port, server.Port());
      EXPECT_EQ(seen.choices, CertDialog::CHOICE_ACCEPT | CertDialog::CHOICE_DECLINE |
                                  CertDialog::CHOICE_REMEMBER);
    }
    const bool delivered = top->received.find("small file") != std::string::npos;
    EXPECT_EQ(delivered, c.end == "12:0");
    if (c.end == refused) {
      // The user is told why, once.
      ASSERT_EQ(top->warnings.size(), 1u);
      EXPECT_EQ(top->warnings[0].rfind("A problem was found in the secure connection (error " +
                                           std::to_string(c.description) + ")",
                                       0),
                0u)
          << top->warnings[0];
    }
    if (*c.server_heard) {
      EXPECT_TRUE(PumpUntil(
          [&] {
            return ReadFile(server.Dir() + "/peer.log").find(c.server_heard) != std::string::npos;
          },
          10000))
          << ReadFile(server.Dir() + "/peer.log");
    }
  }
  layers_.clear();
  TlsDeleteHostServerInfo(address);
}

// The wrong-host line names both sides: the host, and what the certificate names.
TEST_F(TlsServerSessionTest, TheWrongHostLineNamesTheServerAndTheCertificate) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, c, {"-WWW"}, {{"small.txt", "small file"}})) << server.Error();
  UrlHost* address = HeldHost("127.0.0.1");
  ASSERT_NE(address, nullptr);
  user_.answer = 2;
  TlsRequestLayer* top = Connect(address, server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000));
  ASSERT_EQ(user_.asked.size(), 1u);
  EXPECT_EQ(user_.asked[0].host, u"127.0.0.1");
  EXPECT_EQ(user_.lines,
            std::vector<std::u16string>{
                u"The server 127.0.0.1 is not named by its certificate, which names localhost."});
}

// An acceptance covers one leaf on one host and port: the next connection
// there goes on unasked, one to another port is asked again.
TEST_F(TlsServerSessionTest, AnAcceptedCertificateIsNotQuestionedAgainOnThatHostAndPort) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  cert_ = "expired";
  TestPeer first;
  TestPeer second;
  ASSERT_TRUE(StartServer(first, c, {"-WWW", "-no_cache"}, {{"small.txt", "small file"}}))
      << first.Error();
  ASSERT_TRUE(StartServer(second, c, {"-WWW", "-no_cache"}, {{"small.txt", "small file"}}))
      << second.Error();
  auto fetch = [&](int port) {
    TlsRequestLayer* top = Connect(port, "GET /small.txt HTTP/1.0\r\n\r\n");
    EXPECT_NE(top, nullptr);
    if (!top) return std::string();
    EXPECT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000));
    EXPECT_NE(top->received.find("small file"), std::string::npos);
    TlsSession* session = top->Link()->Active()->Session();
    EXPECT_TRUE(session && session->UserAccepted() && top->Link()->SecurityLevel() == 1);
    return top->ends.empty() ? std::string() : top->ends[0];
  };
  EXPECT_EQ(fetch(first.Port()), "12:0");
  EXPECT_EQ(user_.asked.size(), 1u);
  EXPECT_EQ(fetch(first.Port()), "12:0");
  EXPECT_EQ(user_.asked.size(), 1u);
  EXPECT_EQ(fetch(second.Port()), "12:0");
  EXPECT_EQ(user_.asked.size(), 2u);
}

TEST_F(TlsServerSessionTest, AServerAskingForACertificateHearsThereIsNone) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  TestPeer server;
  ASSERT_TRUE(
      StartServer(server, c, {"-WWW", "-verify", "1", "-msg"}, {{"small.txt", "small file"}}))
      << server.Error();
  TlsRequestLayer* top = Connect(server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000))
      << ReadFile(server.Dir() + "/peer.log");
  EXPECT_EQ(top->ends, std::vector<std::string>{"12:0"}) << ReadFile(server.Dir() + "/peer.log");
  EXPECT_NE(top->received.find("small file"), std::string::npos);
  // The answer is a Certificate message with an empty list.
  const std::string log = ReadFile(server.Dir() + "/peer.log");
  EXPECT_NE(log.find("<<< TLS 1.0, Handshake [length 0007], Certificate"), std::string::npos)
      << log;
}

// The personal certificates as the stores will offer them: the client
// certificate with its authority above it, for a request that takes RSA.
class PersonalCertificates final : public TlsClientCertificateSource {
 public:
  Status Collect(CertificateRequest& request, ClientCertCandidates& out) override {
    ++collected;
    bool rsa = false;
    for (size_t i = 0; request.Type(i) >= 0; ++i) rsa = rsa || request.Type(i) == 1;
    if (!rsa) return STATUS_OK;
    Own<ClientCertChoice> choice = MakeOwn<ClientCertChoice>();
    Own<ByteArrayRecord> issuer = MakeOwn<ByteArrayRecord>();
    const Bytes leaf = Der("client");
    const Bytes authority = Der("ca");
    RETURN_IF_ERROR(choice->certificate.Set(leaf.data(), leaf.size()));
    RETURN_IF_ERROR(issuer->Set(authority.data(), authority.size()));
    RETURN_IF_ERROR(choice->issuers.Add(std::move(issuer)));
    return out.Add(std::move(choice));
  }
  Own<TlsPublicKey> LoadPrivateKey(const ClientCertChoice& choice, ErrorStatus& status) override {
    ++keys_sought;
    const Bytes leaf = Der("client");
    EXPECT_TRUE(choice.certificate.Length() == leaf.size() &&
                std::equal(leaf.begin(), leaf.end(), choice.certificate.Data()));
    if (!key_found) {
      // As a key that cannot be unwrapped.
      status.RaiseError(ALERT_LEVEL_FATAL, 90);
      return nullptr;
    }
    const std::string der = ReadFile(g_cert_dir + "/client.key.der");
    ByteArrayRecord bytes;
    Own<TlsPublicKey> key = MakeOwn<TlsPublicKey>(TlsPublicKey::RSA);
    if (!key || bytes.Set(reinterpret_cast<const uint8_t*>(der.data()), der.size()).IsError())
      return nullptr;
    key->LoadFromDer(bytes);
    return key;
  }
  bool key_found = true;
  int collected = 0;
  int keys_sought = 0;
};

// A server that wants a client certificate: the user picks one of the
// candidates, and the server checks what it gets against its authority.
// The pick is remembered for the server; none, a refusal, an unattended
// link or a key that cannot be had each end the way they should.
TEST_F(TlsServerSessionTest, AServerAskingForACertificateGetsTheOneTheUserChooses) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  PersonalCertificates personal;
  SetTlsClientCertificateSource(&personal);
  TestPeer server;
  ASSERT_TRUE(StartServer(
      server, c, {"-WWW", "-verify", "1", "-verify_return_error", "-CAfile", "ca.pem", "-msg"},
      {{"small.txt", "small file"}, {"ca.pem", ReadFile(g_cert_dir + "/ca.pem")}}))
      << server.Error();
  const std::string log = server.Dir() + "/peer.log";
  // The first contact is a probe of the server's versions: nobody is asked
  // then, and none is sent.
  TlsDeleteHostServerInfo(host_);
  TlsRequestLayer* probe = Connect(server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !probe->ends.empty(); }, 30000)) << ReadFile(log);
  EXPECT_EQ(probe->ends, std::vector<std::string>{"12:0"}) << ReadFile(log);
  EXPECT_EQ(personal.collected, 0);
  EXPECT_TRUE(user_.asked.empty());
  EXPECT_EQ(ReadFile(log).find("CertificateVerify"), std::string::npos);
  layers_.clear();
  struct Case {
    const char* name;
    bool forget;  // nothing remembered for the server
    bool unattended;
    int answer;
    int chosen;
    bool key_found;
    bool asked;
    int keys_sought;
    std::string end;
  };
  const std::string failed = FailedAfterWarning();
  const Case cases[] = {
      {"chosen", true, false, 1, 1, true, true, 1, "12:0"},
      // Within its lifetime the choice is taken again without a question.
      {"remembered", false, false, 1, 1, true, false, 1, "12:0"},
      // Declining the choice sends none; this server takes a handshake
      // without one.
      {"declined", true, false, 1, 0, true, true, 0, "12:0"},
      {"unattended", true, true, 1, 1, true, false, 0, "12:0"},
      {"no key", true, false, 1, 1, false, true, 1, failed},
  };
  for (const Case& k : cases) {
    if (k.forget)
      TlsServerInfo::FindOrCreate(host_, uint16_t(server.Port()))->ForgetClientCertificate();
    // Every connection makes its handshake whole.
    TlsForgetHostSessions(host_);
    user_.asked.clear();
    user_.answer = k.answer;
    user_.chosen = k.chosen;
    personal.key_found = k.key_found;
    personal.keys_sought = 0;
    const size_t log_before = ReadFile(log).size();
    TlsRequestLayer* top = Connect(server.Port(), "GET /small.txt HTTP/1.0\r\n\r\n");
    ASSERT_NE(top, nullptr) << k.name;
    top->SetUnattended(k.unattended);
    ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000)) << k.name << ReadFile(log);
    EXPECT_EQ(top->ends, std::vector<std::string>{k.end})
        << k.name << ReadFile(log).substr(log_before);
    EXPECT_EQ(top->received.find("small file") != std::string::npos, k.end == "12:0") << k.name;
    EXPECT_EQ(personal.keys_sought, k.keys_sought) << k.name;
    ASSERT_EQ(user_.asked.size(), k.asked ? 1u : 0u) << k.name;
    if (k.asked) {
      EXPECT_EQ(user_.asked[0].kind, CertDialog::KIND_CLIENT_CERTIFICATE) << k.name;
      EXPECT_EQ(user_.asked[0].choices, CertDialog::CHOICE_OK | CertDialog::CHOICE_DECLINE)
          << k.name;
      EXPECT_EQ(user_.asked[0].host, u"localhost") << k.name;
      EXPECT_EQ(user_.asked[0].port, server.Port()) << k.name;
    }
    // What the server read: the chain and a CertificateVerify it checked,
    // or an empty list.
    const std::string heard = ReadFile(log).substr(log_before);
    const bool sent = k.keys_sought == 1 && k.key_found;
    EXPECT_EQ(heard.find("<<< TLS 1.0, Handshake [length 0007], Certificate") != std::string::npos,
              k.end == "12:0" && !sent)
        << k.name << heard;
    EXPECT_EQ(heard.find("CertificateVerify") != std::string::npos, sent) << k.name << heard;
    EXPECT_EQ(heard.find("Nimbo Test Client") != std::string::npos, sent) << k.name << heard;
    layers_.clear();
  }
  SetTlsClientCertificateSource(nullptr);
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
    TlsRequestLayer* top = Connect(server.Port(), "hello\n");
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(
        PumpUntil([&] { return top->received.size() >= 6 || !top->ends.empty(); }, 30000, 0))
        << round;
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
    ASSERT_TRUE(PumpUntil([&] { return closes_logged() == size_t(round + 1); }, 30000))
        << ReadFile(log);
  }
}

// Lines of the server's log that start with the direction and hold the text.
size_t LoggedLines(const std::string& log, const std::string& direction, const std::string& text) {
  std::istringstream lines(log);
  size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(direction, 0) == 0 && line.find(text) != std::string::npos) ++count;
  }
  return count;
}

// What the test types on the server's input.
bool Type(const TestPeer& server, const std::string& text) {
  const int fd = open((server.Dir() + "/in").c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  return written;
}

// "r" on the server's input asks for a new handshake over the open
// connection: the link follows it (the server, which insists on the secure
// form, would refuse a hello without our verify data, and we refuse an
// answer without both sides'), and data goes on under the new keys. A
// server without a session cache makes it a whole handshake with its
// certificate again.
TEST_F(TlsServerSessionTest, TheServersRequestForANewHandshakeIsFollowedSecurely) {
  struct Case {
    const char* name;
    const char* flags;
    size_t certificates;  // sent again
  } cases[] = {{"whole", " -no_cache", 1}, {"resumed", "", 0}};
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TestPeer server;
    // The input is a named pipe the test writes to; held open both ways so
    // that it never ends.
    const std::string command =
        "mkfifo in && exec 3<>in && exec openssl s_server -tls1 -cipher AES128-SHA:@SECLEVEL=0 "
        "-no_ticket "
        "-accept 127.0.0.1:{port} -cert cert.pem -key key.pem -msg" +
        std::string(row.flags) + " <&3";
    ASSERT_TRUE(
        server.Start({"sh", "-c", command}, {{"cert.pem", ReadFile(g_cert_dir + "/leaf.pem")},
                                             {"key.pem", ReadFile(g_cert_dir + "/leaf.key")}}))
        << server.Error();
    const std::string log = server.Dir() + "/peer.log";
    layers_.clear();
    TlsDeleteHostServerInfo(host_);
    TlsRequestLayer* top = Connect(server.Port(), "hello\n");
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ReadFile(log).find("hello") != std::string::npos; }, 30000))
        << ReadFile(log);
    const std::string before = ReadFile(log);
    ASSERT_TRUE(Type(server, "r\n"));
    ASSERT_TRUE(
        PumpUntil([&] { return top->Link()->Renegotiations() == 1 || !top->ends.empty(); }, 30000))
        << ReadFile(log);
    ASSERT_TRUE(Type(server, "after\n"));
    ASSERT_TRUE(PumpUntil(
        [&] { return top->received.find("after\n") != std::string::npos || !top->ends.empty(); },
        30000))
        << ReadFile(log);
    EXPECT_EQ(top->ends, std::vector<std::string>{});
    EXPECT_EQ(top->connected, 1);
    EXPECT_EQ(top->Link()->State(), TlsClientLink::STATE_OPEN);
    const std::string text = ReadFile(log);
    EXPECT_EQ(LoggedLines(text, "<<<", "ClientHello"),
              LoggedLines(before, "<<<", "ClientHello") + 1)
        << text;
    EXPECT_EQ(LoggedLines(text, ">>>", "], Certificate"),
              LoggedLines(before, ">>>", "], Certificate") + row.certificates)
        << text;
    EXPECT_EQ(LoggedLines(text, "<<<", "no renegotiation"), 0u) << text;
    top->Stop();
  }
}

// A server that answers the new handshake with another certificate is
// refused: it is not the server the connection was opened to. The server
// switches certificates by the name the renegotiating hello carries.
TEST_F(TlsServerSessionTest, ANewHandshakeWithAnotherCertificateIsRefused) {
  const ServerCase c{"-tls1", "AES128-SHA", 0x002F, 1};
  Switches(c);
  TestPeer server;
  const std::string command =
      "mkfifo in && exec 3<>in && exec openssl s_server -tls1 -cipher AES128-SHA:@SECLEVEL=0 "
      "-no_ticket -no_cache "
      "-accept 127.0.0.1:{port} -cert cert.pem -key key.pem -servername localhost -cert2 other.pem "
      "-key2 other.key "
      "-msg <&3";
  ASSERT_TRUE(
      server.Start({"sh", "-c", command}, {{"cert.pem", ReadFile(g_cert_dir + "/leaf.pem")},
                                           {"key.pem", ReadFile(g_cert_dir + "/leaf.key")},
                                           {"other.pem", ReadFile(g_cert_dir + "/self.pem")},
                                           {"other.key", ReadFile(g_cert_dir + "/self.key")}}))
      << server.Error();
  const std::string log = server.Dir() + "/peer.log";
  // The first handshake names no server, the next one does.
  TlsServerInfo::FindOrCreate(host_, uint16_t(server.Port()))->protocol_state = 9;
  TlsRequestLayer* top = Connect(server.Port(), "hello\n");
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ReadFile(log).find("hello") != std::string::npos; }, 30000))
      << ReadFile(log);
  TlsServerInfo::FindOrCreate(host_, uint16_t(server.Port()))->protocol_state = 11;
  ASSERT_TRUE(Type(server, "r\n"));
  ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000)) << ReadFile(log);
  EXPECT_EQ(top->ends, std::vector<std::string>{FailedAfterWarning()});
  EXPECT_EQ(top->Link()->Renegotiations(), 0);
  EXPECT_TRUE(user_.asked.empty());
  EXPECT_TRUE(PumpUntil(
      [&] { return ReadFile(log).find("handshake failure") != std::string::npos; }, 10000))
      << ReadFile(log);
}

}  // namespace
