// What a received handshake message does to the pending connection state.
// Answers are the client link's next steps.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/security/tls/tls_messages.h"
#include "core/security/tls/tls_protocol_states.h"

class ServerKeyExchange;
class SignedHashes;
class TlsConnectionState;
class TlsMessageContext;

inline constexpr int TLS_NEXT_NONE = 0;
inline constexpr int TLS_NEXT_STOP = 7;
inline constexpr int TLS_NEXT_RESUMED = 10;
inline constexpr int TLS_NEXT_RECONNECT = 15;

// The server's answer to the hello that was sent: the server's memory moves
// by the table (a reconnect ends here), then the version, extensions,
// suite, compression (against the state's offered lists) and session are
// checked and the session is resumed or made and its suite set up. Every
// refusal is raised on the state with step 7. `facts` says what the link
// knows; its versions are filled in from the hello and the state.
int TlsProcessServerHello(ServerHello& hello, TlsConnectionState& state, TlsProtocolFacts facts,
                          uint32_t now_seconds);

// The server's certificates go to the session; unless a status answer is
// held or expected (the chain is checked when it comes) the chain is
// checked now and its answer is the step.
int TlsProcessCertificate(CertificateMessage& message, TlsConnectionState& state);
// Refused with (2, 40) in an anonymous suite; else the key exchange's step.
int TlsProcessCertificateRequest(CertificateRequest& request, TlsConnectionState& state);
// The server's flight is over: step 11.
inline constexpr int TLS_NEXT_SERVER_DONE = 11;
int TlsProcessServerHelloDone(TlsConnectionState& state);
// The client's verify data.
void TlsPrepareFinished(Finished& message, TlsConnectionState& state);
// The server's verify data must be the expected one, compared in constant
// time; else (2, 40).
int TlsProcessFinished(Finished& message, TlsConnectionState& state);
// The key exchange's keys, with their length from 3.1 on.
void TlsPrepareClientKeyExchange(ClientKeyExchange& message, TlsConnectionState& state);

// The hello the link asks for: the state's offered version, a fresh random
// (kept in the state), its suites with a cached session's suite moved to
// the front of both lists, TLS_EMPTY_RENEGOTIATION_INFO_SCSV always and
// TLS_FALLBACK_SCSV in a fallback hello, its compression methods, the
// session's id, and with the offer's extensions server_name (host names
// only) and status_request prepared through the context.
inline constexpr uint16_t TLS_EMPTY_RENEGOTIATION_INFO_SCSV = 0x00FF;
inline constexpr uint16_t TLS_FALLBACK_SCSV = 0x5600;
void TlsPrepareClientHello(ClientHello& hello, TlsConnectionState& state, const TlsHelloOffer& offer,
                           TlsMessageContext* context);
// The client has no certificate to offer: an empty list.
void TlsPrepareCertificate(CertificateMessage& message, TlsConnectionState& state);
// The handshake hashes so far signed with the write state's key and digests
// in the state's signature kind.
void TlsPrepareCertificateVerify(SignedHashes& message, TlsConnectionState& state);
// Refused with (2, 10) when the suite's exchange takes none; else the
// parameters' signature is checked over both randoms with the read state's
// key and digests, and the exchange takes them (short primes (2, 327),
// values out of range (2, 47)) and answers the step.
int TlsProcessServerKeyExchange(ServerKeyExchange& message, TlsConnectionState& state);

// Reads and writes one handshake message at a time over the bound
// connection state: the type picks the message object, which is prepared
// from the state before it is sent or acts on it once received. Errors of
// the messages reach the bound state.
class TlsHandshake final : public HandshakeMessage {
 public:
  // No message; the SSL 2.0 hello, which is never made.
  static constexpr int TYPE_NONE = 255;
  static constexpr int TYPE_SSL2_CLIENT_HELLO = 257;

  TlsHandshake();
  ~TlsHandshake() override;

  // The type's message object (none for 0, 14 and 255), kept when it is
  // already the current one. -2 with (511, 336) when none can be made; a
  // type no client reads (2, 10).
  int SelectType(int type);
  void Bind(TlsConnectionState* state);
  // SelectType (a failure raised), then the message's prepare; answers it.
  TlsStruct* Prepare(int type, TlsConnectionState* state);
  // The received message acts on the state: the client's next step.
  int Process(TlsConnectionState* state, const TlsProtocolFacts& facts, uint32_t now_seconds);
  using HandshakeMessage::Process;

  // What the link knows before a hello: the offer for the server's state,
  // and the connection's side the status extension and messages need.
  void SetHelloOffer(const TlsHelloOffer& offer) { offer_ = offer; }
  void SetMessageContext(TlsMessageContext* context) { context_ = context; }

  int CurrentType() const { return type_; }
  TlsStruct* Message() const { return message_.get(); }
  ServerKeyExchange* KeyExchangeMessage() const { return key_exchange_; }

 protected:
  Status SelectBody(uint8_t type) override;

 private:
  Own<TlsStruct> MakeMessage(int type);

  int type_ = TYPE_NONE;
  Own<TlsStruct> message_;
  ServerKeyExchange* key_exchange_ = nullptr;
  EmptyBody empty_;
  TlsConnectionState* state_ = nullptr;
  TlsHelloOffer offer_;
  TlsMessageContext* context_ = nullptr;
};
