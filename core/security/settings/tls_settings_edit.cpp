// Edit copies of the security settings: the change marks of a settings
// dialog's copy and what leaving edit mode applies.
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"

namespace {

// Every host forgets what it learnt with the certificate.
void ForgetCertificateEverywhere(const ByteArrayRecord& certificate) {
  UrlModule* urls = UrlModule::Current();
  if (urls == nullptr || urls->Facade() == nullptr || certificate.Length() == 0) return;
  for (UrlHost* host = urls->Facade()->FirstHost(); host; host = urls->Facade()->NextHost(host)) {
    TlsForgetHostCertificate(host, certificate, nullptr, nullptr);
  }
}

}  // namespace

void TlsSettings::SetEditMode(int mode) {
  if (edit_mode_ != 0 && mode == 0) {
    protocols_changed_ = suites_changed_ = password_mode_changed_ = false;
    for (int store : {CERT_STORE_PERSONAL, CERT_STORE_AUTHORITIES}) {
      ListHead& list = Store(store)->list;
      for (ListItem* item = list.First(); item;) {
        CertStoreEntry* entry = static_cast<CertStoreEntry*>(item);
        item = item->Next();
        const bool deleted = entry->state == CertStoreEntry::STATE_DELETED;
        entry->state = CertStoreEntry::STATE_UNCHANGED;
        if (!deleted) continue;
        if (store == CERT_STORE_PERSONAL) ForgetCertificateEverywhere(entry->Certificate());
        DeleteEntry(entry);
        MarkStoreChanged(store);
      }
    }
  }
  edit_mode_ = mode;
}
