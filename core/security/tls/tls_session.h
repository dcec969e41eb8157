// What one handshake agreed on and a later one may resume: the id, version,
// suite, master secret, chains and what the user was shown. Counted by the
// connection states that use it; a server keeps resumable ones in a list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/strings/uni_string.h"
#include "core/security/tls/tls_struct.h"
#include "core/security/tls/tls_suites.h"
#include "core/security/tls/tls_vector.h"
#include "core/url/resource/url_handle.h"

class TlsSession : public ListItem {
 public:
  // Session flags besides the suite's.
  static constexpr uint32_t FLAG_WEAK_KEY = 0x02;
  static constexpr uint32_t FLAG_REDUCED_KEY = 0x04;
  static constexpr uint32_t FLAG_USER_ACCEPTED = 0x10;
  static constexpr uint32_t FLAG_OCSP_REQUEST_FAILED = 0x20;
  static constexpr uint32_t FLAG_OCSP_RESPONSE_FAILED = 0x40;
  static constexpr int INITIAL_SECURITY_LEVEL = 10;

  TlsSession();
  // Leaves its list, lets go of its suite; the secret is wiped with it.
  ~TlsSession() override;

  ByteArrayRecord& SessionId() { return session_id_; }
  ProtocolVersion& Version() { return version_; }
  CipherSuiteId& SuiteId() { return suite_id_; }
  uint32_t CompressionMethod() const { return compression_method_; }
  void SetCompressionMethod(uint32_t method) { compression_method_ = method; }
  CertificateList& ServerChain() { return server_chain_; }
  CertificateList& ValidatedChain() { return validated_chain_; }
  CertificateList& ClientChain() { return client_chain_; }
  bool OcspRequested() const { return ocsp_requested_; }
  void SetOcspRequested(bool on) { ocsp_requested_ = on; }
  ByteArrayRecord& OcspRequest() { return ocsp_request_; }
  ByteArrayRecord& OcspResponse() { return ocsp_response_; }
  ByteArrayRecord& MasterSecret() { return master_secret_; }
  bool ClientCertRequested() const { return client_cert_requested_; }
  void SetClientCertRequested(bool on) { client_cert_requested_ = on; }
  bool Resumable() const { return resumable_; }
  void SetResumable(bool on) { resumable_ = on; }
  bool Complete() const { return complete_; }
  void SetComplete(bool on) { complete_ = on; }
  bool UserAccepted() const { return user_accepted_; }
  void SetUserAccepted(bool on) { user_accepted_ = on; }
  uint32_t RefCount() const { return ref_count_; }
  void SetRefCount(uint32_t count) { ref_count_ = count; }
  void AddRef() { ++ref_count_; }
  // Lowers the count; false when it was already 0.
  bool DropRef();
  TlsSuiteInfo* Suite() const { return suite_; }
  // Counted.
  void SetSuite(TlsSuiteInfo* suite);
  int SecurityLevel() const { return security_level_; }
  void SetSecurityLevel(int level) { security_level_ = level; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  int KeyBits() const { return key_bits_; }
  void SetKeyBits(int bits) { key_bits_ = bits; }
  UniString& OcspFailureText() { return ocsp_failure_text_; }
  UniString& Description() { return description_; }
  UniString& CertificateName() { return certificate_name_; }
  uint32_t VerificationFlags() const { return verification_flags_; }
  void SetVerificationFlags(uint32_t flags) { verification_flags_ = flags; }
  // The leaf's subject first, then each issuer.
  OwningPtrVector<UniString>& CertificateFields() { return certificate_fields_; }

  // The generated security-information page, kept in use while the session
  // lives; null when none was made.
  const UrlHandle* SecurityPage() const { return security_page_.get(); }
  // An empty handle drops the page. Out of memory keeps the old one.
  Status SetSecurityPage(const UrlHandle& url);

  // Deletes a session no connection uses; answers whether it did.
  static bool DeleteIfUnused(TlsSession* session);

 private:
  ByteArrayRecord session_id_{1, 32};
  ProtocolVersion version_;
  CipherSuiteId suite_id_;
  uint32_t compression_method_ = 0;
  CertificateList server_chain_;
  CertificateList validated_chain_;
  CertificateList client_chain_;
  bool ocsp_requested_ = false;
  ByteArrayRecord ocsp_request_;
  ByteArrayRecord ocsp_response_;
  ByteArrayRecord master_secret_{2};
  bool client_cert_requested_ = false;
  bool resumable_ = true;
  bool complete_ = false;
  bool user_accepted_ = false;
  uint32_t ref_count_ = 0;
  TlsSuiteInfo* suite_ = nullptr;
  int security_level_ = INITIAL_SECURITY_LEVEL;
  uint32_t flags_ = 0;
  int key_bits_ = 0;
  UniString ocsp_failure_text_;
  UniString description_;
  UniString certificate_name_;
  uint32_t verification_flags_ = 0;
  OwningPtrVector<UniString> certificate_fields_;
  Own<UrlHandle> security_page_;
  UrlPin security_page_pin_;
};
