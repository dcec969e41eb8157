// One certificate of a certificate store: its title, subject name and DER
// certificate, the key type, and what its store keeps beside it (authority
// flags, the personal key material, a trusted site's host, port and
// expiry). It sits in its store's list; an edit copy marks it changed,
// added or deleted instead of acting at once. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class TlsCertChain;
class UrlHost;

// Store types; type 2 has no list.
inline constexpr int CERT_STORE_AUTHORITIES = 0;
inline constexpr int CERT_STORE_PERSONAL = 1;
inline constexpr int CERT_STORE_INTERMEDIATE = 3;
inline constexpr int CERT_STORE_TRUSTED_SITES = 4;
inline constexpr int CERT_STORE_UNTRUSTED = 5;
// StoreForFlag's answer for a bit that selects no store.
inline constexpr int CERT_STORE_NONE = 6;

class CertStoreEntry : public ErrorStatus, public ListItem {
 public:
  static constexpr int STATE_UNCHANGED = 0;
  static constexpr int STATE_CHANGED = 1;
  static constexpr int STATE_ADDED = 2;
  static constexpr int STATE_DELETED = 3;
  static constexpr int TYPE_RSA_SIGN = 1;

  CertStoreEntry();
  // Lets go of the trusted site's host and the parsed certificate.
  ~CertStoreEntry() override;

  UniString& Title() { return title_; }
  const UniString& Title() const { return title_; }
  ByteArrayRecord& SubjectName() { return subject_; }
  const ByteArrayRecord& SubjectName() const { return subject_; }
  ByteArrayRecord& Certificate() { return certificate_; }
  const ByteArrayRecord& Certificate() const { return certificate_; }
  // Personal entries: the protected private key (tags 64 and 65) and the
  // identifier of the key pair (tag 66).
  ByteArrayRecord& KeyMaterial(int index) { return key_[index]; }
  const ByteArrayRecord& KeyMaterial(int index) const { return key_[index]; }
  const ByteArrayRecord& KeyId() const { return key_[2]; }

  int32_t client_certificate_type = TYPE_RSA_SIGN;
  bool warn = false;
  bool deny = false;
  bool builtin = false;
  // Trusted sites: seconds since 1970, 0 for none.
  int64_t expiry = 0;
  int32_t port = 0;
  int state = STATE_UNCHANGED;

  // Everything but the parsed certificate and the state.
  Status CopyFrom(const CertStoreEntry& other);

  UrlHost* Host() const { return host_; }
  // Takes one reference of the host (null lets go).
  void SetHost(UrlHost* host);

  // The certificate parsed on first use and kept; null for an entry without
  // certificate bytes, or with (511, 336) or the chain's own error in status
  // when it cannot be made or parsed.
  TlsCertChain* GetCertificate(ErrorStatus& status);

 private:
  UniString title_;
  ByteArrayRecord subject_{4, 65535};
  ByteArrayRecord certificate_;
  ByteArrayRecord key_[3];
  UrlHost* host_ = nullptr;
  Own<TlsCertChain> parsed_;
};
