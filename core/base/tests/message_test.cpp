/*
 * Tests message delivery from subscribing and posting through the queue to the listeners, driven
 * by a clock the tests move by hand. Post puts a message in the core's queue if a listener
 * matches; RunDue or RunSlice then dispatches what is due, and the logging listeners append each
 * delivery to one shared log whose order the checks compare. Actions attached to listeners post,
 * cancel, unsubscribe, raise or delete in the middle of a delivery. Further cases count pooled
 * records and blocks, inject allocation failures and compare a long random run with a model.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/base/messages/core_timer.h"
#include "core/base/module/core.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"

namespace {

// The defaulted comparison lets a test check a whole delivery sequence, order included, with one
// EXPECT_EQ.
struct Delivery {
  std::string listener;
  MessageId id;
  MessageParam first;
  MessageParam second;
  bool operator==(const Delivery&) const = default;
};

// Logs what it is handed and then runs an optional action.
class LoggingListener : public MessageListener {
 public:
  LoggingListener(std::string name, std::vector<Delivery>* log)
      : name_(std::move(name)), log_(log) {}
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override {
    log_->push_back({name_, id, first, second});
    // The entry is logged first, so an action can read its own message from log_.back(). Nothing
    // may follow the action, because one of them deletes the listener it belongs to.
    if (action) action();
  }
  std::function<void()> action;

 private:
  std::string name_;
  std::vector<Delivery>* log_;
};

constexpr MessageId ID = 77;

class MessageTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_TRUE(InitCore().IsOk());
    router_ = g_core.MainRouter();
  }
  MessageRouter* router_ = nullptr;
  std::vector<Delivery> log_;
};

TEST_F(MessageTest, DeliversByDueTimeAndEqualTimesInPostingOrder) {
  LoggingListener listener("a", &log_);
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  // The messages carry 1 to 4, so 1 is due at 30, 2 and 3 at 10, and 4 at 0. Advancing by 10 and
  // then 20 reaches 30 in total and gives 4, then 2 and 3, then 1.
  const uint32_t delays[] = {30, 10, 10, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(router_->Post(ID, i + 1, 0, delays[i]), 1);

  std::vector<MessageParam> order;
  listener.action = [&] { order.push_back(log_.back().first); };
  EXPECT_EQ(RunDue(), 1);
  clock_.Advance(10);
  EXPECT_EQ(RunDue(), 2);
  clock_.Advance(20);
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(order, (std::vector<MessageParam>{4, 2, 3, 1}));
}

TEST_F(MessageTest, FilteredListenersRunBeforeUnfilteredOnesAndZeroIsDeliveredOnce) {
  LoggingListener any("any", &log_), five("five", &log_), six("six", &log_),
      any_later("any2", &log_);
  ASSERT_TRUE(router_->Subscribe(&any, ID, 0).IsOk());
  ASSERT_TRUE(router_->Subscribe(&five, ID, 5).IsOk());
  ASSERT_TRUE(router_->Subscribe(&six, ID, 6).IsOk());
  ASSERT_TRUE(router_->Subscribe(&any_later, ID, 0).IsOk());
  // A repeated registration answers OK but adds nothing; otherwise this listener would appear
  // twice per message.
  ASSERT_TRUE(router_->Subscribe(&any, ID, 0).IsOk());  // once only

  router_->HandleMessage(ID, 5, 9);
  // Filter 0 means unfiltered, so a first parameter of 0 fits such a listener both as an exact
  // match and as a catch-all, and must still arrive once.
  router_->HandleMessage(ID, 0, 1);
  EXPECT_EQ(log_, (std::vector<Delivery>{{"five", ID, 5, 9},
                                         {"any", ID, 5, 9},
                                         {"any2", ID, 5, 9},
                                         {"any", ID, 0, 1},
                                         {"any2", ID, 0, 1}}));
}

TEST_F(MessageTest, PostAnswersZeroWithoutAMatchingListenerOrRouter) {
  LoggingListener listener("a", &log_);
  EXPECT_EQ(router_->Post(ID, 0, 0), 0);
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 5).IsOk());
  EXPECT_EQ(router_->Post(ID, 6, 0), 0);
  EXPECT_EQ(router_->Post(ID, 5, 0), 1);
  EXPECT_EQ(RouterPostWithDelay(nullptr, ID, 5, 0, 0), 0);
  EXPECT_EQ(RouterSubscribe(nullptr, &listener, ID, 0), STATUS_ERROR);
  // Unsubscribed after posting: the message finds nobody.
  router_->Unsubscribe(&listener, ID, 5);
  // The message was queued while a listener matched, so it still counts as run although it reaches
  // no one.
  EXPECT_EQ(RunDue(), 1);
  EXPECT_TRUE(log_.empty());
}

TEST_F(MessageTest, RunSliceAnswersEmptyDueOrMillisecondsLeft) {
  LoggingListener listener("a", &log_);
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  g_core.Monitor()->Stop();
  // Starts as true so that the false below proves RunSlice wrote it.
  bool handled = true;
  EXPECT_EQ(g_core.RunSlice(&handled), -1);
  EXPECT_FALSE(handled);

  EXPECT_EQ(router_->Post(ID, 1, 0, 0), 1);
  EXPECT_EQ(router_->Post(ID, 2, 0, 0), 1);
  EXPECT_EQ(router_->Post(ID, 3, 0, 25), 1);
  // One slice handles one message. The first leaves another due and answers 0, the second leaves
  // 25 ms to wait. After 24.5 ms the remaining 0.5 is rounded up to 1, so a host that sleeps for
  // the answer does not wake too early.
  EXPECT_EQ(g_core.RunSlice(&handled), 0);
  EXPECT_TRUE(handled);
  EXPECT_EQ(g_core.RunSlice(&handled), 25);
  EXPECT_TRUE(handled);
  clock_.Advance(24.5);
  EXPECT_EQ(g_core.RunSlice(&handled), 1);
  EXPECT_FALSE(handled);
  clock_.Advance(0.5);
  EXPECT_EQ(g_core.RunSlice(nullptr), -1);
  EXPECT_EQ(log_.size(), 3u);
}

TEST_F(MessageTest, CancelPendingDropsOnlyExactMatches) {
  LoggingListener listener("a", &log_);
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  EXPECT_EQ(router_->Post(ID, 1, 2), 1);
  EXPECT_EQ(router_->Post(ID, 1, 0), 1);
  EXPECT_EQ(router_->Post(ID, 1, 2, 50), 1);
  EXPECT_EQ(router_->Post(ID + 1, 1, 2), 0);
  // Takes both messages with parameters 1 and 2, the one due now and the one 50 ms away. The one
  // with 1 and 0 differs in its second parameter and stays.
  router_->CancelPending(ID, 1, 2);
  clock_.Advance(50);
  RunDue();
  EXPECT_EQ(log_, (std::vector<Delivery>{{"a", ID, 1, 0}}));
}

TEST_F(MessageTest, CancellingDuringDispatchDropsOnlyWhatIsStillQueued) {
  LoggingListener listener("a", &log_);
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  for (MessageParam first : {1, 2, 3}) EXPECT_EQ(router_->Post(ID, first, 0), 1);
  listener.action = [&] {
    if (log_.back().first != 1) return;
    router_->CancelPending(ID, 1, 0);  // the one being handled is out already
    router_->CancelPending(ID, 2, 0);
  };
  EXPECT_EQ(RunDue(), 2);
  EXPECT_EQ(log_, (std::vector<Delivery>{{"a", ID, 1, 0}, {"a", ID, 3, 0}}));
}

TEST_F(MessageTest, ListenersMayUnsubscribeOrDeleteThemselvesAndOthersMidDispatch) {
  // Made with new because its own action deletes it. It unsubscribes first, so the router keeps no
  // pointer to it.
  auto* doomed = new LoggingListener("doomed", &log_);
  LoggingListener first("first", &log_), second("second", &log_), late("late", &log_);
  ASSERT_TRUE(router_->Subscribe(&first, ID, 0).IsOk());
  ASSERT_TRUE(router_->Subscribe(doomed, ID, 0).IsOk());
  ASSERT_TRUE(router_->Subscribe(&second, ID, 0).IsOk());
  first.action = [&] {
    router_->UnsubscribeListener(&first);
    // Subscribed during the delivery: it waits for the next message.
    router_->Subscribe(&late, ID, 0).Ignore();
  };
  doomed->action = [&] {
    router_->UnsubscribeListener(doomed);
    delete doomed;
  };
  // Takes the late listener off again so that it has no part in the second half.
  second.action = [&] { router_->Unsubscribe(&late, ID, 0); };
  router_->HandleMessage(ID, 0, 0);
  EXPECT_EQ(log_, (std::vector<Delivery>{
                      {"first", ID, 0, 0}, {"doomed", ID, 0, 0}, {"second", ID, 0, 0}}));

  // A listener that drops one not yet called keeps it from being called.
  log_.clear();
  LoggingListener dropper("dropper", &log_), victim("victim", &log_);
  router_->UnsubscribeListener(&second);
  // Filter 3 makes the dropper run ahead of the unfiltered victim, which is then removed before
  // its turn.
  ASSERT_TRUE(router_->Subscribe(&dropper, ID, 3).IsOk());
  ASSERT_TRUE(router_->Subscribe(&victim, ID, 0).IsOk());
  dropper.action = [&] { router_->UnsubscribeAll(&victim, ID); };
  router_->HandleMessage(ID, 3, 0);
  EXPECT_EQ(log_, (std::vector<Delivery>{{"dropper", ID, 3, 0}}));
}

TEST_F(MessageTest, ARouterDeletedByItsListenerStopsDelivering) {
  auto* router = new MessageRouter();
  LoggingListener killer("killer", &log_), after("after", &log_);
  // Filter 4 puts the killer ahead of the unfiltered listener, so the router goes while one
  // listener is still to be called and a second message waits in the queue.
  ASSERT_TRUE(router->Subscribe(&killer, ID, 4).IsOk());
  ASSERT_TRUE(router->Subscribe(&after, ID, 0).IsOk());
  EXPECT_EQ(router->Post(ID, 4, 0), 1);
  EXPECT_EQ(router->Post(ID, 4, 1, 10), 1);
  killer.action = [&] { delete router; };
  RunDue();
  clock_.Advance(10);
  RunDue();  // the second message went with the router
  EXPECT_EQ(log_, (std::vector<Delivery>{{"killer", ID, 4, 0}}));
}

// A raise out of a nested delivery must not leave the router watching a dead
// frame: a later deletion by a listener of the outer message still stops it.
TEST_F(MessageTest, ARouterDeletedAfterARaiseInANestedDeliveryStopsDelivering) {
  auto* router = new MessageRouter();
  LoggingListener nester("nester", &log_), raiser("raiser", &log_), killer("killer", &log_),
      after("after", &log_);
  ASSERT_TRUE(router->Subscribe(&nester, ID, 1).IsOk());
  ASSERT_TRUE(router->Subscribe(&killer, ID, 1).IsOk());
  ASSERT_TRUE(router->Subscribe(&after, ID, 1).IsOk());
  ASSERT_TRUE(router->Subscribe(&raiser, ID, 2).IsOk());
  // Runs the raiser's message inside the outer delivery. The raise ends in that nested slice,
  // control comes back here, and the outer message goes on to the killer, which deletes the router
  // before the last listener has its turn.
  nester.action = [&] {
    EXPECT_EQ(router->Post(ID, 2, 0), 1);
    (void)g_core.RunSlice(nullptr);
  };
  raiser.action = [] { RaiseFailure(STATUS_ERROR); };
  killer.action = [&] { delete router; };
  EXPECT_EQ(router->Post(ID, 1, 0), 1);
  RunDue();
  EXPECT_EQ(log_, (std::vector<Delivery>{
                      {"nester", ID, 1, 0}, {"raiser", ID, 2, 0}, {"killer", ID, 1, 0}}));
}

TEST_F(MessageTest, UnsubscribeFormsDropTheRightRegistrations) {
  LoggingListener a("a", &log_), b("b", &log_);
  // Gives each listener four registrations, two ids times filters 0 and 7.
  auto subscribe_all = [&] {
    for (MessageListener* listener :
         {static_cast<MessageListener*>(&a), static_cast<MessageListener*>(&b)}) {
      for (MessageId id : {ID, ID + 1}) {
        for (MessageParam filter : {0, 7})
          ASSERT_TRUE(router_->Subscribe(listener, id, filter).IsOk());
      }
    }
  };
  struct Case {
    const char* name;
    std::function<void()> drop;
    std::vector<std::pair<MessageId, MessageParam>> a_left;
  };
  // The remaining pairs are listed in the order the loops below look, id first and then filter, as
  // the vectors are compared in order. UnsubscribeByFilter with 0 drops the unfiltered
  // registrations, while UnsubscribeFiltered drops the ones with 7.
  const std::vector<Case> cases = {
      {"one", [&] { router_->Unsubscribe(&a, ID, 7); }, {{ID, 0}, {ID + 1, 0}, {ID + 1, 7}}},
      {"all of an id", [&] { router_->UnsubscribeAll(&a, ID); }, {{ID + 1, 0}, {ID + 1, 7}}},
      {"by filter", [&] { router_->UnsubscribeByFilter(&a, 0); }, {{ID, 7}, {ID + 1, 7}}},
      {"filtered ones", [&] { router_->UnsubscribeFiltered(&a); }, {{ID, 0}, {ID + 1, 0}}},
      {"listener", [&] { router_->UnsubscribeListener(&a); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left, so each one starts from the same eight registrations.
    router_->UnsubscribeListener(&a);
    router_->UnsubscribeListener(&b);
    subscribe_all();
    c.drop();
    std::vector<std::pair<MessageId, MessageParam>> left;
    for (MessageId id : {ID, ID + 1}) {
      for (MessageParam filter : {0, 7}) {
        if (router_->IsSubscribed(&a, id, filter)) left.push_back({id, filter});
        // The other listener has the same ids and filters, so a drop that ignores whose
        // registration it is shows up here.
        EXPECT_TRUE(router_->IsSubscribed(&b, id, filter));
      }
    }
    EXPECT_EQ(left, c.a_left);
  }
}

TEST_F(MessageTest, SpentRecordsArePooledUpToSixtyFour) {
  LoggingListener listener("a", &log_);
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  // More messages than the pool holds, so the records beyond its capacity must not be kept.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(router_->Post(ID, i, 0), 1);
  EXPECT_EQ(RunDue(), 100);
  EXPECT_EQ(g_core.Queue()->PooledRecords(), MessageQueue::POOL_CAPACITY);
}

TEST_F(MessageTest, ABurstBeyondOneBlockRunsInOrderAndLeavesOneEmptyBlock) {
  std::vector<MessageParam> order;
  LoggingListener listener("a", &log_);
  listener.action = [&] { order.push_back(log_.back().first); };
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  RunDue();
  MessageQueue* queue = g_core.Queue();
  // Fills three blocks and reaches into a fourth.
  const int burst = 3 * MessageQueue::BLOCK_RECORDS + 5;
  for (int i = 0; i < burst; ++i) EXPECT_EQ(router_->Post(ID, i, 0), 1);
  EXPECT_EQ(queue->Blocks(), 4);
  EXPECT_EQ(RunDue(), burst);
  std::vector<MessageParam> expected(burst);
  for (int i = 0; i < burst; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(queue->Blocks(), 1);
  EXPECT_EQ(queue->PooledRecords(), MessageQueue::POOL_CAPACITY);
  // The kept block serves the next burst of its size without the allocator.
  const uint64_t allocations = CoreAllocator::AllocationCount();
  for (int i = 0; i < MessageQueue::BLOCK_RECORDS; ++i) EXPECT_EQ(router_->Post(ID, i, 0), 1);
  EXPECT_EQ(CoreAllocator::AllocationCount(), allocations);
  EXPECT_EQ(RunDue(), MessageQueue::BLOCK_RECORDS);
}

TEST_F(MessageTest, ClearingTheQueueInsideAHandlerKeepsTheRunningRecordsBlock) {
  LoggingListener listener("a", &log_);
  // Drops 2 and 3 while 1 is being handled, which is why RunDue answers 1.
  listener.action = [] { g_core.Queue()->Clear(); };
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  for (MessageParam first : {1, 2, 3}) EXPECT_EQ(router_->Post(ID, first, 0), 1);
  EXPECT_EQ(RunDue(), 1);
  // The handled record came back after the clear, into the block it lives in.
  EXPECT_EQ(g_core.Queue()->Blocks(), 1);
  // With no handler running, nothing holds the last block and it goes too, along with the pooled
  // records.
  g_core.Queue()->Clear();
  EXPECT_EQ(g_core.Queue()->Blocks(), 0);
  EXPECT_EQ(g_core.Queue()->PooledRecords(), 0);
}

TEST_F(MessageTest, OutOfMemoryForANewBlockKeepsTheQueuedMessages) {
  // Only counts, so the listener makes no allocation of its own during the sweep.
  struct Counter : MessageListener {
    void HandleMessage(MessageId, MessageParam, MessageParam) override { ++count; }
    int count = 0;
  } a;
  ASSERT_TRUE(router_->Subscribe(&a, ID, 0).IsOk());
  const int posts = MessageQueue::BLOCK_RECORDS + 1;
  uint64_t failures = SweepAllocationFailures([&] {
    // Releases the block kept from the previous run; otherwise fewer allocations would be made and
    // the count of failures would be off.
    g_core.Queue()->Clear();
    a.count = 0;
    int posted = 0;
    for (int i = 0; i < posts; ++i) posted += router_->Post(ID, i, 0);
    // Whichever of the two block allocations fails, one post is lost: the first post if it is the
    // first block, as the next post tries again, and the last post if it is the second.
    EXPECT_EQ(posted, CoreAllocator::InjectedFailureHit() ? posts - 1 : posts);
    EXPECT_EQ(g_core.Queue()->Count(), posted);
    EXPECT_EQ(RunDue(), posted);
    EXPECT_EQ(a.count, posted);
    EXPECT_LE(g_core.Queue()->Blocks(), 1);
  });
  EXPECT_EQ(failures, 2u);
}

// A long random run of posts (many at equal times), timer starts, restarts
// and stops, cancellations and clock steps against a model ordered by (due
// time, posting order): the queue must deliver exactly the model's sequence.
class ModelTimer : public CoreTimerListener {
 public:
  ModelTimer() : timer(this) {}
  void OnTimeout(CoreTimer*) override { log->push_back(label); }
  CoreTimer timer;
  MessageParam label = 0;
  std::vector<MessageParam>* log = nullptr;
};

TEST_F(MessageTest, RandomRunDeliversInDueThenPostingOrder) {
  g_core.Monitor()->Stop();  // its periodic timer is not in the model
  ASSERT_TRUE(g_core.Queue()->IsEmpty());
  std::vector<MessageParam> delivered;
  LoggingListener listener("a", &log_);
  listener.action = [&] { delivered.push_back(log_.back().first); };
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  ModelTimer timers[16];
  for (int i = 0; i < 16; ++i) {
    // Timers take -1 to -16 and posted messages count up from 1, so a label names one or the
    // other.
    timers[i].label = -1 - i;
    timers[i].log = &delivered;
  }

  using Key = std::pair<double, uint64_t>;
  // The map keeps entries sorted by due time and then by sequence number, which makes each key
  // unique. The second map finds the key of a label so that its entry can be removed.
  std::map<Key, MessageParam> model;
  std::map<MessageParam, Key> pending;
  std::vector<MessageParam> expected;
  uint64_t sequence = 0;
  auto queue_in_model = [&](MessageParam label, double due) {
    // A timer that is restarted loses its old place and takes a new sequence number, so it lines
    // up behind others due at the same time.
    auto old = pending.find(label);
    if (old != pending.end()) {
      model.erase(old->second);
      pending.erase(old);
    }
    Key key{due, sequence++};
    model[key] = label;
    pending[label] = key;
  };
  auto drop_from_model = [&](MessageParam label) {
    auto found = pending.find(label);
    if (found == pending.end()) return;
    model.erase(found->second);
    pending.erase(found);
  };
  auto deliver_due = [&] {
    while (!model.empty() && model.begin()->first.first <= clock_.TickMs()) {
      expected.push_back(model.begin()->second);
      pending.erase(model.begin()->second);
      model.erase(model.begin());
    }
    RunDue();
  };

  // A constant seed repeats the same run, so the step number in a failure can be reached again.
  std::mt19937 random(12345);
  // About half of the posts draw from these, which makes equal due times frequent.
  const uint32_t common_delays[] = {0, 0, 5, 5, 17};
  MessageParam next_label = 1;
  for (int step = 0; step < 20000; ++step) {
    int what = static_cast<int>(random() % 100);
    // Out of 100, 55 post, 15 start a timer, 5 stop one, 10 cancel and 15 move the clock. With
    // nothing pending, the cancelling share moves the clock instead.
    if (what < 55) {
      uint32_t delay =
          random() % 2 ? common_delays[random() % 5] : static_cast<uint32_t>(random() % 1000);
      MessageParam label = next_label++;
      ASSERT_EQ(router_->Post(ID, label, 0, delay), 1);
      queue_in_model(label, clock_.TickMs() + delay);
    } else if (what < 70) {
      ModelTimer& t = timers[random() % 16];
      uint32_t delay = static_cast<uint32_t>(random() % 300);
      t.timer.Start(delay);
      queue_in_model(t.label, clock_.TickMs() + delay);
    } else if (what < 75) {
      ModelTimer& t = timers[random() % 16];
      t.timer.Stop();
      drop_from_model(t.label);
    } else if (what < 85 && !pending.empty()) {
      // May pick a label already delivered or cancelled, and then neither side changes. 0 is never
      // posted and is skipped.
      MessageParam label = static_cast<MessageParam>(random() % static_cast<uint32_t>(next_label));
      if (label > 0) {
        g_core.Queue()->CancelPending(router_, ID, label, 0);
        drop_from_model(label);
      }
    } else {
      clock_.Advance(static_cast<double>(random() % 40));
      deliver_due();
    }
    // Comparing counts after each step stops the run at the first difference in length instead of
    // at the end.
    ASSERT_EQ(g_core.Queue()->Count(), static_cast<int>(model.size())) << "at step " << step;
  }
  // Longer than the largest delay, 999, so all that is left becomes due.
  clock_.Advance(5000);
  deliver_due();
  EXPECT_TRUE(g_core.Queue()->IsEmpty());
  ASSERT_EQ(delivered.size(), expected.size());
  EXPECT_EQ(delivered, expected);
}

// The host's hook runs a slice inside a handler; both messages arrive once
// and the outer one's parameters survive the nested dispatch.
TEST_F(MessageTest, NestedSlicesDispatchInsideAHandler) {
  struct Hook : CoreSchedulerHook {
    void RequestRun(int32_t delay) override { requests.push_back(delay); }
    // -1 is the answer for an empty queue, so it counts as success.
    Status RunNow() override { return g_core.RunSlice(nullptr) >= -1 ? STATUS_OK : STATUS_ERROR; }
    std::vector<int32_t> requests;
  } hook;
  g_core.SetSchedulerHook(&hook);
  LoggingListener outer("outer", &log_), inner("inner", &log_);
  ASSERT_TRUE(router_->Subscribe(&outer, ID, 1).IsOk());
  ASSERT_TRUE(router_->Subscribe(&inner, ID, 2).IsOk());
  MessageParam seen_after = 0;
  outer.action = [&] {
    EXPECT_TRUE(g_core.InRunSlice());
    EXPECT_EQ(router_->Post(ID, 2, 22), 1);
    EXPECT_TRUE(g_core.RunNestedSlice().IsOk());
    seen_after = log_.front().second;
  };
  EXPECT_EQ(router_->Post(ID, 1, 11, 5), 1);
  EXPECT_EQ(hook.requests, (std::vector<int32_t>{5}));
  clock_.Advance(5);
  RunDue();
  EXPECT_EQ(log_, (std::vector<Delivery>{{"outer", ID, 1, 11}, {"inner", ID, 2, 22}}));
  EXPECT_EQ(seen_after, 11);
  EXPECT_EQ(hook.requests.size(), 1u);  // posts inside a slice wake nobody
  // The hook is a local object, so the core must forget it before the test ends.
  g_core.SetSchedulerHook(nullptr);
}

// The host is asked for a run within the time to the head message, which
// for the longest delays is past what its 32-bit delay can say (the memory
// monitor, stopped here, would otherwise be the head).
TEST_F(MessageTest, TheHostIsWokenWithinTheHeadMessagesDelayCutToItsRange) {
  g_core.Monitor()->Stop();
  struct Hook : CoreSchedulerHook {
    void RequestRun(int32_t delay) override { requests.push_back(delay); }
    Status RunNow() override { return STATUS_OK; }
    std::vector<int32_t> requests;
  } hook;
  g_core.SetSchedulerHook(&hook);
  LoggingListener listener("a", &log_);
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  // Each post is due sooner than the one before and becomes the head, so the host is asked three
  // times. 4294967295 does not fit a signed 32-bit delay and is cut to 2147483647.
  EXPECT_EQ(router_->Post(ID, 1, 0, UINT32_MAX), 1);
  EXPECT_EQ(router_->Post(ID, 2, 0, 7), 1);
  EXPECT_EQ(router_->Post(ID, 3, 0, 0), 1);
  EXPECT_EQ(hook.requests, (std::vector<int32_t>{INT32_MAX, 7, 0}));
  g_core.SetSchedulerHook(nullptr);
}

TEST_F(MessageTest, OutOfMemoryInSubscribeLeavesTheRouterAsItWas) {
  LoggingListener a("a", &log_);
  const MessageId ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint64_t failures = SweepAllocationFailures([&] {
    MessageRouter router;
    Status status = router.Subscribe(&a, 99, 0);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(router.RegistrationCount(), 0);
      return;
    }
    // All twelve go in or none: on failure only the earlier registration for 99 remains, and on
    // success there are 13.
    status = router.SubscribeMany(&a, 0, ids, 12);
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(router.RegistrationCount(), 1);
      EXPECT_FALSE(router.IsSubscribed(&a, 1, 0));
      return;
    }
    EXPECT_EQ(router.RegistrationCount(), 13);
  });
  EXPECT_GE(failures, 2u);
}

TEST_F(MessageTest, OutOfMemoryInPostAnswersZeroAndQueuesNothing) {
  struct Counter : MessageListener {
    void HandleMessage(MessageId, MessageParam, MessageParam) override { ++count; }
    int count = 0;
  } a;
  ASSERT_TRUE(router_->Subscribe(&a, ID, 0).IsOk());
  uint64_t failures = SweepAllocationFailures([&] {
    g_core.Queue()->Clear();  // no pooled record to fall back on
    int posted = router_->Post(ID, 1, 0);
    EXPECT_EQ(posted, CoreAllocator::InjectedFailureHit() ? 0 : 1);
    EXPECT_EQ(g_core.Queue()->Count(), posted);
    EXPECT_EQ(RunDue(), posted);
  });
  // A single record needs one allocation, so the sweep has one failing run and one that succeeds.
  // Only the latter delivers, which leaves the count at 1.
  EXPECT_EQ(failures, 1u);
  EXPECT_EQ(a.count, 1);
}

TEST_F(MessageTest, AFailureRaisedInAHandlerBecomesACondition) {
  LoggingListener listener("a", &log_);
  listener.action = [] { RaiseNoMemory(); };
  ASSERT_TRUE(router_->Subscribe(&listener, ID, 0).IsOk());
  EXPECT_EQ(router_->Post(ID, 0, 0), 1);
  // The message counts as run although its handler raised.
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(g_core.LowMemory()->Conditions(), 3u);
  // The depth must come back to 0 even though the handler left by a raise.
  EXPECT_EQ(g_core.Queue()->DispatchDepth(), 0);
}

}  // namespace
