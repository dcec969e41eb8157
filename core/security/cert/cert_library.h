// The crypto library's set-up for certificates: the providers, and the
// program's own "Code signing" purpose beside the library's purposes.
#pragma once

#include <openssl/types.h>
#include <openssl/x509v3.h>

// The library's own purpose ids.
inline constexpr int TLS_PURPOSE_SSL_CLIENT = X509_PURPOSE_SSL_CLIENT;
inline constexpr int TLS_PURPOSE_SSL_SERVER = X509_PURPOSE_SSL_SERVER;
inline constexpr int TLS_PURPOSE_ANY = X509_PURPOSE_ANY;
// Code signing is registered under the first id the library leaves free
// from here on.
inline constexpr int TLS_PURPOSE_FIRST_FREE = 10;

// 1 once the providers are loaded and the code-signing purpose registered
// (at once when already done); 0 with everything given back when the
// purpose cannot be registered.
int TlsInitLibrary();
// Removes the program's purposes and clears the set-up. The providers stay
// for the process.
void TlsCleanupLibrary();
bool TlsLibraryInitialised();
// The code-signing purpose id; 0 outside TlsInitLibrary and TlsCleanupLibrary.
int TlsCodeSigningPurpose();

// The library's check for the code-signing purpose, for one certificate of
// a chain: an extended key usage must include code signing; a leaf's key
// usage (when present) digitalSignature and its Netscape type (when present)
// object signing; an authority as TlsCheckCodeSigningCa.
int TlsCheckCodeSigning(const X509_PURPOSE* purpose, const X509* certificate, int as_authority);
// The library's authority test, and with a Netscape type also its
// object-signing CA bit.
int TlsCheckCodeSigningCa(X509* certificate);
