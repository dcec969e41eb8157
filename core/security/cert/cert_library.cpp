/*
 * Adds a code-signing purpose to OpenSSL's process-wide purpose table and supplies the checks
 * behind it. TlsInitLibrary loads the providers and registers TlsCheckCodeSigning, which the
 * library then calls for certificates of a chain; TlsCleanupLibrary takes the purpose out again.
 * The flag and the id are set and cleared together.
 */
#include "core/security/cert/cert_library.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/crypto_algorithms.h"
#include "core/security/security_module.h"

namespace {

// The library's purpose table is one for the process.
bool g_initialised = false;
int g_code_signing = 0;

char CODE_SIGNING_NAME[] = "Code signing";
char CODE_SIGNING_SHORT_NAME[] = "codesign";

// The Netscape certificate type bits, or -1 without the extension.
int NetscapeType(X509* certificate) {
  if (!(X509_get_extension_flags(certificate) & EXFLAG_NSCERT)) return -1;
  ASN1_BIT_STRING* bits =
      static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(certificate, NID_netscape_cert_type, nullptr, nullptr));
  // An empty bit string gives 0, which fails both object-signing tests, whereas -1 for a missing
  // extension restricts nothing.
  int type = bits && ASN1_STRING_length(bits) > 0 ? ASN1_STRING_get0_data(bits)[0] : 0;
  ASN1_BIT_STRING_free(bits);
  return type;
}

}  // namespace

int TlsCheckCodeSigningCa(X509* certificate) {
  int authority = X509_check_ca(certificate);
  if (authority == 0) return 0;
  int type = NetscapeType(certificate);
  if (type >= 0 && !(type & NS_OBJSIGN_CA)) return 0;
  // The nonzero result of X509_check_ca is passed on, as it tells kinds of authority apart.
  return authority;
}

int TlsCheckCodeSigning(const X509_PURPOSE*, const X509* certificate, int as_authority) {
  // The library hands its own certificate under a const view; its reading
  // calls take it writable to cache the extensions.
  X509* x = const_cast<X509*>(certificate);
  uint32_t flags = X509_get_extension_flags(x);
  // Tested before the authority branch, so an extended key usage restricts authorities as well as
  // leaves.
  if ((flags & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(x) & XKU_CODE_SIGN)) return 0;
  if (as_authority) return TlsCheckCodeSigningCa(x);
  if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(x) & KU_DIGITAL_SIGNATURE)) return 0;
  int type = NetscapeType(x);
  if (type >= 0 && !(type & NS_OBJSIGN)) return 0;
  return 1;
}

int TlsInitLibrary() {
  if (g_initialised) return 1;
  if (!SecurityLoadProviders()) return 0;
  // X509_PURPOSE_add overwrites an entry whose id exists, so an unused id is sought first.
  int id = TLS_PURPOSE_FIRST_FREE;
  while (X509_PURPOSE_get_by_id(id) != -1) ++id;
  if (X509_PURPOSE_add(id, X509_TRUST_OBJECT_SIGN, 0, TlsCheckCodeSigning, CODE_SIGNING_NAME,
                       CODE_SIGNING_SHORT_NAME, nullptr) != 1) {
    ERR_clear_error();
    TlsCleanupLibrary();
    return 0;
  }
  g_code_signing = id;
  g_initialised = true;
  return 1;
}

void TlsCleanupLibrary() {
  TlsFreeVerifierStore();
  TlsFreeCryptoAlgorithms();
  // Drops the added purposes, after which the stored id would name nothing.
  X509_PURPOSE_cleanup();
  g_code_signing = 0;
  g_initialised = false;
}

bool TlsLibraryInitialised() { return g_initialised; }

int TlsCodeSigningPurpose() { return g_code_signing; }
