/*
 * Drives a TLS link from both ends: items queued on it must show up as records in the memory sink,
 * and record bytes fed to the sink must reach RecordReceived and, for application data, the
 * reading layer. Tests that need the whole stack take it from MakeLink, which sets version 3.1 on
 * both states; PendingKeys has to follow before protected records are exchanged. Cipher states
 * move on with each record, so the far end must handle records in wire order. The last test builds
 * its own link over fixed input and repeats one exchange while allocations fail.
 */
#include "core/security/tls/tls_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/security/tests/tls_link_fixture.h"
#include "core/url/service/net_errors.h"

namespace {

class TlsLinkTest : public TlsLinkFixture {};

// Flattens each record to "type:payload", so a single comparison checks number, order, type and
// content.
std::vector<std::string> Describe(const std::vector<SeenRecord>& records) {
  std::vector<std::string> out;
  for (const SeenRecord& r : records) out.push_back(std::to_string(r.type) + ":" + r.payload);
  return out;
}

// The size in bytes is taken modulo 65536: 64 KB wraps to 0 and gets the default 4096, while 65 KB
// is 66560 and wraps to 1024. 40 KB still fits 16 bits and is capped at 32768.
TEST(TlsLinkBufferTest, TheReceiveBufferFollowsTheNetworkBufferSize) {
  struct Case {
    int32_t kilobytes;
    uint32_t bytes;
  };
  // 64 KB does not fit 16 bits and counts as none.
  for (const Case& c : {Case{0, 4096}, Case{8, 8192}, Case{4, 4096}, Case{32, 32768}, Case{40, 32768},
                        Case{64, 4096}, Case{65, 1024}}) {
    EXPECT_EQ(TlsLinkBufferCapacity(c.kilobytes), c.bytes) << c.kilobytes;
  }
}

TEST_F(TlsLinkTest, QueuedItemsShareRecordsAndFatalAlertsGoFirst) {
  RecordingLink* link = MakeLink();
  EXPECT_EQ(link->BufferCapacity(), 8192u);
  // While the hold count is 1 nothing is sent; HoldOutput(0, false) releases the whole queue at
  // once. That lets the test see how queued items are ordered and merged.
  link->HoldOutput(1, false);
  Queue(link, TLS_CONTENT_HANDSHAKE, "hello-");
  Queue(link, TLS_CONTENT_HANDSHAKE, "world");
  // A warning alert has its own queue type, yet goes out as an ordinary alert record (21). It
  // keeps its place behind the handshake data, unlike the fatal alert queued after it.
  Queue(link, TlsLink::CONTENT_WARNING_ALERT, "\x01\x2a");
  Queue(link, TLS_CONTENT_ALERT, "\x02\x28");
  // This type must not appear in the output at all, and the application data after it stays queued
  // until EnableApplicationData.
  Queue(link, TLS_CONTENT_SSL2, "never");
  Queue(link, TLS_CONTENT_APPLICATION_DATA, "early");
  EXPECT_TRUE(sink_->sent.empty());
  link->HoldOutput(0, false);
  EXPECT_EQ(Describe(SplitRecords(sink_->sent)),
            (std::vector<std::string>{"21:\x02\x28", "22:hello-world", "21:\x01\x2a"}));
  EXPECT_EQ(sink_->sends, 1u);

  // Data waits for the handshake, then goes in records no larger than the
  // receive buffer.
  sink_->sent.clear();
  // The 5 bytes of "early" still lead the queue, so 20005 bytes go out as 8192 + 8192 + 3621, the
  // first record being "early" and 8187 more.
  Queue(link, TLS_CONTENT_APPLICATION_DATA, std::string(20000, 'd'));
  EXPECT_TRUE(sink_->sent.empty());
  link->EnableApplicationData();
  std::vector<SeenRecord> records = SplitRecords(sink_->sent);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].payload, "early" + std::string(8187, 'd'));
  EXPECT_EQ(records[1].payload.size(), 8192u);
  EXPECT_EQ(records[2].payload.size(), 3621u);
  // Records of the buffer's size go one a send.
  EXPECT_EQ(sink_->sends, 4u);
  EXPECT_EQ(link->DataCount(), 0);

  // Purging keeps only fatal alerts.
  sink_->sent.clear();
  link->HoldOutput(1, false);
  Queue(link, TLS_CONTENT_HANDSHAKE, "dropped");
  Queue(link, TLS_CONTENT_APPLICATION_DATA, "dropped");
  Queue(link, TLS_CONTENT_ALERT, "\x02\x50");
  // The second argument asks for the purge. Application data is already enabled here, so its
  // absence from the output is due to the purge and not to the handshake gate.
  link->HoldOutput(0, true);
  EXPECT_EQ(Describe(SplitRecords(sink_->sent)), (std::vector<std::string>{"21:\x02\x50"}));
}

TEST_F(TlsLinkTest, ProtectionSwitchesEachWayAtItsOwnPoint) {
  RecordingLink* link = MakeLink();
  PendingKeys(link);
  link->EnableApplicationData();
  Queue(link, TLS_CONTENT_CHANGE_CIPHER_SPEC, "\x01");
  // This item makes no record. It marks the point in the queue where the write side takes up the
  // pending keys, so the change of cipher before it goes out plain and the items after it are
  // protected: four items, three records.
  Queue(link, TlsLink::CONTENT_SWITCH_WRITE, "");
  Queue(link, TLS_CONTENT_HANDSHAKE, "client finished");
  Queue(link, TLS_CONTENT_APPLICATION_DATA, "GET /");
  EXPECT_EQ(link->WriteProtection(), 3);
  EXPECT_EQ(Describe(SplitRecords(sink_->sent, &far_read_)),
            (std::vector<std::string>{"20:\x01", "22:client finished", "23:GET /"}));

  // A change of cipher and protected records in one read: the rest waits in
  // the buffer until the new read state is in force.
  link->switch_on_change = false;
  Bytes wire = WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1});
  const size_t change_size = wire.size();
  // A braced list is evaluated left to right, so far_write_ protects the records in the order they
  // arrive. The TLS MAC covers a running sequence number; another order would fail the check.
  for (const Bytes& record : {WireRecord(TLS_CONTENT_HANDSHAKE, ToBytes("server finished"), &far_write_),
                              WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("abc"), &far_write_),
                              WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("defgh"), &far_write_)}) {
    wire.insert(wire.end(), record.begin(), record.end());
  }
  sink_->Arrive(wire);
  EXPECT_EQ(Describe(link->seen), (std::vector<std::string>{"20:\x01"}));
  EXPECT_TRUE(link->WaitingForCipherChange());
  EXPECT_EQ(link->BufferUsed(), wire.size() - change_size);
  // Activation itself resumes parsing of the buffered bytes; no new data arrives between this call
  // and the checks.
  link->ActivatePendingCipher(TlsConnectionState::Direction::READ);
  EXPECT_EQ(link->ReadProtection(), 3);
  EXPECT_EQ(Describe(link->seen),
            (std::vector<std::string>{"20:\x01", "22:server finished", "23:abc", "23:defgh"}));
  EXPECT_EQ(top_->received, "abcdefgh");
  EXPECT_EQ(link->BufferUsed(), 0u);

  // Records cut anywhere come out whole; a spoiled one is bad_record_mac and
  // nothing of it goes up.
  Bytes more = WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes(std::string(1000, 'x')), &far_write_);
  // Pieces of 97 bytes leave the record incomplete until the last one. Its 1000 bytes also exceed
  // the reading layer's 700-byte buffer, so that layer must read more than once.
  for (size_t at = 0; at < more.size(); at += 97) {
    sink_->Arrive(Bytes(more.begin() + long(at), more.begin() + long(std::min(more.size(), at + 97))));
  }
  EXPECT_EQ(top_->received, "abcdefgh" + std::string(1000, 'x'));
  Bytes spoiled = WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("secret"), &far_write_);
  // Flips a bit in the first byte after the header. The length stays right, so the record is
  // framed normally and fails only when its protection is removed.
  spoiled[TlsRecord::HEADER_SIZE] ^= 1;
  sink_->Arrive(spoiled);
  ASSERT_TRUE(link->IsPending());
  EXPECT_EQ(link->Error().Level(), ALERT_LEVEL_FATAL);
  EXPECT_EQ(link->Error().Description(), ALERT_BAD_RECORD_MAC);
  EXPECT_EQ(top_->received.size(), 1008u);
}

TEST_F(TlsLinkTest, TheEndIsReportedOnceAndACutRecordIsNeverTakenForIt) {
  struct Case {
    const char* name;
    size_t cut;  // bytes of a second record that arrived before the close
    const char* message;
  };
  const Bytes whole = WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("body"));
  const Bytes second = WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("more of it"));
  const std::string failed = "11:" + std::to_string(NETERR_NETWORK);
  // With a 5-byte record header, 3 bytes end inside the header and 8 bytes end 3 bytes into the
  // body.
  for (const Case& c : {Case{"clean", 0, "12:0"}, Case{"in the header", 3, failed.c_str()},
                        Case{"in the body", 8, failed.c_str()}}) {
    RecordingLink* link = MakeLink();
    Bytes wire = whole;
    wire.insert(wire.end(), second.begin(), second.begin() + long(c.cut));
    sink_->Arrive(wire);
    EXPECT_EQ(top_->received, "body") << c.name;
    sink_->PeerCloses();
    RunDue();
    // A further notice after the close must not produce a second message; the comparison below
    // allows exactly one.
    link->OnDataReady(0);
    RunDue();
    EXPECT_EQ(top_->messages, (std::vector<std::string>{c.message})) << c.name;
    EXPECT_EQ(top_->received, "body") << c.name;
  }
}

TEST_F(TlsLinkTest, NothingIsParsedAndMessagesWaitWhileTheUserIsAsked) {
  RecordingLink* link = MakeLink();
  link->RaiseUserWait();
  const Bytes record = WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("later"));
  sink_->Arrive(record);
  EXPECT_TRUE(link->seen.empty());
  // Bytes are still taken from the connection while the user is asked; only parsing stops.
  EXPECT_EQ(link->BufferUsed(), record.size());

  // Each delivery while asked puts the message back 500 ms later.
  router_->Post(MSG_TLS_PUMP, static_cast<MessageParam>(link->Id()), 0);
  RunDue();
  bool handled = false;
  // The result is the wait in milliseconds until the next due message. After 499 ms it is 1, and
  // once the message has been delivered and put back it is 500 again.
  EXPECT_EQ(g_core.RunSlice(&handled), 500);
  clock_.Advance(499);
  RunDue();
  EXPECT_EQ(g_core.RunSlice(&handled), 1);
  clock_.Advance(1);
  RunDue();
  EXPECT_EQ(g_core.RunSlice(&handled), 500);

  link->LowerUserWait();
  link->OnDataReady(0);
  EXPECT_EQ(Describe(link->seen), (std::vector<std::string>{"23:later"}));
  EXPECT_EQ(top_->received, "later");
  EXPECT_EQ(link->BufferUsed(), 0u);
}

TEST_F(TlsLinkTest, RecordsOfAnotherVersionNeedTheLinksConsent) {
  struct Case {
    ProtocolVersion version;
    bool accept;
    std::vector<int> asked;
    uint32_t error;  // 511 none
    size_t seen;
  };
  const Case cases[] = {
      {ProtocolVersion(3, 1), false, {}, ALERT_NO_DESCRIPTION, 1},
      {ProtocolVersion(3, 2), false, {0x302}, ALERT_ILLEGAL_PARAMETER, 0},
      {ProtocolVersion(3, 2), true, {0x302}, ALERT_NO_DESCRIPTION, 1},
      {ProtocolVersion(3, 0), false, {0x300}, ALERT_ILLEGAL_PARAMETER, 0},
      // An older record format is refused even where versions are accepted.
      {ProtocolVersion(2, 0), true, {}, ALERT_ILLEGAL_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    RecordingLink* link = MakeLink();
    link->accept_versions = c.accept;
    // Cleared first, so the check below sees what the arriving record sets. A 3.x record sets it
    // even when its version is then refused.
    link->ServerInfo()->speaks_ssl3 = 0;
    sink_->Arrive(WireRecord(TLS_CONTENT_HANDSHAKE, ToBytes("hs"), nullptr, c.version));
    const int version = c.version.Major() << 8 | c.version.Minor();
    EXPECT_EQ(link->asked_versions, c.asked) << version;
    EXPECT_EQ(link->IsPending() ? link->Error().Description() : ALERT_NO_DESCRIPTION, c.error) << version;
    EXPECT_EQ(link->seen.size(), c.seen) << version;
    EXPECT_EQ(link->ServerInfo()->speaks_ssl3, c.version.Major() > 2 ? 1 : 0) << version;
  }

  // Bytes before any version was chosen are unexpected.
  RecordingLink* link = MakeLink();
  link->Active()->Clear();
  const Bytes record = WireRecord(TLS_CONTENT_HANDSHAKE, ToBytes("hs"));
  // With no version chosen the parser consumes nothing, so it reports 0 bytes used.
  EXPECT_EQ(link->ParseInbound(record.data(), record.size()), 0u);
  EXPECT_EQ(link->Error().Description(), ALERT_UNEXPECTED_MESSAGE);
}

TEST_F(TlsLinkTest, SettingsThatAllowNoConnectionRefuseTheLink) {
  struct Case {
    bool library_failed;
    bool ssl3, tls10, tls11;
    uint32_t error;
  };
  for (const Case& c : {Case{true, false, true, false, 848}, Case{false, false, false, false, 1104},
                        Case{false, false, false, true, ALERT_NO_DESCRIPTION}}) {
    settings_->SetLibraryFailed(c.library_failed);
    settings_->SetProtocolSwitches(c.ssl3, c.tls10, c.tls11);
    // Built directly, because Stack expects a link without an error. A refused link has no active
    // state, so IsPending must be checked before Active() is used.
    RecordingLink link(router_, host_, 443, settings_.get());
    EXPECT_EQ(link.IsPending() ? link.Error().Description() : ALERT_NO_DESCRIPTION, c.error);
    EXPECT_EQ(link.Active() != nullptr, c.error == ALERT_NO_DESCRIPTION);
  }
}

}  // namespace

namespace {

// Counts what it is handed; switches at a change of cipher.
class CountingLink final : public TlsLink {
 public:
  using TlsLink::TlsLink;
  // Keeps a count and no copies, so the handler itself allocates nothing while allocations are
  // made to fail.
  void RecordReceived(uint32_t type, TlsRecord&) override {
    if (type == TLS_CONTENT_APPLICATION_DATA) {
      DeliverApplicationData();
      return;
    }
    ++control_records;
    DiscardCurrentRecord();
    if (type == TLS_CONTENT_CHANGE_CIPHER_SPEC) ActivatePendingCipher(TlsConnectionState::Direction::READ);
  }
  int control_records = 0;
};

TEST_F(TlsLinkTest, RunningOutOfMemoryLeavesTheErrorOrTheWholeExchange) {
  TlsCipherState far_write, far_read, spare_write, spare_read;
  // PrepareKeys fills both ends of a direction; the spares take the halves not needed here. Each
  // run below prepares its read state with the same last argument, 1, so input protected once by
  // far_write fits the link of every run.
  ASSERT_TRUE(PrepareKeys(far_write, spare_read, 1));
  ASSERT_TRUE(PrepareKeys(spare_write, far_read, 1));
  Bytes incoming = WireRecord(TLS_CONTENT_CHANGE_CIPHER_SPEC, {1});
  for (const Bytes& record : {WireRecord(TLS_CONTENT_HANDSHAKE, ToBytes("server finished"), &far_write),
                              WireRecord(TLS_CONTENT_APPLICATION_DATA, ToBytes("the body"), &far_write)}) {
    incoming.insert(incoming.end(), record.begin(), record.end());
  }
  // Every early return in the body is an accepted way to run out of memory. A run that gets past
  // them must end either with the out-of-memory error or with the complete exchange.
  const uint64_t runs = SweepAllocationFailures([&] {
    Own<CountingLink> link = MakeOwn<CountingLink>(router_, host_, 443, settings_.get());
    if (!link) return;
    if (link->IsPending()) {
      EXPECT_EQ(link->Error().Description(), ALERT_OUT_OF_MEMORY);
      return;
    }
    auto* sink = new (std::nothrow) FixedSink(incoming);
    if (!sink) return;
    link->SetSink(sink);
    link->Active()->SetVersion(ProtocolVersion(3, 1));
    link->Pending()->SetVersion(ProtocolVersion(3, 1));
    TlsCipherState* write = link->Pending()->WriteState();
    TlsCipherState* read = link->Pending()->ReadState();
    TlsCipherState peer_write, peer_read;
    if (!write || !read || !PrepareKeys(*write, peer_read, 1) || !PrepareKeys(peer_write, *read, 1)) return;
    link->SetLinkConnected(true);
    link->EnableApplicationData();
    static const uint8_t ONE = 1;
    Own<TlsOutgoingItem> items[] = {
        TlsOutgoingItem::Copy(TLS_CONTENT_CHANGE_CIPHER_SPEC, &ONE, 1),
        TlsOutgoingItem::Copy(TlsLink::CONTENT_SWITCH_WRITE, nullptr, 0),
        TlsOutgoingItem::Copy(TLS_CONTENT_APPLICATION_DATA, reinterpret_cast<const uint8_t*>("GET"), 3)};
    // All items are checked before the first is queued, so a failed copy never leaves a partial
    // exchange behind.
    for (const Own<TlsOutgoingItem>& item : items) {
      if (!item) return;
    }
    for (Own<TlsOutgoingItem>& item : items) link->QueueOutgoing(std::move(item));
    link->OnDataReady(0);
    uint8_t body[32];
    // No layer sits above this link, so the test takes the application data from it directly.
    const uint32_t got = link->ReadRaw(body, sizeof(body));
    if (link->IsPending()) {
      EXPECT_EQ(link->Error().Description(), ALERT_OUT_OF_MEMORY);
      return;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), got), "the body");
    EXPECT_EQ(link->control_records, 2);
    EXPECT_EQ(link->WriteProtection(), 3);
    EXPECT_EQ(link->ReadProtection(), 3);
  });
  // Guards against a sweep that stops early and passes without having tried the later allocations.
  EXPECT_GT(runs, 50u);
}

}  // namespace
