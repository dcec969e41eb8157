/*
 * Checks a console that keeps the latest messages in a ring under rising sequence numbers and
 * hands them on to listeners. Adding a message stores it and, unless a notification is already
 * pending, posts one to the main router; the listeners are called when the message loop delivers
 * it. The tests therefore add first, run the loop and then look at what the listeners recorded.
 * Others make the post, a listener or an allocation fail and check that later messages still get
 * through. The last two tests cover a filter that sets a severity level for each message source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_message_filter.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"

namespace {

std::u16string Text(const UniString& s) { return s.CStr(); }

ConsoleEntry MakeEntry(const char16_t* message, int32_t source = CONSOLE_SOURCE_SCRIPT,
                       int32_t severity = CONSOLE_SEVERITY_ERROR) {
  ConsoleEntry entry;
  entry.source = source;
  entry.severity = severity;
  EXPECT_TRUE(entry.message.Set(message).IsOk());
  EXPECT_TRUE(entry.url.Set(u"http://example.test/").IsOk());
  return entry;
}

// AddMessage reports failure by raising, so the call needs a recovery frame. Answers 0 if it
// raised, a number no stored message has.
uint32_t Add(MessageConsole& console, const char16_t* message) {
  uint32_t sequence = 0;
  EXPECT_TRUE(RecoveryFrame::Run([&] { sequence = console.AddMessage(MakeEntry(message)); }).IsOk());
  return sequence;
}

// Records what it is handed; answers fail_with from the fail_at-th call on.
class RecordingListener : public ConsoleListener {
 public:
  Status OnConsoleMessage(uint32_t sequence, const ConsoleEntry& entry) override {
    sequences.push_back(sequence);
    texts.push_back(entry.message.CStr());
    // Worked out before the callback runs, because the callback may delete this object and its
    // members cannot be read afterwards.
    const Status answer = static_cast<int>(sequences.size()) >= fail_at ? fail_with : STATUS_OK;
    if (on_message) on_message(this);  // may delete this
    return answer;
  }
  void OnConsoleCleared() override { ++cleared; }

  std::vector<uint32_t> sequences;
  std::vector<std::u16string> texts;
  // Too high to be reached, so by default each message is accepted.
  int fail_at = 1 << 30;
  Status fail_with = STATUS_ERROR;
  int cleared = 0;
  // A plain function pointer cannot carry captures, so the listener is passed in; a callback that
  // needs the console uses a global.
  void (*on_message)(RecordingListener*) = nullptr;
};

// Watches the router, not the console, and so counts the notifications themselves. The second
// parameter is the sequence number of the message that caused the post.
class CountingListener : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    if (id == MSG_CONSOLE_NOTIFY) seconds.push_back(second);
  }
  std::vector<MessageParam> seconds;
};

class ConsoleTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_TRUE(InitCore().IsOk());
    // Comes after the core is initialized because constructing the console subscribes it to the
    // main router. Three entries are few enough for the tests to wrap the ring.
    ASSERT_TRUE(RecoveryFrame::Run([this] { return console_.Construct(3); }).IsOk());
  }
  void TearDown() override {
    // The console is a member of the fixture and outlives the core that the base class deletes, so
    // its listeners are taken off first.
    console_.Listeners()->UnlinkAll();
    CoreFixture::TearDown();
  }
  MessageConsole console_;
};

TEST_F(ConsoleTest, RingOfThreeWrapsAndKeepsNumberingAcrossClear) {
  // An empty ring has its oldest number one above its newest.
  EXPECT_EQ(console_.Oldest(), 1u);
  EXPECT_EQ(console_.Newest(), 0u);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Add(console_, std::u16string(1, u'a' + i - 1).c_str()), uint32_t(i));
  // Five messages in three places leave numbers 3 to 5; 1 and 2 were overwritten and can no longer
  // be looked up.
  EXPECT_EQ(console_.Oldest(), 3u);
  EXPECT_EQ(console_.Newest(), 5u);
  EXPECT_EQ(console_.GetEntry(2), nullptr);
  EXPECT_EQ(console_.GetEntry(6), nullptr);
  ASSERT_NE(console_.GetEntry(3), nullptr);
  EXPECT_EQ(Text(console_.GetEntry(3)->message), u"c");
  EXPECT_EQ(Text(console_.GetEntry(5)->message), u"e");
  EXPECT_EQ(Text(console_.GetEntry(5)->url), u"http://example.test/");

  console_.Clear();
  // Clearing moves the oldest number past the newest, 5 + 1, and does not restart the count. A
  // number from before can then never mean a later message.
  EXPECT_EQ(console_.Oldest(), 6u);
  EXPECT_EQ(console_.GetEntry(5), nullptr);
  EXPECT_EQ(Add(console_, u"f"), 6u);
  EXPECT_EQ(Text(console_.GetEntry(6)->message), u"f");
  EXPECT_EQ(console_.GetEntry(5), nullptr);
}

TEST_F(ConsoleTest, StampsATimeOfZeroAndKeepsAGivenOne) {
  ConsoleEntry entry = MakeEntry(u"x");
  uint32_t first = 0, second = 0;
  ASSERT_TRUE(RecoveryFrame::Run([&] { first = console_.AddMessage(entry); }).IsOk());
  entry.time = 1234;
  ASSERT_TRUE(RecoveryFrame::Run([&] { second = console_.AddMessage(entry); }).IsOk());
  // The manual clock stands at 1.6e12 milliseconds, so the stamp is 1600000000 seconds.
  EXPECT_EQ(console_.GetEntry(first)->time, uint32_t(clock_.WallMs() / 1000));
  EXPECT_EQ(console_.GetEntry(second)->time, 1234u);
}

TEST_F(ConsoleTest, PostsOneNotificationPerBurst) {
  CountingListener counter;
  ASSERT_TRUE(g_core.MainRouter()->Subscribe(&counter, MSG_CONSOLE_NOTIFY, 0).IsOk());
  RecordingListener listener;
  listener.AppendTo(console_.Listeners());

  Add(console_, u"a");
  Add(console_, u"b");
  EXPECT_TRUE(console_.NotificationPending());
  RunDue();
  // The second message found a notification pending and posted none. The single one carries number
  // 1, where handing on starts, and covers both messages.
  EXPECT_EQ(counter.seconds, std::vector<MessageParam>({1}));
  EXPECT_EQ(listener.sequences, std::vector<uint32_t>({1, 2}));
  EXPECT_FALSE(console_.NotificationPending());

  Add(console_, u"c");
  RunDue();
  EXPECT_EQ(counter.seconds, std::vector<MessageParam>({1, 3}));
  EXPECT_EQ(listener.sequences, std::vector<uint32_t>({1, 2, 3}));
  // The counter is local to this test while the router lives until TearDown, so it must not stay
  // subscribed.
  g_core.MainRouter()->UnsubscribeListener(&counter);
}

// A 199 that could not be posted must leave the flag clear, or no later
// message would ever be handed on.
TEST_F(ConsoleTest, AFailedPostLeavesTheFlagClearAndTheNextPostSetsIt) {
  RecordingListener listener;
  listener.AppendTo(console_.Listeners());
  // Without a subscriber the main router takes no 199.
  RouterUnsubscribeListener(g_core.MainRouter(), &console_);
  // The message is stored and numbered even though its notification could not be posted.
  const uint32_t refused = Add(console_, u"refused");
  EXPECT_FALSE(console_.NotificationPending());
  ASSERT_TRUE(RouterSubscribe(g_core.MainRouter(), &console_, MSG_CONSOLE_NOTIFY, 0).IsOk());
  RunDue();
  // Subscribing again does not make up for the refused post.
  EXPECT_TRUE(listener.sequences.empty());

  const uint32_t posted = Add(console_, u"posted");
  EXPECT_TRUE(console_.NotificationPending());
  RunDue();
  EXPECT_FALSE(console_.NotificationPending());
  // The notification hands on from its own message; the refused one is
  // still held.
  EXPECT_EQ(listener.sequences, std::vector<uint32_t>({posted}));
  EXPECT_NE(console_.GetEntry(refused), nullptr);
}

TEST_F(ConsoleTest, OutOfMemoryInThePostLeavesTheFlagClear) {
  CountingListener counter;
  ASSERT_TRUE(g_core.MainRouter()->Subscribe(&counter, MSG_CONSOLE_NOTIFY, 0).IsOk());
  RecordingListener listener;
  listener.AppendTo(console_.Listeners());
  // Built before the loop so that its own allocations are not among those made to fail.
  const ConsoleEntry entry = MakeEntry(u"new");
  int failed_posts = 0;
  // The failure is confined to AddMessage: the queue's first record is
  // allocated by the post, the ones after come from its pool.
  for (uint64_t nth = 1;; ++nth) {
    CoreAllocator::FailNthAllocation(nth);
    const Status added = RecoveryFrame::Run([&] { console_.AddMessage(entry); });
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) break;
    // AddMessage raised, so the message was not added and there is no post to look at.
    if (added.IsError()) continue;
    const size_t notified = counter.seconds.size();
    const bool pending = console_.NotificationPending();
    RunDue();
    // The flag has to tell the truth: a notification arrives exactly when the flag was set.
    EXPECT_EQ(counter.seconds.size(), notified + (pending ? 1 : 0)) << nth;
    if (pending) continue;
    ++failed_posts;
    // With the flag clear, the next message must post again and reach the listener. Had the flag
    // stayed set, this one and all after it would wait for a notification that never comes.
    const uint32_t next = Add(console_, u"next");
    EXPECT_TRUE(console_.NotificationPending());
    RunDue();
    ASSERT_FALSE(listener.sequences.empty());
    EXPECT_EQ(listener.sequences.back(), next);
  }
  // Without this the test could pass although no failure ever landed in the post.
  EXPECT_GT(failed_posts, 0);
  g_core.MainRouter()->UnsubscribeListener(&counter);
}

TEST_F(ConsoleTest, HandsOnOnlyWhatTheRingStillHolds) {
  RecordingListener listener;
  listener.AppendTo(console_.Listeners());
  for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"}) Add(console_, text);
  RunDue();
  // The notification carries number 1, but 1 and 2 are gone from the ring by the time it is
  // handled, so handing on starts at the oldest entry, 3.
  EXPECT_EQ(listener.sequences, std::vector<uint32_t>({3, 4, 5}));
  // A cleared console hands nothing on, and its listeners are told.
  Add(console_, u"f");
  console_.Clear();
  RunDue();
  EXPECT_EQ(listener.sequences.size(), 3u);
  EXPECT_EQ(listener.cleared, 1);
}

TEST_F(ConsoleTest, NegativeAnswerEndsOnlyThatListenersShare) {
  RecordingListener failing, other;
  failing.fail_at = 2;
  failing.AppendTo(console_.Listeners());
  other.AppendTo(console_.Listeners());
  for (const char16_t* text : {u"a", u"b", u"c"}) Add(console_, text);
  RunDue();
  // The answer to the second message is an error, so the third is not offered to this listener.
  // The other one gets all three.
  EXPECT_EQ(failing.sequences, std::vector<uint32_t>({1, 2}));
  EXPECT_EQ(other.sequences, std::vector<uint32_t>({1, 2, 3}));
  // A general error is not a memory problem and sets no condition.
  EXPECT_EQ(g_core.LowMemory()->Conditions(), 0u);
}

TEST_F(ConsoleTest, MemoryAnswersGoToTheLowMemoryHandling) {
  // Pairs what a listener answers with the low-memory conditions the console must report for it.
  const struct {
    Status answer;
    uint32_t conditions;
  } cases[] = {
      {STATUS_NO_MEMORY, LowMemoryManager::CONDITION_OUT_OF_MEMORY | LowMemoryManager::CONDITION_CLEANUP},
      {STATUS_LOW_MEMORY, LowMemoryManager::CONDITION_CLEANUP},
      {STATUS_DISK_FULL, LowMemoryManager::CONDITION_REPORT},
      {STATUS_BAD_FORMAT, 0},
  };
  for (const auto& c : cases) {
    RecordingListener listener;
    listener.fail_at = 1;
    listener.fail_with = c.answer;
    listener.AppendTo(console_.Listeners());
    Add(console_, u"a");
    // Cleared after adding, so that only the handing on below can set a condition.
    g_core.LowMemory()->Reset();
    // The notification itself, without the cycle that would clear the flags.
    console_.HandleMessage(MSG_CONSOLE_NOTIFY, 0, console_.Newest());
    EXPECT_EQ(g_core.LowMemory()->Conditions(), c.conditions) << c.answer.Value();
    g_core.LowMemory()->Reset();
    listener.Unlink();
    // The posted notification is still queued although it was handled by hand above. Running it
    // now, with no listener linked, keeps it out of the next case.
    RunDue();
  }
}

TEST_F(ConsoleTest, ARaisingListenerEndsItsShareAndTheNextBurstIsPosted) {
  RecordingListener raising, other;
  // The raise leaves OnConsoleMessage after the message was recorded, so the list of this listener
  // shows the one call it got.
  raising.on_message = [](RecordingListener*) { RaiseFailure(STATUS_NO_MEMORY); };
  raising.AppendTo(console_.Listeners());
  other.AppendTo(console_.Listeners());
  Add(console_, u"a");
  Add(console_, u"b");
  console_.HandleMessage(MSG_CONSOLE_NOTIFY, 0, 1);
  EXPECT_EQ(raising.sequences, std::vector<uint32_t>({1}));
  // The raise must be caught for each listener on its own, or the second would get nothing.
  EXPECT_EQ(other.sequences, std::vector<uint32_t>({1, 2}));
  EXPECT_NE(g_core.LowMemory()->Conditions(), 0u);
  // The flag is cleared even though a listener raised; otherwise no later message would post.
  EXPECT_FALSE(console_.NotificationPending());
  g_core.LowMemory()->Reset();
  raising.Unlink();
  RunDue();
}

TEST_F(ConsoleTest, ListenersMayLeaveOrDieWhileCalled) {
  auto* leaving = new RecordingListener();
  // The listener deletes itself during its first call, so the console must not touch it
  // afterwards, neither for its answer nor to find the next listener.
  leaving->on_message = [](RecordingListener* self) { delete self; };
  RecordingListener staying;
  leaving->AppendTo(console_.Listeners());
  staying.AppendTo(console_.Listeners());
  Add(console_, u"a");
  Add(console_, u"b");
  RunDue();
  EXPECT_EQ(staying.sequences, std::vector<uint32_t>({1, 2}));
  EXPECT_EQ(console_.Listeners()->Count(), 1);
}

// Gives the capture-free callback of the next test a way to the fixture's console.
MessageConsole* g_test_console = nullptr;

TEST_F(ConsoleTest, MessagesAddedByAListenerAreHandedOnInTheSameNotification) {
  g_test_console = &console_;
  RecordingListener listener;
  listener.on_message = [](RecordingListener* self) {
    // Adds only on the first call; adding on each one would keep the notification going without
    // end.
    if (self->sequences.size() == 1) Add(*g_test_console, u"added");
  };
  listener.AppendTo(console_.Listeners());
  Add(console_, u"a");
  // One handled message covers both entries, so the added one did not need a second notification.
  EXPECT_EQ(RunDue(), 1);
  EXPECT_EQ(listener.sequences, std::vector<uint32_t>({1, 2}));
  EXPECT_EQ(listener.texts.back(), u"added");
  g_test_console = nullptr;
}

TEST_F(ConsoleTest, OutOfMemoryWhileAddingRaisesAndKeepsTheRing) {
  Add(console_, u"kept");
  const ConsoleEntry entry = MakeEntry(u"new");
  SweepAllocationFailures([&] {
    // Read again in each run, because a run that succeeds leaves one more message in the ring.
    const uint32_t newest = console_.Newest();
    uint32_t sequence = 0;
    const Status status = RecoveryFrame::Run([&] { sequence = console_.AddMessage(entry); });
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(console_.Newest(), newest);
      // The next number must not show a half-copied entry.
      EXPECT_EQ(console_.GetEntry(newest + 1), nullptr);
    } else {
      // Also reached when only the post failed: the message itself is kept.
      EXPECT_EQ(Text(console_.GetEntry(sequence)->message), u"new");
    }
  });
  RunDue();
}

TEST_F(ConsoleTest, OutOfMemoryWhileConstructingLeavesTheConsoleEmpty) {
  SweepAllocationFailures([] {
    MessageConsole console;
    const Status status = RecoveryFrame::Run([&] { return console.Construct(4); });
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY);
    EXPECT_EQ(console.Capacity(), status.IsOk() ? 4u : 0u);
    // A failed construction must not leave a subscription behind, since the router would keep a
    // pointer to a console that is destroyed at the end of the run.
    EXPECT_EQ(g_core.MainRouter()->IsSubscribed(&console, MSG_CONSOLE_NOTIFY, 0), status.IsOk());
  });
}

TEST(ConsoleMessageFilterTest, ParsesSourcesAndLevels) {
  // Each row gives the level per source in the order of the source numbers: css is at index 4, for
  // example. A source named without a level gets the default passed to Parse, 2, and one not named
  // gets 5, above the highest severity. Case and spaces do not matter, and empty items are
  // skipped. A bad item makes the status an error, but the good ones around it still apply, as
  // html does after "css:loud".
  const struct {
    const char16_t* text;
    Status status;
    int32_t levels[CONSOLE_SOURCE_COUNT];
  } cases[] = {
      {u"javascript", STATUS_OK, {2, 5, 5, 5, 5, 5, 5, 5}},
      {u"", STATUS_OK, {5, 5, 5, 5, 5, 5, 5, 5}},
      {u" CSS : error , network:1,svg:critical", STATUS_OK, {5, 1, 5, 5, 3, 5, 4, 5}},
      {u"ecmascript:4,xml,html:info,xslt:verbose,internal:3", STATUS_OK, {4, 5, 2, 2, 5, 1, 5, 3}},
      {u"javascript,,css", STATUS_OK, {2, 5, 5, 5, 2, 5, 5, 5}},
      {u"bogus,css:loud,html", STATUS_BAD_FORMAT, {5, 5, 5, 2, 5, 5, 5, 5}},
      {u"css:", STATUS_BAD_FORMAT, {5, 5, 5, 5, 5, 5, 5, 5}},
      {u":3", STATUS_BAD_FORMAT, {5, 5, 5, 5, 5, 5, 5, 5}},
  };
  for (const auto& c : cases) {
    ConsoleMessageFilter filter;
    EXPECT_EQ(filter.Parse(c.text, 2), c.status) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    for (int32_t source = 0; source < CONSOLE_SOURCE_COUNT; ++source) {
      EXPECT_EQ(filter.LevelOf(source), c.levels[source]) << source;
    }
  }
}

TEST(ConsoleMessageFilterTest, PassesBySeverityAgainstTheSourceLevel) {
  ConsoleMessageFilter filter;
  ASSERT_TRUE(filter.Parse(u"javascript,css:error", 2).IsOk());
  EXPECT_FALSE(filter.Passes(CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_VERBOSE));
  // A message passes when its severity is at least the level of its source: information is 2, and
  // so is the default given here.
  EXPECT_TRUE(filter.Passes(CONSOLE_SOURCE_SCRIPT, CONSOLE_SEVERITY_INFORMATION));
  EXPECT_FALSE(filter.Passes(CONSOLE_SOURCE_CSS, CONSOLE_SEVERITY_INFORMATION));
  EXPECT_TRUE(filter.Passes(CONSOLE_SOURCE_CSS, CONSOLE_SEVERITY_CRITICAL));
  // The network source was not named, so not even a critical message passes.
  EXPECT_FALSE(filter.Passes(CONSOLE_SOURCE_NETWORK, CONSOLE_SEVERITY_CRITICAL));
  // A source number outside the table is refused and not used as an index.
  EXPECT_FALSE(filter.Passes(99, CONSOLE_SEVERITY_CRITICAL));
}

}  // namespace
