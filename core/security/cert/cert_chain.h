// The certificates a server presents, verified by the crypto library's
// verifier against the security settings' stores only: the verifier never
// reads certificate files, it finds issuers through TlsFindIssuer. Each
// certificate's entry records what went wrong with it, for the warnings.
#pragma once

#include <openssl/ocsp.h>
#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/strings/uni_string.h"
#include "core/security/tls/tls_messages.h"

class CertHostNames;
class UrlHandle;
class TlsPublicKey;
class PortLocale;

// Verification purposes asked of TlsCertChain::Verify.
inline constexpr int TLS_VERIFY_SSL_CLIENT = 1;
inline constexpr int TLS_VERIFY_SSL_SERVER = 2;
inline constexpr int TLS_VERIFY_CODE_SIGNING = 3;
inline constexpr int TLS_VERIFY_ANY = 7;

// Problem flags of CertProblemEntry.
inline constexpr uint32_t CERT_PROBLEM_EXPIRED = 0x4;
inline constexpr uint32_t CERT_PROBLEM_NOT_YET_VALID = 0xC;
inline constexpr uint32_t CERT_PROBLEM_ISSUER_UNKNOWN = 0x10;
inline constexpr uint32_t CERT_PROBLEM_REJECTED = 0x800;
inline constexpr uint32_t CERT_PROBLEM_INVALID_AUTHORITY = 0x1000;
inline constexpr uint32_t CERT_PROBLEM_IGNORED = 0x400000;
inline constexpr uint32_t CERT_PROBLEM_FLAG_A = 0x800000;
inline constexpr uint32_t CERT_PROBLEM_FLAG_B = 0x1000000;

struct TlsChainEntry {
  TlsChainEntry() = default;
  ~TlsChainEntry();
  TlsChainEntry(const TlsChainEntry&) = delete;
  TlsChainEntry& operator=(const TlsChainEntry&) = delete;

  X509* certificate = nullptr;
  bool visited = false;
  bool issuer_unknown = false;
  bool rejected = false;
  bool date_problem = false;
  bool not_yet_valid = false;
  bool flag_a = false;  // reported as CERT_PROBLEM_FLAG_A
  bool flag_b = false;  // reported as CERT_PROBLEM_FLAG_B
  bool invalid_authority = false;
  UniString issuer_name;
  UniString subject_name;
  UniString valid_until;
  UniString valid_from;
};

struct CertProblemEntry {
  uint32_t flags = CERT_PROBLEM_IGNORED;
  UniString issuer_name;
  UniString subject_name;
  UniString valid_until;
  UniString valid_from;
};

using TlsTextList = OwningPtrVector<UniString>;

class TlsCertChain : public ErrorStatus {
 public:
  // Issuers the verifier may add beyond the received certificates.
  static constexpr uint32_t EXTRA_ENTRIES = 10;

  // (511, 336) when the verifier store or context cannot be had.
  TlsCertChain();
  ~TlsCertChain() override;

  // The methods below come in the order of the chain's slots after those of
  // ErrorStatus.

  // One certificate, as a Certificate message of one.
  virtual bool LoadCertificate(const ByteArray& der);
  // The received certificates in order; the first failure releases all and
  // answers false with the error ((511, 80) when none was recorded).
  virtual bool LoadMessage(CertificateMessage& message);
  // A further certificate handed to the verifier only.
  virtual bool AddIntermediate(const ByteArray& der);
  // Puts the certificate in place of the received one at index; false and
  // the old one kept past the count, for an empty record, or when the new
  // one does not decode ((2, 50)) or memory runs out.
  virtual bool ReplaceCertificate(uint32_t index, const ByteArray& der);
  // 1 unless verification failed with an error pending (0); a pending
  // error is copied into info. The purpose is one of TLS_VERIFY_*; any
  // other value verifies for any purpose.
  virtual int Verify(int purpose, ErrorFields* info);
  // 1 when the given certificate issued the top one (or is the top one)
  // and, when asked, the top one's signature verifies under its key; else
  // 0, with (511, 47) without a top, (511, 80) when the record does not
  // decode or holds no key, (511, 554) for a bad signature.
  virtual int CheckTopIssuer(const ByteArray& der, ErrorFields* info, bool verify_signature);
  virtual Status TopIssuerName(ByteArrayRecord& out);
  virtual uint32_t Count() const { return count_; }
  virtual Status CopyVerifiedChain(CertificateMessage& out);
  // Display fields of the name (see TlsNameFields); empty past the count.
  virtual Status SubjectFields(uint32_t index, TlsTextList& out);
  // The DER of the name; empty past the count.
  virtual Status SubjectName(uint32_t index, ByteArrayRecord& out);
  virtual Status IssuerFields(uint32_t index, TlsTextList& out);
  virtual Status IssuerName(uint32_t index, ByteArrayRecord& out);
  // The names the certificate is valid for, into the record's lists.
  virtual void CollectServerNames(uint32_t index, CertHostNames& names);
  // The certificate at index written into the URL as a CertPageWriter of
  // the kind (CERT_PAGE_*) does; an empty URL first becomes a new internal
  // one. STATUS_NO_MEMORY (-2) when none can be had, STATUS_OUT_OF_RANGE
  // (-4) past the count; else what the writer answers.
  virtual Status WriteCertificatePage(uint32_t index, UrlHandle& url, uint32_t caption_id, int kind);
  // SHA-1 of the certificate's subject public key bits; empty past the
  // count.
  virtual Status PublicKeyHash(uint32_t index, ByteArrayRecord& out);
  // The certificate's key; null past the count or for a key the library
  // cannot read.
  virtual Own<TlsPublicKey> PublicKey(uint32_t index);
  // The size of that key in bits; 0 without one.
  virtual int KeyBits(uint32_t index);
  virtual bool IsSelfIssued(uint32_t index);
  // Sound enough to trust but weak: signed with SHA-1 (the self-signature
  // of the last, self-issued, one aside) or an RSA or DSA key under 2048
  // bits; false past the count.
  bool IsWeakened(uint32_t index);
  // The ClientCertificateType of the certificate's key: 1 RSA, 2 DSA,
  // 3 and 4 Diffie-Hellman signed with RSA and DSA; 511 for any other.
  virtual int CertificateType(uint32_t index);
  // 1 before the not-before time, 2 after the not-after time, else 0.
  virtual int CheckValidity(uint32_t index, time_t when);
  // The URIs of the certificate's authority information entries of the
  // issuer method; 0, or -2 when memory runs out.
  virtual int CaIssuerUrls(uint32_t index, TlsTextList& out);
  // The status request for the leaf under its issuer, with the stored
  // request extensions ([2] Extensions in DER) when given: 0 when made
  // (the responders' URLs in urls), 254 or 255 when it cannot be, -1 with an
  // error pending; 0 and nothing made without a separate issuer.
  virtual int MakeOcspRequest(TlsTextList& urls, ByteArrayRecord& request, const ByteArray& extensions);
  // The responder's answer to the kept request, verified against the
  // stores: 0 when the leaf is not revoked, 255 with the error recorded,
  // 254 when it does not decode, -1 without a request.
  virtual int CheckOcspResponse(const ByteArray& response);
  // Count + 10 elements; *filled is one past the last visited entry.
  virtual Own<CertProblemEntry[]> ProblemList(uint32_t* filled, time_t now);
  // A new chain over this one's certificates; null when memory runs out.
  virtual Own<TlsCertChain> Clone();
  // The certificates of a library stack (empty places passed over).
  virtual bool LoadStack(STACK_OF(X509)* stack);

  const TlsChainEntry& Entry(uint32_t index) const { return entries_[index]; }
  uint32_t EntryCount() const { return entries_ ? count_ + EXTRA_ENTRIES : 0; }
  const ByteArrayRecord* Md5Fingerprint(uint32_t index) const { return md5_.Get(int32_t(index)); }
  const ByteArrayRecord* Sha1Fingerprint(uint32_t index) const { return sha1_.Get(int32_t(index)); }
  X509* Leaf() const { return leaf_; }
  X509* LeafIssuer() const { return leaf_issuer_; }
  X509* Top() const { return top_; }
  // The text id of the last answer's problem; 0 for none.
  uint32_t OcspTextId() const { return ocsp_text_id_; }

  // Called by the library; public for its callback table.
  int OnVerify(int ok, X509_STORE_CTX* context);

 private:
  bool ResetTo(uint32_t count);
  void Release();
  bool PrepareVerifier();
  bool AddReceived(uint32_t index, X509* certificate);
  Status StoreVisited(X509_STORE_CTX* context, int depth, X509* current, TlsChainEntry& entry);
  X509* CertificateAt(uint32_t index) const;
  static void SetRef(X509*& slot, X509* certificate);
  void DropOcspRequest();
  int OcspProblem(uint32_t description, uint32_t text_id);

  uint32_t count_ = 0;
  X509* leaf_ = nullptr;
  X509* leaf_issuer_ = nullptr;
  X509* top_ = nullptr;
  Own<TlsChainEntry[]> entries_;
  STACK_OF(X509)* untrusted_ = nullptr;
  STACK_OF(X509)* extra_ = nullptr;
  X509_STORE_CTX* context_ = nullptr;
  OwningPtrVector<ByteArrayRecord> md5_;
  OwningPtrVector<ByteArrayRecord> sha1_;
  CertificateMessage verified_;
  Own<PortLocale> locale_;
  OCSP_REQUEST* ocsp_request_ = nullptr;
  OCSP_CERTID* ocsp_id_ = nullptr;
  uint32_t ocsp_text_id_ = 0;
};

// The name's display fields: 0 common name, 1 organization, 2 unit,
// 3 locality, 4 state and country, then "label: value" for every other
// field. 0, or -2 when memory runs out.
int TlsNameFields(const X509_NAME* name, TlsTextList& out);
// The field's text form (long name or dotted number) into out, with the
// label text of label_id and a space before it when the library does not
// know the field; *nid its library id, 0 for an unknown field.
Status TlsObjectLabel(const ASN1_OBJECT* object, uint32_t label_id, UniString& out, int* nid);
// Bytes 0x20-0x7E and 0xA0-0xFF as they are, others as "\xHH".
Status TlsEscapeBytes(const uint8_t* bytes, size_t length, UniString& out);
// A name entry's value as text: BMPString and UTF8String decoded, any other
// type byte by byte through TlsEscapeBytes.
Status TlsAsn1Text(const ASN1_STRING* value, UniString& out);

// The UTF-8 text appended to out.
Status TlsAppendUtf8(UniString& out, const char* text, int length);
// A validity time as the user's local date and time text; STATUS_ERROR
// (with the refusal text in out) for a value that cannot be read.
Status TlsTimeText(const ASN1_TIME* time, PortLocale& locale, UniString& out);

// The verifier's issuer lookup over the global settings' stores.
int TlsFindIssuer(X509** issuer, X509_STORE_CTX* context, X509* certificate);
int TlsVerifyCallback(int ok, X509_STORE_CTX* context);
// Frees the process-wide verifier store (made again on the next need).
void TlsFreeVerifierStore();
