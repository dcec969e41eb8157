// A certificate question put through the dialog model while https URLs
// load from the crypto library's own server: what each answer does to the
// load and what it leaves for the next connection, two connections asking
// at once, a question withdrawn, and the low-security question.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/security/tests/dialog_user.h"
#include "core/security/tests/tls_https_fixture.h"
#include "core/security/tls/tls_outcome.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "testing/test_peer.h"

namespace {

using nimbo_testing::TestPeer;

class CertQuestionPeerTest : public TlsHttpsFixture {
 protected:
  static void SetUpTestSuite() {
    TlsHttpsFixture::SetUpTestSuite();
    // Its own issuer: a question of kind 7.
    Request("self", "/CN=localhost", RSA_KEY_COMMAND);
    Sign("self", "", "subjectAltName = DNS:localhost");
  }
  Status StartModules() override {
    RETURN_IF_ERROR(g_core.InstallModule(LanguageModule::SLOT, &language_));
    return TlsHttpsFixture::StartModules();
  }
  void SetUp() override {
    TlsHttpsFixture::SetUp();
    if (HasFatalFailure()) return;
    const std::string texts = ReadFile(std::string(NIMBO_SOURCE_DIR) + "/data/english.lng");
    ASSERT_EQ(language_.Manager()->LoadFromBytes(texts.data(), texts.size()), STATUS_OK);
    Enable();
    SetTlsQuestionWindows(&user_);
  }
  void TearDown() override {
    SetTlsQuestionWindows(nullptr);
    TlsHttpsFixture::TearDown();
  }
  static void Enable() {
    TlsSettings::Global()->SetProtocolSwitches(false, true, false);
    EnableOnly({0x002F});
  }
  // TLS 1.0 with the leaf, serving page.txt.
  static bool StartServer(TestPeer& peer, const std::string& leaf) {
    std::map<std::string, std::string> files = LeafFiles(leaf);
    files["page.txt"] = "page";
    return peer.Start({"openssl", "s_server", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0", "-no_ticket", "-WWW",
                       "-accept", "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem"},
                      files);
  }
  static bool Loaded(const UrlHandle& url) {
    return url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED && UrlData(url) == "page";
  }
  UrlHandle StartLoad(int port) {
    UrlHandle url = Url("https://localhost:" + std::to_string(port) + "/page.txt");
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    return url;
  }

  LanguageModule language_;
  DialogUser user_;
};

TEST_F(CertQuestionPeerTest, EachAnswerDecidesTheLoadAndWhatTheNextConnectionsMeet) {
  const Bytes leaf = Der("self");
  ByteArrayRecord first;
  ASSERT_EQ(first.Set(leaf.data(), leaf.size()), STATUS_OK);
  const struct {
    const char* name;
    uint32_t choice;
    bool loads;
    // Another connection: asked (and then accepted), or what it meets
    // unasked.
    bool asked_again;
    bool later_loads;
  } rows[] = {
      {"accepted once", CertDialog::CHOICE_ACCEPT, true, false, true},
      {"accepted and remembered", CertDialog::CHOICE_ACCEPT | CertDialog::CHOICE_REMEMBER, true, false, true},
      {"refused", CertDialog::CHOICE_DECLINE, false, true, true},
      // The window closed on it: no choice, and the dialog's own error.
      {"closed unanswered", 0, false, true, true},
      // The leaf is distrusted everywhere: refused unasked (last: the
      // memory outlives the row).
      {"refused and remembered", CertDialog::CHOICE_DECLINE | CertDialog::CHOICE_REMEMBER, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestPeer server;
    ASSERT_TRUE(StartServer(server, "self")) << server.Error();
    // The clean-up a real clock runs meanwhile leaves the fixture's host.
    UrlModule::Current()->Service()->PeriodicCleanup(false);
    user_.asked.clear();
    user_.choice = row.choice;
    user_.answer = 0;
    user_.dismiss = row.choice == 0;
    const UrlHandle url = LoadHttps(server.Port(), "/page.txt");
    user_.dismiss = false;
    EXPECT_EQ(user_.answered_error, row.choice == 0 ? 80u : 48u);
    ASSERT_EQ(user_.asked.size(), 1u);
    EXPECT_EQ(user_.asked[0].kind, CertDialog::KIND_UNKNOWN_ISSUER);
    EXPECT_EQ(user_.asked[0].description, 48u);
    EXPECT_EQ(user_.asked[0].host, u"localhost");
    EXPECT_EQ(user_.asked[0].port, server.Port());
    EXPECT_EQ(Loaded(url), row.loads);
    if (!row.loads) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
      EXPECT_EQ(ResumableSession(server.Port()), nullptr);
    }
    EXPECT_EQ(TlsSettings::Global()->FindTrusted(first, host_, server.Port()) != nullptr,
              row.choice == (CertDialog::CHOICE_ACCEPT | CertDialog::CHOICE_REMEMBER));

    // The next connections accept when asked.
    user_.choice = CertDialog::CHOICE_ACCEPT;
    user_.asked.clear();
    EXPECT_EQ(Loaded(LoadHttps(server.Port(), "/page.txt")), row.later_loads);
    EXPECT_EQ(user_.asked.size(), row.asked_again ? 1u : 0u);
    TlsDeleteHostServerInfo(host_);
  }
}

// Each connection's answer reaches its own link, whatever the order.
TEST_F(CertQuestionPeerTest, TwoConnectionsAskAtOnceAndEachHearsItsOwnAnswer) {
  TestPeer one, two;
  ASSERT_TRUE(StartServer(one, "self")) << one.Error();
  ASSERT_TRUE(StartServer(two, "self")) << two.Error();
  UrlModule::Current()->Service()->PeriodicCleanup(false);
  user_.later = true;
  const UrlHandle first = StartLoad(one.Port());
  const UrlHandle second = StartLoad(two.Port());
  ASSERT_TRUE(PumpUntil([&] { return user_.open.size() == 2; })) << user_.open.size();
  EXPECT_EQ(user_.asked[0].port + user_.asked[1].port, one.Port() + two.Port());
  const bool first_asked_first = user_.asked[0].port == one.Port();
  // The later question is accepted, then the earlier refused.
  user_.answer = 1;
  user_.AnswerOpen(1);
  user_.answer = 0;
  user_.AnswerOpen(0);
  ASSERT_TRUE(PumpUntil([&] { return Ended(first) && Ended(second); }));
  EXPECT_EQ(Loaded(first), !first_asked_first);
  EXPECT_EQ(Loaded(second), first_asked_first);
  EXPECT_EQ(user_.withdrawn, 0);
}

// A load stopped while its question is open (its window went): the
// question is withdrawn, the load ends, and a new load asks again.
TEST_F(CertQuestionPeerTest, ALoadStoppedWhileAskingWithdrawsItsQuestion) {
  TestPeer server;
  ASSERT_TRUE(StartServer(server, "self")) << server.Error();
  UrlModule::Current()->Service()->PeriodicCleanup(false);
  user_.later = true;
  UrlHandle url = StartLoad(server.Port());
  ASSERT_TRUE(PumpUntil([&] { return user_.open.size() == 1; }));
  url.EnsureResource()->AbortLoad();
  ASSERT_TRUE(PumpUntil([&] { return user_.open.empty(); }));
  EXPECT_EQ(user_.withdrawn, 1);
  EXPECT_NE(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  user_.later = false;
  user_.asked.clear();
  EXPECT_TRUE(Loaded(LoadHttps(server.Port(), "/page.txt")));
  EXPECT_EQ(user_.asked.size(), 1u);
}

// The low-security question (outcome 14) for a SHA-1 signed leaf, with its
// choices; accepted, the session shows level 1.
TEST_F(CertQuestionPeerTest, TheLowSecurityQuestionOffersToAcceptOrRefuse) {
  Request("sha1", "/CN=localhost", RSA_KEY_COMMAND);
  Sign("sha1", "ca", "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth", "-days 30 -sha1");
  TestPeer server;
  ASSERT_TRUE(StartServer(server, "sha1")) << server.Error();
  UrlModule::Current()->Service()->PeriodicCleanup(false);
  EXPECT_TRUE(Loaded(LoadHttps(server.Port(), "/page.txt")));
  ASSERT_EQ(user_.asked.size(), 1u);
  const DialogUser::Seen& seen = user_.asked[0];
  EXPECT_EQ(seen.kind, TLS_OUTCOME_LOW_SECURITY);
  EXPECT_EQ(seen.description, 71u);
  EXPECT_EQ(seen.choices, CertDialog::CHOICE_ACCEPT | CertDialog::CHOICE_DECLINE | CertDialog::CHOICE_REMEMBER);
  EXPECT_FALSE(seen.expiry);
  // Its own problem gets no line of its own.
  EXPECT_TRUE(seen.lines.empty());
  TlsSession* session = ResumableSession(server.Port());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->SecurityLevel(), 1);
}

}  // namespace
