/*
 * Creates ciphers by id and runs them through one crypto library context each. The factory finds
 * the library name in a table, gets the kept algorithm and builds an object around it; errors met
 * while building become the returned status. A user sets direction, key and IV, begins, feeds data
 * in any number of calls and finishes; decryption takes the same path with the direction reversed.
 * Failures after creation are recorded on the cipher object, so callers must look there and not
 * only at the output length.
 */
#include "core/security/crypto/tls_cipher.h"

#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/security/crypto/crypto_algorithms.h"
#include "core/security/crypto/crypto_errors.h"
#include "core/security/crypto/tls_hash.h"

namespace {

struct CipherRow {
  int cipher_id;
  const char* name;  // the library's name of the cipher
};

const CipherRow CIPHER_TABLE[] = {
    {TlsCipher::RC4_128, "RC4"},
    {TlsCipher::AES_128_CBC, "AES-128-CBC"},
    {TlsCipher::AES_256_CBC, "AES-256-CBC"},
    {TlsCipher::TRIPLE_DES_CBC, "DES-EDE3-CBC"},
};

const CipherRow* CipherLookup(int cipher_id) {
  for (const CipherRow& row : CIPHER_TABLE) {
    if (row.cipher_id == cipher_id) return &row;
  }
  return nullptr;
}

// A size of 1 stands for a stream: the constructor derives the block cipher flag from it, and
// Encrypt then asks for no spare room. RC4 gives 1, AES in CBC mode 16. It is never 0, which keeps
// the remainders taken in Encrypt defined.
size_t BlockSizeOf(const EVP_CIPHER* cipher) {
  if (cipher == nullptr) return 1;
  if (EVP_CIPHER_get_mode(cipher) == EVP_CIPH_CFB_MODE) return 1;
  int size = EVP_CIPHER_get_block_size(cipher);
  return size > 0 ? size_t(size) : 1;
}

class TlsEvpCipher : public TlsCipher {
 public:
  // Takes a reference of its own: the kept one may be let go while this lives.
  TlsEvpCipher(int cipher_id, EVP_CIPHER* cipher)
      : TlsCipher(cipher_id, BlockSizeOf(cipher) > 1, BlockSizeOf(cipher),
                  cipher ? size_t(EVP_CIPHER_get_key_length(cipher)) : 0,
                  cipher ? size_t(EVP_CIPHER_get_iv_length(cipher)) : 0),
        cipher_(cipher && EVP_CIPHER_up_ref(cipher) == 1 ? cipher : nullptr) {
    // A null cipher leaves the context null as well. The other methods test for that, so the
    // object can still be used and destroyed, with its error pending.
    context_ = cipher_ ? EVP_CIPHER_CTX_new() : nullptr;
    if (context_ == nullptr) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      return;
    }
    TlsClearCryptoErrors();
    // Binds the algorithm without key or IV, which arrive later in separate calls. Encryption is
    // the direction until SetDirection changes it.
    EVP_CipherInit_ex(context_, cipher_, nullptr, nullptr, nullptr, 1);
    TlsCheckCryptoErrors(*this);
  }
  // The library wipes the context and its key schedule when it frees it.
  ~TlsEvpCipher() override {
    EVP_CIPHER_CTX_free(context_);
    EVP_CIPHER_free(cipher_);
  }

  void BeginEncrypt() override {
    // The padding mode reaches the library only here, so a mode set after this call has no effect
    // until the next begin.
    if (context_) EVP_CIPHER_CTX_set_padding(context_, GetPaddingMode() != CALLER_PADS);
  }

  uint8_t* Encrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                   size_t capacity) override {
    *out_length = 0;
    if (in == nullptr || out == nullptr || in_length == 0 || capacity == 0 || context_ == nullptr) {
      return out;
    }
    // The library may hold back or release a block's worth; never let it
    // write past the caller's buffer.
    size_t slack = BlockSize() > 1 ? BlockSize() : 0;
    // Only when the caller pads, this input is whole blocks and no partial block is waiting can
    // output be no longer than input. With AES, 32 bytes then need a capacity of 32; 20 bytes need
    // 36, and after those 20 even a 32-byte call needs 48.
    bool whole_blocks = GetPaddingMode() == CALLER_PADS && in_length % BlockSize() == 0 && !uneven_;
    size_t needed = whole_blocks ? in_length : in_length + slack;
    if (capacity < needed || in_length > size_t(INT32_MAX)) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      return out;
    }
    // Stays set until FinishEncrypt, even if later calls happen to complete the block, so the
    // larger capacity is asked for throughout.
    if (in_length % BlockSize() != 0) uneven_ = true;
    int produced = 0;
    if (EVP_CipherUpdate(context_, out, &produced, in, int(in_length)) != 1) {
      TlsCryptoCallFailed(*this);
    } else if (produced > 0) {
      *out_length = size_t(produced);
    }
    return out + *out_length;
  }

  uint8_t* FinishEncrypt(uint8_t* out, size_t* out_length) override {
    *out_length = 0;
    if (context_ == nullptr) return out;
    int produced = 0;
    // When the caller pads, there must be no partial block left: the library then refuses to
    // finish and the failure is recorded. With library padding, encryption writes the last padded
    // block here.
    if (EVP_CipherFinal_ex(context_, out, &produced) != 1) {
      TlsCryptoCallFailed(*this);
    } else if (produced > 0) {
      *out_length = size_t(produced);
    }
    uneven_ = false;
    return out + *out_length;
  }

  // Null key and IV leave those already in the context unchanged.
  void SetDirection(bool decrypt) override { Init(nullptr, nullptr, decrypt ? 0 : 1); }

  const uint8_t* SetKey(const uint8_t* key) override {
    if (key == nullptr) return key;
    Init(key, nullptr, -1);
    // For AES-128-CBC the key is read at offset 0 and the answer is offset 16; SetIv reads 16
    // bytes from there and answers offset 32. The pointer moves on even when the library refused
    // the key, so the error must be checked on the object.
    return key + KeyLength();
  }

  const uint8_t* SetIv(const uint8_t* iv) override {
    if (iv == nullptr) return iv;
    // RC4 has no IV here, so nothing is set and the same pointer comes back.
    if (IvLength() > 0) Init(nullptr, iv, -1);
    return iv + IvLength();
  }

  void DeriveKeyFromPassword(int hash_id, const ByteArray& password, const ByteArray& salt,
                             int count) override {
    // The library takes exactly eight salt bytes.
    if (salt.Length() != 0 && salt.Length() < 8) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      return;
    }
    const EVP_MD* digest = TlsHashDigest(hash_id);
    uint8_t key[EVP_MAX_KEY_LENGTH];
    uint8_t iv[EVP_MAX_IV_LENGTH];
    TlsClearCryptoErrors();
    // A missing digest or cipher counts as a failed derivation. An empty salt is passed as null,
    // which the library takes as no salt.
    int made = digest && cipher_
                   ? EVP_BytesToKey(cipher_, digest, salt.Length() ? salt.Data() : nullptr,
                                    password.Data(), int(password.Length()), count, key, iv)
                   : 0;
    if (made > 0) {
      // The -1 keeps the direction, so SetDirection may be called before the derivation.
      Init(key, iv, -1);
    } else if (!IsPending()) {
      TlsCheckCryptoErrors(*this);
      // The queue may hold nothing, or only codes that are passed over; the failure is recorded
      // all the same.
      if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    }
    // Runs after success and failure alike, so no copy of the derived key stays on the stack.
    OPENSSL_cleanse(key, sizeof(key));
    OPENSSL_cleanse(iv, sizeof(iv));
  }

 private:
  // Passing no cipher keeps the bound one. The outcome is read from the error queue, which is why
  // it is emptied first: an old code would be blamed on this call.
  void Init(const uint8_t* key, const uint8_t* iv, int encrypt) {
    if (context_ == nullptr) return;
    TlsClearCryptoErrors();
    EVP_CipherInit_ex(context_, nullptr, nullptr, key, iv, encrypt);
    TlsCheckCryptoErrors(*this);
  }

  EVP_CIPHER* cipher_;
  EVP_CIPHER_CTX* context_ = nullptr;
  // An update that left a partial block in the library.
  bool uneven_ = false;
};

}  // namespace

uint8_t* TlsNullCipher::Encrypt(const uint8_t* in, size_t in_length, uint8_t* out,
                                size_t* out_length, size_t capacity) {
  *out_length = 0;
  if (in == nullptr || out == nullptr || in_length == 0) return out;
  // Never past the caller's buffer.
  if (capacity < in_length) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return out;
  }
  // Input and output may be the same buffer or overlap, which memmove allows and memcpy would not.
  if (in != out) std::memmove(out, in, in_length);
  *out_length = in_length;
  return out + in_length;
}

uint8_t* TlsNullCipher::FinishEncrypt(uint8_t* out, size_t* out_length) {
  *out_length = 0;
  return out;
}

const EVP_CIPHER* TlsCipherDescription(int cipher_id) {
  const CipherRow* row = CipherLookup(cipher_id);
  return row ? TlsKeptCipher(row->name) : nullptr;
}

// A null answer comes with a status that is not the initial STATUS_OK in the unknown id and out of
// memory cases, and with the object's own mapped error otherwise.
Own<TlsCipher> TlsCreateCipher(int cipher_id, Status* status) {
  *status = STATUS_OK;
  if (cipher_id == TlsCipher::NULL_CIPHER) {
    Own<TlsCipher> cipher = MakeOwn<TlsNullCipher>();
    if (cipher == nullptr) *status = STATUS_NO_MEMORY;
    return cipher;
  }
  const CipherRow* row = CipherLookup(cipher_id);
  if (row == nullptr) {
    *status = STATUS_OUT_OF_RANGE;
    return nullptr;
  }
  // A cipher the loaded providers lack fails in the new object.
  Own<TlsCipher> cipher = MakeOwn<TlsEvpCipher>(cipher_id, TlsKeptCipher(row->name));
  if (cipher == nullptr) {
    *status = STATUS_NO_MEMORY;
    return nullptr;
  }
  // The constructor cannot return a failure, so it leaves one pending. The half-built object is
  // destroyed here and callers get only its status.
  if (cipher->IsPending()) {
    *status = cipher->ToStatus();
    return nullptr;
  }
  return cipher;
}
