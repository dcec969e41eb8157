// Digest credentials for a server or a proxy: the element keeps what the
// last challenge offered (nonce, opaque, algorithm, quality of protection),
// its client nonce and count, and HA1, and writes a "Digest username=..."
// text for each request. A request keeps one exchange record per element
// kind with what it sent, so that the answer's "rspauth" can be checked
// and a "nextnonce" renews the nonce. MD5 and random bytes come through
// DigestCrypto, which the composition fills from the security layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/url/auth/auth_element.h"

class NameValueList;

inline constexpr size_t DIGEST_MD5_BYTES = 16;
inline constexpr size_t DIGEST_HEX_LENGTH = 2 * DIGEST_MD5_BYTES;
// Random bytes of a client nonce, and its base64 length.
inline constexpr size_t DIGEST_CNONCE_BYTES = 32;
inline constexpr size_t DIGEST_CNONCE_LENGTH = 44;

// One MD5 computation.
class DigestMd5 {
 public:
  virtual ~DigestMd5() = default;
  virtual void Update(const void* bytes, size_t length) = 0;
  // The digest of every byte fed; false when the library failed.
  virtual bool Finish(uint8_t out[DIGEST_MD5_BYTES]) = 0;
};

class DigestCrypto {
 public:
  virtual ~DigestCrypto() = default;
  // False when the crypto library cannot be made ready.
  virtual bool Ready() = 0;
  // Null when memory runs out.
  virtual Own<DigestMd5> NewMd5() = 0;
  virtual Status RandomBytes(uint8_t* buffer, size_t length) = 0;
};

// Null: Digest challenges are refused.
void SetDigestCrypto(DigestCrypto* crypto) noexcept;
DigestCrypto* CurrentDigestCrypto() noexcept;

// Method indexes of the request (the HTTP layer's numbering).
inline constexpr int DIGEST_METHOD_CONNECT = 3;
inline constexpr int DIGEST_METHOD_LAST = 8;
// The name hashed for a method index, empty past the last.
std::string_view DigestMethodName(int method) noexcept;

class DigestExchange;

// What the Digest text needs of the request it goes on.
class DigestRequest {
 public:
  virtual ~DigestRequest() = default;
  virtual int MethodIndex() const = 0;
  // The request opens a proxy tunnel.
  virtual bool OpensTunnel() const = 0;
  virtual std::string_view Path() const = 0;
  virtual std::string_view TargetHost() const = 0;
  virtual uint16_t TargetPort() const = 0;
  virtual DigestExchange* Exchange(bool proxy) = 0;
  // The request body without its own header block, read from the start.
  virtual void RewindBody() = 0;
  virtual size_t ReadBody(char* buffer, size_t room, bool* done) = 0;
};

inline constexpr int DIGEST_VERIFIED = 1;
inline constexpr int DIGEST_MISMATCH = 0;
inline constexpr int DIGEST_AFTER_BODY = 2;

// What one request sent with a Digest element, kept to check the answer.
class DigestExchange {
 public:
  DigestExchange() noexcept = default;
  DigestExchange(const DigestExchange&) = delete;
  DigestExchange& operator=(const DigestExchange&) = delete;
  ~DigestExchange() { Release(); }

  // Every text wiped and freed, the body digest dropped.
  void Release() noexcept;
  // Response body bytes for an "auth-int" check.
  void FeedBody(const void* bytes, size_t length) noexcept;
  bool HasBodyDigest() const noexcept { return body_ != nullptr; }
  uint32_t Count() const noexcept { return count_; }

  // Checks the parameters of an "Authentication-Info" (or the proxy's)
  // against what the request sent; null parameters (no such header) are
  // nothing to check. *result is DIGEST_VERIFIED, DIGEST_MISMATCH or
  // DIGEST_AFTER_BODY. The parameters then go to the element the request
  // recorded (null: none), whose status is answered.
  static Status VerifyAuthenticationInfo(int* result, const NameValueList* parameters, bool proxy,
                                         bool body_complete, DigestRequest& request,
                                         AuthElement* recorded);

 private:
  friend class DigestAuthElement;
  ByteString ha1_;
  ByteString nonce_;
  ByteString cnonce_;
  uint32_t count_ = 0;
  Own<DigestMd5> body_;
};

inline constexpr int DIGEST_ALGORITHM_NONE = 0;
inline constexpr int DIGEST_ALGORITHM_MD5 = 1;
inline constexpr int DIGEST_ALGORITHM_MD5_SESS = 2;

inline constexpr uint32_t DIGEST_QOP_OFFERED = 1;
inline constexpr uint32_t DIGEST_QOP_AUTH = 2;
inline constexpr uint32_t DIGEST_QOP_AUTH_INT = 4;

class DigestAuthElement final : public AuthCredentials {
 public:
  DigestAuthElement(uint32_t port, uint32_t flags, int url_type) noexcept
      : AuthCredentials(port, flags, url_type) {}
  ~DigestAuthElement() override;

  // Realm, user and password, then the challenge.
  Status SetCredentials(const NameValueList& challenge, std::string_view realm,
                        std::string_view user, std::string_view password);
  // STATUS_ERROR for an unusable challenge or no crypto library.
  Status ParseChallenge(const NameValueList& challenge);
  // A Digest text is made for a request only.
  Status MakeCredentialText(ByteString* out) const override;
  Status MakeRequestCredentialText(ByteString* out, DigestRequest* request) override;
  // The password stays the one the credentials were given with.
  Status SetPassword(std::string_view /*password*/) override { return STATUS_OK; }
  Status TakeAuthenticationInfo(const NameValueList& parameters) override;

  int State() const noexcept { return state_; }
  int Algorithm() const noexcept { return algorithm_; }
  uint32_t Protection() const noexcept { return protection_; }
  uint32_t NonceCount() const noexcept { return count_; }
  const char* Nonce() const noexcept { return nonce_.CStr(); }
  const char* Opaque() const noexcept { return opaque_.CStr(); }
  const char* ClientNonce() const noexcept { return cnonce_.CStr(); }
  // For tests and the MD5-sess renewal: a client nonce of the caller's.
  Status SetClientNonce(std::string_view cnonce);

 private:
  Status Fail() noexcept;
  Status NewClientNonce();
  Status ComputeHa1();

  ByteString password_;
  int state_ = 0;
  ByteString nonce_;
  uint32_t count_ = 0;
  ByteString cnonce_;
  ByteString opaque_;
  int algorithm_ = DIGEST_ALGORITHM_NONE;
  char ha1_[DIGEST_HEX_LENGTH + 1] = {};
  uint32_t protection_ = 0;
};
