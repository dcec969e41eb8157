// What the client link's handshake driver needs of the handshake message
// holder, and the tables by which it reacts to records and alerts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/security/tls/tls_protocol_states.h"

class TlsConnectionState;

// Reads and writes one handshake message at a time over the bound
// connection state; its errors reach the link it is attached to.
class TlsHandshakeMessages : public ErrorStatus {
 public:
  static constexpr uint32_t NO_MESSAGE = 255;

  ~TlsHandshakeMessages() override = default;
  // No message (type 255).
  virtual void ForgetMessage() = 0;
  virtual void Bind(TlsConnectionState* state) = 0;
  // What the next ClientHello offers (versions, extensions, whether it is a
  // fallback and so carries the fallback suite).
  virtual void Offer(const TlsHelloOffer& offer) = 0;
  // STATUS_OK once a whole message is in, STATUS_NEED_DATA when the bytes
  // ran out first, else the failure (raised here).
  virtual Status Read(RecordSource& source) = 0;
  virtual uint32_t Type() const = 0;
  // The received message as it came, header included (the hashes take it).
  virtual const ByteArray& Received() const = 0;
  // The received message acting on the bound state: the next key-exchange
  // step.
  virtual int Process(const TlsProtocolFacts& facts) = 0;
  // The message of the type built over the bound state, in its wire form.
  virtual Status Prepare(uint32_t type, ByteArrayRecord& out) = 0;
};

// Makes the holder each client link uses; none installed: no link can be
// made.
using TlsHandshakeMaker = Own<TlsHandshakeMessages> (*)();
void SetTlsHandshakeMaker(TlsHandshakeMaker maker) noexcept;
TlsHandshakeMaker CurrentTlsHandshakeMaker() noexcept;

// Record dispatch: the action for a content type in a link state.
inline constexpr int TLS_DISPATCH_IGNORE = 0;
inline constexpr int TLS_DISPATCH_ALERT = 1;
inline constexpr int TLS_DISPATCH_HANDSHAKE = 2;
inline constexpr int TLS_DISPATCH_CHANGE_CIPHER = 3;
inline constexpr int TLS_DISPATCH_DATA = 4;
inline constexpr int TLS_DISPATCH_OLD_DATA = 5;
inline constexpr int TLS_DISPATCH_HANDSHAKE_HELD = 6;
inline constexpr int TLS_DISPATCH_UNEXPECTED = 14;

struct TlsDispatchRow {
  int state;  // 11 any state, 12 the last row
  uint32_t content_type;
  int action;
  int next_state;
};
const TlsDispatchRow& TlsDispatchFor(int state, uint32_t content_type);
// The link state after an alert of the description.
int TlsAlertNextState(int state, uint32_t description);
