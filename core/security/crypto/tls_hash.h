// Hash objects over the crypto library's digests and HMAC, chosen by a hash
// id, and the TlsDigest holder that is always usable: without a hash of its
// own it points at one shared null hash. Final never ends a computation:
// more updates continue it and a later Final covers every byte fed.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openssl/types.h>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"

struct TlsHashRow {
  int hash_id;
  bool keyed;
  const char* digest_name;  // the library's name of the digest
  uint16_t digest_size;
};

class TlsHash : public ErrorStatus {
 public:
  static constexpr int NONE = 0;
  static constexpr int MD5 = 1;
  static constexpr int SHA1 = 2;
  static constexpr int SHA256 = 3;
  static constexpr int HMAC_MD5 = 5;
  static constexpr int HMAC_SHA1 = 6;
  static constexpr int HMAC_SHA256 = 7;
  static constexpr size_t MAX_DIGEST_SIZE = 32;

  int HashId() const { return hash_id_; }
  size_t DigestSize() const { return digest_size_; }
  // HMAC only; the others answer key and do nothing.
  virtual const uint8_t* SetHashKey(const uint8_t* key, size_t length);
  // Starts a new computation (with the same HMAC key).
  virtual void ResetHash() = 0;
  // Answers data + length (data for the null hash).
  virtual const uint8_t* Update(const uint8_t* data, size_t length) = 0;
  // Writes the digest of everything since ResetHash; answers out + size.
  virtual uint8_t* Final(uint8_t* out) = 0;
  // Final for a value that is the last before the next ResetHash: the
  // computation may end here, sparing the copy that Final finishes.
  virtual uint8_t* FinalAndEnd(uint8_t* out) { return Final(out); }
  // Same kind, same state; null when out of memory.
  virtual Own<TlsHash> Clone() const = 0;

 protected:
  TlsHash(int hash_id, size_t digest_size) : hash_id_(hash_id), digest_size_(uint16_t(digest_size)) {}

 private:
  int hash_id_;
  uint16_t digest_size_;
};

// Accepts everything and produces nothing.
class TlsNullHash : public TlsHash {
 public:
  TlsNullHash() : TlsHash(NONE, 0) {}
  void ResetHash() override {}
  const uint8_t* Update(const uint8_t* data, size_t) override { return data; }
  uint8_t* Final(uint8_t* out) override { return out; }
  Own<TlsHash> Clone() const override;
  // The one the holders share.
  static TlsNullHash& Shared();
};

// The row for an id, or null; the table is searched in order.
const TlsHashRow* TlsHashLookup(int hash_id);
// The library digest of an id's row (not to be freed), or null.
const EVP_MD* TlsHashDigest(int hash_id);
// A new hash: the null hash for id 0; null with STATUS_OUT_OF_RANGE for an
// unknown id, with the mapped status of an error the new object reports,
// or with STATUS_NO_MEMORY.
Own<TlsHash> TlsCreateHash(int hash_id, Status* status);

// Feeds count bytes of the value, at most 64 at a time.
void TlsHashFill(TlsHash& hash, uint8_t value, size_t count);
void TlsHashUpdateRecord(TlsHash& hash, const ByteArray& record);
// Sizes the record to the digest, then Final into it.
void TlsHashFinalInto(TlsHash& hash, ByteArrayRecord& record);
// The same through FinalAndEnd.
void TlsHashEndInto(TlsHash& hash, ByteArrayRecord& record);
void TlsHashOnce(TlsHash& hash, const uint8_t* data, size_t length, ByteArrayRecord& out);
void TlsHashRecord(TlsHash& hash, const ByteArray& source, ByteArrayRecord& out);

class TlsDigest : public ErrorStatus {
 public:
  // On the shared null hash.
  TlsDigest() = default;
  explicit TlsDigest(int hash_id) { SetHashId(hash_id); }
  ~TlsDigest() override;

  // Back to the null hash, then a new hash of the id (its failure recorded).
  void SetHashId(int hash_id);
  // Back to the null hash; then a clone of the given hash, or (without
  // clone) a new hash of its id. False when that failed.
  bool Adopt(const TlsHash* hash, bool clone);
  // The current hash, never null.
  TlsHash& Hash() const { return *current_; }
  bool HasNoError(ErrorFields* info) override;

  // Feeds a NUL-terminated text without its NUL; null feeds nothing.
  static void UpdateString(TlsHash& hash, const char* text);

 private:
  void DropOwned();

  Own<TlsHash> owned_;
  TlsHash* current_ = &TlsNullHash::Shared();
};
