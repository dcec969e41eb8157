/*
 * Tests the client's handshake steps at two levels: free functions that process or prepare one
 * parsed message, and the TlsHandshake holder, which reads framed bytes into the right message
 * object and acts on it. Both work on a TlsConnectionState that the fixture builds with an empty
 * session, a server info and an offer. A ServerHello usually goes first, because it sets up the
 * protocol and key exchange objects that later messages need. Expected values are written out by
 * hand or computed with OpenSSL, and the last test repeats the main paths while allocations fail.
 */
#include "core/security/tls/tls_handshake.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/security_module.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_messages.h"
#include "core/security/tls/tls_messages.h"
#include "core/url/model/url_host.h"

namespace {

// A ServerHello body: version, a random of 0x5A, the session id, suite,
// compression, then any extension bytes as they are.
Bytes HelloBody(uint8_t minor, const Bytes& session_id, uint16_t suite, uint8_t compression, const Bytes& extensions) {
  Bytes body = {3, minor};
  body.insert(body.end(), 32, 0x5A);
  // The id has a one-byte length before it: {7, 7, 7} becomes 3 7 7 7, and an empty id a single 0.
  body.push_back(uint8_t(session_id.size()));
  body.insert(body.end(), session_id.begin(), session_id.end());
  body.push_back(uint8_t(suite >> 8));
  body.push_back(uint8_t(suite));
  body.push_back(compression);
  body.insert(body.end(), extensions.begin(), extensions.end());
  return body;
}

// ASSERT_EQ needs a void function, and a failure ends only this helper: the caller goes on with a
// message that was not fully read, though the test is already marked failed.
template <class Message>
void Read(Message& message, const Bytes& body) {
  MemoryRecordSource source(body.data(), body.size());
  ASSERT_EQ(message.ReadFrom(source), STATUS_OK);
}

// Settings, host, server info and state are new for each test. The module, the RSA certificate and
// the Diffie-Hellman key are made once and shared, so tests must not change them.
class TlsHandshakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_.Init(CoreStartupInfo());
    // A server's RSA key and certificate, and a group it signs.
    MakeCertFolder("nimbo-handshake");
    Request("rsa", "/CN=Rsa", "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048");
    Sign("rsa", "", "basicConstraints = CA:TRUE");
    // The tests use this key as the server's: its prime and public value become the parameters the
    // server sends. A 2048-bit group gives a prime of 256 bytes.
    RunTool("openssl genpkey -algorithm DH -pkeyopt group:ffdhe2048 -out dh.key");
  }
  static void TearDownTestSuite() {
    RemoveCertFolder();
    module_.Destroy();
  }
  void SetUp() override {
    settings_ = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_TRUE(settings_);
    host_ = new UrlHost;
    host_->AddRef();
    info_ = TlsServerInfo::FindOrCreate(host_, 443);
    ASSERT_NE(info_, nullptr);
    // In this state an answer is accepted and the value stays 9. The probe test sets 1 instead,
    // where a plain 3.1 answer leads to a reconnect.
    info_->protocol_state = 9;
    // Comes after the settings and the server info, since FreshState hands both to the new state.
    state_ = FreshState();
    ASSERT_TRUE(state_);
    Offer({0x002F, 0x0035});
    // With this off, a server that answers 3.0 is refused. The test of the client key exchange
    // layout turns it on.
    facts_.ssl3 = false;
  }

  // A pending state for the server with an empty session, offering 3.1.
  Own<TlsConnectionState> FreshState() {
    Own<TlsConnectionState> state = MakeOwn<TlsConnectionState>(TlsCreateKeyExchange);
    // The memory sweep calls this while allocations fail, so a null state goes back to the caller
    // to be checked.
    if (!state) return state;
    state->SetSettings(settings_.get());
    state->SetServerInfo(info_);
    state->NewSession();
    state->NewCipherState(TlsConnectionState::Direction::READ);
    state->NewCipherState(TlsConnectionState::Direction::WRITE);
    // The highest version the server may choose: an answer with minor 2 is refused against it.
    state->OfferedVersion().Set(3, 1);
    return state;
  }
  void TearDown() override {
    // The state was given info_, so it goes before the server info is deleted; the host, through
    // which the info is deleted, is released last.
    state_.reset();
    TlsDeleteHostServerInfo(host_);
    host_->Release();
  }

  // The link's offer: these suites, null compression, a random of 0xC1.
  // Allocates only through the state's lists.
  static Status Offer(TlsConnectionState& state, const std::vector<uint16_t>& suites) {
    auto& list = state.OfferedSuites().Vector();
    // Returns a status instead of asserting, so that the memory sweep can end a run early when a
    // list cannot grow.
    RETURN_IF_ERROR(list.SetCount(suites.size()));
    for (size_t i = 0; i < suites.size(); ++i) list.At(i)->SetId(suites[i]);
    RETURN_IF_ERROR(state.OfferedCompression().Vector().SetCount(1));
    uint8_t random[32];
    // A fixed value lets the tests repeat it: the signature on the server's parameters covers
    // these 32 bytes and then the server's 32 of 0x5A.
    std::memset(random, 0xC1, sizeof random);
    return state.ClientRandom().Set(random, sizeof random);
  }
  void Offer(const std::vector<uint16_t>& suites) { ASSERT_EQ(Offer(*state_, suites), STATUS_OK); }

  // Parses the body and runs the ServerHello step on state_, returning what the link should do
  // next. The hello is gone on return, yet tests then read its random and session id from the
  // state, so the step has to take over what it needs.
  int Answer(const Bytes& body) {
    ServerHello hello;
    Read(hello, body);
    return TlsProcessServerHello(hello, *state_, facts_, 5000);
  }

  static SecurityModule module_;
  Own<TlsSettings> settings_;
  UrlHost* host_ = nullptr;
  TlsServerInfo* info_ = nullptr;
  Own<TlsConnectionState> state_;
  TlsProtocolFacts facts_;
};

SecurityModule TlsHandshakeTest::module_;

TEST_F(TlsHandshakeTest, AFreshAnswerMakesASessionOfTheChosenSuite) {
  // 0x0035 stands second in the offer, so a step that simply took the first offered suite would
  // fail here.
  ASSERT_EQ(Answer(HelloBody(1, {7, 7, 7}, 0x0035, 0, {})), TLS_NEXT_NONE);
  EXPECT_FALSE(state_->IsPending());
  TlsSession* session = state_->Session();
  EXPECT_EQ(session->SuiteId().Id(), 0x0035);
  EXPECT_TRUE(session->Resumable());
  EXPECT_EQ(session->SessionId().Length(), 3u);
  EXPECT_EQ(session->Version().Minor(), 1);
  ASSERT_NE(state_->KeyExchange(), nullptr);
  ASSERT_NE(state_->Protocol(), nullptr);
  // The fillers tell the randoms apart: 0x5A is the server's and 0xC1 the client's. Swapped, they
  // would lead to different keys from the server's.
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
  // An arbitrary value other than zero, so that the 0 expected below shows that the step cleared
  // it.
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
  // Each body departs from an acceptable one in a single point. 0x0033 is missing from the
  // fixture's offer of 0x002F and 0x0035. The first extension block counts 5 bytes: type 0, data
  // length 1, the byte 0x41. The second counts 4: type 0x1234 with no data, which the client never
  // asked for.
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
    // The cases share one state: Reset drops the last case's error, and the new session keeps
    // anything the last answer wrote out of this one.
    state_->Reset();
    state_->NewSession();
    EXPECT_EQ(Answer(c.body), TLS_NEXT_STOP);
    EXPECT_EQ(state_->Error().Level(), ALERT_LEVEL_FATAL);
    EXPECT_EQ(state_->Error().Description(), c.description);
    // The refusal has to come before a key exchange is made. As the state is shared, one made in
    // an earlier case would show up here too.
    EXPECT_EQ(state_->KeyExchange(), nullptr);
  }
}

TEST_F(TlsHandshakeTest, TheCachedSessionIsResumedOrReplaced) {
  TlsSession* cached = state_->Session();
  const uint8_t id[] = {1, 2, 3, 4};
  ASSERT_EQ(cached->SessionId().Set(id, sizeof(id)), STATUS_OK);
  cached->SuiteId().SetId(0x002F);
  // Makes the state's own session the cached one, so an answer that repeats its id 1 2 3 4 counts
  // as a resumption.
  state_->CacheSession(cached);

  // The id is the cached one, but the suite is 0x0035 while the session was made with 0x002F.
  // Being in the offer is not enough: a resumed session must keep its suite.
  EXPECT_EQ(Answer(HelloBody(1, {1, 2, 3, 4}, 0x0035, 0, {})), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_ILLEGAL_PARAMETER);

  state_->Reset();
  // Now id and suite both match, so the same session object stays in use. Reset took away the
  // error but left the session in place.
  EXPECT_EQ(Answer(HelloBody(1, {1, 2, 3, 4}, 0x002F, 0, {})), TLS_NEXT_RESUMED);
  EXPECT_EQ(state_->Session(), cached);

  // Another id: the old session stops being resumable and a new one is the
  // server's, with the status response the old one had.
  ASSERT_EQ(cached->OcspResponse().Set(id, 2), STATUS_OK);
  cached->SetOcspRequested(true);
  // The trailing bytes are an extension block of 4 bytes holding type 5 with no data, the server's
  // word that a certificate status will follow.
  EXPECT_EQ(Answer(HelloBody(1, {9, 9}, 0x002F, 0, {0, 4, 0, 5, 0, 0})), TLS_NEXT_NONE);
  TlsSession* fresh = state_->Session();
  ASSERT_NE(fresh, cached);
  EXPECT_EQ(fresh->SessionId().Length(), 2u);
  EXPECT_EQ(fresh->OcspResponse().Length(), 2u);
  EXPECT_TRUE(fresh->OcspRequested());
  // The server info must now hand out the new session, or the next connection would offer an id
  // the server has replaced.
  EXPECT_EQ(info_->FindResumableSession(), fresh);
}

// The pseudo-random function as the crypto library computes it.
Bytes Prf(const Bytes& secret, const std::string& label, const Bytes& seed, size_t length) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr);
  EVP_KDF_CTX* context = EVP_KDF_CTX_new(kdf);
  // The function is defined over the label followed by the seed, and the library takes the two as
  // one seed value.
  Bytes full(label.begin(), label.end());
  full.insert(full.end(), seed.begin(), seed.end());
  // TLS 1.0 and 1.1 combine both digests in this function. The array is writable because the
  // parameter constructor takes a plain char pointer, and the size 0 passed with it makes the
  // library measure the string.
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

TEST_F(TlsHandshakeTest, FinishedMessagesAreTheHandshakesVerifyData) {
  // Setting the version is enough to make the protocol object, so this test needs no ServerHello.
  state_->SetVersion(ProtocolVersion(3, 1));
  TlsVersion* protocol = state_->Protocol();
  ASSERT_NE(protocol, nullptr);
  const Bytes master(48, 0x4D);
  // Two framed messages, type 1 with the body "abc" and type 2 with the body "z". The four-byte
  // headers are hashed along with the bodies.
  const Bytes messages = {1, 0, 0, 3, 'a', 'b', 'c', 2, 0, 0, 1, 'z'};
  ByteArrayRecord bytes;
  ASSERT_EQ(bytes.Set(master.data(), master.size()), STATUS_OK);
  protocol->SetSecret(TlsVersion::MASTER_SECRET, bytes);
  ASSERT_EQ(bytes.Set(messages.data(), messages.size()), STATUS_OK);
  protocol->UpdateHandshakeHashes(bytes);
  // The seed is the 16 bytes of MD5 followed by the 20 of SHA-1, 36 in all; the other order would
  // give different verify data.
  Bytes hashes = Digest(EVP_md5(), messages);
  const Bytes sha1 = Digest(EVP_sha1(), messages);
  hashes.insert(hashes.end(), sha1.begin(), sha1.end());

  Finished mine;
  TlsPrepareFinished(mine, *state_);
  ASSERT_FALSE(state_->IsPending());
  EXPECT_EQ(Bytes(mine.VerifyData().Data(), mine.VerifyData().Data() + mine.VerifyData().Length()),
            Prf(master, "client finished", hashes, 12));

  // The server's label differs from the client's, so the client's own Finished sent back to it
  // would not match.
  const Bytes good = Prf(master, "server finished", hashes, 12);
  Bytes spoiled = good;
  // Flips one bit in the last of the 12 bytes, which a comparison that stopped early would miss.
  spoiled[11] ^= 1;
  const struct {
    Bytes data;
    int step;
  } cases[] = {{spoiled, TLS_NEXT_STOP}, {Bytes(good.begin(), good.end() - 1), TLS_NEXT_STOP}, {{}, TLS_NEXT_STOP},
               {good, TLS_NEXT_NONE}};
  // The good value comes last, so it also shows that three refusals leave the hashes and the
  // secret usable once Reset has dropped the error.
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
  // 0x001B is an anonymous Diffie-Hellman suite. It has to be offered first, or the answer
  // choosing it would be refused.
  Offer({0x001B});
  ASSERT_EQ(Answer(HelloBody(1, {}, 0x001B, 0, {})), TLS_NEXT_NONE);
  ASSERT_TRUE(state_->KeyExchange()->IsAnonymous());
  // A server that shows no certificate may not ask the client for one. The exchange exists by now,
  // so this is the server's error and gets a handshake failure, not the internal error seen above.
  EXPECT_EQ(TlsProcessCertificateRequest(request, *state_), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_HANDSHAKE_FAILURE);
  // Its flight ends before any parameters came: no keys can be made.
  state_->Reset();
  EXPECT_EQ(TlsProcessServerHelloDone(*state_), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_HANDSHAKE_FAILURE);
}

TEST_F(TlsHandshakeTest, CertificatesWaitForAnExpectedStatus) {
  ASSERT_EQ(Answer(HelloBody(1, {}, 0x002F, 0, {})), TLS_NEXT_NONE);
  CertificateMessage message;
  ASSERT_EQ(message.Certificates().Vector().SetCount(1), STATUS_OK);
  // The outer tag and length agree, a sequence of 3 bytes, but the content is no certificate, so
  // only an attempt to decode it shows the error.
  const uint8_t junk[] = {0x30, 0x03, 1, 2, 3};
  ASSERT_EQ(message.Certificates().Vector().At(0)->Set(junk, sizeof(junk)), STATUS_OK);
  state_->Session()->SetOcspRequested(true);
  // While a status is expected the chain is only stored, so even bytes that do not decode pass at
  // this point.
  EXPECT_EQ(TlsProcessCertificate(message, *state_), TLS_NEXT_NONE);
  EXPECT_EQ(state_->Session()->ServerChain().Vector().Count(), 1u);
  // Checked at once otherwise: a certificate that does not decode fails.
  state_->Session()->SetOcspRequested(false);
  // The same message again, but now checked at once. The failure comes back as the key exchange's
  // own answer code, and the state holds the error.
  EXPECT_EQ(TlsProcessCertificate(message, *state_), TlsKeyExchange::ANSWER_ERROR);
  EXPECT_TRUE(state_->IsPending());
}

// A handshake message as it comes: type, three length bytes, body.
Bytes Framed(uint8_t type, const Bytes& body) {
  // The length leaves out the four header bytes and is written high byte first: a ServerHello with
  // a one-byte id has 39 bytes, so its header is 2 0 0 39.
  Bytes out = {type, uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Status Receive(TlsHandshake& holder, const Bytes& bytes) {
  MemoryRecordSource source(bytes.data(), bytes.size());
  return holder.ReadFrom(source);
}

// Given a holder, the result includes the four-byte header, so it can be compared with whole
// messages.
Bytes Written(const RecordElement& element) {
  VectorSink sink;
  EXPECT_EQ(element.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  return sink.data;
}

TEST_F(TlsHandshakeTest, TheHolderReadsEachTypeIntoItsMessage) {
  Offer({0x0033, 0x002F});
  TlsHandshake holder;
  // Binding comes before reading, because the layout of some messages depends on what the state
  // has negotiated.
  holder.Bind(state_.get());
  ASSERT_EQ(Receive(holder, Framed(2, HelloBody(1, {7}, 0x0033, 0, {}))), STATUS_OK);
  EXPECT_NE(dynamic_cast<ServerHello*>(holder.Message()), nullptr);
  EXPECT_EQ(holder.Process(state_.get(), facts_, 5000), TLS_NEXT_NONE);
  EXPECT_EQ(state_->Session()->SuiteId().Id(), 0x0033);

  // The parameters' layout follows the negotiated suite; the object stays
  // while its type does.
  ASSERT_EQ(holder.SelectType(HandshakeMessage::SERVER_KEY_EXCHANGE), 0);
  ServerKeyExchange* parameters = holder.KeyExchangeMessage();
  // 0x0033 is a Diffie-Hellman suite, so the object must have the part that holds a group. This
  // works only after the ServerHello was processed, as the suite is taken from the state.
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->Kind(), 5);
  EXPECT_NE(parameters->Dh(), nullptr);
  ASSERT_EQ(holder.SelectType(HandshakeMessage::SERVER_KEY_EXCHANGE), 0);
  // Selecting the same type again must not replace the object, or the pointer taken above would
  // dangle.
  EXPECT_EQ(holder.KeyExchangeMessage(), parameters);

  // Bodiless messages have no object.
  ASSERT_EQ(Receive(holder, Framed(HandshakeMessage::SERVER_HELLO_DONE, {})), STATUS_OK);
  // The parameters object from before must be gone from both accessors, or a caller could take it
  // for the body of this message.
  EXPECT_EQ(holder.Message(), nullptr);
  EXPECT_EQ(holder.KeyExchangeMessage(), nullptr);
  // The flight ends without the parameters taken: no keys to make.
  EXPECT_EQ(holder.Process(state_.get(), facts_, 5000), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_HANDSHAKE_FAILURE);
  state_->Reset();
  ASSERT_EQ(Receive(holder, Framed(HandshakeMessage::HELLO_REQUEST, {})), STATUS_OK);
  EXPECT_EQ(holder.Process(state_.get(), facts_, 5000), TLS_NEXT_NONE);

  // The client's Certificate: it has none to give.
  ASSERT_NE(holder.Prepare(HandshakeMessage::CERTIFICATE, state_.get()), nullptr);
  // Type 11 and length 3, then a three-byte list length of 0. Having no certificate is said with
  // an empty list, not with an empty body.
  EXPECT_EQ(Written(holder), (Bytes{11, 0, 0, 3, 0, 0, 0}));
  EXPECT_FALSE(state_->IsPending());
}

TEST_F(TlsHandshakeTest, OnlyAnEncryptedSecretIn30GoesWithoutItsLength) {
  facts_.ssl3 = true;
  // After type 16 and the message length, 3.0 with RSA key transport sends the bare bytes 7 8 9,
  // so the length is 3. The other rows put a two-byte length before them, 0 3 7 8 9, which makes
  // it 5. 0x0033 and 0x0031 are Diffie-Hellman suites: they send a public value, not an encrypted
  // secret, and keep the length even in 3.0.
  const struct {
    uint8_t minor;
    uint16_t suite;
    Bytes sent;
  } cases[] = {{0, 0x002F, {16, 0, 0, 3, 7, 8, 9}},
               {1, 0x002F, {16, 0, 0, 5, 0, 3, 7, 8, 9}},
               {0, 0x0033, {16, 0, 0, 5, 0, 3, 7, 8, 9}},
               {0, 0x0031, {16, 0, 0, 5, 0, 3, 7, 8, 9}}};
  // One holder for both: the message object it keeps follows the version.
  TlsHandshake holder;
  for (const auto& c : cases) {
    state_ = FreshState();
    state_->OfferedVersion().Set(3, 1);
    Offer({c.suite});
    ASSERT_EQ(Answer(HelloBody(c.minor, {}, c.suite, 0, {})), TLS_NEXT_NONE);
    const uint8_t keys[] = {7, 8, 9};
    // Known bytes in place of a computed exchange value, so that the whole message can be written
    // out in the table.
    ASSERT_EQ(state_->KeyExchange()->ExchangeKeys().Set(keys, sizeof keys), STATUS_OK);
    ASSERT_NE(holder.Prepare(HandshakeMessage::CLIENT_KEY_EXCHANGE, state_.get()), nullptr);
    EXPECT_EQ(Written(holder), c.sent) << int(c.minor) << " " << c.suite;
    EXPECT_FALSE(state_->IsPending());
  }
}

TEST_F(TlsHandshakeTest, MessagesTheHolderCannotTakeAreRefused) {
  // In the third case the body reads as one certificate type, 1, then a two-byte authority list
  // length of 0. The 9 is left over, and a message must be used up exactly.
  const struct {
    const char* name;
    Bytes bytes;
    uint32_t level;
    uint32_t description;
  } cases[] = {
      {"a type no client reads", Framed(4, {0, 0, 0, 1, 0, 0}), ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE},
      {"bytes after an empty body", Framed(HandshakeMessage::SERVER_HELLO_DONE, {1}), ALERT_LEVEL_FATAL,
       ALERT_ILLEGAL_PARAMETER},
      {"bytes after a certificate request", Framed(HandshakeMessage::CERTIFICATE_REQUEST, {1, 1, 0, 0, 9}),
       ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_->Reset();
    TlsHandshake holder;
    holder.Bind(state_.get());
    EXPECT_TRUE(Receive(holder, c.bytes).IsError());
    EXPECT_EQ(state_->Error().Level(), c.level);
    EXPECT_EQ(state_->Error().Description(), c.description);
    // Nothing half-read acts.
    EXPECT_EQ(holder.Process(state_.get(), facts_, 5000), TLS_NEXT_STOP);
    EXPECT_EQ(state_->KeyExchange(), nullptr);
  }

  // A message selected but never read is not processed.
  state_->Reset();
  TlsHandshake holder;
  holder.Bind(state_.get());
  // Selecting a type makes an empty message object and returns 0 for success. Process must tell
  // that apart from a message that was read, or it would act on a blank ServerHello.
  ASSERT_EQ(holder.SelectType(HandshakeMessage::SERVER_HELLO), 0);
  EXPECT_EQ(holder.Process(state_.get(), facts_, 5000), TLS_NEXT_STOP);
  EXPECT_EQ(state_->Error().Description(), ALERT_INTERNAL_ERROR);

  // No 2.0 hello is ever made.
  state_->Reset();
  state_->OfferedVersion().Set(2, 0);
  // Prepare raises this failure instead of returning it, and the recovery frame turns it into a
  // status. Having no hello for 2.0 ends just as a failed allocation does: the out-of-memory
  // status and alert, and no current type.
  EXPECT_EQ(RecoveryFrame::Run([&] { holder.Prepare(HandshakeMessage::CLIENT_HELLO, state_.get()); }),
            STATUS_NO_MEMORY);
  EXPECT_EQ(holder.CurrentType(), TlsHandshake::TYPE_NONE);
  EXPECT_EQ(state_->Error().Level(), ALERT_LEVEL_UNSPECIFIED);
  EXPECT_EQ(state_->Error().Description(), ALERT_OUT_OF_MEMORY);
}

// The connection's side of the status extension: the request is kept in
// the session, which then waits for a status.
class SessionStatusContext : public TlsMessageContext {
 public:
  explicit SessionStatusContext(TlsConnectionState& state) : state_(state) {}
  ByteArrayRecord& SessionOcspResponse() override { return state_.Session()->OcspResponse(); }
  ByteArrayRecord& SessionOcspRequest() override { return state_.Session()->OcspRequest(); }
  void SetSessionAskedForStatus() override { state_.Session()->SetOcspRequested(true); }
  // Gives a few fixed bytes, which the hello test looks for at the end of the status extension.
  Status MakeOcspRequestExtensions(ByteArrayRecord& out) override { return out.Set(NONCE, sizeof NONCE); }
  int NextKeyExchangeStep() override { return TLS_NEXT_NONE; }

  static constexpr uint8_t NONCE[4] = {0x30, 0x02, 0x04, 0x00};

 private:
  // Kept by reference, so the state must still exist whenever the holder calls on this context.
  TlsConnectionState& state_;
};

std::vector<uint16_t> Suites(ClientHello& hello) {
  std::vector<uint16_t> ids;
  auto& list = hello.CipherSuites().Vector();
  for (size_t i = 0; i < list.Count(); ++i) ids.push_back(list.At(i)->Id());
  return ids;
}

TEST_F(TlsHandshakeTest, TheHelloOffersTheCachedSuiteFirstAndSaysWhatItIs) {
  UrlHostTable hosts;
  ASSERT_EQ(hosts.Create(), STATUS_OK);
  const uint16_t SCSV = TLS_EMPTY_RENEGOTIATION_INFO_SCSV;
  // The offer is 0x0035, 0x002F, 0x0033 each time. In the first row the cached 0x0033 moves to the
  // front and the others keep their order. In the last row 0x0004 is not in the offer, so it is
  // not added and nothing moves. Signalling values come at the end, the fallback one only when
  // asked for. Extension type 0 is the server name, left out for a numeric address; type 5 is the
  // status request.
  const struct {
    const char* host;
    bool extensions;
    bool fallback;
    uint16_t cached_suite;  // 0: no cached session
    std::vector<uint16_t> suites;
    std::vector<uint32_t> extension_types;
  } cases[] = {
      {"example.org", false, false, 0x0033, {0x0033, 0x0035, 0x002F, SCSV}, {}},
      {"example.org", false, true, 0x0035, {0x0035, 0x002F, 0x0033, SCSV, TLS_FALLBACK_SCSV}, {}},
      {"example.org", true, false, 0, {0x0035, 0x002F, 0x0033, SCSV}, {0, 5}},
      {"10.0.0.1", true, true, 0x0004, {0x0035, 0x002F, 0x0033, SCSV, TLS_FALLBACK_SCSV}, {5}},
  };
  Bytes previous_random;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.cached_suite));
    UrlHost* host = nullptr;
    ASSERT_EQ(hosts.FindOrAdd(c.host, true, &host), STATUS_OK);
    TlsServerInfo* info = TlsServerInfo::FindOrCreate(host, 443);
    ASSERT_NE(info, nullptr);
    Own<TlsConnectionState> state = MakeOwn<TlsConnectionState>(TlsCreateKeyExchange);
    // Server info, session, version and offer are enough for a hello; neither settings nor cipher
    // states are needed.
    state->SetServerInfo(info);
    state->NewSession();
    const Bytes id = {1, 2, 3, 4};
    if (c.cached_suite != 0) {
      ASSERT_EQ(state->Session()->SessionId().Set(id.data(), id.size()), STATUS_OK);
      state->Session()->SuiteId().SetId(c.cached_suite);
    }
    state->OfferedVersion().Set(3, 2);
    ASSERT_EQ(Offer(*state, {0x0035, 0x002F, 0x0033}), STATUS_OK);

    SessionStatusContext context(*state);
    TlsHandshake holder;
    TlsHelloOffer offer;
    offer.extensions = c.extensions;
    offer.fallback = c.fallback;
    // The offer and the context must both be in place before Prepare, which takes the extension
    // choices from one and the status request's contents from the other.
    holder.SetHelloOffer(offer);
    holder.SetMessageContext(&context);
    // Prepare can raise when memory runs out, so it runs inside a recovery frame; other failures
    // are left pending in the state, which is checked next.
    ASSERT_EQ(RecoveryFrame::Run([&] { holder.Prepare(HandshakeMessage::CLIENT_HELLO, state.get()); }), STATUS_OK);
    ASSERT_FALSE(state->IsPending()) << state->Error().Description();

    // Read back as sent.
    const Bytes sent = Written(holder);
    // A separate reader with no connection state parses the bytes, so the checks below see what a
    // server would see, not the holder's own object.
    HandshakeMessage reader;
    MemoryRecordSource source(sent.data(), sent.size());
    ASSERT_EQ(reader.ReadFrom(source), STATUS_OK);
    ASSERT_EQ(reader.Type(), HandshakeMessage::CLIENT_HELLO);
    auto& hello = static_cast<ClientHello&>(*reader.Body());
    EXPECT_EQ(hello.Version().Minor(), 2);
    EXPECT_EQ(Suites(hello), c.suites);
    // The state's list is the one the server's choice is held against: no
    // signalling value, the cached suite first.
    std::vector<uint16_t> kept(c.suites.begin(), c.suites.end() - (c.fallback ? 2 : 1));
    std::vector<uint16_t> state_ids;
    for (size_t i = 0; i < state->OfferedSuites().Vector().Count(); ++i) {
      state_ids.push_back(state->OfferedSuites().Vector().At(i)->Id());
    }
    // In the second row the hello lists five values; without the two signalling ones 0x0035,
    // 0x002F and 0x0033 remain. A server that picked a signalling value would thus be refused.
    EXPECT_EQ(state_ids, kept);
    EXPECT_EQ(hello.CompressionMethods().Vector().Count(), 1u);
    // The session id is sent even when its suite is not in the offer, as in the last row.
    EXPECT_EQ(Collect(hello.SessionId()), c.cached_suite ? id : Bytes{});
    const Bytes random = Collect(hello.Random());
    EXPECT_EQ(random.size(), 32u);
    // The state must keep the very random that was sent, as the keys are derived from it. It
    // replaces the 0xC1 filler from Offer and differs from one hello to the next.
    EXPECT_EQ(Collect(state->ClientRandom()), random);
    EXPECT_NE(random, previous_random);
    previous_random = random;

    std::vector<uint32_t> types;
    ExtensionList extensions;
    MemoryRecordSource extension_bytes(hello.Extensions().Data(), hello.Extensions().Length());
    // With no extensions the hello carries no block at all, not even a length of 0, so there is
    // nothing to parse.
    if (hello.Extensions().Length() != 0) {
      ASSERT_EQ(extensions.ReadFrom(extension_bytes), STATUS_OK);
    }
    for (size_t i = 0; i < extensions.Vector().Count(); ++i) {
      const TlsExtension& extension = *extensions.Vector().At(i);
      types.push_back(extension.Type().Value());
      const Bytes data = Collect(extension.Data());
      if (extension.Type().Value() == TlsExtension::SERVER_NAME) {
        // The name is the last thing in the extension's data, and "example.org" has 11 characters.
        EXPECT_EQ(Bytes(data.end() - 11, data.end()), Bytes(c.host, c.host + 11));
      } else {
        EXPECT_EQ(Bytes(data.end() - 4, data.end()), Bytes(context.NONCE, context.NONCE + 4));
        EXPECT_TRUE(state->Session()->OcspRequested());
      }
    }
    EXPECT_EQ(types, c.extension_types);
    state.reset();
    // Three rows use the same host name. Without this the next one would find this row's server
    // info and whatever it had gathered. The state, which was given the info, goes first.
    TlsDeleteHostServerInfo(host);
  }
}

TEST_F(TlsHandshakeTest, ServerParametersAreCheckedBeforeTheExchangeTakesThem) {
  EVP_PKEY* signer = PrivateKey("rsa");
  EVP_PKEY* group = PrivateKey("dh");
  const Bytes p = Number(group, OSSL_PKEY_PARAM_FFC_P);
  const Bytes ys = Number(group, OSSL_PKEY_PARAM_PUB_KEY);
  EVP_PKEY_free(group);
  const Bytes client(32, 0xC1), server(32, 0x5A);
  // Signed over the client's random, the server's and the parameters, using the same fillers as
  // Offer and HelloBody, so the client comes to the same hashes.
  const Bytes good = SignedDhParams(client, server, p, {2}, ys, signer);
  // An RSA suite's layout, well formed.
  Bytes rsa_params;
  PutVector(rsa_params, Bytes(128, 0xC3));
  PutVector(rsa_params, {1, 0, 1});
  PutVector(rsa_params, Bytes(256, 0x11));
  // The same three numbers as in the signed message, prime, generator and server value, with no
  // signature after them.
  Bytes anonymous;
  PutVector(anonymous, p);
  PutVector(anonymous, {2});
  PutVector(anonymous, ys);
  // The third row swaps the two randoms, so its signature is sound but belongs to another
  // handshake. 96 bytes make the 768-bit prime. A server value of 1 would make the shared secret 1
  // whatever the client chose, so it is refused although the signature is good.
  const struct {
    const char* name;
    uint16_t suite;
    Bytes body;
    uint32_t description;  // 0: taken
  } cases[] = {
      {"signed by the server", 0x0033, good, 0},
      {"a spoiled signature", 0x0033, SignedDhParams(client, server, p, {2}, ys, signer, true), ALERT_ILLEGAL_PARAMETER},
      {"signed over other randoms", 0x0033, SignedDhParams(server, client, p, {2}, ys, signer),
       ALERT_ILLEGAL_PARAMETER},
      {"a 768-bit group", 0x0033, SignedDhParams(client, server, Bytes(96, 0xFF), {2}, {5}, signer), 327},
      {"a server value of 1", 0x0033, SignedDhParams(client, server, p, {2}, {1}, signer), ALERT_ILLEGAL_PARAMETER},
      {"in an RSA suite", 0x002F, rsa_params, ALERT_UNEXPECTED_MESSAGE},
      {"a group in an RSA suite", 0x002F, good, ALERT_UNEXPECTED_MESSAGE},
      {"anonymous, unsigned", 0x001B, anonymous, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_ = FreshState();
    Offer({c.suite});
    TlsHandshake holder;
    holder.Bind(state_.get());
    ASSERT_EQ(Receive(holder, Framed(2, HelloBody(1, {}, c.suite, 0, {}))), STATUS_OK);
    ASSERT_EQ(holder.Process(state_.get(), facts_, 5000), TLS_NEXT_NONE);
    TlsKeyExchange* exchange = state_->KeyExchange();
    // The signature is checked with the key from the server's certificate, so the exchange must
    // take that certificate before the parameters arrive. An anonymous suite has none to take.
    if (!exchange->IsAnonymous()) {
      Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
      LoadChain(*chain, {"rsa"});
      state_->SetChain(std::move(chain));
      ASSERT_EQ(exchange->TakeServerCertificate(state_.get()), 0);
    }

    // A suite that takes no parameters refuses them unread.
    const bool read = Receive(holder, Framed(HandshakeMessage::SERVER_KEY_EXCHANGE, c.body)) == STATUS_OK;
    // The RSA suite fails at the read itself. The spoiled parameters of a Diffie-Hellman suite
    // read well and are refused only by Process.
    EXPECT_EQ(read, exchange->NeedsServerKeyExchange());
    // Runs even after a failed read: it must stop and keep the alert that the read raised.
    const int step = holder.Process(state_.get(), facts_, 5000);
    if (c.description != 0) {
      EXPECT_EQ(step, TLS_NEXT_STOP);
      EXPECT_EQ(state_->Error().Level(), ALERT_LEVEL_FATAL);
      EXPECT_EQ(state_->Error().Description(), c.description);
      continue;
    }
    EXPECT_NE(step, TLS_NEXT_STOP);
    ASSERT_FALSE(state_->IsPending()) << state_->Error().Description();
    EXPECT_EQ(exchange->ServerKeyExchangeState(), TlsKeyExchange::STEP_DONE);
    // Works only with accepted parameters, since the client's value is computed in the server's
    // group.
    exchange->MakeExchangeKeys();
    EXPECT_FALSE(exchange->IsPending());
    // The client's value is a number below p written without leading
    // zeros, so one time in 256 it is a byte shorter.
    EXPECT_LE(exchange->ExchangeKeys().Length(), p.size());
    // With a 256-byte prime the value may have 248 to 256 bytes. Falling below that takes more
    // than 64 leading zero bits, too rare to fail the test in practice.
    EXPECT_GE(exchange->ExchangeKeys().Length(), p.size() - 8);
    // A second one is out of order.
    ASSERT_EQ(Receive(holder, Framed(HandshakeMessage::SERVER_KEY_EXCHANGE, c.body)), STATUS_OK);
    // The message reads well a second time, so the refusal comes from the exchange, whose
    // parameter step is already done.
    EXPECT_EQ(holder.Process(state_.get(), facts_, 5000), TLS_NEXT_STOP);
    EXPECT_EQ(state_->Error().Description(), ALERT_UNEXPECTED_MESSAGE);
  }
  EVP_PKEY_free(signer);
}

TEST_F(TlsHandshakeTest, CertificateVerifySignsTheHandshakeHashes) {
  TlsHandshake holder;
  // Nothing negotiated: nothing to sign with.
  holder.Prepare(HandshakeMessage::CERTIFICATE_VERIFY, state_.get());
  EXPECT_EQ(state_->Error().Description(), ALERT_INTERNAL_ERROR);
  state_->Reset();

  ASSERT_EQ(Answer(HelloBody(1, {}, 0x002F, 0, {})), TLS_NEXT_NONE);
  // Two framed messages, as in the Finished test; the signature must cover their headers too.
  const Bytes messages = {1, 0, 0, 2, 'h', 'i', 2, 0, 0, 1, 'z'};
  ByteArrayRecord bytes;
  ASSERT_EQ(bytes.Set(messages.data(), messages.size()), STATUS_OK);
  state_->Protocol()->UpdateHandshakeHashes(bytes);
  RunTool("openssl pkey -in rsa.key -outform DER -out rsa.key.der");
  const std::string der = ReadFile(g_cert_dir + "/rsa.key.der");
  ASSERT_EQ(bytes.Set(reinterpret_cast<const uint8_t*>(der.data()), der.size()), STATUS_OK);
  Own<TlsPublicKey> key = MakeOwn<TlsPublicKey>(TlsPublicKey::RSA);
  key->LoadFromDer(bytes);
  // Loading returns no status here, so a key that did not decode shows only as a pending error.
  ASSERT_FALSE(key->IsPending());
  // The write state takes over the private key. Key and signature kind must both be set before
  // Prepare, which signs with them.
  state_->WriteState()->SetKey(std::move(key));
  state_->SetSignatureKind(SignedHashes::KIND_RSA);

  auto* message = static_cast<SignedHashes*>(holder.Prepare(HandshakeMessage::CERTIFICATE_VERIFY, state_.get()));
  ASSERT_NE(message, nullptr);
  ASSERT_FALSE(state_->IsPending()) << state_->Error().Description();
  const Bytes sent = Written(holder);
  ASSERT_EQ(sent.size(), 4u + 2 + 256);
  // Type 15, then the length 258 as 0 1 2, then the signature length 256 as 1 0. A 2048-bit RSA
  // key gives a 256-byte signature, hence 4 + 2 + 256 bytes.
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 6), (Bytes{15, 0, 1, 2, 1, 0}));

  // The server checks it under the certificate's key.
  TlsCertChain chain;
  LoadChain(chain, {"rsa"});
  Own<TlsPublicKey> public_key = chain.PublicKey(0);
  ASSERT_TRUE(public_key);
  const Bytes md5 = Digest(EVP_md5(), messages), sha1 = Digest(EVP_sha1(), messages);
  SignedHashes computed(SignedHashes::KIND_RSA);
  // Digests computed apart from the handshake's own running hashes, so a match shows that both the
  // hashing and the signing were right.
  computed.SetHashValues(md5.data(), sha1.data());
  computed.SetKey(public_key.get());
  EXPECT_TRUE(message->Verify(computed, nullptr));
}

TEST_F(TlsHandshakeTest, RunningOutOfMemoryStopsTheHandshakeCleanly) {
  const Bytes hello = Framed(2, HelloBody(1, {7, 7}, 0x0035, 0, {0, 4, 0, 5, 0, 0}));
  const std::vector<uint16_t> SUITES = {0x002F, 0x0035};
  // The function runs again and again with allocations failing at different points, so each run
  // builds its own state and holder. Returns during set-up check nothing, as the handshake has not
  // begun.
  const uint64_t hello_runs = SweepAllocationFailures([&] {
    Own<TlsConnectionState> state = FreshState();
    if (!state || Offer(*state, SUITES).IsError()) return;
    Own<TlsHandshake> holder = MakeOwn<TlsHandshake>();
    if (!holder) return;
    holder->Bind(state.get());
    const bool read = Receive(*holder, hello).IsOk();
    const int step = read ? holder->Process(state.get(), facts_, 5000) : TLS_NEXT_STOP;
    // There are two permitted outcomes: a stop with an error pending, or a complete result with
    // none. A stop without an error would leave the link with no alert to send.
    if (step == TLS_NEXT_STOP) {
      EXPECT_TRUE(state->IsPending());
    } else {
      EXPECT_EQ(step, TLS_NEXT_NONE);
      EXPECT_FALSE(state->IsPending());
      EXPECT_NE(state->KeyExchange(), nullptr);
    }
  });
  // Guards the sweep itself: with hardly any runs the checks above would have proved nothing.
  EXPECT_GT(hello_runs, 10u);

  const uint64_t prepare_runs = SweepAllocationFailures([&] {
    Own<TlsConnectionState> state = FreshState();
    if (!state || Offer(*state, SUITES).IsError()) return;
    SessionStatusContext context(*state);
    TlsHandshake holder;
    TlsHelloOffer offer;
    offer.extensions = true;
    offer.fallback = true;
    holder.SetHelloOffer(offer);
    holder.SetMessageContext(&context);
    const Status prepared = RecoveryFrame::Run([&] { holder.Prepare(HandshakeMessage::CLIENT_HELLO, state.get()); });
    // A failure may be raised or left pending. Either way the state must hold an error before the
    // run ends.
    if (prepared.IsError() || state->IsPending()) {
      EXPECT_TRUE(state->IsPending());
      return;
    }
    auto& sent = static_cast<ClientHello&>(*holder.Message());
    // Two offered suites and both signalling values. A list cut short by a failed allocation must
    // not pass as success.
    EXPECT_EQ(sent.CipherSuites().Vector().Count(), 4u);
    EXPECT_EQ(state->ClientRandom().Length(), 32u);
  });
  EXPECT_GT(prepare_runs, 5u);

  EVP_PKEY* signer = PrivateKey("rsa");
  EVP_PKEY* group = PrivateKey("dh");
  // The server's side is built once, before the sweep, so only the client's work meets failing
  // allocations.
  const Bytes parameters = Framed(HandshakeMessage::SERVER_KEY_EXCHANGE,
                                  SignedDhParams(Bytes(32, 0xC1), Bytes(32, 0x5A), Number(group, OSSL_PKEY_PARAM_FFC_P),
                                                 {2}, Number(group, OSSL_PKEY_PARAM_PUB_KEY), signer));
  EVP_PKEY_free(group);
  EVP_PKEY_free(signer);
  const Bytes dhe_hello = Framed(2, HelloBody(1, {}, 0x0033, 0, {}));
  const Bytes der = Der("rsa");
  const std::vector<uint16_t> DHE = {0x0033};
  const uint64_t exchange_runs = SweepAllocationFailures([&] {
    Own<TlsConnectionState> state = FreshState();
    Own<TlsHandshake> holder = MakeOwn<TlsHandshake>();
    Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
    ByteArrayRecord certificate;
    if (!state || !holder || !chain || Offer(*state, DHE).IsError() || certificate.Set(der.data(), der.size()).IsError() ||
        !chain->LoadCertificate(certificate)) {
      return;
    }
    holder->Bind(state.get());
    state->SetChain(std::move(chain));
    // The hello and the certificate must both be taken before the parameters can be checked. A
    // failure in either ends the run, with the error pending in the state.
    if (Receive(*holder, dhe_hello).IsError() || holder->Process(state.get(), facts_, 5000) != TLS_NEXT_NONE ||
        state->KeyExchange()->TakeServerCertificate(state.get()) != 0) {
      EXPECT_TRUE(state->IsPending());
      return;
    }
    const bool read = Receive(*holder, parameters).IsOk();
    const int step = read ? holder->Process(state.get(), facts_, 5000) : TLS_NEXT_STOP;
    if (step == TLS_NEXT_STOP) {
      EXPECT_TRUE(state->IsPending());
    } else {
      EXPECT_FALSE(state->IsPending());
      // Without an error the parameters must have been taken in full; a step that went on with
      // them half stored would be caught here.
      EXPECT_EQ(state->KeyExchange()->ServerKeyExchangeState(), TlsKeyExchange::STEP_DONE);
    }
  });
  EXPECT_GT(exchange_runs, 10u);
}

}  // namespace
