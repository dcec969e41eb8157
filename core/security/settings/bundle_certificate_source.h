// The built-in authorities' certificates taken from the system's authority
// bundle (PEM): a row gets the bundle certificate whose subject common
// name (else unit) is the row's subject and whose validity begins and ends
// in the row's years. A row without such a certificate gets none and is
// skipped by the installer. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/strings/byte_string.h"
#include "core/security/settings/builtin_authorities.h"

class BundleCertificateSource final : public BuiltinCertificateSource {
 public:
  BundleCertificateSource() = default;
  ~BundleCertificateSource() override;

  // Takes every certificate of the PEM text that parses.
  Status Load(const uint8_t* pem, size_t length);
  size_t Count() const { return size_t(certificates_.GetCount()); }

  Status CertificateFor(const BuiltinAuthority& row, size_t index, ByteArrayRecord& der) override;

 private:
  struct Candidate {
    ByteString name;  // common name, else unit
    int from_year = 0;
    int until_year = 0;
    ByteArrayRecord der{4, 0xFFFFFFFFu};
  };
  OwningPtrVector<Candidate> certificates_;
};
