// Reading and editing the certificate stores: entries by index as the
// security pages count them, titles and details, and the certificates the
// user remembers as trusted for a site or as untrusted.
#include <cstdio>
#include <cstring>

#include "core/base/time/current_time.h"
#include "core/security/cert/cert_chain.h"
#include "core/security/settings/cert_display_name.h"
#include "core/security/tls/tls_settings.h"
#include "core/url/model/url_host.h"

namespace {

// A trusted site is remembered this long when the user asks for it.
constexpr int64_t REMEMBER_SITE_SECONDS = 7776000;
// A port of 0 is stored as this value, so trusted entries made by AddTrustedSite carry a real port
// number.
constexpr int32_t DEFAULT_SECURE_PORT = 443;

bool SameBytes(const ByteArray& a, const ByteArray& b) {
  // The lengths are compared first, so memcmp stays inside both arrays, and two empty arrays count
  // as equal without handing memcmp data pointers that may be null.
  return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

CertStoreEntry* AsEntry(ListItem* item) { return static_cast<CertStoreEntry*>(item); }

}  // namespace

// Returns the first entry for the site that is not marked deleted. Hosts are compared by pointer,
// not by name. An empty certificate matches whatever the site has stored; otherwise the bytes must
// be equal. The port is compared as given, so a site added with port 0 has to be looked up under
// 443.
CertStoreEntry* TlsSettings::FindTrusted(const ByteArray& certificate, const UrlHost* host, int32_t port) const {
  for (ListItem* item = trusted_.list.First(); item; item = item->Next()) {
    CertStoreEntry* entry = AsEntry(item);
    if (entry->state == CertStoreEntry::STATE_DELETED || entry->Host() != host || entry->port != port) continue;
    if (certificate.Length() == 0 || SameBytes(entry->Certificate(), certificate)) return entry;
  }
  return nullptr;
}

CertStoreEntry* TlsSettings::FindPersonalByKeyId(const ByteArray& key_id) const {
  for (ListItem* item = personal_.list.First(); item; item = item->Next()) {
    if (SameBytes(AsEntry(item)->KeyId(), key_id)) return AsEntry(item);
  }
  return nullptr;
}

// Loads the store on demand, then counts only entries not marked deleted, so an index is good only
// until the next deletion. With the states unchanged, deleted, added, index 1 skips the second
// entry and gives the third. A negative index, one past the end or a failed load gives null.
CertStoreEntry* TlsSettings::GetStoreEntry(int store, int index) {
  if (EnsureStoreLoaded(store).IsError() || index < 0) return nullptr;
  ListHead* list = StoreList(store);
  if (list == nullptr) return nullptr;
  for (ListItem* item = list->First(); item; item = item->Next()) {
    if (AsEntry(item)->state == CertStoreEntry::STATE_DELETED) continue;
    if (index-- == 0) return AsEntry(item);
  }
  return nullptr;
}

int TlsSettings::GetEntryTitle(int store, int index, UniString& text) {
  CertStoreEntry* entry = GetStoreEntry(store, index);
  if (entry == nullptr) return 0;
  // A stored title wins, which keeps the "host:port name" form of trusted sites; the certificate
  // is loaded only when the title is empty.
  if (!entry->Title().IsEmpty()) return text.Append(entry->Title().CStr()).IsOk() ? 1 : 0;
  ErrorStatus status;
  TlsCertChain* chain = entry->GetCertificate(status);
  if (chain == nullptr) return status.IsPending() ? 0 : 1;
  return CertSubjectDisplayName(*chain, 0, text).IsOk() ? 1 : 0;
}

int TlsSettings::GetEntryDetails(int store, int index, UrlHandle& target, int* warn, int* deny, uint32_t caption_id,
                                 int kind) {
  CertStoreEntry* entry = GetStoreEntry(store, index);
  if (entry == nullptr) return 0;
  ErrorStatus status;
  TlsCertChain* chain = entry->GetCertificate(status);
  if (chain == nullptr) return 0;
  const bool personal = store == CERT_STORE_PERSONAL;
  // Both flags are optional outputs. Personal entries report 0 for each, and nothing is written
  // when the entry or its certificate could not be had.
  if (warn) *warn = personal ? 0 : entry->warn;
  if (deny) *deny = personal ? 0 : entry->deny;
  return chain->WriteCertificatePage(0, target, caption_id, kind).IsOk() ? 1 : 0;
}

int TlsSettings::GetEntryIssuerParts(int store, int index, TlsTextList& parts) {
  // Cleared before the lookup, so a failure cannot leave the fields of an earlier certificate in
  // the list.
  parts.Destroy();
  CertStoreEntry* entry = GetStoreEntry(store, index);
  if (entry == nullptr) return 0;
  ErrorStatus status;
  TlsCertChain* chain = entry->GetCertificate(status);
  return chain && chain->IssuerFields(0, parts).IsOk() ? 1 : 0;
}

void TlsSettings::DeleteStoreEntry(int store, int index) {
  CertStoreEntry* entry = GetStoreEntry(store, index);
  if (entry == nullptr) return;
  // While editing, the entry stays in the list as a marked one that GetStoreEntry passes over;
  // otherwise it goes at once. Either way later entries move down by one: after index 1 is
  // deleted, the former index 2 answers to 1.
  if (edit_mode_) {
    entry->state = CertStoreEntry::STATE_DELETED;
  } else {
    DeleteEntry(entry);
  }
  MarkStoreChanged(store);
}

void TlsSettings::SetAuthorityFlags(int store, int index, bool warn, bool deny) {
  if (store != CERT_STORE_AUTHORITIES) return;
  CertStoreEntry* entry = GetStoreEntry(store, index);
  if (entry == nullptr) return;
  entry->warn = warn;
  entry->deny = deny;
  // Only an unchanged entry becomes changed. One added in the same edit must stay STATE_ADDED, or
  // it would no longer be known as new.
  if (edit_mode_ && entry->state == CertStoreEntry::STATE_UNCHANGED) entry->state = CertStoreEntry::STATE_CHANGED;
  MarkStoreChanged(store);
}

// Builds an entry that is in no list yet and owned by the caller. The parsed chain is handed out
// as well, because both callers need it for the display name. Null means that memory ran out or
// the certificate did not load.
Own<CertStoreEntry> TlsSettings::MakeEntry(const ByteArray& certificate, Own<TlsCertChain>* chain) {
  Own<CertStoreEntry> entry = MakeOwn<CertStoreEntry>();
  *chain = MakeOwn<TlsCertChain>();
  if (!entry || !*chain || (*chain)->IsPending() || !(*chain)->LoadCertificate(certificate)) return nullptr;
  if ((*chain)->SubjectName(0, entry->SubjectName()).IsError() ||
      entry->Certificate().Set(certificate.Data(), certificate.Length()).IsError()) {
    return nullptr;
  }
  entry->client_certificate_type = (*chain)->CertificateType(0);
  entry->state = CertStoreEntry::STATE_ADDED;
  return entry;
}

CertStoreEntry* TlsSettings::AddTrustedSite(const ByteArray& certificate, UrlHost* host, int32_t port,
                                            bool remember) {
  if (host == nullptr || certificate.Length() == 0) return nullptr;
  if (port == 0) port = DEFAULT_SECURE_PORT;
  for (ListItem* item = trusted_.list.First(); item;) {
    CertStoreEntry* entry = AsEntry(item);
    // The next item is taken first, since DeleteEntry below may leave nothing to step on from.
    item = item->Next();
    if (entry->Host() != host || entry->port != port) continue;
    if (edit_mode_) {
      entry->state = CertStoreEntry::STATE_DELETED;
    } else {
      DeleteEntry(entry);
    }
    trusted_.changed = true;
  }
  Own<TlsCertChain> chain;
  Own<CertStoreEntry> entry = MakeEntry(certificate, &chain);
  if (!entry) return nullptr;
  // "host:port name"
  UniString name;
  char port_text[16];
  // The longest text, ":4294967295 " with its terminator, takes 13 of the 16 bytes.
  std::snprintf(port_text, sizeof port_text, ":%u ", unsigned(port));
  if (name.Append8(host->Name().CStr()).IsError() || name.Append8(port_text).IsError() ||
      CertSubjectDisplayName(*chain, 0, name).IsError() || entry->Title().Set(name.CStr()).IsError()) {
    return nullptr;
  }
  entry->SetHost(host);
  entry->port = port;
  // 7776000 seconds are 90 days of 86400. An expiry of 0 marks an entry the user did not ask to
  // remember.
  entry->expiry = remember ? int64_t(GetCurrentTimeSeconds()) + REMEMBER_SITE_SECONDS : 0;
  // The list owns the entry after release, so the plain pointer for the caller is taken
  // beforehand.
  CertStoreEntry* added = entry.get();
  entry.release()->AppendTo(&trusted_.list);
  trusted_.changed = true;
  return added;
}

CertStoreEntry* TlsSettings::AddUntrusted(const ByteArray& certificate) {
  if (certificate.Length() == 0) return nullptr;
  // A certificate already listed is returned as it is, so adding it twice neither makes a second
  // entry nor marks the store changed.
  if (CertStoreEntry* known = FindUntrusted(certificate)) return known;
  Own<TlsCertChain> chain;
  Own<CertStoreEntry> entry = MakeEntry(certificate, &chain);
  if (!entry || CertSubjectDisplayName(*chain, 0, entry->Title()).IsError()) return nullptr;
  CertStoreEntry* added = entry.get();
  entry.release()->AppendTo(&untrusted_.list);
  untrusted_.changed = true;
  return added;
}
