// A TLS link between a memory connection and a recording layer above it, on
// a fresh core with the URL and security modules and a manual clock. The
// far end is played with the record layer under the same fixed keys.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/messages/message_router.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/security_module.h"
#include "core/security/tests/tls_fixed_keys.h"
#include "core/security/tls/tls_link.h"
#include "core/security/tls/tls_version.h"
#include "core/url/url_module.h"
#include "platforms/winmob/port/tests/port_fixture.h"

// The connection below: what the link sends is collected, what the test
// lets arrive is read, and it can be closed by the far end.
class MemorySink final : public NetNode {
 public:
  explicit MemorySink(MessageRouter* target) : NetNode(nullptr, target) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener* listener, NetNode* requester) override {
    MessageListener* hearer = requester ? static_cast<MessageListener*>(requester) : listener;
    static constexpr MessageId IDS[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED};
    return Target()->SubscribeMany(hearer, static_cast<MessageParam>(Id()), IDS, 2);
  }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    sent.insert(sent.end(), buffer.get(), buffer.get() + length);
  }
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    uint32_t n = uint32_t(incoming.size() - read);
    if (n > capacity) n = capacity;
    if (n) std::memcpy(buffer, incoming.data() + read, n);
    read += n;
    return n;
  }
  void Close(int) override { closed = true; }
  int IsConnected(int, int) override { return 1; }
  int AtEnd() override { return closed ? 1 : 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return closed ? 1 : 0; }

  // Bytes arrive and the link is told.
  void Arrive(const Bytes& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    NetNode::OnDataReady(0);
  }
  // The far end closes: the connection's own end message.
  void PeerCloses() {
    closed = true;
    Target()->Post(MSG_NODE_FINISHED, static_cast<MessageParam>(Id()), 0);
  }

  Bytes sent;
  Bytes incoming;
  size_t read = 0;
  bool closed = false;
};

// The protocol link above: reads whatever it is told of.
class ReadingLayer final : public NetLayer {
 public:
  ReadingLayer(MessageRouter* target, NetNode* sink) : NetLayer(nullptr, target, sink) {}
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    messages.push_back(std::to_string(id) + ":" + std::to_string(second));
  }
  void OnDataReady(MessageParam) override {
    uint8_t buffer[700];
    while (uint32_t got = ReadBytes(buffer, sizeof(buffer))) received.append(reinterpret_cast<char*>(buffer), got);
  }
  std::string received;
  std::vector<std::string> messages;
};

// Both ends of one protected direction.
struct FixedKeys {
  TlsCipherState write;
  TlsCipherState read;
};

inline bool PrepareKeys(TlsCipherState& write, TlsCipherState& read, uint8_t minor) {
  write.SetCipher(MakeCipher(TlsCipher::AES_128_CBC, false));
  read.SetCipher(MakeCipher(TlsCipher::AES_128_CBC, true));
  write.SetMacSpec(MakeMac(minor, TlsHash::SHA1));
  read.SetMacSpec(MakeMac(minor, TlsHash::SHA1));
  return write.Cipher() && read.Cipher() && write.MacSpec() && read.MacSpec();
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The wire form of a record, protected under the state when one is given.
inline Bytes WireRecord(uint32_t type, const Bytes& payload, TlsCipherState* state = nullptr,
                        ProtocolVersion version = ProtocolVersion(3, 1)) {
  Own<TlsRecord> record = MakeOwn<TlsRecord>();
  record->SetContentType(type);
  record->SetVersion(version);
  EXPECT_EQ(record->Set(payload.data(), payload.size()), STATUS_OK);
  if (state) record = record->Protect(state);
  EXPECT_TRUE(record);
  VectorSink sink;
  if (record) {
    EXPECT_EQ(record->WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  }
  return sink.data;
}

struct SeenRecord {
  uint32_t type;
  std::string payload;
};

// The link with what a client link would do with each record: handshake
// records are recorded and consumed, a change of cipher switches the read
// side, and application data goes up.
class RecordingLink final : public TlsLink {
 public:
  using TlsLink::TlsLink;
  void RecordReceived(uint32_t type, TlsRecord& record) override {
    seen.push_back({type, std::string(reinterpret_cast<const char*>(record.Data()), record.Length())});
    if (type == TLS_CONTENT_APPLICATION_DATA) {
      DeliverApplicationData();
      return;
    }
    DiscardCurrentRecord();
    if (type == TLS_CONTENT_CHANGE_CIPHER_SPEC && switch_on_change) {
      ActivatePendingCipher(TlsConnectionState::Direction::READ);
    }
  }
  bool AcceptServerVersion(const ProtocolVersion& version) override {
    asked_versions.push_back(version.Major() << 8 | version.Minor());
    return accept_versions;
  }
  std::vector<SeenRecord> seen;
  std::vector<int> asked_versions;
  bool accept_versions = false;
  bool switch_on_change = true;
};

class TlsLinkFixture : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &security_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    router_ = g_core.MainRouter();
    settings_ = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_TRUE(settings_);
    host_ = urls_.Facade()->GetHostNarrow("server.test", true);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    chain_.reset();
    if (host_) TlsDeleteHostServerInfo(host_);
    settings_.reset();
    PortFixture::TearDown();
  }

  // The link between a new memory connection and a new layer of the kind,
  // which listens for the link's ends.
  template <class Layer, class Link>
  Link* Stack(Own<Link> link, Layer** layer) {
    EXPECT_FALSE(link->IsPending());
    sink_ = new MemorySink(router_);
    link->SetSink(sink_);
    Link* raw = link.get();
    Own<Layer> made = MakeOwn<Layer>(router_, link.release());
    *layer = made.get();
    chain_ = std::move(made);
    EXPECT_EQ(chain_->AttachListener(chain_.get(), chain_.get()), STATUS_OK);
    return raw;
  }

  // A link at version 3.1 under a reading layer, told of the connection.
  RecordingLink* MakeLink() {
    RecordingLink* link = Stack(MakeOwn<RecordingLink>(router_, host_, 443, settings_.get()), &top_);
    link->Active()->SetVersion(ProtocolVersion(3, 1));
    link->Pending()->SetVersion(ProtocolVersion(3, 1));
    // The connection's notice walks up to the link, which takes it.
    EXPECT_EQ(static_cast<NetNode*>(sink_)->OnConnected(), 1);
    EXPECT_TRUE(link->LinkConnected());
    return link;
  }
  // Fixed keys in the link's pending states; the far end gets the other
  // halves.
  void PendingKeys(RecordingLink* link) {
    TlsCipherState* write = link->Pending()->WriteState();
    TlsCipherState* read = link->Pending()->ReadState();
    ASSERT_TRUE(PrepareKeys(*write, far_read_, 1));
    ASSERT_TRUE(PrepareKeys(far_write_, *read, 1));
  }

  static void Queue(TlsLink* link, uint32_t type, std::string_view text) {
    link->QueueOutgoing(TlsOutgoingItem::Copy(type, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  ConsoleModule console_;
  UrlModule urls_;
  SecurityModule security_;
  MessageRouter* router_ = nullptr;
  Own<TlsSettings> settings_;
  UrlHost* host_ = nullptr;
  MemorySink* sink_ = nullptr;
  Own<NetLayer> chain_;
  ReadingLayer* top_ = nullptr;
  TlsCipherState far_write_;
  TlsCipherState far_read_;
};

// Records of a byte stream, in order; those after a change of cipher are
// unprotected under the state.
inline std::vector<SeenRecord> SplitRecords(const Bytes& wire, TlsCipherState* state = nullptr) {
  std::vector<SeenRecord> out;
  MemoryRecordSource source(wire.data(), wire.size());
  bool sealed = false;
  while (source.Remaining() > 0) {
    Own<TlsRecord> record = MakeOwn<TlsRecord>(sealed ? TlsRecord::Form::PROTECTED : TlsRecord::Form::PLAIN);
    if (record->ReadFrom(source) != STATUS_OK) break;
    if (sealed) {
      record = record->Unprotect(state);
      if (!record) break;
    }
    if (state && record->ContentType() == TLS_CONTENT_CHANGE_CIPHER_SPEC) sealed = true;
    out.push_back({record->ContentType(), std::string(reinterpret_cast<const char*>(record->Data()), record->Length())});
  }
  return out;
}
