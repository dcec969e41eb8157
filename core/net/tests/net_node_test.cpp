/*
 * Exercises how chains of net nodes pass notices upward and reads, sends and stops downward, and
 * how nodes that are still in a call get deleted later. Test doubles stand at the bottom and in
 * the layers above, counting calls and deletions, while the test fires notices at the bottom node
 * and checks how far they travelled. Which layers take part depends on a per-node connected flag.
 * Deferred deletion runs on the fixture's clock, so those tests advance time and then run the due
 * work. The deletion counter and the wipe log are globals and must be reset before they are
 * checked.
 */
#include "core/net/net_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/messages/message_router.h"
#include "core/base/records/byte_array.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/service/url_module_state.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// Raised by the destructors of both test doubles, so deleting a layer that owns a bottom node adds
// 2. It is a global because it has to outlive the nodes it counts.
int g_deleted = 0;

// The bottom of a chain: hands out its bytes and records what reached it.
class Bottom : public NetNode {
 public:
  explicit Bottom(MessageRouter* target = nullptr, std::string data = {})
      : NetNode(nullptr, target), data_(data) {}
  ~Bottom() override { ++g_deleted; }

  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override { return 1; }
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    sent_.append(reinterpret_cast<const char*>(buffer.get()), length);
  }
  // Reading consumes from the front: with "abcdef" and a capacity of 4 it returns 4 and leaves
  // "ef". Once the data is used up it returns 0.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(data_.size()));
    std::memcpy(buffer, data_.data(), count);
    data_.erase(0, count);
    return count;
  }
  void Close(int) override {}
  int IsConnected(int, int) override { return IsConnectedFlag() ? 1 : 0; }
  int AtEnd() override { return data_.empty() ? 1 : 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return 0; }
  // Counts the stop first, then still runs the base version so that the node's own handling of a
  // stop is kept.
  void Stop() override {
    ++stops_;
    NetNode::Stop();
  }
  // Opens SetParent to the tests. It links upward only: the parent's sink is not changed, which is
  // how a side node is built.
  void Adopt(NetNode* parent) { SetParent(parent); }

  std::string data_;
  std::string sent_;
  int stops_ = 0;
};

// A layer that counts what reaches it and, once told of the connection,
// reads its sink's bytes upper-cased.
class Layer : public NetLayer {
 public:
  explicit Layer(NetNode* sink = nullptr) : NetLayer(nullptr, nullptr, sink) {}
  ~Layer() override { ++g_deleted; }

  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  // The answer either comes from the nodes further up, through the base call, or is fixed by
  // connected_answer_, in which case the walk ends here.
  int OnConnected() override {
    ++connected_;
    return pass_connected_ ? NetNode::OnConnected() : connected_answer_;
  }
  // The upper-casing is a marker: a test can tell from the letters whether a read went through
  // this override or bypassed the layer.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t count = NetLayer::ReadRaw(buffer, capacity);
    for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(std::toupper(buffer[i]));
    return count;
  }
  // The callback runs before the notice is passed on and while the sink's own call is still on the
  // stack, which lets a test act on the chain in mid-notice.
  void OnDataReady(MessageParam argument) override {
    ++data_ready_;
    if (on_data_) on_data_(this);
    if (pass_data_) NetNode::OnDataReady(argument);
  }
  void OnSideDataReady(MessageParam) override { ++side_data_ready_; }
  void ReportProgress(int kind, int value, const char* text, void* answer) override {
    // Raises before the kind is recorded, so a failed notice leaves no trace in progress_ and goes
    // no further up.
    if (raise_on_progress_) RaiseNoMemory();
    progress_.push_back(kind);
    NetNode::ReportProgress(kind, value, text, answer);
  }

  int connected_ = 0;
  bool pass_connected_ = true;
  int connected_answer_ = 1;
  int data_ready_ = 0;
  int side_data_ready_ = 0;
  bool pass_data_ = false;
  bool raise_on_progress_ = false;
  // A plain function pointer, so a lambda stored here cannot capture; the layer is handed in as
  // the argument instead.
  void (*on_data_)(Layer*) = nullptr;
  std::vector<int> progress_;
};

class Recorder : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    seen_.push_back({id, first, second});
  }
  struct Seen {
    MessageId id;
    MessageParam first, second;
  };
  std::vector<Seen> seen_;
};

class NetNodeTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    // Fetched after the base SetUp, since the module state belongs to the environment which that
    // call prepares.
    state_ = UrlModuleState::Current();
    ASSERT_NE(state_, nullptr);
    g_deleted = 0;
  }

  // Runs the housekeeping pass that is due after its delay.
  void Housekeep() {
    // Advancing the clock only makes the pass due; RunDue is what executes it.
    clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS);
    RunDue();
  }

  int Listed() const { return state_->DeferredDeletions()->Count(); }

  static std::string Read(NetNode* node) {
    uint8_t buffer[64];
    // One read of at most 64 bytes, so test data has to stay below that to come back whole.
    const uint32_t count = node->ReadBytes(buffer, sizeof buffer);
    return std::string(reinterpret_cast<const char*>(buffer), count);
  }

  UrlModuleState* state_ = nullptr;
};

TEST_F(NetNodeTest, IdsCountFromOneAndALayerKnowsItsSinksId) {
  Own<Bottom> bottom = MakeOwn<Bottom>();
  Own<Layer> layer = MakeOwn<Layer>(bottom.get());
  // The layer owns its sink from here on. Without the release both the layer and the Own would
  // delete the node.
  Bottom* sink = bottom.release();
  EXPECT_EQ(sink->Id(), 1u);
  EXPECT_EQ(layer->Id(), 2u);
  EXPECT_EQ(sink->Parent(), layer.get());
  // A layer answers for its own id 2 and for its sink's id 1, but the sink does not answer for the
  // layer above it.
  EXPECT_EQ(layer->HasId(1, 0), 1);
  EXPECT_EQ(layer->HasId(2, 0), 1);
  EXPECT_EQ(layer->HasId(3, 0), 0);
  EXPECT_EQ(sink->HasId(2, 0), 0);
}

TEST_F(NetNodeTest, DataReadyWithoutParentPostsOneMessageAtOnce) {
  Recorder recorder;
  MessageRouter* router = g_core.MainRouter();
  Own<Bottom> bottom = MakeOwn<Bottom>(router);
  ASSERT_TRUE(router->Subscribe(&recorder, MSG_NODE_DATA_READY, bottom->Id()).IsOk());
  // The argument 5 is not carried into the message: the second parameter is expected to be 0 and
  // the first is the node's id. The clock is not advanced, so the post must have no delay.
  bottom->OnDataReady(5);
  RunDue();
  ASSERT_EQ(recorder.seen_.size(), 1u);
  EXPECT_EQ(recorder.seen_[0].id, MSG_NODE_DATA_READY);
  EXPECT_EQ(recorder.seen_[0].first, bottom->Id());
  EXPECT_EQ(recorder.seen_[0].second, 0u);
  // Deleting the node leaves no registration behind on its target.
  ASSERT_TRUE(router->Subscribe(bottom.get(), MSG_NODE_FINISHED, bottom->Id()).IsOk());
  // Kept only to compare addresses after the node is gone; it must not be dereferenced. The id is
  // then written as 1 because the node can no longer be asked.
  const MessageListener* gone = bottom.get();
  bottom.reset();
  EXPECT_FALSE(router->IsSubscribed(gone, MSG_NODE_FINISHED, 1));
  // The recorder lives on the stack, so it is taken off the router before it goes out of scope.
  router->UnsubscribeListener(&recorder);
}

TEST_F(NetNodeTest, DataReadyGoesToTheParentPastLayersNotYetConnectedOrSideways) {
  Own<Bottom> bottom = MakeOwn<Bottom>();
  Bottom* raw = bottom.get();
  Own<Layer> lower = MakeOwn<Layer>(bottom.release());
  Layer* middle = lower.get();
  middle->pass_data_ = true;
  Own<Layer> top = MakeOwn<Layer>(lower.release());

  // The middle layer was not told of the connection: it is passed over.
  raw->OnDataReady(0);
  EXPECT_EQ(middle->data_ready_, 0);
  EXPECT_EQ(top->data_ready_, 1);

  // Both layers pass the notice on, so this one call marks the middle and the top as connected.
  // The next data notice therefore stops at the middle first, which forwards it and brings the
  // top's count to 2.
  EXPECT_EQ(raw->OnConnected(), 1);
  raw->OnDataReady(0);
  EXPECT_EQ(middle->data_ready_, 1);
  EXPECT_EQ(top->data_ready_, 2);

  // A node that hangs under a layer without being its sink.
  Own<Layer> control = MakeOwn<Layer>();
  Own<Bottom> data = MakeOwn<Bottom>();
  // The control layer still has no sink, so it sees the data node as a side node and gets
  // OnSideDataReady instead of OnDataReady.
  data->Adopt(control.get());
  data->OnDataReady(0);
  EXPECT_EQ(control->side_data_ready_, 1);
  EXPECT_EQ(control->data_ready_, 0);
}

TEST_F(NetNodeTest, ReadsPassThroughALayerUntilTheConnectionReachesIt) {
  Own<Bottom> bottom = MakeOwn<Bottom>(nullptr, "abcdef");
  Bottom* raw = bottom.get();
  Own<Layer> layer = MakeOwn<Layer>(bottom.release());
  // Lower case proves that the layer's ReadRaw was bypassed. This read also empties the bottom
  // node, so new data is set before the next one.
  EXPECT_EQ(Read(layer.get()), "abcdef");
  raw->data_ = "ghi";
  EXPECT_EQ(raw->OnConnected(), 1);
  EXPECT_TRUE(layer->IsConnectedFlag());
  EXPECT_EQ(Read(layer.get()), "GHI");
  // A stop travels down and clears the flags, so the next connect is
  // announced again.
  layer->Stop();
  EXPECT_EQ(raw->stops_, 1);
  EXPECT_FALSE(layer->IsConnectedFlag());
  raw->data_ = "jk";
  EXPECT_EQ(Read(layer.get()), "jk");
}

TEST_F(NetNodeTest, TheConnectedWalkPassesNodesAlreadyToldAndAnswersTheirResult) {
  Own<Bottom> bottom = MakeOwn<Bottom>();
  Bottom* raw = bottom.get();
  Own<Layer> lower = MakeOwn<Layer>(bottom.release());
  Layer* middle = lower.get();
  middle->pass_connected_ = false;
  Own<Layer> top = MakeOwn<Layer>(lower.release());
  top->pass_connected_ = false;
  top->connected_answer_ = 2;

  EXPECT_EQ(raw->OnConnected(), 1);  // the middle layer keeps it
  EXPECT_EQ(middle->connected_, 1);
  EXPECT_EQ(top->connected_, 0);
  // The top counts as told even though it answered 2. That is why the third call finds nobody
  // left, returns 1 and leaves the top's count at 1.
  EXPECT_EQ(raw->OnConnected(), 2);  // passes the middle, the top refuses
  EXPECT_EQ(middle->connected_, 1);
  EXPECT_EQ(top->connected_, 1);
  EXPECT_EQ(raw->OnConnected(), 1);  // everyone was told
  EXPECT_EQ(top->connected_, 1);

  // A disconnect clears the flags on its way up; the walk starts over.
  raw->OnDisconnected(0, 0);
  EXPECT_FALSE(middle->IsConnectedFlag());
  EXPECT_FALSE(top->IsConnectedFlag());
  // With the flags cleared the middle layer is asked again and keeps the notice as it did the
  // first time, so its count becomes 2.
  EXPECT_EQ(raw->OnConnected(), 1);
  EXPECT_EQ(middle->connected_, 2);
  EXPECT_EQ(raw->CallDepth(), 0);
}

TEST_F(NetNodeTest, ARaiseInANoticeLowersTheCallDepthAgain) {
  Own<Bottom> bottom = MakeOwn<Bottom>();
  Bottom* raw = bottom.get();
  Own<Layer> layer = MakeOwn<Layer>(bottom.release());
  layer->raise_on_progress_ = true;
  // The raise leaves the notice half-way through. The depth taken for the call must still be given
  // back, or the node would look busy forever and could not be deleted.
  EXPECT_EQ(RecoveryFrame::Run([raw] { raw->ReportProgress(4, 0, "h", nullptr); }),
            STATUS_NO_MEMORY);
  EXPECT_EQ(raw->CallDepth(), 0);
  EXPECT_EQ(layer->IsIdle(0, 0), 1);
}

TEST_F(NetNodeTest, AChainDestroyedInsideItsOwnNoticeGoesAtTheNextHousekeepingPass) {
  Own<Bottom> bottom = MakeOwn<Bottom>();
  Bottom* raw = bottom.get();
  Layer* top = MakeOwn<Layer>(bottom.release()).release();
  top->on_data_ = [](Layer* self) {
    EXPECT_EQ(self->IsIdle(0, 0), 0);  // its sink's call is on the stack
    // Called twice on purpose: a node already listed must not be listed again, so one entry is
    // expected afterwards.
    NetNode::DestroyWhenIdle(self);
    NetNode::DestroyWhenIdle(self);
  };
  raw->OnDataReady(0);
  EXPECT_EQ(g_deleted, 0);
  EXPECT_EQ(Listed(), 1);

  // One millisecond short of the delay nothing may be deleted; the single millisecond added next
  // makes the pass due.
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS - 1);
  RunDue();
  EXPECT_EQ(g_deleted, 0);
  clock_.Advance(1);
  RunDue();
  EXPECT_EQ(g_deleted, 2);  // the layer and, idle now, its sink
  EXPECT_EQ(Listed(), 0);
  Housekeep();
  EXPECT_EQ(g_deleted, 2);
}

TEST_F(NetNodeTest, ABusyNodeIsRetriedUntilItIsIdle) {
  Bottom* node = MakeOwn<Bottom>().release();
  {
    // Holds the node busy until the end of the block, so the pass inside it has to keep the entry
    // and schedule another pass.
    NetCallGuard busy(node);
    NetNode::DestroyWhenIdle(node);
    Housekeep();
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(Listed(), 1);
    EXPECT_TRUE(state_->HousekeepingPending());
  }
  Housekeep();
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(Listed(), 0);
  EXPECT_FALSE(state_->HousekeepingPending());
}

TEST_F(NetNodeTest, ANodeDeletedWhileListedLeavesAFinishedEntryForTheNextPass) {
  Own<Bottom> node = MakeOwn<Bottom>();
  {
    NetCallGuard busy(node.get());
    NetNode::DestroyWhenIdle(node.get());
  }
  ASSERT_EQ(Listed(), 1);
  // The owner deletes the node before the pass runs. The entry has to be marked finished and its
  // pointer cleared, otherwise the pass would delete the node a second time.
  node.reset();
  auto* entry = static_cast<NetDeferredEntry*>(state_->DeferredDeletions()->First());
  EXPECT_EQ(entry->state, NetDeferredEntry::STATE_FINISHED);
  EXPECT_EQ(entry->node, nullptr);
  Housekeep();
  EXPECT_EQ(Listed(), 0);
  EXPECT_EQ(g_deleted, 1);
}

TEST_F(NetNodeTest, SetSinkWithABusySinkInstallsTheNewOneAndDefersTheOld) {
  Own<Bottom> first = MakeOwn<Bottom>();
  Bottom* old = first.get();
  Own<Layer> layer = MakeOwn<Layer>(first.release());
  Own<Bottom> second = MakeOwn<Bottom>();
  {
    NetCallGuard busy(old);
    // A layer is idle only if its sink is too. After the swap it is idle again although the old
    // sink is still busy, because that one no longer belongs to it.
    EXPECT_EQ(layer->IsIdle(0, 0), 0);
    layer->SetSink(second.get());
    EXPECT_EQ(layer->Sink(), second.get());
    EXPECT_EQ(second->Parent(), layer.get());
    EXPECT_EQ(old->Parent(), nullptr);
    EXPECT_EQ(layer->IsIdle(0, 0), 1);
  }
  // The layer took ownership in SetSink, so the Own gives the node up without deleting it.
  second.release();
  EXPECT_EQ(g_deleted, 0);
  Housekeep();
  EXPECT_EQ(g_deleted, 1);
  EXPECT_EQ(layer->Sink()->Parent(), layer.get());
}

TEST_F(NetNodeTest, NoAllocationFailureLosesAScheduledNode) {
  const uint64_t failing_runs = SweepAllocationFailures([this] {
    g_deleted = 0;
    Bottom* node = MakeOwn<Bottom>().release();
    // The failing allocation may be the node's own; then there is nothing to schedule and the run
    // ends here.
    if (!node) return;
    {
      NetCallGuard busy(node);
      NetNode::DestroyWhenIdle(node);
    }
    Housekeep();
    // What a failed post left listed goes at the next pass (at the latest
    // the one of shutdown).
    state_->RunNetHousekeeping();
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(Listed(), 0);
  });
  // Makes sure the sweep really injected failures; with none, the checks above would have covered
  // just the normal path.
  EXPECT_GT(failing_runs, 0u);
}

struct Wiped {
  const uint8_t* at;
  // A copy taken during the callback, since the wiped buffer may be freed right after it.
  std::string bytes;
};
std::vector<Wiped> g_wiped;
void RecordWipe(const uint8_t* data, size_t size) {
  g_wiped.push_back({data, std::string(reinterpret_cast<const char*>(data), size)});
}

Own<uint8_t[]> Bytes(const char* text) {
  // The terminating zero is left out, so "secret" gives exactly 6 bytes, the length the test
  // passes along.
  Own<uint8_t[]> bytes = MakeOwnArray<uint8_t>(std::strlen(text));
  std::memcpy(bytes.get(), text, std::strlen(text));
  return bytes;
}

TEST_F(NetNodeTest, BytesSentToALayerWithoutSinkAreWipedAndDropped) {
  Own<Bottom> bottom = MakeOwn<Bottom>();
  Bottom* raw = bottom.get();
  Own<Layer> layer = MakeOwn<Layer>(bottom.release());
  layer->SendBytes(Bytes("to sink"), 7);
  EXPECT_EQ(raw->sent_, "to sink");
  // Detaching hands the sink back to the caller, which now has to delete it.
  Own<NetNode> detached(layer->DetachSink());
  EXPECT_EQ(detached->Parent(), nullptr);

  g_wiped.clear();
  SetByteWipeObserver(&RecordWipe);
  Own<uint8_t[]> secret = Bytes("secret");
  // Noted before the move empties the Own, so the wipe can be matched to this very buffer.
  const uint8_t* at = secret.get();
  layer->SendBytes(std::move(secret), 6);
  // Removed before the assertion, which may leave the test early and would otherwise keep the
  // observer installed.
  SetByteWipeObserver(nullptr);
  ASSERT_EQ(g_wiped.size(), 1u);
  EXPECT_EQ(g_wiped[0].at, at);
  // The observer sees the buffer after it was overwritten, hence six zero bytes instead of the
  // text.
  EXPECT_EQ(g_wiped[0].bytes, std::string(6, '\0'));
  EXPECT_EQ(layer->Load(), 1);
  EXPECT_EQ(Read(layer.get()), "");
}

TEST_F(NetNodeTest, UnattendedIsInheritedFromAnyNodeAbove) {
  Own<Bottom> bottom = MakeOwn<Bottom>();
  Bottom* raw = bottom.get();
  Own<Layer> lower = MakeOwn<Layer>(bottom.release());
  Layer* middle = lower.get();
  Own<Layer> top = MakeOwn<Layer>(lower.release());
  EXPECT_EQ(NetNode::IsUnattended(raw), 0);
  top->SetUnattended(true);
  EXPECT_EQ(NetNode::IsUnattended(raw), 1);
  EXPECT_EQ(NetNode::IsUnattended(middle), 1);
  top->SetUnattended(false);
  // The setting works downward only: marking the middle layer affects the bottom node, while the
  // top stays attended.
  middle->SetUnattended(true);
  EXPECT_EQ(NetNode::IsUnattended(top.get()), 0);
  EXPECT_EQ(NetNode::IsUnattended(raw), 1);
  EXPECT_EQ(NetNode::IsUnattended(nullptr), 0);
}

}  // namespace
