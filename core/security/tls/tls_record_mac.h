// The MAC of one direction: a secret and a digest, computed in the form of
// the negotiated protocol. The keyed form also drives the TLS PRF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/records/byte_array.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/tls/tls_struct.h"

class TlsMacSpec : public ErrorStatus {
 public:
  ~TlsMacSpec() override;

  // No error here, and the secret and the digest both valid.
  bool Validate(ErrorFields* info);
  bool HasNoError(ErrorFields* info) override { return Validate(info); }

  uint32_t HashKind() const { return hash_kind_; }
  virtual uint16_t MacSize() const { return mac_size_; }
  virtual void SetSecret(const uint8_t* bytes, size_t count) = 0;
  void Start() { digest_.Hash().ResetHash(); }
  void Feed(const uint8_t* bytes, size_t count) { digest_.Hash().Update(bytes, count); }
  void Finish(uint8_t* out) { digest_.Hash().Final(out); }
  virtual void SelectHash(uint32_t kind);
  // The sequence number is written as one 64-bit big-endian integer; only
  // the low byte of the content type counts. out is sized to the MAC.
  virtual void ComputeMac(uint64_t sequence, const ProtocolVersion& version, uint32_t content_type,
                          const ByteArray& data, ByteArrayRecord& out) = 0;

 protected:
  TlsMacSpec();

  TlsDigest digest_;
  ByteArrayRecord secret_{2};

 private:
  uint32_t hash_kind_ = 0;
  uint16_t mac_size_ = 0;
};

class Ssl3MacSpec : public TlsMacSpec {
 public:
  ~Ssl3MacSpec() override;
  void SetSecret(const uint8_t* bytes, size_t count) override;
  // Only MD5 and SHA-1; any other kind leaves out as it was.
  void ComputeMac(uint64_t sequence, const ProtocolVersion& version, uint32_t content_type,
                  const ByteArray& data, ByteArrayRecord& out) override;
};

class TlsHmacSpec : public TlsMacSpec {
 public:
  ~TlsHmacSpec() override;
  // The secret becomes the key of the keyed digest.
  void SetSecret(const uint8_t* bytes, size_t count) override;
  // MD5 and SHA-1 are taken in their keyed forms.
  void SelectHash(uint32_t kind) override;
  void ComputeMac(uint64_t sequence, const ProtocolVersion& version, uint32_t content_type,
                  const ByteArray& data, ByteArrayRecord& out) override;
};

// The 8-byte big-endian form of a sequence number.
void StoreSequence(uint8_t* out, uint64_t sequence);
