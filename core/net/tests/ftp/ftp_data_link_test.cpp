/*
 * Drives a data link over an in-memory wire and checks both what a reader gets and which messages
 * a listener hears. Bytes put in the wire's `incoming` are pulled out through `ReadRaw`, either as
 * they are or with block headers taken off. Setting `ended` plays the close of the connection.
 * `RunDue` comes before the message checks so that pending notices have been delivered by then.
 * The fixture ties one link, its wire and one listener together, and the last test builds its own
 * link under failing allocations.
 */
#include "core/net/ftp/ftp_data_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/net/testing/in_memory_wire.h"
#include "core/url/service/net_errors.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// The data connection: bytes arrive as the test says, then it ends.
using Wire = InMemoryWire;

// Keeps the messages in arrival order, so a test can check both how many of an id came and what
// the first ones carried.
class Recorder final : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    seen.push_back({id, first, second});
  }
  int Count(MessageId id) const {
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [id](const Seen& s) { return s.id == id; }));
  }
  struct Seen {
    MessageId id;
    MessageParam first, second;
  };
  std::vector<Seen> seen;
};

// Puts a three-byte header before the data: the descriptor, then the length with its high byte
// first. Block(0x40, "de") gives 40 00 02 'd' 'e'. The length has 16 bits, so `data` may hold at
// most 65535 bytes.
std::string Block(uint8_t descriptor, const std::string& data) {
  std::string block{static_cast<char>(descriptor), static_cast<char>(data.size() >> 8),
                    static_cast<char>(data.size() & 0xFF)};
  return block + data;
}

class FtpDataLinkTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    router_ = g_core.MainRouter();
    // The block test runs SetUp many times on one fixture object, so notices from the previous
    // round would otherwise be counted again.
    recorder_.seen.clear();
    link_ = MakeOwn<FtpDataLink>(router_);
    ASSERT_NE(link_, nullptr);
    wire_ = new Wire();  // the link owns its sink
    link_->SetSink(wire_);
    for (MessageId id : {MSG_NODE_CONNECTED, MSG_NODE_DATA_READY, MSG_NODE_FAILED, MSG_NODE_FINISHED}) {
      ASSERT_TRUE(router_->Subscribe(&recorder_, id, link_->Id()).IsOk());
    }
  }
  void TearDown() override {
    // Goes before the link is released, while the id it subscribed under still belongs to a live
    // link.
    router_->UnsubscribeListener(&recorder_);
    link_.reset();
    UrlModuleFixture::TearDown();
  }

  // Reads everything there is now, `room` bytes of buffer at a time.
  std::string ReadAll(uint32_t room) {
    std::string out;
    // The extra byte gives a valid pointer even when `room` is 0. The 0xEE fill makes sure that a
    // zero found after the data was written by the link.
    std::vector<uint8_t> buffer(room + 1, 0xEE);
    // Bounds the loop if reads never come to 0. The longest file here is 65536 bytes, and a room
    // of 2 yields one byte a read, so 100000 turns are enough.
    for (int guard = 0; guard < 100000; ++guard) {
      const uint32_t got = link_->ReadRaw(buffer.data(), room);
      // One byte of the room is kept for the closing NUL, so a read returns at most room - 1; with
      // no room it must return 0.
      EXPECT_LT(got, std::max<uint32_t>(room, 1));
      if (room > 0) {
        EXPECT_EQ(0, buffer[got]);
      }
      if (got == 0) break;
      out.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
    return out;
  }

  MessageRouter* router_ = nullptr;
  Own<FtpDataLink> link_;
  // Valid only while `link_` lives, since resetting the link also ends its sink.
  Wire* wire_ = nullptr;
  Recorder recorder_;
};

TEST_F(FtpDataLinkTest, BlocksGiveTheFileDataInAnyPiecesAndTheEndOnce) {
  struct Case {
    const char* name;
    std::string stream;
    std::string file;  // what the reader gets
    bool finished;     // an end-of-file block was in the stream
  };
  // Bit 0x40 ends the file after its block's data and bit 0x10 makes the block's data be dropped.
  // The rest must change nothing: 0x80 passes "x" on, and 0x4F still ends because it contains
  // 0x40. 65535 is the largest length a header can state.
  const std::vector<Case> cases = {
      {"two blocks, the last ends the file", Block(0, "abc") + Block(0x40, "de"), "abcde", true},
      {"a restart marker carries no file data", Block(0x10, "r 17") + Block(0, "ok") + Block(0x40, ""), "ok", true},
      {"end of file with data; what follows stays unread", Block(0x40, "end") + Block(0, "more"), "end", true},
      {"an empty block ends at once", Block(0, "") + Block(0x80, "x") + Block(0x40, "y"), "xy", true},
      {"other descriptor bits are ignored", Block(0x20, "e") + Block(0x4F, "f"), "ef", true},
      {"a block larger than the receive buffer", Block(0, std::string(65535, 'L')) + Block(0x40, "."), std::string(65535, 'L') + ".",
       true},
      {"a restart marker longer than the receive buffer", Block(0x10, std::string(9000, 'm')) + Block(0x40, "after"),
       "after", true},
      {"no end-of-file block: the connection's end ends it", Block(0, "cut"), "cut", false},
  };
  // Piece sizes of the arrivals: whole, every byte, the header split 1 + 2, uneven.
  const std::vector<std::vector<size_t>> splits = {{}, {1}, {1, 2}, {2, 5, 3}};
  for (const Case& c : cases) {
    for (const std::vector<size_t>& split : splits) {
      for (uint32_t room : {2u, 5u, 64u}) {
        SCOPED_TRACE(std::string(c.name) + ", room " + std::to_string(room) + ", pieces of " +
                     (split.empty() ? std::string("all") : std::to_string(split[0])));
        // Each round needs a fresh link and wire. Tearing down first balances the framework's own
        // SetUp, and the last round's SetUp is balanced by the framework's TearDown.
        TearDown();
        SetUp();
        link_->SetBlockMode(true);
        std::string got;
        size_t at = 0;
        for (size_t i = 0; at < c.stream.size(); ++i) {
          // The last size repeats once the list runs out: {2, 5, 3} cuts 2, 5, 3, 3 and so on.
          // `substr` shortens the final piece.
          const size_t size = split.empty() ? c.stream.size() : split[std::min(i, split.size() - 1)];
          wire_->incoming += c.stream.substr(at, size);
          at += size;
          // Reading after every piece leaves the link with half a header or half a block at times;
          // a read of 0 there must not lose its place.
          got += ReadAll(room);
        }
        // For the stream without an end-of-file block this is what brings the finish. For the
        // others the finish must still be counted once although the connection now ends too.
        wire_->ended = true;
        got += ReadAll(room);
        RunDue();
        EXPECT_EQ(c.file, got);
        EXPECT_EQ(1, recorder_.Count(MSG_NODE_FINISHED));
        EXPECT_TRUE(link_->Ended());
        // Once ended, a read gives nothing and no second notice.
        EXPECT_EQ("", ReadAll(room));
        RunDue();
        EXPECT_EQ(1, recorder_.Count(MSG_NODE_FINISHED));
        // For the cut stream the test leaves open whether a failure is also reported.
        if (c.finished) {
          EXPECT_EQ(0, recorder_.Count(MSG_NODE_FAILED));
        }
      }
    }
  }
}

TEST_F(FtpDataLinkTest, StreamModePassesBytesThroughAndEndsWithTheConnection) {
  // The explicit length 9 keeps the leading NUL, at which a plain literal conversion would stop.
  wire_->incoming = std::string("\x00\x01\r\nplain", 9);
  uint8_t buffer[7];
  // Seven bytes of room give six of data and the NUL, leaving "ain" for the next read.
  ASSERT_EQ(6u, link_->ReadRaw(buffer, sizeof buffer));
  EXPECT_EQ(std::string("\x00\x01\r\npl", 6), std::string(reinterpret_cast<char*>(buffer), 6));
  EXPECT_EQ(0, buffer[6]);
  EXPECT_EQ("ain", ReadAll(7));
  RunDue();
  // The read that returned 0 found the wire empty but still open, which is no end.
  EXPECT_EQ(0, recorder_.Count(MSG_NODE_FINISHED));
  wire_->ended = true;
  EXPECT_EQ("", ReadAll(7));
  RunDue();
  EXPECT_EQ(1, recorder_.Count(MSG_NODE_FINISHED));
}

TEST_F(FtpDataLinkTest, ACallerBufferOfOneByteGetsOnlyItsNul) {
  for (bool block : {false, true}) {
    SCOPED_TRACE(block ? "block mode" : "stream mode");
    link_->SetBlockMode(block);
    wire_->incoming = block ? Block(0, "data") : "data";
    uint8_t one = 0xEE;
    EXPECT_EQ(0u, link_->ReadRaw(&one, 1));
    EXPECT_EQ(0, one);
    // Keeps the stream round's bytes from standing before the block header of the next round.
    wire_->incoming.clear();
  }
}

TEST_F(FtpDataLinkTest, MessagesAreForwardedUnderTheLinksOwnIdAndSendsAreNotRetried) {
  // 777 is a sender id other than the link's; listeners must see the link's id in its place, with
  // the second parameter unchanged.
  link_->HandleMessage(MSG_NODE_CONNECTED, 777, 5);
  link_->HandleMessage(MSG_NODE_FAILED, 777, NETERR_GENERIC);
  RunDue();
  ASSERT_EQ(2u, recorder_.seen.size());
  EXPECT_EQ(MSG_NODE_CONNECTED, recorder_.seen[0].id);
  EXPECT_EQ(link_->Id(), recorder_.seen[0].first);
  EXPECT_EQ(5u, recorder_.seen[0].second);
  EXPECT_EQ(MSG_NODE_FAILED, recorder_.seen[1].id);
  EXPECT_EQ(static_cast<MessageParam>(NETERR_GENERIC), recorder_.seen[1].second);
  link_->OnSendReady();
  EXPECT_EQ(1, wire_->no_retry);
}

TEST_F(FtpDataLinkTest, AReceiveBufferThatCannotBeMadeFailsTheTransfer) {
  // The body runs repeatedly with allocations failing, so every setup step may fail and simply
  // leaves the round. What counts is the read: it either gives the whole file or reports one
  // out-of-memory failure, never a silent 0.
  const uint64_t failures = SweepAllocationFailures([this] {
    Own<FtpDataLink> link = MakeOwn<FtpDataLink>(router_);
    if (!link) return;
    auto* wire = new (std::nothrow) Wire();
    if (!wire) return;
    link->SetSink(wire);
    link->SetBlockMode(true);
    wire->incoming = Block(0x40, "whole");
    wire->ended = true;
    if (!router_->Subscribe(&recorder_, MSG_NODE_FAILED, link->Id()).IsOk()) return;
    // Cleared just before the read so that `seen[0]` below is this round's failure.
    recorder_.seen.clear();
    uint8_t buffer[16];
    const uint32_t got = link->ReadRaw(buffer, sizeof buffer);
    RunDue();
    if (got == 0) {
      ASSERT_EQ(1, recorder_.Count(MSG_NODE_FAILED));
      EXPECT_EQ(static_cast<MessageParam>(NETERR_NO_MEMORY), recorder_.seen[0].second);
    } else {
      EXPECT_EQ("whole", std::string(reinterpret_cast<char*>(buffer), got));
    }
    router_->UnsubscribeListener(&recorder_);
  });
  // Without at least one failed allocation the sweep would have proved nothing.
  EXPECT_GT(failures, 0u);
}

}  // namespace
