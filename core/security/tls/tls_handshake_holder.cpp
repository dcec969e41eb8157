/*
 * Builds the client's hello and certificate messages, checks the server's key exchange parameters,
 * and implements the holder that carries one handshake message at a time. For sending, Prepare
 * binds the state, selects an object for the type and fills it from the state. For receiving,
 * SelectBody picks a fresh object for the type that was read, and Process hands the complete
 * message to the function that acts on the state. The holder owns the message object while its
 * base reads and writes through a linked body pointer, so the two must be changed together and the
 * body unlinked before the object goes.
 */
#include <string_view>

#include "core/base/records/error_status.h"
#include "core/base/status/raise.h"
#include "core/security/crypto/random_pool.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_handshake.h"
#include "core/security/tls/tls_key_exchange.h"
#include "core/security/tls/tls_key_messages.h"
#include "core/security/tls/tls_session.h"
#include "core/url/model/url_host.h"

namespace {

// Whether anything failed on the way: raised on the state unless an error
// is already there.
bool Failed(TlsConnectionState& state, Status status) {
  // The first error wins: a later status does not replace one already pending. The answer is true
  // for an older error too, even when `status` itself is fine.
  if (status.IsError() && !state.IsPending()) state.RaiseStatus(status);
  return state.IsPending();
}

// The suite goes first and the ones before it move up one place.
void MoveToFront(TlsVectorOf<CipherSuiteId>& suites, uint16_t id) {
  // Moving 10 to the front of 5, 4, 10 finds it at 2, shifts to 5, 5, 4 and then writes 10, 5, 4.
  // An id that is absent or already first changes nothing.
  size_t at = 0;
  while (at < suites.Count() && suites.At(at)->Id() != id) ++at;
  if (at == 0 || at == suites.Count()) return;
  // Runs from the back so that each id is copied before its place is overwritten.
  for (size_t i = at; i > 0; --i) suites.At(i)->SetId(suites.At(i - 1)->Id());
  suites.At(0)->SetId(id);
}

// A failed resize stays as an error on the record, and the fill is skipped. The caller runs this
// inside Trapped and looks at both the status and the record.
void FillHelloRandom(ByteArrayRecord& random) {
  random.ResizeTrapped(32);
  if (random.IsPending()) return;
  if (RandomPool* pool = RandomPool::Current()) {
    pool->FillTlsRandom(random, true);
  } else {
    RandomPool::Fill(random, 32);
  }
}

// Serves two ends: it screens types before MakeBody is asked for them, and it lets SelectType tell
// a failed allocation from a type that has no object. The hello request and server hello done are
// left out because they have no body.
bool HasMessageObject(int type) {
  switch (type) {
    case HandshakeMessage::CLIENT_HELLO:
    case HandshakeMessage::SERVER_HELLO:
    case HandshakeMessage::CERTIFICATE:
    case HandshakeMessage::SERVER_KEY_EXCHANGE:
    case HandshakeMessage::CERTIFICATE_REQUEST:
    case HandshakeMessage::CERTIFICATE_VERIFY:
    case HandshakeMessage::CLIENT_KEY_EXCHANGE:
    case HandshakeMessage::FINISHED:
    case HandshakeMessage::CERTIFICATE_STATUS:
      return true;
    default:
      return false;
  }
}

// The view borrows the bytes of the host's name, so it must not outlive the host. It is empty when
// there is no server info or host.
std::string_view HostName(const TlsConnectionState& state) {
  const TlsServerInfo* info = state.ServerInfo();
  if (info == nullptr || info->Host() == nullptr) return {};
  const ByteString& name = info->Host()->Name();
  return std::string_view(name.CStr(), size_t(name.Length()));
}

}  // namespace

void TlsPrepareClientHello(ClientHello& hello, TlsConnectionState& state, const TlsHelloOffer& offer,
                           TlsMessageContext* context) {
  hello.Version().Assign(state.OfferedVersion());
  const Status made = state.Trapped([&] { FillHelloRandom(hello.Random()); });
  if (made.IsError() || hello.Random().IsPending()) {
    state.TakeError(&hello.Random());
    return;
  }
  // The state keeps the same 32 bytes that are sent: TlsProcessServerHello later passes them to
  // the protocol as the client random, and the two sides' keys would differ if they did not match.
  state.ClientRandom().CopyFrom(hello.Random());
  state.TakeError(&state.ClientRandom());
  if (state.IsPending()) return;

  TlsVectorOf<CipherSuiteId>& offered = state.OfferedSuites().Vector();
  // The state's own list is reordered before it is copied, which gives the hello the same order.
  if (TlsSession* session = state.Session()) MoveToFront(offered, session->SuiteId().Id());
  TlsVectorOf<CipherSuiteId>& suites = hello.CipherSuites().Vector();
  if (Failed(state, suites.CopyFrom(offered))) return;
  // The signalling values of a first hello: this client renegotiates only
  // securely, and a fallback hello says so, so a server that could do
  // better refuses it. A renegotiation carries its verify data instead.
  const bool renegotiating = state.Renegotiating();
  // The count is taken before the list grows and is the index of the first signal. Three suites in
  // a first fallback hello grow to five, with 0x00FF at index 3 and 0x5600 at index 4; in a
  // renegotiation the list stays at three.
  const size_t count = suites.Count();
  const size_t signals = renegotiating ? 0 : offer.fallback ? 2 : 1;
  if (Failed(state, suites.SetCount(count + signals))) return;
  if (signals > 0) suites.At(count)->SetId(TLS_EMPTY_RENEGOTIATION_INFO_SCSV);
  if (signals > 1) suites.At(count + 1)->SetId(TLS_FALLBACK_SCSV);
  const ByteArray* renegotiated = renegotiating ? &state.RenegotiatedClientData() : nullptr;

  if (Failed(state, hello.CompressionMethods().Vector().CopyFrom(state.OfferedCompression().Vector()))) return;
  TlsSession* session = state.Session();
  // SelectType can hand back the hello object used before, so an old id is dropped even when no
  // session supplies a new one.
  hello.SessionId().Free();
  if (session && Failed(state, hello.SessionId().Set(session->SessionId().Data(), session->SessionId().Length()))) {
    return;
  }
  // Even a hello without the other extensions passes on the renegotiation data, which is null on a
  // first handshake.
  if (!offer.extensions) {
    Failed(state, hello.SetExtensions({}, nullptr, renegotiated));
    return;
  }
  CertificateStatusRequest request;
  request.PrepareOcsp(context);
  state.TakeError(&request);
  if (!state.IsPending()) Failed(state, hello.SetExtensions(HostName(state), &request, renegotiated));
}

void TlsPrepareCertificate(CertificateMessage& message, TlsConnectionState& state) {
  // The chosen chain, else the empty list that says none.
  TlsSession* session = state.Session();
  // Cleared first because the message object may be reused; without a chain it then stays the
  // empty list.
  message.Certificates().Vector().Clear();
  if (session == nullptr || session->ClientChain().Vector().Count() == 0) return;
  const Status copied = message.Certificates().Vector().CopyFrom(session->ClientChain().Vector());
  if (copied.IsError()) state.RaiseStatus(copied);
}

void TlsPrepareCertificateVerify(SignedHashes& message, TlsConnectionState& state) {
  TlsVersion* protocol = state.Protocol();
  TlsCipherState* write = state.WriteState();
  if (protocol == nullptr || write == nullptr) {
    state.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  // Both records wipe the hashes when they go.
  ByteArrayRecord md5;
  ByteArrayRecord sha1;
  protocol->HandshakeHashes(&md5, &sha1);
  if (state.IsPending()) return;
  // SetHashValues gets bare pointers without lengths, so the 16 bytes of MD5 and 20 of SHA-1 must
  // be confirmed before it. HandshakeHashes returns no status, and a wrong length is treated as
  // its failure.
  if (md5.Length() != 16 || sha1.Length() != 20) {
    state.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  message.SetKind(int(state.SignatureKind()));
  message.SetKey(write->Key());
  message.SetDigests(write->Md5(), write->Sha1());
  message.SetHashValues(md5.Data(), sha1.Data());
  state.TakeError(&message);
}

int TlsProcessServerKeyExchange(ServerKeyExchange& message, TlsConnectionState& state) {
  TlsKeyExchange* exchange = state.KeyExchange();
  TlsVersion* protocol = state.Protocol();
  TlsCipherState* read = state.ReadState();
  if (exchange == nullptr || protocol == nullptr || read == nullptr) {
    state.RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return TLS_NEXT_STOP;
  }
  // Parameters a suite does not use are out of place before their
  // signature is even looked at.
  if (!exchange->NeedsServerKeyExchange() || exchange->ServerKeyExchangeState() != TlsKeyExchange::STEP_READY) {
    state.RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return TLS_NEXT_STOP;
  }
  // No certificate came before an anonymous server's parameters: the
  // exchange gets ready for them here.
  if (exchange->IsAnonymous() && exchange->ServerCertificateState() == TlsKeyExchange::STEP_READY) {
    // The certificate step is marked done before the exchange is asked to act on it. Any answer
    // other than 0, or a pending error, stops the handshake.
    exchange->SetServerCertificateState(TlsKeyExchange::STEP_DONE);
    if (exchange->TakeServerCertificate(&state) != 0 || state.IsPending()) return TLS_NEXT_STOP;
  }
  message.SetVerifier(read->Key(), read->Md5(), read->Sha1());
  // The signature covers both randoms, which the server hello must already have put into the
  // protocol. It is checked before the exchange sees the parameters. The message's own error is
  // preferred, and illegal parameter is raised only if it left none.
  if (!message.VerifySignature(protocol->ClientRandom(), protocol->ServerRandom(), nullptr)) {
    state.TakeError(&message);
    if (!state.IsPending()) state.RaiseError(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
    return TLS_NEXT_STOP;
  }
  const int step = exchange->ServerKeyExchangeStep(&message);
  // An error raised during the step overrides whatever step the exchange answered.
  return state.IsPending() ? TLS_NEXT_STOP : step;
}

// The empty body is linked from the start, so the base has one before any type is selected.
TlsHandshake::TlsHandshake() { UseBody(&empty_, false); }

TlsHandshake::~TlsHandshake() {
  // The bodies are members here; none may stay linked for the base.
  UseBody(nullptr, false);
}

Own<TlsStruct> TlsHandshake::MakeMessage(int type) {
  switch (type) {
    case SERVER_KEY_EXCHANGE:
      return MakeOwn<ServerKeyExchange>();
    case CERTIFICATE_VERIFY:
      return MakeOwn<SignedHashes>();
    case CLIENT_KEY_EXCHANGE:
      // The version is taken when the object is made, so the state should be bound before this
      // type is selected; unbound, it gets a default version.
      return MakeOwn<ClientKeyExchange>(state_ ? state_->Version() : ProtocolVersion());
    // The type is screened before it is narrowed to a byte: 257 would otherwise become 1 and pass
    // for an ordinary client hello.
    default:
      // The rest read alike whatever the suite.
      return HasMessageObject(type) ? MakeBody(uint8_t(type)) : nullptr;
  }
}

int TlsHandshake::SelectType(int type) {
  // Selecting the current type again keeps the object and its contents and only links it back if
  // another body is in place.
  if (type == type_ && message_) {
    if (Body() != message_.get()) UseBody(message_.get(), false);
    return 0;
  }
  // The base is pointed at the empty body before the old object is destroyed, and `key_exchange_`
  // goes too because it points into the same object. The type stays at none until the new object
  // exists, so a failure leaves no half-selected message.
  UseBody(&empty_, false);
  message_.reset();
  key_exchange_ = nullptr;
  type_ = TYPE_NONE;
  SetTag(TYPE_NONE);
  // These three types have no object: the empty body stays linked and `message_` stays null, which
  // Prepare and Process both allow for.
  if (type != HELLO_REQUEST && type != SERVER_HELLO_DONE && type != TYPE_NONE) {
    Own<TlsStruct> message = MakeMessage(type);
    if (message == nullptr) {
      // A type without a message object is the peer's mistake; only one
      // that has an object (or the 2.0 hello, never made) is refused as
      // out of memory.
      if (HasMessageObject(type) || type == TYPE_SSL2_CLIENT_HELLO) {
        RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      } else {
        RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
      }
      return -2;
    }
    message_ = std::move(message);
    UseBody(message_.get(), false);
  }
  type_ = type;
  SetTag(uint32_t(type) & 0xFF);
  if (type == SERVER_KEY_EXCHANGE) {
    key_exchange_ = static_cast<ServerKeyExchange*>(message_.get());
    if (state_) key_exchange_->Attach(state_);
  }
  return 0;
}

void TlsHandshake::Bind(TlsConnectionState* state) {
  state_ = state;
  ForwardAndCheck(state);
  // SelectType attaches the parameters only if a state is bound by then; this covers a state that
  // is bound or changed afterwards.
  if (key_exchange_ && state) key_exchange_->Attach(state);
}

Status TlsHandshake::SelectBody(uint8_t type) {
  // Parameters in a suite that takes none are out of place whatever they
  // hold, so they are not read as the suite's form.
  TlsKeyExchange* exchange = state_ ? state_->KeyExchange() : nullptr;
  if (type == SERVER_KEY_EXCHANGE && exchange && !exchange->NeedsServerKeyExchange()) {
    RaiseError(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return STATUS_BAD_FORMAT;
  }
  // A received message always starts from a fresh object.
  if (type == type_) {
    // Dropping the object here defeats SelectType's shortcut of keeping the current one. A second
    // certificate message in a row would otherwise be read into the object that still holds the
    // first.
    UseBody(&empty_, false);
    message_.reset();
    key_exchange_ = nullptr;
    type_ = TYPE_NONE;
  }
  return SelectType(type) < 0 ? STATUS_BAD_FORMAT : STATUS_OK;
}

TlsStruct* TlsHandshake::Prepare(int type, TlsConnectionState* state) {
  Bind(state);
  // An offered version of 2.x turns the request into the 2.0 hello, type 257, for which SelectType
  // makes no object and fails.
  if (type == CLIENT_HELLO && state && state->OfferedVersion().Major() <= 2) type = TYPE_SSL2_CLIENT_HELLO;
  if (SelectType(type) < 0) RaiseFailure(ToStatus());
  // Null is the normal answer for a type without a body, such as server hello done, so callers
  // must expect it.
  if (message_ == nullptr) return nullptr;
  if (state == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return message_.get();
  }
  // SelectType sets `type_` and `message_` together, and the casts rest on that. A type not listed
  // is returned as it was made, with nothing filled in from the state.
  switch (type_) {
    case CLIENT_HELLO:
      TlsPrepareClientHello(static_cast<ClientHello&>(*message_), *state, offer_, context_);
      break;
    case CERTIFICATE:
      TlsPrepareCertificate(static_cast<CertificateMessage&>(*message_), *state);
      break;
    case CERTIFICATE_VERIFY:
      TlsPrepareCertificateVerify(static_cast<SignedHashes&>(*message_), *state);
      break;
    case CLIENT_KEY_EXCHANGE:
      TlsPrepareClientKeyExchange(static_cast<ClientKeyExchange&>(*message_), *state);
      break;
    case FINISHED:
      TlsPrepareFinished(static_cast<Finished&>(*message_), *state);
      break;
    default:
      break;
  }
  return message_.get();
}

int TlsHandshake::Process(TlsConnectionState* state, const TlsProtocolFacts& facts, uint32_t now_seconds) {
  // Only a whole message read without error acts.
  if (IsPending() || (type_ != TYPE_NONE && !IsComplete())) {
    if (!IsPending()) RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    if (state) state->TakeError(this);
    return TLS_NEXT_STOP;
  }
  // Server hello done acts although it has no object; a hello request or no message at all asks
  // for nothing.
  if (message_ == nullptr && type_ != SERVER_HELLO_DONE) return TLS_NEXT_NONE;
  if (state == nullptr) {
    RaiseError(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return TLS_NEXT_STOP;
  }
  switch (type_) {
    case SERVER_HELLO:
      return TlsProcessServerHello(static_cast<ServerHello&>(*message_), *state, facts, now_seconds);
    case CERTIFICATE:
      return TlsProcessCertificate(static_cast<CertificateMessage&>(*message_), *state);
    case SERVER_KEY_EXCHANGE:
      return TlsProcessServerKeyExchange(*key_exchange_, *state);
    case CERTIFICATE_REQUEST:
      return TlsProcessCertificateRequest(static_cast<CertificateRequest&>(*message_), *state);
    case SERVER_HELLO_DONE:
      return TlsProcessServerHelloDone(*state);
    case FINISHED:
      return TlsProcessFinished(static_cast<Finished&>(*message_), *state);
    case CERTIFICATE_STATUS:
      // The status message works on the connection's context rather than on the state, so
      // SetMessageContext has to come first.
      return message_->Process(context_);
    // Types that a client sends but does not act on, such as a client hello or certificate verify,
    // end here without effect.
    default:
      return TLS_NEXT_NONE;
  }
}
