// TlsClientLink: the TLS link of one connection to one server. It offers
// what the server's memory says, starts the handshake when the connection
// is up, waits for another link completing the session it would resume,
// drives the handshake record by record, falls back or reconnects by the
// protocol table, closes with close_notify and reports to the layer above
// through the node slots and MSG_NODE_FAILED / MSG_NODE_FINISHED.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/security/tls/tls_driver.h"
#include "core/security/tls/tls_link.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/cert/cert_dialog.h"
#include "core/security/tls/tls_question_windows.h"

class TlsClientLink : public TlsLink {
 public:
  // Link states.
  static constexpr int STATE_IDLE = 0;
  static constexpr int STATE_STARTED = 1;
  static constexpr int STATE_WAIT_SESSION = 2;
  static constexpr int STATE_WAIT_SERVER_HELLO = 3;
  static constexpr int STATE_READING_SERVER = 4;
  static constexpr int STATE_OPEN = 5;
  static constexpr int STATE_FAILED = 6;
  static constexpr int STATE_CLOSING_OPEN = 7;
  static constexpr int STATE_CLOSING = 8;
  static constexpr int STATE_RECONNECTING = 10;
  static constexpr int STATE_RECONNECT_PENDING = 13;
  static constexpr int STATE_NO_HELLO = 14;
  static constexpr int STATE_RECORD_FAILED = 16;
  // Waiting for the user's answer to a certificate question.
  static constexpr int STATE_ASKED_CERTIFICATE = 17;
  static constexpr int STATE_ASKED_CLIENT_CERTIFICATE = 18;
  // Waiting for a status fetch, or for another wait.
  static constexpr int STATE_WAIT_STATUS = 21;
  static constexpr int STATE_WAIT_STATUS_AGAIN = 24;
  static constexpr int STATE_WAIT_OTHER = 26;

  static constexpr uint32_t WATCHDOG_MS = 7000;
  static constexpr MessageParam WATCHDOG = 0x8292;
  static constexpr uint32_t RETRY_HELLO_MS = 500;
  static constexpr int MAX_HELLO_RETRIES = 40;
  static constexpr uint32_t FINISH_CLOSE_DRAINED_MS = 512;
  static constexpr uint32_t FINISH_CLOSE_MS = 128;
  static constexpr int PROGRESS_HELLO = 5;
  static constexpr int PROGRESS_DONE = 8;
  static constexpr int PROGRESS_SECURITY = 18;
  static constexpr int PROGRESS_REPEAT = 27;
  // Out: the layer above's `UrlHandle`.
  static constexpr int PROGRESS_URL = 29;
  static constexpr int PROGRESS_WARNING = 30;
  // A client certificate was attached for a server that wants to hear so.
  static constexpr int PROGRESS_CLIENT_CERTIFICATE = 32;
  // Out: the window (`MessageRouter*`) a question is asked in.
  static constexpr int PROGRESS_WINDOW = 35;
  // Out: the session's security page (`UrlHandle*`), once written.
  static constexpr int PROGRESS_SECURITY_PAGE = 34;
  // What the verification outcome answers.
  static constexpr int OUTCOME_GOES_ON = 2;
  static constexpr int OUTCOME_NOT_SHOWN = 3;
  static constexpr int PHASE_HELLO = 5;
  static constexpr int PHASE_DONE = 36;

  // Null when it cannot be made or refused to be (no settings, the library
  // failed, no version enabled, no handshake holder); a port of 0 is 443.
  // Only out of memory marks the low-memory condition.
  static TlsClientLink* Create(MessageRouter* target, UrlHost* server, uint16_t port);

  // The holder may be null, then the installed maker's is used.
  TlsClientLink(MessageRouter* target, UrlHost* server, uint16_t port, Own<TlsHandshakeMessages> handshake = nullptr,
                TlsSettings* settings = nullptr, const PrefGroup* network = nullptr);
  ~TlsClientLink() override;

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  int OnConnected() override;
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override;
  void Stop() override;
  int IsIdle(int first, int second) override;
  int HasId(uint32_t id, int argument) override;
  void ReportSecurity() override;
  int SecurityLevel() override;
  void RecordReceived(uint32_t type, TlsRecord& record) override;
  bool AcceptServerVersion(const ProtocolVersion& version) override;
  void ReportEndOfInput() override;

  int State() const { return state_; }
  bool HandshakeDone() const { return handshake_done_; }
  bool Failed() const { return failed_; }
  // What the link failed with, kept once its status has been cleared.
  uint32_t FailureLevel() const { return failure_level_; }
  uint32_t FailureDescription() const { return failure_description_; }
  bool MayFallBack() const { return may_fall_back_; }
  bool WarningShown() const { return warning_shown_; }
  // Handshakes completed again over the connection at the server's request.
  int Renegotiations() const { return renegotiations_; }
  bool CertificateAccepted() const { return certificate_accepted_; }
  // The open question, or null.
  const CertDialog* Question() const { return question_.get(); }
  // What the protocol table needs to know now.
  TlsProtocolFacts Facts() const;

 private:
  // Start.
  int StartHandshake();
  int SendClientHello(int next_state, int retries);
  void CancelWatchdog();
  void FeedHandshakeHash(const uint8_t* bytes, size_t length);
  bool SendMessage(uint32_t type, const ByteArrayRecord& message, bool hash);
  void SendCipherChange();
  void SendAlert(uint32_t level, uint32_t description);
  // Driver.
  int AlertReceived();
  int CipherChangeReceived(int state);
  int ProcessHandshakeRecord();
  int RunSchedule(int state);
  int KeyExchangeStep(int state, int step);
  // The key exchange's issuer or status fetch started: the handshake
  // waits for it (a user wait, so no record is read meanwhile).
  bool StartStatusFetch();
  // The fetch's end (or time-out): the handshake goes on; false for a
  // message that is not about the fetch.
  bool StatusFetchMessage(MessageId id, MessageParam first);
  int Renegotiate(int state);
  void CompleteHandshake(int* state);
  // The chain's problems and the suite's: go on (2, `answered` when no
  // question is open; an error raised when nobody may be asked), or the
  // question could not be shown (3, raised).
  int VerificationOutcome(bool* answered);
  // The user's answer to the open question.
  int Answered(int64_t answer);
  // The server asked for a client certificate and there are candidates:
  // the one remembered for the server, else the user's choice (step 9).
  int ClientCertificateRequested();
  // The question of kind 3; false with (511, 80) raised when not shown.
  bool AskClientCertificate(Own<ClientCertCandidates> candidates);
  // The choice's key is found and its chain goes to the server; false with
  // the error raised.
  bool UseClientCertificate(Own<ClientCertChoice> choice);
  // The user's choice of client certificate, or none; the next state.
  int ClientCertificateChosen(CertDialog* question);
  // The rest of the record a wait stopped in, then parsing again.
  int ContinueAfterStep(int state);
  bool RememberAcceptance();
  // Subscribes for the answer and hands the question to the user
  // interface; false with (511, 80) raised when it cannot be shown.
  bool ShowQuestion(Own<CertDialog> question);
  // The open question goes unanswered: its listener forgets it.
  void DropQuestion();
  void ReportWarning(uint32_t level, uint32_t description, bool from_peer);
  Status CurrentUrl(UniString& out);
  UrlHandle CurrentUrlHandle();
  // In a renegotiation the server keeps the certificate it began with.
  bool SameServerCertificate();
  void KeepVerifyData(ByteArrayRecord& kept, const ByteArray& message);
  // Ends.
  int Fail(uint32_t level, uint32_t description, int state, bool quiet);
  int FailPending(int state, bool quiet);
  bool TryFallback(TlsProtocolEvent event, uint32_t description);
  int CloseLink(int state);
  // Drained, or the peer ended its data with close_notify and the layer
  // above has read all that came before it.
  bool DrainedForClose();
  // The peer's close_notify ended the data of a completed handshake; one
  // before that is no clean end.
  bool DataEndedByPeer() const { return alert_seen_ && handshake_done_; }
  // Ends this attempt and reconnects with what the table chose.
  int FallBack();
  void Reconnect(MessageParam parameter);
  void Report(MessageId id, int32_t code);
  void ReleaseSessions(bool keep_complete);
  bool SessionComplete() const;
  uint16_t Offered() const;
  uint16_t Negotiated() const;

  Own<TlsHandshakeMessages> handshake_;
  int state_ = STATE_IDLE;
  bool closing_ = false;
  bool failed_ = false;
  bool failed_after_warning_ = false;
  uint32_t failure_level_ = 0;
  uint32_t failure_description_ = 0;
  bool may_fall_back_ = true;
  bool in_close_ = false;
  bool handshake_done_ = false;
  bool reconnect_after_handshake_ = false;
  // The peer's close_notify came.
  bool alert_seen_ = false;
  bool reported_ = false;
  bool watchdog_set_ = false;
  bool warning_shown_ = false;
  bool certificate_accepted_ = false;
  Own<CertDialog> question_;
  // What a secure renegotiation needs: the verify data of the last
  // handshake each way, and the first handshake's server certificate.
  ByteArrayRecord client_verify_;
  ByteArrayRecord server_verify_;
  ByteArrayRecord first_leaf_;
  bool renegotiating_ = false;
  int renegotiations_ = 0;
};

// The HTTP client's maker of TLS links: a client link for the origin over
// the bottom of the chain (which it then owns), or null.
NetNode* TlsMakeHttpLink(NetNode* bottom, UrlHost* origin, uint16_t origin_port);
