// The handshake's own fetches against real servers: a server that sends its
// leaf alone while nginx serves the missing intermediate at the address the
// leaf names, and the status of a leaf from the crypto library's responder
// (or nginx standing in for a broken one).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/net/http_server_link.h"
#include "core/prefs/pref_module.h"
#include "core/security/tests/tls_https_fixture.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/url/resource/url_attributes.h"
#include "testing/nginx_peer.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::LogLines;
using nimbo_testing::NginxPeer;
using nimbo_testing::TestPeer;

// How often the mark stands in the text.
size_t Count(const std::string& text, const std::string& mark) {
  size_t count = 0;
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
  return count;
}

class TlsFetchPeerTest : public TlsHttpsFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-fetch");
    Request("ca", "/CN=Fetch Root", RSA_KEY_COMMAND);
    Sign("ca", "", AUTHORITY_EXTENSIONS);
    Request("int", "/CN=Fetch Intermediate", RSA_KEY_COMMAND);
    Sign("int", "ca", AUTHORITY_EXTENSIONS);
    Request("int2", "/CN=Fetch Second Intermediate", RSA_KEY_COMMAND);
    Sign("int2", "int",
         AUTHORITY_EXTENSIONS + std::string("\nauthorityInfoAccess = caIssuers;URI:") +
             "http://127.0.0.1:1/int.der");
    Request("self", "/CN=Fetch Intermediate", RSA_KEY_COMMAND);
    Sign("self", "", AUTHORITY_EXTENSIONS);
    RunTool(
        "openssl x509 -in int.pem -outform DER -out int.der && openssl x509 -in self.pem -outform "
        "DER -out "
        "self.der && openssl x509 -in int2.pem -outform DER -out int2.der");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    TlsHttpsFixture::SetUp();
    if (HasFatalFailure()) return;
    SetTlsQuestionWindows(&user_);
    UseGlobalSettings({"ca"});
  }
  void TearDown() override {
    SetTlsQuestionWindows(nullptr);
    TlsHttpsFixture::TearDown();
  }

  // A leaf for localhost under the issuer, with the extension lines given;
  // its serial is always LEAF_SERIAL, so a responder's index can name it
  // before the leaf is made.
  static void SignLeaf(const std::string& issuer, const std::string& extensions) {
    std::ofstream(g_cert_dir + "/" + issuer + ".srl") << "7000\n";
    Request("leaf", "/CN=localhost", RSA_KEY_COMMAND);
    Sign("leaf", issuer,
         "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth\n" + extensions);
  }

  // The crypto library's server with the leaf (and the chain file, when
  // given), serving one small file; on the port given, when one is.
  bool StartServer(const std::vector<std::string>& extra = {}, int port = 0,
                   const std::map<std::string, std::string>& more_files = {}) {
    const std::string at = port ? std::to_string(port) : "{port}";
    std::vector<std::string> argv = {
        "openssl",    "s_server", "-tls1",   "-cipher",         "AES128-SHA:@SECLEVEL=0",
        "-no_ticket", "-WWW",     "-accept", "127.0.0.1:" + at, "-cert",
        "cert.pem",   "-key",     "key.pem"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::map<std::string, std::string> files = LeafFiles("leaf");
    files["chain.pem"] = ReadFile(g_cert_dir + "/int.pem");
    files["small.txt"] = "small file";
    files["other.txt"] = "other file";
    files.insert(more_files.begin(), more_files.end());
    server_port_ = port;
    if (port == 0) return server_.Start(argv, files);
    // The launcher's probe is of its own port: the server is taken as ready
    // once it has had time to listen on this one.
    std::string command = "(sleep 1; touch ready) & exec";
    for (const std::string& word : argv) command += " '" + word + "'";
    return server_.Start({"sh", "-c", command}, files, TestPeer::Ready::READY_FILE);
  }

  int ServerPort() const { return server_port_ ? server_port_ : server_.Port(); }
  UrlHandle LoadSmall() { return LoadHttps(ServerPort(), "/small.txt"); }

  std::string Served(const UrlHandle& url) {
    return url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED ? UrlData(url)
                                                                            : "<not loaded>";
  }

  // The paths nginx was asked for.
  std::vector<std::string> AskedPaths(size_t at_least) const {
    std::vector<std::string> paths;
    for (const NginxPeer::Request& request : files_.Requests(at_least, at_least ? 3000 : 300)) {
      paths.push_back(request.request_line);
    }
    return paths;
  }

  DialogUser user_;
  TestPeer server_;
  int server_port_ = 0;
  NginxPeer files_;
};

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST_F(TlsFetchPeerTest, AMissingIntermediateIsFetchedOnceAndTheChainVerifies) {
  const std::string der = ReadFile(g_cert_dir + "/int.der");
  const std::string pem = ReadFile(g_cert_dir + "/int.pem");
  ASSERT_TRUE(files_.Start({{{"int.der", der}, {"int.pem", " \t\r\n" + Crlf(pem)}}, ""}))
      << files_.Error();
  const struct { const char* file; } rows[] = {{"int.der"}, {"int.pem"}};
  size_t asked = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    SignLeaf("int", "authorityInfoAccess = caIssuers;URI:http://127.0.0.1:" +
                        std::to_string(files_.Port()) + "/" + row.file);
    ASSERT_TRUE(StartServer()) << server_.Error();
    const UrlHandle url = LoadSmall();
    EXPECT_EQ(Served(url), "small file");
    EXPECT_TRUE(user_.kinds.empty()) << "no question about a chain that now reaches the root";
    // The link's security report reached the URL: the session's level, above
    // that of a chain the user had to accept.
    ASSERT_NE(ResumableSession(ServerPort()), nullptr);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_SECURITY_LEVEL),
              ResumableSession(ServerPort())->SecurityLevel());
    EXPECT_GT(url.GetIntAttribute(URL_INT_SECURITY_LEVEL), 1);
    ++asked;
    const std::vector<std::string> paths = AskedPaths(asked);
    ASSERT_EQ(paths.size(), asked);
    EXPECT_EQ(paths.back(), std::string("GET /") + row.file + " HTTP/1.1");
    server_.Stop();
  }
}

TEST_F(TlsFetchPeerTest, AnUnusableIssuerLeavesTheChainWithoutItsRoot) {
  ASSERT_TRUE(files_.Start({{{"self.der", ReadFile(g_cert_dir + "/self.der")},
                             {"big.der", std::string(70000, '\x30')},
                             {"int2.der", ReadFile(g_cert_dir + "/int2.der")}},
                            ""}))
      << files_.Error();
  const std::string at = "http://127.0.0.1:" + std::to_string(files_.Port());
  const struct {
    const char* what;
    std::string urls;
    size_t requests;
  } rows[] = {
      {"self-issued", "caIssuers;URI:" + at + "/self.der", 1},
      {"not found", "caIssuers;URI:" + at + "/none.der", 1},
      {"over 64 KB", "caIssuers;URI:" + at + "/big.der", 1},
      // The second intermediate names the first: still only one download.
      {"a second missing issuer", "caIssuers;URI:" + at + "/int2.der", 1},
      {"other schemes",
       "caIssuers;URI:https://127.0.0.1:" + std::to_string(files_.Port()) +
           "/int.der, caIssuers;URI:ftp://127.0.0.1:" + std::to_string(files_.Port()) +
           "/int.der, caIssuers;URI:file:///etc/hostname",
       0},
  };
  size_t asked = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    user_.kinds.clear();
    SignLeaf(row.requests && std::string(row.what) == "a second missing issuer" ? "int2" : "int",
             "authorityInfoAccess = " + row.urls);
    ASSERT_TRUE(StartServer()) << server_.Error();
    // The user is asked about a chain without its root, and accepts.
    EXPECT_EQ(Served(LoadSmall()), "small file");
    EXPECT_EQ(user_.kinds.size(), 1u);
    asked += row.requests;
    EXPECT_EQ(AskedPaths(asked).size(), asked);
    server_.Stop();
    TlsDeleteHostServerInfo(host_);
  }
}

constexpr char LEAF_SERIAL[] = "7001";

TEST_F(TlsFetchPeerTest, ARememberedSiteIsTrustedUntilItsMemoryEnds) {
  SignLeaf("self", "");
  ASSERT_TRUE(StartServer()) << server_.Error();
  const Bytes leaf = Der("leaf");
  ByteArrayRecord der;
  ASSERT_EQ(der.Set(leaf.data(), leaf.size()), STATUS_OK);
  ASSERT_NE(TlsSettings::Global()->AddTrustedSite(der, host_, server_.Port(), true), nullptr);
  EXPECT_EQ(Served(LoadSmall()), "small file");
  EXPECT_TRUE(user_.kinds.empty()) << "a remembered site is not asked about";
  ASSERT_NE(ResumableSession(server_.Port()), nullptr);
  EXPECT_TRUE(ResumableSession(server_.Port())->UserAccepted());
  // After the 90 days the user is asked again.
  TlsDeleteHostServerInfo(host_);
  clock_.Advance(91.0 * 24 * 3600 * 1000);
  EXPECT_EQ(Served(LoadHttps(server_.Port(), "/other.txt")), "other file");
  EXPECT_EQ(user_.kinds.size(), 1u);
}

// The responder's index: the leaf's serial with the status letter, and the
// revocation date for "R".
std::string IndexLine(char status) {
  const std::string serial = LEAF_SERIAL;
  return std::string(1, status) + "\t300101000000Z\t" +
         (status == 'R' ? "200101000000Z,keyCompromise" : "") + "\t" + serial +
         "\tunknown\t/CN=localhost\n";
}

class TlsOcspPeerTest : public TlsFetchPeerTest {
 protected:
  // The preferences run too, so a test can turn the status check off, and
  // the language, so a refusal's text says why.
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(PrefModule::SLOT, &prefs_));
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return TlsFetchPeerTest::StartModules();
  }
  void SetUp() override {
    TlsFetchPeerTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
  }
  // The responder for the intermediate's leaves, its answers signed by the
  // intermediate; it logs the first line of each request.
  bool StartResponder(const std::string& index, const std::string& signer = "int",
                      const std::string& validity = "-ndays 1") {
    // The responder stops answering after a connection that sends nothing,
    // as a port probe does: it is taken as ready once it has had time to
    // listen instead.
    return responder_.Start(
        {"sh", "-c",
         "(sleep 1; touch ready) & exec openssl ocsp -index index.txt -port {port} -rsigner "
         "signer.pem -rkey signer.key -CA int.pem " +
             validity},
        {{"index.txt", index},
         {"int.pem", ReadFile(g_cert_dir + "/int.pem")},
         {"signer.pem", ReadFile(g_cert_dir + "/" + signer + ".pem")},
         {"signer.key", ReadFile(g_cert_dir + "/" + signer + ".key")}},
        TestPeer::Ready::READY_FILE);
  }
  // The load ended on the revoked certificate, as one whose reason was
  // shown, and the text says so. The server (run with -state) saw a first
  // contact's probe and the one connection that came to the status;
  // nothing follows the refusal.
  void ExpectRefusedAsRevoked(const UrlHandle& url) {
    EXPECT_EQ(recorder_.LoadError(), HTTP_ERROR_TLS_FAILED);
    UniString shown;
    url.GetUniStringAttribute(URL_USTR_PENDING_TEXT, &shown);
    const std::u16string text(shown.CStr() ? shown.CStr() : u"", size_t(shown.Length()));
    EXPECT_EQ(text.rfind(u"A problem was found in the secure connection (error 44)", 0), 0u);
    EXPECT_NE(text.find(u"The certificate has been revoked."), std::u16string::npos);
    PumpUntil([] { return false; }, 1000, 0);
    const std::string log = ReadFile(server_.Dir() + "/peer.log");
    EXPECT_EQ(Count(log, "read client hello"), 2u) << log;
    EXPECT_LT(log.rfind("read client hello"), log.rfind("alert read:fatal:certificate revoked"))
        << log;
  }
  size_t ResponderRequests() const {
    return Count(ReadFile(responder_.Dir() + "/peer.log"), "Received request");
  }
  // The leaf names the responder; the server sends the intermediate too.
  void SignLeafFor(const std::string& responder) {
    SignLeaf("int", "authorityInfoAccess = OCSP;URI:" + responder);
  }
  TlsSession* Session() { return ResumableSession(ServerPort()); }
  static constexpr uint32_t NO_STATUS =
      TlsSession::FLAG_OCSP_REQUEST_FAILED | TlsSession::FLAG_OCSP_RESPONSE_FAILED;

  PrefModule prefs_;
  LanguageModule language_;
  TestPeer responder_;
};

TEST_F(TlsOcspPeerTest, TheResponderDecidesAndAGoodAnswerIsRemembered) {
  const struct {
    char status;
    const char* validity;
    bool loads;
  } rows[] = {
      {'V', "-ndays 1", true},
      {'R', "-ndays 1", false},
      {'E', "-ndays 1", true},
      // Next update in a minute: current, and still remembered a day.
      {'V', "-nmin 1", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(1, row.status) + " " + row.validity);
    TlsSettings::Global()->OcspResults().DeleteAll();
    ASSERT_TRUE(StartResponder(row.status == 'E' ? "" : IndexLine(row.status), "int", row.validity))
        << responder_.Error();
    SignLeafFor("http://127.0.0.1:" + std::to_string(responder_.Port()) + "/");
    ASSERT_TRUE(
        StartServer({"-cert_chain", "chain.pem", "-state"}, 0, {{"later.txt", "later file"}}))
        << server_.Error();
    recorder_.Clear();
    const UrlHandle url = LoadSmall();
    EXPECT_EQ(Served(url), row.loads ? "small file" : "<not loaded>");
    EXPECT_EQ(ResponderRequests(), 1u) << ReadFile(responder_.Dir() + "/peer.log");
    EXPECT_TRUE(user_.kinds.empty());
    if (!row.loads) ExpectRefusedAsRevoked(url);
    if (row.loads) {
      ASSERT_NE(Session(), nullptr);
      EXPECT_EQ(Session()->Flags() &
                    (TlsSession::FLAG_OCSP_REQUEST_FAILED | TlsSession::FLAG_OCSP_RESPONSE_FAILED),
                0u);
      // Another connection within the day asks nothing (a file not loaded
      // yet needs one).
      TlsForgetHostSessions(host_);
      EXPECT_EQ(Served(LoadHttps(server_.Port(), "/other.txt")), "other file");
      ASSERT_NE(Session(), nullptr);
      EXPECT_EQ(ResponderRequests(), 1u);
      // A day later it is asked again.
      TlsForgetHostSessions(host_);
      clock_.Advance(25.0 * 3600 * 1000);
      EXPECT_EQ(Served(LoadHttps(server_.Port(), "/later.txt")), "later file");
      EXPECT_EQ(ResponderRequests(), 2u);
    }
    server_.Stop();
    responder_.Stop();
    TlsDeleteHostServerInfo(host_);
  }
}

TEST_F(TlsOcspPeerTest, AnAnswerSignedByAKeyTheStoresDoNotKnowFailsTheConnection) {
  const struct {
    const char* what;
    const char* signer;
    const char* validity;
    bool loads;
  } rows[] = {
      {"signed by a key the stores do not know", "self", "-ndays 1", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TlsSettings::Global()->OcspResults().DeleteAll();
    ASSERT_TRUE(StartResponder(IndexLine('V'), row.signer, row.validity)) << responder_.Error();
    SignLeafFor("http://127.0.0.1:" + std::to_string(responder_.Port()) + "/");
    ASSERT_TRUE(StartServer({"-cert_chain", "chain.pem"})) << server_.Error();
    EXPECT_EQ(Served(LoadSmall()), row.loads ? "small file" : "<not loaded>");
    EXPECT_EQ(ResponderRequests(), 1u);
    if (row.loads) {
      ASSERT_NE(Session(), nullptr);
      EXPECT_NE(Session()->Flags() & TlsSession::FLAG_OCSP_RESPONSE_FAILED, 0u);
    }
    server_.Stop();
    responder_.Stop();
    TlsDeleteHostServerInfo(host_);
  }
}

// Hears the load errors of the link's router, with the core clock's time
// of each.
class TimedLoadErrors final : public MessageListener {
 public:
  explicit TimedLoadErrors(ManualClock& clock) : clock_(clock) {}
  void HandleMessage(MessageId, MessageParam, MessageParam second) override {
    codes.push_back(int(second));
    at.push_back(clock_.TickMs());
  }
  std::vector<int> codes;
  std::vector<double> at;

 private:
  ManualClock& clock_;
};

TEST_F(TlsOcspPeerTest, ASilentResponderTimesOutAfterFifteenSecondsAndThePageLoads) {
  TestPeer silent;
  ASSERT_TRUE(
      silent.StartPython("import os, socket, sys\n"
                         "s = socket.socket()\n"
                         "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                         "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                         "s.listen(8)\n"
                         "open(os.path.join(sys.argv[2], 'ready'), 'w').close()\n"
                         "held = []\n"
                         "while True:\n"
                         "    held.append(s.accept()[0])\n"
                         "    open(os.path.join(sys.argv[2], 'accepted'), 'a').write('x\\n')\n"))
      << silent.Error();
  SignLeafFor("http://127.0.0.1:" + std::to_string(silent.Port()) + "/");
  ASSERT_TRUE(StartServer({"-cert_chain", "chain.pem"})) << server_.Error();
  TimedLoadErrors errors(clock_);
  ASSERT_EQ(g_core.MainRouter()->Subscribe(&errors, MSG_URL_LOAD_ERROR, 0), STATUS_OK);
  UrlHandle url = Url("https://localhost:" + std::to_string(server_.Port()) + "/small.txt");
  int started = 0;
  ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  // The core clock stands still until the responder has the request's
  // connection: the fetch began at this time.
  const std::string accepted = silent.Dir() + "/accepted";
  ASSERT_TRUE(PumpUntil([&] { return !LogLines(accepted, 1, 0).empty(); }, 10000, 0));
  const double began = clock_.TickMs();
  clock_.Advance(TLS_FETCH_TIMEOUT_MS - 1);
  PumpUntil([] { return false; }, 300, 0);
  EXPECT_FALSE(Ended(Final(url))) << "still waiting a moment before the time-out";
  EXPECT_TRUE(errors.codes.empty());
  clock_.Advance(1);
  EXPECT_TRUE(PumpUntil([&] { return Ended(Final(url)); }, 10000, 0));
  g_core.MainRouter()->UnsubscribeListener(&errors);
  ASSERT_FALSE(errors.codes.empty());
  EXPECT_EQ(errors.codes.front(), 33426);
  EXPECT_EQ(errors.at.front() - began, 15000.0);
  EXPECT_EQ(Served(url), "small file");
  ASSERT_NE(Session(), nullptr);
  EXPECT_NE(Session()->Flags() & TlsSession::FLAG_OCSP_REQUEST_FAILED, 0u)
      << "the status is unknown";
}

// A responder of its own making: any request under /PATH/ is answered with
// a good status of the leaf, signed by the intermediate, with the update
// times of that path (hours from now; none for no next update).
constexpr char DATED_RESPONDER[] = R"(import datetime, http.server, os, sys
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.x509 import ocsp
folder = sys.argv[2]
def read(name):
    return open(os.path.join(folder, name), 'rb').read()
leaf = x509.load_pem_x509_certificate(read('leaf.pem'))
issuer = x509.load_pem_x509_certificate(read('int.pem'))
key = serialization.load_pem_private_key(read('int.key'), None)
times = {'/stale/': (-3, -2), '/old/': (-101 * 24, None), '/late/': (-1, -0.5), '/fresh/': (0, 24)}
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        now = datetime.datetime.now(datetime.timezone.utc)
        first, last = next(((t, n) for p, (t, n) in times.items() if self.path.startswith(p)), (0, 24))
        built = ocsp.OCSPResponseBuilder().add_response(
            cert=leaf, issuer=issuer, algorithm=hashes.SHA1(), cert_status=ocsp.OCSPCertStatus.GOOD,
            this_update=now + datetime.timedelta(hours=first),
            next_update=None if last is None else now + datetime.timedelta(hours=last),
            revocation_time=None, revocation_reason=None).responder_id(
            ocsp.OCSPResponderEncoding.HASH, issuer).certificates([issuer])
        body = built.sign(key, hashes.SHA256()).public_bytes(serialization.Encoding.DER)
        self.send_response(200)
        self.send_header('Content-Type', 'application/ocsp-response')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        with open(os.path.join(folder, 'asked'), 'a') as log:
            log.write(self.path + '\n')
server = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), Answer)
open(os.path.join(folder, 'ready'), 'w').close()
server.serve_forever()
)";

TEST_F(TlsOcspPeerTest, AnOutdatedAnswerOnlyLowersTheLevel) {
  const struct {
    const char* path;
    bool usable;
  } rows[] = {
      {"fresh", true},
      // Within the hour of clock difference allowed.
      {"late", true},
      {"stale", false},
      // Without a next update, an answer older than 100 days.
      {"old", false},
  };
  int usable_level = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    TlsSettings::Global()->OcspResults().DeleteAll();
    // The responder reads the leaf when it starts, and the leaf names the
    // responder's port.
    const int port = nimbo_testing::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    SignLeafFor("http://127.0.0.1:" + std::to_string(port) + "/" + row.path + "/");
    TestPeer responder;
    ASSERT_TRUE(responder.Start({"python3", "peer.py", std::to_string(port), "{dir}"},
                                {{"peer.py", DATED_RESPONDER},
                                 {"int.pem", ReadFile(g_cert_dir + "/int.pem")},
                                 {"int.key", ReadFile(g_cert_dir + "/int.key")},
                                 {"leaf.pem", ReadFile(g_cert_dir + "/leaf.pem")}},
                                TestPeer::Ready::READY_FILE))
        << responder.Error();
    ASSERT_TRUE(StartServer({"-cert_chain", "chain.pem"})) << server_.Error();
    EXPECT_EQ(Served(LoadSmall()), "small file");
    EXPECT_EQ(LogLines(responder.Dir() + "/asked", 1, 3000).size(), 1u);
    ASSERT_NE(Session(), nullptr);
    EXPECT_EQ(Session()->Flags() & NO_STATUS,
              row.usable ? 0u : TlsSession::FLAG_OCSP_RESPONSE_FAILED);
    if (row.usable) usable_level = Session()->SecurityLevel();
    EXPECT_EQ(Session()->SecurityLevel(), row.usable ? usable_level : usable_level - 1);
    server_.Stop();
    responder.Stop();
    TlsDeleteHostServerInfo(host_);
  }
}

TEST_F(TlsOcspPeerTest, AFailingResponderOnlyLowersTheLevelForAnHour) {
  ASSERT_TRUE(files_.Start({{}, "location / { return 500; }"})) << files_.Error();
  SignLeafFor("http://127.0.0.1:" + std::to_string(files_.Port()) + "/");
  ASSERT_TRUE(StartServer({"-cert_chain", "chain.pem"}, 0,
                          {{"unasked.txt", "unasked"}, {"later.txt", "later file"}}))
      << server_.Error();
  // The level the session has with no status asked.
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  ASSERT_EQ(network->SetRuntimeInt(TlsConnectionState::PREF_OCSP_VALIDATE, 0), STATUS_OK);
  EXPECT_EQ(Served(LoadHttps(server_.Port(), "/unasked.txt")), "unasked");
  ASSERT_NE(Session(), nullptr);
  const int unasked_level = Session()->SecurityLevel();
  ASSERT_GT(unasked_level, 1);
  ASSERT_EQ(network->SetRuntimeInt(TlsConnectionState::PREF_OCSP_VALIDATE, 1), STATUS_OK);
  TlsForgetHostSessions(host_);
  EXPECT_EQ(Served(LoadSmall()), "small file");
  ASSERT_NE(Session(), nullptr);
  EXPECT_NE(Session()->Flags() & TlsSession::FLAG_OCSP_REQUEST_FAILED, 0u);
  EXPECT_EQ(Session()->SecurityLevel(), unasked_level - 1);
  EXPECT_EQ(AskedPaths(1).size(), 1u);
  // Each load is of a file not loaded yet, so that it needs a connection.
  TlsForgetHostSessions(host_);
  EXPECT_EQ(Served(LoadHttps(server_.Port(), "/other.txt")), "other file");
  ASSERT_NE(Session(), nullptr);
  EXPECT_EQ(AskedPaths(0).size(), 1u) << "not asked again within the hour";
  // An hour later it is asked again.
  TlsForgetHostSessions(host_);
  clock_.Advance(61.0 * 60 * 1000);
  EXPECT_EQ(Served(LoadHttps(server_.Port(), "/later.txt")), "later file");
  EXPECT_EQ(AskedPaths(2).size(), 2u);
}

TEST_F(TlsOcspPeerTest, ResponderAddressesThatAreNotAskedAtAll) {
  ASSERT_TRUE(StartResponder(IndexLine('V'))) << responder_.Error();
  const std::string responder = "http://127.0.0.1:" + std::to_string(responder_.Port()) + "/";
  const int own_port = nimbo_testing::FreeLoopbackPort();
  ASSERT_NE(own_port, 0);
  const struct {
    const char* what;
    std::string address;
    int server_port;  // 0: any
    bool check_on;
  } rows[] = {
      {"https", "https://127.0.0.1:" + std::to_string(responder_.Port()) + "/", 0, true},
      {"ftp", "ftp://127.0.0.1:" + std::to_string(responder_.Port()) + "/", 0, true},
      {"the server's own host and port", "http://localhost:" + std::to_string(own_port) + "/",
       own_port, true},
      {"the check turned off", responder, 0, false},
  };
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(network->SetRuntimeInt(TlsConnectionState::PREF_OCSP_VALIDATE, row.check_on ? 1 : 0),
              STATUS_OK);
    SignLeafFor(row.address);
    ASSERT_TRUE(StartServer({"-cert_chain", "chain.pem"}, row.server_port)) << server_.Error();
    EXPECT_EQ(Served(LoadSmall()), "small file");
    EXPECT_EQ(ResponderRequests(), 0u);
    ASSERT_NE(Session(), nullptr);
    EXPECT_EQ(Session()->Flags() & NO_STATUS, 0u);
    // A plain request to the TLS server would be in its log.
    EXPECT_EQ(ReadFile(server_.Dir() + "/peer.log").find("http request"), std::string::npos);
    server_.Stop();
    TlsDeleteHostServerInfo(host_);
  }
  ASSERT_EQ(network->SetRuntimeInt(TlsConnectionState::PREF_OCSP_VALIDATE, 1), STATUS_OK);
  // The same leaf is asked about with the check on.
  SignLeafFor(responder);
  ASSERT_TRUE(StartServer({"-cert_chain", "chain.pem"})) << server_.Error();
  EXPECT_EQ(Served(LoadSmall()), "small file");
  EXPECT_EQ(ResponderRequests(), 1u);
}

// The server staples the responder's answer to its handshake: it decides,
// and the responder the leaf names is not asked.
TEST_F(TlsOcspPeerTest, AStapledAnswerDecidesWithoutAFetch) {
  ASSERT_TRUE(StartResponder(IndexLine('V'))) << responder_.Error();
  SignLeafFor("http://127.0.0.1:" + std::to_string(responder_.Port()) + "/");
  RunTool("openssl ocsp -issuer int.pem -cert leaf.pem -no_nonce -reqout req.der");
  const struct {
    char status;
    bool loads;
  } rows[] = {{'R', false}, {'V', true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    TlsSettings::Global()->OcspResults().DeleteAll();
    std::ofstream(g_cert_dir + "/index.txt") << IndexLine(row.status);
    RunTool(
        "openssl ocsp -index index.txt -rsigner int.pem -rkey int.key -CA int.pem -reqin req.der "
        "-respout resp.der -ndays 1");
    ASSERT_TRUE(StartServer({"-cert_chain", "chain.pem", "-status_file", "resp.der", "-state"}, 0,
                            {{"resp.der", ReadFile(g_cert_dir + "/resp.der")}}))
        << server_.Error();
    recorder_.Clear();
    const UrlHandle url = LoadSmall();
    EXPECT_EQ(Served(url), row.loads ? "small file" : "<not loaded>");
    EXPECT_EQ(ResponderRequests(), 0u);
    EXPECT_TRUE(user_.kinds.empty());
    if (row.loads) {
      ASSERT_NE(Session(), nullptr);
      EXPECT_EQ(Session()->Flags() & NO_STATUS, 0u);
    } else {
      ExpectRefusedAsRevoked(url);
      EXPECT_EQ(Count(ReadFile(server_.Dir() + "/peer.log"), "write certificate status"), 1u);
      // The link under the load fails the same way.
      TlsDeleteHostServerInfo(host_);
      TlsRequestLayer* top = Connect(host_, ServerPort(), "GET /small.txt HTTP/1.0\r\n\r\n");
      ASSERT_NE(top, nullptr);
      ASSERT_TRUE(PumpUntil([&] { return !top->ends.empty(); }, 30000));
      EXPECT_EQ(top->ends, std::vector<std::string>{
                               "11:" + std::to_string(MessageParam(HTTP_ERROR_TLS_FAILED))});
      ASSERT_EQ(top->warnings.size(), 1u);
      EXPECT_EQ(
          top->warnings[0].rfind("A problem was found in the secure connection (error 44)", 0), 0u)
          << top->warnings[0];
      EXPECT_EQ(top->Link()->FailureLevel(), ALERT_LEVEL_FATAL);
      EXPECT_EQ(top->Link()->FailureDescription(), 44u);
      EXPECT_EQ(top->connected, 0);
      EXPECT_EQ(ResponderRequests(), 0u);
    }
    server_.Stop();
    TlsDeleteHostServerInfo(host_);
  }
}

}  // namespace
