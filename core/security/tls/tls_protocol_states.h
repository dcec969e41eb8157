// What the client offers a server next, and how that memory moves with what
// the server did: one table of (state, event, condition) rows read by the
// link and by the ServerHello handler.
#pragma once

#include <cstdint>

class TlsServerInfo;

enum class TlsProtocolEvent : uint8_t {
  SERVER_HELLO,
  HANDSHAKE_COMPLETED,
  FATAL_ALERT,
  HANDSHAKE_FAILURE,
  CONNECTION_LOST,
  LOST_AFTER_CERTIFICATE_REQUEST,
};

// What the link knows when an event comes. Versions are major << 8 | minor.
struct TlsProtocolFacts {
  bool ssl3 = false;
  bool tls10 = true;
  bool tls11 = true;
  // The host is a name the server-name extension takes (ClientHello::NamesServer).
  bool dns_host = true;
  bool ssl_only = false;
  bool may_fall_back = false;
  bool link_failed = false;
  // Link state 3 (no ServerHello yet) or 4 (rest of the server's flight).
  bool waiting_server_hello = false;
  bool reading_first_flight = false;
  bool connection_closed = true;
  bool key_exchange_asked_reconnect = false;
  bool repeat_allowed = false;
  uint16_t server_version = 0;
  uint16_t negotiated_version = 0;
  uint16_t offered_version = 0;
  uint32_t description = 0;
};

struct TlsProtocolStep {
  // False: no row applies and the memory stays as it is.
  bool matched = false;
  int32_t state = 0;
  bool reconnect = false;
  // A description of level 2 to fail with, 0 for none.
  uint32_t failure = 0;
  bool set_ssl_only = false;
  bool set_answered_tls = false;
  bool set_no_certificate_quirk = false;
  // Only a completed handshake is worth remembering past this run.
  bool remember = false;
};

TlsProtocolStep TlsProtocolTransition(int32_t state, TlsProtocolEvent event, const TlsProtocolFacts& facts);

inline constexpr uint32_t ALERT_PROTOCOL_VERSION = 70;

// A server version is taken only at or below the offered one and switched on.
bool TlsServerVersionAcceptable(uint16_t version, const TlsProtocolFacts& facts);

// Puts a matched step into the server's memory: the state, its flags, and
// the expiry (now plus 28 days when remembered, else none, so that what a
// lost connection or an alert taught is never saved).
void TlsApplyProtocolStep(TlsServerInfo& info, const TlsProtocolStep& step, uint32_t now_seconds);

inline constexpr uint32_t TLS_PROTOCOL_MEMORY_SECONDS = 2419200;

struct TlsHelloOffer {
  // 0: no version can be offered.
  uint16_t hello_version = 0;
  uint16_t record_version = 0;
  bool extensions = false;
  // The hello offers less than the best enabled version.
  bool fallback = false;
};

// Normalises the stored state for the enabled versions (storing it; an
// only-SSL 3.0 mark without SSL 3.0 is cleared) and answers the versions to
// offer. A session version other than 0 is offered in place of the state's.
TlsHelloOffer TlsOfferFor(TlsServerInfo& info, bool ssl3, bool tls10, bool tls11, uint16_t session_version = 0);
