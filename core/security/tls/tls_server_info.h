// What the client remembers of one server (host and port) between
// connections: protocol memory, accepted certificates, a chosen client
// certificate and the cache of resumable sessions. Kept in the host entry's
// server-info list and deleted with it.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/strings/uni_string.h"
#include "core/security/tls/tls_session.h"

class UrlHost;

// A certificate the user accepted for a server despite its problems.
class AcceptedCertificate : public ListItem {
 public:
  AcceptedCertificate() = default;
  ~AcceptedCertificate() override = default;

  ByteArrayRecord& Certificate() { return certificate_; }
  const ByteArrayRecord& Certificate() const { return certificate_; }
  UniString& Name() { return name_; }
  OwningPtrVector<UniString>& Fields() { return fields_; }
  uint32_t ProblemFlags() const { return problem_flags_; }
  void SetProblemFlags(uint32_t flags) { problem_flags_ = flags; }

 private:
  ByteArrayRecord certificate_;
  UniString name_;
  OwningPtrVector<UniString> fields_;
  uint32_t problem_flags_ = 0;
};

class TlsServerInfo final : public ListItem {
 public:
  // A remembered client certificate lives this long after its last use.
  static constexpr uint32_t CLIENT_CERTIFICATE_LIFETIME = 300;

  // Holds a count of the host while it lives.
  TlsServerInfo(UrlHost* host, uint16_t port);
  // Deletes the cached sessions, the accepted certificates and the client
  // certificate, then lets go of the host.
  ~TlsServerInfo() override;

  // The host's entry for the port, made and appended when missing; null
  // only when memory runs out. Every item of a host's server-info list is
  // one of these.
  static TlsServerInfo* FindOrCreate(UrlHost* host, uint16_t port);
  static void SetServerQuirks(UrlHost* host, uint16_t port, bool report_certificate);

  UrlHost* Host() const { return host_; }
  uint16_t Port() const { return port_; }

  // Protocol memory (what to offer the server next time).
  int32_t speaks_ssl3 = 0;
  int32_t quirks_known = 0;
  int32_t quirk_report_certificate = 0;
  int32_t protocol_state = 0;
  uint32_t state_expiry = 0;
  int32_t answered_tls = 0;
  int32_t ssl_only = 0;
  int32_t quirk_no_certificate_alert = 0;
  int32_t prefer_strong_suites = 0;

  // Takes the record (appended).
  void AddAcceptedCertificate(Own<AcceptedCertificate> record);
  // The first record with exactly these certificate bytes, or null.
  AcceptedCertificate* FindAcceptedCertificate(const ByteArrayRecord& certificate) const;
  ListHead* AcceptedCertificates() { return &accepted_; }

  bool HasClientCertificate() const { return client_certificate_ && client_certificate_time_ != 0; }
  const ByteArrayRecord* ClientCertificate() const { return client_certificate_.get(); }
  uint32_t ClientCertificateTime() const { return client_certificate_time_; }
  // Drops the stored one; a certificate with content is copied and stamped
  // with now. Out of memory leaves none stored.
  Status RememberClientCertificate(const ByteArrayRecord* certificate, uint32_t now);
  // Builds a usable certificate from the stored one: build(stored, errors)
  // answers an Own of any kind. Success refreshes the time; a null result
  // or an error raised on errors answers null and keeps the stored one.
  template <class Builder>
  auto TakeClientCertificate(Builder&& build, uint32_t now)
      -> decltype(build(std::declval<const ByteArrayRecord&>(), std::declval<ErrorStatus&>())) {
    if (!HasClientCertificate()) return nullptr;
    ErrorStatus errors;
    auto made = build(*client_certificate_, errors);
    if (!made || errors.IsPending()) return nullptr;
    client_certificate_time_ = now;
    return made;
  }
  // Drops a certificate stored more than the lifetime before now.
  void ExpireClientCertificate(uint32_t now);
  void ForgetClientCertificate();
  void ForgetAcceptedCertificates();

  // No more protocol memory is saved, every session stops being resumable
  // and the unused ones are deleted.
  void ForgetSessions();
  // The same for the sessions whose server chain begins with exactly this
  // certificate; answers whether there was any.
  bool ForgetSessionsOfCertificate(const ByteArrayRecord& certificate);

  // The first resumable session, deleting unused spent ones on the way.
  TlsSession* FindResumableSession();
  // Appends a session in no list, retiring the current resumable one: a
  // server holds at most one.
  void CacheSession(TlsSession* session);
  ListHead* Sessions() { return &sessions_; }

 private:
  UrlHost* host_;
  uint16_t port_;
  ListHead sessions_;
  ListHead accepted_;
  Own<ByteArrayRecord> client_certificate_;
  uint32_t client_certificate_time_ = 0;
};

// Housekeeping over every server entry of a host.
void TlsForgetHostSessions(UrlHost* host);
void TlsExpireHostClientCertificates(UrlHost* host, uint32_t now);
void TlsForgetHostCredentials(UrlHost* host);
// Closes the idle secure connections of a host and port (the HTTP layer's).
using TlsIdleConnectionCloser = void (*)(UrlHost* host, uint16_t port, void* context);
// Forgets the sessions of the certificate on each server entry and closes
// the idle connections of those where any was forgotten.
void TlsForgetHostCertificate(UrlHost* host, const ByteArrayRecord& certificate,
                              TlsIdleConnectionCloser closer, void* context);
// Deletes every server entry of a host (clearing private data).
void TlsDeleteHostServerInfo(UrlHost* host);
