/*
 * Keeps what is remembered about a server, one entry for each host and port: sessions to resume,
 * accepted certificates, the client certificate and quirks. The entries stand in the host's own
 * list, and each holds a count of the host. Sessions are shared with connections, so forgetting
 * one bars it from being resumed and deletes it only if unused. The functions at the end apply
 * this to all entries of a host.
 */
#include "core/security/tls/tls_server_info.h"

#include <cstring>

#include "core/url/model/url_host.h"

namespace {

bool SameBytes(const ByteArrayRecord& a, const ByteArrayRecord& b) {
  if (a.Length() != b.Length()) return false;
  return a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0;
}

TlsSession* SessionOf(ListItem* item) { return static_cast<TlsSession*>(item); }

// Not resumable any more; gone unless a connection still uses it.
void Retire(TlsSession* session) {
  // Barred first, so that a session still in use is not found for resuming again.
  session->SetResumable(false);
  TlsSession::DeleteIfUnused(session);
}

template <class Action>
void ForEachServer(UrlHost* host, Action&& action) {
  if (host == nullptr) return;
  ListItem* item = host->ServerInfo()->First();
  while (item) {
    // Fetched before the action, which may delete the entry it is given.
    ListItem* next = item->Next();
    action(static_cast<TlsServerInfo*>(item));
    item = next;
  }
}

}  // namespace

TlsServerInfo::TlsServerInfo(UrlHost* host, uint16_t port) : host_(host), port_(port) {
  if (host_) host_->AddRef();
}

TlsServerInfo::~TlsServerInfo() {
  // Out of the host's list first: letting go of the host may delete it, and
  // its destructor deletes what is still in the list.
  Unlink();
  // A session a connection still uses leaves the list and goes with its
  // last release.
  while (ListItem* item = sessions_.First()) {
    // Taken out even if still in use; otherwise First would keep answering the same session and
    // the loop would not end.
    item->Unlink();
    TlsSession::DeleteIfUnused(SessionOf(item));
  }
  accepted_.DeleteAll();
  ForgetClientCertificate();
  // A host being destroyed has no count left to give back.
  if (host_ && host_->References() > 0) host_->Release();
}

// Answers null without a host or when memory runs out. The pointer is only lent, as the list owns
// the entry.
TlsServerInfo* TlsServerInfo::FindOrCreate(UrlHost* host, uint16_t port) {
  if (host == nullptr) return nullptr;
  for (ListItem* item = host->ServerInfo()->First(); item; item = item->Next()) {
    TlsServerInfo* info = static_cast<TlsServerInfo*>(item);
    if (info->port_ == port) return info;
  }
  Own<TlsServerInfo> made = MakeOwn<TlsServerInfo>(host, port);
  if (!made) return nullptr;
  made->AppendTo(host->ServerInfo());
  return made.release();  // the host's list owns it
}

void TlsServerInfo::SetServerQuirks(UrlHost* host, uint16_t port, bool report_certificate) {
  TlsServerInfo* info = FindOrCreate(host, port);
  if (info == nullptr) return;
  info->quirks_known = 1;
  info->quirk_no_certificate_alert = 1;
  info->quirk_report_certificate = report_certificate ? 1 : 0;
}

// Duplicates are not looked for; a second record of the same certificate goes behind the first,
// which is the one found.
void TlsServerInfo::AddAcceptedCertificate(Own<AcceptedCertificate> record) {
  if (!record) return;
  record.release()->AppendTo(&accepted_);
}

AcceptedCertificate* TlsServerInfo::FindAcceptedCertificate(const ByteArrayRecord& certificate) const {
  for (ListItem* item = accepted_.First(); item; item = item->Next()) {
    AcceptedCertificate* record = static_cast<AcceptedCertificate*>(item);
    if (SameBytes(record->Certificate(), certificate)) return record;
  }
  return nullptr;
}

Status TlsServerInfo::RememberClientCertificate(const ByteArrayRecord* certificate, uint32_t now) {
  // The old copy goes before the new one is read, so the argument must not be that copy. If
  // copying fails, nothing is remembered.
  ForgetClientCertificate();
  if (certificate == nullptr || certificate->Length() == 0) return STATUS_OK;
  Own<ByteArrayRecord> copy = MakeOwn<ByteArrayRecord>();
  if (!copy) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(copy->Set(certificate->Data(), certificate->Length()));
  client_certificate_ = std::move(copy);
  client_certificate_time_ = now;
  return STATUS_OK;
}

void TlsServerInfo::ExpireClientCertificate(uint32_t now) {
  // The first comparison guards the unsigned subtraction: with a stored time of 100 and now at 90,
  // the difference would wrap to a huge age and drop the certificate at once.
  if (client_certificate_ && now > client_certificate_time_ &&
      now - client_certificate_time_ > CLIENT_CERTIFICATE_LIFETIME) {
    ForgetClientCertificate();
  }
}

void TlsServerInfo::ForgetClientCertificate() {
  client_certificate_.reset();
  client_certificate_time_ = 0;
}

void TlsServerInfo::ForgetAcceptedCertificates() { accepted_.DeleteAll(); }

void TlsServerInfo::ForgetSessions() {
  state_expiry = 0;
  ListItem* item = sessions_.First();
  while (item) {
    ListItem* next = item->Next();
    Retire(SessionOf(item));
    item = next;
  }
}

bool TlsServerInfo::ForgetSessionsOfCertificate(const ByteArrayRecord& certificate) {
  bool found = false;
  ListItem* item = sessions_.First();
  while (item) {
    ListItem* next = item->Next();
    TlsSession* session = SessionOf(item);
    auto& chain = session->ServerChain().Vector();
    // Only the first certificate of the chain is compared, and the walk goes on after a match
    // because several sessions may share it.
    if (chain.Count() > 0 && SameBytes(*chain.At(0), certificate)) {
      found = true;
      Retire(session);
    }
    item = next;
  }
  return found;
}

// Also clears up: unused sessions that cannot be resumed are deleted on the way to the first one
// that can. No count is taken for the caller.
TlsSession* TlsServerInfo::FindResumableSession() {
  ListItem* item = sessions_.First();
  while (item) {
    ListItem* next = item->Next();
    TlsSession* session = SessionOf(item);
    if (session->Resumable()) return session;
    TlsSession::DeleteIfUnused(session);
    item = next;
  }
  return nullptr;
}

void TlsServerInfo::CacheSession(TlsSession* session) {
  // A session that is already in a list is left there, since it cannot be linked twice.
  if (session == nullptr || session->IsLinked()) return;
  // The session found so far is retired before the new one goes to the end, where the search would
  // reach it last.
  if (TlsSession* current = FindResumableSession()) Retire(current);
  session->AppendTo(&sessions_);
}

void TlsForgetHostSessions(UrlHost* host) {
  ForEachServer(host, [](TlsServerInfo* info) { info->ForgetSessions(); });
}

void TlsExpireHostClientCertificates(UrlHost* host, uint32_t now) {
  ForEachServer(host, [now](TlsServerInfo* info) { info->ExpireClientCertificate(now); });
}

// Sessions are kept; only the client certificate and the accepted ones go.
void TlsForgetHostCredentials(UrlHost* host) {
  ForEachServer(host, [](TlsServerInfo* info) {
    info->ForgetClientCertificate();
    info->ForgetAcceptedCertificates();
  });
}

void TlsForgetHostCertificate(UrlHost* host, const ByteArrayRecord& certificate,
                              TlsIdleConnectionCloser closer, void* context) {
  ForEachServer(host, [&](TlsServerInfo* info) {
    // The closer is optional, and is called once for each port that lost a session, after its
    // sessions have been retired.
    if (info->ForgetSessionsOfCertificate(certificate) && closer) closer(host, info->Port(), context);
  });
}

void TlsDeleteHostServerInfo(UrlHost* host) {
  if (host == nullptr) return;
  // Each entry holds a count of the host: keep it alive until the last is gone.
  host->AddRef();
  host->ServerInfo()->DeleteAll();
  host->Release();
}
