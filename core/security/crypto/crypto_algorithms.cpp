#include "core/security/crypto/crypto_algorithms.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

enum class Kind { DIGEST, CIPHER, MAC, HMAC_CONTEXT };

struct Kept {
  Kind kind;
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
    case Kind::MAC: EVP_MAC_free(static_cast<EVP_MAC*>(entry.algorithm)); break;
    case Kind::HMAC_CONTEXT: EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX*>(entry.algorithm)); break;
  }
}

// The empty HMAC key: a context is copyable only once keyed.
const uint8_t EMPTY_KEY[1] = {0};

void* Make(Kind kind, const char* name) {
  switch (kind) {
    case Kind::DIGEST: return EVP_MD_fetch(nullptr, name, nullptr);
    case Kind::CIPHER: return EVP_CIPHER_fetch(nullptr, name, nullptr);
    case Kind::MAC: return EVP_MAC_fetch(nullptr, name, nullptr);
    case Kind::HMAC_CONTEXT: break;
  }
  EVP_MAC* hmac = TlsKeptMac(OSSL_MAC_NAME_HMAC);
  EVP_MAC_CTX* context = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(name), 0),
      OSSL_PARAM_construct_end()};
  if (context && EVP_MAC_init(context, EMPTY_KEY, 0, params) != 1) {
    EVP_MAC_CTX_free(context);
    context = nullptr;
  }
  return context;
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
  // Fetched outside the lock: the context kind fetches its MAC through here.
  // A name the library lacks leaves no error behind.
  ERR_set_mark();
  void* made = Make(kind, name);
  ERR_pop_to_mark();
  if (made == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(store.lock);
  for (int i = 0; i < store.count; ++i) {
    const Kept& entry = store.kept[i];
    if (entry.kind == kind && std::strcmp(entry.name, name) == 0) {
      // Another thread kept it first.
      Free({kind, name, made});
      return entry.algorithm;
    }
  }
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

EVP_MAC* TlsKeptMac(const char* name) { return static_cast<EVP_MAC*>(Find(Kind::MAC, name)); }

const EVP_MAC_CTX* TlsKeptHmacContext(const char* digest_name) {
  return static_cast<const EVP_MAC_CTX*>(Find(Kind::HMAC_CONTEXT, digest_name));
}

void TlsFreeCryptoAlgorithms() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> hold(store.lock);
  // Contexts first: they hold references to the MAC and digests.
  for (int i = 0; i < store.count; ++i) {
    if (store.kept[i].kind == Kind::HMAC_CONTEXT) Free(store.kept[i]);
  }
  for (int i = 0; i < store.count; ++i) {
    if (store.kept[i].kind != Kind::HMAC_CONTEXT) Free(store.kept[i]);
  }
  store.count = 0;
}
