#include "core/security/settings/cert_store_entry.h"

#include "core/security/cert/cert_chain.h"
#include "core/url/model/url_host.h"

CertStoreEntry::CertStoreEntry() = default;

CertStoreEntry::~CertStoreEntry() { SetHost(nullptr); }

void CertStoreEntry::SetHost(UrlHost* host) {
  if (host) host->AddRef();
  UrlHost* old = host_;
  host_ = host;
  if (old) old->Release();
}

TlsCertChain* CertStoreEntry::GetCertificate(ErrorStatus& status) {
  if (!parsed_ && certificate_.Length() > 0) {
    Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
    if (!chain) {
      status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return nullptr;
    }
    if (!chain->LoadCertificate(certificate_) || chain->IsPending()) {
      status.TakeError(chain.get());
      if (!status.IsPending()) status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_BAD_CERTIFICATE);
      return nullptr;
    }
    parsed_ = std::move(chain);
  }
  if (!parsed_) return nullptr;
  parsed_->Reset();
  return parsed_.get();
}
