#include "core/security/tls/tls_handshake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/tests/records_test_support.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_messages.h"
#include "core/url/url_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A ServerHello body: version, a random of 0x5A, the session id, suite,
// compression, then any extension bytes as they are.
Bytes HelloBody(uint8_t minor, const Bytes& session_id, uint16_t suite, uint8_t compression, const Bytes& extensions) {
  Bytes body = {3, minor};
  body.insert(body.end(), 32, 0x5A);
  body.push_back(uint8_t(session_id.size()));
  body.insert(body.end(), session_id.begin(), session_id.end());
  body.push_back(uint8_t(suite >> 8));
  body.push_back(uint8_t(suite));
  body.push_back(compression);
  body.insert(body.end(), extensions.begin(), extensions.end());
  return body;
}

template <class Message>
void Read(Message& message, const Bytes& body) {
  MemoryRecordSource source(body.data(), body.size());
  ASSERT_EQ(message.ReadFrom(source), STATUS_OK);
}

class TlsHandshakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }
  void SetUp() override {
    settings_ = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_TRUE(settings_);
    host_ = new UrlHost;
    host_->AddRef();
    info_ = TlsServerInfo::FindOrCreate(host_, 443);
    ASSERT_NE(info_, nullptr);
    info_->protocol_state = 9;
    state_ = MakeOwn<TlsConnectionState>(TlsCreateKeyExchange);
    state_->SetSettings(settings_.get());
    state_->SetServerInfo(info_);
    state_->NewSession();
    state_->NewCipherState(TlsConnectionState::Direction::READ);
    state_->NewCipherState(TlsConnectionState::Direction::WRITE);
    state_->OfferedVersion().Set(3, 1);
    // Offered: AES128-SHA and AES256-SHA, null compression.
    Bytes sent = {3, 1};
    sent.insert(sent.end(), 32, 0xC1);
    sent.insert(sent.end(), {0, 0, 4, 0x00, 0x2F, 0x00, 0x35, 1, 0});
    Read(client_hello_, sent);
    facts_.ssl3 = false;
  }
  void TearDown() override {
    state_.reset();
    TlsDeleteHostServerInfo(host_);
    host_->Release();
  }

  int Answer(const Bytes& body) {
    ServerHello hello;
    Read(hello, body);
    return TlsProcessServerHello(hello, client_hello_, *state_, facts_, 5000);
  }

  static SecurityModule module_;
  Own<TlsSettings> settings_;
  UrlHost* host_ = nullptr;
  TlsServerInfo* info_ = nullptr;
  Own<TlsConnectionState> state_;
  ClientHello client_hello_;
  TlsProtocolFacts facts_;
};

SecurityModule TlsHandshakeTest::module_;

TEST_F(TlsHandshakeTest, AFreshAnswerMakesASessionOfTheChosenSuite) {
  ASSERT_EQ(Answer(HelloBody(1, {7, 7, 7}, 0x0035, 0, {})), TLS_NEXT_NONE);
  EXPECT_FALSE(state_->IsPending());
  TlsSession* session = state_->Session();
  EXPECT_EQ(session->SuiteId().Id(), 0x0035);
  EXPECT_TRUE(session->Resumable());
  EXPECT_EQ(session->SessionId().Length(), 3u);
  EXPECT_EQ(session->Version().Minor(), 1);
  ASSERT_NE(state_->KeyExchange(), nullptr);
  ASSERT_NE(state_->Protocol(), nullptr);
  EXPECT_EQ(state_->Protocol()->ServerRandom().Data()[0], 0x5A);
  EXPECT_EQ(state_->Protocol()->ClientRandom().Data()[31], 0xC1);
  EXPECT_EQ(info_->speaks_ssl3, 1);
  EXPECT_EQ(info_->protocol_state, 9);

  // No session id: not resumable.
  state_->NewSession();
  ASSERT_EQ(Answer(HelloBody(1, {}, 0x002F, 0, {})), TLS_NEXT_NONE);
  EXPECT_FALSE(state_->Session()->Resumable());
}

// A probe that learns the server speaks TLS reconnects before anything is
// set up, and what it learnt is not yet worth saving.
TEST_F(TlsHandshakeTest, AProbeAnswerReconnectsByTheTable) {
  info_->protocol_state = 1;
  info_->state_expiry = 77;
  EXPECT_EQ(Answer(HelloBody(1, {}, 0x002F, 0, {})), TLS_NEXT_RECONNECT);
  EXPECT_EQ(info_->protocol_state, 3);
  EXPECT_EQ(info_->answered_tls, 1);
  EXPECT_EQ(info_->state_expiry, 0u);
  EXPECT_EQ(state_->Protocol(), nullptr);
  EXPECT_EQ(state_->KeyExchange(), nullptr);
}

TEST_F(TlsHandshakeTest, AnswersOutsideTheOfferAreRefused) {
  struct Case {
    const char* name;
    Bytes body;
    uint32_t description;
  };
  const Case cases[] = {
      {"suite not offered", HelloBody(1, {}, 0x0033, 0, {}), ALERT_HANDSHAKE_FAILURE},
      {"compression not offered", HelloBody(1, {}, 0x002F, 1, {}), ALERT_HANDSHAKE_FAILURE},
      {"version above the offer", HelloBody(2, {}, 0x002F, 0, {}), 70},
      {"SSL 3.0 while it is off", HelloBody(0, {}, 0x002F, 0, {}), 70},
      {"server_name with data", HelloBody(1, {}, 0x002F, 0, {0, 5, 0, 0, 0, 1, 0x41}), ALERT_DECODE_ERROR},
      {"an unknown extension", HelloBody(1, {}, 0x002F, 0, {0, 4, 0x12, 0x34, 0, 0}), ALERT_DECODE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->Reset();
    state_->NewSession();
    EXPECT_EQ(Answer(c.body), TLS_NEXT_STOP);
    EXPECT_EQ(state_->Error().Level(), ALERT_LEVEL_FATAL);
    EXPECT_EQ(state_->Error().Description(), c.description);
    EXPECT_EQ(state_->KeyExchange(), nullptr);
  }
}

TEST_F(TlsHandshakeTest, TheCachedSessionIsResumedOrReplaced) {
  TlsSession* cached = state_->Session();
  const uint8_t id[] = {1, 2, 3, 4};
  ASSERT_EQ(cached->SessionId().Set(id, sizeof(id)), STATUS_OK);
  cached->SuiteId().SetId(0x002F);
  state_->CacheSession(cached);

  EXPECT_EQ(Answer(HelloBody(1, {1, 2, 3, 4}, 0x0035, 0, {})), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_ILLEGAL_PARAMETER);

  state_->Reset();
  EXPECT_EQ(Answer(HelloBody(1, {1, 2, 3, 4}, 0x002F, 0, {})), TLS_NEXT_RESUMED);
  EXPECT_EQ(state_->Session(), cached);

  // Another id: the old session stops being resumable and a new one is the
  // server's, with the status response the old one had.
  ASSERT_EQ(cached->OcspResponse().Set(id, 2), STATUS_OK);
  cached->SetOcspRequested(true);
  EXPECT_EQ(Answer(HelloBody(1, {9, 9}, 0x002F, 0, {0, 4, 0, 5, 0, 0})), TLS_NEXT_NONE);
  TlsSession* fresh = state_->Session();
  ASSERT_NE(fresh, cached);
  EXPECT_EQ(fresh->SessionId().Length(), 2u);
  EXPECT_EQ(fresh->OcspResponse().Length(), 2u);
  EXPECT_TRUE(fresh->OcspRequested());
  EXPECT_EQ(info_->FindResumableSession(), fresh);
}

}  // namespace
