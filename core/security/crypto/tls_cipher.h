// Bulk ciphers for the record layer and for password-protected blobs: the
// null cipher passes data through; the others drive a crypto library
// cipher context chosen by the suite's cipher id.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openssl/types.h>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array.h"
#include "core/base/records/error_status.h"

class TlsCipher : public ErrorStatus {
 public:
  static constexpr int NULL_CIPHER = 0;
  static constexpr int RC4_128 = 1;
  static constexpr int TRIPLE_DES_CBC = 5;
  static constexpr int AES_128_CBC = 10;
  static constexpr int AES_256_CBC = 11;
  // The caller pads; any other mode has the library add and strip padding.
  static constexpr uint32_t CALLER_PADS = 3;
  static constexpr size_t MAX_BLOCK = 16;

  void SetPaddingMode(uint32_t mode) { padding_mode_ = mode; }
  uint32_t GetPaddingMode() const { return padding_mode_; }
  int CipherId() const { return cipher_id_; }
  // Blocks of more than one byte, not a stream nor CFB.
  bool IsBlockCipher() const { return block_cipher_; }
  size_t BlockSize() const { return block_size_; }
  // Bytes out per input block; the same for the symmetric ciphers.
  virtual size_t OutputBlockSize() const { return block_size_; }
  size_t KeyLength() const { return key_length_; }
  size_t IvLength() const { return iv_length_; }

  virtual void BeginEncrypt() = 0;
  // Writes at most capacity bytes; *out_length tells how many. Answers
  // out + *out_length.
  virtual uint8_t* Encrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                           size_t capacity) = 0;
  // out holds at least a block.
  virtual uint8_t* FinishEncrypt(uint8_t* out, size_t* out_length) = 0;
  // A symmetric cipher decrypts through the same calls, by its direction.
  virtual void BeginDecrypt() { BeginEncrypt(); }
  virtual uint8_t* Decrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                           size_t capacity) {
    return Encrypt(in, in_length, out, out_length, capacity);
  }
  virtual uint8_t* FinishDecrypt(uint8_t* out, size_t* out_length) {
    return FinishEncrypt(out, out_length);
  }
  virtual void SetDirection(bool decrypt) = 0;
  // Answer the pointer past what they took, so key and IV can be taken one
  // after the other from a key block.
  virtual const uint8_t* SetKey(const uint8_t* key) = 0;
  virtual const uint8_t* SetIv(const uint8_t* iv) = 0;
  // Key and IV from a password and an 8-byte salt (or none) by the
  // library's classic derivation, to read blobs stored that way.
  virtual void DeriveKeyFromPassword(int hash_id, const ByteArray& password, const ByteArray& salt,
                                     int count) = 0;

 protected:
  TlsCipher(int cipher_id, bool block_cipher, size_t block_size, size_t key_length, size_t iv_length)
      : cipher_id_(cipher_id),
        block_cipher_(block_cipher),
        block_size_(uint16_t(block_size)),
        key_length_(uint16_t(key_length)),
        iv_length_(uint16_t(iv_length)) {}

  void SetCipherId(int cipher_id) { cipher_id_ = cipher_id; }

 private:
  uint32_t padding_mode_ = CALLER_PADS;
  int cipher_id_;
  bool block_cipher_;
  uint16_t block_size_;
  uint16_t key_length_;
  uint16_t iv_length_;
};

class TlsNullCipher : public TlsCipher {
 public:
  TlsNullCipher() : TlsCipher(NULL_CIPHER, false, 1, 0, 0) {}
  void BeginEncrypt() override {}
  uint8_t* Encrypt(const uint8_t* in, size_t in_length, uint8_t* out, size_t* out_length,
                   size_t capacity) override;
  uint8_t* FinishEncrypt(uint8_t* out, size_t* out_length) override;
  void SetDirection(bool) override {}
  const uint8_t* SetKey(const uint8_t* key) override { return key; }
  const uint8_t* SetIv(const uint8_t* iv) override { return iv; }
  void DeriveKeyFromPassword(int, const ByteArray&, const ByteArray&, int) override {}
};

// The library cipher of a cipher id (not to be freed), or null.
const EVP_CIPHER* TlsCipherDescription(int cipher_id);
// A new cipher for the id: STATUS_OUT_OF_RANGE for an id without a cipher,
// STATUS_NO_MEMORY, or the mapped status of the new object's error.
Own<TlsCipher> TlsCreateCipher(int cipher_id, Status* status);
