#include "core/security/tls/tls_handshake.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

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
    Offer({0x002F, 0x0035});
    facts_.ssl3 = false;
  }
  void TearDown() override {
    state_.reset();
    TlsDeleteHostServerInfo(host_);
    host_->Release();
  }

  // A sent hello of these suites and null compression.
  void Offer(const std::vector<uint16_t>& suites) {
    Bytes sent = {3, 1};
    sent.insert(sent.end(), 32, 0xC1);
    sent.insert(sent.end(), {0, 0, uint8_t(suites.size() * 2)});
    for (uint16_t suite : suites) sent.insert(sent.end(), {uint8_t(suite >> 8), uint8_t(suite)});
    sent.insert(sent.end(), {1, 0});
    client_hello_ = MakeOwn<ClientHello>();
    Read(*client_hello_, sent);
  }

  int Answer(const Bytes& body) {
    ServerHello hello;
    Read(hello, body);
    return TlsProcessServerHello(hello, *client_hello_, *state_, facts_, 5000);
  }

  static SecurityModule module_;
  Own<TlsSettings> settings_;
  UrlHost* host_ = nullptr;
  TlsServerInfo* info_ = nullptr;
  Own<TlsConnectionState> state_;
  Own<ClientHello> client_hello_;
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

// The pseudo-random function as the crypto library computes it.
Bytes Prf(const Bytes& secret, const std::string& label, const Bytes& seed, size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr);
  EVP_KDF_CTX* context = EVP_KDF_CTX_new(kdf);
  Bytes full(label.begin(), label.end());
  full.insert(full.end(), seed.begin(), seed.end());
  char digest[] = "MD5-SHA1";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, const_cast<uint8_t*>(secret.data()), secret.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, full.data(), full.size()),
      OSSL_PARAM_construct_end(),
  };
  Bytes out(length);
  EXPECT_EQ(EVP_KDF_derive(context, out.data(), out.size(), params), 1);
  EVP_KDF_CTX_free(context);
  EVP_KDF_free(kdf);
  return out;
}

Bytes Hash(const EVP_MD* md, const Bytes& data) {
  Bytes out(EVP_MD_get_size(md));
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr), 1);
  return out;
}

TEST_F(TlsHandshakeTest, FinishedMessagesAreTheHandshakesVerifyData) {
  state_->SetVersion(ProtocolVersion(3, 1));
  TlsVersion* protocol = state_->Protocol();
  ASSERT_NE(protocol, nullptr);
  const Bytes master(48, 0x4D);
  const Bytes messages = {1, 0, 0, 3, 'a', 'b', 'c', 2, 0, 0, 1, 'z'};
  ByteArrayRecord bytes;
  ASSERT_EQ(bytes.Set(master.data(), master.size()), STATUS_OK);
  protocol->SetSecret(TlsVersion::MASTER_SECRET, bytes);
  ASSERT_EQ(bytes.Set(messages.data(), messages.size()), STATUS_OK);
  protocol->UpdateHandshakeHashes(bytes);
  Bytes hashes = Hash(EVP_md5(), messages);
  const Bytes sha1 = Hash(EVP_sha1(), messages);
  hashes.insert(hashes.end(), sha1.begin(), sha1.end());

  Finished mine;
  TlsPrepareFinished(mine, *state_);
  ASSERT_FALSE(state_->IsPending());
  EXPECT_EQ(Bytes(mine.VerifyData().Data(), mine.VerifyData().Data() + mine.VerifyData().Length()),
            Prf(master, "client finished", hashes, 12));

  const Bytes good = Prf(master, "server finished", hashes, 12);
  Bytes spoiled = good;
  spoiled[11] ^= 1;
  const struct {
    Bytes data;
    int step;
  } cases[] = {{spoiled, TLS_NEXT_STOP}, {Bytes(good.begin(), good.end() - 1), TLS_NEXT_STOP}, {{}, TLS_NEXT_STOP},
               {good, TLS_NEXT_NONE}};
  for (const auto& c : cases) {
    state_->Reset();
    Finished theirs;
    ASSERT_EQ(theirs.VerifyData().Set(c.data.data(), c.data.size()), STATUS_OK);
    EXPECT_EQ(TlsProcessFinished(theirs, *state_), c.step);
    EXPECT_EQ(state_->Error().Description(), c.step == TLS_NEXT_STOP ? ALERT_HANDSHAKE_FAILURE : ALERT_NO_DESCRIPTION);
  }
}

TEST_F(TlsHandshakeTest, TheServersLaterMessagesNeedWhatCameBefore) {
  // Nothing negotiated yet: internal errors, never a crash.
  CertificateRequest request;
  EXPECT_EQ(TlsProcessCertificateRequest(request, *state_), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_INTERNAL_ERROR);
  state_->Reset();
  EXPECT_EQ(TlsProcessServerHelloDone(*state_), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_INTERNAL_ERROR);

  // An anonymous suite takes no certificate request.
  state_->Reset();
  Offer({0x001B});
  ASSERT_EQ(Answer(HelloBody(1, {}, 0x001B, 0, {})), TLS_NEXT_NONE);
  ASSERT_TRUE(state_->KeyExchange()->IsAnonymous());
  EXPECT_EQ(TlsProcessCertificateRequest(request, *state_), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_HANDSHAKE_FAILURE);
  state_->Reset();
  EXPECT_EQ(TlsProcessServerHelloDone(*state_), TLS_NEXT_SERVER_DONE);
}

TEST_F(TlsHandshakeTest, CertificatesWaitForAnExpectedStatus) {
  ASSERT_EQ(Answer(HelloBody(1, {}, 0x002F, 0, {})), TLS_NEXT_NONE);
  CertificateMessage message;
  ASSERT_EQ(message.Certificates().Vector().SetCount(1), STATUS_OK);
  const uint8_t junk[] = {0x30, 0x03, 1, 2, 3};
  ASSERT_EQ(message.Certificates().Vector().At(0)->Set(junk, sizeof(junk)), STATUS_OK);
  state_->Session()->SetOcspRequested(true);
  EXPECT_EQ(TlsProcessCertificate(message, *state_), TLS_NEXT_NONE);
  EXPECT_EQ(state_->Session()->ServerChain().Vector().Count(), 1u);
  // Checked at once otherwise: a certificate that does not decode fails.
  state_->Session()->SetOcspRequested(false);
  EXPECT_EQ(TlsProcessCertificate(message, *state_), TlsKeyExchange::ANSWER_ERROR);
  EXPECT_TRUE(state_->IsPending());
}

}  // namespace
