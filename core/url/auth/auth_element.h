// Stored credentials for an HTTP server, an HTTP proxy or an FTP server:
// an element with a process-unique id, the credentials (realm, user,
// scheme flags), the Basic element that holds the ready "Basic ..." text,
// and a reference that stands for another element. Secrets are wiped
// before their memory goes and never leave the element but as the
// credential text a request carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/url/auth/url_auth_element.h"

class AuthElementRef;
class DigestRequest;
class NameValueList;

// Overwrites the text with zeros, then frees it.
void WipeText(ByteString* text) noexcept;

// Scheme flags of an element (URL_AUTH_PROXY is added for a proxy).
inline constexpr uint32_t AUTH_FLAG_RAW = 1;  // FTP: the credential text is the password
inline constexpr uint32_t AUTH_FLAG_BASIC = 8;
inline constexpr uint32_t AUTH_FLAG_DIGEST = 16;

// Longest text the Basic encoding works on; past it the credential text is empty.
inline constexpr size_t AUTH_SCRATCH_BYTES = 8192;

// Standard base64 with "=" padding and no line breaks, terminated; out must
// hold 4 * ceil(length / 3) + 1 characters. The characters written.
size_t Base64EncodeText(const uint8_t* bytes, size_t length, char* out) noexcept;
// "Basic " and the base64 of user ":" password; empty without a user or
// when the texts are too long. STATUS_NO_MEMORY.
Status MakeBasicAuthorization(ByteString* out, std::string_view user, std::string_view password);

class AuthElement : public UrlAuthElement {
 public:
  ~AuthElement() override = default;
  AuthElement(const AuthElement&) = delete;
  AuthElement& operator=(const AuthElement&) = delete;

  // Raised for every element made; the first is 1.
  uint32_t Id() const noexcept { return id_; }
  // 0 for credentials; for a reference, its target's answer or else the
  // target's id.
  virtual uint32_t GetReferencedId() const noexcept { return 0; }
  // The element itself, or a reference's target.
  virtual AuthElement* GetRealElement() noexcept { return this; }
  int GetUrlType() const override { return url_type_; }
  uint32_t GetPort() const override { return port_; }
  virtual const char* GetRealm() const = 0;
  // The text of the "Authorization" (or "Proxy-Authorization") header.
  virtual Status MakeCredentialText(ByteString* out) const = 0;
  // The text for one request: only Digest reads the request (null: none).
  virtual Status MakeRequestCredentialText(ByteString* out, DigestRequest* /*request*/) {
    return MakeCredentialText(out);
  }
  virtual Status SetPassword(std::string_view password) = 0;
  // The parameters of a response's "Authentication-Info"; only Digest
  // takes anything from them.
  virtual Status TakeAuthenticationInfo(const NameValueList& /*parameters*/) { return STATUS_OK; }
  virtual void UnlinkRef(AuthElementRef* /*ref*/) noexcept {}
  // -1 (STATUS_ERROR) for anything but credentials.
  virtual Status LinkRef(AuthElementRef* /*ref*/) { return STATUS_ERROR; }
  virtual void SetFlags(uint32_t /*flags*/) noexcept {}

 protected:
  AuthElement(uint32_t port, int url_type) noexcept;
  // A reference's link hands its id on to the target.
  void TakeId(uint32_t id) noexcept { id_ = id; }

 private:
  uint32_t id_;
  uint32_t port_;
  int url_type_;
};

// What a credentials element keeps of each reference standing for it.
class AuthElementLink : public ListItem {
 public:
  explicit AuthElementLink(AuthElementRef* ref) noexcept : ref_(ref) {}
  // Deletes the reference unless it is going already.
  ~AuthElementLink() override;
  AuthElementRef* Ref() const noexcept { return ref_; }
  void Forget() noexcept { ref_ = nullptr; }

 private:
  AuthElementRef* ref_;
};

class AuthCredentials : public AuthElement {
 public:
  // Deletes every reference standing for it.
  ~AuthCredentials() override;
  const char* GetRealm() const override { return realm_.CStr() ? realm_.CStr() : ""; }
  const char* GetUserName() const override { return user_.CStr() ? user_.CStr() : ""; }
  uint32_t GetFlags() const override { return flags_; }
  void SetFlags(uint32_t flags) noexcept override { flags_ = flags & 0xFF; }
  Status LinkRef(AuthElementRef* ref) override;
  void UnlinkRef(AuthElementRef* ref) noexcept override;
  int32_t RefCount() const noexcept { return links_.Count(); }

 protected:
  AuthCredentials(uint32_t port, uint32_t flags, int url_type) noexcept
      : AuthElement(port, url_type), flags_(flags & 0xFF) {}
  Status SetNames(std::string_view realm, std::string_view user);

 private:
  ListHead links_;
  uint32_t flags_;
  ByteString realm_;
  ByteString user_;
};

class BasicAuthElement final : public AuthCredentials {
 public:
  BasicAuthElement(uint32_t port, uint32_t flags, int url_type) noexcept : AuthCredentials(port, flags, url_type) {}
  ~BasicAuthElement() override { WipeText(&credential_); }
  Status SetCredentials(std::string_view realm, std::string_view user, std::string_view password);
  Status SetPassword(std::string_view password) override;
  Status MakeCredentialText(ByteString* out) const override;

 private:
  ByteString credential_;
};

// Stands for a credentials element, forwarding every question to it; one
// that could not register with its target has none and answers empty.
class AuthElementRef final : public AuthElement {
 public:
  AuthElementRef(AuthElement* target, uint32_t port, int url_type) noexcept;
  ~AuthElementRef() override;
  uint32_t GetReferencedId() const noexcept override;
  AuthElement* GetRealElement() noexcept override { return target_ ? target_ : this; }
  const char* GetRealm() const override { return target_ ? target_->GetRealm() : ""; }
  const char* GetUserName() const override { return target_ ? target_->GetUserName() : ""; }
  uint32_t GetFlags() const override { return target_ ? target_->GetFlags() : 0; }
  Status MakeCredentialText(ByteString* out) const override;
  Status MakeRequestCredentialText(ByteString* out, DigestRequest* request) override;
  Status SetPassword(std::string_view password) override;
  Status TakeAuthenticationInfo(const NameValueList& parameters) override;
  AuthElement* Target() const noexcept { return target_; }

 private:
  friend class AuthCredentials;
  friend class AuthElementLink;
  AuthElement* target_ = nullptr;
  AuthElementLink* link_ = nullptr;
};
