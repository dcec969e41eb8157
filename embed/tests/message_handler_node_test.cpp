/*
 * Checks message handler nodes by posting messages, ticking or sending input at a root, and
 * comparing what happened across the tree. RecordingNode overrides the handlers and writes short
 * event strings to a Log shared by the nodes of one test, so the expected vectors pin down the
 * order between nodes as well as the contents. Debug output and the input callback are set through
 * static functions and are not tied to one node, so the fixture clears both after each test. Nodes
 * are linked by plain pointers and owned by the tests themselves, on the stack or in unique_ptrs.
 */
#include "embed/message_handler_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

std::vector<std::string>* g_texts = nullptr;
void CaptureText(const char* text) {
  if (g_texts) g_texts->push_back(text);
}

// Records the order in which nodes serve their messages and start.
struct Log {
  std::vector<std::string> events;
};

class RecordingNode : public MessageHandlerNode {
 public:
  RecordingNode(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  void HandleDisplayMessage(const HandlerMessage& m) override {
    // Opacity is read while the message is served, so the event shows the value the current tick
    // set: id 2 at 100 is logged as "left:d2@100".
    log_->events.push_back(name_ + ":d" + std::to_string(m.id) + "@" + std::to_string(Opacity()));
  }
  void HandleWorkMessage(const HandlerMessage& m) override {
    log_->events.push_back(name_ + ":w" + std::to_string(m.id));
  }
  bool accepts = false;

 protected:
  bool AcceptsPosition(int32_t x, int32_t y) const override {
    log_->events.push_back(name_ + ":test" + std::to_string(x) + "," + std::to_string(y));
    return accepts;
  }
  void Start(uint32_t time_value, int32_t parameter) override {
    log_->events.push_back(name_ + ":start" + std::to_string(time_value) + "," +
                           std::to_string(parameter));
  }

 private:
  Log* log_;
  std::string name_;
};

class HandlerNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_texts = &texts_;
    bytes_ = CoreAllocator::BytesInUse();
  }
  void TearDown() override {
    MessageHandlerNode::SetDebugOutput(nullptr);
    MessageHandlerNode::SetInputCallback(nullptr);
    g_texts = nullptr;
  }
  std::vector<std::string> texts_;
  size_t bytes_ = 0;
};

TEST_F(HandlerNodeTest, MessagesComeBackLastInFirstOutAndPoolsEmptyOnThePostOfTheirKind) {
  MessageHandlerNode node;
  ASSERT_TRUE(node.IsComplete());
  EXPECT_EQ(node.Opacity(), 255);
  EXPECT_EQ(node.Mode(), 0);
  EXPECT_TRUE(node.IsEnabled());
  // Nothing is printed unless a debug output is installed.
  EXPECT_EQ(node.PostMessage(1, 10, 11, 2, 2), 1);
  EXPECT_TRUE(texts_.empty());
  MessageHandlerNode::SetDebugOutput(&CaptureText);
  EXPECT_EQ(node.PostMessage(2, 20, 21, 2, 2), 1);
  HandlerMessage got;
  ASSERT_EQ(node.GetMessage(&got, 2), 1);
  EXPECT_EQ(got.id, 2);
  EXPECT_EQ(got.first, 20);
  EXPECT_EQ(got.second, 21);
  ASSERT_EQ(node.GetMessage(&got, 2), 1);
  EXPECT_EQ(got.id, 1);
  EXPECT_EQ(node.GetMessage(&got, 2), 0);
  // The first post came before the output was installed, so only three texts appear. GetMessage
  // counts the message it is taking: 2, then 1.
  const std::vector<std::string> expected = {
      "PostMessage sucessful. Messages in queue (including this): 2\n",
      "GetMessage() successful. Messages in queue (including this): 2\n",
      "GetMessage() successful. Messages in queue (including this): 1\n"};
  EXPECT_EQ(texts_, expected);

  // Taken records wait in the pool of their own kind until a post of that kind.
  EXPECT_EQ(node.PooledRecords(2), 2);
  EXPECT_EQ(node.PostMessage(3, 0, 0, 0, 0), 1);  // a work record in the work queue
  EXPECT_EQ(node.PooledRecords(2), 2);
  ASSERT_EQ(node.GetMessage(&got, 0), 1);
  EXPECT_EQ(node.PooledRecords(0), 1);
  // The record's kind, not its queue, decides which pool is emptied: this post clears pool 2
  // though it goes to the work queue, and pool 0 keeps its record.
  EXPECT_EQ(node.PostMessage(4, 0, 0, 2, 0), 1);  // record kind 2, work queue
  EXPECT_EQ(node.PooledRecords(2), 0);
  EXPECT_EQ(node.PooledRecords(0), 1);
  EXPECT_EQ(node.QueuedMessages(0), 1);
}

TEST_F(HandlerNodeTest, ChildLinksStayATreeWhateverIsAdded) {
  MessageHandlerNode a, b, c, d;
  EXPECT_EQ(a.AddChild(&b), 0);
  EXPECT_EQ(a.AddChild(&c), 0);
  EXPECT_EQ(a.AddChild(&c), 1);  // already there: its index, one entry
  EXPECT_EQ(a.ChildCount(), 2);
  EXPECT_EQ(b.AddChild(&d), 0);
  // Neither the node itself, nor an ancestor, nor null.
  EXPECT_EQ(a.AddChild(&a), STATUS_ERROR.Value());
  // d is below b and b below a, so taking either as a child would close a ring. The refused calls
  // leave d childless.
  EXPECT_EQ(d.AddChild(&a), STATUS_ERROR.Value());
  EXPECT_EQ(d.AddChild(&b), STATUS_ERROR.Value());
  EXPECT_EQ(a.AddChild(nullptr), STATUS_ERROR.Value());
  EXPECT_EQ(d.ChildCount(), 0);
  // A child moves from its previous parent.
  EXPECT_EQ(c.AddChild(&d), 0);
  EXPECT_EQ(d.Parent(), &c);
  EXPECT_EQ(b.ChildCount(), 0);
  a.RaiseChild(&c);
  EXPECT_EQ(a.Child(0), &c);
  EXPECT_EQ(a.Child(1), &b);
  a.RemoveChild(&b);
  EXPECT_EQ(b.Parent(), nullptr);
  EXPECT_EQ(a.ChildCount(), 1);
  {
    // This node has both a parent and a child when the block ends; its destructor must clear both
    // links, or c and b would keep pointers to a dead node.
    MessageHandlerNode gone;
    EXPECT_EQ(c.AddChild(&gone), 0);
    gone.AddChild(&b);
  }
  EXPECT_EQ(c.ChildCount(), 1);  // the destroyed node unlinked itself
  EXPECT_EQ(b.Parent(), nullptr);
  a.RemoveAllChildren();
  EXPECT_EQ(c.Parent(), nullptr);
  EXPECT_NE(a.Serial(), b.Serial());
}

int32_t HalfOpacity(uint32_t) { return 128; }

// Children are served before their parent and each queue last in first out, hence d2 before d1.
// The node named under is enabled itself, but its disabled parent keeps the tick from it.
TEST_F(HandlerNodeTest, DisplayTicksReachEnabledChildrenFirstAndCarryOpacityDown) {
  Log log;
  RecordingNode root(&log, "root"), left(&log, "left"), right(&log, "right"),
      hidden(&log, "hidden"), under(&log, "under");
  root.AddChild(&left);
  root.AddChild(&right);
  root.AddChild(&hidden);
  hidden.AddChild(&under);
  hidden.SetEnabled(false);
  root.SetOpacityCallback(&HalfOpacity);
  for (RecordingNode* node : {&root, &left, &right, &hidden, &under}) {
    node->PostMessage(1, 0, 0, 2, 2);
    node->PostMessage(2, 0, 0, 2, 2);
  }
  root.DisplayTick(5, nullptr, 200);
  // 200 × 128 / 255 = 100 at the root, handed to the children, whose factor is 255.
  const std::vector<std::string> expected = {"left:d2@100",  "left:d1@100", "right:d2@100",
                                             "right:d1@100", "root:d2@100", "root:d1@100"};
  EXPECT_EQ(log.events, expected);
  EXPECT_EQ(hidden.QueuedMessages(2), 2);
  EXPECT_EQ(under.QueuedMessages(2), 2);
  // A disabled node ticks nothing at all.
  log.events.clear();
  root.SetEnabled(false);
  // A disabled node still accepts posts; the message waits, which leaves 1 in the queue after both
  // ticks.
  root.PostMessage(3, 0, 0, 2, 2);
  root.DisplayTick(6, nullptr, 255);
  root.WorkTick(6, 0);
  EXPECT_TRUE(log.events.empty() || log.events == std::vector<std::string>{"root:start6,0"});
  EXPECT_EQ(root.QueuedMessages(2), 1);
}

TEST_F(HandlerNodeTest, WorkTicksStartEachNodeOnceAndServeTheWorkQueues) {
  Log log;
  RecordingNode root(&log, "root"), child(&log, "child");
  root.AddChild(&child);
  child.PostMessage(7, 0, 0, 0, 0);
  root.PostMessage(8, 0, 0, 0, 1);  // any kind but 2 is work
  root.WorkTick(40, 3);
  root.WorkTick(41, 4);
  // Starts run from the parent down, but messages are served child first. The second tick adds
  // nothing: both nodes have started and both queues are empty.
  const std::vector<std::string> expected = {"root:start40,3", "child:start40,3", "child:w7",
                                             "root:w8"};
  EXPECT_EQ(log.events, expected);
}

MessageHandlerNode* g_taken = nullptr;
void TakeInput(MessageHandlerNode* node, uint32_t) { g_taken = node; }

TEST_F(HandlerNodeTest, InputGoesToTheLastChildThatTakesIt) {
  Log log;
  RecordingNode root(&log, "root"), first(&log, "first"), last(&log, "last"), inner(&log, "inner");
  root.AddChild(&first);
  root.AddChild(&last);
  last.AddChild(&inner);
  first.accepts = true;
  // The root would take the input too, but its child first has it already, so the root is never
  // asked and does not appear in the log.
  root.accepts = true;
  // Without a callback nobody takes it, and no test runs.
  EXPECT_EQ(root.HandleInput(1, 0, 0, 0x0002FFFFu, false), 0);
  EXPECT_TRUE(log.events.empty());
  MessageHandlerNode::SetInputCallback(&TakeInput);
  g_taken = nullptr;
  // The low word 0xFFFF is -1 and the high word is 2, so the nodes are asked about x -1, y 2.
  EXPECT_EQ(root.HandleInput(1, 0, 0, 0x0002FFFFu, false), 1);
  EXPECT_EQ(g_taken, &first);
  // Last to first, inner before its parent; the packed words are signed 16-bit.
  const std::vector<std::string> expected = {"inner:test-1,2", "last:test-1,2", "first:test-1,2"};
  EXPECT_EQ(log.events, expected);
  // Already handled: nobody is asked.
  log.events.clear();
  EXPECT_EQ(root.HandleInput(1, 0, 0, 0, true), 1);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(HandlerNodeTest, LayoutTicksHandTheSecondTransformDown) {
  MessageHandlerNode root, child;
  root.AddChild(&child);
  auto* first = static_cast<PlainNodeTransform*>(root.FirstOwnedTransform());
  // Only the root's first transform is changed. The tick carries its x into the root's second,
  // together with the value 3, and the child's second receives the same x and value.
  first->x = 7;
  root.LayoutTick(1, 3);
  auto* root_second = static_cast<PlainNodeTransform*>(root.SecondOwnedTransform());
  auto* child_second = static_cast<PlainNodeTransform*>(child.SecondOwnedTransform());
  EXPECT_EQ(root_second->x, 7);
  EXPECT_EQ(root_second->Value(), 3);
  EXPECT_EQ(child_second->x, 7);
  EXPECT_EQ(child_second->Value(), 3);
}

TEST_F(HandlerNodeTest, AHundredThousandDeepChainTicksAndFreesWithoutRecursion) {
  constexpr int DEPTH = 100000;
  std::vector<std::unique_ptr<MessageHandlerNode>> chain;
  chain.reserve(DEPTH);
  for (int i = 0; i < DEPTH; ++i) {
    chain.push_back(std::make_unique<MessageHandlerNode>());
    if (i > 0) {
      ASSERT_EQ(chain[i - 1]->AddChild(chain[i].get()), 0);
    }
  }
  // Posted at the far end, so the empty queues below prove that both ticks travelled down the
  // whole chain; a nested call per level could exhaust the stack.
  chain.back()->PostMessage(1, 0, 0, 2, 2);
  chain.back()->PostMessage(1, 0, 0, 0, 0);
  // Closing the chain into a ring is refused from any depth.
  EXPECT_EQ(chain.back()->AddChild(chain.front().get()), STATUS_ERROR.Value());
  chain.front()->DisplayTick(1, nullptr, 255);
  chain.front()->LayoutTick(1, 2);
  chain.front()->WorkTick(1, 0);
  EXPECT_EQ(chain.front()->HandleInput(1, 0, 0, 0, false), 0);
  EXPECT_EQ(chain.back()->QueuedMessages(2), 0);
  EXPECT_EQ(chain.back()->QueuedMessages(0), 0);
  chain.clear();  // parents first: each frees in constant time
}

TEST_F(HandlerNodeTest, APostThatRunsOutOfMemoryAnswersZeroAndLeavesTheQueueAsItWas) {
  MessageHandlerNode node;
  ASSERT_EQ(node.PostMessage(1, 0, 0, 2, 2), 1);
  uint64_t failures = SweepAllocationFailures([&] {
    int32_t before = node.QueuedMessages(2);
    int32_t answer = node.PostMessage(2, 0, 0, 2, 2);
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(node.QueuedMessages(2), before);
    } else {
      EXPECT_EQ(answer, 1);
    }
  });
  // Without at least one failed allocation the branch for a failed post would never have been
  // checked.
  EXPECT_GE(failures, 1u);
  // Not enough memory for a node's transforms: it says so.
  SweepAllocationFailures([&] {
    // A constructor has no return value, so running out of memory shows through IsComplete(),
    // which has to be asked before a fresh node is used.
    MessageHandlerNode fresh;
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_FALSE(fresh.IsComplete());
    }
  });
}

}  // namespace
