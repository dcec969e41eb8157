// https URLs through the HTTP loader against the other TLS library's
// server, for the suites the crypto library's own tools no longer offer:
// RC4, 3DES, finite-field DHE (with DSA leaves too), and anonymous
// Diffie-Hellman. The server has every one of them on; the client offers
// only the row's suite.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/security/tests/tls_https_fixture.h"
#include "core/security/tls/tls_outcome.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

struct GnutlsRow {
  const char* name;
  uint16_t suite;
  uint8_t minor = 1;  // 2: 1.1 on too, which the next connection offers
};

void PrintTo(const GnutlsRow& row, std::ostream* out) { *out << row.name; }

class TlsGnutlsPeerTest : public TlsHttpsFixture, public ::testing::WithParamInterface<GnutlsRow> {};

// The server has every suite of the rows and both leaves.
bool StartServer(TestPeer& server, const std::string& file) {
  std::map<std::string, std::string> files = LeafFiles("rsa");
  files["dsa.pem"] = ReadFile(g_cert_dir + "/dsa.pem");
  files["dsa.key"] = ReadFile(g_cert_dir + "/dsa.key");
  files["file.bin"] = file;
  return StartGnutlsHttpServer(server, files);
}

TEST_P(TlsGnutlsPeerTest, TheSuiteCarriesAFileWhole) {
  const GnutlsRow& row = GetParam();
  TlsSettings::Global()->SetProtocolSwitches(false, true, row.minor >= 2);
  EnableOnly({row.suite});
  const std::string file = NumberedLines(200000);
  TestPeer server;
  ASSERT_TRUE(StartServer(server, file)) << server.Error();
  const UrlHandle url = LoadHttps(server.Port(), "/");
  ExpectWhole(url, file, server.Port(), row.suite, row.minor, ReadFile(server.Dir() + "/peer.log"));
}

INSTANTIATE_TEST_SUITE_P(Server, TlsGnutlsPeerTest,
                         ::testing::Values(GnutlsRow{"RC4_MD5", 0x0004}, GnutlsRow{"RC4_SHA", 0x0005},
                                           GnutlsRow{"DES_CBC3_SHA", 0x000A},
                                           GnutlsRow{"DHE_DSS_DES_CBC3_SHA", 0x0013},
                                           GnutlsRow{"DHE_RSA_DES_CBC3_SHA", 0x0016},
                                           GnutlsRow{"DHE_DSS_AES128_SHA_tls10", 0x0032},
                                           GnutlsRow{"DHE_DSS_AES256_SHA_tls10", 0x0038},
                                           GnutlsRow{"DHE_DSS_AES256_SHA_tls11", 0x0038, 2}),
                         [](const ::testing::TestParamInfo<GnutlsRow>& info) { return std::string(info.param.name); });

using TlsGnutlsWeakSuiteTest = TlsHttpsFixture;

// Enabled, an anonymous suite still needs the user's word, and no one can
// be asked here: the load fails, the server hears a fatal alert, and
// nothing is kept to resume.
TEST_F(TlsGnutlsWeakSuiteTest, AnEnabledAnonymousSuiteGoesNoFurtherWithNoOneToAsk) {
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  for (uint16_t suite : {0x0018, 0x001B}) {
    SCOPED_TRACE(suite);
    EnableOnly({suite});
    TestPeer server;
    ASSERT_TRUE(StartServer(server, "never sent")) << server.Error();
    const UrlHandle url = LoadHttps(server.Port(), "/");
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(ResumableSession(server.Port()), nullptr);
    EXPECT_TRUE(PumpUntil([&] {
      return ReadFile(server.Dir() + "/peer.log").find("A TLS fatal alert has been received") != std::string::npos;
    })) << ReadFile(server.Dir() + "/peer.log");
  }
}

// Accepted, the same suites carry the file whole; the question is the
// anonymous exchange's.
TEST_F(TlsGnutlsWeakSuiteTest, AnAcceptedAnonymousSuiteCarriesTheFile) {
  DialogUser user;
  SetTlsQuestionWindows(&user);
  TlsSettings::Global()->SetProtocolSwitches(false, true, false);
  const std::string file = NumberedLines(100000);
  for (uint16_t suite : {0x0018, 0x001B}) {
    SCOPED_TRACE(suite);
    user.kinds.clear();
    EnableOnly({suite});
    TestPeer server;
    ASSERT_TRUE(StartServer(server, file)) << server.Error();
    const UrlHandle url = LoadHttps(server.Port(), "/");
    ExpectWhole(url, file, server.Port(), suite, 1, ReadFile(server.Dir() + "/peer.log"));
    EXPECT_EQ(user.kinds, std::vector<int>{TLS_OUTCOME_ANONYMOUS});
  }
  SetTlsQuestionWindows(nullptr);
}

}  // namespace
