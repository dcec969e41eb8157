/*
 * Exercises the memory that decides, for one server, which protocol version and hello form to try
 * next. The table tests hand TlsProtocolTransition a state number, an event and a set of facts,
 * and compare the step that comes back, with no connection involved. The memory tests pass such
 * steps to TlsApplyProtocolStep, which writes them into a TlsServerInfo, and ask TlsOfferFor which
 * hello a stored state leads to. The state number ties the three together: the offer is made from
 * it, an event moves it, and the step carries the new one back.
 */
#include "core/security/tls/tls_protocol_states.h"

#include <gtest/gtest.h>

#include "core/security/tls/tls_server_info.h"
#include "core/url/model/url_host.h"

namespace {

using E = TlsProtocolEvent;

// Facts under which every event may move the memory: a DNS host, all
// versions on, a fallback allowed, the server's first flight being read.
TlsProtocolFacts Open() {
  // The fields not set here, among them tls10, tls11, dns_host and connection_closed, keep the
  // defaults of the struct. The rows rely on those being true, because they switch them off one by
  // one; a changed default would alter the meaning of many rows at once. The versions are wire
  // numbers: 0x0300 is SSL 3.0, 0x0301 TLS 1.0 and 0x0302 TLS 1.1, so by default the client
  // offered 1.1 and the server chose 1.0.
  TlsProtocolFacts f;
  f.ssl3 = true;
  f.may_fall_back = true;
  f.reading_first_flight = true;
  f.server_version = 0x0301;
  f.negotiated_version = 0x0301;
  f.offered_version = 0x0302;
  return f;
}

// One row of the transition table: the inputs first, then the expected step. When matched is false
// the columns after it are not compared, so their zeros are only fillers.
struct Case {
  const char* name;
  // What the numbers stand for can be read from the offer table in the last test. States 1 and 2
  // offer 1.0 and 1.1 without extensions, 3 and 4 the same with extensions, 5 sends a 1.0 hello in
  // SSL 3.0 records, and 8 offers SSL 3.0 alone. States 9 and 10 offer 1.0 and 1.1 without
  // extensions once settled, 11 and 12 with them.
  int32_t from;
  E event;
  TlsProtocolFacts facts;
  bool matched;
  int32_t to;
  bool reconnect;
  // Zero means that the step reports no failure; 40 is the handshake_failure alert of TLS.
  uint32_t failure;
  bool ssl_only;
};

// Applies the change to a fresh copy of Open(), so a row states only what differs and cannot
// affect the next one. Lambdas that change several fields join the assignments with commas, which
// keeps them a single expression.
template <class Change>
TlsProtocolFacts With(Change change) {
  TlsProtocolFacts f = Open();
  change(f);
  return f;
}

TEST(TlsProtocolStatesTest, EachEventMovesTheMemoryByItsRows) {
  // Take the first row: state 2 offered 1.1, the server answers with 0x0300, and the step must go
  // to state 9 on a new connection. With the unchanged facts the same state sees 0x0301 instead
  // and stays at 2 without reconnecting. Rows are independent, so their order does not matter, and
  // a new rule needs a row for the case where it applies as well as one for the nearest case where
  // it does not.
  const Case cases[] = {
      {"hello below TLS from a probe", 2, E::SERVER_HELLO, With([](auto& f) { f.server_version = 0x0300; }), true, 9,
       true, 0, false},
      {"TLS answer to a DNS host probes extensions", 1, E::SERVER_HELLO, Open(), true, 3, true, 0, false},
      {"an address never probes extensions", 1, E::SERVER_HELLO, With([](auto& f) { f.dns_host = false; }), true, 2,
       true, 0, false},
      {"an address already probing 1.1 stays", 2, E::SERVER_HELLO, With([](auto& f) { f.dns_host = false; }), true,
       2, false, 0, false},
      {"an address without 1.1 settles on 1.0", 1, E::SERVER_HELLO,
       With([](auto& f) { f.dns_host = false, f.tls11 = false; }), true, 9, false, 0, false},
      {"1.1 probe, 1.0 off, 1.1 answer", 2, E::SERVER_HELLO,
       With([](auto& f) { f.tls10 = false, f.server_version = 0x0302; }), true, 4, true, 0, false},
      {"1.1 probe to a DNS host stays", 2, E::SERVER_HELLO, Open(), true, 2, false, 0, false},
      {"extension probe answered in SSL 3.0", 4, E::SERVER_HELLO, With([](auto& f) { f.server_version = 0x0300; }),
       true, 11, true, 0, false},
      {"settled states ignore the hello", 9, E::SERVER_HELLO, Open(), false, 0, false, 0, false},

      {"completed 1.1 probe at 1.0", 2, E::HANDSHAKE_COMPLETED, Open(), true, 9, false, 0, false},
      {"completed 1.1 probe at 1.1", 2, E::HANDSHAKE_COMPLETED, With([](auto& f) { f.negotiated_version = 0x0302; }),
       true, 10, false, 0, false},
      {"completed extension probe tries 1.1", 3, E::HANDSHAKE_COMPLETED, Open(), true, 4, true, 0, false},
      {"completed extension probe without 1.1", 3, E::HANDSHAKE_COMPLETED,
       With([](auto& f) { f.tls11 = false; }), true, 11, false, 0, false},
      {"key exchange asks for a new connection", 4, E::HANDSHAKE_COMPLETED,
       With([](auto& f) { f.negotiated_version = 0x0302, f.key_exchange_asked_reconnect = true; }), true, 12, true,
       0, false},

      {"alert on a 1.0 probe answered in 3.0", 1, E::FATAL_ALERT, With([](auto& f) { f.negotiated_version = 0x0300; }),
       true, 8, true, 0, true},
      {"alert on a 1.1 probe falls to 1.0", 2, E::FATAL_ALERT, Open(), true, 9, true, 0, false},
      {"alert on a 1.1 probe without 1.0", 2, E::FATAL_ALERT, With([](auto& f) { f.tls10 = false; }), true, 10, false,
       0, false},
      {"alert in SSL 3.0 records", 5, E::FATAL_ALERT, Open(), true, 8, true, 0, true},
      // A server of a later version only: up once, whether SSL 3.0 is on or not.
      {"protocol_version to a 1.0 probe offers 1.1", 1, E::FATAL_ALERT,
       With([](auto& f) { f.description = 70, f.offered_version = 0x0301; }), true, 2, true, 0, false},
      {"the same with SSL 3.0 off", 1, E::FATAL_ALERT,
       With([](auto& f) { f.description = 70, f.offered_version = 0x0301, f.ssl3 = false; }), true, 2, true, 0, false},
      {"protocol_version to an extension probe", 3, E::FATAL_ALERT,
       With([](auto& f) { f.description = 70, f.offered_version = 0x0301, f.ssl3 = false; }), true, 4, true, 0, false},
      {"alert on a settled state at 3.0 retries", 9, E::FATAL_ALERT,
       With([](auto& f) { f.negotiated_version = 0x0300; }), true, 9, true, 0, false},

      {"failure in the first flight of a 1.1 probe", 2, E::HANDSHAKE_FAILURE, Open(), true, 9, true, 0, false},
      {"failure of an extension probe", 4, E::HANDSHAKE_FAILURE, With([](auto& f) { f.tls10 = false; }), true, 10,
       true, 0, false},
      {"a weak group only sends its alert", 2, E::HANDSHAKE_FAILURE,
       With([](auto& f) { f.description = 327, f.reading_first_flight = false; }), true, 2, false, 0, false},

      {"no ServerHello to a 1.0 probe", 1, E::CONNECTION_LOST, With([](auto& f) { f.waiting_server_hello = true; }),
       true, 5, true, 0, false},
      {"lost in the rest of a 1.0 flight", 1, E::CONNECTION_LOST, Open(), true, 9, false, 40, false},
      {"extension probe lost, 1.1 on", 3, E::CONNECTION_LOST, Open(), true, 2, true, 0, false},
      {"TLS hello in SSL 3.0 records lost", 5, E::CONNECTION_LOST, With([](auto& f) { f.waiting_server_hello = true; }),
       true, 6, true, 0, false},
      {"SSL 3.0 hello lost: nothing is left", 6, E::CONNECTION_LOST,
       With([](auto& f) { f.waiting_server_hello = true; }), true, 6, false, 552, false},
      {"a settled state lost", 10, E::CONNECTION_LOST, Open(), true, 10, false, 40, false},
      {"lost at 3.0", 2, E::CONNECTION_LOST, With([](auto& f) { f.negotiated_version = 0x0300; }), true, 8, true, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsProtocolStep step = TlsProtocolTransition(c.from, c.event, c.facts);
    // A wrong match ends the whole test here, because the other fields of the step would then say
    // nothing useful. The expectations below let the remaining rows run.
    ASSERT_EQ(step.matched, c.matched);
    if (!c.matched) continue;
    EXPECT_EQ(step.state, c.to);
    EXPECT_EQ(step.reconnect, c.reconnect);
    EXPECT_EQ(step.failure, c.failure);
    EXPECT_EQ(step.set_ssl_only, c.ssl_only);
    // No column exists for this field: it must be true exactly for completed handshakes, even when
    // the step also reconnects, as from state 3 to 4.
    EXPECT_EQ(step.remember, c.event == E::HANDSHAKE_COMPLETED);
  }
}

// Events whose conditions do not hold, and fallbacks to a version that is
// off, leave the memory alone (a lost connection then fails).
TEST(TlsProtocolStatesTest, FallbacksGoOnlyWhereTheyMay) {
  // Has no target state, because a refusal must leave the memory at the state it started from.
  struct Refusal {
    const char* name;
    int32_t from;
    E event;
    TlsProtocolFacts facts;
    uint32_t failure;
  };
  // Several rows are the counterpart of an accepted one above. A protocol_version alert (70) in
  // state 1 after offering 0x0301 moves to state 2 there; here the same alert with 1.1 off, after
  // a failed link, or in settled state 9 must lead to no new connection. When adding a fallback,
  // check that it does not catch one of these rows.
  const Refusal refusals[] = {
      {"inappropriate_fallback is final", 2, E::FATAL_ALERT, With([](auto& f) { f.description = 86; }), 0},
      {"alert after the link failed", 2, E::FATAL_ALERT, With([](auto& f) { f.link_failed = true; }), 0},
      {"alert when only SSL 3.0 was offered", 6, E::FATAL_ALERT, With([](auto& f) { f.offered_version = 0x0300; }),
       0},
      {"alert without SSL 3.0", 2, E::FATAL_ALERT, With([](auto& f) { f.ssl3 = false; }), 0},
      // A wrong answer is refused, never fallen back from.
      {"protocol_version raised for the answer", 2, E::HANDSHAKE_FAILURE, With([](auto& f) { f.description = 70; }),
       0},
      {"decode_error raised for an answer at 3.0", 1, E::HANDSHAKE_FAILURE,
       With([](auto& f) { f.description = 50, f.negotiated_version = 0x0300; }), 0},
      // Our refusal of a stapled status: a retry would go without it.
      {"certificate_revoked by a stapled answer", 2, E::HANDSHAKE_FAILURE, With([](auto& f) { f.description = 44; }),
       0},
      {"a stapled answer that does not verify", 4, E::HANDSHAKE_FAILURE,
       With([](auto& f) { f.description = 1322; }), 0},
      {"failure after the first flight", 2, E::HANDSHAKE_FAILURE,
       With([](auto& f) { f.reading_first_flight = false; }), 0},
      {"failure when already only SSL 3.0", 2, E::HANDSHAKE_FAILURE, With([](auto& f) { f.ssl_only = true; }), 0},
      {"failure at 3.0 with SSL 3.0 off", 2, E::HANDSHAKE_FAILURE,
       With([](auto& f) { f.ssl3 = false, f.negotiated_version = 0x0300; }), 0},
      {"lost with no fallback allowed", 1, E::CONNECTION_LOST, With([](auto& f) { f.may_fall_back = false; }), 0},
      {"lost while the connection is still open", 1, E::CONNECTION_LOST,
       With([](auto& f) { f.connection_closed = false; }), 0},
      {"lost without SSL 3.0", 1, E::CONNECTION_LOST, With([](auto& f) { f.ssl3 = false; }), 0},
      {"1.1 probe lost with 1.0 off", 2, E::CONNECTION_LOST, With([](auto& f) { f.tls10 = false; }), 40},
      {"protocol_version to the best version", 2, E::FATAL_ALERT,
       With([](auto& f) { f.description = 70, f.ssl3 = false; }), 0},
      {"protocol_version with 1.1 off", 1, E::FATAL_ALERT,
       With([](auto& f) { f.description = 70, f.offered_version = 0x0301, f.tls11 = false, f.ssl3 = false; }), 0},
      {"protocol_version after the link failed", 1, E::FATAL_ALERT,
       With([](auto& f) { f.description = 70, f.offered_version = 0x0301, f.link_failed = true; }), 0},
      {"protocol_version to a settled 1.0 state", 9, E::FATAL_ALERT,
       With([](auto& f) { f.description = 70, f.offered_version = 0x0301, f.ssl3 = false; }), 0},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    TlsProtocolStep step = TlsProtocolTransition(r.from, r.event, r.facts);
    EXPECT_FALSE(step.reconnect);
    // Compared whether or not a rule matched, so an unmatched step has to carry a failure of 0 to
    // satisfy the rows that expect 0.
    EXPECT_EQ(step.failure, r.failure);
    // A refusal may come back in two forms: no rule matched, or a rule matched and kept the state.
    // Both pass, so the table does not fix which one is used.
    if (step.matched) {
      EXPECT_EQ(step.state, r.from);
    }
  }
}

TEST(TlsProtocolStatesTest, CertificateRequestsAreRepeatedOnlyWhenAllowed) {
  // With repeat_allowed set, losing the connection after a certificate request leads to a new
  // connection and sets the no-certificate quirk. Without it the same loss ends in failure 40, and
  // at a negotiated 0x0300 the event matches no rule at all.
  TlsProtocolStep step =
      TlsProtocolTransition(9, E::LOST_AFTER_CERTIFICATE_REQUEST, With([](auto& f) { f.repeat_allowed = true; }));
  EXPECT_TRUE(step.reconnect);
  EXPECT_TRUE(step.set_no_certificate_quirk);
  step = TlsProtocolTransition(9, E::LOST_AFTER_CERTIFICATE_REQUEST, Open());
  EXPECT_FALSE(step.reconnect);
  EXPECT_EQ(step.failure, 40u);
  EXPECT_FALSE(TlsProtocolTransition(9, E::LOST_AFTER_CERTIFICATE_REQUEST,
                                     With([](auto& f) { f.negotiated_version = 0x0300; }))
                   .matched);
}

// Gives each test a fresh server entry for port 443, since steps and offers both write into it.
class TlsProtocolMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = new UrlHost;
    // The fixture's own reference, given back by Release in TearDown. The server entry is deleted
    // before that, so the host is still there while the entry is being destroyed.
    host_->AddRef();
    info_ = new TlsServerInfo(host_, 443);
  }
  void TearDown() override {
    delete info_;
    host_->Release();
  }
  UrlHost* host_ = nullptr;
  TlsServerInfo* info_ = nullptr;
};

// Only a completed handshake is saved: a loss that moved the memory also
// takes away an expiry an earlier completion gave.
TEST_F(TlsProtocolMemoryTest, OnlyACompletedHandshakeIsRemembered) {
  // The transition takes its state as an argument and does not read the entry, so the test sets
  // both to the same number before applying a step.
  info_->protocol_state = 2;
  TlsApplyProtocolStep(*info_, TlsProtocolTransition(2, E::HANDSHAKE_COMPLETED, Open()), 1000);
  EXPECT_EQ(info_->protocol_state, 9);
  // The last argument of TlsApplyProtocolStep is the current time, and the expiry counts from it:
  // applied at 1000, the entry lasts until 1000 plus the memory time.
  EXPECT_EQ(info_->state_expiry, 1000 + TLS_PROTOCOL_MEMORY_SECONDS);

  // State 9 has no rule for a ServerHello, so applying this unmatched step at 2000 must neither
  // extend nor clear the expiry set at 1000.
  TlsApplyProtocolStep(*info_, TlsProtocolTransition(9, E::SERVER_HELLO, Open()), 2000);
  EXPECT_EQ(info_->state_expiry, 1000 + TLS_PROTOCOL_MEMORY_SECONDS);

  info_->protocol_state = 1;
  TlsApplyProtocolStep(*info_,
                       TlsProtocolTransition(1, E::FATAL_ALERT, With([](auto& f) { f.negotiated_version = 0x0300; })),
                       3000);
  EXPECT_EQ(info_->protocol_state, 8);
  EXPECT_EQ(info_->ssl_only, 1);
  EXPECT_EQ(info_->state_expiry, 0u);

  // A ServerHello moves the state and records that the server answered in TLS, but gives no
  // expiry: the zero left by the alert above has to remain.
  info_->protocol_state = 1;
  TlsApplyProtocolStep(*info_, TlsProtocolTransition(1, E::SERVER_HELLO, Open()), 4000);
  EXPECT_EQ(info_->protocol_state, 3);
  EXPECT_EQ(info_->answered_tls, 1);
  EXPECT_EQ(info_->state_expiry, 0u);
}

TEST_F(TlsProtocolMemoryTest, TheOfferFollowsTheStateAndTheSwitches) {
  // Inputs are the stored state, the three version switches, the SSL-only mark and the version of
  // a session, 0 for none. The rest is the expected result, including the state that TlsOfferFor
  // writes back when the stored one does not fit the switches.
  struct Row {
    int32_t stored;
    bool ssl3, tls10, tls11;
    bool ssl_only;
    uint16_t session;
    int32_t normalised;
    uint16_t hello, record;
    bool extensions, fallback;
  };
  // State 7 with 1.0 off becomes 2, which offers 0x0302 in 0x0301 records; state 12 with 1.1 off
  // becomes 11 and keeps its extensions. Settled state 9 counts as a fallback while 1.1 is on, but
  // not once 1.1 is off, as 1.0 is then the best version. In the last row a 0x0301 session lowers
  // the offer of state 10 without changing the state. With every version off, both versions are 0.
  const Row rows[] = {
      // Probes of a first contact are no fallbacks, even below the best.
      {0, false, true, true, false, 0, 1, 0x0301, 0x0301, false, false},
      {3, false, true, true, false, 0, 3, 0x0301, 0x0301, true, false},
      {9, false, true, true, false, 0, 9, 0x0301, 0x0301, false, true},
      {7, false, false, true, false, 0, 2, 0x0302, 0x0301, false, false},
      {99, false, true, true, false, 0, 1, 0x0301, 0x0301, false, false},
      {12, false, true, false, false, 0, 11, 0x0301, 0x0301, true, false},
      {10, false, true, false, false, 0, 9, 0x0301, 0x0301, false, false},
      {12, false, true, true, false, 0, 12, 0x0302, 0x0302, true, false},
      {4, false, true, true, false, 0, 4, 0x0302, 0x0301, true, false},
      {5, true, true, true, false, 0, 5, 0x0301, 0x0300, false, true},
      {9, false, false, true, false, 0, 10, 0x0302, 0x0302, false, false},
      {8, false, true, true, true, 0, 1, 0x0301, 0x0301, false, false},
      {8, true, true, true, true, 0, 8, 0x0300, 0x0300, false, true},
      {9, true, false, false, false, 0, 9, 0x0300, 0x0300, false, false},
      {9, false, false, false, false, 0, 9, 0, 0, false, false},
      {10, false, true, true, false, 0x0301, 10, 0x0301, 0x0301, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stored);
    // Rows share one entry and the call below may rewrite both fields, so each row has to set them
    // again.
    info_->protocol_state = r.stored;
    info_->ssl_only = r.ssl_only;
    TlsHelloOffer offer = TlsOfferFor(*info_, r.ssl3, r.tls10, r.tls11, r.session);
    EXPECT_EQ(info_->protocol_state, r.normalised);
    EXPECT_EQ(offer.hello_version, r.hello);
    EXPECT_EQ(offer.record_version, r.record);
    EXPECT_EQ(offer.extensions, r.extensions);
    EXPECT_EQ(offer.fallback, r.fallback);
    // The SSL-only mark cannot outlive the SSL 3.0 switch: the row storing 8 with the switch off
    // ends in state 1 with the mark cleared.
    if (!r.ssl3) {
      EXPECT_EQ(info_->ssl_only, 0);
    }
  }
}

}  // namespace
