// The client certificates a server's certificate request may be answered
// with: a candidate (the certificate and the issuers above it, in DER) and
// the source that offers candidates and finds a chosen one's private key.
// The personal store becomes that source; with none installed no client
// certificate is ever offered.
#pragma once

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/status/status.h"

class CertificateRequest;
class TlsPublicKey;

struct ClientCertChoice {
  ByteArrayRecord certificate;
  // Nearest issuer first.
  OwningPtrVector<ByteArrayRecord> issuers;
};

using ClientCertCandidates = OwningPtrVector<ClientCertChoice>;

class TlsClientCertificateSource {
 public:
  virtual ~TlsClientCertificateSource() = default;
  // Appends the certificates the request's types and authorities allow,
  // each with its chain.
  virtual Status Collect(CertificateRequest& request, ClientCertCandidates& out) = 0;
  // The chosen certificate's private key; null with the reason raised on
  // status.
  virtual Own<TlsPublicKey> LoadPrivateKey(const ClientCertChoice& choice, ErrorStatus& status) = 0;
};

void SetTlsClientCertificateSource(TlsClientCertificateSource* source) noexcept;
TlsClientCertificateSource* CurrentTlsClientCertificateSource() noexcept;
