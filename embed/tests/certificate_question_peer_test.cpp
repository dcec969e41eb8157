// Pages of the crypto library's own server, whose certificate the stores do
// not trust, opened in a window of the embedding: the certificate question
// reaches the host as its certificate dialog, and the host's button decides
// the load, what the next load meets, and what a new core over the same
// profile meets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pages/document/page_document.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/window_control.h"
#include "core/security/testing/tls_https_setup.h"
#include "core/security/tests/cert_tools.h"
#include "core/url/resource/url_attributes.h"
#include "embed/calls/druv_call_router.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/listeners/druv_loading_listener.h"
#include "embed/listeners/druv_pending_requests.h"
#include "embed/listeners/druv_window_dialogs.h"
#include "embed/tests/https_window_fixture.h"
#include "testing/test_peer.h"

namespace {

using druv_test::HttpsWindowFixture;
using nimbo_testing::TestPeer;

constexpr double DAY_MS = 24.0 * 3600 * 1000;

// What the host was shown of one certificate question, and how it answers.
struct Shown {
  std::string text;
  // Per certificate: name, subject, issuer, valid from, valid to, details.
  std::vector<std::vector<std::string>> records;
  void* context = nullptr;
  DruvAnswerFunction answer = nullptr;
  // The window the host was asked in: null for the instance-wide listener.
  void* window = nullptr;
};

constexpr char PAGE[] = "<p>secure page</p>";

// How a load ended: the phase of the first host message 8 after it, and
// whether the window shows the page, every character of it taken.
struct Ended {
  intptr_t phase = -1;
  bool shown = false;
};

class CertificateQuestionPeerTest : public HttpsWindowFixture {
 protected:
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-embed-question");
    Request("self", "/CN=localhost", RSA_KEY_COMMAND);
    Sign("self", "", "subjectAltName = DNS:localhost");
    // Expired, and from an authority the stores do not hold.
    Request("ca", "/CN=Unknown Authority", RSA_KEY_COMMAND);
    Sign("ca", "", AUTHORITY_EXTENSIONS);
    Request("old", "/CN=localhost", RSA_KEY_COMMAND);
    SignDated("old", "ca", "20200101000000Z", "20210101000000Z");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  Status PrepareSettings(TlsSettings& settings) override {
    settings.SetProtocolSwitches(false, true, false);
    return TlsEnableOnlySuites(settings, {0x002F});
  }

  int32_t OnHost(void* window, int32_t code, DruvHostMessage* message) override {
    if (!message) return 0;
    if (code == HOST_CODE_DIALOG && message->words[1] == DIALOG_CERTIFICATE) {
      Shown shown;
      shown.text = Text(message->words[3]);
      const auto* records = reinterpret_cast<const intptr_t*>(message->words[13]);
      for (intptr_t i = 0; i < message->words[12]; ++i) {
        const intptr_t* record = records + i * DruvSecurityDialogListener::RECORD_WORDS;
        std::vector<std::string> texts;
        for (int t = 1; t <= 6; ++t) texts.push_back(Text(record[t]));
        shown.records.push_back(texts);
      }
      shown.context = reinterpret_cast<void*>(message->words[8]);
      shown.answer = reinterpret_cast<DruvAnswerFunction>(message->words[9]);
      shown.window = window;
      questions_.push_back(shown);
    } else if (code == DruvLoadingListener::CODE_FINISHED) {
      phases_.push_back(message->words[7]);
    }
    return 0;
  }

  static std::string Text(intptr_t word) {
    return word ? reinterpret_cast<const char*>(word) : "(null)";
  }

  // TLS 1.0 with the leaf alone, serving page.html.
  static bool StartServer(TestPeer& server, const std::string& leaf) {
    return server.Start(
        {"openssl", "s_server", "-tls1", "-cipher", "AES128-SHA:@SECLEVEL=0", "-no_ticket", "-WWW",
         "-accept", "127.0.0.1:{port}", "-cert", "cert.pem", "-key", "key.pem"},
        {{"cert.pem", ReadFile(g_cert_dir + "/" + leaf + ".pem")},
         {"key.pem", ReadFile(g_cert_dir + "/" + leaf + ".key")},
         {"page.html", PAGE}});
  }

  // The page opened as the user types its address; each question is
  // answered with the button once the host has it. The load's end.
  Ended Open(int port, int32_t button) {
    questions_.clear();
    phases_.clear();
    const std::string url = "https://localhost:" + std::to_string(port) + "/page.html";
    EXPECT_EQ(DRUV_OpenUrl(window_, url.c_str()), 0);
    size_t answered = 0;
    const bool ended = PumpUntil([&] {
      for (; answered < questions_.size(); ++answered) {
        const Shown& shown = questions_[answered];
        EXPECT_EQ(shown.answer(shown.context, button, nullptr), 0);
      }
      return !phases_.empty();
    });
    EXPECT_TRUE(ended) << url;
    Ended end;
    if (!ended) return end;
    end.phase = phases_.front();
    BrowserWindow* window = DruvBrowserWindowOf(static_cast<DruvWindow*>(window_));
    auto* page = window ? dynamic_cast<PageDocument*>(window->GetCurrentDocument()) : nullptr;
    UniString name;
    end.shown = page && page->GetUrl().BuildUniName(URL_STR_NAME, false, &name).IsOk() &&
                Text16(name) == std::u16string(url.begin(), url.end()) &&
                page->GetTextOffset() == int32_t(sizeof(PAGE) - 1);
    return end;
  }

  static std::u16string Text16(const UniString& text) {
    return std::u16string(text.CStr() ? text.CStr() : u"", size_t(text.Length()));
  }
  static bool Loaded(const Ended& ended) { return ended.shown; }

  std::vector<Shown> questions_;
  std::vector<intptr_t> phases_;
};

TEST_F(CertificateQuestionPeerTest, TheHostsButtonDecidesTheLoadAndWhatLaterLoadsMeet) {
  const struct {
    const char* name;
    int32_t button;
    bool loads;
    // The next loads accept when asked: in this core, then in a new one.
    bool asked_again;
    bool asked_by_new_core;
  } rows[] = {
      {"refused", HOST_BUTTON_CANCEL, false, true, true},
      {"accepted once", HOST_BUTTON_OK, true, false, true},
      // The connection's question offers no root to install: the button
      // keeps the answer for the site.
      {"accepted and remembered", HOST_BUTTON_INSTALL, true, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestPeer server;
    ASSERT_TRUE(StartServer(server, "self")) << server.Error();
    const Ended first = Open(server.Port(), row.button);
    ASSERT_EQ(questions_.size(), 1u);
    const Shown& shown = questions_[0];
    EXPECT_FALSE(shown.text.empty());
    ASSERT_EQ(shown.records.size(), 1u);
    EXPECT_NE(shown.records[0][1].find("localhost"), std::string::npos) << shown.records[0][1];
    EXPECT_EQ(shown.records[0][1], shown.records[0][2]) << "its own issuer";
    EXPECT_EQ(shown.window, window_) << "asked in the window of the load";
    EXPECT_EQ(Loaded(first), row.loads) << first.phase;
    if (!row.loads) {
      EXPECT_EQ(first.phase, DruvLoadingListener::PhaseOfKind(LOAD_END_FAILED));
    }

    EXPECT_TRUE(Loaded(Open(server.Port(), HOST_BUTTON_OK)));
    EXPECT_EQ(questions_.size(), row.asked_again ? 1u : 0u);

    RestartCore();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Loaded(Open(server.Port(), HOST_BUTTON_OK)));
    EXPECT_EQ(questions_.size(), row.asked_by_new_core ? 1u : 0u);
  }
}

// A remembered site lasts; a remembered expired certificate is asked
// about again once its 90 days are over, by whichever core runs then.
TEST_F(CertificateQuestionPeerTest, ARememberedExpiredCertificateIsAskedAboutAgainAfterNinetyDays) {
  TestPeer current, expired;
  ASSERT_TRUE(StartServer(current, "self")) << current.Error();
  ASSERT_TRUE(StartServer(expired, "old")) << expired.Error();
  for (TestPeer* server : {&current, &expired}) {
    EXPECT_TRUE(Loaded(Open(server->Port(), HOST_BUTTON_INSTALL)));
    EXPECT_EQ(questions_.size(), 1u);
  }
  const struct {
    const char* name;
    double days;
    bool expired_asked;
  } steps[] = {{"next start", 0, false}, {"89 days on", 89, false}, {"91 days on", 2, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    StopCore();
    clock_.Advance(step.days * DAY_MS);
    StartCore();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Loaded(Open(current.Port(), HOST_BUTTON_CANCEL)));
    EXPECT_TRUE(questions_.empty());
    const Ended later = Open(expired.Port(), HOST_BUTTON_CANCEL);
    EXPECT_EQ(questions_.size(), step.expired_asked ? 1u : 0u);
    EXPECT_EQ(Loaded(later), !step.expired_asked);
  }
}

}  // namespace
