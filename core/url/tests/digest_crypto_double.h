// DigestCrypto straight over libcrypto, for tests and fuzz targets.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/url/auth/digest_auth.h"

// Owns one libcrypto context from construction to destruction. The constructor already starts the
// MD5, so Update can follow at once, and Finish closes that one digest.
class LibcryptoMd5 final : public DigestMd5 {
 public:
  LibcryptoMd5() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_md5(), nullptr); }
  ~LibcryptoMd5() override { EVP_MD_CTX_free(context_); }
  void Update(const void* bytes, size_t length) override {
    EVP_DigestUpdate(context_, bytes, length);
  }
  bool Finish(uint8_t out[DIGEST_MD5_BYTES]) override {
    unsigned int size = 0;
    return EVP_DigestFinal_ex(context_, out, &size) == 1 && size == DIGEST_MD5_BYTES;
  }

 private:
  EVP_MD_CTX* context_;
};

class LibcryptoDigestCrypto final : public DigestCrypto {
 public:
  bool Ready() override { return ready; }
  Own<DigestMd5> NewMd5() override { return MakeOwn<LibcryptoMd5>(); }
  Status RandomBytes(uint8_t* buffer, size_t length) override {
    // Counted before the draw, so a failed request counts too.
    ++random_calls;
    return RAND_bytes(buffer, static_cast<int>(length)) == 1 ? STATUS_OK : STATUS_ERROR;
  }
  // Reported by Ready() as it stands; NewMd5 and RandomBytes do not consult it.
  bool ready = true;
  int random_calls = 0;
};
