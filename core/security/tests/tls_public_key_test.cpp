/*
 * Tests TlsPublicKey against keys that OpenSSL generates during the run. A key is encoded to DER,
 * loaded into one or more TlsPublicKey objects, and then used for signing, verifying or
 * encrypting, or taken apart into components and rebuilt. Diffie-Hellman takes another path: both
 * sides get the group as raw components and exchange public values. Failures show through
 * IsPending and Error on the object, not through return values, so the tests read those after the
 * calls. The RSA and DSA keys are shared by the whole suite and must not be changed by a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "core/base/records/byte_array_record.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/security_module.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture keys made by the library at test time: domain parameters from
// the given settings, then a key over them.
EVP_PKEY* KeyOverParameters(const char* algorithm, const OSSL_PARAM* settings) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr);
  EVP_PKEY* parameters = nullptr;
  EVP_PKEY* key = nullptr;
  EVP_PKEY_paramgen_init(context);
  EVP_PKEY_CTX_set_params(context, settings);
  EVP_PKEY_paramgen(context, &parameters);
  EVP_PKEY_CTX* keygen = EVP_PKEY_CTX_new_from_pkey(nullptr, parameters, nullptr);
  EVP_PKEY_keygen_init(keygen);
  EVP_PKEY_keygen(keygen, &key);
  EVP_PKEY_CTX_free(keygen);
  EVP_PKEY_CTX_free(context);
  EVP_PKEY_free(parameters);
  return key;
}

EVP_PKEY* GenerateDsa() {
  // The settings array stores pointers to these two variables, so they must stay alive until
  // KeyOverParameters returns. A 160-bit q is what makes the DSA input limit 20 bytes below.
  unsigned int bits = 1024, qbits = 160;
  const OSSL_PARAM settings[] = {OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_FFC_PBITS, &bits),
                                 OSSL_PARAM_construct_uint(OSSL_PKEY_PARAM_FFC_QBITS, &qbits),
                                 OSSL_PARAM_construct_end()};
  return KeyOverParameters("DSA", settings);
}

EVP_PKEY* GenerateDh() {
  // A named group brings its own prime and generator. The length 0 tells OpenSSL to measure the
  // string itself.
  const OSSL_PARAM settings[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>("ffdhe2048"), 0),
      OSSL_PARAM_construct_end()};
  return KeyOverParameters("DH", settings);
}

// DER of a key, in a record that lives until the next call.
const ByteArrayRecord& Der(int (*encoder)(const EVP_PKEY*, unsigned char**), EVP_PKEY* key) {
  // The record is shared by all calls, so a returned reference changes its content with the next
  // one. Pass it straight to LoadFromDer and do not keep two results side by side.
  static ByteArrayRecord der;
  der.SetMaxLength(1u << 20);
  EXPECT_TRUE(der.EncodeWith(encoder, key));
  return der;
}

int PrivateDer(const EVP_PKEY* key, unsigned char** out) { return i2d_PrivateKey(key, out); }
// Produces a SubjectPublicKeyInfo, which names the algorithm next to the key; the DSA test depends
// on that.
int PublicDer(const EVP_PKEY* key, unsigned char** out) { return i2d_PUBKEY(key, out); }

class TlsPublicKeyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The module is initialised before the first key is made and destroyed only after both keys
    // are freed.
    module_.Init(CoreStartupInfo());
    // The size must be passed as size_t, because the function is variadic and reads that type for
    // RSA. 1024 bits are the 128 bytes expected throughout the tests.
    rsa_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024));
    dsa_ = GenerateDsa();
  }
  static void TearDownTestSuite() {
    EVP_PKEY_free(rsa_);
    EVP_PKEY_free(dsa_);
    module_.Destroy();
  }
  static SecurityModule module_;
  static EVP_PKEY* rsa_;
  static EVP_PKEY* dsa_;
};

SecurityModule TlsPublicKeyTest::module_;
EVP_PKEY* TlsPublicKeyTest::rsa_ = nullptr;
EVP_PKEY* TlsPublicKeyTest::dsa_ = nullptr;

TEST_F(TlsPublicKeyTest, RsaSizesSignVerifyAndEncrypt) {
  ASSERT_NE(rsa_, nullptr);
  TlsPublicKey signer(TlsPublicKey::RSA);
  signer.LoadFromDer(Der(PrivateDer, rsa_));
  ASSERT_FALSE(signer.IsPending());
  EXPECT_EQ(signer.KeyType(), TlsPublicKey::RSA);
  EXPECT_EQ(signer.OutputSize(), 128u);
  // PKCS #1 v1.5 padding takes at least 11 bytes: 128 - 11 = 117.
  EXPECT_EQ(signer.InputLimit(), 117u);
  EXPECT_EQ(signer.KeyBits(), 1024);

  const Bytes hashes(36, 0x5A);  // MD5 and SHA-1 side by side
  Bytes signature(128);
  size_t length = 0;
  signer.Sign(hashes.data(), hashes.size(), signature.data(), &length, signature.size());
  ASSERT_EQ(length, 128u);

  TlsPublicKey verifier(TlsPublicKey::RSA);
  verifier.LoadFromDer(Der(PublicDer, rsa_));
  EXPECT_TRUE(verifier.Verify(hashes.data(), hashes.size(), signature.data(), length));
  Bytes other = hashes;
  other[0] ^= 1;
  EXPECT_FALSE(verifier.Verify(other.data(), other.size(), signature.data(), length));
  // The right signature over one byte less must fail too: the length of the input counts, not just
  // its leading bytes.
  EXPECT_FALSE(verifier.Verify(hashes.data(), 35, signature.data(), length));

  // The pre-master secret: encrypted with the public key, 128 bytes out.
  const Bytes secret(48, 0x03);
  Bytes sealed(128);
  verifier.BeginEncrypt();
  verifier.Encrypt(secret.data(), secret.size(), sealed.data(), &length, sealed.size());
  EXPECT_EQ(length, 128u);
  EXPECT_FALSE(verifier.IsPending());
  // One byte less room than the 128 needed. The call must report a length of 0 and raise a fatal
  // alert (level 2) with internal_error (80).
  verifier.Encrypt(secret.data(), secret.size(), sealed.data(), &length, 127);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(verifier.Error().Level(), 2u);
  EXPECT_EQ(verifier.Error().Description(), 80u);
}

TEST_F(TlsPublicKeyTest, ComponentsMakeTheSameKey) {
  TlsPublicKey loaded(TlsPublicKey::RSA);
  loaded.LoadFromDer(Der(PublicDer, rsa_));
  ByteArrayRecord n, e;
  n.SetMaxLength(1024);
  // For RSA, component 0 is the modulus and component 1 the public exponent.
  loaded.GetPublicComponent(0, n);
  loaded.GetPublicComponent(1, e);
  EXPECT_EQ(n.Length(), 128u);
  EXPECT_EQ(loaded.ComponentSize(1), e.Length());
  EXPECT_EQ(loaded.ComponentSize(2), 0u);  // no such component

  Status status;
  Own<TlsPublicKey> built = TlsCreatePublicKey(TlsPublicKey::RSA, &status);
  ASSERT_NE(built, nullptr);
  built->SetPublicComponent(0, n);
  built->SetPublicComponent(1, e);
  EXPECT_EQ(built->OutputSize(), 128u);

  // The built key has only the public half, so a second object with the private key signs. A
  // signature that verifies shows that modulus and exponent came through the export and import
  // unchanged.
  TlsPublicKey signer(TlsPublicKey::RSA);
  signer.LoadFromDer(Der(PrivateDer, rsa_));
  const Bytes data(20, 0x77);
  Bytes signature(128);
  size_t length = 0;
  signer.Sign(data.data(), data.size(), signature.data(), &length, signature.size());
  EXPECT_TRUE(built->Verify(data.data(), data.size(), signature.data(), length));
  Own<TlsPublicKey> copy = built->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->Verify(data.data(), data.size(), signature.data(), length));
}

TEST_F(TlsPublicKeyTest, DsaFromASubjectPublicKeyInfo) {
  ASSERT_NE(dsa_, nullptr);
  // Declared as RSA on purpose: loading must take the type from the DER and turn the object into a
  // DSA key.
  TlsPublicKey verifier(TlsPublicKey::RSA);
  verifier.LoadFromDer(Der(PublicDer, dsa_));
  EXPECT_EQ(verifier.KeyType(), TlsPublicKey::DSA);
  EXPECT_EQ(verifier.InputLimit(), 20u);
  TlsPublicKey signer(TlsPublicKey::DSA);
  signer.LoadFromDer(Der(PrivateDer, dsa_));
  ASSERT_FALSE(signer.IsPending());
  const Bytes digest(20, 0x11);
  // OutputSize gives the room to reserve, while length holds what was really written; Verify gets
  // the latter.
  Bytes signature(signer.OutputSize());
  size_t length = 0;
  signer.Sign(digest.data(), digest.size(), signature.data(), &length, signature.size());
  ASSERT_GT(length, 0u);
  EXPECT_TRUE(verifier.Verify(digest.data(), digest.size(), signature.data(), length));
  Bytes other = digest;
  other[5] ^= 0x80;
  EXPECT_FALSE(verifier.Verify(other.data(), other.size(), signature.data(), length));
}

TEST_F(TlsPublicKeyTest, DiffieHellmanSharedSecretsAgree) {
  EVP_PKEY* group = GenerateDh();
  ASSERT_NE(group, nullptr);
  // Starting from null makes OpenSSL allocate the numbers, so the test has to free them.
  BIGNUM* p = nullptr;
  BIGNUM* g = nullptr;
  EVP_PKEY_get_bn_param(group, OSSL_PKEY_PARAM_FFC_P, &p);
  EVP_PKEY_get_bn_param(group, OSSL_PKEY_PARAM_FFC_G, &g);
  ByteArrayRecord prime, generator;
  // BN_bn2bin does not check the size of its target, so the record must be given the exact length
  // first. These byte copies are also why the group can be freed before the exchange.
  prime.ResizeTrapped(size_t(BN_num_bytes(p)));
  BN_bn2bin(p, prime.MutableData());
  generator.ResizeTrapped(size_t(BN_num_bytes(g)));
  BN_bn2bin(g, generator.MutableData());
  BN_free(p);
  BN_free(g);
  EVP_PKEY_free(group);

  Status status;
  Own<TlsPublicKey> empty = TlsCreatePublicKey(TlsPublicKey::DH, &status);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ComponentSize(0), 0u);

  TlsPublicKey client(TlsPublicKey::DH), server(TlsPublicKey::DH);
  // The prime (0) and generator (1) must be in place before a key pair can be generated from them.
  // Component 2 then holds the side's own public value, and component 3 takes the peer's.
  for (TlsPublicKey* side : {&client, &server}) {
    side->SetPublicComponent(0, prime);
    side->SetPublicComponent(1, generator);
    side->GenerateKeyPair();
    ASSERT_FALSE(side->IsPending());
  }
  EXPECT_EQ(client.KeyBits(), 2048);
  ByteArrayRecord client_public, server_public;
  client_public.SetMaxLength(4096);
  server_public.SetMaxLength(4096);
  client.GetPublicComponent(2, client_public);
  server.GetPublicComponent(2, server_public);
  client.SetPublicComponent(3, server_public);
  server.SetPublicComponent(3, client_public);
  client.ComputeSharedSecret();
  server.ComputeSharedSecret();
  ASSERT_FALSE(client.IsPending());
  ByteArrayRecord a, b;
  // Private component 1 holds the shared secret once ComputeSharedSecret has run.
  client.GetPrivateComponent(1, a);
  server.GetPrivateComponent(1, b);
  EXPECT_TRUE(a.Equals(b));
  // The prime has 256 bytes, so the secret cannot be longer. It may be a little shorter, as
  // leading zeros are dropped, hence a range and not an exact length.
  EXPECT_GT(a.Length(), 200u);
  EXPECT_LE(a.Length(), 256u);
  EXPECT_NE(a.Data()[0], 0);  // no leading zero byte kept

  // A peer value of 1 is out of range.
  ByteArrayRecord one;
  // With a peer value of 1 the secret would be 1 whatever the private key is, so the computation
  // must end in a pending error.
  one.SetTrapped(reinterpret_cast<const uint8_t*>("\x01"), 1);
  client.SetPublicComponent(3, one);
  client.ComputeSharedSecret();
  EXPECT_TRUE(client.IsPending());
}

TEST_F(TlsPublicKeyTest, TypesAndUndecodableBytes) {
  Status status;
  EXPECT_EQ(TlsCreatePublicKey(20, &status), nullptr);
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
  TlsPublicKey key(TlsPublicKey::RSA);
  // A good key goes in first, so that the failed load below has something to leave in place.
  key.LoadFromDer(Der(PublicDer, rsa_));
  ByteArrayRecord junk;
  junk.SetCString("not a key");
  key.LoadFromDer(junk);
  EXPECT_EQ(key.Error().Level(), 511u);
  EXPECT_EQ(key.Error().Description(), 80u);
  EXPECT_EQ(key.OutputSize(), 128u);  // the old key stays
  // No key was ever loaded here, so starting an encryption must raise an error by itself.
  TlsPublicKey sizeless(TlsPublicKey::RSA);
  sizeless.BeginEncrypt();
  EXPECT_EQ(sizeless.Error().Level(), 2u);
}

}  // namespace
