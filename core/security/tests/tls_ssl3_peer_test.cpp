// Each SSL 3.0 suite through the client link against the tests' own
// server, and the faults that server plays.
#include "core/security/tests/tls_ssl3_peer_fixture.h"
#include "core/security/tls/tls_outcome.h"

namespace {

using nimbo_testing::TestPeer;

struct SuiteCase {
  uint16_t suite;
  Leaf leaf;
  bool encrypted_secret;  // the pre-master goes to the server's RSA key
};

void PrintTo(const SuiteCase& c, std::ostream* out) { *out << std::hex << c.suite; }

class TlsSsl3SuiteTest : public TlsSsl3Fixture, public ::testing::WithParamInterface<SuiteCase> {};

TEST_P(TlsSsl3SuiteTest, TheBodyArrivesWholeAndBothCloseNotifyAlertsEndTheConnection) {
  const SuiteCase& c = GetParam();
  Configure({true, false, false}, c.suite, true);
  // A fixed-DH leaf is signed with SHA-1, as its certificate type asks:
  // the user is asked once about low security, and accepts.
  DialogUser user;
  SetTlsQuestionWindows(&user);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, c.suite, "normal", c.leaf)) << server.Error();
  TlsRequestLayer* top = Connect(server.Port());
  ASSERT_NE(top, nullptr);
  const std::vector<std::string> lines = RunToTheEnd(server, top);
  SetTlsQuestionWindows(nullptr);
  EXPECT_EQ(user.kinds,
            c.leaf == Leaf::RSA ? std::vector<int>{} : std::vector<int>{TLS_OUTCOME_LOW_SECURITY});
  EXPECT_EQ(top->ends, std::vector<std::string>{"12:0"}) << ServerLog(server);
  EXPECT_TRUE(top->received == ExpectedBody()) << top->received.size();
  EXPECT_EQ(Hellos(lines), "0300");
  EXPECT_EQ(Events(lines, "finished"), std::vector<std::string>{"ok"});
  // The secret names the offered version.
  EXPECT_EQ(Events(lines, "premaster"),
            c.encrypted_secret ? std::vector<std::string>{"0300 ok"} : std::vector<std::string>{});
  // The server's close_notify was answered with one, and the connection
  // ended from this side without waiting for the server's end.
  EXPECT_EQ(Events(lines, "alert"), std::vector<std::string>{"1 0"});
  EXPECT_EQ(Events(lines, "eof"), std::vector<std::string>{""});
  // Nothing went wrong on the server's side.
  EXPECT_EQ(Events(lines, "badmac"), std::vector<std::string>{});
  EXPECT_EQ(Events(lines, "error"), std::vector<std::string>{}) << ServerLog(server);
  TlsSession* session = top->Link()->Active()->Session();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->SuiteId().Id(), c.suite);
  EXPECT_EQ(session->Version().Minor(), 0);
}

// The client closes first, as the HTTP client stops a response read to its
// length: close_notify, then the end of the connection the server awaits.
TEST_F(TlsSsl3Fixture, TheClientsStopSaysCloseNotifyAndEndsTheConnection) {
  Configure({true, false, false}, 0x002F, false);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, 0x002F, "client_closes", Leaf::RSA)) << server.Error();
  TlsRequestLayer* top = Connect(server.Port());
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(
      PumpUntil([&] { return top->received.size() >= BODY_BYTES || !top->ends.empty(); }, 60000));
  EXPECT_TRUE(top->received == ExpectedBody()) << top->received.size();
  EXPECT_EQ(top->ends, std::vector<std::string>{});
  top->Stop();
  const std::vector<std::string> lines = ServerEnded(server);
  EXPECT_EQ(Events(lines, "alert"), std::vector<std::string>{"1 0"});
  EXPECT_EQ(Events(lines, "eof"), std::vector<std::string>{""}) << ServerLog(server);
  EXPECT_EQ(Events(lines, "error"), std::vector<std::string>{}) << ServerLog(server);
}

std::string SuiteName(const ::testing::TestParamInfo<SuiteCase>& info) {
  char name[16];
  std::snprintf(name, sizeof name, "Suite%04X", info.param.suite);
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Ssl3, TlsSsl3SuiteTest,
    ::testing::Values(SuiteCase{0x002F, Leaf::RSA, true}, SuiteCase{0x0035, Leaf::RSA, true},
                      SuiteCase{0x000A, Leaf::RSA, true}, SuiteCase{0x0004, Leaf::RSA, true},
                      SuiteCase{0x0005, Leaf::RSA, true}, SuiteCase{0x0033, Leaf::RSA, false},
                      SuiteCase{0x0039, Leaf::RSA, false}, SuiteCase{0x0016, Leaf::RSA, false},
                      SuiteCase{0x0031, Leaf::DH_BY_RSA, false},
                      SuiteCase{0x0037, Leaf::DH_BY_RSA, false},
                      SuiteCase{0x0010, Leaf::DH_BY_RSA, false},
                      SuiteCase{0x0030, Leaf::DH_BY_DSA, false},
                      SuiteCase{0x000D, Leaf::DH_BY_DSA, false}),
    SuiteName);

}  // namespace

TEST_P(TlsSsl3FaultTest, EachSideSeesTheFaultEndTheLinkAsItShould) {
  const FaultCase& c = GetParam();
  Configure(c.versions, c.suite, c.rc4);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, c.suite, c.mode, Leaf::RSA)) << server.Error();
  TlsRequestLayer* top = Connect(server.Port());
  ASSERT_NE(top, nullptr);
  const std::vector<std::string> lines = RunToTheEnd(server, top);
  EXPECT_EQ(top->ends, std::vector<std::string>{c.end}) << ServerLog(server);
  // What ends a handshake is shown as a text: the server's alert that needs
  // action, or the fault this side found. Once open, a fault is not.
  EXPECT_EQ(top->warnings.size(), c.end == LINK_WARNED ? 1u : 0u) << ServerLog(server);
  if (c.end == LINK_WARNED && !top->warnings.empty()) {
    const std::string title = c.error ? "A problem was found in the secure connection (error " +
                                            std::to_string(c.error) + ")"
                                      : "The server reported a problem (alert ";
    EXPECT_EQ(top->warnings[0].rfind(title, 0), 0u) << top->warnings[0];
  }
  if (c.body_whole) {
    EXPECT_TRUE(top->received == ExpectedBody()) << top->received.size();
  } else {
    EXPECT_EQ(top->received.size(), 0u);
  }
  std::string alerts;
  for (const std::string& alert : Events(lines, "alert"))
    alerts += (alerts.empty() ? "" : " ") + alert;
  // Our link closes at once after its fatal alert; with the server's records
  // still unread that close is a reset, and a server still writing meets it
  // on a send before it reads the alert. A read always has the alert first:
  // a reset met there means the alert never went out.
  bool reset = false;
  for (const std::string& error : Events(lines, "error")) {
    reset = reset || error == "ConnectionResetError send" || error == "BrokenPipeError send";
  }
  if (!(reset && alerts.empty() && c.end != std::string("12:0"))) {
    EXPECT_EQ(alerts, c.alerts) << ServerLog(server);
  }
  EXPECT_EQ(Hellos(lines), c.hellos) << ServerLog(server);
  if (c.error != 0) {
    EXPECT_EQ(top->Link()->FailureLevel(), ALERT_LEVEL_FATAL);
    EXPECT_EQ(top->Link()->FailureDescription(), c.error);
  }
}

namespace {

const FaultCase FAULTS[] = {
    // A first contact offers 1.0 twice (the probe, then its repeat) before
    // it falls back.
    {"TlsHellosRefusedFallBackToSsl3",
     "tls_close",
     0x002F,
     {true, true, false},
     false,
     "12:0",
     true,
     "1 0",
     "0301 0301 0300+fallback"},
    // Every fallback used up while waiting for the server's hello.
    {"TlsHellosRefusedWithSsl3Off",
     "tls_close",
     0x002F,
     {false, true, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "",
     "0301",
     552},
    // With 3.0 off, a 3.0 answer is refused in the offered version's terms.
    {"A30AnswerWithSsl3Off",
     "normal",
     0x002F,
     {false, true, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "2 70",
     "0301",
     70},
    // A wrong answer from a TLS server is refused, never a way down to 3.0.
    {"VersionAboveTheOffered31",
     "high_version",
     0x002F,
     {true, true, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "2 70",
     "0301",
     70},
    {"UnaskedExtension",
     "unknown_ext",
     0x002F,
     {true, true, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "2 50",
     "0301",
     50},
    {"SpoiledMac",
     "bad_mac",
     0x002F,
     {true, false, false},
     false,
     LINK_FAILED.c_str(),
     false,
     "2 20",
     "0300",
     20},
    {"PaddingOfAWholeBlock",
     "bad_padding",
     0x002F,
     {true, false, false},
     false,
     LINK_FAILED.c_str(),
     false,
     "2 20",
     "0300",
     20},
    {"PaddingOfAWholeBlock3Des",
     "bad_padding",
     0x000A,
     {true, false, false},
     false,
     LINK_FAILED.c_str(),
     false,
     "2 20",
     "0300",
     20},
    // 3.0 has no protocol_version: handshake_failure says it there.
    {"VersionAboveTheOffered30",
     "high_version",
     0x002F,
     {true, false, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "2 40",
     "0300",
     70},
    // A 3.0 answer's bytes after the compression method are not read.
    {"BytesAfterA30Hello",
     "unknown_ext30",
     0x002F,
     {true, false, false},
     false,
     "12:0",
     true,
     "1 0",
     "0300"},
    {"KeyExchangeInAnRsaSuite",
     "ske_in_rsa",
     0x002F,
     {true, false, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "2 10",
     "0300",
     10},
    {"GroupOf768Bits",
     "dh768",
     0x0033,
     {true, false, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "2 40",
     "0300",
     327},
    {"HelloRequestDeclined",
     "hello_req",
     0x002F,
     {true, false, false},
     false,
     "12:0",
     true,
     "1 100 1 0",
     "0300"},
    {"RecordCutAtTheClose",
     "cut",
     0x002F,
     {true, false, false},
     false,
     LINK_CUT.c_str(),
     true,
     "",
     "0300"},
    // The site's suite is offered in its place, which this server refuses
    // with a fatal alert the user is shown.
    {"Rc4NotEnabledIsNotOffered",
     "normal",
     0x0004,
     {true, false, false},
     false,
     LINK_WARNED.c_str(),
     false,
     "",
     "0300"},
};

INSTANTIATE_TEST_SUITE_P(Ssl3, TlsSsl3FaultTest, ::testing::ValuesIn(FAULTS),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return info.param.name;
                         });

}  // namespace
