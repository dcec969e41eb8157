/*
 * Computes the MAC of a record in two forms: the SSL 3.0 one, which hashes twice with the secret
 * and fixed pads, and the HMAC one, which leaves the keying to the digest. SelectHash comes first
 * and settles the MAC size, SetSecret follows, and ComputeMac then starts the hash afresh for each
 * record. Both forms share one digest per object, so a computation must end before another begins.
 */
#include "core/security/tls/tls_record_mac.h"

#include <algorithm>

namespace {

constexpr uint8_t INNER_PAD = 0x36;
constexpr uint8_t OUTER_PAD = 0x5C;

size_t Ssl3PadLength(uint32_t kind) {
  if (kind == TlsHash::MD5) return 48;
  if (kind == TlsHash::SHA1) return 40;
  return 0;
}

}  // namespace

void StoreSequence(uint8_t* out, uint64_t sequence) {
  // Filled from the low end: 258 becomes six zero bytes, then 1 and 2.
  for (int i = 7; i >= 0; --i) {
    out[i] = uint8_t(sequence);
    sequence >>= 8;
  }
}

TlsMacSpec::TlsMacSpec() { ForwardBothAndCheck(this, &secret_, &digest_); }

TlsMacSpec::~TlsMacSpec() { secret_.Free(); }

bool TlsMacSpec::Validate(ErrorFields* info) {
  if (GetError(info)) return false;
  return secret_.HasNoError(info) && digest_.HasNoError(info);
}

void TlsMacSpec::SelectHash(uint32_t kind) {
  digest_.SetHashId(int(kind));
  // Read back from the digest, so kind and size describe the hash really in place.
  hash_kind_ = uint32_t(digest_.Hash().HashId());
  mac_size_ = uint16_t(digest_.Hash().DigestSize());
}

Ssl3MacSpec::~Ssl3MacSpec() = default;

void Ssl3MacSpec::SetSecret(const uint8_t* bytes, size_t count) {
  if (bytes == nullptr) return;
  secret_.SetTrapped(bytes, count);
}

// The inner pass hashes secret, pad, header and data; the outer one hashes secret, other pad and
// inner digest. Unlike the HMAC header, this one leaves out the version.
void Ssl3MacSpec::ComputeMac(uint64_t sequence, const ProtocolVersion&, uint32_t content_type,
                             const ByteArray& data, ByteArrayRecord& out) {
  size_t pad = Ssl3PadLength(HashKind());
  if (pad == 0) return;
  TlsHash& hash = digest_.Hash();
  uint8_t header[11];
  StoreSequence(header, sequence);
  header[8] = uint8_t(content_type);
  header[9] = uint8_t(data.Length() >> 8);
  header[10] = uint8_t(data.Length());
  hash.ResetHash();
  TlsHashUpdateRecord(hash, secret_);
  TlsHashFill(hash, INNER_PAD, pad);
  hash.Update(header, sizeof(header));
  TlsHashUpdateRecord(hash, data);
  TlsHashEndInto(hash, out);
  // Only a complete inner digest may go into the outer pass.
  if (out.IsPending() || out.Length() != MacSize()) return;
  uint8_t inner[TlsHash::MAX_DIGEST_SIZE];
  size_t inner_size = out.Length();
  std::copy(out.Data(), out.Data() + inner_size, inner);
  hash.ResetHash();
  TlsHashUpdateRecord(hash, secret_);
  TlsHashFill(hash, OUTER_PAD, pad);
  hash.Update(inner, inner_size);
  TlsHashEndInto(hash, out);
  WipeBytes(inner, sizeof(inner));
}

TlsHmacSpec::~TlsHmacSpec() = default;

void TlsHmacSpec::SetSecret(const uint8_t* bytes, size_t count) {
  // The key lives in the digest, and secret_ stays unused in this form.
  digest_.Hash().SetHashKey(bytes, count);
}

void TlsHmacSpec::SelectHash(uint32_t kind) {
  if (kind == TlsHash::MD5) kind = TlsHash::HMAC_MD5;
  if (kind == TlsHash::SHA1) kind = TlsHash::HMAC_SHA1;
  TlsMacSpec::SelectHash(kind);
}

void TlsHmacSpec::ComputeMac(uint64_t sequence, const ProtocolVersion& version,
                             uint32_t content_type, const ByteArray& data, ByteArrayRecord& out) {
  uint8_t header[13];
  StoreSequence(header, sequence);
  header[8] = uint8_t(content_type);
  header[9] = version.Major();
  header[10] = version.Minor();
  // A length of 300 is written as 1 and 44.
  header[11] = uint8_t(data.Length() >> 8);
  header[12] = uint8_t(data.Length());
  TlsHash& hash = digest_.Hash();
  hash.ResetHash();
  hash.Update(header, sizeof(header));
  TlsHashUpdateRecord(hash, data);
  TlsHashEndInto(hash, out);
}
