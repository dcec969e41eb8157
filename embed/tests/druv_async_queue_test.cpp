/*
 * Runs the async call queue against a fake platform and a fake implementation, so a test decides
 * when the clock moves, when a wait fails and how long the core thread is held. After DRUV_Start
 * calls run on the calling thread; the first DRUV_Wake switches to marshalled mode, where a call
 * travels as a record to the core thread and its result comes back through DruvMakeCall. Handlers
 * set with On stand in for the real calls and run on whichever thread executes the call. The
 * fixture measures allocator bytes around each test, so a record or copied argument that is not
 * freed fails the test even when the answers are right.
 */
#include "embed/druv_async_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/messages/core_timer.h"
#include "core/base/module/core.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/druv_call_record.h"
#include "embed/druv_calls.h"
#include "embed/druv_host_message.h"
#include "embed/druv_interface.h"
#include "embed/druv_message_loop_hook.h"
#include "embed/druv_numbers.h"
#include "embed/tests/fake_druv_platform.h"

namespace {

using druv_test::FakeDruvPlatform;
using druv_test::FakeImplementation;
using druv_test::ThisThreadId;

// The host callback can run on the test's thread or on the core thread, so the lock covers all
// three vectors. They grow together: one index describes one callback.
struct HostLog {
  std::mutex lock;
  std::vector<int32_t> codes;
  std::vector<void*> instance_data;
  std::vector<uint32_t> threads;
};
// The host callback is a plain function and cannot capture the fixture, so it finds the log here.
// SetUp sets the pointer before the install, and TearDown clears it after the shutdown, when no
// core thread can still report.
HostLog* g_host_log = nullptr;

// Answers 7, a value the queue does not produce in these tests, so a test can tell that the host's
// own answer was passed through.
int32_t RecordHostMessage(void* data, void*, int32_t code, DruvHostMessage*) {
  std::lock_guard<std::mutex> guard(g_host_log->lock);
  g_host_log->codes.push_back(code);
  g_host_log->instance_data.push_back(data);
  g_host_log->threads.push_back(ThisThreadId());
  return 7;
}

// A gate a handler on the core thread blocks at until the test opens it.
class Gate {
 public:
  // Marks the gate as reached under the same lock before it blocks, so the test cannot miss the
  // arrival. The wait releases the lock, which lets Open get in. A timeout only records a failure
  // and returns from this function; the handler that called it then goes on, so the core thread is
  // not stuck for good.
  void Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    reached_ = true;
    changed_.notify_all();
    ASSERT_TRUE(changed_.wait_for(guard, std::chrono::seconds(10), [this] { return open_; }));
  }
  // Works whether the handler arrives before or after this call, because reached_ stays set. After
  // ten seconds it answers false instead of hanging the test.
  bool WaitUntilReached() {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [this] { return reached_; });
  }
  // May come before Wait, which then passes at once, and may be called again without effect.
  // TearDown relies on both.
  void Open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  // Serves both directions, the handler's arrival and the test's opening, which is why the waits
  // use predicates and the signals wake all waiters.
  std::condition_variable changed_;
  // Both flags only go from false to true, so a gate works once per test; a second blocking step
  // needs a gate of its own.
  bool reached_ = false;
  bool open_ = false;
};

constexpr uint32_t ECHO = DRUV_CALL_GET_WINDOW_TYPE;  // answers twice its first word
constexpr uint32_t BUMP = 40;                         // writes its first word back, plus one
constexpr uint32_t BLOCK = 41;                        // waits at the test's gate

class DruvQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The queue is one object for the whole process, so the mode and shutdown state of the test
    // before would carry over without this reset. The byte count is taken after it and before the
    // fakes exist, and TearDown compares at the matching point.
    DruvAsyncQueue::Get().ResetForTests();
    bytes_ = CoreAllocator::BytesInUse();
    platform_ = std::make_unique<FakeDruvPlatform>();
    implementation_ = std::make_unique<FakeImplementation>();
    host_log_ = std::make_unique<HostLog>();
    g_host_log = host_log_.get();
    DruvInstall(platform_.get(), implementation_.get());
    implementation_->On(
        ECHO, [](DruvCallRecord& r) { r.result = static_cast<int32_t>(r.arguments[0] * 2); });
    // Changes the word in the record, not the caller's own. Whether the caller sees the change
    // depends on the mode: only SYNC_KEEP copies words back.
    implementation_->On(BUMP, [](DruvCallRecord& r) {
      r.arguments[0] += 1;
      r.result = 0;
    });
    // Captures the fixture, so the core thread has to end before the fixture does; the shutdown in
    // TearDown takes care of that.
    implementation_->On(BLOCK, [this](DruvCallRecord& r) {
      gate_.Wait();
      r.result = 5;
    });
  }

  void TearDown() override {
    // Comes before the shutdown because a test that stopped at a failed ASSERT may have left the
    // core thread blocked at the gate, and the shutdown would have to wait for that handler's
    // timeout.
    gate_.Open();
    // Also expected to answer 0 when the test has shut down already, so tests need not tell
    // TearDown about it.
    EXPECT_EQ(DRUV_Shutdown(), 0);
    DruvAsyncQueue::Get().ResetForTests();
    // The fakes are uninstalled before they are destroyed, so no installed pointer refers to a
    // freed object.
    DruvInstall(nullptr, nullptr);
    implementation_.reset();
    platform_.reset();
    host_log_.reset();
    g_host_log = nullptr;
    // Every record and copy the test made is gone with the core thread.
    EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_);
  }

  // The count is read after the shutdown, when nothing can be posted or run any more; a record
  // still queued then would have been lost.
  void ExpectNothingLeft() {
    EXPECT_EQ(DRUV_Shutdown(), 0);
    EXPECT_EQ(DruvAsyncQueue::Get().QueuedRecords(), 0u);
  }

  // Stops short of the first wake, so ordinary calls still run on the caller and the core thread
  // sits in its start-up loop.
  void StartDirect() {
    ASSERT_EQ(DRUV_Start(), 0);
    ASSERT_EQ(DRUV_CreateInstance(&instance_, &RecordHostMessage, nullptr), 0);
    ASSERT_NE(instance_, nullptr);
  }

  // The wake answers -2 although it does switch the mode. The switch alone does not move the core
  // thread; the synchronous call gives it the record it needs to leave the start-up loop, and the
  // message window shows that it has arrived in the marshalled loop.
  void StartMarshalled() {
    StartDirect();
    EXPECT_EQ(DRUV_Wake(instance_), -2);
    // Leaves the start-up loop at its next record.
    ASSERT_EQ(Call(ECHO, 1), 2);
    ASSERT_TRUE(platform_->WaitUntil([this] { return platform_->message_windows_ == 1; }));
  }

  // Passes one word and no copies. The arguments live only inside this helper, so a word written
  // back is lost; tests that look at written words call DruvMakeCall themselves. The failure value
  // is what the call answers when its record cannot be allocated.
  int32_t Call(uint32_t type, uintptr_t first, DruvCallMode mode = DruvCallMode::SYNC,
               int32_t failure = -1) {
    DruvCallArguments arguments;
    arguments.words[0] = first;
    arguments.count = 1;
    return DruvMakeCall(type, &arguments, mode, failure);
  }

  // The handle is null once the core thread has been shut down, so a test that compares thread ids
  // afterwards has to save the id first.
  uint32_t CoreThreadId() {
    return static_cast<FakeDruvPlatform::Thread*>(Queue().CoreThreadHandle())->id;
  }
  // Takes the platform lock, which is not recursive: do not call this while holding
  // platform_->lock_.
  int CorePriority() {
    std::lock_guard<std::mutex> guard(platform_->lock_);
    return static_cast<FakeDruvPlatform::Thread*>(Queue().CoreThreadHandle())->priority;
  }
  DruvAsyncQueue& Queue() { return DruvAsyncQueue::Get(); }

  std::unique_ptr<FakeDruvPlatform> platform_;
  std::unique_ptr<FakeImplementation> implementation_;
  std::unique_ptr<HostLog> host_log_;
  Gate gate_;
  void* instance_ = nullptr;
  size_t bytes_ = 0;
};

// Pins the memory layout at compile time and the starting values at run time. The starting result
// of 1 matters beyond this test, since it is what a synchronous caller reads when no case ran for
// its type.
TEST(DruvCallRecordTest, FieldsInOrderWithPointerSizedWordsAndAResultOfOne) {
  static_assert(offsetof(DruvCallRecord, call_type) < offsetof(DruvCallRecord, wait_event));
  static_assert(offsetof(DruvCallRecord, wait_event) < offsetof(DruvCallRecord, result));
  static_assert(offsetof(DruvCallRecord, result) < offsetof(DruvCallRecord, argument_count));
  static_assert(offsetof(DruvCallRecord, argument_count) < offsetof(DruvCallRecord, arguments));
  static_assert(offsetof(DruvCallRecord, arguments) < offsetof(DruvCallRecord, keep));
  static_assert(sizeof(DruvCallRecord::arguments) == 17 * sizeof(void*));
  static_assert(sizeof(DruvCallRecord::call_type) == 4 && sizeof(DruvCallRecord::result) == 4);
  static_assert(sizeof(DruvHostMessage) == 19 * sizeof(void*));
  DruvCallRecord* record = DruvNewRecord(57);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->call_type, 57u);
  EXPECT_EQ(record->result, 1);
  EXPECT_EQ(record->wait_event, nullptr);
  EXPECT_EQ(record->keep, 0u);
  for (uintptr_t word : record->arguments) EXPECT_EQ(word, 0u);
  // This record was never posted, so no queue owns it and the test frees it by hand.
  DruvFreeRecord(record);
  DruvHostMessage message;
  for (intptr_t word : message.words) EXPECT_EQ(word, 0);
}

TEST(DruvCallTypesTest, TypesWithoutACase) {
  // The second list holds neighbours of these gaps, such as 19 and 21 around 20 or 236 and 238
  // around 237, so a gap that is one too wide shows up. 301 is the first number past the last
  // type, and 5000 checks a number far outside the range.
  for (uint32_t type : {20u, 101u, 104u, 108u, 110u, 123u, 237u, 301u, 5000u}) {
    EXPECT_FALSE(DruvCallHasCase(type)) << type;
  }
  for (uint32_t type : {0u, 11u, 19u, 21u, 100u, 109u, 124u, 236u, 238u, 300u}) {
    EXPECT_TRUE(DruvCallHasCase(type)) << type;
  }
}

TEST_F(DruvQueueTest, DirectModeRunsOnTheCallerAndTheStartupLoopRunsOnlyPostedRecords) {
  StartDirect();
  const uint32_t ui = ThisThreadId();
  EXPECT_EQ(implementation_->globals_init_thread_, ui);
  // The core thread made its services before DRUV_Start returned.
  EXPECT_EQ(platform_->services_thread_, CoreThreadId());
  EXPECT_NE(CoreThreadId(), ui);

  // Counts allocations rather than bytes in use, so a record that was made and freed again would
  // also be noticed.
  uint64_t allocations = CoreAllocator::AllocationCount();
  EXPECT_EQ(Call(ECHO, 21), 42);
  EXPECT_EQ(Call(ECHO, 4, DruvCallMode::ASYNC), 8);          // direct: the answer, not 0
  EXPECT_EQ(CoreAllocator::AllocationCount(), allocations);  // no record

  // A window message of the core thread waits for marshalled mode, while a
  // call that always posts is run by the start-up loop.
  std::atomic<int> messages{0};
  // The counter is captured by reference and raised on the core thread, hence the atomic. It has
  // to stay 0 until marshalled mode starts pumping messages.
  platform_->PostWindowMessage(CoreThreadId(), [&] { ++messages; });
  implementation_->On(DRUV_CALL_GET_UI_STRING, [](DruvCallRecord& r) { r.result = 0; });
  EXPECT_EQ(Call(DRUV_CALL_GET_UI_STRING, 3), 0);
  std::vector<FakeImplementation::Ran> runs = implementation_->Runs();
  ASSERT_FALSE(runs.empty());
  // The call waited for its answer, so its run is already logged. The last run is this one on the
  // core thread, while the first run was the direct call on the test's own thread.
  EXPECT_EQ(runs.back().type, DRUV_CALL_GET_UI_STRING);
  EXPECT_EQ(runs.back().thread, CoreThreadId());
  EXPECT_EQ(runs[0].thread, ui);
  EXPECT_EQ(messages.load(), 0);
  EXPECT_EQ(platform_->message_windows_, 0);

  // The first wake only switches the mode: the core thread still sits in
  // its start-up loop until a record comes.
  ASSERT_TRUE(
      platform_->WaitForBlockedIn(platform_->EventNamed(DruvAsyncQueue::RESUME_EVENT_NAME)));
  EXPECT_EQ(DRUV_Wake(instance_), -2);
  EXPECT_TRUE(Queue().Marshalled());
  EXPECT_EQ(platform_->message_windows_, 0);
  EXPECT_EQ(Call(ECHO, 5), 10);
  // The answer can return before the core thread has made its window, so this has to wait for the
  // window rather than check once.
  ASSERT_TRUE(platform_->WaitUntil([&] { return platform_->message_windows_ == 1; }));
  EXPECT_EQ(platform_->message_window_thread_, CoreThreadId());
  EXPECT_TRUE(platform_->WaitUntil([&] { return messages.load() == 1; }));
  // Saved now because the handle is gone after the shutdown. The globals were made on the test's
  // thread but are destroyed on the core thread, together with the instance and the services.
  const uint32_t core = CoreThreadId();
  ExpectNothingLeft();
  EXPECT_EQ(implementation_->globals_destroy_thread_, core);
  EXPECT_EQ(implementation_->instance_destroy_thread_, core);
  EXPECT_EQ(platform_->services_ended_thread_, core);
  EXPECT_FALSE(implementation_->instance_alive_);
}

TEST_F(DruvQueueTest, MarshalledCallsAnswerByModeAndKeepWritesBack) {
  StartMarshalled();
  // Any answer comes back as it is, the lowest one too.
  implementation_->On(63, [](DruvCallRecord& r) { r.result = INT32_MIN; });
  struct Case {
    uint32_t type;
    DruvCallMode mode;
    uintptr_t first;
    int32_t answer;
    uintptr_t written_back;
  };
  // BUMP shows the difference between the modes: given 9, the record holds 10 afterwards;
  // SYNC_KEEP copies that 10 into the caller's word, while SYNC leaves the caller with 9.
  const Case cases[] = {
      {ECHO, DruvCallMode::SYNC, 21, 42, 21},
      {ECHO, DruvCallMode::ASYNC, 21, 0, 21},                 // whatever the implementation says
      {BUMP, DruvCallMode::SYNC_KEEP, 9, 0, 10},              // the maker sees the new word
      {BUMP, DruvCallMode::SYNC, 9, 0, 9},                    // without keep nothing comes back
      {DRUV_CALL_RESERVED_237, DruvCallMode::SYNC, 3, 1, 3},  // no case: woken with 1
      {20, DruvCallMode::ASYNC, 3, 0, 3},
      {301, DruvCallMode::SYNC, 3, 1, 3},
      {301, DruvCallMode::ASYNC, 3, 0, 3},
      {63, DruvCallMode::SYNC, 0, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    DruvCallArguments arguments;
    arguments.words[0] = c.first;
    arguments.count = 1;
    EXPECT_EQ(DruvMakeCall(c.type, &arguments, c.mode, -1), c.answer) << c.type;
    EXPECT_EQ(arguments.words[0], c.written_back) << c.type;
  }
  // Copies are freed on every path, also for a type without a case.
  for (uint32_t type : {ECHO, 237u, 400u}) {
    DruvCallArguments arguments;
    // Bit n of copies marks word n as an allocated block that the call takes over, so the test
    // does not free it. Here 1u << 1 names word 1, and the count of 2 covers words 0 and 1.
    arguments.words[1] = reinterpret_cast<uintptr_t>(CoreAlloc(40));
    arguments.copies = 1u << 1;
    arguments.count = 2;
    EXPECT_EQ(DruvMakeCall(type, &arguments, DruvCallMode::ASYNC, -1), 0);
  }
  ExpectNothingLeft();
}

TEST_F(DruvQueueTest, PointerMovesFoldIntoTheQueuedMoveAndAPressSeparatesThem) {
  StartMarshalled();
  // Filled on the core thread and read here without a lock. The synchronous ECHO before each read
  // makes that sound, because it returns only after the earlier records have run.
  std::vector<std::array<uintptr_t, 3>> seen;
  implementation_->On(DRUV_CALL_SEND_POINTER_EVENT, [&](DruvCallRecord& r) {
    seen.push_back({r.arguments[0], r.arguments[1], r.arguments[2]});
    r.result = 0;
  });
  // The core thread is held busy, so every event waits in the queue.
  EXPECT_EQ(Call(BLOCK, 0, DruvCallMode::ASYNC), 0);
  // Until the core thread has taken the BLOCK record, that record may still be in the queue and
  // the counts below would be one too high.
  ASSERT_TRUE(gate_.WaitUntilReached());
  // The first argument tells a move (0) from a press (1), the next two are the position. The three
  // moves share one queued record, which ends up with the latest position, 3,3.
  EXPECT_EQ(DRUV_SendPointerEvent(0, 1, 1, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 2, 2, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 3, 3, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Queue().QueuedRecords(), 1u);
  // The press must keep its place between the moves. The move to 5,5 therefore starts a new record
  // instead of joining the one at 3,3, and 6,6 folds into that new one: three records in all.
  EXPECT_EQ(DRUV_SendPointerEvent(1, 4, 4, 1, 1, nullptr, nullptr), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 5, 5, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 6, 6, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Queue().QueuedRecords(), 3u);
  gate_.Open();
  EXPECT_EQ(Call(ECHO, 1), 2);  // after the pointer records
  const std::vector<std::array<uintptr_t, 3>> expected = {{0, 3, 3}, {1, 4, 4}, {0, 6, 6}};
  EXPECT_EQ(seen, expected);
  // A move after the queued one has left starts a new record.
  EXPECT_EQ(DRUV_SendPointerEvent(0, 7, 7, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Call(ECHO, 1), 2);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.back()[1], 7u);
  ExpectNothingLeft();
}

TEST_F(DruvQueueTest, WithoutAnInstanceASliceWaitsOneSecond) {
  ASSERT_EQ(DRUV_Start(), 0);
  DRUV_Wake(nullptr);
  // Read before the call, so the wait below is satisfied only by an idle wait that begins later
  // and not by an old one.
  int waits = platform_->IdleWaits();
  EXPECT_EQ(Call(ECHO, 2), 4);
  ASSERT_TRUE(platform_->WaitForIdleWaitAfter(waits));
  {
    std::lock_guard<std::mutex> guard(platform_->lock_);
    EXPECT_EQ(platform_->idle_timeouts_.back(), 1000);
  }
  // The second passes on the clock and the core thread slices again.
  waits = platform_->IdleWaits();
  // Moves the fake clock by exactly the timeout; the test does not sleep for a real second.
  platform_->Advance(1000);
  ASSERT_TRUE(platform_->WaitForIdleWaitAfter(waits));
  ExpectNothingLeft();
}

TEST_F(DruvQueueTest, AnEmptyCoreQueueSleepsUntilWokenAndNeverEndsTheCore) {
  StartMarshalled();
  // The core reports -1 (nothing queued) on every slice.
  int waits = platform_->IdleWaits();
  platform_->Advance(5000);
  // Accepts the idle wait that is already under way, hence the minus one. An unlimited sleep does
  // not end when the clock moves, so waiting for a new one could time out.
  ASSERT_TRUE(platform_->WaitForIdleWaitAfter(waits - 1));
  {
    std::lock_guard<std::mutex> guard(platform_->lock_);
    // A timeout of -1 means sleeping without a limit, in contrast to the 1000 ms used when there
    // is no instance.
    EXPECT_EQ(platform_->idle_timeouts_.back(), -1);
  }
  EXPECT_TRUE(implementation_->instance_alive_);
  EXPECT_EQ(Call(ECHO, 8), 16);
  EXPECT_TRUE(implementation_->instance_alive_);
  ExpectNothingLeft();
  EXPECT_FALSE(implementation_->instance_alive_);
}

TEST_F(DruvQueueTest, PhasesYieldAfterFiftyMillisecondsOfWork) {
  StartMarshalled();
  // Each record and each due core message takes 10 ms of the clock.
  implementation_->On(60, [this](DruvCallRecord& r) {
    platform_->Advance(10);
    r.result = 0;
  });
  std::atomic<int> due{0};
  {
    std::lock_guard<std::mutex> guard(implementation_->lock_);
    // Plays a core with a set number of due messages: 0 asks for another slice at once, and -1
    // with handled false says that nothing is queued. It is set under the lock because the core
    // thread is already running.
    implementation_->slice_ = [this, &due](bool* handled) {
      if (due.load() == 0) {
        *handled = false;
        return -1;
      }
      --due;
      platform_->Advance(10);
      *handled = true;
      return 0;
    };
  }
  EXPECT_EQ(Call(BLOCK, 0, DruvCallMode::ASYNC), 0);
  ASSERT_TRUE(gate_.WaitUntilReached());
  // Both kinds of work are piled up while the core thread is held, so neither side runs short in
  // the first phases. At 10 ms each, a phase of 50 ms has room for five.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Call(60, 0, DruvCallMode::ASYNC), 0);
  due = 12;
  size_t before = implementation_->Runs().size();
  gate_.Open();
  // Queued behind the twelve records, so its return proves that they have run. Core messages may
  // still be due, which is why a separate wait follows.
  EXPECT_EQ(Call(ECHO, 1), 2);
  ASSERT_TRUE(platform_->WaitUntil([&] { return due.load() == 0; }));
  // Records and core messages take turns in runs of at most five (50 ms).
  std::vector<FakeImplementation::Ran> runs = implementation_->Runs();
  int run = 0;
  uint32_t kind = 0;
  std::vector<int> lengths;
  for (size_t i = before; i < runs.size(); ++i) {
    // Sorts the log into core slices (1) and records (0); each change of kind closes a run. ECHO
    // is left out since it takes no time on the clock and would lengthen a run without using up
    // the phase.
    uint32_t this_kind = runs[i].type == FakeImplementation::CORE_SLICE ? 1 : 0;
    if (runs[i].type == ECHO) continue;
    if (run > 0 && this_kind != kind) {
      lengths.push_back(run);
      run = 0;
    }
    kind = this_kind;
    ++run;
  }
  // No change of kind follows the last run, so it is added by hand.
  lengths.push_back(run);
  ASSERT_GE(lengths.size(), 4u);
  // The last run is exempt from the limit: slices that find nothing due take no clock time and may
  // add to it.
  for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_LE(lengths[i], 5) << i;
  EXPECT_EQ(lengths[0], 5);
  ExpectNothingLeft();
}

TEST_F(DruvQueueTest, RecordsLeftAtThePhaseDeadlineRunWithoutAnotherPost) {
  StartMarshalled();
  std::atomic<int> ran{0};
  implementation_->On(60, [&](DruvCallRecord& r) {
    platform_->Advance(10);
    ++ran;
    r.result = 0;
  });
  EXPECT_EQ(Call(BLOCK, 0, DruvCallMode::ASYNC), 0);
  ASSERT_TRUE(gate_.WaitUntilReached());
  // 23 records of 10 ms need 230 ms, so they span five phases: four of five records and one of
  // three. The core thread has to go on by itself after each deadline.
  for (int i = 0; i < 23; ++i) EXPECT_EQ(Call(60, 0, DruvCallMode::ASYNC), 0);
  gate_.Open();
  // Nothing else is posted: the core thread must not sleep on work it has.
  EXPECT_TRUE(platform_->WaitUntil([&] { return ran.load() == 23; }));
  ExpectNothingLeft();
}

TEST_F(DruvQueueTest, CoreThreadRunsLoweredFromInputUntil2001MillisecondsAfterIt) {
  StartMarshalled();
  // Moves the clock, wakes the core thread and waits until it is idle again, so a full slice has
  // run at the new time before the priority is read.
  auto slice_at = [this](uint32_t advance) {
    int waits = platform_->IdleWaits();
    platform_->Advance(advance);
    DRUV_Wake(instance_);
    return platform_->WaitForIdleWaitAfter(waits);
  };
  ASSERT_TRUE(slice_at(0));
  EXPECT_EQ(CorePriority(), DRUV_PRIORITY_CORE);
  {
    std::lock_guard<std::mutex> guard(platform_->lock_);
    EXPECT_EQ(static_cast<FakeDruvPlatform::Thread*>(Queue().UiThreadHandle())->priority,
              DRUV_PRIORITY_UI);
  }
  DRUV_BeginUserInput();
  ASSERT_TRUE(slice_at(0));
  EXPECT_EQ(CorePriority(), DRUV_PRIORITY_CORE_LOWERED);
  ASSERT_TRUE(slice_at(60000));  // however long the input lasts
  EXPECT_EQ(CorePriority(), DRUV_PRIORITY_CORE_LOWERED);
  DRUV_EndUserInput();
  // Checks both sides of the limit: exactly 2000 ms after the input ended the thread is still
  // lowered, and one more millisecond, 2001 in all, restores it.
  ASSERT_TRUE(slice_at(2000));
  EXPECT_EQ(CorePriority(), DRUV_PRIORITY_CORE_LOWERED);
  ASSERT_TRUE(slice_at(1));
  EXPECT_EQ(CorePriority(), DRUV_PRIORITY_CORE);
  // Set once per change, not on every slice.
  std::lock_guard<std::mutex> guard(platform_->lock_);
  // Five slices ran above, yet two entries are expected: one for lowering and one for restoring.
  // The priority the thread started with is not in this list.
  const std::vector<int> expected = {DRUV_PRIORITY_CORE_LOWERED, DRUV_PRIORITY_CORE};
  EXPECT_EQ(static_cast<FakeDruvPlatform::Thread*>(Queue().CoreThreadHandle())->priorities,
            expected);
}

TEST_F(DruvQueueTest, AFailedWaitAnswersOneAndTheRecordIsFreedOnce) {
  StartMarshalled();
  void* wait_event = platform_->EventNamed(DruvAsyncQueue::WAIT_EVENT_NAME);
  ASSERT_NE(wait_event, nullptr);
  // Still queued behind a busy core thread: the caller takes it back.
  EXPECT_EQ(Call(BLOCK, 0, DruvCallMode::ASYNC), 0);
  ASSERT_TRUE(gate_.WaitUntilReached());
  // Armed only once the core thread is held, so the call below is still queued when its wait
  // fails. The BLOCK call is asynchronous and does not wait on this event.
  platform_->FailNextWaitOn(wait_event);
  DruvCallArguments copied;
  copied.words[0] = 3;
  copied.words[1] = reinterpret_cast<uintptr_t>(CoreAlloc(32));
  copied.copies = 1u << 1;
  // Answers 1 and not the -1 passed as failure value, which is for a record that could not be
  // made. The copied block has to go with the record that was taken back; the byte count in
  // TearDown checks it.
  EXPECT_EQ(DruvMakeCall(ECHO, &copied, DruvCallMode::SYNC, -1), 1);
  EXPECT_EQ(Queue().QueuedRecords(), 0u);
  gate_.Open();
  EXPECT_EQ(Call(ECHO, 4), 8);

  // Already running on the core thread: it is abandoned, and the core
  // thread frees it once it has run.
  Gate second;
  // Needs its own gate because gate_ was opened above and stays open. The 77 and the 9 written
  // later must not reach the caller, which has given up by then.
  implementation_->On(BLOCK + 1, [&](DruvCallRecord& r) {
    second.Wait();
    r.arguments[0] = 77;
    r.result = 9;
  });
  std::atomic<void*> caller_event{nullptr};
  std::atomic<int32_t> answer{0};
  // Runs on a second thread because this one has to break the wait while the call is blocked in
  // it.
  std::thread caller([&] {
    caller_event = Queue().CallerWaitEvent();  // a thread of its own has an event of its own
    DruvCallArguments arguments;
    arguments.words[0] = 5;
    answer = DruvMakeCall(BLOCK + 1, &arguments, DruvCallMode::SYNC_KEEP, -1);
    EXPECT_EQ(arguments.words[0], 5u);  // nothing read back from a record it gave up
  });
  ASSERT_TRUE(second.WaitUntilReached());
  // Breaking the wait before the caller is blocked in it would miss the case under test, so both
  // the event and the blocking are waited for.
  ASSERT_TRUE(platform_->WaitUntil(
      [&] { return caller_event.load() && platform_->IsBlockedOn(caller_event.load()); }));
  EXPECT_NE(caller_event.load(), wait_event);
  platform_->BreakWait(caller_event.load());
  // The caller is joined before the gate opens, so it has surely left while the handler still uses
  // the record. Freeing falls to the core thread, and the ECHO below shows that this thread
  // carries on afterwards.
  caller.join();
  EXPECT_EQ(answer.load(), 1);
  second.Open();
  EXPECT_EQ(Call(ECHO, 6), 12);
  ExpectNothingLeft();
}

TEST_F(DruvQueueTest, AnyThreadMayCallAndACallOnTheCoreThreadRunsAtOnce) {
  StartMarshalled();
  // A call made by an implementation on the core thread cannot wait for
  // that thread: it runs inside.
  implementation_->On(62, [](DruvCallRecord& r) {
    DruvCallArguments inner;
    inner.words[0] = r.arguments[0] + 1;
    r.result = DruvMakeCall(ECHO, &inner, DruvCallMode::SYNC, -1);
  });
  // The handler adds one and calls ECHO from inside: 10 becomes 11, and the answer is 22. If the
  // inner call were queued, the core thread would wait for itself.
  EXPECT_EQ(Call(62, 10), 22);

  // A core with a running timer beside the flood: its slices and timer
  // records belong to the core thread alone.
  struct Ticker : CoreTimerListener {
    void OnTimeout(CoreTimer* timer) override {
      ++fired;
      // Starts itself again on each timeout, so timer work keeps arriving for as long as the flood
      // of calls lasts.
      timer->Start(2);
    }
    std::atomic<int> fired{0};
  } ticker;
  CoreTimer timer(&ticker);
  implementation_->On(43, [&](DruvCallRecord& r) {
    r.result = Core::Create().IsOk() ? 0 : -2;
    if (r.result == 0) timer.Start(2);
  });
  // Runs on the core thread like the creation did, and stops the timer before the core it runs on
  // is deleted.
  implementation_->On(44, [&](DruvCallRecord& r) {
    timer.Stop();
    Core::Delete();
    r.result = 0;
  });
  {
    std::lock_guard<std::mutex> guard(implementation_->lock_);
    implementation_->slice_ = [](bool* handled) {
      // Slices also run before the core is created and after it is deleted; they then report an
      // empty queue and leave g_core alone.
      if (!Core::Exists()) {
        *handled = false;
        return -1;
      }
      return g_core.RunSlice(handled);
    };
  }
  ASSERT_EQ(Call(43, 0), 0);

  constexpr int THREADS = 4;
  constexpr int CALLS = 20000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < CALLS; ++i) {
        // Gives each thread its own range of numbers, so an answer delivered to the wrong caller
        // is noticed. The largest value is 319999, and its double still fits in an int32_t.
        uintptr_t value = static_cast<uintptr_t>(t * 100000 + i);
        if (Call(ECHO, value) != static_cast<int32_t>(value * 2)) ++wrong;
        DruvCallArguments keep;
        keep.words[0] = value;
        if (DruvMakeCall(BUMP, &keep, DruvCallMode::SYNC_KEEP, -1) != 0 ||
            keep.words[0] != value + 1)
          ++wrong;
        if (i % 3 == 0) {
          EXPECT_EQ(DRUV_SendPointerEvent(i % 2, i, i, 0, 0, nullptr, nullptr), 0);
        }
        if (i % 7 == 0) {
          EXPECT_EQ(Call(ECHO, value, DruvCallMode::ASYNC), 0);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(Call(44, 0), 0);
  EXPECT_GT(ticker.fired.load(), 0);
  ExpectNothingLeft();
}

TEST_F(DruvQueueTest, ShutdownEndsTheCoreThreadOnceAndLaterCallsAnswerMinusTwo) {
  StartMarshalled();
  EXPECT_EQ(Call(ECHO, 1, DruvCallMode::ASYNC), 0);
  // Kept so that the fake's thread object can be inspected after the queue has dropped its handle.
  void* core = Queue().CoreThreadHandle();
  EXPECT_EQ(DRUV_Shutdown(), 0);
  EXPECT_EQ(Queue().CoreThreadHandle(), nullptr);
  {
    std::lock_guard<std::mutex> guard(platform_->lock_);
    // Closed once, by this thread: the core thread never closes its own.
    EXPECT_EQ(static_cast<FakeDruvPlatform::Thread*>(core)->closed_by, ThisThreadId());
    EXPECT_EQ(platform_->bad_handles_, 0);
  }
  EXPECT_FALSE(implementation_->instance_alive_);
  EXPECT_EQ(implementation_->globals_, 0);
  EXPECT_EQ(Call(ECHO, 1), -2);
  EXPECT_EQ(Call(ECHO, 1, DruvCallMode::ASYNC), -2);
  EXPECT_EQ(DRUV_SendPointerEvent(0, 1, 1, 0, 0, nullptr, nullptr), -2);
  DruvCallArguments copied;
  // A refused call still takes over the copied block and has to release it; TearDown's byte count
  // would show the leak.
  copied.words[0] = reinterpret_cast<uintptr_t>(CoreAlloc(16));
  copied.copies = 1;
  EXPECT_EQ(DruvMakeCall(48, &copied, DruvCallMode::ASYNC, -1), -2);
  // A second shutdown waits for nothing.
  EXPECT_EQ(DRUV_Shutdown(), 0);
  EXPECT_EQ(DRUV_Cleanup(), 0);
}

TEST_F(DruvQueueTest, CallsRacingTheShutdownAreAnsweredOrRefusedNeverLeftWaiting) {
  StartMarshalled();
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      // Ends only on -2, the refusal after the shutdown. Odd numbers go synchronously and answer
      // their double, even ones go asynchronously and answer 0, so no regular answer is mistaken
      // for the refusal.
      for (uintptr_t i = 1;; ++i) {
        int32_t answer = Call(ECHO, i, i % 2 ? DruvCallMode::SYNC : DruvCallMode::ASYNC);
        if (answer == -2) return;
        EXPECT_EQ(answer, i % 2 ? static_cast<int32_t>(i * 2) : 0);
        ++answered;
      }
    });
  }
  // Lets the threads get well under way first, so the shutdown meets calls in progress. A caller
  // left waiting would show as a join that does not return.
  ASSERT_TRUE(platform_->WaitUntil([&] { return answered.load() > 300; }));
  EXPECT_EQ(DRUV_Shutdown(), 0);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Queue().QueuedRecords(), 0u);
}

TEST_F(DruvQueueTest, ShutdownInDirectModeEndsTheStartupLoop) {
  StartDirect();
  const uint32_t core = CoreThreadId();
  EXPECT_EQ(DRUV_Shutdown(), 0);
  EXPECT_EQ(implementation_->instance_destroy_thread_, core);
  EXPECT_EQ(implementation_->globals_, 0);
  EXPECT_EQ(platform_->message_windows_, 0);
}

TEST_F(DruvQueueTest, StartFailsWithMinusTwoAndBuildsNothing) {
  struct Case {
    const char* what;
    int events_made_first;  // -1: no event fails
    bool thread;
    bool services;
  };
  // The number says how many events are made before one fails, which follows the order of
  // creation: wait event, resume event, start-up event. With 2, the first two exist already and
  // have to be closed again.
  const Case cases[] = {{"wait event", 0, false, false},
                        {"resume event", 1, false, false},
                        {"start-up event", 2, false, false},
                        {"thread", -1, true, false},
                        {"services", -1, false, true}};
  for (const Case& c : cases) {
    Queue().ResetForTests();
    {
      std::lock_guard<std::mutex> guard(platform_->lock_);
      platform_->fail_event_creates_ = c.events_made_first >= 0 ? 1 : 0;
      platform_->event_creates_before_failure_ = c.events_made_first;
      platform_->fail_thread_start_ = c.thread;
      platform_->fail_services_ = c.services;
    }
    EXPECT_EQ(DRUV_Start(), -2) << c.what;
    EXPECT_EQ(implementation_->globals_, 0) << c.what;
    EXPECT_EQ(Queue().CoreThreadHandle(), nullptr) << c.what;
    std::lock_guard<std::mutex> guard(platform_->lock_);
    EXPECT_TRUE(platform_->events_.empty()) << c.what;
    // The armed failure has been used up, so the start really failed at the event and not at some
    // other step.
    EXPECT_EQ(platform_->fail_event_creates_, 0) << c.what;
    platform_->fail_thread_start_ = false;
    platform_->fail_services_ = false;
  }
  Queue().ResetForTests();
  ASSERT_EQ(DRUV_Start(), 0);
  EXPECT_EQ(implementation_->globals_, 1);
}

TEST_F(DruvQueueTest, TheHostCallbackHookRunsSlicesForCode58AndPassesEveryOtherCode) {
  StartDirect();
  // The callback given to the implementation is not the host's own but the hook around it. The
  // test calls it the way a core would.
  ASSERT_NE(implementation_->callback_, nullptr);
  DruvHostCallback hook = implementation_->callback_;
  // -1: one slice at once, here (direct mode: only the core's messages).
  size_t runs = implementation_->Runs().size();
  DruvHostMessage now;
  now.words[0] = -1;
  EXPECT_EQ(hook(instance_, nullptr, DRUV_HOST_RUN_REQUEST, &now), 0);
  std::vector<FakeImplementation::Ran> after = implementation_->Runs();
  ASSERT_EQ(after.size(), runs + 1);
  EXPECT_EQ(after.back().type, FakeImplementation::CORE_SLICE);
  EXPECT_EQ(after.back().thread, ThisThreadId());
  // A delay only wakes the core thread.
  DruvHostMessage later;
  later.words[0] = 30;
  EXPECT_EQ(hook(instance_, nullptr, DRUV_HOST_RUN_REQUEST, &later), 0);
  EXPECT_EQ(implementation_->Runs().size(), runs + 1);
  {
    // The lock is held only in this block: the next hook call reaches RecordHostMessage on this
    // same thread, which takes the lock again.
    std::lock_guard<std::mutex> guard(host_log_->lock);
    EXPECT_TRUE(host_log_->codes.empty());
  }
  int window = 0;
  EXPECT_EQ(hook(instance_, &window, 12, nullptr), 7);
  // A painted view is reported once the paint has run.
  EXPECT_EQ(DRUV_Wake(instance_), -2);
  EXPECT_EQ(Call(DRUV_CALL_PAINT_VIEW, 0), 1);
  std::lock_guard<std::mutex> guard(host_log_->lock);
  // The two run requests are missing from the list because the hook handled them itself. The
  // painted report comes from the core thread, after the paint call has run there.
  const std::vector<int32_t> codes = {12, DRUV_HOST_VIEW_PAINTED};
  EXPECT_EQ(host_log_->codes, codes);
  EXPECT_EQ(host_log_->instance_data.back(), instance_);
  EXPECT_EQ(host_log_->threads.back(), CoreThreadId());
}

TEST_F(DruvQueueTest, OutOfMemoryAnswersTheFailureValueWithEveryCopyReleased) {
  StartMarshalled();
  for (DruvCallMode mode : {DruvCallMode::ASYNC, DruvCallMode::SYNC, DruvCallMode::SYNC_KEEP}) {
    uint64_t failures = SweepAllocationFailures([&] {
      // The copy is made before the sweep's failing allocation can hit it.
      void* copy = CoreAlloc(24);
      // If the failing allocation is this one, there is no copy and nothing to call, so the pass
      // ends here.
      if (!copy) return;
      DruvCallArguments arguments;
      arguments.words[0] = 3;
      arguments.words[2] = reinterpret_cast<uintptr_t>(copy);
      arguments.copies = 1u << 2;
      // -7 is not an answer the queue gives by itself, so seeing it proves that the caller's
      // failure value was used. Without a failure, ECHO doubles 3 to 6, or the asynchronous mode
      // answers 0.
      int32_t answer = DruvMakeCall(ECHO, &arguments, mode, -7);
      if (CoreAllocator::InjectedFailureHit()) {
        EXPECT_EQ(answer, -7);
      } else {
        EXPECT_EQ(answer, mode == DruvCallMode::ASYNC ? 0 : 6);
      }
    });
    EXPECT_GE(failures, 1u);
  }
  ExpectNothingLeft();
}

TEST(DruvMessageLoopHookTest, AsksTheHostWithCode58AndMapsItsAnswer) {
  struct Seen {
    std::vector<intptr_t> delays;
    intptr_t answer = 0;
  };
  // Static because a lambda without captures, as the function pointer needs, can still use a
  // static local. It is reset on the next line since it outlives a single run of the test.
  static Seen seen;
  seen = Seen{};
  int instance = 0;
  auto callback = [](void* data, void* window, int32_t code, DruvHostMessage* message) -> int32_t {
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(code, DRUV_HOST_RUN_REQUEST);
    for (int i = 1; i < DruvHostMessage::WORD_COUNT; ++i) EXPECT_EQ(message->words[i], 0);
    seen.delays.push_back(message->words[0]);
    return static_cast<int32_t>(seen.answer);
  };
  DruvMessageLoopHook hook(&instance, callback);
  hook.RequestRun(0);
  hook.RequestRun(250);
  struct Case {
    intptr_t host;
    Status status;
  };
  // 0 and -1 have a status of their own; 3 stands for other answers, which become a plain error.
  // Each RunNow sends a delay of -1, which gives the three -1 entries at the end of the expected
  // list.
  for (const Case& c : {Case{0, STATUS_OK}, Case{-1, STATUS_NO_MEMORY}, Case{3, STATUS_ERROR}}) {
    seen.answer = c.host;
    EXPECT_EQ(hook.RunNow(), c.status) << c.host;
  }
  const std::vector<intptr_t> expected = {0, 250, -1, -1, -1};
  EXPECT_EQ(seen.delays, expected);
}

}  // namespace
