// TlsPublicKey: one RSA, Diffie-Hellman or DSA key of the crypto library
// behind the cipher interface: RSA encrypts the pre-master secret, signs
// and recovers signatures; DSA signs and verifies; Diffie-Hellman makes a
// key pair and the shared secret. Keys come from certificates, DER bytes,
// or as empty keys filled component by component.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openssl/types.h>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/crypto/tls_cipher.h"

class TlsPublicKey : public TlsCipher {
 public:
  static constexpr int OTHER = 0;
  static constexpr int RSA = 17;
  static constexpr int DH = 18;
  static constexpr int DSA = 19;
  static constexpr uint32_t PKCS1_PADDING = 1;
  static constexpr size_t COMPONENTS = 4;
  static constexpr size_t PRIVATE_COMPONENTS = 4;

  explicit TlsPublicKey(int key_type);
  ~TlsPublicKey() override;

  // The certificate's public key, or null.
  static Own<TlsPublicKey> FromCertificate(X509* certificate);
  Own<TlsPublicKey> Clone() const;

  int KeyType() const { return CipherId(); }
  size_t InputLimit() const { return input_limit_; }
  size_t OutputSize() const { return output_size_; }

  // Sizes must be known: (2, 80) otherwise.
  void BeginEncrypt() override;
  void BeginDecrypt() override { BeginEncrypt(); }
  // RSA: a signature with the private-key flag, else encryption with the
  // padding mode; DSA: a signature of the input. The capacity must hold
  // the output size.
  uint8_t* Encrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                   size_t capacity) override;
  uint8_t* FinishEncrypt(uint8_t* out, size_t* out_length) override;
  // RSA: recovers what the peer signed; the capacity must hold the input
  // limit.
  uint8_t* Decrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                   size_t capacity) override;
  uint8_t* FinishDecrypt(uint8_t* out, size_t* out_length) override;
  bool Verify(const uint8_t* data, size_t length, const uint8_t* signature, size_t signature_length);
  uint8_t* Sign(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length, size_t capacity);
  int KeyBits() const;

  // Components by index (see the class comment of each kind): big-endian
  // magnitudes; absent ones read as empty.
  void SetPublicComponent(size_t index, const ByteArray& bytes);
  void SetPrivateComponent(size_t index, const ByteArray& bytes);
  size_t ComponentSize(size_t index) const;
  void GetPublicComponent(size_t index, ByteArrayRecord& out) const;
  void GetPrivateComponent(size_t index, ByteArrayRecord& out) const;

  // Diffie-Hellman only.
  void GenerateKeyPair();
  // The shared secret with the peer's public value, without leading zero
  // bytes, as both ends derive the master secret from it.
  void ComputeSharedSecret();

  // A private key (RSA, DSA or elliptic curve), else a SubjectPublicKeyInfo,
  // else a bare RSA public key. Nothing decoded keeps the old key.
  void LoadFromDer(const ByteArray& der);

  // A key made from the components, or the loaded one; null when too few.
  EVP_PKEY* LibraryKey();

  // Cipher calls with no meaning for a key pair.
  void SetDirection(bool) override {}
  const uint8_t* SetKey(const uint8_t* key) override { return key; }
  const uint8_t* SetIv(const uint8_t* iv) override { return iv; }
  void DeriveKeyFromPassword(int, const ByteArray&, const ByteArray&, int) override {}

 private:
  void Attach(EVP_PKEY* key);
  void ReadComponents();
  void FreeComponents();
  Status Rebuild();
  void UpdateSizes();
  BIGNUM** PublicSlot(size_t index);
  BIGNUM** PrivateSlot(size_t index);
  const BIGNUM* PublicAt(size_t index) const;
  const BIGNUM* PrivateAt(size_t index) const;

  EVP_PKEY* key_ = nullptr;
  bool stale_ = false;  // components changed since key_ was made
  bool private_flag_ = false;
  size_t input_limit_ = 0;
  size_t output_size_ = 0;
  BIGNUM* public_[COMPONENTS] = {};
  BIGNUM* private_[PRIVATE_COMPONENTS] = {};
  ByteArrayRecord shared_secret_{2};
};

// An empty key of type 17, 18 or 19: STATUS_OUT_OF_RANGE for others.
Own<TlsPublicKey> TlsCreatePublicKey(int key_type, Status* status);
