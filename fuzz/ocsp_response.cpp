// Bytes as the answer a status responder sent about a fixed server
// certificate, through the key exchange that asked. The authority and the
// server certificate are made from fixed Ed25519 keys, so a committed answer
// signed by the authority's key stays valid. The connection may go on with
// an unflagged session only for an answer the crypto library itself finds
// well signed by the authority and not revoked; a revoked certificate never
// goes on.
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/tls/tls_session.h"
#include "core/security/tls/tls_settings.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Keys and certificates that `SetUp` makes once and each run then reads. `leaf_der` is the leaf as
// the key exchange gets it, while `store` holds the root for the library's own verdict.
struct Fixed {
  EVP_PKEY* root_key = nullptr;
  X509* root = nullptr;
  X509* leaf = nullptr;
  ByteArrayRecord leaf_der{3};
  X509_STORE* store = nullptr;
};

// Byte i of the private key is seed + 7 * i, cut to 8 bits: seed 1 gives 1, 8, 15 and so on, and
// seed 101 ends with 318 - 256 = 62. Changing this formula or a seed changes the keys, and
// committed answers would no longer verify.
EVP_PKEY* FixedKey(uint8_t seed) {
  uint8_t bytes[32];
  for (int i = 0; i < 32; ++i) bytes[i] = uint8_t(seed + i * 7);
  return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes, sizeof(bytes));
}

// Builds and signs a certificate that the caller then owns, or returns null. A null `issuer` makes
// the certificate its own issuer, in which case `key` and `issuer_key` must be the same pair.
X509* MakeCertificate(const char* name, long serial, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, bool ca) {
  X509* made = X509_new();
  if (made == nullptr) return nullptr;
  // The field counts from zero, so 2 means version 3, the version that allows extensions.
  X509_set_version(made, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(made), serial);
  ASN1_TIME_set_string(X509_getm_notBefore(made), "20000101000000Z");
  ASN1_TIME_set_string(X509_getm_notAfter(made), "20991231000000Z");
  X509_NAME* subject = X509_get_subject_name(made);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  // The subject has to be complete by now, because a self-issued certificate copies it as its
  // issuer name.
  X509_set_issuer_name(made, issuer ? X509_get_subject_name(issuer) : subject);
  X509_set_pubkey(made, key);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer ? issuer : made, made, nullptr, nullptr, 0);
  X509_EXTENSION* basic = X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  if (basic) X509_add_ext(made, basic, -1);
  // `X509_add_ext` stores a copy, so the original is freed here; freeing null is harmless.
  X509_EXTENSION_free(basic);
  // Signing comes last because the signature covers all the fields set above. The digest is null
  // because Ed25519 takes none.
  if (X509_sign(made, issuer_key, nullptr) <= 0) {
    X509_free(made);
    return nullptr;
  }
  return made;
}

bool StoreAuthority(X509* root) {
  if (!TlsSettings::InitGlobal()) return false;
  unsigned char* der = nullptr;
  // Given a null pointer, the i2d calls allocate the buffer themselves, which is why both are
  // released with `OPENSSL_free` below.
  const int der_length = i2d_X509(root, &der);
  unsigned char* name = nullptr;
  const int name_length = i2d_X509_NAME(X509_get_subject_name(root), &name);
  Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
  // The lengths are tested first, so a negative error result never reaches the casts to `size_t`.
  const bool stored = der_length > 0 && name_length > 0 && entry &&
                      entry->SubjectName().Set(name, size_t(name_length)).IsOk() &&
                      entry->Certificate().Set(der, size_t(der_length)).IsOk();
  if (stored) TlsSettings::Global()->AddStoreEntry(TlsSettings::STORE_AUTHORITIES, std::move(entry));
  OPENSSL_free(der);
  OPENSSL_free(name);
  return stored;
}

// Runs the whole setup once and returns null if a step fails. The module is static because the
// core keeps a pointer to it, and it must be installed before `InitModules` and initialised before
// the authority is stored.
Fixed* SetUp() {
  static SecurityModule module;
  if (Core::Create().IsError()) return nullptr;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return nullptr;
  if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) return nullptr;
  static Fixed fixed;
  fixed.root_key = FixedKey(1);
  EVP_PKEY* leaf_key = FixedKey(101);
  if (!fixed.root_key || !leaf_key) return nullptr;
  fixed.root = MakeCertificate("Status Root", 1, fixed.root_key, nullptr, fixed.root_key, true);
  // The leaf carries its own public key but is signed with the root's key, which makes the root
  // its issuer. The certificate keeps its own hold on the key, so `leaf_key` can be freed right
  // after.
  fixed.leaf = fixed.root ? MakeCertificate("localhost", 2, leaf_key, fixed.root, fixed.root_key, false) : nullptr;
  EVP_PKEY_free(leaf_key);
  if (!fixed.leaf || !StoreAuthority(fixed.root)) return nullptr;
  unsigned char* der = nullptr;
  const int length = i2d_X509(fixed.leaf, &der);
  const bool kept = length > 0 && fixed.leaf_der.Set(der, size_t(length)).IsOk();
  OPENSSL_free(der);
  fixed.store = X509_STORE_new();
  if (!kept || !fixed.store || X509_STORE_add_cert(fixed.store, fixed.root) != 1) return nullptr;
  return &fixed;
}

// The crypto library's own verdict: a successful answer signed under the
// authority that says the leaf is good or unknown, and current.
bool LibraryFindsItGood(const Fixed& fixed, const uint8_t* data, size_t size) {
  // Decoding moves the pointer it is given, so it gets a copy.
  const unsigned char* cursor = data;
  OCSP_RESPONSE* answer = size ? d2i_OCSP_RESPONSE(nullptr, &cursor, long(size)) : nullptr;
  OCSP_BASICRESP* basic = answer && OCSP_response_status(answer) == OCSP_RESPONSE_STATUS_SUCCESSFUL
                              ? OCSP_response_get1_basic(answer)
                              : nullptr;
  // Identifies the leaf by hashes of its issuer's name and key plus its serial number; the answer
  // must hold an entry with the same identity.
  OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), fixed.leaf, fixed.root);
  bool good = false;
  // The result is positive only for a verified signature; zero and negative values both mean
  // failure.
  if (basic && id && OCSP_basic_verify(basic, nullptr, fixed.store, 0) > 0) {
    int status = -1, reason = -1;
    ASN1_GENERALIZEDTIME *revoked = nullptr, *this_update = nullptr, *next_update = nullptr;
    // The entry must be found, not revoked and current. The times may be off by 3600 seconds, so
    // an answer whose next update was due half an hour ago still counts, and -1 sets no limit on
    // its age.
    good = OCSP_resp_find_status(basic, id, &status, &reason, &revoked, &this_update, &next_update) == 1 &&
           status != V_OCSP_CERTSTATUS_REVOKED && OCSP_check_validity(this_update, next_update, 3600, -1) == 1;
  }
  OCSP_CERTID_free(id);
  OCSP_BASICRESP_free(basic);
  OCSP_RESPONSE_free(answer);
  return good;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Setup happens on the first input only; if it failed, later inputs return at once too.
  static Fixed* fixed = SetUp();
  if (fixed == nullptr) return 0;
  TlsConnectionState state(TlsCreateKeyExchange);
  state.NewSession();
  TlsSession* session = state.Session();
  if (session == nullptr) return 0;
  // Starts at 3 so that a drop to 2 after a flagged answer can be seen below.
  session->SetSecurityLevel(3);
  Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
  if (!chain || !chain->LoadCertificate(fixed->leaf_der)) return 0;
  ErrorFields info;
  Check(chain->Verify(TLS_VERIFY_ANY, &info) == 1);
  TlsTextList urls;
  ByteArrayRecord request;
  // The request is made while `chain` is still held here, after it has verified; the next
  // statement group hands the chain to the connection state.
  if (chain->MakeOcspRequest(urls, request, ByteArrayRecord()) != 0 || request.Length() == 0) return 0;
  state.SetChain(std::move(chain));
  Status made = STATUS_ERROR;
  Own<TlsKeyExchange> exchange = TlsCreateKeyExchange(1, 1, &made);
  if (!exchange) return 0;
  exchange->Attach(&state);

  // Each run starts without remembered answers.
  TlsSettings::Global()->OcspResults().DeleteAll();
  ByteArrayRecord answer(4, TLS_FETCH_MAX_BYTES);
  if (answer.Set(data, size).IsError()) return 0;
  const int step = exchange->ProcessOcspAnswer(answer, false);
  Check(step == TlsKeyExchange::ANSWER_CHECKED || step == TlsKeyExchange::ANSWER_ERROR);
  const uint32_t flagged =
      session->Flags() & (TlsSession::FLAG_OCSP_REQUEST_FAILED | TlsSession::FLAG_OCSP_RESPONSE_FAILED);
  // An unflagged success needs the library's agreement and leaves the level at 3. The reverse is
  // not demanded: the exchange may flag an answer the library accepts, and then the level must be
  // 2.
  if (step == TlsKeyExchange::ANSWER_CHECKED && flagged == 0) {
    Check(LibraryFindsItGood(*fixed, data, size));
    Check(session->SecurityLevel() == 3);
  }
  if (step == TlsKeyExchange::ANSWER_CHECKED && flagged != 0) Check(session->SecurityLevel() == 2);
  // An error must leave the exchange pending, and the library must not find that answer good, so a
  // good answer cannot be turned away as an error unnoticed.
  if (step == TlsKeyExchange::ANSWER_ERROR) Check(exchange->IsPending() && !LibraryFindsItGood(*fixed, data, size));
  exchange.reset();
  return 0;
}
