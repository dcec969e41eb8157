/*
 * Applies the server's handshake messages to a TlsConnectionState and fills the client's Finished
 * and ClientKeyExchange from it. The server hello settles version, suite and session first,
 * because the later functions work on the protocol and key exchange it leaves in the state. Each
 * TlsProcess function answers a TLS_NEXT step, and the two prepare functions report only through
 * the state. Calls that return no status are followed by a look at the state's pending error, so
 * an error left there by an earlier call also ends the step.
 */
#include "core/security/tls/tls_handshake.h"

#include <openssl/crypto.h>

#include <cstring>

#include "core/base/records/error_status.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_messages.h"

namespace {


// Major in the high byte, so versions compare as plain numbers: 3.1 becomes 0x0301, above 0x0300
// for 3.0.
uint16_t Packed(const ProtocolVersion& version) { return uint16_t(version.Major() << 8 | version.Minor()); }

// Two empty records count as equal, and the length test keeps memcmp from being handed their data
// pointers.
bool SameBytes(const ByteArrayRecord& a, const ByteArrayRecord& b) {
  return a.Length() == b.Length() && (a.Length() == 0 || std::memcmp(a.Data(), b.Data(), a.Length()) == 0);
}

// The server may only pick from what the state lists. The signalling suites that
// TlsPrepareClientHello appends go into the hello's own copy, so appending them does not make them
// acceptable as an answer here.
bool Offered(TlsConnectionState& state, uint16_t suite, uint32_t compression) {
  bool suite_found = false;
  auto& suites = state.OfferedSuites().Vector();
  for (size_t i = 0; i < suites.Count() && !suite_found; ++i) suite_found = suites.At(i)->Id() == suite;
  bool method_found = false;
  auto& methods = state.OfferedCompression().Vector();
  for (size_t i = 0; i < methods.Count() && !method_found; ++i) method_found = methods.At(i)->Value() == compression;
  return suite_found && method_found;
}

int Stop(TlsConnectionState& state, uint32_t level, uint32_t description) {
  state.RaiseError(level, description);
  return TLS_NEXT_STOP;
}

}  // namespace

int TlsProcessServerHello(ServerHello& hello, TlsConnectionState& state, TlsProtocolFacts facts,
                          uint32_t now_seconds) {
  TlsServerInfo* info = state.ServerInfo();
  TlsSession* session = state.Session();
  if (info == nullptr || session == nullptr) return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  const uint16_t version = Packed(hello.Version());
  // `facts` is this function's own copy, so filling in the versions leaves the caller's facts as
  // they were.
  facts.server_version = version;
  facts.negotiated_version = version;
  facts.offered_version = Packed(state.OfferedVersion());
  if (!TlsServerVersionAcceptable(version, facts)) {
    return Stop(state, ALERT_LEVEL_FATAL, ALERT_PROTOCOL_VERSION);
  }

  info->speaks_ssl3 = 1;
  // A malformed answer is refused before it can move what is offered next.
  bool status_follows = false;
  // A renegotiation's answer must carry both sides' verify data.
  ByteArrayRecord renegotiated;
  if (state.Renegotiating()) {
    // Client data first, then server data: the order in which the server's renegotiation_info
    // extension carries them.
    if (renegotiated.Concatenate(state.RenegotiatedClientData(), state.RenegotiatedServerData()).IsError()) {
      return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    }
  }
  // A null second argument tells the check that this is a first handshake. Its error is raised on
  // the hello, so it has to be moved to the state before stopping.
  if (!hello.CheckExtensions(&status_follows, state.Renegotiating() ? &renegotiated : nullptr)) {
    state.TakeError(&hello);
    return TLS_NEXT_STOP;
  }
  // On a first handshake a missing secure renegotiation answer is only recorded, by the call
  // below; during a renegotiation it ends the handshake.
  if (state.Renegotiating() && !hello.ShowedSecureRenegotiation()) {
    return Stop(state, ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
  }
  state.SetSecureRenegotiation(hello.ShowedSecureRenegotiation());
  // The server's remembered protocol state moves only after version and extensions have passed. A
  // reconnect leaves before the session, the state's version or the secrets are touched, and
  // raises no error.
  const TlsProtocolStep step = TlsProtocolTransition(info->protocol_state, TlsProtocolEvent::SERVER_HELLO, facts);
  TlsApplyProtocolStep(*info, step, now_seconds);
  if (step.reconnect) return TLS_NEXT_RECONNECT;
  // TlsProcessCertificate puts off the chain check while a response is held or the requested flag
  // is set. With no status message coming, both must be cleared or the chain would go unchecked at
  // that point.
  if (!status_follows) {
    session->OcspResponse().Reset();
    session->SetOcspRequested(false);
  }
  if (hello.Random().Length() != 32 || state.ClientRandom().Length() != 32) {
    return Stop(state, ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
  }
  const uint16_t suite = hello.CipherSuite().Id();
  const uint32_t compression = hello.CompressionMethod().Value();
  if (!Offered(state, suite, compression)) return Stop(state, ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);

  state.SetVersion(hello.Version());
  TlsVersion* protocol = state.Protocol();
  if (state.IsPending() || protocol == nullptr) return TLS_NEXT_STOP;
  protocol->SetSecret(TlsVersion::SERVER_RANDOM, hello.Random());
  protocol->SetSecret(TlsVersion::CLIENT_RANDOM, state.ClientRandom());
  if (state.IsPending()) return TLS_NEXT_STOP;

  // A server that offers no resumption sends an empty id. SameBytes would match it to a session
  // without an id, hence the separate length test.
  const bool same_id = hello.SessionId().Length() != 0 && SameBytes(hello.SessionId(), session->SessionId());
  if (session->Resumable() && same_id) {
    // A resumed session keeps the suite and compression it was made with; a server that echoes the
    // id but names others is refused.
    if (session->SuiteId().Id() != suite || session->CompressionMethod() != compression) {
      return Stop(state, ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
    }
    protocol->Schedule(TlsScheduleKind::RESUMED);
    return state.IsPending() ? TLS_NEXT_STOP : TLS_NEXT_RESUMED;
  }
  if (session->Resumable() && session->SessionId().Length() != 0) {
    // The server would not resume: a new session takes the old one's place.
    ByteArrayRecord kept_response;
    // The response and the flag belong to the handshake under way, so they are carried over to the
    // new session. They are copied out before NewSession, and `session` is read again after it
    // because the old pointer no longer stands for the state's session.
    kept_response.SetFromElement(&session->OcspResponse());
    const bool asked = session->OcspRequested();
    session->SetResumable(false);
    state.NewSession();
    session = state.Session();
    if (state.IsPending() || session == nullptr || kept_response.IsPending()) {
      if (kept_response.IsPending()) state.TakeError(&kept_response);
      return TLS_NEXT_STOP;
    }
    session->OcspResponse().SetFromElement(&kept_response);
    session->SetOcspRequested(asked);
    state.TakeError(&session->OcspResponse());
    state.CacheSession(session);
    if (state.IsPending()) return TLS_NEXT_STOP;
  }

  if (session->SessionId().Set(hello.SessionId().Data(), hello.SessionId().Length()) != STATUS_OK) {
    return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
  }
  session->SuiteId().SetId(suite);
  session->SetCompressionMethod(compression);
  // An empty id gives nothing to ask for next time, so such a session is marked as not resumable.
  session->SetResumable(hello.SessionId().Length() != 0);
  session->Version().Assign(hello.Version());
  // Suite, compression and version are stored before this call, which is handed none of them. On
  // failure out of memory is kept as it is, while any other error is replaced by a fatal handshake
  // failure, which is also raised when no error was left.
  if (!state.SetupSuite()) {
    if (!state.IsPending()) {
      state.RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    } else if (state.Error().Description() != ALERT_OUT_OF_MEMORY) {
      state.SetError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
    }
    return TLS_NEXT_STOP;
  }
  protocol = state.Protocol();
  // An anonymous suite brings no server certificate, so the schedule must not wait for one. The
  // accepted status is scheduled after this choice, on top of it.
  protocol->Schedule(state.KeyExchange()->IsAnonymous() ? TlsScheduleKind::WITHOUT_SERVER_CERTIFICATE
                                                        : TlsScheduleKind::WITH_SERVER_CERTIFICATE);
  if (status_follows) protocol->Schedule(TlsScheduleKind::STATUS_ACCEPTED);
  return state.IsPending() ? TLS_NEXT_STOP : TLS_NEXT_NONE;
}

int TlsProcessCertificate(CertificateMessage& message, TlsConnectionState& state) {
  TlsSession* session = state.Session();
  TlsKeyExchange* exchange = state.KeyExchange();
  if (session == nullptr || exchange == nullptr) return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  // The chain is copied into the session before any check, so it is there when the check is left
  // to the status message.
  const Status copied = session->ServerChain().Vector().CopyFrom(message.Certificates().Vector());
  if (copied.IsError()) state.RaiseStatus(copied);
  if (state.IsPending()) return TLS_NEXT_STOP;
  if (session->OcspResponse().Length() != 0 || session->OcspRequested()) return TLS_NEXT_NONE;
  return exchange->VerifyServerCertificate();
}

int TlsProcessCertificateRequest(CertificateRequest& request, TlsConnectionState& state) {
  TlsKeyExchange* exchange = state.KeyExchange();
  if (exchange == nullptr) return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  if (exchange->IsAnonymous()) return Stop(state, ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
  return exchange->ClientCertificateStep(&request);
}

int TlsProcessServerHelloDone(TlsConnectionState& state) {
  TlsVersion* protocol = state.Protocol();
  if (protocol == nullptr) return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  protocol->Schedule(TlsScheduleKind::SERVER_HELLO_DONE);
  // The server's flight is whole: the exchange can make the client's keys,
  // which the master secret and the ClientKeyExchange take.
  TlsKeyExchange* exchange = state.KeyExchange();
  if (exchange == nullptr) return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  // Keys are made only if scheduling raised nothing; an error from making them is caught by the
  // return below.
  if (!state.IsPending()) exchange->MakeExchangeKeys();
  return state.IsPending() ? TLS_NEXT_STOP : TLS_NEXT_SERVER_DONE;
}

void TlsPrepareFinished(Finished& message, TlsConnectionState& state) {
  TlsVersion* protocol = state.Protocol();
  if (protocol == nullptr) {
    state.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  protocol->ComputeFinished(true, message.VerifyData());
  // ComputeFinished returns nothing here, so empty verify data is taken as the sign that it
  // failed.
  if (message.VerifyData().Length() == 0) state.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
}

int TlsProcessFinished(Finished& message, TlsConnectionState& state) {
  TlsVersion* protocol = state.Protocol();
  if (protocol == nullptr) return Stop(state, ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
  ByteArrayRecord expected{2};
  protocol->ComputeFinished(false, expected);
  const ByteArrayRecord& got = message.VerifyData();
  // An empty expected value must not match, or an empty message would pass after a failed
  // computation. Lengths are compared first because CRYPTO_memcmp reads that many bytes from both
  // sides.
  const bool same = expected.Length() != 0 && got.Length() == expected.Length() &&
                    CRYPTO_memcmp(got.Data(), expected.Data(), expected.Length()) == 0;
  if (!same) return Stop(state, ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
  protocol->Schedule(TlsScheduleKind::SERVER_FINISHED);
  return state.IsPending() ? TLS_NEXT_STOP : TLS_NEXT_NONE;
}

void TlsPrepareClientKeyExchange(ClientKeyExchange& message, TlsConnectionState& state) {
  TlsKeyExchange* exchange = state.KeyExchange();
  if (exchange == nullptr) {
    state.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  // The keys exist once TlsProcessServerHelloDone has had the exchange make them, so this message
  // is prepared after that step. Raw means without the length in front: 128 encrypted bytes go out
  // as just those 128 in 3.0, but as 00 80 and then the 128 from 3.1 on.
  message.ExchangeKeys().SetFromElement(&exchange->ExchangeKeys());
  // A Diffie-Hellman value keeps its length in 3.0 as well.
  message.ExchangeKeys().SetRaw(state.Version().Compare(3, 0) <= 0 && exchange->EncryptsSecret());
  state.TakeError(&message.ExchangeKeys());
}
