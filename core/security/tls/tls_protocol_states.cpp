/*
 * Decides which SSL/TLS versions to offer a server and moves that choice on as connections succeed
 * or fail. TlsOfferFor turns the stored state into a hello offer, TlsProtocolTransition looks up
 * what an event does to the state, and TlsApplyProtocolStep writes the result into the
 * TlsServerInfo that the next offer reads. The transition itself stores nothing, so its reconnect
 * and failure answers reach the caller only through the returned step. ROWS, OFFERS, Offerable and
 * Normalised share one numbering of states and must be changed together.
 */
#include "core/security/tls/tls_protocol_states.h"

#include "core/base/records/error_status.h"
#include "core/security/tls/tls_server_info.h"

namespace {

constexpr uint16_t SSL30 = 0x0300;
constexpr uint16_t TLS10 = 0x0301;
constexpr uint16_t TLS11 = 0x0302;
constexpr uint32_t ALERT_INAPPROPRIATE_FALLBACK = 86;
constexpr uint32_t ALERT_WEAK_GROUP = 327;
constexpr uint32_t ALERT_NO_SSL3_ANSWER = 552;
constexpr uint32_t DESC_CERTIFICATE_REVOKED = 44;
constexpr uint32_t DESC_OCSP_UNVERIFIED = 1322;

enum Condition : uint8_t {
  ALWAYS,
  SERVER_BELOW_TLS,
  DNS_HOST,
  TLS10_ON,
  TLS10_OFF_SERVER_TLS11,
  TLS11_ON,
  NEGOTIATED_BELOW_TLS,
  NEGOTIATED_BELOW_TLS11,
  NEGOTIATED_AT_MOST_SSL3,
  WAITING_HELLO,
  WEAK_GROUP,
  REPEAT_ALLOWED,
  // protocol_version to a hello below the best enabled version.
  VERSION_REFUSED_BELOW_BEST,
};

// IF_ASKED reconnects only when the facts say the key exchange asked for it.
enum Reconnect : uint8_t { NO, YES, IF_ASKED };

// Lies outside the state numbers, so it cannot be mistaken for a target state.
constexpr int8_t KEEP = -1;
constexpr uint16_t ANY = 0xFFFF;
// Turns a state number into its bit in a row's mask: S(1) | S(2) is 0x0006.
constexpr uint16_t S(int a) { return static_cast<uint16_t>(1u << a); }

// One rule of the table: it applies when the event is equal, the current state's bit is in states,
// and both conditions hold. As the first match wins, a row with narrow conditions must stand above
// the general row for the same event and state, or it would never be reached.
struct Row {
  TlsProtocolEvent event;
  uint16_t states;
  Condition first;
  Condition second;
  int8_t to;
  Reconnect reconnect;
  uint16_t failure;
  uint8_t flags;
};

constexpr uint8_t SSL_ONLY = 1;
constexpr uint8_t ANSWERED = 2;
constexpr uint8_t QUIRK = 4;

using E = TlsProtocolEvent;
// The mask is 0xFF81: state 0, states 7 to 14, and bit 15, which also stands for state numbers out
// of range.
constexpr uint16_t OTHER_THAN_PROBES = static_cast<uint16_t>(ANY & ~(S(1) | S(2) | S(3) | S(4) | S(5) | S(6)));

// First matching row wins.
constexpr Row ROWS[] = {
    {E::SERVER_HELLO, S(1) | S(2), SERVER_BELOW_TLS, ALWAYS, 9, YES, 0, 0},
    {E::SERVER_HELLO, S(1), DNS_HOST, ALWAYS, 3, YES, 0, ANSWERED},
    {E::SERVER_HELLO, S(2), DNS_HOST, TLS10_OFF_SERVER_TLS11, 4, YES, 0, ANSWERED},
    {E::SERVER_HELLO, S(2), DNS_HOST, ALWAYS, KEEP, NO, 0, ANSWERED},
    {E::SERVER_HELLO, S(1), TLS11_ON, ALWAYS, 2, YES, 0, ANSWERED},
    {E::SERVER_HELLO, S(2), TLS11_ON, ALWAYS, 2, NO, 0, ANSWERED},
    {E::SERVER_HELLO, S(1) | S(2), ALWAYS, ALWAYS, 9, NO, 0, ANSWERED},
    {E::SERVER_HELLO, S(3), SERVER_BELOW_TLS, ALWAYS, 9, YES, 0, 0},
    {E::SERVER_HELLO, S(4), SERVER_BELOW_TLS, ALWAYS, 11, YES, 0, 0},

    {E::HANDSHAKE_COMPLETED, S(1), ALWAYS, ALWAYS, 9, IF_ASKED, 0, 0},
    {E::HANDSHAKE_COMPLETED, S(2), NEGOTIATED_BELOW_TLS11, ALWAYS, 9, IF_ASKED, 0, 0},
    {E::HANDSHAKE_COMPLETED, S(2), ALWAYS, ALWAYS, 10, IF_ASKED, 0, 0},
    {E::HANDSHAKE_COMPLETED, S(3), TLS11_ON, ALWAYS, 4, YES, 0, 0},
    {E::HANDSHAKE_COMPLETED, S(3), ALWAYS, ALWAYS, 11, NO, 0, 0},
    {E::HANDSHAKE_COMPLETED, S(4), NEGOTIATED_BELOW_TLS11, ALWAYS, 11, IF_ASKED, 0, 0},
    {E::HANDSHAKE_COMPLETED, S(4), ALWAYS, ALWAYS, 12, IF_ASKED, 0, 0},

    // A server that speaks only a later version is offered it, once: the
    // probe states move up and never come back to these rows.
    {E::FATAL_ALERT, S(1), VERSION_REFUSED_BELOW_BEST, ALWAYS, 2, YES, 0, 0},
    {E::FATAL_ALERT, S(3), VERSION_REFUSED_BELOW_BEST, ALWAYS, 4, YES, 0, 0},
    {E::FATAL_ALERT, S(1), NEGOTIATED_BELOW_TLS, ALWAYS, 8, YES, 0, SSL_ONLY},
    {E::FATAL_ALERT, S(1), ALWAYS, ALWAYS, 9, NO, 0, 0},
    {E::FATAL_ALERT, S(2), TLS10_ON, ALWAYS, 9, YES, 0, 0},
    {E::FATAL_ALERT, S(2), ALWAYS, ALWAYS, 10, NO, 0, 0},
    {E::FATAL_ALERT, S(3), ALWAYS, ALWAYS, 9, YES, 0, 0},
    {E::FATAL_ALERT, S(4), TLS10_ON, ALWAYS, 11, YES, 0, 0},
    {E::FATAL_ALERT, S(4), ALWAYS, ALWAYS, 10, YES, 0, 0},
    {E::FATAL_ALERT, S(5), ALWAYS, ALWAYS, 8, YES, 0, SSL_ONLY},
    {E::FATAL_ALERT, S(6), ALWAYS, ALWAYS, 8, NO, 0, 0},
    {E::FATAL_ALERT, OTHER_THAN_PROBES, NEGOTIATED_AT_MOST_SSL3, ALWAYS, KEEP, YES, 0, 0},

    {E::HANDSHAKE_FAILURE, ANY, NEGOTIATED_BELOW_TLS, ALWAYS, 8, YES, 0, SSL_ONLY},
    {E::HANDSHAKE_FAILURE, ANY, WEAK_GROUP, ALWAYS, KEEP, NO, 0, 0},
    {E::HANDSHAKE_FAILURE, S(2), TLS10_ON, ALWAYS, 9, YES, 0, 0},
    {E::HANDSHAKE_FAILURE, S(2), ALWAYS, ALWAYS, 10, NO, 0, 0},
    {E::HANDSHAKE_FAILURE, S(3), ALWAYS, ALWAYS, 9, YES, 0, 0},
    {E::HANDSHAKE_FAILURE, S(4), TLS10_ON, ALWAYS, 11, YES, 0, 0},
    {E::HANDSHAKE_FAILURE, S(4), ALWAYS, ALWAYS, 10, YES, 0, 0},

    {E::CONNECTION_LOST, ANY, NEGOTIATED_BELOW_TLS, ALWAYS, 8, YES, 0, SSL_ONLY},
    {E::CONNECTION_LOST, S(1), WAITING_HELLO, ALWAYS, 5, YES, 0, 0},
    {E::CONNECTION_LOST, S(1), ALWAYS, ALWAYS, 9, NO, ALERT_HANDSHAKE_FAILURE, 0},
    {E::CONNECTION_LOST, S(2), ALWAYS, ALWAYS, 9, YES, 0, 0},
    {E::CONNECTION_LOST, S(3), TLS11_ON, ALWAYS, 2, YES, 0, 0},
    {E::CONNECTION_LOST, S(3), ALWAYS, ALWAYS, 9, YES, 0, 0},
    {E::CONNECTION_LOST, S(4), TLS10_ON, ALWAYS, 11, YES, 0, 0},
    {E::CONNECTION_LOST, S(4), ALWAYS, ALWAYS, 10, YES, 0, 0},
    {E::CONNECTION_LOST, S(5), WAITING_HELLO, ALWAYS, 6, YES, 0, 0},
    {E::CONNECTION_LOST, S(5), ALWAYS, ALWAYS, 8, YES, 0, 0},
    {E::CONNECTION_LOST, S(6), WAITING_HELLO, ALWAYS, KEEP, NO, ALERT_NO_SSL3_ANSWER, 0},
    {E::CONNECTION_LOST, S(6), ALWAYS, ALWAYS, 8, YES, 0, 0},
    {E::CONNECTION_LOST, ANY, ALWAYS, ALWAYS, KEEP, NO, ALERT_HANDSHAKE_FAILURE, 0},
    {E::LOST_AFTER_CERTIFICATE_REQUEST, ANY, REPEAT_ALLOWED, ALWAYS, KEEP, YES, 0, QUIRK},
    {E::LOST_AFTER_CERTIFICATE_REQUEST, ANY, ALWAYS, ALWAYS, KEEP, NO, ALERT_HANDSHAKE_FAILURE, 0},
};

uint16_t BestEnabled(const TlsProtocolFacts& f) { return f.tls11 ? TLS11 : f.tls10 ? TLS10 : f.ssl3 ? SSL30 : 0; }

// The one case that moves a server up instead of down. With TLS 1.1 enabled and 0x0301 offered,
// alert 70 gives true because 0x0301 is below 0x0302; had 0x0302 been offered, nothing better
// would be left to try. An offered version of 0 means there is nothing to compare.
bool VersionRefusedBelowBest(const TlsProtocolFacts& f) {
  return f.description == ALERT_PROTOCOL_VERSION && !f.link_failed && f.offered_version != 0 &&
         f.offered_version < BestEnabled(f);
}

bool Holds(Condition condition, const TlsProtocolFacts& f) {
  switch (condition) {
    case ALWAYS: return true;
    // Versions compare as plain numbers, so a server or negotiated version still at its default 0
    // counts as below TLS in these tests.
    case SERVER_BELOW_TLS: return f.server_version < TLS10;
    case DNS_HOST: return f.dns_host;
    case TLS10_ON: return f.tls10;
    case TLS10_OFF_SERVER_TLS11: return !f.tls10 && f.server_version >= TLS11;
    case TLS11_ON: return f.tls11;
    case NEGOTIATED_BELOW_TLS: return f.negotiated_version < TLS10;
    case NEGOTIATED_BELOW_TLS11: return f.negotiated_version < TLS11;
    case NEGOTIATED_AT_MOST_SSL3: return f.negotiated_version <= SSL30;
    case WAITING_HELLO: return f.waiting_server_hello;
    case WEAK_GROUP: return f.description == ALERT_WEAK_GROUP;
    case REPEAT_ALLOWED: return f.repeat_allowed;
    case VERSION_REFUSED_BELOW_BEST: return VersionRefusedBelowBest(f);
  }
  return false;
}

// Whether the event may move the memory at all.
bool Admits(TlsProtocolEvent event, const TlsProtocolFacts& f) {
  switch (event) {
    case E::SERVER_HELLO:
    case E::HANDSHAKE_COMPLETED:
      return true;
    // With SSL 3.0 off this is false for every alert, and only the upward rows can still apply.
    case E::FATAL_ALERT:
      // A server that says our fallback was wrong is never fallen back from.
      return f.offered_version > SSL30 && f.ssl3 && !f.link_failed &&
             f.description != ALERT_INAPPROPRIATE_FALLBACK;
    case E::HANDSHAKE_FAILURE:
      // A wrong answer from a server is refused, never fallen back from:
      // whoever made it would choose our version.
      if (f.description == ALERT_PROTOCOL_VERSION || f.description == ALERT_DECODE_ERROR) return false;
      // Nor is our verdict on a stapled status: a retry without the
      // extension would drop the answer that refused the certificate.
      if (f.description == DESC_CERTIFICATE_REVOKED || f.description == DESC_OCSP_UNVERIFIED) return false;
      // A weak group is let through even outside the first flight; its own row keeps the state,
      // unless the negotiated version is below TLS, whose row comes first.
      return (f.reading_first_flight || f.description == ALERT_WEAK_GROUP) && f.may_fall_back && !f.ssl_only &&
             f.offered_version > SSL30;
    case E::CONNECTION_LOST:
      // Each of these must hold: a loss later in the connection, or one with SSL 3.0 switched off,
      // says nothing about versions and leaves the state alone.
      return f.reading_first_flight && f.may_fall_back && !f.ssl_only && f.ssl3 && f.connection_closed;
    case E::LOST_AFTER_CERTIFICATE_REQUEST:
      return f.reading_first_flight && f.negotiated_version > SSL30;
  }
  return false;
}

// Whether what a state offers is switched on.
bool Offerable(int32_t state, const TlsProtocolFacts& f) {
  // State 5 sends a TLS 1.0 hello in an SSL 3.0 record and therefore needs both versions. Numbers
  // without a case, such as 7, are left for Normalised to replace.
  switch (state) {
    case 1: case 3: case 9: case 11: return f.tls10;
    case 2: case 4: case 10: case 12: return f.tls11;
    case 5: return f.tls10 && f.ssl3;
    case 6: case 8: return f.ssl3;
    default: return true;
  }
}

}  // namespace

bool TlsServerVersionAcceptable(uint16_t version, const TlsProtocolFacts& facts) {
  // The offer is the upper bound even for an enabled version: a 0x0302 answer to a 0x0301 hello is
  // refused. Numbers that are not one of the three known versions are refused below.
  if (version > facts.offered_version) return false;
  switch (version) {
    case SSL30: return facts.ssl3;
    case TLS10: return facts.tls10;
    case TLS11: return facts.tls11;
    default: return false;
  }
}

TlsProtocolStep TlsProtocolTransition(int32_t state, TlsProtocolEvent event, const TlsProtocolFacts& facts) {
  TlsProtocolStep step;
  // Going up needs none of the conditions of falling back.
  const bool admitted = Admits(event, facts);
  // Example: in state 1 with SSL 3.0 off, TLS 1.1 on and 0x0301 offered, alert 70 is not admitted
  // as a fallback but is a step up, so the result is state 2 with a reconnect, and OFFERS then
  // gives a 0x0302 hello.
  const bool up = event == E::FATAL_ALERT && VersionRefusedBelowBest(facts);
  if (!admitted && !up) return step;
  // A number outside 0 to 15 shares bit 15, which keeps the shift in range and lets only the broad
  // masks match.
  const uint16_t bit = state >= 0 && state < 16 ? S(state) : S(15);
  for (const Row& row : ROWS) {
    if (row.event != event || (row.states & bit) == 0) continue;
    // When only the step up was allowed, the falling-back rows for the same alert must stay out of
    // reach.
    if (!admitted && row.first != VERSION_REFUSED_BELOW_BEST) continue;
    if (!Holds(row.first, facts) || !Holds(row.second, facts)) continue;
    step.matched = true;
    step.state = row.to == KEEP ? state : row.to;
    step.reconnect = row.reconnect == YES || (row.reconnect == IF_ASKED && facts.key_exchange_asked_reconnect);
    step.failure = row.failure;
    step.set_ssl_only = (row.flags & SSL_ONLY) != 0;
    step.set_answered_tls = (row.flags & ANSWERED) != 0;
    step.set_no_certificate_quirk = (row.flags & QUIRK) != 0;
    step.remember = event == E::HANDSHAKE_COMPLETED;
    break;
  }
  // Falling back only ever goes to a version that is switched on.
  if (step.matched && step.state != state && !Offerable(step.state, facts)) {
    // The whole step is dropped, its flags and reconnect included. A lost connection still has to
    // end in an error: in state 2 with TLS 1.0 off, the row leads to state 9, which cannot be
    // offered, so the state stays 2 and the handshake failure is reported. Other events answer as
    // if no row had matched.
    if (event != E::CONNECTION_LOST) return TlsProtocolStep{};
    step = TlsProtocolStep{};
    step.matched = true;
    step.state = state;
    step.failure = ALERT_HANDSHAKE_FAILURE;
  }
  return step;
}

void TlsApplyProtocolStep(TlsServerInfo& info, const TlsProtocolStep& step, uint32_t now_seconds) {
  if (!step.matched) return;
  if (step.set_ssl_only) info.ssl_only = 1;
  if (step.set_answered_tls) info.answered_tls = 1;
  if (step.set_no_certificate_quirk) info.quirk_no_certificate_alert = 1;
  // A completed handshake renews the expiry even when the state is unchanged. Any other step
  // clears it only if the state moves, so the comparison has to come before protocol_state is
  // overwritten below.
  if (step.remember) {
    info.state_expiry = now_seconds + TLS_PROTOCOL_MEMORY_SECONDS;
  } else if (step.state != info.protocol_state) {
    info.state_expiry = 0;
  }
  info.protocol_state = step.state;
}

namespace {

// What one state sends: the version in the hello, the version on the record around it, and whether
// extensions go along.
struct Offer {
  uint16_t hello;
  uint16_t record;
  bool extensions;
};

// By protocol state 0..12; 0 and 7 are normalised away before use.
constexpr Offer OFFERS[13] = {
    {TLS10, TLS10, false}, {TLS10, TLS10, false}, {TLS11, TLS10, false}, {TLS10, TLS10, true},
    {TLS11, TLS10, true},  {TLS10, SSL30, false}, {SSL30, SSL30, false}, {TLS10, TLS10, false},
    {SSL30, SSL30, false}, {TLS10, TLS10, false}, {TLS11, TLS11, false}, {TLS10, TLS10, true},
    {TLS11, TLS11, true},
};

int32_t Normalised(int32_t state, bool ssl3, bool tls10, bool tls11) {
  // Unset, unused and out-of-range numbers restart at the first probe, which is state 2 when TLS
  // 1.1 is the only TLS version on. The result is always 1 to 12, so it can index OFFERS.
  if (state <= 0 || state == 7 || state > 12) return !tls10 && tls11 ? 2 : 1;
  if (!tls11) {
    if (state == 2 || state == 10) return 9;
    if (state == 4 || state == 12) return 11;
  }
  // The same steps up when TLS 1.0 is off, so that no switched-off version
  // is offered.
  if (!tls10 && tls11) {
    // Adding one gives the TLS 1.1 counterpart: 1 to 2, 3 to 4, 9 to 10 and 11 to 12. State 5 has
    // no such neighbour and goes back to the probe.
    if (state == 1 || state == 9 || state == 5) return state == 5 ? 2 : state + 1;
    if (state == 3 || state == 11) return state + 1;
  }
  if (!ssl3 && (state == 5 || state == 6 || state == 8)) return tls10 || !tls11 ? 1 : 2;
  return state;
}

}  // namespace

TlsHelloOffer TlsOfferFor(TlsServerInfo& info, bool ssl3, bool tls10, bool tls11, uint16_t session_version) {
  TlsHelloOffer offer;
  // Has to come before the ssl_only test below, or a stale mark would leave no version to offer
  // although TLS is enabled.
  if (!ssl3) info.ssl_only = 0;
  info.protocol_state = Normalised(info.protocol_state, ssl3, tls10, tls11);
  const Offer& row = OFFERS[info.protocol_state];
  offer.hello_version = row.hello;
  offer.record_version = row.record;
  offer.extensions = row.extensions;
  // Overrides the state's row. With SSL 3.0 also off, the hello version becomes 0 and stays 0
  // through the lines below.
  if ((!tls10 && !tls11) || info.ssl_only) {
    // No SSL 2.0 hello is ever made.
    offer.hello_version = ssl3 ? SSL30 : 0;
    offer.record_version = offer.hello_version;
    offer.extensions = false;
  }
  if (session_version != 0 && offer.hello_version != 0) offer.hello_version = session_version;
  // A session version can pull the hello below the row's record version: resuming 0x0300 in state
  // 1 lowers the record from 0x0301 to 0x0300.
  if (offer.record_version > offer.hello_version) offer.record_version = offer.hello_version;
  const uint16_t best = tls11 ? TLS11 : tls10 ? TLS10 : ssl3 ? SSL30 : 0;
  // A probe is a first contact, not a retry after a failure: a server
  // that could do better would refuse it as a fallback.
  const bool probe = info.protocol_state >= 1 && info.protocol_state <= 4 && !info.ssl_only;
  // With TLS 1.1 enabled, states 1 and 9 both send a 0x0301 hello, but only state 9 is marked as a
  // fallback.
  offer.fallback = !probe && offer.hello_version != 0 && offer.hello_version < best;
  return offer;
}
