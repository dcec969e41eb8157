// A TLS link between a memory connection and a recording layer above it, on
// a fresh core with the URL and security modules and a manual clock. The
// far end is played with the record layer under the same fixed keys.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/tests/records_test_support.h"
#include "core/security/tests/tls_fixture_base.h"
#include "core/security/tests/tls_link_doubles.h"
#include "core/security/tls/tls_link.h"
#include "core/security/tls/tls_version.h"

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

class TlsLinkFixture : public TlsFixtureBase<> {
 protected:
  TlsLinkFixture() { host_name_ = "server.test"; }
  void SetUp() override {
    TlsFixtureBase::SetUp();
    if (HasFatalFailure()) return;
    router_ = g_core.MainRouter();
    settings_ = TlsSettings::Create(0, TlsSettings::PROFILE_FOLDER);
    ASSERT_TRUE(settings_);
  }
  void TearDown() override {
    chain_.reset();
    TlsFixtureBase::TearDown();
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

  MessageRouter* router_ = nullptr;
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
