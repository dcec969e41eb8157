// The digests' own context functions, which the library keeps but marks
// old; before any of its headers.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "core/security/crypto/tls_hash.h"

#include <cstring>

#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include "core/security/crypto/crypto_algorithms.h"

namespace {

// Each TlsPlainHash keeps a reference to its row, so rows need static storage. An HMAC row carries
// the name and size of the digest beneath it. A new row needs a digest of at most MAX_DIGEST_SIZE
// bytes with 64-byte blocks, and a size that FunctionsOf can tell apart.
const TlsHashRow HASH_TABLE[] = {
    {TlsHash::MD5, false, "MD5", 16},
    {TlsHash::SHA1, false, "SHA1", 20},
    {TlsHash::SHA256, false, "SHA256", 32},
    {TlsHash::HMAC_SHA1, true, "SHA1", 20},
    {TlsHash::HMAC_MD5, true, "MD5", 16},
    {TlsHash::HMAC_SHA256, true, "SHA256", 32},
};

EVP_MD* DigestOf(const TlsHashRow& row) { return TlsKeptDigest(row.digest_name); }

// The library's digests through their own context structures: a copy is a
// plain copy and nothing is allocated or looked up per value, where the
// general interface spends more than the few blocks a handshake hashes.
union PlainContext {
  MD5_CTX md5;
  SHA_CTX sha1;
  SHA256_CTX sha256;
};

// One digest's operations behind common signatures, so that TlsPlainHash needs no branch on the
// kind. context_size covers just the union member these functions touch.
struct PlainFunctions {
  size_t context_size;
  void (*init)(PlainContext&);
  void (*update)(PlainContext&, const void*, size_t);
  void (*final)(uint8_t*, PlainContext&);
};

const PlainFunctions MD5_FUNCTIONS = {
    sizeof(MD5_CTX),
    [](PlainContext& c) { MD5_Init(&c.md5); },
    [](PlainContext& c, const void* data, size_t length) { MD5_Update(&c.md5, data, length); },
    [](uint8_t* out, PlainContext& c) { MD5_Final(out, &c.md5); }};
const PlainFunctions SHA1_FUNCTIONS = {
    sizeof(SHA_CTX),
    [](PlainContext& c) { SHA1_Init(&c.sha1); },
    [](PlainContext& c, const void* data, size_t length) { SHA1_Update(&c.sha1, data, length); },
    [](uint8_t* out, PlainContext& c) { SHA1_Final(out, &c.sha1); }};
const PlainFunctions SHA256_FUNCTIONS = {
    sizeof(SHA256_CTX),
    [](PlainContext& c) { SHA256_Init(&c.sha256); },
    [](PlainContext& c, const void* data, size_t length) { SHA256_Update(&c.sha256, data, length); },
    [](uint8_t* out, PlainContext& c) { SHA256_Final(out, &c.sha256); }};

// The size alone picks the functions, because the table's sizes 16, 20 and 32 each belong to one
// digest. HMAC_SHA1 has size 20 and so shares the SHA1 functions with the plain row.
const PlainFunctions& FunctionsOf(const TlsHashRow& row) {
  if (row.digest_size == 16) return MD5_FUNCTIONS;
  if (row.digest_size == 20) return SHA1_FUNCTIONS;
  return SHA256_FUNCTIONS;
}

// All three digests work on 64-byte blocks.
constexpr size_t BLOCK_SIZE = 64;

// A digest, or with keyed rows its HMAC: the inner and outer states are
// made once per key, so each value costs its blocks and two copies. Without
// a key of its own an HMAC takes the empty key at its first use.
class TlsPlainHash : public TlsHash {
 public:
  explicit TlsPlainHash(const TlsHashRow& row)
      : TlsHash(row.hash_id, row.digest_size), row_(row), functions_(FunctionsOf(row)) {
    // An unkeyed hash can start at once; a keyed one starts when SetHashKey has built its inner
    // state.
    if (!row.keyed) functions_.init(running_);
  }
  ~TlsPlainHash() override {
    Wipe(running_);
    if (has_key_) {
      Wipe(inner_);
      Wipe(outer_);
    }
  }

  const uint8_t* SetHashKey(const uint8_t* key, size_t length) override {
    if (!row_.keyed) return key;
    uint8_t pad[BLOCK_SIZE] = {};
    // HMAC works with a key of exactly one block. A longer key is replaced by its digest: 80 bytes
    // under HMAC_SHA1 become 20 digest bytes and 44 zeros. A key of exactly 64 bytes is copied
    // whole.
    if (key && length > BLOCK_SIZE) {
      PlainContext shorter;
      functions_.init(shorter);
      functions_.update(shorter, key, length);
      functions_.final(pad, shorter);
      Wipe(shorter);
    } else if (key && length > 0) {
      std::memcpy(pad, key, length);
    }
    for (uint8_t& byte : pad) byte ^= INNER_PAD;
    functions_.init(inner_);
    functions_.update(inner_, pad, BLOCK_SIZE);
    // The pad already holds key ^ 0x36, so one XOR with 0x36 ^ 0x5C = 0x6A removes the first mask
    // and applies the second. Key byte 0x0B was 0x3D and becomes 0x57, which is 0x0B ^ 0x5C.
    for (uint8_t& byte : pad) byte ^= INNER_PAD ^ OUTER_PAD;
    functions_.init(outer_);
    functions_.update(outer_, pad, BLOCK_SIZE);
    WipeBytes(pad, sizeof(pad));
    // Setting a key also starts a new computation, so bytes fed before it are dropped.
    running_ = inner_;
    has_key_ = true;
    return key ? key + length : key;
  }
  void ResetHash() override {
    if (row_.keyed) {
      KeyedOnce();
      running_ = inner_;
    } else {
      functions_.init(running_);
    }
  }
  const uint8_t* Update(const uint8_t* data, size_t length) override {
    if (data == nullptr || length == 0) return data ? data + length : data;
    KeyedOnce();
    functions_.update(running_, data, length);
    return data + length;
  }
  uint8_t* Final(uint8_t* out) override {
    // Finishes a copy, so the running computation goes on.
    KeyedOnce();
    PlainContext copy = running_;
    Finish(copy, out);
    Wipe(copy);
    return out + DigestSize();
  }
  uint8_t* FinalAndEnd(uint8_t* out) override {
    KeyedOnce();
    // This finishes running_ itself, so ResetHash or SetHashKey has to come before the next
    // Update.
    Finish(running_, out);
    return out + DigestSize();
  }
  Own<TlsHash> Clone() const override {
    // The state the constructor starts is overwritten below. The contexts hold no pointers, so
    // plain assignment duplicates a computation midway.
    Own<TlsPlainHash> copy = MakeOwn<TlsPlainHash>(row_);
    if (copy == nullptr) return nullptr;
    copy->running_ = running_;
    copy->inner_ = inner_;
    copy->outer_ = outer_;
    copy->has_key_ = has_key_;
    return copy;
  }

 private:
  static constexpr uint8_t INNER_PAD = 0x36;
  static constexpr uint8_t OUTER_PAD = 0x5C;

  void KeyedOnce() {
    if (row_.keyed && !has_key_) SetHashKey(nullptr, 0);
  }
  // Only the bytes of the digest's own structure were written.
  void Wipe(PlainContext& context) { WipeBytes(&context, functions_.context_size); }

  // Ends context in place: Final passes a copy, FinalAndEnd the running state. For an HMAC the
  // inner digest goes into a copy of outer_, so outer_ stays at its one hashed block and serves
  // the next value under the same key.
  void Finish(PlainContext& context, uint8_t* out) {
    if (!row_.keyed) {
      functions_.final(out, context);
      return;
    }
    uint8_t inner[MAX_DIGEST_SIZE];
    functions_.final(inner, context);
    PlainContext outer = outer_;
    functions_.update(outer, inner, DigestSize());
    functions_.final(out, outer);
    WipeBytes(inner, DigestSize());
    Wipe(outer);
  }

  const TlsHashRow& row_;
  const PlainFunctions& functions_;
  PlainContext running_{};
  PlainContext inner_{};
  PlainContext outer_{};
  bool has_key_ = false;
};

}  // namespace

const uint8_t* TlsHash::SetHashKey(const uint8_t* key, size_t) { return key; }

Own<TlsHash> TlsNullHash::Clone() const { return MakeOwn<TlsNullHash>(); }

// Constructed at the first call, so a TlsDigest with static storage can point at it whatever the
// order of initialisation between sources.
TlsNullHash& TlsNullHash::Shared() {
  static TlsNullHash shared;
  return shared;
}

const TlsHashRow* TlsHashLookup(int hash_id) {
  for (const TlsHashRow& row : HASH_TABLE) {
    if (row.hash_id == hash_id) return &row;
  }
  return nullptr;
}

// A keyed id gives the digest under its HMAC, so HMAC_SHA256 and SHA256 answer the same one. NONE
// has no row and gives null.
const EVP_MD* TlsHashDigest(int hash_id) {
  const TlsHashRow* row = TlsHashLookup(hash_id);
  return row ? DigestOf(*row) : nullptr;
}

Own<TlsHash> TlsCreateHash(int hash_id, Status* status) {
  *status = STATUS_OK;
  Own<TlsHash> hash;
  if (hash_id == TlsHash::NONE) {
    hash = MakeOwn<TlsNullHash>();
  } else {
    const TlsHashRow* row = TlsHashLookup(hash_id);
    if (row == nullptr) {
      *status = STATUS_OUT_OF_RANGE;
      return nullptr;
    }
    hash = MakeOwn<TlsPlainHash>(*row);
  }
  if (hash == nullptr) {
    *status = STATUS_NO_MEMORY;
    return nullptr;
  }
  // Each hash is made started.
  if (hash->IsPending()) {
    *status = hash->ToStatus();
    return nullptr;
  }
  return hash;
}

void TlsHashFill(TlsHash& hash, uint8_t value, size_t count) {
  uint8_t block[64];
  for (size_t i = 0; i < sizeof(block); ++i) block[i] = value;
  while (count > 0) {
    // A count of 150 goes out as 64, 64 and 22.
    size_t step = count < sizeof(block) ? count : sizeof(block);
    hash.Update(block, step);
    count -= step;
  }
}

void TlsHashUpdateRecord(TlsHash& hash, const ByteArray& record) {
  hash.Update(record.Data(), record.Length());
}

namespace {

// Null when the record could not take the digest's size. The callers then leave the hash
// unfinished and report nothing themselves, so the record is where to look.
uint8_t* DigestRoom(TlsHash& hash, ByteArrayRecord& record) {
  record.ResizeTrapped(hash.DigestSize());
  if (record.IsPending() || record.Length() != hash.DigestSize()) return nullptr;
  return record.MutableData();
}

}  // namespace

void TlsHashFinalInto(TlsHash& hash, ByteArrayRecord& record) {
  if (uint8_t* out = DigestRoom(hash, record)) hash.Final(out);
}

void TlsHashEndInto(TlsHash& hash, ByteArrayRecord& record) {
  if (uint8_t* out = DigestRoom(hash, record)) hash.FinalAndEnd(out);
}

// Anything fed to the hash before is discarded. Final leaves the computation open, so a further
// Update would extend this data unless ResetHash comes first.
void TlsHashOnce(TlsHash& hash, const uint8_t* data, size_t length, ByteArrayRecord& out) {
  hash.ResetHash();
  hash.Update(data, length);
  TlsHashFinalInto(hash, out);
}

void TlsHashRecord(TlsHash& hash, const ByteArray& source, ByteArrayRecord& out) {
  TlsHashOnce(hash, source.Data(), source.Length(), out);
}

TlsDigest::~TlsDigest() { DropOwned(); }

// current_ has to move along with the release, since it would otherwise point at the object just
// given up and Hash() must have something to answer.
void TlsDigest::DropOwned() {
  owned_.reset();
  current_ = &TlsNullHash::Shared();
}

void TlsDigest::SetHashId(int hash_id) {
  DropOwned();
  Status status;
  Own<TlsHash> hash = TlsCreateHash(hash_id, &status);
  if (status.IsError()) {
    RaiseStatus(status);
    return;
  }
  owned_ = std::move(hash);
  current_ = owned_.get();
  owned_->ForwardAndCheck(this);
}

// The given hash must not be the one this holder owns, which is released before hash is read. A
// clone continues the computation midway, key included; the other path takes over only the id, so
// an HMAC made that way has no key yet.
bool TlsDigest::Adopt(const TlsHash* hash, bool clone) {
  DropOwned();
  if (hash == nullptr) return true;
  if (!clone) {
    SetHashId(hash->HashId());
    return !IsPending();
  }
  Own<TlsHash> copy = hash->Clone();
  if (copy == nullptr) {
    RaiseStatus(STATUS_NO_MEMORY);
    return false;
  }
  owned_ = std::move(copy);
  current_ = owned_.get();
  owned_->ForwardAndCheck(this);
  return true;
}

bool TlsDigest::HasNoError(ErrorFields* info) {
  if (GetError(info)) return false;
  // The holder's invariant is checked too: current_ is the shared null hash with nothing owned, or
  // else exactly the owned object.
  if (owned_ == nullptr) {
    if (current_ == &TlsNullHash::Shared()) return true;
    if (info) info->Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  return current_ == owned_.get() && owned_->HasNoError(info);
}

void TlsDigest::UpdateString(TlsHash& hash, const char* text) {
  if (text == nullptr) return;
  size_t length = 0;
  while (text[length]) ++length;
  hash.Update(reinterpret_cast<const uint8_t*>(text), length);
}
