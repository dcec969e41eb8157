/*
 * Counts a session's users and frees it in two separate steps. DropRef only lowers the count, and
 * the object goes when DeleteIfUnused finds it at zero, so an unused session can stay in its list.
 */
#include "core/security/tls/tls_session.h"

#include "core/security/tls/tls_settings.h"

TlsSession::TlsSession() = default;

TlsSession::~TlsSession() {
  if (IsLinked()) Unlink();
  SetSuite(nullptr);
  master_secret_.Free();
}

bool TlsSession::DropRef() {
  if (ref_count_ == 0) return false;
  --ref_count_;
  return true;
}

void TlsSession::SetSuite(TlsSuiteInfo* suite) { CountedRefAssign(suite_, suite); }

bool TlsSession::DeleteIfUnused(TlsSession* session) {
  if (session == nullptr || session->ref_count_ != 0) return false;
  delete session;  // sessions are made with new and owned by their count
  return true;
}

Status TlsSession::SetSecurityPage(const UrlHandle& url) {
  if (url.IsEmpty()) {
    security_page_pin_.UnsetUrl();
    security_page_.reset();
    return STATUS_OK;
  }
  Own<UrlHandle> copy = MakeOwn<UrlHandle>(url);
  if (!copy) return STATUS_NO_MEMORY;
  // The pin moves to the new handle before the assignment below destroys the old one.
  security_page_pin_.SetUrl(*copy);
  security_page_ = std::move(copy);
  return STATUS_OK;
}
