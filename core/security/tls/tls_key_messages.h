// The handshake structures of the key exchange: the signed hashes over the
// server's parameters (and the client's CertificateVerify), the RSA and
// Diffie-Hellman parameters, the ServerKeyExchange that carries them, and
// the RSA pre-master secret.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_struct.h"

class TlsConnectionState;
class TlsPublicKey;

// The digitally-signed element: MD5 and SHA-1 of the signed data for RSA,
// SHA-1 alone for DSA, signed by the key when there is one.
class SignedHashes : public TlsStruct {
 public:
  static constexpr int KIND_NONE = 0;
  static constexpr int KIND_RSA = 1;
  static constexpr int KIND_DSA = 2;
  static constexpr size_t HASH_BYTES = 36;

  // An unknown kind is none.
  explicit SignedHashes(int kind = KIND_NONE);
  ~SignedHashes() override;

  int Kind() const { return kind_; }
  void SetKind(int kind);
  // The signing or verifying key; borrowed, null for none.
  void SetKey(TlsPublicKey* key) { key_ = key; }
  // The digests continue from copies of these states (fresh ones for a
  // state of another kind).
  void SetDigests(const TlsDigest& md5, const TlsDigest& sha1);
  void Update(const uint8_t* bytes, size_t length);
  void Finish();
  // 16 and 20 bytes (RSA) or the 20 SHA-1 bytes (DSA).
  void SetHashValues(const uint8_t* md5, const uint8_t* sha1);
  // The signature bytes from the hash buffer: signed with a key, else the
  // buffer itself.
  void TakeHashes();
  // The bytes written: 0 for none; the key's signature size + 2; else 38
  // (RSA) or 22 (DSA).
  size_t SignatureLength() const;
  // These received hashes against the computed ones: (2, 47) raised on the
  // error (and recorded in info) when they do not match.
  bool Verify(SignedHashes& computed, ErrorFields* info);

  ByteArrayRecord& Signature() { return signature_; }
  const uint8_t* Hashes() const { return hashes_; }
  size_t HashLength() const { return kind_ == KIND_RSA ? 36 : kind_ == KIND_DSA ? 20 : 0; }

  bool HasNoError(ErrorFields* info) override;
  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int mode) const override;
  bool IsComplete() const override;

 private:
  // No error pending and both digests of their kinds.
  bool WellFormed(ErrorFields* info) const;

  int kind_;
  TlsPublicKey* key_ = nullptr;
  TlsDigest md5_{TlsHash::MD5};
  TlsDigest sha1_{TlsHash::SHA1};
  uint8_t hashes_[HASH_BYTES] = {};
  ByteArrayRecord signature_{2};
};

// Three or two big-endian numbers with 2-byte lengths; each must have a
// byte ((2, 47) otherwise).
class RsaParams : public TlsStruct {
 public:
  RsaParams();
  ByteArrayRecord& Modulus() { return modulus_; }
  ByteArrayRecord& Exponent() { return exponent_; }
  bool HasNoError(ErrorFields* info) override;

 private:
  ByteArrayRecord modulus_{2};
  ByteArrayRecord exponent_{2};
};

class DhParams : public TlsStruct {
 public:
  DhParams();
  ByteArrayRecord& P() { return p_; }
  ByteArrayRecord& G() { return g_; }
  ByteArrayRecord& Ys() { return ys_; }
  bool HasNoError(ErrorFields* info) override;

 private:
  ByteArrayRecord p_{2};
  ByteArrayRecord g_{2};
  ByteArrayRecord ys_{2};
};

// Body 12: the parameters of the suite's key exchange kind, then the
// signed hashes of its signature kind.
class ServerKeyExchange : public TlsStruct {
 public:
  static constexpr int KIND_NONE = 0;
  static constexpr int KIND_OTHER = 7;

  ServerKeyExchange();
  ~ServerKeyExchange() override;

  int Kind() const { return kind_; }
  // 1 and 2 take RSA parameters, 4 to 6 Diffie-Hellman ones, others none
  // (an unknown kind is 7). Out of memory raises (511, 336) and leaves
  // kind 0. With a connection the signature kind, key and digests follow it.
  void SetKind(int kind);
  // The kind of the session's suite, and the signature of the connection.
  void Attach(TlsConnectionState* state);
  // The verifying key and the digests the signature check starts from.
  void SetVerifier(TlsPublicKey* key, const TlsDigest& md5, const TlsDigest& sha1);
  // The signature over client random, server random and parameters.
  bool VerifySignature(const ByteArray& client_random, const ByteArray& server_random, ErrorFields* info);
  // Parameters into the key: modulus and exponent (0, 1), or p, g and the
  // server's value (0, 1, 3).
  void CopyRsaParams(TlsPublicKey& key);
  void CopyDhParams(TlsPublicKey& key);

  RsaParams* Rsa() { return rsa_.get(); }
  DhParams* Dh() { return dh_.get(); }
  SignedHashes& Signed() { return signed_; }

  bool HasNoError(ErrorFields* info) override;

 private:
  void TakeConnection();

  int kind_ = KIND_NONE;
  Own<RsaParams> rsa_;
  Own<DhParams> dh_;
  SignedHashes signed_;
  TlsPublicKey* key_ = nullptr;
  TlsDigest md5_{TlsHash::MD5};
  TlsDigest sha1_{TlsHash::SHA1};
  TlsConnectionState* state_ = nullptr;
};

// The client's version (the one it offered) and 46 random bytes.
class RsaPreMasterSecret : public TlsStruct {
 public:
  static constexpr size_t RANDOM_BYTES = 46;
  RsaPreMasterSecret();
  ~RsaPreMasterSecret() override;
  ProtocolVersion& Version() { return version_; }
  ByteArrayRecord& Random() { return random_; }

 private:
  ProtocolVersion version_;
  FixedBytes<RANDOM_BYTES> random_;
};
