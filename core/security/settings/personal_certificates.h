// The personal store as the source of client certificates: the entries a
// server's certificate request allows, each with its chain of issuers from
// the authority stores, and the chosen one's private key. Unwrapping a
// stored private key is the password manager's and ends in an error, so
// client authentication stops at the key by design. Core thread only.
#pragma once

#include <cstddef>

#include "core/base/memory/own.h"
#include "core/base/records/error_status.h"
#include "core/security/tls/tls_client_certificates.h"

class ByteArray;
class CertStoreEntry;
class TlsPublicKey;
class TlsSettings;

// What BuildClientChain answers.
inline constexpr int CLIENT_CHAIN_FAILED = -1;
inline constexpr int CLIENT_CHAIN_NO_ISSUER = 0;  // authorities were asked for, none found
inline constexpr int CLIENT_CHAIN_PARTIAL = 1;
inline constexpr int CLIENT_CHAIN_TO_ROOT = 2;  // ends in a self-issued certificate
// Issuers followed at most: a loop of authorities naming each other ends.
inline constexpr size_t CLIENT_CHAIN_MAX_LINKS = 10;

// The personal entry with the same key identifier as the given one, and
// its issuers (the first candidate of each name) into the choice.
int BuildClientChain(TlsSettings& settings, ClientCertChoice& choice, const CertStoreEntry& personal,
                     size_t requested_authorities, ErrorStatus& status);
// The chosen certificate's private key from the personal store; null with
// the reason in status.
Own<TlsPublicKey> LoadClientPrivateKey(TlsSettings& settings, const ClientCertChoice& choice, ErrorStatus& status);
// The password manager's service that puts a stored private key into the
// key object; it has no key store and reports (2, 90) on the object.
void KivaUnwrapPrivateKey(const ByteArray& protected_key, const ByteArray& key_data, TlsPublicKey* key);

class PersonalCertificateSource final : public TlsClientCertificateSource {
 public:
  Status Collect(CertificateRequest& request, ClientCertCandidates& out) override;
  Own<TlsPublicKey> LoadPrivateKey(const ClientCertChoice& choice, ErrorStatus& status) override;
};
