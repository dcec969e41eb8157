// What a received handshake message does to the pending connection state.
// Answers are the client link's next steps.
#pragma once

#include <cstdint>

#include "core/security/tls/tls_protocol_states.h"

class ClientHello;
class ServerHello;
class TlsConnectionState;

inline constexpr int TLS_NEXT_NONE = 0;
inline constexpr int TLS_NEXT_STOP = 7;
inline constexpr int TLS_NEXT_RESUMED = 10;
inline constexpr int TLS_NEXT_RECONNECT = 15;

// The server's answer to the hello that was sent: the server's memory moves
// by the table (a reconnect ends here), then the version, extensions,
// suite, compression and session are checked and the session is resumed or
// made and its suite set up. Every refusal is raised on the state with
// step 7. `facts` says what the link knows; its versions are filled in
// from the hello and the state.
int TlsProcessServerHello(ServerHello& hello, ClientHello& sent, TlsConnectionState& state,
                          TlsProtocolFacts facts, uint32_t now_seconds);

class CertificateMessage;
class CertificateRequest;
class ClientKeyExchange;
class Finished;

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
