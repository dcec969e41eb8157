#include "core/security/settings/personal_certificates.h"

#include <cstring>

#include "core/security/cert/cert_chain.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/settings/cert_store_entry.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_settings.h"

namespace {

constexpr uint32_t ALERT_LEVEL_FATAL_KEY = 2;
constexpr uint32_t KEY_UNAVAILABLE = 90;

bool SameBytes(const ByteArray& a, const ByteArray& b) {
  return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

bool RequestAllows(CertificateRequest& request, int type) {
  for (size_t i = 0;; ++i) {
    const int listed = request.Type(i);
    if (listed < 0) return false;
    if (listed == type) return true;
  }
}

}  // namespace

int BuildClientChain(TlsSettings& settings, ClientCertChoice& choice, const CertStoreEntry& personal,
                     size_t requested_authorities, ErrorStatus& status) {
  const CertStoreEntry* entry = settings.FindPersonalByKeyId(personal.KeyId());
  choice.issuers.Destroy();
  if (entry == nullptr) return CLIENT_CHAIN_FAILED;
  if (choice.certificate.Set(entry->Certificate().Data(), entry->Certificate().Length()).IsError()) {
    status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return CLIENT_CHAIN_FAILED;
  }
  TlsCertChain chain;
  if (chain.IsPending()) {
    status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return CLIENT_CHAIN_FAILED;
  }
  const ByteArray* current = &entry->Certificate();
  bool to_root = false;
  while (!to_root && size_t(choice.issuers.GetCount()) < CLIENT_CHAIN_MAX_LINKS) {
    chain.Reset();
    ByteArrayRecord issuer_name;
    if (!chain.LoadCertificate(*current)) break;
    if (chain.IssuerName(0, issuer_name).IsError()) {
      status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return CLIENT_CHAIN_FAILED;
    }
    const CertStoreEntry* issuer = settings.FindIssuer(issuer_name, nullptr);
    if (issuer == nullptr) break;
    Own<ByteArrayRecord> link = MakeOwn<ByteArrayRecord>(4, 0xFFFFFFu);
    if (!link || link->Set(issuer->Certificate().Data(), issuer->Certificate().Length()).IsError() ||
        choice.issuers.Add(std::move(link)).IsError()) {
      status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return CLIENT_CHAIN_FAILED;
    }
    current = &issuer->Certificate();
    chain.Reset();
    to_root = chain.LoadCertificate(*current) && chain.IsSelfIssued(0);
  }
  if (to_root) return CLIENT_CHAIN_TO_ROOT;
  if (requested_authorities > 0 && choice.issuers.GetCount() == 0) return CLIENT_CHAIN_NO_ISSUER;
  return CLIENT_CHAIN_PARTIAL;
}

void KivaUnwrapPrivateKey(const ByteArray&, const ByteArray&, TlsPublicKey* key) {
  if (key) key->RaiseError(ALERT_LEVEL_FATAL_KEY, KEY_UNAVAILABLE);
}

Own<TlsPublicKey> LoadClientPrivateKey(TlsSettings& settings, const ClientCertChoice& choice, ErrorStatus& status) {
  if (choice.certificate.Length() == 0) return nullptr;
  CertStoreEntry* entry = nullptr;
  const ListHead* personal = settings.StoreList(CERT_STORE_PERSONAL);
  for (ListItem* item = personal ? personal->First() : nullptr; item && !entry; item = item->Next()) {
    CertStoreEntry* candidate = static_cast<CertStoreEntry*>(item);
    if (SameBytes(candidate->Certificate(), choice.certificate)) entry = candidate;
  }
  if (entry == nullptr) {
    status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return nullptr;
  }
  TlsCertChain* chain = entry->GetCertificate(status);
  if (chain == nullptr) return nullptr;
  Own<TlsPublicKey> key = chain->PublicKey(0);
  if (!key) {
    status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return nullptr;
  }
  KivaUnwrapPrivateKey(entry->KeyMaterial(0), entry->KeyMaterial(1), key.get());
  if (key->IsPending()) {
    status.TakeError(key.get());
    return nullptr;
  }
  return key;
}

Status PersonalCertificateSource::Collect(CertificateRequest& request, ClientCertCandidates& out) {
  TlsSettings* settings = TlsSettings::Global();
  if (settings == nullptr) return STATUS_OK;
  RETURN_IF_ERROR(settings->EnsureStoreLoaded(CERT_STORE_PERSONAL));
  const size_t authorities = request.Authorities().Vector().Count();
  for (ListItem* item = settings->StoreList(CERT_STORE_PERSONAL)->First(); item; item = item->Next()) {
    CertStoreEntry& entry = *static_cast<CertStoreEntry*>(item);
    if (!RequestAllows(request, entry.client_certificate_type)) continue;
    Own<ClientCertChoice> choice = MakeOwn<ClientCertChoice>();
    if (!choice) return STATUS_NO_MEMORY;
    ErrorStatus status;
    const int built = BuildClientChain(*settings, *choice, entry, authorities, status);
    if (status.IsPending()) return status.ToStatus();
    ErrorStatus parsed;
    if (built >= 0 && entry.GetCertificate(parsed)) RETURN_IF_ERROR(out.Add(std::move(choice)));
  }
  return STATUS_OK;
}

Own<TlsPublicKey> PersonalCertificateSource::LoadPrivateKey(const ClientCertChoice& choice, ErrorStatus& status) {
  TlsSettings* settings = TlsSettings::Global();
  if (settings == nullptr) {
    status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return nullptr;
  }
  return LoadClientPrivateKey(*settings, choice, status);
}
