// The key exchanges against keys and signatures of the crypto library: the
// RSA pre-master secret it decrypts, the Diffie-Hellman secret it derives
// from the server's side, the server parameters it signs.
#include "core/security/tls/tls_key_exchange.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/strings/byte_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/security_module.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_messages.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attribute_record.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_loader_double.h"

namespace {

// Run for each RSA key that the three fixtures request. Its 2048 bits fix sizes checked further
// down: an encrypted secret or a signature is 256 bytes, and a signature with its two length bytes
// is 258.
constexpr char RSA_KEY[] = "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048";

// The RSA server's private key on the bytes: decrypted, or with recover
// the signed bytes taken back out of a signature.
Bytes WithServerKey(const Bytes& input, bool recover) {
  EVP_PKEY* server = PrivateKey("rsa");
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(server, nullptr);
  EXPECT_EQ(recover ? EVP_PKEY_verify_recover_init(context) : EVP_PKEY_decrypt_init(context), 1);
  // Padding can be set only after the init call, which gives the context its operation. No digest
  // is set on purpose: verify-recover then strips the PKCS#1 padding and returns the raw signed
  // bytes, which is what an MD5 hash followed by a SHA-1 hash needs, as they carry no digest
  // header.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING), 1);
  // With this padding the result is shorter than the modulus, so a buffer of the input's size is
  // enough. A 256-byte input shrinks to 48 bytes for a pre-master secret, or to 36 for the two
  // hashes, when the buffer is cut to the length written back.
  Bytes output(input.size());
  size_t length = output.size();
  EXPECT_EQ(
      recover ? EVP_PKEY_verify_recover(context, output.data(), &length, input.data(), input.size())
              : EVP_PKEY_decrypt(context, output.data(), &length, input.data(), input.size()),
      1);
  output.resize(length);
  EVP_PKEY_CTX_free(context);
  EVP_PKEY_free(server);
  return output;
}

// The shared secret the server derives with its private key from the
// client's public value.
Bytes ServerSecret(EVP_PKEY* server, const Bytes& client_public) {
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  BIGNUM* p = BN_new();
  BIGNUM* g = BN_new();
  // Reads the value as a big-endian number, the byte order TLS sends it in. The builder refers to
  // the three numbers until it turns them into parameters, so they are freed at the end and not
  // right after being pushed.
  BIGNUM* pub = BN_bin2bn(client_public.data(), int(client_public.size()), nullptr);
  EVP_PKEY_get_bn_param(server, OSSL_PKEY_PARAM_FFC_P, &p);
  EVP_PKEY_get_bn_param(server, OSSL_PKEY_PARAM_FFC_G, &g);
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_FFC_P, p);
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_FFC_G, g);
  OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_PUB_KEY, pub);
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* make = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
  EVP_PKEY* peer = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(make), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(make, &peer, EVP_PKEY_PUBLIC_KEY, params), 1);
  EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new(server, nullptr);
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_derive_init(derive), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(derive, peer), 1);
  // With no buffer the call reports the largest size the secret can have. The second call writes
  // the true length, which is smaller when the secret begins with zero bytes, because DH
  // derivation drops those unless padding is asked for; hence the resize after it.
  EXPECT_EQ(EVP_PKEY_derive(derive, nullptr, &length), 1);
  Bytes secret(length);
  EXPECT_EQ(EVP_PKEY_derive(derive, secret.data(), &length), 1);
  secret.resize(length);
  EVP_PKEY_CTX_free(derive);
  EVP_PKEY_free(peer);
  EVP_PKEY_CTX_free(make);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  BN_free(p);
  BN_free(g);
  BN_free(pub);
  return secret;
}

// Copies the bytes out, so that a value can still be compared after the record it came from has
// been emptied or destroyed along with its exchange.
Bytes Of(const ByteArray& record) { return Bytes(record.Data(), record.Data() + record.Length()); }

// Each test calls Exchange to get a fresh connection state with an exchange attached to it, then
// drives the handshake steps by hand. state_ belongs to the fixture and the exchange to the test,
// so a test that calls Exchange twice lets go of the first exchange before the second call
// replaces the state.
class TlsKeyExchangeTest : public CoreFixture {
 protected:
  // Runs once for the whole suite, because making keys and DSA parameters is slow; the tests read
  // the files and leave them as they are. The order matters: the DSA parameters come before the
  // key made from them, and both authorities exist before the DH certificates they sign.
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-exchange");
    Request("rsa", "/CN=Rsa", RSA_KEY);
    Sign("rsa", "", "basicConstraints = CA:TRUE");
    RunTool(
        "openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa.param");
    Request("dsa", "/CN=Dsa", "openssl genpkey -paramfile dsa.param");
    Sign("dsa", "", "basicConstraints = CA:TRUE");
    // The server's group: its private key, and certificates on its public
    // value under the DSA authority and under the RSA one.
    RunTool(
        "openssl genpkey -algorithm DH -pkeyopt group:ffdhe2048 -out dh.key && "
        "openssl pkey -in dh.key -pubout -out dh.pub");
    // A DH key cannot sign, so it cannot make a certificate request of its own. The request of the
    // RSA key is reused and -force_pubkey puts the DH public value in its place. This gives
    // dhdsa.pem and dhrsa.pem, which hold the same DH key and differ in who signed them.
    for (const char* issuer : {"dsa", "rsa"}) {
      RunTool(std::string("openssl x509 -req -in rsa.csr -CA ") + issuer + ".pem -CAkey " + issuer +
              ".key -CAcreateserial -force_pubkey dh.pub -sha1 -days 30 -out dh" + issuer + ".pem");
    }
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    CoreFixture::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on an
    // installed module and a started core without asking again.
    ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
  }

  // A connection whose server presented the certificate, and the exchange
  // of the key exchange and signature kinds attached to it.
  Own<TlsKeyExchange> Exchange(uint32_t key_exchange, uint32_t signature,
                               const std::string& certificate) {
    // Replaces the state of an earlier call, which is destroyed here. The factory function is
    // passed along so that the connection can make key exchanges itself.
    state_ = MakeOwn<TlsConnectionState>(TlsCreateKeyExchange);
    state_->NewSession();
    // Sets the offered version apart from the negotiated one. The RSA test later negotiates 3.2
    // and checks that the secret still begins with the bytes 3 and 1 set here.
    state_->OfferedVersion().Set(3, 1);
    Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
    Bytes der = Der(certificate);
    ByteArrayRecord record;
    EXPECT_EQ(record.Set(der.data(), der.size()), STATUS_OK);
    EXPECT_TRUE(chain->LoadCertificate(record));
    state_->SetChain(std::move(chain));
    // Starts as an error, so the check after the call proves that the factory reports success
    // itself and does not just leave the value alone.
    Status status = STATUS_ERROR;
    Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(key_exchange, signature, &status);
    EXPECT_EQ(status, STATUS_OK);
    // Attaching is what lets an error of the exchange reach the connection; the test of refused
    // keys looks for it there. A null exchange is handed back as it is, for the caller to assert
    // on.
    if (exchange) exchange->Attach(state_.get());
    return exchange;
  }

  // Makes the bytes of a signed ServerKeyExchange over the two fixed randoms. ReadAndVerify hands
  // the same randoms to the check, so an unspoiled message must pass; with spoil the tests expect
  // the check to fail.
  static Bytes SignedParams(const Bytes& p, const Bytes& g, const Bytes& ys, EVP_PKEY* signer,
                            bool spoil = false) {
    return SignedDhParams(Bytes(CLIENT_RANDOM, CLIENT_RANDOM + 32),
                          Bytes(SERVER_RANDOM, SERVER_RANDOM + 32), p, g, ys, signer, spoil);
  }

  // The message read in the connection's suite, its signature checked.
  bool ReadAndVerify(ServerKeyExchange& message, const Bytes& bytes, ErrorFields* info) {
    // The kinds have to be set before reading: they decide which numbers the message holds and
    // whether a signature follows them. 5 is the ephemeral exchange, whose parameters are signed.
    message.SetKind(5);
    message.Signed().SetKind(int(state_->SignatureKind()));
    TlsCipherState* read = state_->ReadState();
    message.SetVerifier(read->Key(), read->Md5(), read->Sha1());
    MemoryRecordSource source(bytes.data(), bytes.size());
    EXPECT_EQ(message.ReadFrom(source), STATUS_OK);
    ByteArrayRecord client, server;
    EXPECT_EQ(client.Set(CLIENT_RANDOM, 32), STATUS_OK);
    EXPECT_EQ(server.Set(SERVER_RANDOM, 32), STATUS_OK);
    return message.VerifySignature(client, server, info);
  }

  // The two randoms share no byte value: this one runs from 1 to 32, the server's from 0xA0 to
  // 0xBF. A check that swapped them or left one out would hash other bytes and reject a good
  // signature.
  static constexpr uint8_t CLIENT_RANDOM[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  static constexpr uint8_t SERVER_RANDOM[32] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                                0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
                                                0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
                                                0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};

  // Declared before state_, so it is destroyed after it.
  SecurityModule module_;
  Own<TlsConnectionState> state_;
};

// Ids 1, 4, 5 and 6 give an exchange, while 0, 2, 3 and 7 give null and an out-of-range status.
// Only 5 and 6 wait for a ServerKeyExchange: with 1 and 4 the key comes from the server's
// certificate.
TEST_F(TlsKeyExchangeTest, EachKeyExchangeIdMakesItsKind) {
  const struct {
    uint32_t id;
    bool made;
    bool needs_server_message;
    bool anonymous;
  } cases[] = {
      {1, true, false, false},  {4, true, false, false},  {5, true, true, false},
      {6, true, true, true},    {0, false, false, false}, {2, false, false, false},
      {3, false, false, false}, {7, false, false, false},
  };
  for (const auto& c : cases) {
    // Starts as success, the reverse of what Exchange does, because here it is the refused ids
    // that must write a status.
    Status status = STATUS_OK;
    Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(c.id, 1, &status);
    ASSERT_EQ(bool(exchange), c.made) << c.id;
    if (!exchange) {
      EXPECT_EQ(status, STATUS_OUT_OF_RANGE) << c.id;
      continue;
    }
    EXPECT_EQ(exchange->NeedsServerKeyExchange(), c.needs_server_message) << c.id;
    EXPECT_EQ(exchange->IsAnonymous(), c.anonymous) << c.id;
    EXPECT_EQ(exchange->ServerCertificateState(), TlsKeyExchange::STEP_READY);
  }
}

// Plays the server for an RSA handshake: what the client sends is decrypted with the private key
// and compared with what the client keeps.
TEST_F(TlsKeyExchangeTest, TheRsaSecretDecryptsToTheOfferedVersion) {
  Own<TlsKeyExchange> exchange = Exchange(1, 1, "rsa");
  ASSERT_TRUE(exchange);
  // The connection negotiated 3.2; the secret carries the 3.1 it offered.
  state_->SetVersion(ProtocolVersion(3, 2));
  // The encryption key is taken from the certificate in this step, so it has to come before
  // MakeExchangeKeys. The same key lands in the connection's read state, where the next checks
  // find it.
  ASSERT_EQ(exchange->TakeServerCertificate(state_.get()), 0);
  ASSERT_NE(state_->ReadState()->Key(), nullptr);
  EXPECT_EQ(state_->ReadState()->Key()->KeyType(), TlsPublicKey::RSA);
  EXPECT_EQ(state_->SignatureKind(), 1u);
  exchange->MakeExchangeKeys();
  ASSERT_FALSE(exchange->IsPending());
  const Bytes sent = Of(exchange->ExchangeKeys());
  // The encrypted secret without a length prefix: 2048 bits are 256 bytes.
  ASSERT_EQ(sent.size(), 256u);

  const Bytes secret = WithServerKey(sent, false);
  // A pre-master secret is two version bytes and 46 random ones. The server compares the version
  // with the one the client offered, which exposes a handshake that was pushed down to an older
  // version.
  ASSERT_EQ(secret.size(), 48u);
  EXPECT_EQ(secret[0], 3);
  EXPECT_EQ(secret[1], 1);
  // The connection takes the secret; the exchange keeps no copy.
  ByteArrayRecord taken;
  // Moves the secret out: the record gets all 48 bytes and the exchange's own copy has length 0
  // afterwards. Anything that needs PreMasterSecret has to read it before this call.
  exchange->ComputePreMaster(taken);
  EXPECT_EQ(Of(taken), secret);
  EXPECT_EQ(exchange->PreMasterSecret().Length(), 0u);
  // Two exchanges never send the same secret.
  exchange.reset();
  // The first exchange was let go just above because this call destroys the state it was attached
  // to. The new one has its own 46 random bytes, so a match with the old secret would mean they
  // were not drawn afresh.
  Own<TlsKeyExchange> again = Exchange(1, 1, "rsa");
  ASSERT_EQ(again->TakeServerCertificate(state_.get()), 0);
  again->MakeExchangeKeys();
  EXPECT_NE(Of(again->PreMasterSecret()), secret);
}

// Pairs each suite with a certificate that fits or does not. TakeServerCertificate returns 0 when
// the key fits and 1 when it refuses; a refusal must show on the exchange and on the connection
// too.
TEST_F(TlsKeyExchangeTest, AServerKeyOfTheWrongKindIsRefused) {
  const struct {
    uint32_t key_exchange;
    uint32_t signature;
    const char* certificate;
    int result;
    uint32_t description;
    // Tells what the exchange expects next. Fixed DH has its parameters already and reports
    // STEP_FIXED_DH, while the ephemeral and anonymous rows report STEP_READY, as a
    // ServerKeyExchange is still to come.
    int server_key_state;  // after a success
  } cases[] = {
      {1, 1, "dsa", 1, ALERT_ILLEGAL_PARAMETER, 0},
      // DHE_RSA with a DSA key, DHE_DSS with an RSA one.
      {5, 1, "dsa", 1, ALERT_ILLEGAL_PARAMETER, 0},
      {5, 2, "rsa", 1, ALERT_ILLEGAL_PARAMETER, 0},
      {5, 1, "rsa", 0, 0, TlsKeyExchange::STEP_READY},
      {5, 2, "dsa", 0, 0, TlsKeyExchange::STEP_READY},
      // Fixed DH needs a DH certificate signed the suite's way.
      {4, 2, "dhdsa", 0, 0, TlsKeyExchange::STEP_FIXED_DH},
      {4, 1, "dhrsa", 0, 0, TlsKeyExchange::STEP_FIXED_DH},
      {4, 1, "dhdsa", 1, ALERT_ILLEGAL_PARAMETER, 0},
      {4, 2, "rsa", 1, ALERT_ILLEGAL_PARAMETER, 0},
      // Anonymous: no key is taken at all.
      {6, 0, "dsa", 0, 0, TlsKeyExchange::STEP_READY},
  };
  for (const auto& c : cases) {
    Own<TlsKeyExchange> exchange = Exchange(c.key_exchange, c.signature, c.certificate);
    ASSERT_TRUE(exchange);
    const int result = exchange->TakeServerCertificate(state_.get());
    EXPECT_EQ(result, c.result) << c.key_exchange << " " << c.certificate;
    if (c.result != 0) {
      EXPECT_EQ(exchange->Error().Description(), c.description) << c.certificate;
      EXPECT_TRUE(state_->IsPending()) << "the connection hears it";
      continue;
    }
    EXPECT_EQ(exchange->ServerKeyExchangeState(), c.server_key_state) << c.certificate;
    EXPECT_EQ(state_->SignatureKind(), c.signature);
    // The read state holds a key only when there is something to verify or encrypt with it. For
    // example, exchange 5 with an RSA certificate must have one. A DH certificate's key serves to
    // agree on a secret and is not put there, and the anonymous row is ruled out by the test for
    // 6.
    const bool verifying_key =
        c.key_exchange == 1 || c.server_key_state == TlsKeyExchange::STEP_READY;
    EXPECT_EQ(state_->ReadState()->Key() != nullptr, verifying_key && c.key_exchange != 6)
        << c.certificate;
  }
  // No chain at all: an internal error.
  Own<TlsKeyExchange> exchange = Exchange(1, 1, "rsa");
  // Takes away the chain that Exchange has just put in, leaving an otherwise complete connection.
  // Without a certificate the fault lies on this side, so the alert differs from that for a wrong
  // key.
  state_->SetChain(nullptr);
  EXPECT_EQ(exchange->TakeServerCertificate(state_.get()), 1);
  EXPECT_EQ(exchange->Error().Description(), ALERT_INTERNAL_ERROR);
}

// Walks the ephemeral exchange in handshake order for both signature kinds: take the certificate,
// verify the message, hand over the parameters, make the keys. Steps out of that order are tried
// in between and must fail.
TEST_F(TlsKeyExchangeTest, EphemeralParametersSignedByTheServerGiveItsSecret) {
  // One DH key plays the server throughout. Its public numbers go into the message, and its
  // private half later derives the secret that the client's result is compared with.
  EVP_PKEY* group = PrivateKey("dh");
  const Bytes p = Number(group, OSSL_PKEY_PARAM_FFC_P);
  const Bytes g = Number(group, OSSL_PKEY_PARAM_FFC_G);
  const Bytes ys = Number(group, OSSL_PKEY_PARAM_PUB_KEY);
  for (const char* name : {"rsa", "dsa"}) {
    EVP_PKEY* signer = PrivateKey(name);
    const uint32_t signature = name[0] == 'r' ? 1 : 2;
    Own<TlsKeyExchange> exchange = Exchange(5, signature, name);
    ASSERT_EQ(exchange->TakeServerCertificate(state_.get()), 0);
    {
      // The spoiled message has objects of its own in an inner scope, so nothing of the failed
      // check is carried over into the good one.
      ServerKeyExchange message;
      ErrorFields info;
      EXPECT_FALSE(ReadAndVerify(message, SignedParams(p, g, ys, signer, true), &info)) << name;
      EXPECT_EQ(info.Description(), ALERT_ILLEGAL_PARAMETER) << name;
    }
    ServerKeyExchange message;
    ErrorFields info;
    ASSERT_TRUE(ReadAndVerify(message, SignedParams(p, g, ys, signer), &info))
        << name << " " << info.Description();
    // Keys are made only once the parameters are in.
    exchange->MakeExchangeKeys();
    EXPECT_EQ(exchange->Error().Description(), ALERT_HANDSHAKE_FAILURE);
    // The early MakeExchangeKeys left an error behind. Both the exchange and the connection are
    // reset, since the error had reached the connection as well; after that the same exchange can
    // go on with the handshake.
    exchange->Reset();
    state_->Reset();
    // Either non-error answer will do here. Which one comes depends on the security level of the
    // session, and the test of weak groups below covers that.
    EXPECT_NE(exchange->ServerKeyExchangeStep(&message), TlsKeyExchange::ANSWER_ERROR) << name;
    exchange->MakeExchangeKeys();
    ASSERT_FALSE(exchange->IsPending()) << exchange->Error().Description();
    // Both sides must arrive at the same number: the client from the server's public value and its
    // own private one, the server from the client's public value in ExchangeKeys. Only public
    // values pass between them.
    EXPECT_EQ(Of(exchange->PreMasterSecret()), ServerSecret(group, Of(exchange->ExchangeKeys())))
        << name;
    // A second ServerKeyExchange is out of order.
    EXPECT_EQ(exchange->ServerKeyExchangeStep(&message), TlsKeyExchange::ANSWER_ERROR);
    EXPECT_EQ(exchange->Error().Description(), ALERT_UNEXPECTED_MESSAGE);
    EVP_PKEY_free(signer);
  }
  EVP_PKEY_free(group);
}

// The anonymous exchange is used because its parameters carry no signature, so each row can send
// whatever numbers it likes and the range checks alone decide.
TEST_F(TlsKeyExchangeTest, WeakGroupsAndOutsideValuesAreRefusedEveryTime) {
  EVP_PKEY* group = PrivateKey("dh");
  const Bytes p = Number(group, OSSL_PKEY_PARAM_FFC_P);
  const Bytes ys = Number(group, OSSL_PKEY_PARAM_PUB_KEY);
  EVP_PKEY_free(group);
  Bytes p_minus_one = p;
  // p is an odd prime, so its last byte is at least 1 and the subtraction needs no borrow from the
  // byte before.
  p_minus_one.back() -= 1;
  // Only the size counts here. 2^768 - 1 is divisible by 3 and so no prime at all, but the values
  // 2 and 5 sent with it lie inside its range, and the row expects a description of its own rather
  // than the one for outside values.
  const Bytes short_prime(96, 0xFF);  // 768 bits
  // The rows walk the edges of the allowed range. A public value of 1, p - 1 or p is refused, and
  // so is a generator of 1 or p - 1, because their powers take at most two values and the secret
  // could be guessed. The last row is the good one and expects no error.
  const struct {
    Bytes p;
    Bytes g;
    Bytes ys;
    uint32_t description;
  } cases[] = {
      {short_prime, Bytes{2}, Bytes{5}, 327},
      {p, Bytes{2}, Bytes{1}, ALERT_ILLEGAL_PARAMETER},
      {p, Bytes{2}, p_minus_one, ALERT_ILLEGAL_PARAMETER},
      {p, Bytes{2}, p, ALERT_ILLEGAL_PARAMETER},
      {p, Bytes{1}, ys, ALERT_ILLEGAL_PARAMETER},
      {p, p_minus_one, ys, ALERT_ILLEGAL_PARAMETER},
      {p, Bytes{2}, ys, 0},
  };
  for (const auto& c : cases) {
    // Asked again, the server gets the same answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
      Own<TlsKeyExchange> exchange = Exchange(6, 0, "rsa");
      ASSERT_EQ(exchange->TakeServerCertificate(state_.get()), 0);
      ServerKeyExchange message;
      message.SetKind(6);
      Bytes bytes;
      // The numbers go in as p, g and then the public value, the order TLS gives them; read in
      // another order, they would test other limits than the rows intend.
      PutVector(bytes, c.p);
      PutVector(bytes, c.g);
      PutVector(bytes, c.ys);
      MemoryRecordSource source(bytes.data(), bytes.size());
      ASSERT_EQ(message.ReadFrom(source), STATUS_OK);
      const int answer = exchange->ServerKeyExchangeStep(&message);
      // A taken group asks about the session only when it is weak.
      const int taken = state_->Session()->SecurityLevel() < 2 ? TlsKeyExchange::ANSWER_CHECKED
                                                               : TlsKeyExchange::ANSWER_CONTINUE;
      EXPECT_EQ(answer, c.description ? TlsKeyExchange::ANSWER_ERROR : taken);
      // Error is read only when one is pending, and 0 stands for none. One comparison thus covers
      // the refused rows and the accepted one.
      EXPECT_EQ(exchange->IsPending() ? exchange->Error().Description() : 0u, c.description)
          << attempt;
    }
  }
}

// Unlike the ephemeral test, MakeExchangeKeys succeeds here without a ServerKeyExchangeStep before
// it, because TakeServerCertificate has already drawn p, g and the public value from the
// certificate. The server side uses the dh key that both DH certificates carry.
TEST_F(TlsKeyExchangeTest, FixedGroupsComeFromTheCertificate) {
  EVP_PKEY* group = PrivateKey("dh");
  Own<TlsKeyExchange> exchange = Exchange(4, 2, "dhdsa");
  ASSERT_EQ(exchange->TakeServerCertificate(state_.get()), 0);
  // No ServerKeyExchange comes; the keys are made from the certificate's.
  exchange->MakeExchangeKeys();
  ASSERT_FALSE(exchange->IsPending()) << exchange->Error().Description();
  EXPECT_EQ(Of(exchange->PreMasterSecret()), ServerSecret(group, Of(exchange->ExchangeKeys())));
  EVP_PKEY_free(group);
}

TEST_F(TlsKeyExchangeTest, AnRsaSuiteTakesNoServerKeyExchange) {
  Own<TlsKeyExchange> exchange = Exchange(1, 1, "rsa");
  ASSERT_EQ(exchange->TakeServerCertificate(state_.get()), 0);
  ServerKeyExchange message;
  message.SetKind(1);
  // Null stands for a handshake in which the message did not come. That is right for an RSA suite
  // and lets it go on, while a real message at the same step is fatal.
  EXPECT_EQ(exchange->ServerKeyExchangeStep(nullptr), TlsKeyExchange::ANSWER_CONTINUE);
  EXPECT_EQ(exchange->ServerKeyExchangeStep(&message), TlsKeyExchange::ANSWER_ERROR);
  EXPECT_EQ(exchange->Error().Level(), ALERT_LEVEL_FATAL);
  EXPECT_EQ(exchange->Error().Description(), ALERT_UNEXPECTED_MESSAGE);
}

// The client's CertificateVerify: the hashes signed with its private key,
// as the library's public key recovers them.
TEST_F(TlsKeyExchangeTest, HashesSignedWithAKeyVerifyUnderItsCertificate) {
  // LoadFromDer takes binary DER, so the PEM key is converted first. This is the private key; the
  // certificate's public half does the checking further down.
  RunTool("openssl pkey -in rsa.key -outform DER -out rsa.key.der");
  const std::string der = ReadFile(g_cert_dir + "/rsa.key.der");
  ByteArrayRecord key_bytes;
  ASSERT_EQ(key_bytes.Set(reinterpret_cast<const uint8_t*>(der.data()), der.size()), STATUS_OK);
  TlsPublicKey key(TlsPublicKey::RSA);
  key.LoadFromDer(key_bytes);
  ASSERT_FALSE(key.IsPending());
  uint8_t md5[16], sha1[20];
  // The two hashes use separate ranges, 0 to 15 and 0x80 to 0x93, so that a swapped order or a
  // shifted copy shows in the recovered bytes.
  for (int i = 0; i < 16; ++i) md5[i] = uint8_t(i);
  for (int i = 0; i < 20; ++i) sha1[i] = uint8_t(0x80 + i);
  SignedHashes signed_hashes(SignedHashes::KIND_RSA);
  // The key is set before the hashes here, so that SetHashValues signs them at once. Without a key
  // the object just keeps the hashes as they are, as the sizes test below shows.
  signed_hashes.SetKey(&key);
  // Two length bytes and the 256 of the signature. The signature read further down has 256, as the
  // record leaves the length out.
  EXPECT_EQ(signed_hashes.SignatureLength(), 258u);
  signed_hashes.SetHashValues(md5, sha1);
  ASSERT_FALSE(signed_hashes.IsPending());
  const Bytes signature = Of(signed_hashes.Signature());
  ASSERT_EQ(signature.size(), 256u);

  // Opened with the public part of the key, the signature must give back exactly 36 bytes: the 16
  // of MD5, then the 20 of SHA-1, with no digest header around them.
  const Bytes recovered = WithServerKey(signature, true);
  Bytes expected(md5, md5 + 16);
  expected.insert(expected.end(), sha1, sha1 + 20);
  EXPECT_EQ(recovered, expected);

  // The same hashes computed again check out under the certificate's key.
  Own<TlsKeyExchange> exchange = Exchange(1, 1, "rsa");
  Own<TlsPublicKey> public_key = state_->Chain()->PublicKey(0);
  ASSERT_TRUE(public_key);
  SignedHashes computed(SignedHashes::KIND_RSA);
  computed.SetHashValues(md5, sha1);
  // The opposite order to the signing object. The hashes are stored plain first and the key is
  // added afterwards, so it serves to check a signature and not to make one.
  computed.SetKey(public_key.get());
  EXPECT_TRUE(signed_hashes.Verify(computed, nullptr));
  // A single flipped bit in the middle of the signature has to be enough to fail the check.
  signed_hashes.Signature().MutableData()[100] ^= 4;
  EXPECT_FALSE(signed_hashes.Verify(computed, nullptr));
}

TEST_F(TlsKeyExchangeTest, ACertificateRequestReadsItsTypes) {
  CertificateRequest request;
  // Reads as a count of 2 with the types 1 and 2, then a list of 4 bytes holding one name of 2
  // bytes, 0x30 0x00, an empty DER sequence.
  const Bytes bytes = {2, 1, 2, 0, 4, 0, 2, 0x30, 0x00};
  MemoryRecordSource source(bytes.data(), bytes.size());
  ASSERT_EQ(request.ReadFrom(source), STATUS_OK);
  EXPECT_EQ(request.Type(0), 1);
  EXPECT_EQ(request.Type(1), 2);
  // Past the count the answer is -1, which is no possible type. After SetCounts makes room for a
  // third type, the same index gives 0, its initial value.
  EXPECT_EQ(request.Type(2), -1);
  ASSERT_EQ(request.SetCounts(3, 1), STATUS_OK);
  EXPECT_EQ(request.Authorities().Vector().Count(), 1u);
  EXPECT_EQ(request.Type(2), 0);
}

TEST_F(TlsKeyExchangeTest, SignedHashesSizesAndWellFormedParameters) {
  SignedHashes none(SignedHashes::KIND_NONE), rsa(SignedHashes::KIND_RSA),
      dsa(SignedHashes::KIND_DSA);
  EXPECT_EQ(none.SignatureLength(), 0u);
  // Two length bytes plus the 36 of both hashes. A DSA signature covers SHA-1 alone, hence 22 in
  // the next check, and with no signature not even a length is written.
  EXPECT_EQ(rsa.SignatureLength(), 38u);
  EXPECT_EQ(dsa.SignatureLength(), 22u);
  // Hashes compared without a key: their bytes are the signature.
  const uint8_t md5[16] = {1}, sha1[20] = {2};
  SignedHashes computed(SignedHashes::KIND_RSA), received(SignedHashes::KIND_RSA);
  computed.SetHashValues(md5, sha1);
  received.SetHashValues(md5, sha1);
  EXPECT_TRUE(received.Verify(computed, nullptr));
  ErrorFields info;
  // Byte 20 is the fifth byte of the SHA-1 hash, since MD5 fills bytes 0 to 15. A comparison that
  // stopped after the MD5 part would miss the change.
  received.Signature().MutableData()[20] ^= 1;
  EXPECT_FALSE(received.Verify(computed, &info));
  EXPECT_EQ(info.Description(), ALERT_ILLEGAL_PARAMETER);

  // Empty numbers are not parameters.
  const struct {
    int kind;
    Bytes bytes;
    bool valid;
  } cases[] = {
      {1, {0, 0, 0, 1, 3}, false},
      {1, {0, 1, 0xC5, 0, 1, 3}, true},
      {5, {0, 1, 0x17, 0, 1, 2, 0, 0}, false},
      {0, {}, true},
  };
  for (const auto& c : cases) {
    ServerKeyExchange message;
    message.SetKind(c.kind);
    MemoryRecordSource source(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(message.ReadFrom(source), STATUS_OK) << c.kind;
    ErrorFields fields;
    EXPECT_EQ(message.HasNoError(&fields), c.valid) << c.kind;
    if (!c.valid) {
      EXPECT_EQ(fields.Description(), ALERT_ILLEGAL_PARAMETER);
    }
  }
}

}  // namespace

namespace {

// An authority, an intermediate under it and servers under that, each on
// an RSA key; the chains a server sends, checked against the stores.
class TlsServerChainTest : public CoreFixture {
 protected:
  // Issuers come before what they sign: root, then int, then leaf. The expired certificate hangs
  // under the same intermediate as the good leaf and ran out in 2001, so its dates are all that
  // can fail it.
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-server-chain");
    Request("root", "/CN=Root/O=Authority", RSA_KEY);
    Sign("root", "", "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign, cRLSign");
    Request("int", "/CN=Intermediate", RSA_KEY);
    Sign("int", "root",
         "basicConstraints = critical, CA:TRUE, pathlen:0\nkeyUsage = keyCertSign, cRLSign");
    Request("leaf", "/C=AA/ST=Region/O=Org/CN=Server", RSA_KEY);
    Sign("leaf", "int",
         "basicConstraints = CA:FALSE\nauthorityInfoAccess = OCSP;URI:http://ocsp.example/");
    Request("self", "/CN=Self", RSA_KEY);
    Sign("self", "", "basicConstraints = CA:FALSE");
    Request("expired", "/CN=Expired", RSA_KEY);
    SignDated("expired", "int", "20000101000000Z", "20010101000000Z");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // Starts every test with fresh settings, so that authorities or distrusted certificates stored
    // by one test cannot change the answer in the next.
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
  }
  void TearDown() override {
    // Goes from the user to the used: the exchange before the state it is attached to, then the
    // global settings, and the core last.
    exchange_.reset();
    state_.reset();
    TlsSettings::ReleaseGlobal();
    CoreFixture::TearDown();
  }

  static void Store(int store, const std::string& name, bool warn = false, bool deny = false) {
    StoreCertificate(store, name, warn, deny);
  }

  // An RSA exchange for a connection whose server sent the certificates.
  void Connect(const std::vector<std::string>& sent) {
    state_ = MakeOwn<TlsConnectionState>(TlsCreateKeyExchange);
    state_->NewSession();
    FillCertificates(state_->Session()->ServerChain(), sent);
    Status status = STATUS_ERROR;
    exchange_ = TlsCreateKeyExchange(1, 1, &status);
    ASSERT_TRUE(exchange_);
    exchange_->Attach(state_.get());
  }

  // Gives the flags of each certificate in the order of the checked chain, leaf first: an expired
  // leaf shows in entry 0 and a warned root in entry 2. The count starts at 0, so a missing list
  // reads as no problems.
  std::vector<uint32_t> Problems() const {
    uint32_t count = 0;
    const CertProblemEntry* list = exchange_->ProblemList(&count);
    std::vector<uint32_t> flags;
    for (uint32_t i = 0; i < count; ++i) flags.push_back(list[i].flags);
    return flags;
  }

  std::vector<std::u16string> Fields() const {
    std::vector<std::u16string> texts;
    auto& fields = state_->Session()->CertificateFields();
    for (int32_t i = 0; i < fields.GetCount(); ++i) texts.push_back(fields.Get(i)->CStr());
    return texts;
  }

  SecurityModule module_;
  Own<TlsConnectionState> state_;
  Own<TlsKeyExchange> exchange_;
};

// Runs the whole verification over chains that differ in one respect at a time: what was sent, how
// the root is stored, whether the leaf is distrusted. It checks the answer, the flags of each
// certificate, the texts and what the connection was given.
TEST_F(TlsServerChainTest, EachChainGetsItsAnswerAndProblems) {
  enum Anchor { NONE, PLAIN, WARNED, DENIED };
  const struct {
    const char* what;
    std::vector<std::string> sent;
    Anchor anchor;
    bool untrusted_leaf;
    // In this table 7 is the refusal, with an error pending and no key handed over. 2 and 8 both
    // leave the exchange without an error and the connection with the server's key; 8 is what the
    // expired leaf gets.
    int answer;
    uint32_t description;  // of the exchange's error, or the verification's warning
    // An empty list means the row does not compare it, not that no problems or fields are
    // expected.
    std::vector<uint32_t> problems;
    std::vector<std::u16string> fields;
  } cases[] = {
      {"good",
       {"leaf", "int"},
       PLAIN,
       false,
       2,
       0,
       {0, 0, 0},
       {u"Org, Region, AA", u"Intermediate", u"Authority"}},
      {"warned root", {"leaf", "int"}, WARNED, false, 2, 0, {0, 0, 1}, {}},
      {"denied root", {"leaf", "int"}, DENIED, false, 7, 49, {0, 0, 2}, {}},
      {"distrusted leaf", {"leaf", "int"}, PLAIN, true, 7, 49, {}, {}},
      {"expired", {"expired", "int"}, PLAIN, false, 8, 0, {CERT_PROBLEM_EXPIRED, 0, 0}, {}},
      {"self-signed",
       {"self"},
       NONE,
       false,
       2,
       0,
       {CERT_PROBLEM_ISSUER_UNKNOWN},
       {u"Self", u"Self"}},
      {"no root", {"leaf", "int"}, NONE, false, 2, 0, {0, CERT_PROBLEM_ISSUER_UNKNOWN}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings are global and keep their stores, so without this the root of one row would
    // still be an authority in the next, and the rows without one would find it.
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
    if (c.anchor != NONE)
      Store(TlsSettings::STORE_AUTHORITIES, "root", c.anchor == WARNED, c.anchor == DENIED);
    if (c.untrusted_leaf) Store(TlsSettings::STORE_UNTRUSTED, "leaf");
    Connect(c.sent);
    EXPECT_EQ(exchange_->VerifyServerCertificate(), c.answer);
    EXPECT_EQ(exchange_->IsPending() ? exchange_->Error().Description() : 0u, c.description);
    if (c.answer == 7) {
      EXPECT_TRUE(state_->IsPending()) << "the connection hears it";
    }
    if (!c.problems.empty()) {
      std::vector<uint32_t> problems = Problems();
      // Compares just the entries the row names: a longer list is cut, and a shorter one is filled
      // up with zeros, which read as no problem.
      problems.resize(c.problems.size());
      EXPECT_EQ(problems, c.problems);
    }
    if (!c.fields.empty()) {
      EXPECT_EQ(Fields(), c.fields);
    }
    // A verified chain gives the connection its server's key.
    EXPECT_EQ(state_->ReadState()->Key() != nullptr, c.answer != 7);
    if (c.answer != 7) {
      // With a stored root the checked chain has three entries although two were sent, as the root
      // is added from the store. Without one it holds only what came: 1 for the self-signed
      // certificate, 2 for leaf and intermediate.
      EXPECT_EQ(state_->Session()->ValidatedChain().Vector().Count(),
                c.anchor == NONE ? c.sent.size() : 3u);
    }
    // The step runs once.
    EXPECT_EQ(exchange_->VerifyServerCertificate(), 7);
    EXPECT_EQ(exchange_->Error().Description(), ALERT_UNEXPECTED_MESSAGE);
  }
}

TEST_F(TlsServerChainTest, ACertificateTheUserAcceptedNeedsNoAuthority) {
  Connect({"self"});
  TlsServerInfo server(nullptr, 443);
  Own<AcceptedCertificate> accepted = MakeOwn<AcceptedCertificate>();
  // The accepted entry holds a copy of the certificate the server sent. The leaf sent in the
  // second half differs from it, so that one finds no match although the server is the same.
  accepted->Certificate().CopyFrom(*state_->Session()->ServerChain().Vector().At(0));
  ASSERT_EQ(accepted->Name().Set(u"Self"), STATUS_OK);
  Own<UniString> field = MakeOwn<UniString>();
  ASSERT_EQ(field->Set(u"Self field"), STATUS_OK);
  ASSERT_EQ(accepted->Fields().Add(std::move(field)), STATUS_OK);
  accepted->SetProblemFlags(CERT_PROBLEM_ISSUER_UNKNOWN);
  // The server record takes the accepted certificate over, so everything in it has to be filled in
  // before this line.
  server.AddAcceptedCertificate(std::move(accepted));
  state_->SetServerInfo(&server);

  ErrorFields status;
  // Returns 1 here and also for the unknown issuer below, so the return value does not tell an
  // accepted certificate from an ordinary one. The session's flags and the status have to be read
  // for that.
  EXPECT_EQ(exchange_->VerifyServerChain(status), 1);
  TlsSession& session = *state_->Session();
  EXPECT_TRUE(session.UserAccepted());
  EXPECT_EQ(session.SecurityLevel(), 1);
  EXPECT_NE(session.Flags() & TlsSession::FLAG_USER_ACCEPTED, 0u);
  EXPECT_EQ(session.VerificationFlags(), CERT_PROBLEM_ISSUER_UNKNOWN);
  EXPECT_EQ(std::u16string(session.CertificateName().CStr()), u"Self");
  EXPECT_EQ(Fields(), (std::vector<std::u16string>{u"Self field"}));
  // Another certificate from the same server is checked as usual.
  Connect({"leaf", "int"});
  state_->SetServerInfo(&server);
  EXPECT_EQ(exchange_->VerifyServerChain(status), 1);
  EXPECT_FALSE(state_->Session()->UserAccepted());
  EXPECT_EQ(status.Description(), 48u);
  // The state lives until TearDown but the server record is a local of this test, so the pointer
  // is taken back before the record goes.
  state_->SetServerInfo(nullptr);
}

TEST_F(TlsServerChainTest, TheServersCertificatesAreTheSessionsOrAnEmptyList) {
  Connect({"leaf", "int"});
  ErrorFields status;
  EXPECT_EQ(exchange_->ServerCertificates(status), &state_->Session()->ServerChain());
  // Without a session: one shared list, made on first use, empty each time
  // it is given.
  state_->ReleaseSession();
  // Makes the next allocation fail, and 0 turns that off again. This has to be the first request
  // without a session: once the shared list exists, there is no allocation left to fail.
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(exchange_->ServerCertificates(status), nullptr);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(status.Level(), uint32_t(ALERT_LEVEL_UNSPECIFIED));
  EXPECT_EQ(status.Description(), uint32_t(ALERT_OUT_OF_MEMORY));
  CertificateList* empty = exchange_->ServerCertificates(status);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Vector().Count(), 0u);
  // Puts a certificate into the shared list to show that the next request hands out the same
  // object, emptied. A caller must therefore not keep its contents across calls.
  FillCertificates(*empty, {"leaf"});
  ASSERT_EQ(empty->Vector().Count(), 1u);
  EXPECT_EQ(exchange_->ServerCertificates(status), empty);
  EXPECT_EQ(empty->Vector().Count(), 0u);
}

TEST_F(TlsServerChainTest, AStapledAnswerIsCheckedAgainstTheChain) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  RunTool("openssl x509 -in leaf.pem -noout -serial | sed 's/serial=//' > leaf.serial");
  std::string serial = ReadFile(g_cert_dir + "/leaf.serial");
  // Cuts the line break off, because the serial is put in the middle of an index line and a break
  // there would split the record in two.
  serial = serial.substr(0, serial.find('\n'));
  // The request has no nonce, so one request file serves all rows and the answers need not repeat
  // a value from it.
  RunTool("openssl ocsp -issuer int.pem -cert leaf.pem -no_nonce -reqout req.der");
  const struct {
    const char* what;
    // One record of the tool's certificate database, separated by tabs: state, expiry, revocation
    // time, serial, file name and subject. V is valid and leaves the revocation time empty, hence
    // its two tabs in a row; R is revoked and gives a time and a reason.
    std::string index;  // of the responder; empty: no answer was stapled
    bool promised;
    int answer;
    uint32_t description;
  } cases[] = {
      {"good", "V\t300101000000Z\t\t" + serial + "\tunknown\t/CN=Server\n", true, 2, 0},
      {"revoked",
       "R\t300101000000Z\t200101000000Z,keyCompromise\t" + serial + "\tunknown\t/CN=Server\n", true,
       7, 44},
      {"none asked for", "", false, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connect({"leaf", "int"});
    if (!c.index.empty()) {
      // The stream is a temporary, so the file is written out and closed at the end of this
      // statement, before the tool on the next line reads it.
      std::ofstream(g_cert_dir + "/index.txt") << c.index;
      // The intermediate answers for the certificates it issued: it is responder, signer and
      // issuer in one, so the answer can be checked with a certificate that is already in the
      // chain.
      RunTool(
          "openssl ocsp -index index.txt -rsigner int.pem -rkey int.key -CA int.pem -reqin req.der "
          "-respout resp.der -ndays 1");
      const std::string response = ReadFile(g_cert_dir + "/resp.der");
      ASSERT_EQ(state_->Session()->OcspResponse().Set(
                    reinterpret_cast<const uint8_t*>(response.data()), response.size()),
                STATUS_OK);
    }
    state_->Session()->SetOcspRequested(c.promised);
    EXPECT_EQ(exchange_->VerifyServerCertificate(), c.answer);
    EXPECT_EQ(exchange_->IsPending() ? exchange_->Error().Description() : 0u, c.description);
  }
}

// A fetched answer judged while memory runs out at each allocation in
// turn: a good answer still lets the connection go on (at worst without
// being remembered), and a revoked one never does.
TEST_F(TlsServerChainTest, OutOfMemoryNeverTurnsAStatusAnswerAround) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  RunTool("openssl x509 -in leaf.pem -noout -serial | sed 's/serial=//' > leaf.serial");
  std::string serial = ReadFile(g_cert_dir + "/leaf.serial");
  serial = serial.substr(0, serial.find('\n'));
  RunTool("openssl ocsp -issuer int.pem -cert leaf.pem -no_nonce -reqout req.der");
  const struct {
    const char* index;
    int answer;
  } cases[] = {{"V\t300101000000Z\t\t", 2}, {"R\t300101000000Z\t200101000000Z,keyCompromise\t", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    std::ofstream(g_cert_dir + "/index.txt") << c.index << serial << "\tunknown\t/CN=Server\n";
    RunTool(
        "openssl ocsp -index index.txt -rsigner int.pem -rkey int.key -CA int.pem -reqin req.der "
        "-respout resp.der -ndays 1");
    const std::string response = ReadFile(g_cert_dir + "/resp.der");
    ByteArrayRecord body;
    ASSERT_EQ(body.Set(reinterpret_cast<const uint8_t*>(response.data()), response.size()),
              STATUS_OK);
    // Fails the first allocation, then the second, and so on. The loop ends with the first round
    // in which the failure was never reached, which means that the step ran through with all the
    // memory it wanted.
    for (uint64_t nth = 1;; ++nth) {
      Connect({"leaf", "int"});
      ErrorFields status;
      // The chain is verified before the failure is armed, so the rounds count only allocations
      // made while the answer is judged.
      ASSERT_EQ(exchange_->VerifyServerChain(status), 1);
      TlsTextList urls;
      ByteArrayRecord request;
      ASSERT_EQ(state_->Chain()->MakeOcspRequest(urls, request, ByteArrayRecord()), 0);
      // Empties the cache, so that an entry found at the end of the last round was stored by that
      // round and not by an earlier one.
      TlsSettings::Global()->OcspResults().DeleteAll();
      CoreAllocator::FailNthAllocation(nth);
      const int answer = exchange_->ProcessOcspAnswer(body, false);
      // Has to be read before the injection is switched off in the next line. It tells whether
      // this round really met a shortage.
      const bool hit = CoreAllocator::InjectedFailureHit();
      CoreAllocator::FailNthAllocation(0);
      EXPECT_EQ(answer, c.answer) << nth;
      if (c.answer == 2) {
        EXPECT_EQ(state_->Session()->Flags() & TlsSession::FLAG_OCSP_RESPONSE_FAILED, 0u) << nth;
      }
      if (!hit) {
        // With enough memory a good answer is remembered for later connections, while a revoked
        // one is not put in the cache.
        EXPECT_EQ(TlsSettings::Global()->OcspResults().First() != nullptr, c.answer == 2);
        break;
      }
    }
  }
}

// Offers as many certificates as it is told, or fails.
class OfferedCertificates final : public TlsClientCertificateSource {
 public:
  Status Collect(CertificateRequest&, ClientCertCandidates& out) override {
    // Counted before the failure is returned, so a failing source shows as asked once as well.
    ++asked;
    if (fails) return STATUS_ERROR;
    for (int i = 0; i < count; ++i) {
      Own<ClientCertChoice> choice = MakeOwn<ClientCertChoice>();
      Own<ByteArrayRecord> issuer = MakeOwn<ByteArrayRecord>();
      if (!choice || !issuer) return STATUS_NO_MEMORY;
      // The last byte is the candidate's index, which lets a test tell which one was chosen. The
      // issuer above it is the same for all.
      const uint8_t leaf[] = {0x30, 0x01, uint8_t(i)};
      const uint8_t above[] = {0x30, 0x02};
      RETURN_IF_ERROR(choice->certificate.Set(leaf, sizeof leaf));
      RETURN_IF_ERROR(issuer->Set(above, sizeof above));
      RETURN_IF_ERROR(choice->issuers.Add(std::move(issuer)));
      RETURN_IF_ERROR(out.Add(std::move(choice)));
    }
    return STATUS_OK;
  }
  Own<TlsPublicKey> LoadPrivateKey(const ClientCertChoice&, ErrorStatus&) override {
    return nullptr;
  }
  int count = 0;
  bool fails = false;
  int asked = 0;
};

// A certificate is asked for only with candidates, outside a version probe
// and with someone to choose; else the handshake says none follows.
TEST_F(TlsServerChainTest, TheClientCertificateStepAsksOnlyWithCandidatesAndSomeoneToChoose) {
  Connect({"leaf", "int"});
  TlsServerInfo server(nullptr, 443);
  state_->SetServerInfo(&server);
  CertificateRequest request;
  OfferedCertificates offered;
  // The answers in these rows are 0 when the handshake goes on without asking, 3 when someone is
  // asked to choose, 4 when the protocol state is 2, and 7 when the source fails. The last column
  // shows that the source is not even asked in state 2 or without interaction.
  const struct {
    bool source;
    int count;
    bool fails;
    int protocol_state;
    bool no_interaction;
    int answer;
    int collected;
  } cases[] = {
      {false, 0, false, 0, false, 0, 0}, {false, 0, false, 2, false, 4, 0},
      {false, 0, false, 0, true, 0, 0},  {true, 0, false, 0, false, 0, 1},
      {true, 2, false, 0, false, 3, 1},  {true, 2, false, 2, false, 4, 0},
      {true, 2, false, 0, true, 0, 0},   {true, 2, true, 0, false, 7, 1},
  };
  for (const auto& c : cases) {
    Status status = STATUS_ERROR;
    // Each row needs an exchange of its own, since a second request to the same one counts as out
    // of order.
    exchange_ = TlsCreateKeyExchange(1, 1, &status);
    exchange_->Attach(state_.get());
    state_->Reset();
    server.protocol_state = c.protocol_state;
    state_->SetNoInteraction(c.no_interaction);
    offered = OfferedCertificates();
    offered.count = c.count;
    offered.fails = c.fails;
    SetTlsClientCertificateSource(c.source ? &offered : nullptr);
    // No request from the server means nothing to do, and the step is not used up by it: the real
    // request in the next line is still taken.
    EXPECT_EQ(exchange_->ClientCertificateStep(nullptr), 0);
    EXPECT_EQ(exchange_->ClientCertificateStep(&request), c.answer)
        << c.protocol_state << " " << c.count;
    EXPECT_EQ(offered.asked, c.collected) << c.protocol_state << " " << c.count;
    // Hands the candidates over to the caller. Only the rows that ask someone have any; for the
    // others a null and an empty list count as the same.
    Own<ClientCertCandidates> candidates = exchange_->TakeCandidates();
    EXPECT_EQ(candidates ? candidates->GetCount() : 0, c.answer == 3 ? c.count : 0) << c.count;
  }
  // The source is a global pointer to a local object, so it is cleared before that object goes out
  // of scope.
  SetTlsClientCertificateSource(nullptr);
  state_->Reset();
  // Asked twice: out of order.
  state_->SetNoInteraction(false);
  server.protocol_state = 0;
  Status status = STATUS_ERROR;
  exchange_ = TlsCreateKeyExchange(1, 1, &status);
  exchange_->Attach(state_.get());
  EXPECT_EQ(exchange_->ClientCertificateStep(&request), 0);
  EXPECT_EQ(exchange_->ClientCertificateStep(&request), 7);
  EXPECT_EQ(exchange_->Error().Description(), ALERT_UNEXPECTED_MESSAGE);
  state_->SetServerInfo(nullptr);
}

// Out of memory while collecting the candidates or attaching the chosen
// chain fails the step with (511, 336) and leaves no half chain to send.
TEST_F(TlsServerChainTest, RunningOutOfMemoryLeavesNoHalfClientChain) {
  OfferedCertificates offered;
  offered.count = 2;
  SetTlsClientCertificateSource(&offered);
  // Runs the body again and again with another allocation failing. Returning early is fine while
  // the connection is still being set up; the checks matter once the exchange is attached.
  const uint64_t runs = SweepAllocationFailures([&] {
    TlsConnectionState state(TlsCreateKeyExchange);
    state.NewSession();
    state.NewCipherState(TlsConnectionState::Direction::WRITE);
    if (state.IsPending() || state.Session() == nullptr || state.WriteState() == nullptr) return;
    Status status = STATUS_OK;
    Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(1, 1, &status);
    if (!exchange) return;
    exchange->Attach(&state);
    CertificateRequest request;
    const int answer = exchange->ClientCertificateStep(&request);
    if (answer == TlsKeyExchange::ANSWER_ERROR) {
      EXPECT_EQ(exchange->Error().Description(), ALERT_OUT_OF_MEMORY);
      return;
    }
    ASSERT_EQ(answer, TlsKeyExchange::ANSWER_ASK_CLIENT_CERTIFICATE);
    Own<ClientCertCandidates> candidates = exchange->TakeCandidates();
    ASSERT_TRUE(candidates);
    ASSERT_EQ(candidates->GetCount(), 2);
    Own<TlsPublicKey> key = MakeOwn<TlsPublicKey>(TlsPublicKey::RSA);
    if (!key) return;
    // Takes the second of two candidates, whose leaf ends in 1, so the bytes compared below also
    // prove that the chosen one and not the first was attached.
    exchange->AttachClientChain(candidates->Take(1), std::move(key));
    const auto& chain = state.Session()->ClientChain().Vector();
    // All or nothing: after a shortage the client chain must be empty and the write state without
    // a key. A chain without its key, or a leaf without its issuer, would be sent as if it were
    // complete.
    if (exchange->IsPending()) {
      EXPECT_EQ(exchange->Error().Description(), ALERT_OUT_OF_MEMORY);
      EXPECT_EQ(chain.Count(), 0u);
      EXPECT_EQ(state.WriteState()->Key(), nullptr);
      return;
    }
    ASSERT_EQ(chain.Count(), 2u);
    const uint8_t leaf[] = {0x30, 0x01, 1};
    const uint8_t above[] = {0x30, 0x02};
    EXPECT_TRUE(chain.At(0)->Length() == sizeof leaf &&
                std::memcmp(chain.At(0)->Data(), leaf, sizeof leaf) == 0);
    EXPECT_TRUE(chain.At(1)->Length() == sizeof above &&
                std::memcmp(chain.At(1)->Data(), above, sizeof above) == 0);
    EXPECT_NE(state.WriteState()->Key(), nullptr);
    EXPECT_EQ(state.SignatureKind(), uint32_t(SignedHashes::KIND_RSA));
  });
  SetTlsClientCertificateSource(nullptr);
  // A guard on the test itself: if the body returned early each time, few allocations would be met
  // and the checks above would prove little.
  EXPECT_GT(runs, 10u);
}

TEST_F(TlsServerChainTest, RunningOutOfMemoryFailsTheCheckCleanly) {
  Store(TlsSettings::STORE_AUTHORITIES, "root");
  // Read before the sweep, so the runs do not spend their failures on loading files.
  std::vector<Bytes> sent = {Der("leaf"), Der("int")};
  const uint64_t runs = SweepAllocationFailures([&] {
    TlsConnectionState state(TlsCreateKeyExchange);
    state.NewSession();
    if (state.IsPending() || state.Session() == nullptr) return;
    auto& list = state.Session()->ServerChain().Vector();
    if (list.SetCount(sent.size()).IsError()) return;
    for (size_t i = 0; i < sent.size(); ++i) {
      if (list.At(i)->Set(sent[i].data(), sent[i].size()).IsError()) return;
    }
    Status status = STATUS_OK;
    Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(1, 1, &status);
    if (!exchange) return;
    exchange->Attach(&state);
    const int answer = exchange->VerifyServerCertificate();
    if (answer == TlsKeyExchange::ANSWER_ERROR) {
      EXPECT_EQ(exchange->Error().Description(), ALERT_OUT_OF_MEMORY);
      return;
    }
    EXPECT_EQ(answer, TlsKeyExchange::ANSWER_CHECKED);
    // Success under a shortage has to be the full result: leaf, intermediate and the stored root.
    // A chain cut short by a lost allocation must not pass as checked.
    EXPECT_EQ(state.Session()->ValidatedChain().Vector().Count(), 3u);
  });
  EXPECT_GT(runs, 20u);
}

}  // namespace

namespace {

// The HTTP facts of a fetched URL, in room of their own: nothing to
// allocate while memory runs out.
class FixedHttpInfo final : public UrlAttributeRecord {
 public:
  // An id outside the table reads as 0, like a value that was never set, while setting one is
  // refused.
  int32_t GetIntAttribute(int id) const override { return id >= 0 && id < SIZE ? ints_[id] : 0; }
  Status SetIntAttribute(int id, int32_t value) override {
    if (id < 0 || id >= SIZE) return STATUS_OUT_OF_RANGE;
    ints_[id] = value;
    return STATUS_OK;
  }
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<FixedHttpInfo>(); }

 private:
  static constexpr int SIZE = 256;
  int32_t ints_[SIZE] = {};
};

// A key exchange whose fetches go through the URL service to a scripted
// loader: a leaf sent alone, whose intermediate and status lie at the
// addresses it names.
class TlsFetchShortageTest : public CoreFixture {
 protected:
  // Makes two leaves for the two kinds of fetch. The one called leaf names where its issuer can be
  // downloaded and is sent alone; asked names a status responder and is sent together with the
  // intermediate.
  static void SetUpTestSuite() {
    MakeCertFolder("nimbo-fetch-shortage");
    Request("root", "/CN=Shortage Root", RSA_KEY);
    Sign("root", "", "basicConstraints = critical, CA:TRUE\nkeyUsage = keyCertSign, cRLSign");
    Request("int", "/CN=Shortage Intermediate", RSA_KEY);
    Sign("int", "root",
         "basicConstraints = critical, CA:TRUE, pathlen:0\nkeyUsage = keyCertSign, cRLSign");
    Request("leaf", "/CN=server.example", RSA_KEY);
    Sign("leaf", "int",
         "basicConstraints = CA:FALSE\nauthorityInfoAccess = "
         "caIssuers;URI:http://issuers.example/int.der");
    Request("asked", "/CN=server.example", RSA_KEY);
    Sign("asked", "int",
         "basicConstraints = CA:FALSE\nauthorityInfoAccess = OCSP;URI:http://ocsp.example/");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }

  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &security_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    // Puts the scripted loader behind HTTP addresses, so that no test reaches the network and each
    // one decides when and with what a fetch ends.
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeDouble);
    SetUrlHttpInfoFactory(&FixedHttpInfo::Make);
    LoaderDouble::made.clear();
    // Room ahead, so the double's lists need no memory while it runs out.
    LoaderDouble::made.reserve(16);
    LoaderDouble::idle.reserve(1024);
    TlsSettings::ReleaseGlobal();
    ASSERT_TRUE(TlsSettings::InitGlobal());
    StoreCertificate(TlsSettings::STORE_AUTHORITIES, "root");
    host_ = urls_.Facade()->GetHostNarrow("server.example", true);
    ASSERT_NE(host_, nullptr);
    // The fixture keeps its own reference to the host because the server record is looked up by it
    // and both are used until TearDown.
    host_->AddRef();
    server_ = TlsServerInfo::FindOrCreate(host_, 443);
    ASSERT_NE(server_, nullptr);
  }
  void TearDown() override {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    SetUrlHttpInfoFactory(nullptr);
    LoaderDouble::idle.clear();
    // The server record of the host is deleted while the fixture still holds the host; only then
    // is the reference given back.
    TlsDeleteHostServerInfo(host_);
    host_->Release();
    TlsSettings::ReleaseGlobal();
    CoreFixture::TearDown();
  }

  // The newest fetch's loader hands out the bytes and ends; the URL then
  // reads as an answer of HTTP 200.
  void Answer(const TlsKeyExchange& exchange, const std::string& bytes,
              const char* mime_type = nullptr) {
    // When memory ran out before a loader was made there is nothing to answer, and the caller
    // judges what the exchange makes of it.
    if (LoaderDouble::made.empty()) return;
    LoaderDouble* loader = LoaderDouble::made.back();
    // The double's own string: a shortage there is an answer that brought
    // nothing.
    try {
      loader->bytes = bytes;
    } catch (const std::bad_alloc&) {
      loader->bytes.clear();
    }
    loader->OnDataReady();
    loader->Post(MSG_NODE_FINISHED);
    // Posting only queues the end of the fetch; this delivers it, so that the fetch is over before
    // the status and type are set on its URL.
    RunDue();
    UrlHandle url = exchange.FetchUrl();
    (void)url.SetIntAttribute(URL_INT_HTTP_STATUS, 200);
    if (mime_type) (void)url.SetStringAttribute(URL_STR_MIME_TYPE, mime_type);
  }

  SecurityModule security_;
  ConsoleModule console_;
  UrlModule urls_;
  UrlHost* host_ = nullptr;
  TlsServerInfo* server_ = nullptr;
  // The link a fetch reports to; the tests drive the steps themselves.
  class QuietLink final : public MessageListener {
   public:
    // Does nothing on purpose. The tests call FetchFinished or ProcessOcspResponse themselves,
    // which lets them choose the moment at which memory runs out.
    void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  } link_;
};

// The server's certificates in the session, or false when memory ran out.
bool Sent(TlsConnectionState& state, const std::vector<Bytes>& sent) {
  auto& list = state.Session()->ServerChain().Vector();
  if (list.SetCount(sent.size()).IsError()) return false;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (list.At(i)->Set(sent[i].data(), sent[i].size()).IsError()) return false;
  }
  return true;
}

// Out of memory anywhere from the check through the issuer's download to
// the check again: the connection fails with (511, 336), or the chain is
// checked either whole, through the downloaded issuer, or without it and
// then with its issuer unknown; never a chain that reaches the root
// without the issuer kept.
TEST_F(TlsFetchShortageTest, TheIssuerDownloadInsideTheCheck) {
  const Bytes issuer = Der("int");
  const std::string body(issuer.begin(), issuer.end());
  const std::vector<Bytes> sent = {Der("leaf")};
  int whole = 0, without = 0;
  const uint64_t runs = SweepAllocationFailures([&] {
    // Clearing drops the entries of the last run but keeps the room reserved in SetUp, so the
    // double adds no allocations to the ones being failed.
    LoaderDouble::made.clear();
    LoaderDouble::idle.clear();
    TlsConnectionState state(TlsCreateKeyExchange);
    state.NewSession();
    if (state.IsPending() || state.Session() == nullptr || !Sent(state, sent)) return;
    state.SetServerInfo(server_);
    Status status = STATUS_OK;
    Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(1, 1, &status);
    if (!exchange) {
      // The server record is shared by all runs while the state is local to one, so each way out
      // after SetServerInfo detaches it first.
      state.SetServerInfo(nullptr);
      return;
    }
    exchange->Attach(&state);
    int answer = exchange->VerifyServerCertificate();
    if (answer == TlsKeyExchange::ANSWER_WAIT_FOR_ISSUER) {
      // The download may fail to start for lack of memory. Then no fetch may be left marked as
      // running, and the attempt has to count as made, so that a later check does not ask for the
      // same issuer again.
      if (exchange->StartFetch(&link_, g_core.MainRouter()) != 1 ||
          exchange->FetchState() != TlsKeyExchange::FETCH_ISSUER) {
        EXPECT_EQ(exchange->FetchState(), TlsKeyExchange::FETCH_NONE);
        EXPECT_TRUE(exchange->IssuerDownloadTried());
        state.SetServerInfo(nullptr);
        return;
      }
      Answer(*exchange, body);
      // Ends the fetch and runs the check again with the issuer if it could be read. The answer
      // replaces the first one and is judged by the same rules as a check that needed no fetch.
      answer = exchange->FetchFinished();
      EXPECT_EQ(exchange->FetchState(), TlsKeyExchange::FETCH_NONE);
    }
    if (answer == TlsKeyExchange::ANSWER_ERROR) {
      EXPECT_EQ(exchange->Error().Description(), ALERT_OUT_OF_MEMORY);
    } else {
      EXPECT_EQ(answer, TlsKeyExchange::ANSWER_CHECKED);
      EXPECT_LE(exchange->DownloadedIssuers().GetCount(), 1);
      const bool kept = exchange->DownloadedIssuers().GetCount() == 1;
      // Three entries are leaf, downloaded issuer and root. Without the issuer the chain stops at
      // the leaf, with 1 entry, and the next check wants the flag for the missing issuer exactly
      // then.
      EXPECT_EQ(state.Session()->ValidatedChain().Vector().Count(), kept ? 3u : 1u);
      uint32_t count = 0;
      const CertProblemEntry* problems = exchange->ProblemList(&count);
      uint32_t flags = 0;
      for (uint32_t i = 0; i < count; ++i) flags |= problems[i].flags;
      EXPECT_EQ((flags & 0x10) != 0, !kept);
      ++(kept ? whole : without);
    }
    state.SetServerInfo(nullptr);
  });
  EXPECT_GT(runs, 20u);
  // Both outcomes must have come up, or the rules above would have been tested on one side only.
  EXPECT_GT(whole, 0);
  EXPECT_GT(without, 0) << "some shortage lost only the download";
}

// Out of memory while the status check starts: it answers a fetch of the
// responder the leaf names, or goes on without one (the status is not
// known), or for a stapled answer refuses as the answer says; a revoked
// answer is never let through, and the stale cache entry goes either way.
TEST_F(TlsFetchShortageTest, StartingTheStatusCheck) {
  RunTool("openssl x509 -in asked.pem -noout -serial | sed 's/serial=//' > asked.serial");
  std::string serial = ReadFile(g_cert_dir + "/asked.serial");
  serial = serial.substr(0, serial.find('\n'));
  RunTool("openssl ocsp -issuer int.pem -cert asked.pem -no_nonce -reqout req.der");
  std::ofstream(g_cert_dir + "/index.txt") << "R\t300101000000Z\t200101000000Z,keyCompromise\t"
                                           << serial << "\tunknown\t/CN=server.example\n";
  RunTool(
      "openssl ocsp -index index.txt -rsigner int.pem -rkey int.key -CA int.pem -reqin req.der "
      "-respout revoked.der -ndays 1");
  const std::string revoked = ReadFile(g_cert_dir + "/revoked.der");
  const std::vector<Bytes> sent = {Der("asked"), Der("int")};
  const Bytes other = Der("root");
  for (const bool stapled : {false, true}) {
    SCOPED_TRACE(stapled ? "stapled revoked" : "to fetch");
    int fetched = 0;
    // The loop is written out here, with the failure armed around StartOcsp alone. Everything
    // before it has to succeed in each round, which is why the setup is asserted and not allowed
    // to return early.
    for (uint64_t nth = 1;; ++nth) {
      // A stale entry of another certificate, which the walk removes.
      TlsSettings::Global()->OcspResults().DeleteAll();
      Own<OcspCacheEntry> stale = MakeOwn<OcspCacheEntry>();
      ASSERT_EQ(stale->certificate.Set(other.data(), other.size()), STATUS_OK);
      // An expiry far in the past. The entry belongs to the root certificate, so it can leave the
      // cache only as expired and not as a match for the leaf being checked.
      stale->expiry = 1;
      stale.release()->AppendTo(&TlsSettings::Global()->OcspResults());  // the list owns it
      TlsConnectionState state(TlsCreateKeyExchange);
      state.NewSession();
      ASSERT_TRUE(Sent(state, sent));
      state.SetServerInfo(server_);
      Status status = STATUS_OK;
      Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(1, 1, &status);
      ASSERT_TRUE(exchange);
      exchange->Attach(&state);
      ErrorFields checked;
      ASSERT_EQ(exchange->VerifyServerChain(checked), 1);
      if (stapled) {
        ASSERT_EQ(state.Session()->OcspResponse().Set(
                      reinterpret_cast<const uint8_t*>(revoked.data()), revoked.size()),
                  STATUS_OK);
        state.Session()->SetOcspRequested(true);
      }
      CoreAllocator::FailNthAllocation(nth);
      const int answer = exchange->StartOcsp(TlsKeyExchange::ANSWER_CHECKED);
      const bool hit = CoreAllocator::InjectedFailureHit();
      CoreAllocator::FailNthAllocation(0);
      EXPECT_EQ(TlsSettings::Global()->OcspResults().First(), nullptr) << nth;
      if (stapled) {
        EXPECT_EQ(answer, TlsKeyExchange::ANSWER_ERROR) << nth;
        // Either the revocation itself or the shortage may be the reason given. What counts is
        // that a shortage while reading the stapled answer does not turn into going on without a
        // status.
        EXPECT_TRUE(exchange->Error().Description() == 44 ||
                    exchange->Error().Description() == ALERT_OUT_OF_MEMORY)
            << nth << " " << exchange->Error().Level() << " " << exchange->Error().Description();
      } else if (answer == TlsKeyExchange::ANSWER_WAIT_FOR_FETCH) {
        ++fetched;
        EXPECT_EQ(exchange->FetchState(), TlsKeyExchange::FETCH_OCSP) << nth;
        ByteString name;
        ASSERT_EQ(exchange->FetchUrl().CopyStringAttribute(URL_STR_NAME, &name), STATUS_OK);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The part after the responder's address is left unchecked.
        EXPECT_EQ(std::string(name.CStr(), name.Length()).rfind("http://ocsp.example/", 0), 0u)
            << nth;
      } else {
        EXPECT_EQ(answer, TlsKeyExchange::ANSWER_CHECKED) << nth;
        EXPECT_EQ(exchange->FetchState(), TlsKeyExchange::FETCH_NONE) << nth;
        EXPECT_FALSE(exchange->IsPending()) << nth;
      }
      // The exchange goes first, while the state it is attached to and the server record are still
      // in place.
      exchange.reset();
      state.SetServerInfo(nullptr);
      if (!hit) {
        if (!stapled) {
          EXPECT_EQ(answer, TlsKeyExchange::ANSWER_WAIT_FOR_FETCH);
        }
        // Shows that several allocations were failed before the round that ran through, so the
        // loop did test shortages.
        EXPECT_GT(nth, 3u);
        break;
      }
    }
    if (!stapled) {
      EXPECT_GT(fetched, 0);
    }
  }
}

// The responder's answer, fetched whole, read and judged while memory runs
// out at each allocation in turn: a revoked certificate always fails the
// connection, and a good answer lets it go on or fails it for lack of
// memory, but never lowers the level as if the responder had failed.
TEST_F(TlsFetchShortageTest, ReadingTheFetchedStatus) {
  RunTool("openssl x509 -in asked.pem -noout -serial | sed 's/serial=//' > asked.serial");
  std::string serial = ReadFile(g_cert_dir + "/asked.serial");
  serial = serial.substr(0, serial.find('\n'));
  RunTool("openssl ocsp -issuer int.pem -cert asked.pem -no_nonce -reqout fetched.der");
  const struct {
    const char* what;
    std::string index;
    bool revoked;
  } rows[] = {
      {"good", "V\t300101000000Z\t\t" + serial + "\tunknown\t/CN=server.example\n", false},
      {"revoked",
       "R\t300101000000Z\t200101000000Z,keyCompromise\t" + serial +
           "\tunknown\t/CN=server.example\n",
       true},
  };
  const std::vector<Bytes> sent = {Der("asked"), Der("int")};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::ofstream(g_cert_dir + "/index.txt") << row.index;
    RunTool(
        "openssl ocsp -index index.txt -rsigner int.pem -rkey int.key -CA int.pem -reqin "
        "fetched.der "
        "-respout answer.der -ndays 1");
    const std::string body = ReadFile(g_cert_dir + "/answer.der");
    for (uint64_t nth = 1;; ++nth) {
      TlsSettings::Global()->OcspResults().DeleteAll();
      LoaderDouble::made.clear();
      LoaderDouble::idle.clear();
      TlsConnectionState state(TlsCreateKeyExchange);
      state.NewSession();
      ASSERT_TRUE(Sent(state, sent));
      state.SetServerInfo(server_);
      Status status = STATUS_OK;
      Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(1, 1, &status);
      ASSERT_TRUE(exchange);
      exchange->Attach(&state);
      // Verification, fetch and delivery run with full memory, so each round arrives at the same
      // point: an answer received but not yet read. The failure is armed only for reading and
      // judging it.
      ASSERT_EQ(exchange->VerifyServerCertificate(), TlsKeyExchange::ANSWER_WAIT_FOR_FETCH);
      ASSERT_EQ(exchange->StartFetch(&link_, g_core.MainRouter()), 1);
      Answer(*exchange, body, "application/ocsp-response");
      // Taken before the answer is read. A good answer must leave the level at this value, since a
      // shortage here says nothing about the responder or the strength of the connection.
      const int level = state.Session()->SecurityLevel();
      CoreAllocator::FailNthAllocation(nth);
      const int answer = exchange->ProcessOcspResponse(false);
      const bool hit = CoreAllocator::InjectedFailureHit();
      CoreAllocator::FailNthAllocation(0);
      EXPECT_EQ(exchange->FetchState(), TlsKeyExchange::FETCH_NONE) << nth;
      if (answer == TlsKeyExchange::ANSWER_ERROR) {
        const uint32_t description = exchange->Error().Description();
        // A good answer may fail for lack of memory but for no other reason; description 44 is
        // accepted only for the revoked row.
        EXPECT_TRUE(description == ALERT_OUT_OF_MEMORY || (row.revoked && description == 44))
            << nth << " " << description;
      } else {
        EXPECT_FALSE(row.revoked) << nth << ": a revoked certificate let through";
        EXPECT_EQ(answer, TlsKeyExchange::ANSWER_CHECKED) << nth;
        EXPECT_EQ(state.Session()->Flags() & TlsSession::FLAG_OCSP_RESPONSE_FAILED, 0u) << nth;
        EXPECT_EQ(state.Session()->SecurityLevel(), level) << nth;
      }
      exchange.reset();
      state.SetServerInfo(nullptr);
      if (!hit) {
        // The last round had all its memory, so the allowance for shortages no longer applies:
        // good must pass and be remembered, revoked must fail and stay out of the cache.
        EXPECT_EQ(answer,
                  row.revoked ? TlsKeyExchange::ANSWER_ERROR : TlsKeyExchange::ANSWER_CHECKED);
        EXPECT_EQ(TlsSettings::Global()->OcspResults().First() != nullptr, !row.revoked);
        EXPECT_GT(nth, 2u);
        break;
      }
    }
  }
}

}  // namespace
