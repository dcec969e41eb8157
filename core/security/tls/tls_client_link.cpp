/*
 * Runs the client's end of a TLS connection as a state machine: state_ is moved on by the
 * connection coming up, by records read and by messages the link posts to itself. A connection
 * starts in StartHandshake, which clears what the last attempt left, and SendClientHello, which
 * offers what the server's shared TlsServerInfo and settings allow. Errors are raised on the link
 * and later turned by FailPending into Fail, which tries a fallback, then tells the user and the
 * peer, then closes. CloseLink may need several passes while data drains, and Report lets one
 * final message per connection through to the layer above. A fallback changes the server's record,
 * ends the connection and reopens it from a message.
 */
#include "core/security/tls/tls_client_link.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/time/current_time.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/security/tls/tls_version.h"
#include "core/url/model/url_host.h"
#include "core/url/service/net_errors.h"

namespace {

// Every TLS hello went unanswered and no older version may follow.
constexpr uint32_t ALERT_NO_SSL3_ANSWER = 552;

// Major goes in the high byte and minor in the low one, so versions compare as numbers: 3 and 1
// give 0x0301, or 769.
uint16_t Packed(const ProtocolVersion& version) {
  return uint16_t(version.Major() << 8 | version.Minor());
}

// The inverse of Packed: the shift takes the major byte and the narrowing cast keeps the minor
// one, so 0x0301 gives 3 and 1.
ProtocolVersion Unpacked(uint16_t version) {
  return ProtocolVersion(uint8_t(version >> 8), uint8_t(version));
}

const char* HostName(const UrlHost* host) { return host ? host->Name().CStr() : ""; }

}  // namespace

// The constructor can't return a failure, so it leaves its error on the link and this reads it. On
// the early returns the owning pointer destroys the half-made link; on success the caller owns it.
TlsClientLink* TlsClientLink::Create(MessageRouter* target, UrlHost* server, uint16_t port) {
  Own<TlsClientLink> link = MakeOwn<TlsClientLink>(target, server, port);
  if (!link) {
    RecordErrorCondition(Status(STATUS_NO_MEMORY)).Ignore();
    return nullptr;
  }
  if (link->IsPending()) {
    if (link->Error().Description() == ALERT_OUT_OF_MEMORY)
      RecordErrorCondition(Status(STATUS_NO_MEMORY)).Ignore();
    return nullptr;
  }
  // The link starts with a clear status; an error left here would be taken for one of the
  // handshake's by the IsPending checks.
  link->Reset();
  return link.release();
}

TlsClientLink::TlsClientLink(MessageRouter* target, UrlHost* server, uint16_t port,
                             Own<TlsHandshakeMessages> handshake, TlsSettings* settings,
                             const PrefGroup* network)
    : TlsLink(target, server, port ? port : 443, settings, network),
      handshake_(std::move(handshake)) {
  // A holder passed in wins over the installed maker. handshake_ can still be null after this, but
  // then an error is pending and Create hands out no such link, so the handshake code uses
  // handshake_ unchecked.
  if (!handshake_) {
    TlsHandshakeMaker maker = CurrentTlsHandshakeMaker();
    if (maker) handshake_ = maker();
  }
  if (!handshake_) {
    // Without a holder there is no handshake to run.
    if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  handshake_->ForwardAndCheck(this);
}

// The watchdog goes first, as its message carries this link's address. handshake_ is reset by hand
// because, as the first member declared, it would otherwise outlive the link's other members.
TlsClientLink::~TlsClientLink() {
  CancelWatchdog();
  // A question still open goes with the link.
  if (question_) TlsWithdrawQuestion(*question_);
  if (MessageRouter* router = Router()) router->UnsubscribeListener(this);
  handshake_.reset();
}

uint16_t TlsClientLink::Offered() const { return Packed(Pending()->OfferedVersion()); }

// Until a version has been settled there is no protocol object, and the offered version stands in
// for it.
uint16_t TlsClientLink::Negotiated() const {
  return Pending()->Protocol() ? Packed(Pending()->Version()) : Offered();
}

// A snapshot for the protocol table, taken anew for each question because state_ and the versions
// move. While the server's hello is awaited both waiting_server_hello and reading_first_flight are
// true; in STATE_READING_SERVER just the second is.
TlsProtocolFacts TlsClientLink::Facts() const {
  TlsProtocolFacts facts;
  TlsSettings* settings = Settings();
  facts.ssl3 = settings && settings->Ssl3();
  facts.tls10 = settings && settings->Tls10();
  facts.tls11 = settings && settings->Tls11();
  facts.dns_host = ClientHello::NamesServer(HostName(Server()));
  facts.ssl_only = ServerInfo() && ServerInfo()->ssl_only != 0;
  facts.may_fall_back = may_fall_back_;
  facts.link_failed = failed_;
  facts.waiting_server_hello = state_ == STATE_WAIT_SERVER_HELLO;
  facts.reading_first_flight = state_ == STATE_WAIT_SERVER_HELLO || state_ == STATE_READING_SERVER;
  // SinkClosed isn't a const method, hence the cast.
  facts.connection_closed = const_cast<TlsClientLink*>(this)->SinkClosed();
  facts.key_exchange_asked_reconnect = reconnect_after_handshake_;
  facts.negotiated_version = Negotiated();
  facts.offered_version = Offered();
  return facts;
}

bool TlsClientLink::SessionComplete() const {
  const TlsSession* session = Pending()->Session();
  return session && session->Complete();
}

// Marks the sessions of both connection states as not resumable, so that no later hello offers
// them. With keep_complete a session whose handshake completed is spared and one left half made is
// still dropped.
void TlsClientLink::ReleaseSessions(bool keep_complete) {
  for (TlsConnectionState* state : {Active(), Pending()}) {
    TlsSession* session = state->Session();
    if (session && !(keep_complete && session->Complete())) session->SetResumable(false);
  }
}

int TlsClientLink::OnConnected() {
  TlsLink::OnConnected();
  NetCallGuard guard(this);
  StartHandshake();
  // Failures are reported by message; the connection is never refused here.
  return 1;
}

// Runs again for each new connection, also after a reconnect, so everything that belongs to one
// attempt is set back here. may_fall_back_ and warning_shown_ aren't among these and carry over.
int TlsClientLink::StartHandshake() {
  if (!ServerInfo()) return Fail(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY, STATE_IDLE, true);
  if (Sink()) Sink()->SetNoRetry(1, 0);
  reconnect_after_handshake_ = false;
  state_ = STATE_STARTED;
  handshake_->ForgetMessage();
  SetRetrying(false);
  TlsSettings* settings = Settings();
  if (!settings || (!settings->Ssl3() && !settings->Tls10() && !settings->Tls11())) {
    return Fail(ALERT_LEVEL_UNSPECIFIED, 1104, STATE_IDLE, true);
  }
  closing_ = failed_ = failed_after_warning_ = alert_seen_ = false;
  handshake_done_ = false;
  // Report stays silent once this is set; clearing it gives the new connection its own final
  // message.
  reported_ = false;
  renegotiating_ = false;
  // Verify data belongs to the connection it was made on, so a new connection has to begin with
  // none.
  client_verify_.Free();
  server_verify_.Free();
  first_leaf_.Free();
  static constexpr MessageId IDS[] = {MSG_TLS_RETRY_HELLO, MSG_TLS_FINISH_CLOSE, MSG_TLS_RECONNECT};
  MessageRouter* router = Router();
  // The subscription is keyed by Id(), which is what HandleMessage compares the first parameter
  // with to know its own messages. Without it the hello retry, the delayed close and the reconnect
  // would never arrive.
  if (!router || router->SubscribeMany(this, static_cast<MessageParam>(Id()), IDS, 3).IsError()) {
    return Fail(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY, STATE_IDLE, true);
  }
  Pending()->Clear();
  Active()->Clear();
  if (IsPending()) return FailPending(STATE_IDLE, true);
  // The chain may have become unattended since the link was made.
  Pending()->SetNoInteraction(NetNode::IsUnattended(this) != 0);
  Active()->SetNoInteraction(NetNode::IsUnattended(this) != 0);
  // A session to resume ties the attempt to what is known of the server: falling back is then
  // allowed only if the server isn't marked ssl_only.
  if (TlsSession* cached = ServerInfo()->FindResumableSession()) {
    Pending()->UseSession(cached);
    may_fall_back_ = ServerInfo()->ssl_only == 0;
  }
  ResetBuffers();
  SetLinkConnected(true);
  // The hello reports trouble by raising an error and returning a state, and the next line turns
  // the error into a failure the user is told about.
  state_ = SendClientHello(STATE_WAIT_SERVER_HELLO, 0);
  if (IsPending()) state_ = FailPending(state_, false);
  return state_;
}

// Returns the state to enter: next_state once the hello is queued, STATE_WAIT_SESSION when it has
// to wait, or a failure state, mostly with an error raised for the caller to handle. It is called
// again from MSG_TLS_RETRY_HELLO, with retries counting the waits so far.
int TlsClientLink::SendClientHello(int next_state, int retries) {
  TlsServerInfo* info = ServerInfo();
  if (TlsSession* session = Pending()->Session()) {
    // The waits are bounded. Calls with retries 0 to 40 each wait another 500 ms, and the call
    // with 41 gives the session up, after about 20.5 seconds. The session is then replaced by
    // another resumable one, for which the count starts again at 0, or by none.
    if (retries > MAX_HELLO_RETRIES && !session->Complete()) session->SetResumable(false);
    if (!session->Resumable()) {
      Pending()->ReleaseSession();
      if (TlsSession* other = info->FindResumableSession()) {
        Pending()->UseSession(other);
      } else {
        may_fall_back_ = true;
      }
      retries = 0;
    }
    if (Pending()->Session() && !Pending()->Session()->Complete()) {
      // Another link is still making the session this one would resume.
      PostSelf(MSG_TLS_RETRY_HELLO, MessageParam(retries + 1), RETRY_HELLO_MS);
      return STATE_WAIT_SESSION;
    }
    if (Pending()->Session()) may_fall_back_ = info->ssl_only == 0;
  }
  ReportProgress(PROGRESS_HELLO, 0, HostName(Server()), nullptr);
  if (Sink()) Sink()->SetConnectedKind(PHASE_HELLO, 0);
  TlsSettings* settings = Settings();
  TlsSession* session = Pending()->Session();
  // The last argument is the version of the session to resume, with 0 for no session, so that the
  // offer can suit it.
  const TlsHelloOffer offer =
      TlsOfferFor(*info, settings->Ssl3(), settings->Tls10(), settings->Tls11(),
                  session ? Packed(session->Version()) : 0);
  if (offer.hello_version == 0) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, 592);
    return STATE_NO_HELLO;
  }
  if (!session) {
    Pending()->NewSession();
    if (IsPending() || !Pending()->Session()) return STATE_NO_HELLO;
    // The session is cached before its handshake is complete. Other links to the server can then
    // find it and wait for it instead of making their own.
    Pending()->CacheSession(Pending()->Session());
  }
  // A renegotiation keeps the records of the connection it runs over.
  if (!renegotiating_) Active()->SetVersion(Unpacked(offer.record_version));
  if (IsPending()) return STATE_NO_HELLO;
  // Offered and Facts read this version back, so it has to be set before the server's answer is
  // judged.
  Pending()->OfferedVersion().Assign(Unpacked(offer.hello_version));
  handshake_->Bind(Pending());
  handshake_->Offer(offer);
  ByteArrayRecord hello(2);
  if (handshake_->Prepare(HandshakeMessage::CLIENT_HELLO, hello).IsError() || IsPending()) {
    if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return STATE_NO_HELLO;
  }
  if (info->protocol_state >= 1 && info->protocol_state <= 6 && !renegotiating_) {
    // Only this link hears its watchdog: the layer above hears the
    // failure it turns into, if any.
    MessageRouter* router = Router();
    // The first parameter is the link's address, not its Id(); HandleMessage tells the watchdog
    // from a failure of the connection below by that. The flag is set once both the subscription
    // and the delayed post have worked.
    if (router &&
        router->Subscribe(this, MSG_NODE_FAILED, reinterpret_cast<MessageParam>(this)).IsOk() &&
        router->Post(MSG_NODE_FAILED, reinterpret_cast<MessageParam>(this), WATCHDOG,
                     WATCHDOG_MS) != 0) {
      watchdog_set_ = true;
    }
  }
  // The hello is hashed as it is queued, since the handshake hash covers the messages from the
  // first one on.
  if (!SendMessage(TLS_CONTENT_HANDSHAKE, hello, true)) return STATE_FAILED;
  return next_state;
}

// Undoes both halves, the delayed post and the subscription. The flag makes a repeated call do
// nothing, so each way of ending may call it.
void TlsClientLink::CancelWatchdog() {
  if (!watchdog_set_) return;
  watchdog_set_ = false;
  if (MessageRouter* router = Router()) {
    router->CancelPending(MSG_NODE_FAILED, reinterpret_cast<MessageParam>(this), WATCHDOG);
    router->Unsubscribe(this, MSG_NODE_FAILED, reinterpret_cast<MessageParam>(this));
  }
}

// The hash depends on the version, which isn't known when the hello goes out, so messages are kept
// until a protocol exists. Kept ones are then hashed before the new one, because the order decides
// the result. A length of 0 just works off the kept ones.
void TlsClientLink::FeedHandshakeHash(const uint8_t* bytes, size_t length) {
  TlsVersion* protocol = Pending()->Protocol();
  if (!protocol) {
    if (Pending()->BufferHandshakeMessage(bytes, length).IsError())
      RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  OwningPtrVector<ByteArrayRecord>& buffered = Pending()->BufferedHashes();
  for (ByteArrayRecord* message : buffered) protocol->UpdateHandshakeHashes(*message);
  Pending()->ClearBufferedHashes();
  if (length == 0) return;
  ByteArray view;
  view.Borrow(bytes, length);
  protocol->UpdateHandshakeHashes(view);
}

// The message is hashed even on a closing link, where it is then dropped and still counts as sent.
// False means out of memory, with the error raised.
bool TlsClientLink::SendMessage(uint32_t type, const ByteArrayRecord& message, bool hash) {
  if (hash) FeedHandshakeHash(message.Data(), message.Length());
  if (closing_) return true;
  Own<TlsOutgoingItem> item = TlsOutgoingItem::Copy(type, message.Data(), message.Length());
  if (!item) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return false;
  }
  QueueOutgoing(std::move(item));
  return true;
}

void TlsClientLink::SendCipherChange() {
  static const uint8_t ONE = 1;
  // Both or neither: a change announced and never made would send the
  // rest unprotected.
  Own<TlsOutgoingItem> change = TlsOutgoingItem::Copy(TLS_CONTENT_CHANGE_CIPHER_SPEC, &ONE, 1);
  Own<TlsOutgoingItem> marker = TlsOutgoingItem::Copy(CONTENT_SWITCH_WRITE, nullptr, 0);
  if (!change || !marker) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  // The marker has to stand right behind the announcement in the same queue, so that what was
  // queued earlier still goes out under the old protection and what follows under the new.
  QueueOutgoing(std::move(change));
  QueueOutgoing(std::move(marker));
}

// Each value is cut to one byte, so a description over 255 has to be mapped to a wire value first,
// as Fail does for a failure: 592 unmapped would go out as 80. Warnings are queued under a content
// type of their own.
void TlsClientLink::SendAlert(uint32_t level, uint32_t description) {
  const uint8_t bytes[2] = {uint8_t(level), uint8_t(description)};
  Own<TlsOutgoingItem> item = TlsOutgoingItem::Copy(
      level == ALERT_LEVEL_WARNING ? CONTENT_WARNING_ALERT : TLS_CONTENT_ALERT, bytes, 2);
  if (!item) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  QueueOutgoing(std::move(item));
}

// Takes over the buffer without copying it; a null buffer is ignored.
void TlsClientLink::SendBytes(Own<uint8_t[]> buffer, uint32_t length) {
  if (!buffer) return;
  Own<TlsOutgoingItem> item =
      MakeOwn<TlsOutgoingItem>(TLS_CONTENT_APPLICATION_DATA, std::move(buffer), length);
  if (!item) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  QueueOutgoing(std::move(item));
}

// Accepts a version just while the server's hello is awaited; in any other state it answers false
// without raising an error.
bool TlsClientLink::AcceptServerVersion(const ProtocolVersion& version) {
  if (state_ != STATE_WAIT_SERVER_HELLO) return false;
  // Refused in the offered version's terms: the records never switch to a
  // version that was not offered.
  if (!TlsServerVersionAcceptable(Packed(version), Facts())) {
    RaiseFirst(ALERT_LEVEL_FATAL, ALERT_PROTOCOL_VERSION);
    return false;
  }
  Active()->SetVersion(version);
  if (Active()->IsPending()) {
    state_ = STATE_FAILED;
    return false;
  }
  return true;
}

// True means a reconnect is due and the caller must call FallBack. The step is applied to the
// server's record even when the answer is false, and a step that carries a failure raises it here.
// Callers therefore ask this just once per failure.
bool TlsClientLink::TryFallback(TlsProtocolEvent event, uint32_t description) {
  TlsServerInfo* info = ServerInfo();
  if (!info) return false;
  TlsProtocolFacts facts = Facts();
  facts.description = description;
  const TlsProtocolStep step = TlsProtocolTransition(info->protocol_state, event, facts);
  if (!step.matched) return false;
  TlsApplyProtocolStep(*info, step, GetCurrentTimeSeconds());
  if (step.failure != 0) {
    RaiseError(ALERT_LEVEL_FATAL, step.failure);
    return false;
  }
  if (!step.reconnect) return false;
  SetRetrying(true);
  // Complete sessions are dropped as well, so the next attempt can't resume what this one offered.
  ReleaseSessions(false);
  return true;
}

// Level and description are copied out before Reset clears them. Clearing first lets an error
// raised during Fail be seen as a new one.
int TlsClientLink::FailPending(int state, bool quiet) {
  if (!IsPending()) return state;
  const uint32_t level = Error().Level();
  const uint32_t description = Error().Description();
  Reset();
  return Fail(level, description, state, quiet);
}

// Ends the attempt for a reason and returns the state to enter. The order matters: a fallback
// comes first and hides the failure from user and peer, then a warning is merely sent, and only a
// real failure is shown, sent as an alert and closed on.
int TlsClientLink::Fail(uint32_t level, uint32_t description, int state, bool quiet) {
  if ((state_ == STATE_WAIT_SERVER_HELLO || state_ == STATE_READING_SERVER || description == 327) &&
      TryFallback(TlsProtocolEvent::HANDSHAKE_FAILURE, description)) {
    return FallBack();
  }
  // A warning from this side is no failure.
  if (level == ALERT_LEVEL_WARNING) {
    SendAlert(level, description);
    return state;
  }
  // The user is told why the page does not come, once: what the load ends
  // with then says that a text was shown.
  if (!quiet && !failed_ && state_ != STATE_OPEN) {
    // While the wait is raised, HandleMessage puts off the link's own messages, so a reconnect or
    // close can't run underneath the open warning.
    RaiseUserWait();
    ReportWarning(level, description, false);
    LowerUserWait();
  }
  // The peer hears why, unless the link was already closing.
  if (state_ != STATE_IDLE && state_ != STATE_CLOSING_OPEN && state_ != STATE_CLOSING &&
      Active()->Protocol()) {
    ErrorInfo alert(level, description);
    // Until the server's answer is taken, the records' version may be an
    // older one kept for servers that choke on more: the alert speaks the
    // version offered.
    if (state_ == STATE_WAIT_SERVER_HELLO) {
      TlsMapAlert(Pending()->OfferedVersion(), alert, false);
    } else {
      Active()->Protocol()->MapAlert(alert, false);
    }
    // Mapping may leave a level that is neither warning nor fatal; then no alert is sent.
    const uint32_t sent = alert.Level();
    if (sent == ALERT_LEVEL_WARNING || sent == ALERT_LEVEL_FATAL)
      SendAlert(sent, alert.Description());
  }
  ReleaseSessions(false);
  // The first failure is the one kept; later ones are mostly its consequences.
  if (!failed_) {
    failure_level_ = level;
    failure_description_ = description;
  }
  failed_ = true;
  if (warning_shown_) failed_after_warning_ = true;
  CancelWatchdog();
  return CloseLink(state);
}

// The first pass sends what is due and sets closing_. If data still has to drain, it posts
// MSG_TLS_FINISH_CLOSE and returns a closing state, and a later pass stops the connection and
// reports. in_close_ turns a nested call into a no-op that returns its state unchanged.
int TlsClientLink::CloseLink(int state) {
  if (in_close_) return state;
  in_close_ = true;
  if (!closing_) {
    DisableApplicationData();
    // A failure's fatal alert is the last word.
    if (!SinkClosed() && handshake_done_ && !failed_) {
      HoldOutput(0, true);
      SendAlert(ALERT_LEVEL_WARNING, ALERT_CLOSE_NOTIFY);
      Flush();
    } else {
      Flush();
    }
    closing_ = true;
    // After the peer's close_notify the link ends from its own message,
    // outside the connection's call, where stopping the connection closes it.
    if (!failed_ && (DataEndedByPeer() || !DrainedForClose()) && Target()) {
      PostSelf(MSG_TLS_FINISH_CLOSE, 2);
      in_close_ = false;
      // STATE_CLOSING_OPEN remembers that the link was open when the close began; closing from any
      // other state gives STATE_CLOSING.
      return state == STATE_OPEN || state == STATE_CLOSING_OPEN ? STATE_CLOSING_OPEN
                                                                : STATE_CLOSING;
    }
  } else if (!failed_ && !DrainedForClose()) {
    in_close_ = false;
    return state == STATE_CLOSING_OPEN ? STATE_CLOSING_OPEN
           : state != STATE_IDLE       ? STATE_CLOSING
                                       : STATE_IDLE;
  }
  const bool reconnect = Retrying();
  ClearQueues(reconnect);
  if (Sink()) Sink()->Stop();
  // An attempt that will be repeated reports nothing, as the layer above would take the message
  // for the end of the load.
  if (!reconnect) {
    if (failed_) {
      Report(MSG_NODE_FAILED, failed_after_warning_ ? HTTP_ERROR_TLS_FAILED : NETERR_NO_NETWORK);
    } else {
      Report(MSG_NODE_FINISHED, 0);
    }
    state = STATE_IDLE;
  }
  in_close_ = false;
  return state;
}

bool TlsClientLink::DrainedForClose() {
  if (IsDrained(false)) return true;
  // No data may follow close_notify: the connection need not end first.
  return DataEndedByPeer() && !Retrying() && UserWaitCount() == 0 && AllRead();
}

// The first report wins. Callers that know the precise reason therefore report before they call
// Stop, whose CloseLink would otherwise report a more general one.
void TlsClientLink::Report(MessageId id, int32_t code) {
  if (reported_) return;
  reported_ = true;
  Post(id, static_cast<MessageParam>(code));
}

// TryFallback must have set the retry flag before this, or CloseLink would report an end. If
// CloseLink still waits for data to drain, its MSG_TLS_FINISH_CLOSE is ignored in
// STATE_RECONNECT_PENDING, and Reconnect stops the connection and clears the queues itself.
int TlsClientLink::FallBack() {
  CancelWatchdog();
  CloseLink(STATE_FAILED);
  state_ = STATE_RECONNECT_PENDING;
  PostSelf(MSG_TLS_RECONNECT, 1);
  return STATE_RECONNECT_PENDING;
}

void TlsClientLink::Reconnect(MessageParam parameter) {
  // A second MSG_TLS_RECONNECT finds the state already changed and can't open the connection
  // twice.
  if (!Retrying() || state_ == STATE_RECONNECTING) return;
  // With parameter 0 the message goes round until the old connection has closed; with any other
  // value the reconnect goes ahead at once.
  if (parameter == 0 && !SinkClosed()) {
    PostSelf(MSG_TLS_RECONNECT, 0);
    return;
  }
  // The layer above has to set this to agree. If nobody answers it stays 0, and the load ends as
  // aborted.
  int allowed = 0;
  ReportProgress(PROGRESS_REPEAT, 0, nullptr, &allowed);
  if (!allowed) {
    SetRetrying(false);
    Post(MSG_TLS_RECONNECT_REFUSED, 0);
    Report(MSG_NODE_FAILED, HTTP_ERROR_TLS_ABORTED);
    state_ = STATE_IDLE;
    return;
  }
  if (Sink()) Sink()->Stop();
  ClearQueues(true);
  state_ = STATE_RECONNECTING;
  SetRetryRequested(true);
  // The connection's next notice must reach this link again.
  SetConnectedFlag(false);
  SetLinkConnected(false);
  // The link stays in STATE_RECONNECTING until the new connection comes up and OnConnected starts
  // the handshake afresh.
  if (Sink()) Sink()->Load();
}

void TlsClientLink::Stop() {
  NetCallGuard guard(this);
  const int was = state_;
  DropQuestion();
  ReleaseSessions(true);
  CancelWatchdog();
  if (was != STATE_IDLE && !closing_) state_ = CloseLink(was);
  // A pending reconnect keeps its state. Anything else becomes idle, even when CloseLink is still
  // draining, which is why MSG_TLS_FINISH_CLOSE is also accepted in STATE_IDLE.
  if (state_ != STATE_RECONNECT_PENDING) state_ = STATE_IDLE;
  NetLayer::Stop();
}

int TlsClientLink::IsIdle(int first, int second) {
  if (MessageDepth() != 0 || UserWaitCount() != 0) return 0;
  return NetLayer::IsIdle(first, second);
}

// While retrying, the link no longer answers for the ids of the connection it is giving up.
int TlsClientLink::HasId(uint32_t id, int argument) {
  if (id == Id()) return 1;
  return !Retrying() && Sink() ? Sink()->HasId(id, argument) : 0;
}

int TlsClientLink::SecurityLevel() {
  const TlsSession* session = Active()->Session();
  return session && session->Suite() ? session->SecurityLevel() : 10;
}

void TlsClientLink::ReportSecurity() {
  TlsSession* session = Active()->Session();
  if (!session) return;
  // The level takes the low four bits and the flags start at bit 4: level 3 with flags 2 gives 3 |
  // 32, or 35.
  const int value = (SecurityLevel() & 15) | int(session->Flags() << 4);
  char* text = session->Description().DupUtf8();
  ReportProgress(PROGRESS_SECURITY, value, text ? text : "", nullptr);
  if (text) CoreFree(text);
}

// Messages pass three stages: a status fetch's own, then those arriving during a user wait, then
// the normal ones. The fetch comes first because it is itself a user wait and its end would
// otherwise be held back by the second stage.
void TlsClientLink::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  const bool own = first == static_cast<MessageParam>(Id());
  if (StatusFetchMessage(id, first)) return;
  if (UserWaitCount() != 0) {
    if (own && id == MSG_TLS_CERT_ANSWER) {
      LowerUserWait();
      if (MessageRouter* router = Router()) router->Unsubscribe(this, MSG_TLS_CERT_ANSWER, first);
      // Waits can overlap; the handshake goes on when the last one ends.
      if (UserWaitCount() == 0) {
        NetCallGuard guard(this);
        OutputBatch batch(*this);
        state_ = Answered(int64_t(second));
        if (IsPending() && UserWaitCount() == 0) state_ = FailPending(state_, false);
      }
      return;
    }
    if (own &&
        (id == MSG_TLS_RECONNECT || id == MSG_TLS_RETRY_HELLO || id == MSG_TLS_FINISH_CLOSE)) {
      // The message is put off, not lost: it comes back with the same parameters until the wait is
      // over.
      if (MessageRouter* router = Router()) router->Post(id, first, second, USER_WAIT_DELAY_MS);
      return;
    }
    TlsLink::HandleMessage(id, first, second);
    return;
  }
  NetCallGuard guard(this);
  const bool watchdog = id == MSG_NODE_FAILED && first == reinterpret_cast<MessageParam>(this);
  const bool below = !own && !watchdog && (id == MSG_NODE_FAILED || id == MSG_NODE_FINISHED) &&
                     Sink() && Sink()->HasId(uint32_t(first), 0);
  if (watchdog || below) {
    if (watchdog) watchdog_set_ = false;
    // What came before the end is read first; a record cut there fails.
    if (below) OnDataReady(0);
    const bool cut = below && HasPartialRecord();
    // Taken after the remaining data was read, since that reading may have moved the handshake on
    // or failed it.
    const int was = state_;
    bool fallback = false;
    if ((was == STATE_WAIT_SERVER_HELLO || was == STATE_READING_SERVER) && !Retrying()) {
      if (Sink()) Sink()->Stop();
      fallback = TryFallback(TlsProtocolEvent::CONNECTION_LOST, 0);
      // With no older version switched on there is no way down to try.
      if (!fallback && !IsPending() && !Facts().ssl3) {
        RaiseError(ALERT_LEVEL_FATAL,
                   was == STATE_WAIT_SERVER_HELLO ? ALERT_NO_SSL3_ANSWER : ALERT_HANDSHAKE_FAILURE);
      }
    }
    if (fallback) {
      state_ = FallBack();
      return;
    }
    // Every way down used up: the table's failure is the link's.
    if (IsPending() && !failed_) {
      failure_level_ = Error().Level();
      failure_description_ = Error().Description();
    }
    // A session the handshake completed stays worth resuming.
    ReleaseSessions(true);
    // A close from below that used up every way down fails with the
    // table's error, and the user is told it.
    if (!Retrying() && !cut && !watchdog && id == MSG_NODE_FINISHED && IsPending() && !failed_) {
      state_ = FailPending(state_, false);
    }
    // The most precise reason is chosen from the top down. A finished connection counts as a clean
    // end just when the handshake was done and no record was cut; the same message before that
    // reports NETERR_NO_NETWORK.
    if (!Retrying()) {
      if (cut) {
        Report(MSG_NODE_FAILED, NETERR_NETWORK);
      } else if (watchdog) {
        Report(MSG_NODE_FAILED, NETERR_LOAD_TIMEOUT);
      } else if (id == MSG_NODE_FAILED) {
        Report(MSG_NODE_FAILED, int32_t(second));
      } else if (!handshake_done_ || was == STATE_FAILED) {
        Report(MSG_NODE_FAILED, NETERR_NO_NETWORK);
      } else {
        Report(MSG_NODE_FINISHED, 0);
      }
    }
    Stop();
  } else if (own && id == MSG_TLS_RETRY_HELLO) {
    // A retry that arrives after the link has left the wait is dropped. The second parameter
    // carries the retry count.
    if (state_ == STATE_WAIT_SESSION)
      state_ = SendClientHello(STATE_WAIT_SERVER_HELLO, int(second));
  } else if (own && id == MSG_TLS_FINISH_CLOSE) {
    if (state_ == STATE_IDLE || state_ == STATE_CLOSING_OPEN || state_ == STATE_CLOSING) {
      // The parameter tells how far the close has come: 2 from CloseLink, 0 while data is left, 1
      // once drained. A usual run is 2, then 0 every 128 ms, then 1 after a further 512 ms, which
      // closes.
      if (second == 1) {
        state_ = CloseLink(state_);
      } else {
        NetNode::OnDataReady(0);
        const bool drained = DrainedForClose();
        // After the peer's close_notify nothing more can come: once the
        // layer above has read everything, the link ends now.
        if (drained && DataEndedByPeer()) {
          state_ = CloseLink(state_);
        } else {
          PostSelf(MSG_TLS_FINISH_CLOSE, drained ? 1 : 0,
                   drained ? FINISH_CLOSE_DRAINED_MS : FINISH_CLOSE_MS);
        }
      }
    }
  } else if (own && id == MSG_TLS_RECONNECT) {
    Reconnect(second);
  } else {
    TlsLink::HandleMessage(id, first, second);
  }
  // Errors raised by any branch above end here. During a user wait they stay pending until the
  // answer has come.
  if (IsPending() && UserWaitCount() == 0) state_ = FailPending(state_, false);
}

void TlsClientLink::ReportEndOfInput() {
  // Before the handshake is through, the end is the loss rows' matter.
  if (!handshake_done_ || reported_ || !IsDrained(true)) return;
  // A partial record at the end means the data was cut short, which must not pass for a complete
  // load.
  const bool cut = HasPartialRecord();
  if (cut) {
    Report(MSG_NODE_FAILED, NETERR_NETWORK);
  } else if (failed_) {
    Report(MSG_NODE_FAILED, failed_after_warning_ ? HTTP_ERROR_TLS_FAILED : NETERR_NO_NETWORK);
  } else {
    Report(MSG_NODE_FINISHED, 0);
  }
  Stop();
}

// The bottom is attached only once the link exists, so on null it is left as it was. Without a
// core the link is made with no router.
NetNode* TlsMakeHttpLink(NetNode* bottom, UrlHost* origin, uint16_t origin_port) {
  TlsClientLink* link =
      TlsClientLink::Create(Core::Exists() ? g_core.MainRouter() : nullptr, origin, origin_port);
  if (!link) return nullptr;
  link->SetSink(bottom);
  return link;
}

// The maker is installed whatever InitGlobal then returns; setting it again on a later call
// changes nothing.
bool TlsSettings::EnsureGlobal() {
  SetHttpTlsLinkMaker(&TlsMakeHttpLink);
  return InitGlobal();
}
