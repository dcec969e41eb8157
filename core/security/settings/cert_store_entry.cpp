/*
 * Manages what a store entry holds: a counted reference to its host, and a certificate chain
 * parsed from the DER bytes when first asked for. SetHost is the one place that changes the
 * reference, and both CopyFrom and the destructor go through it to keep the count balanced.
 */
#include "core/security/settings/cert_store_entry.h"

#include <utility>

#include "core/security/cert/cert_chain.h"
#include "core/url/model/url_host.h"

CertStoreEntry::CertStoreEntry() = default;

CertStoreEntry::~CertStoreEntry() { SetHost(nullptr); }

void CertStoreEntry::SetHost(UrlHost* host) {
  // The new reference is taken before the old one is released, so setting the host the entry
  // already has cannot drop its last reference in between.
  if (host) host->AddRef();
  UrlHost* old = host_;
  host_ = host;
  if (old) old->Release();
}

Status CertStoreEntry::CopyFrom(const CertStoreEntry& other) {
  RETURN_IF_ERROR(title_.Set(other.title_.CStr()));
  for (auto [to, from] : {std::pair{&subject_, &other.subject_}, std::pair{&certificate_, &other.certificate_},
                          std::pair{&key_[0], &other.key_[0]}, std::pair{&key_[1], &other.key_[1]},
                          std::pair{&key_[2], &other.key_[2]}}) {
    // A failure returns at once and leaves the entry partly copied, with the title and earlier
    // records already replaced, so the caller should not use it as a copy.
    RETURN_IF_ERROR(to->Set(from->Data(), from->Length()));
  }
  client_certificate_type = other.client_certificate_type;
  warn = other.warn;
  deny = other.deny;
  builtin = other.builtin;
  expiry = other.expiry;
  port = other.port;
  SetHost(other.host_);
  return STATUS_OK;
}

TlsCertChain* CertStoreEntry::GetCertificate(ErrorStatus& status) {
  if (!parsed_ && certificate_.Length() > 0) {
    Own<TlsCertChain> chain = MakeOwn<TlsCertChain>();
    if (!chain) {
      status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return nullptr;
    }
    // The chain stays local until it has loaded, so a failed parse is not kept and the next call
    // tries again. An error pending on the chain counts as failure even when the load itself
    // reports success.
    if (!chain->LoadCertificate(certificate_) || chain->IsPending()) {
      status.TakeError(chain.get());
      // The chain's own error takes precedence; the general bad certificate alert is raised only
      // when status still has none pending.
      if (!status.IsPending()) status.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_BAD_CERTIFICATE);
      return nullptr;
    }
    parsed_ = std::move(chain);
  }
  if (!parsed_) return nullptr;
  // Callers share this one chain, which the entry goes on owning. It is reset on each call, so
  // nobody should count on state left in it from an earlier one.
  parsed_->Reset();
  return parsed_.get();
}
