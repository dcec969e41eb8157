/*
 * Drives a TlsHolderMessages object, bound to a hand-built connection state, through reading,
 * processing and building handshake messages. Read gathers a message from one or more byte sources
 * and Process then acts on the state; Prepare goes the other way and fills a byte record. The
 * state and the holder both forward their errors to link_, which takes the place of the link and
 * is where the tests look for alerts. The state must be bound before a message is handled and
 * unbound before it is freed.
 */
#include "core/security/tls/tls_handshake_messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/tests/records_test_support.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_connection_state.h"
#include "core/security/tls/tls_messages.h"
#include "core/url/model/url_host.h"

namespace {

// The length takes three bytes, high byte first: a 300-byte body is framed with 0, 1, 0x2C. A body
// of 2^24 bytes or more would lose its top bits.
Bytes Framed(uint8_t type, const Bytes& body) {
  Bytes out = {type, uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A 3.1 answer choosing AES128-SHA with a three-byte session id.
Bytes ServerHelloBody() {
  Bytes body = {3, 1};
  body.insert(body.end(), 32, 0x5A);
  // Id length 3, the id, suite 0x002F high byte first, compression 0. With 2 version bytes and 32
  // of random the body has 41 bytes, 45 once framed.
  body.insert(body.end(), {3, 7, 7, 7, 0x00, 0x2F, 0});
  return body;
}

// Keeps the list's order, so comparing the result checks the order of preference as well as the
// members.
std::vector<uint16_t> Suites(CipherSuiteList& list) {
  std::vector<uint16_t> ids;
  for (size_t i = 0; i < list.Vector().Count(); ++i) ids.push_back(list.Vector().At(i)->Id());
  return ids;
}

class TlsHolderMessagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_.Init(CoreStartupInfo()); }
  static void TearDownTestSuite() { module_.Destroy(); }
  void SetUp() override {
    settings_ = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_TRUE(settings_);
    ASSERT_EQ(settings_->SetDefaultSuites(), STATUS_OK);
    host_ = new UrlHost;
    host_->AddRef();
    info_ = TlsServerInfo::FindOrCreate(host_, 443);
    ASSERT_NE(info_, nullptr);
    // In this state a 3.1 answer goes straight on: Process gives TLS_NEXT_NONE, not a reconnect.
    info_->protocol_state = 9;
    state_ = MakeOwn<TlsConnectionState>(TlsCreateKeyExchange);
    state_->SetSettings(settings_.get());
    state_->SetServerInfo(info_);
    state_->NewSession();
    state_->NewCipherState(TlsConnectionState::Direction::READ);
    state_->NewCipherState(TlsConnectionState::Direction::WRITE);
    state_->OfferedVersion().Set(3, 1);
    // One error sink for both, so a test sees a failure whichever of the two raised it.
    state_->ForwardAndCheck(&link_);
    messages_.ForwardAndCheck(&link_);
    messages_.Bind(state_.get());
  }
  void TearDown() override {
    // messages_ is a member and outlives state_ here, so it must let go of the raw pointer first.
    // The host is released last, as the server info is deleted through it.
    messages_.Bind(nullptr);
    state_.reset();
    TlsDeleteHostServerInfo(host_);
    host_->Release();
  }

  // The hello as the link would send it, read back.
  Own<ClientHello> SentHello() {
    ByteArrayRecord out(2);
    EXPECT_EQ(messages_.Prepare(HandshakeMessage::CLIENT_HELLO, out), STATUS_OK);
    EXPECT_GE(out.Length(), 4u);
    // The ASSERT macros need a void function, so the early return is written out; without it the
    // header checks would read past a short buffer.
    if (out.Length() < 4) return nullptr;
    EXPECT_EQ(out.Data()[0], HandshakeMessage::CLIENT_HELLO);
    EXPECT_EQ(size_t(out.Data()[1]) << 16 | size_t(out.Data()[2]) << 8 | out.Data()[3], out.Length() - 4);
    Own<ClientHello> hello = MakeOwn<ClientHello>();
    MemoryRecordSource body(out.Data() + 4, out.Length() - 4);
    EXPECT_EQ(hello->ReadFrom(body), STATUS_OK);
    return hello;
  }

  static SecurityModule module_;
  Own<TlsSettings> settings_;
  UrlHost* host_ = nullptr;
  TlsServerInfo* info_ = nullptr;
  ErrorStatus link_;
  Own<TlsConnectionState> state_;
  TlsHolderMessages messages_;
};

SecurityModule TlsHolderMessagesTest::module_;

TEST_F(TlsHolderMessagesTest, AMessageSplitAcrossRecordsIsReadWholeThenActs) {
  // No hello is sent here, so the offer and the client random are put in by hand; the server's
  // choice is held against that offer.
  ASSERT_EQ(TlsFillHelloOffer(*state_), STATUS_OK);
  uint8_t random[32] = {};
  ASSERT_EQ(state_->ClientRandom().Set(random, sizeof random), STATUS_OK);
  const Bytes hello = Framed(HandshakeMessage::SERVER_HELLO, ServerHelloBody());
  Bytes wire = hello;
  const Bytes done = Framed(HandshakeMessage::HELLO_REQUEST, {});
  wire.insert(wire.end(), done.begin(), done.end());
  // Records end inside the header, inside the body, and after the next
  // message's start.
  MemoryRecordSource first(wire.data(), 2), second(wire.data() + 2, 20), third(wire.data() + 22, wire.size() - 22);
  // The 49 bytes come as 2, 20 and 27. Two bytes are less than the four-byte header, so no type is
  // reported yet; after the second source 23 bytes of the hello are still to come.
  EXPECT_EQ(messages_.Read(first), STATUS_NEED_DATA);
  EXPECT_EQ(messages_.Type(), TlsHandshakeMessages::NO_MESSAGE);
  EXPECT_EQ(messages_.Read(second), STATUS_NEED_DATA);
  ASSERT_EQ(messages_.Read(third), STATUS_OK);
  EXPECT_EQ(messages_.Type(), HandshakeMessage::SERVER_HELLO);
  EXPECT_EQ(Collect(messages_.Received()), hello);
  // The hello took 23 of the last 27 bytes. The other 4 belong to the next message and must stay
  // in the source.
  EXPECT_EQ(third.Remaining(), done.size());
  EXPECT_EQ(messages_.Process(TlsProtocolFacts{}), TLS_NEXT_NONE);
  ASSERT_FALSE(link_.IsPending()) << link_.Error().Description();
  EXPECT_EQ(state_->Session()->SuiteId().Id(), 0x002F);
  ASSERT_NE(state_->Protocol(), nullptr);

  messages_.ForgetMessage();
  ASSERT_EQ(messages_.Read(third), STATUS_OK);
  EXPECT_EQ(messages_.Type(), HandshakeMessage::HELLO_REQUEST);
  EXPECT_EQ(messages_.Process(TlsProtocolFacts{}), TLS_NEXT_NONE);
  // The next read starts a new message even without being told.
  MemoryRecordSource again(hello.data(), hello.size());
  ASSERT_EQ(messages_.Read(again), STATUS_OK);
  EXPECT_EQ(Collect(messages_.Received()), hello);
}

TEST_F(TlsHolderMessagesTest, AFirstHelloOffersTheSitesSuitesAndCompression) {
  std::vector<uint16_t> site = Suites(settings_->GetSuitePreferences()->Offered());
  ASSERT_FALSE(site.empty());
  Own<ClientHello> hello = SentHello();
  ASSERT_TRUE(hello);
  std::vector<uint16_t> expected = site;
  // The signalling value is sent in the hello but is no suite a server may choose, so the state's
  // own list, compared below, goes without it.
  expected.push_back(TLS_EMPTY_RENEGOTIATION_INFO_SCSV);
  EXPECT_EQ(Suites(hello->CipherSuites()), expected);
  ASSERT_EQ(hello->CompressionMethods().Vector().Count(), 1u);
  EXPECT_EQ(hello->CompressionMethods().Vector().At(0)->Value(), 0u);
  EXPECT_EQ(Suites(state_->OfferedSuites()), site);

  // A list the link set stays as it is.
  ASSERT_EQ(state_->OfferedSuites().Vector().SetCount(1), STATUS_OK);
  // The list now holds one suite of the test's own. The second hello must send that one and not
  // fill the list from the settings again.
  state_->OfferedSuites().Vector().At(0)->SetId(0x0035);
  hello = SentHello();
  ASSERT_TRUE(hello);
  EXPECT_EQ(Suites(hello->CipherSuites()), (std::vector<uint16_t>{0x0035, TLS_EMPTY_RENEGOTIATION_INFO_SCSV}));
  EXPECT_FALSE(link_.IsPending());
}

TEST_F(TlsHolderMessagesTest, FailuresReachTheLink) {
  struct Case {
    const char* name;
    Bytes wire;
    uint32_t description;
  };
  Bytes done_with_byte = Framed(HandshakeMessage::SERVER_HELLO_DONE, {0});
  for (const Case& c : {Case{"a type no client reads", Framed(99, {1, 2}), ALERT_UNEXPECTED_MESSAGE},
                        Case{"bytes after an empty body", done_with_byte, ALERT_ILLEGAL_PARAMETER}}) {
    // An error left from the previous case would satisfy the IsPending check, so each case starts
    // with none.
    link_.Reset();
    messages_.ForgetMessage();
    MemoryRecordSource source(c.wire.data(), c.wire.size());
    EXPECT_TRUE(messages_.Read(source).IsError()) << c.name;
    EXPECT_TRUE(link_.IsPending()) << c.name;
    EXPECT_EQ(link_.Error().Description(), c.description) << c.name;
  }
  // Nothing bound: nothing can be built.
  link_.Reset();
  messages_.Bind(nullptr);
  ByteArrayRecord out(2);
  // Prepare has no state to work from: it reports through link_ and leaves the record empty, so no
  // part of a message could be sent.
  EXPECT_TRUE(messages_.Prepare(HandshakeMessage::FINISHED, out).IsError());
  EXPECT_EQ(link_.Error().Description(), ALERT_INTERNAL_ERROR);
  EXPECT_EQ(out.Length(), 0u);
}

}  // namespace
