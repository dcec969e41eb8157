// DigestCrypto straight over libcrypto and a request to make Digest texts
// for, for tests and fuzz targets.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <string>

#include "core/url/auth/digest_auth.h"

class LibcryptoMd5 final : public DigestMd5 {
 public:
  LibcryptoMd5() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_md5(), nullptr); }
  ~LibcryptoMd5() override { EVP_MD_CTX_free(context_); }
  void Update(const void* bytes, size_t length) override {
    EVP_DigestUpdate(context_, bytes, length);
  }
  // Writes the digest to out and answers true when libcrypto reports success and the length is
  // exactly DIGEST_MD5_BYTES.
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
    ++random_calls;
    return RAND_bytes(buffer, static_cast<int>(length)) == 1 ? STATUS_OK : STATUS_ERROR;
  }
  bool ready = true;
  int random_calls = 0;
};

// A request whose answers come straight from its public fields, which a test sets beforehand. The
// views it returns point into those strings, so changing a string invalidates a view taken
// earlier.
class DigestRequestDouble final : public DigestRequest {
 public:
  int MethodIndex() const override { return method; }
  bool OpensTunnel() const override { return tunnel; }
  std::string_view Path() const override { return path; }
  std::string_view TargetHost() const override { return host; }
  uint16_t TargetPort() const override { return port; }
  // Server and proxy each have their own exchange, so the state of one cannot disturb the other.
  // The pointer stays valid as long as this object.
  DigestExchange* Exchange(bool proxy) override { return proxy ? &proxy_exchange : &server_exchange; }
  void RewindBody() override {
    at = 0;
    ++rewinds;
  }
  // Hands out the body in pieces: "abcde" with room for 2 gives 2, 2 and 1 bytes, with done set on
  // the third call. An empty body gives 0 and done at once.
  size_t ReadBody(char* buffer, size_t room, bool* done) override {
    const size_t n = std::min(room, body.size() - at);
    body.copy(buffer, n, at);
    at += n;
    *done = at == body.size();
    return n;
  }

  int method = 0;
  bool tunnel = false;
  std::string path = "/";
  std::string host = "h.example";
  uint16_t port = 80;
  std::string body;
  // Read position, which must not exceed body.size(), or the subtraction in ReadBody would wrap
  // around.
  size_t at = 0;
  int rewinds = 0;
  DigestExchange server_exchange, proxy_exchange;
};
