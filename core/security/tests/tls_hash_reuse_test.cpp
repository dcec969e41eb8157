// Digests and HMACs over many key and message lengths against the crypto
// library's one-shot functions, with one object used again and again as
// the key derivation and the record MAC use it.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "core/security/crypto/tls_hash.h"

namespace {

struct Row {
  int id;
  const char* digest;
  bool keyed;
};

constexpr Row ROWS[] = {
    {TlsHash::MD5, "MD5", false},           {TlsHash::SHA1, "SHA1", false},
    {TlsHash::SHA256, "SHA256", false},     {TlsHash::HMAC_MD5, "MD5", true},
    {TlsHash::HMAC_SHA1, "SHA1", true},     {TlsHash::HMAC_SHA256, "SHA256", true},
};

std::vector<uint8_t> Bytes(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(seed + i * 31);
  return bytes;
}

std::vector<uint8_t> Expected(const Row& row, const std::vector<uint8_t>& key,
                              const std::vector<uint8_t>& data) {
  EVP_MD* md = EVP_MD_fetch(nullptr, row.digest, nullptr);
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (row.keyed) {
    // The library refuses a null key even when it is empty.
    static const uint8_t NO_KEY = 0;
    const uint8_t* key_bytes = key.empty() ? &NO_KEY : key.data();
    HMAC(md, key_bytes, int(key.size()), data.data(), data.size(), out.data(), &size);
  } else {
    EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr);
  }
  EVP_MD_free(md);
  out.resize(size);
  return out;
}

std::vector<uint8_t> Ended(TlsHash& hash) {
  std::vector<uint8_t> out(hash.DigestSize());
  hash.FinalAndEnd(out.data());
  return out;
}

// Key lengths about the 64-byte block (a longer key is hashed first) and
// message lengths about the padding's boundaries.
TEST(TlsHashReuseTest, OneObjectGivesEachValueAgainAfterResetAndClone) {
  const size_t key_lengths[] = {0, 1, 20, 63, 64, 65, 200};
  const size_t data_lengths[] = {0, 1, 55, 56, 63, 64, 65, 119, 1000};
  for (const Row& row : ROWS) {
    Status status;
    Own<TlsHash> hash = TlsCreateHash(row.id, &status);
    ASSERT_NE(hash, nullptr);
    for (size_t key_length : row.keyed ? std::vector<size_t>(std::begin(key_lengths), std::end(key_lengths))
                                       : std::vector<size_t>{0}) {
      const std::vector<uint8_t> key = Bytes(key_length, 7);
      hash->SetHashKey(key.data(), key.size());
      for (size_t data_length : data_lengths) {
        const std::vector<uint8_t> data = Bytes(data_length, uint8_t(data_length));
        const std::vector<uint8_t> expected = Expected(row, key, data);
        for (int pass = 0; pass < 2; ++pass) {
          hash->ResetHash();
          hash->Update(data.data(), data.size() / 3);
          Own<TlsHash> clone = hash->Clone();
          ASSERT_NE(clone, nullptr);
          hash->Update(data.data() + data.size() / 3, data.size() - data.size() / 3);
          clone->Update(data.data() + data.size() / 3, data.size() - data.size() / 3);
          EXPECT_EQ(Ended(*hash), expected) << row.id << " key " << key_length << " data " << data_length;
          EXPECT_EQ(Ended(*clone), expected) << row.id << " clone, key " << key_length;
        }
      }
    }
    EXPECT_FALSE(hash->IsPending()) << row.id;
  }
}

// An HMAC never keyed takes the empty key, also in a clone made before its
// first use and after a FinalAndEnd.
TEST(TlsHashReuseTest, AnUnkeyedHmacAndItsCloneUseTheEmptyKey) {
  for (const Row& row : ROWS) {
    if (!row.keyed) continue;
    Status status;
    Own<TlsHash> hash = TlsCreateHash(row.id, &status);
    ASSERT_NE(hash, nullptr);
    Own<TlsHash> clone = hash->Clone();
    ASSERT_NE(clone, nullptr);
    const std::vector<uint8_t> data = Bytes(30, 3);
    const std::vector<uint8_t> expected = Expected(row, {}, data);
    for (TlsHash* each : {hash.get(), clone.get()}) {
      for (int pass = 0; pass < 2; ++pass) {
        each->ResetHash();
        each->Update(data.data(), data.size());
        EXPECT_EQ(Ended(*each), expected) << row.id << " pass " << pass;
      }
    }
  }
}

}  // namespace
