#include "core/security/crypto/tls_hash.h"

#include <openssl/evp.h>

#include "core/security/crypto/crypto_algorithms.h"
#include "core/security/crypto/crypto_errors.h"

namespace {

const TlsHashRow HASH_TABLE[] = {
    {TlsHash::MD5, false, "MD5", 16},
    {TlsHash::SHA1, false, "SHA1", 20},
    {TlsHash::SHA256, false, "SHA256", 32},
    {TlsHash::HMAC_SHA1, true, "SHA1", 20},
    {TlsHash::HMAC_MD5, true, "MD5", 16},
    {TlsHash::HMAC_SHA256, true, "SHA256", 32},
};

EVP_MD* DigestOf(const TlsHashRow& row) { return TlsKeptDigest(row.digest_name); }

// The empty HMAC key.
const uint8_t EMPTY_KEY[1] = {0};

class TlsEvpHash : public TlsHash {
 public:
  explicit TlsEvpHash(const TlsHashRow& row)
      : TlsHash(row.hash_id, row.digest_size), row_(row), digest_(DigestOf(row)) {
    // Its own reference: the kept one may be let go while this lives.
    if (digest_ && EVP_MD_up_ref(digest_) != 1) digest_ = nullptr;
    context_ = EVP_MD_CTX_new();
    scratch_ = EVP_MD_CTX_new();
    if (context_ == nullptr || scratch_ == nullptr) RaiseStatus(STATUS_NO_MEMORY);
  }
  ~TlsEvpHash() override {
    EVP_MD_CTX_free(context_);
    EVP_MD_CTX_free(scratch_);
    EVP_MD_free(digest_);
  }

  void ResetHash() override {
    if (digest_ == nullptr || context_ == nullptr) return;
    if (EVP_DigestInit_ex(context_, digest_, nullptr) != 1) TlsCryptoCallFailed(*this);
  }
  const uint8_t* Update(const uint8_t* data, size_t length) override {
    if (data == nullptr || length == 0 || context_ == nullptr) return data ? data + length : data;
    if (EVP_DigestUpdate(context_, data, length) != 1) TlsCryptoCallFailed(*this);
    return data + length;
  }
  uint8_t* Final(uint8_t* out) override {
    if (context_ == nullptr || scratch_ == nullptr) return out;
    TlsClearCryptoErrors();
    // Finishes a copy, so the running computation goes on.
    if (EVP_MD_CTX_copy_ex(scratch_, context_) == 1) {
      EVP_DigestFinal_ex(scratch_, out, nullptr);
    }
    TlsCheckCryptoErrors(*this);
    return out + DigestSize();
  }
  uint8_t* FinalAndEnd(uint8_t* out) override {
    if (context_ == nullptr) return out;
    if (EVP_DigestFinal_ex(context_, out, nullptr) != 1) TlsCryptoCallFailed(*this);
    return out + DigestSize();
  }
  Own<TlsHash> Clone() const override {
    Own<TlsEvpHash> copy = MakeOwn<TlsEvpHash>(row_);
    if (copy == nullptr || copy->IsPending()) return nullptr;
    TlsClearCryptoErrors();
    if (EVP_MD_CTX_copy_ex(copy->context_, context_) != 1) {
      TlsClearCryptoErrors();
      return nullptr;
    }
    return copy;
  }
  bool HasNoError(ErrorFields* info) override {
    if (GetError(info)) return false;
    if (digest_ == nullptr) {
      if (info) info->Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      return false;
    }
    return true;
  }

 private:
  const TlsHashRow& row_;
  EVP_MD* digest_;
  EVP_MD_CTX* context_ = nullptr;
  EVP_MD_CTX* scratch_ = nullptr;
};

class TlsHmacHash : public TlsHash {
 public:
  // A copy of the kept context of the digest: keyed with the empty key, and
  // holding its own references to the MAC and the digest.
  explicit TlsHmacHash(const TlsHashRow& row) : TlsHash(row.hash_id, row.digest_size), row_(row) {
    const EVP_MAC_CTX* kept = TlsKeptHmacContext(row.digest_name);
    context_ = kept ? EVP_MAC_CTX_dup(kept) : nullptr;
    if (context_ == nullptr) {
      TlsClearCryptoErrors();
      RaiseError(ALERT_LEVEL_UNSPECIFIED, kept ? ALERT_OUT_OF_MEMORY : ALERT_INTERNAL_ERROR);
      return;
    }
    keyed_ = true;
  }
  ~TlsHmacHash() override { EVP_MAC_CTX_free(context_); }

  const uint8_t* SetHashKey(const uint8_t* key, size_t length) override {
    if (context_ == nullptr) return key ? key + length : key;
    Init(key ? key : EMPTY_KEY, key ? length : 0);
    return key ? key + length : key;
  }
  void ResetHash() override {
    if (context_ == nullptr) return;
    if (!keyed_) {
      Init(EMPTY_KEY, 0);
      return;
    }
    // No key: the library starts again with the one it holds.
    if (EVP_MAC_init(context_, nullptr, 0, nullptr) != 1) TlsCryptoCallFailed(*this);
  }
  const uint8_t* Update(const uint8_t* data, size_t length) override {
    if (data == nullptr || length == 0 || context_ == nullptr) return data ? data + length : data;
    if (EVP_MAC_update(context_, data, length) != 1) TlsCryptoCallFailed(*this);
    return data + length;
  }
  uint8_t* Final(uint8_t* out) override {
    if (context_ == nullptr) return out;
    TlsClearCryptoErrors();
    EVP_MAC_CTX* copy = EVP_MAC_CTX_dup(context_);
    if (copy) {
      size_t written = 0;
      EVP_MAC_final(copy, out, &written, DigestSize());
      EVP_MAC_CTX_free(copy);
    }
    TlsCheckCryptoErrors(*this);
    if (copy == nullptr && !IsPending()) RaiseStatus(STATUS_NO_MEMORY);
    return out + DigestSize();
  }
  uint8_t* FinalAndEnd(uint8_t* out) override {
    if (context_ == nullptr) return out;
    size_t written = 0;
    if (EVP_MAC_final(context_, out, &written, DigestSize()) != 1) TlsCryptoCallFailed(*this);
    return out + DigestSize();
  }
  Own<TlsHash> Clone() const override {
    Own<TlsHmacHash> copy = MakeOwn<TlsHmacHash>(row_);
    if (copy == nullptr || copy->context_ == nullptr) return nullptr;
    EVP_MAC_CTX_free(copy->context_);
    copy->context_ = EVP_MAC_CTX_dup(context_);
    copy->keyed_ = keyed_;
    if (copy->context_ == nullptr) {
      TlsClearCryptoErrors();
      return nullptr;
    }
    return copy;
  }
  bool HasNoError(ErrorFields* info) override {
    if (GetError(info)) return false;
    if (context_ == nullptr) {
      if (info) info->Set(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      return false;
    }
    return true;
  }

 private:
  // The digest came with the copied context; naming it again would fetch it.
  void Init(const uint8_t* key, size_t length) {
    TlsClearCryptoErrors();
    if (EVP_MAC_init(context_, key, length, nullptr) == 1) keyed_ = true;
    TlsCheckCryptoErrors(*this);
  }

  const TlsHashRow& row_;
  EVP_MAC_CTX* context_ = nullptr;
  bool keyed_ = false;
};

}  // namespace

const uint8_t* TlsHash::SetHashKey(const uint8_t* key, size_t) { return key; }

Own<TlsHash> TlsNullHash::Clone() const { return MakeOwn<TlsNullHash>(); }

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
    if (row->keyed) {
      hash = MakeOwn<TlsHmacHash>(*row);
    } else {
      hash = MakeOwn<TlsEvpHash>(*row);
    }
  }
  if (hash == nullptr) {
    *status = STATUS_NO_MEMORY;
    return nullptr;
  }
  hash->ResetHash();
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
    size_t step = count < sizeof(block) ? count : sizeof(block);
    hash.Update(block, step);
    count -= step;
  }
}

void TlsHashUpdateRecord(TlsHash& hash, const ByteArray& record) {
  hash.Update(record.Data(), record.Length());
}

namespace {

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

void TlsHashOnce(TlsHash& hash, const uint8_t* data, size_t length, ByteArrayRecord& out) {
  hash.ResetHash();
  hash.Update(data, length);
  TlsHashFinalInto(hash, out);
}

void TlsHashRecord(TlsHash& hash, const ByteArray& source, ByteArrayRecord& out) {
  TlsHashOnce(hash, source.Data(), source.Length(), out);
}

TlsDigest::~TlsDigest() { DropOwned(); }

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
