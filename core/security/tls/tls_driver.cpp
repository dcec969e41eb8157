/*
 * Drives the client's side of a connection from the records that arrive. RecordReceived picks a
 * reaction from a table by state and content type, and the reaction returns the next state.
 * Handshake messages pass through ProcessHandshakeRecord to KeyExchangeStep, which works through
 * step codes until RunSchedule sends what the protocol object has due, or until the user or a
 * fetch must be waited for. While the wait count is raised, records are left alone;
 * StatusFetchMessage takes the handshake up again after a fetch. Errors raised on the way are
 * turned into a state by FailPending at the end.
 */
#include "core/security/tls/tls_driver.h"

#include <cstring>
#include <iterator>

#include "core/base/messages/message_ids.h"
#include "core/base/time/current_time.h"
#include "core/security/cert/security_page_writer.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_handshake.h"
#include "core/security/tls/tls_handshake_messages.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/tls/tls_outcome.h"
#include "core/security/crypto/tls_public_key.h"
#include "core/security/tls/tls_record.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_version.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_resource.h"

namespace {

TlsHandshakeMaker g_handshake_maker = nullptr;

constexpr int ANY = 11;
constexpr int LAST = 12;

// Searched from the top, and the first match wins. The closing row is returned by position when
// nothing matches, so it must stay last: a cipher change in state 1 has no row and becomes
// unexpected with state 7. The last column counts for data, unexpected records and a cipher change
// that succeeds; alerts and handshake messages bring their own next state, and ignored records
// keep the current one.
constexpr TlsDispatchRow DISPATCH[] = {
    {1, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 1},
    {1, TLS_CONTENT_HANDSHAKE, TLS_DISPATCH_HANDSHAKE, 1},
    {2, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 1},
    {2, TLS_CONTENT_HANDSHAKE, TLS_DISPATCH_HANDSHAKE, 1},
    {3, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 3},
    {3, TLS_CONTENT_HANDSHAKE, TLS_DISPATCH_HANDSHAKE, 3},
    {3, TLS_CONTENT_SSL2, TLS_DISPATCH_HANDSHAKE_HELD, 3},
    {3, TLS_CONTENT_APPLICATION_DATA, TLS_DISPATCH_UNEXPECTED, 7},
    {4, TLS_CONTENT_CHANGE_CIPHER_SPEC, TLS_DISPATCH_CHANGE_CIPHER, 4},
    {4, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 4},
    {4, TLS_CONTENT_HANDSHAKE, TLS_DISPATCH_HANDSHAKE, 4},
    {4, TLS_CONTENT_SSL2, TLS_DISPATCH_HANDSHAKE_HELD, 4},
    {4, TLS_CONTENT_APPLICATION_DATA, TLS_DISPATCH_UNEXPECTED, 7},
    {5, TLS_CONTENT_CHANGE_CIPHER_SPEC, TLS_DISPATCH_UNEXPECTED, 7},
    {5, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 5},
    {5, TLS_CONTENT_HANDSHAKE, TLS_DISPATCH_HANDSHAKE, 1},
    {5, TLS_CONTENT_APPLICATION_DATA, TLS_DISPATCH_DATA, 5},
    {5, TLS_CONTENT_SSL2, TLS_DISPATCH_DATA, 5},
    {7, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 7},
    {7, TLS_CONTENT_HANDSHAKE, TLS_DISPATCH_IGNORE, 7},
    {7, TLS_CONTENT_APPLICATION_DATA, TLS_DISPATCH_DATA, 7},
    {7, TLS_CONTENT_SSL2, TLS_DISPATCH_OLD_DATA, 7},
    {8, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 8},
    {8, TLS_CONTENT_HANDSHAKE, TLS_DISPATCH_IGNORE, 8},
    {8, TLS_CONTENT_APPLICATION_DATA, TLS_DISPATCH_DATA, 8},
    {8, TLS_CONTENT_SSL2, TLS_DISPATCH_OLD_DATA, 8},
    {ANY, TLS_CONTENT_LINK, TLS_DISPATCH_IGNORE, ANY},
    {0, TLS_CONTENT_APPLICATION_DATA, TLS_DISPATCH_DATA, 0},
    {0, TLS_CONTENT_ALERT, TLS_DISPATCH_ALERT, 0},
    {LAST, TLS_CONTENT_APPLICATION_DATA, TLS_DISPATCH_UNEXPECTED, 7},
};

struct AlertRow {
  int state;
  uint32_t description;  // 511: any other
  int next_state;
};

// Same search and same closing row as above. Description 40 in state 2 has no row and gets 7 from
// the last one; the one entry that does not lead to 7 is 41 in state 4, which stays in 4.
constexpr AlertRow ALERTS[] = {
    {ANY, 80, 7},  {ANY, 47, 7}, {ANY, 10, 7},  {ANY, 0, 7},  {ANY, 30, 7}, {ANY, 20, 7},
    {1, 40, 7},    {3, 40, 7},   {4, 42, 7},    {4, 43, 7},   {4, 44, 7},   {4, 45, 7},
    {4, 317, 7},   {4, 46, 7},   {4, 40, 7},    {4, 41, 4},   {LAST, 511, 7},
};

}  // namespace

void SetTlsHandshakeMaker(TlsHandshakeMaker maker) noexcept { g_handshake_maker = maker; }

TlsHandshakeMaker CurrentTlsHandshakeMaker() noexcept { return g_handshake_maker; }

const TlsDispatchRow& TlsDispatchFor(int state, uint32_t content_type) {
  for (const TlsDispatchRow& row : DISPATCH) {
    if ((row.state == state || row.state == ANY) && row.content_type == content_type) return row;
  }
  return DISPATCH[std::size(DISPATCH) - 1];
}

int TlsAlertNextState(int state, uint32_t description) {
  for (const AlertRow& row : ALERTS) {
    if ((row.state == state || row.state == ANY) && row.description == description) return row.next_state;
  }
  return ALERTS[std::size(ALERTS) - 1].next_state;
}

// The client link's reactions to records, in the link's own terms.

void TlsClientLink::RecordReceived(uint32_t type, TlsRecord& /*record*/) {
  // A record that arrives during a wait is neither handled nor discarded here, and the end of this
  // method likewise keeps the current record while a wait is open. The reactions read it through
  // CurrentRecordPayload, not through the parameter.
  if (UserWaitCount() != 0) return;
  if (type != TLS_CONTENT_CHANGE_CIPHER_SPEC && type != TLS_CONTENT_ALERT && type != TLS_CONTENT_HANDSHAKE &&
      type != TLS_CONTENT_APPLICATION_DATA && type != TLS_CONTENT_SSL2 && type != TLS_CONTENT_LINK) {
    DiscardCurrentRecord();
    return;
  }
  // Any record of a known type shows that the server answers, so the watchdog ends even if the
  // record turns out to be an alert.
  if (state_ == STATE_WAIT_SERVER_HELLO) CancelWatchdog();
  // The rest of an abandoned connection's flight is no fault of the next.
  if (state_ == STATE_RECONNECT_PENDING) {
    DiscardCurrentRecord();
    return;
  }
  const TlsDispatchRow& row = TlsDispatchFor(state_, type);
  int next = row.next_state;
  switch (row.action) {
    case TLS_DISPATCH_IGNORE:
      next = state_;
      break;
    case TLS_DISPATCH_ALERT:
      next = AlertReceived();
      break;
    case TLS_DISPATCH_HANDSHAKE:
      next = ProcessHandshakeRecord();
      break;
    case TLS_DISPATCH_HANDSHAKE_HELD:
      // Output stays held while this record is processed. Failures come back as a return value, so
      // the hold is lifted on that path too.
      HoldOutput(1, false);
      next = ProcessHandshakeRecord();
      HoldOutput(0, false);
      break;
    case TLS_DISPATCH_CHANGE_CIPHER:
      next = CipherChangeReceived(row.next_state);
      break;
    case TLS_DISPATCH_DATA:
    case TLS_DISPATCH_OLD_DATA:
      // The flag decides here, not the state: the table lets data through in states 0, 5, 7 and 8,
      // but before the first handshake has completed such a record is fatal.
      if (handshake_done_) {
        DeliverApplicationData();
      } else {
        RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
      }
      break;
    case TLS_DISPATCH_UNEXPECTED:
      // A link that has failed already raises no second error and just takes the row's state.
      if (!failed_) RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
      break;
    default:
      break;
  }
  // Errors raised by any reaction above are dealt with here in one place. With a wait open they
  // stay pending; StatusFetchMessage makes the same test after its wait.
  if (IsPending() && UserWaitCount() == 0) next = FailPending(next, false);
  state_ = next;
  if (UserWaitCount() == 0) DiscardCurrentRecord();
}

// One record may hold several alerts of two bytes each. Acceptable warnings are skipped and the
// next pair is read; the first alert of another kind ends the loop. A single byte left over is an
// illegal parameter, and an empty record leaves the state as it was.
int TlsClientLink::AlertReceived() {
  int next = state_;
  TlsRecord* record = CurrentRecordPayload();
  while (record && record->Length() > 0) {
    if (record->Length() < 2) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return STATE_FAILED;
    }
    ErrorInfo alert(record->Data()[0], record->Data()[1]);
    // ErrorInfo must give back both bytes unchanged, or the alert is malformed. The comparison
    // comes before Consume because it reads the record's front bytes.
    const bool well_formed = record->Data()[0] == alert.Level() && record->Data()[1] == alert.Description() &&
                             alert.Level() != ALERT_LEVEL_NONE;
    record->Consume(2);
    if (!well_formed) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return STATE_FAILED;
    }
    const uint32_t description = alert.Description();
    // Looked up now, while state_ is still the state in which the alert arrived.
    const int table_state = TlsAlertNextState(state_, description);
    // Before the first handshake completes, a fatal alert may only mean that the server refuses
    // this offer, so another connection can be tried before anything is reported. Once the link
    // has been open, this way is closed.
    if (alert.Level() == ALERT_LEVEL_FATAL && !handshake_done_ && !failed_ &&
        TryFallback(TlsProtocolEvent::FATAL_ALERT, description)) {
      return FallBack();
    }
    if (description == ALERT_CLOSE_NOTIFY) {
      alert_seen_ = true;
      SetLinkConnected(false);
      return CloseLink(table_state);
    }
    if (TlsWarningAcceptable(alert.Level(), description)) continue;
    // The user is told what the server said, whatever its level.
    ReportWarning(alert.Level(), description, true);
    // During a retry this connection's end is not the link's failure, so the flag is left as it
    // is.
    if (!Retrying()) failed_ = true;
    if (failed_ && warning_shown_) failed_after_warning_ = true;
    ReleaseSessions(false);
    CancelWatchdog();
    next = CloseLink(table_state);
    break;
  }
  return next;
}

// The message is a single byte of value 1; another value, or a second byte, fails the link. The
// protocol object must also agree that the change is due at this point.
int TlsClientLink::CipherChangeReceived(int state) {
  TlsRecord* record = CurrentRecordPayload();
  if (!record || record->Length() == 0) return state;
  const uint8_t value = record->Data()[0];
  record->Consume(1);
  if (value != 1) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
    return STATE_FAILED;
  }
  TlsVersion* protocol = Pending()->Protocol();
  if (!protocol || !protocol->AcceptChangeCipherSpec()) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return STATE_FAILED;
  }
  if (record->Length() != 0) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return STATE_FAILED;
  }
  // Only reading switches here, and it must happen before the next record, which already comes
  // under the new keys. Writing switches separately when RunSchedule sends this side's cipher
  // change.
  ActivatePendingCipher(TlsConnectionState::Direction::READ);
  protocol->Schedule(TlsScheduleKind::CHANGE_CIPHER_SPEC);
  return state;
}

// A record can carry several messages or just a part of one. Each complete message is hashed,
// checked against the protocol object's expectations and processed, and the state it leads to is
// handed on to the next.
int TlsClientLink::ProcessHandshakeRecord() {
  TlsConnectionState* pending = Pending();
  // Messages are checked and hashed through a protocol object, so if there is none, one is made
  // for the version of the active state.
  if (!pending->Protocol()) {
    pending->SetVersion(Active()->Version());
    if (IsPending()) return STATE_FAILED;
  }
  int result = STATE_READING_SERVER;
  TlsRecord* record = CurrentRecordPayload();
  while (record && record->Length() > 0) {
    // Tested for each message, because handling the one before may have dropped the object, as
    // Clear does in Renegotiate.
    if (!pending->Protocol()) {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
      return STATE_FAILED;
    }
    handshake_->Bind(pending);
    const Status read = handshake_->Read(*record);
    if (IsPending()) return STATE_FAILED;
    // The message goes on in a later record. It is not forgotten here, so a message of 100 bytes
    // split into 60 and 40 is complete with the second record.
    if (read == STATUS_NEED_DATA) break;
    if (read.IsError()) {
      RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      return STATE_FAILED;
    }
    const uint32_t type = handshake_->Type();
    // The hello makes the protocol object the hashes run in, and the
    // server's Finished is checked against the hashes before it: both are
    // hashed once processed.
    const bool hash_after = type == HandshakeMessage::SERVER_HELLO || type == HandshakeMessage::FINISHED;
    const ByteArray& received = handshake_->Received();
    if (!hash_after) FeedHandshakeHash(received.Data(), received.Length());
    const uint32_t answer = pending->Protocol()->CheckIncoming(type);
    if (answer == TLS_ACTION_HANDLE) {
      const int step = handshake_->Process(Facts());
      // A reconnect abandons this handshake, so its hashes are of no more use.
      if (hash_after && step != TLS_NEXT_RECONNECT && pending->Protocol()) {
        FeedHandshakeHash(received.Data(), received.Length());
      }
      // Kept only once the server's Finished was accepted; Renegotiate refuses to start without
      // it.
      if (type == HandshakeMessage::FINISHED && step != TLS_NEXT_STOP && !IsPending()) {
        KeepVerifyData(server_verify_, received);
      }
      result = KeyExchangeStep(result, step);
    } else if (answer == TLS_ACTION_RENEGOTIATE) {
      result = Renegotiate(state_);
    } else if (answer == TLS_ACTION_UNEXPECTED) {
      handshake_->ForgetMessage();
      return STATE_FAILED;
    }
    // The received bytes are used up to this point, so the message can be dropped only now. An
    // answer that matches no branch above drops it unhandled.
    handshake_->ForgetMessage();
    // Bytes may be left in the record. During a wait RecordReceived does not discard it, so the
    // rest is still there when the handshake goes on.
    if (UserWaitCount() != 0 || IsPending() || result == STATE_FAILED || result == STATE_RECONNECT_PENDING ||
        result == STATE_OPEN) {
      break;
    }
  }
  return result;
}

// Each case sets the step that follows or returns a state. A full key exchange runs from
// TLS_NEXT_SERVER_DONE (master secret) through 12 (key block) and 13 (session made active) to
// TLS_NEXT_NONE, where RunSchedule sends the answer; a resumed one goes from ComputeKeys straight
// to 13.
int TlsClientLink::KeyExchangeStep(int state, int step) {
  TlsConnectionState* pending = Pending();
  for (;;) {
    // A pending error turns the step into a stop. TLS_NEXT_NONE needs no such turn, since
    // RunSchedule sends nothing while an error is pending, and 9 just returns the state.
    if (IsPending() && step != TLS_NEXT_NONE && step != 9) step = TLS_NEXT_STOP;
    // The handshake waits for the issuer or status fetch; when none can
    // start, the steps below go on without it.
    if ((step == 5 || step == 16) && StartStatusFetch()) return STATE_WAIT_STATUS;
    switch (step) {
      case TLS_NEXT_NONE:
        return RunSchedule(state);
      case 9:
        return state;
      case 2:
      case 8:
      // No status fetch can be started: the chain's outcome now.
      case 5: {
        // The connection was opened for one server certificate; a renegotiation that brings
        // another one is refused.
        if (renegotiating_ && !SameServerCertificate()) {
          if (!IsPending()) RaiseError(ALERT_LEVEL_FATAL, ALERT_HANDSHAKE_FAILURE);
          step = TLS_NEXT_STOP;
          break;
        }
        // Raised so that records arriving while the outcome is worked out are left alone. If the
        // count is still above zero after the lowering, a question is open and the handshake waits
        // for its answer.
        RaiseUserWait();
        bool answered = true;
        const int outcome = VerificationOutcome(&answered);
        LowerUserWait();
        if (outcome != OUTCOME_GOES_ON || IsPending()) {
          if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
          step = TLS_NEXT_STOP;
          break;
        }
        if (UserWaitCount() != 0) return STATE_ASKED_CERTIFICATE;
        // Below 0x0300 the key exchange goes straight on to the master secret; from 3.0 on, more
        // messages of the server are awaited first.
        step = Negotiated() < 0x0300 ? TLS_NEXT_SERVER_DONE : TLS_NEXT_NONE;
        break;
      }
      case 3:
        step = ClientCertificateRequested();
        if (UserWaitCount() != 0) return STATE_ASKED_CLIENT_CERTIFICATE;
        break;
      case 16: {
        // No issuer can be fetched: the key exchange goes on with what it
        // has, and a chain still waiting for its issuer has none.
        TlsKeyExchange* exchange = pending->KeyExchange();
        step = exchange ? exchange->VerifyServerCertificate() : TLS_NEXT_STOP;
        if (!exchange) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
        // Nothing new was fetched, so a second 16 would lead back to this case without end.
        if (step == 16) {
          RaiseError(ALERT_LEVEL_FATAL, 48);
          step = TLS_NEXT_STOP;
        }
        break;
      }
      case 4:
        reconnect_after_handshake_ = true;
        step = TLS_NEXT_NONE;
        break;
      case TLS_NEXT_STOP:
        // A stop without a pending error is no failure, and the schedule goes on.
        if (IsPending()) return STATE_FAILED;
        step = TLS_NEXT_NONE;
        break;
      case TLS_NEXT_RESUMED:
        step = pending->ComputeKeys() ? 13 : TLS_NEXT_STOP;
        break;
      case TLS_NEXT_SERVER_DONE:
        pending->MakeMasterSecret();
        step = 12;
        break;
      case 12:
        pending->DeriveKeyBlock();
        step = 13;
        break;
      case 13:
        // The active state takes its own count on the session, so both states hold it and
        // CompleteHandshake can read it there.
        Active()->UseSession(pending->Session());
        step = TLS_NEXT_NONE;
        break;
      case TLS_NEXT_RECONNECT:
        // The table asked for another hello on a new connection.
        for (TlsConnectionState* each : {Active(), pending}) {
          if (TlsSession* session = each->Session()) {
            session->SetComplete(true);
            // A session that is not resumable is deleted by ReleaseSession once unused, even if it
            // is linked in a server's cache.
            session->SetResumable(false);
          }
        }
        ClearQueues(false);
        SetRetrying(true);
        return FallBack();
      default:
        RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
        step = TLS_NEXT_STOP;
        break;
    }
  }
}

// Asks the protocol object for one action after another until none is due, the handshake completes
// or an error is raised. The given state comes back unchanged unless sending fails or the
// handshake completes.
int TlsClientLink::RunSchedule(int state) {
  TlsVersion* protocol = Pending()->Protocol();
  while (protocol && !IsPending()) {
    uint32_t type = TLS_STEP_NO_MESSAGE;
    const uint32_t action = protocol->NextOutgoing(&type);
    if (action == TLS_ACTION_NONE) break;
    if (action == TLS_ACTION_NO_CLIENT_CERTIFICATE) {
      const uint16_t negotiated = Negotiated();
      // Without a client certificate, 3.0 answers with warning alert 41 and later versions with a
      // Certificate message. The quirk extends the alert to 3.1 only: 3.2 sends the message even
      // then.
      if (negotiated < 0x0301 || (negotiated == 0x0301 && ServerInfo()->quirk_no_certificate_alert)) {
        SendAlert(ALERT_LEVEL_WARNING, 41);
        continue;
      }
      type = HandshakeMessage::CERTIFICATE;
    }
    if (action == TLS_ACTION_SEND || action == TLS_ACTION_NO_CLIENT_CERTIFICATE) {
      ByteArrayRecord message(2);
      handshake_->Bind(Pending());
      const Status prepared = handshake_->Prepare(type, message);
      if (prepared.IsError() || IsPending()) {
        if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
        return STATE_FAILED;
      }
      if (type == HandshakeMessage::FINISHED) KeepVerifyData(client_verify_, message);
      if (!SendMessage(TLS_CONTENT_HANDSHAKE, message, true)) return STATE_FAILED;
    } else if (action == TLS_ACTION_SEND_CHANGE_CIPHER_SPEC) {
      SendCipherChange();
    } else if (action == TLS_ACTION_COMPLETE) {
      CompleteHandshake(&state);
      return state;
    }
  }
  return state;
}

// Ends in one of three ways: a renegotiation reopens the same connection, the protocol table may
// ask for a new connection, and otherwise the link opens for the first time.
void TlsClientLink::CompleteHandshake(int* state) {
  if (renegotiating_) {
    // The same connection goes on under the new keys; the layer above has
    // heard of it already.
    renegotiating_ = false;
    ++renegotiations_;
    if (TlsSession* session = Pending()->Session()) session->SetComplete(true);
    *state = state_ = STATE_OPEN;
    ReportSecurity();
    EnableApplicationData();
    NetNode::OnSendReady();
    return;
  }
  TlsServerInfo* info = ServerInfo();
  const TlsProtocolStep step = TlsProtocolTransition(info->protocol_state, TlsProtocolEvent::HANDSHAKE_COMPLETED, Facts());
  if (step.matched) TlsApplyProtocolStep(*info, step, GetCurrentTimeSeconds());
  // Marked before a possible reconnect; from now on SetupSuite keeps the session's level and flags
  // when it is resumed.
  if (TlsSession* session = Pending()->Session()) session->SetComplete(true);
  if (step.matched && step.reconnect) {
    ReleaseSessions(false);
    SetRetrying(true);
    *state = FallBack();
    return;
  }
  *state = state_ = STATE_OPEN;
  handshake_done_ = true;
  if (TlsSession* session = Active()->Session()) {
    const auto& chain = session->ServerChain().Vector();
    // Kept for SameServerCertificate, which compares the leaf of a renegotiation with this one.
    if (chain.Count() != 0) first_leaf_.CopyFrom(*chain.At(0));
  }
  ReportSecurity();
  if (TlsSession* session = Active()->Session(); session && info) {
    // Made once per session; a resumed session that brings its page along keeps it.
    if (!session->SecurityPage()) SecurityPageWriter::MakePage(*session, *info);
    if (const UrlHandle* page = session->SecurityPage()) {
      ReportProgress(PROGRESS_SECURITY_PAGE, 0, nullptr, const_cast<UrlHandle*>(page));
    }
  }
  ReportProgress(PROGRESS_DONE, 0, Server() ? Server()->Name().CStr() : "", nullptr);
  if (Sink()) Sink()->SetConnectedKind(PHASE_DONE, 0);
  // State and data path are ready before the layer above is told, since it may want to send from
  // within the calls below.
  EnableApplicationData();
  NetNode::OnConnected();
  NetNode::OnSendReady();
}

// A declined request returns the state unchanged and the connection goes on under its present
// keys.
int TlsClientLink::Renegotiate(int state) {
  // A request in the middle of a handshake is no request.
  if (renegotiating_ || !handshake_done_ || state_ != STATE_OPEN) return state;
  TlsConnectionState* pending = Pending();
  // Only a server that showed it renegotiates securely is followed: the
  // hellos then tie the new handshake to the old one.
  if (!pending->SecureRenegotiation() || client_verify_.Length() == 0 || server_verify_.Length() == 0) {
    SendAlert(ALERT_LEVEL_WARNING, 100);
    return state;
  }
  // Clear wipes this flag, and the pending state's renegotiation data as well, so the flag is
  // saved and the data copied in afterwards from the link's own records.
  const bool unattended = pending->NoInteraction();
  pending->Clear();
  pending->SetNoInteraction(unattended);
  pending->RenegotiatedClientData().CopyFrom(client_verify_);
  pending->RenegotiatedServerData().CopyFrom(server_verify_);
  if (IsPending()) return STATE_FAILED;
  // Stays off until CompleteHandshake turns it on again.
  DisableApplicationData();
  if (TlsSession* cached = ServerInfo()->FindResumableSession()) pending->UseSession(cached);
  renegotiating_ = true;
  // The connection is already in use by the layer above, so it must not be swapped for a new one.
  may_fall_back_ = false;
  return SendClientHello(STATE_STARTED, 0);
}

bool TlsClientLink::SameServerCertificate() {
  TlsSession* session = Pending()->Session();
  if (session == nullptr || session->ServerChain().Vector().Count() == 0) return false;
  const ByteArrayRecord& leaf = *session->ServerChain().Vector().At(0);
  // The lengths are compared first, which keeps memcmp within both records.
  return leaf.Length() == first_leaf_.Length() &&
         std::memcmp(leaf.Data(), first_leaf_.Data(), leaf.Length()) == 0;
}

// A TLS 1.0 Finished of 16 bytes leaves 12. A message of four bytes or fewer leaves the record
// empty, and Renegotiate then declines.
void TlsClientLink::KeepVerifyData(ByteArrayRecord& kept, const ByteArray& message) {
  // The message after its four-byte header.
  kept.Free();
  if (message.Length() > 4 && kept.Set(message.Data() + 4, message.Length() - 4).IsError()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
  }
}

// Takes the candidates out of the key exchange, so they serve a single request. The result is
// TLS_NEXT_NONE when a remembered certificate was used, 9 when the user is being asked, and
// TLS_NEXT_STOP on failure.
int TlsClientLink::ClientCertificateRequested() {
  TlsKeyExchange* exchange = Pending()->KeyExchange();
  Own<ClientCertCandidates> candidates = exchange ? exchange->TakeCandidates() : nullptr;
  TlsServerInfo* info = ServerInfo();
  if (!candidates || info == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return TLS_NEXT_STOP;
  }
  const uint32_t now = uint32_t(GetCurrentTimeSeconds());
  info->ExpireClientCertificate(now);
  // The certificate chosen for this server a short while ago, as long as
  // it is still on offer.
  Own<ClientCertChoice> remembered =
      info->TakeClientCertificate([&](const ByteArrayRecord& stored, ErrorStatus&) -> Own<ClientCertChoice> {
        for (int32_t i = 0; i < candidates->GetCount(); ++i) {
          // Take hands the candidate over and the loop ends at once, so the index is not used on
          // the changed list.
          if (candidates->Get(i)->certificate.Equals(stored)) return candidates->Take(i);
        }
        return nullptr;
      }, now);
  if (remembered) {
    RaiseUserWait();
    const bool used = UseClientCertificate(std::move(remembered));
    LowerUserWait();
    return used ? TLS_NEXT_NONE : TLS_NEXT_STOP;
  }
  return AskClientCertificate(std::move(candidates)) ? 9 : TLS_NEXT_STOP;
}

// The key is loaded before anything is attached, so a failure leaves the key exchange without a
// client chain. The source's own error is passed on if it has one. Nothing is sent here: the
// certificate is only scheduled, and RunSchedule sends it.
bool TlsClientLink::UseClientCertificate(Own<ClientCertChoice> choice) {
  TlsConnectionState* pending = Pending();
  TlsKeyExchange* exchange = pending->KeyExchange();
  TlsClientCertificateSource* source = CurrentTlsClientCertificateSource();
  ErrorStatus status;
  Own<TlsPublicKey> key = source && exchange ? source->LoadPrivateKey(*choice, status) : nullptr;
  if (!key) {
    if (status.IsPending()) {
      RaiseFromInfo(status.Error());
    } else {
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    }
    return false;
  }
  exchange->AttachClientChain(std::move(choice), std::move(key));
  if (IsPending()) return false;
  if (ServerInfo()->quirk_report_certificate) ReportProgress(PROGRESS_CLIENT_CERTIFICATE, 0, nullptr, nullptr);
  if (TlsVersion* protocol = pending->Protocol()) protocol->Schedule(TlsScheduleKind::CLIENT_CERTIFICATE);
  return true;
}

int TlsClientLink::ClientCertificateChosen(CertDialog* question) {
  ClientCertCandidates* candidates = question ? question->client_candidates.get() : nullptr;
  // Accepting moved the current item past the one chosen: a 1-based index.
  // Declining chooses none.
  const int chosen = question && question->AnswerValue() == 1 ? question->Current() : 0;
  TlsVersion* protocol = Pending()->Protocol();
  // Choosing the second entry gives 2 and takes index 1; declining gives 0 and ends here, as does
  // a question without candidates. The handshake then goes on without a certificate instead of
  // failing.
  if (candidates == nullptr || chosen < 1 || chosen > candidates->GetCount()) {
    // None is sent: the handshake says so.
    if (protocol) protocol->Schedule(TlsScheduleKind::NO_CLIENT_CERTIFICATE);
    return STATE_READING_SERVER;
  }
  Own<ClientCertChoice> choice = candidates->Take(chosen - 1);
  // Remembered first, because the next call moves the choice away.
  if (ServerInfo()->RememberClientCertificate(&choice->certificate, uint32_t(GetCurrentTimeSeconds())).IsError()) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return STATE_FAILED;
  }
  return UseClientCertificate(std::move(choice)) ? STATE_READING_SERVER : STATE_FAILED;
}

// True means that a fetch runs and the wait count is raised; StatusFetchMessage lowers it again.
// The fetch state is read a second time because starting may already have left nothing to wait
// for.
bool TlsClientLink::StartStatusFetch() {
  TlsConnectionState* pending = Pending();
  TlsKeyExchange* exchange = pending ? pending->KeyExchange() : nullptr;
  if (exchange == nullptr || exchange->FetchState() == TlsKeyExchange::FETCH_NONE) return false;
  if (exchange->StartFetch(this, Router()) != 1 || exchange->FetchState() == TlsKeyExchange::FETCH_NONE) return false;
  RaiseUserWait();
  return true;
}

// The result tells whether the message belonged to this link's fetch. For another load, or without
// a key exchange, the URL stays empty and the message is refused, so the key exchange is known to
// exist further down.
bool TlsClientLink::StatusFetchMessage(MessageId id, MessageParam first) {
  if (id != MSG_URL_DATA_ARRIVED && id != MSG_URL_LOAD_ERROR) return false;
  TlsConnectionState* pending = Pending();
  TlsKeyExchange* exchange = pending ? pending->KeyExchange() : nullptr;
  UrlHandle url;
  if (exchange) exchange->FetchUrlFor(&url, reinterpret_cast<const UrlRecord*>(first));
  if (url.IsEmpty()) return false;
  // Data on the way is not the end of the load.
  if (id == MSG_URL_DATA_ARRIVED && url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) return true;
  if (UserWaitCount() > 0) LowerUserWait();
  NetCallGuard guard(this);
  OutputBatch batch(*this);
  const int step = exchange->FetchFinished();
  // The new step may start another fetch or open a question. The wait count is then above zero
  // again, and both tests below leave the state as it is.
  state_ = KeyExchangeStep(STATE_READING_SERVER, step);
  if (IsPending() && UserWaitCount() == 0) state_ = FailPending(state_, false);
  if (UserWaitCount() == 0) state_ = ContinueAfterStep(state_);
  return true;
}
