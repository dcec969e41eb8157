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
