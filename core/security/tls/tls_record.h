// The record layer: one SSL/TLS record (content type, version, length and
// fragment on the wire), the protection state of one direction, and the
// transformations between plain and protected records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/security/crypto/tls_cipher.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/tls/tls_record_mac.h"
#include "core/security/tls/tls_struct.h"

inline constexpr uint32_t TLS_CONTENT_CHANGE_CIPHER_SPEC = 20;
inline constexpr uint32_t TLS_CONTENT_ALERT = 21;
inline constexpr uint32_t TLS_CONTENT_HANDSHAKE = 22;
inline constexpr uint32_t TLS_CONTENT_APPLICATION_DATA = 23;
// Kinds used only inside the link: a record in the older 2.0 format, and
// the link's own marker.
inline constexpr uint32_t TLS_CONTENT_SSL2 = 509;
inline constexpr uint32_t TLS_CONTENT_LINK = 510;

struct TlsContentTypeTable {
  static constexpr size_t COUNT = 6;
  // Ended by 511.
  static const uint16_t CODES[COUNT + 1];
};
// When info is given, a failing check records (511, 80) in it.
bool IsValidContentType(uint32_t type, ErrorFields* info = nullptr);

// The protection of one direction; empty until a suite is set up.
class TlsCipherState {
 public:
  TlsCipherState();
  ~TlsCipherState();
  TlsCipherState(const TlsCipherState&) = delete;
  TlsCipherState& operator=(const TlsCipherState&) = delete;

  TlsCipher* Cipher() const { return cipher_.get(); }
  void SetCipher(Own<TlsCipher> cipher) { cipher_ = std::move(cipher); }
  TlsMacSpec* MacSpec() const { return mac_spec_.get(); }
  void SetMacSpec(Own<TlsMacSpec> mac_algo) { mac_spec_ = std::move(mac_algo); }
  // The write state signs with it, the read state verifies with it.
  TlsPublicKey* Key() const { return key_.get(); }
  void SetKey(Own<TlsPublicKey> key) { key_ = std::move(key); }
  TlsDigest& Md5() { return md5_; }
  TlsDigest& Sha1() { return sha1_; }

  uint32_t MacInForce() const { return mac_in_force_; }
  void SetMacInForce(uint32_t value) { mac_in_force_ = value; }
  uint64_t Sequence() const { return sequence_; }
  uint32_t SequenceLow() const { return uint32_t(sequence_); }
  uint32_t SequenceHigh() const { return uint32_t(sequence_ >> 32); }
  void SetSequence(uint64_t sequence) { sequence_ = sequence; }
  void Advance() { ++sequence_; }

  // 0 without a cipher (unusable).
  size_t InputBlockSize() const;

 private:
  Own<TlsCipher> cipher_;
  Own<TlsMacSpec> mac_spec_;
  Own<TlsPublicKey> key_;
  TlsDigest md5_;
  TlsDigest sha1_;
  uint32_t mac_in_force_ = 0;
  uint64_t sequence_ = 0;
};

// The fragment is the byte array itself.
class TlsRecord : public ByteArrayRecord {
 public:
  static constexpr size_t HEADER_SIZE = 5;
  static constexpr uint64_t PLAIN_MAX = 16384;
  static constexpr uint64_t PROTECTED_MAX = 18432;
  enum class Form { PLAIN, PROTECTED };

  explicit TlsRecord(Form form = Form::PLAIN);
  ~TlsRecord() override;

  // A buffer of the record's own that ever held another kind than
  // application data is wiped when freed.
  void SetContentType(uint32_t type) {
    content_type_ = type;
    if (type != TLS_CONTENT_APPLICATION_DATA) wipe_own_ = true;
  }
  uint32_t ContentType() const { return content_type_; }
  void SetVersion(const ProtocolVersion& version) { version_.Assign(version); }
  const ProtocolVersion& Version() const { return version_; }
  bool ExplicitIv() const { return explicit_iv_; }
  void SetExplicitIv(bool on) { explicit_iv_ = on; }
  bool Delivered() const { return delivered_; }
  void SetDelivered(bool on) { delivered_ = on; }

  virtual Own<TlsRecord> NewProtectedRecord(TlsCipherState* state);
  virtual Own<TlsRecord> NewPlainRecord(TlsCipherState* state);
  // needed, or the block size when needed is 0; *value is the count less 1.
  virtual size_t PaddingCount(size_t needed, size_t block_size, uint8_t* value) const;
  virtual size_t PaddingLength(uint8_t last_byte) const { return size_t(last_byte) + 1; }
  virtual size_t StreamPadding() const { return 0; }

  // Each answers the new record, or null with the error raised here.
  Own<TlsRecord> Protect(TlsCipherState* state);
  Own<TlsRecord> Unprotect(TlsCipherState* state);

  // The wire form; a fragment longer than the form allows raises (2, 47)
  // as soon as its length is read.
  Status ReadFrom(RecordSource& source) override;
  Status WriteTo(RecordSink& target, int mode) const override;
  uint64_t Size(int) const override { return HEADER_SIZE + Length(); }
  bool IsComplete() const override { return complete_; }
  void RewindReading() override;
  void Clear() override;

 private:
  // The bytes in a buffer of the record's own, sized once and not
  // zero-filled; null when out of memory (raised here).
  uint8_t* UseOwnBuffer(size_t size);
  // Application data is not key material and its buffer is freed unwiped;
  // every other kind is wiped first.
  void ReleaseOwnBuffer();
  bool wipe_own_ = false;

  uint32_t content_type_ = TLS_CONTENT_APPLICATION_DATA;
  ProtocolVersion version_;
  bool explicit_iv_ = false;
  bool delivered_ = false;
  bool complete_ = false;
  uint8_t header_[HEADER_SIZE] = {};
  size_t header_got_ = 0;
  uint8_t* own_ = nullptr;
  size_t own_size_ = 0;
};

// Ciphertext size for n plain bytes.
size_t CipherOutputSize(const TlsCipher& cipher, size_t n);
void CipherEncryptRecord(TlsCipher& cipher, const ByteArray& input, ByteArrayRecord& output);
// The record's bytes encrypted where they are.
void CipherEncryptInPlace(TlsCipher& cipher, ByteArrayRecord& record);
void CipherDecryptRecord(TlsCipher& cipher, const ByteArray& input, ByteArrayRecord& output);
bool CipherVerifyRecord(TlsPublicKey& key, const ByteArray& expected, const ByteArray& signature);
