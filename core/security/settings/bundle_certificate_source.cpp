/*
 * Reads a PEM bundle into a list of candidates, each with a name, the two years of its validity
 * and its DER bytes, and later answers table rows from that list. Load has to run before
 * CertificateFor, which otherwise searches an empty list and leaves der as it was. A further Load
 * adds to the candidates already held. Parsing happens in Load alone, so a lookup costs only
 * comparisons and one copy of the bytes.
 */
#include "core/security/settings/bundle_certificate_source.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <ctime>

#include "core/security/crypto/crypto_errors.h"

namespace {

int YearOf(const ASN1_TIME* time) {
  struct tm parts {};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return 0;
  // tm_year counts from 1900, so a validity ending in 2028 arrives as 128. The 0 returned above
  // stands for a time that is missing or cannot be read.
  return parts.tm_year + 1900;
}

// The first entry of the field as UTF-8; empty when missing.
Status FieldText(X509_NAME* name, int nid, ByteString& out) {
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0) return STATUS_OK;
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
  // Text that cannot be converted counts as missing, not as an error, so Load goes on to try the
  // unit.
  if (length < 0) return STATUS_OK;
  const Status status = out.Set(reinterpret_cast<const char*>(utf8), length);
  // OpenSSL allocated the buffer for this function, which must free it whether or not Set
  // succeeded; hence the status is kept and returned afterwards.
  OPENSSL_free(utf8);
  return status;
}

}  // namespace

BundleCertificateSource::~BundleCertificateSource() = default;

Status BundleCertificateSource::Load(const uint8_t* pem, size_t length) {
  BIO* input = BIO_new_mem_buf(pem, int(length));
  if (input == nullptr) return STATUS_NO_MEMORY;
  Status status = STATUS_OK;
  while (status.IsOk()) {
    X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
    if (certificate == nullptr) break;
    Own<Candidate> candidate = MakeOwn<Candidate>();
    X509_NAME* subject = X509_get_subject_name(certificate);
    if (!candidate) {
      status = STATUS_NO_MEMORY;
    } else if ((status = FieldText(subject, NID_commonName, candidate->name)).IsOk() &&
               (candidate->name.Length() > 0 ||
                (status = FieldText(subject, NID_organizationalUnitName, candidate->name)).IsOk())) {
      candidate->from_year = YearOf(X509_get0_notBefore(certificate));
      candidate->until_year = YearOf(X509_get0_notAfter(certificate));
      status = candidate->der.EncodeWith(i2d_X509, certificate) ? certificates_.Add(std::move(candidate))
                                                                : STATUS_NO_MEMORY;
    }
    // Reached on success and failure alike, because the candidate keeps encoded bytes and not the
    // X509 object.
    X509_free(certificate);
  }
  BIO_free(input);
  // The end of the text is read as a failure by the library.
  TlsClearCryptoErrors();
  return status;
}

Status BundleCertificateSource::CertificateFor(const BuiltinAuthority& row, size_t, ByteArrayRecord& der) {
  if (row.subject == nullptr) return STATUS_OK;
  for (const Candidate* candidate : certificates_) {
    if (std::strcmp(candidate->name.CStr(), row.subject) != 0) continue;
    // A begin year of 0 in the row accepts any candidate here, while the end year is compared
    // every time. The first candidate to pass all checks wins, in bundle order.
    if (row.valid_from != 0 && candidate->from_year != row.valid_from) continue;
    if (candidate->until_year != row.valid_until) continue;
    return der.Set(candidate->der.Data(), candidate->der.Length());
  }
  // No match is reported as success with der untouched, so one absent certificate does not look
  // like a failure.
  return STATUS_OK;
}
