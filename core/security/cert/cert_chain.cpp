/*
 * Turns a list of received certificates into a chain that can be verified, asked about and tested
 * for revocation. Loading gives each received certificate a slot, two fingerprints and a place in
 * the untrusted set, then ties the library's context to the first one, the leaf. Verify runs the
 * library, which calls back through TlsFindIssuer for issuers from the settings' stores and
 * through TlsVerifyCallback into OnVerify, which marks the slots and chooses whether to go on.
 * ProblemList, CopyVerifiedChain, CheckTopIssuer and MakeOcspRequest use what that run recorded,
 * so Verify comes before them, and CheckOcspResponse needs a request made first. The verifier
 * store and a small cache of decoded certificates are shared by all chains until
 * TlsFreeVerifierStore drops them.
 */
#include "core/security/cert/cert_chain.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "core/base/language/language_module.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/utf_convert.h"
#include "core/port/port_locale.h"
#include "core/security/cert/cert_host_names.h"
#include "core/security/cert/cert_library.h"
#include "core/security/crypto/crypto_algorithms.h"
#include "core/security/crypto/crypto_errors.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/tls/tls_settings.h"
#include "core/security/tls/tls_time_text.h"

namespace {

// One store serves every chain; VerifierStore makes it at first use and TlsFreeVerifierStore gives
// it up.
X509_STORE* g_store = nullptr;
// Kept apart from the store because the store's look-up only refers to the method and does not
// free it.
X509_LOOKUP_METHOD* g_lookup = nullptr;

// Returns the shared store, or null when it cannot be built. g_store is set last, so a half-built
// store is never handed out and the next call tries again; a look-up method already made is used
// again then.
X509_STORE* VerifierStore() {
  if (g_store) return g_store;
  // The store's only look-up method does nothing: issuers come from
  // TlsFindIssuer alone, never from files or folders the library knows.
  if (g_lookup == nullptr) g_lookup = X509_LOOKUP_meth_new("");
  // Without a look-up method no store is made; the free below accepts the null that leaves.
  X509_STORE* store = g_lookup ? X509_STORE_new() : nullptr;
  if (store == nullptr || X509_STORE_add_lookup(store, g_lookup) == nullptr) {
    X509_STORE_free(store);
    ERR_clear_error();
    return nullptr;
  }
  // A context copies both callbacks from the store when it is initialised, so they must be in
  // place before PrepareVerifier first uses the store.
  X509_STORE_set_get_issuer(store, TlsFindIssuer);
  X509_STORE_set_verify_cb(store, TlsVerifyCallback);
  g_store = store;
  return g_store;
}

// The DER encoding into out; STATUS_ERROR when the library cannot encode it.
template <class T, class Encode>
Status EncodeDer(const T* object, Encode encode, ByteArrayRecord& out) {
  // Encodes twice: with a null target the library only reports the length, then it writes into a
  // buffer of just that size. A second length that differs from the first is an error.
  out.Free();
  int length = encode(object, nullptr);
  if (length <= 0) return STATUS_ERROR;
  RETURN_IF_ERROR(out.Resize(size_t(length)));
  // The encoder moves the pointer it is given past the bytes it wrote, so it gets a variable of
  // its own.
  uint8_t* cursor = out.MutableData();
  return encode(object, &cursor) == length ? STATUS_OK : STATUS_ERROR;
}

// Fetched once: the library's legacy names fetch at every use.
const EVP_MD* Md5() { return TlsKeptDigest("MD5"); }
const EVP_MD* Sha1() { return TlsKeptDigest("SHA1"); }

int EncodeName(const X509_NAME* name, unsigned char** out) { return i2d_X509_NAME(name, out); }
int EncodeCert(const X509* certificate, unsigned char** out) { return i2d_X509(certificate, out); }

// Hashes the bytes into a new record. When the digest itself fails, out is untouched; the callers
// go by the status, not by whether out is set.
Status MakeFingerprint(const EVP_MD* type, const uint8_t* der, size_t length, Own<ByteArrayRecord>& out) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(der, length, digest, &size, type, nullptr) != 1) return STATUS_ERROR;
  out = MakeOwn<ByteArrayRecord>();
  if (!out) return STATUS_NO_MEMORY;
  return out->Set(digest, size);
}

// Appends, so the lists stay in step with the slots only while certificates are added in slot
// order: the record at 2 belongs to entries_[2].
Status Fingerprint(const EVP_MD* type, const uint8_t* der, size_t length, OwningPtrVector<ByteArrayRecord>& list) {
  Own<ByteArrayRecord> record;
  RETURN_IF_ERROR(MakeFingerprint(type, der, length, record));
  return list.Add(std::move(record));
}

// Puts the record in place of the one at index.
void ReplaceRecord(OwningPtrVector<ByteArrayRecord>& list, int32_t index, Own<ByteArrayRecord> record) {
  // The list takes a raw pointer here. Ownership of the new record is given up, and the old one
  // deleted, only once Replace has succeeded; otherwise the new record goes with its owner.
  ByteArrayRecord* old = list.Get(index);
  if (list.Replace(index, record.get()).IsOk()) {
    record.release();
    delete old;
  }
}

// Certificates decoded lately, by their whole encoding: a handshake decodes
// its chain and the stored authorities several times over, and the library
// takes several times longer to decode a certificate than to check its
// signature. Nothing here changes a decoded certificate, so one may be shared.
struct DecodedCertificate {
  // A copy of the cache's own, allocated by the library and so freed with OPENSSL_free.
  unsigned char* der = nullptr;
  size_t length = 0;
  // One reference held by the cache; null marks an empty slot.
  X509* certificate = nullptr;
};

// The slots are filled in a circle: the seventeenth certificate decoded takes the place of the
// first, however often that one was found since.
constexpr int DECODED_CERTIFICATES = 16;
DecodedCertificate g_decoded[DECODED_CERTIFICATES];
// The slot to fill next, from 0 to DECODED_CERTIFICATES - 1.
int g_next_decoded = 0;

// Gives up the cache's reference only: a chain still using the certificate holds its own. Both
// frees accept null, so an empty slot may be passed.
void ForgetDecoded(DecodedCertificate& kept) {
  X509_free(kept.certificate);
  OPENSSL_free(kept.der);
  kept = DecodedCertificate{};
}

// A reference of the caller's own to the certificate the bytes encode, or
// null when they encode none.
X509* DecodeCertificate(const uint8_t* der, size_t length) {
  // The library takes the length as a long, so a larger size is refused before the cast.
  if (length == 0 || length > size_t(LONG_MAX)) return nullptr;
  for (const DecodedCertificate& kept : g_decoded) {
    // Comparing the lengths first keeps memcmp inside both buffers, and the null test skips empty
    // slots.
    if (kept.certificate && kept.length == length && std::memcmp(kept.der, der, length) == 0) {
      X509_up_ref(kept.certificate);
      return kept.certificate;
    }
  }
  // d2i_X509 advances its pointer; der itself must stay at the start for the copy below.
  const unsigned char* cursor = der;
  X509* certificate = d2i_X509(nullptr, &cursor, long(length));
  // The library's complaints stay in its queue here. Callers either clear them or pass them to
  // TlsCheckCryptoErrors.
  if (certificate == nullptr) return nullptr;
  // Kept only when there is room to copy the bytes; the answer stands either
  // way, and a failed copy leaves nothing in the library's queue.
  ERR_set_mark();
  auto* copy = static_cast<unsigned char*>(OPENSSL_memdup(der, length));
  ERR_pop_to_mark();
  if (copy == nullptr) return certificate;
  DecodedCertificate& slot = g_decoded[g_next_decoded];
  g_next_decoded = (g_next_decoded + 1) % DECODED_CERTIFICATES;
  // The old content is freed before the slot is overwritten, or its copy and its reference would
  // leak.
  ForgetDecoded(slot);
  // Two owners from here on: the reference from decoding goes to the caller, this one to the slot.
  X509_up_ref(certificate);
  slot = DecodedCertificate{copy, length, certificate};
  return certificate;
}

X509* DecodeCertificate(const ByteArray& der) { return DecodeCertificate(der.Data(), der.Length()); }

// The first non-empty of common name, organization and unit.
Status DisplayName(const X509_NAME* name, UniString& out) {
  // Relies on the fixed places of TlsNameFields, where 0, 1 and 2 are the three fields in this
  // order. A name with no common name but the organization "Example" gives "Example"; one with
  // none of the three gives an empty text and STATUS_OK.
  out.Free();
  TlsTextList fields;
  if (TlsNameFields(name, fields) != 0) return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < 3 && i < fields.GetCount(); ++i) {
    if (!fields.Get(i)->IsEmpty()) return out.Set(fields.Get(i)->CStr());
  }
  return STATUS_OK;
}

// The label of a name field the library cannot name.
constexpr uint32_t NAME_ATTRIBUTE_LABEL = 0x58708464;

// Descriptions the verification records.
constexpr uint32_t DESC_NO_CERTIFICATE = 41;
constexpr uint32_t DESC_CERTIFICATE_EXPIRED = 45;
constexpr uint32_t DESC_NOT_YET_VALID = 317;
constexpr uint32_t DESC_CHAIN_REFUSED = 554;

// The library's own invalid-authority code is refused outright (below), so
// no code leads to the invalid-authority mark.
enum class Outcome { GO_ON, ISSUER_UNKNOWN, REJECTED, NOT_YET_VALID, EXPIRED, OUT_OF_MEMORY, OTHER };

// Sorts an error into what OnVerify does about it. OnVerify asks Forbidden first, so a bad
// signature or an invalid CA never gets as far as OTHER here.
Outcome OutcomeOf(int error) {
  switch (error) {
    case X509_V_OK:
      return Outcome::GO_ON;
    // An untrusted authority is asked about like an unknown one.
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_CHAIN_TOO_LONG:
      return Outcome::ISSUER_UNKNOWN;
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return Outcome::REJECTED;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return Outcome::NOT_YET_VALID;
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return Outcome::EXPIRED;
    case X509_V_ERR_OUT_OF_MEM:
      return Outcome::OUT_OF_MEMORY;
    default:
      return Outcome::OTHER;
  }
}

// Errors of a certificate that is not what it claims: refused unasked.
bool Forbidden(int error) {
  // X509_V_OK is not forbidden, so a certificate without an error still goes on to the Breakable
  // test in OnVerify.
  switch (error) {
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_CERT_REJECTED:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN:
      return true;
    default:
      return false;
  }
}

// The smallest RSA or DSA key a certificate of a chain may hold.
constexpr int SMALLEST_KEY_BITS = 1024;

// A certificate no answer of the user can make safe: its signature made
// with a digest that lets anyone forge one with the same signature (the
// self-signature of a chain's top is not relied on), or a key small enough
// to be broken.
bool Breakable(X509* certificate, bool top) {
  // The signature is passed over only when the certificate is both the top and self-issued. An MD5
  // signature on an intermediate, or on a top whose issuer is absent, is refused; the same
  // signature on a self-issued root is not, and only its key is judged.
  int digest = NID_undef;
  if (!(top && X509_check_issued(certificate, certificate) == X509_V_OK) &&
      OBJ_find_sigid_algs(X509_get_signature_nid(certificate), &digest, nullptr) == 1 &&
      (digest == NID_md5 || digest == NID_md4 || digest == NID_md2)) {
    return true;
  }
  // The key is borrowed from the certificate. Sizes are compared for RSA and DSA alone, since an
  // elliptic curve key of 256 bits is measured on another scale. An RSA key of 1023 bits is
  // refused here, one of 1024 is not.
  EVP_PKEY* key = X509_get0_pubkey(certificate);
  const int type = key ? EVP_PKEY_get_base_id(key) : EVP_PKEY_NONE;
  return (type == EVP_PKEY_RSA || type == EVP_PKEY_DSA) && EVP_PKEY_get_bits(key) < SMALLEST_KEY_BITS;
}

// The key size from which a certificate's RSA or DSA key is not weak.
constexpr int SOUND_KEY_BITS = 2048;

// A certificate that can still be trusted, but less: signed with SHA-1,
// whose collisions can be made at a cost (the self-signature of a chain's
// top aside), or holding a key under the sound size.
bool Weakened(X509* certificate, bool top) {
  // The same shape as Breakable with milder limits. An RSA key of 1024 to 2047 bits is weakened
  // but not breakable; from 2048 on it is neither. MD5 and older digests are not reported here, as
  // Breakable covers them.
  int digest = NID_undef;
  if (!(top && X509_check_issued(certificate, certificate) == X509_V_OK) &&
      OBJ_find_sigid_algs(X509_get_signature_nid(certificate), &digest, nullptr) == 1 && digest == NID_sha1) {
    return true;
  }
  EVP_PKEY* key = X509_get0_pubkey(certificate);
  const int type = key ? EVP_PKEY_get_base_id(key) : EVP_PKEY_NONE;
  return (type == EVP_PKEY_RSA || type == EVP_PKEY_DSA) && EVP_PKEY_get_bits(key) < SOUND_KEY_BITS;
}

// The URIs of the access entries of the method.
int AccessUrls(X509* certificate, int method, TlsTextList& out) {
  // Returns 0, or -2 when memory runs out. A null certificate or one without the extension gives
  // an empty list and 0, so callers look at the list to learn whether there was an address.
  out.Destroy();
  if (certificate == nullptr) return 0;
  // The decoded extension is a new object to be freed below. It is null when absent; the count of
  // a null stack is -1, so the loop is then skipped, and the free accepts null.
  AUTHORITY_INFO_ACCESS* access =
      static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(certificate, NID_info_access, nullptr, nullptr));
  int result = 0;
  for (int i = 0; result == 0 && i < sk_ACCESS_DESCRIPTION_num(access); ++i) {
    const ACCESS_DESCRIPTION* entry = sk_ACCESS_DESCRIPTION_value(access, i);
    // The location is a union: its URI member may be read only after the type has been checked.
    if (OBJ_obj2nid(entry->method) != method || entry->location->type != GEN_URI) continue;
    const ASN1_STRING* uri = entry->location->d.uniformResourceIdentifier;
    Own<UniString> text = MakeOwn<UniString>();
    if (!text || TlsEscapeBytes(ASN1_STRING_get0_data(uri), size_t(ASN1_STRING_length(uri)), *text).IsError() ||
        out.Add(std::move(text)).IsError()) {
      // Ends the loop through its condition rather than by a return, so the extension is still
      // freed.
      result = -2;
    }
  }
  AUTHORITY_INFO_ACCESS_free(access);
  return result;
}

// Texts of the responder's answers.
constexpr uint32_t DESC_OCSP_PROBLEM = 1066;
constexpr uint32_t DESC_OCSP_UNVERIFIED = 1322;
constexpr uint32_t DESC_CERTIFICATE_REVOKED = 44;
constexpr uint32_t OCSP_TEXT_UNVERIFIED = 0x47D70544;
constexpr uint32_t OCSP_TEXT_NO_STATUS = 0x1BC7493B;
constexpr uint32_t OCSP_TEXT_NO_ID = 0x34DF0563;

// Gives the id of the text shown for a responder status other than success; statuses without a
// case share the default text.
uint32_t ResponseStatusText(int status) {
  switch (status) {
    case OCSP_RESPONSE_STATUS_MALFORMEDREQUEST: return 0x63EBCCAA;
    case OCSP_RESPONSE_STATUS_INTERNALERROR: return 0x4B1B5FF2;
    case OCSP_RESPONSE_STATUS_TRYLATER: return 0x919360C2;
    case OCSP_RESPONSE_STATUS_SIGREQUIRED: return 0x9ED8750F;
    case OCSP_RESPONSE_STATUS_UNAUTHORIZED: return 0xD181F1AD;
    default: return 0x4CC75022;
  }
}

// 0 means no text, and OcspProblem then reports the revocation without one. An answer that gives
// no reason, left at -1 by the library, ends there too.
uint32_t RevocationText(int reason) {
  switch (reason) {
    case OCSP_REVOKED_STATUS_KEYCOMPROMISE: return 0x1495EF81;
    case OCSP_REVOKED_STATUS_CACOMPROMISE: return 0xF073F69C;
    case OCSP_REVOKED_STATUS_AFFILIATIONCHANGED: return 0x00A0BD8A;
    case OCSP_REVOKED_STATUS_SUPERSEDED: return 0xC248CC8E;
    case OCSP_REVOKED_STATUS_CESSATIONOFOPERATION: return 0x1AF61B49;
    default: return 0;
  }
}

}  // namespace

// The text is converted apart, so a failed conversion leaves out as it was.
Status TlsAppendUtf8(UniString& out, const char* text, int length) {
  UniString part;
  RETURN_IF_ERROR(part.SetFromUtf8(text, length));
  return out.Append(part.CStr());
}

// Fills out even for a time that cannot be read: it then holds the text TlsUtcTimeText wrote,
// along with STATUS_ERROR. A null time gives the error and an empty text.
Status TlsTimeText(const ASN1_TIME* time, PortLocale& locale, UniString& out) {
  out.Free();
  if (time == nullptr) return STATUS_ERROR;
  int type = ASN1_STRING_type(time);
  // The bytes are bounded by their own length and not taken to end in a zero.
  std::string_view value(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)), size_t(ASN1_STRING_length(time)));
  uni_char text[TLS_TIME_TEXT_SIZE];
  bool read = TlsUtcTimeText(text, value, locale, type == V_ASN1_GENERALIZEDTIME);
  // A value read but not formatted: the locale ran out of memory.
  if (read && text[0] == 0) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(out.Set(text));
  return read ? STATUS_OK : STATUS_ERROR;
}

// Empties the cache, then frees the store before the look-up method its look-up refers to. The
// pointers are set to null so that a later VerifierStore call builds both again.
void TlsFreeVerifierStore() {
  for (DecodedCertificate& kept : g_decoded) ForgetDecoded(kept);
  g_next_decoded = 0;
  X509_STORE_free(g_store);
  g_store = nullptr;
  X509_LOOKUP_meth_free(g_lookup);
  g_lookup = nullptr;
}

// Each slot owns one reference; the untrusted set only borrows it.
TlsChainEntry::~TlsChainEntry() { X509_free(certificate); }

// A constructor returns nothing, so failure is left as a pending error for the maker of the chain
// to test, as Clone does.
TlsCertChain::TlsCertChain() {
  if (VerifierStore() == nullptr || (context_ = X509_STORE_CTX_new()) == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
  }
}

TlsCertChain::~TlsCertChain() { Release(); }

// Takes the new reference before dropping the old, so setting a slot to the certificate it already
// holds cannot free it. Null empties the slot.
void TlsCertChain::SetRef(X509*& slot, X509* certificate) {
  if (certificate) X509_up_ref(certificate);
  X509_free(slot);
  slot = certificate;
}

// Leaves the chain empty but usable: each pointer is set to null, so a second call does no harm
// and ResetTo can build on it. The verified list stays until the next Verify empties it.
void TlsCertChain::Release() {
  SetRef(leaf_, nullptr);
  SetRef(top_, nullptr);
  SetRef(leaf_issuer_, nullptr);
  X509_STORE_CTX_free(context_);
  context_ = nullptr;
  // Frees the stack alone: its certificates belong to the slots and to extra_. The stack of extra
  // ones, below, does own its members and releases them.
  sk_X509_free(untrusted_);
  untrusted_ = nullptr;
  sk_X509_pop_free(extra_, X509_free);
  extra_ = nullptr;
  entries_.reset();
  md5_.Destroy();
  sha1_.Destroy();
  DropOcspRequest();
  count_ = 0;
}

// With both null, CheckOcspResponse answers -1 until another request is made.
void TlsCertChain::DropOcspRequest() {
  OCSP_REQUEST_free(ocsp_request_);
  ocsp_request_ = nullptr;
  OCSP_CERTID_free(ocsp_id_);
  ocsp_id_ = nullptr;
}

// Drops what was loaded and makes room for count certificates. Zero counts as success and leaves
// no context, slots or set, so the other methods test for that state.
bool TlsCertChain::ResetTo(uint32_t count) {
  Release();
  if (count == 0) return true;
  context_ = X509_STORE_CTX_new();
  // The slots below count_ are the received certificates in their order. The EXTRA_ENTRIES after
  // them are for certificates verification brings in, such as an authority from the store.
  entries_ = MakeOwnArray<TlsChainEntry>(count + EXTRA_ENTRIES);
  untrusted_ = sk_X509_new_null();
  if (context_ == nullptr || !entries_ || untrusted_ == nullptr) {
    Release();
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return false;
  }
  count_ = count;
  return true;
}

// Takes over the caller's reference: the slot owns it on success and it is freed on failure.
// Fingerprints may have been added before a failure, so the caller must release the whole chain
// then.
bool TlsCertChain::AddReceived(uint32_t index, X509* certificate) {
  ByteArrayRecord der;
  Status status = EncodeDer(certificate, EncodeCert, der);
  if (status.IsOk()) status = Fingerprint(Md5(), der.Data(), der.Length(), md5_);
  if (status.IsOk()) status = Fingerprint(Sha1(), der.Data(), der.Length(), sha1_);
  // The push is the last step that can fail, so the set never keeps a pointer to a certificate
  // freed below.
  if (status.IsOk() && sk_X509_push(untrusted_, certificate) <= 0) status = STATUS_NO_MEMORY;
  if (status.IsError()) {
    X509_free(certificate);
    RaiseStatus(status);
    return false;
  }
  entries_[index].certificate = certificate;
  return true;
}

// Loads all or nothing: the first certificate that cannot be decoded or added empties the chain
// again. An empty message succeeds and gives an empty chain, which Verify then refuses.
bool TlsCertChain::LoadMessage(CertificateMessage& message) {
  TlsClearCryptoErrors();
  auto& list = message.Certificates().Vector();
  if (!ResetTo(uint32_t(list.Count()))) return false;
  bool ok = true;
  for (uint32_t i = 0; ok && i < count_; ++i) {
    const Opaque3* der = list.At(i);
    X509* certificate = DecodeCertificate(der->Data(), der->Length());
    ok = certificate != nullptr && AddReceived(i, certificate);
  }
  TlsCheckCryptoErrors(*this);
  if (!ok) {
    Release();
    // An error already pending says more than this general one and is kept.
    if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  return PrepareVerifier();
}

// Wraps the single certificate in a message, so it goes through the same steps as a received
// chain.
bool TlsCertChain::LoadCertificate(const ByteArray& der) {
  CertificateMessage message;
  auto& list = message.Certificates().Vector();
  if (list.SetCount(1).IsError() || list.At(0)->Set(der.Data(), der.Length()).IsError()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return false;
  }
  return LoadMessage(message);
}

// The stack stays the caller's. Null members are skipped and the slots filled without gaps: A,
// null, B gives A in slot 0, B in slot 1 and a count of 2.
bool TlsCertChain::LoadStack(STACK_OF(X509)* stack) {
  TlsClearCryptoErrors();
  if (!ResetTo(uint32_t(sk_X509_num(stack)))) return false;
  uint32_t taken = 0;
  for (int i = 0; i < sk_X509_num(stack); ++i) {
    X509* certificate = sk_X509_value(stack, i);
    if (certificate == nullptr) continue;
    // AddReceived takes a reference over, and the one the stack holds is not ours to give.
    X509_up_ref(certificate);
    if (!AddReceived(taken, certificate)) {
      Release();
      return false;
    }
    ++taken;
  }
  // Set before PrepareVerifier, which reads the count: a stack of nulls alone becomes an empty
  // chain.
  count_ = taken;
  TlsCheckCryptoErrors(*this);
  return PrepareVerifier();
}

// Adds a certificate that can help to build the chain but was not received: it gets no slot and no
// fingerprint, so CertificateAt does not find it. A chain must be loaded first. The next Verify
// sees it, as it starts its context on the same set.
bool TlsCertChain::AddIntermediate(const ByteArray& der) {
  if (untrusted_ == nullptr) return false;
  TlsClearCryptoErrors();
  X509* certificate = DecodeCertificate(der);
  // The set does not own its certificates: the extra ones are kept apart.
  if (extra_ == nullptr) extra_ = sk_X509_new_null();
  bool ok = certificate != nullptr && extra_ != nullptr && sk_X509_push(extra_, certificate) > 0;
  // Freed here only while extra_ does not own it. When the second push is what fails, the
  // certificate stays in extra_ and goes with Release.
  if (!ok) {
    X509_free(certificate);
  } else if (sk_X509_push(untrusted_, certificate) <= 0) {
    ok = false;
  }
  TlsCheckCryptoErrors(*this);
  if (!ok) {
    if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return false;
  }
  return true;
}

// Copies certificates, not results: the copy must be verified anew. It is loaded from the
// untrusted set, so with two received certificates and one added intermediate the copy counts
// three received ones. Null is returned on any failure.
Own<TlsCertChain> TlsCertChain::Clone() {
  Own<TlsCertChain> copy = MakeOwn<TlsCertChain>();
  if (!copy || copy->IsPending()) return nullptr;
  if (untrusted_ && !copy->LoadStack(untrusted_)) return nullptr;
  return copy;
}

// Points the context at the leaf, which is always slot 0, and at the untrusted set. An empty chain
// has nothing to prepare and succeeds.
bool TlsCertChain::PrepareVerifier() {
  if (count_ == 0) return true;
  SetRef(leaf_, entries_[0].certificate);
  X509_STORE* store = VerifierStore();
  if (store == nullptr || context_ == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return false;
  }
  // Clears what an earlier run left, the application data included, so Verify sets its own data
  // after this call.
  X509_STORE_CTX_cleanup(context_);
  if (X509_STORE_CTX_init(context_, store, leaf_, untrusted_) != 1) {
    TlsCryptoCallFailed(*this);
    return false;
  }
  return true;
}

// Returns 0 when the run could not start, or when the library refused the chain and an error is
// pending. A 1 does not mean the chain is trusted: an unknown issuer only marks its slot, and an
// expired certificate leaves an error pending while the run goes on. Callers must also look at the
// pending error and at ProblemList.
int TlsCertChain::Verify(int purpose, ErrorFields* info) {
  if (leaf_ == nullptr || count_ == 0) {
    RaiseErrorAndRecord(ALERT_LEVEL_UNSPECIFIED, DESC_NO_CERTIFICATE, info);
    return 0;
  }
  // Drops the chain found by an earlier run. Clearing the visited marks below makes OnVerify
  // record each certificate again.
  if (verified_.Certificates().Vector().SetCount(0).IsError()) return 0;
  for (uint32_t i = 0; i < count_ + EXTRA_ENTRIES; ++i) {
    TlsChainEntry& entry = entries_[i];
    entry.visited = entry.issuer_unknown = entry.rejected = entry.date_problem = entry.not_yet_valid = false;
    entry.invalid_authority = false;
  }
  TlsClearCryptoErrors();
  // A context verifies once; each run starts it again.
  if (!PrepareVerifier()) {
    if (info) info->CopyFrom(Error());
    return 0;
  }
  // The static callbacks reach this object through the context; without it TlsVerifyCallback just
  // passes the library's answer on.
  X509_STORE_CTX_set_app_data(context_, this);
  // A purpose that matches none of the three below is checked as any purpose.
  int id = TLS_PURPOSE_ANY;
  if (purpose == TLS_VERIFY_SSL_CLIENT) id = TLS_PURPOSE_SSL_CLIENT;
  if (purpose == TLS_VERIFY_SSL_SERVER) id = TLS_PURPOSE_SSL_SERVER;
  if (purpose == TLS_VERIFY_CODE_SIGNING) id = TlsCodeSigningPurpose();
  if (id == 0 || X509_STORE_CTX_set_purpose(context_, id) != 1) {
    // Without its purpose registered a code-signing check cannot run.
    RaiseErrorAndRecord(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR, info);
    TlsClearCryptoErrors();
    return 0;
  }
  int verified = X509_verify_cert(context_);
  // Cleared so that the context does not lead back here outside a run.
  X509_STORE_CTX_set_app_data(context_, nullptr);
  // Must come before the pending test, so that errors left in the library's queue are counted as
  // well.
  TlsCheckCryptoErrors(*this);
  if (IsPending() && info) info->CopyFrom(Error());
  return verified <= 0 && IsPending() ? 0 : 1;
}

// Writes the certificate into the verified list at its depth, leaf first, and its names and dates
// into its slot. Depth here is the place in the chain the library built, which need not be the
// slot's index.
Status TlsCertChain::StoreVisited(X509_STORE_CTX* context, int depth, X509* current, TlsChainEntry& entry) {
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context);
  auto& list = verified_.Certificates().Vector();
  size_t position = size_t(depth);
  if (list.Count() <= position) {
    size_t first = list.Count();
    RETURN_IF_ERROR(list.SetCount(position + 1));
    // The first report may come from deep in the chain. At depth 2 with an empty list, places 0
    // and 1 are filled from the library's chain and place 2 with the current certificate. A place
    // the chain does not reach stays empty.
    for (size_t i = first; i < position; ++i) {
      X509* skipped = chain ? sk_X509_value(chain, int(i)) : nullptr;
      if (skipped) RETURN_IF_ERROR(EncodeDer(skipped, EncodeCert, *list.At(i)));
    }
  }
  RETURN_IF_ERROR(EncodeDer(current, EncodeCert, *list.At(position)));
  // Set before the steps that format text: if one of them fails, the slot still counts as met, and
  // ProblemList lists it.
  entry.visited = true;
  // Slots of received certificates are already filled; this gives an extra slot its own reference.
  if (entry.certificate == nullptr) SetRef(entry.certificate, current);
  RETURN_IF_ERROR(DisplayName(X509_get_issuer_name(current), entry.issuer_name));
  RETURN_IF_ERROR(DisplayName(X509_get_subject_name(current), entry.subject_name));
  // Made at the first certificate and kept for the later ones.
  if (!locale_) RETURN_IF_ERROR(PortLocale::Create(&locale_));
  RETURN_IF_ERROR(TlsTimeText(X509_get0_notAfter(current), *locale_, entry.valid_until));
  return TlsTimeText(X509_get0_notBefore(current), *locale_, entry.valid_from);
}

// Called by the library for each certificate it reports, with or without an error, and maybe more
// than once for the same one. Returning 1 lets the run go on and 0 stops it. Problems a user may
// be asked about are marked and passed; the others stop the chain.
int TlsCertChain::OnVerify(int ok, X509_STORE_CTX* context) {
  int depth = X509_STORE_CTX_get_error_depth(context);
  int error = X509_STORE_CTX_get_error(context);
  X509* current = X509_STORE_CTX_get_current_cert(context);
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context);
  // With no certificate at hand there is nothing to mark, so the library's own answer stands.
  if (current == nullptr || entries_ == nullptr) return ok;
  // Depth counts from 0 at the leaf: in a chain of three the top is at depth 2. CheckTopIssuer and
  // TopIssuerName need it later.
  if (chain && depth + 1 >= sk_X509_num(chain)) SetRef(top_, current);
  TlsChainEntry* entry = nullptr;
  // Slots are found by content, not by depth, because the received order may differ from that of
  // the built chain.
  for (uint32_t i = 0; entry == nullptr && i < count_; ++i) {
    if (entries_[i].certificate && X509_cmp(entries_[i].certificate, current) == 0) entry = &entries_[i];
  }
  // A certificate that was not received takes the first unused extra slot, or the one it already
  // has. When none is left, entry stays null: errors are still raised, but no slot is marked.
  for (uint32_t i = count_; entry == nullptr && i < count_ + EXTRA_ENTRIES; ++i) {
    TlsChainEntry& added = entries_[i];
    if (!added.visited || (added.certificate && X509_cmp(added.certificate, current) == 0)) entry = &added;
  }
  // Bounds the depth, and with it how far StoreVisited lets the verified list grow.
  if (depth >= int(count_ + EXTRA_ENTRIES)) depth = int(count_ + EXTRA_ENTRIES - 1);
  // The leaf's issuer, without which MakeOcspRequest cannot name the certificate it asks about.
  if (depth == 1) SetRef(leaf_issuer_, current);
  if (entry && !entry->visited) {
    Status status = StoreVisited(context, depth, current, *entry);
    // A time the formatting refuses is shown as its refusal text.
    if (status == STATUS_NO_MEMORY) RaiseStatus(status);
  }
  // Tested for certificates without an error too: the library may accept a signature or key size
  // that is refused here.
  if (Forbidden(error) || Breakable(current, chain && depth + 1 >= sk_X509_num(chain))) {
    if (entry) entry->rejected = true;
    RaiseError(ALERT_LEVEL_FATAL, DESC_CHAIN_REFUSED);
    return 0;
  }
  switch (OutcomeOf(error)) {
    case Outcome::GO_ON:
      return ok;
    case Outcome::ISSUER_UNKNOWN:
      // Marked but not raised as an error. The chain ends here for want of an issuer, so this
      // certificate becomes the top that CheckTopIssuer can try issuers on.
      if (entry) entry->issuer_unknown = true;
      SetRef(top_, current);
      return 1;
    case Outcome::REJECTED:
      if (entry) entry->rejected = true;
      RaiseError(ALERT_LEVEL_FATAL, ALERT_BAD_CERTIFICATE);
      return 0;
    case Outcome::NOT_YET_VALID:
      // Both marks are set: date_problem stands for any trouble with the dates, not_yet_valid
      // tells which kind.
      if (entry) entry->date_problem = entry->not_yet_valid = true;
      RaiseError(ALERT_LEVEL_WARNING, DESC_NOT_YET_VALID);
      return 1;
    case Outcome::EXPIRED:
      if (entry) entry->date_problem = true;
      RaiseError(ALERT_LEVEL_FATAL, DESC_CERTIFICATE_EXPIRED);
      return 1;
    case Outcome::OUT_OF_MEMORY:
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return 0;
    case Outcome::OTHER:
      break;
  }
  // An error nobody has sorted stops the chain instead of being passed over.
  RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_ILLEGAL_PARAMETER);
  return 0;
}

// No chain is attached when the store is used without Verify, as OCSP_basic_verify does in
// CheckOcspResponse; the library's own answer then holds.
int TlsVerifyCallback(int ok, X509_STORE_CTX* context) {
  TlsCertChain* chain = static_cast<TlsCertChain*>(X509_STORE_CTX_get_app_data(context));
  if (chain == nullptr) return ok;
  int error = X509_STORE_CTX_get_error(context);
  int answer = chain->OnVerify(ok, context);
  // The library keeps a passed error and reports it again with the next
  // certificates, which would mark them too.
  if (answer == 1 && error != X509_V_OK) X509_STORE_CTX_set_error(context, X509_V_OK);
  return answer;
}

// Gives the library the issuer of a certificate: 1 with a reference the library then owns, 0 when
// none is found, -1 on a null argument. After a 0 the library reports a missing issuer, which
// OnVerify takes as an unknown one.
int TlsFindIssuer(X509** issuer, X509_STORE_CTX* context, X509* certificate) {
  if (issuer == nullptr || context == nullptr || certificate == nullptr) return -1;
  *issuer = nullptr;
  ByteArrayRecord name;
  if (EncodeDer(X509_get_issuer_name(certificate), EncodeName, name).IsError() || !TlsSettings::InitGlobal()) {
    ERR_raise(ERR_LIB_X509, ERR_R_MALLOC_FAILURE);
    // The library's queue would make this a decoding error: the chain is
    // told it ran out of memory.
    if (auto* chain = static_cast<TlsCertChain*>(X509_STORE_CTX_get_app_data(context))) {
      chain->RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    }
    return 0;
  }
  TlsSettings* settings = TlsSettings::Global();
  // The stores come from their files the first time an issuer is needed;
  // a load that fails leaves what is in memory to search.
  settings->EnsureStoreLoaded(TlsSettings::STORE_AUTHORITIES).Ignore();
  // This check compares names and extensions, not the signature; the library verifies that later,
  // once the chain is built.
  X509_STORE_CTX_check_issued_fn issued = X509_STORE_CTX_get_check_issued(context);
  const ListHead* authorities = settings->StoreList(TlsSettings::STORE_AUTHORITIES);
  // Several stored certificates may share a subject name, for instance a renewed authority, so the
  // search goes on after each one that does not fit.
  for (const CertStoreEntry* entry = settings->FindIssuer(name, nullptr); entry;
       entry = settings->FindIssuer(name, entry)) {
    X509* candidate = DecodeCertificate(entry->Certificate());
    if (candidate == nullptr) {
      // One unreadable stored certificate must not end the search, nor leave an error that would
      // later be blamed on the chain.
      ERR_clear_error();
      continue;
    }
    // What the library is handed here counts as trusted, and a
    // self-signed one ends the chain as its anchor: only the authority
    // store may give one.
    bool anchor = X509_check_issued(candidate, candidate) == X509_V_OK;
    // A self-issued certificate found in any other list is skipped, while an intermediate there
    // may still be used to continue the chain.
    if ((entry->List() == authorities || !anchor) && issued(context, certificate, candidate)) {
      *issuer = candidate;
      return 1;
    }
    // Only the chosen candidate keeps its reference, which passes to the library.
    X509_free(candidate);
  }
  return 0;
}

// The result is borrowed and lasts until the chain is released or the certificate replaced. Extra
// slots are out of reach here: with a count of 2, index 2 gives null.
X509* TlsCertChain::CertificateAt(uint32_t index) const {
  return index < count_ && entries_ ? entries_[index].certificate : nullptr;
}

// The chain the last Verify met, leaf first; it is empty when no run has taken place.
Status TlsCertChain::CopyVerifiedChain(CertificateMessage& out) {
  return out.Certificates().Vector().CopyFrom(verified_.Certificates().Vector());
}

namespace {

using NameOf = X509_NAME* (*)(const X509*);

// A missing certificate is no error: out is empty and the status is OK, so callers tell a bad
// index by the empty name.
Status NameDer(X509* certificate, NameOf name_of, ByteArrayRecord& out) {
  out.Free();
  if (certificate == nullptr) return STATUS_OK;
  return EncodeDer(name_of(certificate), EncodeName, out);
}

// As NameDer, an index without a certificate gives an empty list and STATUS_OK. A list made from a
// certificate has at least its five fixed places.
Status NameFields(X509* certificate, NameOf name_of, TlsTextList& out) {
  out.Destroy();
  if (certificate == nullptr) return STATUS_OK;
  return TlsNameFields(name_of(certificate), out) == 0 ? STATUS_OK : STATUS_NO_MEMORY;
}

}  // namespace

Status TlsCertChain::SubjectName(uint32_t index, ByteArrayRecord& out) {
  return NameDer(CertificateAt(index), X509_get_subject_name, out);
}

Status TlsCertChain::IssuerName(uint32_t index, ByteArrayRecord& out) {
  return NameDer(CertificateAt(index), X509_get_issuer_name, out);
}

// The top is known only from OnVerify, so the name is empty before a Verify has run.
Status TlsCertChain::TopIssuerName(ByteArrayRecord& out) { return NameDer(top_, X509_get_issuer_name, out); }

Status TlsCertChain::SubjectFields(uint32_t index, TlsTextList& out) {
  return NameFields(CertificateAt(index), X509_get_subject_name, out);
}

Status TlsCertChain::IssuerFields(uint32_t index, TlsTextList& out) {
  return NameFields(CertificateAt(index), X509_get_issuer_name, out);
}

void TlsCertChain::CollectServerNames(uint32_t index, CertHostNames& names) {
  names.Clear();
  X509* certificate = CertificateAt(index);
  if (certificate == nullptr) return;
  TlsClearCryptoErrors();
  // Failures are gathered and reported once at the end, so the decoded extensions are freed on
  // every path.
  bool no_memory = false;
  ByteArrayRecord& joined = names.JoinedNames();
  auto join = [&](const uint8_t* text, size_t length) {
    // The separator is written only when something stands before it.
    if (joined.Length() && joined.Write(reinterpret_cast<const uint8_t*>(";"), 1).IsError()) no_memory = true;
    if (joined.Write(text, length).IsError()) no_memory = true;
  };
  GENERAL_NAMES* alt =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; i < sk_GENERAL_NAME_num(alt); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(alt, i);
    int type = 0;
    const ASN1_STRING* value = static_cast<const ASN1_STRING*>(GENERAL_NAME_get0_value(name, &type));
    if (value == nullptr || (type != GEN_DNS && type != GEN_IPADD)) continue;
    const uint8_t* bytes = ASN1_STRING_get0_data(value);
    size_t length = size_t(ASN1_STRING_length(value));
    CertHostNames::NameList& list = type == GEN_DNS ? names.DnsNames() : names.IpAddresses();
    // Names go on with their length and not as zero-ended text, so a zero byte inside one does not
    // cut it short.
    if (CertHostNames::AddName(list, bytes, length) != 0) no_memory = true;
    join(bytes, length);
  }
  GENERAL_NAMES_free(alt);
  ASN1_IA5STRING* server =
      static_cast<ASN1_IA5STRING*>(X509_get_ext_d2i(certificate, NID_netscape_ssl_server_name, nullptr, nullptr));
  if (server) {
    const uint8_t* bytes = ASN1_STRING_get0_data(server);
    size_t length = size_t(ASN1_STRING_length(server));
    if (names.ServerNameExt().Set(bytes, length).IsError()) no_memory = true;
    join(bytes, length);
    ASN1_IA5STRING_free(server);
  }
  const X509_NAME* subject = X509_get_subject_name(certificate);
  // Searching from -1 finds the first common name; further ones are not read.
  int position = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (position >= 0) {
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, position));
    char* utf8 = nullptr;
    UniString converted;
    // Goes through UTF-16, so that common names in any string type end up in UTF-8.
    if (TlsAsn1Text(value, converted).IsError()) {
      no_memory = true;
    } else if ((utf8 = Utf16ToUtf8Dup(converted.CStr())) == nullptr) {
      no_memory = true;
    } else {
      size_t length = std::strlen(utf8);
      if (CertHostNames::AddName(names.CommonNames(), reinterpret_cast<const uint8_t*>(utf8), length) != 0) {
        no_memory = true;
      }
      join(reinterpret_cast<const uint8_t*>(utf8), length);
      CoreFree(utf8);
    }
  }
  if (no_memory) names.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
  TlsCheckCryptoErrors(names);
}

// Swaps one received certificate for another. Every step that can fail for want of memory or a bad
// encoding comes before the first change, so until then a failure leaves the chain as it was.
bool TlsCertChain::ReplaceCertificate(uint32_t index, const ByteArray& der) {
  X509* old = CertificateAt(index);
  if (old == nullptr || der.Length() == 0) return false;
  TlsClearCryptoErrors();
  X509* certificate = DecodeCertificate(der);
  ByteArrayRecord encoded;
  Own<ByteArrayRecord> md5;
  Own<ByteArrayRecord> sha1;
  Status status = certificate ? EncodeDer(certificate, EncodeCert, encoded) : STATUS_ERROR;
  if (status.IsOk()) status = MakeFingerprint(Md5(), encoded.Data(), encoded.Length(), md5);
  if (status.IsOk()) status = MakeFingerprint(Sha1(), encoded.Data(), encoded.Length(), sha1);
  // The set has no compare function, so this looks for the very pointer the slot holds. The place
  // may differ from the index and is found for that reason.
  int position = status.IsOk() ? sk_X509_find(untrusted_, old) : -1;
  if (status.IsOk() && position < 0) status = STATUS_ERROR;
  if (status.IsError()) {
    X509_free(certificate);
    if (status == STATUS_NO_MEMORY) RaiseStatus(status);
    TlsCheckCryptoErrors(*this);
    return false;
  }
  ReplaceRecord(md5_, int32_t(index), std::move(md5));
  ReplaceRecord(sha1_, int32_t(index), std::move(sha1));
  // The top and the leaf hold references of their own and would go on naming the old certificate.
  if (top_ == old) SetRef(top_, certificate);
  if (leaf_ == old) SetRef(leaf_, certificate);
  // The untrusted set borrows the entries' certificates: the leaf's place
  // too must follow, or it would point at the freed one.
  (void)sk_X509_set(untrusted_, position, certificate);
  // The slot takes over the reference from decoding. The old certificate is freed after the
  // comparisons above, which need its address.
  entries_[index].certificate = certificate;
  X509_free(old);
  TlsCheckCryptoErrors(*this);
  // The verifier context still names the old leaf.
  return PrepareVerifier();
}

// Asks whether the given certificate is, or could have issued, the top of the verified chain. A 0
// with no error pending means it simply is not the issuer; without verify_signature a 1 rests on
// names and extensions alone.
int TlsCertChain::CheckTopIssuer(const ByteArray& der, ErrorFields* info, bool verify_signature) {
  if (top_ == nullptr) {
    RaiseErrorAndRecord(ALERT_LEVEL_UNSPECIFIED, ALERT_ILLEGAL_PARAMETER, info);
    return 0;
  }
  TlsClearCryptoErrors();
  X509* issuer = DecodeCertificate(der);
  if (issuer == nullptr) {
    TlsClearCryptoErrors();
    RaiseErrorAndRecord(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR, info);
    return 0;
  }
  // The given certificate is asked to be the top one's issuer, the same
  // direction as the signature check.
  int answer = X509_cmp(issuer, top_) == 0 || X509_check_issued(issuer, top_) == X509_V_OK ? 1 : 0;
  if (answer == 1 && verify_signature) {
    // Borrowed from the issuer, so it may not be used once the issuer is freed below.
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    if (key == nullptr) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      answer = 0;
    } else if (X509_verify(top_, key) != 1) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, DESC_CHAIN_REFUSED);
      answer = 0;
    }
    // The library's complaints are in the answer already.
    TlsClearCryptoErrors();
  }
  X509_free(issuer);
  TlsCheckCryptoErrors(*this);
  if (IsPending() && info) info->CopyFrom(Error());
  return answer;
}

// A SHA-1 over the bits of the key alone, without the algorithm or the header around them. An
// index without a certificate gives an empty hash and STATUS_OK.
Status TlsCertChain::PublicKeyHash(uint32_t index, ByteArrayRecord& out) {
  out.Free();
  X509* certificate = CertificateAt(index);
  if (certificate == nullptr) return STATUS_OK;
  const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(certificate);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (bits == nullptr ||
      EVP_Digest(ASN1_STRING_get0_data(bits), size_t(ASN1_STRING_length(bits)), digest, &size, Sha1(), nullptr) != 1) {
    TlsCheckCryptoErrors(*this);
    return STATUS_ERROR;
  }
  return out.Set(digest, size);
}

Own<TlsPublicKey> TlsCertChain::PublicKey(uint32_t index) {
  X509* certificate = index == 0 && count_ ? leaf_ : CertificateAt(index);
  return TlsPublicKey::FromCertificate(certificate);
}

// 0 when no key can be had.
int TlsCertChain::KeyBits(uint32_t index) {
  Own<TlsPublicKey> key = PublicKey(index);
  return key ? key->KeyBits() : 0;
}

// Tells the kind from the key, and for a Diffie-Hellman key from the signature too: RSA gives 1
// and DSA 2, a Diffie-Hellman certificate signed with RSA gives 3 and with DSA 4, and the rest
// give OTHER.
int TlsCertChain::CertificateType(uint32_t index) {
  constexpr int OTHER = 511;
  X509* certificate = CertificateAt(index);
  if (certificate == nullptr) return OTHER;
  ASN1_OBJECT* algorithm = nullptr;
  if (X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(certificate)) != 1) {
    return OTHER;
  }
  switch (OBJ_obj2nid(algorithm)) {
    case NID_rsaEncryption:
    case NID_rsa:
      return 1;
    case NID_dsa:
      return 2;
    case NID_dhKeyAgreement:
      break;
    default:
      return OTHER;
  }
  switch (X509_get_signature_nid(certificate)) {
    case NID_md2WithRSAEncryption:
    case NID_md5WithRSAEncryption:
    case NID_shaWithRSAEncryption:
    case NID_sha1WithRSAEncryption:
      return 3;
    case NID_dsaWithSHA:
    case NID_dsaWithSHA1:
      return 4;
    default:
      return OTHER;
  }
}

// The top here is the last received certificate, not the top of the verified chain: of three
// received, index 2.
bool TlsCertChain::IsWeakened(uint32_t index) {
  X509* certificate = CertificateAt(index);
  return certificate && Weakened(certificate, index + 1 == count_);
}

bool TlsCertChain::IsSelfIssued(uint32_t index) {
  X509* certificate = CertificateAt(index);
  return certificate && X509_check_issued(certificate, certificate) == X509_V_OK;
}

// Returns 1 before the validity period, 2 after it and 0 within it or without a certificate. The
// library counts a time equal to the one asked about as past, so a certificate is valid at the
// very second it starts and no longer at the second it ends.
int TlsCertChain::CheckValidity(uint32_t index, time_t when) {
  X509* certificate = CertificateAt(index);
  if (certificate == nullptr) return 0;
  if (X509_cmp_time(X509_get0_notBefore(certificate), &when) > 0) return 1;
  if (X509_cmp_time(X509_get0_notAfter(certificate), &when) < 0) return 2;
  return 0;
}

// Lists the slots in their order, received ones first. filled is one past the last slot met: if
// slots 0 and 3 were met it is 4, and the entries 1 and 2 between them have no flags.
Own<CertProblemEntry[]> TlsCertChain::ProblemList(uint32_t* filled, time_t now) {
  *filled = 0;
  uint32_t total = EntryCount();
  // At least one element is allocated, so a null result means a lack of memory and never an empty
  // chain.
  Own<CertProblemEntry[]> list = MakeOwnArray<CertProblemEntry>(total ? total : 1);
  if (!list) return nullptr;
  for (uint32_t i = 0; i < total; ++i) {
    const TlsChainEntry& entry = entries_[i];
    CertProblemEntry& problem = list[i];
    problem.flags = 0;
    if (!entry.visited) continue;
    if (entry.rejected) problem.flags |= CERT_PROBLEM_REJECTED;
    if (entry.invalid_authority) problem.flags |= CERT_PROBLEM_INVALID_AUTHORITY;
    if (entry.issuer_unknown) problem.flags |= CERT_PROBLEM_ISSUER_UNKNOWN;
    if (entry.flag_b) problem.flags |= CERT_PROBLEM_FLAG_B;
    if (entry.flag_a) problem.flags |= CERT_PROBLEM_FLAG_A;
    if (i < count_) {
      // Received certificates are judged by the time given, which may differ from that of the
      // verification; the extra ones keep the marks OnVerify set.
      int validity = CheckValidity(i, now);
      if (validity == 1) problem.flags |= CERT_PROBLEM_NOT_YET_VALID;
      if (validity == 2) problem.flags |= CERT_PROBLEM_EXPIRED;
    } else {
      if (entry.date_problem) problem.flags |= CERT_PROBLEM_EXPIRED;
      if (entry.not_yet_valid) problem.flags |= 0x8;
    }
    if (problem.issuer_name.Set(entry.issuer_name.CStr()).IsError() ||
        problem.subject_name.Set(entry.subject_name.CStr()).IsError() ||
        problem.valid_until.Set(entry.valid_until.CStr()).IsError() ||
        problem.valid_from.Set(entry.valid_from.CStr()).IsError()) {
      return nullptr;
    }
    *filled = i + 1;
  }
  return list;
}

// Adds to out without clearing it. Printable bytes and those from 0xA0 up become the character of
// the same number, so 0xE9 gives U+00E9; the others are spelled out, so a zero byte gives the four
// characters \x00 and cannot end the text early.
Status TlsEscapeBytes(const uint8_t* bytes, size_t length, UniString& out) {
  static const char HEX[] = "0123456789ABCDEF";
  for (size_t i = 0; i < length; ++i) {
    uint8_t byte = bytes[i];
    if ((byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0) {
      RETURN_IF_ERROR(out.AppendChar(uni_char(byte)));
    } else {
      const char escape[] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 15], 0};
      RETURN_IF_ERROR(out.Append8(escape));
    }
  }
  return STATUS_OK;
}

// The string's type decides how its bytes are read; types without a case are taken as one byte per
// character and escaped.
Status TlsAsn1Text(const ASN1_STRING* value, UniString& out) {
  out.Free();
  const uint8_t* bytes = ASN1_STRING_get0_data(value);
  size_t length = size_t(ASN1_STRING_length(value));
  switch (ASN1_STRING_type(value)) {
    case V_ASN1_BMPSTRING:
      // Two bytes a character, high byte first: 0x20 0xAC gives U+20AC. An odd last byte is
      // dropped, and an empty string skips the loop.
      for (size_t i = 0; i + 1 < length; i += 2) {
        RETURN_IF_ERROR(out.AppendChar(uni_char(bytes[i] << 8 | bytes[i + 1])));
      }
      return STATUS_OK;
    case V_ASN1_UTF8STRING:
      return TlsAppendUtf8(out, reinterpret_cast<const char*>(bytes), int(length));
    default:
      return TlsEscapeBytes(bytes, length, out);
  }
}

// Names an object by the library's own text for it. An unknown one gives its dotted number after
// the label, and nid is then 0.
Status TlsObjectLabel(const ASN1_OBJECT* object, uint32_t label_id, UniString& out, int* nid) {
  out.Free();
  *nid = OBJ_obj2nid(object);
  if (*nid == NID_undef) {
    *nid = 0;
    // A field the library cannot name says what kind of field it is.
    Status status = GetUiString(int32_t(label_id), &out);
    // Only a lack of memory stops here; a label that cannot be had for another reason is left out
    // and the number stands alone.
    if (status == STATUS_NO_MEMORY) return status;
    if (status.IsError()) out.Free();
    if (!out.IsEmpty()) RETURN_IF_ERROR(out.AppendChar(u' '));
  }
  char label[8192];
  int length = OBJ_obj2txt(label, sizeof(label), object, 0);
  if (length < 0) length = 0;
  // The library returns the length the whole text needs even when it had to cut it: for 9000
  // characters only the 8191 that fit are passed on.
  return TlsAppendUtf8(out, label, length < int(sizeof(label)) ? length : int(sizeof(label)) - 1);
}

// Places 0 to 4 hold common name, organization, unit, locality, and state with country; other
// fields follow as "label: value". Returns 0, or -2 on failure, when the list may be partly
// filled.
int TlsNameFields(const X509_NAME* name, TlsTextList& out) {
  out.Destroy();
  constexpr int32_t FIXED = 5;
  // The fixed places exist even when the name lacks the fields, so readers may rely on the
  // positions and a missing field is an empty text.
  for (int32_t i = 0; i < FIXED; ++i) {
    Own<UniString> place = MakeOwn<UniString>();
    if (!place || out.Add(std::move(place)).IsError()) return -2;
  }
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* field = X509_NAME_get_entry(name, i);
    UniString value;
    if (TlsAsn1Text(X509_NAME_ENTRY_get_data(field), value).IsError()) return -2;
    const ASN1_OBJECT* object = X509_NAME_ENTRY_get_object(field);
    int nid = OBJ_obj2nid(object);
    int32_t place = -1;
    // What a further value for a filled place does. Common names "a" and "b" give "a, b", while a
    // second organization replaces the first. The state goes before the country in either order:
    // US and Utah give "Utah, US" whichever comes first.
    enum { APPEND, REPLACE, PREPEND } how = APPEND;
    switch (nid) {
      case NID_commonName: place = 0; break;
      case NID_organizationName: place = 1; how = REPLACE; break;
      case NID_organizationalUnitName: place = 2; break;
      case NID_localityName: place = 3; how = REPLACE; break;
      case NID_countryName: place = 4; break;
      case NID_stateOrProvinceName: place = 4; how = PREPEND; break;
      default: break;
    }
    Status status = STATUS_OK;
    if (place < 0) {
      Own<UniString> text = MakeOwn<UniString>();
      if (!text) return -2;
      int label_nid = 0;
      status = TlsObjectLabel(object, NAME_ATTRIBUTE_LABEL, *text, &label_nid);
      if (status.IsOk()) status = text->Append8(": ");
      if (status.IsOk()) status = text->Append(value.CStr());
      if (status.IsOk()) status = out.Add(std::move(text));
    } else {
      UniString& target = *out.Get(place);
      if (how == REPLACE || target.IsEmpty()) {
        status = target.Set(value.CStr());
      } else if (how == APPEND) {
        status = target.Append(u", ");
        if (status.IsOk()) status = target.Append(value.CStr());
      } else {
        // Joined in a separate text, because the target is itself one of the parts.
        UniString joined;
        status = joined.SetConcat(value.CStr(), u", ", target.CStr());
        if (status.IsOk()) target = std::move(joined);
      }
    }
    if (status.IsError()) return -2;
  }
  return 0;
}

int TlsCertChain::CaIssuerUrls(uint32_t index, TlsTextList& out) {
  return AccessUrls(CertificateAt(index), NID_ad_ca_issuers, out);
}

// Asks about the leaf, so a Verify that reached its issuer must come first. Returns 0 with an
// empty request when there is nothing to ask, as for a self-signed leaf. A failure gives 254 when
// the request cannot be built, 255 for the extensions or the encoding, -2 from the address list,
// and -1 for a library error left pending.
int TlsCertChain::MakeOcspRequest(TlsTextList& urls, ByteArrayRecord& request, const ByteArray& extensions) {
  TlsClearCryptoErrors();
  urls.Destroy();
  request.Free();
  if (leaf_ == nullptr || leaf_issuer_ == nullptr || X509_cmp(leaf_, leaf_issuer_) == 0) return 0;
  int result = AccessUrls(leaf_, NID_ad_OCSP, urls);
  if (result < 0) return result;
  // An answer to an earlier request can no longer be checked from here on.
  DropOcspRequest();
  OCSP_REQUEST* made = OCSP_REQUEST_new();
  OCSP_CERTID* id = OCSP_cert_to_id(Sha1(), leaf_, leaf_issuer_);
  // The request takes over the id it is given, so a copy is kept to find the matching status in
  // the answer.
  OCSP_CERTID* kept = id ? OCSP_CERTID_dup(id) : nullptr;
  if (made == nullptr || kept == nullptr || OCSP_request_add0_id(made, id) == nullptr) {
    // The id was not taken over on any path that leads here, so it is still ours to free.
    OCSP_CERTID_free(id);
    result = 254;
  }
  if (result == 0 && extensions.Length() > 0) {
    // [2] EXPLICIT Extensions.
    const unsigned char* cursor = extensions.Data();
    long length = 0;
    int tag = 0, tag_class = 0;
    // Moves the cursor to the content and sets length to the content's size; the 0x80 bit in the
    // result reports a header that cannot be read.
    int header = ASN1_get_object(&cursor, &length, &tag, &tag_class, long(extensions.Length()));
    X509_EXTENSIONS* list = nullptr;
    if (!(header & 0x80) && tag == 2 && tag_class == V_ASN1_CONTEXT_SPECIFIC) {
      list = d2i_X509_EXTENSIONS(nullptr, &cursor, length);
    }
    for (int i = 0; list && i < sk_X509_EXTENSION_num(list); ++i) {
      if (OCSP_REQUEST_add_ext(made, sk_X509_EXTENSION_value(list, i), -1) != 1) result = 255;
    }
    // Extensions that were given but cannot be read fail the request, rather than being left out
    // of it unnoticed.
    if (list == nullptr) result = 255;
    sk_X509_EXTENSION_pop_free(list, X509_EXTENSION_free);
  }
  if (result == 0) {
    unsigned char* der = nullptr;
    int length = i2d_OCSP_REQUEST(made, &der);
    if (length <= 0 || request.Set(der, size_t(length)).IsError()) {
      request.Free();
      result = 255;
    }
    OPENSSL_free(der);
  }
  // The members take ownership only of a request that was encoded in full; otherwise both objects
  // are freed here.
  if (result == 0) {
    ocsp_request_ = made;
    ocsp_id_ = kept;
  } else {
    OCSP_REQUEST_free(made);
    OCSP_CERTID_free(kept);
  }
  TlsCheckCryptoErrors(*this);
  return result == 0 && IsPending() ? -1 : result;
}

// Records a fatal error together with its text and returns 255 for the caller to pass on. The text
// is added between setting the error and the notice, so whoever is told finds it complete; if no
// text can be had, the error goes without one.
int TlsCertChain::OcspProblem(uint32_t description, uint32_t text_id) {
  ocsp_text_id_ = text_id;
  SetError(ALERT_LEVEL_FATAL, description);
  UniString text;
  if (text_id && GetUiString(int32_t(text_id), &text).IsOk()) {
    if (char* utf8 = Utf16ToUtf8Dup(text.CStr())) {
      (void)MutableError().text.Write(reinterpret_cast<const uint8_t*>(utf8), std::strlen(utf8));
      CoreFree(utf8);
    }
  }
  NotifyError();
  return 255;
}

// Takes the answer apart step by step, and the first step that fails decides the result: -1
// without a request, 254 for an answer that cannot be decoded, 255 for a problem reported through
// OcspProblem. The signature is verified before any status in the answer is read.
int TlsCertChain::CheckOcspResponse(const ByteArray& response) {
  if (ocsp_request_ == nullptr) return -1;
  TlsClearCryptoErrors();
  ocsp_text_id_ = 0;
  const unsigned char* cursor = response.Data();
  OCSP_RESPONSE* answer = response.Length() ? d2i_OCSP_RESPONSE(nullptr, &cursor, long(response.Length())) : nullptr;
  OCSP_BASICRESP* basic = nullptr;
  int result = 0;
  if (answer == nullptr) {
    result = 254;
  } else if (int status = OCSP_response_status(answer); status != OCSP_RESPONSE_STATUS_SUCCESSFUL) {
    result = OcspProblem(DESC_OCSP_PROBLEM, ResponseStatusText(status));
  } else if ((basic = OCSP_response_get1_basic(answer)) == nullptr) {
    result = 254;
  } else if (OCSP_basic_verify(basic, nullptr, VerifierStore(), 0) <= 0) {
    result = OcspProblem(DESC_OCSP_UNVERIFIED, OCSP_TEXT_UNVERIFIED);
  } else if (ocsp_id_ == nullptr) {
    result = OcspProblem(DESC_OCSP_PROBLEM, OCSP_TEXT_NO_ID);
  } else {
    int status = -1, reason = -1;
    // These point into the decoded answer and are not freed separately.
    ASN1_GENERALIZEDTIME *revoked = nullptr, *this_update = nullptr, *next_update = nullptr;
    // The status must be for the very certificate that was asked about, and recent: clocks may
    // differ by 3600 seconds, an hour, and the answer may be at most 8640000 seconds old, which is
    // 100 days.
    if (OCSP_resp_find_status(basic, ocsp_id_, &status, &reason, &revoked, &this_update, &next_update) != 1 ||
        OCSP_check_validity(this_update, next_update, 3600, 8640000) != 1) {
      result = OcspProblem(DESC_OCSP_PROBLEM, OCSP_TEXT_NO_STATUS);
    } else if (status == V_OCSP_CERTSTATUS_REVOKED) {
      result = OcspProblem(DESC_CERTIFICATE_REVOKED, RevocationText(reason));
    }
  }
  // Either may be null here, depending on the step that failed; both frees accept that.
  OCSP_BASICRESP_free(basic);
  OCSP_RESPONSE_free(answer);
  // The library's complaints about the answer are in the result already.
  if (result != 0) TlsClearCryptoErrors();
  TlsCheckCryptoErrors(*this);
  return result;
}
