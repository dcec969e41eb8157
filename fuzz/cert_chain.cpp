// Loads arbitrary certificates as a server's chain and verifies them. The
// first byte picks the purpose; then pieces of a 2-byte big-endian length and
// DER bytes: all but the last are sent by the server, the last is the one
// authority in the store. Whatever verification answers, a failure leaves
// an error, and every question about the chain stays within its entries.
// The last piece is also read as the status responder's answer, as the top
// certificate's issuer and as a certificate put in place of the leaf.
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/cert/cert_host_names.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_settings.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SetUpCore() {
  static SecurityModule module;
  if (Core::Create().IsError()) return false;
  if (g_core.InstallModule(SecurityModule::SLOT, &module).IsError()) return false;
  return RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
}

// A fresh settings object each run holds the one authority.
void StoreAuthority(const uint8_t* der, size_t length) {
  TlsSettings::ReleaseGlobal();
  if (!TlsSettings::InitGlobal()) return;
  const unsigned char* cursor = der;
  X509* certificate = length ? d2i_X509(nullptr, &cursor, long(length)) : nullptr;
  if (certificate == nullptr) return;
  unsigned char* name = nullptr;
  int name_length = i2d_X509_NAME(X509_get_subject_name(certificate), &name);
  Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
  if (name_length > 0 && entry && entry->SubjectName().Set(name, size_t(name_length)).IsOk() &&
      entry->Certificate().Set(der, length).IsOk()) {
    TlsSettings::Global()->AddStoreEntry(TlsSettings::STORE_AUTHORITIES, std::move(entry));
  }
  OPENSSL_free(name);
  X509_free(certificate);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = SetUpCore();
  if (!ready || size < 1) return 0;
  const int purpose = data[0] & 7;
  struct Piece {
    const uint8_t* bytes;
    size_t length;
  } pieces[5];
  size_t count = 0;
  size_t at = 1;
  while (count < 5 && at + 2 <= size) {
    size_t length = size_t(data[at]) << 8 | data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    pieces[count++] = {data + at, length};
    at += length;
  }
  if (count < 2) return 0;
  StoreAuthority(pieces[count - 1].bytes, pieces[count - 1].length);

  CertificateMessage message;
  auto& list = message.Certificates().Vector();
  if (list.SetCount(count - 1).IsError()) return 0;
  for (size_t i = 0; i + 1 < count; ++i) {
    if (list.At(i)->Set(pieces[i].bytes, pieces[i].length).IsError()) return 0;
  }
  TlsCertChain chain;
  if (!chain.LoadMessage(message)) {
    Check(chain.IsPending() && chain.Count() == 0);
    return 0;
  }
  Check(chain.Count() == count - 1);
  ErrorFields info;
  int verified = chain.Verify(purpose, &info);
  Check(verified == 0 || verified == 1);
  if (verified == 0) Check(chain.IsPending() && info.Level() != ALERT_LEVEL_NONE);

  uint32_t filled = 0;
  Own<CertProblemEntry[]> problems = chain.ProblemList(&filled, time(nullptr));
  Check(filled <= chain.EntryCount());
  CertificateMessage verified_chain;
  (void)chain.CopyVerifiedChain(verified_chain);
  Check(verified_chain.Certificates().Vector().Count() <= chain.EntryCount());
  for (uint32_t i = 0; i <= chain.Count(); ++i) {
    TlsTextList fields;
    (void)chain.SubjectFields(i, fields);
    (void)chain.IssuerFields(i, fields);
    CertHostNames names(nullptr);
    chain.CollectServerNames(i, names);
    int validity = chain.CheckValidity(i, time(nullptr));
    Check(validity >= 0 && validity <= 2);
    (void)chain.IsSelfIssued(i);
    ByteArrayRecord hash;
    (void)chain.PublicKeyHash(i, hash);
    Check(hash.Length() == 0 || hash.Length() == 20);
    int type = chain.CertificateType(i);
    Check((type >= 1 && type <= 4) || type == 511);
    Check(chain.KeyBits(i) >= 0);
  }
  // The last piece as the top one's issuer, then in place of the leaf.
  ByteArrayRecord last;
  if (last.Set(pieces[count - 1].bytes, pieces[count - 1].length).IsOk()) {
    chain.Reset();
    ErrorFields issuer_info;
    int issued = chain.CheckTopIssuer(last, &issuer_info, true);
    Check(issued == 1 || (issued == 0 && (chain.IsPending() || issuer_info.Level() == ALERT_LEVEL_NONE)));
    chain.Reset();
    if (chain.ReplaceCertificate(0, last)) {
      Check(chain.Count() == count - 1 && chain.Leaf() == chain.Entry(0).certificate);
      verified = chain.Verify(purpose, &info);
      Check(verified == 0 || verified == 1);
    }
  }
  // The last piece also stands for a responder's answer.
  TlsTextList urls;
  ByteArrayRecord request;
  int made = chain.MakeOcspRequest(urls, request, ByteArrayRecord());
  Check(made == 0 || made == -1 || made == 254 || made == 255);
  ByteArrayRecord response;
  if (response.Set(pieces[count - 1].bytes, pieces[count - 1].length).IsOk()) {
    chain.Reset();
    int checked = chain.CheckOcspResponse(response);
    Check(checked == 0 || checked == -1 || checked == 254 || checked == 255);
    if (checked == 255) Check(chain.IsPending());
    if (request.Length() == 0) Check(checked == -1);
  }
  Own<TlsCertChain> copy = chain.Clone();
  if (copy) Check(copy->Count() == chain.Count());
  return 0;
}
