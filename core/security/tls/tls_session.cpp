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
