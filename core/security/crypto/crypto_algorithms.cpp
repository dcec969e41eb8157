/*
 * Looks up digests and ciphers in one process-wide table and, on a miss, fetches them from the
 * crypto library and adds the result. Both lookup functions go through one search that tells
 * digests from ciphers by a kind tag, since the stored pointer is untyped. One mutex guards the
 * table, which owns a reference for each entry until the freeing function drops them.
 */
#include "core/security/crypto/crypto_algorithms.h"

#include <cstring>
#include <mutex>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

enum class Kind { DIGEST, CIPHER };

struct Kept {
  Kind kind;
  // Only the pointer is kept, so the string must outlive the entry; a string literal does.
  const char* name;
  void* algorithm;
};

// The security code uses a handful of names; more would be a fault.
constexpr int MAX_KEPT = 24;

struct Store {
  std::mutex lock;
  Kept kept[MAX_KEPT];
  int count = 0;
};

Store& TheStore() {
  static Store store;
  return store;
}

void Free(const Kept& entry) {
  switch (entry.kind) {
    case Kind::DIGEST: EVP_MD_free(static_cast<EVP_MD*>(entry.algorithm)); break;
    case Kind::CIPHER: EVP_CIPHER_free(static_cast<EVP_CIPHER*>(entry.algorithm)); break;
  }
}

void* Make(Kind kind, const char* name) {
  switch (kind) {
    case Kind::DIGEST: return EVP_MD_fetch(nullptr, name, nullptr);
    case Kind::CIPHER: return EVP_CIPHER_fetch(nullptr, name, nullptr);
  }
  return nullptr;
}

void* Find(Kind kind, const char* name) {
  Store& store = TheStore();
  {
    std::lock_guard<std::mutex> hold(store.lock);
    for (int i = 0; i < store.count; ++i) {
      const Kept& entry = store.kept[i];
      if (entry.kind == kind && std::strcmp(entry.name, name) == 0) return entry.algorithm;
    }
  }
  // Fetched outside the lock. A name the library lacks leaves no error behind.
  ERR_set_mark();
  void* made = Make(kind, name);
  ERR_pop_to_mark();
  if (made == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(store.lock);
  // Searched again because the lock was not held during the fetch: two threads can both miss the
  // same name, and without this pass it would take two slots.
  for (int i = 0; i < store.count; ++i) {
    const Kept& entry = store.kept[i];
    if (entry.kind == kind && std::strcmp(entry.name, name) == 0) {
      // Another thread kept it first.
      Free({kind, name, made});
      return entry.algorithm;
    }
  }
  // With 24 entries kept, a 25th pair of kind and name gets null, just as a name the library lacks
  // does.
  if (store.count == MAX_KEPT) {
    Free({kind, name, made});
    return nullptr;
  }
  store.kept[store.count++] = {kind, name, made};
  return made;
}

}  // namespace

EVP_MD* TlsKeptDigest(const char* name) { return static_cast<EVP_MD*>(Find(Kind::DIGEST, name)); }

EVP_CIPHER* TlsKeptCipher(const char* name) {
  return static_cast<EVP_CIPHER*>(Find(Kind::CIPHER, name));
}

void TlsFreeCryptoAlgorithms() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> hold(store.lock);
  for (int i = 0; i < store.count; ++i) Free(store.kept[i]);
  store.count = 0;
}
