// The client link and its driver over a memory connection, with the
// handshake holder's double. The far end is played with the record layer
// under the same fixed keys.
#include "core/security/tls/tls_client_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/security/tests/tls_link_fixture.h"
#include "core/security/tls/tls_handshake.h"
#include "core/url/service/net_errors.h"

namespace {

// The HTTP link's part: it asks once connected, and records what it hears.
class ClientTop final : public NetLayer {
 public:
  ClientTop(MessageRouter* target, NetNode* sink) : NetLayer(nullptr, target, sink) {}
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    messages.push_back(std::to_string(id) + ":" + std::to_string(second));
  }
  int OnConnected() override {
    ++connected;
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(request.size());
    std::memcpy(buffer.get(), request.data(), request.size());
    SendBytes(std::move(buffer), uint32_t(request.size()));
    return 1;
  }
  void OnDataReady(MessageParam) override {
    if (holding) return;
    uint8_t buffer[512];
    while (uint32_t got = ReadBytes(buffer, sizeof(buffer)))
      received.append(reinterpret_cast<char*>(buffer), got);
  }
  void ReportProgress(int kind, int, const char* text, void* answer) override {
    if (kind == TlsClientLink::PROGRESS_REPEAT && answer) *static_cast<int*>(answer) = allow_repeat;
    progress.push_back(std::to_string(kind) + ":" + (text ? text : ""));
  }
  int allow_repeat = 1;
  // Reads nothing while set, as a layer busy elsewhere.
  bool holding = false;
  int connected = 0;
  std::string received;
  std::vector<std::string> messages;
  std::vector<std::string> progress;
};

class TlsClientLinkTest : public TlsLinkFixture {
 protected:
  void SetUp() override {
    TlsLinkFixture::SetUp();
    if (HasFatalFailure()) return;
    // Only TLS 1.0, so no fallback hides what is tested.
    settings_->SetProtocolSwitches(false, true, false);
  }

  struct Side {
    TlsClientLink* link;
    ClientTop* top;
    MemorySink* sink;
    FixedKeyHandshake* handshake;
  };

  // A client link whose connection has just come up.
  Side Connect(uint16_t port = 443) {
    Own<FixedKeyHandshake> handshake = MakeOwn<FixedKeyHandshake>();
    Side side{nullptr, nullptr, nullptr, handshake.get()};
    side.link =
        Stack(MakeOwn<TlsClientLink>(router_, host_, port, std::move(handshake), settings_.get()),
              &side.top);
    side.sink = sink_;
    chains_.push_back(std::move(chain_));
    EXPECT_EQ(static_cast<NetNode*>(side.sink)->OnConnected(), 1);
    return side;
  }

  static void ServerHello(const Side& side, uint8_t minor = 1) {
    side.sink->Arrive(WireRecord(TLS_CONTENT_HANDSHAKE, Message(2, {3, minor})));
  }
  // The server's change of cipher and Finished in one read.
  static void ServerFinishes(const Side& side) {
    Bytes wire = WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1});
    const Bytes finished = WireRecord(TLS_CONTENT_HANDSHAKE, Message(20, ToBytes(SERVER_FINISHED)),
                                      &side.handshake->far_write);
    wire.insert(wire.end(), finished.begin(), finished.end());
    side.sink->Arrive(wire);
  }
  // What the link sent under its keys since the last look, which it clears.
  static std::vector<std::string> SentSealed(const Side& side) {
    std::vector<std::string> out;
    MemoryRecordSource source(side.sink->sent.data(), side.sink->sent.size());
    while (source.Remaining() > 0) {
      Own<TlsRecord> record = MakeOwn<TlsRecord>(TlsRecord::Form::PROTECTED);
      if (record->ReadFrom(source) != STATUS_OK) break;
      Own<TlsRecord> plain = record->Unprotect(&side.handshake->far_read);
      if (!plain) break;
      out.push_back(std::to_string(plain->ContentType()) + ":" +
                    std::string(reinterpret_cast<const char*>(plain->Data()), plain->Length()));
    }
    side.sink->sent.clear();
    return out;
  }
  static std::vector<std::string> Sent(const Side& side) {
    std::vector<std::string> out;
    for (const SeenRecord& r : SplitRecords(side.sink->sent, &side.handshake->far_read)) {
      out.push_back(std::to_string(r.type) + ":" + r.payload);
    }
    return out;
  }

  void TearDown() override {
    chains_.clear();
    TlsLinkFixture::TearDown();
  }

  std::vector<Own<NetLayer>> chains_;
};

std::string Hello(uint16_t version, bool fallback) {
  return "22:" + std::string(1, '\x01') + std::string("\0\0\x03", 3) +
         std::string{char(version >> 8), char(version), char(fallback)};
}

TEST_F(TlsClientLinkTest, AHandshakeWithFixedKeysCarriesDataBothWaysAndEndsWithCloseNotify) {
  Side side = Connect();
  EXPECT_EQ(side.link->State(), TlsClientLink::STATE_WAIT_SERVER_HELLO);
  EXPECT_EQ(Sent(side), (std::vector<std::string>{Hello(0x0301, false)}));
  EXPECT_EQ(side.top->progress, (std::vector<std::string>{"5:server.test"}));

  ServerHello(side);
  EXPECT_EQ(side.link->State(), TlsClientLink::STATE_READING_SERVER);
  EXPECT_EQ(side.top->connected, 0);
  const size_t sends = side.sink->sends;
  ServerFinishes(side);
  // The flight, with the data the layer above sent once connected, is one
  // send: a small last record would wait for the server's acknowledgement.
  EXPECT_EQ(side.sink->sends - sends, 1u);
  ASSERT_EQ(side.link->State(), TlsClientLink::STATE_OPEN);
  EXPECT_TRUE(side.link->HandshakeDone());
  EXPECT_EQ(side.top->connected, 1);
  EXPECT_EQ(Sent(side),
            (std::vector<std::string>{Hello(0x0301, false), "20:\x01",
                                      "22:" + std::string("\x14\0\0\x0c", 4) + CLIENT_FINISHED,
                                      "23:GET / HTTP/1.0\r\n\r\n"}));
  side.sink->sent.clear();
  // The completed handshake is what the server's memory keeps.
  EXPECT_EQ(side.link->ServerInfo()->protocol_state, 9);
  EXPECT_NE(side.link->ServerInfo()->state_expiry, 0u);
  EXPECT_TRUE(side.link->Pending()->Session()->Complete());

  side.sink->Arrive(WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("HTTP/1.0 200 OK\r\n\r\nhi"),
                               &side.handshake->far_write));
  EXPECT_EQ(side.top->received, "HTTP/1.0 200 OK\r\n\r\nhi");

  // A request to renegotiate is declined with a warning; data goes on.
  side.sink->Arrive(WireRecord(TLS_CONTENT_HANDSHAKE, Message(0, {}), &side.handshake->far_write));
  EXPECT_EQ(side.link->State(), TlsClientLink::STATE_OPEN);
  EXPECT_EQ(SentSealed(side), (std::vector<std::string>{"21:\x01\x64"}));

  // The layer above is done: close_notify goes out protected, and the end
  // is reported once the server has closed too.
  side.top->Stop();
  EXPECT_EQ(SentSealed(side), (std::vector<std::string>{std::string("21:\x01\x00", 5)}));
  side.sink->PeerCloses();
  RunDue();
  EXPECT_EQ(side.top->messages, (std::vector<std::string>{"12:0"}));
  // The end of the connection leaves the completed session to resume.
  EXPECT_TRUE(side.link->Pending()->Session()->Resumable());
  EXPECT_EQ(side.link->ServerInfo()->FindResumableSession(), side.link->Pending()->Session());
}

// No data follows the server's close_notify: once it is answered and the
// layer above has read what came before it, the link ends its connection
// itself, without waiting for the server to close, and reports the end.
TEST_F(TlsClientLinkTest, TheServersCloseNotifyEndsTheLinkOnceTheLayerAboveHasReadAll) {
  Side side = Connect();
  ServerHello(side);
  ServerFinishes(side);
  ASSERT_EQ(side.link->State(), TlsClientLink::STATE_OPEN);
  // The far end reads the flight and the request.
  Sent(side);
  side.sink->sent.clear();
  side.top->holding = true;
  Bytes wire = WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("the last data"),
                          &side.handshake->far_write);
  const Bytes close = WireRecord(TLS_CONTENT_ALERT, {1, 0}, &side.handshake->far_write);
  wire.insert(wire.end(), close.begin(), close.end());
  side.sink->Arrive(wire);
  EXPECT_EQ(SentSealed(side), (std::vector<std::string>{std::string("21:\x01\x00", 5)}));
  // While the data waits unread the connection stays.
  clock_.Advance(5000);
  RunDue();
  EXPECT_EQ(side.top->received, "");
  EXPECT_EQ(side.top->messages, std::vector<std::string>{});
  EXPECT_EQ(side.sink->stops, 0u);
  side.top->holding = false;
  for (int round = 0; round < 10 && side.top->messages.empty(); ++round) {
    clock_.Advance(TlsClientLink::FINISH_CLOSE_DRAINED_MS);
    RunDue();
  }
  EXPECT_EQ(side.top->received, "the last data");
  EXPECT_EQ(side.top->messages, (std::vector<std::string>{"12:0"}));
  EXPECT_GE(side.sink->stops, 1u);
  EXPECT_EQ(side.link->State(), TlsClientLink::STATE_IDLE);
  EXPECT_TRUE(side.link->Pending()->Session()->Resumable());
}

TEST_F(TlsClientLinkTest, NoServerHelloIn7000MsFailsTheLinkWithTheTimeOut) {
  Side side = Connect();
  clock_.Advance(6999);
  RunDue();
  EXPECT_TRUE(side.top->messages.empty());
  clock_.Advance(1);
  RunDue();
  EXPECT_EQ(side.top->messages,
            (std::vector<std::string>{"11:" + std::to_string(NETERR_LOAD_TIMEOUT)}));
  // What a time-out taught is not worth keeping.
  EXPECT_EQ(side.link->ServerInfo()->state_expiry, 0u);

  // The first record from the server stops the watchdog.
  Side other = Connect();
  clock_.Advance(6000);
  ServerHello(other);
  clock_.Advance(5000);
  RunDue();
  EXPECT_TRUE(other.top->messages.empty());
  EXPECT_EQ(other.link->State(), TlsClientLink::STATE_READING_SERVER);
}

TEST_F(TlsClientLinkTest, ASecondLinkWaitsForTheSessionTheFirstIsMaking) {
  Side first = Connect();
  Side second = Connect();
  EXPECT_EQ(second.link->State(), TlsClientLink::STATE_WAIT_SESSION);
  EXPECT_TRUE(second.sink->sent.empty());
  clock_.Advance(500);
  RunDue();
  EXPECT_EQ(second.link->State(), TlsClientLink::STATE_WAIT_SESSION);

  ServerHello(first);
  ServerFinishes(first);
  ASSERT_EQ(first.link->State(), TlsClientLink::STATE_OPEN);
  clock_.Advance(500);
  RunDue();
  EXPECT_EQ(second.link->State(), TlsClientLink::STATE_WAIT_SERVER_HELLO);
  EXPECT_EQ(second.link->Pending()->Session(), first.link->Pending()->Session());
  EXPECT_EQ(Sent(second), (std::vector<std::string>{Hello(0x0301, false)}));

  // A session that never completes is waited for 40 times at most.
  first.link->Pending()->Session()->SetResumable(false);
  Side third = Connect();
  Side fourth = Connect();
  EXPECT_EQ(fourth.link->State(), TlsClientLink::STATE_WAIT_SESSION);
  for (int i = 0; i < 40; ++i) {
    clock_.Advance(500);
    RunDue();
  }
  EXPECT_EQ(fourth.link->State(), TlsClientLink::STATE_WAIT_SESSION);
  clock_.Advance(500);
  RunDue();
  EXPECT_EQ(fourth.link->State(), TlsClientLink::STATE_WAIT_SERVER_HELLO);
  EXPECT_NE(fourth.link->Pending()->Session(), third.link->Pending()->Session());
}

TEST_F(TlsClientLinkTest, RecordsOfTheVersionTheServerAnswersInAreReadOnInOneRead) {
  settings_->SetProtocolSwitches(true, true, false);
  Side side = Connect();
  Bytes wire =
      WireRecord(TLS_CONTENT_HANDSHAKE, Message(2, {3, 0}), nullptr, ProtocolVersion(3, 0));
  const Bytes change =
      WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1}, nullptr, ProtocolVersion(3, 0));
  wire.insert(wire.end(), change.begin(), change.end());
  side.sink->Arrive(wire);
  EXPECT_FALSE(side.link->IsPending());
  EXPECT_EQ(side.link->State(), TlsClientLink::STATE_READING_SERVER);
  EXPECT_EQ(side.link->Active()->ReadVersion().Minor(), 0);
  EXPECT_EQ(side.link->ReadProtection(), 3);
  EXPECT_EQ(side.link->BufferUsed(), 0u);

  // With 3.0 off the same answer is protocol_version in the offered
  // version's terms, and no version is switched to.
  settings_->SetProtocolSwitches(false, true, false);
  Side off = Connect(8443);
  off.sink->sent.clear();
  off.sink->Arrive(wire);
  RunDue();
  EXPECT_EQ(Sent(off), (std::vector<std::string>{"21:\x02\x46"}));
  EXPECT_EQ(off.link->Active()->ReadVersion().Minor(), 1);
}

TEST_F(TlsClientLinkTest, ASpoiledRecordIsBadRecordMacToThePeerAndAFailureAbove) {
  for (size_t at : {size_t(0), size_t(31)}) {  // the first block garbles data, the last the padding
    Side side = Connect();
    ServerHello(side);
    ServerFinishes(side);
    ASSERT_EQ(side.link->State(), TlsClientLink::STATE_OPEN);
    // The far end reads the handshake.
    ASSERT_EQ(Sent(side).size(), 4u);
    side.sink->sent.clear();
    Bytes spoiled =
        WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("secret"), &side.handshake->far_write);
    spoiled[TlsRecord::HEADER_SIZE + at] ^= 0x40;
    side.sink->Arrive(spoiled);
    RunDue();
    // The cause is written before the connection is stopped.
    EXPECT_GE(side.sink->stops, 1u) << at;
    EXPECT_EQ(side.sink->sent_at_first_stop, side.sink->sent.size()) << at;
    // The cause, and no close_notify after it.
    EXPECT_EQ(SentSealed(side), (std::vector<std::string>{"21:\x02\x14"})) << at;
    EXPECT_EQ(side.top->messages,
              (std::vector<std::string>{"11:" + std::to_string(NETERR_NO_NETWORK)}))
        << at;
    EXPECT_TRUE(side.top->received.empty()) << at;
  }
}

TEST_F(TlsClientLinkTest, RecordsAndAlertsOutOfPlaceEndTheLink) {
  const std::string warned = "11:" + std::to_string(MessageParam(HTTP_ERROR_TLS_FAILED));
  struct Case {
    const char* name;
    bool after_hello;  // the ServerHello came first
    Bytes record;
    std::string alert_sent;  // empty: none
  };
  // Before the handshake completes, what either side found is shown, and
  // the failure says so.
  const Case cases[] = {
      {"data before the hello", false, WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("x")),
       "21:\x02\x0a"},
      {"a change of cipher of two bytes", true, WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1, 1}),
       "21:\x02\x0a"},
      {"a change of cipher too early", false, WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1}),
       "21:\x02\x0a"},
      {"the server's fatal alert", true, WireRecord(TLS_CONTENT_ALERT, {2, 40}), ""},
      // A server refusing our fallback is heard as it said it, never as a
      // malformed alert.
      {"the server's inappropriate_fallback", true, WireRecord(TLS_CONTENT_ALERT, {2, 86}), ""},
      {"an alert cut short", true, WireRecord(TLS_CONTENT_ALERT, {2}), "21:\x02\x2f"},
      // As is a warning that needs action.
      {"the server's warning bad_certificate", true, WireRecord(TLS_CONTENT_ALERT, {1, 42}), ""},
  };
  for (const Case& c : cases) {
    Side side = Connect();
    if (c.after_hello) ServerHello(side);
    side.sink->sent.clear();
    side.sink->Arrive(c.record);
    RunDue();
    std::vector<std::string> sent = Sent(side);
    EXPECT_EQ(sent, c.alert_sent.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{c.alert_sent})
        << c.name;
    EXPECT_EQ(side.top->messages, (std::vector<std::string>{warned})) << c.name;
    size_t texts = 0;
    for (const std::string& p : side.top->progress) {
      if (p.rfind(std::to_string(TlsClientLink::PROGRESS_WARNING) + ":", 0) != 0) continue;
      ++texts;
    }
    EXPECT_EQ(texts, 1u) << c.name;
    EXPECT_TRUE(side.link->Failed()) << c.name;
    EXPECT_FALSE(side.link->Pending()->Session()->Resumable()) << c.name;
  }

  // A close_notify once open is no failure.
  Side side = Connect();
  ServerHello(side);
  ServerFinishes(side);
  side.sink->Arrive(WireRecord(TLS_CONTENT_ALERT, {1, 0}, &side.handshake->far_write));
  EXPECT_FALSE(side.link->Failed());
  EXPECT_EQ(side.link->State(), TlsClientLink::STATE_CLOSING_OPEN);
  side.sink->PeerCloses();
  RunDue();
  EXPECT_EQ(side.top->messages, (std::vector<std::string>{"12:0"}));

  // One before the handshake is through is no clean end.
  Side early = Connect();
  ServerHello(early);
  early.sink->Arrive(WireRecord(TLS_CONTENT_ALERT, {1, 0}));
  for (int round = 0; round < 10; ++round) {
    clock_.Advance(TlsClientLink::FINISH_CLOSE_DRAINED_MS);
    RunDue();
  }
  EXPECT_EQ(early.top->messages, std::vector<std::string>{});
  early.sink->PeerCloses();
  RunDue();
  EXPECT_EQ(early.top->messages,
            (std::vector<std::string>{"11:" + std::to_string(NETERR_NO_NETWORK)}));
}

TEST_F(TlsClientLinkTest, TheProtocolTableDecidesWhenToReconnectAndWhatToOfferThen) {
  const std::string refused = "11:" + std::to_string(HTTP_ERROR_TLS_ABORTED);
  struct Case {
    const char* name;
    bool ssl3, tls11;
    int stored_state;
    bool lose_connection;  // else the handshake completes
    int allow_repeat;
    int state_after;
    std::string next_hello;  // empty: refused
    uint8_t record_minor;
  };
  const Case cases[] = {
      // A completed TLS 1.0 probe with extensions tries TLS 1.1 next.
      {"1.0 probe completed", false, true, 3, false, 1, 4, Hello(0x0302, false), 1},
      // A server that drops a TLS hello gets it again in 3.0 records.
      {"hello dropped", true, false, 1, true, 1, 5, Hello(0x0301, false), 0},
      {"repeat refused", true, false, 1, true, 0, 5, "", 0},
  };
  uint16_t port = 8000;
  for (const Case& c : cases) {
    // A server of its own for each case.
    ++port;
    settings_->SetProtocolSwitches(c.ssl3, true, c.tls11);
    TlsServerInfo::FindOrCreate(host_, port)->protocol_state = c.stored_state;
    Side side = Connect(port);
    side.top->allow_repeat = c.allow_repeat;
    ASSERT_EQ(
        router_->Subscribe(side.top, MSG_TLS_RECONNECT_REFUSED, MessageParam(side.link->Id())),
        STATUS_OK);
    if (c.lose_connection) {
      side.sink->PeerCloses();
    } else {
      ServerHello(side);
      ServerFinishes(side);
    }
    RunDue();
    EXPECT_EQ(side.link->ServerInfo()->protocol_state, c.state_after) << c.name;
    EXPECT_EQ(side.top->connected, 0) << c.name;
    if (c.next_hello.empty()) {
      EXPECT_EQ(side.top->messages, (std::vector<std::string>{"155:0", refused})) << c.name;
      continue;
    }
    EXPECT_EQ(side.link->State(), TlsClientLink::STATE_RECONNECTING) << c.name;
    EXPECT_TRUE(side.top->messages.empty()) << c.name;
    // The new connection comes up.
    side.sink->closed = false;
    side.sink->sent.clear();
    EXPECT_EQ(static_cast<NetNode*>(side.sink)->OnConnected(), 1);
    EXPECT_EQ(Sent(side), (std::vector<std::string>{c.next_hello})) << c.name;
    ASSERT_GT(side.sink->sent.size(), 3u);
    EXPECT_EQ(side.sink->sent[2], c.record_minor) << c.name;
  }
}

TEST_F(TlsClientLinkTest, CreateAnswersALinkOnlyWhenOneCanRun) {
  ASSERT_TRUE(TlsSettings::EnsureGlobal());
  TlsSettings* global = TlsSettings::Global();
  ASSERT_TRUE(TlsSettings::EnsureGlobal());
  EXPECT_EQ(TlsSettings::Global(), global);

  // Without a handshake holder nothing could be said to the server.
  SetTlsHandshakeMaker(nullptr);
  EXPECT_EQ(TlsClientLink::Create(router_, host_, 0), nullptr);

  SetTlsHandshakeMaker([]() -> Own<TlsHandshakeMessages> { return MakeOwn<FixedKeyHandshake>(); });
  struct Case {
    uint16_t port;
    bool tls10;
    uint16_t link_port;  // 0: no link
  };
  for (const Case& c : {Case{0, true, 443}, Case{8443, true, 8443}, Case{443, false, 0}}) {
    global->SetProtocolSwitches(false, c.tls10, false);
    Own<TlsClientLink> link(TlsClientLink::Create(router_, host_, c.port));
    EXPECT_EQ(link ? link->Port() : 0, c.link_port) << c.port;
    EXPECT_FALSE(link && link->IsPending()) << c.port;
  }

  // The HTTP client's maker puts the link over the bottom it is given.
  global->SetProtocolSwitches(false, true, false);
  MemorySink* bottom = new MemorySink(router_);
  Own<NetNode> made(TlsMakeHttpLink(bottom, host_, 443));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Sink(), bottom);
  SetTlsHandshakeMaker(nullptr);
  SetHttpTlsLinkMaker(nullptr);
}

}  // namespace

namespace {

// The layer above with fixed storage: it asks once connected and keeps
// what it reads and the last end it hears.
class FixedTop final : public NetLayer {
 public:
  FixedTop(MessageRouter* target, NetNode* sink) : NetLayer(nullptr, target, sink) {}
  void HandleMessage(MessageId id, MessageParam, MessageParam) override { last_end = int(id); }
  int OnConnected() override {
    Own<uint8_t[]> request = MakeOwnArray<uint8_t>(3);
    if (request) {
      std::memcpy(request.get(), "GET", 3);
      SendBytes(std::move(request), 3);
    }
    return 1;
  }
  void OnDataReady(MessageParam) override {
    while (uint32_t got = ReadBytes(received + length, uint32_t(sizeof(received) - length)))
      length += got;
  }
  uint8_t received[64] = {};
  size_t length = 0;
  int last_end = 0;
};

TEST_F(TlsClientLinkTest, RunningOutOfMemoryFailsTheLinkOrLeavesTheHandshakeWhole) {
  TlsCipherState far_write, spare_read;
  ASSERT_TRUE(PrepareKeys(far_write, spare_read, 1));
  Bytes incoming = WireRecord(TLS_CONTENT_HANDSHAKE, Message(2, {3, 1}));
  for (const Bytes& record :
       {WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1}),
        WireRecord(TLS_CONTENT_HANDSHAKE, Message(20, ToBytes(SERVER_FINISHED)), &far_write),
        WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("the body"), &far_write)}) {
    incoming.insert(incoming.end(), record.begin(), record.end());
  }
  uint16_t port = 9000;
  const uint64_t runs = SweepAllocationFailures([&] {
    // A server of its own each run: no session is left to resume.
    ++port;
    Own<FixedKeyHandshake> handshake = MakeOwn<FixedKeyHandshake>();
    if (!handshake) return;
    Own<TlsClientLink> made =
        MakeOwn<TlsClientLink>(router_, host_, port, std::move(handshake), settings_.get());
    if (!made) return;
    if (made->IsPending()) {
      EXPECT_EQ(made->Error().Description(), ALERT_OUT_OF_MEMORY);
      return;
    }
    TlsClientLink* link = made.get();
    auto* sink = new (std::nothrow) FixedSink(incoming);
    if (!sink) return;
    link->SetSink(sink);
    Own<FixedTop> top(new (std::nothrow) FixedTop(router_, made.release()));
    if (!top) return;
    if (top->AttachListener(top.get(), top.get()).IsError()) return;
    static_cast<NetNode*>(sink)->OnConnected();
    static_cast<NetNode*>(sink)->OnDataReady(0);
    RunDue();
    if (link->Failed() || link->IsPending()) {
      EXPECT_NE(link->State(), TlsClientLink::STATE_OPEN);
      return;
    }
    // Not failed: the handshake went through whole, or was never begun.
    if (link->State() == TlsClientLink::STATE_IDLE) return;
    EXPECT_EQ(link->State(), TlsClientLink::STATE_OPEN);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(top->received), top->length), "the body");
  });
  EXPECT_GT(runs, 100u);
}

}  // namespace
