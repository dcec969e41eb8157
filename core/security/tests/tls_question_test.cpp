// A question about the server's certificate stops the handshake where it
// stands: the rest of the server's flight, in the same record, waits for
// the answer, and then goes on or ends the link. The client link runs with
// the real handshake holder over a memory connection; the server's flight
// is written by the test (a plain RSA suite needs no signature from it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/net/http_server_link.h"
#include "core/security/tests/cert_tools.h"
#include "core/security/tests/dialog_user.h"
#include "core/security/tests/tls_link_fixture.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_handshake_messages.h"
#include "core/security/tls/tls_server_info.h"

namespace {

class TlsQuestionTest : public TlsLinkFixture {
 protected:
  static void SetUpTestSuite() {
    // Its own issuer: a question of kind 7.
    MakeCertFolder("nimbo-question");
    Request("leaf", "/CN=server.test", RSA_KEY_COMMAND);
    Sign("leaf", "", "subjectAltName = DNS:server.test");
  }
  static void TearDownTestSuite() { RemoveCertFolder(); }
  void SetUp() override {
    TlsLinkFixture::SetUp();
    if (HasFatalFailure()) return;
    // The global settings, which offer the site's suites.
    ASSERT_TRUE(TlsSettings::InitGlobal());
    TlsSettings::Global()->SetProtocolSwitches(false, true, false);
    SetTlsQuestionWindows(&user_);
  }
  void TearDown() override {
    SetTlsQuestionWindows(nullptr);
    TlsLinkFixture::TearDown();
  }

  // ServerHello (AES128-SHA, secure renegotiation), Certificate and
  // ServerHelloDone in one record.
  static Bytes ServerFlight(const Bytes& leaf) {
    Bytes hello = {3, 1};
    hello.insert(hello.end(), 32, 0x5A);
    hello.insert(hello.end(), {0, 0x00, 0x2F, 0, 0, 5, 0xFF, 0x01, 0, 1, 0});
    const size_t one = leaf.size();
    Bytes certificates = {uint8_t((one + 3) >> 16), uint8_t((one + 3) >> 8), uint8_t(one + 3),
                          uint8_t(one >> 16),       uint8_t(one >> 8),       uint8_t(one)};
    certificates.insert(certificates.end(), leaf.begin(), leaf.end());
    Bytes flight = Message(2, hello);
    for (const Bytes& message : {Message(11, certificates), Message(14, {})}) {
      flight.insert(flight.end(), message.begin(), message.end());
    }
    return WireRecord(TLS_CONTENT_HANDSHAKE, flight);
  }

  static std::vector<uint32_t> Types(const Bytes& wire) {
    std::vector<uint32_t> types;
    for (const SeenRecord& record : SplitRecords(wire)) types.push_back(record.type);
    return types;
  }

  DialogUser user_;
};

TEST_F(TlsQuestionTest, TheRestOfTheFlightWaitsForTheAnswer) {
  const std::string refused = "11:" + std::to_string(MessageParam(HTTP_ERROR_TLS_FAILED));
  struct Case {
    const char* name;
    int answer;
    std::vector<uint32_t> sent;  // record types after the answer
    std::vector<std::string> ends;
  } cases[] = {
      // ClientKeyExchange, the change of cipher, the protected Finished.
      {"accepted", 1, {22, 20, 22}, {}},
      // The fatal unknown_ca, and the failure after the warning.
      {"refused", 2, {21}, {refused}},
  };
  const Bytes leaf = Der("leaf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsDeleteHostServerInfo(host_);
    // A server known to speak TLS 1.0: no probe, no reconnect.
    TlsServerInfo::FindOrCreate(host_, 443)->protocol_state = 9;
    user_.kinds.clear();
    user_.answer = c.answer;
    ReadingLayer* top = nullptr;
    TlsClientLink* link =
        Stack(MakeOwn<TlsClientLink>(router_, host_, 443, TlsMakeHolderMessages()), &top);
    ASSERT_EQ(static_cast<NetNode*>(sink_)->OnConnected(), 1);
    ASSERT_EQ(Types(sink_->sent), std::vector<uint32_t>{22});
    sink_->sent.clear();

    sink_->Arrive(ServerFlight(leaf));
    // Asked, and nothing more done until the answer comes.
    EXPECT_EQ(user_.kinds, std::vector<int>{7});
    EXPECT_EQ(link->State(), TlsClientLink::STATE_ASKED_CERTIFICATE);
    ASSERT_NE(link->Question(), nullptr);
    EXPECT_EQ(link->Question()->Error().Description(), 48u);
    EXPECT_TRUE(sink_->sent.empty());

    RunDue();
    EXPECT_EQ(Types(sink_->sent), c.sent);
    EXPECT_EQ(link->Question(), nullptr);
    EXPECT_EQ(top->messages, c.ends);
    const bool accepted = c.answer == 1;
    EXPECT_EQ(link->CertificateAccepted(), accepted);
    ByteArrayRecord der;
    ASSERT_EQ(der.Set(leaf.data(), leaf.size()), STATUS_OK);
    EXPECT_EQ(TlsServerInfo::FindOrCreate(host_, 443)->FindAcceptedCertificate(der) != nullptr,
              accepted);
    if (accepted) {
      EXPECT_EQ(link->State(), TlsClientLink::STATE_READING_SERVER);
    } else {
      EXPECT_EQ(SplitRecords(sink_->sent)[0].payload, std::string("\x02\x30", 2));
      EXPECT_TRUE(link->WarningShown());
    }
    chain_.reset();
  }
}

// A link that ends while its question is open no longer waits for it.
TEST_F(TlsQuestionTest, StoppingTheLinkDropsItsQuestion) {
  TlsServerInfo::FindOrCreate(host_, 443)->protocol_state = 9;
  ReadingLayer* top = nullptr;
  TlsClientLink* link =
      Stack(MakeOwn<TlsClientLink>(router_, host_, 443, TlsMakeHolderMessages()), &top);
  ASSERT_EQ(static_cast<NetNode*>(sink_)->OnConnected(), 1);
  sink_->Arrive(ServerFlight(Der("leaf")));
  ASSERT_NE(link->Question(), nullptr);
  link->Stop();
  EXPECT_EQ(link->Question(), nullptr);
  EXPECT_EQ(link->UserWaitCount(), 0);
  EXPECT_EQ(user_.withdrawn, 1);
  // The answer that still comes finds nobody waiting.
  RunDue();
  EXPECT_EQ(link->State(), TlsClientLink::STATE_IDLE);
  EXPECT_EQ(link->CertificateAccepted(), false);
}

// Out of memory at each allocation in turn while the flight is read: the
// question is asked whole (its certificates, chain and answer target; a
// line may be missing) and its refusal, or the link stopped while it is
// open, ends the link, or the link fails at once; nothing is left behind
// either way.
TEST_F(TlsQuestionTest, AShortageWhileTheQuestionIsMadeAsksItWholeOrFails) {
  const Bytes flight = ServerFlight(Der("leaf"));
  // The remembered answers are read before: the sweep is the connection's.
  ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_TRUSTED_SITES), STATUS_OK);
  ASSERT_EQ(TlsSettings::Global()->EnsureStoreLoaded(CERT_STORE_UNTRUSTED), STATUS_OK);
  for (const bool stop : {false, true}) {
    for (uint64_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << (stop ? "stopped " : "refused ") << nth);
      TlsDeleteHostServerInfo(host_);
      TlsServerInfo::FindOrCreate(host_, 443)->protocol_state = 9;
      // The user notes nothing: the test's own allocations stay out of it.
      user_.record = false;
      user_.open.reserve(1);
      ReadingLayer* top = nullptr;
      TlsClientLink* link =
          Stack(MakeOwn<TlsClientLink>(router_, host_, 443, TlsMakeHolderMessages()), &top);
      ASSERT_EQ(static_cast<NetNode*>(sink_)->OnConnected(), 1);
      // The connection's own buffers are made first: the shortage is the link's.
      sink_->incoming.reserve(sink_->incoming.size() + flight.size());
      sink_->sent.reserve(sink_->sent.size() + 65536);
      CoreAllocator::FailNthAllocation(nth);
      sink_->Arrive(flight);
      const bool hit = CoreAllocator::InjectedFailureHit();
      CoreAllocator::FailNthAllocation(0);
      const CertDialog* question = link->Question();
      if (question) {
        EXPECT_EQ(link->State(), TlsClientLink::STATE_ASKED_CERTIFICATE);
        ASSERT_EQ(user_.open.size(), 1u);
        EXPECT_EQ(user_.open[0], question);
        EXPECT_EQ(question->Kind(), 7);
        ASSERT_NE(question->Certificates(), nullptr);
        EXPECT_EQ(question->Certificates()->Vector().Count(), 1u);
        ASSERT_NE(question->Chain(), nullptr);
        EXPECT_EQ(question->Chain()->Count(), 1u);
        EXPECT_EQ(question->answer_target, uintptr_t(link->Id()));
        if (stop) {
          link->Stop();
        } else {
          // Refused, the link ends and lets its question go.
          user_.answer = 0;
          user_.AnswerOpen(0);
        }
        RunDue();
        EXPECT_EQ(link->Question(), nullptr);
        EXPECT_EQ(link->UserWaitCount(), 0);
      } else {
        EXPECT_TRUE(hit);
        EXPECT_TRUE(user_.open.empty());
        RunDue();
        EXPECT_NE(link->State(), TlsClientLink::STATE_ASKED_CERTIFICATE);
        EXPECT_EQ(link->UserWaitCount(), 0);
      }
      chain_.reset();
      EXPECT_TRUE(user_.open.empty());
      if (!hit) {
        EXPECT_NE(question, nullptr);
        break;
      }
    }
  }
}

}  // namespace
